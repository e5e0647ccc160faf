// Triangulation of scattered points: the triangle set against Qhull's Delaunay triangulation of
// the same points and against CGAL's on rotated grids, the failures on degenerate input, and the
// triangle's own geometry.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>

#include "processing/Delaunay.h"
#include "processing/TrTriangle.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#ifdef BV_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#endif

namespace {

using Triple = std::array<int, 3>;
using TinPoint = std::pair<double, double>;

#ifdef BV_HAVE_CGAL
using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;

CgalKernel::Point_2 CgalPoint(const TinPoint& p)
{
    return {p.first, p.second};
}
#endif

// The sign of the area of the triangle a, b, c (+1 counter-clockwise): exact through CGAL's
// kernel when the tests are built with it, else from a long double evaluation.
int AreaSign(const TinPoint& a, const TinPoint& b, const TinPoint& c)
{
#ifdef BV_HAVE_CGAL
    return static_cast<int>(CGAL::orientation(CgalPoint(a), CgalPoint(b), CgalPoint(c)));
#else
    const long double area = static_cast<long double>(b.first - a.first) * (c.second - a.second) -
                             static_cast<long double>(b.second - a.second) * (c.first - a.first);
    return (area > 0) - (area < 0);
#endif
}

// The points as Qhull reads them ("2", count, one "x y" per line), in the set's order.
QByteArray QhullInput(const std::set<CShapeVertex>& points)
{
    QByteArray input = "2\n" + QByteArray::number(static_cast<qulonglong>(points.size())) + "\n";
    for (const CShapeVertex& v : points)
        input += QByteArray::number(v.x, 'g', 17) + ' ' + QByteArray::number(v.y, 'g', 17) + '\n';
    return input;
}

// Index triples of "qdelaunay i" (first line: the count), each sorted.
std::set<Triple> QhullTriangles(const QByteArray& input, bool& ok)
{
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("qdelaunay"), {QStringLiteral("i")}, input, &code);
    ok = code == 0;
    std::set<Triple> triples;
    const QList<QByteArray> lines = out.trimmed().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() != 3) {
            ok = false; // a facet of more than three points: not in general position
            continue;
        }
        Triple t{f[0].toInt(), f[1].toInt(), f[2].toInt()};
        std::sort(t.begin(), t.end());
        triples.insert(t);
    }
    ok = ok && lines.size() - 1 == static_cast<int>(triples.size());
    return triples;
}

// Number of hull vertices ("qconvex Fx": count, then one index a line).
int QhullHullCount(const QByteArray& input)
{
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("qconvex"), {QStringLiteral("Fx")}, input, &code);
    return code == 0 ? out.trimmed().split('\n').first().trimmed().toInt() : -1;
}

std::set<Triple> OurTriangles(const std::set<CShapeVertex>& points, const std::vector<CTrTriangle>& triangles)
{
    std::map<std::pair<double, double>, int> index;
    int i = 0;
    for (const CShapeVertex& v : points)
        index[{v.x, v.y}] = i++;
    std::set<Triple> triples;
    for (const CTrTriangle& t : triangles) {
        Triple k{};
        for (int c = 0; c < 3; ++c)
            k[c] = index.at({t.corners[c].x, t.corners[c].y});
        std::sort(k.begin(), k.end());
        triples.insert(k);
    }
    return triples;
}

// Which side of the circle through a, b, c the point d lies on: +1 inside when a, b, c run
// counter-clockwise (outside when clockwise), 0 on it. Exact through CGAL's kernel when the
// tests are built with it, else from a long double evaluation in which points within rounding
// of the circle count as on it.
int CircleSign(const TinPoint& a, const TinPoint& b, const TinPoint& c, const TinPoint& d)
{
#ifdef BV_HAVE_CGAL
    return static_cast<int>(CGAL::side_of_oriented_circle(CgalPoint(a), CgalPoint(b), CgalPoint(c), CgalPoint(d)));
#else
    long double m[3][3], scale = 0;
    const TinPoint* corners[3] = {&a, &b, &c};
    for (int r = 0; r < 3; ++r) {
        const long double x = static_cast<long double>(corners[r]->first) - d.first;
        const long double y = static_cast<long double>(corners[r]->second) - d.second;
        m[r][0] = x;
        m[r][1] = y;
        m[r][2] = x * x + y * y;
        scale = std::max(scale, m[r][2]);
    }
    const long double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                            m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const long double tolerance = 1e-9L * scale * scale;
    return (det > tolerance) - (det < -tolerance);
#endif
}

