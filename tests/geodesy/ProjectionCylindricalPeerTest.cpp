// The cylindrical, pseudo-cylindrical and world projections against PROJ's `proj` program with the
// same parameters: forward and inverse at a grid of points across each projection's domain, plus
// our own round trips. The inverse takes the peer's grid positions back to the points they came
// from. Every case feeds all its points to one run of the peer.
#include "geodesy/Projections.h"
#include "PeerTools.h"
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

// The authalic sphere of GRS 80, as the world maps use it.
constexpr Ellipsoid kAuthalic{6371007.181, 0.0};

struct Params {
    double lat0 = 0, lon0 = 0, fe = 0, fn = 0, p1 = 0;
};

struct PeerCase {
    const char* name;
    int code;
    Ellipsoid el;
    Params p;
    const char* proj;   // PROJ definition without ellipsoid and false origin
    double lonMin, lonMax, latMin, latMax;
    bool inverse = true;   // the class has inverse formulas
    // Larger bounds (metres) where our formulas are not the peer's, with the reason at the case.
    double forwardBound = 1e-3, inverseBound = 1e-3;
};

struct Pt {
    double u, v;
};

QStringList Definition(const PeerCase& c)
{
    QStringList args = QString::fromLatin1(c.proj).split(' ', Qt::SkipEmptyParts);
    if (c.el.rf == 0.0)
        args << QString::asprintf("+R=%.12g", c.el.a);
    else
        args << QString::asprintf("+a=%.12g", c.el.a) << QString::asprintf("+rf=%.16g", c.el.rf);
    args << QString::asprintf("+x_0=%.12g", c.p.fe) << QString::asprintf("+y_0=%.12g", c.p.fn);
    return args;
}

// Runs proj over all points (degrees in, metres out; -I the other way). Empty on failure.
std::vector<Pt> RunProj(const QStringList& definition, const std::vector<Pt>& in, bool inverse)
{
    QStringList args{"-f", "%.12f"};
    if (inverse)
        args << "-I";
    args << definition;
    QByteArray input;
    for (const Pt& p : in)
        input += QByteArray::number(p.u, 'f', 12) + ' ' + QByteArray::number(p.v, 'f', 12) + '\n';
    int code = 0;
    const QByteArray output = bvtest::RunProgram(QStringLiteral("proj"), args, input, &code);
    std::vector<Pt> out;
    if (code != 0)
        return out;
    for (const QByteArray& row : output.split('\n')) {
        const QList<QByteArray> f = row.simplified().split(' ');
        if (f.size() < 2)
            continue;
        bool ok1 = false, ok2 = false;
        Pt p{f[0].toDouble(&ok1), f[1].toDouble(&ok2)};
        if (!ok1 || !ok2)
            return {};
        out.push_back(p);
    }
    if (out.size() != in.size())
        return {};
    return out;
}

std::vector<Pt> Grid(const PeerCase& c, int n = 11)
{
    std::vector<Pt> g;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            g.push_back({c.lonMin + (c.lonMax - c.lonMin) * i / (n - 1), c.latMin + (c.latMax - c.latMin) * j / (n - 1)});
    return g;
}

CCoordSys Record(const PeerCase& c)
{
    CCoordSys r;
    r.projectionMethod = c.code;
    r.axisA = c.el.a;
    r.inverseFlattening = c.el.rf;
    r.latitudeOrigin = c.p.lat0;
    r.longitudeOrigin = c.p.lon0;
    r.falseEasting = c.p.fe;
    r.falseNorthing = c.p.fn;
    r.parallelNorth = c.p.p1;
    r.gridId = 1;
    return r;
}

