// Transverse Mercator far from the central meridian: forward and inverse against two independent
// peers, PROJ's cct (+algo=poder_engsager) and GeographicLib's exact projection
// (TransverseMercatorProj, Lee's elliptic-function form), at 3, 6, 9 and 12 degrees either side of
// the meridian over the latitudes a grid is used at; our own round trips besides.
#include "geodesy/ProjectionTransverseMercator.h"
#include "PeerTools.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTolerance = 1e-4;   // metres, on the grid and on the ground

struct Case {
    const char* name;
    int code;
    double a, rf;
    double lat0, lon0, k0, fe, fn;
    // The same projection for cct (without the ellipsoid).
    const char* cct;
};

CCoordSys Record(const Case& c)
{
    CCoordSys r;
    r.projectionMethod = c.code;
    r.gridId = 1;
    r.axisA = c.a;
    r.inverseFlattening = c.rf;
    r.latitudeOrigin = c.lat0;
    r.longitudeOrigin = c.lon0;
    r.scaleFactor = c.k0;
    r.falseEasting = c.fe;
    r.falseNorthing = c.fn;
    return r;
}

QStringList CctArgs(const Case& c, bool inverse)
{
    QStringList args{"-d", "12"};
    if (inverse)
        args << "-I";
    args << geotest::Args(c.cct);
    args << QString::asprintf("+a=%.10g", c.a) << QString::asprintf("+rf=%.16g", c.rf);
    return args;
}

// GeographicLib's exact projection works without false origin and with the latitude of origin on
// the equator; the false origin and the arc to the latitude of origin are applied here from the
// tool's own northing of (lat0, lon0).
std::vector<geotest::Point3> ExactForward(const Case& c, const std::vector<geotest::Point3>& lonLat)
{
    const QStringList base{"-l", QString::number(c.lon0, 'g', 17), "-k", QString::number(c.k0, 'g', 17), "-e",
                           QString::number(c.a, 'g', 17), QString::asprintf("1/%.16g", c.rf)};
    // The tool takes "latitude longitude" lines and nothing more.
    QByteArray input = QString::asprintf("%.12f %.12f\n", c.lat0, c.lon0).toLatin1();
    for (const auto& p : lonLat)
        input += QString::asprintf("%.12f %.12f\n", p[1], p[0]).toLatin1();
    int code = -1;
    const QByteArray output = bvtest::RunProgram(QStringLiteral("TransverseMercatorProj"), base, input, &code);
    std::vector<geotest::Point3> out;
    for (const QByteArray& row : output.split('\n')) {
        const QList<QByteArray> fields = row.simplified().split(' ');
        if (fields.size() >= 2)
            out.push_back({fields[0].toDouble(), fields[1].toDouble(), 0.0});
    }
    std::vector<geotest::Point3> result;
    if (code != 0 || out.size() != lonLat.size() + 1)
        return result;
    const double y0 = out[0][1];
    const double sign = c.code == 161 ? -1.0 : 1.0;
    for (size_t i = 1; i < out.size(); ++i)
        result.push_back({c.fe + sign * out[i][0], c.fn + sign * (out[i][1] - y0), 0.0});
    return result;
}

std::vector<geotest::Point3> Points(const Case& c)
{
    std::vector<geotest::Point3> pts;
    for (double offset : {3.0, 6.0, 9.0, 9.1, 12.0})
        for (double lat : {-60.0, -30.0, 0.0, 15.0, 30.0, 45.0, 55.0, 62.0, 70.0, 80.0})
            for (double side : {-1.0, 1.0})
                pts.push_back({c.lon0 + side * offset, lat, 0.0});
    return pts;
}

const Case kCases[] = {
    {"utm32_grs80", 160, 6378137.0, 298.257222101, 0, 9, 0.9996, 500000, 0,
     "+proj=tmerc +algo=poder_engsager +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0"},
    {"sweref99tm", 160, 6378137.0, 298.257222101, 0, 15, 0.9996, 500000, 0,
     "+proj=tmerc +algo=poder_engsager +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0"},
    {"british_grid_airy", 160, 6377563.396, 299.3249646, 49, -2, 0.9996012717, 400000, -100000,
     "+proj=tmerc +algo=poder_engsager +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000"},
    {"south_orientated_clarke", 161, 6378249.145, 293.4663077, -22, 29, 1.0, 0, 0,
     "+proj=tmerc +algo=poder_engsager +lat_0=-22 +lon_0=29 +k=1 +x_0=0 +y_0=0 +axis=wsu"},
};

class TransverseMercatorWide : public ::testing::TestWithParam<size_t> {};

