// The framers of the binary sounder streams: frames come out the same whatever the pieces the
// link delivers them in (whole, one byte at a time, several in one piece); broken frames are
// dropped alone; lengths beyond the frame or the buffer are refused; field decoding and the echo
// blocks as the host's reader sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "echogram/EchoBin.h"
#include "framework/sounder/StreamFramers.h"

using namespace bvsounder;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, so 1300 (0x0514) becomes 14 05. The buffer is indexed and does not
// grow: it must already reach at + 2 bytes.
void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Copies the float's bit pattern unchanged and stores it low byte first: 1.0f is 0x3F800000 and
// becomes 00 00 80 3F.
void PutF32(Bytes& b, std::size_t at, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The stream in pieces: whole, one byte each, and random cuts.
std::vector<std::vector<Bytes>> Splits(const Bytes& stream)
{
    std::vector<std::vector<Bytes>> splits;
    splits.push_back({stream});
    std::vector<Bytes> single;
    for (std::uint8_t b : stream)
        single.push_back({b});
    splits.push_back(single);
    // The fixed seed gives the same cuts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<Bytes> cuts;
    for (std::size_t at = 0; at < stream.size();) {
        // A piece has 1 to 700 bytes. The 1 keeps the loop moving, and the minimum keeps the last
        // piece inside the stream.
        const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + random() % 700);
        cuts.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    splits.push_back(cuts);
    return splits;
}

// ---------------------------------------------------------------------------------------------
// Ping sonar

Bytes PingFrameOf(std::uint16_t id, const Bytes& payload)
{
    return BuildPingFrame(id, payload);
}
// The payload is five bytes: the distance in four, low byte first, then the confidence in one.
Bytes Distance1211(std::uint32_t mm, std::uint8_t confidence)
{
    Bytes p(5);
    Put32(p, 0, mm);
    p[4] = confidence;
    return PingFrameOf(kPingDistanceSimple, p);
}

// One framer takes all the pieces, so a frame begun in one piece can end in a later one.
std::vector<Bytes> PingFrames(const std::vector<Bytes>& pieces)
{
    CPingFramer framer;
    std::vector<Bytes> frames;
    for (const Bytes& piece : pieces) {
        framer.Append(piece.data(), piece.size());
        PingFrame f;
        // One piece may complete several frames or none, so the framer is drained after each
        // append. The bytes are copied out, which lets the whole list be compared at the end.
        while (framer.Next(f))
            frames.emplace_back(f.bytes.begin(), f.bytes.end());
    }
    return frames;
}

} // namespace

TEST(PingFramer, FramesComeOutWholeWhateverThePiecesAndBrokenOnesAloneAreDropped)
{
    const Bytes good1 = Distance1211(12345, 100);
    const Bytes good2 = PingFrameOf(kPingDistance, Bytes(24, 3));
    Bytes badSum = Distance1211(999, 50);
    // The last byte is the high half of the checksum, so this flip moves the stored sum by 256 and
    // leaves the payload intact.
    badSum.back() ^= 0x01;
    // A bad frame whose length field claims more than it has: the good frame behind it is
    // still found once the claimed length fails its checksum.
    Bytes badLength = Distance1211(777, 50);
    // The payload really has 5 bytes and the frame 15. With 40 claimed, the frame seems to take 8
    // + 40 + 2 = 50 bytes, which covers all of good1 (15 bytes) and the first 20 of good2. Both
    // come out only if the search resumes inside those 50 bytes instead of after them.
    Put16(badLength, 2, 40);
    Bytes tooLong = {0x42, 0x52, 0xF7, 0x7F, 0xBB, 0x04, 0, 0};   // payload 32759: beyond the buffer
    const Bytes empty = PingFrameOf(6, {});                            // payload length 0: 10 bytes

    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    } cases[] = {
        {"two frames", Cat({good1, good2}), {good1, good2}},
        {"noise, a B without R, a doubled B", Cat({{'x', 'y', 'B', 'x'}, {'B'}, good1}), {good1}},
        {"bad checksum then good", Cat({badSum, good1}), {good1}},
        {"bad length then good", Cat({badLength, good1, good2, Bytes(30, 0)}), {good1, good2}},
        {"payload beyond the buffer", Cat({tooLong, good2}), {good2}},
        {"empty payload", Cat({empty, good1}), {empty, good1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& pieces : Splits(c.stream))
            EXPECT_EQ(PingFrames(pieces), c.frames);
    }
    EXPECT_EQ(empty.size(), 10u);
}

