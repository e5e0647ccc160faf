/*
 * Reads sonar logs made of an 8-byte file header and a chain of blocks, each with its own header
 * and samples. ReadHeader comes first, since it picks the table of field offsets that later steps
 * use. For an import, ScanChannels then decides whether down scan stands in for the missing sonar
 * channels, and ReadPings turns blocks into raw data records and, through WriteEcho, into echoes
 * of the BIN file. ReadSideScan takes the same path through ReadPings but collects port and
 * starboard pings instead. MedianFilterPositions is a separate step on the positions of a raw data
 * file.
 */
#include "formats/FileLow.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

using echoout::GetLe16;
using echoout::GetLe32;
using echoout::GetLeFloat;

namespace {

// Degrees in a radian, 180 / pi.
constexpr double kLowRadToDeg = 57.29577951308232;
// The sphere of the logs' Mercator coordinates.
constexpr double kLowSphereRadius = 6356752.3142;
constexpr float kLowFeetPerMetre = 3.28084f;

// Field offsets of the SL2 and SL3 block headers. The time offset (milliseconds since the start of
// the log) lies at 140 in SL2 blocks, where it equals the time field of logs without a clock time;
// SL3 blocks hold it at 124. SL3 blocks have no flags field.
const std::map<int, int>& LowOffsets(std::uint16_t format)
{
    static const std::map<int, int> sl2 = {
        {CFileLow::LOW_BLOCK_SIZE, 28}, {CFileLow::LOW_CHANNEL, 32},       {CFileLow::LOW_PACKET_SIZE, 34},
        {CFileLow::LOW_LOWER_LIMIT, 44}, {CFileLow::LOW_UPPER_LIMIT, 40},  {CFileLow::LOW_TIME, 60},
        {CFileLow::LOW_WATER_DEPTH, 64}, {CFileLow::LOW_SPEED, 100},       {CFileLow::LOW_EASTING, 108},
        {CFileLow::LOW_NORTHING, 112},   {CFileLow::LOW_COURSE, 120},      {CFileLow::LOW_ALTITUDE, 124},
        {CFileLow::LOW_FLAGS, 132},      {CFileLow::LOW_TIME_OFFSET, 140}, {CFileLow::LOW_HEADER_SIZE, 144},
    };
    static const std::map<int, int> sl3 = {
        {CFileLow::LOW_BLOCK_SIZE, 8},   {CFileLow::LOW_CHANNEL, 12},      {CFileLow::LOW_PACKET_SIZE, 44},
        {CFileLow::LOW_LOWER_LIMIT, 24}, {CFileLow::LOW_UPPER_LIMIT, 20},  {CFileLow::LOW_TIME, 40},
        {CFileLow::LOW_WATER_DEPTH, 48}, {CFileLow::LOW_SPEED, 84},        {CFileLow::LOW_EASTING, 92},
        {CFileLow::LOW_NORTHING, 96},    {CFileLow::LOW_COURSE, 104},      {CFileLow::LOW_ALTITUDE, 108},
        {CFileLow::LOW_TIME_OFFSET, 124}, {CFileLow::LOW_HEADER_SIZE, 168},
    };
    static const std::map<int, int> none;
    // An unknown format gets the empty table, so FieldOffset answers -1 for it rather than
    // failing.
    return format == 2 ? sl2 : format == 3 ? sl3 : none;
}

// Each name ends in a comma so that ScanChannels can string them together and drop the last
// character. Unknown channels give null and are left out of the log line.
const char* LowChannelName(std::uint16_t channel)
{
    switch (channel) {
    case CFileLow::LOW_PRIMARY: return "Primary,";
    case CFileLow::LOW_SECONDARY: return "Secondary,";
    case CFileLow::LOW_DOWN_SCAN: return "Down Scan,";
    case CFileLow::LOW_SIDE_PORT: return "SideScan (Port),";
    case CFileLow::LOW_SIDE_STARBOARD: return "SideScan (Stbd),";
    case CFileLow::LOW_SIDE_BOTH: return "SideScan (Both),";
    case CFileLow::LOW_3D: return "3D Scan,";
    case CFileLow::LOW_DEBUG_DIGITAL: return "Debug (Digital),";
    case CFileLow::LOW_DEBUG_NOISE: return "Debug (Noise),";
    default: return nullptr;
    }
}

} // namespace

