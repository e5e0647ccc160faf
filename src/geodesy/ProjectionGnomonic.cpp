#include "geodesy/ProjectionGnomonic.h"
#include <cmath>
#include <limits>

void CProjectionGnomonic::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    m_sinPhi0 = std::sin(latitudeOrigin);
    m_cosPhi0 = std::cos(latitudeOrigin);
}

void CProjectionGnomonic::Forward()
{
    const double dl = longitude - centralMeridian;
    const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude), cosDl = std::cos(dl);
    const double cosC = m_sinPhi0 * sinPhi + m_cosPhi0 * cosPhi * cosDl;
    // The horizon and the far hemisphere have no image (the formulas would mirror the far side
    // through the centre); within 1e-10 rad of the horizon, where the image would lie beyond
    // 1e16 m, rounding decides the side and the point counts as on it.
    if (!(cosC > 1e-10)) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    x = falseEasting + a * cosPhi * std::sin(dl) / cosC;
    y = falseNorthing + a * (m_cosPhi0 * sinPhi - m_sinPhi0 * cosPhi * cosDl) / cosC;
}

void CProjectionGnomonic::Inverse()
{
    const double u = (x - falseEasting) / a, v = (y - falseNorthing) / a;
    const double rho = std::sqrt(u * u + v * v);
    if (rho == 0.0) {
        latitude = latitudeOrigin;
        longitude = centralMeridian;
        return;
    }
    const double c = std::atan(rho);
    const double sinC = std::sin(c), cosC = std::cos(c);
    latitude = std::asin(cosC * m_sinPhi0 + v * sinC * m_cosPhi0 / rho);
    longitude = centralMeridian + std::atan2(u * sinC, rho * m_cosPhi0 * cosC - v * m_sinPhi0 * sinC);
}
