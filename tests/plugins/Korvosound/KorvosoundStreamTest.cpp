// The data stream of the Korvosound sounders decoded without a link: text echogram blocks, the
// sample scaling of each text output, binary frames fed in pieces with their time, the
// companding table, and which depth channel a value belongs to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Korvosound/protocol/KorvosoundStream.h"
#include "framework/sounder/EchoBlock.h"

using bvkorvo::CKorvosoundStream;
using bvkorvo::Output;

namespace {

std::vector<Output> Feed(CKorvosoundStream& s, const std::vector<std::string>& lines)
{
    std::vector<Output> out;
    for (const std::string& l : lines)
        s.Line(l, out);
    return out;
}

std::vector<Output> Only(const std::vector<Output>& all, Output::Kind kind)
{
    std::vector<Output> out;
    for (const Output& o : all)
        if (o.kind == kind)
            out.push_back(o);
    return out;
}

unsigned U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (static_cast<unsigned>(b[at]) << 8) | b[at + 1];
}
unsigned U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (U16(b, at) << 16) | U16(b, at + 2);
}

std::vector<std::string> Block(const char* altitude, const char* range, const char* resolution, int announced,
                               const std::vector<std::string>& samples)
{
    std::vector<std::string> lines = {std::string("#Altitude ") + altitude, std::string("#Range ") + range,
                                      std::string("#Resolution ") + resolution,
                                      "#NSamples " + std::to_string(announced), "##DataStart"};
    lines.insert(lines.end(), samples.begin(), samples.end());
    lines.push_back("##DataEnd");
    return lines;
}

// A binary frame: marker, "EC", length, body with the fields and the samples.
std::string Frame(float depth, std::uint32_t format, std::uint32_t count, std::uint32_t frequency,
                  const std::string& samples, float pitch = 1.5f, float roll = -2.25f, float range = 30.7f)
{
    std::string body(48, '\0');
    auto put = [&](std::size_t at, const void* v) { std::memcpy(&body[at], v, 4); };
    put(12, &depth);
    put(20, &pitch);
    put(24, &roll);
    put(28, &format);
    put(32, &count);
    put(36, &range);
    put(40, &frequency);
    body += samples;
    const std::uint32_t length = static_cast<std::uint32_t>(14 + body.size());
    std::string frame = "KORVOSOUEC";
    frame.append(reinterpret_cast<const char*>(&length), 4);
    return frame + body;
}

} // namespace

TEST(KorvosoundStream, TextBlockBecomesOneEchoRecordAndADepth)
{
    CKorvosoundStream s;
    s.settings.protocol = bvkorvo::kEu400Ascii;
    std::vector<std::string> samples;
    for (int i = 0; i < 2000; ++i)
        samples.push_back(std::to_string(i % 1024));
    const std::vector<Output> out = Feed(s, Block("12.5", "10", "5", 2000, samples));
    const auto echoes = Only(out, Output::Echo);
    const auto depths = Only(out, Output::Depth);
    ASSERT_EQ(echoes.size(), 1u);
    ASSERT_EQ(depths.size(), 1u);
    const std::vector<std::uint8_t>& b = echoes[0].block;
    ASSERT_EQ(b.size(), 4058u);
    EXPECT_EQ(b[5], '1');
    EXPECT_EQ(b[7], 'M');
    EXPECT_EQ(U32(b, 18), 1250u);
    EXPECT_EQ(U16(b, 36), 10u);
    EXPECT_EQ(U16(b, 50), 2000u);
    EXPECT_EQ(U16(b, 52), 2u);
    EXPECT_EQ(U16(b, 58 + 2 * 1023), 1023u * 64);
    EXPECT_EQ(U16(b, 58 + 2 * 1999), (1999u % 1024) * 64);
    // The echo comes before the depth of the same block.
    EXPECT_LT(std::find_if(out.begin(), out.end(), [](const Output& o) { return o.kind == Output::Echo; }),
              std::find_if(out.begin(), out.end(), [](const Output& o) { return o.kind == Output::Depth; }));
    EXPECT_EQ(depths[0].flags, 2u);
    EXPECT_DOUBLE_EQ(depths[0].depthHi, 12.5);

    // One sample short: nothing at all.
    samples.pop_back();
    CKorvosoundStream fresh;
    EXPECT_TRUE(Only(Feed(fresh, Block("12.5", "10", "5", 2000, samples)), Output::Echo).empty());
    EXPECT_TRUE(fresh.InBlock());
}

