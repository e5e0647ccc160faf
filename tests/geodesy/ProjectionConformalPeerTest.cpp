// The conformal projections (and Cassini-Soldner) against PROJ's cct: forward and inverse at a grid
// of points across each projection's domain, plus our own round trips. Every case feeds all its
// points to one cct run. Ellipsoids are given to cct as +a/+rf so both sides use the same numbers.
#include "geodesy/ProjectionCassiniSoldner.h"
#include "geodesy/ProjectionKrovak.h"
#include "geodesy/ProjectionLambert.h"
#include "geodesy/ProjectionMercator.h"
#include "geodesy/ProjectionNewZealandMapGrid.h"
#include "geodesy/ProjectionObliqueMercator.h"
#include "geodesy/ProjectionObliqueStereo.h"
#include "geodesy/ProjectionPolarStereo.h"
#include "geodesy/ProjectionSwissMercator.h"
#include "PeerTools.h"
#include "geodesy/ProjectionTransverseMercator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using geotest::Ellipsoid;
using geotest::EllipsoidArgs;
using namespace geotest::ellipsoids;

// The rows of Cases fill these by position, so the order of the fields matters. Angles are in
// degrees, and fe and fn are in the unit of the case. A k of 0 leaves the scale to the method:
// tm_default_scale is compared with +k=1, krovak_east_north_offset with +k=0.9999.
struct Params {
    double lat0 = 0, lon0 = 0, fe = 0, fn = 0, p1 = 0, p2 = 0, azimuth = 0, gamma = 0, k = 0;
};

// Describes one projection twice: as values for our record and as a PROJ operation. The rows fill
// it by position, and the trailing members have defaults so that a row names them just where it
// departs from the usual.
struct PeerCase {
    const char* name;
    int code;
    Ellipsoid el;
    Params p;
    // cct operation without the ellipsoid; "%E" is replaced by the ellipsoid arguments.
    QString proj;
    // Edges in degrees of the area that Grid samples. The eastern edge may exceed 180 for an area
    // across the antimeridian, such as 176 to 182.
    double lonMin, lonMax, latMin, latMax;
    // Extra work before the peer runs (e.g. numbers the pipeline needs from PROJ itself).
    std::function<QString(const PeerCase&)> prepare = nullptr;
    // Applies to fe and fn alone. The projections work in metres, so the PROJ operation states the
    // false origin in metres whatever stands here.
    int unit = 9001;   // horizontal unit of the false origin in the record
    double roundTripLimit = 1e-4;   // metres
};

// Creates the class directly instead of through the CProjections factory, so the caller has to
// call Init before converting. CompareWithPeer uses the result without a null check, so a code
// must be listed here before a case can use it.
std::unique_ptr<CProjection> MakeProjection(int code)
{
    switch (code) {
    case 100: case 101: case 110: case 111: case 112: return std::make_unique<CProjectionLambert>();
    case 140: case 150: case 155: return std::make_unique<CProjectionMercator>();
    case 160: case 161: return std::make_unique<CProjectionTransverseMercator>();
    case 170: case 180: return std::make_unique<CProjectionObliqueMercator>();
    case 190: return std::make_unique<CProjectionSwissMercator>();
    case 210: return std::make_unique<CProjectionObliqueStereo>();
    case 220: return std::make_unique<CProjectionPolarStereo>();
    case 230: return std::make_unique<CProjectionCassiniSoldner>();
    case 240: case 241: return std::make_unique<CProjectionKrovak>();
    case 480: return std::make_unique<CProjectionNewZealandMapGrid>();
    default: return nullptr;
    }
}

// p1 and p2 go to the two parallel fields whatever the hemisphere. For the Mercator with a
// parallel, p1 is the parallel of true scale: merc_parallel_south passes -41 and is compared with
// +lat_ts=41, which is the same, since the scale is symmetric about the equator. An rf of 0 passes
// through as the sign of a sphere.
CCoordSys MakeRecord(int code, const Ellipsoid& el, const Params& p, int unit)
{
    CCoordSys r;
    r.projectionMethod = code;
    r.axisA = el.a;
    r.inverseFlattening = el.rf;
    r.latitudeOrigin = p.lat0;
    r.longitudeOrigin = p.lon0;
    r.falseEasting = p.fe;
    r.falseNorthing = p.fn;
    r.parallelNorth = p.p1;
    r.parallelSouth = p.p2;
    r.azimuth = p.azimuth;
    r.rectifiedGridAngle = p.gamma;
    r.scaleFactor = p.k;
    r.horizontalUnit = unit;
    r.gridId = 1;
    return r;
}

