// Behaviour of the conformal projections that a peer cannot show: variant rules, exact origins,
// defaults, and that bad points end as non-numbers instead of hanging.
#include "geodesy/ProjectionCassiniSoldner.h"
#include "geodesy/ProjectionKrovak.h"
#include "geodesy/ProjectionLambert.h"
#include "geodesy/ProjectionMercator.h"
#include "geodesy/ProjectionNewZealandMapGrid.h"
#include "geodesy/ProjectionObliqueMercator.h"
#include "geodesy/ProjectionObliqueStereo.h"
#include "geodesy/ProjectionPolarStereo.h"
#include "geodesy/ProjectionSwissMercator.h"
#include "geodesy/ProjectionTransverseMercator.h"
#include "geodesy/Projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <typeinfo>

namespace {

CCoordSys Record(int code)
{
    CCoordSys r;   // WGS84 ellipsoid
    r.projectionMethod = code;
    r.gridId = 1;
    return r;
}

// A sensible record for every conformal code (Bessel or WGS84 national-grid style parameters).
CCoordSys TypicalRecord(int code)
{
    CCoordSys r = Record(code);
    switch (code) {
    case 100: case 101:
        r.latitudeOrigin = 46.8; r.longitudeOrigin = 2.3; r.scaleFactor = 0.99987742;
        r.falseEasting = 600000; r.falseNorthing = 2200000; break;
    case 110: case 111: case 112:
        r.latitudeOrigin = 46.5; r.longitudeOrigin = 3; r.parallelNorth = 49; r.parallelSouth = 44;
        r.falseEasting = 700000; r.falseNorthing = 6600000; break;
    case 140: case 155: r.longitudeOrigin = 10; break;
    case 150: r.parallelNorth = 40; break;
    case 160: case 161:
        r.longitudeOrigin = 9; r.scaleFactor = 0.9996; r.falseEasting = 500000; break;
    case 170: case 180:
        r.latitudeOrigin = 4; r.longitudeOrigin = 102.25; r.azimuth = 323.0257964666666;
        r.rectifiedGridAngle = 323.1301023611111; r.scaleFactor = 0.99984; r.falseEasting = 804671; break;
    case 190:
        r.latitudeOrigin = 46.9524055555556; r.longitudeOrigin = 7.43958333333333;
        r.falseEasting = 2600000; r.falseNorthing = 1200000; break;
    case 210:
        r.latitudeOrigin = 52.1561605555556; r.longitudeOrigin = 5.38763888888889; r.scaleFactor = 0.9999079;
        r.falseEasting = 155000; r.falseNorthing = 463000; break;
    case 220: r.latitudeOrigin = 90; r.scaleFactor = 0.994; r.falseEasting = 2000000; r.falseNorthing = 2000000; break;
    case 230: r.latitudeOrigin = 52.4186482777778; r.longitudeOrigin = 13.6272036666667; break;
    case 240: case 241:
        r.axisA = 6377397.155; r.inverseFlattening = 299.1528128;
        r.latitudeOrigin = 49.5; r.longitudeOrigin = 24.8333333333333; r.azimuth = 30.2881397527778; break;
    case 480:
        r.axisA = 6378388.0; r.inverseFlattening = 297.0; r.latitudeOrigin = -41; r.longitudeOrigin = 173;
        r.falseEasting = 2510000; r.falseNorthing = 6023150; break;
    }
    return r;
}

// A point inside the domain of TypicalRecord(code), degrees.
void TypicalPoint(int code, double& lat, double& lon)
{
    const CCoordSys r = TypicalRecord(code);
    lat = code == 220 ? 75.0 : (r.latitudeOrigin == 0 ? 30.0 : r.latitudeOrigin + 0.7);
    if (code == 111 || code == 110 || code == 112)
        lat = 47.2;
    lon = r.longitudeOrigin + 0.9;
}

const int kCodes[] = {100, 101, 110, 111, 112, 140, 150, 155, 160, 161, 170, 180, 190, 210, 220, 230, 240, 241, 480};

std::unique_ptr<CProjection> Create(const CCoordSys& r)
{
    return std::unique_ptr<CProjection>(CProjections::CreateProjection(r));
}

TEST(ConformalFactory, EveryCodeSelectsItsClass)
{
    struct Expect {
        int code;
        const std::type_info& type;
    };
    const Expect table[] = {
        {100, typeid(CProjectionLambert)}, {101, typeid(CProjectionLambert)}, {110, typeid(CProjectionLambert)},
        {111, typeid(CProjectionLambert)}, {112, typeid(CProjectionLambert)}, {140, typeid(CProjectionMercator)},
        {150, typeid(CProjectionMercator)}, {155, typeid(CProjectionMercator)},
        {160, typeid(CProjectionTransverseMercator)}, {161, typeid(CProjectionTransverseMercator)},
        {170, typeid(CProjectionObliqueMercator)}, {180, typeid(CProjectionObliqueMercator)},
        {190, typeid(CProjectionSwissMercator)}, {210, typeid(CProjectionObliqueStereo)},
        {220, typeid(CProjectionPolarStereo)}, {230, typeid(CProjectionCassiniSoldner)},
        {240, typeid(CProjectionKrovak)}, {241, typeid(CProjectionKrovak)},
        {480, typeid(CProjectionNewZealandMapGrid)},
    };
    for (const Expect& e : table) {
        auto p = Create(TypicalRecord(e.code));
        ASSERT_TRUE(p) << e.code;
        const CProjection& ref = *p;
        EXPECT_EQ(typeid(ref), e.type) << e.code;
        // Created objects come initialised: a point in the domain converts to finite numbers.
        double lat, lon;
        TypicalPoint(e.code, lat, lon);
        p->latitude = DegToRad(lat);
        p->longitude = DegToRad(lon);
        p->Forward();
        EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y)) << e.code;
    }
}

