#include "geodesy/ProjectionNewZealandMapGrid.h"
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>

namespace {

using Complex = std::complex<double>;

// Latitudes are taken in units of 100,000 arc-seconds.
constexpr double kRadToSec5 = 180.0 * 3600.0 / std::numbers::pi / 1e5;

// Latitude difference -> isometric latitude difference (radians).
constexpr double kNzmgA[] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                             -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
// Conformal polynomial z = sum B_n zeta^n.
const Complex kNzmgB[] = {{0.7557853228, 0.0},       {0.249204646, 0.003371507}, {-0.001541739, 0.041058560},
                          {-0.10162907, 0.01727609}, {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
// Its approximate inverse, the first guess of the Newton rounds.
const Complex kNzmgC[] = {{1.3231270439, 0.0},        {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
                          {-0.15094762, 0.18200602},  {1.01418179, 1.64497696},     {1.9660549, 2.5127645}};
// Isometric latitude difference -> latitude difference.
constexpr double kNzmgD[] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                             0.007317,     0.01220,      0.00394,     -0.0013};

// Beyond this many radians (some 29 degrees) from the origin the polynomials mean nothing, and a
// point there has no image: non-numbers rather than a position thousands of kilometres off.
constexpr double kNzmgReach = 0.5;

constexpr int kNzmgRounds = 20;
constexpr double kNzmgTolerance = 1e-13;   // of zeta; 1e-6 m on the ground

// sum c[n] x^(n+1), n = 0 .. count-1
template <class T, class C, std::size_t N>
T SeriesNoConstant(const C (&c)[N], T x)
{
    T sum = c[N - 1];
    for (std::size_t n = N - 1; n-- > 0;)
        sum = c[n] + x * sum;
    return x * sum;
}

} // namespace

void CProjectionNewZealandMapGrid::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
}

void CProjectionNewZealandMapGrid::Forward()
{
    double dl = longitude - centralMeridian;
    if (std::fabs(dl) > std::numbers::pi)
        dl = std::remainder(dl, 2.0 * std::numbers::pi);
    if (!(std::fabs(latitude - latitudeOrigin) <= kNzmgReach && std::fabs(dl) <= kNzmgReach)) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double dpsi = SeriesNoConstant(kNzmgA, (latitude - latitudeOrigin) * kRadToSec5);
    const Complex z = SeriesNoConstant(kNzmgB, Complex(dpsi, dl));
    y = falseNorthing + a * z.real();
    x = falseEasting + a * z.imag();
}

void CProjectionNewZealandMapGrid::Inverse()
{
    const Complex z((y - falseNorthing) / a, (x - falseEasting) / a);
    if (!(std::fabs(z.real()) <= kNzmgReach && std::fabs(z.imag()) <= kNzmgReach)) {
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    Complex zeta = SeriesNoConstant(kNzmgC, z);
    bool settled = false;
    for (int round = 0; round < kNzmgRounds && !settled; ++round) {
        // Newton: f(zeta) = sum B_n zeta^n - z, f'(zeta) = sum n B_n zeta^(n-1).
        Complex value = kNzmgB[5], slope = 6.0 * kNzmgB[5];
        for (int n = 4; n >= 0; --n) {
            value = kNzmgB[n] + zeta * value;
            slope = double(n + 1) * kNzmgB[n] + zeta * slope;
        }
        value *= zeta;
        const Complex step = (value - z) / slope;
        zeta -= step;
        settled = std::abs(step.real()) + std::abs(step.imag()) <= kNzmgTolerance;
    }
    if (!settled) {
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    latitude = latitudeOrigin + SeriesNoConstant(kNzmgD, zeta.real()) / kRadToSec5;
    longitude = centralMeridian + zeta.imag();
}