// Closes the BIN file only if ImportRawData opened it; a handle given to ImportBytes stays with
// the caller.
CFileLow::~CFileLow()
{
    if (m_ownBin && m_bin)
        std::fclose(m_bin);
}

// Looks the field up with find, so asking for one that the format lacks adds no entry: LOW_FLAGS
// gives 132 for format 2 and -1 for format 3.
int CFileLow::FieldOffset(std::uint16_t format, Field field)
{
    const std::map<int, int>& table = LowOffsets(format);
    const auto it = table.find(field);
    return it == table.end() ? -1 : it->second;
}

int CFileLow::ImportRawData(const QString& path, CRawDataFile* file)
{
    if (path.isEmpty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[Lowrance-Import] Failed to import Lowrance data file: No file name was specified.");
        return -1;
    }
    if (!file) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Lowrance-Import] Failed to import Lowrance data file: Target raw data file object is invalid.");
        return -1;
    }
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Lowrance-Import] Failed to import Lowrance data file: The specified data file could not be found or is "
                  "inaccessible: [%s].",
                  qUtf8Printable(path));
        return -1;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // The format is checked before the BIN file is opened, so a file of another kind is turned
    // away without touching it.
    if (!ReadHeader(data, size)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Lowrance-Import] Failed to import Lowrance data file: The specified data file contains an invalid data format "
                  "(not SL2,SL3 or SLG compatible): [%s].",
                  qUtf8Printable(path));
        return -1;
    }
    m_bin = OpenEchoTwin(file->path);
    m_ownBin = true;
    if (!m_bin) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Lowrance-Import] Failed to import Lowrance data file: The data used to store echo envelope data could not be "
                  "written: [%s].",
                  qUtf8Printable(CRawDataFile::BinPathOf(file->path)));
        return -1;
    }
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[Lowrance-Import] Starting import of Lowrance data file: [%s].",
              qUtf8Printable(path));
    // The order matters: ReadPings needs m_downScanOnly, which the scan sets, to choose which
    // channels become echoes.
    ScanChannels(data, size);
    ReadPings(data, size, file, nullptr);
    if (!CloseEchoTwin(m_bin, file->path))
        return -1;
    // A log that is cut short still counts as imported: the frames before the cut are kept, and
    // the warning takes the place of the success line.
    if (!m_warning.isEmpty()) {
        LogImportedInPart("[Lowrance-Import]", path, m_warning);
        return 0;
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing", "[Lowrance-Import] Successfully imported Lowrance data file as raw data: [%s].",
              qUtf8Printable(path));
    return 0;
}

// Works like ImportRawData on bytes already in memory, but neither opens nor closes the BIN file.
// It sets the count of window changes back first, so the line logged at the end covers this run
// alone.
int CFileLow::ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin)
{
    if (!file || !data || !ReadHeader(data, size))
        return -1;
    m_bin = bin;
    m_windowChanges = binrecord::WindowChangeCount();
    ScanChannels(data, size);
    ReadPings(data, size, file, nullptr);
    LogWindowChanges(QStringLiteral("[Lowrance-Import]"), m_windowChanges);
    return 0;
}

bool CFileLow::ReadSideScan(const unsigned char* data, std::size_t size, std::vector<CSonarPing>& pings)
{
    if (!data || !ReadHeader(data, size))
        return false;
    // No channel scan runs here, so the flag is cleared by hand in case an earlier import left it
    // set. With no file object, ReadPings makes neither raw data records nor echoes.
    m_downScanOnly = false;
    ReadPings(data, size, nullptr, &pings);
    return true;
}

// Takes three little-endian 16-bit values from the first 8 bytes: format, version and block size.
// The block size must not be 0 but is otherwise only logged, as the walk goes by the size in each
// block.
bool CFileLow::ReadHeader(const unsigned char* data, std::size_t size)
{
    if (size < 8)
        return false;
    m_format = GetLe16(data);
    m_version = GetLe16(data + 2);
    m_blockSize = GetLe16(data + 4);
    if ((m_format != 2 && m_format != 3) || m_blockSize == 0)
        return false;
    // A copy of the shared table, since the lookups with [] below need a map that is not const.
    // Such a lookup adds a missing field with offset 0, so a field that a format may lack must be
    // tested with count first.
    m_offsets = LowOffsets(m_format);
    // Zero means that no base time is known yet; ReadPings then takes it from the blocks of this
    // log.
    m_baseTime = 0.0;
    m_blocks = 0;
    m_echoes = 0;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
              "[Lowrance-Import] Processed header, file type = [%u], file version = [%u] and block size = [%u].", m_format, m_version,
              m_blockSize);
    return true;
}