TEST(PingFramer, DistancesOfTheDistanceAndProfileMessages)
{
    struct Case {
        std::uint16_t id;
        Bytes payload;
        bool decoded;
        std::uint32_t mm;
        unsigned confidence;
    };
    Bytes d1212(24, 0), p1300(30, 0), big(5, 0), shortPayload(4, 0);
    Put32(d1212, 0, 5000);
    // 0x0102 needs both bytes of the confidence field: a reader that took only one would give 2
    // and not 258.
    Put16(d1212, 4, 0x0102);
    Put32(p1300, 0, 700);
    Put16(p1300, 4, 99);
    Put32(big, 0, 3000000000u);
    big[4] = 1;
    // The five bytes of big are enough for the simple message, with its one-byte confidence, but
    // not for kPingDistance, whose confidence takes bytes 4 and 5. Id 1100 is refused although its
    // payload would decode under kPingDistance.
    const Case cases[] = {
        {kPingDistance, d1212, true, 5000, 0x0102},
        {kPingProfile, p1300, true, 700, 99},
        {kPingDistanceSimple, big, true, 3000000000u, 1},   // unsigned: 3000 km, never negative
        {kPingDistanceSimple, shortPayload, false, 0, 0},   // fields beyond the payload
        {kPingDistance, big, false, 0, 0},
        {1100, d1212, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Bytes frame = PingFrameOf(c.id, c.payload);
        CPingFramer framer;
        framer.Append(frame.data(), frame.size());
        PingFrame f;
        // Framing succeeds for every case, also for those not decoded: a refusal has to come from
        // PingDistance and not from the framer.
        ASSERT_TRUE(framer.Next(f));
        std::uint32_t mm = 0;
        unsigned confidence = 0;
        ASSERT_EQ(PingDistance(f, mm, confidence), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(mm, c.mm);
            EXPECT_EQ(confidence, c.confidence);
        }
    }
    // The request: 12 bytes, the streamed message's id as payload, byte-sum checksum.
    const auto request = BuildPingRequest(kPingContinuousStart, kPingProfile);
    // Low byte first, 78 05 is the message id 1400 and 14 05 the streamed id 1300. The checksum is
    // left out here and checked below.
    const Bytes expected = {0x42, 0x52, 2, 0, 0x78, 0x05, 0, 0, 0x14, 0x05};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), request.begin()));
    // The ten bytes add up to 300 (0x012C), so the request ends in 2C 01.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 10; ++i)
        sum += request[i];
    EXPECT_EQ(request[10] | (request[11] << 8), static_cast<int>(sum & 0xFFFF));
}

// ---------------------------------------------------------------------------------------------
// Control server

