/*
 * Reads an SES file block by block and turns the blocks into depth and position records of a raw
 * data file and echo records of its BIN twin. Import opens both files and calls Read, which checks
 * the signature, picks one of two block layouts by the sub-format and runs the matching block
 * reader. The readers hand text coordinates to AddPosition and samples to AddChannel. They share
 * the block count, which must be raised before AddChannel writes it into an echo header. A file
 * that ends inside a block still succeeds, with the warning set.
 */
#include "formats/FileSes.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "formats/EchoRecordOut.h"

namespace {

constexpr int kSesFileHeader = 128;
constexpr int kSes3FileHeader = 4096;
constexpr int kSes3MaxBlockHeader = 4400;
// A SES3 block header has a variable size that is stored in its own first bytes. This much is read
// first to learn the size, so it is also the smallest header size accepted.
constexpr int kSes3FirstRead = 400;
constexpr double kSesBlockInterval = 0.03333;

// Little-endian, put together byte by byte, because several fields start at odd offsets (125 and
// 129, for example) and could not be read through a wider pointer.
std::uint16_t SesU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t SesU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A zero-terminated text field, bounded by its width.
std::string SesText(const unsigned char* p, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Three whole numbers separated by 'separator', each read whole ("06.05.2024", "12:00:00").
bool SesTriple(const std::string& text, char separator, long (&out)[3])
{
    std::string_view rest = TrimBlanks(text);
    for (int i = 0; i < 3; ++i) {
        // The third part takes all that is left, so a further separator ends up inside that number
        // instead of being dropped. On false, the earlier parts of out may already be filled.
        const std::size_t at = i < 2 ? rest.find(separator) : rest.size();
        if (at == std::string_view::npos || !ReadFieldInteger(rest.substr(0, at), out[i], false))
            return false;
        rest.remove_prefix(i < 2 ? at + 1 : at);
    }
    return true;
}

// Seconds since 1970 of midnight (UTC) of a "day.month.year" text; 0 when it is none.
double SesDate(const std::string& text)
{
    long parts[3] = {};
    // The shortest text accepted has eight characters, such as "6.5.2024" or "06.05.24". The upper
    // bounds are tested before the values are narrowed to unsigned.
    if (text.size() < 8 || !SesTriple(text, '.', parts) || parts[0] > 31 || parts[1] > 12 || parts[2] > 9999)
        return 0.0;
    unsigned day = static_cast<unsigned>(parts[0]), month = static_cast<unsigned>(parts[1]),
             year = static_cast<unsigned>(parts[2]);
    // Two-digit years count from 2000: "06.05.24" is read as 6 May 2024.
    if (year < 100)
        year += 2000;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1970 || year > 2199)
        return 0.0;
    const std::int64_t t = MakeUtcTime(static_cast<int>(day), static_cast<int>(month), static_cast<int>(year), 0, 0, 0);
    return t < 0 ? 0.0 : static_cast<double>(t);
}

// Digits after the last point, -1 without a point: "5412.3456" gives 4. Characters behind the
// digits would count too, so callers pass trimmed text.
int SesDecimals(const std::string& text)
{
    const std::size_t dot = text.rfind('.');
    return dot == std::string::npos ? -1 : static_cast<int>(text.size() - dot - 1);
}

} // namespace

void CFileSes::ReportRefusedPositions() const
{
    // One line sums up the whole read. The reason shown is that of the last refused block, since
    // each refusal overwrites the text while the count goes on.
    if (m_refusedPositions)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[Import-SES] %u block(s) left without a position: %s",
                  m_refusedPositions, qUtf8Printable(m_positionRefusal));
}

// Returns -1 so that a caller can set the error, log it and leave in one return statement.
int CFileSes::Fail(const QString& text)
{
    m_error = text;
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "%s", qUtf8Printable(text));
    return -1;
}

