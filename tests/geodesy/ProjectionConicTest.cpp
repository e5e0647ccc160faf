// Behaviour of the conic and azimuthal projections that a peer cannot show: centres, variant
// rules, what lies outside a projection's domain, and that bad points end as non-numbers instead
// of hanging or repeating the previous point.
#include "geodesy/Projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Drives projection objects at centres, domain edges, poles and corrupt inputs, and checks the
// results against known geometry instead of another program. A test builds a coordinate system
// record, has the factory turn it into a projection, and then works through the object's public
// fields: Forward reads latitude and longitude in radians and leaves x and y in metres, and
// Inverse goes the other way. Because input and output share one object, values from an earlier
// call stay there until overwritten. Several tests therefore plant stale values first, or call
// Inverse directly on what Forward left behind.
constexpr double kWgs84A = 6378137.0, kWgs84Rf = 298.257223563;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Angles are in degrees, as the record holds them; the tests convert to radians only for the
// projection's own fields. A sphere is expressed by an inverse flattening of 0, which the
// robustness test reads back to tell the two shapes apart. Bonne has a single parallel, passed as
// p1.
CCoordSys Record(int code, double lat0, double lon0, double fe = 0, double fn = 0, double p1 = 0, double p2 = 0,
                 bool sphere = false)
{
    CCoordSys r;
    r.projectionMethod = code;
    r.gridId = 1;
    r.axisA = sphere ? 6371000.0 : kWgs84A;
    r.inverseFlattening = sphere ? 0.0 : kWgs84Rf;
    r.latitudeOrigin = lat0;
    r.longitudeOrigin = lon0;
    r.falseEasting = fe;
    r.falseNorthing = fn;
    r.parallelNorth = p1;
    r.parallelSouth = p2;
    return r;
}

// Takes ownership of the raw pointer from the factory. The tests dereference the result without a
// null check, so a record passed here must carry a method code the factory supports.
std::unique_ptr<CProjection> Create(const CCoordSys& r)
{
    return std::unique_ptr<CProjection>(CProjections::CreateProjection(r));
}

// An infinity in either coordinate counts as a failed point just as a NaN does, so the tests
// accept both as "non-number".
bool Finite(double u, double v)
{
    return std::isfinite(u) && std::isfinite(v);
}

TEST(AzimuthalProjections, CentreMapsToFalseOriginAndBack)
{
    // The false origins are nonzero, so a projection that dropped them or swapped easting with
    // northing would miss the expected centre.
    const struct {
        const char* what;
        CCoordSys r;
    } table[] = {
        {"laea ellipsoid", Record(120, 52, 10, 4321000, 3210000)},
        {"laea sphere", Record(120, -35, 150, 100, 200, 0, 0, true)},
        {"laea ellipsoid south pole", Record(120, -90, 0, 2000, 3000)},
        {"aeqd ellipsoid", Record(430, 9.5, 138.2, 40000, 60000)},
        {"aeqd sphere", Record(430, 40, -100, 5, 6, 0, 0, true)},
        {"guam", Record(431, 13.47, 144.75, 50000, 50000)},
        {"orthographic", Record(390, 60, 20, 700, 800)},
        {"gnomonic", Record(400, -20, -60, 900, 1000)},
    };
    for (const auto& t : table) {
        auto p = Create(t.r);
        const double lat = DegToRad(t.r.latitudeOrigin), lon = DegToRad(t.r.longitudeOrigin);
        p->latitude = lat;
        p->longitude = lon;
        p->Forward();
        EXPECT_NEAR(p->x, t.r.falseEasting, 1e-9) << t.what;
        EXPECT_NEAR(p->y, t.r.falseNorthing, 1e-9) << t.what;
        p->x = t.r.falseEasting;
        p->y = t.r.falseNorthing;
        // One radian (about 57.3 degrees) matches no centre in the table, so an Inverse that left
        // its outputs untouched would fail the checks below.
        p->latitude = p->longitude = 1.0;
        p->Inverse();
        EXPECT_NEAR(p->latitude, lat, 1e-12) << t.what;
        // This holds for the south pole record too: longitude is arbitrary at a pole, and the test
        // pins it to the longitude of origin.
        EXPECT_NEAR(p->longitude, lon, 1e-12) << t.what;
    }
}

