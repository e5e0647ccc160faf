#include "geodesy/ProjectionObliqueStereo.h"
#include <cmath>
#include <numbers>

namespace {
constexpr double kQuarterPi = std::numbers::pi / 4.0;
constexpr double kHalfPi = std::numbers::pi / 2.0;

// ln((1 + e sin phi)/(1 - e sin phi))
double EccentricTerm(double phi, double e)
{
    const double es = e * std::sin(phi);
    return std::log((1.0 + es) / (1.0 - es));
}
} // namespace

void CProjectionObliqueStereo::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (k0 == 0.0)
        k0 = 1.0;
    const double phi0 = latitudeOrigin;
    const double s0 = std::sin(phi0);
    const double w = 1.0 - e2 * s0 * s0;
    m_R = std::sqrt(1.0 - e2) * a / w;
    m_alpha = std::sqrt(1.0 + e2 * std::pow(std::cos(phi0), 4) / (1.0 - e2));
    m_b0 = std::atan(std::tan(phi0) * std::sqrt((1.0 - e2) / w));
    m_K = std::log(std::tan(kQuarterPi + m_b0 / 2.0)) -
          m_alpha * (std::log(std::tan(kQuarterPi + phi0 / 2.0)) - e / 2.0 * EccentricTerm(phi0, e));
    m_sinB0 = std::sin(m_b0);
    m_cosB0 = std::cos(m_b0);
}

void CProjectionObliqueStereo::Forward()
{
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double L = std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    if (latitude == latitudeOrigin && L == 0.0) {
        x = falseEasting;
        y = falseNorthing;
        return;
    }
    // Latitude b on the conformal sphere: tan(pi/4 + b/2) = exp(u) with
    // u = alpha (atanh(sin phi) - e atanh(e sin phi)) + K, so sin b = tanh u and cos b = 1/cosh u,
    // both from one exponential (exp(-|u|) stays finite at the poles, where u is infinite).
    const double s = std::sin(latitude);
    const double u = m_alpha * (std::atanh(s) - e * std::atanh(e * s)) + m_K;
    const double q = std::exp(-std::fabs(u));
    const double q2 = q * q;
    const double sinB = std::copysign((1.0 - q2) / (1.0 + q2), u);
    const double cosB = 2.0 * q / (1.0 + q2);
    // Stereographic projection of the sphere from the antipode of (b0, 0).
    const double l = m_alpha * L;
    const double sl = std::sin(l), cl = std::cos(l);
    const double k = 2.0 * m_R * k0 / (1.0 + sinB * m_sinB0 + cosB * m_cosB0 * cl);
    x = falseEasting + k * cosB * sl;
    y = falseNorthing + k * (sinB * m_cosB0 - cosB * m_sinB0 * cl);
}

void CProjectionObliqueStereo::Inverse()
{
    const double dx = x - falseEasting, dy = y - falseNorthing;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r == 0.0) {
        latitude = latitudeOrigin;
        longitude = centralMeridian;
        return;
    }
    const double c = 2.0 * std::atan2(r, 2.0 * k0 * m_R);
    const double sc = std::sin(c), cc = std::cos(c);
    const double bs = std::asin(m_cosB0 * (dy / r) * sc + m_sinB0 * cc);
    const double l = std::asin((dx / r) * sc / std::cos(bs));
    longitude = centralMeridian + l / m_alpha;
    const double m = (std::log(std::tan(kQuarterPi + bs / 2.0)) - m_K) / m_alpha;
    double phi = 2.0 * std::atan(std::exp(m)) - kHalfPi;
    for (int round = 0; round < 5; ++round)
        phi = 2.0 * std::atan(std::exp(e / 2.0 * EccentricTerm(phi, e) + m)) - kHalfPi;
    latitude = phi;
}
