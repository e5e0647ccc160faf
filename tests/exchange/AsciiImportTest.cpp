// ASCII points into project objects: lines split and read as the window's choices say, the file
// read into the map's system and unit, a regular lattice made into a matrix with every value at
// its node, and objects written by the ASCII export read back unchanged.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdlib>
#include <string>

#include "exchange/AsciiImport.h"
#include "exchange/AsciiObjectExport.h"
#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "map/Layers.h"
#include "platform/PlatformPaths.h"
#include "processing/AsciiMatrix.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"
#include "support/TestSupport.h"

namespace {

// The geodesy service with the generated unit table; the map system is UTM 31N unless a test
// changes it.
struct SAsciiGeo {
    CUnitConverter units;
    CConfiguration config;
    CCfg cfg;
    CCoordSys utm;
    QString folder;
    SAsciiGeo()
    {
        units.LoadFrom(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        cfg.SetUnitConverter(&units);
        cfg.SetConfiguration(&config);
        EXPECT_EQ(cfg.LoadGrid(32631, utm), 0);
        cfg.SetMapCoordSys(utm);
        folder = bvtest::NewTempFolder(QStringLiteral("asciiimport"));
    }
    ~SAsciiGeo() { QDir(folder).removeRecursively(); }
    QString Write(const QString& name, const QByteArray& text) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
    CAsciiDataImport Import() { 
        CAsciiDataImport run;
        run.cfg = &cfg;
        run.units = &units;
        run.input = cfg.GetMapCoordSys();
        run.depthUnit = cfg.GetVerticalUnits();
        return run;
    }
};

TEST(AsciiImportLine, FieldsAsTheChoicesSay)
{
    struct Case {
        const char* what;
        const char* line;
        char separator;
        int skip, order, format;
        char decimal;
        bool point;
        double x, y, z;
    } cases[] = {
        {"decimal comma, semicolons", "1,5;2,5;3,0", ';', 0, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, ',', true, 1.5, 2.5, 3.0},
        {"degrees and minutes, latitude first", "52 30.000 N,004 15.000 W", ',', 0, ASCII_ORDER_LAT_LON,
         ASCII_FORMAT_DDMM, '.', true, -4.25, 52.5, 0.0},
        {"degrees, minutes, seconds", "004 15 36.00 E;52 30 18.00 S;7", ';', 0, ASCII_ORDER_LON_LAT,
         ASCII_FORMAT_DDMMSS, '.', true, 4.26, -52.505, 7.0},
        {"hemisphere letters on decimals", "4.25W,52.5N,1", ',', 0, ASCII_ORDER_LON_LAT, ASCII_FORMAT_DECIMAL, '.',
         true, -4.25, 52.5, 1.0},
        {"first field skipped", "17,100.0,200.0,5.0", ',', 1, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', true,
         100.0, 200.0, 5.0},
        {"an empty field keeps its column", "1,,2,,,3", ',', 0, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', false,
         0, 0, 0},
        {"northing first", "200 100 5\r", ' ', 0, ASCII_ORDER_NORTH_EAST, ASCII_FORMAT_DECIMAL, '.', true, 100.0, 200.0,
         5.0},
        {"two fields: no depth", "1,2", ',', 0, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', true, 1.0, 2.0, 0.0},
        {"a position at 0/0 is a position", "0,0,7", ',', 0, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', true, 0.0,
         0.0, 7.0},
        {"one field", "5", ',', 0, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', false, 0, 0, 0},
        {"empty line", "", ',', 0, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', false, 0, 0, 0},
        {"column names", "Easting,Northing,Depth", ',', 0, ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', false, 0, 0,
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CAsciiLineParser parser;
        parser.separator = k.separator;
        parser.skipFields = k.skip;
        parser.order = k.order;
        parser.format = k.format;
        parser.SetDecimal(k.decimal);
        CShapeVertex p(-1, -1, -1);
        ASSERT_EQ(parser.ParseLine(QString::fromUtf8(k.line), p), k.point);
        if (!k.point)
            continue;
        EXPECT_NEAR(p.x, k.x, 1e-9);
        EXPECT_NEAR(p.y, k.y, 1e-9);
        EXPECT_NEAR(p.z, k.z, 1e-9);
    }
    // "Auto": the character after the number that starts the line, in the locale.
    CAsciiLineParser parser;
    char found = 0;
    parser.SetDecimal(',');
    ASSERT_TRUE(parser.DetectSeparator(QStringLiteral("1,5;2,5;3,0"), found));
    EXPECT_EQ(found, ';');
    parser.SetDecimal('.');
    ASSERT_TRUE(parser.DetectSeparator(QStringLiteral("431000.5\t5720000.25\t3"), found));
    EXPECT_EQ(found, '\t');
    EXPECT_FALSE(parser.DetectSeparator(QStringLiteral("Easting,Northing"), found));
}

// Small lines with two leading fields skipped (a number and a name that may be empty): an empty
// cell keeps its column at every separator, a TAB included, so the coordinates and the depth
// come from their own columns or the line is refused for the empty one; only blanks align
// columns; empty fields at the end of a line are none. Numbers in exponent form read as such.
TEST(AsciiImportLine, EmptyFieldsKeepTheirColumnAtEverySeparator)
{
    const struct {
        const char* line;
        char separator;
        int order;
        bool depthRequired;
        int result;
        double x, y, z;
    } cases[] = {
        {"7,,4.5,52.1,3", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_POINT, 4.5, 52.1, 3},
        {"7;;4.5;52.1;3", ';', ASCII_ORDER_LON_LAT, true, ASCII_LINE_POINT, 4.5, 52.1, 3},
        {"7||4.5|52.1|3", '|', ASCII_ORDER_LON_LAT, true, ASCII_LINE_POINT, 4.5, 52.1, 3},
        {"7\t\t4.5\t52.1\t3", '\t', ASCII_ORDER_LON_LAT, true, ASCII_LINE_POINT, 4.5, 52.1, 3},
        {"  7   a    4.5  52.1   3  ", ' ', ASCII_ORDER_LON_LAT, true, ASCII_LINE_POINT, 4.5, 52.1, 3},
        {"7,,52.1,4.5,3,,", ',', ASCII_ORDER_LAT_LON, true, ASCII_LINE_POINT, 4.5, 52.1, 3},
        {"7,,431000.5,5720000.25,-3", ',', ASCII_ORDER_EAST_NORTH, true, ASCII_LINE_POINT, 431000.5, 5720000.25, -3},
        // An empty or missing depth is no depth of 0 where depths are kept, at every separator;
        // the place of a waypoint needs none.
        {"7,,4.5,52.1", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7,,4.5,52.1,", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7,,4.5,52.1,,2.69", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7,,4.5,52.1, ,2.69", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7\t\t4.5\t52.1\t\t3.2", '\t', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7\tbuoy\t4.5\t52.1", '\t', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7 a 4.5 52.1  ", ' ', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7,,4.5,52.1", ',', ASCII_ORDER_LON_LAT, false, ASCII_LINE_POINT, 4.5, 52.1, 0},
        {"7,,4.5,52.1,", ',', ASCII_ORDER_LON_LAT, false, ASCII_LINE_POINT, 4.5, 52.1, 0},
        {"7,,4.5,52.1,,2.69", ',', ASCII_ORDER_LON_LAT, false, ASCII_LINE_POINT, 4.5, 52.1, 0},
        {"7 a 4.5 52.1  ", ' ', ASCII_ORDER_LON_LAT, false, ASCII_LINE_POINT, 4.5, 52.1, 0},
        // Runs of TABs (TAB-aligned text) are one separator, a blank inside a field none.
        {"7\t\tbuoy 3\t4.5\t\t52.1\t3", '\v', ASCII_ORDER_LON_LAT, true, ASCII_LINE_POINT, 4.5, 52.1, 3},
        {"\t7\tbuoy 3 \t \t4.5\t52.1\t\t", '\v', ASCII_ORDER_LON_LAT, true, ASCII_LINE_NO_DEPTH, 0, 0, 0},
        {"7,,4.5,,3", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"7\t\t\t52.1\t3", '\t', ASCII_ORDER_LON_LAT, true, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"7,,4.5", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_FIELDS, 0, 0, 0},
        {",,,,", ',', ASCII_ORDER_LON_LAT, true, ASCII_LINE_BLANK, 0, 0, 0},
        {"7 a -4.5e0 5.21e1 10", ' ', ASCII_ORDER_LON_LAT, true, ASCII_LINE_POINT, -4.5, 52.1, 10},
        {"7 a 4.500000000000000000e+00 5.210000000000000000e+01 1.020000000000000000e+01", ' ', ASCII_ORDER_LON_LAT,
         true, ASCII_LINE_POINT, 4.5, 52.1, 10.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CAsciiLineParser parser;
        parser.separator = c.separator;
        parser.skipFields = 2;
        parser.order = c.order;
        parser.depthRequired = c.depthRequired;
        CShapeVertex p(-1, -1, -1);
        const QString line = QString::fromLatin1(c.line);
        ASSERT_EQ(parser.ReadLine(reinterpret_cast<const char16_t*>(line.constData()), line.size(), p), c.result);
        if (c.result != ASCII_LINE_POINT)
            continue;
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.z, c.z);
    }
}

// Each field is read whole: blanks around a number and a hemisphere letter after a decimal
// coordinate belong to it, anything else makes the line no point, with the reason; a third field
// without a number (a name the export writes) is no depth, one with more than a number no point.
TEST(AsciiImportLine, FieldsAreReadWholeAndTheReasonIsGiven)
{
    struct Case {
        const char* line;
        int order;
        int result;
        double x, y, z;
    } cases[] = {
        {"431000,5720000,5", ASCII_ORDER_EAST_NORTH, ASCII_LINE_POINT, 431000, 5720000, 5},
        {" 431000 , 5720000 ,  5  ", ASCII_ORDER_EAST_NORTH, ASCII_LINE_POINT, 431000, 5720000, 5},
        {"4.25 W,52.5 N,1", ASCII_ORDER_LON_LAT, ASCII_LINE_POINT, -4.25, 52.5, 1},
        {"431000x,5720000,5", ASCII_ORDER_EAST_NORTH, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"431000,5720000.5.5,5", ASCII_ORDER_EAST_NORTH, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"12abc,5", ASCII_ORDER_EAST_NORTH, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"431000,5720000,Buoy 7", ASCII_ORDER_EAST_NORTH, ASCII_LINE_POINT, 431000, 5720000, 0},
        {"431000,5720000,5m", ASCII_ORDER_EAST_NORTH, ASCII_LINE_DEPTH, 0, 0, 0},
        {"431000,5720000,5.5.5", ASCII_ORDER_EAST_NORTH, ASCII_LINE_DEPTH, 0, 0, 0},
        {"431000", ASCII_ORDER_EAST_NORTH, ASCII_LINE_FIELDS, 0, 0, 0},
        {",,,", ASCII_ORDER_EAST_NORTH, ASCII_LINE_BLANK, 0, 0, 0},
        {"  \t ", ASCII_ORDER_EAST_NORTH, ASCII_LINE_BLANK, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        CAsciiLineParser parser;
        parser.separator = ',';
        parser.order = k.order;
        const QString line = QString::fromUtf8(k.line);
        CShapeVertex p(-1, -1, -1);
        ASSERT_EQ(parser.ReadLine(reinterpret_cast<const char16_t*>(line.constData()), line.size(), p), k.result);
        ASSERT_EQ(parser.ParseLine(line, p), k.result == ASCII_LINE_POINT);
        if (k.result != ASCII_LINE_POINT) {
            EXPECT_EQ(p.x, -1.0) << "the point is left alone";
            continue;
        }
        EXPECT_DOUBLE_EQ(p.x, k.x);
        EXPECT_DOUBLE_EQ(p.y, k.y);
        EXPECT_DOUBLE_EQ(p.z, k.z);
    }
}

// Degrees and minutes (and seconds): the sign covers the whole value, minutes and seconds stay
// below 60, and a field that is no angle makes the line no point; numbers beyond a double too;
// where depths are kept, a third field that is no number is no depth of 0.
TEST(AsciiImportLine, DegreesAreReadWholeWithTheSignOfTheWholeValue)
{
    struct Case {
        const char* line;
        int format;
        int result;
        double x, y, z;
    } cases[] = {
        {"52 30.000 N;004 15.000 W;3", ASCII_FORMAT_DDMM, ASCII_LINE_POINT, -4.25, 52.5, 3},
        {"-52 30.000;-4 15.000;3", ASCII_FORMAT_DDMM, ASCII_LINE_POINT, -4.25, -52.5, 3},
        {"S -52 30;4 15;3", ASCII_FORMAT_DDMM, ASCII_LINE_POINT, 4.25, -52.5, 3},
        {"52 30 36 S;4 15 36;3", ASCII_FORMAT_DDMMSS, ASCII_LINE_POINT, 4.26, -52.51, 3},
        {"52 75.000;4 15;3", ASCII_FORMAT_DDMM, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"52 30 60;4 15 00;3", ASCII_FORMAT_DDMMSS, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"52-30-00;4 15 00;3", ASCII_FORMAT_DDMMSS, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"52x30.000;4 15;3", ASCII_FORMAT_DDMM, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"Latitude;Longitude;Depth", ASCII_FORMAT_DDMM, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"1e999;4;3", ASCII_FORMAT_DECIMAL, ASCII_LINE_COORDINATE, 0, 0, 0},
        {"52.5;4.25;1e999", ASCII_FORMAT_DECIMAL, ASCII_LINE_DEPTH, 0, 0, 0},
        {"52.5;4.25;N/A", ASCII_FORMAT_DECIMAL, ASCII_LINE_DEPTH, 0, 0, 0},
        {"52.5;4.25;nan", ASCII_FORMAT_DECIMAL, ASCII_LINE_DEPTH, 0, 0, 0},
        {"52.5;4.25;-12.5", ASCII_FORMAT_DECIMAL, ASCII_LINE_POINT, 4.25, 52.5, -12.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        CAsciiLineParser parser;
        parser.separator = ';';
        parser.order = ASCII_ORDER_LAT_LON;
        parser.format = k.format;
        parser.depthRequired = true;   // soundings: a depth of 0 from "N/A" is none
        const QString line = QString::fromUtf8(k.line);
        CShapeVertex p(-1, -1, -1);
        ASSERT_EQ(parser.ReadLine(reinterpret_cast<const char16_t*>(line.constData()), line.size(), p), k.result);
        EXPECT_NEAR(p.x, k.result == ASCII_LINE_POINT ? k.x : -1.0, 1e-9);
        EXPECT_NEAR(p.y, k.result == ASCII_LINE_POINT ? k.y : -1.0, 1e-9);
        EXPECT_NEAR(p.z, k.result == ASCII_LINE_POINT ? k.z : -1.0, 1e-9);
    }
}

TEST(AsciiImportRead, FileIntoTheMapSystemAndUnit)
{
    SAsciiGeo geo;
    // One header line, separator found, depths in feet; a point on the grid's axis is kept.
    const QString path = geo.Write(QStringLiteral("points.csv"),
                                   "Easting,Northing,Depth\r\n431000.5,5720000.25,10\r\n0,5720001,20\r\n\r\n431002,5720002\r\n");
    CAsciiDataImport run = geo.Import();
    run.headerLines = -1;  // the absolute value counts
    run.depthUnit = 9002;
    ASSERT_EQ(run.ReadPoints(path), ASCII_READ_OK);
    EXPECT_EQ(run.separatorUsed, ',');
    ASSERT_EQ(run.points.size(), 3u);
    EXPECT_DOUBLE_EQ(run.points[0].x, 431000.5);
    EXPECT_DOUBLE_EQ(run.points[0].y, 5720000.25);
    EXPECT_NEAR(run.points[0].z, 10 * 0.3048, 1e-12);
    EXPECT_DOUBLE_EQ(run.points[1].x, 0.0);
    EXPECT_NEAR(run.points[1].z, 20 * 0.3048, 1e-12);
    EXPECT_EQ(run.points[2].z, 0.0);

    // Geographic file into the projected map, checked against PROJ.
    BV_REQUIRE_PEER("cs2cs");
    const QString lonLat = geo.Write(QStringLiteral("lonlat.txt"), "3.5 51.25 4\n3.0 52.0 5\n");
    CAsciiDataImport geographic = geo.Import();
    geographic.input = CCoordSys();
    geographic.order = ASCII_ORDER_LON_LAT;
    ASSERT_EQ(geographic.ReadPoints(lonLat), ASCII_READ_OK);
    EXPECT_EQ(geographic.separatorUsed, ' ');
    ASSERT_EQ(geographic.points.size(), 2u);
    int code = -1;
    const QByteArray projected = bvtest::RunProgram(
        QStringLiteral("cs2cs"),
        {QStringLiteral("-f"), QStringLiteral("%.4f"), QStringLiteral("+init=epsg:4326"), QStringLiteral("+to"),
         QStringLiteral("+init=epsg:32631")},
        "3.5 51.25\n3.0 52.0\n", &code);
    ASSERT_EQ(code, 0);
    const QList<QByteArray> lines = projected.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        EXPECT_NEAR(geographic.points[i].x, f[0].toDouble(), 1e-3);
        EXPECT_NEAR(geographic.points[i].y, f[1].toDouble(), 1e-3);
    }
}

// A line longer than the line buffer is counted refused and the lines after it are still read;
// the lines that give no point are counted by reason.
TEST(AsciiImportRead, RefusedLinesAreCountedAndTheRestIsRead)
{
    SAsciiGeo geo;
    const QString path = geo.Write(QStringLiteral("long.txt"), "431000,5720000,5\n" + QByteArray(3000, '7') +
                                                                   "\n431001,5720001x,6\n\n431002,5720002,6x\n"
                                                                   "431003,5720003,7\n");
    CAsciiDataImport run = geo.Import();
    ASSERT_EQ(run.ReadPoints(path), ASCII_READ_OK);
    ASSERT_EQ(run.points.size(), 2u);
    EXPECT_DOUBLE_EQ(run.points[0].x, 431000.0);
    EXPECT_DOUBLE_EQ(run.points[0].y, 5720000.0);
    EXPECT_DOUBLE_EQ(run.points[0].z, 5.0);
    EXPECT_DOUBLE_EQ(run.points[1].x, 431003.0);
    EXPECT_DOUBLE_EQ(run.points[1].y, 5720003.0);
    EXPECT_DOUBLE_EQ(run.points[1].z, 7.0);
    EXPECT_EQ(run.refusals.Summary(),
              QStringLiteral("3 lines refused: 1 longer than 2047 characters, 1 with a coordinate that is no number in "
                             "the chosen format, 1 with a depth that is no number"));
}

TEST(AsciiImportRead, ChoicesAndFilesThatGiveNoPoints)
{
    SAsciiGeo geo;
    const QString good = geo.Write(QStringLiteral("good.txt"), "1 2 3\n");
    struct Case {
        const char* what;
        int order;
        bool geographicInput;
        QString path;
        QString locale;
        int result;
    } cases[] = {
        {"longitude/latitude with a projected system", ASCII_ORDER_LON_LAT, false, good, "en-US", ASCII_READ_GEOGRAPHIC_ORDER},
        {"easting/northing with a geographic system", ASCII_ORDER_NORTH_EAST, true, good, "en-US", ASCII_READ_PROJECTED_ORDER},
        {"missing file", ASCII_ORDER_EAST_NORTH, false, geo.folder + QStringLiteral("/none.txt"), "en-US", ASCII_READ_NOT_FOUND},
        {"binary file", ASCII_ORDER_EAST_NORTH, false,
         geo.Write(QStringLiteral("binary.bin"), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f\x10\x11", 12)),
         "en-US", ASCII_READ_BINARY},
        {"unknown locale", ASCII_ORDER_EAST_NORTH, false, good, "qq-ZZ", ASCII_READ_LOCALE},
        {"only column names", ASCII_ORDER_EAST_NORTH, false, geo.Write(QStringLiteral("names.txt"), "Easting Northing\n"),
         "en-US", ASCII_READ_NO_POINTS},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CAsciiDataImport run = geo.Import();
        run.order = k.order;
        if (k.geographicInput)
            run.input = CCoordSys();
        run.locale = k.locale;
        EXPECT_EQ(run.ReadPoints(k.path), k.result);
        EXPECT_TRUE(run.points.empty());
    }
}

// A value unique to each node, so a value at the wrong cell shows.
double AsciiImportNode(int c, int r)
{
    return 1.0 + c * 0.01 + r;
}

TEST(AsciiImportMatrix, RegularGridHoldsEveryValueAtItsCell)
{
    struct Case {
        const char* what;
        double x0, y0;
        bool byColumns;
    } cases[] = {
        {"rows, projected", 431000.0, 5720000.0, false},
        {"columns, from the grid's origin (x = 0 and y = 0 included)", 0.0, 0.0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SAsciiGeo geo;
        QByteArray text;
        for (int o = 0; o < 11; ++o)
            for (int i = 0; i < 11; ++i) {
                const int c = k.byColumns ? o : i, r = k.byColumns ? i : o;
                text += QByteArray::number(k.x0 + c, 'f', 1) + ',' + QByteArray::number(k.y0 + r, 'f', 1) + ',' +
                        QByteArray::number(AsciiImportNode(c, r), 'f', 2) + '\n';
            }
        const QString path = geo.Write(QStringLiteral("grid.xyz"), text);
        CAsciiDataImport run = geo.Import();
        ASSERT_EQ(run.ReadPoints(path), ASCII_READ_OK);
        ASSERT_EQ(run.points.size(), 121u);
        CLayers layers;
        CAsciiDataImport::STargets targets;
        targets.layers = &layers;
        targets.matricesFolder = geo.folder + QStringLiteral("/Matrices/");
        QDir().mkpath(targets.matricesFolder);
        ASSERT_TRUE(run.Build(ASCII_IMPORT_MATRIX, path, targets));
        ASSERT_EQ(layers.GetCount(), 1);
        const CLayer* layer = layers.GetAt(0);
        EXPECT_EQ(layer->name, QStringLiteral("grid.xyz"));
        EXPECT_EQ(layer->path, targets.matricesFolder + QStringLiteral("grid.xyz.mtx"));
        EXPECT_EQ(layer->kind, LAYER_MATRIX);
        EXPECT_EQ(layer->sizeX, 11);
        EXPECT_EQ(layer->sizeY, 11);
        EXPECT_EQ(layer->scaleX, 1.0);
        // The file written holds what the layer holds.
        CLayer reread;
        reread.grid = new CGrid;
        ASSERT_EQ(CFileMatrix().Read(layer->path, &reread), 0);
        for (const CLayer* l : {layer, static_cast<const CLayer*>(&reread)}) {
            const auto* grid = static_cast<const CGrid*>(l->grid);
            EXPECT_EQ(grid->CountUsedCells(0), 121);
            for (int r = 0; r < 11; ++r)
                for (int c = 0; c < 11; ++c)
                    ASSERT_NEAR(grid->GetValueAt(static_cast<uint32_t>(c + r * 11), 0), AsciiImportNode(c, r), 1e-5)
                        << "column " << c << " row " << r;
        }
    }
    // 1 m in x and 2 m in y: no matrix, and no layer.
    SAsciiGeo geo;
    const QString uneven = geo.Write(QStringLiteral("uneven.xyz"), "10 20 1\n11 20 1\n10 22 1\n11 22 1\n");
    CAsciiDataImport run = geo.Import();
    ASSERT_EQ(run.ReadPoints(uneven), ASCII_READ_OK);
    CLayers layers;
    CAsciiDataImport::STargets targets;
    targets.layers = &layers;
    targets.matricesFolder = geo.folder;
    int result = 0;
    EXPECT_EQ(run.BuildMatrix(QStringLiteral("uneven.xyz"), targets, &result), nullptr);
    EXPECT_NE(result, 0);
    EXPECT_EQ(layers.GetCount(), 0);
}

// A lattice of 1 m written as comma-separated text from the north row down, imported as a matrix,
// against GDAL's XYZ driver reading the same file (converted to an ESRI ASCII grid): the same
// size, corner, cell size and every value. 1000 x 1000 nodes in the CTest entry labelled "full"
// (BV_FULL_SAMPLES=1), 200 x 200 in the everyday run.
TEST(AsciiImportMatrix, LargeGridAgreesWithGdal)
{
    BV_REQUIRE_PEER("gdal_translate");
    SAsciiGeo geo;
    const char* full = std::getenv("BV_FULL_SAMPLES");
    const int n = full && QByteArray(full) == "1" ? 1000 : 200;
    const double x0 = 431000.0, y0 = 5720000.0;
    QByteArray text;
    text.reserve(40 * n * n);
    for (int r = n - 1; r >= 0; --r)
        for (int c = 0; c < n; ++c)
            text += QByteArray::number(x0 + c, 'f', 1) + ',' + QByteArray::number(y0 + r, 'f', 1) + ',' +
                    QByteArray::number(AsciiImportNode(c % 100, r), 'f', 2) + '\n';
    const QString xyz = geo.Write(QStringLiteral("large.xyz"), text);
    text.clear();
    CAsciiDataImport run = geo.Import();
    ASSERT_EQ(run.ReadPoints(xyz), ASCII_READ_OK);
    ASSERT_EQ(run.points.size(), static_cast<size_t>(n) * n);
    CLayers layers;
    CAsciiDataImport::STargets targets;
    targets.layers = &layers;
    targets.matricesFolder = geo.folder;
    const CLayer* layer = run.BuildMatrix(QStringLiteral("large.xyz"), targets);
    ASSERT_NE(layer, nullptr);
    const auto* grid = static_cast<const CGrid*>(layer->grid);

    const QString asc = geo.folder + QStringLiteral("/large.asc");
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("AAIGrid"), xyz, asc});
    QFile f(asc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "gdal_translate wrote no grid";
    const QByteArray grd = f.readAll();
    const char* p = grd.constData();
    char* next = nullptr;
    double header[5] = {};  // ncols, nrows, xllcorner, yllcorner, cellsize
    const char* const keys[5] = {"ncols", "nrows", "xllcorner", "yllcorner", "cellsize"};
    for (int i = 0; i < 5; ++i) {
        while (*p == ' ' || *p == '\n' || *p == '\r')
            ++p;
        const char* key = p;
        while (*p && *p != ' ')
            ++p;
        const QByteArray name = QByteArray(key, static_cast<int>(p - key)).toLower();
        const double value = std::strtod(p, &next);
        p = next;
        for (int k = 0; k < 5; ++k)
            if (name == keys[k])
                header[k] = value;
    }
    ASSERT_EQ(header[0], grid->GetColumns());
    ASSERT_EQ(header[1], grid->GetRows());
    EXPECT_EQ(header[4], layer->scaleX);
    // GDAL gives the outer corner of the cells; the matrix keeps the node positions.
    EXPECT_EQ(header[2] + header[4] / 2, layer->minX);
    EXPECT_EQ(header[3] + header[4] / 2, layer->minY);
    long mismatches = 0, read = 0;
    for (int r = n - 1; r >= 0; --r)  // the ESRI grid runs from the top row down
        for (int c = 0; c < n; ++c) {
            const double v = std::strtod(p, &next);
            if (next == p)
                continue;
            p = next;
            ++read;
            mismatches += std::fabs(v - grid->GetValueAt(static_cast<uint32_t>(c + r * n), 0)) > 1e-4;
        }
    EXPECT_EQ(read, static_cast<long>(n) * n);
    EXPECT_EQ(mismatches, 0);
}

// A sounding set named after the file with one record per point (the depth as the high-frequency
// depth, the rest empty); without the project's Soundings folder no set is made.
TEST(AsciiImportBuild, SoundingSetFromThePoints)
{
    SAsciiGeo geo;
    const QString path = geo.Write(QStringLiteral("depths.txt"), "431000 5720000 4.5\n431001 5720000 4.75\n");
    CAsciiDataImport run = geo.Import();
    ASSERT_EQ(run.ReadPoints(path), ASCII_READ_OK);
    CSoundings sets;
    CAsciiDataImport::STargets targets;
    targets.soundings = &sets;
    EXPECT_FALSE(run.Build(ASCII_IMPORT_SOUNDING, path, targets));
    EXPECT_EQ(sets.GetCount(), 0);
    targets.soundingsFolder = geo.folder + QStringLiteral("/Soundings/");
    QDir().mkpath(targets.soundingsFolder);
    ASSERT_TRUE(run.Build(ASCII_IMPORT_SOUNDING, path, targets));
    ASSERT_EQ(sets.GetCount(), 1);
    CSounding* set = sets.GetAt(0);
    EXPECT_EQ(set->name, QStringLiteral("depths.txt"));
    EXPECT_EQ(set->path, targets.soundingsFolder + QStringLiteral("SNDG00001"));
    ASSERT_EQ(set->GetRecordCount(), 2);
    const CSoundingRecord* r = set->GetRecord(1);
    EXPECT_EQ(r->easting, 431001.0);
    EXPECT_EQ(r->northing, 5720000.0);
    EXPECT_EQ(r->depthHi, 4.75);
    EXPECT_EQ(r->depthLo, kNoData);
    EXPECT_EQ(r->tide, kNoData);
}

// Boundary, waypoints and a route written by the ASCII export and read back by the import give
// the objects that were written.
TEST(AsciiImportRoundTrip, BoundaryWaypointsAndRoute)
{
    SAsciiGeo geo;
    CAsciiObjectExport writer;
    writer.cfg = &geo.cfg;
    writer.units = &geo.units;
    writer.destination = geo.utm;

    // Boundary, grid coordinates and heights; one vertex without height.
    CArea area;
    area.name = QStringLiteral("Harbour");
    area.AppendVertex(new CShapeVertex(431000.125, 5720000.5, 2.5));
    area.AppendVertex(new CShapeVertex(431100.0, 5720000.5, -9999.0));
    area.AppendVertex(new CShapeVertex(431050.75, 5720080.0, 3.0));
    const QString boundaryFile = geo.folder + QStringLiteral("/harbour.txt");
    ASSERT_EQ(writer.WriteBoundary(boundaryFile, area), ASCII_EXPORT_OK);
    QFile written(boundaryFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("Easting,Northing,Z-Value\r\n431000.125,5720000.500,2.500\r\n"
                                            "431100.000,5720000.500,\r\n431050.750,5720080.000,3.000\r\n"));
    CAsciiDataImport run = geo.Import();
    run.headerLines = 1;
    ASSERT_EQ(run.ReadPoints(boundaryFile), ASCII_READ_OK);
    CAreas areas;
    CAsciiDataImport::STargets targets;
    targets.areas = &areas;
    ASSERT_TRUE(run.Build(ASCII_IMPORT_BOUNDARY, boundaryFile, targets));
    ASSERT_EQ(areas.GetCount(), 1);
    const CArea* back = areas.GetAt(0);
    EXPECT_EQ(back->name, QStringLiteral("harbour.txt"));
    ASSERT_EQ(back->GetVertexCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(back->GetVertex(i)->x, area.GetVertex(i)->x);
        EXPECT_DOUBLE_EQ(back->GetVertex(i)->y, area.GetVertex(i)->y);
    }

    // Waypoints as grid coordinates of the map system.
    CWaypoints waypoints;
    const double positions[3][2] = {{51.5, 3.25}, {51.501234567, 3.2501}, {51.49, 3.0}};
    for (const auto& p : positions) {
        CWaypoint* w = waypoints.AddNew();
        w->latitude = p[0];
        w->longitude = p[1];
    }
    writer.fieldList = QStringLiteral("Easting,Northing,Object Name");
    const QString waypointFile = geo.folder + QStringLiteral("/waypoints.txt");
    ASSERT_EQ(writer.WriteWaypoints(waypointFile, waypoints), ASCII_EXPORT_OK);
    CAsciiDataImport wRun = geo.Import();
    wRun.headerLines = 1;
    ASSERT_EQ(wRun.ReadPoints(waypointFile), ASCII_READ_OK);
    CWaypoints imported;
    targets.waypoints = &imported;
    ASSERT_TRUE(wRun.Build(ASCII_IMPORT_WAYPOINTS, waypointFile, targets));
    ASSERT_EQ(imported.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(imported.GetAt(i)->latitude, positions[i][0], 1e-8);   // 1 mm in the file
        EXPECT_NEAR(imported.GetAt(i)->longitude, positions[i][1], 1e-8);
    }

    // A route as WGS84 latitude and longitude, appended to an existing route.
    CRoute route;
    route.name = QStringLiteral("Survey");
    for (const auto& p : positions) {
        CWaypoint* w = route.AddNew();
        w->latitude = p[0];
        w->longitude = -p[1];
    }
    writer.fieldList = QStringLiteral("Latitude,Longitude");
    writer.destination = CCoordSys();
    writer.separator = ';';
    writer.header = false;
    const QString routeFile = geo.folder + QStringLiteral("/route.txt");
    ASSERT_EQ(writer.WriteRoute(routeFile, route), ASCII_EXPORT_OK);
    CAsciiDataImport rRun = geo.Import();
    rRun.input = CCoordSys();
    rRun.order = ASCII_ORDER_LAT_LON;
    ASSERT_EQ(rRun.ReadPoints(routeFile), ASCII_READ_OK);
    EXPECT_EQ(rRun.separatorUsed, ';');
    CRoutes routes;
    CRoute* target = routes.AddNew();
    target->AddNew();  // WPT001 already there
    targets.routes = &routes;
    targets.route = target;
    ASSERT_TRUE(rRun.Build(ASCII_IMPORT_ROUTE, routeFile, targets));
    ASSERT_EQ(routes.GetCount(), 1);
    ASSERT_EQ(target->GetCount(), 4);
    EXPECT_EQ(target->GetAt(1)->name, QStringLiteral("WPT002"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(target->GetAt(i + 1)->latitude, route.GetAt(i)->latitude, 1e-9);
        EXPECT_NEAR(target->GetAt(i + 1)->longitude, route.GetAt(i)->longitude, 1e-9);
    }
}

// A matrix layer written by the window's writer: node positions from their column and row (0.1 m
// over 301 columns, where a running sum drifts), voids skipped, lines as the column writer gives
// them with CR LF.
TEST(AsciiObjectExport, MatrixLayerNodes)
{
    SAsciiGeo geo;
    std::vector<CShapeVertex> points;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 301; ++c)
            points.emplace_back(431000.0 + c * 0.1, 5720000.0 + r * 0.1, c + 1000.0 * r);
    CLayer layer;
    layer.name = QStringLiteral("fine");
    auto* grid = new CGrid;
    layer.grid = grid;
    AsciiMatrixShape shape;
    ASSERT_EQ(BuildAsciiMatrix(points, *grid, shape), ASCII_MATRIX_OK);
    grid->SetValueAt(7, CGrid::kVoid, 0);
    CAsciiObjectExport writer;
    writer.cfg = &geo.cfg;
    writer.units = &geo.units;
    writer.destination = geo.utm;
    writer.header = false;
    writer.fieldList = QStringLiteral("Easting,Northing,Z-Value,Object Name");
    const QString path = geo.folder + QStringLiteral("/fine.txt");
    ASSERT_EQ(writer.WriteMatrix(path, layer), ASCII_EXPORT_OK);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QByteArray expected = AsciiExportMatrixLines(*grid, AsciiExportColumns(writer.fieldList), ',', layer.name);
    expected.replace("\n", "\r\n");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.count('\n'), 3 * 301 - 1);
    EXPECT_TRUE(text.endsWith("431030.000,5720000.200,2300.000,fine\r\n"));
}

TEST(AsciiObjectExport, GeographicDestinationAndComments)
{
    SAsciiGeo geo;
    CAsciiObjectExport writer;
    writer.cfg = &geo.cfg;
    writer.units = &geo.units;
    writer.destination = CCoordSys();
    writer.fieldList = QStringLiteral("Easting,Northing,Longitude,Latitude,Object Name,Comment");
    writer.separator = '|';
    CWaypoints waypoints;
    CWaypoint* w = waypoints.AddNew();
    w->latitude = -33.5;
    w->longitude = 151.25;
    const QString path = geo.folder + QStringLiteral("/w.txt");
    ASSERT_EQ(writer.WriteWaypoints(path, waypoints), ASCII_EXPORT_OK);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A geographic destination has no grid coordinates: those columns stay empty.
    EXPECT_EQ(file.readAll(), QByteArray("Easting|Northing|Longitude|Latitude|Object Name|Comment\r\n"
                                         "||151.250000000|-33.500000000|WPT001|\r\n"));
    EXPECT_EQ(w->latitude, -33.5);

    CComments comments;
    auto* c = new CComment;
    c->text = QStringLiteral("Wreck");
    c->latitude = 51.0;
    c->longitude = 3.0;
    comments.Add(c);
    writer.header = false;
    ASSERT_EQ(writer.WriteComments(path, comments), ASCII_EXPORT_OK);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("||3.000000000|51.000000000||Wreck\r\n"));
    // A file that cannot be created.
    EXPECT_EQ(writer.WriteComments(geo.folder + QStringLiteral("/missing/c.txt"), comments), ASCII_EXPORT_CANNOT_CREATE);
}

// The columns of an exported file as GDAL's CSV reader and Python's csv module read them: for each
// path, GDAL's field names then each feature's values, and csv's rows (the header line first).
QJsonObject PeerColumns(const QStringList& paths, char separator)
{
    static const char script[] = R"(
import csv, json, subprocess, sys
out = {}
for path in sys.argv[2:]:
    text = subprocess.run(["ogr2ogr", "-f", "GeoJSON", "/vsistdout/", path], capture_output=True, check=True).stdout
    features = json.loads(text)["features"]
    gdal = [list(features[0]["properties"].keys())] if features else []
    gdal += [list(f["properties"].values()) for f in features]
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=sys.argv[1]))
    out[path] = {"gdal": gdal, "csv": rows}
print(json.dumps(out))
)";
    QStringList args{QStringLiteral("-c"), QString::fromLatin1(script), QString(QLatin1Char(separator))};
    args += paths;
    int code = -1;
    const QByteArray text = bvtest::RunProgram(QStringLiteral("python3"), args, {}, &code);
    EXPECT_EQ(code, 0) << text.constData();
    return QJsonDocument::fromJson(text).object();
}

// Rows as one text, a cell in brackets, a row a line: a difference reads at a glance.
std::string RowsText(const QList<QStringList>& rows)
{
    std::string text;
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            text += "[" + cell.toStdString() + "]";
        text += "\n";
    }
    return text;
}

std::string RowsText(const QJsonValue& value)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : value.toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return RowsText(rows);
}

// Names and comments that hold the separator, a blank, a double quote or a line break keep their
// columns in every object the export writes (route points, comments, a boundary, a matrix layer),
// the header line's column names too, with the comma and with the blank as separator.
TEST(AsciiObjectExport, TextsWithSeparatorsQuotesAndBreaksKeepTheirColumns)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("python3");
    SAsciiGeo geo;
    const QString opera = QStringLiteral("Opera, House"), buoy = QStringLiteral("Buoy 3"),
                  fort = QStringLiteral("Fort \"Denison\""), wreck = QStringLiteral("Wreck\nsee chart");
    CRoute route;
    const struct {
        QString name;
        double latitude, longitude;
    } points[] = {{opera, -33.8568, 151.2153}, {buoy, -33.85, 151.22}, {fort, -33.8547, 151.2256}, {QString(), -33.86, 151.23}};
    for (const auto& p : points) {
        CWaypoint* w = route.AddNew();
        w->name = p.name;
        w->latitude = p.latitude;
        w->longitude = p.longitude;
    }
    CComments comments;
    for (const QString& text : {opera, wreck, fort}) {
        auto* c = new CComment;
        c->text = text;
        c->latitude = -33.86;
        c->longitude = 151.21;
        comments.Add(c);
    }
    CArea area;
    area.name = opera;
    area.AppendVertex(new CShapeVertex(334900.234, 6252290.478, 1.5));
    area.AppendVertex(new CShapeVertex(334950.0, 6252300.0, -2.25));
    CLayer layer;
    layer.name = fort;
    auto* grid = new CGrid;
    layer.grid = grid;
    AsciiMatrixShape shape;
    const std::vector<CShapeVertex> nodes = {CShapeVertex(431000.0, 5720000.0, 1.0), CShapeVertex(431001.0, 5720000.0, 2.0),
                                             CShapeVertex(431000.0, 5720001.0, 3.0), CShapeVertex(431001.0, 5720001.0, 4.0)};
    ASSERT_EQ(BuildAsciiMatrix(nodes, *grid, shape), ASCII_MATRIX_OK);

