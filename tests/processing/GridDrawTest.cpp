// Matrices drawn on the chart: cells coloured through the depth colour set, side-scan values
// through their palette, and value labels. A 100-pixel view over world 0..100 (one unit a pixel,
// y up); the matrix has 4 × 3 nodes 10 units apart from (30, 30), each drawn as the 10-pixel
// square centred on its node, so node (c, r) is the pixel (30 + 10 c, 70 - 10 r).
#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "echogram/Heatmap.h"
#include "map/ColorSet.h"
#include "map/Layers.h"
#include "map/chart/ChartTestSupport.h"
#include "processing/Grid.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {

constexpr double kVoidCell = -9999.0;

CGrid* DrawnMatrix(CLayer& layer, int kind, const std::vector<double>& values)
{
    auto* grid = new CGrid;
    layer.grid = grid;
    layer.kind = kind;
    layer.format = MAP_MATRIX;
    layer.path = QStringLiteral("drawn.mtx");
    EXPECT_TRUE(grid->Create(4, 3, 1));
    layer.sizeX = 4;
    layer.sizeY = 3;
    layer.minX = 30;
    layer.minY = 30;
    layer.maxX = 70;
    layer.maxY = 60;
    layer.scaleX = layer.scaleY = 10.0;
    grid->SetExtent(30, 30, 70, 60);
    grid->SetCellSize(10.0);
    grid->SetOwner(&layer);
    for (uint32_t i = 0; i < values.size(); ++i)
        grid->SetValueAt(i, values[i]);
    return grid;
}

QPoint NodePixel(int c, int r)
{
    return QPoint(30 + 10 * c, 70 - 10 * r);
}

} // namespace

// Depth ranges 0..10 red, 10.5..20 green, 20.5..30 blue; a value in no range and a void cell
// leave the chart showing through.
TEST(GridDraw, MatrixCellsTakeTheColourOfTheirRange)
{
    charttest::CContext context(false);
    auto* set = new CColorSet;
    const CColorRange ranges[] = {{0, 10, 0x0000FF}, {10.5, 20, 0x00FF00}, {20.5, 30, 0xFF0000}};
    for (const CColorRange& r : ranges)
        set->AddRange(&r);
    context.colorSets.Add(set);
    CMatrixSettings settings;
    settings.showAsColors = 1;
    context.config.SetMatrix(settings);

    CLayers layers;
    auto* layer = new CLayer;
    layers.Add(layer);
    CGrid* grid = DrawnMatrix(*layer, LAYER_MATRIX, {5, 15, 25, 99, kVoidCell, 5, 15, 25, 25, 25, 5, 5});
    const QColor background(40, 60, 90), red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    CSurface s(100, 100, background);
    layers.Draw(&s.view);
    const QImage img = s.Finish(QStringLiteral("processing_matrix_cells"));
    const QColor expected[3][4] = {
        {red, green, blue, background},
        {background, red, green, blue},
        {blue, blue, red, red},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QPoint p = NodePixel(c, r);
            EXPECT_TRUE(IsColor(img, p.x(), p.y(), expected[r][c], 10)) << c << "," << r;
            // The cell reaches 4 pixels either side of its node.
            EXPECT_TRUE(IsColor(img, p.x() - 4, p.y() + 4, expected[r][c], 10)) << c << "," << r;
            EXPECT_TRUE(IsColor(img, p.x() + 4, p.y() - 4, expected[r][c], 10)) << c << "," << r;
        }
    }
    // Outside the cells: west of column 0 (x < 25), north of row 2 (y < 15 on the screen).
    EXPECT_TRUE(IsColor(img, 23, 70, background, 10));
    EXPECT_TRUE(IsColor(img, 26, 70, red, 10));
    EXPECT_TRUE(IsColor(img, 40, 43, background, 10));
    EXPECT_TRUE(IsColor(img, 40, 46, blue, 10));
    EXPECT_TRUE(IsColor(img, 67, 50, background, 10));

    // The picture is kept while the colour set is unchanged and rebuilt when it changes.
    EXPECT_FALSE(grid->RenderImage(&s.canvas, false));
    set->GetRangeAt(0)->colour = 0x00FFFF;
    EXPECT_TRUE(grid->RenderImage(&s.canvas, false));
    CSurface again(100, 100, background);
    layers.Draw(&again.view);
    const QImage img2 = again.Finish(QStringLiteral("processing_matrix_cells_recoloured"));
    EXPECT_TRUE(IsColor(img2, NodePixel(0, 0).x(), NodePixel(0, 0).y(), QColor(255, 255, 0), 10));
    // A hidden grid switch and a failed layer draw nothing.
    layers.showGrids = false;
    CSurface hidden(100, 100, background);
    layers.Draw(&hidden.view);
    EXPECT_TRUE(IsColor(hidden.Finish(QStringLiteral("processing_matrix_hidden")), 30, 70, background, 10));
}

