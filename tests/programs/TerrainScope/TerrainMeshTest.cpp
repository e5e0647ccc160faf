// The surface of a matrix (triangles, normals, colours, extent), the value range of the layers and
// the camera, fit and cursor readout of the terrain view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "TerrainScope/TerrainMesh.h"
#include "TerrainScope/ViewMath.h"
#include "map/ColorSet.h"
#include "platform/WinTypes.h"
#include "processing/Grid.h"

namespace {

// A grid of columns x rows nodes one unit apart from (x0, y0), every value set by the function.
template <typename F>
void MakeGrid(CGrid& grid, int columns, int rows, F value, double x0 = 0.0, double y0 = 0.0, int layers = 1)
{
    ASSERT_TRUE(grid.Create(static_cast<uint16_t>(columns), static_cast<uint16_t>(rows), static_cast<uint8_t>(layers)));
    grid.SetExtent(x0, y0, x0 + columns - 1, y0 + rows - 1);
    grid.SetCellSize(1.0);
    for (int layer = 0; layer < layers; ++layer)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                grid.SetValueAt(static_cast<uint32_t>(r * columns + c), value(c, r, layer), layer);
}

CColorSet& OneRange(CColorSet& set, double lower, double upper, uint32_t colour)
{
    CColorRange range{lower, upper, colour};
    set.AddRange(&range);
    return set;
}

} // namespace

TEST(TerrainMesh, VoidNodesRemoveTheirCells)
{
    struct SCase {
        const char* what;
        int columns, rows;
        int voidColumn, voidRow;   // -1: none; -2: every node void
        uint32_t triangles;
    };
    const SCase cases[] = {
        {"no void", 4, 4, -1, -1, 18},
        {"every node void", 4, 4, -2, -2, 0},
        {"inner node: four cells", 4, 4, 1, 1, 10},
        {"corner node: one cell", 4, 4, 0, 0, 16},
        {"edge node: two cells", 4, 4, 1, 0, 14},
        {"one row", 5, 1, -1, -1, 0},
        {"one column", 1, 5, -1, -1, 0},
    };
    CColorSet colours;
    OneRange(colours, -100, 100, 0x0000FF);
    for (const SCase& c : cases) {
        CGrid grid;
        MakeGrid(grid, c.columns, c.rows, [&](int col, int row, int) {
            return c.voidColumn == -2 || (col == c.voidColumn && row == c.voidRow) ? CGrid::kVoid : 5.0;
        });
        STerrainMesh mesh;
        BuildTerrainMesh(grid, colours, mesh);
        EXPECT_EQ(mesh.TriangleCount(), c.triangles) << c.what;
        EXPECT_EQ(mesh.positions.size(), mesh.TriangleCount() / 2 * 12) << c.what;
        EXPECT_EQ(mesh.colours.size(), mesh.positions.size()) << c.what;
    }
}

TEST(TerrainMesh, LevelGroundLayoutAndNormals)
{
    CGrid grid;
    MakeGrid(grid, 3, 2, [](int, int, int) { return 0.0; }, 1000.0, 2000.0);
    CColorSet colours;
    OneRange(colours, 0, 0, RGB(255, 128, 0));
    STerrainMesh mesh;
    BuildTerrainMesh(grid, colours, mesh);
    ASSERT_EQ(mesh.TriangleCount(), 4u);
    for (size_t i = 0; i < mesh.normals.size(); i += 3) {
        EXPECT_FLOAT_EQ(mesh.normals[i], 0.0f);
        EXPECT_FLOAT_EQ(mesh.normals[i + 1], 1.0f);
        EXPECT_FLOAT_EQ(mesh.normals[i + 2], 0.0f);
    }
    // The first cell: A, B, C, D at easting - xmin, value, ymin - northing.
    const float expected[12] = {0, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, -1};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(mesh.positions[i], expected[i]) << i;
    const std::vector<uint32_t> indices = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    EXPECT_EQ(mesh.indices, indices);
    EXPECT_FLOAT_EQ(mesh.boxMin[0], 0.0f);
    EXPECT_FLOAT_EQ(mesh.boxMax[0], 2.0f);
    EXPECT_FLOAT_EQ(mesh.boxMin[2], -1.0f);
    EXPECT_FLOAT_EQ(mesh.boxMax[2], 0.0f);
    EXPECT_DOUBLE_EQ(mesh.extent[0], 1000.0);
    EXPECT_DOUBLE_EQ(mesh.extent[3], 2001.0);
    // Colour bytes are divided by 256: 255 gives 0.99609375.
    EXPECT_FLOAT_EQ(mesh.colours[0], 0.99609375f);
    EXPECT_FLOAT_EQ(mesh.colours[1], 0.5f);
    EXPECT_FLOAT_EQ(mesh.colours[2], 0.0f);
}

