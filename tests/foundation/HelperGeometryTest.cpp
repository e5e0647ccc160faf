#include "foundation/HelperGeometry.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kA = 6378137.0;

struct Vertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Pair {
    double lat1, lon1, lat2, lon2;
};

// Deterministic positions spread over the globe: a fixed linear congruential sequence, so every run
// checks the same pairs. Nearly antipodal pairs have tests of their own.
std::vector<Pair> GlobePairs()
{
    std::vector<Pair> pairs;
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;   // [0, 1)
    };
    while (pairs.size() < 64) {
        Pair p;
        p.lat1 = -89.0 + 178.0 * next();
        p.lon1 = -180.0 + 360.0 * next();
        // Mix long lines with short ones (survey scale: metres to a few kilometres).
        const double scale = pairs.size() % 4 == 3 ? 0.05 : 1.0;
        p.lat2 = std::clamp(p.lat1 + scale * (-170.0 + 340.0 * next()), -89.5, 89.5);
        p.lon2 = p.lon1 + scale * (-180.0 + 360.0 * next());
        if (p.lon2 > 180.0)
            p.lon2 -= 360.0;
        // Central angle on the sphere; skip within 10 degrees of the antipode.
        const double f1 = p.lat1 * kPi / 180.0, f2 = p.lat2 * kPi / 180.0;
        const double dl = (p.lon2 - p.lon1) * kPi / 180.0;
        const double c = std::sin(f1) * std::sin(f2) + std::cos(f1) * std::cos(f2) * std::cos(dl);
        if (std::acos(std::clamp(c, -1.0, 1.0)) > 170.0 * kPi / 180.0)
            continue;
        pairs.push_back(p);
    }
    // Lines along the equator and along a meridian, and the crossing of the date line.
    pairs.push_back({0.0, 0.0, 0.0, 1.0});
    pairs.push_back({0.0, -179.5, 0.0, 179.5});
    pairs.push_back({-60.0, 10.0, 60.0, 10.0});
    pairs.push_back({51.98, 4.37, 51.98001, 4.37002});
    pairs.push_back({89.9, 0.0, 89.9, 180.0});
    return pairs;
}

// Runs GeodSolve once over all the lines and returns one row of numbers per line.
std::vector<std::vector<double>> RunGeodSolve(const QStringList& args, const QByteArray& input)
{
    int exitCode = 0;
    const QByteArray output = bvtest::RunProgram(QStringLiteral("GeodSolve"), args, input, &exitCode);
    EXPECT_EQ(exitCode, 0);
    std::vector<std::vector<double>> rows;
    for (const QByteArray& line : output.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::vector<double> row;
        for (const QByteArray& field : line.simplified().split(' '))
            row.push_back(field.toDouble());
        rows.push_back(row);
    }
    return rows;
}

QByteArray Line(std::initializer_list<double> values)
{
    QByteArray line;
    for (double v : values) {
        if (!line.isEmpty())
            line += ' ';
        line += QByteArray::number(v, 'g', 17);
    }
    return line + '\n';
}

} // namespace

TEST(HelperGeometry, VincentyDistanceAgreesWithGeodSolve)
{
    BV_REQUIRE_PEER("GeodSolve");
    const std::vector<Pair> pairs = GlobePairs();
    QByteArray input;
    for (const Pair& p : pairs)
        input += Line({p.lat1, p.lon1, p.lat2, p.lon2});
    const auto rows = RunGeodSolve({QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("9")}, input);
    ASSERT_EQ(rows.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        ASSERT_EQ(rows[i].size(), 3u);
        const double expected = rows[i][2];
        EXPECT_NEAR(VincentyDistance(p.lat1, p.lon1, p.lat2, p.lon2), expected, 1e-4)
            << "pair " << i << ": " << p.lat1 << ' ' << p.lon1 << " -> " << p.lat2 << ' ' << p.lon2;
    }
}