// Holds longitude and latitude in degrees, in that order, or easting and northing in metres,
// depending on the direction of the conversion.
struct Pt {
    double u, v;
};

// Runs cct with one operation over all points; returns the first two output columns (empty on
// failure).
std::vector<Pt> RunCct(const QString& operation, const std::vector<Pt>& in, bool inverse)
{
    // Twelve decimals keep the rounding of the printed text far below the limits, also for angles
    // in degrees.
    QStringList args{"-d", "12"};
    if (inverse)
        args << "-I";
    // The operation is split at spaces, so no single argument may contain one. The options have to
    // come before it.
    args << operation.split(' ', Qt::SkipEmptyParts);
    std::vector<geotest::Point3> points;
    // The conversions compared here are two-dimensional, so the height is fed as 0 and left out of
    // the result.
    for (const Pt& p : in)
        points.push_back({p.u, p.v, 0.0});
    std::vector<Pt> result;
    for (const geotest::Point3& p : geotest::RunPeer("cct", args, points))
        result.push_back({p[0], p[1]});
    return result;
}

// Covers the area evenly with n by n points, edges included, so the default gives 81. n must be at
// least 2, as the step divides by n - 1.
std::vector<Pt> Grid(double lonMin, double lonMax, double latMin, double latMax, int n = 9)
{
    std::vector<Pt> g;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Longitudes are handed over as -180..180, as the rest of the system holds them.
            double lon = lonMin + (lonMax - lonMin) * i / (n - 1);
            // For 176 to 182 the step is 0.75 degrees and the last column, 182, becomes -178.
            // Exactly 180 stays as it is.
            if (lon > 180.0)
                lon -= 360.0;
            g.push_back({lon, latMin + (latMax - latMin) * j / (n - 1)});
        }
    return g;
}

// Largest differences in metres. They stay zero when a comparison is given up early, so zeros
// alone do not show agreement; the failed size check does.
struct Errors {
    double forward = 0, inverse = 0, roundTrip = 0;
};

// Compares one case with cct; returns the largest differences seen.
Errors CompareWithPeer(const PeerCase& c, const QString& operation, const std::vector<Pt>& geo)
{
    auto proj = MakeProjection(c.code);
    // The record's false origin may be in feet; Init turns it into metres, which is what PROJ's
    // answers are in.
    proj->Init(MakeRecord(c.code, c.el, c.p, c.unit));
    Errors err;

    const std::vector<Pt> peerXY = RunCct(operation, geo, false);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the return below keeps the loop from reading past a short list.
    EXPECT_EQ(peerXY.size(), geo.size());
    if (peerXY.size() != geo.size())
        return err;
    // The peer inverts its own forward result. Our inverse gets the same coordinates below, so
    // both start from identical input.
    const std::vector<Pt> peerGeo = RunCct(operation, peerXY, true);
    EXPECT_EQ(peerGeo.size(), geo.size());
    if (peerGeo.size() != geo.size())
        return err;

    for (size_t i = 0; i < geo.size(); ++i) {
        // The lists hold longitude first and degrees, whereas the projection takes radians.
        const double lat = DegToRad(geo[i].v), lon = DegToRad(geo[i].u);
        proj->latitude = lat;
        proj->longitude = lon;
        proj->Forward();
        const double x = proj->x, y = proj->y;
        // This is the larger of the two axis differences, not the distance between the points.
        const double fwd = std::max(std::fabs(x - peerXY[i].u), std::fabs(y - peerXY[i].v));
        err.forward = std::max(err.forward, std::isfinite(fwd) ? fwd : INFINITY);

        // x and y still hold our own forward result, so this call measures the round trip without
        // the peer. It has to come before they are overwritten below.
        proj->Inverse();
        const double rt = geotest::GroundDistance(geo[i].v, geo[i].u, RadToDeg(proj->latitude),
                                                  RadToDeg(proj->longitude));
        // The comparison inside std::max is false for a NaN, so the old maximum would survive and
        // the bad point would go unseen. Infinity in its place exceeds whatever limit the test
        // sets.
        err.roundTrip = std::max(err.roundTrip, std::isfinite(rt) ? rt : INFINITY);

        // x and y are replaced by the peer's coordinates to test our inverse apart from our
        // forward formulas.
        proj->x = peerXY[i].u;
        proj->y = peerXY[i].v;
        proj->Inverse();
        // The reference is the peer's inverse, not the original point, so the loss in the peer's
        // own round trip is not charged to ours.
        const double inv = geotest::GroundDistance(peerGeo[i].v, peerGeo[i].u, RadToDeg(proj->latitude),
                                                   RadToDeg(proj->longitude));
        err.inverse = std::max(err.inverse, std::isfinite(inv) ? inv : INFINITY);
    }
    return err;
}