TEST(TerrainMesh, ColoursByFirstMatchingRange)
{
    // One cell with the corner values 1 (both ranges: the first wins), 2 (the boundary of the
    // first), 7 (no range: the previous vertex's colour) and 3 (the second range).
    CGrid grid;
    const double values[4] = {1, 2, 7, 3};
    MakeGrid(grid, 2, 2, [&](int c, int r, int) { return values[r * 2 + c]; });
    CColorSet colours;
    OneRange(colours, 0, 2, RGB(0, 0, 128));
    OneRange(colours, 1, 3, RGB(128, 0, 0));
    STerrainMesh mesh;
    BuildTerrainMesh(grid, colours, mesh);
    ASSERT_EQ(mesh.colours.size(), 12u);
    const float expected[12] = {0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(mesh.colours[i], expected[i]) << i;

    // A first vertex in no range is white.
    CColorSet none;
    OneRange(none, 100, 200, 0);
    BuildTerrainMesh(grid, none, mesh);
    EXPECT_FLOAT_EQ(mesh.colours[0], 1.0f);
    EXPECT_FLOAT_EQ(mesh.colours[11], 1.0f);
}

TEST(TerrainMesh, LayerRangesKeepSlotsOfMissingLayers)
{
    double minima[4] = {0, 0, 0, 0}, maxima[4] = {0, 0, 0, 0};
    CGrid two;
    MakeGrid(two, 2, 2, [](int c, int r, int layer) { return c == 0 && r == 0 ? CGrid::kVoid : (layer + 1) * 10.0 + c + r; },
             0, 0, 2);
    UpdateLayerRanges(two, minima, maxima);
    EXPECT_DOUBLE_EQ(minima[0], 11.0);
    EXPECT_DOUBLE_EQ(maxima[0], 12.0);
    EXPECT_DOUBLE_EQ(minima[1], 21.0);
    EXPECT_DOUBLE_EQ(maxima[1], 22.0);
    CGrid one;
    MakeGrid(one, 2, 2, [](int, int, int) { return -3.0; });
    UpdateLayerRanges(one, minima, maxima);
    EXPECT_DOUBLE_EQ(minima[0], -3.0);
    EXPECT_DOUBLE_EQ(maxima[1], 22.0);
    EXPECT_DOUBLE_EQ(minima[2], 0.0);
}

TEST(TerrainView, ModelMatrixFitsTheLargestHalfExtent)
{
    // Flat ground: the zero height leaves the horizontal axes to decide.
    const float flatMin[3] = {0, 5, -4}, flatMax[3] = {10, 5, 0};
    const QMatrix4x4 flat = terrainview::ModelMatrix(flatMin, flatMax);
    const QVector3D corner = flat.map(QVector3D(10, 5, 0));
    EXPECT_NEAR(corner.x(), 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y(), 0.0f, 1e-6f);
    EXPECT_NEAR(corner.z(), 0.4f, 1e-6f);
    // A tall box: the value axis is scaled to 1 as well.
    const float tallMin[3] = {0, -20, -2}, tallMax[3] = {2, 20, 0};
    EXPECT_NEAR(terrainview::ModelMatrix(tallMin, tallMax).map(QVector3D(2, 20, 0)).y(), 1.0f, 1e-6f);
}

TEST(TerrainView, LightAndArrowPlacement)
{
    const QVector3D top = terrainview::LightPosition(360, 120);   // held at 359.9 and 90
    EXPECT_NEAR(top.y(), 1.0f, 1e-6f);
    const QVector3D east = terrainview::LightPosition(0, -10);    // elevation held at 0
    EXPECT_NEAR(east.x(), 1.0f, 1e-6f);
    EXPECT_NEAR(east.y(), 0.0f, 1e-6f);

    // A viewport twice as wide as high: the arrow is 0.05 by 0.1 (square on screen) and sits
    // 0.5 % of the width from the left and 1 % of the height from the top.
    const QMatrix4x4 m = terrainview::NorthIndicatorMatrix(800, 400, 0.0f);
    const QVector3D topLeft = m.map(QVector3D(-1, 1, 0));
    const QVector3D bottomRight = m.map(QVector3D(1, -1, 0));
    EXPECT_NEAR(bottomRight.x() - topLeft.x(), 0.1f, 1e-6f);   // 2 x 0.05
    EXPECT_NEAR(topLeft.y() - bottomRight.y(), 0.2f, 1e-6f);
    EXPECT_NEAR(topLeft.x(), -0.99f, 1e-6f);
    EXPECT_NEAR(topLeft.y(), 0.98f, 1e-6f);

    SCamera camera;
    EXPECT_FLOAT_EQ(terrainview::NorthIndicatorAngle(camera), -180.0f);
    camera.pitch = 0.0f;   // not negative
    EXPECT_FLOAT_EQ(terrainview::NorthIndicatorAngle(camera), -180.0f);
    camera.pitch = -5.0f;
    EXPECT_FLOAT_EQ(terrainview::NorthIndicatorAngle(camera), 0.0f);
}

TEST(TerrainView, PickRayReadsEastingAndNorthing)
{
    // A 100 x 50 matrix at (1000, 2000), flat at 0, seen from straight above with north up.
    const float boxMin[3] = {0, 0, -50}, boxMax[3] = {100, 0, 0};
    SCamera camera;
    camera.pitch = 89.99f;
    camera.direction = 90.0f;
    terrainview::SPick pick;
    pick.width = 400;
    pick.height = 400;
    pick.projection = terrainview::Projection(400, 400);
    pick.view = terrainview::View(camera);
    pick.model = terrainview::ModelMatrix(boxMin, boxMax);
    pick.eye = terrainview::Eye(camera);
    const double extent[4] = {1000, 2000, 1100, 2050};
    std::copy(extent, extent + 4, pick.extent);

    // Hand-worked: the surface spans world x -1..1 (scale 1/50) at distance 2 below the eye; with
    // a 70-degree field of view one pixel is 2 tan(35) 2 / 400 world units = 50 x 0.0070021 units.
    const double unitsPerPixel = 2.0 * std::tan(35.0 * M_PI / 180.0) * 2.0 / 400.0 * 50.0;
    struct SCase {
        int x, y;
        double easting, northing;
    };
    const SCase cases[] = {
        {200, 200, 1050.0, 2025.0},
        {260, 200, 1050.0 + 60 * unitsPerPixel, 2025.0},
        {200, 180, 1050.0, 2025.0 + 20 * unitsPerPixel},   // screen up is north
        {150, 230, 1050.0 - 50 * unitsPerPixel, 2025.0 - 30 * unitsPerPixel},
    };
    for (const SCase& c : cases) {
        pick.x = c.x;
        pick.y = c.y;
        terrainview::PickPosition(pick);
        ASSERT_TRUE(pick.hit) << c.x << "," << c.y;
        EXPECT_NEAR(pick.easting, c.easting, 0.02) << c.x << "," << c.y;
        EXPECT_NEAR(pick.northing, c.northing, 0.02) << c.x << "," << c.y;
    }
    EXPECT_EQ(terrainview::CursorText(pick).left(9), QStringLiteral("Easting: "));

    // Outside the matrix: nothing under the cursor.
    pick.x = 5;
    pick.y = 5;
    terrainview::PickPosition(pick);
    EXPECT_FALSE(pick.hit);
    EXPECT_EQ(terrainview::CursorText(pick), QStringLiteral("Easting: N/A Northing: N/A"));

    // A real easting of 0 is a position, not "N/A".
    const double centred[4] = {-50, -25, 50, 25};
    std::copy(centred, centred + 4, pick.extent);
    pick.x = 200;
    pick.y = 200;
    terrainview::PickPosition(pick);
    ASSERT_TRUE(pick.hit);
    EXPECT_EQ(terrainview::CursorText(pick), QStringLiteral("Easting: 0.000 Northing: 0.000"));
}