TEST_P(TransverseMercatorWide, ForwardInverseAndRoundTripWithinATenthOfAMillimetre)
{
    BV_REQUIRE_PEER("cct");
    BV_REQUIRE_PEER("TransverseMercatorProj");
    const Case& c = kCases[GetParam()];
    const std::vector<geotest::Point3> geo = Points(c);
    const std::vector<geotest::Point3> cctGrid = geotest::RunPeer("cct", CctArgs(c, false), geo);
    ASSERT_EQ(cctGrid.size(), geo.size()) << "cct forward";
    const std::vector<geotest::Point3> exactGrid = ExactForward(c, geo);
    ASSERT_EQ(exactGrid.size(), geo.size()) << "TransverseMercatorProj forward";
    const std::vector<geotest::Point3> cctGeo = geotest::RunPeer("cct", CctArgs(c, true), exactGrid);
    ASSERT_EQ(cctGeo.size(), geo.size()) << "cct inverse";

    CProjectionTransverseMercator tm;
    tm.Init(Record(c));
    double worstForward = 0, worstExact = 0, worstInverse = 0, worstRoundTrip = 0;
    for (size_t i = 0; i < geo.size(); ++i) {
        const double lon = geo[i][0], lat = geo[i][1];
        tm.latitude = DegToRad(lat);
        tm.longitude = DegToRad(lon);
        tm.Forward();
        const double x = tm.x, y = tm.y;
        const double dCct = std::hypot(x - cctGrid[i][0], y - cctGrid[i][1]);
        const double dExact = std::hypot(x - exactGrid[i][0], y - exactGrid[i][1]);
        EXPECT_LT(dCct, kTolerance) << c.name << " forward vs cct at " << lat << " " << lon;
        EXPECT_LT(dExact, kTolerance) << c.name << " forward vs exact at " << lat << " " << lon;

        tm.Inverse();
        const double rt = geotest::GroundDistance(lat, lon, RadToDeg(tm.latitude), RadToDeg(tm.longitude));
        EXPECT_LT(rt, 1e-6) << c.name << " round trip at " << lat << " " << lon;

        // The inverse of the exact grid position is the original point; cct's inverse agrees.
        tm.x = exactGrid[i][0];
        tm.y = exactGrid[i][1];
        tm.Inverse();
        const double dInv = geotest::GroundDistance(lat, lon, RadToDeg(tm.latitude), RadToDeg(tm.longitude));
        const double dInvCct =
            geotest::GroundDistance(cctGeo[i][1], cctGeo[i][0], RadToDeg(tm.latitude), RadToDeg(tm.longitude));
        EXPECT_LT(dInv, kTolerance) << c.name << " inverse vs exact at " << lat << " " << lon;
        EXPECT_LT(dInvCct, kTolerance) << c.name << " inverse vs cct at " << lat << " " << lon;

        worstForward = std::max(worstForward, dCct);
        worstExact = std::max(worstExact, dExact);
        worstInverse = std::max({worstInverse, dInv, dInvCct});
        worstRoundTrip = std::max(worstRoundTrip, rt);
    }
    std::printf("[ %-24s ] forward vs cct %.2e m, vs exact %.2e m; inverse %.2e m; round trip %.2e m\n", c.name,
                worstForward, worstExact, worstInverse, worstRoundTrip);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransverseMercatorWide, ::testing::Range<size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kCases[info.param].name);
                         });

// The pole, the equator on the central meridian and an easting a hair from the false easting.
TEST(TransverseMercatorSpecialPoints, PoleMeridianAndFalseEasting)
{
    CCoordSys r;
    r.projectionMethod = 160;
    r.gridId = 1;
    r.longitudeOrigin = 3.0;
    r.scaleFactor = 0.9996;
    r.falseEasting = 500000.0;
    CProjectionTransverseMercator tm;
    tm.Init(r);

    tm.latitude = 0.0;
    tm.longitude = DegToRad(3.0);
    tm.Forward();
    EXPECT_EQ(tm.x, 500000.0);
    EXPECT_EQ(tm.y, 0.0);

    // The pole: k0 times the quarter meridian of WGS84 (10001965.7293 m), whatever the longitude.
    for (double lon : {3.0, 10.0, -50.0}) {
        tm.latitude = DegToRad(90.0);
        tm.longitude = DegToRad(lon);
        tm.Forward();
        EXPECT_NEAR(tm.x, 500000.0, 1e-6) << lon;
        EXPECT_NEAR(tm.y, 0.9996 * 10001965.7293127, 1e-4) << lon;
    }

    tm.x = 500000.00009;
    tm.y = 5761038.212;
    tm.Inverse();
    EXPECT_EQ(tm.longitude, DegToRad(3.0));
    EXPECT_TRUE(std::isfinite(tm.latitude));
}

} // namespace
