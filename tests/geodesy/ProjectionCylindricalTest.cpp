// Behaviour of the cylindrical, pseudo-cylindrical and world projections that the peer comparison
// cannot show: values at the poles and on the switch lines worked out by hand, points outside the
// outline, and that bad points end as non-numbers instead of hanging or giving a plausible value.
#include "geodesy/ProjectionGoode.h"
#include "geodesy/Projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double kA = 6378137.0;
constexpr double kFE = 1000.0, kFN = 2000.0;

// Every code of the family.
const int kCodes[] = {260, 271, 272, 273, 274, 275, 276, 281, 282, 283, 285, 290, 291, 300, 310, 330,
                      340, 350, 360, 370, 381, 410, 420, 440, 450, 461, 462, 463, 464, 465, 466};

bool HasInverse(int code)
{
    return code != 282 && code != 283 && code != 285;
}

CCoordSys Record(int code, double lon0 = 10.0, double parallel = 0.0)
{
    CCoordSys r;   // WGS84 ellipsoid
    r.projectionMethod = code;
    r.gridId = 1;
    r.longitudeOrigin = lon0;
    r.parallelNorth = parallel;
    r.falseEasting = kFE;
    r.falseNorthing = kFN;
    return r;
}

std::unique_ptr<CProjection> Create(const CCoordSys& r)
{
    return std::unique_ptr<CProjection>(CProjections::CreateProjection(r));
}

void Forward(CProjection& p, double latDeg, double lonDeg)
{
    p.latitude = DegToRad(latDeg);
    p.longitude = DegToRad(lonDeg);
    p.Forward();
}

// Grid positions worked out by hand from the projections' definitions (Delta lambda = 90 degrees
// east of the central meridian 10; a = WGS84's semi-major axis).
TEST(WorldProjections, PolesAndSpecialLinesAsWorkedOutByHand)
{
    const double dl = M_PI / 2;
    const struct {
        const char* what;
        int code;
        double parallel, lat, lon;
        double x, y;   // without the false origin, in radii
    } table[] = {
        // The Newton loops meet the poles, where their derivative vanishes: exact pole values.
        {"Mollweide north pole", 260, 0, 90, 100, 0.0, std::sqrt(2.0)},
        {"Eckert IV pole line", 274, 0, 90, 100, 0.4222382003157712 * dl, 1.3265004281770023},
        {"Eckert IV south pole line", 274, 0, -90, 100, 0.4222382003157712 * dl, -1.3265004281770023},
        {"Eckert VI pole line", 276, 0, 90, 100, dl / 2.267508027238226, M_PI / 2.267508027238226},
        {"Winkel II pole", 282, 40, 90, 100, dl / 2 * std::cos(DegToRad(40)), M_PI / 4 * 2},
        // Robinson's pole uses the last node; southern latitudes give negative northings.
        {"Robinson pole", 340, 0, 90, 100, 0.8487 * 0.5322 * dl, 1.3523},
        {"Robinson south", 340, 0, -90, 100, 0.8487 * 0.5322 * dl, -1.3523},
        {"Eckert II south pole", 272, 0, -90, 100, 0.46065886596178063 * dl, -1.4472025091165353},
        // Winkel tripel without a standard parallel takes cos phi1 = 2/pi; the origin is the false origin.
        {"Winkel tripel equator", 283, 0, 0, 100, (dl + dl * 2 / M_PI) / 2, 0.0},
        {"Winkel tripel origin", 283, 0, 0, 10, 0.0, 0.0},
        {"Aitoff origin", 285, 0, 0, 10, 0.0, 0.0},
        // Goode: the sinusoidal up to 40 deg 44', Mollweide shifted by 0.0528 beyond.
        {"Goode at the switch", 450, 0, RadToDeg(CProjectionGoode::kLatitudeLimit), 10, 0.0,
         CProjectionGoode::kLatitudeLimit},
        {"Goode Mollweide pole", 450, 0, 90, 100, 0.0, std::sqrt(2.0) - 0.0528},
        {"Goode Mollweide south pole", 450, 0, -90, 100, 0.0, -std::sqrt(2.0) + 0.0528},
        // Loximuthal on its standard parallel, and at the pole where the loxodromes meet.
        {"Loximuthal standard parallel", 360, 30, 30, 100, dl * std::cos(DegToRad(30)), 0.0},
        {"Loximuthal pole", 360, 30, 90, 100, 0.0, DegToRad(60)},
        // Van der Grinten: the pole on the central meridian's line, the equator straight.
        {"van der Grinten pole", 381, 0, 90, 100, 0.0, M_PI},
        {"van der Grinten equator", 381, 0, 0, 100, dl, 0.0},
    };
    for (const auto& t : table) {
        auto p = Create(Record(t.code, 10.0, t.parallel));
        Forward(*p, t.lat, t.lon);
        EXPECT_NEAR(p->x, kFE + kA * t.x, 1e-6) << t.what;
        EXPECT_NEAR(p->y, kFN + kA * t.y, 1e-6) << t.what;
    }
}