// The fields are latitude and longitude or easting and northing, in that order, and nothing in the
// block says which. The number of decimals decides: "5412.3456" has four and is read as 54 degrees
// 12.3456 minutes, about 54.2058, while "412345.12" has two and stays a grid value.
void CFileSes::AddPosition(CRawDataFile* file, const unsigned char* a, const unsigned char* b, double time)
{
    const std::string firstText = SesText(a, 12);
    const std::string secondText = SesText(b, 12);
    const std::string_view first = TrimBlanks(firstText);
    const std::string_view second = TrimBlanks(secondText);
    // Two empty (or blank) fields: the block has no position.
    if (!file || (first.empty() && second.empty()))
        return;
    // Each field is read whole: a field of text, a number followed by anything, or one field
    // without the other is no position (never one at 0, 0); the block is counted.
    double va = 0.0, vb = 0.0;
    const auto refuse = [&](const char* why) {
        ++m_refusedPositions;
        m_positionRefusal = QStringLiteral("%1 (\"%2\", \"%3\")")
                                .arg(QLatin1String(why), QString::fromLatin1(firstText.c_str()),
                                     QString::fromLatin1(secondText.c_str()));
    };
    if (!ReadFieldNumber(first, va) || !ReadFieldNumber(second, vb))
        return refuse("a position field is no number");
    auto* position = new CRawDataPosition();
    position->time = time;
    // One field with more than three decimals is enough to make both geographic.
    if (SesDecimals(std::string(first)) > 3 || SesDecimals(std::string(second)) > 3) {
        // Latitude and longitude in ddmm.mmmm, a minus for south and west.
        double lat = 0.0, lon = 0.0;
        const bool south = first.front() == '-', west = second.front() == '-';
        // The sign is cut off before the degrees are read and put back afterwards, so the limits
        // of 90 and 180 apply to the size of the value. A pair at exactly 0, 0 is refused as well.
        if (!ReadNmeaDegrees(first.substr(south || first.front() == '+' ? 1 : 0), 90.0, lat) ||
            !ReadNmeaDegrees(second.substr(west || second.front() == '+' ? 1 : 0), 180.0, lon) ||
            (lat == 0.0 && lon == 0.0)) {
            // The record has not been given to the file yet, so it has to be freed here.
            delete position;
            return refuse("the position is no latitude and longitude in ddmm.mmmm");
        }
        position->latitude = south ? -lat : lat;
        position->longitude = west ? -lon : lon;
        position->flags = 1;
    } else {
        position->easting = va;
        position->northing = vb;
        position->flags = 2;
    }
    file->AddRecord(position);
}

// Stores one channel of a block twice: its depth in the raw data file and its samples in the BIN
// twin. Either target may be null. A channel without samples still gets its depth record.
void CFileSes::AddChannel(std::FILE* bin, CRawDataFile* file, int channel, double time, double depth,
                          std::int64_t rangeStart, std::int64_t rangeLength, const std::vector<std::uint16_t>& samples)
{
    // Midnight of the block's day. The echo header holds the time as milliseconds since then, so
    // 12:00:00.5 becomes 43200500.
    const double day = std::floor(time / 86400.0) * 86400.0;
    if (file) {
        auto* record = new CRawDataDepth();
        record->time = time;
        if (channel == 2) {
            record->depthLo = depth;
            record->flags = 1;
        } else {
            record->depthHi = depth;
            record->flags = 2;
        }
        file->AddRecord(record);
    }
    if (!bin)
        return;
    unsigned char header[CEchoHeader::kSize];
    echoout::StartEchoHeader(header, static_cast<char>('0' + channel), ',', 'M');
    // The block number, the same for both channels of a block. It is little-endian, unlike the
    // big-endian fields that follow.
    binrecord::PutLe32(header + 8, m_blocks);
    echoout::PutBe32(header + 14, echoout::SaturateU32((time - day) * 1000.0));
    echoout::PutBe32(header + 18, echoout::SaturateU32(depth * 100.0));
    // The window from the range start over its length; a start above the surface reads as the
    // surface.
    m_windowChanges.Add(
        binrecord::PutWindow(header, static_cast<double>(rangeStart), static_cast<double>(rangeStart + rangeLength)));
    // The count field has 16 bits. Callers keep to that: one block layout takes its counts from
    // 16-bit fields or has at most 480 samples, and the SES3 reader skips longer channels.
    echoout::PutBe16(header + 50, static_cast<std::uint16_t>(samples.size()));
    echoout::PutBe16(header + 52, 2);
    if (echoout::AppendEchoRecord(bin, time, header, samples))
        ++m_echoes;
}

