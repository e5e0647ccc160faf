#pragma once
// Generic Sensor Format files (swath bathymetry exchange format) as single-beam data: from every
// swath ping the ship's position and the depth of the centre beam, from attitude records heave,
// pitch and roll. All integers of the format are big-endian.
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>

class CRawDataFile;

class CFileGSF {
public:
    // What one pass over a file found.
    struct Counts {
        std::uint32_t records = 0;     // records framed (every type)
        std::uint32_t pings = 0;       // swath bathymetry pings
        std::uint32_t depths = 0;      // centre-beam depths added
        std::uint32_t attitude = 0;    // attitude records
        std::uint32_t motions = 0;     // motion records added
        std::uint32_t comments = 0;
        std::uint32_t damaged = 0;     // records cut by the end of the file or with bad sizes
    };

    // True when at least one record was added; records already added stay on failure.
    bool ImportSingleBeam(const QString& path, CRawDataFile* file);
    // After an import that kept records: what the surveyor is told of the records passed over
    // (damaged, or cut by the end of the file); empty when there were none.
    const QString& Warning() const { return m_warning; }
    // The record loop over a file held in memory.
    Counts ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file);

    int MajorVersion() const { return m_major; }
    int MinorVersion() const { return m_minor; }
    const std::set<std::uint32_t>& SkippedTypes() const { return m_skipped; }

    // Subrecord identifiers with a scale-factor entry (1 to 27).
    static constexpr int kScaledSubrecords = 27;

private:
    struct Scale {
        std::uint8_t compression = 0;
        double multiplier = 0.0;
        double offset = 0.0;
    };
    void ReadHeader(const unsigned char* body, std::size_t length);
    bool ReadSwathPing(const unsigned char* body, std::size_t length, Counts& counts);
    bool ReadAttitude(const unsigned char* body, std::size_t length, Counts& counts);
    void ReadScaleFactors(const unsigned char* data, std::size_t length);

    CRawDataFile* m_file = nullptr;
    int m_major = 1;
    int m_minor = 0;
    std::array<Scale, kScaledSubrecords + 1> m_scales{};
    std::set<std::uint32_t> m_skipped;
    QString m_warning;
};
