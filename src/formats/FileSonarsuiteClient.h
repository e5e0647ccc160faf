#pragma once
// KEB echo files: positions, depths and annotations of each ping record become raw data records,
// the samples of up to four channels "#KEB" echo records of the BIN file. Ping records may be
// compressed one by one with a static Huffman code (a file header naming "Huffman").
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "acquisition/BinRecord.h"

class CRawDataFile;

class CFileSonarsuiteClient {
public:
    CFileSonarsuiteClient() = default;
    ~CFileSonarsuiteClient();
    CFileSonarsuiteClient(const CFileSonarsuiteClient&) = delete;
    CFileSonarsuiteClient& operator=(const CFileSonarsuiteClient&) = delete;

    // 0 on success, -1 when the file cannot be read, has no KEB header or the BIN file cannot
    // be written.
    int ImportRawData(const QString& path, CRawDataFile* file);
    // The same over a file in memory, echo records to bin (may be null: none written).
    int ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin);

    // One ping body of the given record type; 0 when used, -1 when too short or of another type.
    int ParsePing(std::uint8_t type, const unsigned char* body, std::size_t length, bool annotation);

    // Depth in the file's unit (1 feet, 2 fathoms, else metres) to metres.
    static double ConvertDepth(int unit, double value);

    static constexpr std::size_t kMaxBody = 6772;
    static constexpr std::size_t kBufferSize = 30000;

    // The changes made to echo windows by the last import, told in its log.
    const binrecord::WindowChangeCount& WindowChanges() const { return m_windowChanges; }
    // After a read of a file that ends inside a record: what the surveyor is told (the record,
    // and how many whole records before it were kept); empty when every record was whole.
    const QString& Warning() const { return m_warning; }

private:
    binrecord::WindowChangeCount m_windowChanges;
    QString m_warning;
    void WriteEcho(const unsigned char* samples, std::size_t count, int channel, double time, double windowStart,
                   double windowEnd, double depth);

    std::FILE* m_bin = nullptr;
    bool m_ownBin = false;
    CRawDataFile* m_file = nullptr;
};
