/*
 * Maps the ellipsoid onto a cone on which distances along the meridians are kept, so the radius of
 * a parallel is linear in the meridian arc. Init fixes the cone from the two standard parallels,
 * and both conversions depend on its three constants.
 */
#include "geodesy/ProjectionEquidistantConic.h"
#include <cmath>
#include <limits>
#include <numbers>

void CProjectionEquidistantConic::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    // With equal parallels the quotient below would be 0 / 0; its limit is the sine of the
    // parallel.
    if (std::fabs(parallel1 - parallel2) < 1e-8)
        m_n = std::sin(parallel1);
    else
        m_n = (SmallM(parallel1) - SmallM(parallel2)) / (MeridianArc(parallel2) - MeridianArc(parallel1));
    // Chosen so that the radius at parallel1 is a m / n, which makes that parallel true to scale.
    m_G = SmallM(parallel1) / m_n + MeridianArc(parallel1);
    m_rho0 = a * (m_G - MeridianArc(latitudeOrigin));
}

void CProjectionEquidistantConic::Forward()
{
    const double rho = a * (m_G - MeridianArc(latitude));
    // Takes the longitude difference the short way round before scaling it to the cone's angle.
    const double theta = m_n * std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    x = falseEasting + rho * std::sin(theta);
    y = falseNorthing + m_rho0 - rho * std::cos(theta);
}

void CProjectionEquidistantConic::Inverse()
{
    double dx = x - falseEasting;
    double dy = m_rho0 - (y - falseNorthing);
    double rho = std::sqrt(dx * dx + dy * dy);
    // A cone open to the south has negative radii in Forward. Without turning the signs here, a
    // point on the central meridian would give atan2 an angle of pi instead of 0.
    if (m_n < 0.0) {
        rho = -rho;
        dx = -dx;
        dy = -dy;
    }
    // G - rho / a is the meridian arc in units of a, the forward radius formula solved for it.
    const double phi = FootpointLatitude(m_G - rho / a);
    // A radius beyond the pole's is no point of the cone.
    if (std::fabs(phi) > std::numbers::pi / 2.0 + 1e-10) {
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    latitude = phi;
    longitude = centralMeridian + std::atan2(dx, dy) / m_n;
}