void CFileLow::ScanChannels(const unsigned char* data, std::size_t size)
{
    m_channels.clear();
    const std::size_t header = std::size_t(m_offsets[LOW_HEADER_SIZE]);
    std::size_t at = 8;
    // The first block follows the 8-byte file header. The offset grows only by blocks that fit, so
    // the unsigned difference cannot wrap.
    for (int i = 0; i < kCensusBlocks && size - at >= header; ++i) {
        // Blocks of every size the file allows are counted (a Primary frame of 3072 samples is
        // 3216 bytes). A block shorter than its own header cannot be right and ends the census;
        // one that runs past the end of the file is the last.
        const std::uint32_t block = GetLe16(data + at + m_offsets[LOW_BLOCK_SIZE]);
        if (block < header)
            break;
        // The channel is noted before the test for a cut block, so a last block that runs past the
        // end still counts.
        m_channels.insert(GetLe16(data + at + m_offsets[LOW_CHANNEL]));
        if (block > size - at)
            break;
        at += block;
    }
    // Down scan becomes the source of depth and echoes only when neither primary nor secondary was
    // seen in the blocks scanned.
    m_downScanOnly = m_channels.count(LOW_DOWN_SCAN) && !m_channels.count(LOW_PRIMARY) && !m_channels.count(LOW_SECONDARY);
    std::string names;
    for (const std::uint16_t c : m_channels)
        if (const char* name = LowChannelName(c))
            names += name;
    if (!names.empty()) {
        names.pop_back();
        WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[Lowrance-Import] The Lowrance file contains the following channels: [%s].",
                  names.c_str());
    }
}

