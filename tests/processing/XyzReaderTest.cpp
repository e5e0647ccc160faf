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

// Lines that are no point: each refused with its reason, none at 0, 0, 0, none with a depth of 0
// that nobody measured, none with its columns shifted by an empty field.
TEST(XyzReader, LinesThatAreNoPointAreRefusedWithTheirReason)
{
    struct Case {
        const char* line;
        char delimiter;
        int mode;
        int format;
        int tideField;
        char decimal;
        bool point;
        double x, y, z;
        const char* refusal;
    };
    const int P = CXyzReader::MODE_PROJECTED, G = CXyzReader::MODE_GEOGRAPHIC;
    const Case cases[] = {
        {"500010.0,6000000.0,12.5", ',', P, 0, 0, '.', true, 500010.0, 6000000.0, 12.5, ""},
        {"500010.0,6000000.0,12.5\r", ',', P, 0, 0, '.', true, 500010.0, 6000000.0, 12.5, ""},
        {" 500010.0 , 6000000.0 , 12.5 ", ',', P, 0, 0, '.', true, 500010.0, 6000000.0, 12.5, ""},
        {"  1   2\t 3 ", ' ', P, 0, 0, '.', true, 1, 2, 3, ""},
        {"Easting,Northing,Depth", ',', P, 0, 0, '.', false, 0, 0, 0, "with an easting that is no number"},
        {"500010.0,6000000.0,N/A", ',', P, 0, 0, '.', false, 0, 0, 0, "with a depth that is no number"},
        {"500010.0,6000000.0,12.5m", ',', P, 0, 0, '.', false, 0, 0, 0, "with a depth that is no number"},
        {"500010.0,6000000.0,1e999", ',', P, 0, 0, '.', false, 0, 0, 0, "with a depth that is no number"},
        {"500010.0,6000000.0,nan", ',', P, 0, 0, '.', false, 0, 0, 0, "with a depth that is no number"},
        {"500015.0,,12.5", ',', P, 0, 0, '.', false, 0, 0, 0, "without a northing field"},
        {"500015.0,6000000.0,", ',', P, 0, 0, '.', false, 0, 0, 0, "without a depth field"},
        {"500015.0,6000000.0", ',', P, 0, 0, '.', false, 0, 0, 0, "without a depth field"},
        {"1 2", ' ', P, 0, 0, '.', false, 0, 0, 0, "without a depth field"},
        {"1 2 x", ' ', P, 0, 0, '.', false, 0, 0, 0, "with a depth that is no number"},
        {"11", ',', P, 0, 0, '.', false, 0, 0, 0, "without a northing field"},
        {"1x,2,3", ',', P, 0, 0, '.', false, 0, 0, 0, "with an easting that is no number"},
        {"1,2y,3", ',', P, 0, 0, '.', false, 0, 0, 0, "with a northing that is no number"},
        {"1,2,3,", ',', P, 0, 4, '.', true, 1, 2, 3, ""},   // an empty tide is no tide
        {"1,2,3,1.5", ',', P, 0, 4, '.', true, 1, 2, -1.5, ""},
        {"1,2,3,N/A", ',', P, 0, 4, '.', false, 0, 0, 0, "with a tide that is no number"},
        {"100,5;200,25;-4,2", ';', P, 0, 0, ',', true, 100.5, 200.25, -4.2, ""},
        {"100.5;200;3", ';', P, 0, 0, ',', false, 0, 0, 0, "with an easting that is no number"},
        {"5.5W,52.1N,3", ',', G, 0, 0, '.', true, -5.5, 52.1, 3, ""},
        {"W5.5,S52.1,3", ',', G, 0, 0, '.', true, -5.5, -52.1, 3, ""},
        {"5.5X,52.1,3", ',', G, 0, 0, '.', false, 0, 0, 0, "with a longitude that is no number"},
        {"5.5W,52.1S,3", ',', P, 0, 0, '.', false, 0, 0, 0, "with an easting that is no number"},
        {"5.5,91,3", ',', G, 0, 0, '.', false, 0, 0, 0, "with a latitude beyond 90 degrees"},
        {"-4 15.000,52 30.000,5", ',', G, 1, 0, '.', true, -4.25, 52.5, 5, ""},
        {"004 15.000 W,S -52 30,5", ',', G, 1, 0, '.', true, -4.25, -52.5, 5, ""},
        {"4 15 36 E;52 30 36 S;7", ';', G, 2, 0, '.', true, 4.26, -52.51, 7, ""},
        {"4 15,5;52 30,0;7", ';', G, 1, 0, ',', true, 4.0 + 15.5 / 60.0, 52.5, 7, ""},
        {"4\xB0" "15.000',52\xC2\xB0" "30.000',5", ',', G, 1, 0, '.', true, 4.25, 52.5, 5, ""},
        {"4 15.000,52 75.000,5", ',', G, 1, 0, '.', false, 0, 0, 0,
         "with a latitude that is no angle (minutes of 60 or more)"},
        {"4-15-00,52 30 00,5", ',', G, 2, 0, '.', false, 0, 0, 0,
         "with a longitude that is no angle (a sign that is not before the degrees)"},
        {"4x15.000,52 30.000,5", ',', G, 1, 0, '.', false, 0, 0, 0,
         "with a longitude that is no angle (a character that is no part of an angle)"},
        {"Longitude,Latitude,Depth", ',', G, 1, 0, '.', false, 0, 0, 0,
         "with a longitude that is no angle (a character that is no part of an angle)"},
    };
    for (const Case& c : cases) {
        CXyzReader reader;
        reader.delimiter = c.delimiter;
        reader.mode = c.mode;
        reader.coordinateFormat = c.format;
        reader.tideField = c.tideField;
        reader.decimal = c.decimal;
        CShapeVertex v(-7.0, -7.0, -7.0);
        const bool point = reader.ParseLine(c.line, c.line + std::strlen(c.line), v);
        EXPECT_EQ(point, c.point) << c.line;
        // A refused line leaves the point as it was.
        EXPECT_NEAR(v.x, c.point ? c.x : -7.0, 1e-9) << c.line;
        EXPECT_NEAR(v.y, c.point ? c.y : -7.0, 1e-9) << c.line;
        EXPECT_NEAR(v.z, c.point ? c.z : -7.0, 1e-9) << c.line;
        EXPECT_EQ(reader.refusal, QString::fromLatin1(c.refusal)) << c.line;
    }
}

