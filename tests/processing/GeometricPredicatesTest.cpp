// The orientation and in-circle signs where plain floating point gets them wrong: worked out by
// hand for a few points, and against CGAL's exact kernel predicates for families of points a few
// units in the last place off a line or a circle, at small and at UTM-sized coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "processing/GeometricPredicates.h"
#include "support/TestSupport.h"

#ifdef BV_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

constexpr double kUnit = 1.0 / 9007199254740992.0; // 2^-53, one unit in the last place of 0.5

} // namespace

// Signs known exactly: where the rounded evaluation gives 0 or the wrong sign, and exact
// degeneracies (points on y = x, a square's corners on one circle) that must give 0.
TEST(GeometricPredicates, SignsOfPointsJustOffALineOrACircle)
{
    struct Orientation {
        const char* name;
        double px, py, qx, qy, rx, ry;
        int sign;
    } orientations[] = {
        // p one unit in the last place right of the line y = x through q and r: rounding 11.5 - 2^-53
        // to 11.5 would make it collinear.
        {"just right of y = x", 0.5 + kUnit, 0.5, 12, 12, 24, 24, -1},
        {"just left of y = x", 0.5, 0.5 + kUnit, 12, 12, 24, 24, 1},
        {"on y = x", 0.1, 0.1, 0.7, 0.7, 1e6 / 3, 1e6 / 3, 0},
        {"turned round", 12, 12, 0.5 + kUnit, 0.5, 24, 24, 1},
        {"counter-clockwise", 0, 0, 1, 0, 0, 1, 1},
        {"at UTM size, on a line", 500000, 6000000, 500000.5, 6000001, 500001, 6000002, 0},
        {"at UTM size, just off it", 500000, 6000000, 500000.5, 6000001, 500001, 6000002 + 1.0 / 1073741824, 1},
    };
    for (const Orientation& c : orientations)
        EXPECT_EQ(OrientationSign(c.px, c.py, c.qx, c.qy, c.rx, c.ry), c.sign) << c.name;

    struct InCircle {
        const char* name;
        double ax, ay, bx, by, cx, cy, dx, dy;
        int sign;
    } circles[] = {
        {"square, counter-clockwise", 0, 0, 10, 0, 10, 10, 0, 10, 0},
        {"square, clockwise", 0, 0, 0, 10, 10, 10, 10, 0, 0},
        {"centre", 0, 0, 10, 0, 10, 10, 5, 5, 1},
        {"centre, clockwise", 0, 0, 0, 10, 10, 10, 5, 5, -1},
        {"far away", 0, 0, 10, 0, 10, 10, 50, 50, -1},
        // The fourth corner of a unit square at UTM size, moved in or out by a unit in the last place.
        {"UTM square, corner in", 500000, 6000000, 500001, 6000000, 500001, 6000001, 500000, 6000001 - 1.0 / 1073741824, 1},
        {"UTM square, corner out", 500000, 6000000, 500001, 6000000, 500001, 6000001, 500000, 6000001 + 1.0 / 1073741824, -1},
        {"UTM square", 500000, 6000000, 500001, 6000000, 500001, 6000001, 500000, 6000001, 0},
    };
    for (const InCircle& c : circles)
        EXPECT_EQ(InCircleSign(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy), c.sign) << c.name;
}

// Families of nearly degenerate points, each against CGAL's exact sign: a 64 x 64 patch of points
// spaced by units in the last place near a line, in every order of the three points; points on a
// line through large coordinates, rounded; and the cells of grids turned by random angles, whose
// corners lie on one circle but for rounding, at three sizes of coordinate.
TEST(GeometricPredicates, SignsEqualCgalExactSignsNearDegenerateInput)
{
#ifndef BV_HAVE_CGAL
    if (bvtest::PeersRequired())
        GTEST_FAIL() << "CGAL is missing (install libcgal-dev with scripts/install-deps.sh)";
    GTEST_SKIP() << "CGAL is missing";
#else
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using P = Kernel::Point_2;
    // Cases where the plain evaluation of the same determinant has the wrong sign.
    int orientationCases = 0, circleCases = 0, orientationWrong = 0, circleWrong = 0;
    const auto sign = [](double v) { return (v > 0) - (v < 0); };
    const auto orientation = [&](const P& p, const P& q, const P& r) {
        const int expected = static_cast<int>(CGAL::orientation(p, q, r));
        orientationWrong += sign((q.x() - p.x()) * (r.y() - q.y()) - (q.y() - p.y()) * (r.x() - q.x())) != expected;
        const P order[3][3] = {{p, q, r}, {q, r, p}, {r, q, p}};
        for (int k = 0; k < 3; ++k) {
            const P& a = order[k][0];
            const P& b = order[k][1];
            const P& c = order[k][2];
            ASSERT_EQ(OrientationSign(a.x(), a.y(), b.x(), b.y(), c.x(), c.y()), k == 2 ? -expected : expected)
                << std::hexfloat << a << " / " << b << " / " << c;
        }
        ++orientationCases;
    };
    const auto inCircle = [&](const P& a, const P& b, const P& c, const P& d) {
        const int expected = static_cast<int>(CGAL::side_of_oriented_circle(a, b, c, d));
        const double adx = a.x() - d.x(), ady = a.y() - d.y(), bdx = b.x() - d.x(), bdy = b.y() - d.y();
        const double cdx = c.x() - d.x(), cdy = c.y() - d.y();
        circleWrong += sign((adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                            (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady)) != expected;
        ASSERT_EQ(InCircleSign(a.x(), a.y(), b.x(), b.y(), c.x(), c.y(), d.x(), d.y()), expected)
            << std::hexfloat << a << " / " << b << " / " << c << " / " << d;
        ASSERT_EQ(InCircleSign(b.x(), b.y(), a.x(), a.y(), c.x(), c.y(), d.x(), d.y()), -expected);
        ++circleCases;
    };

    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            orientation(P(0.5 + i * kUnit, 0.5 + j * kUnit), P(12, 12), P(24, 24));

    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 3000; ++k) {
        const double scale = k % 3 == 0 ? 1.0 : k % 3 == 1 ? 1500.0 : 5000000.0;
        const P a(scale * unit(random), scale * unit(random));
        const P b(a.x() + 100 * unit(random) - 50, a.y() + 100 * unit(random) - 50);
        const double t = 4 * unit(random) - 2;
        orientation(a, b, P(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y())));
    }

    for (int k = 0; k < 1500; ++k) {
        const double scale = k % 3 == 0 ? 0.0 : k % 3 == 1 ? 1500.0 : 5000000.0;
        const double ox = scale + 100 * unit(random) - 50, oy = scale + 100 * unit(random) - 50;
        const double angle = 2 * M_PI * unit(random), spacing = 1 + 4 * unit(random);
        const double c = std::cos(angle) * spacing, s = std::sin(angle) * spacing;
        const auto node = [&](int u, int v) { return P(ox + u * c - v * s, oy + u * s + v * c); };
        inCircle(node(0, 0), node(1, 0), node(1, 1), node(0, 1));
        inCircle(node(0, 0), node(1, 1), node(0, 1), node(1, 0));
        inCircle(node(-1, 0), node(1, 0), node(0, 1), node(0, -1));
        orientation(node(0, 0), node(1, 1), node(2, 2));
        orientation(node(-3, 0), node(1, 0), node(7, 0));
    }
    // The families are hard: plain floating point gets many of them wrong.
    EXPECT_GT(orientationWrong, orientationCases / 10) << "of " << orientationCases;
    EXPECT_GT(circleWrong, circleCases / 10) << "of " << circleCases;
#endif
}