// What the triangles of distinct points must be: none exactly flat, one winding, together
// covering the points' convex hull exactly with their outer edges along it, every point a
// corner, no edge in more than two triangles (nor twice the same way round), and no corner
// strictly inside the circle of the triangle across an inner edge. Empty when all holds, else
// what is wrong.
std::string TinFault(const std::set<CShapeVertex>& points, const std::vector<CTrTriangle>& triangles)
{
    std::vector<TinPoint> p;
    for (const CShapeVertex& v : points)
        p.emplace_back(v.x, v.y);
    const auto index = [&p](const CShapeVertex& v) {
        const auto it = std::lower_bound(p.begin(), p.end(), TinPoint(v.x, v.y));
        return it != p.end() && *it == TinPoint(v.x, v.y) ? static_cast<int>(it - p.begin()) : -1;
    };
    const auto cross = [&p](int a, int b, int c) {
        return static_cast<long double>(p[b].first - p[a].first) * (p[c].second - p[a].second) -
               static_cast<long double>(p[b].second - p[a].second) * (p[c].first - p[a].first);
    };
    // The hull counter-clockwise with the points on its sides (monotone chains over the points,
    // which the set gives sorted), and its area.
    std::vector<int> hull;
    long double hullArea = 0;
    {
        const int n = static_cast<int>(p.size());
        for (int pass = 0; pass < 2; ++pass) {
            const size_t base = hull.size();
            for (int k = 0; k < n; ++k) {
                const int i = pass == 0 ? k : n - 1 - k;
                while (hull.size() >= base + 2 && AreaSign(p[hull[hull.size() - 2]], p[hull.back()], p[i]) < 0)
                    hull.pop_back();
                hull.push_back(i);
            }
            hull.pop_back();
        }
        for (size_t k = 1; k + 1 < hull.size(); ++k)
            hullArea += cross(hull[0], hull[k], hull[k + 1]) / 2;
    }
    long double area = 0;
    int winding = 0;
    std::vector<bool> used(p.size());
    std::map<std::pair<int, int>, int> opposite; // directed edge -> the third corner
    for (const CTrTriangle& t : triangles) {
        const int c[3] = {index(t.corners[0]), index(t.corners[1]), index(t.corners[2])};
        if (c[0] < 0 || c[1] < 0 || c[2] < 0)
            return "a corner that is no input point";
        const long double a = cross(c[0], c[1], c[2]);
        const int sign = AreaSign(p[c[0]], p[c[1]], p[c[2]]);
        if (sign == 0 || (winding != 0 && sign != winding))
            return sign == 0 ? "an exactly flat triangle" : "triangles of both windings";
        winding = sign;
        area += std::fabs(a) / 2;
        for (int k = 0; k < 3; ++k) {
            used[static_cast<size_t>(c[k])] = true;
            if (!opposite.emplace(std::make_pair(c[k], c[(k + 1) % 3]), c[(k + 2) % 3]).second)
                return "an edge in two triangles the same way round";
        }
    }
    if (std::find(used.begin(), used.end(), false) != used.end())
        return "a point left out";
    // The edges with a triangle on one side only run along the hull, round it once.
    std::size_t outline = 0;
    for (const auto& [edge, c] : opposite)
        outline += !opposite.count({edge.second, edge.first});
    for (std::size_t k = 0; k < hull.size(); ++k) {
        const int a = hull[k], b = hull[(k + 1) % hull.size()];
        if (!opposite.count(winding > 0 ? std::make_pair(a, b) : std::make_pair(b, a)))
            return "hull side " + std::to_string(a) + "-" + std::to_string(b) + " is no triangle's edge";
    }
    if (outline != hull.size())
        return std::to_string(outline) + " outer edges round a hull of " + std::to_string(hull.size()) + " sides";
    if (std::fabs(area - hullArea) > 1e-9L * hullArea)
        return "triangles cover " + std::to_string(static_cast<double>(area)) + " of a hull of " +
               std::to_string(static_cast<double>(hullArea));
    for (const auto& [edge, c] : opposite) {
        const auto twin = opposite.find({edge.second, edge.first});
        if (twin == opposite.end())
            continue;
        // Is the far corner d strictly inside the circle through a, b, c?
        const int a = edge.first, b = edge.second, d = twin->second;
        if (CircleSign(p[a], p[b], p[c], p[d]) == winding)
            return "edge " + std::to_string(a) + "-" + std::to_string(b) + " is not Delaunay";
    }
    return {};
}