TEST(HelperGeometry, VincentyDirectAgreesWithGeodSolve)
{
    BV_REQUIRE_PEER("GeodSolve");
    // Start points of the globe pairs, each with an azimuth and a length from the same sequence,
    // from a metre to about 19000 km.
    const std::vector<Pair> pairs = GlobePairs();
    struct Case {
        double lat, lon, azimuth, distance;
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const double azimuth = std::fmod(i * 47.3 + 3.1, 360.0);
        const double distance = std::pow(10.0, 0.0 + 7.27 * std::fmod(i * 0.618034, 1.0));
        cases.push_back({pairs[i].lat1, pairs[i].lon1, azimuth, distance});
    }
    cases.push_back({0.0, 0.0, 90.0, 111319.49079327357});
    cases.push_back({10.0, 170.0, 80.0, 3000000.0});   // runs over the date line
    cases.push_back({-45.0, 0.0, 180.0, 1000.0});

    QByteArray input;
    for (const Case& c : cases)
        input += Line({c.lat, c.lon, c.azimuth, c.distance});
    // -u keeps lon2 as lon1 plus the travelled difference, as VincentyDirect gives it.
    const auto rows = RunGeodSolve({QStringLiteral("-u"), QStringLiteral("-p"), QStringLiteral("9")}, input);
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(rows[i].size(), 3u);
        double lat2 = 0.0, lon2 = 0.0;
        ASSERT_EQ(VincentyDirect(c.lat, c.lon, c.azimuth, c.distance, lat2, lon2), 0);
        // Position difference in metres.
        const double north = (lat2 - rows[i][0]) * kPi / 180.0 * kA;
        const double east = (lon2 - rows[i][1]) * kPi / 180.0 * kA * std::cos(rows[i][0] * kPi / 180.0);
        EXPECT_LT(std::hypot(north, east), 1e-4)
            << "case " << i << ": " << c.lat << ' ' << c.lon << ' ' << c.azimuth << ' ' << c.distance;
    }
}

TEST(HelperGeometry, VincentyEdgeCases)
{
    // One degree along the equator is a * pi / 180.
    EXPECT_NEAR(VincentyDistance(0.0, 0.0, 0.0, 1.0), kA * kPi / 180.0, 1e-6);
    EXPECT_NEAR(VincentyDistance(0.0, 0.0, 0.0, 1.0), 111319.49, 0.01);
    EXPECT_EQ(VincentyDistance(52.0, 4.0, 52.0, 4.0), 0.0);

    // A distance of 0 gives back the start point exactly, longitude not wrapped.
    double lat2 = 1.0, lon2 = 1.0;
    EXPECT_EQ(VincentyDirect(52.123456789, 540.5, 33.0, 0.0, lat2, lon2), 0);
    EXPECT_EQ(lat2, 52.123456789);
    EXPECT_EQ(lon2, 540.5);

    // Out and back: the end point lies at the given distance.
    ASSERT_EQ(VincentyDirect(52.0, 4.0, 123.4, 25000.0, lat2, lon2), 0);
    EXPECT_NEAR(VincentyDistance(52.0, 4.0, lat2, lon2), 25000.0, 1e-3);

    // East over the date line: the longitude is not wrapped.
    ASSERT_EQ(VincentyDirect(0.0, 179.9, 90.0, 50000.0, lat2, lon2), 0);
    EXPECT_GT(lon2, 180.0);
}

TEST(HelperGeometry, VincentyEndsOnInputThatCannotSettle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double lat, lon, azimuth, distance;
    } bad[] = {
        {nan, 4.0, 45.0, 1000.0},
        {52.0, 4.0, nan, 1000.0},
        {52.0, 4.0, 45.0, nan},
        {52.0, 4.0, 45.0, inf},
        // A longitude that is not a number never enters the iteration, yet it cannot be served.
        {52.0, nan, 45.0, 1000.0},
        {52.0, inf, 45.0, 1000.0},
        {-inf, 4.0, 45.0, 1000.0},
        {52.0, 4.0, inf, 1000.0},
        // Thousands of turns round the earth: beyond what the arc's resolution serves.
        {52.0, 4.0, 45.0, 1e11},
        {52.0, 4.0, 45.0, -1e11},
        {52.0, 4.0, 45.0, 1e300},
    };
    for (const auto& b : bad) {
        double lat2 = 7.0, lon2 = 7.0;
        EXPECT_EQ(VincentyDirect(b.lat, b.lon, b.azimuth, b.distance, lat2, lon2), -1);
        // The start point comes back, not a half-computed one.
        EXPECT_TRUE(lat2 == b.lat || (std::isnan(lat2) && std::isnan(b.lat)));
        EXPECT_TRUE(lon2 == b.lon || (std::isnan(lon2) && std::isnan(b.lon)));
    }

    EXPECT_TRUE(std::isnan(VincentyDistance(nan, 0.0, 1.0, 1.0)));
}

