// Reading XYZ text files: delimiter detection, fields, tide, signs, geographic hemispheres, the
// numeric locale, and the lines that give no point.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <set>

#include "processing/XyzReader.h"
#include "support/PointTexts.h"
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

// A line read alone decides the delimiter: the first of tab, ";", ",", "|" and blank that it
// holds whose fields read as a point.
TEST(XyzReader, DelimiterOfALineIsTheFirstThatSplitsItIntoAPoint)
{
    struct Case {
        const char* line;
        int format;     // geographic with 0-2, projected with -1
        char delimiter; // 0: still undecided, the line skipped
    };
    const Case cases[] = {
        {"100.5;200.25;-4.2", -1, ';'}, {"X Y Z", -1, 0},        {"0,0,5", -1, ','},  {"0,0,5\r", -1, ','},
        {"1\t2\t3", -1, '\t'},          {"  7 8 9", -1, ' '},    {"3|4|5", -1, '|'},  {"0 , 2,3", -1, ','},
        {"abc", -1, 0},                 {"", -1, 0},             {"1 2 3 x;y", -1, ' '},
        {"4 15 30.5 W\t52 30 15.25 N\t12.5", 2, '\t'},           {"45.27N;13.71E;211.2", -1, 0},
    };
    for (const Case& c : cases) {
        CXyzReader reader;
        if (c.format >= 0) {
            reader.mode = CXyzReader::MODE_GEOGRAPHIC;
            reader.coordinateFormat = c.format;
        }
        const SParsed parsed = ParseOne(reader, c.line);
        EXPECT_EQ(reader.delimiter, c.delimiter) << c.line;
        EXPECT_EQ(parsed.point, c.delimiter != 0) << c.line;
        EXPECT_TRUE(reader.refusal.isEmpty()) << c.line;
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
        {"5.5w 52.1s 3", 0, false, CXyzReader::MODE_GEOGRAPHIC, -5.5, -52.1, 3},   // a letter in either case
        {"5.5\xC2\xB0W 52.1\xC2\xB0 3", 0, false, CXyzReader::MODE_GEOGRAPHIC, -5.5, 52.1, 3},   // degree signs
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
        {"5.5X,52.1,3", ',', G, 0, 0, '.', false, 0, 0, 0,
         "with a longitude that is no angle (a character that is no part of an angle)"},
        {"5.5W,52.1S,3", ',', P, 0, 0, '.', false, 0, 0, 0, "with an easting that is no number"},
        {"5.5,91,3", ',', G, 0, 0, '.', false, 0, 0, 0, "with a latitude that is no angle (beyond 90 degrees)"},
        {"181,45,3", ',', G, 0, 0, '.', false, 0, 0, 0, "with a longitude that is no angle (beyond 180 degrees)"},
        {"5,5W;52,1N;3", ';', G, 0, 0, ',', true, -5.5, 52.1, 3, ""},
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

// Files as spreadsheets and editors save them: "CSV UTF-8" with a byte-order mark, "Unicode text"
// (UTF-16 with its mark, tab separated, CR LF) in either byte order, Windows-1252 with degree
// signs. Each gives every point at its place and refuses nothing; column names above the points
// are passed over.
TEST(XyzReader, TextFilesInEveryEncodingGiveEveryPoint)
{
    BV_REQUIRE_PEER("iconv");
    const auto convert = [](const QByteArray& utf8, const char* to) { return bvtest::Iconv(utf8, to); };
    const QByteArray utf8Mark("\xEF\xBB\xBF"), leMark("\xFF\xFE"), beMark("\xFE\xFF");
    const QByteArray csv = "500000.5,6000000.25,10.5\r\n500010,6000020,-3.25\r\n500020.75,6000040.5,7\r\n";
    const QByteArray unicode = "Easting\tNorthing\tDepth\r\n500000.5\t6000000.25\t10.5\r\n500010\t6000020\t-3.25\r\n"
                               "500020.75\t6000040.5\t7\r\n";
    const QByteArray degrees = "Latitude;Longitude;Depth\r\nN45\xC2\xB0" "16.411';E13\xC2\xB0" "42.853';211.2\r\n"
                               "S33\xC2\xB0" "51.5';W151\xC2\xB0" "12.5';-4\r\n";
    const std::vector<CShapeVertex> grid = {{500000.5, 6000000.25, 10.5}, {500010, 6000020, -3.25}, {500020.75, 6000040.5, 7}};
    const std::vector<CShapeVertex> geographic = {{13 + 42.853 / 60, 45 + 16.411 / 60, 211.2},
                                                  {-(151 + 12.5 / 60), -(33 + 51.5 / 60), -4}};
    struct Case {
        const char* name;
        QByteArray bytes;
        bool degrees;
    };
    const Case cases[] = {
        {"utf8-mark.csv", utf8Mark + csv, false},
        {"utf16le.txt", leMark + convert(unicode, "UTF-16LE"), false},
        {"utf16be.txt", beMark + convert(unicode, "UTF-16BE"), false},
        {"utf8-mark-degrees.csv", utf8Mark + degrees, true},
        {"utf16le-degrees.txt", leMark + convert(degrees, "UTF-16LE"), true},
        {"cp1252-degrees.csv", convert(degrees, "WINDOWS-1252"), true},
        {"utf8-degrees.csv", degrees, true},
    };
    const QString folder = bvtest::NewTempFolder();
    for (const Case& c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        CXyzReader reader;
        if (c.degrees) {
            reader.mode = CXyzReader::MODE_GEOGRAPHIC;
            reader.coordinateFormat = 1;
            reader.xField = 2;
            reader.yField = 1;
        }
        std::vector<CShapeVertex> points;
        ASSERT_EQ(reader.ReadFile(path, points), 0) << c.name;
        const std::vector<CShapeVertex>& want = c.degrees ? geographic : grid;
        EXPECT_EQ(points.size(), want.size()) << c.name << ": " << reader.refusals.Summary().toStdString();
        EXPECT_EQ(reader.refusals.Summary().toStdString(), "") << c.name;
        if (points.size() != want.size())
            continue;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(points[i].x, want[i].x, 1e-9) << c.name << " point " << i;
            EXPECT_NEAR(points[i].y, want[i].y, 1e-9) << c.name << " point " << i;
            EXPECT_NEAR(points[i].z, want[i].z, 1e-9) << c.name << " point " << i;
        }
    }
}

// The delimiter of a file is the one whose fields read as points in the chosen format: tabs
// between angles written with blanks, a semicolon after a hemisphere letter, a comma between
// degrees and minutes written with blanks. Where no delimiter gives a point, every line is
// refused with its reason.
TEST(XyzReader, DelimiterOfAFileIsTheOneWhoseFieldsReadAsPoints)
{
    const int P = -1;
    const double dms1x = -(4 + 15 / 60.0 + 30.5 / 3600), dms1y = 52 + 30 / 60.0 + 15.25 / 3600;
    const double dms2x = 7 / 60.0 + 3 / 3600.0, dms2y = -(1 + 2 / 60.0 + 3.5 / 3600);
    struct Case {
        const char* text;
        int format;   // geographic 0-2, P projected
        int xField, yField;
        char decimal;
        char delimiter;
        std::vector<CShapeVertex> points;
        const char* refused;
    };
    const char* hemispheres = "45.27N;13.71E;211.2\n45.28N;13.72E;212\n";
    const Case cases[] = {
        {"4 15 30.5 W\t52 30 15.25 N\t12.5\n0 7 3 E\t1 2 3.5 S\t-2\n", 2, 1, 2, '.', '\t',
         {{dms1x, dms1y, 12.5}, {dms2x, dms2y, -2}}, ""},
        {hemispheres, 0, 2, 1, '.', ';', {{13.71, 45.27, 211.2}, {13.72, 45.28, 212}}, ""},
        {hemispheres, 0, 1, 2, '.', ';', {},
         "2 lines refused: 2 with a longitude that is no angle (a character that is no part of an angle)"},
        {hemispheres, P, 1, 2, '.', ';', {}, "2 lines refused: 2 with an easting that is no number"},
        {"N50 29.380000,W104 41.039000,572.4\nN50 29.380000,W104 41.038900,\n", 1, 2, 1, '.', ',',
         {{-(104 + 41.039 / 60), 50 + 29.38 / 60, 572.4}}, "1 lines refused: 1 without a depth field"},
        {"0,0,5\n1,1,6\n", P, 1, 2, '.', ',', {{0, 0, 5}, {1, 1, 6}}, ""},
        {"100,5;200,25;-4,2\n", P, 1, 2, ',', ';', {{100.5, 200.25, -4.2}}, ""},
        {"500000 6000000 12.5 wreck, charted\n500010 6000000 13\n", P, 1, 2, '.', ' ',
         {{500000, 6000000, 12.5}, {500010, 6000000, 13}}, ""},
        {"1\t2\t3\n4;5;6\n7;8;9\n", P, 1, 2, '.', ';', {{4, 5, 6}, {7, 8, 9}}, "1 lines refused: 1 without a northing field"},
        {"X Y Z\nno numbers here\n", P, 1, 2, '.', ' ', {}, "2 lines refused: 2 with an easting that is no number"},
    };
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/points.txt");
    CXyzReader reader;
    for (const Case& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        // One reader for every file, as one import window reads one file after another: each
        // file decides its own delimiter.
        reader.mode = c.format != P ? CXyzReader::MODE_GEOGRAPHIC : CXyzReader::MODE_PROJECTED;
        reader.coordinateFormat = c.format != P ? c.format : 0;
        reader.xField = c.xField;
        reader.yField = c.yField;
        reader.decimal = c.decimal;
        std::vector<CShapeVertex> points;
        ASSERT_EQ(reader.ReadFile(path, points), 0) << c.text;
        EXPECT_EQ(reader.delimiter, c.delimiter) << c.text;
        EXPECT_EQ(reader.refusals.Summary().toStdString(), c.refused) << c.text;
        EXPECT_EQ(points.size(), c.points.size()) << c.text;
        if (points.size() != c.points.size())
            continue;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.points[i].x, 1e-9) << c.text << " point " << i;
            EXPECT_NEAR(points[i].y, c.points[i].y, 1e-9) << c.text << " point " << i;
            EXPECT_NEAR(points[i].z, c.points[i].z, 1e-9) << c.text << " point " << i;
        }
    }
}

