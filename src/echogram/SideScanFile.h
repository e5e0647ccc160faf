#pragma once
// A side-scan recording: pings of one channel each (port or starboard), a fixed 128-byte header and
// 16-bit intensity samples (sample 0 at the transducer, the last at the slant range), with the
// processing settings of its import job. Saved and loaded as the side-scan data file (".bvs"): a
// 256-byte file header starting "BVSS", then every ping as its header followed by its sample
// bytes, all little-endian, no count and no trailer.
//
// Writing a ".bvs" from a reader of another format:
//
//     CSideScanWriter out;
//     if (!out.Open(path)) ...;
//     SSideScanNav nav;            // time, position (longitude/latitude or map), altitude, heading
//     out.AddPing(nav, ECHO_CHANNEL_PORT, portRange, portSamples);      // transducer first
//     out.AddPing(nav, ECHO_CHANNEL_STARBOARD, stbdRange, stbdSamples);
//     if (!out.Close()) ...;       // false when anything could not be written
//
// or, to keep the pings in memory for the mosaic, CSideScanFile::AddPing with the same arguments
// and CSideScanFile::Save.
#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/WholeFile.h"
#include "geodesy/CoordSys.h"

class CCfg;

enum : std::uint16_t {
    ECHO_CHANNEL_PORT = 6,
    ECHO_CHANNEL_STARBOARD = 7,
};

// The navigation of one sonar ping, as a reader hands it over.
struct SSideScanNav {
    std::uint32_t pingNumber = 0;  // 0 when the source has none
    double time = 0.0;             // seconds since 1970
    double altitude = 0.0;         // transducer above the bottom, metres
    double x = 0.0;                // longitude (degrees) or easting
    double y = 0.0;                // latitude (degrees) or northing
    float speed = 0.0f;            // as the source gives it
    float heading = 0.0f;          // transducer heading, degrees clockwise from north
    float shipHeading = 0.0f;      // vessel gyro heading, degrees
    std::uint8_t sourceFlagA = 0;
    std::uint8_t sourceFlagB = 0;
};

// One ping: the header bytes exactly as stored and the sample bytes that follow them.
class CSideScanPing {
public:
    static constexpr int kHeaderSize = 128;

    CSideScanPing() { header.fill(0); }
    CSideScanPing(const SSideScanNav& nav, std::uint16_t channel, float range, const std::vector<std::uint16_t>& samples);

    std::uint32_t PingNumber() const { return U32(0); }
    std::uint16_t Channel() const { return U16(4); }
    std::uint16_t SampleCount() const { return U16(6); }
    double Time() const { return F64(10); }
    double Altitude() const { return F64(18); }
    double X() const { return F64(26); }
    double Y() const { return F64(34); }
    float Speed() const { return F32(42); }
    float Heading() const { return F32(46); }
    float ShipHeading() const { return F32(50); }
    float Range() const { return F32(70); }
    std::uint8_t SourceFlagA() const { return header[79]; }
    std::uint8_t SourceFlagB() const { return header[80]; }
    std::uint32_t SampleByteCount() const { return U32(81); }

    void SetPingNumber(std::uint32_t v) { PutU32(0, v); }
    void SetChannel(std::uint16_t v) { PutU16(4, v); }
    void SetTime(double v) { PutF64(10, v); }
    void SetAltitude(double v) { PutF64(18, v); }
    void SetPosition(double x, double y)
    {
        PutF64(26, x);
        PutF64(34, y);
    }
    void SetSpeed(float v) { PutF32(42, v); }
    void SetHeading(float v) { PutF32(46, v); }
    void SetShipHeading(float v) { PutF32(50, v); }
    void SetRange(float v) { PutF32(70, v); }
    // Replaces the samples; sets the sample count (at most 65,535 are kept) and byte count.
    void SetSamples(const std::vector<std::uint16_t>& samples);

    // Sample i (little-endian word of the sample bytes); 0 beyond the bytes held.
    std::uint16_t Sample(std::uint32_t i) const
    {
        const std::size_t at = static_cast<std::size_t>(i) * 2;
        return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)) : 0;
    }
    // Samples usable by the mosaic: the sample count bounded by the bytes held.
    std::uint32_t UsableSamples() const
    {
        return std::min<std::uint32_t>(SampleCount(), static_cast<std::uint32_t>(bytes.size() / 2));
    }
    bool HasPosition() const { return X() != 0.0 && Y() != 0.0; }

    std::array<std::uint8_t, kHeaderSize> header;
    std::vector<std::uint8_t> bytes;   // as many as the sample byte count

