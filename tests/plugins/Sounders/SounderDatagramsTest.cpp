// The datagram decoders of the Ethernet echosounders, bytes in and records out: the depth and
// sample datagrams of the UDP sounder and its sample scaling, the imaging sounder's "#CEE" and
// "POS" datagrams, the ODOM channel and sentence datagrams; and every count a datagram gives
// checked against the bytes it really holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/sounder/SounderDatagrams.h"

namespace {

using namespace bvsounder;
using Buf = std::vector<std::uint8_t>;

// The shifts fix the order, least significant byte first, whatever the host's own byte order. The
// buffer must already hold bytes up to at + 3, since operator[] neither grows nor checks it.
void PutLe32(Buf& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// memcpy takes the float's bit pattern without breaking the aliasing rules, and PutLe32 then sets
// the byte order.
void PutLeFloat(Buf& b, std::size_t at, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutLe32(b, at, v);
}
// Most significant byte first: i = 0 shifts by 24 and i = 3 by 0.
void PutBe32(Buf& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void PutBe16(Buf& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
std::uint32_t Be32At(const Buf& b, std::size_t at)
{
    // Each shifted byte is widened to unsigned first; left as an int, a byte of 0x80 or more
    // shifted by 24 would reach the sign bit.
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t Be16At(const Buf& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// strlen stops at the first zero byte, so tests that need a zero inside a datagram add it with
// push_back.
Buf Text(const char* s)
{
    return Buf(s, s + std::strlen(s));
}

// A "Q" block: 44-byte head, N samples, M further values; 'room' bytes instead of the length that
// N and M give when room is not 0.
Buf QBlock(char channel, float depth, float range, std::int32_t n, std::int32_t m, const std::vector<std::int16_t>& samples = {},
           std::size_t room = 0)
{
    // With room given, n + m is not evaluated, so a head may claim two counts of 0x7FFFFFFF
    // without overflowing the sum here. The buffer must be at least 44 bytes, because the head is
    // written without a check.
    Buf b(room ? room : 44 + 2 * std::size_t(n + m), 0);
    b[0] = 'Q';
    b[1] = static_cast<std::uint8_t>(channel);
    b[2] = ',';
    PutLeFloat(b, 16, depth);
    PutLeFloat(b, 24, range);
    PutLe32(b, 28, static_cast<std::uint32_t>(n));
    PutLe32(b, 40, static_cast<std::uint32_t>(m));
    // Samples past the end of the buffer are dropped, and a list shorter than n leaves the rest of
    // the samples at zero.
    for (std::size_t i = 0; i < samples.size() && 44 + 2 * i + 1 < b.size(); ++i) {
        b[44 + 2 * i] = static_cast<std::uint8_t>(samples[i]);
        // The cast to unsigned keeps the sign out of the shift: -15000 is 0xC568 and goes out as
        // 0x68, 0xC5.
        b[44 + 2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples[i]) >> 8);
    }
    return b;
}

// The first buffer is taken by value, so a block such as b600 can be joined again and again
// without changing.
Buf Join(Buf a, const Buf& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Shortens the bytes but leaves the head as it was, which is how a datagram comes to claim more
// than it holds: N = 100 makes 244 bytes, and cut to 100 the head still says 100 samples.
Buf Cut(Buf a, std::size_t size)
{
    a.resize(size);
    return a;
}

} // namespace

TEST(KongsbergDatagrams, KindsAndDepths)
{
    struct Case {
        Buf bytes;
        KongsbergKind kind;
    };
    // The third byte separates depth from samples: "D1," is a depth, "D1;" is not. Two bytes give
    // None, and a start that fits no other kind, such as "xyz", counts as samples.
    const Case cases[] = {
        {Text("D1"), KongsbergKind::None},      {Text("D1,"), KongsbergKind::Depth},
        {Text("D1;"), KongsbergKind::Samples},  {Text("$GPGGA"), KongsbergKind::Nmea},
        {Text("Q2,"), KongsbergKind::Samples},  {Text("xyz"), KongsbergKind::Samples},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyKongsberg(c.bytes), c.kind) << std::string(c.bytes.begin(), c.bytes.end());

    Buf d(28, 0);
    d[0] = 'D';
    d[1] = '3';
    d[2] = ',';
    // 12.25 has an exact binary form, so the depth can be compared with EXPECT_EQ after the step
    // from float to double.
    PutLeFloat(d, 12, 12.25f);
    const auto depth = DecodeKongsbergDepth(d);
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->channel, 3);
    EXPECT_EQ(depth->depth, 12.25);
    // The float at bytes 12 to 15 is still whole, so it is the length alone, 27 instead of 28,
    // that refuses the datagram.
    d.resize(27);
    EXPECT_FALSE(DecodeKongsbergDepth(d));
}

TEST(KongsbergDatagrams, SampleBlocksAndTheirLimits)
{
    const Buf b600 = QBlock('1', 10.f, 50.f, 200, 78);   // 44 + 2*278 = 600
    ASSERT_EQ(b600.size(), 600u);
    struct Case {
        const char* what;
        Buf datagram;
        std::size_t blocks;
        // Set when a block's own counts are negative or reach beyond the bytes. A datagram that is
        // too long, too short or not a "Q" gives no blocks, but does not count as a lie.
        bool lied;
    };
    // A second block is taken where the total is exactly twice the first: 1200 = 2 * 600 gives
    // two, 1300 gives one. For negative N the sum -2 + 10 = 8 would need just 60 of the 100 bytes,
    // so each count has to be checked by itself and not merely the sum. Two counts of 0x7FFFFFFF
    // add up to more than a signed 32-bit number holds. When the second block lies, the first one
    // is kept.
    const Case cases[] = {
        {"two blocks of 600 in 1200", Join(b600, QBlock('2', 11.f, 50.f, 100, 178)), 2, false},
        {"1300 bytes, first block 600: one", Join(Join(b600, b600), Buf(100, 0)), 1, false},
        {"N + M = 700 is 1444 bytes", QBlock('1', 1.f, 1.f, 650, 50), 1, false},
        {"N + M = 701 is too long", QBlock('1', 1.f, 1.f, 650, 51), 0, false},
        {"short of the 44-byte head", Cut(QBlock('1', 1.f, 1.f, 0, 0), 43), 0, false},
        {"not Q", Join(Text("X1,"), Buf(41, 0)), 0, false},
        {"negative N", QBlock('1', 1.f, 1.f, -2, 10, {}, 100), 0, true},
        {"negative M", QBlock('1', 1.f, 1.f, 10, -30, {}, 100), 0, true},
        {"N beyond the datagram", Cut(QBlock('1', 1.f, 1.f, 100, 0), 100), 0, true},
        {"N at the 32-bit limit", QBlock('1', 1.f, 1.f, 0x7FFFFFFF, 0x7FFFFFFF, {}, 100), 0, true},
        {"second block lies", Join(QBlock('1', 1.f, 1.f, 10, 0), QBlock('1', 1.f, 1.f, -1, 0, {}, 64)), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KongsbergSamples s = SplitKongsbergSamples(c.datagram);
        EXPECT_EQ(s.blocks.size(), c.blocks);
        EXPECT_EQ(s.lied, c.lied);
    }
    const KongsbergSamples two = SplitKongsbergSamples(Join(b600, QBlock('2', 11.f, 50.f, 100, 178)));
    // ASSERT stops the test here, because the lines below index the second block.
    ASSERT_EQ(two.blocks.size(), 2u);
    // The channel stays the character sent, unlike the depth datagram, which gives the number 3
    // for '3'.
    EXPECT_EQ(two.blocks[1].channel, '2');
    EXPECT_EQ(two.blocks[1].depth, 11.f);
    // The size is in bytes, two for each of the N = 100 samples. The 178 further values are left
    // out of it but count in the length: 44 + 2 * 278 = 600.
    EXPECT_EQ(two.blocks[1].samples.size(), 200u);
    EXPECT_EQ(two.blocks[1].length, 600u);
}

TEST(KongsbergDatagrams, EchoBlockHeaderIsBigEndianAndCountsPings)
{
    // One scale object serves the three Build calls, and both the ping number and the level range
    // live in it. The calls must keep this order, since the second block is scaled with the range
    // the first one left.
    CKongsbergEchoScale scale;
    const Buf datagram = QBlock('2', 700.255f, 120.9f, 3, 0, {100, 0, 200});
    const KongsbergSamples s = SplitKongsbergSamples(datagram);
    ASSERT_EQ(s.blocks.size(), 1u);
    const Buf block = scale.Build(s.blocks[0], 2, 1);
    ASSERT_EQ(block.size(), 58u + 6u);
    EXPECT_EQ(block[5], '2');
    EXPECT_EQ(block[7], 'M');
    EXPECT_EQ(block[8], 1);   // ping 1, least significant byte first
    EXPECT_EQ(block[9], 0);
    // 700.255 * 100 is about 70025.5, so the expected 70025 also shows that the fraction is
    // dropped, not rounded.
    EXPECT_EQ(Be32At(block, 18), 70025u);   // 700.25 m in centimetres, not wrapped at 16 bits
    EXPECT_EQ(block[6], 'C');               // the window in centimetres: the wire's 120.9 m kept
    EXPECT_EQ(Be16At(block, 36), 12090u);
    EXPECT_EQ(Be16At(block, 50), 3u);
    EXPECT_EQ(Be16At(block, 52), 2u);
    for (std::size_t i : {0, 1, 2, 3, 4, 12, 13, 14, 15, 16, 17, 22, 30, 40, 54, 57})
        EXPECT_EQ(block[i], 0) << i;
    // The first level makes the range (output 0); the zero sample keeps its own slot at 0; the
    // second level is the new maximum.
    EXPECT_EQ(Be16At(block, 58), 0u);
    EXPECT_EQ(Be16At(block, 60), 0u);
    EXPECT_EQ(Be16At(block, 62), 65535u);
    EXPECT_EQ(scale.ping, 2u);

    // The range runs on: 150 lies half way between the levels of 100 and 200; 15000 and -15000
    // are no levels. The channel: low 2 equal to high 2 makes "1".
    const Buf next = QBlock('2', 1.f, 1.f, 3, 0, {150, 15000, -15000});
    // at(0) throws if the datagram gave no block, so the test fails instead of reading past an
    // empty list.
    const Buf block2 = scale.Build(SplitKongsbergSamples(next).blocks.at(0), 2, 2);
    EXPECT_EQ(block2[5], '1');
    EXPECT_EQ(block2[8], 2);
    // (150 - 100) / (200 - 100) of 65535 is 32767.5; the tolerance of 1 leaves the direction of
    // rounding open.
    EXPECT_NEAR(Be16At(block2, 58), 32767.5, 1.0);
    EXPECT_EQ(Be16At(block2, 60), 0u);
    EXPECT_EQ(Be16At(block2, 62), 0u);
    // A raw level is scaled by 10 * log10(2) / 256, so 100 becomes about 1.176 and 200 about
    // 2.352. That both limits still stand shows that 15000 and -15000 did not widen the range.
    EXPECT_NEAR(scale.minimum, 100 * 10 * std::log10(2.0) / 256, 1e-5);
    EXPECT_NEAR(scale.maximum, 200 * 10 * std::log10(2.0) / 256, 1e-5);

    // Channel 3 with the defaults is "1"; negative or not-a-number depth and range give 0.
    const Buf odd = QBlock('3', -5.f, NAN, 0, 0);
    const Buf block3 = scale.Build(SplitKongsbergSamples(odd).blocks.at(0), 2, 1);
    EXPECT_EQ(block3.size(), 58u);
    EXPECT_EQ(block3[5], '1');
    EXPECT_EQ(Be32At(block3, 18), 0u);
    EXPECT_EQ(Be16At(block3, 36), 0u);
}

namespace {

// Fills just the fields that the size has room for: the tag from 4 bytes, channel and unit from 8,
// the numbers from 58. Size must be at least 4 for the tag.
Buf Cee(std::size_t size, char channel, char unit, std::uint32_t depth, std::uint16_t count = 0, std::uint16_t width = 0)
{
    Buf b(size, 0);
    std::memcpy(b.data(), "#CEE", 4);
    if (size > 7) {
        b[5] = static_cast<std::uint8_t>(channel);
        b[7] = static_cast<std::uint8_t>(unit);
    }
    if (size >= 58) {
        // 3600000 ms is one hour into the day, the time each sounding is checked for.
        PutBe32(b, 14, 3600000);
        PutBe32(b, 18, depth);
        PutBe16(b, 50, count);
        PutBe16(b, 52, width);
    }
    return b;
}

} // namespace

TEST(CeeDatagrams, SoundingsMotionAndLimits)
{
    struct Case {
        const char* what;
        Buf datagram;
        bool header;
        bool sounding;
        bool lied;
        double depth;
    };
    // Metres come as centimetres and feet as tenths: 1000 is 10.0 m with 'M', but 100 ft = 30.48 m
    // with 'F'. Ten samples of 2 bytes need 20 bytes after the head, so 19 make the count a lie.
    // The row with 16385 samples is longer than 8192 bytes and is refused as a whole, so not even
    // its header is reported.
    const Case cases[] = {
        {"57 bytes: traced only", Cee(57, '1', 'M', 0), true, false, false, 0},
        {"58 bytes: a sounding", Cee(58, '1', 'M', 1000), true, true, false, 10.0},
        {"feet", Cee(58, '1', 'F', 1000), true, true, false, 30.48},
        {"lower-case f is not feet", Cee(58, '1', 'f', 1000), true, true, false, 10.0},
        {"samples that fit", Cee(58 + 20, '3', 'M', 5, 10, 2), true, true, false, 0.05},
        {"samples beyond the end", Cee(58 + 19, '3', 'M', 5, 10, 2), true, false, true, 0},
        {"sample count over the limit", Cee(58 + 16385, '1', 'M', 5, 16385, 1), false, false, false, 0},
        {"7 bytes", Buf{'#', 'C', 'E', 'E', 0, '1', 0}, false, false, false, 0},
        {"another tag", Join(Text("#CEF"), Buf(60, 0)), false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CeeDatagram d = DecodeCeeSounder(c.datagram);
        EXPECT_EQ(d.header, c.header);
        EXPECT_EQ(d.sounding.has_value(), c.sounding);
        EXPECT_EQ(d.lied, c.lied);
        if (d.sounding) {
            EXPECT_NEAR(d.sounding->depth, c.depth, 1e-9);
            EXPECT_EQ(d.sounding->timeOfDayMs, 3600000u);
            EXPECT_FALSE(d.sounding->motion);
        }
    }
    // Over the limit with a fitting size is still refused (8192 bytes at most, and the count).
    Buf big = Cee(8192, '1', 'M', 5, 8000, 1);
    EXPECT_TRUE(DecodeCeeSounder(big).sounding.has_value());
    PutBe16(big, 50, 16385);
    EXPECT_TRUE(DecodeCeeSounder(big).lied);

    Buf moving = Cee(58, '2', 'M', 250);
    // The nonzero value at byte 38 goes with motion being reported; the soundings above have zero
    // there and report none.
    PutBe16(moving, 38, 4);
    // Heave, roll and pitch are signed hundredths in 16 bits: -12 is sent as 65524 and must come
    // back as -0.12.
    PutBe16(moving, 40, static_cast<std::uint16_t>(-12));
    PutBe16(moving, 42, 150);
    PutBe16(moving, 44, static_cast<std::uint16_t>(-250));
    const CeeDatagram m = DecodeCeeSounder(moving);
    ASSERT_TRUE(m.sounding);
    EXPECT_EQ(m.sounding->channel, 2);
    EXPECT_TRUE(m.sounding->motion);
    EXPECT_DOUBLE_EQ(m.sounding->heave, -0.12);
    EXPECT_DOUBLE_EQ(m.sounding->roll, 1.5);
    EXPECT_DOUBLE_EQ(m.sounding->pitch, -2.5);
}

TEST(CeeDatagrams, NavigationLines)
{
    const auto fix = DecodeCeeNavigation(Text("POS 123 $GPGGA,1,2*00\r\n"));
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->timeOfDayMs, 123u);
    EXPECT_EQ(fix->sentence, "$GPGGA,1,2*00");
    Buf withZero = Text("POS 7 $A");
    withZero.push_back(0);
    withZero.push_back('B');
    // The sentence ends at the zero byte, so the 'B' behind it is lost.
    EXPECT_EQ(DecodeCeeNavigation(withZero)->sentence, "$A");
    // The time must fit an unsigned 32-bit number: 4294967296 is one too many, and -1 is refused
    // rather than wrapped round to 4294967295. Blanks alone are no sentence, and the tag must be
    // in capitals.
    for (const char* bad : {"POS abc $GPGGA", "POS 5", "POS 5   ", "pos 5 x", "PO", "POS 4294967296 x", "POS -1 x"})
        EXPECT_FALSE(DecodeCeeNavigation(Text(bad))) << bad;
    EXPECT_EQ(DecodeCeeNavigation(Text("POS 4294967295 x"))->timeOfDayMs, 4294967295u);
}

namespace {

// Size must be at least 8, as the unit is written without a check. Depth is at 18 as in the "#CEE"
// head, but count and width lie four bytes earlier, at 46 and 48.
Buf Odom(const char* kind, char channel, char unit, std::uint32_t depth, std::size_t size, std::uint16_t count = 0,
         std::uint16_t width = 2)
{
    Buf b(size, 0);
    std::memcpy(b.data(), kind, 4);
    b[4] = ',';
    b[5] = static_cast<std::uint8_t>(channel);
    b[7] = static_cast<std::uint8_t>(unit);
    if (size >= 54) {
        PutBe32(b, 18, depth);
        PutBe16(b, 46, count);
        PutBe16(b, 48, width);
        // A marker in the last head byte, followed by samples that hold their own index, so that a
        // shifted or lost byte shows in the comparison.
        b[53] = 0x5A;
        for (std::size_t i = 54; i < size; ++i)
            b[i] = static_cast<std::uint8_t>(i);
    }
    return b;
}

} // namespace

TEST(OdomDatagrams, ChannelsSentencesAndLimits)
{
    const Buf cv2 = Odom("#CV2", '2', 'f', 100, 54 + 8, 4, 2);
    const OdomDatagram d = DecodeOdomEthernet(cv2);
    ASSERT_TRUE(d.header);
    EXPECT_EQ(d.headerText, "#CV2,2");
    EXPECT_EQ(d.channel, '2');
    ASSERT_TRUE(d.depth);
    // Here a lower-case 'f' does mean feet, unlike in the "#CEE" datagram: 100 tenths are 10 ft,
    // or 3.048 m.
    EXPECT_NEAR(*d.depth, 3.048, 1e-12);
    // Bytes 0-45 as sent, four zeros, then the rest: count and width land at 50 and 52.
    ASSERT_EQ(d.echo.size(), cv2.size() + 4);
    EXPECT_TRUE(std::equal(cv2.begin(), cv2.begin() + 46, d.echo.begin()));
    EXPECT_EQ(Be32At(d.echo, 46), 0u);
    EXPECT_TRUE(std::equal(cv2.begin() + 46, cv2.end(), d.echo.begin() + 50));
    EXPECT_EQ(Be16At(d.echo, 50), 4u);
    EXPECT_EQ(Be16At(d.echo, 52), 2u);
    // The marker moves from 53 to 57, so the samples start at 58, where the "#CEE" layout has
    // them.
    EXPECT_EQ(d.echo[57], 0x5A);
    EXPECT_TRUE(EchoBlockFits(d.echo));

    struct Case {
        const char* what;
        Buf datagram;
        bool header;
        bool depth;
        bool lied;
    };
    // In the row over the limit the width is 0, so count times width fits any size and the count
    // has to be refused for itself. Channel 4 gives the header alone, without being a lie.
    const Case cases[] = {
        {"53 bytes: traced only", Odom("#MK3", '1', 'M', 5, 53), true, false, false},
        {"unknown kind", Odom("#CV4", '1', 'M', 5, 60), false, false, false},
        {"every kind", Odom("#ECV", '3', 'M', 5, 54), true, true, false},
        {"samples beyond the end", Odom("#CVM", '1', 'M', 5, 54 + 7, 4, 2), true, false, true},
        {"count over the limit", Odom("#CV1", '1', 'M', 5, 8192, 16385, 0), true, false, true},
        {"channel 4: nothing more", Odom("#CV1", '4', 'M', 5, 60), true, false, false},
        {"7 bytes", Buf{'#', 'M', 'K', '3', ',', '1', 'M'}, false, false, false},
        {"8193 bytes", Odom("#MK3", '1', 'M', 5, 8193), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OdomDatagram o = DecodeOdomEthernet(c.datagram);
        EXPECT_EQ(o.header, c.header);
        EXPECT_EQ(o.depth.has_value(), c.depth);
        // The echo block and the depth come together or not at all.
        EXPECT_EQ(o.echo.empty(), !c.depth);
        EXPECT_EQ(o.lied, c.lied);
        EXPECT_FALSE(o.sentence);
    }
    EXPECT_NEAR(*DecodeOdomEthernet(Odom("#MK3", '1', 'X', 1234, 54)).depth, 12.34, 1e-12);

    // On channel 'N' the sentence starts at byte 18 and runs to the first zero byte. A datagram of
    // just those 18 bytes has none.
    Buf n = Odom("#MK3", 'N', 0, 0, 18);
    EXPECT_FALSE(DecodeOdomEthernet(n).sentence);
    const Buf sentence = Text("$SDDPT,14.39,0.00*68");
    n.insert(n.end(), sentence.begin(), sentence.end());
    n.push_back(0);
    n.push_back('x');
    // value_or turns a missing sentence into a plain mismatch instead of a read from an empty
    // optional.
    EXPECT_EQ(DecodeOdomEthernet(n).sentence.value_or(""), "$SDDPT,14.39,0.00*68");
}