// Beyond the hemisphere about the centre the gnomonic has no image and the orthographic hides the
// point; a Lambert azimuthal grid position further than twice the (authalic) radius from the
// centre is no point. Each gives non-numbers, whatever the object held before.
TEST(AzimuthalProjections, PointsOutsideTheDomainGiveNonNumbers)
{
    const double R = 6371000.0;
    // Twice the authalic radius of WGS84.
    const double twoRq = 2.0 * 6371007.1809;
    // The false origins are zero, so x and y are offsets from the centre. The factors 0.8 and 0.6
    // form a unit direction, which puts (1.6 R, 1.2 R) exactly 2R away; adding 1 m to y goes about
    // 0.6 m past the limit, and taking 1 m off both stays about 1.4 m inside. The two horizon rows
    // differ on purpose: a point 90 degrees from the centre has no gnomonic image but is still on
    // the orthographic disc.
    const struct {
        const char* what;
        CCoordSys r;
        bool forward;
        double u, v;   // latitude/longitude in degrees, or x/y in metres
        bool finite;
    } table[] = {
        {"gnomonic far side", Record(400, 40, -100, 0, 0, 0, 0, true), true, -40, 80, false},
        {"gnomonic horizon", Record(400, 90, 0), true, 0, 35, false},
        {"gnomonic just inside", Record(400, 90, 0), true, 0.5, 35, true},
        {"orthographic far side", Record(390, 40, -100, 0, 0, 0, 0, true), true, -40, 80, false},
        {"orthographic far side of a pole", Record(390, -90, 0), true, 10, 0, false},
        {"orthographic horizon", Record(390, 0, 0), true, 0, 90, true},
        {"laea sphere past 2R", Record(120, 40, -100, 0, 0, 0, 0, true), false, 2.0 * R * 0.8, 2.0 * R * 0.6 + 1.0,
         false},
        {"laea sphere inside 2R", Record(120, 40, -100, 0, 0, 0, 0, true), false, 2.0 * R * 0.8 - 1.0,
         2.0 * R * 0.6 - 1.0, true},
        {"laea ellipsoid past 2Rq", Record(120, 90, 0), false, 0, twoRq + 2.0, false},
        {"laea ellipsoid inside 2Rq", Record(120, 90, 0), false, 0, twoRq - 2.0, true},
        // Off the poles the limit is an ellipse a little off the circle (by the factor D).
        {"laea ellipsoid oblique past 2Rq", Record(120, 45, 0), false, twoRq * 1.01, 0, false},
        {"laea ellipsoid oblique inside 2Rq", Record(120, 45, 0), false, twoRq * 0.99, 0, true},
    };
    for (const auto& t : table) {
        auto p = Create(t.r);
        // The previous point, which must not come back.
        p->x = 1000.0;
        p->y = 2000.0;
        p->latitude = 0.5;
        p->longitude = 0.25;
        if (t.forward) {
            p->latitude = DegToRad(t.u);
            p->longitude = DegToRad(t.v);
            p->Forward();
            EXPECT_EQ(Finite(p->x, p->y), t.finite) << t.what << ": " << p->x << " " << p->y;
        } else {
            p->x = t.u;
            p->y = t.v;
            p->Inverse();
            EXPECT_EQ(Finite(p->latitude, p->longitude), t.finite) << t.what;
            // A finite answer must also be a possible latitude, so a wrong branch of the inverse
            // cannot pass merely by being a number.
            if (t.finite) {
                EXPECT_LE(std::fabs(p->latitude), M_PI / 2) << t.what;
            }
        }
    }
}

// Seen from the north pole, straight right of the centre is 90 degrees east of the central
// meridian, so an origin at 20 gives 110. Going forward along that meridian must keep y at the
// false northing and move x to the right. At latitude 50 the distance is 2R sin(20°), about 4358
// km, so the 1000 km bound tests the direction rather than the exact length.
TEST(LambertAzimuthal, SphereCentredOnTheNorthPole)
{
    auto p = Create(Record(120, 90, 20, 1000, 2000, 0, 0, true));
    p->x = 1000.0 + 3.0e6;
    p->y = 2000.0;
    p->Inverse();
    EXPECT_NEAR(RadToDeg(p->longitude), 110.0, 1e-12);
    p->latitude = DegToRad(50.0);
    p->longitude = DegToRad(110.0);
    p->Forward();
    EXPECT_NEAR(p->y, 2000.0, 1e-6);
    EXPECT_GT(p->x, 1000.0 + 1e6);
}

