/*
 * Unpacks the binary datagrams of three sounder families into plain structs, testing lengths
 * before offsets are read. ClassifyKongsberg sorts the UDP sounder's datagrams for the depth
 * decoder or the block splitter, whose blocks CKongsbergEchoScale turns into echo-sample blocks.
 * The imaging and ODOM decoders share EchoBlockFits as the gate in front of their depth and
 * samples. The scale is the one piece of state: its level range and ping number carry over, so a
 * block's output depends on the blocks built before it.
 */
#include "framework/sounder/SounderDatagrams.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace bvsounder {

namespace {

std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float LeFloat(const std::uint8_t* p)
{
    const std::uint32_t bits = Le32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t Be32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

std::uint16_t Be16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// A value truncated towards zero into [0, limit]; not-a-number gives 0.
std::uint32_t TruncatedInto(double value, std::uint32_t limit)
{
    if (!(value > 0.0))
        return 0;
    if (value >= static_cast<double>(limit))
        return limit;
    return static_cast<std::uint32_t>(value);
}

bool IsBlank(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

// ---- UDP sounder ------------------------------------------------------------------------------

KongsbergKind ClassifyKongsberg(Bytes d)
{
    if (d.size() < 3)
        return KongsbergKind::None;
    if (d[0] == 'D' && d[2] == ',')
        return KongsbergKind::Depth;
    if (d[0] == '$')
        return KongsbergKind::Nmea;
    // No test for 'Q' here: a stray datagram such as "abc" also lands in this kind, and
    // SplitKongsbergSamples then returns no blocks for it.
    return KongsbergKind::Samples;
}

std::optional<KongsbergDepth> DecodeKongsbergDepth(Bytes d)
{
    if (ClassifyKongsberg(d) != KongsbergKind::Depth || d.size() < kKongsbergDepthSize)
        return std::nullopt;
    KongsbergDepth depth;
    depth.channel = static_cast<int>(d[1]) - '0';
    depth.depth = static_cast<double>(LeFloat(d.data() + 12));
    return depth;
}

KongsbergSamples SplitKongsbergSamples(Bytes d)
{
    KongsbergSamples result;
    std::size_t offset = 0;
    for (int index = 0; index < 2; ++index) {
        if (index == 1) {
            // A second block only when the datagram is exactly two blocks of the first length.
            if (result.blocks.empty() || d.size() != 2 * result.blocks.front().length)
                break;
            offset = result.blocks.front().length;
        }
        if (d.size() - offset < kKongsbergBlockHeader)
            break;
        const std::uint8_t* p = d.data() + offset;
        if (p[0] != 'Q' || p[2] != ',')
            break;
        const std::int64_t n = static_cast<std::int32_t>(Le32(p + 28));
        const std::int64_t m = static_cast<std::int32_t>(Le32(p + 40));
        if (n < 0 || m < 0) {
            result.lied = true;
            break;
        }
        // The counts are 32-bit values held in 64 bits, so this sum cannot overflow. With N = 200
        // and M = 100 the block takes 44 + 600 = 644 bytes, and a second one is looked for only in
        // a datagram of 1288.
        const std::int64_t length = static_cast<std::int64_t>(kKongsbergBlockHeader) + 2 * (n + m);
        if (length > static_cast<std::int64_t>(d.size() - offset)) {
            result.lied = true;
            break;
        }
        // A block over the maximum that really is in the datagram ends the scan without setting
        // lied. N + M may reach 700, as 44 + 1400 = 1444.
        if (length > static_cast<std::int64_t>(kKongsbergBlockMax))
            break;
        KongsbergBlock block;
        block.channel = static_cast<char>(p[1]);
        block.depth = LeFloat(p + 16);
        block.range = LeFloat(p + 24);
        block.length = static_cast<std::size_t>(length);
        // A view into the caller's datagram, not a copy: the block is usable only as long as those
        // bytes live. The M part counts towards the length but is not exposed.
        block.samples = d.subspan(offset + kKongsbergBlockHeader, static_cast<std::size_t>(2 * n));
        result.blocks.push_back(block);
    }
    return result;
}

std::vector<std::uint8_t> CKongsbergEchoScale::Build(const KongsbergBlock& block, int lowChannel, int highChannel)
{
    const int channel = static_cast<int>(static_cast<unsigned char>(block.channel)) - '0';
    CEchoBlockHeader header;
    header.Channel(channel == lowChannel && channel != highChannel ? '2' : '1');
    header.DepthUnit('M');
    for (std::size_t i = 0; i < 4; ++i)
        header.Byte(8 + i, static_cast<std::uint8_t>(ping >> (8 * i)));
    ++ping;
    header.Depth(TruncatedInto(static_cast<double>(block.depth) * 100.0, std::numeric_limits<std::uint32_t>::max()));
    header.Window(0.0, static_cast<double>(block.range));

    const std::size_t count = block.samples.size() / 2;
    std::vector<std::uint16_t> out(count, 0);
    // 256 sample units make 10 * log10(2), about 3.01, so accepted samples lie within about 176.4
    // of zero. That is inside the starting values 500 and -500, so the first accepted sample sets
    // both ends of the range.
    static const float kStep = 10.0f * std::log10(2.0f) * 0.00390625f;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t s = static_cast<std::int16_t>(block.samples[2 * i] | block.samples[2 * i + 1] << 8);
        // No echo level: the slot stays 0, and the samples after it keep their ranges.
        if (s == 0 || s >= 15000 || s <= -15000)
            continue;
        const float p = static_cast<float>(s) * kStep;
        maximum = std::max(maximum, p);
        minimum = std::min(minimum, p);
        // While only one level has been seen the range is empty and the division is skipped,
        // leaving 0. Samples 256, 512, 384 on a new scale give 0, about 65535 and about 32767;
        // slots already written are not rescaled when the range widens.
        if (maximum > minimum)
            out[i] = static_cast<std::uint16_t>(
                TruncatedInto(65535.0 / static_cast<double>(maximum - minimum) * static_cast<double>(p - minimum), 0xFFFF));
    }
    return BuildEchoBlock(header, std::span<const std::uint16_t>(out));
}

// ---- Ready echo-sample headers -------------------------------------------------------------

bool EchoBlockFits(Bytes b)
{
    if (b.size() < kEchoHeaderSize)
        return false;
    const std::size_t count = Be16(b.data() + echo::kSampleCount);
    const std::size_t bytesPerSample = Be16(b.data() + echo::kBytesPerSample);
    // Two 16-bit factors give at most 4294836225, which fits even a 32-bit size_t, and the size
    // test above keeps the subtraction from wrapping. 1000 samples of 2 bytes need 2000 bytes
    // behind the header.
    return count <= kMaxEchoSamples && count * bytesPerSample <= b.size() - kEchoHeaderSize;
}

// ---- Imaging sounder ---------------------------------------------------------------------------

CeeDatagram DecodeCeeSounder(Bytes d)
{
    CeeDatagram result;
    if (d.size() < kCeeDatagramMin || d.size() > kCeeDatagramMax || std::memcmp(d.data(), "#CEE", 4) != 0)
        return result;
    result.header = true;
    if (d.size() < kEchoHeaderSize)
        return result;
    if (!EchoBlockFits(d)) {
        result.lied = true;
        return result;
    }
    CeeSounding s;
    s.channel = static_cast<int>(d[5]) - '0';
    // Tenths of a foot or centimetres: a raw 100 is 10 ft = 3.048 m with unit 'F' and 1 m
    // otherwise.
    s.depth = Be32(d.data() + 18) * (d[7] == 'F' ? 0.03048 : 0.01);
    s.timeOfDayMs = Be32(d.data() + 14);
    // Heave, roll and pitch are signed hundredths: 0xFF9C is -100 and gives -1.0. With another
    // flag value they stay 0 and motion stays false.
    if (Be16(d.data() + 38) == 4) {
        s.motion = true;
        s.heave = static_cast<std::int16_t>(Be16(d.data() + 40)) / 100.0;
        s.roll = static_cast<std::int16_t>(Be16(d.data() + 42)) / 100.0;
        s.pitch = static_cast<std::int16_t>(Be16(d.data() + 44)) / 100.0;
    }
    result.sounding = s;
    return result;
}

std::optional<CeeNavigation> DecodeCeeNavigation(Bytes d)
{
    std::size_t end = 0;
    while (end < d.size() && d[end] != 0)
        ++end;
    std::size_t i = 0;
    if (end < 3 || std::memcmp(d.data(), "POS", 3) != 0)
        return std::nullopt;
    i = 3;
    while (i < end && IsBlank(d[i]))
        ++i;
    std::uint64_t ms = 0;
    const std::size_t digits = i;
    while (i < end && d[i] >= '0' && d[i] <= '9') {
        ms = ms * 10 + (d[i] - '0');
        // Tested after each digit, so the 64-bit sum cannot wrap however many digits follow:
        // 4294967295 passes, 4294967296 is refused.
        if (ms > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        ++i;
    }
    if (i == digits)
        return std::nullopt;
    while (i < end && IsBlank(d[i]))
        ++i;
    // The blanks before the word may be missing: "POS5$X" gives 5 and "$X". Text after the first
    // word is ignored.
    const std::size_t word = i;
    while (i < end && !IsBlank(d[i]))
        ++i;
    if (i == word)
        return std::nullopt;
    CeeNavigation nav;
    nav.timeOfDayMs = static_cast<std::uint32_t>(ms);
    nav.sentence.assign(reinterpret_cast<const char*>(d.data() + word), i - word);
    return nav;
}

// ---- ODOM Ethernet --------------------------------------------------------------------------

OdomDatagram DecodeOdomEthernet(Bytes d)
{
    OdomDatagram result;
    if (d.size() < 8 || d.size() > kOdomDatagramMax)
        return result;
    static const char* const kKinds[] = {"#MK3", "#CV1", "#CV2", "#CV3", "#CVM", "#ECV"};
    bool known = false;
    for (const char* kind : kKinds)
        known = known || std::memcmp(d.data(), kind, 4) == 0;
    if (!known)
        return result;
    result.header = true;
    std::size_t textEnd = 0;
    while (textEnd < 8 && d[textEnd] != 0)
        ++textEnd;
    result.headerText.assign(reinterpret_cast<const char*>(d.data()), textEnd);
    result.channel = static_cast<char>(d[5]);
    if (result.channel >= '1' && result.channel <= '3') {
        if (d.size() < kOdomChannelMin)
            return result;
        std::vector<std::uint8_t> echo;
        echo.reserve(d.size() + 4);
        // Four zero bytes go in at offset 46 and move the rest to 50, so a 54-byte datagram
        // becomes a 58-byte block. The check runs on this widened copy, which is also what is
        // handed out.
        echo.insert(echo.end(), d.begin(), d.begin() + 46);
        echo.insert(echo.end(), 4, 0);
        echo.insert(echo.end(), d.begin() + 46, d.end());
        if (!EchoBlockFits(echo)) {
            result.lied = true;
            return result;
        }
        const char unit = static_cast<char>(d[7]);
        // Offset 18 lies before the inserted bytes, so it is the same in the datagram and the
        // copy. Depth and echo are both set after the check, so neither appears without the other.
        result.depth = Be32(d.data() + 18) * (unit == 'F' || unit == 'f' ? 0.03048 : 0.01);
        result.echo = std::move(echo);
    } else if (result.channel == 'N' && d.size() > 18) {
        std::size_t end = 18;
        while (end < d.size() && d[end] != 0)
            ++end;
        result.sentence = std::string(reinterpret_cast<const char*>(d.data() + 18), end - 18);
    }
    return result;
}

} // namespace bvsounder
