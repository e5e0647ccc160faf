// Latitudes and longitudes as other programs write them, through the ASCII import: degree, minute
// and second marks with or without blanks, hemisphere letters before or after, decimal degrees
// with a degree sign, in UTF-8 and Windows-1252 files; the separator the surveyor chooses and
// the one "Auto" finds. The real tracks of ../shared/testdata/texts are read point by point
// against gpsbabel's decimal list of the same points.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <array>
#include <cstdio>

#include "exchange/AsciiImport.h"
#include "foundation/Configuration.h"
#include "foundation/FieldSeparator.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "project/Waypoints.h"
#include "support/PointTexts.h"
#include "support/TestSupport.h"
#include "support/TrackTexts.h"

namespace {

// The geodesy service with a WGS84 geographic map: the points read stay in degrees.
struct STextsGeo {
    CUnitConverter units;
    CConfiguration config;
    CCfg cfg;
    QString folder;
    STextsGeo()
    {
        units.LoadFrom(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        cfg.SetUnitConverter(&units);
        cfg.SetConfiguration(&config);
        cfg.SetMapCoordSys(CCoordSys());
        folder = bvtest::NewTempFolder(QStringLiteral("asciitexts"));
    }
    ~STextsGeo() { QDir(folder).removeRecursively(); }
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The window's choices for a file of latitudes and longitudes.
    CAsciiDataImport Import(int format, int separator, bool depths)
    {
        CAsciiDataImport run;
        run.cfg = &cfg;
        run.units = &units;
        run.input = CCoordSys();
        run.depthUnit = cfg.GetVerticalUnits();
        run.order = ASCII_ORDER_LAT_LON;
        run.format = format;
        run.separator = separator;
        run.depths = depths;
        return run;
    }
};

int TextsSeparatorChoice(char separator)
{
    switch (separator) {
    case '\t': return ASCII_SEPARATOR_TAB;
    case ';': return ASCII_SEPARATOR_SEMICOLON;
    case ',': return ASCII_SEPARATOR_COMMA;
    case '|': return ASCII_SEPARATOR_PIPE;
    default: return ASCII_SEPARATOR_SPACE;
    }
}

constexpr double kArcMinute = 1.0 / 60.0;
constexpr double kArcSecond = 1.0 / 3600.0;

} // namespace

// One line: the marks and blanks are part of the angle in every format, the sign or hemisphere
// letter covers the whole value, and "Auto" finds the separator that splits the line into fields
// that read; marks do not make a grid coordinate or an angle that is no angle read.
TEST(AsciiImportTexts, AnglesWithMarksAndBlanksInEveryFormat)
{
    struct Case {
        const char* line;
        int order, format;
        char decimal, separator;
        int result;
        double x, y, z;
    } cases[] = {
        {"N45°16.411',E13°42.853',211.2", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_POINT,
         13 + 42.853 * kArcMinute, 45 + 16.411 * kArcMinute, 211.2},
        {"S45°27'27.48;E167°09'09.90;0", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMMSS, '.', ';', ASCII_LINE_POINT,
         167 + 9 * kArcMinute + 9.9 * kArcSecond, -(45 + 27 * kArcMinute + 27.48 * kArcSecond), 0},
        {"N 52°30.50000',W 004°15.25000'", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_POINT,
         -(4 + 15.25 * kArcMinute), 52 + 30.5 * kArcMinute, 0},
        {"N 45° 16.411' ;E 13° 42.853' ;3.5", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ';', ASCII_LINE_POINT,
         13 + 42.853 * kArcMinute, 45 + 16.411 * kArcMinute, 3.5},
        {"45.273519°,13.714210°,211.2", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DECIMAL, '.', ',', ASCII_LINE_POINT,
         13.714210, 45.273519, 211.2},
        {"13.714210 ° W|45.273519° S", ASCII_ORDER_LON_LAT, ASCII_FORMAT_DECIMAL, '.', '|', ASCII_LINE_POINT, -13.714210,
         -45.273519, 0},
        {"52°30′15.25″N\t4°15′36″W\t-7", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMMSS, '.', '\t', ASCII_LINE_POINT,
         -(4 + 15 * kArcMinute + 36 * kArcSecond), 52 + 30 * kArcMinute + 15.25 * kArcSecond, -7},
        {"52º30.5'N,4º15.25'W", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_POINT,
         -(4 + 15.25 * kArcMinute), 52 + 30.5 * kArcMinute, 0},
        {"52°30,5'N;4°15,25'W;1,5", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, ',', ';', ASCII_LINE_POINT,
         -(4 + 15.25 * kArcMinute), 52 + 30.5 * kArcMinute, 1.5},
        {"-45°16.411',-13°42.853'", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_POINT,
         -(13 + 42.853 * kArcMinute), -(45 + 16.411 * kArcMinute), 0},
        // gpsbabel's shapes: blanks inside the angle with a comma between the fields; letters
        // after decimals; a TAB after the last field.
        {"N50 29 22.800001,W104 41 2.339999,", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMMSS, '.', ',', ASCII_LINE_POINT,
         -(104 + 41 * kArcMinute + 2.339999 * kArcSecond), 50 + 29 * kArcMinute + 22.800001 * kArcSecond, 0},
        {"N50 29.380000,W104 41.039000,572.4", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_POINT,
         -(104 + 41.039 * kArcMinute), 50 + 29.38 * kArcMinute, 572.4},
        {"50.489667N;104.683983W;", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DECIMAL, '.', ';', ASCII_LINE_POINT, -104.683983,
         50.489667, 0},
        {"50.489667\t-104.683983\t", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DECIMAL, '.', '\t', ASCII_LINE_POINT,
         -104.683983, 50.489667, 0},
        // Marks do not make a text that is no angle read.
        {"N52°75.000',W4°15.000'", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_COORDINATE, 0, 0, 0},
        {"N52°30.000'x,W4°15.000'", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_COORDINATE, 0, 0, 0},
        {"N52°30°15\",W4°15'", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DDMM, '.', ',', ASCII_LINE_COORDINATE, 0, 0, 0},
        {"52.5°;4.25°", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DECIMAL, ',', ';', ASCII_LINE_COORDINATE, 0, 0, 0},
        {"95.5°;4.25°", ASCII_ORDER_LAT_LON, ASCII_FORMAT_DECIMAL, '.', ';', ASCII_LINE_COORDINATE, 0, 0, 0},
        {"431000.5°;5720000.25;3", ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', ';', ASCII_LINE_COORDINATE, 0, 0, 0},
        {"431000.5;5720000.25;3 m²", ASCII_ORDER_EAST_NORTH, ASCII_FORMAT_DECIMAL, '.', ';', ASCII_LINE_DEPTH, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        CAsciiLineParser parser;
        parser.order = k.order;
        parser.format = k.format;
        parser.SetDecimal(k.decimal);
        parser.separator = k.separator;
        const QString line = QString::fromUtf8(k.line);
        CShapeVertex p(-1, -1, -1);
        const int result = parser.ReadLine(reinterpret_cast<const char16_t*>(line.constData()), line.size(), p);
        EXPECT_EQ(result, k.result);
        if (result != k.result)
            continue;
        if (k.result != ASCII_LINE_POINT) {
            EXPECT_EQ(p.x, -1.0) << "the point is left alone";
            continue;
        }
        EXPECT_NEAR(p.x, k.x, 1e-12);
        EXPECT_NEAR(p.y, k.y, 1e-12);
        EXPECT_NEAR(p.z, k.z, 1e-12);
        // "Auto" finds the separator that gives this point.
        parser.separator = 0;
        char found = 0;
        EXPECT_TRUE(parser.DetectSeparator(line, found));
        EXPECT_EQ(found, k.separator);
    }
    // The program's own display forms read back, within their rounding (8 decimals of degrees,
    // 5 of minutes, 4 of seconds).
    const double tolerance[3] = {0.5e-8, 0.5e-5 * kArcMinute, 0.5e-4 * kArcSecond};
    for (int style = LATLON_DEGREES; style <= LATLON_SECONDS; ++style) {
        for (const double latitude : {45.273519, -52.999999999, 0.0}) {
            const double longitude = -latitude * 3.1;
            QString lat, lon;
            FormatLatitude(latitude, style, lat);
            FormatLongitude(longitude, style, lon);
            const QString line = lat + QLatin1Char(';') + lon;
            SCOPED_TRACE(line.toStdString());
            CAsciiLineParser parser;
            parser.order = ASCII_ORDER_LAT_LON;
            parser.format = style;
            char found = 0;
            ASSERT_TRUE(parser.DetectSeparator(line, found));
            EXPECT_EQ(found, ';');
            parser.separator = found;
            CShapeVertex p;
            ASSERT_TRUE(parser.ParseLine(line, p));
            EXPECT_NEAR(p.y, latitude, tolerance[style]);
            EXPECT_NEAR(p.x, longitude, tolerance[style]);
        }
    }
}

// Every track text of ../shared/testdata/texts through "Import ASCII Data" as a surveyor reads
// it: latitude first, the format of its angles, the separator chosen and the one "Auto" finds,
// for waypoints (no depths) and for soundings (depths), in the file's UTF-8 and as a
// Windows-1252 file writes it. Every point at its place in X_ref.csv within the rounding of the
// text, its height as written; a line with an empty height field, or without a third field, gives
// a waypoint its place and is refused as a sounding without a depth, never one of 0 m; and the
// waypoints made from it at the same places.
TEST(AsciiImportTexts, EveryTrackTextOfEveryShapeAtItsReferencePlace)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    const std::vector<bvtest::STrackText> texts = bvtest::TrackTexts(folder);
    ASSERT_EQ(texts.size(), 36u) << "4 tracks in 7 shapes, the 2 shapes with marks also as Windows-1252";
    STextsGeo geo;
    for (const bvtest::STrackText& text : texts) {
        std::vector<bvtest::STrackPoint> heights;
        for (const bvtest::STrackPoint& r : text.reference)
            if (r.hasHeight)
                heights.push_back(r);
        const int withoutHeight = static_cast<int>(text.reference.size() - heights.size());
        const QString path = geo.Write(QLatin1String(text.encoding) + QLatin1Char('-') + text.fileName, text.bytes);
        for (const int separator : {TextsSeparatorChoice(text.shape.separator), int(ASCII_SEPARATOR_AUTO)}) {
            for (const bool depths : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 (%2), separator choice %3, %4")
                                 .arg(text.fileName, QLatin1String(text.encoding))
                                 .arg(separator)
                                 .arg(depths ? QStringLiteral("soundings") : QStringLiteral("waypoints"))
                                 .toStdString());
                const std::vector<bvtest::STrackPoint>& reference = depths ? heights : text.reference;
                CAsciiDataImport run = geo.Import(text.shape.format, separator, depths);
                EXPECT_EQ(run.ReadPoints(path), ASCII_READ_OK);
                EXPECT_EQ(run.separatorUsed, text.shape.separator);
                EXPECT_EQ(run.refusals.Summary().toStdString(),
                          depths && withoutHeight > 0
                              ? QStringLiteral("%1 lines refused: %1 without a depth field").arg(withoutHeight).toStdString()
                              : std::string());
                if (!depths)
                    std::printf("[ texts    ] %-36s %-12s separator %-6s %3zu of %3zu points\n",
                                qPrintable(text.fileName), text.encoding,
                                separator == ASCII_SEPARATOR_AUTO ? "found" : "chosen", run.points.size(),
                                reference.size());
                EXPECT_EQ(run.points.size(), reference.size());
                if (run.points.size() != reference.size())
                    continue;
                int away = 0;
                for (std::size_t i = 0; i < reference.size(); ++i) {
                    const CShapeVertex& p = run.points[i];
                    const double height = reference[i].hasHeight ? reference[i].height : 0.0;
                    if (!bvtest::TrackPointWithin(text.shape, reference[i], p.y, p.x) || std::fabs(p.z - height) > 1e-9) {
                        if (away++ == 0)
                            ADD_FAILURE() << "point " << i + 1 << " at " << p.y << ", " << p.x << ", " << p.z
                                          << " instead of " << reference[i].latitude << ", " << reference[i].longitude
                                          << ", " << height;
                    }
                }
                EXPECT_EQ(away, 0) << "points away from their place";
                if (separator == ASCII_SEPARATOR_AUTO || depths)
                    continue;
                // The waypoints made from them.
                CWaypoints waypoints;
                CAsciiDataImport::STargets targets;
                targets.waypoints = &waypoints;
                ASSERT_TRUE(run.Build(ASCII_IMPORT_WAYPOINTS, path, targets));
                ASSERT_EQ(static_cast<std::size_t>(waypoints.GetCount()), reference.size());
                for (std::size_t i = 0; i < reference.size(); ++i) {
                    const CWaypoint* w = waypoints.GetAt(static_cast<int>(i));
                    EXPECT_TRUE(bvtest::TrackPointWithin(text.shape, reference[i], w->latitude, w->longitude))
                        << "waypoint " << i + 1;
                }
            }
        }
    }
}

// gpsbabel's unicsv of the four shared tracks with its FIX column (a text cell, empty where the
// receiver gave none; else the Name, on every other line) moved before the coordinates:
// "No,FIX,Latitude,Longitude,Altitude,Speed",
// read with two leading fields skipped, latitude first, the Altitude as the depth. Every line
// with an altitude gives the point of its reference line with that altitude, whatever cells
// before it are empty; for soundings a line with an empty altitude cell is refused as one
// without a depth, for waypoints it gives the place; the column names are told as a line that
// is no point; with the separator chosen and with Auto.
TEST(AsciiImportTexts, UnicsvEmptyCellsKeepTheirColumns)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    const std::vector<bvtest::SUnicsvText> texts = bvtest::UnicsvTexts(folder);
    ASSERT_EQ(texts.size(), 4u);
    STextsGeo geo;
    for (const bvtest::SUnicsvText& text : texts) {
        const QList<QByteArray> lines = text.bytes.trimmed().split('\n');
        // A track without FIX has its Name there, left out on every other line.
        const qsizetype fix = lines[0].trimmed().split(',').indexOf("FIX");
        QByteArray moved;
        int emptyCells = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].trimmed().split(',');
            const QByteArray second = fix >= 0 ? f[fix] : i % 2 == 1 ? f[3] : QByteArray();
            emptyCells += second.isEmpty() ? 1 : 0;
            moved += f[0] + ',' + second + ',' + f[1] + ',' + f[2] + ',' + f[4] + ',' + f[5] + "\r\n";
        }
        ASSERT_GT(emptyCells, 0) << "a cell before the coordinates is empty somewhere";
        const QString path = geo.Write(text.name + QStringLiteral("_moved.csv"), moved);
        int withHeight = 0;
        for (const bvtest::STrackPoint& r : text.rows)
            withHeight += r.hasHeight ? 1 : 0;
        const int empty = static_cast<int>(text.rows.size()) - withHeight;
        for (const int separator : {int(ASCII_SEPARATOR_COMMA), int(ASCII_SEPARATOR_AUTO)}) {
            for (const bool depths : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, separator choice %2, %3")
                                 .arg(text.name)
                                 .arg(separator)
                                 .arg(depths ? QStringLiteral("soundings") : QStringLiteral("waypoints"))
                                 .toStdString());
                CAsciiDataImport run = geo.Import(ASCII_FORMAT_DECIMAL, separator, depths);
                run.skipFields = 2;
                EXPECT_EQ(run.ReadPoints(path), ASCII_READ_OK);
                if (depths)
                    std::printf("[ unicsv   ] ASCII data %-22s %-5s %3zu of %3zu points, %d without an altitude\n",
                                qPrintable(text.name), separator == ASCII_SEPARATOR_AUTO ? "Auto" : ",",
                                run.points.size(), text.rows.size(), empty);
                EXPECT_EQ(run.separatorUsed, ',');
                QString reasons = QStringLiteral("1 with a coordinate that is no number in the chosen format");
                if (depths && empty > 0)
                    reasons += QStringLiteral(", %1 without a depth field").arg(empty);
                EXPECT_EQ(run.refusals.Summary().toStdString(),
                          QStringLiteral("%1 lines refused: %2").arg(depths ? empty + 1 : 1).arg(reasons).toStdString());
                std::size_t k = 0;
                for (const bvtest::STrackPoint& r : text.rows) {
                    if (depths && !r.hasHeight)
                        continue;
                    ASSERT_LT(k, run.points.size());
                    const CShapeVertex& p = run.points[k++];
                    EXPECT_EQ(p.x, r.longitude) << k;
                    EXPECT_EQ(p.y, r.latitude) << k;
                    EXPECT_EQ(p.z, r.hasHeight ? r.height : 0.0) << k;
                }
                EXPECT_EQ(k, run.points.size());
            }
        }
    }
}