TEST(KorvosoundStream, SampleScalingPerTextOutput)
{
    struct Case {
        int protocol;
        const char* line;
        unsigned stored;
    };
    const Case cases[] = {{0, "1023", 0xFFC0}, {6, "1023", 0xFFC0}, {7, "1023", 0x3FF0},
                          {7, "4096", 0},      {7, "4095", 0xFFF0}, {0, "x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.protocol) + " " + c.line);
        CKorvosoundStream s;
        s.settings.protocol = c.protocol;
        const auto echoes = Only(Feed(s, Block("1", "1", "1000", 1, {c.line})), Output::Echo);
        ASSERT_EQ(echoes.size(), 1u);
        ASSERT_EQ(echoes[0].block.size(), 60u);
        EXPECT_EQ(U16(echoes[0].block, 58), c.stored);
    }
}

TEST(KorvosoundStream, SampleCountsFromRangeAndResolutionStayInTheBuffer)
{
    struct Case {
        const char* range;
        const char* resolution;
        std::size_t samples;
        bool logged;
    };
    // 10 m at 0.1 mm asks for 100000 samples, resolution 0 for infinitely many: both are held
    // to the 16384-sample buffer with a log line. 10 m at 50 mm: 200 samples, fewer than came.
    const Case cases[] = {{"10", "0.1", 16384, true}, {"10", "0", 16384, true}, {"10", "50", 200, false},
                          {"65535", "1000", 16384, true}, {"1", "1000", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " / " + c.resolution);
        CKorvosoundStream s;
        const auto out = Feed(s, Block("2", c.range, c.resolution, 300, std::vector<std::string>(300, "7")));
        const auto echoes = Only(out, Output::Echo);
        ASSERT_EQ(echoes.size(), 1u);
        EXPECT_EQ(echoes[0].block.size(), 58 + 2 * c.samples);
        EXPECT_EQ(U16(echoes[0].block, 50), c.samples & 0xFFFF);
        EXPECT_EQ(Only(out, Output::Log).size(), c.logged ? 1u : 0u);
        // Samples received are kept; those beyond them are 0.
        EXPECT_EQ(U16(echoes[0].block, 58), 7u * 64);
        if (c.samples > 300) {
            EXPECT_EQ(U16(echoes[0].block, 58 + 2 * 300), 0u);
        }
    }
}

TEST(KorvosoundStream, DualFrequencyChannels)
{
    CKorvosoundStream s;
    s.settings.protocol = bvkorvo::kEu400Nmea;
    s.settings.mode = bvkorvo::kDual;
    const std::string dbt = "$SDDBT,32.8,f,10.0,M,5.4,F";
    auto out = Feed(s, {"#F 200000", dbt, "#F 450000", dbt, "#F 29999", dbt, "#F 1000000", dbt});
    auto depths = Only(out, Output::Depth);
    ASSERT_EQ(depths.size(), 3u);
    EXPECT_EQ(depths[0].flags, 1u);
    EXPECT_DOUBLE_EQ(depths[0].depthLo, 10.0);
    EXPECT_EQ(depths[1].flags, 2u);
    EXPECT_DOUBLE_EQ(depths[1].depthHi, 10.0);
    EXPECT_EQ(depths[2].flags, 2u);   // 29999 was refused: still 450 kHz
    EXPECT_EQ(s.currentFrequency, 1000000u);

    // The block's channel byte follows the frequency too; a frequency of neither channel gives 0.
    CKorvosoundStream t;
    t.settings.mode = bvkorvo::kDual;
    out = Feed(t, {"#Tx_Frequency,Hz 200000"});
    auto block = Block("3", "1", "1000", 1, {"1"});
    EXPECT_EQ(Only(Feed(t, block), Output::Echo)[0].block[5], '2');
    Feed(t, {"#Tx_Frequency,Hz 123456"});
    out = Feed(t, block);
    EXPECT_EQ(Only(out, Output::Echo)[0].block[5], 0);
    EXPECT_TRUE(Only(out, Output::Depth).empty());
}

TEST(KorvosoundStream, LinesOfTheOtherKinds)
{
    CKorvosoundStream s;
    s.settings.protocol = bvkorvo::kD24Altimeter;
    auto out = Feed(s, {"12.25", "ABC", "#F 300000"});
    auto depths = Only(out, Output::Depth);
    ASSERT_EQ(depths.size(), 1u);   // a line without a number is no depth
    EXPECT_DOUBLE_EQ(depths[0].depthHi, 12.25);
    EXPECT_EQ(s.currentFrequency, 300000u);

    CKorvosoundStream n;
    n.settings.protocol = bvkorvo::kD24Nmea;
    out = Feed(n, {"$GPGGA,120000,5000.000,N,00400.000,E,1,08,1.0,0.0,M,0.0,M,,*79",
                   "$GPGGA,120000,5000.000,N,00400.000,E,1,08,1.0,0.0,M,0.0,M,,*00", "$GPRMC,1,2,3",
                   "$YXXDR,A,1.5,D,PTCH,A,-2.0,D,ROLL", "$YXXDR,A,1.5,D,HEAVE"});
    const auto nmea = Only(out, Output::Nmea);
    ASSERT_EQ(nmea.size(), 1u);   // bad checksum and other kinds are not passed on
    const auto motion = Only(out, Output::Motion);
    ASSERT_EQ(motion.size(), 1u);
    EXPECT_EQ(motion[0].flags, 6u);
    EXPECT_DOUBLE_EQ(motion[0].pitch, 1.5);
    EXPECT_DOUBLE_EQ(motion[0].roll, -2.0);
    EXPECT_EQ(Only(out, Output::RawLine).size(), 3u);
    // The damaged sentence is told and counted, as every NMEA reader tells it.
    const auto logs = Only(out, Output::Log);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, 2);
    EXPECT_EQ(logs[0].text, "NMEA sentence refused (its checksum does not match; 1 so far): "
                            "$GPGGA,120000,5000.000,N,00400.000,E,1,08,1.0,0.0,M,0.0,M,,*00");
    EXPECT_EQ(n.RefusedSentences(), 1u);
}

