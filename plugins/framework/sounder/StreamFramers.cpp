/*
 * Cuts the byte streams of a parametric sounder, a control server and a ping sonar into whole
 * messages, and turns those into depths and echo blocks. Append puts received bytes in a
 * CByteQueue; Next is then called until it returns false, and it looks for the start marker,
 * checks lengths and hands out one message. The spans in that message point into the queue. Its
 * bytes are noted in m_consume and dropped only by the following Next or Append, so a message must
 * be used before either call or Reset. Bytes that fit no frame are skipped up to the next marker.
 */
#include "framework/sounder/StreamFramers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bvsounder {

float LeF32(const std::uint8_t* p)
{
    const std::uint32_t bits = Le32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---------------------------------------------------------------------------------------------
// Byte queue

void CByteQueue::Append(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0)
        return;
    // Move what is left to the front once the consumed part outweighs it.
    if (m_begin > 0 && m_begin >= m_bytes.size() - m_begin) {
        // With 100 bytes stored and 50 consumed, the other 50 move down. A move never copies more
        // bytes than were consumed, which keeps the cost of many small appends low.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_begin));
        m_begin = 0;
    }
    m_bytes.insert(m_bytes.end(), data, data + size);
}

void CByteQueue::Drop(std::size_t count)
{
    // Only the start index advances, and no further than the end; the space is reclaimed when the
    // queue runs empty or in Append.
    m_begin += std::min(count, Size());
    if (m_begin == m_bytes.size()) {
        m_bytes.clear();
        m_begin = 0;
    }
}

void CByteQueue::Clear()
{
    m_bytes.clear();
    m_begin = 0;
}

std::size_t CByteQueue::Find(const char* text, std::size_t length, std::size_t from) const
{
    const std::size_t size = Size();
    // Size() as a result means not found. The order of the tests keeps size - from from wrapping
    // below zero.
    if (length == 0 || from >= size || size - from < length)
        return size;
    const std::uint8_t* begin = Data() + from;
    const std::uint8_t* end = Data() + size;
    const auto* needle = reinterpret_cast<const std::uint8_t*>(text);
    const std::uint8_t* found = std::search(begin, end, needle, needle + length);
    return found == end ? size : static_cast<std::size_t>(found - Data());
}

