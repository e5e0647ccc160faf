#include <gtest/gtest.h>

#include <QTransform>
#include <cfloat>
#include <cmath>
#include <random>

#include "canvas/ViewPort.h"

namespace {

void ExpectExtent(const CViewPort& v, double minX, double minY, double maxX, double maxY, double tol = 1e-9)
{
    EXPECT_NEAR(v.GetMinX(), minX, tol);
    EXPECT_NEAR(v.GetMinY(), minY, tol);
    EXPECT_NEAR(v.GetMaxX(), maxX, tol);
    EXPECT_NEAR(v.GetMaxY(), maxY, tol);
}

bool CornerOnScreen(const CViewPort& v, double x, double y)
{
    const double sx = v.WorldToScreenX(x, y), sy = v.WorldToScreenY(x, y);
    const double eps = 1e-6;
    return sx >= -eps && sx <= v.GetScreenWidth() + eps && sy >= -eps && sy <= v.GetScreenHeight() + eps;
}

bool AllCornersOnScreen(const CViewPort& v, double minX, double minY, double maxX, double maxY)
{
    return CornerOnScreen(v, minX, minY) && CornerOnScreen(v, maxX, minY) && CornerOnScreen(v, maxX, maxY) &&
           CornerOnScreen(v, minX, maxY);
}

} // namespace

TEST(ViewPortTest, DefaultViewFitsTheScreenShape)
{
    CViewPort v;
    EXPECT_EQ(v.GetCanvas(), nullptr);
    v.SetScreenSize(800, 600);
    v.FitAspectRatio();
    ExpectExtent(v, -100, -75, 100, 75);
    EXPECT_DOUBLE_EQ(v.WorldToScreenX(0, 0), 400.0);
    EXPECT_DOUBLE_EQ(v.WorldToScreenY(0, 0), 300.0);
    EXPECT_DOUBLE_EQ(v.WorldToScreenX(-100, 75), 0.0);
    EXPECT_DOUBLE_EQ(v.WorldToScreenY(-100, 75), 0.0);
    // Without a screen size the fit changes nothing.
    CViewPort unsized;
    unsized.FitAspectRatio();
    ExpectExtent(unsized, -100, -100, 100, 100);
}

