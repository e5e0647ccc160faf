#pragma once
// Recordings of survey echosounders kept as a line-tagged text log (".csc") with an echo sample
// file "1.csa" in a folder named like the log: depths, NMEA sentences, motion and fix events
// become raw data records, the pings "#CEE" echo records of the BIN file.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/ReadRefusals.h"
#include "acquisition/BinRecord.h"

class CRawDataFile;

class CFileCee {
public:
    // 0 after reading the whole log; -1 without a target or when the log cannot be opened.
    int ImportLog(const QString& path, CRawDataFile* file);
    int ImportLogBytes(const char* data, std::size_t size, CRawDataFile* file);
    // 0 when the echo file was read to its end; -1 when a file cannot be opened or a ping record
    // is broken (the records before it stay); -2 when the echoes could not all be written into the
    // raw data file's BIN twin (told in the log).
    int ImportEchoes(const QString& path, CRawDataFile* file);
    int ImportEchoBytes(const unsigned char* data, std::size_t size, std::FILE* bin);
    // The "HCP" line handler: 0 when a motion record was added, -2 when a motion line's number
    // field is no number, -1 for any other line.
    int ParseMotionLine(const std::string& line);

    // The echo file of a log: the log's path less its extension, then "/1.csa".
    static QString EchoPathOf(const QString& logPath);

    static constexpr std::size_t kMaxSamples = 3200;

    // The lines of the last log refused by reason (a number field that is no number).
    SReadRefusals refusals;

    // The changes made to echo windows by the last import, told in its log.
    const binrecord::WindowChangeCount& WindowChanges() const { return m_windowChanges; }

private:
    binrecord::WindowChangeCount m_windowChanges;
    int ReadEchoBlocks(const unsigned char* data, std::size_t size, std::FILE* bin);
    void ParseLine(const std::string& line);

    CRawDataFile* m_file = nullptr;
    double m_base = 0.0;
    double m_device[2][3] = {{0.0, 0.0, 1500.0}, {0.0, 0.0, 1500.0}};
};