// The track points of four real tracks as another program writes them in seven shapes (decimal,
// hemisphere letters after or before, degrees and minutes or seconds with blanks or with marks),
// read as geographic XYZ: every point with a height at its place in the program's decimal list,
// to the text's rounding; every point without one refused as having no depth.
TEST(XyzReader, TrackTextsGiveEveryPointAtItsPlace)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    struct Style {
        const char* name;
        int format;
        double tolerance;   // degrees: half the last digit of the text (the list adds half of its own)
    };
    const Style styles[] = {
        {"dec", 0, 0.5e-6}, {"decdir", 0, 0.5e-6}, {"dirdec", 0, 0.5e-6},
        {"dmm", 1, 0.5e-6 / 60}, {"dmmdeg", 1, 0.5e-3 / 60}, {"dms", 2, 0.5e-6 / 3600}, {"dmsdeg", 2, 0.5e-2 / 3600},
    };
    const char* tracks[] = {"around-visnjan-with-car", "gps-360", "humminbird-M37", "ublox-lea-5h"};
    int files = 0;
    for (const char* track : tracks) {
        // No,Latitude,Longitude,Name,Altitude,...
        QFile list(folder + QLatin1Char('/') + QLatin1String(track) + QStringLiteral("_ref.csv"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << track;
        const QList<QByteArray> rows = list.readAll().trimmed().split('\n');
        ASSERT_GT(rows.size(), 1) << track;
        const QList<QByteArray> head = rows[0].trimmed().split(',');
        const qsizetype lat = head.indexOf("Latitude"), lon = head.indexOf("Longitude"), alt = head.indexOf("Altitude");
        ASSERT_TRUE(lat >= 0 && lon >= 0 && alt >= 0) << track;
        std::vector<CShapeVertex> want;
        int withoutHeight = 0;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QList<QByteArray> f = rows[r].trimmed().split(',');
            ASSERT_GT(f.size(), alt) << track << " row " << r;
            if (f[alt].isEmpty()) {
                ++withoutHeight;
                continue;
            }
            want.emplace_back(f[lon].toDouble(), f[lat].toDouble(), f[alt].toDouble());
        }
        for (const Style& style : styles) {
            const QString path = folder + QStringLiteral("/%1_%2.txt").arg(QLatin1String(track), QLatin1String(style.name));
            const std::string name = path.toStdString();
            CXyzReader reader;
            reader.mode = CXyzReader::MODE_GEOGRAPHIC;
            reader.coordinateFormat = style.format;
            reader.xField = 2;
            reader.yField = 1;
            reader.zField = 3;
            std::vector<CShapeVertex> points;
            ASSERT_EQ(reader.ReadFile(path, points), 0) << name;
            ++files;
            EXPECT_EQ(reader.refusals.Summary(),
                      withoutHeight ? QStringLiteral("%1 lines refused: %1 without a depth field").arg(withoutHeight) : QString())
                << name << ": " << reader.refusals.Summary().toStdString();
            EXPECT_EQ(points.size(), want.size()) << name;
            if (points.size() != want.size())
                continue;
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(points[i].x, want[i].x, style.tolerance + 0.5e-6 + 1e-9) << name << " point " << i;
                EXPECT_NEAR(points[i].y, want[i].y, style.tolerance + 0.5e-6 + 1e-9) << name << " point " << i;
                EXPECT_NEAR(points[i].z, want[i].z, 1e-9) << name << " point " << i;
            }
        }
    }
    EXPECT_EQ(files, 28);
}