void CFileLow::ReadPings(const unsigned char* data, std::size_t size, CRawDataFile* file, std::vector<CSonarPing>* pings)
{
    const std::size_t header = std::size_t(m_offsets[LOW_HEADER_SIZE]);
    const auto u16 = [&](const unsigned char* h, Field f) { return GetLe16(h + m_offsets[f]); };
    const auto f32 = [&](const unsigned char* h, Field f) { return GetLeFloat(h + m_offsets[f]); };
    const auto i32 = [&](const unsigned char* h, Field f) { return static_cast<std::int32_t>(GetLe32(h + m_offsets[f])); };
    std::size_t at = 8;
    m_warning.clear();
    const std::size_t sizeAt = std::size_t(m_offsets[LOW_BLOCK_SIZE]);
    while (at < size) {
        const unsigned char* h = data + at;
        // The end of the file after a whole frame ends the list; a frame it cuts is not read
        // (its samples are not all there), and the frames before it are kept.
        const std::size_t present = size - at;
        // A size below the header counts as the header length, so a block with size 0 still moves
        // the walk forward. When the size field itself is cut off, 0 stands for unknown.
        const std::uint32_t whole = present >= sizeAt + 2 ? std::max<std::uint32_t>(GetLe16(h + sizeAt), std::uint32_t(header)) : 0;
        if (present < header || whole > present) {
            m_warning = FileEndsInsideRecord(QStringLiteral("frame"), m_blocks + 1, present, whole, m_blocks);
            break;
        }
        ++m_blocks;
        const std::uint32_t block = u16(h, LOW_BLOCK_SIZE);
        const std::uint16_t channel = u16(h, LOW_CHANNEL);
        const std::uint32_t packet = u16(h, LOW_PACKET_SIZE);
        const float lowerFeet = f32(h, LOW_LOWER_LIMIT);
        const std::int32_t clock = i32(h, LOW_TIME);
        const float depthFeet = f32(h, LOW_WATER_DEPTH);
        const float speed = f32(h, LOW_SPEED);
        const std::int32_t easting = i32(h, LOW_EASTING);
        const std::int32_t northing = i32(h, LOW_NORTHING);
        const float course = f32(h, LOW_COURSE);
        const float altitudeFeet = f32(h, LOW_ALTITUDE);
        const std::int32_t elapsed = i32(h, LOW_TIME_OFFSET);
        // The flag bit is looked at only in version 2 logs whose format has the field; otherwise
        // the fix counts as valid. The count test must stay ahead of the read, because reading a
        // missing field would add it to the table at offset 0.
        const bool fixValid = m_version != 2 || !m_offsets.count(LOW_FLAGS) || (u16(h, LOW_FLAGS) & 0x10) != 0;

        // Taken once, from the first block. A clock of 1400000000 with 5000 ms elapsed gives a
        // block time of 1400000005; a clock equal to the elapsed value is no clock time, and the
        // start date from the settings is used.
        if (m_baseTime == 0.0)
            m_baseTime = clock > 0 && clock != elapsed ? double(clock) : double(settings.startDate);
        const double time = double(elapsed) / 1000.0 + m_baseTime;
        // On this sphere one degree is about 110946 units of easting, so 1109463 is close to 10
        // degrees east.
        const double longitude = double(easting) / kLowSphereRadius * kLowRadToDeg;
        // The inverse of the Mercator projection: a northing of 0 gives 2 * atan(1) - pi / 2 = 0,
        // the equator, and negative northings give southern latitudes.
        const double latitude = (2.0 * std::atan(std::exp(double(northing) / kLowSphereRadius)) - 1.5707963267948966) * kLowRadToDeg;
        const float depthMetres = depthFeet / kLowFeetPerMetre;
        const float rangeMetres = lowerFeet / kLowFeetPerMetre;

        // The comparison relies on primary, secondary and down scan having the lowest channel
        // numbers. A block of these adds five records with the same time; side scan blocks add
        // none.
        if (file && channel <= LOW_DOWN_SCAN) {
            auto* depth = new CRawDataDepth();
            depth->time = time;
            // The draft goes only into the depth record; the echo header and the side scan
            // altitude get the depth as logged.
            const double value = double(depthMetres) + settings.draft;
            if (m_downScanOnly) {
                // Flag 2 marks depthHi and flag 1 depthLo. Down scan blocks in a log that also has
                // primary or secondary add a depth record with neither set here.
                if (channel == LOW_DOWN_SCAN) {
                    depth->depthHi = value;
                    depth->flags = 2;
                }
            } else if (channel == LOW_PRIMARY) {
                depth->depthHi = value;
                depth->flags = 2;
            } else if (channel == LOW_SECONDARY) {
                depth->depthLo = value;
                depth->flags = 1;
            }
            file->AddRecord(depth);
            auto* position = new CRawDataPosition();
            position->time = time;
            position->longitude = longitude;
            position->latitude = latitude;
            position->ellipsoidHeight = double(altitudeFeet / kLowFeetPerMetre);
            // Bit 1 of these flags is what MedianFilterPositions looks for when it filters
            // longitude and latitude.
            position->flags = 5;
            file->AddRecord(position);
            auto* gps = new CRawDataGps();
            gps->time = time;
            gps->fixQuality = fixValid ? 1 : 0;
            gps->flags = 1;
            file->AddRecord(gps);
            auto* heading = new CRawDataHeading();
            heading->time = time;
            // The course is logged in radians.
            heading->trueHeading = double(course) * kLowRadToDeg;
            heading->flags = 1;
            file->AddRecord(heading);
            // The logs give the speed over ground in knots.
            auto* knots = new CRawDataSpeed();
            knots->time = time;
            knots->speed = double(speed) * KMH_PER_KNOT;
            file->AddRecord(knots);
        }

        // A block shorter than its header holds no data: the next header follows this one.
        const std::size_t dataBytes = block > header ? block - header : 0;
        const unsigned char* samples = h + header;
        // The smaller of the two sizes counts, so samples are never read beyond the block: a
        // 3216-byte block with a 144-byte header holds 3072, even if the packet size says 4000.
        const std::size_t count = packet < dataBytes ? packet : dataBytes;

        if (file && channel <= LOW_DOWN_SCAN && count > 0) {
            // Keeps the two kinds apart in the BIN file: down scan echoes are written only when
            // down scan is all there is, and are dropped when primary or secondary exist.
            const bool inMode = m_downScanOnly ? channel == LOW_DOWN_SCAN : channel != LOW_DOWN_SCAN;
            if (inMode)
                WriteEcho(channel, time, depthMetres, rangeMetres, samples, count);
        }
        if (pings && channel == LOW_SIDE_BOTH) {
            // One block holds both sides, the port half first and in reverse. With 2800 samples,
            // port index 0 is byte 1399 and starboard index 0 is byte 1400, so both run outwards
            // from the middle. The bytes are stored unscaled, while WriteEcho shifts its own up by
            // 8 bits.
            const std::size_t n = count / 2;
            CSonarPing port;
            port.time = time;
            port.altitude = double(depthMetres);
            port.longitude = longitude;
            port.latitude = latitude;
            port.heading = course * 57.29578f;
            port.range = rangeMetres;
            // Copied before channel and samples are set, so both sides share time, place, heading
            // and range.
            CSonarPing starboard = port;
            port.channel = SONAR_SIDE_PORT;
            starboard.channel = SONAR_SIDE_STARBOARD;
            port.samples.resize(n);
            starboard.samples.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                port.samples[i] = samples[n - 1 - i];
                starboard.samples[i] = samples[n + i];
            }
            pings->push_back(std::move(port));
            pings->push_back(std::move(starboard));
        }
        // Equals the larger of block size and header length, which was found above to fit in the
        // file, so the offset can reach the end but not pass it.
        at += header + dataBytes;
    }
}

