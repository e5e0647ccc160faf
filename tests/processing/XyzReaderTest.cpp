// Reading XYZ text files: delimiter detection, fields, tide, signs, geographic hemispheres, the
// numeric locale, and the lines that give no point.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <cstring>
#include <string>
#include <set>

#include "processing/XyzReader.h"
#include "support/TestSupport.h"

namespace {

struct SParsed {
    bool point = false;
    CShapeVertex v;
};

SParsed ParseOne(CXyzReader& reader, const char* line)
{
    SParsed out;
    out.point = reader.ParseLine(line, line + std::strlen(line), out.v);
    return out;
}

TEST(XyzReader, DelimiterIsTheCharacterAfterTheFirstNonZeroNumber)
{
    struct Case {
        const char* line;
        char delimiter;  // 0: still undecided, the line skipped
    };
    const Case cases[] = {
        {"100.5;200.25;-4.2", ';'}, {"X Y Z", 0}, {"0,0,5", 0}, {"0,0,5\r", 0}, {"1\t2\t3", '\t'},
        {"  7 8 9", ' '},           {"3|4|5", '|'}, {"0 , 2,3", ','}, {"abc", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        CXyzReader reader;
        const SParsed parsed = ParseOne(reader, c.line);
        EXPECT_EQ(reader.delimiter, c.delimiter) << c.line;
        EXPECT_EQ(parsed.point, c.delimiter != 0) << c.line;
    }
    CXyzReader reader;
    const SParsed first = ParseOne(reader, "100.5;200.25;-4.2");
    EXPECT_EQ(first.v.x, 100.5);
    EXPECT_EQ(first.v.y, 200.25);
    EXPECT_EQ(first.v.z, -4.2);
    // Once found it stays: a comma line is now one field, which holds no point.
    const SParsed later = ParseOne(reader, "1,2,3");
    EXPECT_FALSE(later.point);
    EXPECT_EQ(reader.delimiter, ';');
}

TEST(XyzReader, FieldsTideSignAndHemispheres)
{
    struct Case {
        const char* line;
        int tideField;
        bool inverse;
        int mode;
        double x, y, z;
    };
    const Case cases[] = {
        {"100 200 3.5 1.2", 4, false, CXyzReader::MODE_PROJECTED, 100, 200, 1.2 - 3.5},
        {"100 200 3.5 1.2", 4, true, CXyzReader::MODE_PROJECTED, 100, 200, 1.2 + 3.5},
        {"100 200 3.5 1.2", 0, true, CXyzReader::MODE_PROJECTED, 100, 200, -3.5},
        {"100 200 3.5 0", 4, false, CXyzReader::MODE_PROJECTED, 100, 200, 3.5},
        {"  100   200  3.5", 0, false, CXyzReader::MODE_PROJECTED, 100, 200, 3.5},
        {"5.5W 52.1N 3", 0, false, CXyzReader::MODE_GEOGRAPHIC, -5.5, 52.1, 3},
        {"5.5w 52.1S 3", 0, false, CXyzReader::MODE_GEOGRAPHIC, 5.5, -52.1, 3},
        {"5.5W 52.1S 3", 0, false, CXyzReader::MODE_PROJECTED, 5.5, 52.1, 3},
        {"1 2", 0, false, CXyzReader::MODE_PROJECTED, 1, 2, 0},
        {"1 2 x", 0, false, CXyzReader::MODE_PROJECTED, 1, 2, 0},
        {"1e3 -2.5E-1 +4", 0, false, CXyzReader::MODE_PROJECTED, 1000, -0.25, 4},
    };
    for (const Case& c : cases) {
        CXyzReader reader;
        reader.delimiter = ' ';
        reader.tideField = c.tideField;
        reader.inverseSign = c.inverse;
        reader.mode = c.mode;
        const SParsed parsed = ParseOne(reader, c.line);
        ASSERT_TRUE(parsed.point) << c.line;
        EXPECT_DOUBLE_EQ(parsed.v.x, c.x) << c.line;
        EXPECT_DOUBLE_EQ(parsed.v.y, c.y) << c.line;
        EXPECT_DOUBLE_EQ(parsed.v.z, c.z) << c.line;
    }
}

TEST(XyzReader, LongAndExtremeNumbers)
{
    // Numbers longer than any buffer a number might be copied into, and exponents beyond a double.
    const std::string longFraction = "2." + std::string(200, '5') + "E1";
    const std::string longInteger = "1" + std::string(80, '0');
    struct Case {
        std::string text;
        double value;
        std::size_t length;
    };
    const Case cases[] = {{longFraction, 25.555555555555557, longFraction.size()},
                          {longInteger, 1e80, longInteger.size()},
                          {"1e-400", 0.0, 6},
                          {"-1e400", -HUGE_VAL, 6},
                          {"7e", 7.0, 1},
                          {".5", 0.5, 2},
                          {"-.", 0.0, 0}};
    CXyzReader reader;
    for (const Case& c : cases) {
        double value = -1.0;
        const char* end = reader.ParseNumber(c.text.data(), c.text.data() + c.text.size(), value);
        if (c.length == 0) {
            EXPECT_EQ(end, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(end - c.text.data()), c.length) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(XyzReader, LineWithoutTideFieldDoesNotTakeThePreviousTide)
{
    CXyzReader reader;
    reader.tideField = 4;
    EXPECT_DOUBLE_EQ(ParseOne(reader, "1 2 3 1.5").v.z, -1.5);
    EXPECT_DOUBLE_EQ(ParseOne(reader, "1 2 3").v.z, 3.0);
}

TEST(XyzReader, NumericLocaleDecidesTheDecimalSeparator)
{
    struct Case {
        const char* name;
        bool known;
        char decimal;
    };
    const Case cases[] = {{"en-US", true, '.'}, {"de-DE", true, ','}, {"nl_NL", true, ','}, {"fr-FR", true, ','},
                          {"xx-QQ", false, 0},  {"", false, 0}};
    for (const Case& c : cases) {
        char decimal = 0;
        EXPECT_EQ(CXyzReader::DecimalOfLocale(QString::fromLatin1(c.name), decimal), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(decimal, c.decimal) << c.name;
        }
    }
    CXyzReader reader;
    reader.decimal = ',';
    const SParsed parsed = ParseOne(reader, "100,5;200,25;-4,2");
    EXPECT_EQ(reader.delimiter, ';');
    EXPECT_EQ(parsed.v.x, 100.5);
    EXPECT_EQ(parsed.v.y, 200.25);
    EXPECT_EQ(parsed.v.z, -4.2);
}

// Blank lines (a CRLF file's too) and lines stopping before the y field give no point at 0, 0;
// a line with both coordinates and no depth does, with depth 0, and a point at x = 0 is kept.
TEST(XyzReader, LinesWithoutBothCoordinatesGiveNoPoint)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/blank.xyz");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("10,20,3\r\n\r\n\n11\n,,\n0,21\n12,22,4\n\n");
    file.close();
    CXyzReader reader;
    std::vector<CShapeVertex> points;
    ASSERT_EQ(reader.ReadFile(path, points), 0);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 10.0);
    EXPECT_EQ(points[1].x, 0.0);
    EXPECT_EQ(points[1].y, 21.0);
    EXPECT_EQ(points[1].z, 0.0);
    EXPECT_EQ(points[2].z, 4.0);
}

TEST(XyzReader, OverLongLineEndsTheReadingAndTheLastLineNeedsNoLineFeed)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/points.xyz");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("X Y Z\r\n1 2 3\r\n4 5 6\r\n" + QByteArray(3000, '7') + "\n8 9 10\n");
    file.close();
    CXyzReader reader;
    std::vector<CShapeVertex> points;
    int lastPercent = -1;
    EXPECT_EQ(reader.ReadFile(path, points, [&](int p) { lastPercent = p; return true; }), 0);
    // The over-long line ends the reading.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].z, 6.0);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("1 2 3\n4 5 6");
    file.close();
    points.clear();
    lastPercent = -1;
    EXPECT_EQ(reader.ReadFile(path, points, [&](int p) { lastPercent = p; return true; }), 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 4.0);
    EXPECT_EQ(points[1].z, 6.0);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(reader.ReadFile(path + QStringLiteral(".none"), points), -1);
    EXPECT_EQ(reader.ReadFile(path, points, [](int) { return false; }), -2);
}

} // namespace
