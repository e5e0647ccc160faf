#pragma once
// XTF sonar files (little-endian records after a 1024-byte file header). The reader walks the
// records of a file and hands each ping, note and attitude record to its callbacks; the
// sub-bottom import turns them into depth, position, heading, speed, motion and annotation
// records of a raw data file and echo records of its BIN twin. Side-scan pings are read in full
// (port and starboard arrays) and handed to a callback; the side-scan file takes them there.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

class CRawDataFile;

struct CXtfChannelInfo {
    std::uint8_t type = 0;             // 0 sub-bottom, 1 port, 2 starboard, 3 bathymetry
    std::uint16_t bytesPerSample = 0;
    std::uint32_t samplesPerChannel = 0;
};

struct CXtfPingChannel {
    std::uint16_t number = 0;          // index into the channel information list
    std::uint8_t type = 0;             // its channel type
    float slantRange = 0.0f;           // metres
    float timeDelay = 0.0f;            // seconds
    std::vector<std::uint16_t> samples; // 1-byte samples scaled by 256
};

struct CXtfPing {
    double time = 0.0;                 // seconds since 1970 (UTC)
    std::uint32_t pingNumber = 0;
    float soundVelocity = 0.0f;        // as recorded (m/s, two-way when above 1000)
    float shipSpeed = 0.0f;            // knots
    float shipGyro = 0.0f;             // degrees
    double shipY = 0.0;
    double shipX = 0.0;
    float sensorSpeed = 0.0f;          // knots
    double sensorY = 0.0;
    double sensorX = 0.0;
    float altitude = 0.0f;             // sensor primary altitude (m)
    float sensorHeading = 0.0f;        // degrees
    std::vector<CXtfPingChannel> channels;
    // The position of the ping (ship first, else sensor); false when neither pair is set.
    bool Position(double& x, double& y) const;
};

struct CXtfNote {
    double time = 0.0;
    QString text;
};

struct CXtfAttitude {
    double time = 0.0;
    float pitch = 0.0f;
    float roll = 0.0f;
    float heave = 0.0f;
};

// One side-scan ping: the first two side-scan channels of an XTF ping, port samples in reverse
// order (outermost first) and starboard samples in order.
struct CXtfSideScanPing {
    double time = 0.0;
    double longitude = 0.0;            // X as read (degrees or grid)
    double latitude = 0.0;             // Y as read
    double heading = 0.0;
    double secondHeading = 0.0;
    double speed = 0.0;                // knots
    struct Side {
        int channelCode = 0;           // 6 port, 7 starboard
        double altitude = 0.0;
        double slantRange = 0.0;
        std::vector<std::uint16_t> samples;
    } port, starboard;
    bool hasStarboard = false;
};

class CXtfReader {
public:
    // Each callback returns false to stop the read with an error.
    std::function<bool(const CXtfPing&)> onPing;
    std::function<bool(const CXtfNote&)> onNote;
    std::function<bool(const CXtfAttitude&)> onAttitude;

    // Reads the file header at the start of the stream; false with Error() set.
    bool ReadFileHeader(std::FILE* in);
    // Reads every record after the header; false with Error() set when a record is broken.
    bool ReadRecords(std::FILE* in);

    const QString& Error() const { return m_error; }
    const QStringList& Info() const { return m_info; }
    std::uint16_t NavigationUnits() const { return m_navUnits; }   // 0 projected, 3 geographic
    const std::vector<CXtfChannelInfo>& Channels() const { return m_channels; }
    int SubBottomChannels() const { return m_subBottom; }
    int SideScanChannels() const { return m_sideScan; }
    int BathymetryChannels() const { return m_bathymetry; }
    const std::set<std::uint8_t>& HeaderTypes() const { return m_types; }
    std::uint32_t Pings() const { return m_pings; }
    // Ping, note and attitude records passed over for a date that is not one.
    std::uint32_t SkippedDates() const { return m_skippedDates; }

    // The range in metres of the strongest echo beyond 0.4 m; 0 with fewer than 10 samples or
    // no slant range.
    static double PickBottomRange(const CXtfPingChannel& channel);

private:
    bool Fail(const QString& text);
    bool ReadPing(std::FILE* in, std::int64_t start, std::uint32_t length);

    QString m_error;
    QStringList m_info;
    std::uint16_t m_navUnits = 3;
    std::vector<CXtfChannelInfo> m_channels;
    int m_subBottom = 0;
    int m_sideScan = 0;
    int m_bathymetry = 0;
    std::set<std::uint8_t> m_types;
    std::uint32_t m_pings = 0;
    std::uint32_t m_skippedDates = 0;
    std::int64_t m_fileSize = 0;
};

// Sub-bottom import of an XTF file into a raw data file and its BIN twin. Positions keep the
// file's coordinates: geographic ones as longitude/latitude (flag 1), projected ones as
// easting/northing (flag 2) for the caller to transform. 0 on success, -1 with Error() set.
class CFileXtf {
public:
    int ImportSubBottom(const QString& path, CRawDataFile* file, bool gridSystemChosen);
    // Reads the side-scan pings of a file and hands each one to 'takePing' (the side-scan
    // file's hand-over); 0 on success, -1 with Error() set. Fails when no ping has a position.
    int ImportSideScan(const QString& path, const std::function<void(CXtfSideScanPing&&)>& takePing);

    const QString& Error() const { return m_error; }
    std::uint64_t PositionCount() const { return m_positions; }
    std::uint16_t NavigationUnits() const { return m_navUnits; }

    // The side-scan ping of an XTF ping; false when it has no side-scan channel.
    static bool SideScanPingOf(const CXtfPing& ping, CXtfSideScanPing& out);

private:
    QString m_error;
    std::uint64_t m_positions = 0;
    std::uint16_t m_navUnits = 3;
};
