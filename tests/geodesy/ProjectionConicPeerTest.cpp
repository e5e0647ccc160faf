// The conic and azimuthal projections against PROJ's cct: forward and inverse at a grid of points
// across each projection's domain, plus our own round trips. Every case feeds all its points to
// one cct run; ellipsoids are given as +a/+rf (or +R) so both sides use the same numbers.
#include "PeerTools.h"
#include "geodesy/Projections.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using geotest::Ellipsoid;
using geotest::EllipsoidArgs;
using namespace geotest::ellipsoids;

struct Params {
    double lat0 = 0, lon0 = 0, fe = 0, fn = 0, p1 = 0, p2 = 0;
};

struct PeerCase {
    const char* name;
    int code;
    Ellipsoid el;
    Params p;
    // cct operation; "%E" is replaced by the ellipsoid arguments.
    const char* proj;
    double lonMin, lonMax, latMin, latMax;
    // Where PROJ's own inverse cannot serve, our inverse of PROJ's grid positions is held to the
    // points they came from (PROJ's forward agrees with ours to micrometres there).
    const char* inverseAgainstInput = nullptr;   // the reason, or none
};

std::unique_ptr<CProjection> Make(const PeerCase& c)
{
    CCoordSys r;
    r.projectionMethod = c.code;
    r.gridId = 1;
    r.axisA = c.el.a;
    r.inverseFlattening = c.el.rf;
    r.latitudeOrigin = c.p.lat0;
    r.longitudeOrigin = c.p.lon0;
    r.falseEasting = c.p.fe;
    r.falseNorthing = c.p.fn;
    r.parallelNorth = c.p.p1;
    r.parallelSouth = c.p.p2;
    return std::unique_ptr<CProjection>(CProjections::CreateProjection(r));
}

struct Pt {
    double u, v;
};

std::vector<Pt> RunCct(const QString& operation, const std::vector<Pt>& in, bool inverse)
{
    QStringList args{"-d", "12"};
    if (inverse)
        args << "-I";
    args << operation.split(' ', Qt::SkipEmptyParts);
    std::vector<geotest::Point3> points;
    for (const Pt& p : in)
        points.push_back({p.u, p.v, 0.0});
    std::vector<Pt> result;
    for (const geotest::Point3& p : geotest::RunPeer("cct", args, points))
        result.push_back({p[0], p[1]});
    return result;
}

std::vector<Pt> Grid(const PeerCase& c, int n = 9)
{
    std::vector<Pt> g;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double lon = c.lonMin + (c.lonMax - c.lonMin) * i / (n - 1);
            if (lon > 180.0)
                lon -= 360.0;
            g.push_back({lon, c.latMin + (c.latMax - c.latMin) * j / (n - 1)});
        }
    return g;
}

struct Errors {
    double forward = 0, inverse = 0, roundTrip = 0;
};

double Worst(double have, double d)
{
    return std::max(have, std::isfinite(d) ? d : INFINITY);
}

// Compares our projection with cct at the given geographic points (degrees).
Errors Compare(CProjection& proj, const QString& operation, const std::vector<Pt>& geo, bool inverseAgainstInput = false)
{
    Errors err;
    const std::vector<Pt> peerXY = RunCct(operation, geo, false);
    EXPECT_EQ(peerXY.size(), geo.size()) << qPrintable(operation);
    if (peerXY.size() != geo.size())
        return err;
    const std::vector<Pt> peerGeo = inverseAgainstInput ? geo : RunCct(operation, peerXY, true);
    EXPECT_EQ(peerGeo.size(), geo.size());
    if (peerGeo.size() != geo.size())
        return err;
    for (size_t i = 0; i < geo.size(); ++i) {
        proj.latitude = DegToRad(geo[i].v);
        proj.longitude = DegToRad(geo[i].u);
        proj.Forward();
        err.forward = Worst(err.forward, std::hypot(proj.x - peerXY[i].u, proj.y - peerXY[i].v));
        proj.latitude = proj.longitude = 0.0;
        proj.Inverse();
        err.roundTrip = Worst(err.roundTrip, geotest::GroundDistance(geo[i].v, geo[i].u, RadToDeg(proj.latitude),
                                                                     RadToDeg(proj.longitude)));
        proj.x = peerXY[i].u;
        proj.y = peerXY[i].v;
        proj.Inverse();
        err.inverse = Worst(err.inverse, geotest::GroundDistance(peerGeo[i].v, peerGeo[i].u, RadToDeg(proj.latitude),
                                                                 RadToDeg(proj.longitude)));
    }
    return err;
}

