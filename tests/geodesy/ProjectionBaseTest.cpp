// The projection base, the factory and the transformer's handling of systems it cannot serve.
#include "geodesy/Projections.h"
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <set>
#include <typeinfo>

#include "geodesy/ProjectionCassiniSoldner.h"
#include "geodesy/ProjectionKrovak.h"
#include "geodesy/ProjectionLambert.h"
#include "geodesy/ProjectionMercator.h"
#include "geodesy/ProjectionObliqueMercator.h"
#include "geodesy/ProjectionObliqueStereo.h"
#include "geodesy/ProjectionPolarStereo.h"
#include "geodesy/ProjectionSwissMercator.h"
#include "geodesy/ProjectionTransverseMercator.h"

// Conic and azimuthal projection classes.
#include "geodesy/ProjectionAlbers.h"
#include "geodesy/ProjectionAzimuthalEq.h"
#include "geodesy/ProjectionBonne.h"
#include "geodesy/ProjectionEquidistantConic.h"
#include "geodesy/ProjectionGnomonic.h"
#include "geodesy/ProjectionGuam.h"
#include "geodesy/ProjectionLambertAzimuthal.h"
#include "geodesy/ProjectionOrthographic.h"
#include "geodesy/ProjectionPolyconic.h"
// ===== Cylindrical and world projection classes =====
#include "geodesy/ProjectionAitoff.h"
#include "geodesy/ProjectionBehrmann.h"
#include "geodesy/ProjectionCraster.h"
#include "geodesy/ProjectionCylEqArea.h"
#include "geodesy/ProjectionEckert1.h"
#include "geodesy/ProjectionEckert2.h"
#include "geodesy/ProjectionEckert3.h"
#include "geodesy/ProjectionEckert4.h"
#include "geodesy/ProjectionEckert5.h"
#include "geodesy/ProjectionEckert6.h"
#include "geodesy/ProjectionEquirectangular.h"
#include "geodesy/ProjectionGallStereo.h"
#include "geodesy/ProjectionGoode.h"
#include "geodesy/ProjectionGrinten1.h"
#include "geodesy/ProjectionHammer.h"
#include "geodesy/ProjectionLoximuthal.h"
#include "geodesy/ProjectionMiller.h"
#include "geodesy/ProjectionMollweide.h"
#include "geodesy/ProjectionPlateCarree.h"
#include "geodesy/ProjectionQuarticAuthalic.h"
#include "geodesy/ProjectionRobinson.h"
#include "geodesy/ProjectionSinusoidal.h"
#include "geodesy/ProjectionWagner1.h"
#include "geodesy/ProjectionWagner2.h"
#include "geodesy/ProjectionWagner3.h"
#include "geodesy/ProjectionWagner4.h"
#include "geodesy/ProjectionWagner5.h"
#include "geodesy/ProjectionWinkel1.h"
#include "geodesy/ProjectionWinkel2.h"
#include "geodesy/ProjectionWinkel3.h"
// ===== end of cylindrical and world projection classes =====

namespace {

// Every method code the factory knows.
std::vector<int> KnownCodes()
{
    // Kept apart from the tables in EveryTableCodeGivesItsClass on purpose of the check there: a
    // code listed here but in neither table reaches that test's last loop. The consecutive runs
    // 271 to 276 and 461 to 465 are appended by the loops below.
    std::vector<int> codes = {100, 101, 110, 111, 112, 120, 130, 140, 150, 155, 160, 161, 170, 180, 190,
                              210, 220, 230, 240, 241, 250, 260, 281, 282, 283, 285, 290, 291, 300, 310,
                              320, 321, 330, 340, 350, 360, 370, 381, 390, 400, 410, 420, 430, 431, 440,
                              450, 466, 470};
    for (int c = 271; c <= 276; ++c)
        codes.push_back(c);
    for (int c = 461; c <= 465; ++c)
        codes.push_back(c);
    return codes;
}

// One record serves all the method codes, so it fills the fields of several families at once: two
// parallels (44 and 49) around the latitude of origin 45, a scale factor and an azimuth. The
// origin at 45 N 3 E lies close to the point 45.5 N 3.5 E that the factory test converts.
CCoordSys Projected(int code)
{
    CCoordSys r;
    r.projectionMethod = code;
    r.gridId = 32631;
    r.longitudeOrigin = 3.0;
    r.latitudeOrigin = 45.0;
    r.parallelNorth = 44.0;
    r.parallelSouth = 49.0;
    r.scaleFactor = 0.9996;
    r.falseEasting = 500000.0;
    r.azimuth = 30.0;
    return r;
}

} // namespace