TEST(HelperGeometry, VincentyDirectServesManyTurnsAlongAMeridian)
{
    // A meridian closes: ten times its length (four times the quarter meridian of WGS 84,
    // 10001965.7293 m) from the equator northwards comes back to the start.
    const double meridian = 4.0 * 10001965.729312733;
    double lat2 = 7.0, lon2 = 7.0;
    ASSERT_EQ(VincentyDirect(0.0, 4.0, 0.0, 10.0 * meridian, lat2, lon2), 0);
    EXPECT_NEAR(lat2, 0.0, 1e-8);
    EXPECT_NEAR(std::remainder(lon2 - 4.0, 360.0), 0.0, 1e-8);
    // A quarter further ends at the pole.
    ASSERT_EQ(VincentyDirect(0.0, 4.0, 0.0, 10.25 * meridian, lat2, lon2), 0);
    EXPECT_NEAR(lat2, 90.0, 1e-8);
}

TEST(HelperGeometry, VincentyDistanceNearTheAntipode)
{
    BV_REQUIRE_PEER("GeodSolve");
    // Around the antipode the inverse iteration may not settle; the distance is then solved another
    // way and is as right as everywhere else, never NaN and never the last swing's value (which can
    // be 100 km off). Pairs on the equator, on meridians and exactly antipodal included.
    std::vector<Pair> pairs;
    for (double lat1 : {0.0, 0.5, 10.0, 30.0, 60.0, 85.0, -45.0})
        for (double dlat = -1.0; dlat <= 1.0; dlat += 0.25)
            for (double dlon = -1.5; dlon <= 0.0; dlon += 0.25)
                pairs.push_back({lat1, 0.0, -lat1 + dlat, 180.0 + dlon});
    pairs.push_back({0.0, 0.0, 0.0, 179.7});
    pairs.push_back({0.0, 0.0, 0.5, 179.7});
    pairs.push_back({0.0, 0.0, -0.0001, 179.9999});
    pairs.push_back({40.0, 20.0, -40.0, -160.0});
    pairs.push_back({90.0, 0.0, -90.0, 0.0});
    QByteArray input;
    for (const Pair& p : pairs)
        input += Line({p.lat1, p.lon1, p.lat2, p.lon2});
    const auto rows = RunGeodSolve({QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("9")}, input);
    ASSERT_EQ(rows.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        const double d = VincentyDistance(p.lat1, p.lon1, p.lat2, p.lon2);
        EXPECT_NEAR(d, rows[i][2], 1e-4) << p.lat1 << ' ' << p.lon1 << " -> " << p.lat2 << ' ' << p.lon2;
    }
}

// 100,000 pairs of positions drawn uniformly over the globe (a fixed sequence): every distance is
// a number and agrees with GeodSolve, those near the antipode included.
TEST(HelperGeometry, VincentyDistanceOfRandomPairsAgreesWithGeodSolve)
{
    BV_REQUIRE_PEER("GeodSolve");
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;   // [0, 1)
    };
    std::vector<Pair> pairs(100000);
    QByteArray input;
    input.reserve(8 * 1024 * 1024);
    for (Pair& p : pairs) {
        p.lat1 = std::asin(2.0 * next() - 1.0) * 180.0 / kPi;
        p.lon1 = -180.0 + 360.0 * next();
        p.lat2 = std::asin(2.0 * next() - 1.0) * 180.0 / kPi;
        p.lon2 = -180.0 + 360.0 * next();
        input += Line({p.lat1, p.lon1, p.lat2, p.lon2});
    }
    const auto rows = RunGeodSolve({QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("9")}, input);
    ASSERT_EQ(rows.size(), pairs.size());
    int wrong = 0;
    double worst = 0.0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        const double d = VincentyDistance(p.lat1, p.lon1, p.lat2, p.lon2);
        const double error = std::fabs(d - rows[i][2]);
        if (!(error <= 1e-4) && ++wrong <= 10)
            ADD_FAILURE() << p.lat1 << ' ' << p.lon1 << " -> " << p.lat2 << ' ' << p.lon2 << ": " << d << " m, "
                          << "GeodSolve " << rows[i][2] << " m";
        if (std::isfinite(error))
            worst = std::max(worst, error);
    }
    EXPECT_EQ(wrong, 0);
    RecordProperty("worst_difference_m", std::to_string(worst));
}

