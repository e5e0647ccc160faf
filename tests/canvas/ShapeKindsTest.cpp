/*
 * Checks the concrete shape kinds in world units and in pixels. The geometry tests build shapes
 * from short point lists and compare vertices, distances and hit results. The drawing tests paint
 * through the view of an off-screen surface, call Finish and then probe single pixels of the
 * returned image. World y points up and image y down, so on an unrotated surface of height 100,
 * world y 20.5 lands in pixel row 79. Coordinates ending in .5 put a one-pixel line on the middle
 * of a pixel, which keeps the probed colours free of blending.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CanvasTestSupport.h"
#include "canvas/ShapeMultiPoint.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeQuad.h"
#include "canvas/ShapeText.h"
#include "canvas/Shapes.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {
const QColor kShapeYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);
const QColor kShapeRed(255, 0, 0);

// Returns a new object that the caller must place: the tests hand it to a shape list or wrap it in
// a unique_ptr.
CShapePolyline* Piece(std::initializer_list<std::pair<double, double>> points)
{
    auto* line = new CShapePolyline();
    for (const auto& p : points)
        line->AddPoint(p.first, p.second, 0);
    return line;
}

// As for Piece, the result is a bare new object; here it goes to AddRing or into a unique_ptr.
CShapePolygonRing* Ring(std::initializer_list<std::pair<double, double>> points)
{
    auto* ring = new CShapePolygonRing();
    for (const auto& p : points)
        ring->AddPoint(p.first, p.second, 0);
    return ring;
}
} // namespace

TEST(ShapeKindsTest, CirclePolyline)
{
    std::unique_ptr<CShapePolyline> circle(CreateCirclePolyline(0, 0, 1));
    ASSERT_EQ(circle->GetVertexCount(), 61u);
    // The 61 vertices make 60 steps of 6 degrees, starting at the left. Index 15 is 15 × 6 = 90
    // degrees on, at the top, and index 60 repeats the start, so the line is closed by its own
    // vertices.
    const struct {
        unsigned index;
        double x, y;
    } cases[] = {{0, -1, 0}, {15, 0, 1}, {30, 1, 0}, {45, 0, -1}, {60, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(circle->GetVertex(c.index)->x, c.x, 1e-12) << c.index;
        EXPECT_NEAR(circle->GetVertex(c.index)->y, c.y, 1e-12) << c.index;
    }
    // The arc starts at the top, y = 20 + 2 = 22, and ends at the left, x = 10 - 2 = 8. The last
    // argument therefore acts as a signed sweep and not as an end angle.
    std::unique_ptr<CShapePolyline> arc(CreateArcPolyline(10, 20, 2, 90, -90));
    EXPECT_EQ(arc->GetVertexCount(), 61u);
    EXPECT_NEAR(arc->GetVertex(0u)->y, 22, 1e-12);
    EXPECT_NEAR(arc->GetLastVertex()->x, 8, 1e-12);
    EXPECT_TRUE(circle->IsClockwise()); // left, top, right: clockwise with y up
    circle->Reverse();
    EXPECT_FALSE(circle->IsClockwise());
    double cx = 0, cy = 0;
    arc->GetCenter(cx, cy);
    // A centre left of x 10 tells the short quarter arc from the three-quarter way round between
    // the same two ends.
    EXPECT_LT(cx, 10);
}

TEST(ShapeKindsTest, BuildFromPolylinesChainsExactEnds)
{
    // The second piece runs against the chain and has to be turned round to join at (1, 0). Joined
    // ends are not merged: three pieces of two vertices give six, with each shared corner listed
    // twice.
    CShapes pieces;
    pieces.Add(Piece({{0, 0}, {1, 0}}));
    pieces.Add(Piece({{1, 1}, {1, 0}}));
    pieces.Add(Piece({{1, 1}, {0, 0}}));
    CShapePolygon polygon;
    polygon.BuildFromPolylines(&pieces);
    ASSERT_EQ(polygon.GetRingCount(), 1u);
    const CShapePolygonRing* ring = polygon.GetFirstRing();
    const double expected[][2] = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}};
    ASSERT_EQ(ring->GetVertexCount(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(ring->GetVertex(i)->x, expected[i][0]) << i;
        EXPECT_EQ(ring->GetVertex(i)->y, expected[i][1]) << i;
    }
    EXPECT_EQ(pieces.GetAt(1u)->GetVertex(0u)->y, 1); // pieces are copied, never changed

    // Chains that never close: one open ring each, every piece used once; near misses do not join.
    CShapes open;
    // The first and third pieces join across the unrelated one between them, giving 4 vertices.
    // The piece at (5, 5) and the one that misses (2, 0) by 1e-12 stay alone with 2 each, so 4 + 2
    // + 2 = 8. The null entry is skipped.
    open.Add(Piece({{0, 0}, {1, 0}}));
    open.Add(Piece({{5, 5}, {6, 5}}));
    open.Add(Piece({{1, 0}, {2, 0}}));
    open.Add(Piece({{2, 1e-12}, {3, 0}}));
    open.Add(nullptr);
    CShapePolygon chains;
    chains.BuildFromPolylines(&open);
    ASSERT_EQ(chains.GetRingCount(), 3u);
    EXPECT_EQ(chains.GetVertexCount(), 8u);
    EXPECT_EQ(chains.GetRing(0)->GetVertexCount(), 4u);
    CShapePolygon none;
    none.BuildFromPolylines(nullptr);
    EXPECT_EQ(none.GetRingCount(), 0u);

    // The tolerance is both input and output. End 1 of a is (1, 1) and end 0 of b is (1.3, 1); the
    // gap of 0.3 is within 0.5, so it matches and the variable then holds 0.3. Without a tolerance
    // the same gap is refused, and so is an end number of 2.
    double tolerance = 0.5;
    std::unique_ptr<CShapePolyline> a(Piece({{0, 0}, {1, 1}})), b(Piece({{1.3, 1}, {2, 2}}));
    EXPECT_TRUE(CShapePolygon::EndpointsMatch(a.get(), 1, b.get(), 0, &tolerance));
    EXPECT_NEAR(tolerance, 0.3, 1e-12);
    EXPECT_FALSE(CShapePolygon::EndpointsMatch(a.get(), 1, b.get(), 0, nullptr));
    EXPECT_FALSE(CShapePolygon::EndpointsMatch(a.get(), 2, b.get(), 0, &tolerance));
}

// Hit tests use 10 screen pixels in world units: here 10 world units per pixel, so 100 units.
TEST(ShapeKindsTest, HitTestsUseTenPixels)
{
    CViewPort view;
    view.SetScreenSize(100, 100);
    view.SetExtent(0, 0, 1000, 1000);
    CShapePoint point(500, 500, 0);
    CShapeMultiPoint multi;
    // This vertex is at least 400 units from each probe below, so a hit has to come from the
    // second one and proves that the search goes past the first.
    multi.AddVertex(new CShapeVertex(0, 0));
    multi.AddVertex(new CShapeVertex(500, 500));
    // The reach is a square and not a circle: (90, 90) is about 127 units away and still hits. The
    // limit itself is outside, so 99.9 hits and 100 misses.
    const struct {
        double dx, dy;
        bool hit;
    } cases[] = {{90, 90, true}, {100, 0, false}, {0, -99.9, true}, {-100, 0, false}, {99, -99, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(point.HitTest(&view, 500 + c.dx, 500 + c.dy), c.hit) << c.dx << "," << c.dy;
        EXPECT_EQ(multi.HitTest(&view, 500 + c.dx, 500 + c.dy), c.hit) << c.dx << "," << c.dy;
    }
    // Without a view there is no scale to turn pixels into world units, so even a probe exactly on
    // the point misses.
    EXPECT_FALSE(point.HitTest(nullptr, 500, 500));

    CShapePolyline line;
    line.AddPoint(0, 0, 0);
    line.AddPoint(1000, 0, 0);
    // The distance limit is again exclusive, 99 against 100. The two ends behave differently:
    // (1050, 30) beyond the last vertex hits, while (-50, 0) before the first one misses.
    const struct {
        double x, y;
        bool hit;
    } lineCases[] = {{500, 99, true}, {500, 100, false}, {1050, 30, true}, {1150, 0, false}, {-50, 0, false}};
    for (const auto& c : lineCases)
        EXPECT_EQ(line.HitTest(&view, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(ShapeKindsTest, RingsHolesAndDistances)
{
    // Two vertices enclose no area, so even a probe on the segment between them is outside.
    std::unique_ptr<CShapePolygonRing> two(Ring({{0, 0}, {10, 10}}));
    EXPECT_FALSE(two->IsPointInside(5, 5));
    std::unique_ptr<CShapePolygonRing> square(Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // Edges and corners count as inside, but without any tolerance: 1e-9 to the left of the edge
    // is already outside.
    const struct {
        double x, y;
        bool inside;
    } cases[] = {{5, 5, true}, {10, 5, true}, {0, 0, true}, {10, 10, true}, {5, 0, true}, {11, 5, false}, {-1e-9, 5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(square->IsPointInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    // From (13, 14) to (10, 10) is 3 across and 4 up, hence 5.
    EXPECT_DOUBLE_EQ(square->DistanceTo(13, 14), 5.0); // to the corner
    EXPECT_DOUBLE_EQ(square->DistanceTo(5, -2), 2.0);
    EXPECT_DOUBLE_EQ(square->DistanceTo(5, 5), 0.0);

    CShapePolygon polygon;
    polygon.AddRing(Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // The polygon has one ring, so index 5 appends a second, which the following calls address as
    // index 1.
    polygon.AddVertexToRing(new CShapeVertex(4, 4), 5); // past the end: a new ring
    polygon.AddVertexToRing(new CShapeVertex(6, 4), 1);
    polygon.AddVertexToRing(new CShapeVertex(6, 6), 1);
    polygon.AddVertexToRing(new CShapeVertex(4, 6), 1);
    ASSERT_EQ(polygon.GetRingCount(), 2u);
    EXPECT_FALSE(polygon.HitTest(nullptr, 5, 5)); // in the hole
    // Distance and hit test disagree on holes: a point in the hole is no hit, yet its distance is
    // 0. Code that must respect holes cannot rely on the distance alone.
    EXPECT_EQ(polygon.DistanceTo(5, 5), 0.0);
    EXPECT_TRUE(polygon.HitTest(nullptr, 2, 2));
    // The nearest edge is the one from (0, 10) back to (0, 0), which no repeated vertex spells
    // out. If the ring were not closed implicitly, the nearest corners would give about 5.83
    // instead of 3.
    EXPECT_DOUBLE_EQ(polygon.DistanceTo(-3, 5), 3.0);
    double cx = 0, cy = 0;
    polygon.GetCentroid(cx, cy);
    EXPECT_DOUBLE_EQ(cx, 5.0);
    // The start values are inside out, so that bounds which are widened from them end up as the
    // real ones.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    polygon.GetBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(maxX, 10);
    std::unique_ptr<CShape> copy(polygon.Clone());
    // The copy must keep the ring structure, not just the 4 + 4 vertices, or the hole would become
    // a hit.
    EXPECT_FALSE(copy->HitTest(nullptr, 5, 5));
    EXPECT_EQ(static_cast<CShapePolygon*>(copy.get())->GetVertexCount(), 8u);
}

TEST(ShapeKindsTest, TransformsAndQuad)
{
    // A positive angle turns counter-clockwise about the origin, taking (1, 0) to (0, 1), and
    // leaves z alone. The cosine of 90 degrees is not exactly 0 in floating point, hence the
    // tolerance.
    CShapePoint point(1, 0, 5);
    point.Rotate(90);
    EXPECT_NEAR(point.GetPoint().x, 0, 1e-15);
    EXPECT_NEAR(point.GetPoint().y, 1, 1e-15);
    EXPECT_EQ(point.GetPoint().z, 5);
    CShapePoint still(1, 0, 0);
    still.Rotate(0);
    EXPECT_EQ(still.GetPoint().x, 1);
    CShapeMultiPoint multi;
    multi.AddVertex(new CShapeVertex(1, 0));
    // Unlike the single point, a multipoint keeps its vertices when rotated. The values below then
    // follow from scaling before shifting: x is 1 × 2 + 1 = 3 and y is 0 × 3 + 1 = 1.
    multi.Rotate(90);
    EXPECT_EQ(multi.GetVertex(0u)->x, 1);
    multi.Scale(2, 3, 1);
    multi.Offset(1, 1, 1);
    EXPECT_EQ(multi.GetVertex(0u)->x, 3);
    EXPECT_EQ(multi.GetVertex(0u)->y, 1);

    CShapeQuad quad;
    const CShapeVertex corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i)
        quad.SetCorner(i, &corners[i]);
    const CShapeVertex far(99, 99);
    // Corners are numbered 0 to 3. Index 4 must be ignored, otherwise 99 would show up in the
    // bounds.
    quad.SetCorner(4, &far);
    double minX, minY, maxX, maxY;
    quad.GetCornerBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(maxX, 10);
    EXPECT_EQ(maxY, 10);
    // Inside only on the same side of all four edges; outside two edges is outside.
    const struct {
        double x, y;
        bool inside;
    } cases[] = {{5, 5, true}, {-1, -1, false}, {11, 11, false}, {-1, 5, false}, {9.9, 0.1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(quad.IsPointInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    // The same corners in the opposite order: the side test must not depend on the winding.
    CShapeQuad reversed;
    for (int i = 0; i < 4; ++i)
        reversed.SetCorner(i, &corners[3 - i]);
    EXPECT_TRUE(reversed.IsPointInside(5, 5));
    EXPECT_FALSE(reversed.IsPointInside(-1, -1));
    // (5, 5) lies inside the quad, yet a hit test without a view reports nothing.
    EXPECT_FALSE(quad.HitTest(nullptr, 5, 5));
}

// A selected point: black 5 × 5 square inside a yellow frame 3 pixels wide. At (50.5, 50.5) the
// square covers pixels 48..52, the frame 45..47 and 53..55.
TEST(ShapeKindsTest, SelectedPointAndMultipointPixels)
{
    CSurface s(100, 100);
    // World y 100 - 50.5 = 49.5 is 50.5 down the screen, the middle of pixel row 50.
    CShapePoint point(50.5, 100 - 50.5, 0);
    point.SetSelected(true);
    point.Draw(&s.view);
    CShapeMultiPoint multi;
    multi.AddVertex(new CShapeVertex(20.5, 100 - 80.5));
    multi.Draw(&s.view);
    CShapePoint hidden(150, 50, 0); // off screen: not drawn
    hidden.Draw(&s.view);
    const QImage img = s.Finish(QStringLiteral("shape_selected_point"));
    for (int x : {48, 50, 52})
        EXPECT_TRUE(IsColor(img, x, 50, kBlack)) << x;
    for (int x : {45, 47, 53, 55})
        EXPECT_TRUE(IsColor(img, x, 50, kShapeYellow)) << x;
    for (int y : {45, 47, 53, 55})
        EXPECT_TRUE(IsColor(img, 50, y, kShapeYellow)) << y;
    EXPECT_TRUE(IsColor(img, 44, 50, s.background));
    EXPECT_TRUE(IsColor(img, 56, 50, s.background));
    // Multipoint: red square (18..22) framed in black half a pixel wide around it.
    EXPECT_TRUE(IsColor(img, 20, 80, kShapeRed));
    EXPECT_TRUE(IsColor(img, 18, 80, kShapeRed));
    // The frame covers half of pixel 17, so black is blended with the background. Low red shows
    // that the red square does not reach this far, and blue more than 20 below the background's 90
    // shows that the frame does.
    EXPECT_LT(qRed(img.pixel(17, 80)), s.background.red() + 10);
    EXPECT_LT(qBlue(img.pixel(17, 80)), s.background.blue() - 20); // darkened by the frame
    EXPECT_TRUE(IsColor(img, 15, 80, s.background));
}

// Polygons show a 1-pixel outline of every ring in the colour of their style, black without one (as
// lines have), yellow when selected, and are not filled. On the chart's white background every
// outline shows. Left: a square with a square hole in red; right: a square without a style.
TEST(ShapeKindsTest, PolygonOutlineAndSelectedPolyline)
{
    const QColor chartWhite(255, 255, 255);
    CSurface s(200, 100, chartWhite);
    CShapePolygon polygon;
    polygon.AddRing(Ring({{20.5, 20.5}, {80.5, 20.5}, {80.5, 80.5}, {20.5, 80.5}}));
    polygon.AddRing(Ring({{40.5, 40.5}, {60.5, 40.5}, {60.5, 60.5}, {40.5, 60.5}}));
    auto* style = new CShapeStyle();
    style->lineColor = 0x0000FF; // red as COLORREF
    polygon.SetStyle(style);
    polygon.Draw(&s.view);
    CShapePolygon plain;
    plain.AddRing(Ring({{120.5, 20.5}, {180.5, 20.5}, {180.5, 80.5}, {120.5, 80.5}}));
    plain.Draw(&s.view);
    CShapePolyline line;
    line.AddPoint(10.5, 100 - 10.5, 0);
    line.AddPoint(90.5, 100 - 10.5, 0);
    auto* lineStyle = new CShapeStyle();
    lineStyle->lineColor = 0x0000FF;
    lineStyle->lineWidth = 1.0f;
    line.SetStyle(lineStyle);
    line.SetSelected(true);
    line.Draw(&s.view);
    const QImage img = s.Finish(QStringLiteral("shape_polygon_outline"));
    const struct {
        int x, y;
        QColor colour;
        const char* where;
    } pixels[] = {
        {20, 50, kShapeRed, "outer ring, left edge (world x 20.5)"},
        {80, 50, kShapeRed, "outer ring, right edge"},
        {50, 79, kShapeRed, "outer ring, bottom edge (world y 20.5)"},
        {50, 39, kShapeRed, "hole, top edge (world y 60.5)"},
        {120, 50, kBlack, "unstyled ring, left edge"},
        {150, 19, kBlack, "unstyled ring, top edge (world y 80.5)"},
        {21, 50, chartWhite, "just inside the outer ring"},
        {30, 30, chartWhite, "between the rings: not filled"},
        {50, 50, chartWhite, "inside the hole"},
        {150, 50, chartWhite, "inside the unstyled ring"},
    };
    for (const auto& p : pixels)
        EXPECT_TRUE(IsColor(img, p.x, p.y, p.colour)) << p.where;
    // The selected line: red core over a yellow band 4 pixels wide.
    EXPECT_TRUE(IsColor(img, 50, 10, kShapeRed));
    // The band is centred on 10.5 and reaches from 8.5 to 12.5. Rows 9 and 11 are fully yellow,
    // rows 8 and 12 only half, so the probes leave those two out and test row 13 for white.
    EXPECT_TRUE(IsColor(img, 50, 9, kShapeYellow, 60));
    EXPECT_TRUE(IsColor(img, 50, 11, kShapeYellow, 60));
    EXPECT_TRUE(IsColor(img, 50, 13, chartWhite));

    // The first surface's pass ended in Finish, so the selected state needs a new one. Yellow must
    // replace both the red of the style and the black used without one.
    CSurface t(200, 100, chartWhite);
    polygon.SetSelected(true);
    polygon.Draw(&t.view);
    plain.SetSelected(true);
    plain.Draw(&t.view);
    const QImage selected = t.Finish(QStringLiteral("shape_polygon_selected"));
    EXPECT_TRUE(IsColor(selected, 20, 50, kShapeYellow));
    EXPECT_TRUE(IsColor(selected, 50, 39, kShapeYellow));
    EXPECT_TRUE(IsColor(selected, 120, 50, kShapeYellow));
}

// The text's box is the box drawn: turned by the text's angle and the view's rotation together.
// With the view turned by 90 and the text by 0, a box w × h above the anchor becomes h wide and
// w tall, to the right of and below the anchor.
TEST(ShapeKindsTest, RotatedTextBoxIsWhereItIsDrawn)
{
    CSurface s(200, 200);
    s.view.SetRotation(90);
    // The anchor at screen (100, 60): world point of that pixel.
    const double ax = s.view.ScreenToWorldX(100, 60), ay = s.view.ScreenToWorldY(100, 60);
    CShapeText text;
    text.AddVertex(new CShapeVertex(ax, ay));
    text.SetText(QStringLiteral("  DEPTH 12  "));
    text.SetHeight(20);
    auto* style = new CShapeStyle();
    style->lineColor = 0xFF0000; // blue as COLORREF
    text.SetStyle(style);
    text.SetSelected(true);
    text.Draw(&s.view);
    EXPECT_EQ(text.GetText(), QStringLiteral("DEPTH 12"));
    // The box holds x, y pairs of corners and exists only after drawing. It starts at the anchor,
    // runs w along the text, which now points down the screen, and then h across to the right.
    float box[8];
    ASSERT_TRUE(text.GetBox(box));
    // The expected size is measured with the canvas and not written as numbers, because glyph
    // widths depend on the font in use. The trimmed text is measured, as the padding is not part
    // of the box.
    auto format = s.canvas.CreateTextFormat(QStringLiteral("Consolas"), 20);
    float w = 0, h = 0;
    s.canvas.MeasureText(format.get(), QStringLiteral("DEPTH 12"), w, h);
    EXPECT_NEAR(box[0], 100, 1e-3);
    EXPECT_NEAR(box[1], 60, 1e-3);
    EXPECT_NEAR(box[2], 100, 1e-3);
    EXPECT_NEAR(box[3], 60 + w, 1e-3);
    EXPECT_NEAR(box[4], 100 + h, 1e-3);
    EXPECT_NEAR(box[5], 60 + w, 1e-3);
    const QImage img = s.Finish(QStringLiteral("shape_text_rotated_box"));
    // Inside the turned box: yellow (or the blue ink); where the unturned box would be: nothing.
    for (const QPointF& p : {QPointF(100 + h / 2, 60 + w / 2), QPointF(102, 62), QPointF(100 + h - 2, 60 + w - 2)}) {
        // A probe may fall on a letter, so a pixel with more blue than red passes as well as the
        // yellow.
        const QRgb c = img.pixel(int(p.x()), int(p.y()));
        EXPECT_TRUE(canvastest::ColorDistance(c, kShapeYellow) < 60 || qBlue(c) > qRed(c)) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(IsColor(img, int(100 + w / 2), int(60 - h / 2), s.background));
    EXPECT_TRUE(IsColor(img, int(100 - 3), int(60 + w / 2), s.background));
    // Hits follow the drawn box.
    const auto hit = [&](double sx, double sy) {
        return text.HitTest(&s.view, s.view.ScreenToWorldX(sx, sy), s.view.ScreenToWorldY(sx, sy));
    };
    EXPECT_TRUE(hit(100 + h / 2, 60 + w / 2));
    EXPECT_TRUE(hit(100 + h - 1, 60 + w - 1));
    EXPECT_FALSE(hit(100 + w / 2, 60 - h / 2));
    EXPECT_FALSE(hit(100 + h + 2, 60 + w / 2));
}

TEST(ShapeKindsTest, TextOffScreenKeepsItsPreviousBox)
{
    CSurface s(200, 100);
    CShapeText text;
    EXPECT_FALSE(text.HitTest(&s.view, 10, 10)); // never drawn
    text.AddVertex(new CShapeVertex(10, 50));
    text.SetText(QStringLiteral("A"));
    text.SetHeight(10);
    text.Draw(&s.view);
    float before[8];
    ASSERT_TRUE(text.GetBox(before));
    // The shift of 1000 leaves the 200-pixel canvas. Drawing then returns without touching the
    // box, so GetBox keeps reporting where the text was last visible.
    text.Offset(1000, 0, 0);
    text.Draw(&s.view);
    float after[8];
    ASSERT_TRUE(text.GetBox(after));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(before[i], after[i]);
    // Text made of spaces draws nothing and gets no box. Its bounds still exist: the anchor (10,
    // 50) widened by 1 each way, so the smallest x is 9 and the largest y is 51.
    CShapeText blank;
    blank.AddVertex(new CShapeVertex(10, 50));
    blank.SetText(QStringLiteral("   "));
    blank.SetHeight(10);
    blank.Draw(&s.view);
    EXPECT_FALSE(blank.GetBox(after));
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    blank.GetBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 9);
    EXPECT_EQ(maxY, 51);
    s.Finish(QStringLiteral("shape_text_offscreen"));
}

TEST(ShapeKindsTest, QuadOutlineAndTinySkipping)
{
    CSurface s(100, 100);
    CShapeQuad quad;
    const CShapeVertex c[] = {{10.5, 10.5}, {40.5, 10.5}, {40.5, 40.5}, {10.5, 40.5}};
    for (int i = 0; i < 4; ++i)
        quad.SetCorner(i, &c[i]);
    quad.Draw(&s.view);
    CShapes list;
    // This line spans 3 pixels and the next one 30. With the second argument of Draw set to true
    // the list leaves out the short one and still draws the long one, in black because it has no
    // style.
    auto* tiny = new CShapePolyline();
    tiny->AddPoint(70.5, 70.5, 0);
    tiny->AddPoint(73.5, 70.5, 0);
    list.Add(tiny);
    auto* big = new CShapePolyline();
    big->AddPoint(60.5, 50.5, 0);
    big->AddPoint(90.5, 50.5, 0);
    list.Add(big);
    list.Draw(&s.view, true);
    const QImage img = s.Finish(QStringLiteral("shape_quad_tiny"));
    EXPECT_TRUE(IsColor(img, 25, 89, kShapeRed));  // bottom edge of the quad (world y 10.5)
    EXPECT_TRUE(IsColor(img, 10, 75, kShapeRed));
    EXPECT_TRUE(IsColor(img, 25, 75, s.background));
    EXPECT_TRUE(IsColor(img, 72, 29, s.background)); // the tiny line is skipped
    EXPECT_TRUE(IsColor(img, 75, 49, kBlack));
}
