// Datum shift grid lookups on a sub-grid built in memory (the file readers come separately).
#include "geodesy/DatumGrid.h"
#include "geodesy/DatumSubGrid.h"
#include <gtest/gtest.h>
#include <QFile>
#include <cmath>
#include <cstdint>

#include "support/TestSupport.h"

namespace {

// 3 x 2 nodes from (lat 10, lon 20), 1 degree apart; latitude shift = 10*row + col seconds,
// longitude shift = 100 + col.
CDatumSubGrid* MakeSubGrid()
{
    auto* g = new CDatumSubGrid;
    g->minLatitude = 10.0;
    g->maxLatitude = 11.0;
    g->minLongitude = 20.0;
    g->maxLongitude = 22.0;
    g->latitudeStep = 1.0;
    g->longitudeStep = 1.0;
    g->rows = 2;
    g->columns = 3;
    g->Allocate(6);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            g->Push(10.0 * row + col, 100.0 + col);
    g->Push(99.0, 99.0);   // beyond the capacity: ignored
    return g;
}

} // namespace

TEST(DatumGrid, BilinearLookupIncludingTheEdges)
{
    CDatumGrid grid;
    grid.AddSubGrid(MakeSubGrid());
    grid.AddSubGrid(nullptr);
    ASSERT_EQ(grid.SubGridCount(), 1u);
    struct Case {
        double lat, lon, latShift, lonShift;
    };
    const Case cases[] = {
        {10.0, 20.0, 0.0, 100.0},   {10.5, 20.5, 5.5, 100.5}, {10.25, 21.75, 4.25, 101.75},
        {11.0, 21.0, 11.0, 101.0},  // northern edge row
        {10.5, 22.0, 7.0, 102.0},   // eastern edge column
        {11.0, 22.0, 12.0, 102.0},  // north-east corner
    };
    for (const Case& c : cases) {
        double dLon = 0, dLat = 0;
        ASSERT_TRUE(grid.FindShift(c.lon, c.lat, dLon, dLat)) << c.lat << " " << c.lon;
        EXPECT_NEAR(dLat, c.latShift, 1e-12) << c.lat << " " << c.lon;
        EXPECT_NEAR(dLon, c.lonShift, 1e-12) << c.lat << " " << c.lon;
    }
    double dLon = 0, dLat = 0;
    EXPECT_FALSE(grid.FindShift(22.001, 10.5, dLon, dLat));
    EXPECT_FALSE(grid.FindShift(std::nan(""), 10.5, dLon, dLat));
}

TEST(DatumGrid, TinyStepsClampToTheEdgeNodes)
{
    // Steps so small that the cell index of any point away from the origin lies far beyond
    // every integer: the index is clamped to the last node, which then gives its value whole.
    CDatumSubGrid* g = MakeSubGrid();
    g->latitudeStep = 1e-300;
    g->longitudeStep = 1e-300;
    CDatumGrid grid;
    grid.AddSubGrid(g);
    double dLon = 0, dLat = 0;
    ASSERT_TRUE(grid.FindShift(21.5, 10.5, dLon, dLat));
    EXPECT_EQ(dLat, 12.0);
    EXPECT_EQ(dLon, 102.0);
    EXPECT_EQ(g->InterpolateLongitude(9.0, 19.0), 100.0) << "south-west node";
    EXPECT_EQ(g->InterpolateLatitude(12.0, 19.0), 10.0) << "north-west node";
}

TEST(DatumGrid, ShiftsInSecondsMoveRadians)
{
    CDatumGrid grid;
    grid.AddSubGrid(MakeSubGrid());
    EXPECT_EQ(grid.SetShiftUnits(CDatumGrid::UnitSeconds), 3600.0);
    const double lon0 = 21.0 * M_PI / 180.0, lat0 = 10.0 * M_PI / 180.0;
    double x = lon0, y = lat0;
    ASSERT_TRUE(grid.ShiftForward(x, y));
    // Longitude shifts count positive west.
    EXPECT_NEAR((x - lon0) * 180.0 / M_PI * 3600.0, -101.0, 1e-9);
    EXPECT_NEAR((y - lat0) * 180.0 / M_PI * 3600.0, 1.0, 1e-9);
    x = lon0;
    y = lat0;
    ASSERT_TRUE(grid.ShiftInverse(x, y));
    EXPECT_NEAR((x - lon0) * 180.0 / M_PI * 3600.0, 101.0, 1e-9);
    EXPECT_NEAR((y - lat0) * 180.0 / M_PI * 3600.0, -1.0, 1e-9);

    // Outside: unchanged.
    x = 0.1;
    y = 0.2;
    EXPECT_FALSE(grid.ShiftForward(x, y));
    EXPECT_EQ(x, 0.1);
    EXPECT_EQ(y, 0.2);
    EXPECT_EQ(grid.SetShiftUnits(3), 60.0);
    EXPECT_EQ(grid.SetShiftUnits(17), 60.0);
}

// Files that are not shift grids are refused and leave the grid as it was: a name without a grid
// extension, a missing file, and files named as grids that hold something else (text, a file too
// short for a header, an NTv2 header that promises more than the file holds).
TEST(DatumGrid, FilesThatAreNotGridsAreRefused)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("notgrids"));
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << name;
        return path;
    };
    // An NTv2 overview record that announces one sub-grid, and nothing after it.
    QByteArray header;
    auto record = [&](const char* key, const QByteArray& value) {
        header += QByteArray(key).leftJustified(8, ' ') + value.leftJustified(8, '\0');
    };
    auto number = [](std::int32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4) + QByteArray(4, '\0'); };
    record("NUM_OREC", number(11));
    record("NUM_SREC", number(11));
    record("NUM_FILE", number(1));
    record("GS_TYPE", "SECONDS");

    const QString paths[] = {
        write("grid.txt", "ntv2 grid as text\n"),
        folder + QStringLiteral("/missing.gsb"),
        write("text.gsb", "NUM_OREC is not a header\n"),
        write("short.gsb", "NUM_OREC"),
        write("truncated.gsb", header),
        write("text.las", "NADCON EXTRACTED REGION\n"),
        write("empty.los", QByteArray()),
        QString(),
    };
    CDatumGrid grid;
    for (const QString& path : paths) {
        EXPECT_EQ(grid.Load(path), -1) << qPrintable(path);
        EXPECT_EQ(grid.GridKind(), CDatumGrid::KindNone) << qPrintable(path);
        EXPECT_EQ(grid.SubGridCount(), 0u) << qPrintable(path);
    }
}
