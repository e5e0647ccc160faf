// The decoders of the multi-format sounders (SyQwest, Reson, South, PA altimeter) and of the
// ELAC and Innerspace lines, case by case. Checksums were worked out with an independent XOR
// over the sentence text; depths by hand (feet of 0.3048 m, tenths, centimetres).
#include <gtest/gtest.h>

#include <string>

#include "framework/sounder/MultiFormatDecoders.h"

using namespace bvsounder;

namespace {

// Chooses the decoder in DecodeBy, so that one table can hold the lines of seven devices. The
// number also appears in the trace of a failed row.
enum class Device { Syqwest, Reson, South, Altimeter, Elac4100, Elac4300, Innerspace };

// Brings the decoders to one signature. The two ELAC decoders take no parameter, so the value in
// their rows has no effect.
SounderReading DecodeBy(Device device, const std::string& line, long parameter)
{
    switch (device) {
    case Device::Syqwest:
        return DecodeSyqwestSounder(line, parameter);
    case Device::Reson:
        return DecodeResonSounder(line, parameter);
    case Device::South:
        return DecodeSouth(line, parameter);
    case Device::Altimeter:
        return DecodeMarineAltimeter(line, parameter);
    case Device::Elac4100:
        return DecodeSounder4100(line);
    case Device::Elac4300:
        return DecodeSounder4300(line);
    case Device::Innerspace:
        return DecodeInnerspaceSounder(line, parameter);
    }
    // Reached only for a value outside the enumeration. With no default label in the switch, a
    // compiler can warn when a new device is left out.
    return {};
}

// One line and the complete reading expected from it. Rows that must be refused matter as much as
// the others: they expect no flags and both depths 0.
struct LineCase {
    Device device;
    // The same text reads differently under another number: for the SyQwest "xDT  01234" is 123.4
    // m under 2, while "xDT L 12.5" gives nothing under 7, which is no protocol of it.
    long parameter;   // protocol, or units of the Innerspace
    const char* line;
    // Whether the line is to be traced, which does not depend on a depth being read. It is false
    // only for the two Innerspace lines without a "0" at character 5; "xab0d0" has one and is
    // traced although its digits do not read.
    bool trace;
    // 1 for a low depth, 2 for a high one, 3 for both. The flag tells a measured zero from no
    // reading: "xET  00000" expects 2 with depth 0, "xdt  00000" expects no flag at all.
    unsigned flags;
    // Metres, low before high. Some lines carry them the other way round: the ELAC's "1234,1250"
    // gives a high of 12.34 and a low of 12.5.
    double lo, hi;
};

// The international foot, exact by definition. "xDT L 12.5 FT" thus expects 3.81 m.
const double kFootMetre = 0.3048;

const LineCase kLineCases[] = {
    // SyQwest PMC: channel letter at 4, the value after it, feet with "FT".
    {Device::Syqwest, 0, "xDT L 12.5", true, 1, 12.5, 0},
    {Device::Syqwest, 0, "xdt a 12.5 m", true, 1, 12.5, 0},
    {Device::Syqwest, 0, "xDT L 12.5 FT", true, 1, 12.5 * kFootMetre, 0},
    {Device::Syqwest, 0, "xDT L 12.5 ft", true, 1, 12.5 * kFootMetre, 0},
    {Device::Syqwest, 0, "xDT H 12.5", true, 2, 0, 12.5},
    {Device::Syqwest, 0, "xDT B12.5", true, 2, 0, 12.5},
    {Device::Syqwest, 0, "xDT  12.5", true, 2, 0, 12.5},
    {Device::Syqwest, 0, "2DT1H 12.5", true, 2, 0, 12.5},      // a channel number is no part of the depth
    {Device::Syqwest, 0, "xDT H 0.00", true, 0, 0, 0},         // zero reads nothing
    {Device::Syqwest, 0, "xDT X 12.5", true, 0, 0, 0},
    {Device::Syqwest, 0, "EDT H 12.5", true, 0, 0, 0},
    {Device::Syqwest, 0, "DT H 12.5", true, 0, 0, 0},
    {Device::Syqwest, 0, "xDT H", true, 0, 0, 0},
    {Device::Syqwest, 0, "xDT", true, 0, 0, 0},
    // The value is read whole: a letter in it, text after it or a sign reads nothing.
    {Device::Syqwest, 0, "xDT L 1O.5", true, 0, 0, 0},
    {Device::Syqwest, 0, "xDT H 12.5m (3)", true, 0, 0, 0},
    {Device::Syqwest, 0, "xDT H 12.5x", true, 0, 0, 0},
    {Device::Syqwest, 0, "xDT H -4", true, 0, 0, 0},
    {Device::Syqwest, 0, "xDT H 12.5 yd", true, 0, 0, 0},
    {Device::Syqwest, 0, "xDT H 12.5M", true, 2, 0, 12.5},
    {Device::Syqwest, 0, "xDT H 12.5ft", true, 2, 0, 12.5 * kFootMetre},
    {Device::Syqwest, 0, "xDT H 99999999999999999999999999999999999999999999999999999999999999999999999999999999"
                         "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
                         "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
                         "99999999999999999999999999999999999999999999999999999999999999999999999999999999",
     true, 0, 0, 0},                                            // beyond a double: no number
    // SyQwest ODOM ET, ODOM DT and DESO 25.
    {Device::Syqwest, 1, "xET  01234", true, 2, 0, 123.4 * kFootMetre},
    {Device::Syqwest, 1, "xet  01234", true, 2, 0, 12.34},
    {Device::Syqwest, 1, "xET  00000", true, 2, 0, 0},
    {Device::Syqwest, 1, "xETE 01234", true, 0, 0, 0},
    {Device::Syqwest, 2, "xdt  01234", true, 2, 0, 12.34},
    {Device::Syqwest, 2, "xDT  01234", true, 2, 0, 123.4},
    {Device::Syqwest, 2, "xdt  00000", true, 0, 0, 0},
    {Device::Syqwest, 3, "DA 12.3 DB 15.6", true, 3, 15.6, 12.3},
    {Device::Syqwest, 3, "DA 40f", true, 2, 0, 40 * kFootMetre},
    {Device::Syqwest, 3, "NO TAGS", true, 0, 0, 0},
    {Device::Syqwest, 7, "xDT L 12.5", true, 0, 0, 0},
    // Reson NMEA dual: checksum when carried, one channel per sentence.
    {Device::Reson, 1, "$S2DPT,14.2,0.0*16", true, 1, 14.2, 0},
    {Device::Reson, 1, "$S2DPT,14.2,0.0*17", true, 0, 0, 0},
    {Device::Reson, 1, "$S2DPT,14.2,0.0*1", true, 0, 0, 0},      // a cut checksum
    {Device::Reson, 1, "$S2DPT,14.2,0.0*1G", true, 0, 0, 0},
    {Device::Reson, 1, "$SDDPT,8.5", true, 2, 0, 8.5},
    {Device::Reson, 1, "$SDDPT,8.5*58", true, 2, 0, 8.5},
    {Device::Reson, 1, "$SDDPT,14.39,0.00*68", true, 2, 0, 14.39},
    {Device::Reson, 1, "$S1DPT,9.75,0.5*1c", true, 2, 0, 9.75},
    {Device::Reson, 1, "$SDDBT,8.5,f", true, 0, 0, 0},
    {Device::Reson, 1, "$SDDPT,", true, 0, 0, 0},
    {Device::Reson, 1, "$SDDPT,nan", true, 0, 0, 0},
    {Device::Reson, 1, "$SDDPT,12.5x,0.0", true, 0, 0, 0},
    {Device::Reson, 1, "$S2DPT,-4,0.0", true, 0, 0, 0},
    {Device::Reson, 1, "$GPGGA,1,2,3", true, 0, 0, 0},
    {Device::Reson, 1, "$SD", true, 0, 0, 0},
    {Device::Reson, 2, "DA 12.3 DB 15.6", true, 3, 15.6, 12.3},
    {Device::Reson, 2, "DA 40f", true, 2, 0, 40 * kFootMetre},
    {Device::Reson, 2, "DA 40F DB 10", true, 3, 10 * kFootMetre, 40 * kFootMetre},
    {Device::Reson, 2, "XX 12", true, 0, 0, 0},
    // South: high channel only.
    {Device::South, 0, "$GPSSS,12.34", true, 2, 0, 12.34},
    {Device::South, 0, "$GPSSS,12.34*42", true, 2, 0, 12.34},
    {Device::South, 0, "$GPSSS,12.34*43", true, 0, 0, 0},
    {Device::South, 0, "$GPSS", true, 0, 0, 0},
    {Device::South, 0, "$GPSSS,0x1A", true, 0, 0, 0},
    {Device::South, 0, "$GPSSS,12.5x", true, 0, 0, 0},
    {Device::South, 1, "D 1234", true, 2, 0, 12.34},
    {Device::South, 1, "D 0000", true, 2, 0, 0},
    {Device::South, 1, "DxB1234", true, 0, 0, 0},
    {Device::South, 1, "DxE1234", true, 0, 0, 0},
    {Device::South, 1, "D1", true, 2, 0, 0.01},                  // too short to have a character 2
    {Device::South, 1, "no digits", true, 0, 0, 0},
    {Device::South, 1, "D 12x34", true, 0, 0, 0},
    {Device::South, 1, "D 1O34", true, 0, 0, 0},
    {Device::South, 1, "D -1234", true, 0, 0, 0},
    {Device::South, 1, "1234", true, 2, 0, 12.34},
    {Device::South, 2, "DA 40f", true, 2, 0, 40 * kFootMetre},
    {Device::South, 2, "DA 12.5 DB 20", true, 2, 0, 12.5},
    {Device::South, 2, "DB 20", true, 0, 0, 0},
    {Device::South, 3, "xET  01234", true, 2, 0, 123.4 * kFootMetre},
    {Device::South, 3, "xet  00000", true, 2, 0, 0},
    {Device::South, 3, "ET   01234", true, 0, 0, 0},
    {Device::South, 4, "xDATA.DEEP,OK,7.85", true, 2, 0, 7.85},
    {Device::South, 4, "DATA.DEEP,OK,7.85", true, 0, 0, 0},
    {Device::South, 4, "xDATA.DEEP,OK,", true, 0, 0, 0},
    {Device::South, 4, "xDATA.DEEP,ERR,7.85", true, 0, 0, 0},
    {Device::South, 4, "xDATA.DEEP,OK,7.85m", true, 0, 0, 0},
    {Device::South, 9, "$GPSSS,12.34", true, 0, 0, 0},
    // PA altimeter.
    {Device::Altimeter, 1, "012.5m", true, 2, 0, 12.5},
    {Device::Altimeter, 1, "0.000", true, 2, 0, 0},
    {Device::Altimeter, 1, "no digits", true, 0, 0, 0},
    {Device::Altimeter, 1, "012.5 M", true, 2, 0, 12.5},
    {Device::Altimeter, 1, "1O.5m", true, 0, 0, 0},
    {Device::Altimeter, 1, "12.5m (3)", true, 0, 0, 0},
    {Device::Altimeter, 1, "-4", true, 0, 0, 0},
    {Device::Altimeter, 1, "20 ft", true, 0, 0, 0},
    {Device::Altimeter, 2, "$PADBT,41.0,f,12.5", true, 2, 0, 12.5},
    {Device::Altimeter, 2, "$PADBT,41.0,f,12.5*0A", true, 2, 0, 12.5},
    {Device::Altimeter, 2, "$PADBT,41.0,f,12.5*0B", true, 0, 0, 0},
    {Device::Altimeter, 2, "$PADBT,41.0,M,12.5", true, 0, 0, 0},
    {Device::Altimeter, 2, "$PADBT,,f,12.5", true, 0, 0, 0},
    {Device::Altimeter, 2, "$PADBT,41.0,f,inf", true, 0, 0, 0},
    {Device::Altimeter, 2, "$PADBT,41.0x,f,12.5", true, 0, 0, 0},
    {Device::Altimeter, 2, "$PADBT,41.0,f,12.5x", true, 0, 0, 0},
    {Device::Altimeter, 2, "$PADBT,41.0,f,12.5,M", true, 2, 0, 12.5},
    {Device::Altimeter, 0, "12.5", true, 0, 0, 0},
    // ELAC LAZ 4100: high, low in centimetres.
    {Device::Elac4100, 0, "1234,1250", true, 3, 12.5, 12.34},
    {Device::Elac4100, 0, "1234", true, 2, 0, 12.34},
    {Device::Elac4100, 0, " 1234, 1250", true, 3, 12.5, 12.34},
    {Device::Elac4100, 0, "1234 ,1250", true, 2, 0, 12.34},      // the comma must follow the number
    {Device::Elac4100, 0, "depth", true, 0, 0, 0},               // no number: no depth, not a zero one
    {Device::Elac4100, 0, "1e400,12", true, 0, 0, 0},
    {Device::Elac4100, 0, "1234,1250x", true, 2, 0, 12.34},    // a low value that does not read: the high alone
    // ELAC Hydrostar LAZ 4300: 8 fields, field 6 = 2, depth = field 2 + field 3.
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75,b,c,2,d", true, 2, 0, 11.0},
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75,b,c,2,d*31", true, 2, 0, 11.0},
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75,b,c,2,d*30", true, 0, 0, 0},
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75,b,c,1,d", true, 0, 0, 0},
    {Device::Elac4300, 0, "$PELACSDS,a,,10.25,0.75,b,c,2,d", true, 2, 0, 11.0},   // empty fields do not count
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75,,c,2,d", true, 0, 0, 0},        // fields shift: 7 of them
    {Device::Elac4300, 0, " $PELACSDS , a , 10.25 , 0.75 , b , c , 2 , d ", true, 2, 0, 11.0},
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75,b,c,2,d,e", true, 0, 0, 0},
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75, ,c,2,d", true, 0, 0, 0},       // a blank field ends it
    {Device::Elac4300, 0, "$PELACSDT,a,10.25,0.75,b,c,2,d", true, 0, 0, 0},
    {Device::Elac4300, 0, "$PELACSDS,a,x,0.75,b,c,2,d", true, 0, 0, 0},
    {Device::Elac4300, 0, "$PELACSDS,a,10.25,0.75,b,c,2.5,d", true, 0, 0, 0},
    // Innerspace 448: tenths of metres (units 0) or of feet in characters 1 to 4, "0" at 5.
    {Device::Innerspace, 0, "x12340", true, 2, 0, 123.4},
    {Device::Innerspace, 1, "x12340", true, 2, 0, 37.61232},
    {Device::Innerspace, 2, "x12340 trailing", true, 2, 0, 37.61232},
    {Device::Innerspace, 0, "x00000", true, 2, 0, 0},
    {Device::Innerspace, 0, "x  120", true, 2, 0, 1.2},
    {Device::Innerspace, 0, "x12341", false, 0, 0, 0},
    {Device::Innerspace, 0, "x1234", false, 0, 0, 0},
    {Device::Innerspace, 0, "xab0d0", true, 0, 0, 0},
    {Device::Innerspace, 0, "x0x1f0", true, 0, 0, 0},
};

} // namespace