TEST(TransverseMercator, EastingWithinATenthOfAMillimetreGivesTheCentralMeridian)
{
    for (const int code : {160, 161}) {
        CProjectionTransverseMercator p;
        p.Init(TypicalRecord(code));
        const double lambda0 = DegToRad(9.0);
        for (const double dx : {0.0, 5e-5, -9.9e-5, 9.9e-5}) {
            p.x = 500000.0 + dx;
            p.y = code == 160 ? 5000000.0 : -5000000.0;
            p.Inverse();
            EXPECT_EQ(p.longitude, lambda0) << code << " dx " << dx;
        }
        p.x = 500000.0 + 2e-4;
        p.Inverse();
        EXPECT_NE(p.longitude, lambda0) << code;
    }
}

TEST(Lambert, VariantRules)
{
    // A latitude of origin past the pole is taken a half turn back: 100 degrees acts as -80.
    CCoordSys over = Record(100);
    over.latitudeOrigin = 100;
    over.longitudeOrigin = 20;
    CCoordSys south = over;
    south.latitudeOrigin = -80;
    // Codes 110 and 112 are the same projection.
    CCoordSys two = TypicalRecord(110), twelve = TypicalRecord(112);

    struct Pair {
        const char* what;
        CCoordSys a, b;
        double lat, lon;
    } pairs[] = {{"100 deg origin", over, south, -75.0, 25.0}, {"codes 110/112", two, twelve, 47.0, 5.0}};
    for (const Pair& pr : pairs) {
        CProjectionLambert p, q;
        p.Init(pr.a);
        q.Init(pr.b);
        p.latitude = q.latitude = DegToRad(pr.lat);
        p.longitude = q.longitude = DegToRad(pr.lon);
        p.Forward();
        q.Forward();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << pr.what;
        EXPECT_EQ(p.x, q.x) << pr.what;
        EXPECT_EQ(p.y, q.y) << pr.what;
        p.Inverse();
        q.Inverse();
        EXPECT_EQ(p.latitude, q.latitude) << pr.what;
        EXPECT_EQ(p.longitude, q.longitude) << pr.what;
    }

    // The Belgian variant turns the grid: a point on the central meridian is off the false easting.
    CProjectionLambert belgian;
    belgian.Init(TypicalRecord(111));
    belgian.latitude = DegToRad(47.0);
    belgian.longitude = DegToRad(3.0);
    belgian.Forward();
    EXPECT_LT(belgian.x, 700000.0 - 1.0);
}

