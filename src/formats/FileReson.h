#pragma once
// 7k data format files (".s7k") as single-beam data: positions, depths, motion, heading and speed
// of the navigation and vertical-depth records become raw data records. Sonar, water-column and
// multibeam records are skipped and counted by type. All fields are little-endian.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <set>

class CRawDataFile;

class CFileReson {
public:
    static constexpr std::size_t kFrameSize = 64;
    static constexpr std::uint32_t kSync = 0x0000FFFFu;

    struct Counts {
        std::uint32_t records = 0;   // records framed
        std::uint32_t used = 0;      // records whose data was read
        std::uint32_t damaged = 0;   // records too short for their type, a wrong file identifier
        bool invalidFrame = false;   // the parse ended at a frame without the sync pattern
    };

    // True when at least one record was added; records already added stay on failure.
    bool ImportSingleBeam(const QString& path, CRawDataFile* file);
    // After an import that kept records: what the surveyor is told of the records passed over
    // (damaged, or cut by the end of the file); empty when there were none.
    const QString& Warning() const { return m_warning; }
    Counts ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file);

    // The UTC time stamp of a 64-byte record frame, seconds since 1970.
    static double RecordTime(const unsigned char* frame);

    const std::set<std::uint32_t>& SkippedTypes() const { return m_skipped; }

private:
    bool ReadRecord(std::uint32_t type, const unsigned char* rest, std::size_t length, double time);

    CRawDataFile* m_file = nullptr;
    std::set<std::uint32_t> m_skipped;
    QString m_warning;
};