TEST(ViewPortTest, RotationTurnsClockwiseAndConvertsBack)
{
    CViewPort v;
    v.SetScreenSize(200, 200);
    v.SetRotation(90);
    struct Case {
        double x, y, sx, sy;
    } cases[] = {
        {0, 10, 110, 100},  // north of the centre is drawn to the right
        {10, 0, 100, 110},  // east of the centre is drawn below
        {0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(v.WorldToScreenX(c.x, c.y), c.sx, 1e-9);
        EXPECT_NEAR(v.WorldToScreenY(c.x, c.y), c.sy, 1e-9);
        EXPECT_NEAR(v.ScreenToWorldX(c.sx, c.sy), c.x, 1e-9);
        EXPECT_NEAR(v.ScreenToWorldY(c.sx, c.sy), c.y, 1e-9);
    }
    // The unrotated conversions ignore the turn.
    EXPECT_NEAR(v.WorldToScreenXUnrotated(10), 110, 1e-12);
    EXPECT_NEAR(v.WorldToScreenYUnrotated(10), 90, 1e-12);
}

TEST(ViewPortTest, RotationIsNormalised)
{
    const struct {
        double in, out;
    } cases[] = {{-15, 345}, {720, 0}, {360, 0}, {-360, 0}, {359.5, 359.5}, {405, 45}, {-725, 355}};
    CViewPort v;
    for (const auto& c : cases) {
        v.SetRotation(c.in);
        EXPECT_DOUBLE_EQ(v.GetRotation(), c.out) << c.in;
    }
    // Angles that are not numbers or huge do not hang the normalisation.
    for (double bad : {INFINITY, -INFINITY, NAN}) {
        v.SetRotation(bad);
        EXPECT_EQ(v.GetRotation(), 0.0);
    }
    v.SetRotation(1e300);
    EXPECT_GE(v.GetRotation(), 0.0);
    EXPECT_LT(v.GetRotation(), 360.0);
    // SetView puts the rotation back to 0.
    v.SetView(0, 0, 10, 10, 10, 10);
    EXPECT_EQ(v.GetRotation(), 0.0);
}

TEST(ViewPortTest, ZoomInThenOutRestoresTheExtent)
{
    CViewPort v;
    v.SetScreenSize(800, 600);
    v.FitAspectRatio();
    v.ZoomInAt(400, 300);
    ExpectExtent(v, -75, -56.25, 75, 56.25);
    v.ZoomOutAt(400, 300);
    ExpectExtent(v, -100, -75, 100, 75);
    // Zooming in about another pixel puts that pixel's world point at the centre.
    const double wx = v.ScreenToWorldX(100, 50), wy = v.ScreenToWorldY(100, 50);
    v.ZoomInAt(100, 50);
    double cx = 0, cy = 0;
    v.GetCenter(cx, cy);
    EXPECT_NEAR(cx, wx, 1e-9);
    EXPECT_NEAR(cy, wy, 1e-9);
    EXPECT_NEAR(v.GetWorldWidth(), 150, 1e-9);
}

TEST(ViewPortTest, ZoomToExtentEdgeCases)
{
    CViewPort v;
    v.SetScreenSize(800, 600);
    v.FitAspectRatio();
    // An empty bounding box (nothing added to it) leaves the view alone.
    v.ZoomToExtent(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);
    ExpectExtent(v, -100, -75, 100, 75);
    v.ZoomToExtent(0, DBL_MAX, 10, 10);
    ExpectExtent(v, -100, -75, 100, 75);
    // A single point leaves a view of no size, which is not valid.
    v.ZoomToExtent(5, 5, 5, 5);
    EXPECT_FALSE(v.IsValid());
    // Nothing happens before the screen has a size.
    CViewPort unsized;
    unsized.ZoomToExtent(0, 0, 10, 10);
    unsized.ZoomToRect(0, 0, 10, 10);
    ExpectExtent(unsized, -100, -100, 100, 100);
}

TEST(ViewPortTest, VisibilityIncludesTheBorder)
{
    CViewPort v;
    v.SetScreenSize(200, 200);
    EXPECT_TRUE(v.IsPointVisible(-100, 100, 0));   // top-left corner pixel (0, 0)
    EXPECT_TRUE(v.IsPointVisible(100, -100, 0));   // (200, 200)
    EXPECT_FALSE(v.IsPointVisible(100.001, 0, 0));
    EXPECT_TRUE(v.IsPointVisible(0, 0, 100));
    EXPECT_FALSE(v.IsPointVisible(1, 0, 100));
}

TEST(ViewPortTest, SetViewKeepsItsSizeUntilRecomputed)
{
    CViewPort v;
    v.SetScreenSize(100, 100);
    v.SetView(0, 0, 100, 100, 50, 50);
    EXPECT_EQ(v.GetWorldWidth(), 50);
    EXPECT_DOUBLE_EQ(v.WorldToScreenX(50, 50), 100.0); // 50 units at 0.5 units per pixel
    v.SetExtent(0, 0, 100, 100);
    EXPECT_EQ(v.GetWorldWidth(), 100);
    EXPECT_DOUBLE_EQ(v.WorldToScreenX(50, 50), 50.0);
    EXPECT_TRUE(v.IsValid());
    v.SetDefaultView();
    ExpectExtent(v, -100, -100, 100, 100);
}

// The conversions against a transform composed independently: move the extent's centre to the
// origin, turn, scale to pixels with y flipped, move to the screen centre.
TEST(ViewPortTest, ConversionsMatchAComposedTransform)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coord(-1e3, 1e3), unit(-1, 1), angle(-720, 720), size(10, 5e4);
    std::uniform_int_distribution<int> pixels(50, 2500);
    CViewPort v;
    for (int i = 0; i < 1000; ++i) {
        const int W = pixels(rng), H = pixels(rng);
        const double cx = coord(rng), cy = coord(rng), w = size(rng), h = size(rng);
        const double r = angle(rng);
        v.SetScreenSize(W, H);
        v.SetExtent(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
        v.SetRotation(r);
        QTransform t;
        t.translate(W / 2.0, H / 2.0);
        t.scale(W / w, -H / h);
        t.rotate(-r);
        t.translate(-cx, -cy);
        const double x = cx + unit(rng) * w, y = cy + unit(rng) * h;
        const QPointF expected = t.map(QPointF(x, y));
        ASSERT_NEAR(v.WorldToScreenX(x, y), expected.x(), 1e-9) << i;
        ASSERT_NEAR(v.WorldToScreenY(x, y), expected.y(), 1e-9) << i;
        // Back from the pixel: within 1e-9 pixels expressed in world units.
        const QPointF back = t.inverted().map(expected);
        ASSERT_NEAR(v.ScreenToWorldX(expected.x(), expected.y()), back.x(), 1e-9 * std::max(1.0, w / W)) << i;
        ASSERT_NEAR(v.ScreenToWorldY(expected.x(), expected.y()), back.y(), 1e-9 * std::max(1.0, h / H)) << i;
    }
}

// Fits must show the whole box; the tall case once kept only (H/W)² of its height.
TEST(ViewPortTest, FitsShowAllCorners)
{
    const struct {
        int W, H;
        double rotation;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {800, 600, 0, 0, 0, 10, 100},         // tall box, landscape screen
        {800, 600, 0, 0, 0, 100, 10},         // wide box
        {600, 800, 0, 0, 0, 100, 90},         // wide box, portrait screen
        {800, 600, 30, 1000, 2000, 1100, 2050},
        {800, 600, 90, 0, 0, 10, 100},
        {1920, 1080, 315, -5, -5, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " r" << c.rotation << " box " << c.maxX - c.minX
                                        << "x" << c.maxY - c.minY);
        CViewPort v;
        v.SetScreenSize(c.W, c.H);
        v.FitAspectRatio();
        v.SetRotation(c.rotation);
        v.ZoomToExtent(c.minX, c.minY, c.maxX, c.maxY);
        EXPECT_TRUE(AllCornersOnScreen(v, c.minX, c.minY, c.maxX, c.maxY));
        EXPECT_NEAR(v.GetWorldHeight() / v.GetWorldWidth(), double(c.H) / c.W, 1e-12);
        const double a = c.maxX - c.minX, b = c.maxY - c.minY;
        if (c.rotation == 0 && b > a && c.W > c.H) {
            // A tall box is widened just enough: its height fills the screen.
            EXPECT_NEAR(v.GetWorldHeight(), b, 1e-9 * b);
        }
    }
}

TEST(ViewPortTest, ZoomWindowShowsTheWholeRubberBand)
{
    CViewPort v;
    v.SetScreenSize(800, 600);
    v.FitAspectRatio();
    const double rects[][4] = {{100, 100, 150, 400}, {100, 100, 700, 150}, {400, 300, 380, 310}};
    for (const auto& r : rects) {
        CViewPort z = v;
        const double x1 = z.ScreenToWorldX(r[0], r[1]), y1 = z.ScreenToWorldY(r[0], r[1]);
        const double x2 = z.ScreenToWorldX(r[2], r[3]), y2 = z.ScreenToWorldY(r[2], r[3]);
        z.ZoomToRect(r[0], r[1], r[2], r[3]);
        EXPECT_TRUE(AllCornersOnScreen(z, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
            << r[0] << "," << r[1] << " - " << r[2] << "," << r[3];
        double cx = 0, cy = 0;
        z.GetCenter(cx, cy);
        EXPECT_NEAR(cx, (x1 + x2) / 2, 1e-9);
        EXPECT_NEAR(cy, (y1 + y2) / 2, 1e-9);
    }
}
