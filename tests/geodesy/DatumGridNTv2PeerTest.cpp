// NTv2 grids read from file against PROJ's cs2cs with +nadgrids on the same files: points across
// each grid, on its edges and corners, just outside it, and both ways.
#include "PeerTools.h"
#include "geodesy/DatumGrid.h"
#include "geodesy/DatumSubGrid.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <functional>

using geotest::Point3;

namespace {

struct GridCase {
    const char* file;
    double west, east, south, north;   // node extents in degrees, east positive
};

// Extents as gdalinfo reports them (the origin and size of the pixel-centred raster).
const GridCase kGrids[] = {
    {"ntf_r93.gsb", -5.5, 10.0, 41.0, 52.0},
    {"BETA2007.gsb", 5.5, 5.5 + 61.0 / 6.0, 47.0, 55.3},
    {"CHENYX06.gsb", 5.55, 11.05, 48.0666666666666667 - 2.6, 48.0666666666666667},
    {"nzgd2kgrid0005.gsb", 166.0, 180.0, -48.0, -34.0},
};

std::vector<Point3> PointsFor(const GridCase& g)
{
    std::vector<Point3> points;
    const double fractions[] = {0.0, 0.13, 0.37, 0.5, 0.81, 1.0};
    for (double fy : fractions)
        for (double fx : fractions)
            points.push_back({g.west + fx * (g.east - g.west), g.south + fy * (g.north - g.south), 0.0});
    // Just outside each edge.
    const double midLon = (g.west + g.east) / 2, midLat = (g.south + g.north) / 2;
    points.push_back({g.west - 0.01, midLat, 0.0});
    points.push_back({g.east + 0.01, midLat, 0.0});
    points.push_back({midLon, g.south - 0.01, 0.0});
    points.push_back({midLon, g.north + 0.01, 0.0});
    return points;
}

QStringList PeerArgs(const QString& path, bool inverse)
{
    QStringList args = {"-f", "%.12f"};
    if (inverse)
        args << "-I";
    args << "+proj=longlat" << "+ellps=WGS84" << QStringLiteral("+nadgrids=@%1,@null").arg(path) << "+to"
         << "+proj=longlat" << "+datum=WGS84";
    return args;
}

std::vector<Point3> Ours(const CDatumGrid& grid, const std::vector<Point3>& points, bool inverse)
{
    std::vector<Point3> out;
    for (const Point3& p : points) {
        double x = p[0] * M_PI / 180.0, y = p[1] * M_PI / 180.0;
        if (inverse)
            grid.ShiftInverse(x, y);
        else
            grid.ShiftForward(x, y);
        out.push_back({x * 180.0 / M_PI, y * 180.0 / M_PI, p[2]});
    }
    return out;
}

void CompareWithPeer(const QString& path, const std::vector<Point3>& points, const char* what)
{
    CDatumGrid grid;
    ASSERT_EQ(grid.Load(path), 0) << what;
    for (bool inverse : {false, true}) {
        const std::vector<Point3> peer = geotest::RunPeer(QStringLiteral("cs2cs"), PeerArgs(path, inverse), points);
        ASSERT_EQ(peer.size(), points.size()) << what;
        const std::vector<Point3> ours = Ours(grid, points, inverse);
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_LT(geotest::GroundDistance(ours[i][1], ours[i][0], peer[i][1], peer[i][0]), 0.001)
                << what << (inverse ? " inverse" : " forward") << " at " << points[i][0] << " " << points[i][1]
                << ": ours " << ours[i][0] << " " << ours[i][1] << ", peer " << peer[i][0] << " " << peer[i][1];
    }
}

} // namespace

TEST(DatumGridNTv2, StagedGridsShiftAsThePeerDoes)
{
    BV_REQUIRE_PEER("cs2cs");
    for (const GridCase& g : kGrids) {
        const QString path = geotest::ProjDataFile(QString::fromLatin1(g.file));
        BV_REQUIRE_PEER_FILE(path);
        std::vector<Point3> points = PointsFor(g);
        if (g.east == 180.0) {
            // The antimeridian given from the west side is on the grid as well.
            for (double lat : {-40.0, -44.3})
                points.push_back({-180.0, lat, 0.0});
        }
        CompareWithPeer(path, points, g.file);
    }
}

