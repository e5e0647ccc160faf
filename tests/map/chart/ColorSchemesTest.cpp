// The automatic depth-range generator (counts, bounds, checks, reversal) and the scheme colours,
// the hue schemes against Python's colorsys.
#include <gtest/gtest.h>

#include <QStringList>

#include "map/ColorSchemes.h"
#include "map/ColorSet.h"
#include "support/TestSupport.h"

namespace {

// Packs red into the lowest byte and blue into the third, the layout the colours below are
// compared in: Rgb(255, 0, 0) is 0x0000FF. The channels are not masked, so each must lie in 0 to
// 255; a 256 in red would set the lowest bit of green.
uint32_t Rgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

} // namespace

TEST(ColorRangeGenerator, RangesAndChecks)
{
    // A message of 0 marks a call that must succeed. For the refused calls the count of 1 is the
    // range put in beforehand, and the limits and colours are not read.
    struct Case {
        double m, M, i;
        int scheme;
        bool reversed;
        int message;
        int count;
        double lastLower, lastUpper;
        uint32_t firstColour, lastColour;
    };
    // The rows also fix which check answers first. 5 / 0.25 gives 20 ranges and passes, while 10 /
    // 0.3 gives 33 and is refused. An interval of 0 is reported as too many ranges, not as a bad
    // interval. From -20000 the count would be far too high as well, yet the minimum is what gets
    // reported.
    const Case cases[] = {
        // hue 0 first, hue 256 / 5 * 4.75 = 243.2 last
        {0, 5, 0.25, COLOR_SCHEME_ALL, false, 0, 20, 4.75, 5.0, Rgb(255, 0, 0), 0},
        // 16 ranges, the last 4.5 to 4.8: values from 4.8 to 5 get no colour
        {0, 5, 0.3, COLOR_SCHEME_GRAY, false, 0, 16, 4.5, 4.8, Rgb(0, 0, 0), Rgb(230, 230, 230)},
        {0, 4, 1, COLOR_SCHEME_RAMP, true, 0, 4, 3, 4, Rgb(192, 0, 63), Rgb(0, 0, 255)},
        {0, 4, 1, COLOR_SCHEME_RED, false, 0, 4, 3, 4, Rgb(63, 0, 0), Rgb(207, 0, 0)},
        {0, 4, 1, COLOR_SCHEME_BLUE, false, 0, 4, 3, 4, Rgb(0, 63, 63), Rgb(0, 207, 207)},
        {0, 10, 0.3, COLOR_SCHEME_ALL, false, IDS_COLORS_TOO_MANY, 1, 0, 0, 0, 0},
        {0, 10, 0, COLOR_SCHEME_ALL, false, IDS_COLORS_TOO_MANY, 1, 0, 0, 0, 0},
        {5, 5, 0.25, COLOR_SCHEME_ALL, false, IDS_COLORS_MIN_INVALID, 1, 0, 0, 0, 0},
        {-20000, 5, 0.25, COLOR_SCHEME_ALL, false, IDS_COLORS_MIN_INVALID, 1, 0, 0, 0, 0},
        {0, 20000, 1000, COLOR_SCHEME_ALL, false, IDS_COLORS_MAX_INVALID, 1, 0, 0, 0, 0},
        {0, 5, -1, COLOR_SCHEME_ALL, false, IDS_COLORS_INTERVAL_INVALID, 1, 0, 0, 0, 0},
        {0, 5, 1001, COLOR_SCHEME_ALL, false, IDS_COLORS_INTERVAL_INVALID, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << " " << c.M << " " << c.i << " scheme " << c.scheme);
        CColorSet set;
        // The marker range tells the two outcomes apart: a refused call must leave it in place, an
        // accepted one must replace it, since the expected counts do not include it.
        CColorRange keep{1, 2, 0x123456};
        set.AddRange(&keep);
        EXPECT_EQ(GenerateColorRanges(set, c.m, c.M, c.i, c.scheme, c.reversed), c.message);
        // This has to be an assertion that ends the test, because the checks below index the
        // ranges up to count - 1.
        ASSERT_EQ(set.GetRangeCount(), c.count);
        if (c.message != 0) {
            EXPECT_EQ(set.GetRangeAt(0)->colour, 0x123456u);   // unchanged
            EXPECT_FALSE(ColorRangeMessage(c.message).isEmpty());
            continue;
        }
        EXPECT_DOUBLE_EQ(set.GetRangeAt(0)->lower, c.m);
        EXPECT_NEAR(set.GetRangeAt(c.count - 1)->lower, c.lastLower, 1e-9);
        EXPECT_NEAR(set.GetRangeAt(c.count - 1)->upper, c.lastUpper, 1e-9);
        // Neighbours must share exactly the same double, with no tolerance. A rounding gap between
        // two ranges would leave the depths inside it without a colour.
        for (int k = 1; k < c.count; ++k)
            EXPECT_EQ(set.GetRangeAt(k)->lower, set.GetRangeAt(k - 1)->upper);
        EXPECT_EQ(set.GetRangeAt(0)->colour, c.firstColour);
        // The last colour of the hue scheme is not compared here; the next test checks that scheme
        // against colorsys over the whole index range.
        if (c.scheme != COLOR_SCHEME_ALL) {
            EXPECT_EQ(set.GetRangeAt(c.count - 1)->colour, c.lastColour);
        }
    }
    // Reversed colour ramp over 0..4 by 1: t = 192, 128, 64, 0 (red = t, blue = 255 - t).
    CColorSet ramp;
    ASSERT_EQ(GenerateColorRanges(ramp, 0, 4, 1, COLOR_SCHEME_RAMP, true), 0);
    // The index steps by 256 / 4 = 64 and runs backwards here, so range 1 has t = 128 and the
    // colour Rgb(128, 0, 127).
    const int expected[] = {192, 128, 64, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ramp.GetRangeAt(k)->colour, Rgb(expected[k], 0, 255 - expected[k]));
    EXPECT_EQ(ColorSchemeName(1), QStringLiteral("All colors"));
    EXPECT_EQ(ColorSchemeName(7), QStringLiteral("Blue colors"));
}

