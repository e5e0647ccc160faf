#include "geodesy/ProjectionCassiniSoldner.h"
#include <cmath>
#include <limits>
#include <numbers>

void CProjectionCassiniSoldner::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (sphere)
        return;
    const double r = std::sqrt(1.0 - e2);
    m_e1 = (1.0 - r) / (1.0 + r);
    const double e1 = m_e1, e12 = e1 * e1, e13 = e12 * e1, e14 = e13 * e1;
    m_c2 = 3.0 * e1 / 2.0 - 27.0 * e13 / 32.0;
    m_c4 = 21.0 * e12 / 16.0 - 55.0 * e14 / 32.0;
    m_c6 = 151.0 * e13 / 96.0;
    m_c8 = 1097.0 * e14 / 512.0;
    m_M0 = a * MeridianArc(latitudeOrigin);
}

void CProjectionCassiniSoldner::Forward()
{
    const double phi = latitude;
    // A value beyond the poles is no latitude: non-numbers rather than what the series make of it.
    if (!(std::fabs(phi) <= std::numbers::pi / 2.0)) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double dl = std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    if (sphere) {
        x = falseEasting + a * std::asin(std::cos(phi) * std::sin(dl));
        y = falseNorthing + a * (std::atan2(std::tan(phi), std::cos(dl)) - latitudeOrigin);
        return;
    }
    const double s = std::sin(phi), c = std::cos(phi), tn = std::tan(phi);
    const double A = dl * c, A2 = A * A, A3 = A2 * A, A4 = A2 * A2, A5 = A4 * A;
    const double T = tn * tn;
    const double C = e2 * c * c / (1.0 - e2);
    const double nu = a / std::sqrt(1.0 - e2 * s * s);
    x = falseEasting + nu * (A - T * A3 / 6.0 - (8.0 - T + 8.0 * C) * T * A5 / 120.0);
    y = falseNorthing + a * MeridianArc(phi) - m_M0 + nu * tn * (A2 / 2.0 + (5.0 - T + 6.0 * C) * A4 / 24.0);
}

void CProjectionCassiniSoldner::Inverse()
{
    if (sphere) {
        const double D = (y - falseNorthing) / a + latitudeOrigin;
        const double dx = (x - falseEasting) / a;
        latitude = std::asin(std::cos(dx) * std::sin(D));
        longitude = centralMeridian + std::atan2(std::tan(dx), std::cos(D));
        return;
    }
    const double mu = (m_M0 + y - falseNorthing) / (a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
    double phi1 = mu + m_c2 * std::sin(2.0 * mu) + m_c4 * std::sin(4.0 * mu) + m_c6 * std::sin(6.0 * mu) +
                  m_c8 * std::sin(8.0 * mu);
    // The series inverts the complete meridian arc, the forward uses the arc series that stops at e^6;
    // one Newton step on the forward's own arc removes that mismatch (about 0.4 mm otherwise).
    {
        const double s = std::sin(phi1);
        const double w = 1.0 - e2 * s * s;
        phi1 -= (MeridianArc(phi1) - (m_M0 + y - falseNorthing) / a) * w * std::sqrt(w) / (1.0 - e2);
    }
    const double s1 = std::sin(phi1), t1 = std::tan(phi1);
    const double w = 1.0 - e2 * s1 * s1;
    const double nu1 = a / std::sqrt(w);
    const double rho1 = (1.0 - e2) * nu1 / w;
    const double T1 = t1 * t1;
    const double D = (x - falseEasting) / nu1, D2 = D * D, D3 = D2 * D, D4 = D2 * D2, D5 = D4 * D;
    latitude = phi1 - (nu1 * t1 / rho1) * (D2 / 2.0 - (1.0 + 3.0 * T1) * D4 / 24.0);
    longitude = centralMeridian + (D - T1 * D3 / 3.0 + (1.0 + 3.0 * T1) * T1 * D5 / 15.0) / std::cos(phi1);
    // Far from the central meridian the series run away: a latitude beyond the poles is no
    // position.
    if (!(std::fabs(latitude) <= std::numbers::pi / 2.0))
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
}