// gpsbabel's unicsv of the four shared tracks, geographic with longitude 3, latitude 2 and depth
// 5 (Altitude): every line with an altitude gives the point of its reference line with that
// altitude; a line with an empty altitude cell is refused as one without a depth, the column
// names pass silently.
TEST(XyzReader, UnicsvEmptyCellsKeepTheirColumns)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    const std::vector<bvtest::SUnicsvText> texts = bvtest::UnicsvTexts(folder);
    ASSERT_EQ(texts.size(), 4u);
    for (const bvtest::SUnicsvText& text : texts) {
        SCOPED_TRACE(text.name.toStdString());
        std::vector<bvtest::STrackPoint> want;
        for (const bvtest::STrackPoint& r : text.rows)
            if (r.hasHeight)
                want.push_back(r);
        const int empty = static_cast<int>(text.rows.size() - want.size());
        CXyzReader reader;
        reader.mode = CXyzReader::MODE_GEOGRAPHIC;
        reader.xField = 3;
        reader.yField = 2;
        reader.zField = 5;
        std::vector<CShapeVertex> points;
        ASSERT_EQ(reader.ReadFile(text.path, points), 0);
        std::printf("[ unicsv   ] matrix %-24s %3zu of %3zu points, %d without an altitude\n", qPrintable(text.name),
                    points.size(), text.rows.size(), empty);
        EXPECT_EQ(reader.delimiter, ',');
        EXPECT_EQ(reader.refusals.Summary().toStdString(),
                  empty ? QStringLiteral("%1 lines refused: %1 without a depth field").arg(empty).toStdString() : "");
        ASSERT_EQ(points.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(points[i].x, want[i].longitude) << i;
            EXPECT_EQ(points[i].y, want[i].latitude) << i;
            EXPECT_EQ(points[i].z, want[i].height) << i;
        }
    }
}