// Expects the file to stand right behind the 128-byte file header. A block is a header and two
// runs of 16-bit samples, the low frequency first. With 256-byte headers each run starts with its
// own byte count; with 320-byte headers both sample counts are in the header.
void CFileSes::ReadSesBlocks(std::FILE* in, std::FILE* bin, CRawDataFile* file, int headerSize)
{
    std::vector<unsigned char> h(static_cast<std::size_t>(headerSize));
    double timeOfDay = 0.0;
    double lastStamp = -1.0;
    int sameStamp = 0;
    for (;;) {
        // The end of the file after a whole block ends the list; any other end is inside a block.
        const std::int64_t begin = static_cast<std::int64_t>(std::ftell(in));
        const std::size_t got = std::fread(h.data(), 1, h.size(), in);
        if (got != h.size()) {
            if (got > 0)
                EndsInsideBlock(begin, 0, false);
            break;
        }
        long hms[3] = {};
        const std::string clock = SesText(&h[11], 9);
        double stamp = 0.0;
        // A clock text that cannot be read leaves the stamp at 0, midnight. Second 60 is let
        // through, as a leap second would have it.
        if (clock.size() >= 8 && SesTriple(clock, ':', hms) && hms[0] < 24 && hms[1] < 60 && hms[2] < 61)
            stamp = hms[0] * 3600.0 + hms[1] * 60.0 + hms[2];
        const double date = SesDate(SesText(&h[0], 11));
        // Blocks come about 30 per second while the clock texts hold whole seconds: blocks of
        // one stamp are spread 0.03333 s apart from it, and a new stamp is taken as it stands.
        if (stamp != lastStamp) {
            lastStamp = stamp;
            sameStamp = 0;
        } else {
            ++sameStamp;
        }
        // The third block stamped 12:00:00 gets 43200 + 2 * 0.03333 = 43200.06666 seconds.
        timeOfDay = stamp + sameStamp * kSesBlockInterval;
        // Counted before the samples are read. If the file ends inside them, EndsInsideBlock takes
        // the count back.
        ++m_blocks;
        std::vector<std::uint16_t> parts[2];
        bool ok = true;
        bool cut = false;
        for (int part = 0; part < 2 && ok; ++part) {
            std::uint32_t bytes = 0;
            if (headerSize == 256) {
                unsigned char count[2];
                cut = std::fread(count, 1, 2, in) != 2;
                ok = !cut;
                bytes = SesU16(count);
                // Only 240 or 480 samples are accepted. Another count is not a cut: the block
                // gives no records and the loop goes on.
                ok = ok && (bytes == 480 || bytes == 960);
            } else {
                bytes = 2u * SesU16(&h[part == 0 ? 268 : 272]);
            }
            const std::int64_t here = static_cast<std::int64_t>(std::ftell(in));
            if (!ok || here < 0) {
                ok = false;
                break;
            }
            std::vector<unsigned char> raw(bytes);
            // The size is compared with what is left of the file, so a block that runs past the
            // end is reported as cut and none of its channels is stored.
            if (static_cast<std::int64_t>(bytes) > m_fileSize - here ||
                (bytes && std::fread(raw.data(), 1, bytes, in) != bytes)) {
                cut = true;
                ok = false;
                break;
            }
            parts[part].resize(bytes / 2);
            for (std::size_t i = 0; i < parts[part].size(); ++i) {
                std::uint16_t v = SesU16(&raw[2 * i]);
                // Blocks with 320-byte headers hold signed samples. Adding 0x8000 moves them into
                // the unsigned range of the echo records: -32768 becomes 0, 0 becomes 32768 and
                // 32767 becomes 65535.
                if (headerSize == 320)
                    v = static_cast<std::uint16_t>(v + 0x8000u);
                parts[part][i] = v;
            }
        }
        if (cut) {
            // The full block size for the warning: two runs of 1000 samples give 320 + 4000 = 4320
            // bytes. A 256-byte header does not tell the size, so 0 is passed.
            const std::int64_t whole = headerSize == 320 ? 320 + 2 * (SesU16(&h[268]) + SesU16(&h[272])) : 0;
            EndsInsideBlock(begin, whole, true);
            break;
        }
        if (!ok)
            continue;
        const double time = date + timeOfDay;
        AddPosition(file, &h[20], &h[32], time);
        const std::int64_t start = SesU32(&h[125]);
        const std::int64_t length = SesU32(&h[129]);
        for (int part = 0; part < 2; ++part) {
            const std::size_t n = parts[part].size();
            const double bottom = SesU32(&h[part == 0 ? 144 : 148]);
            // The stored bottom is a sample index, scaled to the range: index 250 of 1000 samples
            // over a length of 20 from a start of 5 gives 0.25 * 20 + 5 = 10. The test of n avoids
            // a division by zero.
            const double depth = n ? bottom / static_cast<double>(n) * static_cast<double>(length) + static_cast<double>(start)
                                   : 0.0;
            // The first run is the low frequency, channel 2. The SES3 reader has the opposite
            // order.
            AddChannel(bin, file, part == 0 ? 2 : 1, time, depth, start, length, parts[part]);
        }
    }
    if (m_warning.isEmpty())
        WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
                  "[Import-SES] No more block headers could be found. Most probably we reached the end of the file.");
}