TEST(ProjectionFactory, GeographicAndUnknownCodesGiveTheEmptyBase)
{
    // The list takes zero, the gaps beside served codes (99 below 100, 113 above 112), a value far
    // outside the table, and a served code with its sign turned.
    for (int code : {0, 1, 99, 113, 999, -160}) {
        // The caller owns the object the factory returns, hence the unique_ptr.
        std::unique_ptr<CProjection> p(CProjections::CreateProjection(Projected(code)));
        ASSERT_TRUE(p) << code;
        // typeid of the dereferenced pointer gives the class of the object itself, so a derived
        // projection would be noticed here although the pointer is to the base.
        EXPECT_EQ(typeid(*p), typeid(CProjection)) << code;
        // Four different values show that the base conversions write nothing: after Forward x and
        // y are still 11 and 22, and after Inverse the angles are unchanged. Exact comparison is
        // right because no arithmetic is expected.
        p->latitude = 0.5;
        p->longitude = 0.25;
        p->x = 11.0;
        p->y = 22.0;
        p->Forward();
        EXPECT_EQ(p->x, 11.0);
        EXPECT_EQ(p->y, 22.0);
        p->Inverse();
        EXPECT_EQ(p->latitude, 0.5);
        EXPECT_EQ(p->longitude, 0.25);
    }
}