// Seeded point sets of four kinds, in UTM-sized or small coordinates: uniform in a box, a grid
// along the axes (co-circular in every cell), points on a circle with others inside, and
// soundings along five survey lines; kind -1 picks one by the seed.
std::set<CShapeVertex> SeededPoints(unsigned seed, int kind, int maximum)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (kind < 0)
        kind = static_cast<int>(random() % 4);
    const bool utm = random() % 2 == 0;
    const double ox = utm ? 400000 + 200000 * unit(random) : 0.0, oy = utm ? 5800000 + 100000 * unit(random) : 0.0;
    std::set<CShapeVertex> points;
    const auto add = [&](double x, double y) { points.insert(CShapeVertex(ox + x, oy + y, -10.0 * unit(random))); };
    const int count = 3 + static_cast<int>(random() % static_cast<unsigned>(maximum - 2));
    switch (kind) {
    case 0:
        while (static_cast<int>(points.size()) < count)
            add(100 * unit(random), 60 * unit(random));
        break;
    case 1: {
        const int columns = 2 + static_cast<int>(random() % 30);
        const int rows = std::max(2, count / columns);
        const double dx = 0.5 + static_cast<double>(random() % 8), dy = random() % 2 ? dx : 0.5 + static_cast<double>(random() % 8);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                add(dx * c, dy * r);
        break;
    }
    case 2: {
        const int around = std::max(3, count / 2);
        for (int k = 0; k < around; ++k)
            add(50 * std::cos(2 * M_PI * k / around), 50 * std::sin(2 * M_PI * k / around));
        while (static_cast<int>(points.size()) < count)
            add(60 * unit(random) - 30, 60 * unit(random) - 30);
        break;
    }
    default: {
        // Five parallel lines 20 m apart, a sounding every 0.5 to 2 m with a little sway.
        const double heading = unit(random) * M_PI, step = 0.5 + 1.5 * unit(random);
        const int perLine = std::max(2, count / 5);
        for (int line = 0; line < 5; ++line) {
            for (int k = 0; k < perLine; ++k) {
                const double along = k * step + 0.1 * unit(random);
                const double across = line * 20.0 + 0.8 * std::sin(along / 15.0) + 0.05 * unit(random);
                add(along * std::cos(heading) - across * std::sin(heading), along * std::sin(heading) + across * std::cos(heading));
            }
        }
        break;
    }
    }
    return points;
}

// A regular grid of columns x rows points, spacing apart, turned by the angle (radians) about its
// first point at (ox, oy), over a smooth sloping surface.
std::set<CShapeVertex> RotatedGrid(int columns, int rows, double spacing, double angle, double ox, double oy)
{
    std::set<CShapeVertex> points;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < columns; ++k) {
            const double u = k * spacing, v = r * spacing;
            points.insert(CShapeVertex(ox + u * c - v * s, oy + u * s + v * c, -20.0 + 0.01 * u + 3.0 * std::sin(v / 40.0)));
        }
    }
    return points;
}

// Where the seeded rotated grids lie: centred within 50 m of the origin (coordinates of both
// signs and of every size down to nothing), starting 1,000 to 2,000 m out as on a local site
// grid, or at UTM-sized coordinates.
enum class GridPlace { Origin, Site, Utm };

