// The georeferencer: the four-point example (fit, output grid, world file, warped picture),
// fits that must fail, coefficients equal to gdaltransform's first-order fit, the world file of an
// output named in capitals, a coarser output pixel, and control points read from XML.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "ChartTestSupport.h"
#include "RasterTestSupport.h"
#include "map/GeoReferencer.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

void AddExamplePoints(CGeoReferencer& g)
{
    g.AddControlPoint(0, 0, 1000, 2000);
    g.AddControlPoint(100, 0, 1100, 2000);
    g.AddControlPoint(100, 50, 1100, 1950);
    g.AddControlPoint(0, 50, 1000, 1950);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(GeoReferencer, FourPointExampleGivesTheGridWorldFileAndPicture)
{
    charttest::CContext context(false);
    const QString folder = bvtest::NewTempFolder();
    QImage source(100, 50, QImage::Format_ARGB32);
    source.fill(qRgb(10, 20, 30));
    source.setPixel(0, 0, qRgb(255, 0, 0));
    source.setPixel(99, 49, qRgb(0, 255, 0));
    const QString input = folder + "/scan.png";
    ASSERT_TRUE(source.save(input));

    CGeoReferencer g;
    AddExamplePoints(g);
    ASSERT_TRUE(g.ComputeTransformation());
    EXPECT_NEAR(g.forwardX[0], 1000, 1e-9);
    EXPECT_NEAR(g.forwardX[1], 1, 1e-12);
    EXPECT_NEAR(g.forwardX[2], 0, 1e-12);
    EXPECT_NEAR(g.forwardY[0], 2000, 1e-9);
    EXPECT_NEAR(g.forwardY[1], 0, 1e-12);
    EXPECT_NEAR(g.forwardY[2], -1, 1e-12);

    const QString output = folder + "/placed.png";
    ASSERT_EQ(g.WarpImageFile(input, output), 0);
    EXPECT_EQ(g.outputWidth, 101);
    EXPECT_EQ(g.outputHeight, 51);
    EXPECT_DOUBLE_EQ(g.outputOriginX, 1000);
    EXPECT_DOUBLE_EQ(g.outputOriginY, 2000);
    EXPECT_EQ(ReadAll(folder + "/placed.pgw"), QByteArray("1.000000\r\n0.000000\r\n0.000000\r\n-1.000000\r\n1000.500000\r\n1999.500000\r\n"));
    const QImage warped = QImage(output).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(warped.size(), QSize(101, 51));
    EXPECT_EQ(warped.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(warped.pixel(99, 49), qRgb(0, 255, 0));
    EXPECT_EQ(warped.pixel(50, 20), qRgb(10, 20, 30));
    // The column and row past the picture stay transparent.
    EXPECT_EQ(qAlpha(warped.pixel(100, 10)), 0);
    EXPECT_EQ(qAlpha(warped.pixel(10, 50)), 0);
}

TEST(GeoReferencer, TooFewOrCollinearPointsFailAndWriteNothing)
{
    charttest::CContext context(false);
    const QString folder = bvtest::NewTempFolder();
    QImage source(10, 10, QImage::Format_RGB32);
    source.fill(Qt::gray);
    ASSERT_TRUE(source.save(folder + "/in.png"));
    struct Case {
        const char* what;
        std::vector<std::array<double, 4>> points;
    } cases[] = {
        {"two points", {{0, 0, 10, 10}, {5, 5, 20, 20}}},
        {"three on a line", {{0, 0, 10, 10}, {1, 1, 20, 20}, {2, 2, 30, 30}}},
        {"one position four times", {{4, 4, 1, 1}, {4, 4, 2, 2}, {4, 4, 3, 3}, {4, 4, 4, 4}}},
    };
    for (const Case& c : cases) {
        CGeoReferencer g;
        for (const auto& p : c.points)
            g.AddControlPoint(p[0], p[1], p[2], p[3]);
        EXPECT_FALSE(g.ComputeTransformation()) << c.what;
        EXPECT_EQ(g.WarpImageFile(folder + "/in.png", folder + "/out.png"), -1) << c.what;
        EXPECT_FALSE(QFile::exists(folder + "/out.png")) << c.what;
        EXPECT_FALSE(QFile::exists(folder + "/out.pgw")) << c.what;
        CLayer layer;
        QImage out;
        EXPECT_EQ(g.WarpBitmap(&layer, source, out), -1) << c.what;
    }
}

TEST(GeoReferencer, CoefficientsEqualGdaltransformsFirstOrderFit)
{
    BV_REQUIRE_PEER("gdaltransform");
    // Five points of a turned, scaled chart with a little noise: a least-squares fit.
    const double points[][4] = {{0, 0, 431000.2, 5712000.9},     {2000, 0, 433001.7, 5712101.3},
                                {2000, 1500, 433075.9, 5710601.1}, {0, 1500, 431074.4, 5710500.0},
                                {900, 700, 431934.8, 5711345.6}};
    CGeoReferencer g;
    QStringList args = {"-order", "1"};
    for (const auto& p : points) {
        g.AddControlPoint(p[0], p[1], p[2], p[3]);
        args << "-gcp" << QString::number(p[0], 'g', 17) << QString::number(p[1], 'g', 17) << QString::number(p[2], 'g', 17)
             << QString::number(p[3], 'g', 17);
    }
    ASSERT_TRUE(g.ComputeTransformation());
    // gdaltransform maps pixel, line to map positions with its own fit; ours must agree.
    const double probes[][2] = {{0, 0}, {1, 0}, {0, 1}, {1234.5, 987.25}};
    QByteArray input;
    for (const auto& p : probes)
        input += QByteArray::number(p[0], 'g', 17) + " " + QByteArray::number(p[1], 'g', 17) + "\n";
    int code = -1;
    const QByteArray out = bvtest::RunProgram("gdaltransform", args, input, &code);
    ASSERT_EQ(code, 0);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QList<QByteArray> v = lines[i].simplified().split(' ');
        ASSERT_GE(v.size(), 2);
        const double x = probes[i][0], y = probes[i][1];
        EXPECT_NEAR(g.forwardX[0] + g.forwardX[1] * x + g.forwardX[2] * y, v[0].toDouble(), 1e-5) << i;
        EXPECT_NEAR(g.forwardY[0] + g.forwardY[1] * x + g.forwardY[2] * y, v[1].toDouble(), 1e-5) << i;
    }
}

TEST(GeoReferencer, OutputNamedInCapitalsKeepsItsWorldFileAndCoarserPixelsShrinkIt)
{
    charttest::CContext context(false);
    const QString folder = bvtest::NewTempFolder();
    QImage source(100, 50, QImage::Format_RGB32);
    source.fill(qRgb(90, 90, 200));
    ASSERT_TRUE(source.save(folder + "/in.png"));
    struct Case {
        const char* output;
        const char* world;
    } cases[] = {{"/OUT.PNG", "/OUT.pgw"}, {"/out.gif", "/out.gfw"}, {"/out.tif", "/out.tfw"}, {"/out.JPG", "/out.jgw"},
                 {"/out.bmp", "/out.bpw"}};
    for (const Case& c : cases) {
        CGeoReferencer g;
        AddExamplePoints(g);
        ASSERT_EQ(g.WarpImageFile(folder + "/in.png", folder + c.output), 0) << c.output;
        EXPECT_TRUE(ReadAll(folder + c.world).startsWith("1.000000\r\n")) << c.output;
        const QImage back(folder + c.output);
        EXPECT_EQ(back.size(), QSize(101, 51)) << c.output;
    }
    EXPECT_EQ(CGeoReferencer::WorldFilePath("/a.png/b.txt"), QString());

    // A scale of 1.25: pixels 1.25 units wide, 81 × 41 of them, and the world file says so.
    CGeoReferencer g;
    AddExamplePoints(g);
    ASSERT_TRUE(g.ComputeTransformation());
    g.sourceWidth = 100;
    g.sourceHeight = 50;
    ASSERT_EQ(g.ComputeGeometry(folder + "/coarse.pgw", 1.25), 0);
    EXPECT_EQ(g.outputWidth, 81);
    EXPECT_EQ(g.outputHeight, 41);
    EXPECT_EQ(ReadAll(folder + "/coarse.pgw"), QByteArray("1.250000\r\n0.000000\r\n0.000000\r\n-1.250000\r\n1000.625000\r\n1999.375000\r\n"));
}

// A picture warped again over an older one: the world file written is the one the image reader
// places the picture by, whatever the case the older one is written in; no second one is left.
TEST(GeoReferencer, TheWorldFileWrittenIsTheOneTheReaderTakes)
{
    charttest::CContext context(false);
    QImage source(100, 50, QImage::Format_RGB32);
    source.fill(qRgb(90, 90, 200));
    const struct {
        const char* output;
        const char* stale;   // a world file of an earlier picture of that name, or null
        QStringList files;   // the folder afterwards, besides "in.png"
    } cases[] = {
        {"OUT.PNG", "OUT.PGW", {"OUT.PGW", "OUT.PNG"}},
        {"Map.Png", "Map.PGW", {"Map.PGW", "Map.Png"}},
        {"chart.png", "chart.PGW", {"chart.PGW", "chart.png"}},
        {"chart.JPG", "chart.jgw", {"chart.JPG", "chart.jgw"}},
        {"fresh.PNG", nullptr, {"fresh.PNG", "fresh.pgw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const QString folder = bvtest::NewTempFolder();
        ASSERT_TRUE(source.save(folder + "/in.png"));
        if (c.stale) {
            ASSERT_TRUE(rastertest::WriteBytes(folder + "/" + c.stale, "9\n0\n0\n-9\n5.5\n7.5\n"));
        }
        CGeoReferencer g;
        AddExamplePoints(g);
        ASSERT_EQ(g.WarpImageFile(folder + "/in.png", folder + "/" + c.output), 0);
        QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        files.removeOne(QStringLiteral("in.png"));
        EXPECT_EQ(files, c.files);
        CLayer layer;
        const int format = QString::fromLatin1(c.output).endsWith(QLatin1String("JPG")) ? MAP_JPEG : MAP_PNG;
        ASSERT_EQ(CLayers::OpenLayer(&layer, folder + "/" + c.output, LAYER_RASTER, format), 0);
        EXPECT_EQ((std::vector<double>{layer.minX, layer.minY, layer.maxX, layer.maxY, layer.scaleX, layer.scaleY}),
                  (std::vector<double>{1000.0, 1949.0, 1101.0, 2000.0, 1.0, -1.0}));
    }
}

TEST(GeoReferencer, ControlPointsAreReadFromXml)
{
    const QString folder = bvtest::NewTempFolder();
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n<points>\n"
        " <Point><id>7</id><used>0</used><localX>10.5</localX><localY>20</localY><projX>1000</projX><projY>2000.25</projY></Point>\n"
        " <point>\n  <localX>\n   3\n  </localX>\n  <PROJX>4</PROJX>\n </point>\n"
        "</points>\n";
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/points.xml", xml));
    CGeoReferencer g;
    ASSERT_EQ(g.Parse(folder + "/points.xml"), 0);
    ASSERT_EQ(g.GetControlPointCount(), 2);
    const CGeoControlPoint* a = g.GetControlPoint(0);
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(a->used, 0);
    EXPECT_DOUBLE_EQ(a->localX, 10.5);
    EXPECT_DOUBLE_EQ(a->localY, 20);
    EXPECT_DOUBLE_EQ(a->projX, 1000);
    EXPECT_DOUBLE_EQ(a->projY, 2000.25);
    const CGeoControlPoint* b = g.GetControlPoint(1);
    EXPECT_EQ(b->used, 1);
    EXPECT_DOUBLE_EQ(b->projX, 4);
}

// A file that cannot be read, or that breaks off, adds none of its points: the points held before
// stay, and the log names the file, the line, the column and the reason.
TEST(GeoReferencer, ADamagedControlPointFileKeepsThePointsInUse)
{
    const QString folder = bvtest::NewTempFolder();
    const QByteArray good = "<points>\n <point><localX>1</localX><projX>2</projX></point>\n</points>\n";
    const QByteArray broken = "<points>\n <point><localX>5</localX><projX>6</projX></point>\n <point><localX>7</localX>\n</points>\n";
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/good.xml", good));
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/broken.xml", broken));
    CGeoReferencer g;
    AddExamplePoints(g);
    ASSERT_EQ(g.LoadControlPoints(folder + "/good.xml"), 0);
    ASSERT_EQ(g.GetControlPointCount(), 5);
    const struct {
        QString file;
        QString told;
    } cases[] = {
        {folder + "/broken.xml", QStringLiteral("[%1/broken.xml] line 4, column 9: Opening and ending tag mismatch")},
        {folder + "/missing.xml", QStringLiteral("[%1/missing.xml] the file does not exist")},
    };
    for (const auto& c : cases) {
        bvtest::CLogCapture log;
        EXPECT_EQ(g.LoadControlPoints(c.file), -1);
        const QString told = c.told.arg(folder) + QStringLiteral(".");
        EXPECT_EQ(g.Error().toStdString(), told.toStdString());
        EXPECT_EQ(log.Texts(LOG_ERROR),
                  QStringList{QStringLiteral("[GeoReferencer] Control points not read from %1 The 5 points in use are kept.")
                                  .arg(told)});
        ASSERT_EQ(g.GetControlPointCount(), 5);
        EXPECT_DOUBLE_EQ(g.GetControlPoint(4)->localX, 1);
        EXPECT_DOUBLE_EQ(g.GetControlPoint(4)->projX, 2);
    }
}

namespace {

// Every file of the folder but the source picture, "name=bytes" (a picture by its size).
QString WarpFigure(const QString& folder)
{
    QStringList all;
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry == QLatin1String("in.png"))
            continue;
        const QByteArray bytes = ReadAll(folder + QLatin1Char('/') + entry);
        all << entry + QLatin1Char('=') +
                   (bytes.startsWith("\x89PNG") ? QStringLiteral("<png>") : QString::fromLatin1(bytes));
    }
    return all.join(QLatin1Char(';'));
}

} // namespace

// A warped map replaces the map of that name with its world file as one set: a picture too
// large for the disk, or a world file the user may not write, leaves the old picture with its
// own world file, projection file, older world file and GDAL's notes byte for byte (never the old
// picture with a new world file, which would place it elsewhere), and the failure is told with
// the file and the reason. Written, the new set is there and the files of the old one it lacks
// are gone.
TEST(GeoReferencer, AWarpedMapAndItsSideFilesAreReplacedAsOneSet)
{
    charttest::CContext context(false);
    // Noise: the warped picture is larger than the limit below, its world file is not.
    QImage source(100, 50, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            source.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    const QString old = QStringLiteral("out.pgw=old world;out.png=old picture;out.png.aux.xml=<PAMDataset/>;"
                                       "out.prj=old projection;out.wld=older world");
    const auto prepare = [&](const QString& folder) {
        ASSERT_TRUE(source.save(folder + QStringLiteral("/in.png")));
        for (const auto& [name, bytes] : std::vector<std::pair<const char*, QByteArray>>{{"out.png", "old picture"},
                                                                                        {"out.png.aux.xml", "<PAMDataset/>"},
                                                                                        {"out.pgw", "old world"},
                                                                                        {"out.prj", "old projection"},
                                                                                        {"out.wld", "older world"}}) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(name);
            ASSERT_TRUE(rastertest::WriteBytes(path, bytes));
            ASSERT_TRUE(bvtest::HandOverToUnprivileged(path));
        }
        ASSERT_EQ(WarpFigure(folder).toStdString(), old.toStdString());
    };

    {
        const QString folder = bvtest::NewTempFolder();
        ASSERT_NO_FATAL_FAILURE(prepare(folder));
        CGeoReferencer g;
        AddExamplePoints(g);
        bvtest::CLogCapture log;
        int result = 0;
        {
            bvtest::CFileSizeLimit limit(8000);
            ASSERT_TRUE(limit.IsActive());
            result = g.WarpImageFile(folder + "/in.png", folder + "/out.png");
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(WarpFigure(folder).toStdString(), old.toStdString());
        const QString told = QStringLiteral("[GeoReferencer] The map [%1/out.png] could not be written: [%1/out.png] could "
                                            "not be written (File too large); the map and the files beside it that were "
                                            "there are left as they were.")
                                 .arg(folder);
        EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{told});
    }
    {
        // A world file the user keeps read-only, as a user who is not root.
        const QString folder = bvtest::NewUnprivilegedFolder(QStringLiteral("warp"));
        ASSERT_NO_FATAL_FAILURE(prepare(folder));
        ASSERT_TRUE(QFile::setPermissions(folder + "/out.pgw", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const std::string outcome = bvtest::RunUnprivileged([&] {
            CGeoReferencer g;
            AddExamplePoints(g);
            const int warped = g.WarpImageFile(folder + "/in.png", folder + "/out.png");
            const int placed = g.ComputeGeometry(folder + "/out.pgw", 1.0);
            return QStringLiteral("%1|%2|%3|%4").arg(warped).arg(placed).arg(g.WarpError(), WarpFigure(folder)).toStdString();
        });
        EXPECT_EQ(outcome, QStringLiteral("-1|-1|[%1/out.pgw] could not be written (Permission denied)|%2")
                               .arg(folder, old)
                               .toStdString());
    }
    {
        const QString folder = bvtest::NewTempFolder();
        ASSERT_NO_FATAL_FAILURE(prepare(folder));
        CGeoReferencer g;
        AddExamplePoints(g);
        ASSERT_EQ(g.WarpImageFile(folder + "/in.png", folder + "/out.png", "PROJCS[\"new\"]"), 0);
        EXPECT_EQ(WarpFigure(folder).toStdString(), "out.pgw=1.000000\r\n0.000000\r\n0.000000\r\n-1.000000\r\n1000.500000\r\n"
                                                    "1999.500000\r\n;out.png=<png>;out.prj=PROJCS[\"new\"]");
        EXPECT_EQ(QImage(folder + "/out.png").size(), QSize(101, 51));
        // Without a projection the old projection file goes too: it would place the new picture.
        ASSERT_TRUE(rastertest::WriteBytes(folder + "/out.prj", "old projection"));
        ASSERT_EQ(g.WarpImageFile(folder + "/in.png", folder + "/out.png"), 0);
        EXPECT_EQ(WarpFigure(folder).toStdString(), "out.pgw=1.000000\r\n0.000000\r\n0.000000\r\n-1.000000\r\n1000.500000\r\n"
                                                    "1999.500000\r\n;out.png=<png>");
    }
}