// "Auto" decides on the first line that gives a point: column names with no header line to
// pass over, ogr2ogr's CSV of a GPX track with a blank line after its column names, and numpy's
// savetxt (exponent form, blanks between the values) are read whole; the names are told as a line
// that is no point, the blank line is passed over.
TEST(AsciiImportTexts, AutoDecidesOnTheFirstLineThatGivesAPoint)
{
    QString python;
    BV_REQUIRE_NUMPY(python);
    BV_REQUIRE_PEER("ogr2ogr");
    const QString shared = bvtest::SharedTestData();
    BV_REQUIRE_SHARED_DATA(shared);
    STextsGeo geo;
    const std::vector<std::array<double, 3>> rows = bvtest::NumpyTrackRows(shared);
    const QString numpy = geo.folder + QStringLiteral("/numpy.txt");
    ASSERT_TRUE(bvtest::NumpySaveText(python, numpy, rows));
    const bvtest::SOgrCsv ogr = bvtest::OgrTrackCsv(shared + QStringLiteral("/gpx/around-visnjan-with-car.gpx"), geo.folder);
    ASSERT_FALSE(ogr.points.empty());
    std::vector<std::array<double, 3>> ogrPlaces = ogr.points;
    for (std::array<double, 3>& p : ogrPlaces)
        p[2] = 0.0;   // the third field is the track's number, quoted: no depth of a waypoint
    const std::vector<std::array<double, 3>> named = {{4.2, 52.1, 0.0}, {4.3, 52.2, -1.5}};
    const QString refusedNames = QStringLiteral("1 lines refused: 1 with a coordinate that is no number in the chosen format");
    const struct {
        const char* what;
        QString path;
        int separator;
        bool depths;
        char used;
        const std::vector<std::array<double, 3>>& want;
        QString refused;
    } cases[] = {
        {"column names", geo.Write(QStringLiteral("names.csv"), "Longitude,Latitude,Depth\n4.2,52.1\n4.3,52.2,-1.5\n"),
         ASCII_SEPARATOR_AUTO, false, ',', named, refusedNames},
        {"ogr2ogr with a blank line", ogr.path, ASCII_SEPARATOR_AUTO, false, ',', ogrPlaces, refusedNames},
        {"ogr2ogr, comma chosen", ogr.path, ASCII_SEPARATOR_COMMA, false, ',', ogrPlaces, refusedNames},
        {"numpy", numpy, ASCII_SEPARATOR_AUTO, true, ' ', rows, QString()},
        {"numpy, blank chosen", numpy, ASCII_SEPARATOR_SPACE, true, ' ', rows, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAsciiDataImport run = geo.Import(ASCII_FORMAT_DECIMAL, c.separator, c.depths);
        run.order = ASCII_ORDER_LON_LAT;
        EXPECT_EQ(run.ReadPoints(c.path), ASCII_READ_OK);
        std::printf("[ others   ] ASCII data %-28s %4zu of %4zu points\n", c.what, run.points.size(), c.want.size());
        EXPECT_EQ(run.separatorUsed, c.used);
        EXPECT_EQ(run.refusals.Summary().toStdString(), c.refused.toStdString());
        ASSERT_EQ(run.points.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(run.points[i].x, c.want[i][0]) << i;
            EXPECT_EQ(run.points[i].y, c.want[i][1]) << i;
            EXPECT_EQ(run.points[i].z, c.want[i][2]) << i;
        }
    }
}

// Texts whose columns TABs separate or align (support/PointTexts.h), soundings with the ID
// columns skipped, longitude first, the names lines passed over as set: with "Auto" a TSV, whatever
// lines stand around its rows, gives exactly the points and refusals TAB chosen gives (its empty
// cell keeps its column; a row whose depth or latitude is empty or missing is refused, never read
// from the cell beside it), decided on the whole file however long; text whose TABs align its
// columns is split at runs of TABs, every row's point, the split told; where every row read at
// TAB leaves a chosen column empty nothing is read, and the message names blanks.
TEST(AsciiImportTexts, AutoReadsTabAlignedColumnsAndKeepsATsvsEmptyCells)
{
    STextsGeo geo;
    const auto expectPoints = [](const std::vector<CShapeVertex>& got, const std::vector<bvtest::STabRow>& want) {
        EXPECT_EQ(got.size(), want.size());
        for (std::size_t i = 0; got.size() == want.size() && i < want.size(); ++i) {
            EXPECT_EQ(got[i].x, want[i].x) << i;
            EXPECT_EQ(got[i].y, want[i].y) << i;
            EXPECT_EQ(got[i].z, want[i].z) << i;
        }
    };
    for (const bvtest::STabText& text : bvtest::TabTexts()) {
        SCOPED_TRACE(text.what);
        const QString path = geo.Write(QStringLiteral("tabs.txt"), text.bytes);
        const auto read = [&](int separator) {
            CAsciiDataImport run = geo.Import(ASCII_FORMAT_DECIMAL, separator, true);
            run.order = ASCII_ORDER_LON_LAT;
            run.skipFields = text.idColumns;
            run.headerLines = text.names;
            run.ReadPoints(path);
            return run;
        };
        const CAsciiDataImport automatic = read(ASCII_SEPARATOR_AUTO);
        const CAsciiDataImport tab = read(ASCII_SEPARATOR_TAB);
        QString missing;
        int count = 0;
        const std::vector<bvtest::STabRow> want = bvtest::TabPoints(text, missing, &count);
        std::printf("[ tabs     ] ASCII data %-70s %zu of %zu points\n", text.what.c_str(), automatic.points.size(),
                    want.size());
        const QString without = missing == QLatin1String("depth") ? QStringLiteral("without a depth field")
                                                                  : QStringLiteral("with a coordinate that is no number in the chosen format");
        if (text.tabAlike) {
            expectPoints(tab.points, want);
            expectPoints(automatic.points, want);
            EXPECT_EQ(automatic.refusals.Summary().toStdString(), tab.refusals.Summary().toStdString());
            if (text.extras == 0) {
                EXPECT_EQ(bvtest::RefusedFor(tab.refusals, without), missing.isEmpty() ? 0 : count);
            }
            EXPECT_EQ(tab.refusals.Total(), count + text.extras);
            if (!want.empty()) {
                EXPECT_EQ(automatic.separatorUsed, '\t');
            }
        } else if (!text.leftEmpty) {
            expectPoints(automatic.points, want);
            EXPECT_EQ(automatic.separatorUsed, '\v');
            EXPECT_EQ(automatic.refusals.Told().toStdString(), fieldseparator::AlignedNote().toStdString());
        } else {
            expectPoints(automatic.points, {});
            EXPECT_EQ(automatic.refusals.Summary().toStdString(), tab.refusals.Summary().toStdString());
            EXPECT_EQ(automatic.refusals.Total(), static_cast<int>(text.rows.size()));
        }
        if (text.leftEmpty) {
            EXPECT_EQ(automatic.refusals.NothingRead().toStdString(),
                      (tab.refusals.Summary() + QStringLiteral("; ") + fieldseparator::ColumnsLeftEmptyNote()).toStdString());
        }
        EXPECT_EQ(automatic.refusals.note.toStdString(),
                  (text.leftEmpty  ? fieldseparator::ColumnsLeftEmptyNote()
                   : text.tabAlike ? QString()
                                   : fieldseparator::AlignedNote())
                      .toStdString());
        EXPECT_EQ(tab.refusals.note.toStdString(), std::string());
    }
}

// Soundings (depths kept) from a CSV, a TSV and blank-separated rows whose depth is empty or
// missing: each such row is refused and counted, with the separator chosen and with "Auto", never
// a sounding of 0 m; waypoints (no depth kept) take every row's place.
TEST(AsciiImportTexts, RowsWithoutADepthAreRefusedAndCounted)
{
    STextsGeo geo;
    const struct {
        const char* what;
        QByteArray bytes;
        int separator;
    } cases[] = {
        {"CSV", "4.3471,50.8402,\n4.3472,50.8403\n4.3473,50.8404,6.5\n4.3474,50.8405,,2.1\n", ASCII_SEPARATOR_COMMA},
        {"TSV", "4.3471\t50.8402\t\t3.1\n4.3472\t50.8403\n4.3473\t50.8404\t6.5\t3.3\n4.3474\t50.8405\t\t2.1\n",
         ASCII_SEPARATOR_TAB},
        {"blanks", "4.3471 50.8402 \n4.3472  50.8403\n4.3473 50.8404 6.5\n4.3474 50.8405\n", ASCII_SEPARATOR_SPACE},
    };
    for (const auto& c : cases) {
        const QString path = geo.Write(QStringLiteral("nodepth.txt"), c.bytes);
        for (const int separator : {c.separator, int(ASCII_SEPARATOR_AUTO)}) {
            for (const bool depths : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, separator choice %2, %3")
                                 .arg(QLatin1String(c.what))
                                 .arg(separator)
                                 .arg(depths ? QStringLiteral("soundings") : QStringLiteral("waypoints"))
                                 .toStdString());
                CAsciiDataImport run = geo.Import(ASCII_FORMAT_DECIMAL, separator, depths);
                run.order = ASCII_ORDER_LON_LAT;
                ASSERT_EQ(run.ReadPoints(path), ASCII_READ_OK);
                const std::vector<std::array<double, 3>> want =
                    depths ? std::vector<std::array<double, 3>>{{4.3473, 50.8404, 6.5}}
                           : std::vector<std::array<double, 3>>{
                                 {4.3471, 50.8402, 0}, {4.3472, 50.8403, 0}, {4.3473, 50.8404, 6.5}, {4.3474, 50.8405, 0}};
                EXPECT_EQ(run.refusals.Summary().toStdString(),
                          depths ? "3 lines refused: 3 without a depth field" : "");
                ASSERT_EQ(run.points.size(), want.size());
                for (std::size_t i = 0; i < want.size(); ++i) {
                    EXPECT_EQ(run.points[i].x, want[i][0]) << i;
                    EXPECT_EQ(run.points[i].y, want[i][1]) << i;
                    EXPECT_EQ(run.points[i].z, want[i][2]) << i;
                }
            }
        }
    }
}
