#pragma once
// Echo records written by the readers of sounder and sub-bottom recordings into the BIN twin of a
// new raw data file: the 26-byte BIN record prefix (acquisition/BinRecord.h), a 58-byte big-endian
// echo header and the samples as big-endian 16-bit words.
#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "acquisition/BinRecord.h"

namespace echoout {

inline void PutBe16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

inline void PutBe32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline std::uint16_t GetBe16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t GetBe32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline std::uint16_t GetLe16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetLe32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline float GetLeFloat(const unsigned char* p)
{
    const std::uint32_t bits = GetLe32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline double GetLeDouble(const unsigned char* p)
{
    const std::uint64_t bits = std::uint64_t(GetLe32(p)) | (std::uint64_t(GetLe32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A number truncated into an unsigned field; NaN and negative values give 0, large ones the
// largest value of the field.
template <typename T>
T Truncate(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Milliseconds since midnight (UTC) of a time in seconds since 1970.
inline std::uint32_t MillisecondsOfDay(double time)
{
    if (!std::isfinite(time))
        return 0;
    double day = std::fmod(time, 86400.0);
    if (day < 0.0)
        day += 86400.0;
    return Truncate<std::uint32_t>(day * 1000.0);
}

// A 58-byte echo header, zero until set.
struct Header {
    unsigned char bytes[58] = {};
    void Tag(const char* tag, char channel, char depthUnit)
    {
        std::memcpy(bytes, tag, 4);
        bytes[4] = ',';
        bytes[5] = static_cast<unsigned char>(channel);
        bytes[6] = ',';
        bytes[7] = static_cast<unsigned char>(depthUnit);
    }
};

// The reason (an errno value) of the first echo write on this thread that fell short since the
// last twin was opened or closed; 0 when none did. The stream keeps only the fact of a failed
// write, so the reason is kept here for the one who puts the twin on disk.
inline int& FailedEchoWrite()
{
    thread_local int reason = 0;
    return reason;
}

// Writes one record; the samples are 16-bit values written big-endian. False when the stream
// takes fewer bytes or the count does not fit the header.
inline bool WriteEcho(std::FILE* bin, std::uint16_t flags, std::uint32_t word, double time, Header& header,
                      const std::uint16_t* samples, std::size_t count)
{
    if (!bin || count > 0xFFFFu)
        return false;
    PutBe16(header.bytes + 50, static_cast<std::uint16_t>(count));
    CBinRecordHeader prefix;
    prefix.flags = flags;
    prefix.word = word;
    prefix.time1 = time;
    prefix.time2 = 0.0; // latency
    prefix.length = static_cast<std::uint32_t>(CEchoHeader::kSize + 2 * count);
    std::vector<unsigned char> out(CBinRecordHeader::kSize + prefix.length);
    prefix.ToBytes(out.data());
    unsigned char* p = out.data() + CBinRecordHeader::kSize;
    std::memcpy(p, header.bytes, CEchoHeader::kSize);
    for (std::size_t i = 0; i < count; ++i)
        PutBe16(p + CEchoHeader::kSize + 2 * i, samples[i]);
    if (std::fwrite(out.data(), 1, out.size(), bin) == out.size())
        return true;
    if (FailedEchoWrite() == 0)
        FailedEchoWrite() = errno;
    return false;
}

// A non-negative value truncated to uint32, saturating at both ends (NaN gives 0).
inline std::uint32_t SaturateU32(double value)
{
    return Truncate<std::uint32_t>(value);
}

// The low 16 bits of a value truncated toward zero (out-of-range and NaN give 0).
inline std::uint16_t Low16(double value)
{
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(value) & 0xFFFF);
}

// The echo header with its fixed marks: "####," channel character, then the two unit bytes.
inline void StartEchoHeader(unsigned char* header, char channel, char unit1, char unit2)
{
    std::memset(header, 0, CEchoHeader::kSize);
    std::memset(header, '#', 4);
    header[4] = ',';
    header[5] = static_cast<unsigned char>(channel);
    header[6] = static_cast<unsigned char>(unit1);
    header[7] = static_cast<unsigned char>(unit2);
}

// Appends one record with flags 1 and word 1 (the header's sample count becomes the number of
// samples); false when the stream takes fewer bytes or there are too many samples.
inline bool AppendEchoRecord(std::FILE* out, double time, const unsigned char* header,
                             const std::vector<std::uint16_t>& samples)
{
    Header copy;
    std::memcpy(copy.bytes, header, CEchoHeader::kSize);
    return WriteEcho(out, 1, 1, time, copy, samples.data(), samples.size());
}

} // namespace echoout

class CRawDataFile;

// Reads a whole input file; false when it cannot be opened or read.
bool ReadWholeFile(const QString& path, QByteArray& bytes);
// Opens the BIN twin of a new raw data file for writing, emptied first so that no echo of an
// earlier file of the same name stays in it; null on failure.
std::FILE* OpenEchoTwin(const QString& rawPath);
// Reads the input file at path whole into bytes, then opens the BIN twin of file into bin, which the
// caller owns from then on (ownBin is set even when the twin cannot be opened); false when either fails.
bool ReadInputWithEchoTwin(const QString& path, const CRawDataFile& file, QByteArray& bytes, std::FILE*& bin,
                           bool& ownBin);
// Puts the echoes written into the BIN twin of the raw data file at rawPath on disk and closes it
// (bin becomes null). The echoes are streamed into the new twin as they are read, each write
// unchecked: a write that fell short (a full disk) left its mark on the stream and is found here.
// False, with the twin and the reason in the log, when not every echo reached the disk; the
// import then fails, and its files go. True for a null stream.
bool CloseEchoTwin(std::FILE*& bin, const QString& rawPath);

// Tells the echo windows of a file that could not be kept as read, in one warning of the
// processing log for the whole file: "<tag> <count.Text(what, note)>."; nothing when none was
// changed.
void LogWindowChanges(const QString& tag, const binrecord::WindowChangeCount& count,
                      const QString& what = QStringLiteral("echo records"), const QString& note = QString());

// What the surveyor is told of a file that ends inside one of its records (an interrupted copy,
// a recording ended by a power loss): the record (1-based, named by unit: "record", "datagram"),
// the bytes of it that are there (of its whole size when known, else whole is 0), and how many
// whole records before it were kept.
QString FileEndsInsideRecord(const QString& unit, std::size_t number, std::size_t present, std::size_t whole,
                             std::size_t kept);
// The warning of the processing log for a file imported in part: "<tag> The file [path] has been
// imported as raw data in part. <note>".
void LogImportedInPart(const char* tag, const QString& path, const QString& note);
