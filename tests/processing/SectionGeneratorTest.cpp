// Sections laid over boundaries: names and placement of known shapes, the cut pieces against
// python3-shapely, the numbering of imported sections, and the WGS84 line file against cs2cs.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "CanvasTestSupport.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "foundation/DisplaySettings.h"
#include "map/chart/ChartTestSupport.h"
#include "geodesy/Cfg.h"
#include "processing/SectionGenerator.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "support/TestSupport.h"

namespace {

std::unique_ptr<CArea> MakeArea(std::initializer_list<std::pair<double, double>> points, const char* name = "B")
{
    auto area = std::make_unique<CArea>();
    area->name = QString::fromLatin1(name);
    for (const auto& p : points)
        area->AddVertex(p.first, p.second);
    return area;
}

struct Ends {
    const char* name;
    double x1, y1, x2, y2;
};

void ExpectSections(CSections& sections, const std::vector<Ends>& expected)
{
    ASSERT_EQ(sections.GetCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const CSection* s = sections.GetAt(static_cast<int>(i));
        EXPECT_EQ(s->name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_NEAR(s->GetVertex(0)->x, expected[i].x1, 1e-9) << i;
        EXPECT_NEAR(s->GetVertex(0)->y, expected[i].y1, 1e-9) << i;
        EXPECT_NEAR(s->GetVertex(1)->x, expected[i].x2, 1e-9) << i;
        EXPECT_NEAR(s->GetVertex(1)->y, expected[i].y2, 1e-9) << i;
        EXPECT_FALSE(s->active);
        EXPECT_TRUE(s->visible);
    }
}

// A star-shaped ring of 5 to 34 vertices at even angles around (cx, cy), each at a distance of
// `inner` plus up to `spread`.
std::vector<std::pair<double, double>> StarRing(QRandomGenerator& rng, double cx, double cy, double inner, double spread)
{
    std::vector<std::pair<double, double>> ring;
    const int n = 5 + rng.bounded(30);
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * M_PI * k / n;
        const double r = inner + rng.generateDouble() * spread;
        ring.emplace_back(cx + r * std::sin(angle), cy + r * std::cos(angle));
    }
    return ring;
}

// A boundary with square holes and a line over it, for the comparison with shapely.
struct SShapelyCase {
    std::vector<std::pair<double, double>> outer;
    std::vector<std::vector<std::pair<double, double>>> holes;
    double x1, y1, x2, y2;
    // The square hole with its south-west corner at (x, y).
    static std::vector<std::pair<double, double>> Square(double x, double y, double size)
    {
        return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    }
    // The line through (x, y) along `angle` (radians clockwise from north), 1500 to either side.
    void Through(double x, double y, double angle)
    {
        x1 = x - 1500 * std::sin(angle);
        y1 = y - 1500 * std::cos(angle);
        x2 = x + 1500 * std::sin(angle);
        y2 = y + 1500 * std::cos(angle);
    }
};

// Cuts each case's line to its boundary and expects the pieces of shapely's intersection of the
// line with the polygon (pieces of no length left aside, pieces that meet at a vertex the line
// touches joined), each piece's ends and the pieces compared in ascending order; returns the
// number of pieces.
int ExpectShapelyPieces(const std::vector<SShapelyCase>& polys)
{
    QByteArray input;
    auto ring = [](const std::vector<std::pair<double, double>>& r) {
        QStringList c;
        for (const auto& v : r)
            c << QString::asprintf("%.17g %.17g", v.first, v.second);
        return c.join(QLatin1Char(','));
    };
    for (const SShapelyCase& p : polys) {
        QStringList rings{ring(p.outer)};
        for (const auto& h : p.holes)
            rings << ring(h);
        input += rings.join(QLatin1Char('|')).toLatin1() + ';' +
                 QString::asprintf("%.17g %.17g,%.17g %.17g", p.x1, p.y1, p.x2, p.y2).toLatin1() + '\n';
    }
    const char* script = "import sys\n"
                         "from shapely.geometry import Polygon, LineString\n"
                         "from shapely.ops import linemerge\n"
                         "def pts(t): return [tuple(map(float,p.split())) for p in t.split(',')]\n"
                         "for line in sys.stdin:\n"
                         "    r=line.strip().split(';')\n"
                         "    rings=r[0].split('|')\n"
                         "    g=Polygon(pts(rings[0]),[pts(h) for h in rings[1:]]).intersection(LineString(pts(r[1])))\n"
                         "    parts=[] if g.is_empty else (list(g.geoms) if hasattr(g,'geoms') else [g])\n"
                         "    lines=[q for q in parts if q.geom_type=='LineString' and q.length>=1e-6]\n"
                         "    merged=linemerge(lines) if lines else None\n"
                         "    lines=[] if merged is None else (list(merged.geoms) if hasattr(merged,'geoms') else [merged])\n"
                         "    segs=[]\n"
                         "    for q in lines:\n"
                         "        a,b=q.coords[0],q.coords[-1]\n"
                         "        segs.append(tuple(sorted([a,b])))\n"
                         "    segs.sort()\n"
                         "    print(';'.join('%.9f %.9f %.9f %.9f'%(a[0],a[1],b[0],b[1]) for a,b in segs))\n";
    int code = -1;
    const QStringList out =
        QString::fromLatin1(canvastest::RunShapely(QString::fromLatin1(script), input, &code)).split(QLatin1Char('\n'));
    EXPECT_EQ(code, 0);
    if (code != 0 || out.size() < static_cast<qsizetype>(polys.size()))
        return 0;
    int pieces = 0;
    for (size_t i = 0; i < polys.size(); ++i) {
        const SShapelyCase& p = polys[i];
        std::vector<std::unique_ptr<CArea>> areas;
        std::vector<const CArea*> selected;
        for (size_t r = 0; r <= p.holes.size(); ++r) {
            areas.push_back(std::make_unique<CArea>());
            for (const auto& v : r == 0 ? p.outer : p.holes[r - 1])
                areas.back()->AddVertex(v.first, v.second);
            selected.push_back(areas.back().get());
        }
        auto got = CSectionGenerator::ClipLine(selected, p.x1, p.y1, p.x2, p.y2);
        using End = std::pair<double, double>;
        std::vector<std::pair<End, End>> sorted;
        for (const auto& g : got) {
            End a{g.first.x, g.first.y}, b{g.second.x, g.second.y};
            sorted.emplace_back(std::min(a, b), std::max(a, b));
        }
        std::sort(sorted.begin(), sorted.end());
        const QStringList want = out[static_cast<qsizetype>(i)].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        EXPECT_EQ(static_cast<qsizetype>(sorted.size()), want.size()) << i;
        if (static_cast<qsizetype>(sorted.size()) != want.size())
            continue;
        for (size_t k = 0; k < sorted.size(); ++k) {
            const QStringList w = want[static_cast<qsizetype>(k)].split(QLatin1Char(' '));
            EXPECT_NEAR(sorted[k].first.first, w[0].toDouble(), 1e-6) << i << " " << k;
            EXPECT_NEAR(sorted[k].first.second, w[1].toDouble(), 1e-6) << i << " " << k;
            EXPECT_NEAR(sorted[k].second.first, w[2].toDouble(), 1e-6) << i << " " << k;
            EXPECT_NEAR(sorted[k].second.second, w[3].toDouble(), 1e-6) << i << " " << k;
        }
        pieces += static_cast<int>(got.size());
    }
    return pieces;
}

// The length of the parts of segment a-b that lie outside the boundaries taken together (even-odd,
// so a boundary inside another is a hole) and off their edges: the segment is cut where it meets
// an edge and the middle of every part is tested.
double OutsideLength(const std::vector<const CArea*>& areas, double ax, double ay, double bx, double by)
{
    const double ux = bx - ax, uy = by - ay;
    std::vector<double> cuts{0.0, 1.0};
    for (const CArea* area : areas) {
        const int n = area->GetVertexCount();
        for (int i = 0; i < n; ++i) {
            const CShapeVertex* c = area->GetVertex(i);
            const CShapeVertex* d = area->GetVertex((i + 1) % n);
            const double ex = d->x - c->x, ey = d->y - c->y;
            const double den = ux * ey - uy * ex;
            if (den == 0.0)
                continue;
            const double s = ((c->x - ax) * ey - (c->y - ay) * ex) / den;
            const double r = ((c->x - ax) * uy - (c->y - ay) * ux) / den;
            if (s > 0.0 && s < 1.0 && r >= 0.0 && r <= 1.0)
                cuts.push_back(s);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    double outside = 0.0;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double mx = ax + ux * (cuts[k] + cuts[k + 1]) / 2, my = ay + uy * (cuts[k] + cuts[k + 1]) / 2;
        bool inside = false;
        double nearest = 1e300;
        for (const CArea* area : areas) {
            inside ^= area->IsPointInside(mx, my);
            const int n = area->GetVertexCount();
            for (int i = 0; i < n; ++i) {
                const CShapeVertex* c = area->GetVertex(i);
                const CShapeVertex* d = area->GetVertex((i + 1) % n);
                const double ex = d->x - c->x, ey = d->y - c->y;
                const double l2 = ex * ex + ey * ey;
                const double f = l2 > 0 ? std::clamp(((mx - c->x) * ex + (my - c->y) * ey) / l2, 0.0, 1.0) : 0.0;
                nearest = std::min(nearest, std::hypot(mx - c->x - f * ex, my - c->y - f * ey));
            }
        }
        if (!inside && nearest > 1e-6)
            outside += (cuts[k + 1] - cuts[k]) * std::hypot(ux, uy);
    }
    return outside;
}

const CSection* Named(const CSections& sections, const QString& name)
{
    for (const CSection* s : sections.Elements())
        if (s->name == name)
            return s;
    return nullptr;
}

// Counts the sections that leave the boundaries by more than a millimetre or have no length.
int StrayOrEmptySections(const std::vector<const CArea*>& areas, const CSections& sections)
{
    int stray = 0;
    for (const CSection* s : sections.Elements()) {
        const CShapeVertex* a = s->GetVertex(0);
        const CShapeVertex* b = s->GetVertex(1);
        if (std::hypot(b->x - a->x, b->y - a->y) < 1e-6 || OutsideLength(areas, a->x, a->y, b->x, b->y) > 1e-3)
            ++stray;
    }
    return stray;
}

// A star-shaped ring of 5 to 34 vertices at distances of 300 to 500 from a centre in UTM
// coordinates, in half the cases with a square island.
std::vector<std::unique_ptr<CArea>> RandomStar(QRandomGenerator& rng)
{
    std::vector<std::unique_ptr<CArea>> areas;
    areas.push_back(std::make_unique<CArea>());
    const double ox = 400000 + rng.generateDouble() * 200000, oy = 5700000 + rng.generateDouble() * 300000;
    for (const auto& v : StarRing(rng, ox, oy, 300, 200))
        areas.back()->AddVertex(v.first, v.second);
    if (rng.bounded(2)) {
        const double s = 50 + rng.generateDouble() * 100;
        areas.push_back(MakeArea({{ox - s, oy - s}, {ox + s, oy - s}, {ox + s, oy + s}, {ox - s, oy + s}}, "I"));
    }
    return areas;
}

} // namespace

TEST(SectionGenerator, RectangleGivesFiveSectionsSouthToNorthRunningEast)
{
    auto rect = MakeArea({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    CSections sections;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 90.0, 10.0, QStringLiteral("SECTION"), 1, &sections),
              CSectionGenerator::kOk);
    ExpectSections(sections, {{"SECTION0001", 0, 5, 100, 5},
                              {"SECTION0002", 0, 15, 100, 15},
                              {"SECTION0003", 0, 25, 100, 25},
                              {"SECTION0004", 0, 35, 100, 35},
                              {"SECTION0005", 0, 45, 100, 45}});

    // Westwards the ends swap and the numbering starts on the other side.
    CSections west;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 270.0, 10.0, QStringLiteral("W"), 1, &west), 0);
    ExpectSections(west, {{"W0001", 100, 45, 0, 45},
                          {"W0002", 100, 35, 0, 35},
                          {"W0003", 100, 25, 0, 25},
                          {"W0004", 100, 15, 0, 15},
                          {"W0005", 100, 5, 0, 5}});
    // A direction beyond 360 (perpendicular to a section of azimuth 300) runs along 30 degrees.
    CSections slanted;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 390.0, 10.0, QStringLiteral("S"), 1, &slanted), 0);
    ASSERT_GT(slanted.GetCount(), 0);
    for (const CSection* s : slanted.Elements())
        EXPECT_NEAR(s->GetAzimuth(), 30.0, 1e-9) << qPrintable(s->name);
}

