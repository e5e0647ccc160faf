// The echosounder line decoders and annotation frames, case by case. Expected values are worked
// out by hand from the device formats (feet of 0.3048 m, tenths, centimetres).
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "framework/sounder/SounderDecoders.h"

using namespace bvsounder;

namespace {

// Selects the decoder for a table row. The two column formats share one function and differ in the
// column table passed to it.
enum class Format { Dual, Mid, Compact, Tagged, Columns17, Columns15, Odom, Recorder };

// Lets one table drive decoders with different parameters. The meaning of a depends on the format:
// units, swap or protocol; Compact and Recorder ignore it, and b and c matter to Dual alone.
SounderReading Decode(Format format, const std::string& line, long a, long b, long c)
{
    // There is no default label, so a compiler that checks enum switches can warn when a new
    // format has no case.
    switch (format) {
    case Format::Dual:
        // b and c are the channel numbers that go to depthLo and depthHi. With 1 and 2, "D1" fills
        // the low depth, "D2" the high one and "D3" neither.
        return DecodeSimradDual(line, a, b, c);
    case Format::Mid:
        return DecodeSimradMid(line, a);
    case Format::Compact:
        return DecodeSimradCompact(line);
    case Format::Tagged:
        // A nonzero swap sends DA to the high depth and DB to the low one: "DA 1.0 DB 2.0" then
        // reads as low 2.0, high 1.0.
        return DecodeDesoTagged(line, a != 0);
    case Format::Columns17:
        // Columns count from 0: in "DS1712.340" the depth starts right after the four characters
        // "DS17". Swap exchanges the two depths and leaves the heave alone.
        return DecodeDesoColumns(line, kDeso17Columns, a != 0);
    case Format::Columns15:
        return DecodeDesoColumns(line, kDeso15Columns, a != 0);
    case Format::Odom:
        // Protocol 1 reads one number, into the high depth. Protocol 2 goes by the letters after
        // ET: with " B" the first number is high and the second low, "OB" keeps just the high and
        // "EB" just the low, while " L" and " H" bring a single number for the one named.
        return DecodeOdomSounder(line, a);
    case Format::Recorder:
        return DecodeOdomRecorder(line);
    }
    return {};
}

struct Case {
    Format format;
    const char* line;
    long a, b, c;          // parameters: units / swap / protocol, then depthA, depthB
    // Can be true for a line that yields no depth, such as "ABC" for Mid; it is false where the
    // line is not recognised at all, such as "X00123" for Compact.
    bool trace;
    // Bit 1 says that depthLo is valid and bit 2 that depthHi is, so 3 means both. The flag, not
    // the value, tells a real depth of 0 from a missing one.
    unsigned flags;
    // Expected depths in metres, 0 where the flag is clear.
    double lo, hi;
    int heave;             // 1 when a heave is expected
    double heaveValue;
};

const double kFt = 0.3048;

// Capitals and small letters change the unit in ODOM lines: "xET  01234" is 1234 tenths of a foot,
// 123.4 * 0.3048 m, but "xet  01234" is 1234 cm, 12.34 m. The recorder's "DT" gives 123.4 with no
// foot factor, and its zero is no depth, while the other formats keep a zero. In the compact
// telegram five digits are tenths, so "D00123" is 12.3, but a written point is taken as it stands,
// so "D123.45" is 123.45.
const Case kCases[] = {
    // Simrad dual telegram: units, depthA, depthB.
    {Format::Dual, "D1,12345678,10.50", 0, 1, 2, true, 1, 10.5, 0, 0, 0},
    {Format::Dual, "D2,12345678,10.50", 0, 1, 2, true, 2, 0, 10.5, 0, 0},
    {Format::Dual, "D3,12345678,10.50", 0, 1, 2, true, 0, 0, 0, 0, 0},
    {Format::Dual, "D1,12345678,10", 1, 1, 2, true, 1, 3.048, 0, 0, 0},
    {Format::Dual, "D1,12345678,10.50,X", 0, 1, 2, true, 1, 10.5, 0, 0, 0},
    {Format::Dual, "D2,ABCDEFGH,7.25", 0, 2, 2, true, 1, 7.25, 0, 0, 0},   // same channel twice: low only
    {Format::Dual, "D1,12345678,0", 0, 1, 2, true, 1, 0, 0, 0, 0},         // a real zero is a depth
    {Format::Dual, "D1,1234,10.5", 0, 1, 2, true, 0, 0, 0, 0, 0},          // short skipped field
    {Format::Dual, "D1,123456789,10.5", 0, 1, 2, true, 0, 0, 0, 0, 0},
    {Format::Dual, "D1,12345678,", 0, 1, 2, true, 0, 0, 0, 0, 0},          // truncated
    {Format::Dual, "d1,12345678,10.5", 0, 1, 2, true, 0, 0, 0, 0, 0},      // wrong case
    {Format::Dual, "D1,12345678,inf", 0, 1, 2, true, 0, 0, 0, 0, 0},
    {Format::Dual, "D1,12345678,1e400", 0, 1, 2, true, 0, 0, 0, 0, 0},
    {Format::Dual, "D1,12345678,10.5x", 0, 1, 2, true, 0, 0, 0, 0, 0},     // the depth is read whole
    {Format::Dual, "D1,12345678,1O.5", 0, 1, 2, true, 0, 0, 0, 0, 0},
    {Format::Dual, "D1,12345678,-10.5", 0, 1, 2, true, 0, 0, 0, 0, 0},
    {Format::Dual, "D99999999999999999999,12345678,1", 0, 1, 2, true, 0, 0, 0, 0, 0},
    // Simrad single depth: units.
    {Format::Mid, "12.34", 0, 0, 0, true, 2, 0, 12.34, 0, 0},
    {Format::Mid, "  12.34 m  ", 0, 0, 0, true, 2, 0, 12.34, 0, 0},
    {Format::Mid, "10", 1, 0, 0, true, 2, 0, 3.048, 0, 0},
    {Format::Mid, "0", 0, 0, 0, true, 2, 0, 0, 0, 0},
    {Format::Mid, "ABC", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Mid, "nan", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Mid, "0x1A", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Mid, "-1e400", 0, 0, 0, true, 0, 0, 0, 0, 0},
    // Simrad compact telegram.
    {Format::Compact, "D00123", 0, 0, 0, true, 2, 0, 12.3, 0, 0},
    {Format::Compact, "D123.45", 0, 0, 0, true, 2, 0, 123.45, 0, 0},
    {Format::Compact, "  D00123 ", 0, 0, 0, true, 2, 0, 12.3, 0, 0},
    {Format::Compact, "D00000", 0, 0, 0, true, 2, 0, 0, 0, 0},
    {Format::Compact, "D1234", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Compact, "D12a45", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Compact, "D1e400", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Compact, "X00123", 0, 0, 0, false, 0, 0, 0, 0, 0},
    // Tagged dual-channel telegram: swap.
    {Format::Tagged, "DA 12.34 DB 15.60", 0, 0, 0, true, 3, 12.34, 15.6, 0, 0},
    {Format::Tagged, "DB 15.60", 0, 0, 0, true, 2, 0, 15.6, 0, 0},
    {Format::Tagged, "DA 40.0f", 0, 0, 0, true, 1, 40.0 * kFt, 0, 0, 0},
    {Format::Tagged, "F DA 40.0", 0, 0, 0, true, 1, 40.0, 0, 0, 0},        // an "F" first is no unit
    {Format::Tagged, "DA 12.34", 1, 0, 0, true, 2, 0, 12.34, 0, 0},
    {Format::Tagged, "DA 1.0 DB 2.0", 1, 0, 0, true, 3, 2.0, 1.0, 0, 0},
    {Format::Tagged, "DA nan DB 2.5", 0, 0, 0, true, 2, 0, 2.5, 0, 0},
    {Format::Tagged, "DA --- DB ---", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Tagged, "XX 12.34", 0, 0, 0, false, 0, 0, 0, 0, 0},
    // Fixed columns of the DESO 17 (4-9, 11-16, 18-23) and the DESO 11/14/15 (5-9, 12-16, 19-24).
    {Format::Columns17, "DS1712.340 15.600  0.250", 0, 0, 0, true, 3, 12.34, 15.6, 1, 0.25},
    {Format::Columns17, "DS1712.340 15.600  0.250", 1, 0, 0, true, 3, 15.6, 12.34, 1, 0.25},
    {Format::Columns17, "DS17       15.600 -0.100", 0, 0, 0, true, 2, 0, 15.6, 1, -0.1},
    {Format::Columns17, "DS1712.340 15.600  x.250", 0, 0, 0, true, 3, 12.34, 15.6, 0, 0},
    {Format::Columns17, "DS1712.340 15.6", 0, 0, 0, true, 1, 12.34, 0, 0, 0},   // cut fields are missing
    {Format::Columns17, "ABCDE", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Columns15, "DS15 12.34  15.60   -0.25", 0, 0, 0, true, 3, 12.34, 15.6, 1, -0.25},
    {Format::Columns15, "DS15 00000  00000    0.00", 0, 0, 0, true, 3, 0, 0, 1, 0},
    // ODOM "ET" lines: protocol.
    {Format::Odom, "xET  01234", 1, 0, 0, true, 2, 0, 123.4 * kFt, 0, 0},
    {Format::Odom, "xet  01234", 1, 0, 0, true, 2, 0, 12.34, 0, 0},
    {Format::Odom, "xET  00000", 1, 0, 0, true, 2, 0, 0, 0, 0},
    {Format::Odom, "xETE 01234", 1, 0, 0, false, 0, 0, 0, 0, 0},
    {Format::Odom, "xET  0123", 1, 0, 0, false, 0, 0, 0, 0, 0},
    {Format::Odom, "xET  01a34", 1, 0, 0, false, 0, 0, 0, 0, 0},
    {Format::Odom, "ET   01234", 1, 0, 0, false, 0, 0, 0, 0, 0},
    {Format::Odom, "xET B 01234 05678", 2, 0, 0, true, 3, 567.8 * kFt, 123.4 * kFt, 0, 0},
    {Format::Odom, "xETOB 01234 05678", 2, 0, 0, true, 2, 0, 123.4 * kFt, 0, 0},
    {Format::Odom, "xetEB 01234 05678", 2, 0, 0, true, 1, 56.78, 0, 0, 0},
    {Format::Odom, "xET L 01234", 2, 0, 0, true, 1, 123.4 * kFt, 0, 0, 0},
    {Format::Odom, "xet H 01234", 2, 0, 0, true, 2, 0, 12.34, 0, 0},
    {Format::Odom, "xETEH 01234", 2, 0, 0, false, 0, 0, 0, 0, 0},
    {Format::Odom, "xET B 01234", 2, 0, 0, false, 0, 0, 0, 0, 0},
    {Format::Odom, "xET B 01234 -----", 2, 0, 0, true, 2, 0, 123.4 * kFt, 0, 0},
    // ODOM recorder "DT" lines.
    {Format::Recorder, "xxDT 01234", 0, 0, 0, true, 2, 0, 123.4, 0, 0},
    {Format::Recorder, "xxdt 01234", 0, 0, 0, true, 2, 0, 12.34, 0, 0},
    {Format::Recorder, "xxDT 00000", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Recorder, "DTxE 01234", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Recorder, "xxDT 0x123", 0, 0, 0, true, 0, 0, 0, 0, 0},
    {Format::Recorder, "xxDT 0123", 0, 0, 0, true, 0, 0, 0, 0, 0},
};

} // namespace