namespace {

Bytes ServerFrame(std::int32_t type, std::int32_t dataType, const Bytes& payload)
{
    return BuildServerMessage(type, dataType, payload);
}

// A shared ping record of kind 0xD0 with the channel blocks given (depth, samples).
struct BlockSpec {
    float depth;
    std::vector<std::int16_t> samples;
};
// Builds a message of exactly the given length, which must be at least 36: 27 bytes before the
// payload and 9 after it. The channel count is written as given, independent of the number of
// blocks, so a test can make the two disagree.
Bytes PingRecordD0(std::uint16_t channels, const std::vector<BlockSpec>& blocks, std::size_t length)
{
    Bytes m(length, 0);
    // A message with a zero payload of the right size supplies a head and tail whose length fields
    // fit; only those two parts are copied.
    const Bytes head = ServerFrame(2, 14, Bytes(length - 36, 0));
    std::copy(head.begin(), head.begin() + 27, m.begin());
    std::copy(head.end() - 9, head.end(), m.end() - 9);
    Put16(m, 27, 0xD0);
    Put16(m, 29, channels);
    Put16(m, 31, 77);
    // Whole seconds here and milliseconds in the next field: together they decode to
    // 1700000000.25.
    Put32(m, 65, 1700000000u);
    Put32(m, 69, 250);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t at = 155 + 3290 * i;
        // A block must end before the 9-byte tail. A length of 3454 holds exactly one, since 155 +
        // 3290 = 3445 = 3454 - 9; with 3420 none is written and the area stays zero.
        if (at + 3290 > length - 9)
            break;
        PutF32(m, at + 68, 1.0f);
        PutF32(m, at + 72, 41.5f);
        PutF32(m, at + 76, blocks[i].depth);
        // The count is written as given even above 1600, while the loop below stores no more than
        // 1600 samples, since 90 + 2 × 1600 = 3290 fills the block. That is how the case with 1601
        // samples gets a count its block cannot hold.
        Put16(m, at + 86, static_cast<std::uint16_t>(blocks[i].samples.size()));
        for (std::size_t s = 0; s < blocks[i].samples.size() && s < 1600; ++s)
            Put16(m, at + 90 + 2 * s, static_cast<std::uint16_t>(blocks[i].samples[s]));
    }
    return m;
}

std::vector<Bytes> ServerFrames(const std::vector<Bytes>& pieces)
{
    CServerFramer framer;
    std::vector<Bytes> frames;
    for (const Bytes& piece : pieces) {
        framer.Append(piece.data(), piece.size());
        ServerMessage m;
        while (framer.Next(m))
            frames.emplace_back(m.bytes.begin(), m.bytes.end());
    }
    return frames;
}

} // namespace

TEST(ServerFramer, MessagesComeOutWholeAndInconsistentOnesAreSkipped)
{
    const Bytes status = ServerFrame(2, 2, {1, 0, 0, 0});
    const Bytes list = ServerFrame(2, 3, Bytes(300, 0x41));
    const Bytes ping = PingRecordD0(2, {{12.5f, {1000}}, {30.25f, {-1, 5}}}, 155 + 2 * 3290 + 9);
    Bytes badEnd = ServerFrame(2, 3, Bytes(20, 1));
    // Spoils only the last byte of the end marker; the length fields still agree with the message.
    badEnd[badEnd.size() - 1] = 'X';
    Bytes badPayloadLength = ServerFrame(2, 3, Bytes(20, 1));
    // The payload length at offset 23 now says 19 for a payload of 20, while the message length at
    // offset 0 is unchanged, so the two contradict each other.
    Put32(badPayloadLength, 23, 19);
    Bytes overLong = ServerFrame(2, 3, Bytes(10, 0));
    Put32(overLong, 0, 40000);
    Bytes tooShort = ServerFrame(2, 3, {});
    // 20 is less than the 36 bytes that a message with an empty payload takes.
    Put32(tooShort, 0, 20);

    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    } cases[] = {
        {"three messages", Cat({status, list, ping}), {status, list, ping}},
        {"noise before and between", Cat({Bytes(17, 'H'), status, {'E', 'A'}, ping}), {status, ping}},
        {"wrong end marker", Cat({badEnd, status}), {status}},
        {"payload length disagrees", Cat({badPayloadLength, list}), {list}},
        {"length beyond the buffer", Cat({overLong, status}), {status}},
        {"length below the frame", Cat({tooShort, status}), {status}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& pieces : Splits(c.stream))
            EXPECT_EQ(ServerFrames(pieces), c.frames);
    }
}

