#pragma once
// Parametric sub-bottom profiler data files ("SES" signature): the SES/RAW layout of the older
// sub-formats (128-byte file header, 256- or 320-byte block headers, two data parts of 16-bit
// samples) and the SES3 layout of sub-format 7 (4096-byte file header, variable block headers
// and channels). Each block gives a position record and, per echo channel, a depth record and
// an echo record of the raw data file's BIN twin.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "acquisition/BinRecord.h"

class CRawDataFile;

class CFileSes {
public:
    int Import(const QString& path, CRawDataFile* file);
    // Reads a stream; the raw data file and the BIN output may be null. 0 once the file header
    // was read (broken blocks end or skip quietly), -1 with Error() set before that. A file that
    // ends inside a block keeps the whole blocks before it, with Warning() set.
    int Read(std::FILE* in, std::FILE* bin, CRawDataFile* file);
    // After a read of a file that ends inside a block: what the surveyor is told (the block, and
    // how many whole blocks before it were kept); empty when every block was whole.
    const QString& Warning() const { return m_warning; }

    const QString& Error() const { return m_error; }
    std::uint16_t SubFormat() const { return m_subFormat; }
    std::uint32_t Blocks() const { return m_blocks; }
    std::uint32_t EchoRecords() const { return m_echoes; }
    // Blocks whose position fields did not read (left without a position), and why the last one.
    std::uint32_t RefusedPositions() const { return m_refusedPositions; }
    const QString& PositionRefusal() const { return m_positionRefusal; }

    // The changes made to echo windows by the last import, told in its log.
    const binrecord::WindowChangeCount& WindowChanges() const { return m_windowChanges; }

private:
    binrecord::WindowChangeCount m_windowChanges;
    int Fail(const QString& text);
    void ReportRefusedPositions() const;
    // Notes that the file ends inside the block that begins at `begin` (of `whole` bytes, 0 when
    // not known); counted: the block was counted in Blocks() already.
    void EndsInsideBlock(std::int64_t begin, std::int64_t whole, bool counted);
    void ReadSesBlocks(std::FILE* in, std::FILE* bin, CRawDataFile* file, int headerSize);
    void ReadSes3Blocks(std::FILE* in, std::FILE* bin, CRawDataFile* file, const unsigned char* fileHeader);
    void AddPosition(CRawDataFile* file, const unsigned char* a, const unsigned char* b, double time);
    void AddChannel(std::FILE* bin, CRawDataFile* file, int channel, double time, double depth, std::int64_t rangeStart,
                    std::int64_t rangeLength, const std::vector<std::uint16_t>& samples);

    QString m_error;
    std::uint16_t m_subFormat = 0;
    std::uint32_t m_blocks = 0;
    std::uint32_t m_echoes = 0;
    std::uint32_t m_refusedPositions = 0;
    QString m_positionRefusal;
    QString m_warning;
    std::int64_t m_fileSize = 0;
};