// Some writers store the first three header records in 12 bytes (no padding after the integer):
// such a copy shifts as the original does.
TEST(DatumGridNTv2, NarrowFirstRecordsReadAsTheOriginal)
{
    const QString original = geotest::ProjDataFile(QStringLiteral("ntf_r93.gsb"));
    BV_REQUIRE_PEER_FILE(original);
    QFile in(original);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QByteArray narrow;
    for (int r = 0; r < 3; ++r)
        narrow += bytes.mid(16 * r, 12);
    narrow += bytes.mid(48);
    const QString copy = bvtest::NewTempFolder(QStringLiteral("ntv2narrow")) + QStringLiteral("/narrow.gsb");
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(narrow) == narrow.size());
    out.close();

    CDatumGrid a, b;
    ASSERT_EQ(a.Load(original), 0);
    ASSERT_EQ(b.Load(copy), 0);
    ASSERT_EQ(a.SubGridCount(), b.SubGridCount());
    for (const Point3& p : PointsFor(kGrids[0])) {
        double ax = p[0] * M_PI / 180, ay = p[1] * M_PI / 180, bx = ax, by = ay;
        EXPECT_EQ(a.ShiftForward(ax, ay), b.ShiftForward(bx, by));
        EXPECT_EQ(ax, bx);
        EXPECT_EQ(ay, by);
    }
}

namespace {

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << qPrintable(path);
    return path;
}

} // namespace

// Damaged copies of a real grid are refused before anything large is allocated, the log names the
// file and the field, and the grid keeps what it held.
TEST(DatumGridNTv2, DamagedFilesAreRefusedAndLogged)
{
    const QString original = geotest::ProjDataFile(QStringLiteral("ntf_r93.gsb"));
    BV_REQUIRE_PEER_FILE(original);
    QFile in(original);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Offsets of values in the file: the overview is 11 records, the sub-grid header follows.
    auto withInt = [&](int offset, std::int32_t v) {
        QByteArray b = bytes;
        qToLittleEndian(v, b.data() + offset);
        return b;
    };
    auto withDouble = [&](int offset, double v) {
        QByteArray b = bytes;
        qToLittleEndian(v, b.data() + offset);
        return b;
    };
    auto withText = [&](int offset, const char* text) {
        QByteArray b = bytes;
        b.replace(offset, 8, QByteArray(text).leftJustified(8, ' '));
        return b;
    };
    const int sub = 176, latInc = sub + 8 * 16 + 8, gsCount = sub + 10 * 16 + 8;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* field;
    };
    const Case cases[] = {
        {"truncated", bytes.left(bytes.size() - 100), "GS_COUNT"},
        {"norec12", withInt(8, 12), "NUM_OREC"},
        {"gstype", withText(56, "FURLONGS"), "GS_TYPE"},
        {"count", withInt(gsCount, 0x7fffffff), "GS_COUNT"},
        {"numfile", withInt(40, 1000000), "NUM_FILE"},
        {"latinc", withDouble(latInc, 0.0), "LAT_INC"},
        {"intervals", withDouble(latInc, 11.0 * 3600.0 / 1e9), "LAT_INC"},
        {"header", bytes.left(200), "header"},
    };
    const QString folder = bvtest::NewTempFolder(QStringLiteral("ntv2bad"));
    bvtest::CLogCapture recorder;
    for (const Case& c : cases) {
        const QString path = WriteFile(folder, QString::fromLatin1(c.name) + QStringLiteral(".gsb"), c.bytes);
        CDatumGrid grid;
        recorder.Clear();
        EXPECT_EQ(grid.Load(path), -1) << c.name;
        EXPECT_EQ(grid.SubGridCount(), 0u) << c.name;
        EXPECT_EQ(grid.GridKind(), CDatumGrid::KindNone) << c.name;
        const QStringList log = recorder.Texts();
        ASSERT_EQ(log.size(), 1) << c.name;
        EXPECT_TRUE(log[0].contains(path)) << qPrintable(log[0]);
        EXPECT_TRUE(log[0].contains(QLatin1String(c.field))) << qPrintable(log[0]);
    }
}

