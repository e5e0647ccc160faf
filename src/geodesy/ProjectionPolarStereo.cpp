/*
 * Projects about the north pole only: Init mirrors a southern record into the north through the
 * sign m_s, and Forward and Inverse apply the same sign to angles and to grid offsets. Init must
 * run before either.
 */
#include "geodesy/ProjectionPolarStereo.h"
#include "geodesy/ProjectionLambert.h"
#include <cmath>
#include <limits>
#include <numbers>

void CProjectionPolarStereo::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    m_phic = latitudeOrigin;
    m_s = 1.0;
    if (m_phic < 0.0) {
        m_phic = -m_phic;
        centralMeridian = -centralMeridian;
        m_s = -1.0;
    }
    const double sc = std::sin(m_phic);
    m_mc = std::cos(m_phic) / std::sqrt(1.0 - e2 * sc * sc);
    m_tc = SmallT(m_phic);
    m_poleFactor = std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
}

bool CProjectionPolarStereo::AtPole() const
{
    // Written as a negated comparison so that a NaN m_phic also counts as the pole.
    return !(std::fabs(std::fabs(m_phic) - std::numbers::pi / 2.0) > 1e-10);
}

void CProjectionPolarStereo::Forward()
{
    const double phi = m_s * latitude;
    const double lam = m_s * longitude;
    // The opposite pole lies at infinity (the formulas would give some 1e22 m there).
    if (phi <= -std::numbers::pi / 2.0 + 1e-10) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // At the pole m_mc and m_tc both shrink to nothing and their ratio is lost to rounding, so the
    // limit with m_poleFactor takes over; k0 counts only in that case.
    const double rho = AtPole() ? 2.0 * a * k0 * SmallT(phi) / m_poleFactor : a * m_mc * SmallT(phi) / m_tc;
    x = falseEasting + m_s * rho * std::sin(lam - centralMeridian);
    y = falseNorthing - m_s * rho * std::cos(lam - centralMeridian);
}

void CProjectionPolarStereo::Inverse()
{
    const double dx = m_s * (x - falseEasting);
    const double dy = m_s * (y - falseNorthing);
    const double rho = std::sqrt(dx * dx + dy * dy);
    const double t = AtPole() ? rho * m_poleFactor / (2.0 * a * k0) : rho * m_tc / (a * m_mc);
    latitude = m_s * CProjectionLambert::LatitudeFromT(t, e, 1e-10);
    longitude = m_s * (std::atan2(dx, -dy) + centralMeridian);
}