// On an equatorial sphere the points a quarter turn east of the centre lie where the inverse's
// denominator is zero; they keep their longitude.
TEST(LambertAzimuthal, EquatorialSphereQuarterTurnKeepsItsLongitude)
{
    auto p = Create(Record(120, 0, 30, 0, 0, 0, 0, true));
    // The cosine of the angular distance is cos(lat) times cos(90°), which vanishes at every
    // latitude on this meridian, so all three points meet the special case, on the equator and on
    // both sides of it.
    for (const double lat : {0.0, 20.0, -45.0}) {
        p->latitude = DegToRad(lat);
        p->longitude = DegToRad(120.0);
        p->Forward();
        p->Inverse();
        EXPECT_NEAR(RadToDeg(p->latitude), lat, 1e-9) << lat;
        EXPECT_NEAR(RadToDeg(p->longitude), 120.0, 1e-9) << lat;
    }
}

// Only the offsets change sign; the false origin is still added as it stands. A point 3000 m west
// of the central meridian has x = 97000 with code 320 and x = 103000 with code 321.
TEST(Bonne, SouthOrientatedNegatesTheOffsets)
{
    for (const bool sphere : {false, true}) {
        for (const double p1 : {40.0, -30.0}) {
            auto north = Create(Record(320, 0, 5, 100000, 200000, p1, 0, sphere));
            auto south = Create(Record(321, 0, 5, 100000, 200000, p1, 0, sphere));
            for (const double dLat : {-8.0, 0.0, 6.0}) {
                north->latitude = south->latitude = DegToRad(p1 + dLat);
                north->longitude = south->longitude = DegToRad(-3.0);
                north->Forward();
                south->Forward();
                EXPECT_NEAR(south->x - 100000.0, -(north->x - 100000.0), 1e-6) << sphere << " " << p1;
                EXPECT_NEAR(south->y - 200000.0, -(north->y - 200000.0), 1e-6) << sphere << " " << p1;
                // Guards the comparison above: two offsets of zero would satisfy the negation
                // without proving anything.
                EXPECT_GT(std::fabs(north->x - 100000.0), 1000.0);
                // Works on the negated x and y just computed, so the inverse has to undo the sign
                // change before recovering the point.
                south->Inverse();
                EXPECT_NEAR(RadToDeg(south->latitude), p1 + dLat, 1e-9);
                EXPECT_NEAR(RadToDeg(south->longitude), -3.0, 1e-9);
            }
        }
    }
}

// Standard parallels closer than 1e-8 rad are one parallel (the cone constant's quotient would be
// rounding noise).
TEST(EquidistantConic, NearlyEqualParallelsAreOne)
{
    auto one = Create(Record(470, 40, 10, 0, 0, 45, 45));
    // 3e-7 degrees is about 5.2e-9 rad, under the threshold, while the 1e-4 degrees of the next
    // record is about 1.7e-6 rad, well over it.
    auto near = Create(Record(470, 40, 10, 0, 0, 45, 45 + 3e-7));
    auto apart = Create(Record(470, 40, 10, 0, 0, 45, 45 + 1e-4));
    for (auto* p : {one.get(), near.get(), apart.get()}) {
        p->latitude = DegToRad(52.0);
        p->longitude = DegToRad(25.0);
        p->Forward();
    }
    // Exact equality is intended: once the parallels count as one, the tiny difference in the
    // second must not reach the result at all.
    EXPECT_EQ(one->x, near->x);
    EXPECT_EQ(one->y, near->y);
    // Parallels just far enough apart go through the quotient. The result must differ, which shows
    // the threshold is not too wide, yet stay within a metre, so there is no jump between the two
    // branches.
    EXPECT_NEAR(one->x, apart->x, 1.0);
    EXPECT_NE(one->x, apart->x);
}