QString Operation(const PeerCase& c)
{
    QString op = QString::fromLatin1(c.proj);
    op.replace("%E", EllipsoidArgs(c.el));
    return op;
}

const char* const kBonneSouth = "PROJ 9.1 refuses every inverse of a Bonne with a southern parallel";
const char* const kLaeaSeries = "PROJ 9.1's inverse series misses by up to 1.6 mm";

const std::vector<PeerCase>& Cases()
{
    static const std::vector<PeerCase> cases = {
        // Albers: northern and southern cones, and one reaching the pole.
        {"aea_conus", 130, kGrs80, {23, -96, 0, 0, 29.5, 45.5},
         "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 %E", -125, -66, 24, 50},
        {"aea_south", 130, kGrs80, {0, 132, 1000, 2000, -18, -36},
         "+proj=aea +lat_0=0 +lon_0=132 +lat_1=-18 +lat_2=-36 +x_0=1000 +y_0=2000 %E", 112, 154, -44, -10},
        {"aea_to_pole", 130, kIntl, {40, 170, 100000, -50000, 80, 60},
         "+proj=aea +lat_0=40 +lon_0=170 +lat_1=80 +lat_2=60 +x_0=100000 +y_0=-50000 %E", 100, 240, 45, 90},
        // Equidistant conic, one standard parallel given twice included.
        {"eqdc_europe", 470, kIntl, {40, 20, 500000, 0, 35, 50},
         "+proj=eqdc +lat_0=40 +lon_0=20 +lat_1=35 +lat_2=50 +x_0=500000 +y_0=0 %E", 5, 35, 30, 60},
        {"eqdc_south", 470, kWgs84, {-30, 140, 0, 100, -20, -40},
         "+proj=eqdc +lat_0=-30 +lon_0=140 +lat_1=-20 +lat_2=-40 +x_0=0 +y_0=100 %E", 120, 160, -50, -10},
        {"eqdc_one_parallel", 470, kBessel, {45, 10, 0, 0, 45, 45},
         "+proj=eqdc +lat_0=45 +lon_0=10 +lat_1=45 +lat_2=45 +x_0=0 +y_0=0 %E", 0, 20, 35, 55},
        // Bonne: north and south parallels, sphere and ellipsoid, and the south orientated axes.
        {"bonne_france", 320, kClarkeIgn, {0, 2, 0, 0, 45, 0},
         "+proj=bonne +lat_1=45 +lon_0=2 +x_0=0 +y_0=0 %E", -10, 14, 35, 55},
        {"bonne_south_parallel", 320, kWgs84, {0, 25, 1000, 2000, -30, 0},
         "+proj=bonne +lat_1=-30 +lon_0=25 +x_0=1000 +y_0=2000 %E", 15, 35, -45, -15, kBonneSouth},
        {"bonne_sphere", 320, kSphere, {0, 0, 0, 0, 50, 0},
         "+proj=bonne +lat_1=50 +lon_0=0 +x_0=0 +y_0=0 %E", -30, 30, 20, 70},
        {"bonne_south_orientated", 321, kIntl, {0, -8.13190611111111, 100000, 200000, 39.6677777777778, 0},
         "+proj=pipeline +step +proj=bonne +lat_1=39.6677777777778 +lon_0=-8.13190611111111 +x_0=0 +y_0=0 %E "
         "+step +proj=affine +xoff=100000 +yoff=200000 +s11=-1 +s22=-1",
         -10, -6, 36.8, 42.2},
        {"bonne_south_orientated_sphere", 321, kSphere, {0, 10, 0, 0, -40, 0},
         "+proj=pipeline +step +proj=bonne +lat_1=-40 +lon_0=10 +x_0=0 +y_0=0 %E "
         "+step +proj=affine +s11=-1 +s22=-1",
         0, 20, -55, -25, kBonneSouth},
        // American polyconic: a wide country on the ellipsoid, and the sphere.
        {"poly_brazil", 250, kGrs80, {0, -54, 5000000, 10000000, 0, 0},
         "+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 %E", -74, -34, -33, 5},
        {"poly_origin_north", 250, kClarke66, {30, -100, 0, 0, 0, 0},
         "+proj=poly +lat_0=30 +lon_0=-100 +x_0=0 +y_0=0 %E", -112, -88, 10, 50},
        {"poly_sphere", 250, kSphere, {30, -100, 100, 200, 0, 0},
         "+proj=poly +lat_0=30 +lon_0=-100 +x_0=100 +y_0=200 %E", -110, -90, -10, 50},
        // Lambert azimuthal equal-area: oblique, equatorial and both polar aspects.
        {"laea_europe", 120, kGrs80, {52, 10, 4321000, 3210000, 0, 0},
         "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 %E", -10, 30, 35, 70, kLaeaSeries},
        {"laea_equatorial", 120, kWgs84, {0, 100, 0, 0, 0, 0},
         "+proj=laea +lat_0=0 +lon_0=100 +x_0=0 +y_0=0 %E", 60, 140, -40, 40, kLaeaSeries},
        {"laea_north_pole", 120, kWgs84, {90, -150, 0, 0, 0, 0},
         "+proj=laea +lat_0=90 +lon_0=-150 +x_0=0 +y_0=0 %E", -180, 180, 0, 90, kLaeaSeries},
        {"laea_south_pole", 120, kWgs84, {-90, 0, 0, 0, 0, 0},
         "+proj=laea +lat_0=-90 +lon_0=0 +x_0=0 +y_0=0 %E", -180, 180, -90, 0, kLaeaSeries},
        {"laea_sphere", 120, kSphere, {40, -100, 10, 20, 0, 0},
         "+proj=laea +lat_0=40 +lon_0=-100 +x_0=10 +y_0=20 %E", -150, -50, 0, 80},
        {"laea_sphere_north_pole", 120, kSphere, {90, 30, 0, 0, 0, 0},
         "+proj=laea +lat_0=90 +lon_0=30 +x_0=0 +y_0=0 %E", -180, 180, 10, 90},
        // Azimuthal equidistant on the sphere (exact, any distance) and on the ellipsoid across
        // the islands it serves (its series holds a millimetre to about 40 km from the centre);
        // the Guam projection across its island.
        {"aeqd_sphere", 430, kSphere, {40, -100, 0, 0, 0, 0},
         "+proj=aeqd +lat_0=40 +lon_0=-100 +x_0=0 +y_0=0 %E", -160, -40, -20, 80},
        {"aeqd_sphere_north_pole", 430, kSphere, {90, 0, 500, 600, 0, 0},
         "+proj=aeqd +lat_0=90 +lon_0=0 +x_0=500 +y_0=600 %E", -180, 180, 0, 90},
        {"aeqd_yap", 430, kClarke66, {9.54670833333333, 138.168744444444, 40000, 60000, 0, 0},
         "+proj=aeqd +lat_0=9.54670833333333 +lon_0=138.168744444444 +x_0=40000 +y_0=60000 %E", 137.99, 138.27,
         9.39, 9.69},
        {"guam", 431, kClarke66, {13.4724663527778, 144.748750705556, 50000, 50000, 0, 0},
         "+proj=aeqd +guam +lat_0=13.4724663527778 +lon_0=144.748750705556 +x_0=50000 +y_0=50000 %E", 144.58,
         145.01, 13.18, 13.7},
        // Gnomonic and orthographic work on the sphere of radius a, whatever the flattening.
        {"gnom_oblique", 400, kSphere, {40, -100, 0, 0, 0, 0},
         "+proj=gnom +lat_0=40 +lon_0=-100 +x_0=0 +y_0=0 %E", -140, -60, 10, 70},
        {"gnom_north_pole_ellipsoid_record", 400, kWgs84, {90, 20, 100, 200, 0, 0},
         "+proj=gnom +lat_0=90 +lon_0=20 +x_0=100 +y_0=200 +R=6378137", -180, 180, 30, 90},
        {"ortho_oblique", 390, kSphere, {40, -100, 0, 0, 0, 0},
         "+proj=ortho +lat_0=40 +lon_0=-100 +x_0=0 +y_0=0 %E", -150, -50, 0, 80},
        {"ortho_south_pole_ellipsoid_record", 390, kGrs80, {-90, 0, 1000, -1000, 0, 0},
         "+proj=ortho +lat_0=-90 +lon_0=0 +x_0=1000 +y_0=-1000 +R=6378137", -180, 180, -90, -5},
    };
    return cases;
}

