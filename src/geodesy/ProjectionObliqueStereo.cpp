#include "ProjectionObliqueStereo.h"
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
    const double phi = latitude;
    const double bs =
        2.0 * std::atan(std::exp(m_alpha * (std::log(std::tan(kQuarterPi + phi / 2.0)) -
                                            e / 2.0 * EccentricTerm(phi, e)) +
                                 m_K)) -
        kHalfPi;
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double l = m_alpha * std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    const double sl = std::sin(l / 2.0), sb = std::sin((bs - m_b0) / 2.0);
    const double h = sl * sl * std::cos(bs) * m_cosB0 + sb * sb;
    const double c = 2.0 * std::atan(std::sqrt(h) / std::sqrt(1.0 - h));
    if (c == 0.0) {
        x = falseEasting;
        y = falseNorthing;
        return;
    }
    const double k = 2.0 * m_R * k0 * std::tan(c / 2.0);
    const double sc = std::sin(c);
    x = falseEasting + k * std::sin(l) * std::cos(bs) / sc;
    y = falseNorthing + k * (std::sin(bs) - m_sinB0 * std::cos(c)) / (m_cosB0 * sc);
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