QString Operation(const PeerCase& c)
{
    QString op = c.proj;
    // The hook replaces the whole operation, so the text in the row is not used. What it returns
    // may still contain the ellipsoid mark, which is filled in below.
    if (c.prepare)
        op = c.prepare(c);
    // An operation without the mark stays as it is: merc_pseudo names its own sphere with +R.
    op.replace("%E", EllipsoidArgs(c.el));
    return op;
}

// The Belgian variant is the plain two-parallel cone turned by 29.2985" about its apex. PROJ gives
// the apex (the projection of the pole) and the turn is an affine step after the cone.
QString BelgianPipeline(const PeerCase& c)
{
    // The doubled percent sign leaves a literal %E in the text, so the cone can be completed here
    // for the apex run and later by Operation for the full pipeline. The false origin is zero
    // because it is added after the turn.
    const QString cone = QString::asprintf("+proj=lcc +lat_0=%.15g +lon_0=%.15g +lat_1=%.15g +lat_2=%.15g "
                                           "+x_0=0 +y_0=0 %%E",
                                           c.p.lat0, c.p.lon0, c.p.p1, c.p.p2);
    QString coneOp = cone;
    coneOp.replace("%E", EllipsoidArgs(c.el));
    // With a zero false origin the pole falls at x = 0, y = rho0, where rho0 is the distance from
    // the origin to the apex. When lat0 is 90, as in lcc_belgian, origin and apex coincide and
    // rho0 is 0.
    const std::vector<Pt> apex = RunCct(coneOp, {{c.p.lon0, 90.0}}, false);
    // Zero is a real value of rho0, so a failed run is marked with NaN instead.
    const double rho0 = apex.empty() ? NAN : apex[0].v;
    // 29.2985 seconds of arc are 0.0081385 degrees, or about 1.4204e-4 radians.
    const double alpha = DegToRad(29.2985 / 3600.0);
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    // The affine step adds its offsets after the matrix. Turning about (0, rho0) gives x' = fe +
    // ca*x + sa*(y - rho0) and y' = fn + rho0 - sa*x + ca*(y - rho0); the constant parts are the
    // two offsets. The apex itself maps to (fe, fn + rho0), so the turn leaves it in place.
    return QString::asprintf("+proj=pipeline +step %s +step +proj=affine +xoff=%.15g +yoff=%.15g "
                             "+s11=%.17g +s12=%.17g +s21=%.17g +s22=%.17g",
                             qPrintable(cone), c.p.fe - sa * rho0, c.p.fn + rho0 - ca * rho0, ca, sa, -sa, ca);
}

