#pragma once
// Sonar logs of fish finders and chart plotters (".sl2", ".sl3"): an 8-byte file header, then
// blocks of a block header and the samples of one ping of one channel. The raw data import takes
// positions, depths, heading, speed and fixes of the sounder channels and their echoes; the
// side-scan import takes the pings of the combined side-scan channel as port and starboard pings.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "formats/ImportSettings.h"
#include "formats/SonarPing.h"
#include "acquisition/BinRecord.h"

class CRawDataFile;

class CFileLow {
public:
    enum Field : int {
        LOW_BLOCK_SIZE = 0,
        LOW_CHANNEL = 1,
        LOW_PACKET_SIZE = 2,
        LOW_LOWER_LIMIT = 3,
        LOW_UPPER_LIMIT = 4,
        LOW_TIME = 5,
        LOW_WATER_DEPTH = 7,
        LOW_SPEED = 8,
        LOW_EASTING = 10,
        LOW_NORTHING = 11,
        LOW_COURSE = 12,
        LOW_ALTITUDE = 13,
        LOW_FLAGS = 15,
        LOW_TIME_OFFSET = 16,
        LOW_HEADER_SIZE = 17,
    };
    enum Channel : std::uint16_t {
        LOW_PRIMARY = 0,
        LOW_SECONDARY = 1,
        LOW_DOWN_SCAN = 2,
        LOW_SIDE_PORT = 3,
        LOW_SIDE_STARBOARD = 4,
        LOW_SIDE_BOTH = 5,
        LOW_3D = 9,
        LOW_DEBUG_DIGITAL = 10,
        LOW_DEBUG_NOISE = 11,
    };
    // Blocks the channel census reads.
    static constexpr int kCensusBlocks = 11;

    CFileLow() = default;
    ~CFileLow();
    CFileLow(const CFileLow&) = delete;
    CFileLow& operator=(const CFileLow&) = delete;

    // Draft (metres, added to depths) and start date (seconds since 1970) are used.
    CImportSettings settings;

    // 0 on success, -1 on failure (with its log entry).
    int ImportRawData(const QString& path, CRawDataFile* file);
    // The raw data import of a log held in memory; echo records go to bin (may be null).
    int ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin);
    // The pings of the combined side-scan channel; false when the file header is invalid.
    bool ReadSideScan(const unsigned char* data, std::size_t size, std::vector<CSonarPing>& pings);

    std::uint16_t Format() const { return m_format; }
    std::uint16_t Version() const { return m_version; }
    std::uint16_t BlockSize() const { return m_blockSize; }
    bool DownScanOnly() const { return m_downScanOnly; }
    const std::set<std::uint16_t>& Channels() const { return m_channels; }
    std::uint32_t Blocks() const { return m_blocks; }
    std::uint32_t Echoes() const { return m_echoes; }

    // Median filter over the positions of a file (geographic and grid coordinates, each where its
    // flag is set), a window of pings centred on each; nothing for fewer positions than the window.
    static void MedianFilterPositions(CRawDataFile* file, unsigned window);

    // Byte offset of a block-header field in a log of the format (2 or 3); -1 when it has none.
    static int FieldOffset(std::uint16_t format, Field field);

    // The changes made to echo windows by the last import, told in its log.
    const binrecord::WindowChangeCount& WindowChanges() const { return m_windowChanges; }
    // After a read of a log that ends inside a frame: what the surveyor is told (the frame, and
    // how many whole frames before it were kept); empty when every frame was whole.
    const QString& Warning() const { return m_warning; }

private:
    binrecord::WindowChangeCount m_windowChanges;
    QString m_warning;
    bool ReadHeader(const unsigned char* data, std::size_t size);
    void ScanChannels(const unsigned char* data, std::size_t size);
    void ReadPings(const unsigned char* data, std::size_t size, CRawDataFile* file, std::vector<CSonarPing>* pings);
    void WriteEcho(std::uint16_t channel, double time, float depthMetres, float rangeMetres, const unsigned char* samples,
                   std::size_t count);

    std::uint16_t m_format = 0;
    std::uint16_t m_version = 0;
    std::uint16_t m_blockSize = 0;
    double m_baseTime = 0.0;
    bool m_downScanOnly = false;
    std::set<std::uint16_t> m_channels;
    std::map<int, int> m_offsets;
    std::FILE* m_bin = nullptr;
    bool m_ownBin = false;
    std::uint32_t m_blocks = 0;
    std::uint32_t m_echoes = 0;
};