// Small lines with x in field 3, y in 4, z in 5: an empty cell keeps its column at every
// delimiter, a TAB included (spreadsheets write an empty cell as two delimiters); only blanks
// align columns. Numbers in exponent form read as such in grid and in geographic coordinates.
TEST(XyzReader, EmptyFieldsKeepTheirColumnAndExponentsRead)
{
    const struct {
        const char* line;
        int format;   // geographic with 0-2, projected with -1
        bool read;
        double x, y, z;
        const char* refusal;
    } cases[] = {
        {"7,,4.5,52.1,3", -1, true, 4.5, 52.1, 3, ""},
        {"7;;4.5;52.1;3", -1, true, 4.5, 52.1, 3, ""},
        {"7||4.5|52.1|3", -1, true, 4.5, 52.1, 3, ""},
        {"7\t\t4.5\t52.1\t3", -1, true, 4.5, 52.1, 3, ""},
        {"7\t\t4.5\t52.1\t3", 0, true, 4.5, 52.1, 3, ""},
        {"  7   a    4.5  52.1   3  ", -1, true, 4.5, 52.1, 3, ""},
        {"7\t\t4.5\t\t3", -1, false, 0, 0, 0, "without a northing field"},
        {"7 a -4.5e0 5.21e1 10", 0, true, -4.5, 52.1, 10, ""},
        {"7 a 4.500000000000000000e+00 5.210000000000000000e+01 1.020000000000000000e+01", 0, true, 4.5, 52.1,
         10.2, ""},
        {"7 a 4.500000000000000000e+00 5.210000000000000000e+01 1.020000000000000000e+01", 1, true, 4.5, 52.1,
         10.2, ""},
        {"7 a 4.5E 52.1N 3", 0, true, 4.5, 52.1, 3, ""},
        {"7 a 4.5e 52.1 3", 0, true, 4.5, 52.1, 3, ""},
        {"7 a 4.5e0 5.21e2 3", 0, false, 0, 0, 0, "with a latitude that is no angle (beyond 90 degrees)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 (format %2)").arg(QLatin1String(c.line)).arg(c.format).toStdString());
        CXyzReader reader;
        if (c.format >= 0) {
            reader.mode = CXyzReader::MODE_GEOGRAPHIC;
            reader.coordinateFormat = c.format;
        }
        reader.xField = 3;
        reader.yField = 4;
        reader.zField = 5;
        reader.delimiter = std::strchr(c.line, '\t') ? '\t' : std::strchr(c.line, ',') ? ','
                           : std::strchr(c.line, ';')  ? ';'
                           : std::strchr(c.line, '|')  ? '|'
                                                       : ' ';
        const SParsed parsed = ParseOne(reader, c.line);
        EXPECT_EQ(parsed.point, c.read);
        EXPECT_EQ(reader.refusal.toStdString(), c.refusal);
        if (c.read) {
            EXPECT_EQ(parsed.v.x, c.x);
            EXPECT_EQ(parsed.v.y, c.y);
            EXPECT_EQ(parsed.v.z, c.z);
        }
    }
}

