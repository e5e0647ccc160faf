// The surface and the north arrow as drawn by OpenGL (Mesa's software rasteriser).
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SoftwareGl.h"
#include "TerrainScope/TerrainScopeApp.h"
#include "TerrainScope/TerrainScopeView.h"
#include "foundation/Configuration.h"
#include "map/ColorSet.h"
#include "map/ColorSets.h"
#include "processing/Grid.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

bool IsYellow(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90;
}

} // namespace

TEST(TerrainRender, SyntheticMatrixColoursAndNorthArrow)
{
    if (!InXServer())
        return RunSelfInXServer();
    CTerrainScopeApp app;
    auto* set = new CColorSet;
    set->name = QStringLiteral("Two");
    for (const CColorRange& r : {CColorRange{-0.5, 0.5, RGB(255, 0, 0)}, CColorRange{0.5, 1.5, RGB(0, 0, 255)}})
        set->AddRange(&r);
    app.ColorSets()->Add(set);
    CMatrix3dSettings options;
    app.Config()->GetMatrix3d(options);
    options.viewMode = 1;
    options.amplificationFactor = 0.0;   // flat
    options.enableColors = 1;
    options.enableLighting = 0;
    options.colorBackground = 0;
    app.Config()->SetMatrix3d(options);

    CTerrainScopeView view;
    view.resize(400, 400);
    view.Camera() = SCamera{2.0f, 90.0f, 89.99f, 0.0f, 0.0f};   // from straight above, north up
    // 6 x 6 nodes: the western three columns hold 0 (red), the eastern three 1 (blue).
    CGrid grid;
    ASSERT_TRUE(grid.Create(6, 6, 1));
    grid.SetExtent(0, 0, 5, 5);
    grid.SetCellSize(1.0);
    for (uint32_t i = 0; i < 36; ++i)
        grid.SetValueAt(i, i % 6 < 3 ? 0.0 : 1.0);
    ASSERT_TRUE(view.BuildMesh(&grid));
    EXPECT_EQ(view.TriangleCount(), 50u);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    bvtest::SaveScreen(image, QStringLiteral("terrainscope-synthetic"));
    ASSERT_EQ(image.size(), QSize(400, 400));

    // Hand-worked: the box 5 x 1 x 5 is fitted by 0.4 into -1..1; the flattened plane lies 0.2
    // below the origin, 2.2 below the eye, where the 70-degree view spans +-1.5405: the surface
    // covers pixels 70..330. Western cells (pure red) cover columns 70..174, eastern (pure blue)
    // 226..330; red 255 / 256 is drawn as 254.
    for (QPoint p : {QPoint(120, 200), QPoint(100, 100), QPoint(160, 300)}) {
        const QRgb c = image.pixel(p);
        EXPECT_TRUE(qRed(c) >= 250 && qGreen(c) <= 3 && qBlue(c) <= 3) << p.x() << "," << p.y() << " " << std::hex << c;
    }
    for (QPoint p : {QPoint(280, 200), QPoint(320, 80)}) {
        const QRgb c = image.pixel(p);
        EXPECT_TRUE(qRed(c) <= 3 && qGreen(c) <= 3 && qBlue(c) >= 250) << p.x() << "," << p.y() << " " << std::hex << c;
    }
    for (QPoint p : {QPoint(200, 360), QPoint(360, 200), QPoint(50, 200)})
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0u) << p.x() << "," << p.y();

    // The arrow: a square of 40 pixels with its left edge at 2 and its top at 4, yellow, and
    // nothing yellow anywhere else.
    int inCorner = 0, elsewhere = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (IsYellow(image.pixel(x, y)))
                ++(x < 44 && y < 46 ? inCorner : elsewhere);
    EXPECT_GT(inCorner, 150);
    EXPECT_EQ(elsewhere, 0);
    // Its tip points north (up): the arrowhead's point lies just inside the top of the ring.
    bool tip = false;
    for (int y = 8; y < 14; ++y)
        tip = tip || IsYellow(image.pixel(22, y));
    EXPECT_TRUE(tip);
    for (int y = 30; y < 39; ++y)
        EXPECT_FALSE(IsYellow(image.pixel(22, y))) << y;   // below the arrowhead's notch

    // Built again once the view draws (the old buffers released in the view's context): the same
    // picture.
    ASSERT_TRUE(view.BuildMesh(&grid));
    const QImage again = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(again.pixel(120, 200), image.pixel(120, 200));
    EXPECT_EQ(again.pixel(280, 200), image.pixel(280, 200));
}

TEST(TerrainRender, LitSurfaceFromTheDefaultCamera)
{
    if (!InXServer())
        return RunSelfInXServer();
    CTerrainScopeApp app;
    auto* set = new CColorSet;
    set->name = QStringLiteral("Depths");
    for (int i = 0; i < 10; ++i) {
        const CColorRange r{i * 2.0, i * 2.0 + 2.0, RGB(25 * i, 200 - 15 * i, 255 - 20 * i)};
        set->AddRange(&r);
    }
    app.ColorSets()->Add(set);
    CMatrix3dSettings options;
    app.Config()->GetMatrix3d(options);
    options.viewMode = 1;
    options.enableLighting = 1;
    options.lightAzimuth = 45;     // height of the light
    options.lightDirection = 120;  // around the matrix
    options.colorBackground = RGB(40, 40, 60);
    app.Config()->SetMatrix3d(options);
    CTerrainScopeView view;
    view.resize(640, 400);
    view.Camera() = SCamera{1.6f, 60.0f, 30.0f, 0.0f, 0.0f};
    // A basin 40 x 30 nodes deepening to 19 m towards its middle, with a void patch.
    CGrid grid;
    ASSERT_TRUE(grid.Create(40, 30, 1));
    grid.SetExtent(0, 0, 39, 29);
    grid.SetCellSize(1.0);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            const double d = 19.0 * std::exp(-((c - 20) * (c - 20) / 120.0 + (r - 15) * (r - 15) / 60.0));
            grid.SetValueAt(static_cast<uint32_t>(r * 40 + c), c > 30 && r < 5 ? CGrid::kVoid : d);
        }
    ASSERT_TRUE(view.BuildMesh(&grid));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    bvtest::SaveScreen(image, QStringLiteral("terrainscope-lit"));
    // The corners show the background; the basin (drawn below the middle: depths go down) the surface.
    EXPECT_EQ(image.pixel(630, 390) & 0xFFFFFF, 0x28283Cu);
    EXPECT_NE(image.pixel(320, 300) & 0xFFFFFF, 0x28283Cu);
}