// An altimeter line is the decimal number it begins with, in metres; a line that does not begin
// with one, or whose number is not finite, is no depth (the sounder's 400 series as well). A
// command reply is read the same way, its acknowledgement after the value.
TEST(KorvosoundStream, AltimeterLinesAndRepliesAreTheDecimalNumberTheyBeginWith)
{
    struct Case {
        const char* line;
        std::vector<double> depths;   // metres
    };
    const Case cases[] = {
        {"12.25", {12.25}},   {"5x2.40", {5.0}},  {"12.3 junk", {12.3}}, {"12.3.4", {12.3}},
        {"-3.5", {-3.5}},     {"+7.5m", {7.5}},   {" 1e3", {1000.0}},    {"0", {0.0}},
        {"ABC", {}},          {"inf", {}},        {"-infinity", {}},     {"nan", {}},
        {"0x10", {0.0}},      {"1e999", {}},      {"+-2", {}},           {".", {}},
    };
    for (const Case& c : cases) {
        const std::pair<int, bool> kinds[] = {{bvkorvo::kEu400Altimeter, false}, {bvkorvo::kD24Altimeter, false}, {1, true}};
        for (const auto& [protocol, series400] : kinds) {
            CKorvosoundStream s;
            s.settings.protocol = protocol;
            s.settings.series400 = series400;
            std::vector<double> depths;
            for (const Output& o : Only(Feed(s, {c.line}), Output::Depth))
                depths.push_back(o.depthHi);
            EXPECT_EQ(depths, c.depths) << c.line << " protocol " << protocol << (series400 ? " (400)" : "");
        }
    }
    const std::pair<const char*, double> replies[] = {
        {"20000OK", 20000.0}, {"-6OK", -6.0}, {"1500.00OK", 1500.0}, {"  0.5OK", 0.5}, {"0x1AOK", 0.0},
    };
    for (const auto& [reply, expected] : replies) {
        double value = -1.0;
        EXPECT_TRUE(bvkorvo::ReadLeadingDecimal(reply, value)) << reply;
        EXPECT_EQ(value, expected) << reply;
    }
    for (const char* reply : {"OK", "", "nanOK", "infOK", "ERR 3", "#OK"}) {
        double value = -1.0;
        EXPECT_FALSE(bvkorvo::ReadLeadingDecimal(reply, value)) << reply;
        EXPECT_EQ(value, -1.0) << reply;
    }
}

