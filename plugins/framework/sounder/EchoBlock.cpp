/*
 * Assembles an echo block as one byte vector: a fixed-size header followed by the samples, with
 * multi-byte numbers stored high byte first. The header setters return the object itself, so calls
 * can be chained, and a field that would run past the header is skipped silently. The two builders
 * share one start routine, which fills in sample count and sample size, so values set there by the
 * caller are overwritten. An empty vector means the block was refused.
 */
#include "framework/sounder/EchoBlock.h"

#include "acquisition/BinRecord.h"

namespace bvsounder {

CEchoBlockHeader& CEchoBlockHeader::Tag(const char (&tag)[5])
{
    // Four characters are copied; the literal's terminating zero, the fifth element, is left out.
    for (std::size_t i = 0; i < 4; ++i)
        m_bytes[echo::kTag + i] = static_cast<std::uint8_t>(tag[i]);
    return *this;
}

CEchoBlockHeader& CEchoBlockHeader::Byte(std::size_t offset, std::uint8_t value)
{
    if (offset < kEchoHeaderSize)
        m_bytes[offset] = value;
    return *this;
}

CEchoBlockHeader& CEchoBlockHeader::U16(std::size_t offset, std::uint16_t value)
{
    // Both bytes must fit, so the last usable offset is the header size minus 2.
    if (offset + 2 <= kEchoHeaderSize) {
        // Shifting fixes the byte order whatever the host's own: 0x1234 is stored as 12 34.
        m_bytes[offset] = static_cast<std::uint8_t>(value >> 8);
        m_bytes[offset + 1] = static_cast<std::uint8_t>(value);
    }
    return *this;
}

CEchoBlockHeader& CEchoBlockHeader::U32(std::size_t offset, std::uint32_t value)
{
    if (offset + 4 <= kEchoHeaderSize) {
        m_bytes[offset] = static_cast<std::uint8_t>(value >> 24);
        m_bytes[offset + 1] = static_cast<std::uint8_t>(value >> 16);
        m_bytes[offset + 2] = static_cast<std::uint8_t>(value >> 8);
        m_bytes[offset + 3] = static_cast<std::uint8_t>(value);
    }
    return *this;
}

CEchoBlockHeader& CEchoBlockHeader::Window(double start, double end, binrecord::WindowStartForm form)
{
    m_windowChanges = binrecord::PutWindow(m_bytes.data(), start, end, form);
    // Told once for the run by the plug-in's worker that writes the block.
    if (binrecord::WindowChangeCount* count = binrecord::ThreadWindowChangeCount())
        count->Add(m_windowChanges);
    return *this;
}

namespace {

// Takes the header by value: the count and size go into a copy, and the caller can reuse its
// header for further blocks.
std::vector<std::uint8_t> StartEchoBlock(CEchoBlockHeader header, std::size_t count, std::uint16_t bytesPerSample)
{
    std::vector<std::uint8_t> block;
    // Checked before the count is narrowed to 16 bits. Zero samples are accepted and give a block
    // with the header alone, so only a refusal returns an empty vector.
    if (count > kMaxEchoSamples)
        return block;
    header.U16(echo::kSampleCount, static_cast<std::uint16_t>(count));
    header.U16(echo::kBytesPerSample, bytesPerSample);
    // Reserves the final size, so appending samples does not reallocate: three 16-bit samples need
    // the header plus 6 bytes.
    block.reserve(kEchoHeaderSize + count * bytesPerSample);
    block.assign(header.Bytes().begin(), header.Bytes().end());
    return block;
}

} // namespace

std::vector<std::uint8_t> BuildEchoBlock(const CEchoBlockHeader& header, std::span<const std::uint16_t> samples)
{
    std::vector<std::uint8_t> block = StartEchoBlock(header, samples.size(), 2);
    if (block.empty())
        return block;
    for (std::uint16_t s : samples) {
        block.push_back(static_cast<std::uint8_t>(s >> 8));
        block.push_back(static_cast<std::uint8_t>(s));
    }
    return block;
}

std::vector<std::uint8_t> BuildEchoBlock(const CEchoBlockHeader& header, std::span<const std::uint8_t> samples)
{
    std::vector<std::uint8_t> block = StartEchoBlock(header, samples.size(), 1);
    if (block.empty())
        return block;
    // Single bytes have no order to fix, so they are appended as they are.
    block.insert(block.end(), samples.begin(), samples.end());
    return block;
}

} // namespace bvsounder