// Each code yields the class that serves it and that class converts a point there and back; a
// code whose class is not built yet yields the geographic base, which the transformer refuses.
// A new projection class moves its codes from the second group to the first.
TEST(ProjectionFactory, EveryTableCodeGivesItsClass)
{
    // The type is held by reference because std::type_info cannot be copied; the objects that
    // typeid refers to live until the program ends.
    const struct {
        std::vector<int> codes;
        const std::type_info& type;
    } served[] = {
        {{100, 101, 110, 111, 112}, typeid(CProjectionLambert)},
        {{140, 150, 155}, typeid(CProjectionMercator)},
        {{160, 161}, typeid(CProjectionTransverseMercator)},
        {{170, 180}, typeid(CProjectionObliqueMercator)},
        {{190}, typeid(CProjectionSwissMercator)},
        {{210}, typeid(CProjectionObliqueStereo)},
        {{220}, typeid(CProjectionPolarStereo)},
        {{230}, typeid(CProjectionCassiniSoldner)},
        {{240, 241}, typeid(CProjectionKrovak)},
        // Conic and azimuthal projections.
        {{120}, typeid(CProjectionLambertAzimuthal)},
        {{130}, typeid(CProjectionAlbers)},
        {{250}, typeid(CProjectionPolyconic)},
        {{320, 321}, typeid(CProjectionBonne)},
        {{390}, typeid(CProjectionOrthographic)},
        {{400}, typeid(CProjectionGnomonic)},
        {{430}, typeid(CProjectionAzimuthalEq)},
        {{431}, typeid(CProjectionGuam)},
        {{470}, typeid(CProjectionEquidistantConic)},
        // ===== Cylindrical and world projections (282, 283, 285 have no inverse: below) =====
        {{260}, typeid(CProjectionMollweide)}, {{271}, typeid(CProjectionEckert1)},
        {{272}, typeid(CProjectionEckert2)}, {{273, 466}, typeid(CProjectionEckert3)},
        {{274}, typeid(CProjectionEckert4)}, {{275}, typeid(CProjectionEckert5)},
        {{276}, typeid(CProjectionEckert6)}, {{281}, typeid(CProjectionWinkel1)},
        {{290}, typeid(CProjectionCylEqArea)}, {{291}, typeid(CProjectionBehrmann)},
        {{300}, typeid(CProjectionSinusoidal)}, {{310}, typeid(CProjectionMiller)},
        {{330}, typeid(CProjectionGallStereo)}, {{340}, typeid(CProjectionRobinson)},
        {{350}, typeid(CProjectionEquirectangular)}, {{360}, typeid(CProjectionLoximuthal)},
        {{370}, typeid(CProjectionPlateCarree)}, {{381}, typeid(CProjectionGrinten1)},
        {{410}, typeid(CProjectionHammer)}, {{420}, typeid(CProjectionQuarticAuthalic)},
        {{440}, typeid(CProjectionCraster)}, {{450}, typeid(CProjectionGoode)},
        {{461}, typeid(CProjectionWagner1)}, {{462}, typeid(CProjectionWagner2)},
        {{463}, typeid(CProjectionWagner3)}, {{464}, typeid(CProjectionWagner4)},
        {{465}, typeid(CProjectionWagner5)},
        // ===== end of cylindrical and world projections =====
    };
    // Collects the codes checked by the two tables, so that the last loop can find the known codes
    // left over.
    std::set<int> withClass;
    for (const auto& c : served) {
        for (int code : c.codes) {
            withClass.insert(code);
            // The factory hands back a projection already set up from the record: Forward is
            // called below without an Init.
            std::unique_ptr<CProjection> p(CProjections::CreateProjection(Projected(code)));
            ASSERT_TRUE(p) << code;
            EXPECT_EQ(typeid(*p), c.type) << code << " gives " << typeid(*p).name();
            const double lat = 45.5 * M_PI / 180.0, lon = 3.5 * M_PI / 180.0;
            p->latitude = lat;
            p->longitude = lon;
            p->Forward();
            EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y)) << code;
            // An object that merely copied its angles would give hypot(0.794, 0.061), about 0.8,
            // so the limit of 1000 m separates a projected point from an untouched one.
            EXPECT_GT(std::hypot(p->x, p->y), 1000.0) << code << ": the point was not projected";
            // Clears the answer first; otherwise an Inverse that did nothing would pass by leaving
            // the input angles in place.
            p->latitude = p->longitude = 0.0;
            p->Inverse();
            // A billionth of a radian is about 6 mm on the ground (1e-9 * 6378137 m).
            EXPECT_NEAR(p->latitude, lat, 1e-9) << code;
            EXPECT_NEAR(p->longitude, lon, 1e-9) << code;
        }
    }
    // ===== Cylindrical and world projections without an inverse: their class, a projected point,
    // and non-numbers back (never the point they were given). =====
    const struct {
        int code;
        const std::type_info& type;
    } forwardOnly[] = {{282, typeid(CProjectionWinkel2)}, {283, typeid(CProjectionWinkel3)},
                       {285, typeid(CProjectionAitoff)}};
    for (const auto& c : forwardOnly) {
        // Without this the last loop would expect the plain base class for these codes.
        withClass.insert(c.code);
        std::unique_ptr<CProjection> p(CProjections::CreateProjection(Projected(c.code)));
        ASSERT_TRUE(p) << c.code;
        EXPECT_EQ(typeid(*p), c.type) << c.code;
        p->latitude = 0.8;
        p->longitude = 0.1;
        p->Forward();
        EXPECT_GT(std::hypot(p->x, p->y), 1000.0) << c.code;
        p->Inverse();
        // The fields still hold 0.8 and 0.1 from before Forward, so an Inverse without effect
        // fails here.
        EXPECT_TRUE(std::isnan(p->latitude) && std::isnan(p->longitude)) << c.code;
    }
    // ===== end of cylindrical and world projections without an inverse =====
    for (int code : KnownCodes()) {
        // With the present tables every known code is found and skipped. The checks below run once
        // a code is added to KnownCodes without a table entry.
        if (withClass.count(code))
            continue;
        std::unique_ptr<CProjection> p(CProjections::CreateProjection(Projected(code)));
        ASSERT_TRUE(p) << code;
        EXPECT_EQ(typeid(*p), typeid(CProjection)) << code << " has a class now: add it to the table above";
    }
}

