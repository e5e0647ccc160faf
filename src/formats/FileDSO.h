#pragma once
// Raw data files of single-beam echosounders (".dso"): echo records become depth records and
// "#HM8" echo records of the BIN file; NMEA and annotation records become raw data records.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CRawDataFile;

class CFileDSO {
public:
    CFileDSO() = default;
    virtual ~CFileDSO();
    CFileDSO(const CFileDSO&) = delete;
    CFileDSO& operator=(const CFileDSO&) = delete;

    // 0 when the file was read; -1 without a target or when a file cannot be opened.
    int ImportRawData(const QString& path, CRawDataFile* file);
    int ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin);
    // After a read of a file that ends inside a record: what the surveyor is told (the record,
    // and how many whole records before it were kept); empty when every record was whole.
    const QString& Warning() const { return m_warning; }

    // The record time of a stamp "day month year hour minute second ms" (blanks or '.'),
    // local time; 0 when incomplete. A time before the previous record's is on the afternoon
    // of a 12-hour clock.
    double StampTime(const char* stamp);

private:
    int ReadEcho(const unsigned char* body, std::size_t length);
    int ReadText(const unsigned char* body, std::size_t length);

    CRawDataFile* m_file = nullptr;
    std::FILE* m_bin = nullptr;
    bool m_ownBin = false;
    double m_time = 0.0;
    int m_refusedSentences = 0;   // NMEA sentences of the file whose fields did not read
    std::string m_lastRefusal;
    QString m_warning;
};
