// Acceptance of ".geo" files and look-ups in small hand-made grids.
#include "geodesy/GeoidGrid.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <functional>

namespace {

// Writes a grid file; 'value(i, j)' gives the node of column i, row j. 'extra' bytes are appended.
QString WriteGeo(double minLon, double minLat, double maxLon, double maxLat, double stepLon, double stepLat,
                 int rows, int cols, const std::function<float(int, int)>& value, int extra = 0)
{
    QByteArray data("GEOD", 4);
    for (double v : {minLon, minLat, maxLon, maxLat, stepLon, stepLat}) {
        char b[8];
        qToLittleEndian<double>(v, b);
        data.append(b, 8);
    }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            char b[4];
            qToLittleEndian<float>(value(i, j), b);
            data.append(b, 4);
        }
    data.append(QByteArray(extra, '\0'));
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/grid.geo");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

float Plane(int i, int j)
{
    return static_cast<float>(10.0 + i + 100.0 * j);
}

} // namespace

TEST(GeoidGrid, AcceptsOnlyFilesOfTheExactSize)
{
    CGeoidGrid grid;
    EXPECT_FALSE(grid.IsLoaded());
    EXPECT_EQ(grid.method, 3);
    EXPECT_EQ(grid.Load(QString()), -1);
    EXPECT_EQ(grid.Load(bvtest::NewTempFolder() + QStringLiteral("/none.geo")), -1);
    EXPECT_EQ(grid.Load(WriteGeo(0, 0, 3, 2, 1, 1, 3, 4, Plane, 1)), -1) << "one byte too many";
    EXPECT_FALSE(grid.IsLoaded());
    const QString bad = WriteGeo(0, 0, 3, 2, 1, 1, 3, 4, Plane);
    {
        QFile f(bad);
        f.open(QIODevice::ReadWrite);
        f.write("GEOX", 4);
    }
    EXPECT_EQ(grid.Load(bad), -1);
    ASSERT_EQ(grid.Load(WriteGeo(0, 0, 3, 2, 1, 1, 3, 4, Plane)), 0);
    EXPECT_EQ(grid.rows, 3);
    EXPECT_EQ(grid.cols, 4);
    EXPECT_TRUE(grid.IsLoaded());

    // A second file replaces the first instead of being appended to it.
    ASSERT_EQ(grid.Load(WriteGeo(0, 0, 1, 1, 1, 1, 2, 2, [](int, int) { return 7.0f; })), 0);
    EXPECT_EQ(grid.values.size(), 4u);
    grid.method = 1;
    EXPECT_EQ(grid.GetHeight(0.5, 0.5), 7.0);
    grid.Clear();
    EXPECT_FALSE(grid.IsLoaded());
    EXPECT_EQ(grid.rows, 0);
    EXPECT_EQ(grid.method, 1) << "the method stays";
}

TEST(GeoidGrid, RowCountRoundsUpNearlyWholeSteps)
{
    struct Case {
        double step;
        int rows;
    } cases[] = {{0.3, 4}, {0.34, 4}, {0.5, 3}};
    for (const Case& c : cases) {
        CGeoidGrid grid;
        EXPECT_EQ(grid.Load(WriteGeo(0, 50, 1, 51, 1, c.step, c.rows, 2, Plane)), 0) << c.step;
        EXPECT_EQ(grid.rows, c.rows) << c.step;
    }
}

TEST(GeoidGrid, BilinearAndBicubicLookups)
{
    // 6 x 6 nodes one degree apart; the values form a plane, which both methods reproduce.
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(WriteGeo(10, 40, 15, 45, 1, 1, 6, 6, Plane)), 0);
    for (int method : {1, 3}) {
        grid.method = method;
        double n = 0;
        ASSERT_TRUE(grid.GetHeight(12.0, 42.0, n)) << method;
        EXPECT_DOUBLE_EQ(n, Plane(2, 2)) << "on a node";
        ASSERT_TRUE(grid.GetHeight(12.25, 42.5, n));
        EXPECT_NEAR(n, 10.0 + 2.25 + 250.0, 1e-9);
        // Nine and a half tenths of a cell east is interpolated, not moved onto the next node.
        ASSERT_TRUE(grid.GetHeight(12.95, 42.0, n));
        EXPECT_NEAR(n, 10.0 + 2.95 + 200.0, 1e-9);
        EXPECT_FALSE(grid.GetHeight(9.0, 42.0, n)) << "outside";
        EXPECT_EQ(grid.GetHeight(12.0, 46.0), std::nullopt) << "outside: no value, not 0";
    }
    // Bicubic needs two nodes on each side; bilinear uses the last row twice.
    grid.method = 3;
    double n = 0;
    EXPECT_FALSE(grid.GetHeight(10.0, 42.0, n));
    EXPECT_FALSE(grid.GetHeight(12.0, 44.5, n));
    grid.method = 1;
    ASSERT_TRUE(grid.GetHeight(12.5, 45.0, n));
    EXPECT_NEAR(n, 10.0 + 2.5 + 500.0, 1e-9);
    grid.method = 2;
    EXPECT_FALSE(grid.GetHeight(12.0, 42.0, n));
}

