/*
 * Computes distances, bearings and target positions on the WGS84 ellipsoid, along with flat-map
 * segment tests, interpolation between two timed values and the choice of a grid spacing. Angles
 * come in and go out in degrees and geodesic lengths in metres; radians stay inside the functions.
 * The inverse and direct geodesic solutions share the series helpers and constants at the top, and
 * the offset and cross-track functions combine the inverse distance with a bearing taken on a
 * sphere. Nothing is stored between calls, so the functions can be called in any order.
 */
#include "foundation/HelperGeometry.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// WGS84 flattening; the next four values (1 - f, the polar semi-axis b, a² - b² and b²) belong to
// the same ellipsoid and must change together with it.
constexpr double kF = 0.0033528106647474805;
constexpr double kOneMinusF = 0.9966471893352525;
constexpr double kB = 6356752.314245179;
constexpr double kA2MinusB2 = 272331606107.5547;
constexpr double kB2 = 40408299984661.445;
constexpr double kEarthRadius = 6378137.0;   // sphere of the cross-track distance
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;

// The loop counts from 0 up to and including this value, so it makes at most 101 passes.
constexpr int kInverseRepetitions = 100;
// The direct iteration normally settles in a handful of steps; the cap only stops input that can
// never settle (NaN, infinities, absurd distances).
constexpr int kDirectRepetitions = 200;
// Radians: 1e-12 of arc is about 6 micrometres on the ground.
constexpr double kTolerance = 1e-12;
// Above 4096 radians of arc (about 650 turns of the earth, 2.6e10 m) neighbouring doubles of the
// arc lie further apart than the tolerance: the iteration may stop by chance on a position that is
// not the answer, so such distances are refused instead.
constexpr double kMaxDirectArc = 4096.0;

// Scale factor from arc to length, as a nested polynomial in u². It is 1 for a line along the
// equator (u² = 0) and about 1.00168 for a meridian (u² = 0.00674).
inline double VincentyA(double u2)
{
    return 1.0 + u2 / 16384.0 * (4096.0 + u2 * (-768.0 + u2 * (320.0 - 175.0 * u2)));
}

// Size of the arc correction used by DeltaSigma: 0 along the equator, about 0.00168 along a
// meridian.
inline double VincentyB(double u2)
{
    return u2 / 1024.0 * (256.0 + u2 * (-128.0 + u2 * (74.0 - 47.0 * u2)));
}

// Weight for turning longitude difference on the auxiliary sphere into that on the ellipsoid: 0
// along the equator, about 0.00084 along a meridian.
inline double VincentyC(double cos2Alpha)
{
    return kF / 16.0 * cos2Alpha * (4.0 + kF * (4.0 - 3.0 * cos2Alpha));
}

// Difference between the arc on the auxiliary sphere and the plain ratio length / (b·A). The
// inverse solution subtracts it once at the end; the direct one needs the arc to compute it and
// therefore iterates.
inline double DeltaSigma(double B, double sinSigma, double cosSigma, double cos2SigmaM)
{
    const double c2 = cos2SigmaM * cos2SigmaM;
    return B * sinSigma *
           (cos2SigmaM + B / 4.0 *
                             (cosSigma * (2.0 * c2 - 1.0) -
                              B / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0) * (4.0 * c2 - 3.0)));
}

} // namespace

