/*
 * Projects the ellipsoid along an oblique line through a centre point at a given azimuth. Init
 * reduces the record to constants that Forward and Inverse share, so it has to run first. Forward
 * computes skew coordinates, u along the line and v across it, then turns them by the rectified
 * grid angle into easting and northing. Inverse takes the same steps backwards.
 */
#include "geodesy/ProjectionObliqueMercator.h"
#include "geodesy/ProjectionMercator.h"
#include <cmath>
#include <numbers>

void CProjectionObliqueMercator::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (k0 == 0.0)
        k0 = 1.0;

    const double phic = latitudeOrigin;
    const double lambdac = centralMeridian;
    const double alphac = azimuth;
    const double sinPhi = std::sin(phic), cosPhi = std::cos(phic);
    const double w = 1.0 - e2 * sinPhi * sinPhi;

    m_B = std::sqrt(1.0 + e2 * std::pow(cosPhi, 4) / (1.0 - e2));
    m_A = a * m_B * k0 * std::sqrt(1.0 - e2) / w;
    const double t0 = SmallT(phic);
    const double D = m_B * std::sqrt(1.0 - e2) / (cosPhi * std::sqrt(w));
    // For a centre on the equator D is exactly 1 in theory; rounding may leave it a hair below,
    // and the floor keeps the square roots of D2 - 1 real.
    const double D2 = D < 1.0 ? 1.0 : D * D;
    const double F = D + std::sqrt(D2 - 1.0) * Sign(phic);
    m_H = F * std::pow(t0, m_B);
    const double G = (F - 1.0 / F) / 2.0;
    const double gamma0 = std::asin(std::sin(alphac) / D);
    m_sinGamma0 = std::sin(gamma0);
    m_cosGamma0 = std::cos(gamma0);
    // From here on centralMeridian holds the longitude of the natural origin, no longer that of
    // the centre; Forward and Inverse both count from it.
    centralMeridian = lambdac - std::asin(G * std::tan(gamma0)) / m_B;
    m_uc = Sign(phic) * (m_A / m_B) * std::atan(std::sqrt(D2 - 1.0) / std::cos(alphac));
    m_sinGammaC = std::sin(rectifiedGridAngle);
    m_cosGammaC = std::cos(rectifiedGridAngle);
}

void CProjectionObliqueMercator::Forward()
{
    const double Q = m_H / std::pow(SmallT(latitude), m_B);
    const double S = (Q - 1.0 / Q) / 2.0;
    const double T = (Q + 1.0 / Q) / 2.0;
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double bl = m_B * std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    const double V = std::sin(bl);
    const double U = (S * m_sinGamma0 - V * m_cosGamma0) / T;
    const double v = m_A * std::log((1.0 - U) / (1.0 + U)) / (2.0 * m_B);
    // atan2 keeps u continuous where the natural origin lies a quarter turn away (azimuth near
    // 90 degrees); elsewhere the cosine is positive and this is the plain arc tangent of the ratio.
    double u = (m_A / m_B) * std::atan2(S * m_cosGamma0 + V * m_sinGamma0, std::cos(bl));
    if (method == ProjectionMethod::HotineCentre)
        u -= m_uc;
    // With a rectified grid angle of 90 degrees this gives x = falseEasting + u and y =
    // falseNorthing - v; Inverse applies the transposed rotation.
    x = falseEasting + v * m_cosGammaC + u * m_sinGammaC;
    y = falseNorthing + u * m_cosGammaC - v * m_sinGammaC;
}

void CProjectionObliqueMercator::Inverse()
{
    const double dx = x - falseEasting, dy = y - falseNorthing;
    const double v = dx * m_cosGammaC - dy * m_sinGammaC;
    double u = dy * m_cosGammaC + dx * m_sinGammaC;
    if (method == ProjectionMethod::HotineCentre)
        u += m_uc;
    const double Q = std::exp(-m_B * v / m_A);
    const double S = (Q - 1.0 / Q) / 2.0;
    const double T = (Q + 1.0 / Q) / 2.0;
    const double bu = m_B * u / m_A;
    const double V = std::sin(bu);
    const double U = (V * m_cosGamma0 + S * m_sinGamma0) / T;
    // Solves Forward's Q = H / t^B for t; the square root of (1 + U) / (1 - U) is that Q.
    const double t = std::pow(m_H / std::sqrt((1.0 + U) / (1.0 - U)), 1.0 / m_B);
    const double chi = std::numbers::pi / 2.0 - 2.0 * std::atan(t);
    latitude = CProjectionMercator::ConformalToGeodetic(chi, e2, e4, e6, e8);
    longitude = centralMeridian - std::atan2(S * m_cosGamma0 - V * m_sinGamma0, std::cos(bu)) / m_B;
}