const std::vector<PeerCase>& Cases()
{
    // Built once on first use, so references into the table stay valid and it is ready when the
    // suite is registered at start-up. The numbers in a row's Params and in its PROJ text must
    // match after conversion: in lcc_2sp_us_feet, 6561666.667 ft stands against 2000000.0001016 m.
    // Where an axis points the other way, as in lcc_1sp_westward, an affine step changes the sign
    // and adds the false origin afterwards.
    static const std::vector<PeerCase> cases = {
        // Transverse Mercator within 3 degrees of the central meridian.
        {"tm_utm32n", 160, kGrs80, {0, 9, 500000, 0, 0, 0, 0, 0, 0.9996},
         "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 %E", 6, 12, 0, 84},
        {"tm_utm60s", 160, kWgs84, {0, 177, 500000, 10000000, 0, 0, 0, 0, 0.9996},
         "+proj=tmerc +lat_0=0 +lon_0=177 +k=0.9996 +x_0=500000 +y_0=10000000 %E", 174, 180, -80, 0},
        {"tm_british_grid", 160, kAiry, {49, -2, 400000, -100000, 0, 0, 0, 0, 0.9996012717},
         "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 %E", -5, 1, 49, 61},
        {"tm_default_scale", 160, kBessel, {0, 12, 4500000, 0, 0, 0, 0, 0, 0},
         "+proj=tmerc +lat_0=0 +lon_0=12 +k=1 +x_0=4500000 +y_0=0 %E", 9, 15, 45, 56},
        {"tm_south_orientated", 161, kWgs84, {0, 29, 0, 0, 0, 0, 0, 0, 1},
         "+proj=tmerc +lat_0=0 +lon_0=29 +k=1 +x_0=0 +y_0=0 +axis=wsu %E", 26, 32, -35, -22},
        {"tm_south_orientated_offset", 161, kGrs80, {-10, 25, 500000, 200000, 0, 0, 0, 0, 0.9999},
         "+proj=pipeline +step +proj=tmerc +lat_0=-10 +lon_0=25 +k=0.9999 +x_0=0 +y_0=0 %E "
         "+step +proj=affine +xoff=500000 +s11=-1 +yoff=200000 +s22=-1",
         22, 28, -30, 5},
        // Longitudes given past 180 degrees (the other side of the antimeridian) are the same places.
        {"tm_across_antimeridian", 160, kWgs84, {-17, 178.75, 2000000, 4000000, 0, 0, 0, 0, 0.99985},
         "+proj=tmerc +lat_0=-17 +lon_0=178.75 +k=0.99985 +x_0=2000000 +y_0=4000000 %E", 176, 182, -20, -12},
        {"lcc_across_antimeridian", 110, kGrs80, {50, -170, 0, 0, 45, 55, 0, 0, 0},
         "+proj=lcc +lat_0=50 +lon_0=-170 +lat_1=45 +lat_2=55 +x_0=0 +y_0=0 %E", 165, 190, 40, 60},
        {"sterea_across_antimeridian", 210, kGrs80, {-40, 179, 100, 200, 0, 0, 0, 0, 0.9999},
         "+proj=sterea +lat_0=-40 +lon_0=179 +k=0.9999 +x_0=100 +y_0=200 %E", 176, 182, -43, -37},
        {"cass_across_antimeridian", 230, kIntl, {-16, -179.6, 0, 0, 0, 0, 0, 0, 0},
         "+proj=cass +lat_0=-16 +lon_0=-179.6 +x_0=0 +y_0=0 %E", 179.9, 180.9, -17, -15},
        // Mercator.
        {"merc_world", 140, kWgs84, {0, 0, 0, 0, 0, 0, 0, 0, 0},
         "+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 %E", -180, 180, -80, 84},
        {"merc_scaled", 140, kBessel, {0, 110, 3900000, 900000, 0, 0, 0, 0, 0.997},
         "+proj=merc +lon_0=110 +k=0.997 +x_0=3900000 +y_0=900000 %E", 95, 141, -11, 6},
        {"merc_parallel_south", 150, kWgs84, {0, 100, 1000, 2000, -41, 0, 0, 0, 0},
         "+proj=merc +lat_ts=41 +lon_0=100 +x_0=1000 +y_0=2000 %E", 60, 170, -70, 10},
        {"merc_parallel_sphere", 150, kSphere, {0, -20, 0, 0, 60, 0, 0, 0, 0},
         "+proj=merc +lat_ts=60 +lon_0=-20 +x_0=0 +y_0=0 %E", -60, 40, -75, 75},
        {"merc_sphere_scale", 140, kSphere, {0, 10, 50, 60, 0, 0, 0, 0, 0.95},
         "+proj=merc +lon_0=10 +k=0.95 +x_0=50 +y_0=60 %E", -100, 100, -80, 80},
        // A chart centred on the Pacific: points east of the antimeridian lie east of the centre.
        {"merc_pacific", 140, kWgs84, {0, 150, 0, 0, 0, 0, 0, 0, 0},
         "+proj=merc +lon_0=150 +k=1 +x_0=0 +y_0=0 %E", 100, 240, -60, 60},
        {"merc_pseudo", 155, kWgs84, {0, 0, 0, 0, 0, 0, 0, 0, 0},
         "+proj=merc +R=6378137 +lon_0=0 +k=1 +x_0=0 +y_0=0", -180, 180, -85, 85},
        // Lambert conformal conic.
        {"lcc_1sp", 100, kClarkeIgn, {46.8, 0, 600000, 2200000, 0, 0, 0, 0, 0.99987742},
         "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 %E",
         -5, 8, 42, 51},
        {"lcc_1sp_south", 100, kClarke66, {-18, -77, 250000, 150000, 0, 0, 0, 0, 0},
         "+proj=lcc +lat_1=-18 +lat_0=-18 +lon_0=-77 +k_0=1 +x_0=250000 +y_0=150000 %E",
         -82, -72, -25, -10},
        {"lcc_1sp_westward", 101, kClarke66, {18, -77, 250000, 150000, 0, 0, 0, 0, 1},
         "+proj=pipeline +step +proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +k_0=1 +x_0=0 +y_0=150000 %E "
         "+step +proj=affine +xoff=250000 +s11=-1",
         -82, -72, 14, 22},
        {"lcc_2sp", 110, kGrs80, {46.5, 3, 700000, 6600000, 49, 44, 0, 0, 0},
         "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 %E", -6, 11, 41, 52},
        {"lcc_2sp_south_scaled", 110, kGrs80, {0, 134, 0, 0, -18, -36, 0, 0, 0.9996},
         "+proj=lcc +lat_0=0 +lon_0=134 +lat_1=-18 +lat_2=-36 +k_0=0.9996 +x_0=0 +y_0=0 %E", 110, 155, -45, -9},
        // False origin in US survey feet: the projection works in metres.
        {"lcc_2sp_us_feet", 110, kGrs80, {33.5, -118, 6561666.667, 1640416.667, 35.4666666666667, 34.0333333333333, 0, 0, 0},
         "+proj=lcc +lat_0=33.5 +lon_0=-118 +lat_1=35.4666666666667 +lat_2=34.0333333333333 "
         "+x_0=2000000.000101600 +y_0=500000.000101600 %E",
         -121, -115, 32, 36, nullptr, 9003},
        {"lcc_2sp_112", 112, kIntl, {50, 10, 100000, 50000, 52, 48, 0, 0, 0},
         "+proj=lcc +lat_0=50 +lon_0=10 +lat_1=52 +lat_2=48 +x_0=100000 +y_0=50000 %E", 2, 18, 44, 56},
        {"lcc_belgian", 111, kIntl, {90, 4.356939722222222, 150000.01, 5400088.44, 49.8333333333333,
                                     51.1666666666667, 0, 0, 0},
         "", 2.5, 6.5, 49.4, 51.6, BelgianPipeline},
        {"lcc_belgian_origin", 111, kGrs80, {40, -3, 50000, 60000, 38, 43, 0, 0, 0}, "", -8, 2, 36, 45,
         BelgianPipeline},
        // Hotine oblique Mercator.
        {"omerc_a_malaysia", 170, kGrs80, {4, 102.25, 804671, 0, 0, 0, 323.025796466667, 323.130102361111, 0.99984},
         "+proj=omerc +no_uoff +lat_0=4 +lonc=102.25 +alpha=323.025796466667 +gamma=323.130102361111 "
         "+k=0.99984 +x_0=804671 +y_0=0 %E",
         99, 105, 1, 7},
        {"omerc_a_alaska", 170, kGrs80, {57, -133.666666666667, 5000000, -5000000, 0, 0, 323.130102361111,
                                         323.130102361111, 0.9999},
         "+proj=omerc +no_uoff +lat_0=57 +lonc=-133.666666666667 +alpha=323.130102361111 "
         "+gamma=323.130102361111 +k=0.9999 +x_0=5000000 +y_0=-5000000 %E",
         -141, -129, 54, 60},
        {"omerc_b_borneo", 180, kEverest, {4, 115, 590476.87, 442857.65, 0, 0, 53.3158204722222, 53.1301023611111, 0.99984},
         "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 +k=0.99984 "
         "+x_0=590476.87 +y_0=442857.65 %E",
         109, 120, 0, 8},
        {"omerc_b_south", 180, kIntl, {-27.5, 52.6, 658377.437, 3044969.194, 0, 0, 10.5, 9.5, 0.999895934},
         "+proj=omerc +lat_0=-27.5 +lonc=52.6 +alpha=10.5 +gamma=9.5 +k=0.999895934 "
         "+x_0=658377.437 +y_0=3044969.194 %E",
         49, 56, -33, -22},
        // Centre line along the parallel: the natural origin lies a quarter turn away.
        {"omerc_a_azimuth_90", 170, kGrs80, {45, 10, 0, 0, 0, 0, 90, 90, 1},
         "+proj=omerc +no_uoff +lat_0=45 +lonc=10 +alpha=90 +gamma=90 +k=1 +x_0=0 +y_0=0 %E", 5, 15, 42, 48},
        {"omerc_b_azimuth_90", 180, kGrs80, {45, 10, 1000, 2000, 0, 0, 90, 90, 0.9996},
         "+proj=omerc +lat_0=45 +lonc=10 +alpha=90 +gamma=90 +k=0.9996 +x_0=1000 +y_0=2000 %E", 5, 15, 42, 48},
        // Swiss oblique cylinder.
        {"somerc_swiss", 190, kBessel, {46.9524055555556, 7.43958333333333, 2600000, 1200000, 0, 0, 0, 0, 1},
         "+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=2600000 +y_0=1200000 %E",
         5.5, 10.5, 45.5, 48},
        {"somerc_south_scaled", 190, kGrs80, {-30, 25, 100000, 200000, 0, 0, 0, 0, 0.9999},
         "+proj=somerc +lat_0=-30 +lon_0=25 +k_0=0.9999 +x_0=100000 +y_0=200000 %E", 20, 30, -35, -25},
        // Oblique stereographic.
        {"sterea_netherlands", 210, kBessel, {52.1561605555556, 5.38763888888889, 155000, 463000, 0, 0, 0, 0, 0.9999079},
         "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 %E",
         3, 7.5, 50.5, 54},
        {"sterea_new_brunswick", 210, kGrs80, {46.5, -66.5, 2500000, 7500000, 0, 0, 0, 0, 0.999912},
         "+proj=sterea +lat_0=46.5 +lon_0=-66.5 +k=0.999912 +x_0=2500000 +y_0=7500000 %E", -69.5, -63.5, 44.5, 48.5},
        {"sterea_romania", 210, kIntl, {45.9, 25.3924658888889, 500000, 500000, 0, 0, 0, 0, 0.9996667},
         "+proj=sterea +lat_0=45.9 +lon_0=25.3924658888889 +k=0.9996667 +x_0=500000 +y_0=500000 %E",
         20, 30, 43.5, 48.5},
        {"sterea_south_default_scale", 210, kWgs84, {-33, 151, 0, 0, 0, 0, 0, 0, 0},
         "+proj=sterea +lat_0=-33 +lon_0=151 +k=1 +x_0=0 +y_0=0 %E", 147, 155, -38, -28},
        // Polar stereographic.
        {"stere_ups_north", 220, kWgs84, {90, 0, 2000000, 2000000, 0, 0, 0, 0, 0.994},
         "+proj=stere +lat_0=90 +lat_ts=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 %E", -180, 180, 60, 90},
        {"stere_ups_south", 220, kWgs84, {-90, 0, 2000000, 2000000, 0, 0, 0, 0, 0.994},
         "+proj=stere +lat_0=-90 +lat_ts=-90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 %E", -180, 180, -90, -60},
        {"stere_true_scale_north", 220, kWgs84, {70, -45, 0, 0, 0, 0, 0, 0, 0},
         "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +x_0=0 +y_0=0 %E", -180, 180, 50, 89.5},
        {"stere_true_scale_south", 220, kWgs84, {-71, 70, 300, -400, 0, 0, 0, 0, 0},
         "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=300 +y_0=-400 %E", -180, 180, -89.5, -55},
        // Krovak.
        {"krovak_east_north", 241, kBessel, {49.5, 24.8333333333333, 0, 0, 78.5, 0, 30.2881397527778, 0, 0.9999},
         "+proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 +k=0.9999 +x_0=0 +y_0=0 %E",
         12, 19, 48.5, 51.1},
        {"krovak_east_north_offset", 241, kBessel, {49.5, 24.8333333333333, -5000000, -6000000, 0, 0, 30.2881397527778, 0, 0},
         "+proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 +k=0.9999 "
         "+x_0=-5000000 +y_0=-6000000 %E",
         12, 22.6, 47.7, 51.1},
        {"krovak_south_west", 240, kBessel, {49.5, 24.8333333333333, 1000, 2000, 78.5, 0, 30.2881397527778, 0, 0.9999},
         "+proj=pipeline +step +proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 "
         "+k=0.9999 +x_0=0 +y_0=0 %E +step +proj=affine +xoff=1000 +yoff=2000 +s11=0 +s12=-1 +s21=-1 +s22=0",
         12, 22.6, 47.7, 51.1},
        // New Zealand Map Grid (PROJ holds its origin and ellipsoid fixed, as the one system has them).
        // The method's inverse series undoes its forward one to 0.3 mm at the edges of the country.
        {"nzmg", 480, kIntl, {-41, 173, 2510000, 6023150, 0, 0, 0, 0, 0}, "+proj=nzmg %E", 166, 179, -48, -34,
         nullptr, 9001, 5e-4},
        // Cassini-Soldner.
        {"cass_berlin", 230, kBessel, {52.4186482777778, 13.6272036666667, 40000, 10000, 0, 0, 0, 0, 0},
         "+proj=cass +lat_0=52.4186482777778 +lon_0=13.6272036666667 +x_0=40000 +y_0=10000 %E",
         13.1, 14.1, 51.4, 53.4},
        {"cass_trinidad", 230, kClarke66, {10.4416666666667, -61.3333333333333, 86501.46, 65379.01, 0, 0, 0, 0, 0},
         "+proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46 +y_0=65379.01 %E",
         -62.3, -60.3, 9.4, 11.4},
        {"cass_sphere", 230, kSphere, {20, 30, 1000, 2000, 0, 0, 0, 0, 0},
         "+proj=cass +lat_0=20 +lon_0=30 +x_0=1000 +y_0=2000 %E", 20, 40, 0, 60},
    };
    return cases;
}