// counted tells whether m_blocks already includes the cut block. If the eighth block is cut, the
// count ends at 7 either way, and the warning names block 8. A whole of 0 means the full size is
// not known.
void CFileSes::EndsInsideBlock(std::int64_t begin, std::int64_t whole, bool counted)
{
    // A block the file cuts is not read: it is not counted among the file's blocks.
    if (counted && m_blocks > 0)
        --m_blocks;
    m_warning = FileEndsInsideRecord(QStringLiteral("block"), m_blocks + 1,
                                     static_cast<std::size_t>(std::max<std::int64_t>(m_fileSize - begin, 0)),
                                     static_cast<std::size_t>(std::max<std::int64_t>(whole, 0)), m_blocks);
}

// The sample type, sample counts and range lengths come from the file header and hold for the
// whole file. Each block header adds the time, the position and, for each channel, the range start
// and bottom index.
void CFileSes::ReadSes3Blocks(std::FILE* in, std::FILE* bin, CRawDataFile* file, const unsigned char* fh)
{
    const std::uint8_t type = fh[91];
    // Bytes per sample; types other than 1 to 4 are taken as one byte.
    const int width = (type == 1 || type == 2) ? 2 : type == 3 ? 3 : type == 4 ? 4 : 1;
    std::vector<unsigned char> h(kSes3MaxBlockHeader);
    for (;;) {
        const long p = std::ftell(in);
        // The end of the file after a whole block ends the list; any other end is inside a block.
        if (const std::size_t got = std::fread(h.data(), 1, kSes3FirstRead, in); got != kSes3FirstRead) {
            if (got > 0)
                EndsInsideBlock(p, 0, false);
            else
                WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
                          "[Import-SES] No more block headers could be found. Most probably we reached the end of the file.");
            return;
        }
        const int channels = h[0];
        const std::uint16_t headerSize = SesU16(&h[1]);
        // Checked before the second read, as the upper bound is the size of the buffer. Without a
        // valid size the start of the samples is unknown, so reading ends here; the blocks before
        // it stay imported.
        if (headerSize > kSes3MaxBlockHeader || headerSize < kSes3FirstRead) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[Import-SES] The current block header could not be read. Encountered an invalid block header size. ");
            return;
        }
        // Back to the start of the block, so that the header lands in the buffer in one piece and
        // the field offsets count from its first byte.
        std::fseek(in, p, SEEK_SET);
        if (std::fread(h.data(), 1, headerSize, in) != headerSize) {
            EndsInsideBlock(p, headerSize + static_cast<std::int64_t>(SesU32(&h[3])), false);
            return;
        }
        const double date = SesDate(SesText(&h[10], 20));
        const double time = date + SesU32(&h[30]);
        ++m_blocks;
        // Samples of a block whose sizes agree, cut by the end of the file: none of its channels
        // is read.
        const std::uint64_t total = SesU32(&h[3]);
        const std::uint64_t firstBytes = static_cast<std::uint64_t>(SesU32(fh + 201)) * static_cast<std::uint64_t>(width);
        // The sizes agree when the channel count times the first channel's bytes equals the total
        // in the block header. Only then is a total beyond the end of the file believed and
        // reported as a cut.
        if (channels > 0 && static_cast<std::uint64_t>(channels) * firstBytes == total &&
            static_cast<std::int64_t>(total) > m_fileSize - static_cast<std::int64_t>(std::ftell(in))) {
            EndsInsideBlock(p, headerSize + static_cast<std::int64_t>(total), true);
            return;
        }
        bool abandoned = false;
        for (int i = 0; i < channels; ++i) {
            // Per-channel fields beyond the file header or the block header abandon the block.
            if (201 + 10 * i + 6 > kSes3FileHeader) {
                abandoned = true;
                break;
            }
            const std::uint32_t count = SesU32(fh + 201 + 10 * i);
            const std::uint64_t bytes = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(width);
            const std::int64_t here = static_cast<std::int64_t>(std::ftell(in));
            // Each channel must have the same byte size, since the product is compared with the
            // block's total. The last test needs a header of 428 bytes for one channel and 478 for
            // two.
            if (static_cast<std::uint64_t>(channels) * bytes != SesU32(&h[3]) || here < 0 ||
                static_cast<std::int64_t>(bytes) > m_fileSize - here || 420 + 50 * i + 8 > headerSize) {
                abandoned = true;
                break;
            }
            std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
            if (bytes && std::fread(raw.data(), 1, raw.size(), in) != raw.size())
                continue;
            // Tested after the read, so the file already stands at the next channel. Channels
            // after the second are passed over this way, as are counts that the 16-bit field of
            // the echo header cannot hold.
            if (i > 1 || count == 0 || count > 0xFFFFu)
                continue;
            std::vector<std::uint16_t> samples(count);
            for (std::uint32_t s = 0; s < count; ++s) {
                const unsigned char* b = &raw[static_cast<std::size_t>(s) * width];
                // Wider samples keep their two highest bytes: the three bytes 12 34 56
                // (hexadecimal) give 0x5634. A single byte becomes the high byte, so 0x80 gives
                // 0x8000.
                samples[s] = width == 1 ? static_cast<std::uint16_t>(b[0] << 8)
                                        : width == 2 ? static_cast<std::uint16_t>(b[0] | (b[1] << 8))
                                                     : static_cast<std::uint16_t>(b[width - 2] | (b[width - 1] << 8));
            }
            // Signed here, so a range may start above the surface. The depth below is worked out
            // with the negative start.
            const std::int64_t start = static_cast<std::int32_t>(SesU32(&h[420 + 50 * i]));
            const std::int64_t length = SesU16(fh + 205 + 10 * i);
            const double perSample = static_cast<double>(length) / count;
            // With 2000 samples over a length of 50, a sample spans 0.025; index 400 and a start
            // of 2 give a depth of 12.
            const double depth = SesU32(&h[424 + 50 * i]) * perSample + static_cast<double>(start);
            AddChannel(bin, file, i == 0 ? 1 : 2, time, depth, start, length, samples);
        }
        // An abandoned block adds no position, though channels stored before the bad one keep
        // their records.
        if (!abandoned)
            AddPosition(file, &h[34], &h[54], time);
    }
}

