#pragma once
// Reading BIN files (records of acquisition/BinRecord.h) into echogram columns: the
// conversion of an echo header into column values in the project's vertical unit.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "acquisition/BinRecord.h"

class CEchoGramColumn;
class CRawDataFile;

// Sets range, depth, draft, sample offset (the window start, as binrecord::ReadWindow reads it),
// range stretch and channel of a column from an echo header, every length in the project's unit;
// verticalUnit 9001 is the metre, any other the international foot.
void ConvertEchoHeader(const CEchoHeader& header, int verticalUnit, CEchoGramColumn& column);

// Fills the samples of a column that has room for header.sampleCount from the bytes after the
// header: 2-byte big-endian words, or single bytes placed in the high byte.
void ReadSamples(const unsigned char* bytes, const CEchoHeader& header, CEchoGramColumn& column);

// Reads the records of a BIN stream one after the other.
class CBinReader {
public:
    enum class Result {
        Ping,      // a record was read into the column
        Skipped,   // a record of more than 3200 samples was passed over
        End,       // end of the stream, or a cut last record
        BadWidth,  // a record with bytes per sample other than 1 or 2: reading stops
    };

    // The reader reads ahead of the records it hands out, in large blocks of the stream.
    explicit CBinReader(std::FILE* stream) : m_stream(stream) {}

    // The next record. With Ping, prefix, header and a new column (samples filled, no conversion
    // yet) are set.
    Result Next(CBinRecordHeader& prefix, CEchoHeader& header, std::unique_ptr<CEchoGramColumn>& column);

private:
    // Makes count bytes available from m_begin; false when the stream ends before.
    bool Have(std::size_t count);
    // Passes over count bytes; false when the stream cannot be positioned.
    bool Pass(std::uint64_t count);

    std::FILE* m_stream;
    std::vector<unsigned char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// Places pings of one raw data file on the time axis. The base is fixed by the first ping that
// has a time of day: the time of the file's first depth record with a positive time, or, when the
// file has none, the ping's own prefix time, less that time of day.
class CEchoTimeBase {
public:
    explicit CEchoTimeBase(const CRawDataFile* file);
    double TimeOf(const CBinRecordHeader& prefix, const CEchoHeader& header);

private:
    double m_firstDepthTime = 0.0;
    bool m_haveDepth = false;
    bool m_fixed = false;
    double m_base = 0.0;
};

// Reads every ping of a BIN stream, converts it and hands the columns of the channel to 'take'
// (in file order). Records of other channels are dropped. Log entries name the path. Returns
// the number of columns handed over, or -1 when reading stopped at a record of an unknown width.
int ReadBinColumns(std::FILE* stream, const QString& path, const CRawDataFile* file, int channel, int verticalUnit,
                   const std::function<void(std::unique_ptr<CEchoGramColumn>)>& take);