TEST(SounderDecodersTest, LinesOfEveryFormat)
{
    for (const Case& c : kCases) {
        // The rows share the same EXPECT lines, so this message is what tells which row failed.
        SCOPED_TRACE(std::string("line \"") + c.line + "\" parameter " + std::to_string(c.a));
        const SounderReading r = Decode(c.format, c.line, c.a, c.b, c.c);
        EXPECT_EQ(r.trace, c.trace);
        EXPECT_EQ(r.flags, c.flags);
        // The depths are compared even when their flags are clear, so a decoder that leaves a
        // refused number in its result fails here.
        EXPECT_NEAR(r.depthLo, c.lo, 1e-9);
        EXPECT_NEAR(r.depthHi, c.hi, 1e-9);
        EXPECT_EQ(r.heaveValid, c.heave == 1);
        EXPECT_NEAR(r.heave, c.heaveValue, 1e-9);
    }
}

TEST(SounderDecodersTest, NumbersArePlainDecimalsWhateverTheLocale)
{
    struct N {
        const char* text;
        bool ok;
        double value;
        // Characters consumed, leading blanks included: "  -0.5x" uses 6. An exponent without
        // digits is left over, so "1e" reads as 1 and uses 1.
        std::size_t used;
    };
    const N cases[] = {
        {"12.34", true, 12.34, 5}, {"  -0.5x", true, -0.5, 6}, {"+2", true, 2, 2}, {".5", true, 0.5, 2},
        {"5.", true, 5, 2}, {"1e3", true, 1000, 3}, {"1e", true, 1, 1}, {"2E-1,", true, 0.2, 4},
        {"0x10", false, 0, 0}, {"inf", false, 0, 0}, {"NAN", false, 0, 0}, {"1e400", false, 0, 0},
        {"", false, 0, 0}, {"-", false, 0, 0}, {".", false, 0, 0}, {"12,5", true, 12, 2},
    };
    // A decimal comma in the process locale must not change how device numbers read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // A parser that follows LC_NUMERIC, as strtod does, would under a decimal comma read "12.34"
    // as 12 and "12,5" as 12.5. The table expects 12.34 and 12.
    for (const N& n : cases) {
        SCOPED_TRACE(n.text);
        // -1 is no expected value in the table, so a success that leaves the variable unset is
        // noticed.
        double value = -1;
        std::size_t used = 0;
        EXPECT_EQ(LeadingNumber(n.text, value, &used), n.ok);
        // For a refused text the table makes no promise about value and used, so neither is
        // compared.
        if (n.ok) {
            EXPECT_DOUBLE_EQ(value, n.value);
            EXPECT_EQ(used, n.used);
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks in the loop are EXPECT, which do not leave the test early and so do not skip this
    // line.
    std::setlocale(LC_NUMERIC, "C");

    double value = 0;
    // The arguments are the first column, from 0, and the width: columns 2 to 7 hold " 12.5 ", and
    // blanks around the number are allowed.
    EXPECT_TRUE(FieldNumber("ab 12.5 cd", 2, 6, value));
    EXPECT_DOUBLE_EQ(value, 12.5);
    EXPECT_FALSE(FieldNumber("ab12 5 cd", 2, 4, value));   // two numbers in one field
    EXPECT_FALSE(FieldNumber("ab      cd", 2, 6, value));  // blank
    EXPECT_FALSE(FieldNumber("ab12", 2, 6, value));        // the line ends inside the field
}

TEST(SounderDecodersTest, AnnotationFrames)
{
    // Longer than the largest limit in the table, 86, so each frame given this text has to cut it.
    const std::u16string hundred(100, u'a');
    auto text = [](std::size_t n) { return std::string(n, 'a'); };
    struct F {
        AnnotationFrame frame;
        std::u16string in;
        std::string out;
    };
    // The limits count the text alone, not the frame around it: 80 letters become 84 bytes with
    // "CS," and the return. In the SimradDual text a comma turns into a space. An empty text still
    // gets its full frame, except for OdomSounder, which then sends the single byte 0x06. In the
    // row of control characters U+010D has the low byte 0x0D, a carriage return, and so becomes a
    // space, while U+00E9 goes out as 0xE9. The literal there is split after \x7F because the 'd'
    // would otherwise be read as another hex digit.
    const F cases[] = {
        {AnnotationFrame::SimradDual, u"Line 5, start", "CS,Line 5  start\r"},
        {AnnotationFrame::SimradDual, hundred, "CS," + text(80) + "\r"},
        {AnnotationFrame::SimradDual, u"", "CS,\r"},
        {AnnotationFrame::SimradMid, hundred, text(75) + "\r\n"},
        {AnnotationFrame::SimradMid, u"", "\r\n"},
        {AnnotationFrame::DesoTagged, hundred, "TX" + text(50) + "\r\nEM3\r\n*\r\n"},
        {AnnotationFrame::DesoTagged, u"", "TX\r\nEM3\r\n*\r\n"},
        {AnnotationFrame::DesoColumns, hundred, "*" + text(86) + "\n"},
        {AnnotationFrame::DesoColumns, u"", "*\n"},
        {AnnotationFrame::OdomSounder, hundred, "\x06\x01" + text(80) + "\x04"},
        {AnnotationFrame::OdomSounder, u"", "\x06"},
        // Control characters, also those hidden in the low byte of a wider code, become spaces;
        // other characters go as their low 8 bits.
        {AnnotationFrame::SimradMid, u"a\rb\nc\x7F" u"d\u010De\u00E9", "a b c d e\xE9\r\n"},
        {AnnotationFrame::OdomSounder, u"x\x04y", std::string("\x06\x01x y\x04")},
    };
    for (const F& f : cases) {
        SCOPED_TRACE(f.out);
        // Whole strings are compared, so a missing terminator or an extra byte fails as surely as
        // wrong text.
        EXPECT_EQ(FrameAnnotation(f.frame, f.in), f.out);
    }
}