const std::vector<PeerCase>& Cases()
{
    static const std::vector<PeerCase> cases = {
        // Cylindrical.
        {"cea_ellipsoid_30", 290, kWgs84, {0, 0, 0, 0, 30}, "+proj=cea +lat_ts=30 +lon_0=0", -179, 179, -89, 89},
        {"cea_ellipsoid_0", 290, kIntl, {0, -60, 1000, 2000, 0}, "+proj=cea +lat_ts=0 +lon_0=-60", -230, 110, -80, 80},
        {"cea_sphere_south", 290, kAuthalic, {0, 20, 0, 0, -45}, "+proj=cea +lat_ts=45 +lon_0=20", -150, 190, -89, 89},
        {"behrmann_ellipsoid", 291, kWgs84, {0, 15, 500, -700, 0}, "+proj=cea +lat_ts=30 +lon_0=15", -160, 190, -85, 85},
        {"behrmann_sphere", 291, kAuthalic, {0, 0, 0, 0, 0}, "+proj=cea +lat_ts=30 +lon_0=0", -179, 179, -89, 89},
        {"miller", 310, kWgs84, {0, 10, 100, 200, 0}, "+proj=mill +lon_0=10", -165, 185, -85, 85},
        {"gall", 330, kAuthalic, {0, -30, 0, 0, 0}, "+proj=gall +lon_0=-30", -205, 145, -90, 90},
        {"equirectangular", 350, kWgs84, {20, 5, 3000, 4000, 40}, "+proj=eqc +lat_ts=40 +lat_0=20 +lon_0=5",
         -170, 180, -90, 90},
        {"plate_carree", 370, kIntl, {-10, 0, 0, 0, 0}, "+proj=eqc +lat_0=-10 +lon_0=0", -179, 179, -90, 90},
        // Pseudo-cylindrical and world.
        {"sinusoidal_sphere", 300, kAuthalic, {0, 0, 0, 0, 0}, "+proj=sinu +lon_0=0", -179, 179, -89, 89},
        // The meridian arc series stops at e^6 (the peer's goes further): up to 1 mm in northing,
        // which next to the pole turns into longitude (2.9 mm on the ground at 89 degrees).
        {"sinusoidal_ellipsoid", 300, kWgs84, {0, 100, 5000, 0, 0}, "+proj=sinu +lon_0=100", -75, 275, -89, 89, true,
         1e-3, 3.5e-3},
        // Not at the poles themselves: the peer's iteration leaves up to 112 m of easting on the pole
        // point there (our exact pole value is in ProjectionCylindricalTest).
        {"mollweide", 260, kWgs84, {0, 0, 0, 0, 0}, "+proj=moll +lon_0=0", -179, 179, -89.9, 89.9},
        {"mollweide_offset", 260, kAuthalic, {0, 150, 18000000, 9000000, 0}, "+proj=moll +lon_0=150", -25, 325, -85, 85},
        {"goode", 450, kWgs84, {0, 0, 0, 0, 0}, "+proj=goode +lon_0=0", -179, 179, -89, 89},
        {"goode_offset", 450, kAuthalic, {0, -90, 100, 200, 0}, "+proj=goode +lon_0=-90", -265, 85, -85, 85},
        {"eckert1", 271, kWgs84, {0, 0, 0, 0, 0}, "+proj=eck1 +lon_0=0", -179, 179, -90, 90},
        {"eckert2", 272, kWgs84, {0, 30, 10, 20, 0}, "+proj=eck2 +lon_0=30", -145, 205, -90, 90},
        {"eckert3", 273, kAuthalic, {0, 0, 0, 0, 0}, "+proj=eck3 +lon_0=0", -179, 179, -90, 90},
        {"eckert4", 274, kWgs84, {0, -20, 0, 0, 0}, "+proj=eck4 +lon_0=-20", -195, 155, -90, 90},
        {"eckert5", 275, kWgs84, {0, 0, 0, 0, 0}, "+proj=eck5 +lon_0=0", -179, 179, -90, 90},
        {"eckert6", 276, kAuthalic, {0, 60, 1000, 1000, 0}, "+proj=eck6 +lon_0=60", -115, 235, -90, 90},
        {"wagner1", 461, kWgs84, {0, 0, 0, 0, 0}, "+proj=wag1 +lon_0=0", -179, 179, -90, 90},
        {"wagner2", 462, kWgs84, {0, 0, 0, 0, 0}, "+proj=wag2 +lon_0=0", -179, 179, -90, 90},
        {"wagner3", 463, kWgs84, {35, 10, 0, 0, 0}, "+proj=wag3 +lat_ts=35 +lon_0=10", -165, 185, -90, 90},
        {"wagner4", 464, kAuthalic, {0, 0, 0, 0, 0}, "+proj=wag4 +lon_0=0", -179, 179, -90, 90},
        {"wagner5", 465, kWgs84, {0, -100, 300, 400, 0}, "+proj=wag5 +lon_0=-100", -275, 75, -90, 90},
        {"wagner6", 466, kWgs84, {0, 0, 0, 0, 0}, "+proj=wag6 +lon_0=0", -179, 179, -90, 90},
        {"winkel1", 281, kWgs84, {0, 0, 0, 0, 50.4597762521898}, "+proj=wink1 +lat_ts=50.4597762521898 +lon_0=0",
         -179, 179, -90, 90},
        {"winkel2", 282, kWgs84, {0, 10, 0, 0, 40}, "+proj=wink2 +lat_1=40 +lon_0=10", -165, 185, -90, 90, false},
        {"winkel_tripel", 283, kWgs84, {0, 0, 0, 0, 0}, "+proj=wintri +lon_0=0", -179, 179, -90, 90, false},
        {"winkel_tripel_parallel", 283, kAuthalic, {0, -45, 100, 100, 45}, "+proj=wintri +lat_1=45 +lon_0=-45",
         -220, 130, -90, 90, false},
        {"aitoff", 285, kWgs84, {0, 20, 10, 10, 0}, "+proj=aitoff +lon_0=20", -155, 195, -90, 90, false},
        {"hammer", 410, kWgs84, {0, 0, 0, 0, 0}, "+proj=hammer +lon_0=0", -179, 179, -89, 89},
        {"craster", 440, kWgs84, {0, 0, 0, 0, 0}, "+proj=crast +lon_0=0", -179, 179, -90, 90},
        {"quartic_authalic", 420, kAuthalic, {0, 25, 0, 0, 0}, "+proj=qua_aut +lon_0=25", -150, 200, -89, 89},
        // Our node table (0.4968 at 40 degrees and the cubics fitted to it) is an older set than the
        // peer's refitted one (0.4958): up to 8.6 km apart between 35 and 45 degrees, a metre near
        // the equator. The comparison bounds that gap; the round trip holds to 0.1 mm.
        {"robinson", 340, kWgs84, {0, 0, 0, 0, 0}, "+proj=robin +lon_0=0", -179, 179, -90, 90, true, 9e3, 9e3},
        {"robinson_offset", 340, kAuthalic, {0, 150, 1000, 2000, 0}, "+proj=robin +lon_0=150", -25, 325, -88, 88, true,
         9e3, 9e3},
        {"van_der_grinten", 381, kWgs84, {0, 0, 0, 0, 0}, "+proj=vandg +lon_0=0", -179, 179, -89, 89},
        {"van_der_grinten_offset", 381, kAuthalic, {0, -75, 50, 60, 0}, "+proj=vandg +lon_0=-75", -250, 100, -80, 80},
        {"loximuthal", 360, kWgs84, {0, 0, 0, 0, 40}, "+proj=loxim +lat_1=40 +lon_0=0", -179, 179, -85, 85},
        {"loximuthal_south", 360, kAuthalic, {0, 120, 100, 100, -30}, "+proj=loxim +lat_1=-30 +lon_0=120", -55, 295,
         -85, 85},
    };
    return cases;
}