// The two hue schemes over the whole index range, against colorsys.hsv_to_rgb with each channel
// scaled to 255 and truncated.
TEST(ColorRangeGenerator, HueSchemesMatchColorsys)
{
    BV_REQUIRE_PEER("python3");
    QStringList ts;
    // The indices run from 0.5 to 255.5, 86 for each scheme. Each has a short exact decimal text,
    // so Python and the C++ side work on the same double.
    for (int k = 0; k < 256; k += 3)
        ts << QString::number(k + 0.5);
    // The script repeats scheme and index in front of the three channels, so each output line can
    // be checked by itself. Scheme 3 stretches the hue: t = 200.5 becomes 260.65 degrees.
    const QByteArray script =
        "import colorsys,sys\n"
        "for line in sys.stdin:\n"
        "    s, t = line.split()\n"
        "    h = float(t) * (1.3 if s == '3' else 1.0) / 360.0\n"
        "    r, g, b = colorsys.hsv_to_rgb(h % 1.0, 1.0, 1.0)\n"
        "    print(s, t, *[min(255, int(v * 255.0)) for v in (r, g, b)])\n";
    QByteArray input;
    for (const char* scheme : {"1", "3"})
        for (const QString& t : ts)
            input += QByteArray(scheme) + ' ' + t.toLatin1() + '\n';
    QDir dir = QDir::temp();
    const QString path = dir.filePath(QStringLiteral("bv_colorsys.py"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    // Closing writes out the buffered script before Python opens it.
    file.close();
    // Starting from a value other than 0 makes the check below fail if the program never sets an
    // exit code.
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {path}, input, &code);
    // Removed before the assertion, which would leave the test at once and the script behind.
    QFile::remove(path);
    ASSERT_EQ(code, 0);
    int compared = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // The output ends in a newline, so the split yields an empty last piece, which is skipped
        // here.
        if (f.size() != 5)
            continue;
        const int scheme = f[0].toInt();
        const double t = f[1].toDouble();
        // Hue 1.3 t passes 360 from t = 277 on; the index never gets there (t < 256 gives < 333).
        const uint32_t colour = ColorSchemeColor(scheme, t);
        EXPECT_EQ(colour, Rgb(f[2].toInt(), f[3].toInt(), f[4].toInt())) << "scheme " << scheme << " t " << t;
        ++compared;
    }
    // Skipped lines would otherwise go unnoticed: the test passes only when all 172 pairs came
    // back and were compared.
    EXPECT_EQ(compared, 2 * ts.size());
}
