/*
 * Reads a Humminbird recording, a DAT file with port and starboard files in a folder of the same
 * name, into sonar pings ordered by time. Import parses the DAT first, because its start time is
 * the base of the ping times. LoadChannel then takes the record offsets from the IDX file or, if
 * that gives none, from a scan of the SON file for signatures; ReadSon cuts the data at these
 * offsets and ParseRecord decodes each piece. Trouble in a channel is logged but does not fail the
 * import, so pings may come from one side or be absent.
 */
#include "formats/FileHumminbird.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

using echoout::GetBe16;
using echoout::GetBe32;

namespace {

constexpr double kHumRadToDeg = 57.2957795130823;
// The first four bytes are the signature ParseRecord checks, the fifth is the 0x80 it expects at
// offset 4. Searching for all five makes a chance match among the samples rarer.
const unsigned char kHumSignature[5] = {0xC0, 0xDE, 0xAB, 0x21, 0x80};

} // namespace

bool CFileHumminbird::ParseDat(const unsigned char* data, std::size_t size, Dat& dat)
{
    dat = Dat();
    if (!data || size < 42)
        return false;
    dat.startTime = GetBe32(data + 20);
    std::size_t n = 0;
    // A name such as R00001.DAT fills all 10 bytes without a closing zero, hence the limit on n.
    // The part before the last dot is kept, and a name without a dot rejects the file.
    while (n < 10 && data[32 + n] != 0)
        ++n;
    const QString name = QString::fromLatin1(reinterpret_cast<const char*>(data + 32), int(n));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    dat.name = name.left(dot);
    if (size >= 48)
        dat.recordCount = GetBe32(data + 44);
    return true;
}

// The second half of each 8-byte entry is the record's offset in the SON file; an incomplete entry
// at the end is ignored.
std::vector<std::uint32_t> CFileHumminbird::ParseIdx(const unsigned char* data, std::size_t size)
{
    std::vector<std::uint32_t> offsets;
    if (!data)
        return offsets;
    offsets.reserve(size / 8);
    for (std::size_t at = 0; at + 8 <= size; at += 8)
        offsets.push_back(GetBe32(data + at + 4));
    return offsets;
}

std::vector<std::uint32_t> CFileHumminbird::ScanSon(const unsigned char* data, std::size_t size)
{
    std::vector<std::uint32_t> offsets;
    if (!data || size < sizeof kHumSignature)
        return offsets;
    const unsigned char* end = data + size;
    const unsigned char* p = data;
    while ((p = std::search(p, end, kHumSignature, kHumSignature + sizeof kHumSignature)) != end) {
        offsets.push_back(static_cast<std::uint32_t>(p - data));
        ++p;
    }
    return offsets;
}

CFileHumminbird::Record CFileHumminbird::ParseRecord(const unsigned char* r, std::size_t length, std::uint16_t side,
                                                     std::uint32_t baseTime, double soundVelocity, CSonarPing& ping,
                                                     const char*& problem)
{
    problem = nullptr;
    // The longest header ends at offset 71 (39 + 31 + 1), so with more than 100 bytes the fixed
    // reads stay inside the record and length - first cannot wrap.
    if (!r || length <= 100)
        return Record::Short;
    struct Tag {
        std::size_t at;
        unsigned char value;
        const char* problem;
    };
    if (GetBe32(r) != 0xC0DEAB21u) {
        problem = "Record signature not found.";
        return Record::Invalid;
    }
    // Each of these fields is a tag byte and 4 more bytes, which puts the tags 5 apart. All are
    // checked before ping is touched.
    static const Tag kTags[] = {
        {4, 0x80, "Ping number field expected (0x80)."},     {9, 0x81, "Time field expected (0x81)."},
        {14, 0x82, "UTM easting field expected (0x82)."},    {19, 0x83, "UTM northing field expected (0x83)."},
        {24, 0x84, "Heading field expected (0x84)."},        {29, 0x85, "Speed field expected (0x85)."},
    };
    for (const Tag& t : kTags)
        if (r[t.at] != t.value) {
            problem = t.problem;
            return Record::Invalid;
        }
    std::size_t u = 0;
    // With 0x86 at offset 34 the depth and all that follows lie 4 bytes later. Later offsets are
    // counted from u, which puts the sample count tag at 61 or 65.
    if (r[34] == 0x87)
        u = 35;
    else if (r[34] == 0x86)
        u = 39;
    else {
        problem = "Depth field expected (0x87).";
        return Record::Invalid;
    }
    if (r[u + 26] != 0xA0) {
        problem = "Sample count field expected (0xA0).";
        return Record::Invalid;
    }
    const std::uint32_t declared = GetBe32(r + u + 27) & 0xFFFFu;
    // The header ends with the byte 0x21 before the samples.
    std::size_t first = u + 31;
    if (r[first] == 0x21)
        ++first;
    // A cut record yields the samples it has: 1000 declared with 800 bytes after the header give
    // 800.
    const std::size_t n = std::min<std::size_t>(declared, length - first);

    ping = CSonarPing();
    ping.pingNumber = GetBe32(r + 5);
    ping.channel = side;
    ping.time = double(GetBe32(r + 10)) / 1000.0 + double(baseTime);
    ping.altitude = double(GetBe32(r + u)) / 10.0;
    const double easting = double(static_cast<std::int32_t>(GetBe32(r + 15)));
    const double northing = double(static_cast<std::int32_t>(GetBe32(r + 20)));
    ping.longitude = easting * kHumRadToDeg / kSphereRadius;
    // Inverse Mercator on a sphere, after which the tangent is stretched by a fixed factor. A
    // northing of 0 gives exp 1, atan pi/4 and so latitude 0.
    ping.latitude = std::atan(std::tan(2.0 * std::atan(std::exp(northing / kSphereRadius)) - 1.5707963267948966) * 1.0067642927)
        * kHumRadToDeg;
    // Tenths, multiplied by 3.6 as from m/s to km/h: 25 is 2.5 and gives 9.0. Speed and heading
    // use the low two bytes of their fields, since the status bytes stored below lie in the upper
    // two.
    ping.speed = float(double(GetBe16(r + 32)) / 10.0 * double(3.6f));
    ping.heading = float(double(GetBe16(r + 27)) / 10.0);
    const double v = soundVelocity;
    // The factor 0.5 accounts for the sound's way out and back. As n is the number of samples
    // kept, a cut record also gets a shorter range.
    const float spread = float(double(n) * kSamplePeriod * v * 0.5);
    ping.range = float(double(spread) - (kPulseTerm * 0.25 + (kPulseTerm + 0.000039000039)) * v);
    ping.flagA = r[31];   // speed status
    ping.flagB = r[26];   // heading status
    ping.samples.assign(r + first, r + first + n);
    return Record::Ok;
}