// Runs once for each row of Cases, with the row's index as the parameter. The peer is stated in
// SetUp because even preparing an operation may run cct.
class ConformalPeer : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override
    {
        BV_REQUIRE_PEER("cct");
    }
};

TEST_P(ConformalPeer, ForwardInverseAndRoundTripAgreeWithProj)
{
    const PeerCase& c = Cases()[GetParam()];
    const Errors err = CompareWithPeer(c, Operation(c), Grid(c.lonMin, c.lonMax, c.latMin, c.latMax));
    // The measured errors are printed also when the test passes, so a slow drift towards the
    // limits can be seen.
    std::printf("[ %-28s ] code %d  forward %.2e m  inverse %.2e m  round trip %.2e m\n", c.name, c.code,
                err.forward, err.inverse, err.roundTrip);
    // Agreement with PROJ is held to 1 mm in both directions, while the round trip has a limit of
    // its own in the row: 0.1 mm by default and 0.5 mm for nzmg.
    EXPECT_LE(err.forward, 1e-3) << c.name;
    EXPECT_LE(err.inverse, 1e-3) << c.name;
    EXPECT_LE(err.roundTrip, c.roundTripLimit) << c.name;
}

// The range excludes its end, so the indices run from 0 to the last row and a new row is taken up
// without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ConformalPeer, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // The row's name becomes part of the test name, so it must be unique
                             // and consist of letters, digits and underscores.
                             return std::string(Cases()[info.param].name);
                         });