// A seeded grid of 10 to maxSide points a side, 1 to 5 m apart, turned by a random angle.
std::set<CShapeVertex> SeededRotatedGrid(unsigned seed, GridPlace place, int maxSide)
{
    std::mt19937_64 random(seed * 3u + static_cast<unsigned>(place));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int columns = 10 + static_cast<int>(random() % static_cast<unsigned>(maxSide - 9));
    const int rows = 10 + static_cast<int>(random() % static_cast<unsigned>(maxSide - 9));
    const double spacing = 1.0 + 4.0 * unit(random);
    const double angle = 2.0 * M_PI * unit(random);
    double ox = 0.0, oy = 0.0;
    switch (place) {
    case GridPlace::Origin: {
        // The grid's middle within 50 m of the origin.
        const double u = (columns - 1) * spacing / 2.0, v = (rows - 1) * spacing / 2.0;
        ox = 100.0 * unit(random) - 50.0 - (u * std::cos(angle) - v * std::sin(angle));
        oy = 100.0 * unit(random) - 50.0 - (u * std::sin(angle) + v * std::cos(angle));
        break;
    }
    case GridPlace::Site:
        ox = 1000.0 + 1000.0 * unit(random);
        oy = 1000.0 + 1000.0 * unit(random);
        break;
    case GridPlace::Utm:
        ox = 500000.0 + 10000.0 * unit(random);
        oy = 6000000.0 + 10000.0 * unit(random);
        break;
    }
    return RotatedGrid(columns, rows, spacing, angle, ox, oy);
}

// The seeded rotated grids of the tests below, by place: a modest sample (small grids, with sets
// that once failed), or with BV_FULL_SAMPLES=1 2,000, 1,000 and 2,000 grids of up to 200 x 200.
// Triangulates the points of each seed and checks the triangles; every faulty set is reported, and
// their number returned.
template <typename MakePoints>
int FaultySets(const char* name, const std::vector<unsigned>& seeds, MakePoints makePoints)
{
    int failed = 0;
    for (unsigned seed : seeds) {
        const std::set<CShapeVertex> points = makePoints(seed);
        CDelaunay delaunay;
        std::vector<CTrTriangle> triangles;
        const std::string fault = delaunay.Triangulate(points, triangles) ? TinFault(points, triangles) : "refused";
        if (!fault.empty()) {
            ++failed;
            ADD_FAILURE() << name << ", seed " << seed << " (" << points.size() << " points): " << fault;
        }
    }
    return failed;
}

struct GridRun {
    const char* name;
    GridPlace place;
    std::vector<unsigned> seeds;
    int maxSide;
};

std::vector<GridRun> RotatedGridRuns(bool all)
{
    struct Plan {
        const char* name;
        GridPlace place;
        unsigned fullCount;
        std::vector<unsigned> failedOnce;
    } plans[] = {
        {"around the origin", GridPlace::Origin, 2000, {}},
        {"local site grid", GridPlace::Site, 1000, {9, 13, 58}},
        {"UTM-sized", GridPlace::Utm, 2000, {}},
    };
    std::vector<GridRun> runs;
    for (const Plan& plan : plans) {
        GridRun run{plan.name, plan.place, std::vector<unsigned>(all ? plan.fullCount : 8), all ? 200 : 40};
        std::iota(run.seeds.begin(), run.seeds.end(), 1u);
        if (!all)
            run.seeds.insert(run.seeds.end(), plan.failedOnce.begin(), plan.failedOnce.end());
        runs.push_back(run);
    }
    return runs;
}

bool FullSamples()
{
    const char* full = std::getenv("BV_FULL_SAMPLES");
    return full && std::string(full) == "1";
}