class WorldPeer : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override { BV_REQUIRE_PEER("proj"); }
};

TEST_P(WorldPeer, ForwardInverseAndRoundTripAgreeWithProj)
{
    const PeerCase& c = Cases()[GetParam()];
    std::unique_ptr<CProjection> p(CProjections::CreateProjection(Record(c)));
    ASSERT_TRUE(p);
    // Longitudes are handed to both sides as -180..180, as the rest of the system holds them.
    std::vector<Pt> geo = Grid(c);
    for (Pt& g : geo)
        g.u = std::remainder(g.u, 360.0);
    const QStringList def = Definition(c);
    const std::vector<Pt> peerXY = RunProj(def, geo, false);
    ASSERT_EQ(peerXY.size(), geo.size()) << c.name << ": " << qPrintable(def.join(' '));

    double forward = 0, inverse = 0, roundTrip = 0;
    for (size_t i = 0; i < geo.size(); ++i) {
        p->latitude = DegToRad(geo[i].v);
        p->longitude = DegToRad(geo[i].u);
        p->Forward();
        const double f = std::max(std::fabs(p->x - peerXY[i].u), std::fabs(p->y - peerXY[i].v));
        EXPECT_TRUE(std::isfinite(f)) << c.name << " forward at " << geo[i].v << " " << geo[i].u;
        forward = std::max(forward, std::isfinite(f) ? f : INFINITY);
        if (!c.inverse)
            continue;
        p->Inverse();
        const double rt = geotest::GroundDistance(geo[i].v, geo[i].u, RadToDeg(p->latitude), RadToDeg(p->longitude));
        roundTrip = std::max(roundTrip, std::isfinite(rt) ? rt : INFINITY);

        // The peer's grid position back to the point it came from; not at a pole, where the
        // latitude of a pole line moves by 1e-8 for 1e-9 m of northing (the round trip covers it).
        if (std::fabs(geo[i].v) == 90.0)
            continue;
        p->x = peerXY[i].u;
        p->y = peerXY[i].v;
        p->Inverse();
        const double inv = geotest::GroundDistance(geo[i].v, geo[i].u, RadToDeg(p->latitude), RadToDeg(p->longitude));
        inverse = std::max(inverse, std::isfinite(inv) ? inv : INFINITY);
    }
    std::printf("[ %-24s ] code %d  forward %.2e m  inverse %.2e m  round trip %.2e m\n", c.name, c.code, forward,
                inverse, roundTrip);
    EXPECT_LE(forward, c.forwardBound) << c.name;
    EXPECT_LE(inverse, c.inverseBound) << c.name;
    EXPECT_LE(roundTrip, 1e-4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldPeer, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Cases()[info.param].name);
                         });

} // namespace