// A side-scan matrix (values 0..1) through the palette the survey options name: Grayscale here.
TEST(GridDraw, SideScanCellsTakeThePaletteColour)
{
    charttest::CContext context(false);
    context.options.colorPalette = 2;
    CLayer layer;
    CGrid* grid = DrawnMatrix(layer, LAYER_SIDESCAN, {0.0, 0.5, 1.0, kVoidCell, 0.25, 0.25, 0.25, 0.25, 1, 1, 1, 1});
    const QColor background(40, 60, 90);
    CSurface s(100, 100, background);
    grid->Draw(&s.view);
    const QImage img = s.Finish(QStringLiteral("processing_sidescan_cells"));
    ASSERT_TRUE(grid->GetPalette());
    EXPECT_EQ(grid->GetPalette()->GetPalette(), 2);
    // Side-scan pictures are drawn smoothed: a node pixel lies 0.05 of a cell from its pixel centre.
    EXPECT_TRUE(IsColor(img, 30, 70, QColor(0, 0, 0), 40));
    EXPECT_TRUE(IsColor(img, 40, 70, QColor(127, 127, 127), 40));
    EXPECT_TRUE(IsColor(img, 50, 70, QColor(255, 255, 255), 40));
    EXPECT_TRUE(IsColor(img, 62, 72, background, 6));
    EXPECT_TRUE(IsColor(img, 30, 60, QColor(63, 63, 63), 40));
}

TEST(GridDraw, LabelDecimalsFollowTheDepthResolution)
{
    struct Case {
        double value;
        int resolution;
        const char* text;
    } cases[] = {
        {12.345, 0, "12"}, {12.345, 1, "12.3"}, {12.345, 2, "12.35"}, {12.3456, 3, "12.346"},
        {30.96, 4, "31.0"}, {31.4, 4, "31"}, {31.0, 4, "31.0"}, {-5.25, 7, "-5.2"}, {-5.26, -1, "-5.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGrid::FormatLabel(c.value, c.resolution), QString::fromLatin1(c.text)) << c.value << " " << c.resolution;
}

// Labels at every 20 units from the south-west node, black, with the chosen decimals; none on a
// void node.
TEST(GridDraw, ValueLabelsOnTheNodesOfTheInterval)
{
    charttest::CContext context(false);
    CMatrixSettings settings;
    settings.showAsText = 1;
    settings.intervalX = settings.intervalY = 20.0;
    settings.fontSize = 12;
    context.config.SetMatrix(settings);
    CLayer layer;
    CGrid* grid = DrawnMatrix(layer, LAYER_MATRIX, {5, 15, 7, 99, 8, 5, 15, 25, 25, 25, kVoidCell, 5});
    const QColor white(255, 255, 255);
    CSurface s(100, 100, white);
    grid->Draw(&s.view);
    const QImage img = s.Finish(QStringLiteral("processing_matrix_labels"));
    const auto darkNear = [&img](QPoint p) {
        int dark = 0;
        for (int y = p.y() - 7; y <= p.y() + 7; ++y)
            for (int x = p.x() - 7; x <= p.x() + 7; ++x)
                dark += qGray(img.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(darkNear(NodePixel(0, 0)), 3) << "\"5\"";
    EXPECT_GT(darkNear(NodePixel(2, 0)), 3) << "\"7\"";
    EXPECT_GT(darkNear(NodePixel(0, 2)), 3) << "\"25\"";
    EXPECT_EQ(darkNear(NodePixel(2, 2)), 0) << "void node";
    EXPECT_EQ(darkNear(QPoint(85, 20)), 0);
    // Nothing at all below a quarter unit of interval.
    settings.intervalX = 0.2;
    context.config.SetMatrix(settings);
    CSurface fine(100, 100, white);
    grid->Draw(&fine.view);
    const QImage none = fine.Finish(QStringLiteral("processing_matrix_labels_none"));
    EXPECT_TRUE(IsColor(none, 30, 70, white, 3));
}