bool CFileHumminbird::ReadSon(const unsigned char* data, std::size_t size, const std::vector<std::uint32_t>& offsets,
                              std::uint16_t side, std::uint32_t baseTime, double soundVelocity, std::vector<CSonarPing>& pings,
                              const QString& sonPath)
{
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::size_t at = offsets[i];
        if (at >= size)
            continue;
        // A record ends where the next one begins (the last at the end of the file), and never
        // past the file.
        std::size_t end = size;
        // An offset that does not rise cannot end a record: with 0, 5000 and 4000 in 9000 bytes
        // the second record runs to 9000, and its declared sample count limits what is taken.
        if (i + 1 < offsets.size() && offsets[i + 1] > at && offsets[i + 1] < size)
            end = offsets[i + 1];
        CSonarPing ping;
        const char* problem = nullptr;
        const Record result = ParseRecord(data + at, end - at, side, baseTime, soundVelocity, ping, problem);
        // A short piece is passed over, whereas an invalid one ends the channel; pings appended
        // before it stay in the list.
        if (result == Record::Short)
            continue;
        if (result == Record::Invalid) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[HumminBird-Import] Encountered invalid ping record while processing Humminbird SON file [%s] - %s",
                      qUtf8Printable(sonPath), problem);
            return false;
        }
        pings.push_back(std::move(ping));
    }
    return true;
}

// For rec/R00001.DAT, channel 2 and SON the result is rec/R00001/B002.SON.
QString CFileHumminbird::ChannelPath(const QString& datPath, unsigned channel, const char* extension)
{
    const int dot = datPath.lastIndexOf(QLatin1Char('.'));
    const QString folder = dot > 0 ? datPath.left(dot) : datPath;
    return folder + QStringLiteral("/B%1.%2").arg(channel, 3, 10, QLatin1Char('0')).arg(QLatin1String(extension));
}

int CFileHumminbird::Import(const QString& datPath, double soundVelocity, std::vector<CSonarPing>& pings)
{
    if (datPath.isEmpty())
        return -1;
    QByteArray dat;
    if (!ReadWholeFile(datPath, dat) || dat.isEmpty()
        || !ParseDat(reinterpret_cast<const unsigned char*>(dat.constData()), std::size_t(dat.size()), m_dat)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[HumminBird-Import] Error processing DAT file: [%s]",
                  qUtf8Printable(datPath));
        return -1;
    }
    const std::size_t before = pings.size();
    LoadChannel(datPath, 2, soundVelocity, pings);
    LoadChannel(datPath, 3, soundVelocity, pings);
    // Pings the caller already had stay in front, unsorted. At equal times the stable sort keeps
    // port before starboard, because channel 2 was loaded first.
    std::stable_sort(pings.begin() + std::ptrdiff_t(before), pings.end(),
                     [](const CSonarPing& a, const CSonarPing& b) { return a.time < b.time; });
    return 0;
}

void CFileHumminbird::LoadChannel(const QString& datPath, unsigned channel, double soundVelocity, std::vector<CSonarPing>& pings)
{
    const std::uint16_t side = channel == 2 ? SONAR_SIDE_PORT : SONAR_SIDE_STARBOARD;
    std::vector<std::uint32_t> offsets;
    QByteArray idx;
    if (ReadWholeFile(ChannelPath(datPath, channel, "IDX"), idx))
        offsets = ParseIdx(reinterpret_cast<const unsigned char*>(idx.constData()), std::size_t(idx.size()));
    const QString sonPath = ChannelPath(datPath, channel, "SON");
    // With neither a SON file nor index entries the channel is passed over without a log line;
    // index entries without a SON file lead to the error below.
    if (!QFileInfo::exists(sonPath) && offsets.empty())
        return;
    QByteArray son;
    if (!ReadWholeFile(sonPath, son)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[HumminBird-Import] Failed to open Humminbird SON file [%s] - Failed to open the file for reading.",
                  qUtf8Printable(sonPath));
        return;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(son.constData());
    const std::size_t size = std::size_t(son.size());
    if (offsets.empty())
        offsets = ScanSon(data, size);
    if (offsets.empty())
        return;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[HumminBird-Import] Processing Humminbird sonar file: [%s].",
              qUtf8Printable(sonPath));
    ReadSon(data, size, offsets, side, m_dat.startTime, soundVelocity, pings, sonPath);
}