// Away from the central meridian: the difference from PROJ's exact algorithm at 5 and 10 degrees
// is measured and bounded here (and printed), beside PROJ's own short series (+approx), which parts
// from both by centimetres at 10 degrees.
TEST(ConformalPeerWide, TransverseMercatorSeriesAwayFromCentralMeridian)
{
    BV_REQUIRE_PEER("cct");
    struct Band {
        double offset;
        double forwardBound;   // metres
    };
    for (const Band band : {Band{5.0, 1e-4}, Band{10.0, 1e-4}}) {
        // The row supplies just the code, ellipsoid and parameters. Its operation and area stay
        // empty because both are passed to CompareWithPeer directly.
        PeerCase c{"tm_wide", 160, kGrs80, {0, 9, 500000, 0, 0, 0, 0, 0, 0.9996}, "", 0, 0, 0, 0};
        // Operation is not called here, so the ellipsoid is appended straight away instead of
        // through the %E mark.
        const QString base = "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 " + EllipsoidArgs(kGrs80);
        std::vector<Pt> pts;
        // Nine latitudes from the equator to 80 degrees, on both sides of the central meridian,
        // make 18 points per band.
        for (double lat = 0; lat <= 80.0; lat += 10.0) {
            pts.push_back({9.0 + band.offset, lat});
            pts.push_back({9.0 - band.offset, lat});
        }
        const Errors exact = CompareWithPeer(c, base, pts);
        // The differences from the short series are printed but not bounded; just the number of
        // rows returned is checked in this second run.
        const Errors approx = CompareWithPeer(c, base + " +approx", pts);
        std::printf("[ tm %4.1f deg from CM ] vs exact: forward %.3e m inverse %.3e m; vs +approx: forward "
                    "%.3e m inverse %.3e m; round trip %.3e m\n",
                    band.offset, exact.forward, exact.inverse, approx.forward, approx.inverse, exact.roundTrip);
        EXPECT_LE(exact.forward, band.forwardBound) << band.offset;
        // The forward bound serves for the inverse as well: 0.1 mm at both offsets.
        EXPECT_LE(exact.inverse, band.forwardBound) << band.offset;
    }
}

