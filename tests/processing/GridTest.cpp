// The matrix in memory: sizing, values by index and by position, profiles along a line, counts and
// the names of layer kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "canvas/ShapeVertex.h"
#include "map/Layer.h"
#include "processing/Grid.h"

namespace {

// A layer owning a grid of columns × rows nodes from (minX, minY) at the given spacing, the value
// of node (c, r) being 100 c + r.
CGrid* AttachGrid(CLayer& layer, uint16_t columns, uint16_t rows, double minX, double minY, double size)
{
    auto* grid = new CGrid;
    layer.grid = grid;
    layer.kind = LAYER_MATRIX;
    EXPECT_TRUE(grid->Create(columns, rows, 1));
    layer.sizeX = columns;
    layer.sizeY = rows;
    layer.minX = minX;
    layer.minY = minY;
    layer.maxX = minX + columns * size;
    layer.maxY = minY + rows * size;
    grid->SetExtent(layer.minX, layer.minY, layer.maxX, layer.maxY);
    grid->SetCellSize(size);
    grid->SetOwner(&layer);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            grid->SetValueAt(c + r * columns, 100.0 * c + r);
    return grid;
}

} // namespace

TEST(Grid, CreateSizesLayersAndRefusesNoCellsOrFiveLayers)
{
    CGrid grid;
    EXPECT_EQ(grid.GetCellSize(), 1.0);
    EXPECT_EQ(grid.GetLayerCount(), 0);
    EXPECT_FALSE(grid.Create(0, 10, 1));
    EXPECT_FALSE(grid.Create(10, 10, 5));
    EXPECT_EQ(grid.GetCellCount(), 0u) << "a refused Create leaves the grid as it was";
    ASSERT_TRUE(grid.Create(3, 2, 1));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(grid.GetValueAt(i, 0), -9999.0);
    grid.SetValueAt(5, 7.5);
    grid.SetValueAt(6, 1.0);     // beyond the cells: ignored
    grid.SetValueAt(0, 1.0, 1);  // beyond the layers: ignored
    EXPECT_EQ(grid.GetValueAt(5, 0), 7.5);
    EXPECT_EQ(grid.GetValueAt(6, 0), -9999.0);
    EXPECT_EQ(grid.GetValueAt(0, 1), -9999.0);
    EXPECT_EQ(grid.CountUsedCells(0), 1);
    EXPECT_EQ(grid.CountVoidCells(0), 5);
    EXPECT_EQ(grid.GetTotalCells(), 6);
    double min = 1e9, max = -1e9;
    grid.GetMinMax(min, max, 0);
    EXPECT_EQ(min, 7.5);
    EXPECT_EQ(max, 7.5);
    // Four layers, and Create again overwrites the values; kinds are kept.
    grid.SetLayerType(3, 0);
    ASSERT_TRUE(grid.Create(2, 2, 4));
    EXPECT_EQ(grid.GetValueAt(3, 0), -9999.0);
    EXPECT_EQ(grid.GetLayerType(0), 3);
    grid.SetValueAt(3, 4.0, 3);
    EXPECT_EQ(grid.GetValueAt(3, 3), 4.0);
    grid.SetExtent(10, 20, 0, 5);
    EXPECT_EQ(grid.GetMinX(), 0);
    EXPECT_EQ(grid.GetMaxX(), 10);
    EXPECT_EQ(grid.GetMinY(), 5);
    EXPECT_EQ(grid.GetMaxY(), 20);
}

// The nearest node of a position; a position off the grid on one side reads nothing and writes
// nothing, even where its wrapped column or row would name a cell of another row.
TEST(Grid, ValueAtPositionIsTheNearestNodeAndNothingOffTheGrid)
{
    CLayer layer;
    CGrid* grid = AttachGrid(layer, 4, 3, 1000.0, 2000.0, 10.0);
    struct Case {
        double x, y;
        double value;
    } cases[] = {
        {1000.0 + 4.9, 2000.0, 0.0},      // 0.49 of a cell: column 0
        {1000.0 + 5.0, 2000.0, 100.0},    // 0.5 of a cell: column 1
        {1000.0 - 4.9, 2000.0 - 4.9, 0.0},
        {1030.0, 2020.0, 302.0},
        {1034.9, 2024.9, 302.0},
        {1035.0, 2020.0, -9999.0},        // column 4 of 4
        {1000.0 - 6.0, 2010.0, -9999.0},  // column -1: not the last cell of row 0
        {1000.0 - 10.0 * 65536.0, 2010.0, -9999.0},
        {1010.0, 2025.0, -9999.0},        // row 3 of 3
        {1010.0, 1994.0, -9999.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid->GetValue(c.x, c.y), c.value) << c.x << " " << c.y;
    grid->SetValue(994.0, 2010.0, 55.0);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_NE(grid->GetValueAt(i), 55.0) << i;
    grid->SetValue(1011.0, 2009.0, 55.0);
    EXPECT_EQ(grid->GetValueAt(1 + 1 * 4), 55.0);
    EXPECT_EQ(grid->GetValue(1010.0, 2010.0, 1), -9999.0);

    // The cell vertex: the node and its value; edges of the extent count, beyond them nothing.
    std::unique_ptr<CShapeVertex> v(grid->GetCellVertex(1021.0, 2008.0));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->x, 1020.0);
    EXPECT_EQ(v->y, 2010.0);
    EXPECT_EQ(v->z, 201.0);
    EXPECT_FALSE(std::unique_ptr<CShapeVertex>(grid->GetCellVertex(999.0, 2000.0)));
    EXPECT_TRUE(std::unique_ptr<CShapeVertex>(grid->GetCellVertex(1000.0, 2000.0)));
    grid->SetValueAt(0, -9999.0);
    EXPECT_FALSE(std::unique_ptr<CShapeVertex>(grid->GetCellVertex(1000.0, 2000.0)));
    CGrid orphan;
    orphan.Create(2, 2, 1);
    orphan.SetValueAt(0, 1.0);
    EXPECT_FALSE(std::unique_ptr<CShapeVertex>(orphan.GetCellVertex(0.0, 0.0))) << "no owner";
}

