#pragma once
// 7k data format files (".s7k") as single-beam data: positions, depths, motion, heading and speed
// of the navigation and vertical-depth records become raw data records. Sonar, water-column and
// multibeam records are skipped and counted by type. All fields are little-endian.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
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
        bool badIdentifier = false;  // a file header (one of the damaged) without the 7k file identifier
        std::map<std::uint32_t, std::uint32_t> skipped;   // records of types not read here, by type
    };

    // True when at least one record was added; records already added stay on failure, whose
    // reason Error() gives.
    bool ImportSingleBeam(const QString& path, CRawDataFile* file);
    // Why the last import added nothing, as the log tells it without the file's path: the file
    // could not be read, is empty, holds no 7k record frame, or holds no record of a type read
    // here (the types it holds and the damaged records passed over named); empty after success.
    const QString& Error() const { return m_error; }
    // After an import that kept records: what the surveyor is told of the records passed over
    // (damaged, or cut by the end of the file); empty when there were none.
    const QString& Warning() const { return m_warning; }
    Counts ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file);

    // The UTC time stamp of a 64-byte record frame, seconds since 1970.
    static double RecordTime(const unsigned char* frame);

    const std::set<std::uint32_t>& SkippedTypes() const { return m_skipped; }

private:
    // Why an import that added nothing failed (see Error()); size: the file's bytes.
    static QString NothingReadReason(const Counts& counts, std::size_t size);
    bool ReadRecord(std::uint32_t type, const unsigned char* rest, std::size_t length, double time);

    CRawDataFile* m_file = nullptr;
    std::set<std::uint32_t> m_skipped;
    bool m_badIdentifier = false;
    QString m_warning;
    QString m_error;
};