// Cassini-Soldner's series are truncated in the distance from the central meridian (the table above
// keeps within half a degree, where round trips hold 0.1 mm); PROJ's inverse is exact. The growth
// of the difference is measured (and printed) at 1 and 2 degrees.
TEST(ConformalPeerWide, CassiniSeriesAwayFromCentralMeridian)
{
    BV_REQUIRE_PEER("cct");
    struct Band {
        double offset;
        double bound;   // metres
    };
    // The bounds follow the growth of the truncation error: doubling the offset from 1 to 2
    // degrees raises the allowance from 2 mm to 50 mm.
    for (const Band band : {Band{1.0, 0.002}, Band{2.0, 0.05}}) {
        PeerCase c{"cass_wide", 230, kBessel, {52, 13, 40000, 10000, 0, 0, 0, 0, 0}, "", 0, 0, 0, 0};
        const QString op = "+proj=cass +lat_0=52 +lon_0=13 +x_0=40000 +y_0=10000 " + EllipsoidArgs(kBessel);
        std::vector<Pt> pts;
        // Eight latitudes on two sides give 16 points. The equator is included although the origin
        // lies at 52 degrees, so long meridian arcs are covered too.
        for (double lat = 0; lat <= 70.0; lat += 10.0) {
            pts.push_back({13.0 + band.offset, lat});
            pts.push_back({13.0 - band.offset, lat});
        }
        const Errors err = CompareWithPeer(c, op, pts);
        std::printf("[ cass %3.1f deg from CM ] forward %.3e m inverse %.3e m round trip %.3e m\n", band.offset,
                    err.forward, err.inverse, err.roundTrip);
        // The forward direction keeps the 1 mm limit of the main table at both offsets; the wider
        // band bound applies to the two checks that involve our inverse.
        EXPECT_LE(err.forward, 1e-3) << band.offset;
        EXPECT_LE(err.inverse, band.bound) << band.offset;
        EXPECT_LE(err.roundTrip, band.bound) << band.offset;
    }
}

} // namespace