TEST(SectionGenerator, UShapeAndIslandGiveLetteredPieces)
{
    // A U open to the north: the line through y = 25 crosses both arms, y = 5 the base only.
    auto u = MakeArea({{0, 0}, {100, 0}, {100, 50}, {70, 50}, {70, 10}, {30, 10}, {30, 50}, {0, 50}});
    CSections sections;
    ASSERT_EQ(CSectionGenerator::Generate({u.get()}, 90.0, 10.0, QStringLiteral("SECTION"), 1, &sections), 0);
    ExpectSections(sections, {{"SECTION0001", 0, 5, 100, 5},
                              {"SECTION0002A", 0, 15, 30, 15},
                              {"SECTION0002B", 70, 15, 100, 15},
                              {"SECTION0003A", 0, 25, 30, 25},
                              {"SECTION0003B", 70, 25, 100, 25},
                              {"SECTION0004A", 0, 35, 30, 35},
                              {"SECTION0004B", 70, 35, 100, 35},
                              {"SECTION0005A", 0, 45, 30, 45},
                              {"SECTION0005B", 70, 45, 100, 45}});
    // A line along the base's top edge meets the vertices (30,10) and (70,10), each counted once.
    const auto edge = CSectionGenerator::ClipLine({u.get()}, -10, 10, 110, 10);
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_DOUBLE_EQ(edge[0].second.x, 30.0);
    EXPECT_DOUBLE_EQ(edge[1].first.x, 70.0);

    // An island drawn as a second boundary cuts the lines crossing it.
    auto outer = MakeArea({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    auto island = MakeArea({{40, 20}, {60, 20}, {60, 30}, {40, 30}}, "I");
    CSections cut;
    ASSERT_EQ(CSectionGenerator::Generate({outer.get(), island.get()}, 90.0, 10.0, QStringLiteral("X"), 1, &cut), 0);
    ExpectSections(cut, {{"X0001", 0, 5, 100, 5},
                         {"X0002", 0, 15, 100, 15},
                         {"X0003A", 0, 25, 40, 25},
                         {"X0003B", 60, 25, 100, 25},
                         {"X0004", 0, 35, 100, 35},
                         {"X0005", 0, 45, 100, 45}});
}

TEST(SectionGenerator, RefusalsAddNothing)
{
    auto rect = MakeArea({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    auto two = MakeArea({{0, 0}, {10, 0}});
    auto dot = MakeArea({{5, 5}, {5, 5}, {5, 5}});
    CSections sections;
    auto* taken = new CSection(0, 0, 1, 1);
    taken->name = QStringLiteral("SECTION0012");
    sections.Add(taken);
    struct Case {
        std::vector<const CArea*> areas;
        double interval;
        long start;
        int result;
    } cases[] = {
        {{rect.get(), two.get()}, 10.0, 1, CSectionGenerator::kShortBoundary},
        {{}, 10.0, 1, CSectionGenerator::kNoBoundary},
        {{rect.get()}, 0.5, 1, CSectionGenerator::kBadInterval},
        {{rect.get()}, NAN, 1, CSectionGenerator::kBadInterval},
        // Twelve numbers are checked, also those of lines that miss the rectangle.
        {{rect.get()}, 10.0, 1, CSectionGenerator::kDuplicateNames},
        {{rect.get()}, 10.0, 13, CSectionGenerator::kOk},
        // All vertices in one point: nothing is made, and that is no failure.
        {{dot.get()}, 10.0, 1, CSectionGenerator::kOk},
    };
    for (const Case& c : cases) {
        const int before = sections.GetCount();
        EXPECT_EQ(CSectionGenerator::Generate(c.areas, 90.0, c.interval, QStringLiteral("SECTION"), c.start, &sections),
                  c.result);
        if (c.result != CSectionGenerator::kOk) {
            EXPECT_EQ(sections.GetCount(), before);
        }
    }
    EXPECT_EQ(sections.GetCount(), 6);
    EXPECT_EQ(sections.GetAt(1)->name, QStringLiteral("SECTION0013"));
    EXPECT_FALSE(CSectionGenerator::Message(CSectionGenerator::kBadInterval).isEmpty());

    // Start 0 or below is 1.
    CSections fresh;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 90.0, 10.0, QStringLiteral("S"), -5, &fresh), 0);
    EXPECT_EQ(fresh.GetAt(0)->name, QStringLiteral("S0001"));
}

TEST(SectionGenerator, LetteredAndManyPieceNamesNeverRepeat)
{
    // A lettered name that exists already stops the run before anything is added.
    auto u = MakeArea({{0, 0}, {100, 0}, {100, 50}, {70, 50}, {70, 10}, {30, 10}, {30, 50}, {0, 50}});
    CSections sections;
    auto* taken = new CSection(0, 0, 1, 1);
    taken->name = QStringLiteral("SECTION0003B");
    sections.Add(taken);
    EXPECT_EQ(CSectionGenerator::Generate({u.get()}, 90.0, 10.0, QStringLiteral("SECTION"), 1, &sections),
              CSectionGenerator::kDuplicateNames);
    EXPECT_EQ(sections.GetCount(), 1);

    // A comb of 30 teeth: the line across the teeth is cut into 30 pieces with 30 distinct names.
    auto comb = std::make_unique<CArea>();
    comb->AddVertex(0, 0);
    for (int t = 0; t < 30; ++t) {
        comb->AddVertex(t * 10.0 + 6, 0);
        comb->AddVertex(t * 10.0 + 6, 50);
        comb->AddVertex(t * 10.0 + 10, 50);
        comb->AddVertex(t * 10.0 + 10, 0);
    }
    comb->AddVertex(300, -20);
    comb->AddVertex(0, -20);
    // Only the teeth: the comb's body lies below y = 0.
    const auto pieces = CSectionGenerator::ClipLine({comb.get()}, -5, 25, 305, 25);
    ASSERT_EQ(pieces.size(), 30u);
    QSet<QString> names;
    for (int p = 0; p < 30; ++p)
        names.insert(CSectionGenerator::PieceName(QStringLiteral("C"), 7, p, 30));
    EXPECT_EQ(names.size(), 30);
    EXPECT_EQ(CSectionGenerator::PieceName(QStringLiteral("C"), 7, 25, 30), QStringLiteral("C0007Z"));
    EXPECT_EQ(CSectionGenerator::PieceName(QStringLiteral("C"), 7, 26, 30), QStringLiteral("C0007AA"));
    EXPECT_EQ(CSectionGenerator::PieceName(QStringLiteral("C"), 7, 0, 1), QStringLiteral("C0007"));
}

TEST(SectionGenerator, TouchingOneVertexGivesNothing)
{
    auto diamond = MakeArea({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
    EXPECT_TRUE(CSectionGenerator::ClipLine({diamond.get()}, 0, 100, 100, 100).empty());
    const auto through = CSectionGenerator::ClipLine({diamond.get()}, -10, 50, 110, 50);
    ASSERT_EQ(through.size(), 1u);
    EXPECT_DOUBLE_EQ(through[0].first.x, 0.0);
    EXPECT_DOUBLE_EQ(through[0].second.x, 100.0);
}

// Star-shaped boundaries with square holes and lines across them in any direction; then, in grid
// coordinates, lines running due north or south, where the crossings of one line differ in x only
// by rounding, and lines through vertices of the boundary (crossing there, or touching it from
// inside or outside); then lines that end inside, in a hole or outside: the pieces are shapely's.
TEST(SectionGenerator, CutPiecesEqualShapelyIntersection)
{
    BV_REQUIRE_SHAPELY();
    QRandomGenerator rng(4711);
    // Star-shaped outer rings around (500, 500) with two square holes each.
    std::vector<SShapelyCase> polys;
    for (int i = 0; i < 40; ++i) {
        SShapelyCase p;
        p.outer = StarRing(rng, 500, 500, 300, 200);
        for (int h = 0; h < 2; ++h) {
            const double hx = 380 + h * 150 + rng.generateDouble() * 40, hy = 420 + rng.generateDouble() * 80;
            const double s = 30 + rng.generateDouble() * 50;
            p.holes.push_back(SShapelyCase::Square(hx, hy, s));
        }
        // Lines through a point of the square, both ends far outside, as the generated lines are.
        const double cx = 250 + rng.generateDouble() * 500, cy = 250 + rng.generateDouble() * 500;
        const double a = rng.generateDouble() * 2 * M_PI;
        p.Through(cx, cy, a);
        polys.push_back(p);
    }
    QRandomGenerator grid(815);
    for (int i = 0; i < 60; ++i) {
        SShapelyCase p;
        const double ox = 400000 + grid.generateDouble() * 200000, oy = 5700000 + grid.generateDouble() * 300000;
        p.outer = StarRing(grid, ox, oy, 100, 400);
        const int n = static_cast<int>(p.outer.size());
        const double s = 20 + grid.generateDouble() * 40;
        const double hx = ox - s / 2 + grid.generateDouble() * 20, hy = oy - s / 2 + grid.generateDouble() * 20;
        p.holes.push_back(SShapelyCase::Square(hx, hy, s));
        double x = ox - 300 + grid.generateDouble() * 600, y = oy, a = (i % 2) ? M_PI : 0.0;
        if (i % 3 != 0) {
            // Through a vertex of the ring, in a random direction.
            const auto& v = p.outer[grid.bounded(static_cast<quint32>(n))];
            x = v.first;
            y = v.second;
            a = grid.generateDouble() * 2 * M_PI;
        }
        p.Through(x, y, a);
        polys.push_back(p);
    }
    // Lines of a drawing end anywhere: inside the boundary, in a hole or outside.
    QRandomGenerator ends(97);
    for (int i = 0; i < 30; ++i) {
        SShapelyCase p;
        p.outer = StarRing(ends, 500, 500, 300, 200);
        p.holes.push_back(SShapelyCase::Square(450 + ends.generateDouble() * 50, 450 + ends.generateDouble() * 50, 60));
        p.x1 = 200 + ends.generateDouble() * 600;
        p.y1 = 200 + ends.generateDouble() * 600;
        p.x2 = 200 + ends.generateDouble() * 600;
        p.y2 = 200 + ends.generateDouble() * 600;
        polys.push_back(p);
    }
    EXPECT_GT(ExpectShapelyPieces(polys), 105) << "the holes should cut some of the lines";
}

// Sections over boundaries that are not convex, or have an island, stay inside in every direction
// and never have zero length: a C-shaped boundary (open to the east) with lines one unit apart
// running north and south, a U-shaped boundary with lines at 45 degrees through its corners, and
// star-shaped boundaries in UTM coordinates (200 of them with BV_FULL_SAMPLES=1, which prints the
// counts).
TEST(SectionGenerator, SectionsStayInsideTheirBoundaries)
{
    auto c = MakeArea({{0, 0}, {300, 0}, {300, 100}, {100, 100}, {100, 200}, {300, 200}, {300, 300}, {0, 300}});
    for (double direction : {0.0, 180.0}) {
        CSections sections;
        ASSERT_EQ(CSectionGenerator::Generate({c.get()}, direction, 1.0, QStringLiteral("S"), 1, &sections), 0);
        EXPECT_EQ(StrayOrEmptySections({c.get()}, sections), 0) << direction;
        // Line x = 299 (the second from the east going north) crosses both arms, not the notch.
        const CSection* s = Named(sections, direction == 0.0 ? QStringLiteral("S0002A") : QStringLiteral("S0300A"));
        ASSERT_NE(s, nullptr) << direction;
        EXPECT_NEAR(s->GetVertex(0)->x, 299.0, 1e-9);
        EXPECT_NEAR(std::fabs(s->GetVertex(1)->y - s->GetVertex(0)->y), 100.0, 1e-9) << direction;
    }

    // The line at 45 degrees through the centre meets the U's corners (0, 0), (21, 21) and
    // (70, 70), and crosses the notch between (21, 21) and (49, 49).
    auto u = MakeArea({{0, 0}, {70, 0}, {70, 70}, {49, 70}, {49, 21}, {21, 21}, {21, 70}, {0, 70}});
    CSections diagonal;
    ASSERT_EQ(CSectionGenerator::Generate({u.get()}, 45.0, 7.0, QStringLiteral("U"), 1, &diagonal), 0);
    EXPECT_EQ(StrayOrEmptySections({u.get()}, diagonal), 0);
    const CSection* a = Named(diagonal, QStringLiteral("U0008A"));
    const CSection* b = Named(diagonal, QStringLiteral("U0008B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Named(diagonal, QStringLiteral("U0008C")), nullptr);
    EXPECT_NEAR(a->GetVertex(0)->x, 0.0, 1e-9);
    EXPECT_NEAR(a->GetVertex(1)->x, 21.0, 1e-9);
    EXPECT_NEAR(b->GetVertex(0)->x, 49.0, 1e-9);
    EXPECT_NEAR(b->GetVertex(1)->y, 70.0, 1e-9);

    const char* full = std::getenv("BV_FULL_SAMPLES");
    const int stars = full && std::string(full) == "1" ? 200 : 12;
    QRandomGenerator rng(2024);
    std::map<double, std::pair<int, int>> counts;
    for (int i = 0; i < stars; ++i) {
        const auto areas = RandomStar(rng);
        std::vector<const CArea*> selected;
        for (const auto& area : areas)
            selected.push_back(area.get());
        for (double direction : {0.0, 180.0, 90.0, 270.0, 45.0, 30.0}) {
            CSections sections;
            ASSERT_EQ(CSectionGenerator::Generate(selected, direction, 5.0, QStringLiteral("S"), 1, &sections), 0);
            counts[direction].first += StrayOrEmptySections(selected, sections);
            counts[direction].second += sections.GetCount();
        }
    }
    for (const auto& [direction, count] : counts) {
        EXPECT_EQ(count.first, 0) << "direction " << direction << ": " << count.first << " of " << count.second;
        if (stars > 12)
            std::printf("direction %g: %d of %d sections leave the boundary or have no length\n", direction,
                        count.first, count.second);
    }
}

TEST(SectionGenerator, ImportedSectionsClipAndNumberAfterClashes)
{
    // Two polylines of the layer "XS": a flat one of two segments (the second a copy of the first
    // reversed) and one with heights; a line of another layer is left alone.
    CShapes shapes;
    auto add = [&shapes](const char* layer, std::initializer_list<CShapeVertex> vertices) {
        auto* line = new CShapePolyline();
        for (const CShapeVertex& v : vertices)
            line->AddVertex(new CShapeVertex(v));
        auto* attributes = new CShapeAttributes();
        attributes->AddPair(QStringLiteral("LAYER"), QString::fromLatin1(layer));
        line->SetAttributes(attributes);
        shapes.Add(line);
    };
    add("XS", {{-50, 10, 0}, {150, 10, 0}, {-50, 10, 0}});
    add("XS", {{20, -50, 0}, {20, 0, -3}, {20, 150, -9999}});
    add("OTHER", {{0, 0, 0}, {1, 1, 0}});
    auto box = MakeArea({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    CSections collected;
    EXPECT_EQ(CSectionGenerator::ConvertLayer(&shapes, QStringLiteral("XS"), box.get(), &collected), 2);
    ASSERT_EQ(collected.GetCount(), 2);
    const CSection* flat = collected.GetAt(0);
    EXPECT_DOUBLE_EQ(flat->GetVertex(0)->x, 0.0);
    EXPECT_DOUBLE_EQ(flat->GetVertex(1)->x, 100.0);
    CSection* profiled = collected.GetAt(1);
    EXPECT_DOUBLE_EQ(profiled->GetVertex(0)->y, 0.0);
    EXPECT_DOUBLE_EQ(profiled->GetVertex(1)->y, 100.0);
    // Of the profile (0, 0), (50, -3), (200, no height) the piece from 50 to 150 keeps the point
    // at 50, now at its start; no height is made up towards the point without one.
    ASSERT_EQ(profiled->GetProfileCount(), 1);
    EXPECT_DOUBLE_EQ(profiled->GetFirstProfilePoint()->x, 0.0);
    EXPECT_DOUBLE_EQ(profiled->GetFirstProfilePoint()->y, -3.0);
    EXPECT_EQ(CSectionGenerator::ConvertLayer(&shapes, QStringLiteral("xs"), nullptr, &collected), 0);
    CShapes none;
    EXPECT_EQ(CSectionGenerator::ConvertLayer(&none, QStringLiteral("XS"), nullptr, &collected), -1);

    // Prefix "XS", start 1, two sections to number, XS0002 taken: the first free number is 3.
    CSections project;
    for (const char* name : {"XS0002", "OTHER0001", "0001"}) {
        auto* s = new CSection(0, 0, 1, 1);
        s->name = QString::fromLatin1(name);
        project.Add(s);
    }
    bool clash = false;
    EXPECT_EQ(CSectionGenerator::FirstFreeNumber(&project, QStringLiteral("XS"), 1, 2, clash), 3);
    EXPECT_TRUE(clash);
    EXPECT_EQ(CSectionGenerator::FirstFreeNumber(&project, QStringLiteral("XS"), 5, 2, clash), 5);
    EXPECT_FALSE(clash);
    EXPECT_EQ(CSectionGenerator::FirstFreeNumber(&project, QString(), 1, 1, clash), 2) << "\"0001\" read as 1";
}

// Lines of a drawing layer cut to a boundary: every piece inside becomes a section running the
// line's way, none lies outside and none has zero length, whatever vertex the boundary's ring
// starts at; a line with heights gives each piece its part of the profile, measured from the
// piece's start. The U is open to the north with arms 3 wide; the line at y = 5 crosses both.
TEST(SectionGenerator, ImportedLinesGiveEveryPieceInsideTheBoundary)
{
    using Ring = std::vector<std::pair<double, double>>;
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring u{{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}};
    const Ring uFromNotch{{7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}};
    struct Piece {
        double x1, y1, x2, y2;
        std::vector<std::pair<double, double>> profile;
    };
    struct Case {
        const char* what;
        Ring ring;
        std::vector<CShapeVertex> line;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"from outside to the centre of a square", square, {{-5, -5, 0}, {5, 5, 0}}, {{0, 0, 5, 5, {}}}},
        {"across both arms of a U", u, {{-2, 5, 0}, {12, 5, 0}}, {{0, 5, 3, 5, {}}, {7, 5, 10, 5, {}}}},
        {"westwards across a U whose ring starts at the notch", uFromNotch, {{12, 5, 0}, {-2, 5, 0}},
         {{10, 5, 7, 5, {}}, {3, 5, 0, 5, {}}}},
        // Profile distances 0, 3, 7, 11, 14 from (-2, 5); the pieces run from 2 to 5 and 9 to 12,
        // with the heights at the cuts interpolated.
        {"with heights across a U", u, {{-2, 5, -1}, {1, 5, -2}, {5, 5, -4}, {9, 5, -2}, {12, 5, -1}},
         {{0, 5, 3, 5, {{0, -5.0 / 3}, {1, -2}, {3, -3}}}, {7, 5, 10, 5, {{0, -3}, {2, -2}, {3, -5.0 / 3}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CShapes shapes;
        auto* line = new CShapePolyline();
        for (const CShapeVertex& v : c.line)
            line->AddVertex(new CShapeVertex(v));
        auto* attributes = new CShapeAttributes();
        attributes->AddPair(QStringLiteral("LAYER"), QStringLiteral("XS"));
        line->SetAttributes(attributes);
        shapes.Add(line);
        auto area = std::make_unique<CArea>();
        for (const auto& [x, y] : c.ring)
            area->AddVertex(x, y);
        CSections collected;
        EXPECT_EQ(CSectionGenerator::ConvertLayer(&shapes, QStringLiteral("XS"), area.get(), &collected), 1);
        ASSERT_EQ(collected.GetCount(), static_cast<int>(c.pieces.size()));
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            CSection* s = collected.GetAt(static_cast<int>(i));
            const Piece& want = c.pieces[i];
            ASSERT_EQ(s->GetVertexCount(), 2) << i;
            EXPECT_NEAR(s->GetVertex(0)->x, want.x1, 1e-9) << i;
            EXPECT_NEAR(s->GetVertex(0)->y, want.y1, 1e-9) << i;
            EXPECT_NEAR(s->GetVertex(1)->x, want.x2, 1e-9) << i;
            EXPECT_NEAR(s->GetVertex(1)->y, want.y2, 1e-9) << i;
            std::vector<std::pair<double, double>> profile;
            for (const CShapeVertex* p = s->GetFirstProfilePoint(); p; p = s->GetNextProfilePoint())
                profile.emplace_back(p->x, p->y);
            ASSERT_EQ(profile.size(), want.profile.size()) << i;
            for (size_t k = 0; k < profile.size(); ++k) {
                EXPECT_NEAR(profile[k].first, want.profile[k].first, 1e-9) << i << " " << k;
                EXPECT_NEAR(profile[k].second, want.profile[k].second, 1e-9) << i << " " << k;
            }
        }
    }
}

TEST(SectionGenerator, LineFileEndsAgreeWithCs2cs)
{
    BV_REQUIRE_PEER("cs2cs");
    CCfg cfg;
    CCoordSys utm;
    ASSERT_EQ(cfg.LoadGrid(32631, utm), 0);
    cfg.SetMapCoordSys(utm);
    ASSERT_EQ(cfg.GetMapCoordSys().gridId, 32631);
    CSections sections;
    sections.Add(new CSection(600000.0, 5770000.0, 600123.456, 5770456.789));
    sections.Add(new CSection(412345.678, 5512345.678, 587654.321, 5987654.321));
    auto* empty = new CSection();
    empty->name = QStringLiteral("EMPTY");
    sections.Add(empty);
    const QString path = bvtest::NewTempFolder(QStringLiteral("l84")) + QStringLiteral("/lines.l84");
    QStringList skipped;
    ASSERT_EQ(CSectionGenerator::WriteLineFile(path, sections.Elements(), &cfg, &skipped), 0);
    EXPECT_EQ(skipped, QStringList{QStringLiteral("EMPTY")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1 + 2 * 5 + 1);
    EXPECT_EQ(lines[0], "LNS 2\r");
    EXPECT_EQ(lines[1], "LIN 2\r");
    EXPECT_EQ(lines[4], "LNN 1\r");
    EXPECT_EQ(lines[5], "EOL\r");
    EXPECT_EQ(lines[9], "LNN 2\r");
    EXPECT_EQ(lines[11], "") << "nothing after the last EOL";

    QByteArray input;
    for (const CSection* s : sections.Elements())
        for (int i = 0; i < s->GetVertexCount(); ++i)
            input += QString::asprintf("%.6f %.6f\n", s->GetVertex(i)->x, s->GetVertex(i)->y).toLatin1();
    int code = -1;
    const QList<QByteArray> want = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                                      {QStringLiteral("-f"), QStringLiteral("%.12f"),
                                                       QStringLiteral("EPSG:32631"), QStringLiteral("EPSG:4326")},
                                                      input, &code)
                                       .split('\n');
    ASSERT_EQ(code, 0);
    const int pts[] = {2, 3, 7, 8};
    for (int k = 0; k < 4; ++k) {
        const QList<QByteArray> got = lines[pts[k]].trimmed().split(' ');
        const QList<QByteArray> ref = want[k].simplified().split(' ');
        ASSERT_EQ(got.size(), 3);
        ASSERT_GE(ref.size(), 2);
        EXPECT_EQ(got[0], "PTS");
        EXPECT_NEAR(got[1].toDouble(), ref[0].toDouble(), 1e-8) << k;
        EXPECT_NEAR(got[2].toDouble(), ref[1].toDouble(), 1e-8) << k;
    }

    // An uncreatable file writes nothing and says so.
    EXPECT_EQ(CSectionGenerator::WriteLineFile(QStringLiteral("/nonexistent/dir/x.l84"), sections.Elements(), &cfg), -1);
}

// The sections over a 180 x 100 boundary with a 40 x 30 island, drawn on a 200 x 120 chart (one
// unit a pixel, y up): lines 10 apart from y = 10 to 110 running east (the outer two along the
// boundary's edges), the three through the island cut in two. Labels off, so the line colour shows along each section.
TEST(SectionGenerator, GeneratedSectionsOnTheChart)
{
    charttest::CContext context(false);
    auto outer = MakeArea({{10, 10}, {190, 10}, {190, 110}, {10, 110}});
    auto island = MakeArea({{80, 45}, {120, 45}, {120, 75}, {80, 75}}, "ISLAND");
    CSections sections;
    ASSERT_EQ(CSectionGenerator::Generate({outer.get(), island.get()}, 90.0, 10.0, QStringLiteral("S"), 1, &sections), 0);
    ASSERT_EQ(sections.GetCount(), 14);
    const QColor background(40, 60, 90), line(127, 127, 255);
    canvastest::CSurface s(200, 120, background);
    CBoundariesSettings boundaries;
    outer->Draw(&s.view, false, &boundaries);
    island->Draw(&s.view, false, &boundaries);
    CSectionsSettings settings;
    settings.displayTextLabels = 0;
    settings.lineWidth = 1;
    sections.Draw(&s.view, &settings);
    const QImage img = s.Finish(QStringLiteral("processing_generated_sections"));
    // World y lies on the border of image rows 119 - y and 120 - y: the 1-pixel line covers half of
    // each, so both show the even blend of the line colour and the background.
    const QColor half((line.red() + background.red()) / 2, (line.green() + background.green()) / 2,
                      (line.blue() + background.blue()) / 2);
    for (int row : {119 - 60, 120 - 60}) {
        EXPECT_TRUE(canvastest::IsColor(img, 40, row, half, 6)) << row;
        EXPECT_TRUE(canvastest::IsColor(img, 150, row, half, 6)) << row;
        EXPECT_TRUE(canvastest::IsColor(img, 100, row, background, 6)) << "the island cuts the line";
        EXPECT_TRUE(canvastest::IsColor(img, 60, row + 30, half, 6)) << "the line at y = 30";
    }
    EXPECT_TRUE(canvastest::IsColor(img, 100, 120 - 35, background, 6));
    EXPECT_TRUE(canvastest::IsColor(img, 5, 120 - 30, background, 6)) << "nothing outside the boundary";
}