// Iterates the longitude difference on the auxiliary sphere until it agrees with the geodetic one,
// then turns the arc into metres. Non-finite coordinates give NaN.
double VincentyDistance(double lat1, double lon1, double lat2, double lon2)
{
    // The difference is not reduced to ±180 degrees: it is used through sine and cosine plus a
    // small correction, so 179.5 to -179.5 (L = -359) behaves like 1 degree.
    const double L = (lon2 - lon1) * DEG_TO_RAD;
    // Reduced latitude, which maps the ellipsoid onto the auxiliary sphere: 45 degrees becomes
    // about 44.904.
    const double U1 = std::atan(kOneMinusF * std::tan(lat1 * DEG_TO_RAD));
    const double U2 = std::atan(kOneMinusF * std::tan(lat2 * DEG_TO_RAD));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    double sinSigma = 0.0, cosSigma = 0.0, sigma = 0.0, cos2Alpha = 0.0, cos2SigmaM = 0.0;
    bool settled = false;
    for (int repetition = 0; repetition <= kInverseRepetitions; ++repetition) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double p = cosU2 * sinLambda;
        const double q = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(p * p + q * q);
        // This exit must stay ahead of the division by sinSigma below.
        if (sinSigma == 0.0)
            return 0.0;   // coincident points
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1.0 - sinAlpha * sinAlpha;
        // A line along the equator has cos²α = 0.
        cos2SigmaM = cos2Alpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cos2Alpha : 0.0;
        const double C = VincentyC(cos2Alpha);
        const double previous = lambda;
        lambda = L + (1.0 - C) * kF * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));
        if (std::fabs(lambda - previous) <= kTolerance) {
            settled = true;
            break;
        }
    }
    // Near the antipode the iteration can swing without settling, and its last values are then
    // off by up to a hundred kilometres: the geodesic is then solved by Karney's method, which
    // converges for every pair of positions.
    if (!settled) {
        // Non-finite input also arrives here, because a comparison with NaN is false and the loop
        // can never settle.
        if (!std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(lat2) || !std::isfinite(lon2) ||
            std::fabs(lat1) > 90.0 || std::fabs(lat2) > 90.0)
            return std::numeric_limits<double>::quiet_NaN();
        double s12 = 0.0;
        GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12);
        return s12;
    }

    // From here on the values left by the last pass are used, which is why they are declared
    // outside the loop.
    const double u2 = cos2Alpha * kA2MinusB2 / kB2;
    const double A = VincentyA(u2);
    const double B = VincentyB(u2);
    return kB * A * (sigma - DeltaSigma(B, sinSigma, cosSigma, cos2SigmaM));
}

// Returns 0 with the target position, or -1 with the start position copied to the output when the
// input is not finite, the distance is too large or the iteration does not settle. The start is
// passed by value, so a caller may use the same variables for start and result. From 0, 0 with
// azimuth 90 and 111319.49 m the result is latitude 0, longitude 1.
int VincentyDirect(double lat1, double lon1, double azimuth, double distance, double& lat2, double& lon2)
{
    if (!std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(azimuth) || !std::isfinite(distance)) {
        lat2 = lat1;
        lon2 = lon1;
        return -1;
    }
    if (distance == 0.0) {
        lat2 = lat1;
        lon2 = lon1;
        return 0;
    }
    const double alpha1 = azimuth * DEG_TO_RAD;
    const double sinAlpha1 = std::sin(alpha1), cosAlpha1 = std::cos(alpha1);
    const double tanU1 = kOneMinusF * std::tan(lat1 * DEG_TO_RAD);
    const double cosU1 = 1.0 / std::sqrt(1.0 + tanU1 * tanU1);
    const double sinU1 = tanU1 * cosU1;
    // Arc from the equator crossing of the geodesic to the start point; 2·sigma1 + sigma is then
    // twice the arc to the midpoint of the line.
    const double sigma1 = std::atan2(tanU1, cosAlpha1);
    const double sinAlpha = cosU1 * sinAlpha1;
    const double cos2Alpha = 1.0 - sinAlpha * sinAlpha;
    const double u2 = cos2Alpha * kA2MinusB2 / kB2;
    const double A = VincentyA(u2);
    const double B = VincentyB(u2);

    // First approximation of the arc, without DeltaSigma; each pass adds a fresh correction to
    // this fixed value, not to the previous sum.
    const double sigma0 = distance / (kB * A);
    if (std::fabs(sigma0) > kMaxDirectArc) {
        lat2 = lat1;
        lon2 = lon1;
        return -1;
    }
    double sigma = sigma0;
    double sinSigma = std::sin(sigma), cosSigma = std::cos(sigma);
    double cos2SigmaM = std::cos(2.0 * sigma1 + sigma);
    bool settled = false;
    for (int repetition = 0; repetition < kDirectRepetitions; ++repetition) {
        cos2SigmaM = std::cos(2.0 * sigma1 + sigma);
        sinSigma = std::sin(sigma);
        cosSigma = std::cos(sigma);
        const double previous = sigma;
        sigma = sigma0 + DeltaSigma(B, sinSigma, cosSigma, cos2SigmaM);
        if (std::fabs(sigma - previous) <= kTolerance) {
            settled = true;
            break;
        }
    }
    if (!settled) {
        lat2 = lat1;
        lon2 = lon1;
        return -1;
    }
    // The loop left these three values belonging to the arc before its last update, so they are
    // taken again for the final one.
    sinSigma = std::sin(sigma);
    cosSigma = std::cos(sigma);
    cos2SigmaM = std::cos(2.0 * sigma1 + sigma);

    const double t = sinU1 * sinSigma - cosU1 * cosSigma * cosAlpha1;
    const double phi2 = std::atan2(sinU1 * cosSigma + cosU1 * sinSigma * cosAlpha1,
                                   kOneMinusF * std::sqrt(sinAlpha * sinAlpha + t * t));
    const double lambda = std::atan2(sinSigma * sinAlpha1, cosU1 * cosSigma - sinU1 * sinSigma * cosAlpha1);
    const double C = VincentyC(cos2Alpha);
    const double L = lambda - (1.0 - C) * kF * sinAlpha *
                                  (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));
    lat2 = phi2 * RAD_TO_DEG;
    // The longitude is not wrapped: a line running east from 179.9 can end above 180.
    lon2 = lon1 + L * RAD_TO_DEG;
    return 0;
}