// A depth or motion field is read whole: an empty field or one that is no number gives no value,
// never a depth, pitch or roll of 0 or of the digits before the fault; a sentence that does not
// sum to its checksum gives none at all.
TEST(KorvosoundStream, FieldsThatAreNoNumbersGiveNoValue)
{
    struct Case {
        const char* line;
        std::vector<double> depths;          // metres
        unsigned motionFlags;                // 0: no motion
        double pitch, roll;
    };
    const Case cases[] = {
        {"$SDDBT,32.8,f,10.0,M,5.4,F", {10.0}, 0, 0, 0},
        {"$SDDBT,,f,,M,,F", {}, 0, 0, 0},
        {"$SDDBT,32.8,f,1O.0,M,5.4,F", {}, 0, 0, 0},
        {"$SDDBT,32.8,f,10.0m,M,5.4,F", {}, 0, 0, 0},
        {"$YXXDR,A,1.5,D,PTCH,A,-2.0,D,ROLL", {}, 6, 1.5, -2.0},
        {"$YXXDR,A,,D,PTCH,A,-2.0,D,ROLL", {}, 4, 0, -2.0},
        {"$YXXDR,A,1.5x,D,PTCH,A,,D,ROLL", {}, 0, 0, 0},
        // The checksum is checked as every NMEA reader checks it: a damaged sentence gives nothing.
        {"$SDDBT,32.8,f,10.0,M,5.4,F*0F", {10.0}, 0, 0, 0},
        {"$SDDBT,32.8,f,10.0,M,5.4,F*0E", {}, 0, 0, 0},
        {"$SDDBT,32.8,f,19.0,M,5.4,F*0F", {}, 0, 0, 0},
        {"$YXXDR,A,1.5,D,PTCH,A,-2.0,D,ROLL*76", {}, 6, 1.5, -2.0},
        {"$YXXDR,A,1.5,D,PTCH,A,-2.5,D,ROLL*76", {}, 0, 0, 0},
        {"$YXXDR,A,1.5,D,PTCH,A,-2.0,D,ROLL*G6", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CKorvosoundStream s;
        s.settings.protocol = bvkorvo::kD24Nmea;
        const auto out = Feed(s, {c.line});
        const auto depths = Only(out, Output::Depth);
        ASSERT_EQ(depths.size(), c.depths.size());
        for (std::size_t i = 0; i < depths.size(); ++i)
            EXPECT_DOUBLE_EQ(depths[i].depthHi, c.depths[i]);
        const auto motion = Only(out, Output::Motion);
        ASSERT_EQ(motion.size(), c.motionFlags ? 1u : 0u);
        if (c.motionFlags == 0)
            continue;
        EXPECT_EQ(motion[0].flags, c.motionFlags);
        if (c.motionFlags & 0x2) {
            EXPECT_DOUBLE_EQ(motion[0].pitch, c.pitch);
        }
        if (c.motionFlags & 0x4) {
            EXPECT_DOUBLE_EQ(motion[0].roll, c.roll);
        }
    }
}

TEST(KorvosoundStream, BinaryFramesInPiecesAndTheirSamples)
{
    CKorvosoundStream s;
    s.settings.protocol = bvkorvo::kD24Bin8;
    std::string codes;
    for (int c = 0; c < 256; ++c)
        codes.push_back(static_cast<char>(c));
    const std::string frame = "noise KORVO" + Frame(7.25f, 1, 256, 450000, codes);
    std::vector<Output> out;
    // Fed in small pieces within the frame's time.
    for (std::size_t i = 0; i < frame.size(); i += 7)
        s.Bytes(reinterpret_cast<const std::uint8_t*>(frame.data() + i), std::min<std::size_t>(7, frame.size() - i),
                100 + i, out);
    const auto echoes = Only(out, Output::Echo);
    ASSERT_EQ(echoes.size(), 1u);
    const auto& b = echoes[0].block;
    ASSERT_EQ(b.size(), 58u + 512);
    EXPECT_EQ(U16(b, 58 + 2 * 255), 0xFFF0u);   // code 255: 4095
    EXPECT_EQ(U16(b, 58 + 2 * 63), 63u * 16);
    EXPECT_EQ(U16(b, 58 + 2 * 64), 65u * 16);
    EXPECT_EQ(U16(b, 58 + 2 * 224), 2111u * 16);
    EXPECT_EQ(b[5], '1');
    EXPECT_EQ(U32(b, 18), 725u);
    EXPECT_EQ(b[6], 'C');                 // the range of 30.7 m kept to the centimetre
    EXPECT_EQ(U16(b, 36), 3070u);
    EXPECT_EQ(U16(b, 50), 256u);
    const auto depths = Only(out, Output::Depth);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_EQ(depths[0].flags, 2u);
    EXPECT_DOUBLE_EQ(depths[0].depthHi, 7.25);
    const auto motion = Only(out, Output::Motion);
    ASSERT_EQ(motion.size(), 1u);
    EXPECT_EQ(motion[0].flags, 6u);
    EXPECT_DOUBLE_EQ(motion[0].pitch, 1.5);
    EXPECT_DOUBLE_EQ(motion[0].roll, -2.25);

    // Format 0: 16-bit values; 4095 gives 0xFFF0 too. Frequency of neither channel: no depth,
    // channel byte 0.
    out.clear();
    const std::string f0 = Frame(3.0f, 0, 2, 123000, std::string("\xff\x0f\x01\x00", 4));
    s.Bytes(reinterpret_cast<const std::uint8_t*>(f0.data()), f0.size(), 5000, out);
    ASSERT_EQ(Only(out, Output::Echo).size(), 1u);
    EXPECT_EQ(U16(Only(out, Output::Echo)[0].block, 58), 0xFFF0u);
    EXPECT_EQ(U16(Only(out, Output::Echo)[0].block, 60), 16u);
    EXPECT_EQ(Only(out, Output::Echo)[0].block[5], 0);
    EXPECT_TRUE(Only(out, Output::Depth).empty());
    EXPECT_EQ(Only(out, Output::Motion).size(), 1u);
}

TEST(KorvosoundStream, BadFramesAreDroppedAndTheSearchGoesOn)
{
    const std::string good = Frame(1.0f, 1, 4, 200000, "abcd");
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t gapMs;   // between the first half and the rest
        std::size_t logs;
    };
    std::string tooMany = Frame(1.0f, 0, 100, 200000, std::string(20, 'x'));   // 100 samples, 10 in the body
    std::string overBuffer = Frame(1.0f, 1, 16385, 200000, std::string(16385, 'x'));
    std::string shortBody = "KORVOSOUEC";
    const std::uint32_t l = 14 + 20;
    shortBody.append(reinterpret_cast<const char*>(&l), 4);
    shortBody += std::string(20, 'y');
    std::string notEc = good;
    notEc[8] = 'X';
    const std::vector<Case> cases = {
        {"more samples than the body", tooMany, 0, 1},
        {"more samples than the buffer", overBuffer, 0, 1},
        {"body without its fields", shortBody, 0, 1},
        {"no EC", notEc, 0, 0},
        {"too slow", good, 1001, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKorvosoundStream s;
        std::vector<Output> out;
        const std::size_t half = c.bytes.size() / 2;
        s.Bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), half, 0, out);
        s.Bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data() + half), c.bytes.size() - half, c.gapMs, out);
        EXPECT_TRUE(Only(out, Output::Echo).empty());
        EXPECT_EQ(Only(out, Output::Log).size(), c.logs);
        // The next good frame is found.
        out.clear();
        s.Bytes(reinterpret_cast<const std::uint8_t*>(good.data()), good.size(), c.gapMs + 10, out);
        EXPECT_EQ(Only(out, Output::Echo).size(), 1u);
    }
}

