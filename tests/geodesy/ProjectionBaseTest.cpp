// The projection base, the factory and the transformer's handling of systems it cannot serve.
#include <Projections.h>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

// Every method code the factory knows.
std::vector<int> KnownCodes()
{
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
    for (int code : {0, 1, 99, 113, 999, -160}) {
        std::unique_ptr<CProjection> p(CProjections::CreateProjection(Projected(code)));
        ASSERT_TRUE(p) << code;
        EXPECT_EQ(typeid(*p), typeid(CProjection)) << code;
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

TEST(ProjectionFactory, EveryTableCodeGivesAnObject)
{
    for (int code : KnownCodes()) {
        std::unique_ptr<CProjection> p(CProjections::CreateProjection(Projected(code)));
        EXPECT_TRUE(p) << code;
    }
}

TEST(ProjectionBase, SharedInitialisationConvertsUnitsAndAngles)
{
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
    r.falseEasting = 1640416.6667;
    r.falseNorthing = -100.0;
    Probe p;
    p.Init(r);
    EXPECT_NEAR(p.falseEasting, 1640416.6667 * 1200.0 / 3937.0, 1e-6);
    EXPECT_NEAR(p.falseNorthing, -100.0 * 1200.0 / 3937.0, 1e-9);
    EXPECT_DOUBLE_EQ(p.centralMeridian, 3.0 * M_PI / 180.0);
    EXPECT_DOUBLE_EQ(p.latitudeOrigin, M_PI / 4.0);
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
    p.Init(r);
    EXPECT_EQ(p.sphere, 1);
    EXPECT_FALSE(std::isfinite(p.e2));
}

TEST(Transformer, UnservedProjectionGivesNaNAndRecovers)
{
    CCoordSys unknown = Projected(999);
    CCoordSys wgs84;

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
    EXPECT_EQ(t.latitude, 45.0);
    EXPECT_EQ(t.longitude, 3.0);
    EXPECT_EQ(t.height, 3.0);
}