// Initial bearing on a sphere, clockwise from north. atan2 gives -180 to 180, and negative values
// are moved up by a full turn: from 0, 0 to longitude -1 it gives -90, returned as 270.
double GreatCircleBearing(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * DEG_TO_RAD;
    const double phi2 = lat2 * DEG_TO_RAD;
    const double dLambda = (lon2 - lon1) * DEG_TO_RAD;
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    double bearing = std::atan2(y, x) * RAD_TO_DEG;
    if (bearing < 0.0)
        bearing += 360.0;
    return bearing;
}

// Splits the ellipsoidal distance into east and north parts along the spherical bearing.
// Coincident points give 0 for both, whatever the bearing.
void GeodesicOffset(double lat1, double lon1, double lat2, double lon2, double& east, double& north)
{
    const double d = VincentyDistance(lat1, lon1, lat2, lon2);
    const double c = GreatCircleBearing(lat1, lon1, lat2, lon2) * DEG_TO_RAD;
    east = d * std::sin(c);
    north = d * std::cos(c);
}

// Signed distance of the point from the great circle through points 1 and 2, positive to the right
// of the direction 1 to 2. With a track due north from 0, 0 and a point at longitude 1 on the
// equator, the bearings differ by 90 degrees and the result is about +111319 m. The circle is not
// cut off at point 2.
double CrossTrackDistance(double lat1, double lon1, double lat2, double lon2, double lat, double lon)
{
    const double theta13 = GreatCircleBearing(lat1, lon1, lat, lon) * DEG_TO_RAD;
    const double theta12 = GreatCircleBearing(lat1, lon1, lat2, lon2) * DEG_TO_RAD;
    const double d13 = VincentyDistance(lat1, lon1, lat, lon);
    return std::asin(std::sin(d13 / kEarthRadius) * std::sin(theta13 - theta12)) *
           kEarthRadius;
}

double BearingDifference(double a, double b)
{
    if (a == b)
        return 360.0;
    const double hi = std::max(a, b);
    const double lo = std::min(a, b);
    // The shorter way round for two different bearings within 0 to 360: 350 and 10 give min(340,
    // 20) = 20.
    return std::min(hi - lo, lo + 360.0 - hi);
}

// Moves x (east) and y (north) by an offset given in the vessel's axes, with the heading clockwise
// from north. The sum works out as x += ahead·sin + starboard·cos and y += ahead·cos -
// starboard·sin: at heading 90, 10 ahead adds 10 to x and 2 to starboard takes 2 from y.
void ApplyHeadingOffset(double& x, double& y, double starboard, double ahead, double heading)
{
    const double r = std::sqrt(starboard * starboard + ahead * ahead);
    const double theta = heading * DEG_TO_RAD - std::atan2(starboard, -ahead);
    x -= r * std::sin(theta);
    y -= r * std::cos(theta);
}

double PlanarDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    return std::sqrt(dy * dy + dx * dx);
}

// Returns 1 with the distance, or 0 with distance left untouched when the segment has no length or
// the foot lies before a. The two ends differ: past b, the distance to b itself is given. For a =
// (0, 0) and b = (10, 0), point (3, 4) gives 4, (13, 4) gives 5 and (-1, 4) returns 0.
int PointToSegmentDistance(double ax, double ay, double bx, double by, double px, double py, double& distance)
{
    const double ux = bx - ax, uy = by - ay;
    const double length2 = ux * ux + uy * uy;
    if (length2 == 0.0)
        return 0;
    const double t = ((px - ax) * ux + (py - ay) * uy) / length2;
    if (!(t >= 0.0))
        return 0;   // the foot lies before a (or the input is not a number)
    if (t <= 1.0) {
        // Perpendicular distance: |cross product| / |b - a|.
        distance = std::fabs((px - ax) * uy - (py - ay) * ux) / std::sqrt(length2);
        return 1;
    }
    distance = PlanarDistance(px, py, bx, by);
    return 1;
}