TEST(MultiFormatDecodersTest, LinesOfEveryDeviceAndProtocol)
{
    for (const LineCase& c : kLineCases) {
        // Names the row in a failure message; without it a failed check would show only the
        // numbers, the same for many rows.
        SCOPED_TRACE(std::string("line \"") + c.line + "\" parameter " + std::to_string(c.parameter) + " device " +
                     std::to_string(static_cast<int>(c.device)));
        const SounderReading r = DecodeBy(c.device, c.line, c.parameter);
        EXPECT_EQ(r.trace, c.trace);
        EXPECT_EQ(r.flags, c.flags);
        // The tolerance takes up rounding from the conversion of feet, tenths and centimetres. The
        // depths are checked for refused lines too, so a decoder may not leave a half-read value
        // behind without a flag.
        EXPECT_NEAR(r.depthLo, c.lo, 1e-9);
        EXPECT_NEAR(r.depthHi, c.hi, 1e-9);
        // None of these lines carries a heave, so a reading that claims one is wrong.
        EXPECT_FALSE(r.heaveValid);
    }
}

TEST(MultiFormatDecodersTest, LineEndsInsideALineAreIgnoredWhereTheDeviceAsksForIt)
{
    // South and the altimeter drop CR and LF wherever they stand; the sentence check then sees
    // the sentence without them.
    EXPECT_EQ(DecodeSouth("$GPSSS,12.34*42\r", 0).flags, kDepthHi);
    // The line becomes "D 1234" and reads as 1234 cm. Had it been cut at the line feed, only the
    // 12 would remain and give 0.12 m.
    EXPECT_NEAR(DecodeSouth("D 12\n34", 1).depthHi, 12.34, 1e-12);
    // The checksum 0A belongs to the sentence without the carriage return. Counting that character
    // in would change the XOR, so this passes only if it is dropped before the check.
    EXPECT_NEAR(DecodeMarineAltimeter("$PADBT,41.0,f,\r12.5*0A", 2).depthHi, 12.5, 1e-12);
}