// Texts of other programs read whole: numpy's savetxt (exponent form, blanks between the values)
// in geographic decimal degrees, and ogr2ogr's CSV of a GPX track with a blank line after its
// column names.
TEST(XyzReader, NumpyExponentsAndOgrCsvWithItsHeaderReadWhole)
{
    QString python;
    BV_REQUIRE_NUMPY(python);
    BV_REQUIRE_PEER("ogr2ogr");
    const QString folder = bvtest::SharedTestData();
    BV_REQUIRE_SHARED_DATA(folder);
    const QString work = bvtest::NewTempFolder(QStringLiteral("xyzothers"));
    const std::vector<std::array<double, 3>> rows = bvtest::NumpyTrackRows(folder);
    const QString numpy = work + QStringLiteral("/numpy.txt");
    ASSERT_TRUE(bvtest::NumpySaveText(python, numpy, rows));
    const bvtest::SOgrCsv ogr = bvtest::OgrTrackCsv(folder + QStringLiteral("/gpx/around-visnjan-with-car.gpx"), work);
    ASSERT_FALSE(ogr.points.empty());
    const struct {
        QString path;
        char delimiter;
        int zField;
        const std::vector<std::array<double, 3>>& want;
        QString refused;
    } cases[] = {{numpy, ' ', 3, rows, QString()},
                 // Column names with a digit ("link1_href") are told as a line that is no point.
                 {ogr.path, ',', 6, ogr.points,
                  QStringLiteral("1 lines refused: 1 with a longitude that is no angle (a character that is no part "
                                 "of an angle)")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CXyzReader reader;
        reader.mode = CXyzReader::MODE_GEOGRAPHIC;
        reader.zField = c.zField;
        std::vector<CShapeVertex> points;
        ASSERT_EQ(reader.ReadFile(c.path, points), 0);
        std::printf("[ others   ] matrix %-40s %4zu of %4zu points\n", qPrintable(QFileInfo(c.path).fileName()),
                    points.size(), c.want.size());
        EXPECT_EQ(reader.delimiter, c.delimiter);
        EXPECT_EQ(reader.refusals.Summary().toStdString(), c.refused.toStdString());
        ASSERT_EQ(points.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(points[i].x, c.want[i][0]) << i;
            EXPECT_EQ(points[i].y, c.want[i][1]) << i;
            EXPECT_EQ(points[i].z, c.want[i][2]) << i;
        }
    }
}

} // namespace

