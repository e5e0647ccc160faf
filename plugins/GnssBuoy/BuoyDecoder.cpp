#include "GnssBuoy/BuoyDecoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "acquisition/NmeaFields.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/TimeStamping.h"

namespace {

bool BuoyStartsWith(const std::string& s, const char* lead)
{
    return s.compare(0, std::strlen(lead), lead) == 0;
}

} // namespace

double CBuoyDecoder::PrefixTime(const std::string& prefix, CTimeStamping& timeBase, double now)
{
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(prefix.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4)
        return 0.0;
    // A time of day the clock cannot show is no time.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60 || ms < 0 || ms > 999)
        return 0.0;
    return timeBase.ParseTimeOfDay(prefix.c_str(), now);
}

CBuoyDecoder::Result CBuoyDecoder::Decode(const std::string& received, CTimeStamping& timeBase, double now,
                                          BuoyStatus& status)
{
    Result result;
    std::string line;
    for (char c : received)
        if (c != '\r' && c != '\n' && c != '\0')
            line.push_back(c);

    if (BuoyStartsWith(line, "+OK")) {
        // "+OK<file1>,<file2>": the buoy's recording files.
        QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        text.remove(QStringLiteral("+OK"));
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        QString file1 = comma < 0 ? text : text.left(comma);
        QString file2 = comma < 0 ? QString() : text.mid(comma + 1);
        file2.remove(QLatin1Char(','));
        status.file1 = file1.trimmed();
        status.file2 = file2.trimmed();
        result.statusChanged = true;
        const QByteArray rest = file2.toLatin1();
        line.assign(rest.constData(), static_cast<std::size_t>(rest.size()));
    }

    const std::size_t dollar = line.find('$');
    if (dollar == std::string::npos)
        return result;
    const std::string prefix = line.substr(0, dollar);
    result.sentence = line.substr(dollar);
    result.time = prefix.empty() ? 0.0 : PrefixTime(prefix, timeBase, now);
    const std::string& s = result.sentence;
    // A sentence whose text does not sum to its checksum is damaged, as every NMEA reader holds
    // (one without a checksum passes): nothing of it is taken, not even its trace. Only a line in
    // the form of a sentence is tested: text that is none ("$$$", a "$" in noise) is not damaged.
    if (nmeafield::IsSentence(s) && !nmeafield::ChecksumMatches(s)) {
        result.damaged = true;
        result.refusal = "its checksum does not match";
        return result;
    }

    if (s.size() >= 6) {
        const std::string code = s.substr(3, 3);
        if (code == "GGA" || code == "VTG" || code == "DPT" || code == "DBT") {
            result.nmea = true;
            return result;
        }
    }
    const auto post = [&](CRawData* record, std::uint16_t flags) { result.records.emplace_back(record, flags); };
    // The buoy's own sentences are read field by field, each field whole (the one NMEA field
    // reading); a sentence with a field that is no number is refused and says why.
    const std::vector<std::string> f = nmeafield::Fields(s);
    nmeafield::Reading read;
    if (BuoyStartsWith(s, "$STATUS")) {
        // Fields the line does not supply keep their values.
        long mode = 0, level = 0, recording = 0, immersion = 0;
        double volts = 0.0;
        std::string voltsField = f.size() > 3 ? std::string(nmeafield::Value(f[3])) : std::string();
        if (!voltsField.empty() && voltsField.back() == 'V')
            voltsField.pop_back();
        else if (!voltsField.empty())
            read.Garble("battery voltage", voltsField, "is no number of volts");
        const bool hasMode = f.size() > 1 && read.Integer(f[1], mode, "mode");
        const bool hasLevel = f.size() > 2 && read.Integer(f[2], level, "execution level");
        const bool hasVolts = !voltsField.empty() && read.Number(voltsField, volts, "battery voltage");
        const bool hasRecording = f.size() > 4 && read.Integer(f[4], recording, "recording mode");
        const bool hasImmersion = f.size() > 5 && read.Integer(f[5], immersion, "immersion");
        if (!read.Garbled()) {
            if (hasMode)
                status.mode = mode;
            if (hasLevel)
                status.executionLevel = level;
            if (hasVolts)
                status.batteryVoltage = volts;
            if (hasRecording)
                status.recordingMode = recording;
            if (hasImmersion)
                status.immersion = immersion;
            result.statusChanged = hasMode || hasLevel || hasVolts || hasRecording || hasImmersion;
        }
    } else if (BuoyStartsWith(s, "$IMA852")) {
        double depth = 0.0;
        if (f.size() > 1 && read.Number(f[1], depth, "depth")) {
            auto* record = new CRawDataDepth();
            record->depthHi = depth;
            post(record, 0x2);
        }
    } else if (BuoyStartsWith(s, "$HMR3400") || BuoyStartsWith(s, "$PTNTHPR")) {
        // Heading, pitch and roll: "$HMR3400,h,p,r" or "$PTNTHPR,h,N,p,N,r,N" (N: a normal value).
        const bool hmr = BuoyStartsWith(s, "$HMR3400");
        const std::size_t step = hmr ? 1 : 2;
        double v[3] = {};
        int n = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t at = 1 + i * step;
            if (at < f.size() && (hmr || (at + 1 < f.size() && nmeafield::Letter(f[at + 1]) == 'N')) &&
                read.Number(f[at], v[i], i == 0 ? "heading" : i == 1 ? "pitch" : "roll", i > 0))
                ++n;
        }
        if (n == 3 && !read.Garbled()) {
            auto* motion = new CRawDataMotion();
            motion->pitch = v[1];
            motion->roll = v[2];
            post(motion, 0x6);
            auto* heading = new CRawDataHeading();
            heading->magneticHeading = v[0];
            post(heading, 0x2);
        }
    }
    result.refusal = read.Reason();
    return result;
}