private:
    std::uint16_t U16(int at) const { return static_cast<std::uint16_t>(header[at] | (header[at + 1] << 8)); }
    std::uint32_t U32(int at) const;
    double F64(int at) const;
    float F32(int at) const;
    void PutU16(int at, std::uint16_t v);
    void PutU32(int at, std::uint32_t v);
    void PutF64(int at, double v);
    void PutF32(int at, float v);
};

// Writes a ".bvs" file ping by ping, without holding the pings.
class CSideScanWriter {
public:
    CSideScanWriter() = default;
    ~CSideScanWriter();
    CSideScanWriter(const CSideScanWriter&) = delete;
    CSideScanWriter& operator=(const CSideScanWriter&) = delete;

    // Starts the file (a new file beside path, which replaces a file of that name at Close) and
    // writes the file header (the magic and 252 zero bytes, or the given 256-byte block). False
    // when the file cannot be created or written.
    bool Open(const QString& path, const std::uint8_t* headerBlock = nullptr);
    bool AddPing(const SSideScanNav& nav, std::uint16_t channel, float range, const std::vector<std::uint16_t>& samples);
    bool AddPing(const CSideScanPing& ping);
    // Puts the file on disk in place of a file of that name; false, logged with the file and the
    // reason, when any write or one of these steps failed. The new file of a failed writer is
    // removed and a file that was there stays, so no half-written file is mistaken for a recording.
    bool Close();

private:
    std::unique_ptr<CWholeFileStream> m_out;
    std::FILE* m_file = nullptr;   // m_out's stream while open
    QString m_path;
    QString m_why;   // the reason of the first write that failed
    bool m_failed = false;
};

class CSideScanFile {
public:
    static constexpr int kFileHeaderSize = 256;
    // A reader of a source format: appends the pings of the file at path; false on failure.
    using Reader = std::function<bool(CSideScanFile& file, const QString& path)>;

    CSideScanFile();
    virtual ~CSideScanFile();
    CSideScanFile(const CSideScanFile&) = delete;
    CSideScanFile& operator=(const CSideScanFile&) = delete;

    // Installs the reader of an import format code (2 XTF, 9, 16, 17, 18); an empty one removes it.
    static void RegisterReader(int formatCode, Reader reader);

    void AddPing(CSideScanPing&& ping);
    void AddPing(const SSideScanNav& nav, std::uint16_t channel, float range, const std::vector<std::uint16_t>& samples);
    std::uint32_t GetPingCount() const { return static_cast<std::uint32_t>(m_pings.size()); }
    const CSideScanPing* GetFirstPing();
    const CSideScanPing* GetNextPing();
    const CSideScanPing* GetPing(std::uint32_t index) const { return index < m_pings.size() ? &m_pings[index] : nullptr; }
    float GetMaxRange() const;
    void SortPingsByTime();
    // Moving average of the positions over n pings (odd, 3 .. 255, at most the ping count).
    // Pings without a position (x or y 0) keep none and take no part in their neighbours' means.
    void SmoothPositions(int n);

    // Runs the reader of the format code, then brings positions given in degrees into the map grid
    // of the geodesy configuration (when one is set) and smooths them. False for an empty path or a
    // reader failure; true without a reader for the code.
    bool Import(const QString& path, int formatCode);
    // The two steps of Import, for a caller that lends the geodesy configuration only for the
    // conversion: the reader alone, then the conversion and smoothing of what it read.
    bool ReadSource(const QString& path, int formatCode);
    void ConvertToMap(const QString& path);
    // Appends the pings of a ".bvs" file. False when it cannot be opened, is shorter than its header
    // or does not start with "BVSS"; a cut last ping and pings without samples are dropped.
    bool Load(const QString& path);
    // Writes the file; false when it could not be written completely.
    bool Save(const QString& path) const;

    // The geodesy configuration for the grid conversion of Import (not owned; null: none).
    void SetCfg(CCfg* cfg) { m_cfg = cfg; }
    CCfg* GetCfg() const { return m_cfg; }
    // Pings whose position could not be converted by the last Import (they lost their position).
    std::uint32_t UnconvertedPings() const { return m_unconverted; }

    QString baseName;
    QString sourcePath;
    double GainTVG = 0.0;
    double GainATT = 0.0;
    double MatrixCellSize = 0.0;
    double SoundVelocity = 1500.0;
    int SampleLimit = 0;
    int FilterType = 0;
    int FilterKernel = 3;
    int FormatCode = 2;
    int UnitsH = 9001;
    int UnitsV = 9001;
    CCoordSys coordinateSystem;
    std::array<std::uint8_t, kFileHeaderSize> headerBlock;

private:
    std::vector<CSideScanPing> m_pings;
    std::size_t m_cursor = 0;
    CCfg* m_cfg = nullptr;
    std::uint32_t m_unconverted = 0;
};