#ifdef BV_HAVE_CGAL
// CGAL's Delaunay triangulation of the points (exact predicates), as triangles and as sorted index
// triples of the points in set order.
std::vector<CTrTriangle> CgalTriangles(const std::set<CShapeVertex>& points, std::set<Triple>& triples)
{
    using Vertex = CGAL::Triangulation_vertex_base_with_info_2<int, CgalKernel>;
    using Data = CGAL::Triangulation_data_structure_2<Vertex>;
    using Triangulation = CGAL::Delaunay_triangulation_2<CgalKernel, Data>;
    const std::vector<CShapeVertex> byIndex(points.begin(), points.end());
    std::vector<std::pair<CgalKernel::Point_2, int>> input;
    for (std::size_t i = 0; i < byIndex.size(); ++i)
        input.emplace_back(CgalKernel::Point_2(byIndex[i].x, byIndex[i].y), static_cast<int>(i));
    Triangulation triangulation;
    triangulation.insert(input.begin(), input.end());
    std::vector<CTrTriangle> triangles;
    for (auto f = triangulation.finite_faces_begin(); f != triangulation.finite_faces_end(); ++f) {
        Triple t{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
        triangles.emplace_back(byIndex[t[0]], byIndex[t[1]], byIndex[t[2]]);
        std::sort(t.begin(), t.end());
        triples.insert(t);
    }
    return triangles;
}

// Where our triangles are not CGAL's, the Delaunay triangulation must have had a choice: each
// triangle of ours that CGAL lacks has a neighbour whose far corner lies exactly on its circle.
// Empty when so, else the first triangle that differs without a reason.
std::string DifferenceFromCgal(const std::set<CShapeVertex>& points, const std::vector<CTrTriangle>& ours,
                               const std::set<Triple>& cgal)
{
    const std::vector<CShapeVertex> byIndex(points.begin(), points.end());
    const auto at = [&byIndex](int i) { return CgalKernel::Point_2(byIndex[i].x, byIndex[i].y); };
    std::map<TinPoint, int> index;
    for (std::size_t i = 0; i < byIndex.size(); ++i)
        index[{byIndex[i].x, byIndex[i].y}] = static_cast<int>(i);
    std::vector<Triple> corners;
    std::map<std::pair<int, int>, int> opposite;
    for (const CTrTriangle& t : ours) {
        Triple c{};
        for (int k = 0; k < 3; ++k)
            c[k] = index.at({t.corners[k].x, t.corners[k].y});
        for (int k = 0; k < 3; ++k)
            opposite[{c[k], c[(k + 1) % 3]}] = c[(k + 2) % 3];
        corners.push_back(c);
    }
    if (ours.size() != cgal.size())
        return std::to_string(ours.size()) + " triangles, CGAL " + std::to_string(cgal.size());
    for (const Triple& c : corners) {
        Triple key = c;
        std::sort(key.begin(), key.end());
        if (cgal.count(key))
            continue;
        bool choice = false;
        for (int k = 0; k < 3 && !choice; ++k) {
            const auto twin = opposite.find({c[(k + 1) % 3], c[k]});
            choice = twin != opposite.end() &&
                     CGAL::side_of_oriented_circle(at(c[0]), at(c[1]), at(c[2]), at(twin->second)) == CGAL::ON_ORIENTED_BOUNDARY;
        }
        if (!choice)
            return "triangle " + std::to_string(c[0]) + "-" + std::to_string(c[1]) + "-" + std::to_string(c[2]) +
                   " is not CGAL's and no neighbour shares its circle";
    }
    return {};
}
#endif

} // namespace

