// Datum shift grid lookups on a sub-grid built in memory (the file readers come separately).
#include <DatumGrid.h>
#include <DatumSubGrid.h>
#include <gtest/gtest.h>
#include <cmath>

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

TEST(DatumGrid, UnrecognisedFilesAreRefused)
{
    CDatumGrid grid;
    for (const char* path : {"grid.txt", "grid.Gsb", "", "folder/none.LAS"})
        EXPECT_EQ(grid.Load(QString::fromLatin1(path)), -1) << path;
    EXPECT_EQ(grid.GridKind(), CDatumGrid::KindNone);
    EXPECT_EQ(grid.SubGridCount(), 0u);
}
