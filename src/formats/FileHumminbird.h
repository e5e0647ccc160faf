#pragma once
// Side-imaging recordings of fish finders: a small DAT file and a folder of the same name holding,
// per sonar channel, an index file (B00c.IDX, the offsets of the ping records) and a sonar file
// (B00c.SON, the ping records). Channel 2 is the port side, channel 3 the starboard side. All
// numbers are big-endian.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/SonarPing.h"

class CFileHumminbird {
public:
    // Constants of the range formula.
    static constexpr double kSamplePeriod = 0.000026;
    static constexpr double kPulseTerm = 0.000085;
    // The Mercator sphere of the recorded coordinates.
    static constexpr double kSphereRadius = 6378388.0;

    struct Dat {
        std::uint32_t startTime = 0;   // seconds since 1970
        QString name;                  // recording name without its extension
        std::uint32_t recordCount = 0; // 0 when the file is too short to hold it
    };
    enum class Record {
        Ok,
        Short,       // too few bytes to be a record: passed over
        Invalid,     // a signature or tag is wrong: the channel ends here
    };

    // The DAT fields; false when the file is too short or the name has no '.'.
    static bool ParseDat(const unsigned char* data, std::size_t size, Dat& dat);
    // The second words of the 8-byte entries of an IDX file.
    static std::vector<std::uint32_t> ParseIdx(const unsigned char* data, std::size_t size);
    // Every offset where the bytes C0 DE AB 21 80 begin.
    static std::vector<std::uint32_t> ScanSon(const unsigned char* data, std::size_t size);
    // One ping record of 'length' bytes. On Invalid, 'problem' names the field that was expected.
    static Record ParseRecord(const unsigned char* record, std::size_t length, std::uint16_t side, std::uint32_t baseTime,
                              double soundVelocity, CSonarPing& ping, const char*& problem);
    // The pings of a SON file at the offsets (records end where the next begins, the last at the
    // end of the file); false when a record is invalid (the pings before it stay).
    static bool ReadSon(const unsigned char* data, std::size_t size, const std::vector<std::uint32_t>& offsets, std::uint16_t side,
                        std::uint32_t baseTime, double soundVelocity, std::vector<CSonarPing>& pings, const QString& sonPath);

    // Reads the recording of the DAT file: the pings of channels 2 and 3, sorted by time.
    // 0 when the DAT file was read (missing or bad channels are only logged), -1 otherwise.
    int Import(const QString& datPath, double soundVelocity, std::vector<CSonarPing>& pings);
    const Dat& DatInfo() const { return m_dat; }

    // The IDX and SON paths of a channel of the recording.
    static QString ChannelPath(const QString& datPath, unsigned channel, const char* extension);

private:
    void LoadChannel(const QString& datPath, unsigned channel, double soundVelocity, std::vector<CSonarPing>& pings);

    Dat m_dat;
};