TEST(KorvosoundStream, CompandingTable)
{
    EXPECT_EQ(bvkorvo::ExpandCompanded(0), 0);
    EXPECT_EQ(bvkorvo::ExpandCompanded(63), 63);
    EXPECT_EQ(bvkorvo::ExpandCompanded(64), 65);
    EXPECT_EQ(bvkorvo::ExpandCompanded(65), 67);
    EXPECT_EQ(bvkorvo::ExpandCompanded(95), 127);
    EXPECT_EQ(bvkorvo::ExpandCompanded(224), 2111);
    EXPECT_EQ(bvkorvo::ExpandCompanded(225), 2175);
    EXPECT_EQ(bvkorvo::ExpandCompanded(255), 4095);
    // Rising all the way.
    for (int c = 1; c < 256; ++c)
        EXPECT_GT(bvkorvo::ExpandCompanded(static_cast<std::uint8_t>(c)), bvkorvo::ExpandCompanded(static_cast<std::uint8_t>(c - 1)));
}

TEST(KorvosoundStream, PurgeInTheMiddleOfABlock)
{
    // A settings dialogue purged the input in the middle of a block: the block is given up, and
    // lines before the next block are not taken as its samples.
    CKorvosoundStream s;
    std::vector<Output> out = Feed(s, {"#Altitude 2", "#Range 1", "#Resolution 500", "#NSamples 2", "##DataStart", "5"});
    s.Purge();
    EXPECT_FALSE(s.InBlock());
    out = Feed(s, {"6", "##DataEnd"});
    EXPECT_TRUE(Only(out, Output::Echo).empty());
    out = Feed(s, Block("2", "1", "500", 2, {"7", "8"}));
    ASSERT_EQ(Only(out, Output::Echo).size(), 1u);
    EXPECT_EQ(U16(Only(out, Output::Echo)[0].block, 58), 7u * 64);
}