// Seeded point clouds in general position (uniform in a box, one of them wholly in negative
// coordinates, one clustered with a few far outliers) triangulate exactly as Qhull does, with
// 2n - h - 2 triangles for n points of which h are on the hull.
TEST(Tin, TriangleSetsEqualQhullDelaunayOnSeededRandomPoints)
{
    BV_REQUIRE_PEER("qdelaunay");
    BV_REQUIRE_PEER("qconvex");
    struct Case {
        unsigned seed;
        int count;
        double minX, maxX, minY, maxY;
        bool outliers;
    } cases[] = {
        {1, 4, 0, 10, 0, 10, false},
        {2, 12, 0, 100, 0, 100, false},
        {3, 200, 500000, 501000, 6000000, 6000500, false},
        {4, 1000, -3000, -1000, -900, -100, false},
        {5, 3000, 0, 1, 0, 1, true},
        {6, 20000, -50, 50, -50, 50, false},
    };
    for (const Case& c : cases) {
        std::mt19937_64 random(c.seed);
        std::uniform_real_distribution<double> ux(c.minX, c.maxX), uy(c.minY, c.maxY), uz(-30.0, 0.0);
        std::set<CShapeVertex> points;
        while (static_cast<int>(points.size()) < c.count) {
            double x = ux(random), y = uy(random);
            if (c.outliers && points.size() % 500 == 0) {
                x = x * 40.0 - 20.0;
                y = y * 40.0 - 20.0;
            }
            points.insert(CShapeVertex(x, y, uz(random)));
        }
        CDelaunay delaunay;
        std::vector<CTrTriangle> triangles;
        ASSERT_TRUE(delaunay.Triangulate(points, triangles)) << "seed " << c.seed;
        const QByteArray input = QhullInput(points);
        bool ok = false;
        const std::set<Triple> expected = QhullTriangles(input, ok);
        ASSERT_TRUE(ok) << "seed " << c.seed;
        const std::set<Triple> ours = OurTriangles(points, triangles);
        EXPECT_EQ(ours.size(), triangles.size()) << "seed " << c.seed << ": a triangle came twice";
        EXPECT_TRUE(ours == expected) << "seed " << c.seed << ": " << ours.size() << " triangles, Qhull "
                                      << expected.size();
        const int hull = QhullHullCount(input);
        EXPECT_EQ(static_cast<int>(triangles.size()), 2 * c.count - hull - 2) << "seed " << c.seed;
        // Every corner keeps its point's height.
        for (const CTrTriangle& t : triangles) {
            for (const CShapeVertex& v : t.corners) {
                const auto it = points.find(CShapeVertex(v.x, v.y));
                ASSERT_NE(it, points.end());
                EXPECT_EQ(v.z, it->z);
            }
        }
    }
}

// Degenerate input: nothing to triangulate is no error; two points or a line of points cannot be
// triangulated and say so in the "General" log, leaving the caller's triangles as they were.
TEST(Tin, DegenerateInputFailsWithNotTriangulation)
{
    struct Case {
        const char* name;
        std::vector<std::array<double, 2>> points;
        bool result;
    } cases[] = {
        {"empty", {}, true},
        {"one point", {{1, 1}}, false},
        {"two points", {{1, 1}, {2, 5}}, false},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-4, -4}, {10, 10}}, false},
        {"vertical line", {{5, 0}, {5, 1}, {5, 7}}, false},
    };
    for (const Case& c : cases) {
        bvtest::CLogCapture log;
        std::set<CShapeVertex> points;
        for (const auto& p : c.points)
            points.insert(CShapeVertex(p[0], p[1], 1.0));
        std::vector<CTrTriangle> triangles(1, CTrTriangle(CShapeVertex(0, 0), CShapeVertex(1, 0), CShapeVertex(0, 1)));
        CDelaunay delaunay;
        EXPECT_EQ(delaunay.Triangulate(points, triangles), c.result) << c.name;
        EXPECT_EQ(triangles.size(), 1u) << c.name << ": the caller's vector is only appended to";
        if (c.result)
            EXPECT_TRUE(log.Lines().empty()) << c.name;
        else
            EXPECT_EQ(log.Entries(), QStringList{QStringLiteral("1 General {Triangulate] Exception occured: not triangulation.")})
                << c.name;
    }
}