TEST(ObliqueStereographic, OriginMapsToFalseOriginAndBack)
{
    CProjectionObliqueStereo p;
    const CCoordSys r = TypicalRecord(210);
    p.Init(r);
    p.latitude = DegToRad(r.latitudeOrigin);
    p.longitude = DegToRad(r.longitudeOrigin);
    p.Forward();
    EXPECT_NEAR(p.x, 155000.0, 1e-8);   // rounding of the sphere latitude only
    EXPECT_NEAR(p.y, 463000.0, 1e-8);
    p.x = 155000.0;
    p.y = 463000.0;
    p.latitude = p.longitude = 1.0;
    p.Inverse();
    EXPECT_EQ(p.latitude, DegToRad(r.latitudeOrigin));
    EXPECT_EQ(p.longitude, DegToRad(r.longitudeOrigin));
}

TEST(Krovak, ZeroPseudoParallelAndScaleTakeTheUsualValues)
{
    CCoordSys zero = TypicalRecord(241);
    CCoordSys given = zero;
    given.parallelNorth = 78.5;
    given.scaleFactor = 0.9999;
    CProjectionKrovak p, q;
    p.Init(zero);
    q.Init(given);
    p.latitude = q.latitude = DegToRad(50.2);
    p.longitude = q.longitude = DegToRad(15.1);
    p.Forward();
    q.Forward();
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
}

// Results that are not positions: an inverse latitude beyond the poles, a forward grid position
// that stands for infinity (a pole of Mercator, the far pole of a conic or polar stereographic), or
// a latitude that is no latitude projected to a huge number.
const std::set<std::pair<int, std::string>> kFarAndPoleFaults = {
};

// Non-numbers must come out as non-numbers (no hang, no plausible-looking result); infinities,
// huge and polar values must return.
TEST(ConformalRobustness, BadPointsEndAsNonNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::set<std::pair<int, std::string>> found;
    for (const int code : kCodes) {
        auto p = Create(TypicalRecord(code));
        ASSERT_TRUE(p);
        p->latitude = nan;
        p->longitude = 0.1;
        p->Forward();
        EXPECT_FALSE(std::isfinite(p->x) && std::isfinite(p->y)) << code;

        p->x = nan;
        p->y = 1000.0;
        p->Inverse();
        EXPECT_FALSE(std::isfinite(p->latitude) && std::isfinite(p->longitude)) << code << " x";
        p->x = 1000.0;
        p->y = nan;
        p->Inverse();
        EXPECT_FALSE(std::isfinite(p->latitude) && std::isfinite(p->longitude)) << code << " y";

        // Far outside every domain and at the poles the calls return, and what comes back is a
        // non-number or a real position: a latitude between the poles, a grid position nearer than
        // 100,000 km (a pole that has no image must not come out as a huge number).
        auto realPosition = [](double lat, double lon) {
            return !(std::isfinite(lat) && std::isfinite(lon)) || std::fabs(lat) <= M_PI / 2;
        };
        auto realGridPosition = [](double x, double y) {
            return !(std::isfinite(x) && std::isfinite(y)) || (std::fabs(x) < 1e8 && std::fabs(y) < 1e8);
        };
        for (const double far : {inf, -inf, 1e300, -1e300, 1e15}) {
            p->x = far;
            p->y = far;
            p->Inverse();
            if (!realPosition(p->latitude, p->longitude))
                found.insert({code, "inverse far"});
            p->latitude = far;
            p->longitude = far;
            p->Forward();
            if (!realGridPosition(p->x, p->y))
                found.insert({code, "forward far"});
        }
        for (const double pole : {M_PI / 2, -M_PI / 2}) {
            p->latitude = pole;
            p->longitude = 0.3;
            p->Forward();
            if (!realGridPosition(p->x, p->y))
                found.insert({code, pole > 0 ? "north pole" : "south pole"});
        }
    }
    // Known today; the list must match exactly (remove an entry once its projection gives a
    // non-number there).
    const std::set<std::pair<int, std::string>> known = kFarAndPoleFaults;
    EXPECT_EQ(found, known);
}