TEST(ServerFramer, SharedPingRecordsToDepthsAndEchoBlocks)
{
    // Two blocks inside the message: both echo blocks, the high and the low depth.
    const Bytes two = PingRecordD0(2, {{12.5f, {1000, -1, 0}}, {30.25f, {7}}}, 155 + 2 * 3290 + 9);
    ServerMessage m;
    ASSERT_TRUE(ParseServerMessage(two, m));
    ServerPing ping;
    ASSERT_TRUE(DecodeServerPing(m, ping));
    EXPECT_EQ(ping.pingNumber, 77);
    EXPECT_DOUBLE_EQ(ping.time, 1700000000.25);
    const FramedDepth d = ServerPingDepths(ping);
    // Bit 1 marks the low depth and bit 2 the high one, so 3 means both are present.
    EXPECT_EQ(d.flags, 3u);
    EXPECT_DOUBLE_EQ(d.depthHi, 12.5);
    EXPECT_DOUBLE_EQ(d.depthLo, 30.25);

    const Bytes block = ServerEchoBlock(ping, 0);
    // A header of 58 bytes, then three samples of two bytes each.
    ASSERT_EQ(block.size(), 58u + 6u);
    const CEchoHeader h = CEchoHeader::FromBytes(block.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), 5), "#KEB,");
    EXPECT_EQ(h.channel, '1');
    EXPECT_EQ(h.depthUnit, 'M');
    EXPECT_EQ(h.depth, 1250u);
    // The window 1.0 .. 41.5 m to the centimetre: its end has a fraction that whole metres lose.
    EXPECT_EQ(h.rangeUnit, 'C');
    EXPECT_EQ(h.rangeStart, 100);
    EXPECT_EQ(h.rangeSpan, 0);
    EXPECT_EQ(h.rangeEnd, 4150);
    EXPECT_EQ(h.sampleCount, 3);
    EXPECT_EQ(h.bytesPerSample, 2);
    // 1000 → 2000 (07 D0); -1 → 0xFFFE.
    EXPECT_EQ(block[58], 0x07);
    // The echo block holds its samples high byte first, the reverse of the order in the ping
    // record.
    EXPECT_EQ(block[59], 0xD0);
    EXPECT_EQ(block[60], 0xFF);
    EXPECT_EQ(block[61], 0xFE);
    EXPECT_EQ(ServerEchoBlock(ping, 1)[5], '2');

    struct Case {
        const char* name;
        Bytes message;
        bool decoded;
        unsigned flags;
        int blocks;
    } cases[] = {
        {"one channel: the high depth only", PingRecordD0(1, {{4.0f, {1}}, {5.0f, {1}}}, 155 + 2 * 3290 + 9), true, 2, 1},
        {"3420 bytes: no whole block", PingRecordD0(2, {{4.0f, {1}}}, 3420), true, 0, 0},
        {"below the minimum length", PingRecordD0(1, {}, 3417), false, 0, 0},
        {"more samples than the block holds", PingRecordD0(1, {{4.0f, std::vector<std::int16_t>(1601, 1)}}, 3454), true, 0, 0},
        {"no depth, no samples", PingRecordD0(1, {{NAN, {}}}, 3454), true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each message is well formed as a server message, even the one of 3417 bytes; it is the
        // ping decoding that refuses that one.
        ASSERT_TRUE(ParseServerMessage(c.message, m));
        ServerPing p;
        ASSERT_EQ(DecodeServerPing(m, p), c.decoded);
        if (!c.decoded)
            continue;
        EXPECT_EQ(ServerPingDepths(p).flags, c.flags);
        int blocks = 0;
        // Asks for more blocks than any case holds, so indexes past the end must give an empty
        // block. In the first case a second block lies in the bytes, but the channel count of 1
        // must keep it out.
        for (std::size_t i = 0; i < 4; ++i)
            blocks += ServerEchoBlock(p, i).empty() ? 0 : 1;
        EXPECT_EQ(blocks, c.blocks);
    }
}

// ---------------------------------------------------------------------------------------------
// Parametric sounder

