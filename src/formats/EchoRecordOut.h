#pragma once
// The echo records the sub-bottom readers append to the BIN twin of a new raw data file: the
// 26-byte prefix, the 58-byte big-endian echo header and the samples as 16-bit big-endian values.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "acquisition/BinRecord.h"

namespace echoout {

inline void PutBe16(unsigned char* out, std::uint16_t value)
{
    out[0] = static_cast<unsigned char>(value >> 8);
    out[1] = static_cast<unsigned char>(value);
}

inline void PutBe32(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// A non-negative value truncated to uint32, saturating at both ends (NaN gives 0).
inline std::uint32_t SaturateU32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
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

// Appends one record; false when the stream takes fewer bytes or there are too many samples.
inline bool AppendEchoRecord(std::FILE* out, double time, const unsigned char* header,
                             const std::vector<std::uint16_t>& samples)
{
    if (!out || samples.size() > 0xFFFFu)
        return false;
    CBinRecordHeader prefix;
    prefix.flags = 1;
    prefix.word = 1;
    prefix.time1 = time;
    prefix.time2 = 0.0;
    prefix.length = static_cast<std::uint32_t>(CEchoHeader::kSize + 2 * samples.size());
    std::vector<unsigned char> bytes(CBinRecordHeader::kSize + prefix.length);
    prefix.ToBytes(bytes.data());
    std::memcpy(bytes.data() + CBinRecordHeader::kSize, header, CEchoHeader::kSize);
    unsigned char* s = bytes.data() + CBinRecordHeader::kSize + CEchoHeader::kSize;
    for (std::size_t i = 0; i < samples.size(); ++i)
        PutBe16(s + 2 * i, samples[i]);
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

} // namespace echoout