// The four corners of a square: two triangles over one diagonal. Points closer than the
// tolerance to one already taken are passed over, and the result is appended.
TEST(Tin, SquareAndNearDuplicates)
{
    std::set<CShapeVertex> points{CShapeVertex(0, 0, 1), CShapeVertex(10, 0, 2), CShapeVertex(10, 10, 3),
                                  CShapeVertex(0, 10, 4)};
    CDelaunay square;
    std::vector<CTrTriangle> triangles;
    ASSERT_TRUE(square.Triangulate(points, triangles));
    ASSERT_EQ(triangles.size(), 2u);
    double area = 0.0;
    for (const CTrTriangle& t : triangles) {
        const CShapeVertex* v = t.corners;
        area += std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y)) / 2.0;
    }
    EXPECT_DOUBLE_EQ(area, 100.0);

    // With the centre added the square falls into four triangles about it; a point 1e-17 from a
    // corner is another key of the set but the same point to the triangulation.
    const std::set<CShapeVertex> more{CShapeVertex(0, 0, 1), CShapeVertex(10, 0, 2), CShapeVertex(10, 10, 3),
                                      CShapeVertex(0, 10, 4), CShapeVertex(5, 5, 5), CShapeVertex(0, 1e-17, 6)};
    CDelaunay centred;
    ASSERT_TRUE(centred.Triangulate(more, triangles));
    ASSERT_EQ(triangles.size(), 2u + 4u) << "appended to the two of the square";
    for (std::size_t i = 2; i < triangles.size(); ++i) {
        int centre = 0;
        for (const CShapeVertex& v : triangles[i].corners) {
            EXPECT_NE(v.z, 6.0) << "the near duplicate was passed over";
            centre += v.x == 5.0 && v.y == 5.0;
        }
        EXPECT_EQ(centre, 1);
    }
}

// The triangles of many seeded sets pass the checker above: sets of up to 400 points of every
// kind, and sets along survey lines, among them six where a flipped hull edge once left the hull
// pointing at the wrong triangle (40,000 mixed and 3,000 survey-line sets with
// BV_FULL_SAMPLES=1, which prints the counts).
TEST(Tin, SeededSetsGiveValidDelaunayTriangulations)
{
    const char* full = std::getenv("BV_FULL_SAMPLES");
    const bool all = full && std::string(full) == "1";
    std::vector<unsigned> mixed(all ? 40000 : 500), survey(all ? 3000 : 5);
    std::iota(mixed.begin(), mixed.end(), 1u);
    std::iota(survey.begin(), survey.end(), 1u);
    if (!all) {
        mixed.insert(mixed.end(), {5142, 6270, 9342});
        survey.insert(survey.end(), {63, 206, 311});
    }
    struct Run {
        const char* name;
        int kind, maximum;
        const std::vector<unsigned>& seeds;
    } runs[] = {{"mixed sets", -1, 400, mixed}, {"survey lines", 3, 3000, survey}};
    for (const Run& run : runs) {
        const int failed =
            FaultySets(run.name, run.seeds, [&run](unsigned seed) { return SeededPoints(seed, run.kind, run.maximum); });
        if (all)
            std::printf("%s: %d of %zu sets fail\n", run.name, failed, run.seeds.size());
    }
}

// Regular grids turned by a random angle, where every cell's corners lie on one circle and every
// row on one line up to the rounding of the coordinates, pass the checker at every size of
// coordinate. With BV_FULL_SAMPLES=1 the counts are printed.
TEST(Tin, RotatedGridsGiveValidDelaunayTriangulations)
{
    const bool all = FullSamples();
    for (const GridRun& run : RotatedGridRuns(all)) {
        const int failed = FaultySets(run.name, run.seeds,
                                      [&run](unsigned seed) { return SeededRotatedGrid(seed, run.place, run.maxSide); });
        if (all)
            std::printf("rotated grids %s: %d of %zu sets fail\n", run.name, failed, run.seeds.size());
    }
}

// The same grids through CGAL's Delaunay triangulation with exact predicates: its triangles pass
// the same checker, and ours are CGAL's but where four or more points lie exactly on one circle
// and either diagonal is right.
TEST(Tin, RotatedGridsEqualCgalDelaunay)
{
#ifndef BV_HAVE_CGAL
    if (bvtest::PeersRequired())
        GTEST_FAIL() << "CGAL is missing (install libcgal-dev with scripts/install-deps.sh)";
    GTEST_SKIP() << "CGAL is missing";
#else
    const bool all = FullSamples();
    for (const GridRun& run : RotatedGridRuns(all)) {
        int oursFailed = 0, cgalFailed = 0;
        for (unsigned seed : run.seeds) {
            const std::set<CShapeVertex> points = SeededRotatedGrid(seed, run.place, run.maxSide);
            std::set<Triple> cgal;
            const std::vector<CTrTriangle> cgalTriangles = CgalTriangles(points, cgal);
            const std::string cgalFault = TinFault(points, cgalTriangles);
            CDelaunay delaunay;
            std::vector<CTrTriangle> triangles;
            std::string fault = delaunay.Triangulate(points, triangles) ? TinFault(points, triangles) : "refused";
            if (fault.empty())
                fault = DifferenceFromCgal(points, triangles, cgal);
            oursFailed += !fault.empty();
            cgalFailed += !cgalFault.empty();
            EXPECT_EQ(cgalFault, "") << run.name << ", seed " << seed << ": CGAL's triangles";
            EXPECT_EQ(fault, "") << run.name << ", seed " << seed << " (" << points.size() << " points)";
        }
        if (all)
            std::printf("rotated grids %s beside CGAL: %d of %zu sets fail, CGAL's %d\n", run.name, oursFailed,
                        run.seeds.size(), cgalFailed);
    }
#endif
}