void CFileLow::WriteEcho(std::uint16_t channel, double time, float depthMetres, float rangeMetres, const unsigned char* samples,
                         std::size_t count)
{
    if (!m_bin || count > 0xFFFF)
        return;
    echoout::Header h;
    std::memcpy(h.bytes, "#SL2", 4);
    h.bytes[4] = ',';
    // The channel digit is '1' in a down scan log, as if it were the primary channel; otherwise
    // channel 0 gives '1' and channel 1 gives '2'.
    h.bytes[5] = static_cast<unsigned char>(m_downScanOnly ? '1' : '1' + channel);
    h.bytes[6] = 'C';
    h.bytes[7] = 'M';
    // The depth is stored in centimetres, so 12.5 m becomes 1250.
    echoout::PutBe32(h.bytes + 18, echoout::SaturateU32(double(depthMetres) * 100.0));
    // The range in centimetres while it fits them, in whole metres beyond (no longer held at 655.35 m).
    m_windowChanges.Add(binrecord::PutWindow(h.bytes, 0.0, double(rangeMetres)));
    echoout::PutBe16(h.bytes + 52, 2);
    std::vector<std::uint16_t> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<std::uint16_t>(samples[i] << 8);
    // m_echoes goes up only when the write succeeded, so it counts echoes that reached the BIN
    // file.
    if (echoout::WriteEcho(m_bin, 0, 0, time, h, values.data(), values.size()))
        ++m_echoes;
}

// Smooths positions in two passes: flag 1 covers longitude and latitude, flag 2 easting and
// northing. A record with both flags takes part in both, and as each pass writes only its own
// pair, one does not disturb the other.
void CFileLow::MedianFilterPositions(CRawDataFile* file, unsigned window)
{
    if (!file)
        return;
    for (const std::uint16_t flag : {std::uint16_t(1), std::uint16_t(2)}) {
        std::vector<CRawDataPosition*> positions;
        for (CRawData* r : file->records)
            if (r->type == RAWDATA_POSITION && (r->flags & flag))
                positions.push_back(static_cast<CRawDataPosition*>(r));
        // With fewer positions than the window is wide, this pass leaves them as they are; the
        // other pass may still run.
        if (positions.size() < window)
            continue;
        std::vector<double> x(positions.size());
        std::vector<double> y(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            x[i] = flag == 1 ? positions[i]->longitude : positions[i]->easting;
            y[i] = flag == 1 ? positions[i]->latitude : positions[i]->northing;
        }
        // The two axes are filtered on their own, so a smoothed position may join the longitude of
        // one fix with the latitude of another. The arrays are changed in place and written back
        // below in the same order.
        MedianFilter(x.data(), std::uint32_t(x.size()), window);
        MedianFilter(y.data(), std::uint32_t(y.size()), window);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (flag == 1) {
                positions[i]->longitude = x[i];
                positions[i]->latitude = y[i];
            } else {
                positions[i]->easting = x[i];
                positions[i]->northing = y[i];
            }
        }
    }
}