// Past the switch latitude Goode's projection is Mollweide's shifted by 0.0528 radii (the rounded
// constants leave a step of about 20 m there), and its inverse chooses the part by the northing.
TEST(WorldProjections, GoodeSwitchesToMollweidePastTheLimit)
{
    auto p = Create(Record(450));
    auto moll = Create(Record(260));
    for (const double side : {1.0, -1.0}) {
        const double lim = side * CProjectionGoode::kLatitudeLimit;
        p->latitude = moll->latitude = lim + side * 1e-9;
        p->longitude = moll->longitude = DegToRad(70);
        p->Forward();
        moll->Forward();
        EXPECT_EQ(p->x, moll->x) << side;
        EXPECT_NEAR(p->y, moll->y - side * 0.0528 * kA, 1e-8) << side;
        for (const double dlat : {-1e-6, 1e-6}) {
            p->latitude = lim + dlat;
            p->longitude = DegToRad(70);
            p->Forward();
            p->Inverse();
            EXPECT_NEAR(p->latitude, lim + dlat, 1e-12) << side << " " << dlat;
            EXPECT_NEAR(p->longitude, DegToRad(70), 1e-12) << side << " " << dlat;
        }
    }
}

// Grid positions outside a projection's outline.
TEST(WorldProjections, PointsOutsideTheOutline)
{
    // Wagner IV and V keep the latitude theta when the longitude leaves the outline.
    for (const int code : {464, 465}) {
        auto p = Create(Record(code, 0.0));
        Forward(*p, 30, 179);
        const double yEdge = p->y;
        p->x = kFE + 3.0 * (p->x - kFE);   // three times as far out as the 179th meridian
        p->y = yEdge;
        p->Inverse();
        ASSERT_TRUE(std::isfinite(p->latitude)) << code;
        EXPECT_GT(std::fabs(RadToDeg(p->longitude)), 180.0) << code;
        // theta from the northing: the Wagner IV and V northing is Cy a sin(theta).
        p->x = kFE + 1.0;
        p->Inverse();
        const double inside = p->latitude;   // near the central meridian: the real latitude
        EXPECT_NEAR(RadToDeg(inside), 30.0, 1e-9) << code;
    }
    // Beyond the outline where the formulas have no value: non-numbers, never the origin or a
    // latitude equal to a sine.
    const struct {
        const char* what;
        int code;
        double x, y;   // radii from the false origin
    } outside[] = {
        {"Eckert II above the pole line", 272, 0.1, 1.6},
        {"Hammer outside its ellipse", 410, 3.0, 1.5},
        {"Mollweide above the pole", 260, 0.0, 1.5},
        {"Miller beyond the poles", 310, 0.0, 3.0},
        {"plate carree beyond the poles", 370, 0.0, 2.0},
    };
    for (const auto& o : outside) {
        auto p = Create(Record(o.code));
        p->x = kFE + o.x * kA;
        p->y = kFN + o.y * kA;
        p->Inverse();
        EXPECT_TRUE(std::isnan(p->latitude) && std::isnan(p->longitude)) << o.what;
    }
}