// Such a record still yields an object, and the refusal shows only in the computed values. The
// test point lies one degree from the origin in both directions, so the sphere is what makes it
// fail, not the distance.
TEST(ConicAzimuthalRobustness, ClassesWithoutSphericalFormulasGiveNonNumbersForASphere)
{
    for (const int code : {130, 470, 431}) {
        auto p = Create(Record(code, 40, 10, 0, 0, 35, 50, true));
        p->latitude = DegToRad(41.0);
        p->longitude = DegToRad(11.0);
        p->Forward();
        EXPECT_FALSE(Finite(p->x, p->y)) << code;
        p->x = 1000.0;
        p->y = 1000.0;
        p->Inverse();
        EXPECT_FALSE(Finite(p->latitude, p->longitude)) << code;
    }
}

// Non-numbers stay non-numbers; far and polar points return (the Newton loops are capped) with a
// non-number or a real position.
TEST(ConicAzimuthalRobustness, BadPointsEndAsNonNumbersOrRealPositions)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Eleven parameter sets, once on the ellipsoid and once on the sphere. Polyconic appears with
    // its origin on the equator and off it, and the two Bonne variants use parallels in opposite
    // hemispheres.
    std::vector<CCoordSys> records;
    for (const bool sphere : {false, true}) {
        records.push_back(Record(120, 52, 10, 4321000, 3210000, 0, 0, sphere));
        records.push_back(Record(130, 23, -96, 0, 0, 29.5, 45.5, sphere));
        records.push_back(Record(250, 0, -54, 5000000, 10000000, 0, 0, sphere));
        records.push_back(Record(250, 30, -100, 0, 0, 0, 0, sphere));
        records.push_back(Record(320, 0, 2, 0, 0, 45, 0, sphere));
        records.push_back(Record(321, 0, 2, 0, 0, -45, 0, sphere));
        records.push_back(Record(390, 40, -100, 0, 0, 0, 0, sphere));
        records.push_back(Record(400, 40, -100, 0, 0, 0, 0, sphere));
        records.push_back(Record(430, 9.5, 138, 40000, 60000, 0, 0, sphere));
        records.push_back(Record(431, 13.5, 144.7, 50000, 50000, 0, 0, sphere));
        records.push_back(Record(470, 40, 20, 500000, 0, 35, 50, sphere));
    }
    for (const CCoordSys& r : records) {
        auto p = Create(r);
        const int code = r.projectionMethod;
        const bool sphere = r.inverseFlattening == 0.0;
        p->latitude = kNan;
        p->longitude = 0.1;
        p->Forward();
        EXPECT_FALSE(Finite(p->x, p->y)) << code << " sphere " << sphere;
        // The NaN goes into one coordinate at a time, with an ordinary value in the other, so
        // neither may be ignored by the inverse.
        p->x = kNan;
        p->y = 1000.0;
        p->Inverse();
        EXPECT_FALSE(Finite(p->latitude, p->longitude)) << code << " sphere " << sphere;
        p->x = 1000.0;
        p->y = kNan;
        p->Inverse();
        EXPECT_FALSE(Finite(p->latitude, p->longitude)) << code << " sphere " << sphere;

        // 1e300 is finite but its square overflows to infinity, so it reaches different arithmetic
        // from an infinite input. 3e7 m is the mildest value, a little over twice the Earth's
        // diameter. Pairing with itself and with 0 tries a diagonal and the x axis.
        for (const double far : {inf, -inf, 1e300, -1e300, 1e15, 3e7}) {
            for (const double other : {far, 0.0}) {
                p->x = far;
                p->y = other;
                p->Inverse();
                EXPECT_TRUE(!Finite(p->latitude, p->longitude) || std::fabs(p->latitude) <= M_PI / 2 + 1e-12)
                    << code << " sphere " << sphere << " inverse " << far << " " << other << ": "
                    << p->latitude;
            }
            p->latitude = far;
            p->longitude = far;
            p->Forward();   // returns; what it gives is not a position to check
        }
        // A pole may lie outside a projection's domain, so a non-number is accepted. The 1e8 m
        // bound catches a tangent blowing up instead: in doubles tan(M_PI / 2) is about 1.6e16,
        // which times the Earth's radius would be a finite but absurd coordinate.
        for (const double pole : {M_PI / 2, -M_PI / 2}) {
            p->latitude = pole;
            p->longitude = 0.3;
            p->Forward();
            EXPECT_TRUE(!Finite(p->x, p->y) || (std::fabs(p->x) < 1e8 && std::fabs(p->y) < 1e8))
                << code << " sphere " << sphere << " pole " << pole << ": " << p->x << " " << p->y;
        }
    }
}

} // namespace
