// The multi-record line formats decoded case by case: depths, bottom values, echo traces,
// navigation hand-over; the pressure-to-depth formula against its published check values and
// against the TEOS-10 depth of python3-gsw.
#include <gtest/gtest.h>

#include <QProcess>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/sounder/SounderLines.h"
#include "support/TestSupport.h"

namespace sounderlines {

using namespace bvsounder;

// Feet to metres, for the expected depths of lines given in feet or tenths of feet.
constexpr double kLineFoot = 0.3048;

// An expected depth record in metres. Flag 1 marks lo as valid, 2 marks hi and 3 both; in the
// table a side that was not measured is expected as 0.
struct Depth {
    double lo;
    double hi;
    unsigned flags;
};

struct LineCase {
    // Shown in failure messages, and also compared in TableOfLines, where "altimeter pressure"
    // gets a check of its own. Renaming that entry would send it to the strict comparison.
    const char* what;
    // Takes the line alone; decoders with further settings are wrapped by the helpers below, which
    // bind those settings.
    std::function<LineRecords(std::string_view)> decode;
    std::string line;
    // In the order the decoder gives them. An empty list means that the line must yield no depth
    // record at all.
    std::vector<Depth> depths;
    // True when the decoder hands the sentence to the NMEA parser. In these cases it then gives no
    // depths itself.
    bool navigation = false;
};

// Compares both sides of each record whatever the flags say, so a value left on a side that is not
// valid fails too.
void ExpectDepths(const LineRecords& r, const std::vector<Depth>& depths)
{
    // Fatal, since the loop indexes the decoder's records by the expected count.
    ASSERT_EQ(r.depthCount, static_cast<int>(depths.size()));
    for (std::size_t i = 0; i < depths.size(); ++i) {
        SCOPED_TRACE("depth record " + std::to_string(i));
        EXPECT_EQ(r.depths[i].flags, depths[i].flags);
        EXPECT_NEAR(r.depths[i].lo, depths[i].lo, 1e-9);
        EXPECT_NEAR(r.depths[i].hi, depths[i].hi, 1e-9);
    }
}

// Binds the protocol number, which selects the line format. The numbering belongs to each decoder:
// 5 is the SBT line for the boat and the DA/DB line for the portable, and the compact sounder
// gives no depth for it.
auto Boat(long protocol)
{
    return [protocol](std::string_view l) { return DecodeOceanscienceBoat(l, protocol); };
}
// The quality is the lowest value a line may carry in its quality field and still give a depth.
// The default of 0 lets the ordinary cases through.
auto Portable(long protocol, long quality = 0)
{
    return [protocol, quality](std::string_view l) { return DecodeOhmexPortable(l, protocol, quality); };
}
auto Compact(long protocol)
{
    return [protocol](std::string_view l) { return DecodeOhmexCompact(l, protocol); };
}
// Binds the latitude in degrees, which matters just for lines whose last unit is dBar; metres and
// feet are added to the altitude as they are.
auto Altimeter(double latitude)
{
    return [latitude](std::string_view l) { return DecodeValeportAltimeter(l, latitude); };
}

// A sentence with its checksum appended.
std::string Checked(const std::string& body)
{
    // Starts at index 1 because the "$" does not count towards the sum.
    unsigned sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    // Room for the star, two digits and the terminator; the exclusive or of single bytes stays
    // below 0x100, so there cannot be more digits.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

// The accepted lines stand next to near misses that differ in one detail, such as a missing space,
// a missing field or a letter after a number, so that a decoder made more lenient fails here. Two
// depths come either as one record with flags 3, as from the dual-frequency sounder, or as two
// records with the high-frequency one first, as from the portable.
const std::vector<LineCase>& Cases()
{
    // Some entries traced. "xET B 01234 05678" holds tenths of feet: 123.4 ft is the high depth,
    // 567.8 ft the low one. With a quality limit of 50 the portable's system line gives a depth
    // when its last field is 60 and none when it is 40. In the DFX line "1 3.0 4.0 0 0 2" the last
    // field picks the depths: 2 gives the low 4.0, 3 gives both and 0 none. The altimeter adds its
    // two readings: 2.5 m and 10.0 ft make 2.5 + 3.048 = 5.548 m.
    static const std::vector<LineCase> cases = {
        // Dual-frequency sounder, tagged and ET lines.
        {"DB alone", DecodeUnabaraDualfreq, "DB12.5", {{12.5, 0, 1}}},
        {"DA and DB in feet", DecodeUnabaraDualfreq, "DA 10.0 DB 20.0 f", {{20 * kLineFoot, 10 * kLineFoot, 3}}},
        {"ET both", DecodeUnabaraDualfreq, "xET B 01234 05678", {{567.8 * kLineFoot, 123.4 * kLineFoot, 3}}},
        {"other line", DecodeUnabaraDualfreq, "HELLO", {}},
        // Logger.
        {"logger B", DecodeUnabaraLogger, "UB 1,12.5,0,0,M,5,7", {{12.5, 0, 1}}},
        {"logger A feet", DecodeUnabaraLogger, "UA 1,12.34,0,0,F,5,7", {{0, 3.761232, 2}}},
        {"logger no space", DecodeUnabaraLogger, "UB,12.5,0,0,M,5,7", {}},
        {"logger lower case", DecodeUnabaraLogger, "Ua 1,12.5,0,0,M,5,7", {}},
        {"logger depth no number", DecodeUnabaraLogger, "UA 1,deep,0,0,M,5,7", {}},
        // Survey boat.
        {"boat ASCII", Boat(0), "12.5 m", {{0, 12.5, 2}}},
        {"boat ASCII letters", Boat(0), "depth 12.5", {}},
        {"boat GGA under ASCII", Boat(0), "$GPGGA,1", {}, true},
        {"boat DBT selected", Boat(3), "$SDDBT,7.7,f,2.3,M,1.3,F*05", {}, true},
        {"boat DPT not selected", Boat(3), "$INDPT,2.3,0.0", {}},
        {"boat SBT cm", Boat(5), "xet  01234", {{0, 12.34, 2}}},
        {"boat SBT tenths of feet", Boat(5), "xET  01234", {{0, 37.61232, 2}}},
        {"boat SBT short", Boat(5), "xet  0123", {}},
        {"boat SBT E at 3", Boat(5), "xetE 01234", {}},
        {"boat DBT ET line", Boat(6), "xET L 01234", {{123.4 * kLineFoot, 0, 1}}},
        {"boat Deso DB", Boat(7), "DB 8.2", {{8.2, 0, 1}}},
        {"boat old portable", Boat(8), "17 3.25 0 0 0 0 99", {{0, 3.25, 2}}},
        // The depth alone no longer makes the pattern match: every field must be there.
        {"boat old portable short", Boat(8), "17 3.25", {}},
        {"boat glued numbers", Boat(9), "173.25 0 9", {}},
        {"boat new portable", Boat(9), "17 3.25 0 9", {{0, 3.25, 2}}},
        {"boat unknown protocol", Boat(12), "12.5", {}},
        // Portable.
        {"portable new", Portable(8), "1 4.25 0 87", {{0, 4.25, 2}}},
        {"portable new below quality", Portable(8, 0x5A), "1 4.25 0 87", {}},
        {"portable new quality not a number", Portable(8), "1 4.25 0 x", {}},
        {"portable old", Portable(0, 50), "1 4.25 0 0 0 0 60", {{0, 4.25, 2}}},
        {"portable system", Portable(7, 50), "S 1 4.25 0 0 0 40", {}},
        {"portable system good", Portable(7, 50), "S 1 4.25 0 0 0 60", {{0, 4.25, 2}}},
        {"portable simple two", Portable(1), "3.5 7.25", {{0, 3.5, 2}, {7.25, 0, 1}}},
        {"portable simple one", Portable(1), "3.5m", {{0, 3.5, 2}}},
        {"portable DFX status 2", Portable(9), "1 3.0 4.0 0 0 2", {{4.0, 0, 1}}},
        {"portable DFX status 3", Portable(9), "1 3.0 4.0 0 0 3", {{0, 3.0, 2}, {4.0, 0, 1}}},
        {"portable DFX status 0", Portable(9), "1 3.0 4.0 0 0 0", {}},
        {"portable DESO only DB", Portable(5), "DB 4.5", {}},
        {"portable DESO both", Portable(5), "DA 4.5 DB 6.0", {{0, 4.5, 2}, {6.0, 0, 1}}},
        {"portable DBT bad checksum", Portable(2), "$SMDBT,10.0,f,3.05,M*00", {}},
        {"portable DBT no checksum", Portable(2), "$SMDBT,10.0,f,3.05,M", {{0, 3.05, 2}}},
        {"portable DBT checked", Portable(2), Checked("$SMDBT,10.0,f,3.05,M"), {{0, 3.05, 2}}},
        {"portable DPT", Portable(3), "$SMDPT,3.5,0.0", {{0, 3.5, 2}}},
        {"portable DPT depth not whole", Portable(3), "$SMDPT,12.5x,0.0", {}},
        {"portable DPT signed depth", Portable(3), "$SMDPT,-3.5,0.0", {}},
        {"portable DPT alone", Portable(3), "$SMDPT,3.5", {{0, 3.5, 2}}},
        {"portable DBT feet not whole", Portable(2), "$SMDBT,10.0x,f,3.05,M", {}},
        {"portable DBT metres not whole", Portable(2), "$SMDBT,10.0,f,3.05m,M", {}},
        {"portable SBT", Portable(4), "xet  00050", {{0, 0.5, 2}}},
        {"portable protocol 6", Portable(6), "3.5", {}},
        // Compact.
        {"compact M", Compact(0), "M 2.75", {{0, 2.75, 2}}},
        {"compact no M", Compact(0), "2.75", {}},
        {"compact DPT sum", Compact(2), Checked("$SDDPT,10.2,-0.3"), {{0, 9.9, 2}}},
        {"compact DPT one field", Compact(2), "$SDDPT,10.2", {}},
        {"compact DPT offset not whole", Compact(2), "$SDDPT,10.2,-0.3x", {}},
        {"compact DPT depth not whole", Compact(2), "$SDDPT,10.2x,-0.3", {}},
        {"compact old NMEA not whole", Compact(7), "$SDDBT,7.7,f,2.3x,M", {}},
        {"compact DA feet", Compact(4), "DA 10 f DB 3", {{0, 10 * kLineFoot, 2}}},
        {"compact old NMEA", Compact(7), "$SDDBT,7.7,f,2.3,M,1.3,F*05", {{0, 2.3, 2}}},
        {"compact unknown", Compact(5), "M 2.75", {}},
        // Altimeter.
        {"altimeter metres", Altimeter(45), "$PRVAT,2.5,M,10.0,M", {{0, 12.5, 2}}},
        {"altimeter zero pressure", Altimeter(45), "$PRVAT,2.5,M,0.0,dBar", {{0, 2.5, 2}}},
        {"altimeter feet", Altimeter(45), "$PRVAT,2.5,M,10.0,Feet", {{0, 2.5 + 3.048, 2}}},
        {"altimeter pressure", Altimeter(45), Checked("$PRVAT,0.0,M,1000.0,dBar"), {{0, 989.4997, 2}}},
        {"altimeter bad checksum", Altimeter(45), "$PRVAT,2.5,M,10.0,M*00", {}},
        {"altimeter no M", Altimeter(45), "$PRVAT,2.5,10.0,M", {}},
        {"altimeter not at start", Altimeter(45), "x$PRVAT,2.5,M,10.0,M", {}},
    };
    return cases;
}


TEST(SounderLines, TableOfLines)
{
    for (const LineCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.line);
        const LineRecords r = c.decode(c.line);
        EXPECT_EQ(r.navigation, c.navigation);
        // Here the depth comes from the pressure formula, known to three decimals, so it is held
        // against 989.500 within 5e-4 and not against the table within 1e-9.
        if (std::string(c.what) == "altimeter pressure") {
            ASSERT_EQ(r.depthCount, 1);
            EXPECT_NEAR(r.depths[0].hi, 989.500, 5e-4);
            continue;
        }
        ExpectDepths(r, c.depths);
    }
}

TEST(SounderLines, DualFrequencyLineGivesDepthsBottomAndEcho)
{
    // Feet, letter "b": only the high-frequency depth and values 2, 4, 6, 8 are valid.
    const std::string upc = "UPC,F,b,2.0,1,2,3,4,5.0,6,7,8,9,trace:" + std::string(40, '8');
    // The spaces around the line must not reach the trace text nor shift the fields.
    const std::string padded = "  " + upc + " ";
    LineRecords r = DecodeUnabaraDualfreq(padded);
    EXPECT_EQ(r.text, upc);
    ASSERT_EQ(r.depthCount, 1);
    EXPECT_EQ(r.depths[0].flags, 2u);
    EXPECT_NEAR(r.depths[0].hi, 0.6096, 1e-12);
    // The low depth is converted and kept although its flag is missing: a missing flag does not
    // clear the value.
    EXPECT_NEAR(r.depths[0].lo, 5.0 * kLineFoot, 1e-12);
    ASSERT_TRUE(r.bottom);
    EXPECT_EQ(r.bottomFlags, 0xF0u);
    // The fields 1 to 4 after the high depth fill the even values and the fields 6 to 9 after the
    // low depth the odd ones. The feet setting does not scale them.
    const double values[8] = {6, 1, 7, 2, 8, 3, 9, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r.bottomValues[i], values[i]) << "value " << i + 1;
    ASSERT_EQ(r.echoCount, 40u);
    // The block is built from the text together with the records decoded from that same text.
    const std::vector<std::uint8_t> block = UnabaraEchoBlock(upc, DecodeUnabaraDualfreq(upc));
    // 58 bytes of header and two bytes for each of the 40 samples.
    ASSERT_EQ(block.size(), 138u);
    EXPECT_EQ(block[5], '5');
    EXPECT_EQ(block[6], 0);
    EXPECT_EQ(block[7], 'M');
    // Four bytes, most significant first, holding the high depth in whole centimetres: 60.96 is
    // cut to 60, not rounded to 61.
    EXPECT_EQ((block[18] << 24) | (block[19] << 16) | (block[20] << 8) | block[21], 60);   // 0.6096 m
    EXPECT_EQ((block[36] << 8) | block[37], 2);    // range
    EXPECT_EQ((block[50] << 8) | block[51], 40);   // samples
    EXPECT_EQ((block[52] << 8) | block[53], 2);
    // The samples start at byte 58. The hex digit 8 is repeated to fill the sample, giving 0x88 in
    // both of its bytes.
    EXPECT_EQ(block[58], 0x88);
    EXPECT_EQ(block[59], 0x88);

    struct Letter {
        const char* letter;
        unsigned depth;
        unsigned bottom;
    };
    // The letter chooses the valid side: a the low frequency, b the high one, c neither, and
    // another letter such as x both. Even with c the depth record is still made, with flags 0.
    for (const Letter& l : {Letter{"a", 1, 0x0F}, Letter{"c", 0, 0}, Letter{"x", 3, 0xFF}}) {
        r = DecodeUnabaraDualfreq(std::string("UPC,M,") + l.letter + ",2,1,2,3,4,5,6,7,8,9,:");
        ASSERT_EQ(r.depthCount, 1) << l.letter;
        EXPECT_EQ(r.depths[0].flags, l.depth) << l.letter;
        EXPECT_EQ(r.bottomFlags, l.bottom) << l.letter;
        EXPECT_EQ(r.echoCount, 0u);
    }
    // 39 digits: no echo; a trace cut by a non-digit keeps what came before (41 here).
    EXPECT_EQ(DecodeUnabaraDualfreq("UPC,M,b,2,1,2,3,4,5,6,7,8,9,:" + std::string(39, 'f')).echoCount, 0u);
    // The digits after the "g" are ignored, though there are 20 more of them; the 41 before it are
    // enough for an echo.
    r = DecodeUnabaraDualfreq("UPC,M,b,2,1,2,3,4,5,6,7,8,9,:" + std::string(41, 'f') + "g" + std::string(20, '0'));
    EXPECT_EQ(r.echoCount, 41u);
    const std::vector<std::uint8_t> cut =
        UnabaraEchoBlock("UPC,M,b,2,1,2,3,4,5,6,7,8,9,:" + std::string(41, 'f') + "g", r);
    // Again 58 bytes of header, then 41 samples of two bytes.
    EXPECT_EQ(cut.size(), 58u + 82u);
    EXPECT_EQ(cut[58], 0xFF);
    // A field that does not read is not valid: its flag goes.
    r = DecodeUnabaraDualfreq("UPC,M,x,deep,1,,3,4,5,6,7,8,9,:");
    // The letter x would give flags 3; "deep" is no number, so the bit of the high depth is lost
    // and 1 remains.
    EXPECT_EQ(r.depths[0].flags, 1u);
    // The empty field is the second one after the high depth, which belongs to value 4. It keeps
    // its place, so the fields behind it are not shifted and lose no flag.
    EXPECT_EQ(r.bottomFlags, 0xFFu & ~BottomBit(4));
    // Fewer than 14 fields: the trace record only.
    r = DecodeUnabaraDualfreq("UPC,M,b,2,1,2,3,4,5,6,7,8,9");
    EXPECT_TRUE(r.trace);
    EXPECT_EQ(r.depthCount, 0);
    EXPECT_FALSE(r.bottom);
}

// Unlike in the UPC line, an empty token between two commas is skipped here: "UA 1,,12.34" still
// finds the depth in second place, and the extra 99 at the end changes nothing.
TEST(SounderLines, LoggerBottomValuesAndEmptyTokens)
{
    const LineRecords r = DecodeUnabaraLogger("UA 1,,12.34,0,0,M,5,7,99");
    ASSERT_EQ(r.depthCount, 1);
    EXPECT_EQ(r.depths[0].hi, 12.34);
    ASSERT_TRUE(r.bottom);
    EXPECT_EQ(r.bottomFlags, 0x30u);
    // For a UA line the last two fields go to values 2 and 4, the later field to the earlier
    // value. A UB line fills values 1 and 3 in the same way.
    EXPECT_EQ(r.bottomValues[1], 7.0);
    EXPECT_EQ(r.bottomValues[3], 5.0);
    const LineRecords b = DecodeUnabaraLogger("UB 1,2,0,0,F,5,7");
    EXPECT_EQ(b.bottomFlags, 0x03u);
    // The F converts the depth but leaves the bottom values as they were sent.
    EXPECT_EQ(b.bottomValues[0], 7.0);
    EXPECT_EQ(b.bottomValues[2], 5.0);
}

// Columns are fixed positions counted from 0 in the line. Each step changes the settings of the
// one before, so the order of the checks matters.
TEST(SounderLines, ColumnsCountTheLineAsReceived)
{
    AsciiColumn lo;
    lo.enabled = true;
    lo.offset = 4;
    // In "D1  001234 more" offset 4 and length 6 cut out 001234, which the scale turns into 12.34.
    lo.length = 6;
    lo.scale = 0.01;
    AsciiColumn hi = lo;
    hi.enabled = false;
    ExpectDepths(DecodeSounderAscii("D1  001234 more", lo, hi), {{12.34, 0, 1}});
    // Nine characters, while the column needs ten: a column cut short gives no depth, not a
    // smaller one.
    ExpectDepths(DecodeSounderAscii("D1  00123", lo, hi), {});
    // A "%" before the column does not move it.
    ExpectDepths(DecodeSounderAscii("%1  001234", lo, hi), {{12.34, 0, 1}});
    lo.header = "D1";
    // The column itself would read 001234, but "D1" stands at position 2 and the header has to be
    // at the start of the line.
    ExpectDepths(DecodeSounderAscii("X D1001234", lo, hi), {});
    hi.enabled = true;
    hi.header = "";
    hi.offset = 0;
    hi.length = 2;
    hi.scale = 1.0;
    // The low column still asks for "D1", so just the high one reads its first two characters, 12.
    ExpectDepths(DecodeSounderAscii("12  001234", lo, hi), {{0, 12, 2}});
    lo.header = "12";
    // Both columns now accept the line and give a record each, the low one first.
    ExpectDepths(DecodeSounderAscii("12  001234", lo, hi), {{12.34, 0, 1}, {0, 12, 2}});
    // An empty or unreadable column is no depth.
    hi.length = 0;
    lo.enabled = false;
    ExpectDepths(DecodeSounderAscii("12  001234", lo, hi), {});
    hi.length = 4;
    ExpectDepths(DecodeSounderAscii("ab  001234", lo, hi), {});
    hi.offset = -1;
    // A negative offset lies outside the line and must yield nothing, although the line itself
    // would be readable.
    ExpectDepths(DecodeSounderAscii("12  001234", lo, hi), {});
}

// Follows a transducer sentence from the raw line to its depths, then the cases that give less: a
// wrong checksum, too few fields, navigation, and no sentence at all.
TEST(SounderLines, TransducerSentences)
{
    const std::string xdr = Checked("$SDXDR,D,12.40,M,XDHI,D,48.10,M,XDLO");
    const std::string noisy = "noise" + xdr;
    LineRecords r = DecodeSightReceiver(noisy);
    EXPECT_TRUE(r.trace);
    // The sentence begins at the "$"; the noise before it is left out of the trace and of the
    // checksum.
    EXPECT_EQ(r.text, xdr);
    ExpectDepths(r, {{48.10, 12.40, 3}});
    // A wrong checksum: nothing at all; none: accepted.
    std::string wrong = xdr;
    // Swaps the last digit for one that is certain to differ, so the sum is wrong whatever the
    // right one was.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    r = DecodeSightReceiver(wrong);
    EXPECT_FALSE(r.trace);
    EXPECT_EQ(r.depthCount, 0);
    ExpectDepths(DecodeSightReceiver("$SDXDR,D,12.40,M,XDHI"), {{0, 12.40, 2}});
    // Fewer than five fields: only the trace.
    r = DecodeSightReceiver("$SDXDR,D,12.40,M");
    EXPECT_TRUE(r.trace);
    EXPECT_EQ(r.depthCount, 0);
    // Navigation goes to the parser, not looked at for depths.
    r = DecodeSightReceiver("$GPGGA,XDHI,1,XDLO,2");
    EXPECT_TRUE(r.navigation);
    EXPECT_EQ(r.depthCount, 0);
    EXPECT_FALSE(DecodeSightReceiver("no dollar").trace);
}

// The sum after the star must match when there is one; a sentence without a star passes if it is
// long enough.
TEST(SounderLines, ChecksumRule)
{
    EXPECT_TRUE(SentenceChecksumOk("$SDDPT,14.39,0.00*68"));
    EXPECT_TRUE(SentenceChecksumOk("$HEHDT,272.0,T*28"));
    EXPECT_FALSE(SentenceChecksumOk("$HEHDT,272.0,T*29"));
    // G is not a hex digit, so the sum cannot be read and the sentence is refused.
    EXPECT_FALSE(SentenceChecksumOk("$HEHDT,272.0,T*2G"));
    EXPECT_TRUE(SentenceChecksumOk("$ABCDE"));
    // Five characters with the "$" are too short, while the six of "$ABCDE" above are accepted
    // without a sum.
    EXPECT_FALSE(SentenceChecksumOk("$ABCD"));
}

TEST(SounderLines, PressureToDepthCheckValues)
{
    // Pressure in decibars and latitude in degrees give metres. The tolerance is half a unit of
    // the third decimal, the precision of the check value.
    EXPECT_NEAR(PressureToDepth(10000, 30), 9712.653, 5e-4);
    EXPECT_NEAR(PressureToDepth(1000, 45), 989.500, 5e-4);
    EXPECT_EQ(PressureToDepth(0, 45), 0.0);
    // North and south must agree exactly, so the sign of the latitude may not enter the result.
    EXPECT_EQ(PressureToDepth(1000, -45), PressureToDepth(1000, 45));
}

// Computes the same points with the gsw package in a Python process and compares them with the
// formula used here.
TEST(SounderLines, PressureToDepthAgreesWithTeos10)
{
    BV_REQUIRE_PEER("python3");
    // gsw works in TEOS-10 (a different formula): within 0.5 %.
    struct Point {
        double p;
        double lat;
    };
    const std::vector<Point> points = {{10, 0}, {100, 10}, {1000, 45}, {2500, 60}, {6000, -70}, {10000, 30}, {10000, 90}};
    QString script = QStringLiteral("import gsw\n");
    for (const Point& pt : points)
        script += QStringLiteral("print(repr(-gsw.z_from_p(%1, %2)))\n").arg(pt.p).arg(pt.lat);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QByteArray error = python.readAllStandardError();
    // A missing gsw package skips the test unless the run demands its peers. Other Python errors
    // fall through to the check of the exit code and fail.
    if (python.exitCode() != 0 && error.contains("No module named 'gsw'") && !bvtest::PeersRequired())
        GTEST_SKIP() << "python3-gsw is missing";
    ASSERT_EQ(python.exitCode(), 0) << error.toStdString();
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fatal, because each output line is paired with its point by index below.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double ours = PressureToDepth(points[i].p, points[i].lat);
        const double theirs = lines[static_cast<qsizetype>(i)].toDouble();
        // The tolerance grows with the depth: at about 990 m it allows nearly 5 m, at 10 m just 5
        // cm.
        EXPECT_NEAR(ours, theirs, std::fabs(theirs) * 0.005) << points[i].p << " dbar at " << points[i].lat;
    }
}

} // namespace sounderlines