TEST(GeoidGrid, NonFinitePositionsAreOutside)
{
    CGeoidGrid regional;
    ASSERT_EQ(regional.Load(WriteGeo(10, 40, 15, 45, 1, 1, 6, 6, Plane)), 0);
    // Round the globe: any finite longitude is inside, but NaN and infinity are not longitudes.
    CGeoidGrid global;
    ASSERT_EQ(global.Load(WriteGeo(-180, -90, 180, 90, 45, 45, 5, 9, Plane)), 0);
    const double nan = std::nan(""), inf = HUGE_VAL;
    const std::pair<double, double> positions[] = {{nan, 42.0}, {12.0, nan}, {nan, nan}, {inf, 42.0}, {-inf, 42.0}, {12.0, inf}};
    for (CGeoidGrid* grid : {&regional, &global}) {
        for (int method : {1, 3}) {
            grid->method = method;
            for (const auto& [lon, lat] : positions) {
                double n = 7.0;
                EXPECT_FALSE(grid->Contains(lon, lat)) << lon << " " << lat;
                EXPECT_FALSE(grid->GetHeight(lon, lat, n)) << lon << " " << lat;
                EXPECT_EQ(n, 7.0);
                EXPECT_EQ(grid->GetHeight(lon, lat), std::nullopt);
            }
        }
    }
    global.method = 1;
    EXPECT_TRUE(global.Contains(1000.0, 0.0));
}

TEST(GeoidGrid, NoDataIsToldApartFromZero)
{
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(WriteGeo(0, 0, 5, 5, 1, 1, 6, 6,
                                 [](int i, int j) { return i == 4 && j == 4 ? -9999.0f : (i == 1 ? 0.0f : 1.0f); })),
              0);
    double n = 5;
    grid.method = 1;
    ASSERT_TRUE(grid.GetHeight(1.0, 2.0, n));
    EXPECT_EQ(n, 0.0) << "a real separation of 0";
    EXPECT_FALSE(grid.GetHeight(3.5, 3.5, n)) << "a node without data in the cell";
    grid.method = 3;
    EXPECT_FALSE(grid.GetHeight(2.5, 2.5, n)) << "a node without data in the 4 x 4 neighbourhood";
    ASSERT_TRUE(grid.GetHeight(1.5, 1.5, n));
}

TEST(GeoidGrid, GlobalGridAnswersOnBothSidesOfTheAntimeridian)
{
    // Columns from -180 to 180 every 45 degrees (the last repeats the first), rows -90 to 90.
    auto value = [](int i, int j) { return static_cast<float>((i % 8) * 1.0 + j * 10.0); };
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(WriteGeo(-180, -90, 180, 90, 45, 45, 5, 9, value)), 0);
    EXPECT_DOUBLE_EQ(grid.minLon, -180.0) << "the bounds stay as stored";
    for (int method : {1, 3}) {
        grid.method = method;
        double west = 0, east = 0;
        ASSERT_TRUE(grid.GetHeight(-5.0, 0.0, west)) << method;
        ASSERT_TRUE(grid.GetHeight(355.0, 0.0, east)) << method;
        EXPECT_NEAR(west, east, 1e-9);
        // -5 lies between the columns of -45 (3) and 0 (4).
        if (method == 1) {
            EXPECT_NEAR(west, 20.0 + 3.0 + 40.0 / 45.0, 1e-9);
        }
        // Across the seam: 179 and -181 are the same meridian.
        double a = 0, b = 0;
        ASSERT_TRUE(grid.GetHeight(179.0, 10.0, a));
        ASSERT_TRUE(grid.GetHeight(-181.0, 10.0, b));
        EXPECT_NEAR(a, b, 1e-9);
        EXPECT_TRUE(grid.Contains(200.0, 10.0));
    }
}

// A ".gtx" grid marks a node without data with -88.8888 exactly, or with a magnitude beyond
// 1000 m; every other value is a separation, those close to the mark included (the EGM96 low
// south of India lies between -88 and -89 m).
TEST(GeoidGrid, GtxNodesWithoutDataAreOnlyTheFormatsMarks)
{
    const struct Case {
        float node;
        bool value;
    } cases[] = {
        {-88.5f, true},     {-88.0f, true},      {-88.8887f, true}, {-88.8889f, true},
        {-89.0f, true},     {1000.0f, true},     {-1000.0f, true},  {-88.8888f, false},
        {1000.5f, false},   {-1000.5f, false},   {-2147479936.0f, false},
        {std::nanf(""), false}, {HUGE_VALF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // 4 x 4 nodes over 10 .. 13 E, 0 .. 3 N, big-endian, rows from the south; the node at
        // 11 E 1 N holds the case, every other one -88.
        QByteArray data;
        for (double v : {0.0, 10.0, 1.0, 1.0}) {
            char b[8];
            qToBigEndian<double>(v, b);
            data.append(b, 8);
        }
        for (qint32 v : {4, 4}) {
            char b[4];
            qToBigEndian<qint32>(v, b);
            data.append(b, 4);
        }
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                char b[4];
                qToBigEndian<float>(i == 1 && j == 1 ? c.node : -88.0f, b);
                data.append(b, 4);
            }
        const QString path = bvtest::NewTempFolder() + QStringLiteral("/grid.gtx");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(data), data.size());
        f.close();
        CGeoidGrid grid;
        ASSERT_EQ(grid.Load(path), 0);
        grid.method = 1;
        double onNode = 0.0, inCell = 0.0, away = 0.0;
        EXPECT_EQ(grid.GetHeight(11.0, 1.0, onNode), c.value);
        EXPECT_EQ(grid.GetHeight(11.5, 1.5, inCell), c.value);
        ASSERT_TRUE(grid.GetHeight(12.5, 2.5, away)) << "a cell without the node";
        EXPECT_EQ(away, -88.0);
        if (c.value) {
            EXPECT_EQ(onNode, c.node);
            EXPECT_NEAR(inCell, (3.0 * -88.0 + c.node) / 4.0, 1e-4);
        }
    }
}