TEST(MultiFormatDecodersTest, SentenceChecksum)
{
    // The expected result covers three situations: a checksum that matches, one that does not
    // match or is malformed, and none at all, which passes.
    struct S {
        const char* sentence;
        bool passes;
    };
    // The checksum is the XOR of the characters between "$" and "*", in two hexadecimal digits.
    // For "SDDPT,14.39,0.00" it is 68, so 6A must fail. In "*+A" a lenient number parser would
    // read 0A, the right value for that sentence; it fails because a sign is not a hexadecimal
    // digit.
    const S cases[] = {
        {"$SDDPT,14.39,0.00*68", true}, {"$SDDPT,14.39,0.00*6A", false}, {"$SDDPT,14.39,0.00", true},
        {"$S*ab", false},                 // 5 characters
        {"$SDDPT*14.39,0.00", false},     // the "*" is not the checksum's
        {"$PADBT,41.0,f,12.5*0a", true},  // lower-case digits
        {"$PADBT,41.0,f,12.5*+A", false},
    };
    for (const S& s : cases)
        EXPECT_EQ(SentenceChecksumPasses(s.sentence), s.passes) << s.sentence;
}

TEST(MultiFormatDecodersTest, AnnotationFrames)
{
    // Longer than either frame allows: the SyQwest text is cut to 44 characters and the Reson text
    // to 75, with the closing characters still complete.
    const std::u16string hundred(100, u'a');
    const struct {
        // Syqwest puts 06 01 before the text and 04 after it, Reson puts "TX" before it and an
        // "EM3" line after it, and EventMark sends the same mark whatever the text is.
        AnnotationFrame frame;
        // UTF-16 text, of which the SyQwest frame keeps the low byte of a character before making
        // capitals: U+0161 becomes 61, "a", and then "A". An accented Latin-1 letter is raised
        // too, E9 to C9, but the division sign F7 is no letter and stays.
        std::u16string in;
        // An 04 inside the text comes out as a blank, since that byte ends the frame. Some
        // expected strings are split after "\x01" because a hexadecimal escape runs on over
        // following hexadecimal digits and would swallow the "CAF" or the "A".
        std::string out;
    } cases[] = {
        {AnnotationFrame::Syqwest, u"note", "\x06\x01NOTE\x04"},
        {AnnotationFrame::Syqwest, hundred, "\x06\x01" + std::string(44, 'A') + "\x04"},
        {AnnotationFrame::Syqwest, u"", "\x06\x01\x04"},
        {AnnotationFrame::Syqwest, u"caf\u00E9 \u00F7 x\x04y", "\x06\x01" "CAF\xC9 \xF7 X Y\x04"},
        {AnnotationFrame::Syqwest, u"\u0161\u0171", "\x06\x01" "AQ\x04"},   // low bytes "a" and "q"
        {AnnotationFrame::Reson, u"Line 5, start", "TXLine 5, start\r\nEM3\r\n"},
        {AnnotationFrame::Reson, hundred, "TX" + std::string(75, 'a') + "\r\nEM3\r\n"},
        {AnnotationFrame::Reson, u"", "TX\r\nEM3\r\n"},
        {AnnotationFrame::EventMark, u"Line 5, start", "Z\r\n"},
        {AnnotationFrame::EventMark, u"", "Z\r\n"},
    };
    // Compares whole frames, so an empty text must still give the complete opening and closing
    // characters.
    for (const auto& c : cases)
        EXPECT_EQ(FrameAnnotation(c.frame, c.in), c.out);
}
