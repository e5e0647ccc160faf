#include "geodesy/ProjectionOrthographic.h"
#include <algorithm>
#include <cmath>
#include <limits>

void CProjectionOrthographic::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    m_sinPhi0 = std::sin(latitudeOrigin);
    m_cosPhi0 = std::cos(latitudeOrigin);
}

void CProjectionOrthographic::Forward()
{
    const double dl = longitude - centralMeridian;
    const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude), cosDl = std::cos(dl);
    // The far hemisphere is hidden (it would fall on top of the near one); points on the horizon
    // itself, up to rounding, are kept.
    const double cosC = m_sinPhi0 * sinPhi + m_cosPhi0 * cosPhi * cosDl;
    if (!(cosC >= -1e-10)) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    x = falseEasting + a * cosPhi * std::sin(dl);
    y = falseNorthing + a * (m_cosPhi0 * sinPhi - m_sinPhi0 * cosPhi * cosDl);
}

void CProjectionOrthographic::Inverse()
{
    const double u = (x - falseEasting) / a, v = (y - falseNorthing) / a;
    const double rho = std::sqrt(u * u + v * v);
    if (rho == 0.0) {
        latitude = latitudeOrigin;
        longitude = centralMeridian;
        return;
    }
    // Points outside the disc are taken to its rim.
    const double s = std::min(rho, 1.0);
    const double cosC = std::sqrt(1.0 - s * s);
    latitude = std::asin(s * v * m_cosPhi0 / rho + m_sinPhi0 * cosC);
    // atan2(s x cos phi0, (cos c - sin phi sin phi0) rho), written without the difference of nearly
    // equal numbers that a centre at a pole would leave.
    longitude = centralMeridian + std::atan2(u * s, rho * m_cosPhi0 * cosC - v * m_sinPhi0 * s);
}
