/*
 * Checks area and section geometry against figures worked out by hand: size, inside test, bounds,
 * vertex insertion, boundary rings, azimuths, ordering and stepping. Each test builds its own
 * objects, so none depends on another having run. Within a test the steps do build on each other:
 * an inserted vertex shifts the later indices, and each activation starts from the section that
 * the previous call left active.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ShapeVertex.h"
#include "project/Areas.h"
#include "project/Sections.h"

namespace {
// The caller owns the returned area; the tests hold it in a unique_ptr. Vertices keep the given
// order, and the first is not repeated at the end because the closing edge is implied.
CArea* Polygon(std::initializer_list<std::pair<double, double>> pts)
{
    auto* a = new CArea;
    for (auto [x, y] : pts)
        a->AddVertex(x, y);
    return a;
}
} // namespace

TEST(AreaGeometry, AreaAndPerimeterOfKnownPolygons)
{
    // Case has to stay an aggregate: brace initialisation then keeps the arrays behind pts alive
    // as long as cases. A constructor taking the list would leave pts dangling.
    struct Case {
        std::initializer_list<std::pair<double, double>> pts;
        int unit;
        double area;      // square metres
        double perimeter; // map units
    };
    // The fifth shape is a 10 by 10 square with a notch down to (5, 5): 100 less a triangle of 25
    // gives 75, and two slanted sides of sqrt(50) replace the top. The last is 200 by 50, so 10000
    // square feet are converted to metres while the perimeter stays in map units.
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 9001, 1.0, 4.0},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 9002, 0.09290304, 4.0},          // international foot
        {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 9001, 1.0, 4.0},                 // clockwise
        {{{0, 0}, {4, 0}, {0, 3}}, 9001, 6.0, 12.0},                        // 3-4-5 triangle
        {{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, 9001, 75.0, 20 + 2 * std::sqrt(50.0) + 10},
        {{{100, 200}, {300, 200}, {300, 250}, {100, 250}}, 9002, 10000 * 0.09290304, 500.0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CArea> a(Polygon(c.pts));
        // The tolerance is relative above one square metre and absolute below it, since rounding
        // errors grow with the result.
        EXPECT_NEAR(a->GetArea(c.unit), c.area, 1e-9 * std::max(1.0, c.area));
        EXPECT_NEAR(a->GetPerimeter(), c.perimeter, 1e-9);
    }
    CArea empty;
    EXPECT_EQ(empty.GetArea(9001), 0.0);
    EXPECT_EQ(empty.GetPerimeter(), 0.0);
}

TEST(AreaGeometry, InsideTestOnEdgesAndVertices)
{
    std::unique_ptr<CArea> sq(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    struct Case {
        double x, y;
        bool inside;
    };
    // Under this rule a point on the edge shared by two adjoining squares belongs to one of them,
    // not to both or neither.
    const Case cases[] = {
        {5, 5, true},   {-1, 5, false}, {11, 5, false},
        {5, 0, true},   // bottom edge: half-open, the edges starting there count
        {5, 10, false}, // top edge: excluded
        {0, 5, true},   // left vertical edge: x < edge x is false, so the right edge alone counts
        {10, 5, false}, // right vertical edge
        {0, 0, true},   {10, 10, false}, {0, 10, false}, {10, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sq->IsPointInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    CArea empty;
    EXPECT_FALSE(empty.IsPointInside(0, 0));
}

TEST(AreaGeometry, BoundsAndNearestEdgeInsertion)
{
    CArea origin;
    origin.AppendVertex(new CShapeVertex(0, 0, 0));
    // Marker values: a GetBounds that returns false has to leave the caller's variables as they
    // were.
    double a = 1, b = 2, c = 3, d = 4;
    EXPECT_FALSE(origin.GetBounds(a, b, c, d, true));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(d, 4);

    std::unique_ptr<CArea> sq(Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}));
    ASSERT_TRUE(sq->GetBounds(a, b, c, d, true));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(d, 1000);

    // far lies 250 below the bottom edge and is refused, while near at 150 is accepted, so the
    // reach ends somewhere between. These two can live on the stack because a refused vertex does
    // not become part of the area.
    CShapeVertex far(500, -250, 0), on(1000, 500, 0);
    EXPECT_FALSE(sq->InsertVertexOnNearestEdge(&far));
    EXPECT_FALSE(sq->InsertVertexOnNearestEdge(&on)); // distance 0 inserts nothing
    EXPECT_EQ(sq->GetVertexCount(), 4);
    auto* near = new CShapeVertex(500, -150, 0);
    EXPECT_TRUE(sq->InsertVertexOnNearestEdge(near));
    EXPECT_EQ(sq->GetVertex(1), near); // between (0,0) and (1000,0)
    auto* closing = new CShapeVertex(-100, 500, 0);   // nearest is the closing edge: goes first
    EXPECT_TRUE(sq->InsertVertexOnNearestEdge(closing));
    EXPECT_EQ(sq->GetVertex(0), closing);
    EXPECT_EQ(sq->GetVertexCount(), 6);
}

TEST(AreaGeometry, BoundaryPolygonSkipsShorelinesAndEmptyNames)
{
    CAreas areas;
    CArea* a = areas.AddNew();
    a->name = QStringLiteral("A");
    a->isShoreLine = true;
    a->AddVertex(0, 0);
    CArea* b = areas.AddNew();
    b->name = QStringLiteral("B");
    b->AddVertex(1, 1);
    b->AddVertex(2, 1);
    b->AddVertex(2, 2);
    CShapePolygon poly;
    // Four entries are asked for and B alone yields a ring, with its three vertices and no
    // repeated closing point.
    BuildBoundaryPolygon(&areas, QStringLiteral("A;;B;missing"), poly);
    ASSERT_EQ(poly.GetRingCount(), 1u);
    EXPECT_EQ(poly.GetRing(0)->GetVertexCount(), 3u);
    EXPECT_EQ(poly.GetRing(0)->GetVertex(2)->y, 2.0);
}

TEST(SectionGeometry, AzimuthLabelSortingAndStepping)
{
    struct Case {
        double x1, y1, x2, y2, az;
        const char* label;
    };
    // Azimuths run clockwise from north. The label adds the opposite direction wrapped at 360: 270
    // + 180 = 450 becomes 90.
    const Case cases[] = {
        {0, 0, 0, 100, 0.0, "S[0.0\u00B0|180.0\u00B0]"},
        {0, 0, -100, 0, 270.0, "S[270.0\u00B0|90.0\u00B0]"},
        {0, 0, 100, 100, 45.0, "S[45.0\u00B0|225.0\u00B0]"},
    };
    for (const Case& c : cases) {
        CSection s(c.x1, c.y1, c.x2, c.y2);
        s.name = QStringLiteral("S");
        EXPECT_NEAR(s.GetAzimuth(), c.az, 1e-12);
        EXPECT_EQ(s.GetLabel(), QString::fromUtf8(c.label));
    }

    CSections list;
    auto add = [&](double cx, double cy) {
        auto* s = new CSection(cx - 1, cy, cx + 1, cy);
        s->name = QStringLiteral("%1/%2").arg(cx).arg(cy);
        list.Add(s);
        return s;
    };
    // Added in the reverse of the expected order, so a Sort that did nothing would fail.
    CSection* s1 = add(5, 9);
    CSection* s2 = add(5, 2);
    CSection* s3 = add(3, 0);
    list.Sort();
    EXPECT_EQ(list.GetAt(0), s3);
    EXPECT_EQ(list.GetAt(1), s2);
    EXPECT_EQ(list.GetAt(2), s1);

    // Stepping at the ends.
    EXPECT_EQ(list.ActivatePrevious(), s1); // none active: the last
    EXPECT_EQ(list.ActivateNext(), s1);     // the last stays
    EXPECT_EQ(list.ActivatePrevious(), s2);
    EXPECT_EQ(list.ActivatePrevious(), s3);
    EXPECT_EQ(list.ActivatePrevious(), s3); // the first stays
    EXPECT_TRUE(s3->active);
    EXPECT_FALSE(s1->active || s2->active);
    list.SetActive(nullptr);
    EXPECT_EQ(list.ActivateNext(), s3); // none active: the first
    CSections empty;
    EXPECT_EQ(empty.ActivateNext(), nullptr);

    // s2 runs from (4, 2) to (6, 2); the same line drawn from the other end counts as contained.
    CSection reversed(s2->GetVertex(1)->x, 2, s2->GetVertex(0)->x, 2);
    EXPECT_TRUE(list.ContainsLine(&reversed));
    // The point (6.2, 2.0) is 0.2 away from the end of s2 at (6, 2), within the 0.5 given first.
    EXPECT_EQ(list.FindByEndPoint(0.5, 6.2, 2.0), s2);

    // Fitting a profile reaching 10 to a section 40 long multiplies the distances by 4.
    CSection fit(0, 0, 0, 40);
    fit.AddProfilePoint(0, -5);
    fit.AddProfilePoint(10, -7.5);
    fit.FitProfileToLength();
    // Puts the read position on the first point, so that the next call delivers the second one.
    fit.GetFirstProfilePoint();
    EXPECT_EQ(fit.GetNextProfilePoint()->x, 40.0);
}
