// Ring and polygon geometry against shapely (GEOS): inside tests and outline distances. Shapely
// counts a point on the outline as not contained while the ring test counts it as inside, so those
// points are compared apart.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <random>

#include "CanvasTestSupport.h"
#include "support/TestSupport.h"
#include "canvas/ShapePolygon.h"

namespace {

// Reads every case in one run and answers with one list per case and one object per point, in
// input order, because the test pairs results with points by index. The outline flags use
// LinearRing, whose distance is zero only on the line itself, while Polygon.distance is zero
// throughout the interior.
const char* kScript = R"PY(
import json, sys
from shapely.geometry import Point, Polygon, LinearRing
data = json.load(sys.stdin)
out = []
for case in data:
    shell = case["shell"]; hole = case["hole"]
    outer = Polygon(shell)
    whole = Polygon(shell, [hole])
    ring = LinearRing(shell)
    hole_ring = LinearRing(hole)
    res = []
    for x, y in case["points"]:
        p = Point(x, y)
        res.append({
            "in_shell": outer.contains(p),
            "on_shell": ring.distance(p) == 0.0,
            "on_hole": hole_ring.distance(p) == 0.0,
            "in_whole": whole.contains(p),
            "shell_dist": outer.distance(p),
        })
    out.append(res)
json.dump(out, sys.stdout)
)PY";

// A star-shaped ring of even integer coordinates around (cx, cy): simple by construction, and
// the midpoints of its edges are exact.
std::vector<std::pair<double, double>> Star(std::mt19937& rng, double cx, double cy, double rmin, double rmax)
{
    // Vertices sit 30 degrees apart and move by at most 10, so neighbours stay at least 10 degrees
    // apart and their angular order holds.
    std::uniform_real_distribution<double> radius(rmin, rmax), jitter(-10, 10);
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k < 12; ++k) {
        const double a = (k * 30 + jitter(rng)) * M_PI / 180.0;
        const double r = radius(rng);
        // Halving, rounding and doubling gives an even integer: 301.3 becomes 2 * round(150.65) =
        // 302.
        pts.emplace_back(2 * std::round((cx + r * std::cos(a)) / 2), 2 * std::round((cy + r * std::sin(a)) / 2));
    }
    return pts;
}

QJsonArray ToJson(const std::vector<std::pair<double, double>>& pts)
{
    QJsonArray a;
    for (const auto& p : pts)
        a.append(QJsonArray{p.first, p.second});
    return a;
}

} // namespace

TEST(ShapelyPeerTest, RingInsideTestsAndDistances)
{
    BV_REQUIRE_SHAPELY();
    // The fixed seed makes a failure repeatable; adding or reordering draws changes every later
    // case.
    std::mt19937 rng(77);
    // Offsets reach 1200, past the largest shell radius of 1000, so points can land outside the
    // shell, in its body or in the hole.
    std::uniform_real_distribution<double> centre(-5e4, 5e4), offset(-1200, 1200);
    struct Case {
        std::vector<std::pair<double, double>> shell, hole, points;
        size_t onEdgeFrom; // points from here on lie on an outline
    };
    std::vector<Case> cases;
    QJsonArray input;
    for (int c = 0; c < 10; ++c) {
        const double cx = 2 * std::round(centre(rng) / 2), cy = 2 * std::round(centre(rng) / 2);
        Case k;
        k.shell = Star(rng, cx, cy, 300, 1000);
        // The hole cannot touch the shell: shell vertices are at most 50 degrees apart at radius
        // 300 or more, so an edge comes no nearer than about 300 * cos(25°) = 272, against at most
        // 250 for the hole.
        k.hole = Star(rng, cx, cy, 60, 250);
        for (int i = 0; i < 300; ++i)
            k.points.emplace_back(cx + offset(rng), cy + offset(rng));
        k.onEdgeFrom = k.points.size();
        for (const auto* ring : {&k.shell, &k.hole}) {
            for (size_t i = 0; i < ring->size(); ++i) {
                const auto& a = (*ring)[i];
                // The modulo closes the ring, pairing vertex 11 with vertex 0.
                const auto& b = (*ring)[(i + 1) % ring->size()];
                k.points.push_back(a);
                k.points.emplace_back((a.first + b.first) / 2, (a.second + b.second) / 2);
            }
        }
        // Must come before the move below, which empties the vectors of k.
        input.append(QJsonObject{{"shell", ToJson(k.shell)}, {"hole", ToJson(k.hole)}, {"points", ToJson(k.points)}});
        cases.push_back(std::move(k));
    }
    int code = -1;
    const QByteArray out = canvastest::RunShapely(QString::fromUtf8(kScript), QJsonDocument(input).toJson(), &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const QJsonArray results = QJsonDocument::fromJson(out).array();
    // Guards the indexing by case in the loop below.
    ASSERT_EQ(results.size(), static_cast<int>(cases.size()));

    int compared = 0, onEdge = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        CShapePolygonRing shell;
        for (const auto& p : k.shell)
            shell.AddPoint(p.first, p.second, 0);
        CShapePolygon polygon;
        // The polygon gets a copy because shell is a local that is also queried by itself below.
        polygon.AddRing(static_cast<CShapePolygonRing*>(shell.Clone()));
        auto* hole = new CShapePolygonRing();
        for (const auto& p : k.hole)
            hole->AddPoint(p.first, p.second, 0);
        polygon.AddRing(hole);
        const QJsonArray res = results[static_cast<int>(c)].toArray();
        for (size_t i = 0; i < k.points.size(); ++i) {
            const auto& p = k.points[i];
            const QJsonObject r = res[static_cast<int>(i)].toObject();
            SCOPED_TRACE(testing::Message() << "case " << c << " point " << i << " (" << p.first << ", " << p.second << ")");
            const bool onShell = r["on_shell"].toBool(), onHole = r["on_hole"].toBool();
            if (i >= k.onEdgeFrom) {
                ASSERT_TRUE(onShell || onHole);
                ++onEdge;
                // Points only on the hole's outline are counted but not compared further.
                if (onShell) {
                    EXPECT_TRUE(shell.IsPointInside(p.first, p.second));
                    EXPECT_EQ(shell.DistanceTo(p.first, p.second), 0.0);
                }
                continue;
            }
            if (onShell || onHole)
                continue;
            ++compared;
            EXPECT_EQ(shell.IsPointInside(p.first, p.second), r["in_shell"].toBool());
            EXPECT_EQ(polygon.HitTest(nullptr, p.first, p.second), r["in_whole"].toBool());
            EXPECT_NEAR(shell.DistanceTo(p.first, p.second), r["shell_dist"].toDouble(), 1e-9);
            // The expected distance ignores the hole, so a point inside the hole must give 0 here
            // although HitTest must reject it.
            EXPECT_NEAR(polygon.DistanceTo(p.first, p.second), r["shell_dist"].toDouble(), 1e-9);
        }
    }
    // 10 cases of 300 random points; one that fell on an outline would be skipped above and fail
    // this count.
    EXPECT_EQ(compared, 3000);
    // Each case adds a vertex and a midpoint for 12 edges of two rings: 2 * 12 * 2 = 48.
    EXPECT_EQ(onEdge, 10 * 48);
}