    const QList<QStringList> routeRows = {{"Object Name", "Longitude", "Latitude"},
                                          {opera, "151.215300000", "-33.856800000"},
                                          {buoy, "151.220000000", "-33.850000000"},
                                          {fort, "151.225600000", "-33.854700000"},
                                          {"", "151.230000000", "-33.860000000"}};
    const QList<QStringList> commentRows = {{"Comment", "Longitude", "Latitude"},
                                            {opera, "151.210000000", "-33.860000000"},
                                            {wreck, "151.210000000", "-33.860000000"},
                                            {fort, "151.210000000", "-33.860000000"}};
    const QList<QStringList> boundaryRows = {{"Object Name", "Easting", "Northing", "Z-Value"},
                                             {opera, "334900.234", "6252290.478", "1.500"},
                                             {opera, "334950.000", "6252300.000", "-2.250"}};
    const QList<QStringList> matrixRows = {{"Object Name", "Easting", "Northing", "Raw Depth (Hi)"},
                                           {fort, "431000.000", "5720000.000", "1.000"},
                                           {fort, "431001.000", "5720000.000", "2.000"},
                                           {fort, "431000.000", "5720001.000", "3.000"},
                                           {fort, "431001.000", "5720001.000", "4.000"}};
    for (const char separator : {',', ' '}) {
        SCOPED_TRACE(testing::Message() << "separator '" << separator << "'");
        const QString tag = separator == ',' ? QStringLiteral("comma") : QStringLiteral("blank");
        CAsciiObjectExport writer;
        writer.cfg = &geo.cfg;
        writer.units = &geo.units;
        writer.separator = separator;
        writer.destination = CCoordSys();
        writer.fieldList = QStringLiteral("Object Name,Longitude,Latitude");
        const QString routeFile = geo.folder + QStringLiteral("/route-%1.csv").arg(tag);
        ASSERT_EQ(writer.WriteRoute(routeFile, route), ASCII_EXPORT_OK);
        if (separator == ' ') {
            // Readers that split at runs of blanks (awk, this program's own) keep the empty name's
            // column only where it is written as "".
            QFile written(routeFile);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray bytes = written.readAll();
            EXPECT_TRUE(bytes.contains("\n\"\" 151.230000000 -33.860000000")) << bytes.right(80).constData();
        }
        writer.fieldList = QStringLiteral("Comment,Longitude,Latitude");
        const QString commentFile = geo.folder + QStringLiteral("/comments-%1.csv").arg(tag);
        ASSERT_EQ(writer.WriteComments(commentFile, comments), ASCII_EXPORT_OK);
        writer.destination = geo.utm;
        writer.fieldList = QStringLiteral("Object Name,Easting,Northing,Z-Value");
        const QString boundaryFile = geo.folder + QStringLiteral("/boundary-%1.csv").arg(tag);
        ASSERT_EQ(writer.WriteBoundary(boundaryFile, area), ASCII_EXPORT_OK);
        writer.fieldList = QStringLiteral("Object Name,Easting,Northing,Raw Depth (Hi)");
        const QString matrixFile = geo.folder + QStringLiteral("/matrix-%1.csv").arg(tag);
        ASSERT_EQ(writer.WriteMatrix(matrixFile, layer), ASCII_EXPORT_OK);

        const QJsonObject read = PeerColumns({routeFile, commentFile, boundaryFile, matrixFile}, separator);
        const std::pair<QString, const QList<QStringList>*> files[] = {
            {routeFile, &routeRows}, {commentFile, &commentRows}, {boundaryFile, &boundaryRows}, {matrixFile, &matrixRows}};
        for (const auto& [path, expected] : files) {
            const QJsonObject peers = read.value(path).toObject();
            EXPECT_EQ(RowsText(peers.value(QStringLiteral("gdal"))), RowsText(*expected)) << path.toStdString();
            EXPECT_EQ(RowsText(peers.value(QStringLiteral("csv"))), RowsText(*expected)) << path.toStdString();
        }
    }
}

} // namespace
