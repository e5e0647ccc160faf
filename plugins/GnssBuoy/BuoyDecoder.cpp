#include "GnssBuoy/BuoyDecoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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

bool AllFinite(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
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

    if (s.size() >= 6) {
        const std::string code = s.substr(3, 3);
        if (code == "GGA" || code == "VTG" || code == "DPT" || code == "DBT") {
            result.nmea = true;
            return result;
        }
    }
    const auto post = [&](CRawData* record, std::uint16_t flags) { result.records.emplace_back(record, flags); };
    if (BuoyStartsWith(s, "$STATUS")) {
        long mode = 0, level = 0, recording = 0, immersion = 0;
        double volts = 0.0;
        const int n = std::sscanf(s.c_str(), "$STATUS,%ld,%ld,%lfV,%ld,%ld", &mode, &level, &volts, &recording, &immersion);
        if (n >= 1)
            status.mode = mode;
        if (n >= 2)
            status.executionLevel = level;
        if (n >= 3 && std::isfinite(volts))
            status.batteryVoltage = volts;
        if (n >= 4)
            status.recordingMode = recording;
        if (n >= 5)
            status.immersion = immersion;
        result.statusChanged = n >= 1;
    } else if (BuoyStartsWith(s, "$IMA852")) {
        double depth = 0.0;
        if (std::sscanf(s.c_str(), "$IMA852,%lf", &depth) == 1 && std::isfinite(depth)) {
            auto* record = new CRawDataDepth();
            record->depthHi = depth;
            post(record, 0x2);
        }
    } else if (BuoyStartsWith(s, "$HMR3400") || BuoyStartsWith(s, "$PTNTHPR")) {
        double v[3] = {};
        const int n = BuoyStartsWith(s, "$HMR3400")
                          ? std::sscanf(s.c_str(), "$HMR3400,%lf,%lf,%lf", &v[0], &v[1], &v[2])
                          : std::sscanf(s.c_str(), "$PTNTHPR,%lf,N,%lf,N,%lf,N", &v[0], &v[1], &v[2]);
        if (n == 3 && AllFinite(v, 3)) {
            auto* motion = new CRawDataMotion();
            motion->pitch = v[1];
            motion->roll = v[2];
            post(motion, 0x6);
            auto* heading = new CRawDataHeading();
            heading->magneticHeading = v[0];
            post(heading, 0x2);
        }
    }
    return result;
}
