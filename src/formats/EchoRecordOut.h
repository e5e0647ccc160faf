#pragma once
// Echo records written by the readers of sounder recordings: the 26-byte BIN record prefix, a
// 58-byte big-endian echo header and the samples as big-endian 16-bit words.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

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

// Writes one record; the samples are 16-bit values written big-endian. False when the stream
// takes fewer bytes or the count does not fit the header.
inline bool WriteEcho(std::FILE* bin, std::uint16_t flags, std::uint32_t word, double time, Header& header,
                      const std::uint16_t* samples, std::size_t count)
{
    if (!bin || count > 0xFFFFu)
        return false;
    PutBe16(header.bytes + 50, static_cast<std::uint16_t>(count));
    std::vector<unsigned char> out(26 + 58 + 2 * count);
    unsigned char* p = out.data();
    p[0] = static_cast<unsigned char>(flags);
    p[1] = static_cast<unsigned char>(flags >> 8);
    for (int i = 0; i < 4; ++i)
        p[2 + i] = static_cast<unsigned char>(word >> (8 * i));
    std::uint64_t bits;
    std::memcpy(&bits, &time, 8);
    for (int i = 0; i < 8; ++i)
        p[6 + i] = static_cast<unsigned char>(bits >> (8 * i));
    // latency 0.0: bytes 14-21 stay zero
    const std::uint32_t length = static_cast<std::uint32_t>(58 + 2 * count);
    for (int i = 0; i < 4; ++i)
        p[22 + i] = static_cast<unsigned char>(length >> (8 * i));
    std::memcpy(p + 26, header.bytes, 58);
    for (std::size_t i = 0; i < count; ++i)
        PutBe16(p + 84 + 2 * i, samples[i]);
    return std::fwrite(out.data(), 1, out.size(), bin) == out.size();
}

} // namespace echoout

// Reads a whole input file; false when it cannot be opened or read.
bool ReadWholeFile(const QString& path, QByteArray& bytes);
// Opens the BIN twin of a new raw data file for writing, emptied first so that no echo of an
// earlier file of the same name stays in it; null on failure.
std::FILE* OpenEchoTwin(const QString& rawPath);
