#pragma once
// The check of one RTCM 3 frame: preamble 0xD3, six reserved bits (zero), ten bits of payload
// length, the payload and a 24-bit CRC-24Q over header and payload.
#include <cstddef>
#include <cstdint>

class CRTCMDecoder {
public:
    virtual ~CRTCMDecoder() = default;

    // True when the bytes begin with a whole frame whose check value is right; the frame's
    // message number and payload length are kept then. The frame is payload length + 6 bytes.
    bool CheckFrame(const unsigned char* bytes, std::size_t count);

    // CRC-24Q (generator 0x1864CFB, initial value 0, most significant bit first, no final XOR).
    static std::uint32_t Crc24q(const unsigned char* bytes, std::size_t count);

    std::uint16_t messageNumber = 0;   // of the last frame accepted
    std::uint16_t messageLength = 0;   // payload length of the last frame accepted

    static constexpr std::size_t kHeader = 3;
    static constexpr std::size_t kOverhead = 6;
    static constexpr std::size_t kLongestFrame = 1023 + kOverhead;
};
