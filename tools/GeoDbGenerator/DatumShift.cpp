/*
 * Converts seven-parameter datum shifts into affine maps and back, and chains, inverts and applies
 * them to earth-centred coordinates in metres. A chain runs its steps in order on one geocentric
 * point: an affine step multiplies and adds, a geographic step goes through latitude and
 * longitude. A chain without geographic steps folds into a single map; a mixed one can be
 * approximated by Fit over points from SamplePoints, and Residual then tells how far the fit
 * misses. Nothing is kept between calls.
 */
#include "DatumShift.h"

#include <algorithm>
#include <cmath>

namespace datumshift {

namespace {

constexpr double kShiftPi = 3.14159265358979323846;
constexpr double kSecondToRad = kShiftPi / (180.0 * 3600.0);
constexpr double kDegToRad = kShiftPi / 180.0;

// An inverse flattening of 0 stands for a sphere, so it must not reach the division. For
// 298.257223563, f is 0.00335281 and the result 0.00669438.
double SquaredEccentricity(const Ellipsoid& e)
{
    if (e.invf == 0.0)
        return 0.0;
    const double f = 1.0 / e.invf;
    return f * (2.0 - f);
}

Vec3 Multiply(const Mat3& m, const Vec3& x)
{
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
    return r;
}

// Clears rounding noise in rotations (arc seconds) and scale (ppm), so that a pure translation
// comes back with exact zeros. At the earth's surface 1e-9 of either moves a point by far less
// than a micrometre.
double Snap(double v)
{
    return std::fabs(v) < 1e-9 ? 0.0 : v;
}

} // namespace

// Uses the small-angle matrix, not sines and cosines, with the scale multiplied into every
// element. Positive rz turns the point towards greater longitude; a set with the opposite rotation
// convention needs its signs changed first. A scale of 2.5 ppm gives k = 1.0000025.
Affine ToAffine(const Helmert& h)
{
    const double rx = h.r[0] * kSecondToRad, ry = h.r[1] * kSecondToRad, rz = h.r[2] * kSecondToRad;
    const double k = 1.0 + h.s / 1e6;
    Affine a;
    a.t = {h.t[0], h.t[1], h.t[2]};
    a.m = {{{k, -k * rz, k * ry}, {k * rz, k, -k * rx}, {-k * ry, k * rx, k}}};
    return a;
}

// Undoes ToAffine: the mean of the diagonal gives the scale, and half the difference of mirrored
// elements, divided by k, gives each rotation. Any symmetric off-diagonal part, such as composing
// leaves behind, is dropped, so the result may only approximate the map.
Helmert ToHelmert(const Affine& a)
{
    const double k = (a.m[0][0] + a.m[1][1] + a.m[2][2]) / 3.0;
    Helmert h;
    for (int i = 0; i < 3; ++i)
        h.t[i] = a.t[i];
    h.r[0] = Snap((a.m[2][1] - a.m[1][2]) / (2.0 * k) / kSecondToRad);
    h.r[1] = Snap((a.m[0][2] - a.m[2][0]) / (2.0 * k) / kSecondToRad);
    h.r[2] = Snap((a.m[1][0] - a.m[0][1]) / (2.0 * k) / kSecondToRad);
    h.s = Snap((k - 1.0) * 1e6);
    return h;
}

// The map that applies first and then second: t = t2 + M2 t1 and M = M2 M1. Swapping the arguments
// gives a different map.
Affine Compose(const Affine& first, const Affine& second)
{
    Affine r;
    const Vec3 t = Multiply(second.m, first.t);
    for (int i = 0; i < 3; ++i) {
        r.t[i] = second.t[i] + t[i];
        for (int j = 0; j < 3; ++j)
            r.m[i][j] =
                second.m[i][0] * first.m[0][j] + second.m[i][1] * first.m[1][j] + second.m[i][2] * first.m[2][j];
    }
    return r;
}

// Inverts the matrix by cofactors and takes -M⁻¹t as the translation, which is exact where merely
// negating the seven parameters is not. The matrix must not be singular; small rotations and
// scales keep its determinant near 1.
Affine Inverse(const Affine& a)
{
    const Mat3& m = a.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Affine r;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    const Vec3 t = Multiply(r.m, a.t);
    r.t = {-t[0], -t[1], -t[2]};
    return r;
}

// A true rotation about the polar axis, exact for large angles too: 3600 seconds add one degree to
// the longitude.
Affine LongitudeRotation(double seconds)
{
    const double c = std::cos(seconds * kSecondToRad), s = std::sin(seconds * kSecondToRad);
    Affine a;
    a.m = {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}};
    return a;
}