TEST(HelperGeometry, GreatCircleBearingAgreesWithGeodSolveOnTheSphere)
{
    BV_REQUIRE_PEER("GeodSolve");
    const std::vector<Pair> pairs = GlobePairs();
    QByteArray input;
    for (const Pair& p : pairs)
        input += Line({p.lat1, p.lon1, p.lat2, p.lon2});
    const auto rows = RunGeodSolve({QStringLiteral("-i"), QStringLiteral("-e"), QStringLiteral("6378137"),
                                    QStringLiteral("0"), QStringLiteral("-p"), QStringLiteral("9")},
                                   input);
    ASSERT_EQ(rows.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        double expected = rows[i][0];
        if (expected < 0.0)
            expected += 360.0;
        const double bearing = GreatCircleBearing(p.lat1, p.lon1, p.lat2, p.lon2);
        EXPECT_GE(bearing, 0.0);
        EXPECT_LT(bearing, 360.0);
        // Compare as directions, so that 359.9999999 and 0 agree.
        const double diff = std::fabs(std::remainder(bearing - expected, 360.0));
        EXPECT_LT(diff, 1e-8) << "pair " << i;
    }
}

TEST(HelperGeometry, BearingsAndOffsets)
{
    EXPECT_NEAR(GreatCircleBearing(0.0, 10.0, 0.0, 9.0), 270.0, 1e-9);   // due west, not -90
    EXPECT_NEAR(GreatCircleBearing(10.0, 5.0, 9.0, 5.0), 180.0, 1e-9);
    EXPECT_NEAR(GreatCircleBearing(10.0, 5.0, 11.0, 5.0), 0.0, 1e-9);

    // GeodesicOffset: the ellipsoidal distance split along the course, signs by quadrant.
    const struct {
        double lat1, lon1, lat2, lon2;
        int eastSign, northSign;
    } offsets[] = {
        {0.0, 0.0, 0.0, 1.0, 1, 0},
        {0.0, 1.0, 0.0, 0.0, -1, 0},
        {52.0, 4.0, 52.01, 4.0, 0, 1},
        {52.0, 4.0, 51.99, 3.99, -1, -1},
        {-33.0, 151.0, -32.9, 151.2, 1, 1},
    };
    for (const auto& o : offsets) {
        double east = 0.0, north = 0.0;
        GeodesicOffset(o.lat1, o.lon1, o.lat2, o.lon2, east, north);
        const double d = VincentyDistance(o.lat1, o.lon1, o.lat2, o.lon2);
        EXPECT_NEAR(std::hypot(east, north), d, 1e-6);
        if (o.eastSign == 0)
            EXPECT_NEAR(east, 0.0, 1e-6 * d);
        else
            EXPECT_EQ(east > 0.0 ? 1 : -1, o.eastSign);
        if (o.northSign == 0)
            EXPECT_NEAR(north, 0.0, 1e-6 * d);
        else
            EXPECT_EQ(north > 0.0 ? 1 : -1, o.northSign);
    }
}

namespace {

// Stand-ins for a survey section and the geodesy service, as CrossTrackDistance reads them.
struct FakeSection {
    std::vector<Vertex> vertices;
    size_t cursor = 0;
    const Vertex* GetFirstVertex()
    {
        cursor = 1;
        return vertices.empty() ? nullptr : &vertices[0];
    }
    const Vertex* GetNextVertex() { return cursor < vertices.size() ? &vertices[cursor++] : nullptr; }
};

// A geographic map system: northing is latitude, easting longitude.
struct FakeGeo {
    bool fail = false;
    int MapToWGS84(double a, double b, double& lat, double& lon)
    {
        if (fail)
            return -1;
        lat = a;
        lon = b;
        return 0;
    }
};

} // namespace