// Each header line of an echogram block is read whole: a value that does not read leaves that
// value unset for this block (never the previous block's), is told and counted, and refuses what
// depends on it and nothing more.
TEST(KorvosoundStream, EchogramHeadersReadWhole)
{
    struct Case {
        std::vector<std::string> header;   // replaces the header line of the same kind
        int echoes;                        // echo blocks of the second block
        unsigned blockDepth;               // centimetres in the echo block
        unsigned range;
        unsigned count;
        int depths;                        // depth records of the second block
        double depth;
        std::size_t refused;
    };
    const Case cases[] = {
        {{"#Altitude 12.5"}, 1, 1250, 10, 2, 1, 12.5, 0},
        {{"#Altitude 7.25 m"}, 1, 725, 10, 2, 1, 7.25, 0},
        {{"#Altitude 7.25m"}, 1, 725, 10, 2, 1, 7.25, 0},
        {{"#Altitude,m 7.25"}, 1, 725, 10, 2, 1, 7.25, 0},
        {{"#Altitude\t0"}, 1, 0, 10, 2, 1, 0.0, 0},
        {{"#Altitude N/A"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude 1O.5"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude 12.5m (3)"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude -4"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude 20 ft"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude,ft 20"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude nan"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Altitude 1e999"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#AltitudeX 3"}, 1, 0, 10, 2, 0, 0.0, 1},
        {{"#Range 1O"}, 0, 0, 0, 0, 1, 3.0, 1},
        {{"#Range -10"}, 0, 0, 0, 0, 1, 3.0, 1},
        {{"#Range 10 m"}, 1, 300, 10, 2, 1, 3.0, 0},
        {{"#Resolution 5000 mm"}, 1, 300, 10, 2, 1, 3.0, 0},
        {{"#Resolution 5 m"}, 0, 0, 0, 0, 1, 3.0, 1},
        {{"#Resolution x"}, 0, 0, 0, 0, 1, 3.0, 1},
        {{"#NSamples 2"}, 1, 300, 10, 2, 1, 3.0, 0},
        {{"#NSamples 2.0"}, 0, 0, 0, 0, 0, 0.0, 1},
        {{"#NSamples 70000"}, 0, 0, 0, 0, 0, 0.0, 1},
        {{"#NSamples -2"}, 0, 0, 0, 0, 0, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header[0]);
        CKorvosoundStream s;
        s.settings.protocol = bvkorvo::kEu400Ascii;
        // A first block that reads, with values the second must not inherit.
        ASSERT_EQ(Only(Feed(s, Block("12.5", "10", "5000", 2, {"1", "2"})), Output::Depth).size(), 1u);
        std::vector<std::string> lines = Block("3", "10", "5000", 2, {"1", "2"});
        for (std::string& l : lines)
            if (l.compare(0, 4, c.header[0].substr(0, 4)) == 0)
                l = c.header[0];
        const std::vector<Output> out = Feed(s, lines);
        const auto echoes = Only(out, Output::Echo);
        const auto depths = Only(out, Output::Depth);
        const auto logs = Only(out, Output::Log);
        ASSERT_EQ(static_cast<int>(echoes.size()), c.echoes);
        if (c.echoes == 1) {
            const std::vector<std::uint8_t>& b = echoes[0].block;
            ASSERT_EQ(b.size(), 58u + 2 * c.count);
            EXPECT_EQ(U32(b, 18), c.blockDepth);
            EXPECT_EQ(U16(b, 36), c.range);
            EXPECT_EQ(U16(b, 50), c.count);
            EXPECT_EQ(U16(b, 58), 64u);
            EXPECT_EQ(U16(b, 60), 128u);
        }
        ASSERT_EQ(static_cast<int>(depths.size()), c.depths);
        if (c.depths == 1) {
            EXPECT_EQ(depths[0].flags, 2u);
            EXPECT_DOUBLE_EQ(depths[0].depthHi, c.depth);
        }
        EXPECT_EQ(s.RefusedHeaders(), c.refused);
        std::size_t told = 0;
        for (const Output& o : logs)
            told += o.text.find(c.header[0]) != std::string::npos ? 1 : 0;
        EXPECT_EQ(told, c.refused);
        EXPECT_FALSE(s.InBlock());
    }

    // Frequency lines: read whole too. One that does not read leaves the block in neither channel.
    CKorvosoundStream t;
    t.settings.mode = bvkorvo::kDual;
    Feed(t, {"#Tx_Frequency,Hz 200000"});
    EXPECT_EQ(t.currentFrequency, 200000u);
    std::vector<Output> out = Feed(t, {"#Tx_Frequency,Hz 45OOOO"});
    EXPECT_EQ(t.currentFrequency, 0u);
    EXPECT_EQ(t.RefusedHeaders(), 1u);
    ASSERT_EQ(Only(out, Output::Log).size(), 1u);
    out = Feed(t, Block("3", "1", "1000", 1, {"1"}));
    ASSERT_EQ(Only(out, Output::Echo).size(), 1u);
    EXPECT_EQ(Only(out, Output::Echo)[0].block[5], 0);
    EXPECT_TRUE(Only(out, Output::Depth).empty());
    Feed(t, {"#F 450000", "#F 200000x", "#F -200000"});
    EXPECT_EQ(t.currentFrequency, 450000u);
}