// The given shift turns about the pivot, y = t + P + M(x - P). Multiplied out, that is Mx plus the
// translation t + P - MP.
Helmert FromMolodenskyBadekas(const Helmert& h, const Vec3& pivot)
{
    Affine a = ToAffine(h);
    const Vec3 mp = Multiply(a.m, pivot);
    for (int i = 0; i < 3; ++i)
        a.t[i] += pivot[i] - mp[i];
    Helmert r = ToHelmert(a);
    // The rotations and scale stay as given; only the translations take up the pivot.
    std::copy(std::begin(h.r), std::end(h.r), r.r);
    r.s = h.s;
    return r;
}

Vec3 Apply(const Affine& a, const Vec3& x)
{
    const Vec3 m = Multiply(a.m, x);
    return {a.t[0] + m[0], a.t[1] + m[1], a.t[2] + m[2]};
}

Vec3 Apply(const Helmert& h, const Vec3& x)
{
    return Apply(ToAffine(h), x);
}

Vec3 ToGeocentric(double lat, double lon, double h, const Ellipsoid& e)
{
    const double e2 = SquaredEccentricity(e);
    const double phi = lat * kDegToRad, lambda = lon * kDegToRad;
    const double n = e.a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    return {(n + h) * std::cos(phi) * std::cos(lambda), (n + h) * std::cos(phi) * std::sin(lambda),
            (n * (1.0 - e2) + h) * std::sin(phi)};
}

void ToGeodetic(const Vec3& x, const Ellipsoid& e, double& lat, double& lon, double& h)
{
    const double e2 = SquaredEccentricity(e);
    const double p = std::hypot(x[0], x[1]);
    // This start is already exact for a point at height 0; the loop corrects it for other heights.
    double phi = std::atan2(x[2], p * (1.0 - e2));
    double height = 0.0;
    for (int i = 0; i < 20; ++i) {
        const double sinPhi = std::sin(phi);
        const double n = e.a / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
        // Close to the poles the cosine nears zero and p / cos(phi) loses its meaning, so the
        // height comes from the polar axis instead.
        height = std::fabs(std::cos(phi)) > 1e-10 ? p / std::cos(phi) - n : std::fabs(x[2]) - n * (1.0 - e2);
        const double next = std::atan2(x[2], p * (1.0 - e2 * n / (n + height)));
        const bool done = std::fabs(next - phi) < 1e-15;
        phi = next;
        if (done)
            break;
    }
    lat = phi / kDegToRad;
    lon = std::atan2(x[1], x[0]) / kDegToRad;
    h = height;
}

Vec3 Apply(const std::vector<Step>& chain, const Vec3& x)
{
    Vec3 r = x;
    for (const Step& s : chain) {
        if (!s.geographic) {
            r = Apply(s.affine, r);
            continue;
        }
        double lat = 0, lon = 0, h = 0;
        ToGeodetic(r, s.from, lat, lon, h);
        // The offsets are in degrees, and the height passes unchanged from one ellipsoid to the
        // other.
        r = ToGeocentric(lat + s.dLat, lon + s.dLon, h, s.to);
    }
    return r;
}

bool IsAffine(const std::vector<Step>& chain)
{
    return std::none_of(chain.begin(), chain.end(), [](const Step& s) { return s.geographic; });
}

// Reads only the affine part of each step, so IsAffine must hold for the chain. The start value
// has to be the identity map.
Affine Compose(const std::vector<Step>& chain)
{
    Affine r;
    for (const Step& s : chain)
        r = Compose(r, s.affine);
    return r;
}

