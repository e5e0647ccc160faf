#pragma once
// BIN files: the echo-sample blocks of a raw data file, each a 26-byte little-endian record
// prefix and a payload of a 58-byte big-endian echo header and the samples. Reading, the
// conversion of an echo header into column values in the project's vertical unit, and the
// rule that finds the BIN file of a raw data file.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class CEchoGramColumn;
class CRawDataFile;

// The record prefix (packed, little-endian).
struct CBinRecordHeader {
    static constexpr std::size_t kSize = 26;
    std::uint16_t flags = 0;
    std::uint32_t word = 0;
    double time1 = 0.0;
    double time2 = 0.0;
    std::uint32_t length = 0;

    static CBinRecordHeader FromBytes(const unsigned char* bytes);
};

// The fields of the echo header that readers use, in host order.
struct CEchoHeader {
    static constexpr std::size_t kSize = 58;
    char channel = 0;      // channel character (byte 5)
    char rangeUnit = 0;    // 'C': range end in centimetres (byte 6)
    char depthUnit = 0;    // 'F': depths and ranges in feet (byte 7)
    std::uint32_t timeOfDay = 0; // milliseconds since midnight; 0 and 0xFFFFFFFF: none
    std::uint32_t depth = 0;     // depth steps
    std::uint16_t draft = 0;     // depth steps
    std::uint16_t rangeStart = 0; // centimetres
    std::uint16_t rangeSpan = 0;
    std::uint16_t rangeEnd = 0;
    std::uint16_t sampleCount = 0;
    std::uint16_t bytesPerSample = 0;

    static CEchoHeader FromBytes(const unsigned char* bytes);
    bool HasTimeOfDay() const { return timeOfDay != 0 && timeOfDay != 0xFFFFFFFFu; }
    int ChannelCode() const;
};

// Sets range, depth, draft, sample offset, range stretch and channel of a column from an echo
// header; verticalUnit 9001 is the metre, any other the international foot.
void ConvertEchoHeader(const CEchoHeader& header, int verticalUnit, CEchoGramColumn& column);

// Fills the samples of a column that has room for header.sampleCount from the bytes after the
// header: 2-byte big-endian words, or single bytes placed in the high byte.
void ReadSamples(const unsigned char* bytes, const CEchoHeader& header, CEchoGramColumn& column);

// The BIN file of a raw data file: "RAW" becomes "BIN" in the file name only, and a working copy
// in the project's "Modified" folder leads to the "RawData" folder beside it.
QString BinPathOfRawFile(const QString& rawPath);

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