TEST(ConformalRobustness, SphereRecordGivesNonNumbersWithoutSphericalFormulas)
{
    for (const int code : {100, 110, 160, 170, 190, 210, 220, 240}) {
        CCoordSys r = TypicalRecord(code);
        r.inverseFlattening = 0;
        auto p = Create(r);
        double lat, lon;
        TypicalPoint(code, lat, lon);
        p->latitude = DegToRad(lat);
        p->longitude = DegToRad(lon);
        p->Forward();
        EXPECT_FALSE(std::isfinite(p->x) && std::isfinite(p->y)) << code;
    }
}

// A conic's or polar stereographic's own pole is a point (the apex, the centre): every longitude
// gives the same position and it inverts to the pole. The opposite pole lies at infinity and gives
// non-numbers.
TEST(ConformalRobustness, PolesGiveTheApexOrNonNumbers)
{
    CCoordSys southCone = Record(110);
    southCone.latitudeOrigin = -30; southCone.longitudeOrigin = 134;
    southCone.parallelNorth = -18; southCone.parallelSouth = -36;
    CCoordSys southOneParallel = Record(100);
    southOneParallel.latitudeOrigin = -18; southOneParallel.longitudeOrigin = -77;
    southOneParallel.falseEasting = 250000; southOneParallel.falseNorthing = 150000;
    CCoordSys southPolar = TypicalRecord(220);
    southPolar.latitudeOrigin = -90;
    CCoordSys southTrueScale = Record(220);
    southTrueScale.latitudeOrigin = -71; southTrueScale.longitudeOrigin = 70;
    const struct {
        const char* what;
        CCoordSys r;
        double apex;   // the pole with an image
    } table[] = {
        {"lcc 1sp north", TypicalRecord(100), M_PI / 2},   {"lcc 2sp north", TypicalRecord(110), M_PI / 2},
        {"lcc belgian", TypicalRecord(111), M_PI / 2},     {"lcc 2sp south", southCone, -M_PI / 2},
        {"lcc 1sp south", southOneParallel, -M_PI / 2},    {"ups north", TypicalRecord(220), M_PI / 2},
        {"ups south", southPolar, -M_PI / 2},              {"polar south, true scale", southTrueScale, -M_PI / 2},
    };
    for (const auto& t : table) {
        auto p = Create(t.r);
        double x0 = 0, y0 = 0;
        for (const double lon : {-2.0, 0.3, 2.9}) {
            p->latitude = t.apex;
            p->longitude = lon;
            p->Forward();
            ASSERT_TRUE(std::isfinite(p->x) && std::isfinite(p->y)) << t.what;
            if (lon == -2.0) {
                x0 = p->x;
                y0 = p->y;
            }
            EXPECT_NEAR(p->x, x0, 1e-6) << t.what;
            EXPECT_NEAR(p->y, y0, 1e-6) << t.what;
            p->Inverse();
            EXPECT_NEAR(p->latitude, t.apex, 1e-9) << t.what;
            p->latitude = -t.apex;
            p->Forward();
            EXPECT_TRUE(std::isnan(p->x) && std::isnan(p->y)) << t.what << ": " << p->x << " " << p->y;
        }
    }
    // The UPS centre is the false origin itself.
    auto ups = Create(TypicalRecord(220));
    ups->latitude = M_PI / 2;
    ups->longitude = 1.0;
    ups->Forward();
    EXPECT_NEAR(ups->x, 2000000.0, 1e-6);
    EXPECT_NEAR(ups->y, 2000000.0, 1e-6);
}

} // namespace