// Gives a 9 by 9 grid at height 0. Longitudes are interpolated linearly, so a box across the 180°
// meridian needs an east above its west, such as 170 to 190.
std::vector<Vec3> SamplePoints(const Box& box, const Ellipsoid& e)
{
    constexpr int kSteps = 8;
    std::vector<Vec3> points;
    for (int i = 0; i <= kSteps; ++i) {
        const double lat = std::clamp(box.south + (box.north - box.south) * i / kSteps, -89.9, 89.9);
        for (int j = 0; j <= kSteps; ++j)
            points.push_back(ToGeocentric(lat, box.west + (box.east - box.west) * j / kSteps, 0.0, e));
    }
    return points;
}

// Least squares over the shifts q - p, gathered as 7 by 7 normal equations with the right-hand
// side in column 7.
Helmert Fit(const std::vector<Step>& chain, const std::vector<Vec3>& points)
{
    if (points.empty())
        return {};
    Vec3 centre{0, 0, 0};
    for (const Vec3& p : points)
        for (int i = 0; i < 3; ++i)
            centre[i] += p[i] / static_cast<double>(points.size());
    // Unknowns: translation at the centre (m), scale (ppm), rotations (microradians); the
    // coordinates about the centre in thousands of kilometres keep the equations balanced.
    double n[7][8] = {};
    for (const Vec3& p : points) {
        const Vec3 q = Apply(chain, p);
        const double u = (p[0] - centre[0]) * 1e-6, v = (p[1] - centre[1]) * 1e-6, w = (p[2] - centre[2]) * 1e-6;
        // One equation per axis. A scale of 1 ppm on a point 1000 km from the centre along x has u
        // = 1 and so contributes 1 m.
        const double rows[3][8] = {{1, 0, 0, u, 0, w, -v, q[0] - p[0]},
                                   {0, 1, 0, v, -w, 0, u, q[1] - p[1]},
                                   {0, 0, 1, w, v, -u, 0, q[2] - p[2]}};
        for (const auto& row : rows)
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 8; ++j)
                    n[i][j] += row[i] * row[j];
    }
    for (int i = 3; i < 7; ++i)
        n[i][i] += 1e-12;   // a single point leaves rotation and scale undetermined: zero then
    // Gauss-Jordan elimination with row pivoting; it clears each column above and below the pivot,
    // so each unknown is then a single division.
    for (int c = 0; c < 7; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 7; ++r)
            if (std::fabs(n[r][c]) > std::fabs(n[pivot][c]))
                pivot = r;
        std::swap(n[c], n[pivot]);
        for (int r = 0; r < 7; ++r) {
            if (r == c || n[c][c] == 0.0)
                continue;
            const double f = n[r][c] / n[c][c];
            for (int j = c; j < 8; ++j)
                n[r][j] -= f * n[c][j];
        }
    }
    double x[7];
    for (int i = 0; i < 7; ++i)
        x[i] = n[i][i] != 0.0 ? n[i][7] / n[i][i] : 0.0;
    const double s = x[3] * 1e-6, rx = x[4] * 1e-6, ry = x[5] * 1e-6, rz = x[6] * 1e-6;
    Affine a;
    a.m = {{{1 + s, -rz, ry}, {rz, 1 + s, -rx}, {-ry, rx, 1 + s}}};
    const Vec3 mc = Multiply(a.m, centre);
    // The translation was solved at the centre; this moves it to the earth's centre, where Helmert
    // sets apply.
    for (int i = 0; i < 3; ++i)
        a.t[i] = x[i] + centre[i] - mc[i];
    return ToHelmert(a);
}

// The largest distance in metres between chain and set over the points, not a mean; 0 when there
// are no points.
double Residual(const std::vector<Step>& chain, const Helmert& h, const std::vector<Vec3>& points)
{
    double worst = 0.0;
    for (const Vec3& p : points) {
        const Vec3 a = Apply(chain, p), b = Apply(h, p);
        worst = std::max(worst, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
    }
    return worst;
}

} // namespace datumshift
