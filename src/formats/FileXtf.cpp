/*
 * Decodes XTF sonar files for two imports: sub-bottom channels become raw data records plus echo
 * records in the BIN twin, side-scan channels become ping objects given to a callback. Both run
 * CXtfReader::ReadFileHeader first, because it sets the file size and the channel table that
 * ReadRecords and ReadPing check their input against. They then set the reader's callbacks and
 * call ReadRecords, which finds the records and passes on decoded pings, notes and attitudes. A
 * callback that returns false ends the read. Records without a valid date are counted and skipped,
 * while a broken length or channel ends the import.
 */
#include "formats/FileXtf.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "formats/EchoRecordOut.h"

namespace {

// The first block holds 256 bytes of general fields and six channel information records: 256 + 6 *
// 128 = 1024.
constexpr std::size_t kXtfFileHeader = 1024;
constexpr std::size_t kXtfPingHeader = 256;
constexpr std::size_t kXtfChannelHeader = 64;
constexpr std::size_t kXtfChannelInfo = 128;
constexpr int kXtfMaxChannelInfos = 6;

// These readers build values byte by byte, so they take little-endian file data on a machine of
// either byte order and at odd offsets such as a + 61 in the attitude record.
std::uint16_t XtfU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t XtfU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
float XtfF32(const unsigned char* p)
{
    const std::uint32_t bits = XtfU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
double XtfF64(const unsigned char* p)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(XtfU32(p)) | (static_cast<std::uint64_t>(XtfU32(p + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A text field of fixed width, read up to its first zero byte.
QString XtfText(const unsigned char* p, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
}

bool XtfRead(std::FILE* in, unsigned char* out, std::size_t size)
{
    return std::fread(out, 1, size, in) == size;
}

// Seconds since 1970 of the recorded date and time; -1 when the fields do not make a date.
double XtfTime(int year, int month, int day, int hour, int minute, int second, double fraction)
{
    // Second 60 is let through for a leap second. Day 31 passes here for any month; a negative
    // answer from MakeUtcTime becomes -1 as well, so callers need only test for a value below 0.
    if (year < 1970 || year > 2199 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return -1.0;
    const std::int64_t t = MakeUtcTime(day, month, year, hour, minute, second);
    return t < 0 ? -1.0 : static_cast<double>(t) + fraction;
}

// 0 and 65535 both stand for a heading that was not recorded; the imports then leave the matching
// flag or field unset.
bool HeadingSet(float value) { return value != 0.0f && value != 65535.0f; }

void LogSkippedDates(double now, const CXtfReader& reader)
{
    if (reader.SkippedDates() != 0)
        WriteLogF(now, LOG_WARNING, "Processing",
                  "[XTF-Import] %u ping, note or attitude records hold an invalid date and were skipped.",
                  static_cast<unsigned>(reader.SkippedDates()));
}

} // namespace

// The ship's coordinates win over the sensor's, and a pair counts only when both values are
// nonzero. When neither pair does, x and y are left untouched, so callers set them beforehand.
bool CXtfPing::Position(double& x, double& y) const
{
    if (shipX != 0.0 && shipY != 0.0) {
        x = shipX;
        y = shipY;
        return true;
    }
    if (sensorX != 0.0 && sensorY != 0.0) {
        x = sensorX;
        y = sensorY;
        return true;
    }
    return false;
}

bool CXtfReader::Fail(const QString& text)
{
    m_error = text;
    return false;
}

bool CXtfReader::ReadFileHeader(std::FILE* in)
{
    if (!in)
        return Fail(QStringLiteral("[XTF-Import] No file to read."));
    // The size is kept for ReadRecords, which refuses a record that reaches past the end of the
    // file; this method must therefore run before it.
    std::fseek(in, 0, SEEK_END);
    m_fileSize = static_cast<std::int64_t>(std::ftell(in));
    std::fseek(in, 0, SEEK_SET);
    unsigned char h[kXtfFileHeader];
    if (!XtfRead(in, h, sizeof h))
        return Fail(QStringLiteral("[XTF-Import] Failed to read header, bytes could not be read or end-of-file reached."));
    if (h[0] != 123)
        return Fail(QStringLiteral("[XTF-Import] Failed to read header, header signature [123] not found."));
    // Gathered before the remaining checks, so that the sub-bottom import can log what the header
    // said even when it is refused.
    m_info << QStringLiteral("[XTF-Import] Recording program name set to: [%1].").arg(XtfText(h + 2, 8))
           << QStringLiteral("[XTF-Import] Recording program version set to: [%1].").arg(XtfText(h + 10, 8))
           << QStringLiteral("[XTF-Import] Sonar name set to: [%1].").arg(XtfText(h + 18, 16))
           << QStringLiteral("[XTF-Import] Note string set to: [%1].").arg(XtfText(h + 36, 64))
           << QStringLiteral("[XTF-Import] Navigation units set to: [%1] (0 = Projected, 3 = Geographic).").arg(XtfU16(h + 164))
           << QStringLiteral("[XTF-Import] Projection set to: [%1].").arg(XtfText(h + 182, 12))
           << QStringLiteral("[XTF-Import] Spheroid set to: [%1].").arg(XtfText(h + 194, 10));
    const std::uint16_t count = static_cast<std::uint16_t>(XtfU16(h + 166) + XtfU16(h + 168));
    // Six information records fit the first block and eight fit a further one. A count of 7 to 14
    // skips 1024 bytes, and 15 gives (1920 + 255) >> 10 = 2 blocks, 2048 bytes. After the skip the
    // stream stands behind the last header block.
    if (count > kXtfMaxChannelInfos) {
        // The channel information records of channels 6 and above fill further 1024-byte blocks.
        const long skip = static_cast<long>(static_cast<std::uint16_t>(((count * 128u + 255u) >> 10) * 1024u));
        m_info << QStringLiteral("[XTF-Import] XTF file contains more then six channels, skipping %1 bytes.").arg(skip);
        if (std::fseek(in, skip, SEEK_CUR) != 0)
            return Fail(QStringLiteral("[XTF-Import] Failed to read header, bytes could not be read or end-of-file reached."));
    }
    m_navUnits = XtfU16(h + 164);
    if (m_navUnits != 0 && m_navUnits != 3) {
        m_info << QStringLiteral("[XTF-Import] Invalid value for navigation units found (%1). Defaulting to '0' (Projected).")
                      .arg(m_navUnits);
        m_navUnits = 0;
    }
    if (count == 0)
        return Fail(QStringLiteral("[XTF-Import] Failed to read header, no channels have been defined."));
    m_channels.clear();
    m_subBottom = m_sideScan = m_bathymetry = 0;
    // At most six channels are described; ReadPing refuses a ping that names a channel number
    // beyond this table.
    for (int i = 0; i < std::min<int>(count, kXtfMaxChannelInfos); ++i) {
        const unsigned char* c = h + 256 + kXtfChannelInfo * static_cast<std::size_t>(i);
        CXtfChannelInfo info;
        info.type = c[0];
        info.bytesPerSample = XtfU16(c + 6);
        info.samplesPerChannel = XtfU32(c + 8);
        if (info.type == 0)
            ++m_subBottom;
        else if (info.type == 1 || info.type == 2)
            ++m_sideScan;
        else if (info.type == 3)
            ++m_bathymetry;
        // Channels of other types are kept too, though not counted, because the place in the list
        // is the channel number that pings refer to.
        m_channels.push_back(info);
    }
    m_info << QStringLiteral("[XTF-Import] Header successfully read. Found information for [%1] sub-bottom, [%2] sidescan "
                             "and [%3] bathymetry channels.")
                  .arg(m_subBottom)
                  .arg(m_sideScan)
                  .arg(m_bathymetry);
    return true;
}

// Returns true at the end of the file, and false after a broken record or when a callback returned
// false. In the latter case no error text is set here, so a callback that stops the read must
// leave its own reason.
bool CXtfReader::ReadRecords(std::FILE* in)
{
    m_pings = 0;
    m_skippedDates = 0;
    for (;;) {
        // The next record starts with the magic number 0xFACE; bytes between records are passed
        // over in steps of two.
        unsigned char word[2];
        bool found = false;
        while (XtfRead(in, word, 2)) {
            if (XtfU16(word) == 0xFACE) {
                found = true;
                break;
            }
        }
        if (!found)
            return true;
        // The first byte of the record, two back from the stream position since the magic number
        // has been read. Field offsets and the length both count from here.
        const std::int64_t start = static_cast<std::int64_t>(std::ftell(in)) - 2;
        unsigned char head[14];
        head[0] = word[0];
        head[1] = word[1];
        if (!XtfRead(in, head + 2, 12))
            return true;   // a magic number in the last bytes: no further record
        const std::uint8_t type = head[2];
        const std::uint32_t length = XtfU32(head + 10);
        // A record shorter than its own first bytes would be found again and again, one longer
        // than the rest of the file cannot be whole.
        if (length < sizeof head || static_cast<std::int64_t>(length) > m_fileSize - start)
            return Fail(QStringLiteral("[XTF-Import] Record of type %1 at byte %2 has an invalid length (%3 bytes), aborting.")
                            .arg(type)
                            .arg(start)
                            .arg(length));
        // Back to the start of the record, since the branches below read its first bytes again as
        // part of their own buffers.
        std::fseek(in, static_cast<long>(start), SEEK_SET);
        if (type == 0) {
            if (!ReadPing(in, start, length))
                return false;
        } else if (type == 1) {
            unsigned char n[256];
            if (length < sizeof n || !XtfRead(in, n, sizeof n))
                return Fail(QStringLiteral("[XTF-Import] Failed to read a note record, aborting."));
            CXtfNote note;
            note.time = XtfTime(XtfU16(n + 14), n[16], n[17], n[18], n[19], n[20], 0.0);
            std::size_t len = 0;
            // The text field runs from byte 56 to the end of the buffer, 56 + 200 = 256, and need
            // not end with a zero; the bound stops the scan there.
            while (len < 200 && n[56 + len] != 0)
                ++len;
            note.text = AnsiToUnicode(std::string(reinterpret_cast<const char*>(n + 56), len).c_str());
            // A note or attitude record without a date cannot be placed: it alone is passed over.
            if (note.time < 0.0)
                ++m_skippedDates;
            else if (onNote && !onNote(note))
                return false;
        } else if (type == 3) {
            unsigned char a[64];
            if (length < sizeof a || !XtfRead(in, a, sizeof a))
                return Fail(QStringLiteral("[XTF-Import] Failed to read an attitude record, aborting."));
            CXtfAttitude attitude;
            attitude.pitch = XtfF32(a + 30);
            attitude.roll = XtfF32(a + 34);
            attitude.heave = XtfF32(a + 38);
            // The fraction is in milliseconds here, so 250 adds 0.25 s, whereas a ping carries
            // hundredths and a note is given no fraction.
            attitude.time = XtfTime(XtfU16(a + 54), a[56], a[57], a[58], a[59], a[60], XtfU16(a + 61) / 1000.0);
            if (attitude.time < 0.0)
                ++m_skippedDates;
            else if (onAttitude && !onAttitude(attitude))
                return false;
        }
        // Noted for types without a branch above too, so that the sub-bottom import can log what
        // the file holds.
        m_types.insert(type);
        // Every record ends where its length says; padding and unknown content are passed over.
        if (std::fseek(in, static_cast<long>(start + length), SEEK_SET) != 0)
            return true;
    }
}

// Expects the stream at the start of the record. It may leave it anywhere inside, as ReadRecords
// seeks to the record's end itself. A false result ends the whole read, not this ping alone.
bool CXtfReader::ReadPing(std::FILE* in, std::int64_t start, std::uint32_t length)
{
    unsigned char h[kXtfPingHeader];
    if (length < sizeof h || !XtfRead(in, h, sizeof h))
        return Fail(QStringLiteral("[XTF-Import] Failed to read ping header, bytes could not be read or end-of-file reached, aborting."));
    CXtfPing ping;
    ping.time = XtfTime(XtfU16(h + 14), h[16], h[17], h[18], h[19], h[20], h[21] / 100.0);
    // A ping without a date cannot be placed: it alone is passed over, as notes and attitude
    // records are (the record loop goes on at the end of the record).
    if (ping.time < 0.0) {
        ++m_skippedDates;
        return true;
    }
    ping.pingNumber = XtfU32(h + 28);
    ping.soundVelocity = XtfF32(h + 32);
    ping.shipSpeed = XtfF32(h + 120);
    ping.shipGyro = XtfF32(h + 124);
    // Y is stored before X, for the ship here and for the sensor below; reading them the other way
    // round would exchange latitude and longitude.
    ping.shipY = XtfF64(h + 128);
    ping.shipX = XtfF64(h + 136);
    ping.sensorSpeed = XtfF32(h + 152);
    ping.sensorY = XtfF64(h + 160);
    ping.sensorX = XtfF64(h + 168);
    ping.altitude = XtfF32(h + 196);
    ping.sensorHeading = XtfF32(h + 212);
    const int channels = XtfU16(h + 4);
    // Bytes of the record accounted for so far. A ping with one channel of 1000 two-byte samples
    // needs 256 + 64 + 2000 = 2320, and a shorter record is refused below.
    std::int64_t used = static_cast<std::int64_t>(sizeof h);
    const QString readFailure =
        QStringLiteral("[XTF-Import] Failed to read ping data, bytes could not be read or end-of-file reached, aborting.");
    for (int i = 0; i < channels; ++i) {
        unsigned char c[kXtfChannelHeader];
        used += static_cast<std::int64_t>(sizeof c);
        if (used > length || !XtfRead(in, c, sizeof c))
            return Fail(readFailure);
        CXtfPingChannel channel;
        channel.number = XtfU16(c);
        if (channel.number >= m_channels.size())
            return Fail(QStringLiteral("[XTF-Import] Failed to read ping data, the channel header contains an invalid or "
                                       "unknown channel identifier (%1).")
                            .arg(channel.number));
        const CXtfChannelInfo& info = m_channels[channel.number];
        channel.type = info.type;
        channel.slantRange = XtfF32(c + 4);
        channel.timeDelay = XtfF32(c + 12);
        std::uint32_t n = XtfU32(c + 42);
        // A ping that gives no sample count falls back on the one from the file header.
        if (n == 0)
            n = info.samplesPerChannel;
        const std::uint16_t width = info.bytesPerSample;
        if (width != 1 && width != 2)
            return Fail(QStringLiteral("[XTF-Import] Failed to read ping data, channel %1 has %2 bytes per sample, aborting.")
                            .arg(channel.number)
                            .arg(width));
        // The sample bytes must lie inside the record (and so inside the file) before anything
        // is allocated for them.
        const std::int64_t size = static_cast<std::int64_t>(n) * width;
        // The product is formed in 64 bits, so a count near 4294967295 cannot wrap to a small size
        // and pass this check.
        if (size > static_cast<std::int64_t>(length) - used)
            return Fail(QStringLiteral("[XTF-Import] Failed to read ping data, channel %1 announces %2 samples beyond the "
                                       "end of its record, aborting.")
                            .arg(channel.number)
                            .arg(n));
        used += size;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        if (size > 0 && !XtfRead(in, bytes.data(), bytes.size()))
            return Fail(readFailure);
        channel.samples.resize(n);
        // One-byte samples are raised to the 16-bit scale, 0x80 becoming 0x8000, so the imports
        // need not know the recorded width.
        for (std::uint32_t s = 0; s < n; ++s)
            channel.samples[s] = width == 2 ? XtfU16(&bytes[2 * s]) : static_cast<std::uint16_t>(bytes[s] * 256);
        ping.channels.push_back(std::move(channel));
    }
    (void)start;
    ++m_pings;
    return !onPing || onPing(ping);
}

// Takes the strongest sample as the bottom and converts its index to a range. With 2000 samples
// over 40 m the search starts near index 20, and a peak at index 500 gives 500 / 2000 * 40 = 10 m.
// The first of equal peaks wins. Fewer than 10 samples, or a range that is 0 or not finite, give
// 0.
double CXtfReader::PickBottomRange(const CXtfPingChannel& channel)
{
    const std::size_t n = channel.samples.size();
    if (n < 10 || channel.slantRange == 0.0f || !std::isfinite(channel.slantRange))
        return 0.0;
    // Index at a range of 0.4 m; samples nearer than that are left out, so a stronger one there is
    // not taken for the bottom.
    const float first = (0.4f / channel.slantRange) * static_cast<float>(n);
    // Only a value inside the channel is converted to an index. A positive range of 0.4 m or less
    // puts start at n, so the loop does not run and the result is 0; a negative range searches
    // from the first sample.
    std::size_t start = first > 0.0f && first < static_cast<float>(n) ? static_cast<std::size_t>(first) : n;
    if (!(first > 0.0f))
        start = 0;
    std::size_t best = 0;
    std::uint16_t peak = 0;
    // Lets the first sample searched become the peak even when it is 0; a channel of zeros then
    // yields the start of the search.
    bool any = false;
    for (std::size_t i = start; i < n; ++i) {
        if (!any || channel.samples[i] > peak) {
            peak = channel.samples[i];
            best = i;
            any = true;
        }
    }
    return static_cast<double>(best) / static_cast<double>(n) * channel.slantRange;
}

// ---- imports

int CFileXtf::ImportSubBottom(const QString& path, CRawDataFile* file, bool gridSystemChosen)
{
    if (path.isEmpty() || !file)
        return -1;
    const double now = GetTimeSeconds();
    auto fail = [&](const QString& text) {
        m_error = text;
        WriteLogF(now, LOG_ERROR, "Processing", "%s", qUtf8Printable(text));
        return -1;
    };
    WriteLogF(now, LOG_INFO, "Processing", "[XTF-Import] Opening XTF file for sub-bottom import, file=[%s].",
              qUtf8Printable(path));
    // Owned by the pointer, so the early returns below close the file; the same holds for the BIN
    // twin.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!in)
        return fail(QStringLiteral("[XTF-Import] Failed to open XTF file, the file does not exist (%1).").arg(path));
    const QString binPath = BinPathOfRawFile(file->path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> bin(std::fopen(QFile::encodeName(binPath).constData(), "wb+"),
                                                         &std::fclose);
    if (!bin)
        return fail(QStringLiteral("[XTF-Import] Failed to open XTF file. The file [%1] could not be opened for writing.")
                        .arg(binPath));
    CXtfReader reader;
    const bool header = reader.ReadFileHeader(in.get());
    for (const QString& line : reader.Info())
        WriteLogF(now, LOG_INFO, "Processing", "%s", qUtf8Printable(line));
    if (!header) {
        WriteLogF(now, LOG_ERROR, "Processing", "%s", qUtf8Printable(reader.Error()));
        return fail(QStringLiteral("[XTF-Import] The selected XTF file could not be imported. The XTF file header could not "
                                   "be read or contains invalid values."));
    }
    m_navUnits = reader.NavigationUnits();
    if (m_navUnits == 0 && !gridSystemChosen)
        return fail(QStringLiteral("[XTF-Import] Failed to import XTF file, since the navigation units have been set to "
                                   "meters (projected), a coordinate system selection is required. For instance UTM."));
    if (reader.SubBottomChannels() == 0)
        return fail(QStringLiteral("[XTF-Import] The selected XTF file could not be imported. It doesn't seem to contain "
                                   "sub-bottom data (%1) - Use sidescan data import instead.")
                        .arg(path));
    bool haveLast = false;
    double lastX = 0.0;
    double lastY = 0.0;
    // Tells a failed write from a broken file: both make ReadRecords return false, but a failed
    // write leaves no text in the reader.
    bool writeFailed = false;
    binrecord::WindowChangeCount windowChanges;
    reader.onNote = [&](const CXtfNote& note) {
        auto* record = new CRawDataAnnotation();
        record->time = note.time;
        record->label = note.text;
        file->AddRecord(record);
        return true;
    };
    reader.onAttitude = [&](const CXtfAttitude& attitude) {
        auto* record = new CRawDataMotion();
        record->time = attitude.time;
        record->heave = attitude.heave;
        record->pitch = attitude.pitch;
        record->roll = attitude.roll;
        record->flags = 7;
        file->AddRecord(record);
        return true;
    };
    // Adds records in a fixed order: heading, speed, position, then a depth and an echo for up to
    // two sub-bottom channels. It returns false only when an echo could not be written, which ends
    // the read.
    reader.onPing = [&](const CXtfPing& ping) {
        const double t = ping.time;
        // Values above 1000 are taken as the full speed of sound and halved, because the delay
        // covers the way down and back: 1500 becomes 750. Lower values are used as they are.
        double v = ping.soundVelocity;
        if (v > 1000.0)
            v /= 2.0;
        // Held by a unique_ptr until a heading is found; with neither one set it is freed and no
        // empty record is added.
        auto heading = std::make_unique<CRawDataHeading>();
        if (HeadingSet(ping.sensorHeading)) {
            heading->trueHeading = ping.sensorHeading;
            heading->flags |= 1;
        }
        if (HeadingSet(ping.shipGyro)) {
            heading->magneticHeading = ping.shipGyro;
            heading->flags |= 2;
        }
        if (heading->flags != 0) {
            heading->time = t;
            file->AddRecord(heading.release());
        }
        // The sensor's speed replaces the ship's unless it is 0; when both are 0 no speed record
        // is made.
        double knots = ping.shipSpeed;
        if (ping.sensorSpeed != 0.0f)
            knots = ping.sensorSpeed;
        if (knots != 0.0) {
            auto* speed = new CRawDataSpeed();
            speed->speed = knots * KMH_PER_KNOT;
            speed->time = t;
            file->AddRecord(speed);
        }
        double x = 0.0;
        double y = 0.0;
        // Position must be called first, as it fills x and y for the comparison. A ping that
        // repeats the last position adds no record and is not counted, so m_positions counts
        // changes here, unlike in ImportSideScan.
        if (ping.Position(x, y) && (!haveLast || x != lastX || y != lastY)) {
            haveLast = true;
            lastX = x;
            lastY = y;
            ++m_positions;
            auto* position = new CRawDataPosition();
            position->time = t;
            if (m_navUnits == 3) {
                position->longitude = x;
                position->latitude = y;
                position->flags = 1;
            } else {
                position->easting = x;
                position->northing = y;
                position->flags = 2;
            }
            file->AddRecord(position);
        }
        // Numbers the sub-bottom channels within this ping, whatever their channel numbers, so
        // side-scan channels in between do not shift which one is high and which low.
        int k = 0;
        for (const CXtfPingChannel& channel : ping.channels) {
            if (channel.type != 0)
                continue;
            const int index = k++;
            if (index > 1)
                continue;   // two sub-bottom channels at most: high and low frequency
            const double d = ping.altitude != 0.0f ? ping.altitude : CXtfReader::PickBottomRange(channel);
            auto* depth = new CRawDataDepth();
            depth->time = t;
            if (index == 0) {
                depth->depthHi = d;
                depth->flags = 2;
            } else {
                depth->depthLo = d;
                depth->flags = 1;
            }
            file->AddRecord(depth);
            unsigned char header[CEchoHeader::kSize];
            echoout::StartEchoHeader(header, static_cast<char>('1' + index), ',', 'M');
            // This field is little-endian, while those written below through PutBe16 and PutBe32
            // are big-endian.
            binrecord::PutLe32(header + 8, ping.pingNumber);
            echoout::PutBe32(header + 14, 0xFFFFFFFFu);   // no time of day: the prefix time holds the time
            echoout::PutBe32(header + 18, echoout::SaturateU32(d * 100.0));
            // The window from the delay to the slant range (100 m when the ping gives none).
            const double end = channel.slantRange == 0.0f ? 100.0 : static_cast<double>(channel.slantRange);
            // The delay in seconds times the halved velocity gives metres: 0.02 s at 750 m/s puts
            // the window start at 15 m.
            const double start = channel.timeDelay != 0.0f ? channel.timeDelay * v : 0.0;
            windowChanges.Add(binrecord::PutWindow(header, start, end));
            // The count field has 16 bits. More than 65535 samples would be cut short here, but
            // the check before the append then stops the import, so no such header is written.
            echoout::PutBe16(header + 50, static_cast<std::uint16_t>(channel.samples.size()));
            echoout::PutBe16(header + 52, 2);
            if (channel.samples.size() > 0xFFFFu || !echoout::AppendEchoRecord(bin.get(), t, header, channel.samples)) {
                writeFailed = true;
                return false;
            }
        }
        return true;
    };
    const bool read = reader.ReadRecords(in.get());
    LogSkippedDates(now, reader);
    LogWindowChanges(QStringLiteral("[XTF-Import]"), windowChanges, QStringLiteral("echo records"),
                     QStringLiteral(" (the slant range is 100 m when a ping gives none)"));
    if (!read) {
        if (writeFailed)
            return fail(QStringLiteral("[XTF-Import] Failed to write an echo record to [%1], aborting.").arg(binPath));
        WriteLogF(now, LOG_ERROR, "Processing", "%s", qUtf8Printable(reader.Error()));
        return fail(QStringLiteral("[XTF-Import] The selected XTF file could not be imported. It doesn't seem to contain "
                                   "any XTF sonar records."));
    }
    // Buffered echoes may fail to reach the disk only now, and the unique_ptr ignores the result
    // of closing, so this is the last point where such a failure can be noticed.
    if (std::fflush(bin.get()) != 0)
        return fail(QStringLiteral("[XTF-Import] Failed to write an echo record to [%1], aborting.").arg(binPath));
    WriteLogF(now, LOG_INFO, "Processing",
              "[XTF-Import] All records have been read. Found [%llu] position records for georeferencing.",
              static_cast<unsigned long long>(m_positions));
    QStringList types;
    for (std::uint8_t type : reader.HeaderTypes())
        types << QString::number(type);
    WriteLogF(now, LOG_INFO, "Processing",
              "[XTF-Import] All records have been read. The following header types were encountered: [%s].",
              qUtf8Printable(types.join(QLatin1Char(','))));
    WriteLogF(now, LOG_SUCCESS, "Processing", "[XTF-Import] File has been imported successfully.");
    return 0;
}

// Returns true when the ping holds at least one side-scan channel. A second one becomes starboard
// and further ones are ignored.
bool CFileXtf::SideScanPingOf(const CXtfPing& ping, CXtfSideScanPing& out)
{
    out = CXtfSideScanPing();
    out.time = ping.time;
    if (HeadingSet(ping.sensorHeading))
        out.heading = ping.sensorHeading;
    if (HeadingSet(ping.shipGyro))
        out.secondHeading = ping.shipGyro;
    out.speed = ping.sensorSpeed;
    double x = 0.0;
    double y = 0.0;
    if (ping.Position(x, y)) {
        // The coordinates go in unconverted, so with projected navigation units these fields hold
        // easting and northing.
        out.longitude = x;
        out.latitude = y;
    }
    int j = 0;
    for (const CXtfPingChannel& channel : ping.channels) {
        if (channel.type != 1 && channel.type != 2)
            continue;
        if (j > 1)
            break;
        // The first side-scan channel is the port side whatever its type says.
        CXtfSideScanPing::Side& side = j == 0 ? out.port : out.starboard;
        side.channelCode = j == 0 ? 6 : 7;
        // The pick runs on the untouched channel, where the index grows with range; the port copy
        // reversed below would give a wrong range.
        side.altitude = ping.altitude != 0.0f ? ping.altitude : CXtfReader::PickBottomRange(channel);
        side.slantRange = channel.slantRange;
        side.samples = channel.samples;
        // Port samples are turned round to run from far to near, while starboard keeps its order
        // from near to far.
        if (j == 0)
            std::reverse(side.samples.begin(), side.samples.end());
        else
            out.hasStarboard = true;
        ++j;
    }
    return j > 0;
}

// Adds no raw data records and writes no BIN file: pings go to takePing as they are read. Those
// passed on before a broken record stay with the receiver although the result is then -1.
int CFileXtf::ImportSideScan(const QString& path, const std::function<void(CXtfSideScanPing&&)>& takePing)
{
    if (path.isEmpty())
        return -1;
    const double now = GetTimeSeconds();
    auto fail = [&](const QString& text) {
        m_error = text;
        WriteLogF(now, LOG_ERROR, "Processing", "%s", qUtf8Printable(text));
        return -1;
    };
    WriteLogF(now, LOG_INFO, "Processing", "[XTF-Import] Opening XTF file for sidescan import, file=[%s].",
              qUtf8Printable(path));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!in)
        return fail(QStringLiteral("[XTF-Import] Failed to open XTF file, the file does not exist (%1).").arg(path));
    CXtfReader reader;
    const bool header = reader.ReadFileHeader(in.get());
    if (!header) {
        WriteLogF(now, LOG_ERROR, "Processing", "%s", qUtf8Printable(reader.Error()));
        return fail(QStringLiteral("[XTF-Import] The selected XTF file could not be imported. The XTF file header could not "
                                   "be read or contains invalid values."));
    }
    m_navUnits = reader.NavigationUnits();
    if (reader.SideScanChannels() < 2)
        return fail(QStringLiteral("[XTF-Import] The selected XTF file could not be imported. It doesn't seem to contain "
                                   "sidescan data (%1) - Use raw data import instead.")
                        .arg(path));
    reader.onPing = [&](const CXtfPing& ping) {
        CXtfSideScanPing side;
        double x = 0.0;
        double y = 0.0;
        // Counted for a ping with a position even when it has no side-scan channel and is not
        // passed on.
        if (ping.Position(x, y))
            ++m_positions;
        if (SideScanPingOf(ping, side) && side.longitude != 0.0 && side.latitude != 0.0 && takePing)
            takePing(std::move(side));
        return true;
    };
    const bool read = reader.ReadRecords(in.get());
    LogSkippedDates(now, reader);
    if (!read) {
        WriteLogF(now, LOG_ERROR, "Processing", "%s", qUtf8Printable(reader.Error()));
        return fail(QStringLiteral("[XTF-Import] The selected XTF file could not be imported. It doesn't seem to contain "
                                   "any XTF sonar records."));
    }
    WriteLogF(now, LOG_INFO, "Processing",
              "[XTF-Import] All records have been read. Found [%llu] position records for georeferencing.",
              static_cast<unsigned long long>(m_positions));
    // A ping without a position is not passed on, so a file with none has given the receiver
    // nothing. The sub-bottom import makes no such demand.
    if (m_positions == 0)
        return fail(QStringLiteral("[XTF-Import] The selected XTF file could not be imported. It doesn't seem to contain "
                                   "position records needed for georeferencing."));
    WriteLogF(now, LOG_SUCCESS, "Processing", "[XTF-Import] File has been imported successfully.");
    return 0;
}