TEST(HelperGeometry, CrossTrackDistance)
{
    // A line due north along the meridian 0: positions east of it lie to the right (positive).
    const double right = CrossTrackDistance(0.0, 0.0, 1.0, 0.0, 0.5, 0.01);
    const double left = CrossTrackDistance(0.0, 0.0, 1.0, 0.0, 0.5, -0.01);
    EXPECT_GT(right, 0.0);
    EXPECT_NEAR(left, -right, 1e-6);
    // About 0.01 degree of arc of the equator (the ellipsoidal d13 on a sphere makes it differ by 1 %).
    EXPECT_NEAR(right, 0.01 * kPi / 180.0 * kA, 0.01 * right);
    // On the line and behind its start.
    EXPECT_NEAR(CrossTrackDistance(0.0, 0.0, 1.0, 0.0, 0.7, 0.0), 0.0, 1e-6);
    EXPECT_NEAR(CrossTrackDistance(0.0, 0.0, 1.0, 0.0, -0.3, 0.0), 0.0, 1e-6);
    // A line due east: a position to the south is on the right.
    EXPECT_GT(CrossTrackDistance(10.0, 0.0, 10.0, 1.0, 9.99, 0.5), 0.0);

    FakeSection section;
    FakeGeo geo;
    EXPECT_EQ(CrossTrackDistance(static_cast<FakeSection*>(nullptr), 0.5, 0.01, &geo), 0.0);
    EXPECT_EQ(CrossTrackDistance(&section, 0.5, 0.01, static_cast<FakeGeo*>(nullptr)), 0.0);
    EXPECT_EQ(CrossTrackDistance(&section, 0.5, 0.01, &geo), 0.0);   // no vertices
    section.vertices.push_back({0.0, 0.0, 0.0});
    EXPECT_EQ(CrossTrackDistance(&section, 0.5, 0.01, &geo), 0.0);   // one vertex
    section.vertices.push_back({0.0, 1.0, 0.0});                     // x = easting, y = northing
    section.vertices.push_back({5.0, 5.0, 0.0});                     // a third vertex is not used
    EXPECT_DOUBLE_EQ(CrossTrackDistance(&section, 0.5, 0.01, &geo), right);
    geo.fail = true;
    EXPECT_EQ(CrossTrackDistance(&section, 0.5, 0.01, &geo), 0.0);
}