// A parent grid with a nested child of other shifts, written by GDAL's NTv2 driver: inside the
// child its shifts win, elsewhere the parent's, as for the peer.
TEST(DatumGridNTv2, NestedChildWinsInsideIt)
{
    BV_REQUIRE_PEER("cs2cs");
    BV_REQUIRE_PEER("gdal_translate");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("ntv2nested"));
    // Four bands (latitude shift, longitude shift and their accuracies, in seconds) of an ASCII
    // grid each, gathered in a VRT. Rows run from north to south, the longitude east positive.
    auto grid = [&](const QString& name, int cols, int rows, double west, double south, double step,
                    const std::function<double(int, int, int)>& value) {
        QString vrt = QStringLiteral("<VRTDataset rasterXSize=\"%1\" rasterYSize=\"%2\">\n").arg(cols).arg(rows);
        vrt += QStringLiteral("<GeoTransform>%1, %2, 0, %3, 0, %4</GeoTransform>\n")
                   .arg(west - step / 2, 0, 'f', 10)
                   .arg(step, 0, 'f', 10)
                   .arg(south + (rows - 1) * step + step / 2, 0, 'f', 10)
                   .arg(-step, 0, 'f', 10);
        for (int band = 0; band < 4; ++band) {
            QString asc = QStringLiteral("ncols %1\nnrows %2\nxllcenter %3\nyllcenter %4\ncellsize %5\n")
                              .arg(cols)
                              .arg(rows)
                              .arg(west, 0, 'f', 10)
                              .arg(south, 0, 'f', 10)
                              .arg(step, 0, 'f', 10);
            for (int r = rows - 1; r >= 0; --r) {
                for (int c = 0; c < cols; ++c)
                    asc += QString::number(value(band, c, r), 'f', 6) + QLatin1Char(' ');
                asc += QLatin1Char('\n');
            }
            const QString ascName = QStringLiteral("%1_%2.asc").arg(name).arg(band);
            WriteFile(folder, ascName, asc.toLatin1());
            vrt += QStringLiteral("<VRTRasterBand dataType=\"Float32\" band=\"%1\"><SimpleSource><SourceFilename "
                                  "relativeToVRT=\"1\">%2</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
                                  "</VRTRasterBand>\n")
                       .arg(band + 1)
                       .arg(ascName);
        }
        vrt += QStringLiteral("</VRTDataset>\n");
        return WriteFile(folder, name + QStringLiteral(".vrt"), vrt.toLatin1());
    };
    const QString parent = grid(QStringLiteral("parent"), 5, 4, 0.0, 40.0, 1.0, [](int band, int c, int r) {
        return band == 0 ? 1.0 + 0.1 * c + 0.2 * r : band == 1 ? 2.0 + 0.3 * r - 0.05 * c : 0.01;
    });
    const QString child = grid(QStringLiteral("child"), 5, 5, 1.0, 41.0, 0.25, [](int band, int c, int r) {
        return band == 0 ? 5.0 - 0.4 * c + 0.3 * r : band == 1 ? -3.0 + 0.2 * c * r : 0.01;
    });
    const QString gsb = folder + QStringLiteral("/nested.gsb");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("gdal_translate"), {"-q", "-of", "NTv2", "-co", "SUB_NAME=PARENT", parent, gsb}, {},
                       &code);
    ASSERT_EQ(code, 0);
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       {"-q", "-of", "NTv2", "-co", "APPEND_SUBDATASET=YES", "-co", "SUB_NAME=CHILD", "-co",
                        "PARENT=PARENT", child, gsb},
                       {}, &code);
    ASSERT_EQ(code, 0);

    CDatumGrid loaded;
    ASSERT_EQ(loaded.Load(gsb), 0);
    ASSERT_EQ(loaded.SubGridCount(), 2u);
    std::vector<Point3> points;
    for (double lat : {40.3, 41.0, 41.3, 41.5, 41.77, 42.0, 42.6})
        for (double lon : {0.2, 1.0, 1.1, 1.5, 1.9, 2.0, 3.4})
            points.push_back({lon, lat, 0.0});
    CompareWithPeer(gsb, points, "nested");
    // Inside the child the shifts differ from the parent's by metres: the comparison above
    // would not pass with the parent's.
    double dLon = 0, dLat = 0;
    ASSERT_TRUE(loaded.FindShift(1.5, 41.5, dLon, dLat));
    EXPECT_NEAR(dLat, 5.0 - 0.4 * 2 + 0.3 * 2, 1e-5);
}