TEST(TrTriangle, InterpolateContainsAndCircumcircle)
{
    const CTrTriangle t(CShapeVertex(0, 0, 10), CShapeVertex(4, 0, 14), CShapeVertex(0, 2, 12));
    // The plane z = 10 + x + y.
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {{1, 0.5, true}, {0, 0, true}, {2, 1, true}, {2, 0, true}, {3, 1, false}, {-0.1, 1, false}, {1, -1e-9, false}};
    for (const Case& c : cases) {
        EXPECT_NEAR(t.Interpolate(c.x, c.y), 10 + c.x + c.y, 1e-12) << c.x << " " << c.y;
        EXPECT_EQ(t.Contains(c.x, c.y), c.inside) << c.x << " " << c.y;
    }
    // A point on the edge two triangles share belongs to both, at the same height.
    const CTrTriangle other(CShapeVertex(4, 0, 14), CShapeVertex(4, 2, 3), CShapeVertex(0, 2, 12));
    EXPECT_TRUE(t.Contains(2, 1));
    EXPECT_TRUE(other.Contains(2, 1));
    EXPECT_NEAR(t.Interpolate(2, 1), other.Interpolate(2, 1), 1e-12);
    double minX, minY, maxX, maxY;
    t.GetBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(std::vector<double>({minX, minY, maxX, maxY}), std::vector<double>({0, 0, 4, 2}));

    // Horizontal edge 0-1, horizontal edge 1-2, and the general case: the centre of the circle
    // through the corners, which for a right angle at corner 0 is the hypotenuse's middle.
    struct Circle {
        CTrTriangle triangle;
        double cx, cy, r;
    } circles[] = {
        {t, 2, 1, std::sqrt(5.0)},
        {CTrTriangle(CShapeVertex(0, 2), CShapeVertex(4, 0), CShapeVertex(0, 0)), 2, 1, std::sqrt(5.0)},
        {CTrTriangle(CShapeVertex(1, 1), CShapeVertex(5, 3), CShapeVertex(-1, 5)), 2, 4, std::sqrt(10.0)},
        {CTrTriangle(CShapeVertex(0, 0), CShapeVertex(4, 1e-7), CShapeVertex(0, 2)), 2, 1, std::sqrt(5.0)},
    };
    for (Circle& c : circles) {
        EXPECT_NEAR(c.triangle.ComputeCircumcircle(), c.r, 1e-6);
        EXPECT_NEAR(c.triangle.circumcentre.x, c.cx, 1e-6);
        EXPECT_NEAR(c.triangle.circumcentre.y, c.cy, 1e-6);
        EXPECT_NEAR(c.triangle.radiusSquared, c.r * c.r, 1e-5);
    }
    CTrTriangle west(CShapeVertex(0, 0), CShapeVertex(2, 0), CShapeVertex(0, 2));
    CTrTriangle east(CShapeVertex(10, 0), CShapeVertex(12, 0), CShapeVertex(10, 2));
    west.ComputeCircumcircle();
    east.ComputeCircumcircle();
    EXPECT_TRUE(west.IsLess(east));
    EXPECT_FALSE(east.IsLess(west));
    west.Assign(east);
    EXPECT_EQ(west.corners[1].x, 12.0);
    EXPECT_EQ(west.circumcentre.x, 1.0) << "Assign copies the corners only";
}