class ConicPeer : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override { BV_REQUIRE_PEER("cct"); }
};

TEST_P(ConicPeer, ForwardInverseAndRoundTripAgreeWithProj)
{
    const PeerCase& c = Cases()[GetParam()];
    auto proj = Make(c);
    ASSERT_TRUE(proj);
    const Errors err = Compare(*proj, Operation(c), Grid(c), c.inverseAgainstInput != nullptr);
    std::printf("[ %-34s ] code %d  forward %.2e m  inverse %.2e m  round trip %.2e m%s%s\n", c.name, c.code,
                err.forward, err.inverse, err.roundTrip, c.inverseAgainstInput ? "; inverse against the input: " : "",
                c.inverseAgainstInput ? c.inverseAgainstInput : "");
    EXPECT_LE(err.forward, 1e-3) << c.name;
    EXPECT_LE(err.inverse, 1e-3) << c.name;
    EXPECT_LE(err.roundTrip, 1e-4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConicPeer, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Cases()[info.param].name);
                         });

// The ellipsoidal azimuthal equidistant is a series in the distance from the centre; PROJ's is
// exact (geodesics). The gap is measured on rings of points at 50, 100 and 300 km in 16
// directions around a mid-latitude centre and a low-latitude one, and printed.
TEST(ConicPeerWide, EllipsoidalAzimuthalEquidistantAgainstExactGeodesics)
{
    BV_REQUIRE_PEER("cct");
    struct Band {
        double km;
        double bound;   // metres, forward and inverse
        double roundTrip;
    };
    const Band bands[] = {{50, 2e-3, 1e-6}, {100, 0.015, 1e-5}, {300, 0.4, 5e-4}};
    const struct {
        double lat, lon;
    } centres[] = {{52.0, 5.0}, {9.5, 138.2}, {-40.0, 175.0}};
    for (const auto& centre : centres) {
        PeerCase c{"aeqd", 430, kWgs84, {centre.lat, centre.lon, 0, 0, 0, 0}, "", 0, 0, 0, 0};
        const QString op = QString::asprintf("+proj=aeqd +lat_0=%.10g +lon_0=%.10g +x_0=0 +y_0=0 ", centre.lat,
                                             centre.lon) +
                           EllipsoidArgs(kWgs84);
        for (const Band& band : bands) {
            std::vector<Pt> ring;
            for (int k = 0; k < 16; ++k) {
                const double az = k * M_PI / 8.0;
                ring.push_back({band.km * 1000.0 * std::sin(az), band.km * 1000.0 * std::cos(az)});
            }
            const std::vector<Pt> geo = RunCct(op, ring, true);
            ASSERT_EQ(geo.size(), ring.size());
            auto proj = Make(c);
            const Errors err = Compare(*proj, op, geo);
            std::printf("[ aeqd ellipsoid, centre %5.1f %6.1f, %3.0f km ] forward %.3e m inverse %.3e m round trip "
                        "%.3e m\n",
                        centre.lat, centre.lon, band.km, err.forward, err.inverse, err.roundTrip);
            EXPECT_LE(err.forward, band.bound) << band.km;
            EXPECT_LE(err.inverse, band.bound) << band.km;
            EXPECT_LE(err.roundTrip, band.roundTrip) << band.km;
        }
    }
}

} // namespace
