/*
 * Works in three steps: the ellipsoid is carried conformally onto a sphere, the sphere is turned
 * so that the projection origin falls on its equator, and a Mercator projection is applied to the
 * turned sphere. Inverse undoes the steps in reverse order and iterates only for the geodetic
 * latitude. Both depend on the constants from Init.
 */
#include "geodesy/ProjectionSwissMercator.h"
#include <cmath>
#include <limits>
#include <numbers>

namespace {
constexpr double kQuarterPi = std::numbers::pi / 4.0;
// Newton rounds allowed in the inverse; normal points need three or four.
constexpr int kSwissMaxRounds = 30;

// ln tan(pi/4 + phi/2) - (e/2) ln((1 + e sin phi)/(1 - e sin phi))
double IsometricLatitude(double phi, double e)
{
    const double es = e * std::sin(phi);
    return std::log(std::tan(kQuarterPi + phi / 2.0)) - e / 2.0 * std::log((1.0 + es) / (1.0 - es));
}
} // namespace

void CProjectionSwissMercator::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (k0 == 0.0)
        k0 = 1.0;
    const double phi0 = latitudeOrigin;
    const double s0 = std::sin(phi0);
    m_alpha = std::sqrt(1.0 + e2 * std::pow(std::cos(phi0), 4) / (1.0 - e2));
    m_b0 = std::asin(s0 / m_alpha);
    // Chosen so that phi0 lands on m_b0 when Forward computes S.
    m_K = std::log(std::tan(kQuarterPi + m_b0 / 2.0)) - m_alpha * IsometricLatitude(phi0, e);
    m_R = k0 * a * std::sqrt(1.0 - e2) / (1.0 - e2 * s0 * s0);
    m_sinB0 = std::sin(m_b0);
    m_cosB0 = std::cos(m_b0);
}

void CProjectionSwissMercator::Forward()
{
    const double S = m_alpha * IsometricLatitude(latitude, e) + m_K;
    const double bs = 2.0 * (std::atan(std::exp(S)) - kQuarterPi);
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double l = m_alpha * std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    // At the origin bs = m_b0 and l = 0, so this is asin(0) and y comes out as falseNorthing.
    const double bp = std::asin(m_cosB0 * std::sin(bs) - m_sinB0 * std::cos(bs) * std::cos(l));
    const double lp = std::asin(std::cos(bs) * std::sin(l) / std::cos(bp));
    x = falseEasting + m_R * lp;
    y = falseNorthing + m_R * std::log(std::tan(kQuarterPi + bp / 2.0));
}

void CProjectionSwissMercator::Inverse()
{
    const double bp = 2.0 * (std::atan(std::exp((y - falseNorthing) / m_R)) - kQuarterPi);
    const double lp = (x - falseEasting) / m_R;
    const double bs = std::asin(m_cosB0 * std::sin(bp) + m_sinB0 * std::cos(bp) * std::cos(lp));
    const double l = std::asin(std::cos(bp) * std::sin(lp) / std::cos(bs));
    longitude = centralMeridian + l / m_alpha;

    // Newton rounds on the isometric latitude, starting from the sphere latitude.
    const double target = (std::log(std::tan(kQuarterPi + bs / 2.0)) - m_K) / m_alpha;
    double phi = bs;
    for (int round = 0; round < kSwissMaxRounds; ++round) {
        const double s = std::sin(phi);
        // Residual divided by the slope of the isometric latitude, (1 - e2) / ((1 - e2 sin^2 phi)
        // cos phi).
        const double w = (IsometricLatitude(phi, e) - target) * std::cos(phi) * (1.0 - e2 * s * s) /
                         (1.0 - e2);
        phi -= w;
        // The step is already applied; convergence is quadratic, so one under 1e-5 leaves around
        // 1e-10 radians at middle latitudes.
        if (std::fabs(w) <= 1e-5) {
            latitude = phi;
            return;
        }
    }
    // Reached when the rounds run out, as they do when a NaN step fails every test; the longitude
    // set above is kept.
    latitude = std::numeric_limits<double>::quiet_NaN();
}