namespace {

// Drops what lies before 'at', keeping a tail that may hold the start of a marker.
std::uint64_t DropBefore(CByteQueue& queue, std::size_t at)
{
    queue.Drop(at);
    return at;
}

// Passes over bytes that cannot start a marker of the given length: everything but its last
// length - 1 bytes.
std::uint64_t DropAllButTail(CByteQueue& queue, std::size_t markerLength)
{
    // A marker may arrive split over two receipts. For one of 11 bytes, a queue of 100 drops 90
    // and keeps 10, which the next Append can complete.
    const std::size_t keep = markerLength - 1;
    if (queue.Size() <= keep)
        return 0;
    const std::size_t drop = queue.Size() - keep;
    queue.Drop(drop);
    return drop;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parametric sounder

InnomarHeader InnomarHeader::FromBytes(const std::uint8_t* h)
{
    // h must hold the complete header: the last field read reaches offset 366. The byte counts
    // come from the bits, so 1000 samples of 16 bits make 2000 bytes.
    InnomarHeader r;
    r.bitsPerSample = h[107];
    r.rangeStart = Le16(h + 242);
    r.rangeLength = Le16(h + 246);
    r.fullScale[0] = Le32(h + 251);
    r.fullScale[1] = Le32(h + 255);
    r.depthCm[0] = Le32(h + 267);
    r.depthCm[1] = Le32(h + 271);
    r.count[0] = Le32(h + 359);
    r.count[1] = Le32(h + 363);
    // In 64 bits: a large count must not wrap into a small byte count.
    for (int c = 0; c < 2; ++c)
        r.bytes[c] = static_cast<std::uint64_t>(r.bitsPerSample) * r.count[c] / 8;
    return r;
}

bool InnomarHeader::SamplesFollow() const
{
    // One channel with no bytes or too many means no samples are expected for either, and the ping
    // is the header alone.
    for (std::uint64_t b : bytes)
        if (b < 1 || b > kInnomarMaxChannelBytes)
            return false;
    return true;
}

void CInnomarFramer::Append(const std::uint8_t* data, std::size_t size, double time)
{
    m_queue.Drop(m_consume);
    m_consume = 0;
    m_queue.Append(data, size);
    m_lastTime = time;
}

void CInnomarFramer::Reset()
{
    m_queue.Clear();
    m_consume = 0;
    m_haveHeader = false;
}

bool CInnomarFramer::Next(InnomarPing& ping)
{
    m_queue.Drop(m_consume);
    m_consume = 0;
    // The parsed header is kept between calls, so a ping still waiting for samples is not searched
    // for again.
    if (!m_haveHeader) {
        const std::size_t at = m_queue.Find(kInnomarMarker, kInnomarMarkerLength);
        if (at == m_queue.Size()) {
            m_dropped += DropAllButTail(m_queue, kInnomarMarkerLength);
            return false;
        }
        m_dropped += DropBefore(m_queue, at);
        if (m_queue.Size() < kInnomarHeaderSize)
            return false;
        m_header = InnomarHeader::FromBytes(m_queue.Data());
        // Taken when the header is complete, so that samples arriving in later chunks do not shift
        // the ping's time.
        m_headerTime = m_lastTime;
        m_haveHeader = true;
    }
    const bool samples = m_header.SamplesFollow();
    const std::size_t total =
        kInnomarHeaderSize + (samples ? static_cast<std::size_t>(m_header.bytes[0] + m_header.bytes[1]) : 0);
    if (m_queue.Size() < total)
        return false;
    const std::uint8_t* h = m_queue.Data();
    ping.header = m_header;
    ping.time = m_headerTime;
    const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(h, 0, kInnomarHeaderSize));
    ping.text = std::span<const std::uint8_t>(h, zero ? static_cast<std::size_t>(zero - h) : kInnomarHeaderSize);
    if (samples) {
        const std::size_t b0 = static_cast<std::size_t>(m_header.bytes[0]);
        const std::size_t b1 = static_cast<std::size_t>(m_header.bytes[1]);
        ping.samples[0] = std::span<const std::uint8_t>(h + kInnomarHeaderSize, b0);
        ping.samples[1] = std::span<const std::uint8_t>(h + kInnomarHeaderSize + b0, b1);
    } else {
        ping.samples[0] = ping.samples[1] = {};
    }
    m_consume = total;
    m_haveHeader = false;
    return true;
}

FramedDepth InnomarDepths(const InnomarHeader& header, int lowChannel, int highChannel)
{
    FramedDepth d;
    // Channels count from 1 and depths are in centimetres: 1234 gives 12.34 metres. Both settings
    // may name the same channel, which then fills both depths.
    for (int c = 1; c <= 2; ++c) {
        const std::uint32_t cm = header.depthCm[c - 1];
        if (cm == kInnomarNoDepth)
            continue;
        if (lowChannel == c) {
            d.depthLo = cm / 100.0;
            d.flags |= 0x1;
        }
        if (highChannel == c) {
            d.depthHi = cm / 100.0;
            d.flags |= 0x2;
        }
    }
    return d;
}

std::vector<std::uint8_t> InnomarEchoBlock(const InnomarPing& ping, int channel, int highChannel)
{
    if (channel != 1 && channel != 2)
        return {};
    const InnomarHeader& h = ping.header;
    const std::span<const std::uint8_t> data = ping.samples[channel - 1];
    const std::uint32_t count = h.count[channel - 1];
    // Only 16-bit samples fill the block's words; other widths would not fit it or be misread.
    if (data.empty() || h.bitsPerSample != 16 || count == 0 || count > kMaxEchoSamples)
        return {};
    const std::size_t needed = static_cast<std::size_t>(count) * 2;
    if (data.size() < needed)
        return {};
    // Read as signed so that 0, 1 and values with the top bit set all fall back to 32768; a zero
    // would otherwise be divided by.
    const std::int32_t signedScale = static_cast<std::int32_t>(h.fullScale[channel - 1]);
    const float fullScale = signedScale <= 1 ? 32768.0f : static_cast<float>(h.fullScale[channel - 1]);

    std::vector<std::uint16_t> samples(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t word = Le16(data.data() + 2 * i);
        // This word becomes 0 instead of the strongest sample.
        if (word == 65535) {
            samples[i] = 0;
            continue;
        }
        // With a full scale of 32768, the word 16384 gives 32768. A word at or above full scale
        // would give 65536 or more, which does not fit 16 bits, so it is held at 65535.
        const float scaled = static_cast<float>(word) / fullScale * 65536.0f;
        samples[i] = scaled >= 65535.0f ? 65535 : static_cast<std::uint16_t>(scaled);
    }
    CEchoBlockHeader header;
    // The high channel is labelled '1' whatever its number on the device. The window's end is
    // start plus length: 10 and 50 give 10 to 60.
    header.Channel(channel == highChannel ? '1' : '2')
        .DepthUnit('M')
        .Depth(h.depthCm[channel - 1])
        .Window(h.rangeStart, static_cast<double>(h.rangeStart) + h.rangeLength);
    // 16 bits: two bytes per sample, as the builder sets them.
    return BuildEchoBlock(header, std::span<const std::uint16_t>(samples));
}

// ---------------------------------------------------------------------------------------------
// Control server

namespace {

constexpr char kHeaderStart[] = "HEADERSTART";
constexpr std::size_t kHeaderStartLength = 11;
constexpr char kHeaderEnd[] = "HEADEREND";
constexpr std::size_t kHeaderEndLength = 9;
// The layout is 4 bytes of total length, 11 of start marker, message type at 15, data type at 19,
// payload length at 23, payload at 27 and the 9 characters of the end marker after it.
constexpr std::size_t kServerTypeOffset = 15;
constexpr std::size_t kServerPayloadOffset = 27;

} // namespace

bool ParseServerMessage(std::span<const std::uint8_t> frame, ServerMessage& message)
{
    if (frame.size() < kServerFrameOverhead || frame.size() > kServerMaxMessage)
        return false;
    const std::uint8_t* p = frame.data();
    if (Le32(p) != frame.size() || std::memcmp(p + 4, kHeaderStart, kHeaderStartLength) != 0)
        return false;
    const std::int32_t payload = LeI32(p + 23);
    // A negative length is refused before the cast, which would make it huge. The length must also
    // agree with the total, so the end marker is looked for inside the frame.
    if (payload < 0 || static_cast<std::size_t>(payload) != frame.size() - kServerFrameOverhead)
        return false;
    if (std::memcmp(p + kServerPayloadOffset + static_cast<std::size_t>(payload), kHeaderEnd, kHeaderEndLength) != 0)
        return false;
    message.messageType = LeI32(p + kServerTypeOffset);
    message.dataType = LeI32(p + kServerTypeOffset + 4);
    message.bytes = frame;
    message.payload = frame.subspan(kServerPayloadOffset, static_cast<std::size_t>(payload));
    return true;
}

std::vector<std::uint8_t> BuildServerMessage(std::int32_t messageType, std::int32_t dataType,
                                             std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> m;
    m.reserve(kServerFrameOverhead + payload.size());
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The total counts itself and both markers: a payload of 4 bytes makes a message of 40.
    put32(static_cast<std::uint32_t>(payload.size() + kServerFrameOverhead));
    m.insert(m.end(), kHeaderStart, kHeaderStart + kHeaderStartLength);
    put32(static_cast<std::uint32_t>(messageType));
    put32(static_cast<std::uint32_t>(dataType));
    put32(static_cast<std::uint32_t>(payload.size()));
    m.insert(m.end(), payload.begin(), payload.end());
    m.insert(m.end(), kHeaderEnd, kHeaderEnd + kHeaderEndLength);
    return m;
}

void CServerFramer::Append(const std::uint8_t* data, std::size_t size)
{
    m_queue.Drop(m_consume);
    m_consume = 0;
    m_queue.Append(data, size);
}

void CServerFramer::Reset()
{
    m_queue.Clear();
    m_consume = 0;
}

bool CServerFramer::Next(ServerMessage& message)
{
    m_queue.Drop(m_consume);
    m_consume = 0;
    for (;;) {
        // A frame starts four bytes before its "HEADERSTART".
        const std::size_t marker = m_queue.Find(kHeaderStart, kHeaderStartLength, 4);
        if (marker == m_queue.Size()) {
            // 14 bytes stay: the four length bytes and all but the last character of a marker.
            m_dropped += DropAllButTail(m_queue, 4 + kHeaderStartLength);
            return false;
        }
        m_dropped += DropBefore(m_queue, marker - 4);
        const std::uint32_t length = Le32(m_queue.Data());
        if (length < kServerFrameOverhead || length > kServerMaxMessage) {
            // Not a frame this side can take: look for the next one.
            m_queue.Drop(1);
            ++m_dropped;
            continue;
        }
        if (m_queue.Size() < length)
            return false;
        if (!ParseServerMessage(std::span<const std::uint8_t>(m_queue.Data(), length), message)) {
            // Dropping one byte moves the refused marker to offset 3, in front of where the search
            // starts, so the loop goes on to a later marker.
            m_queue.Drop(1);
            ++m_dropped;
            continue;
        }
        m_consume = length;
        return true;
    }
}

bool ServerModuleStatus(const ServerMessage& message, std::int32_t& status)
{
    // 40 is the frame overhead plus a payload of 4 bytes. The message type is not looked at, so
    // the caller must know that this is a status message.
    if (message.bytes.size() < 40 || message.payload.size() < 4)
        return false;
    status = LeI32(message.payload.data());
    return true;
}

namespace {

// secondsAt, millisecondsAt and firstBlock count from the start of the message; countAt and the
// offsets after it count from the start of a channel block.
struct ServerLayout {
    std::size_t minimum;
    std::size_t secondsAt;
    std::size_t millisecondsAt;
    std::size_t firstBlock;
    std::size_t blockSize;
    std::size_t countAt;
    std::size_t rangeStartAt;
    std::size_t rangeEndAt;
    std::size_t depthAt;
    std::size_t samplesAt;
};

// Both layouts leave 3200 bytes behind samplesAt, room for 1600 samples: 3290 - 90 and 3316 - 116.
constexpr ServerLayout kLayoutD0{3418, 65, 69, 155, 3290, 86, 68, 72, 76, 90};
constexpr ServerLayout kLayoutE0{3448, 69, 73, 159, 3316, 34, 94, 98, 106, 116};

} // namespace

bool DecodeServerPing(const ServerMessage& message, ServerPing& ping)
{
    const std::span<const std::uint8_t> m = message.bytes;
    if (m.size() < kServerPayloadOffset + 6)
        return false;
    const std::uint8_t kind = m[kServerPayloadOffset];
    const ServerLayout* layout = kind == 0xD0 ? &kLayoutD0 : kind == 0xE0 ? &kLayoutE0 : nullptr;
    if (!layout || m.size() < layout->minimum)
        return false;
    const std::uint8_t* p = m.data();
    // Clears blocks left from an earlier ping, since the loop below leaves a block untouched when
    // it does not fit.
    ping = ServerPing{};
    ping.kind = Le16(p + 27);
    ping.channels = Le16(p + 29);
    ping.pingNumber = Le16(p + 31);
    ping.time = Le32(p + layout->secondsAt) + Le32(p + layout->millisecondsAt) / 1000.0;
    // The device's channel count is capped by the size of the array. Block 1 of the 0xD0 layout
    // starts at 155 + 3290 = 3445; a block that runs past the end of the message stays unused.
    for (std::size_t i = 0; i < ping.blocks.size() && i < ping.channels; ++i) {
        const std::size_t at = layout->firstBlock + layout->blockSize * i;
        if (at + layout->blockSize > m.size())
            continue;
        const std::uint8_t* b = p + at;
        const std::uint16_t count = Le16(b + layout->countAt);
        // The block has room for so many samples; a count beyond it makes the block unusable.
        if (count > kServerSampleRoom || layout->samplesAt + 2u * count > layout->blockSize)
            continue;
        ServerChannelBlock& block = ping.blocks[i];
        block.used = true;
        block.rangeStart = LeF32(b + layout->rangeStartAt);
        block.rangeEnd = LeF32(b + layout->rangeEndAt);
        block.depth = LeF32(b + layout->depthAt);
        block.count = count;
        block.samples = b + layout->samplesAt;
    }
    return true;
}

FramedDepth ServerPingDepths(const ServerPing& ping)
{
    FramedDepth d;
    // The first block is the high frequency and the second the low; a depth that is not finite
    // sets no flag.
    if (ping.channels >= 1 && ping.blocks[0].used && std::isfinite(ping.blocks[0].depth)) {
        d.depthHi = ping.blocks[0].depth;
        d.flags |= 0x2;
    }
    if (ping.channels >= 2 && ping.blocks[1].used && std::isfinite(ping.blocks[1].depth)) {
        d.depthLo = ping.blocks[1].depth;
        d.flags |= 0x1;
    }
    return d;
}

std::vector<std::uint8_t> ServerEchoBlock(const ServerPing& ping, std::size_t index)
{
    if (index >= ping.blocks.size())
        return {};
    const ServerChannelBlock& b = ping.blocks[index];
    if (!b.used || b.count == 0 || !b.samples)
        return {};
    std::vector<std::uint16_t> samples(b.count);
    for (std::size_t i = 0; i < b.count; ++i) {
        // Samples are signed; doubling stretches 0 to 32767 over the 16-bit range, so 32767
        // becomes 65534.
        const auto s = static_cast<std::int16_t>(Le16(b.samples + 2 * i));
        samples[i] = static_cast<std::uint16_t>(2 * s);
    }
    // Depth in centimetres, held within the field (a negative or missing depth is 0).
    const double cm = static_cast<double>(b.depth) * 100.0;
    // The cast needs a value in range: 12.5 metres give 1250, and a result larger than the field
    // holds is capped at its maximum.
    const std::uint32_t depth =
        std::isfinite(cm) && cm > 0.0 ? static_cast<std::uint32_t>(std::min(cm, 4294967295.0)) : 0u;
    CEchoBlockHeader header;
    header.Tag("#KEB")
        .Separator(',')
        .Channel(static_cast<char>('1' + index))
        .DepthUnit('M')
        .Depth(depth)
        // The window as the server gives it: its length below its end.
        .Window(b.rangeStart, b.rangeEnd, binrecord::WindowStartForm::BelowEnd);
    return BuildEchoBlock(header, std::span<const std::uint16_t>(samples));
}

// ---------------------------------------------------------------------------------------------
// Ping sonar

std::uint16_t PingChecksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

std::vector<std::uint8_t> BuildPingFrame(std::uint16_t id, std::span<const std::uint8_t> payload)
{
    if (payload.size() > kPingMaxPayload)
        return {};
    std::vector<std::uint8_t> f;
    f.reserve(payload.size() + kPingFrameOverhead);
    const auto n = static_cast<std::uint16_t>(payload.size());
    // Eight header bytes: "BR", the payload length and the id, each low byte first, and two zero
    // bytes.
    f.insert(f.end(), {0x42, 0x52, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 0, 0});
    f.insert(f.end(), payload.begin(), payload.end());
    // Computed before its own two bytes are added, as it covers header and payload only.
    const std::uint16_t sum = PingChecksum(f);
    f.push_back(static_cast<std::uint8_t>(sum));
    f.push_back(static_cast<std::uint8_t>(sum >> 8));
    return f;
}

std::array<std::uint8_t, 12> BuildPingRequest(std::uint16_t id, std::uint16_t value)
{
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    const std::vector<std::uint8_t> f = BuildPingFrame(id, payload);
    std::array<std::uint8_t, 12> r{};
    // A two-byte payload makes 8 + 2 + 2 = 12 bytes, exactly the array's size.
    std::copy(f.begin(), f.end(), r.begin());
    return r;
}

void CPingFramer::Append(const std::uint8_t* data, std::size_t size)
{
    m_queue.Drop(m_consume);
    m_consume = 0;
    m_queue.Append(data, size);
}

void CPingFramer::Reset()
{
    m_queue.Clear();
    m_consume = 0;
}

bool CPingFramer::Next(PingFrame& frame)
{
    m_queue.Drop(m_consume);
    m_consume = 0;
    for (;;) {
        const std::size_t start = m_queue.Find("BR", 2);
        if (start == m_queue.Size()) {
            // One byte stays, as it may be the 'B' of a marker whose 'R' is still to come.
            DropAllButTail(m_queue, 2);
            return false;
        }
        m_queue.Drop(start);
        if (m_queue.Size() < 8)
            return false;
        const std::uint8_t* p = m_queue.Data();
        const std::size_t n = Le16(p + 2);
        // A false "BR" in the data can carry any length, so this is tested before waiting for the
        // rest.
        if (n > kPingMaxPayload) {
            m_queue.Drop(1);
            ++m_rejected;
            continue;
        }
        const std::size_t length = n + kPingFrameOverhead;
        if (m_queue.Size() < length)
            return false;
        if (PingChecksum(std::span<const std::uint8_t>(p, length - 2)) != Le16(p + length - 2)) {
            // Only one byte goes, so a real frame that begins inside the refused stretch is still
            // found. m_rejected counts refused starts, not bytes.
            m_queue.Drop(1);
            ++m_rejected;
            continue;
        }
        frame.id = Le16(p + 4);
        frame.bytes = std::span<const std::uint8_t>(p, length);
        frame.payload = std::span<const std::uint8_t>(p + 8, n);
        m_consume = length;
        return true;
    }
}

bool PingDistance(const PingFrame& frame, std::uint32_t& millimetres, unsigned& confidence)
{
    const std::span<const std::uint8_t> p = frame.payload;
    switch (frame.id) {
    case kPingDistanceSimple:
        // This message has a one-byte confidence behind the four distance bytes; the two below
        // have a two-byte one, hence 5 and 6.
        if (p.size() < 5)
            return false;
        millimetres = Le32(p.data());
        confidence = p[4];
        return true;
    case kPingDistance:
    case kPingProfile:
        if (p.size() < 6)
            return false;
        millimetres = Le32(p.data());
        confidence = Le16(p.data() + 4);
        return true;
    default:
        // Other ids give no distance here; as with a payload that is too short, the outputs stay
        // as they were.
        return false;
    }
}

} // namespace bvsounder