// Intersects the two infinite lines first, then checks that the point lies within both segments. x
// and y are written before that check, so they may change even when the result is 0. Segments
// sharing their start points, unless parallel, do count as crossing.
int IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double& x, double& y)
{
    // Edges that join end to start do not count as crossing.
    if ((x2 == x3 && y2 == y3) || (x1 == x4 && y1 == y4))
        return 0;
    const double D = (x3 - x4) * (y2 - y1) - (x1 - x2) * (y4 - y3);
    if (D == 0.0)
        return 0;   // parallel or collinear
    // Parameter along P1P2, taken from P1 so that large map coordinates keep their precision.
    const double t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / D;
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);

    auto dist2 = [](double ax, double ay, double bx, double by) {
        const double dx = ax - bx, dy = ay - by;
        return dx * dx + dy * dy;
    };
    const double len12 = dist2(x1, y1, x2, y2);
    const double len34 = dist2(x3, y3, x4, y4);
    // A point on the line lies between the ends exactly when it is no further from either end than
    // the segment is long; squares avoid the roots.
    if (dist2(x, y, x1, y1) > len12 || dist2(x, y, x2, y2) > len12)
        return 0;
    if (dist2(x, y, x3, y3) > len34 || dist2(x, y, x4, y4) > len34)
        return 0;
    return 1;
}

int SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    double x = 0.0, y = 0.0;
    return IntersectSegments(x1, y1, x2, y2, x3, y3, x4, y4, x, y);
}

// Weights each value by the time gap to the other one: t = 12 between 100 at 10 and 200 at 20
// gives (100·8 + 200·2) / 10 = 120. The gaps are absolute, so the result stays between the two
// values even for t outside the interval.
double InterpolateByTime(double t, double t1, double val1, double t2, double val2)
{
    if (val1 == val2 || t1 == t2)
        return val1;
    const double w1 = std::fabs(t - t1);
    if (w1 == 0.0)
        return val1;
    const double w2 = std::fabs(t - t2);
    if (w2 == 0.0)
        return val2;
    // (val1 / w1 + val2 / w2) / (1 / w1 + 1 / w2), multiplied out so that a tiny weight cannot
    // overflow to infinity.
    return (val1 * w2 + val2 * w1) / (w1 + w2);
}

// When one angle lies in 270 to 360 and the other in 0 to 90, the small one is raised by 360 so
// that the path crosses north: halfway between 350 and 10 is (350 + 370) / 2 = 360, which fmod
// brings to 0.
double InterpolateAngle(double t, double t1, double a1, double t2, double a2)
{
    if (a1 == a2 || t1 == t2)
        return a1;
    const bool a1North = a1 >= 270.0 && a1 <= 360.0;
    const bool a2North = a2 >= 270.0 && a2 <= 360.0;
    const bool a1East = a1 >= 0.0 && a1 <= 90.0;
    const bool a2East = a2 >= 0.0 && a2 <= 90.0;
    if (a1North && a2East)
        return std::fmod(InterpolateByTime(t, t1, a1, t2, a2 + 360.0), 360.0);
    if (a2North && a1East)
        return std::fmod(InterpolateByTime(t, t1, a1 + 360.0, t2, a2), 360.0);
    return InterpolateByTime(t, t1, a1, t2, a2);
}

// Picks the largest listed interval not above x, so 0.3 gives 0.25. The table must stay in
// descending order because the first match wins. Below 1/36000 degree (0.1 second) the result is
// 0, which callers must not use as a step.
double SelectGridIntervalDegrees(double x)
{
    static constexpr double kIntervals[] = {
        30.0, 20.0, 10.0, 5.0, 2.0, 1.0,
        1.0 / 2.0, 1.0 / 4.0, 1.0 / 6.0, 1.0 / 12.0, 1.0 / 30.0, 1.0 / 60.0,
        1.0 / 120.0, 1.0 / 240.0, 1.0 / 360.0, 1.0 / 720.0, 1.0 / 1800.0, 1.0 / 3600.0,
        1.0 / 7200.0, 1.0 / 36000.0,
    };
    for (double interval : kIntervals) {
        if (interval <= x)
            return interval;
    }
    return 0.0;
}
