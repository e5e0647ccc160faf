#include "geodesy/ProjectionLambertAzimuthal.h"
#include "geodesy/ProjectionAlbers.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

void CProjectionLambertAzimuthal::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    const double phi1 = latitudeOrigin;
    m_sinPhi1 = std::sin(phi1);
    m_cosPhi1 = std::cos(phi1);
    if (sphere)
        return;
    m_qp = SmallQ(std::numbers::pi / 2.0);
    m_Rq = a * std::sqrt(m_qp / 2.0);
    if (std::fabs(phi1) >= std::numbers::pi / 2.0 - 1e-10) {
        // A polar centre exactly: q(-pi/2) rounds a little off -qp, which would leave the map
        // some decimetres off. D tends to 1 towards either pole (taking -1 at the south pole
        // would mirror the map east to west and no longer invert).
        m_sinBeta1 = phi1 > 0.0 ? 1.0 : -1.0;
        m_cosBeta1 = 0.0;
        m_D = 1.0;
    } else {
        m_sinBeta1 = SmallQ(phi1) / m_qp;
        m_cosBeta1 = SqrtGuarded(1.0 - m_sinBeta1 * m_sinBeta1);
        m_D = a * SmallM(phi1) / (m_Rq * m_cosBeta1);
    }
}

void CProjectionLambertAzimuthal::Forward()
{
    const double dl = longitude - centralMeridian;
    const double cosDl = std::cos(dl), sinDl = std::sin(dl);
    if (sphere) {
        const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude);
        // The antipode divides by zero: no single image.
        const double k = std::sqrt(2.0 / (1.0 + m_sinPhi1 * sinPhi + m_cosPhi1 * cosPhi * cosDl));
        x = falseEasting + a * k * cosPhi * sinDl;
        y = falseNorthing + a * k * (m_cosPhi1 * sinPhi - m_sinPhi1 * cosPhi * cosDl);
        return;
    }
    // q taken as odd, so that either pole gives exactly +-qp (q(-pi/2) rounds a little off -qp).
    const double sinBeta = std::clamp(std::copysign(SmallQ(std::fabs(latitude)), latitude) / m_qp, -1.0, 1.0);
    const double cosBeta = std::sqrt(1.0 - sinBeta * sinBeta);
    const double B = m_Rq * std::sqrt(2.0 / (1.0 + m_sinBeta1 * sinBeta + m_cosBeta1 * cosBeta * cosDl));
    x = falseEasting + B * m_D * cosBeta * sinDl;
    y = falseNorthing + (B / m_D) * (m_cosBeta1 * sinBeta - m_sinBeta1 * cosBeta * cosDl);
}

void CProjectionLambertAzimuthal::Inverse()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double X = x - falseEasting, Y = y - falseNorthing;
    if (sphere) {
        const double rho = std::sqrt(X * X + Y * Y);
        if (std::fabs(rho) <= 1e-10) {
            latitude = latitudeOrigin;
            longitude = centralMeridian;
            return;
        }
        // Beyond twice the radius lies no point of the sphere.
        if (!(rho <= 2.0 * a)) {
            latitude = longitude = nan;
            return;
        }
        const double c = 2.0 * AsinClamped(rho / (2.0 * a));
        const double sinC = std::sin(c), cosC = std::cos(c);
        latitude = AsinClamped(cosC * m_sinPhi1 + Y * sinC * m_cosPhi1 / rho);
        if (std::fabs(latitudeOrigin - std::numbers::pi / 2.0) <= 1e-10)
            longitude = centralMeridian + std::atan2(X, -Y);
        else if (std::fabs(latitudeOrigin + std::numbers::pi / 2.0) <= 1e-10)
            longitude = centralMeridian + std::atan2(X, Y);
        else
            longitude = centralMeridian + std::atan2(X * sinC, rho * m_cosPhi1 * cosC - Y * m_sinPhi1 * sinC);
        return;
    }
    const double u = X / m_D, v = m_D * Y;
    const double rho = std::sqrt(u * u + v * v);
    if (rho == 0.0) {
        latitude = latitudeOrigin;
        longitude = centralMeridian;
        return;
    }
    if (!(rho <= 2.0 * m_Rq)) {
        latitude = longitude = nan;
        return;
    }
    const double C = 2.0 * AsinClamped(rho / (2.0 * m_Rq));
    const double sinC = std::sin(C), cosC = std::cos(C);
    const double beta = AsinClamped(cosC * m_sinBeta1 + m_D * Y * sinC * m_cosBeta1 / rho);
    longitude = centralMeridian +
                std::atan2(X * sinC, m_D * rho * m_cosBeta1 * cosC - m_D * m_D * Y * m_sinBeta1 * sinC);
    // The series alone leaves up to half a millimetre; the equal-area term settles the rest.
    latitude = CProjectionAlbers::LatitudeFromQ(m_qp * std::sin(beta), AuthalicToGeodetic(beta), e, e2, 1e-13);
}
