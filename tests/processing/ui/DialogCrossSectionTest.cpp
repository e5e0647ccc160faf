// The instant cross section: which matrix the line finds, the samples plotted against the
// distance along the line, the axis ranges and direction, and the picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "acquisition/GlobalOptions.h"
#include "echogram/ui/MFCGraph.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "processing/Grid.h"
#include "processing/ui/DialogCrossSection.h"

namespace {

// A matrix layer over (x0, y0) .. (x0 + columns - 1, y0 + rows - 1), cell size 1, values
// base + column, of the given layer kind.
CLayer* MatrixLayer(double x0, double y0, int columns, int rows, double base, uint8_t kind)
{
    auto* layer = new CLayer;
    layer->kind = LAYER_MATRIX;
    layer->format = MAP_MATRIX;
    layer->path = QStringLiteral("/matrices/%1.mtx").arg(base);
    auto* grid = new CGrid;
    grid->Create(static_cast<uint16_t>(columns), static_cast<uint16_t>(rows), 1);
    grid->SetCellSize(1.0);
    grid->SetExtent(x0, y0, x0 + columns, y0 + rows);
    grid->SetLayerType(kind, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid->SetValueAt(static_cast<uint32_t>(c + r * columns), base + c);
    grid->SetOwner(layer);
    layer->grid = grid;
    layer->sizeX = static_cast<uint16_t>(columns);
    layer->sizeY = static_cast<uint16_t>(rows);
    layer->minX = x0;
    layer->minY = y0;
    layer->maxX = x0 + columns;
    layer->maxY = y0 + rows;
    return layer;
}

struct SCrossFixture {
    CLayers layers;
    CGlobalOptions options;
    SCrossFixture()
    {
        MapContext().layers = &layers;
        MapContext().options = &options;
    }
    ~SCrossFixture()
    {
        MapContext().layers = nullptr;
        MapContext().options = nullptr;
    }
};

TEST(CrossSectionWindow, FindsTheFirstMatrixTheLineMeets)
{
    SCrossFixture f;
    CLayer* hidden = MatrixLayer(0, 0, 50, 50, 500, 3);
    hidden->visible = false;
    f.layers.Add(hidden);
    f.layers.Add(MatrixLayer(0, 0, 50, 50, 100, 3));
    f.layers.Add(MatrixLayer(20, 20, 50, 50, 200, 3));
    CDialogCrossSection window;
    struct Case {
        double x1, y1, x2, y2;
        double base;  // of the matrix found; 0 for none
    };
    const Case cases[] = {
        {10, 10, 20, 20, 100},     // inside the first: by its ends
        {-10, 25, 60, 25, 100},    // through the first: by its edges
        {60, 60, 65, 65, 200},     // only inside the second
        {50, 50, 52, 52, 100},     // an end on the first's outline counts as inside
        {200, 200, 300, 300, 0},   // outside both
    };
    for (const Case& c : cases) {
        window.SetLine(c.x1, c.y1, c.x2, c.y2);
        const CGrid* grid = window.FindMatrix();
        if (c.base == 0) {
            EXPECT_EQ(grid, nullptr);
            continue;
        }
        ASSERT_NE(grid, nullptr) << c.x1 << "," << c.y1;
        EXPECT_EQ(grid->GetValueAt(0), c.base) << c.x1 << "," << c.y1;
    }
    // A line that finds nothing leaves the graph as it was.
    window.SetLine(10, 10, 12, 10);
    window.Update(false);
    const std::size_t before = window.Graph()->Series1().size();
    window.SetLine(200, 200, 300, 300);
    window.Update(false);
    EXPECT_EQ(window.Graph()->Series1().size(), before);
}

TEST(CrossSectionWindow, SamplesRangesAndDirection)
{
    SCrossFixture f;
    f.layers.Add(MatrixLayer(0, 0, 60, 10, -20.0, 1));
    CDialogCrossSection window;
    // 1.05 long: samples at 0, 0.1, ... 1.0; the first valid one plotted at distance 0.
    window.SetLine(2, 5, 3.05, 5);
    window.Update(false);
    const auto& points = window.Graph()->Series1();
    ASSERT_EQ(points.size(), 11u);
    EXPECT_DOUBLE_EQ(points.front().x, 0.0);
    EXPECT_NEAR(points.front().y, -18.0, 1e-6);
    EXPECT_NEAR(points.back().x, 1.0, 1e-9);
    EXPECT_NEAR(points[5].y, -17.5, 1e-5);
    // Depths: values grow downwards; the vertical range is the whole matrix's.
    EXPECT_TRUE(window.Graph()->yReversed);
    EXPECT_EQ(window.Graph()->Extent().yMin, -20.0);
    EXPECT_EQ(window.Graph()->Extent().yMax, 39.0);

    // 37.3 of valid samples: the horizontal range ends at 37.5; the line starts off the matrix,
    // so its first valid sample is the new zero.
    window.SetLine(-2.0, 5, 35.3, 5);
    window.Update(true);
    EXPECT_EQ(window.Graph()->Extent().xMin, 0.0);
    EXPECT_EQ(window.Graph()->Extent().xMax, 37.5);
    const auto& profile = window.Graph()->Series1();
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(profile.front().y, CGrid::kVoid);
    EXPECT_LT(profile.front().x, -1.9);
    auto firstValid = profile.begin();
    while (firstValid != profile.end() && firstValid->y == CGrid::kVoid)
        ++firstValid;
    ASSERT_NE(firstValid, profile.end());
    EXPECT_NEAR(firstValid->x, 0.0, 1e-9);

    window.show();
    QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
    window.grab().save(QStringLiteral(BV_SCREENS_DIR "/instant_cross_section.png"));

    // Elevations grow upwards.
    f.layers.RemoveAll();
    f.layers.Add(MatrixLayer(0, 0, 60, 10, 5.0, 3));
    window.Update(false);
    EXPECT_FALSE(window.Graph()->yReversed);
}

TEST(CrossSectionWindow, CloseReturnsTheMapToDragMap)
{
    SCrossFixture f;
    f.options.cursorTool = TOOL_CROSS_SECTION;
    CDialogCrossSection window;
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(f.options.cursorTool, TOOL_DRAG_MAP);
    f.options.cursorTool = TOOL_CROSS_SECTION;
    window.show();
    window.close();
    EXPECT_EQ(f.options.cursorTool, TOOL_DRAG_MAP);
}

} // namespace