// Resets the results of an earlier read, so one object can read several files. The stream must be
// seekable, since its size is measured first and later used to tell cut blocks.
int CFileSes::Read(std::FILE* in, std::FILE* bin, CRawDataFile* file)
{
    const double now = GetTimeSeconds();
    m_blocks = m_echoes = 0;
    m_refusedPositions = 0;
    m_positionRefusal.clear();
    m_warning.clear();
    m_windowChanges = binrecord::WindowChangeCount();
    std::fseek(in, 0, SEEK_END);
    m_fileSize = static_cast<std::int64_t>(std::ftell(in));
    std::fseek(in, 0, SEEK_SET);
    WriteLogF(now, LOG_INFO, "Processing", "[Import-SES] Checking whether file is a valid SES data file...");
    unsigned char start[5];
    if (std::fread(start, 1, 3, in) != 3)
        return Fail(QStringLiteral("[Import-SES] Failed to open SES data file. The file could not be read (less then three "
                                   "bytes in size)."));
    if (std::memcmp(start, "SES", 3) != 0)
        return Fail(QStringLiteral("[Import-SES] Failed to open SES data file. The file should have the 'SES' signature but "
                                   "this one doesn't."));
    if (std::fread(start + 3, 1, 2, in) != 2)
        return Fail(QStringLiteral("[Import-SES] Failed to open SES data file. Failed to read the 'SubFormat' field from the file."));
    m_subFormat = SesU16(start + 3);
    const char* era = "Unknown SubFormat";
    // These texts serve the log only. Just sub-format 7 changes how the file is read; the others,
    // unknown ones included, go by the block header size.
    switch (m_subFormat) {
    case 2: era = "01.01.00"; break;
    case 3: era = "01.07.00"; break;
    case 4: era = "10.12.00"; break;
    case 11: era = "05.2003"; break;
    case 12: era = "06.2005"; break;
    case 14: era = "12.2015"; break;
    default: break;
    }
    if (m_subFormat == 7)
        WriteLogF(now, LOG_INFO, "Processing", "[Import-SES] SubFormat: %02u (12.2010) => SES3", m_subFormat);
    else
        WriteLogF(now, LOG_INFO, "Processing", "[Import-SES] SubFormat: %02u (%s)", m_subFormat, era);
    // The file header includes the signature and sub-format just read, and its offsets count from
    // the start of the file.
    std::fseek(in, 0, SEEK_SET);
    if (m_subFormat == 7) {
        std::vector<unsigned char> fh(kSes3FileHeader);
        if (std::fread(fh.data(), 1, fh.size(), in) != fh.size())
            return Fail(QStringLiteral("[Import-SES] Failed to load files header, no more bytes could be read from the selected file.."));
        ReadSes3Blocks(in, bin, file, fh.data());
        ReportRefusedPositions();
        LogWindowChanges(QStringLiteral("[Import-SES]"), m_windowChanges);
        return 0;
    }
    unsigned char fh[kSesFileHeader];
    if (std::fread(fh, 1, sizeof fh, in) != sizeof fh)
        return Fail(QStringLiteral("[Import-SES] Failed to load files header, no more bytes could be read from the selected file.."));
    const std::uint16_t headerSize = SesU16(fh + 5);
    // This size also selects the block layout in ReadSesBlocks, which knows only these two.
    if (headerSize != 256 && headerSize != 320)
        return Fail(QStringLiteral("[Import-SES] Failed to load files header, encountered an invalid 'BlockHeader' size (%1).")
                        .arg(headerSize));
    ReadSesBlocks(in, bin, file, headerSize);
    ReportRefusedPositions();
    LogWindowChanges(QStringLiteral("[Import-SES]"), m_windowChanges);
    return 0;
}

int CFileSes::Import(const QString& path, CRawDataFile* file)
{
    if (path.isEmpty() || !file)
        return -1;
    // The input is opened before the BIN twin, so a path that cannot be opened leaves an existing
    // twin untouched.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!in)
        return Fail(QStringLiteral("[Import-SES] The file [%1] could not be opened.").arg(path));
    // A new file's BIN twin starts empty: echoes of an earlier file of that name are not kept.
    const QString binPath = BinPathOfRawFile(file->path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> bin(std::fopen(QFile::encodeName(binPath).constData(), "wb+"),
                                                         &std::fclose);
    if (!bin)
        return Fail(QStringLiteral("[Import-SES] The file [%1] could not be opened for writing.").arg(binPath));
    if (Read(in.get(), bin.get(), file) != 0)
        return -1;
    // Echo records may still sit in the stream's buffer. Flushing here makes a failed write an
    // error of the import, as the result of the later close is not looked at.
    if (std::fflush(bin.get()) != 0)
        return Fail(QStringLiteral("[Import-SES] The echo records could not be written to [%1].").arg(binPath));
    if (!m_warning.isEmpty())
        LogImportedInPart("[Import-SES]", path, m_warning);
    return 0;
}
