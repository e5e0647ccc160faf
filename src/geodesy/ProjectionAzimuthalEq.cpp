/*
 * Maps points so that distance and direction from the centre are kept. The sphere flag set during
 * Init picks the path in both directions: closed formulas in units of the radius, or a series on
 * the ellipsoid that first finds azimuth and angular distance and then scales by the normal radius
 * at the centre. Init has to run before any conversion, as both paths use its precomputed sines
 * and cosines.
 */
#include "geodesy/ProjectionAzimuthalEq.h"
#include <cmath>
#include <limits>
#include <numbers>

void CProjectionAzimuthalEq::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    m_sinPhi1 = std::sin(latitudeOrigin);
    m_cosPhi1 = std::cos(latitudeOrigin);
    // The constants below would be NaN for a sphere, and its formulas do not use them.
    if (sphere)
        return;
    m_N1 = a / std::sqrt(1.0 - e2 * m_sinPhi1 * m_sinPhi1);
    m_G = e * m_sinPhi1 / std::sqrt(1.0 - e2);
    m_H0 = e * m_cosPhi1 / std::sqrt(1.0 - e2);
}

void CProjectionAzimuthalEq::Forward()
{
    if (!sphere) {
        ForwardEllipsoid();
        return;
    }
    const double dl = longitude - centralMeridian;
    const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude), cosDl = std::cos(dl);
    const double cosC = m_sinPhi1 * sinPhi + m_cosPhi1 * cosPhi * cosDl;
    // Rounding can push the cosine just past 1, where acos gives NaN. At the centre itself c is 0
    // and c / sin c is replaced by its limit 1.
    const double c = std::acos(std::fmax(-1.0, std::fmin(1.0, cosC)));
    // The antipode (c = pi) is a whole circle: no single image.
    const double k = c == 0.0 ? 1.0 : c / std::sin(c);
    // With the centre at 0, 0 and a point on the equator 90 degrees east, c and k are pi/2 and x
    // is a quarter of the circumference.
    x = falseEasting + a * k * cosPhi * std::sin(dl);
    y = falseNorthing + a * k * (m_cosPhi1 * sinPhi - m_sinPhi1 * cosPhi * cosDl);
}

void CProjectionAzimuthalEq::Inverse()
{
    if (!sphere) {
        InverseEllipsoid();
        return;
    }
    const double u = (x - falseEasting) / a, v = (y - falseNorthing) / a;
    const double rho = std::sqrt(u * u + v * v);
    // The formulas below divide by rho; the centre is its own answer.
    if (rho == 0.0) {
        latitude = latitudeOrigin;
        longitude = centralMeridian;
        return;
    }
    // Further than half the circumference from the centre lies no point.
    if (!(rho <= std::numbers::pi)) {
        // The negated comparison also sends a NaN distance here.
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double sinRho = std::sin(rho), cosRho = std::cos(rho);
    latitude = AsinLimited(sinRho * v * m_cosPhi1 / rho + m_sinPhi1 * cosRho);
    // atan2(x sin rho cos phi1, (cos rho - sin phi sin phi1) rho), written without the difference
    // of nearly equal numbers that a centre at a pole would leave.
    longitude = centralMeridian + std::atan2(u * sinRho, rho * m_cosPhi1 * cosRho - v * m_sinPhi1 * sinRho);
}

void CProjectionAzimuthalEq::ForwardEllipsoid()
{
    const double dl = longitude - centralMeridian;
    const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude);
    const double sinDl = std::sin(dl), cosDl = std::cos(dl);
    // N1/N
    const double ratio = std::sqrt(1.0 - e2 * sinPhi * sinPhi) / std::sqrt(1.0 - e2 * m_sinPhi1 * m_sinPhi1);
    // Both arguments carry the factor cos phi, which avoids a division by zero at a pole. At the
    // latitude of the centre the ratio is 1 and psi equals that latitude.
    const double psi = std::atan2((1.0 - e2) * sinPhi + e2 * ratio * m_sinPhi1, cosPhi);
    const double sinPsi = std::sin(psi), cosPsi = std::cos(psi);
    const double az = std::atan2(sinDl * cosPsi, m_cosPhi1 * sinPsi - m_sinPhi1 * cosDl * cosPsi);
    const double sinAz = std::sin(az), cosAz = std::cos(az);
    // Due north or south of the centre sin az vanishes, so the distance is taken from the cosine
    // relation there. The arcsine limits s to a quarter turn.
    const double s = std::fabs(sinAz) < 1e-14 ? AsinLimited((m_cosPhi1 * sinPsi - m_sinPhi1 * cosDl * cosPsi) / cosAz)
                                              : AsinLimited(sinDl * cosPsi / sinAz);
    const double H = m_H0 * cosAz, H2 = H * H, G = m_G;
    const double s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s;
    // The bracket is 1 at the centre and corrects the distance for the flattening along this
    // azimuth.
    const double c = m_N1 * s *
                     (1.0 - s2 * H2 * (1.0 - H2) / 6.0 + (s3 / 8.0) * G * H * (1.0 - 2.0 * H2) +
                      (s4 / 120.0) * (H2 * (4.0 - 7.0 * H2) - 3.0 * G * G * (1.0 - 7.0 * H2)) - (s5 / 48.0) * G * H);
    x = falseEasting + c * sinAz;
    y = falseNorthing + c * cosAz;
}

void CProjectionAzimuthalEq::InverseEllipsoid()
{
    const double dE = x - falseEasting, dN = y - falseNorthing;
    // atan2(0, 0) is 0, so the centre needs no case of its own: D and K become 0, F becomes 1, and
    // psi and the latitude both come out as the latitude of origin.
    const double az = std::atan2(dE, dN);
    const double sinAz = std::sin(az), cosAz = std::cos(az);
    const double A = -e2 * m_cosPhi1 * m_cosPhi1 * cosAz * cosAz / (1.0 - e2);
    const double B = 3.0 * e2 * (1.0 - A) * m_sinPhi1 * m_cosPhi1 * cosAz / (1.0 - e2);
    const double D = std::sqrt(dE * dE + dN * dN) / m_N1;
    const double D3 = D * D * D;
    // Turns the grid distance, in units of N1, back into an angle by undoing the series.
    const double K = D - A * (1.0 + A) * D3 / 6.0 - B * (1.0 + 3.0 * A) * D3 * D / 24.0;
    const double F = 1.0 - A * K * K / 2.0 - B * K * K * K / 6.0;
    const double psi = AsinLimited(m_sinPhi1 * std::cos(K) + m_cosPhi1 * std::sin(K) * cosAz);
    const double cosPsi = std::cos(psi);
    // An arcsine, so the result lies within 90 degrees of the central meridian.
    longitude = centralMeridian + AsinLimited(sinAz * std::sin(K) / cosPsi);
    // atan((1 - e2 F sin phi1 / sin psi) tan psi / (1 - e2)), without dividing by sin psi.
    latitude = std::atan((std::tan(psi) - e2 * F * m_sinPhi1 / cosPsi) / (1.0 - e2));
}