// A whole file: the header is passed over before the delimiter is known, a second header, bad
// depths and shifted columns are refused and counted by reason, blank lines (a CRLF file's too)
// hold no record, and every point read is the file's.
TEST(XyzReader, FileOfPointsWithLinesThatAreNoPoint)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/survey.xyz");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Easting,Northing,Depth\r\n"
               "500000.0,6000000.0,10.5\r\n"
               "\r\n"
               "500010.0,6000000.0,N/A\r\n"
               "500015.0,,12.5\r\n"
               ",,\r\n"
               "Easting,Northing,Depth\r\n"
               "500020.0,6000010.0,12.5m\r\n"
               "500030.0,6000020.0,1e999\r\n"
               "500040.0,6000030.0,11.25\r\n"
               "500050.0,6000040.0\r\n"
               "0,6000050.0,9");
    file.close();
    CXyzReader reader;
    std::vector<CShapeVertex> points;
    ASSERT_EQ(reader.ReadFile(path, points), 0);
    ASSERT_EQ(points.size(), 3u);
    const double want[3][3] = {{500000.0, 6000000.0, 10.5}, {500040.0, 6000030.0, 11.25}, {0.0, 6000050.0, 9.0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].x, want[i][0]) << i;
        EXPECT_EQ(points[i].y, want[i][1]) << i;
        EXPECT_EQ(points[i].z, want[i][2]) << i;
    }
    EXPECT_EQ(reader.refusals.Total(), 6);
    EXPECT_EQ(reader.refusals.Summary(),
              QStringLiteral("6 lines refused: 3 with a depth that is no number, 1 without a northing field, 1 with an "
                             "easting that is no number, 1 without a depth field"));
    EXPECT_TRUE(reader.refusals.fileFault.isEmpty());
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
    // The over-long line ends the reading, and is told.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].z, 6.0);
    EXPECT_EQ(reader.refusals.Summary(),
              QStringLiteral("1 lines refused: 1 longer than 2047 characters, which ended the reading"));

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