TEST(ProjectionBase, SharedInitialisationConvertsUnitsAndAngles)
{
    // Runs the shared initialisation with no projection formulas on top, and the using
    // declarations let the test call the two meridian helpers directly.
    struct Probe : CProjection {
        void Init(const CCoordSys& r) override
        {
            InitEllipsoid(r);
            InitParameters(r);
        }
        using CProjection::FootpointLatitude;
        using CProjection::MeridianArc;
    };
    CCoordSys r = Projected(160);
    r.horizontalUnit = 9003;
    // This is 500000 m in US survey feet: 1640416.6667 * 1200 / 3937. The negative northing shows
    // that the sign survives the conversion (-100 ft is -30.48 m).
    r.falseEasting = 1640416.6667;
    r.falseNorthing = -100.0;
    Probe p;
    p.Init(r);
    EXPECT_NEAR(p.falseEasting, 1640416.6667 * 1200.0 / 3937.0, 1e-6);
    EXPECT_NEAR(p.falseNorthing, -100.0 * 1200.0 / 3937.0, 1e-9);
    EXPECT_DOUBLE_EQ(p.centralMeridian, 3.0 * M_PI / 180.0);
    EXPECT_DOUBLE_EQ(p.latitudeOrigin, M_PI / 4.0);
    // Doubles near 0.0067 are about 8.7e-19 apart, so this tolerance lets the result differ from
    // the expected value by one step at most.
    EXPECT_NEAR(p.e2, 0.0066943799901413165, 1e-18);
    EXPECT_EQ(p.sphere, 0);
    EXPECT_EQ(p.method, 160);

    // The footpoint latitude inverts the meridian arc, and returns (capped) on nonsense input.
    for (double phi : {-1.3, -0.2, 0.0, 0.7, 1.5})
        EXPECT_NEAR(p.FootpointLatitude(p.MeridianArc(phi)), phi, 1e-11) << phi;
    EXPECT_TRUE(std::isnan(p.FootpointLatitude(std::nan(""))));
    EXPECT_FALSE(std::isfinite(p.FootpointLatitude(HUGE_VAL)));

    // A sphere leaves non-numbers in the ellipsoid constants for classes without spherical formulas.
    r.inverseFlattening = 0.0;
    // The same object is initialised a second time, so the flag and constants of the first
    // ellipsoid must be replaced, not kept.
    p.Init(r);
    EXPECT_EQ(p.sphere, 1);
    EXPECT_FALSE(std::isfinite(p.e2));
}

TEST(Transformer, UnservedProjectionGivesNaNAndRecovers)
{
    CCoordSys unknown = Projected(999);
    CCoordSys wgs84;

    // One transformer goes through all three stages, because the point is what it does after a
    // refused system: first an unserved source, then an unserved target, then a pair it can serve.
    CProjections t;
    t.SetSource(unknown);
    t.SetTarget(wgs84);
    t.easting = 500000.0;
    t.northing = 5000000.0;
    t.height = 3.0;
    t.Transform();
    EXPECT_TRUE(std::isnan(t.latitude));
    EXPECT_TRUE(std::isnan(t.longitude));

    t.SetSource(wgs84);
    t.SetTarget(unknown);
    // The first stage left NaN in both angles, so they must be set again before this conversion
    // can say something about the target.
    t.latitude = 45.0;
    t.longitude = 3.0;
    t.Transform();
    EXPECT_TRUE(std::isnan(t.easting));
    EXPECT_TRUE(std::isnan(t.northing));

    // A servable target again: geographic in, geographic out.
    t.SetTarget(wgs84);
    t.latitude = 45.0;
    t.longitude = 3.0;
    t.height = 3.0;
    t.Transform();
    // Source and target are equal here, and the values must come back bit for bit, without even
    // rounding.
    EXPECT_EQ(t.latitude, 45.0);
    EXPECT_EQ(t.longitude, 3.0);
    EXPECT_EQ(t.height, 3.0);
}