// Non-numbers in give non-numbers out; far values and the poles return (no endless loop), and
// what comes back is a non-number or a real position.
TEST(WorldProjections, BadPointsEndAsNonNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const int code : kCodes) {
        auto p = Create(Record(code, 10.0, 30.0));
        p->latitude = nan;
        p->longitude = 0.1;
        p->Forward();
        EXPECT_TRUE(std::isnan(p->x) && std::isnan(p->y)) << code;
        p->latitude = 0.1;
        p->longitude = nan;
        p->Forward();
        EXPECT_TRUE(std::isnan(p->x) && std::isnan(p->y)) << code;
        for (const double far : {inf, -inf, 1e300, 2.0}) {
            p->latitude = far;   // beyond the poles: no latitude
            p->longitude = 0.2;
            p->Forward();
            EXPECT_TRUE(std::isnan(p->x) && std::isnan(p->y)) << code << " latitude " << far;
            p->x = far * kA;
            p->y = far * kA;
            p->Inverse();
            const bool none = std::isnan(p->latitude) && std::isnan(p->longitude);
            EXPECT_TRUE(none || (std::isfinite(p->longitude) && std::fabs(p->latitude) <= M_PI / 2))
                << code << " far " << far;
        }
        p->x = nan;
        p->y = kFN;
        p->Inverse();
        EXPECT_TRUE(std::isnan(p->latitude) && std::isnan(p->longitude)) << code;
        for (const double pole : {M_PI / 2, -M_PI / 2}) {
            p->latitude = pole;
            p->longitude = 0.3;
            p->Forward();
            EXPECT_TRUE(std::fabs(p->x) < 1e8 && std::fabs(p->y) < 1e8) << code << " pole " << pole;
            if (!HasInverse(code))
                continue;
            p->Inverse();
            EXPECT_NEAR(p->latitude, pole, 1e-7) << code;   // Eckert I etc.: the pole line maps back
        }
    }
}

// A sphere record (inverse flattening 0) takes the spherical formulas of the classes that have
// both, and the purely spherical classes ignore the flattening.
TEST(WorldProjections, SphereRecordTakesTheSphericalFormulas)
{
    const double lat = DegToRad(35), lon = DegToRad(40), dl = DegToRad(30);
    CCoordSys sphere = Record(290, 10.0, 0.0);
    sphere.inverseFlattening = 0.0;
    auto cea = Create(sphere);
    cea->latitude = lat;
    cea->longitude = lon;
    cea->Forward();
    EXPECT_NEAR(cea->x, kFE + kA * dl, 1e-6);
    EXPECT_NEAR(cea->y, kFN + kA * std::sin(lat), 1e-6);

    sphere.projectionMethod = 300;
    auto sinu = Create(sphere);
    sinu->latitude = lat;
    sinu->longitude = lon;
    sinu->Forward();
    EXPECT_NEAR(sinu->x, kFE + kA * dl * std::cos(lat), 1e-6);
    EXPECT_NEAR(sinu->y, kFN + kA * lat, 1e-6);

    // Mollweide on an ellipsoid record and on a sphere of the same a: the same numbers.
    CCoordSys moll = Record(260);
    CCoordSys mollSphere = moll;
    mollSphere.inverseFlattening = 0.0;
    auto m1 = Create(moll), m2 = Create(mollSphere);
    m1->latitude = m2->latitude = lat;
    m1->longitude = m2->longitude = lon;
    m1->Forward();
    m2->Forward();
    EXPECT_EQ(m1->x, m2->x);
    EXPECT_EQ(m1->y, m2->y);
}

} // namespace
