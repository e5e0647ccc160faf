#pragma once
// Raw datagram files of split-beam echosounders (".raw"): NMEA, annotation, depth and motion
// datagrams become raw data records, sample datagrams "#KNG" echo records of the BIN file.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "acquisition/BinRecord.h"

class CRawDataFile;

class CFileKng {
public:
    CFileKng() = default;
    virtual ~CFileKng();
    CFileKng(const CFileKng&) = delete;
    CFileKng& operator=(const CFileKng&) = delete;

    // 0 on success; -1 when a file cannot be opened or no raw data record was made.
    int ImportRawData(const QString& path, CRawDataFile* file);
    int ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin);

    // Larger sample counts are not written as echo records.
    static constexpr std::size_t kMaxSamples = 50000;
    std::uint32_t EchoCount() const { return m_ping - 1; }

    // The changes made to echo windows by the last import; this reader writes no log, the import
    // that runs it tells them.
    const binrecord::WindowChangeCount& WindowChanges() const { return m_windowChanges; }
    // After a read of a file that ends inside a datagram: what the surveyor is told (the
    // datagram, and how many whole datagrams before it were kept); empty when every one was whole.
    const QString& Warning() const { return m_warning; }

private:
    binrecord::WindowChangeCount m_windowChanges;
    int WriteEchoRaw0(const unsigned char* data, std::size_t length);
    int WriteEchoRaw3(const unsigned char* data, std::size_t length);
    // Writes one echo record whose samples span start..end metres from the transducer.
    void Write(char channel, const std::uint16_t* samples, std::size_t count, double start, double end);

    CRawDataFile* m_file = nullptr;
    std::FILE* m_bin = nullptr;
    bool m_ownBin = false;
    double m_time = 0.0;
    std::uint32_t m_ping = 1;
    QString m_warning;
};