TEST(HelperGeometry, BearingDifference)
{
    const struct {
        double a, b, expected;
    } cases[] = {
        {10.0, 10.0, 360.0}, {350.0, 10.0, 20.0}, {10.0, 350.0, 20.0}, {0.0, 180.0, 180.0},
        {90.0, 45.0, 45.0},  {0.0, 360.0, 0.0},   {270.0, 89.0, 179.0}, {270.0, 91.0, 179.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(BearingDifference(c.a, c.b), c.expected) << c.a << ' ' << c.b;
}

TEST(HelperGeometry, ApplyHeadingOffset)
{
    const struct {
        double starboard, ahead, heading, dx, dy;
    } cases[] = {
        {0.0, 2000.0, 90.0, 2000.0, 0.0},   // ahead on an eastward heading
        {0.0, 10.0, 0.0, 0.0, 10.0},
        {0.0, 10.0, 180.0, 0.0, -10.0},
        {5.0, 0.0, 0.0, 5.0, 0.0},          // starboard on a northward heading is east
        {5.0, 0.0, 90.0, 0.0, -5.0},        // and on an eastward heading south
        {-3.0, 4.0, 270.0, -4.0, -3.0},
        {0.0, 0.0, 33.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        double x = 1000.0, y = 5000.0;
        ApplyHeadingOffset(x, y, c.starboard, c.ahead, c.heading);
        EXPECT_NEAR(x, 1000.0 + c.dx, 1e-9) << c.starboard << ' ' << c.ahead << ' ' << c.heading;
        EXPECT_NEAR(y, 5000.0 + c.dy, 1e-9) << c.starboard << ' ' << c.ahead << ' ' << c.heading;
    }
    // The general rule for an arbitrary heading.
    double x = 0.0, y = 0.0;
    const double h = 37.0 * kPi / 180.0;
    ApplyHeadingOffset(x, y, 2.5, -7.0, 37.0);
    EXPECT_NEAR(x, 2.5 * std::cos(h) - 7.0 * std::sin(h), 1e-12);
    EXPECT_NEAR(y, -7.0 * std::cos(h) - 2.5 * std::sin(h), 1e-12);
}

TEST(HelperGeometry, PlaneDistancesAndLists)
{
    EXPECT_DOUBLE_EQ(PlanarDistance(1.0, 2.0, 4.0, 6.0), 5.0);
    EXPECT_DOUBLE_EQ(PlanarDistance(-1.0, -2.0, -1.0, -2.0), 0.0);

    const std::vector<Vertex> square = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}};
    EXPECT_DOUBLE_EQ(PolygonAreaFromDeltas(square), 100.0);
    EXPECT_DOUBLE_EQ(SumSegmentLengths(square), 40.0);
    // Walked the other way round the area is the same.
    const std::vector<Vertex> clockwise = {{0, 10, 0}, {10, 0, 0}, {0, -10, 0}, {-10, 0, 0}};
    EXPECT_DOUBLE_EQ(PolygonAreaFromDeltas(clockwise), 100.0);
    // An open walk is closed back to the origin: a right triangle of legs 3 and 4.
    const std::vector<Vertex> open = {{3, 0, 0}, {0, 4, 0}};
    EXPECT_DOUBLE_EQ(PolygonAreaFromDeltas(open), 6.0);
    EXPECT_DOUBLE_EQ(SumSegmentLengths(open), 7.0);
    const std::vector<Vertex> empty;
    EXPECT_EQ(PolygonAreaFromDeltas(empty), 0.0);
    EXPECT_EQ(SumSegmentLengths(empty), 0.0);

    // Lists of vertex pointers, as the project layer holds them; a null entry is no step.
    Vertex a{3, 4, 0}, b{-3, 0, 0};
    const std::vector<Vertex*> pointers = {&a, nullptr, &b};
    EXPECT_DOUBLE_EQ(SumSegmentLengths(pointers), 8.0);
    EXPECT_DOUBLE_EQ(PolygonAreaFromDeltas(pointers), 6.0);
}

TEST(HelperGeometry, PointToSegmentDistance)
{
    const struct {
        double ax, ay, bx, by, px, py;
        int result;
        double distance;
    } cases[] = {
        {0, 0, 10, 0, 5, 3, 1, 3.0},      // beside the middle: perpendicular
        {0, 0, 10, 0, 5, -4, 1, 4.0},
        {0, 0, 10, 0, 0, 2, 1, 2.0},      // foot exactly on a
        {0, 0, 10, 0, 10, 2, 1, 2.0},     // foot exactly on b
        {0, 0, 10, 0, 13, 4, 1, 5.0},     // beyond b: distance to b
        {0, 0, 10, 0, -1, 1, 0, 0.0},     // before a: no result
        {2, 2, 2, 2, 5, 5, 0, 0.0},       // zero-length segment
        {0, 0, 0, 10, 3, 5, 1, 3.0},
        {500000, 6000000, 500010, 6000010, 500010, 6000000, 1, std::sqrt(50.0)},
    };
    for (const auto& c : cases) {
        double distance = -1.0;
        EXPECT_EQ(PointToSegmentDistance(c.ax, c.ay, c.bx, c.by, c.px, c.py, distance), c.result)
            << c.px << ' ' << c.py;
        if (c.result)
            EXPECT_NEAR(distance, c.distance, 1e-9);
        else
            EXPECT_EQ(distance, -1.0);   // nothing written
    }
    // The vertex form, by value and by pointer.
    Vertex a{0, 0, 0}, b{10, 0, 0}, p{13, 4, 0};
    double distance = 0.0;
    EXPECT_EQ(PointToSegmentDistance(a, b, p, distance), 1);
    EXPECT_DOUBLE_EQ(distance, 5.0);
    EXPECT_EQ(PointToSegmentDistance(&a, &b, &p, distance), 1);
    const Vertex* constP = &p;
    EXPECT_EQ(PointToSegmentDistance(&a, &b, constP, distance), 1);
    EXPECT_EQ(PointToSegmentDistance(&a, static_cast<Vertex*>(nullptr), &p, distance), 0);
}

TEST(HelperGeometry, IntersectSegments)
{
    const struct {
        double x1, y1, x2, y2, x3, y3, x4, y4;
        int result;
        double x, y;
    } cases[] = {
        {0, 0, 10, 10, 0, 10, 10, 0, 1, 5, 5},          // an X
        {0, 0, 10, 0, 10, 0, 10, 10, 0, 0, 0},          // end of the first is the start of the second
        {10, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0},          // start of the first is the end of the second
        {0, 0, 10, 0, 0, 5, 10, 5, 0, 0, 0},            // parallel
        {0, 0, 10, 0, 2, 0, 20, 0, 0, 0, 0},            // collinear overlapping
        {0, 0, 4, 0, 6, -1, 6, 1, 0, 6, 0},             // lines cross beyond the first segment
        {0, 0, 10, 0, 5, 1, 5, 3, 0, 5, 0},             // beyond the second segment
        {0, 0, 10, 0, 5, -5, 5, 0, 1, 5, 0},            // touching at an end of the second
        {2, 2, 2, 2, 0, 0, 5, 5, 0, 0, 0},              // zero-length segment
        {500000, 6000000, 500100, 6000100, 500000, 6000100, 500100, 6000000, 1, 500050, 6000050},
    };
    for (const auto& c : cases) {
        double x = -1.0, y = -1.0;
        EXPECT_EQ(IntersectSegments(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y), c.result)
            << c.x1 << ',' << c.y1 << ' ' << c.x2 << ',' << c.y2 << " / " << c.x3 << ',' << c.y3 << ' ' << c.x4
            << ',' << c.y4;
        EXPECT_EQ(SegmentsIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.result);
        if (c.result) {
            EXPECT_NEAR(x, c.x, 1e-9);
            EXPECT_NEAR(y, c.y, 1e-9);
        }
    }
    // Lines that meet outside the segments still report where they meet.
    double x = 0.0, y = 0.0;
    EXPECT_EQ(IntersectSegments(0, 0, 4, 0, 6, -1, 6, 1, x, y), 0);
    EXPECT_DOUBLE_EQ(x, 6.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
}

TEST(HelperGeometry, InterpolateByTimeAndAngle)
{
    const struct {
        double t, t1, v1, t2, v2, expected;
    } values[] = {
        {5, 0, 10, 10, 20, 15},      // halfway
        {2, 0, 10, 10, 20, 12},      // linear between
        {0, 0, 10, 10, 20, 10},      // at t1
        {10, 0, 10, 10, 20, 20},     // at t2
        {5, 5, 10, 5, 20, 10},       // equal times
        {7, 0, 3, 10, 3, 3},         // equal values
        {15, 0, 10, 10, 20, 17.5},   // past t2: a weighted mean, never beyond the values
        {-10, 0, 10, 10, 20, 13.3333333333333333},
    };
    for (const auto& v : values)
        EXPECT_NEAR(InterpolateByTime(v.t, v.t1, v.v1, v.t2, v.v2), v.expected, 1e-9) << v.t;
    // Times a hair apart still interpolate instead of collapsing to NaN.
    EXPECT_NEAR(InterpolateByTime(1e-320, 0.0, 10.0, 1.0, 20.0), 10.0, 1e-9);

    const struct {
        double t, t1, a1, t2, a2, expected;
    } angles[] = {
        {5, 0, 350, 10, 10, 0},      // across north, not 180
        {5, 0, 10, 10, 350, 0},
        {7.5, 0, 350, 10, 10, 5},
        {2.5, 0, 350, 10, 10, 355},
        {5, 0, 100, 10, 200, 150},   // no crossing
        {5, 0, 80, 10, 280, 0},      // 80 is raised to 440: the way through north
        {5, 0, 300, 10, 300, 300},
        {0, 0, 340, 10, 20, 340},
    };
    for (const auto& a : angles)
        EXPECT_NEAR(InterpolateAngle(a.t, a.t1, a.a1, a.t2, a.a2), a.expected, 1e-9)
            << a.a1 << ' ' << a.a2 << ' ' << a.t;
}

TEST(HelperGeometry, SelectGridIntervalDegrees)
{
    const struct {
        double x, expected;
    } cases[] = {
        {100.0, 30.0},         {30.0, 30.0},          {29.9, 20.0},         {3.0, 2.0},
        {0.4, 0.25},           {0.5, 0.5},            {0.2, 1.0 / 6.0},     {0.1, 1.0 / 12.0},
        {1.0 / 60.0, 1.0 / 60.0}, {0.0003, 1.0 / 3600.0}, {0.0001, 1.0 / 36000.0},
        {1.0 / 36000.0, 1.0 / 36000.0}, {0.00002, 0.0}, {0.0, 0.0}, {-5.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SelectGridIntervalDegrees(c.x), c.expected) << c.x;
}
