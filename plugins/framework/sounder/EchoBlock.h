#pragma once
// The echo-sample block that a sounder plug-in posts as a CRawDataBin record: a 58-byte header
// whose multi-byte fields are big-endian and unsigned, followed by the samples. One builder for
// every plug-in that sends echoes, so that the host's readers (acquisition/BinRecord.h,
// echogram/EchoBin.h) and the writers agree byte for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "acquisition/BinRecord.h"

class CRawDataBin;

namespace bvsounder {

inline constexpr std::size_t kEchoHeaderSize = 58;
// No sounder block holds more samples than this; larger counts are refused before any copy.
inline constexpr std::size_t kMaxEchoSamples = 16384;

// Header offsets the host reads.
namespace echo {
inline constexpr std::size_t kTag = 0;         // 4 characters, carried along unchanged
inline constexpr std::size_t kSeparator = 4;
inline constexpr std::size_t kChannel = 5;     // '1', '2', '3'/'5', 'P', 'S'
inline constexpr std::size_t kRangeUnit = 6;   // 'C': range in centimetres
inline constexpr std::size_t kDepthUnit = 7;   // 'F': tenths of feet / feet; 'M': cm / m
inline constexpr std::size_t kTimeOfDay = 14;  // ms since midnight; 0 / 0xFFFFFFFF: none
inline constexpr std::size_t kDepth = 18;      // 4 bytes
inline constexpr std::size_t kDepth2 = 22;     // 2 bytes; the host writes the draft here
inline constexpr std::size_t kOffset24 = 24;   // 2 bytes; the window start in centimetres
inline constexpr std::size_t kOffset34 = 34;   // 2 bytes; the long-range span below the range end
inline constexpr std::size_t kRange = 36;      // 2 bytes
inline constexpr std::size_t kSampleCount = 50;
inline constexpr std::size_t kBytesPerSample = 52;
} // namespace echo

// A header under construction: every byte zero until set.
class CEchoBlockHeader {
public:
    CEchoBlockHeader() { m_bytes.fill(0); }

    CEchoBlockHeader& Tag(const char (&tag)[5]);   // four characters and the terminator
    CEchoBlockHeader& Separator(char c) { return Byte(echo::kSeparator, static_cast<std::uint8_t>(c)); }
    CEchoBlockHeader& Channel(char c) { return Byte(echo::kChannel, static_cast<std::uint8_t>(c)); }
    CEchoBlockHeader& RangeUnit(char c) { return Byte(echo::kRangeUnit, static_cast<std::uint8_t>(c)); }
    CEchoBlockHeader& DepthUnit(char c) { return Byte(echo::kDepthUnit, static_cast<std::uint8_t>(c)); }
    CEchoBlockHeader& TimeOfDayMs(std::uint32_t ms) { return U32(echo::kTimeOfDay, ms); }
    CEchoBlockHeader& Depth(std::uint32_t steps) { return U32(echo::kDepth, steps); }
    CEchoBlockHeader& Depth2(std::uint16_t steps) { return U16(echo::kDepth2, steps); }
    CEchoBlockHeader& Range(std::uint16_t range) { return U16(echo::kRange, range); }
    // The sampled window in metres, start and end, written as the host's other writers write it
    // (binrecord::PutWindow): centimetres where the end has a fraction below 655.36 m, whole
    // metres otherwise with a start that never wraps; never a start past its end, an end beyond
    // 65,535 m held there. The changes made, if any, are kept for WindowChanges.
    CEchoBlockHeader& Window(double start, double end,
                             binrecord::WindowStartForm form = binrecord::WindowStartForm::Centimetres);
    unsigned WindowChanges() const { return m_windowChanges; }

    // Any other field a plug-in's own format defines.
    CEchoBlockHeader& Byte(std::size_t offset, std::uint8_t value);
    CEchoBlockHeader& U16(std::size_t offset, std::uint16_t value);
    CEchoBlockHeader& U32(std::size_t offset, std::uint32_t value);

    const std::array<std::uint8_t, kEchoHeaderSize>& Bytes() const { return m_bytes; }

private:
    std::array<std::uint8_t, kEchoHeaderSize> m_bytes;
    unsigned m_windowChanges = 0;
};

// Header plus samples; the sample count and bytes per sample fields are set here. 16-bit
// samples are written big-endian, 8-bit samples as they are. An empty result when there are
// more than kMaxEchoSamples samples.
std::vector<std::uint8_t> BuildEchoBlock(const CEchoBlockHeader& header, std::span<const std::uint16_t> samples);
std::vector<std::uint8_t> BuildEchoBlock(const CEchoBlockHeader& header, std::span<const std::uint8_t> samples);

// A new CRawDataBin holding the block, ready for PostRecord; null when the block is empty or
// the buffer cannot be allocated.
CRawDataBin* NewEchoRecord(const std::vector<std::uint8_t>& block);

} // namespace bvsounder