namespace {

// A 512-byte header, zero but for the marker and the fields set here. Depths are in centimetres;
// n1 and n2 count samples, not bytes, and the caller appends the sample bytes itself.
Bytes InnomarHeaderBytes(std::uint32_t depth1, std::uint32_t depth2, std::uint8_t bits, std::uint32_t n1,
                         std::uint32_t n2, std::uint32_t fullScale = 32768)
{
    Bytes h(512, 0);
    std::memcpy(h.data(), kInnomarMarker, kInnomarMarkerLength);
    h[107] = bits;
    Put16(h, 242, 5);
    Put16(h, 246, 40);
    Put32(h, 251, fullScale);
    Put32(h, 255, 0);   // 1 or less: 32768
    Put32(h, 267, depth1);
    Put32(h, 271, depth2);
    Put32(h, 359, n1);
    Put32(h, 363, n2);
    return h;
}

Bytes Words(std::initializer_list<std::uint16_t> words)
{
    Bytes b;
    for (std::uint16_t w : words) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

// What the tests compare of a ping: the sizes of its two sample runs stand in for the samples.
struct InnomarOut {
    InnomarHeader header;
    std::size_t bytes1, bytes2;
    double time;
};

std::vector<InnomarOut> InnomarPings(const std::vector<Bytes>& pieces)
{
    CInnomarFramer framer;
    std::vector<InnomarOut> out;
    double t = 0;
    for (const Bytes& piece : pieces) {
        // The time is the number of the piece, counted from 1, so a ping's time tells which piece
        // it was taken from.
        framer.Append(piece.data(), piece.size(), ++t);
        InnomarPing p;
        while (framer.Next(p))
            out.push_back({p.header, p.samples[0].size(), p.samples[1].size(), p.time});
    }
    return out;
}

} // namespace

TEST(InnomarFramer, PingsByTheirHeaderAndSampleCounts)
{
    // B = 16, N1 = 4000, N2 = 100: 8000 and 200 sample bytes belong to the ping.
    const Bytes full = Cat({InnomarHeaderBytes(1234, kInnomarNoDepth, 16, 4000, 100), Bytes(8200, 0x11)});
    // N1 = 4097 (8194 bytes): the ping ends after its header.
    const Bytes headerOnly = InnomarHeaderBytes(kInnomarNoDepth, kInnomarNoDepth, 16, 4097, 1);
    // (B × N) / 8 beyond 32 bits must not wrap into a small count (in 32 bits: 800 / 8).
    const Bytes wraps = InnomarHeaderBytes(5, 6, 255, 0xDCDCDCE0u, 1);
    // No samples follow headerOnly. If its claimed 8194 bytes were awaited, they would swallow the
    // noise, the wraps header and most of the last ping, and fewer than four pings would come out.
    const Bytes stream = Cat({Bytes(300, 0x20), full, headerOnly, Bytes(77, 0x55), wraps, full});
    for (const auto& pieces : Splits(stream)) {
        const std::vector<InnomarOut> pings = InnomarPings(pieces);
        ASSERT_EQ(pings.size(), 4u);
        EXPECT_EQ(pings[0].bytes1, 8000u);
        EXPECT_EQ(pings[0].bytes2, 200u);
        EXPECT_EQ(pings[1].bytes1, 0u);
        EXPECT_EQ(pings[1].header.count[0], 4097u);
        // A count wrapped to 32 bits would show 100 here, taken from the start of the next ping.
        EXPECT_EQ(pings[2].bytes1, 0u);
        EXPECT_EQ(pings[2].header.depthCm[1], 6u);
        EXPECT_EQ(pings[3].bytes1, 8000u);
        EXPECT_EQ(pings[3].header.depthCm[0], 1234u);
    }
    // The ping's time is that of the piece that completed its header.
    const std::vector<InnomarOut> timed = InnomarPings({Bytes(full.begin(), full.begin() + 300),
                                                        Bytes(full.begin() + 300, full.begin() + 600),
                                                        Bytes(full.begin() + 600, full.end())});
    ASSERT_EQ(timed.size(), 1u);
    // The 512-byte header ends in the second piece, which brings bytes 300 to 599; the samples are
    // complete only with the third, which would give 3.0.
    EXPECT_EQ(timed[0].time, 2.0);
}

TEST(InnomarFramer, DepthsAndEchoBlocks)
{
    // lo and hi are the numbers of the channels that supply the low and the high depth. Swapping
    // them swaps the depths, and naming channel 1 twice gives 12.34 for both. A channel without a
    // depth leaves its flag clear and its value 0.
    struct DepthCase {
        std::uint32_t d1, d2;
        int lo, hi;
        unsigned flags;
        double depthLo, depthHi;
    } depthCases[] = {
        {1234, kInnomarNoDepth, 1, 2, 1, 12.34, 0},
        {kInnomarNoDepth, kInnomarNoDepth, 1, 2, 0, 0, 0},
        {1234, 500, 1, 2, 3, 12.34, 5.0},
        {1234, 500, 2, 1, 3, 5.0, 12.34},
        {1234, 500, 1, 1, 3, 12.34, 12.34},
    };
    for (const DepthCase& c : depthCases) {
        const InnomarHeader h = InnomarHeader::FromBytes(InnomarHeaderBytes(c.d1, c.d2, 16, 1, 1).data());
        const FramedDepth d = InnomarDepths(h, c.lo, c.hi);
        EXPECT_EQ(d.flags, c.flags);
        EXPECT_DOUBLE_EQ(d.depthLo, c.depthLo);
        EXPECT_DOUBLE_EQ(d.depthHi, c.depthHi);
    }

    // Channel 1 at full scale 20000, channel 2 at the default 32768.
    const Bytes stream = Cat({InnomarHeaderBytes(1234, kInnomarNoDepth, 16, 4, 3, 20000),
                              Words({65535, 10000, 20000, 40000}), Words({16384, 32768, 1})});
    CInnomarFramer framer;
    framer.Append(stream.data(), stream.size(), 1.0);
    InnomarPing ping;
    ASSERT_TRUE(framer.Next(ping));
    // The text stops at the marker: the zero bytes behind it are not part of it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ping.text.data()), ping.text.size()), kInnomarMarker);

    const Bytes b1 = InnomarEchoBlock(ping, 1, 2);
    ASSERT_EQ(b1.size(), 58u + 8u);
    const CEchoHeader h1 = CEchoHeader::FromBytes(b1.data());
    EXPECT_EQ(h1.channel, '2');           // channel 1 is not the high-frequency channel
    EXPECT_EQ(h1.depthUnit, 'M');
    EXPECT_EQ(h1.depth, 1234u);
    EXPECT_EQ(h1.rangeStart, 500);        // 5 m in centimetres
    EXPECT_EQ(h1.rangeEnd, 45);
    EXPECT_EQ(h1.sampleCount, 4);
    EXPECT_EQ(h1.bytesPerSample, 2);
    // 65535 → 0; 10000 / 20000 × 65536 = 32768; full scale → held at 65535; above it too.
    const Bytes samples1(b1.begin() + 58, b1.end());
    // High byte first, although the samples came in low byte first. 40000 at a full scale of 20000
    // would give 131072, hence the limit at 65535.
    EXPECT_EQ(samples1, (Bytes{0, 0, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

    const Bytes b2 = InnomarEchoBlock(ping, 2, 2);
    ASSERT_EQ(b2.size(), 58u + 6u);
    EXPECT_EQ(b2[5], '1');
    // A missing depth passes into the block as kInnomarNoDepth and is not turned into 0.
    EXPECT_EQ(CEchoHeader::FromBytes(b2.data()).depth, kInnomarNoDepth);
    // 16384 at 32768 → 32768; 32768 → held at 65535; 1 → 2.
    EXPECT_EQ(Bytes(b2.begin() + 58, b2.end()), (Bytes{0x80, 0x00, 0xFF, 0xFF, 0x00, 0x02}));

    // 8-bit samples do not fill 16-bit words: no block, the ping's depth stands.
    const Bytes eight = Cat({InnomarHeaderBytes(1234, 1, 8, 4, 2), Bytes(6, 9)});
    CInnomarFramer framer8;
    framer8.Append(eight.data(), eight.size(), 1.0);
    ASSERT_TRUE(framer8.Next(ping));
    EXPECT_EQ(ping.samples[0].size(), 4u);
    EXPECT_TRUE(InnomarEchoBlock(ping, 1, 2).empty());
    // The ping used up its header and all six sample bytes, so nothing is left to give a second
    // one.
    EXPECT_FALSE(framer8.Next(ping));
}