// Texts whose columns TABs separate or align (support/PointTexts.h), geographic with the
// longitude, latitude and depth after the ID columns: a TSV, whatever lines stand around its rows,
// is split at TAB, its empty cell keeping its column: every row with its cells, a row whose depth
// or latitude cell is empty or missing refused as one without it, never read from the cell beside
// it; lines that are no rows refused, or passed over without a digit above the first point. Text
// whose TABs align its columns is split at runs of TABs, every row's point, the split told; where
// every row read at TAB leaves a chosen column empty nothing is read, and the message names blanks.
TEST(XyzReader, TabAlignedColumnsReadWholeAndATsvsEmptyCellsKeepTheirColumn)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("xyztabs"));
    for (const bvtest::STabText& text : bvtest::TabTexts()) {
        SCOPED_TRACE(text.what);
        const QString path = folder + QStringLiteral("/tabs.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text.bytes), text.bytes.size());
        file.close();
        CXyzReader reader;
        reader.mode = CXyzReader::MODE_GEOGRAPHIC;
        reader.xField = text.idColumns + 1;
        reader.yField = text.idColumns + 2;
        reader.zField = text.idColumns + 3;
        std::vector<CShapeVertex> points;
        ASSERT_EQ(reader.ReadFile(path, points), 0);
        QString missing;
        int count = 0;
        std::vector<bvtest::STabRow> want = bvtest::TabPoints(text, missing, &count);
        if (text.leftEmpty) {
            want.clear();
            count = static_cast<int>(text.rows.size());
        }
        std::printf("[ tabs     ] matrix %-70s %zu of %zu points\n", text.what.c_str(), points.size(), want.size());
        EXPECT_EQ(reader.delimiter, want.empty() ? '\t' : bvtest::TabSplit(text));
        if (!text.leftEmpty && text.extras == 0) {
            EXPECT_EQ(bvtest::RefusedFor(reader.refusals, QStringLiteral("without a %1 field").arg(missing)),
                      missing.isEmpty() ? 0 : count);
        }
        // In a file that gives no point every line is told, names lines included.
        EXPECT_EQ(reader.refusals.Total(), want.empty() ? count + text.extras + text.names
                                                        : count + text.extras - text.quietExtras);
        EXPECT_EQ(points.size(), want.size());
        for (std::size_t i = 0; points.size() == want.size() && i < want.size(); ++i) {
            EXPECT_EQ(points[i].x, want[i].x) << i;
            EXPECT_EQ(points[i].y, want[i].y) << i;
            EXPECT_EQ(points[i].z, want[i].z) << i;
        }
        EXPECT_EQ(reader.refusals.note.toStdString(),
                  (text.leftEmpty  ? fieldseparator::ColumnsLeftEmptyNote()
                   : text.tabAlike ? QString()
                                   : fieldseparator::AlignedNote())
                      .toStdString());
    }
}
