/*
 * Checks whether a run of bytes begins with one whole RTCM 3 frame, using a CRC table built once
 * at program start.
 */
#include "RtkCorrections/RTCMDecoder.h"

#include <array>

namespace {

// Entry i is the remainder of byte i after eight shifts; for 1 the bit reaches 0x1000000 on the
// last shift and the XOR leaves 0x864CFB.
std::array<std::uint32_t, 256> MakeCrc24qTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000u)
                crc ^= 0x1864CFBu;
        }
        table[i] = crc & 0xFFFFFFu;
    }
    return table;
}

const std::array<std::uint32_t, 256> kCrc24qTable = MakeCrc24qTable();

} // namespace

std::uint32_t CRTCMDecoder::Crc24q(const unsigned char* bytes, std::size_t count)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i)
        crc = ((crc << 8) & 0xFFFFFFu) ^ kCrc24qTable[((crc >> 16) ^ bytes[i]) & 0xFFu];
    return crc;
}

// The message number is the first 12 bits of the payload: 3E D0 gives 0x3ED, which is 1005.
bool CRTCMDecoder::CheckFrame(const unsigned char* bytes, std::size_t count)
{
    if (!bytes || count < kOverhead || bytes[0] != 0xD3 || (bytes[1] & 0xFC) != 0)
        return false;
    // The count must cover the announced length before the stored check value is read: D3 00 13
    // announces 19 bytes, so 25 are needed and the CRC sits at 22 to 24.
    const std::size_t length = (static_cast<std::size_t>(bytes[1] & 0x03) << 8) | bytes[2];
    if (count < length + kOverhead)
        return false;
    const std::uint32_t stored = (static_cast<std::uint32_t>(bytes[length + 3]) << 16) |
                                 (static_cast<std::uint32_t>(bytes[length + 4]) << 8) | bytes[length + 5];
    if (Crc24q(bytes, length + kHeader) != stored)
        return false;
    // A frame without payload has no message number; it reads as 0.
    messageNumber = length >= 2 ? static_cast<std::uint16_t>((bytes[3] << 4) | (bytes[4] >> 4)) : 0;
    messageLength = static_cast<std::uint16_t>(length);
    return true;
}