TEST(Grid, SampleLineInterpolatesBetweenFourNodes)
{
    CLayer layer;
    CGrid* grid = AttachGrid(layer, 6, 4, 0.0, 0.0, 1.0);
    std::vector<float> samples{1.0f, 2.0f};
    EXPECT_EQ(grid->SampleLine(0, 0, 3, 0, 0.0, samples), -1);
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(grid->SampleLine(0, 0, 3, 0, -1.0, samples), -1);
    EXPECT_EQ(grid->SampleLine(0, 0, std::nan(""), 0, 1.0, samples), -1);
    // An endless line is refused too: its samples would never end.
    EXPECT_EQ(grid->SampleLine(0, 0, HUGE_VAL, 0, 1.0, samples), -1);

    struct Case {
        double x1, y1, x2, y2, step;
        std::vector<float> expected;
    } cases[] = {
        // 100 c + r is linear: the samples follow it exactly.
        {0, 1, 3, 1, 1.0, {1, 101, 201, 301}},
        {0.5, 0.25, 0.5, 2.25, 1.0, {50.25f, 51.25f, 52.25f}},
        // 3.93 rounds up to column 4: node 4 itself, not 393 between 3 and 4; 4.93 to the last
        // column, whose right neighbour is itself.
        {3.93, 0, 3.93, 0, 1.0, {400}},
        {4.93, 0, 4.93, 0, 1.0, {500}},
        // Off the grid: west of it, and past the last row (whose upper neighbour is itself).
        {-0.5, 0, 0.5, 0, 0.5, {-9999, 0, 50}},
        {1, 3.5, 1, 4.5, 1.0, {103, -9999}},
        // A point line samples once.
        {2, 2, 2, 2, 1.0, {202}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(grid->SampleLine(c.x1, c.y1, c.x2, c.y2, c.step, samples), 0);
        ASSERT_EQ(samples.size(), c.expected.size()) << c.x1 << " " << c.y1;
        for (std::size_t i = 0; i < samples.size(); ++i)
            EXPECT_FLOAT_EQ(samples[i], c.expected[i]) << c.x1 << " " << c.y1 << " sample " << i;
    }
    // One void node among the four about a point voids its sample, even on a valid node.
    grid->SetValueAt(3 + 1 * 6, -9999.0);
    ASSERT_EQ(grid->SampleLine(2, 1, 2, 1, 1.0, samples), 0);
    EXPECT_EQ(samples, std::vector<float>{-9999.0f});
}

TEST(Grid, LayerKindNames)
{
    struct Case {
        int kind;
        const char* name;
    } cases[] = {
        {1, "Depths: Hi Frequency"}, {2, "Depths: Lo Frequency"}, {3, "Elevations: Hi Frequency"},
        {4, "Elevations: Lo Frequency"}, {8, "Delta: Lo-Hi Frequency"}, {9, "Delta: Hi-Lo Frequency"},
        {10, "Bottom-Loss: Lo Frequency"}, {11, "Bottom-Loss: Hi Frequency"}, {12, "Reflectivity: Lo Frequency"},
        {13, "Reflectivity: Hi Frequency"}, {14, "Density: Lo Frequency"}, {15, "Density: Hi Frequency"},
        {16, "Porosity: Lo Frequency"}, {17, "Porosity: Hi Frequency"}, {18, "Sensor Data: Channel #1"},
        {19, "Sensor Data: Channel #2"}, {20, "Sensor Data: Channel #3"}, {100, "Dredging Progress"},
        {0, "Unknown Data Type"}, {5, "Unknown Data Type"}, {21, "Unknown Data Type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGrid::GetLayerTypeName(c.kind), QString::fromLatin1(c.name)) << c.kind;
    CGrid grid;
    grid.SetLayerType(12, 0);
    grid.SetLayerType(9, 4); // no fifth slot
    EXPECT_EQ(grid.GetLayerType(4), 0);
    EXPECT_EQ(grid.GetLayerTypeName(), QStringLiteral("Reflectivity: Lo Frequency"));
}
