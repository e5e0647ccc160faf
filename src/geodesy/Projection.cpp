/*
 * Supplies what the map projections have in common: operations that do nothing, for the geographic
 * case, the reading of a record into fields, and the auxiliary functions of the ellipsoid. The
 * functions take their constants from the fields, so a subclass runs InitEllipsoid in its Init
 * before it calls them. Angles are in radians throughout.
 */
#include "geodesy/Projection.h"
#include "geodesy/Projections.h"
#include <cmath>

void CProjection::Forward() {}
void CProjection::Inverse() {}
void CProjection::Init(const CCoordSys&) {}

void CProjection::InitEllipsoid(const CCoordSys& record)
{
    a = record.axisA;
    sphere = record.inverseFlattening == 0.0 ? 1 : 0;
    // For a sphere this is 1/0, infinite, and e2 becomes infinity minus infinity, a NaN that
    // spreads to e and the higher powers. Subclasses with spherical formulas therefore branch on
    // the flag.
    f = 1.0 / record.inverseFlattening;
    e2 = 2.0 * f - f * f;
    e = std::sqrt(e2);
    e4 = e2 * e2;
    e6 = e4 * e2;
    e8 = e6 * e2;
}

void CProjection::InitParameters(const CCoordSys& record)
{
    latitudeOrigin = DegToRad(record.latitudeOrigin);
    centralMeridian = DegToRad(record.longitudeOrigin);
    falseEasting = UnitsToMetres(record.horizontalUnit, record.falseEasting);
    falseNorthing = UnitsToMetres(record.horizontalUnit, record.falseNorthing);
    parallel1 = DegToRad(record.parallelNorth);
    parallel2 = DegToRad(record.parallelSouth);
    azimuth = DegToRad(record.azimuth);
    rectifiedGridAngle = DegToRad(record.rectifiedGridAngle);
    k0 = record.scaleFactor;
    method = record.projectionMethod;
}

double CProjection::MeridianArc(double phi) const
{
    // Series up to the e^6 terms. At a pole the sines vanish and only the first bracket times pi/2
    // remains.
    return (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
           (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
           (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
           (35.0 * e6 / 3072.0) * std::sin(6.0 * phi);
}

double CProjection::FootpointLatitude(double mu) const
{
    // The arc differs from phi only by terms of order e2, so mu itself is a close start.
    double phi = mu;
    for (int i = 0; i < 10; ++i) {
        const double s = std::sin(phi);
        const double w = 1.0 - e2 * s * s;
        // The derivative of the arc is (1 - e2) / w^1.5; dividing by it gives this product.
        const double step = (MeridianArc(phi) - mu) * w * std::sqrt(w) / (1.0 - e2);
        phi -= step;
        // 1e-11 rad is under 0.1 mm on the Earth. If ten steps do not reach it, the last value is
        // returned without a signal.
        if (std::fabs(step) < 1e-11)
            break;
    }
    return phi;
}

double CProjection::SmallM(double phi) const
{
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - e2 * s * s);
}

double CProjection::SmallQ(double phi) const
{
    const double s = std::sin(phi);
    // Divides by e, so an eccentricity of 0 gives no number.
    return (1.0 - e2) *
           (s / (1.0 - e2 * s * s) - (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s)));
}

double CProjection::SmallT(double phi) const
{
    const double s = std::sin(phi);
    return std::tan(M_PI / 4.0 - phi / 2.0) / std::pow((1.0 - e * s) / (1.0 + e * s), e / 2.0);
}

double CProjection::MercatorTerm(double phi) const
{
    const double s = std::sin(phi);
    // The reciprocal of SmallT: both are 1 at the equator.
    return std::tan(M_PI / 4.0 + phi / 2.0) * std::pow((1.0 - e * s) / (1.0 + e * s), e / 2.0);
}

double CProjection::AuthalicToGeodetic(double beta) const
{
    return beta + (e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0) * std::sin(2.0 * beta) +
           (23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0) * std::sin(4.0 * beta) +
           (761.0 * e6 / 45360.0) * std::sin(6.0 * beta);
}

double CProjection::Nu(double phi) const
{
    const double s = std::sin(phi);
    return a / std::sqrt(1.0 - e2 * s * s);
}

double CProjection::Rho(double phi) const
{
    const double s = std::sin(phi);
    const double w = 1.0 - e2 * s * s;
    return a * (1.0 - e2) / (w * std::sqrt(w));
}

double CProjection::Sign(double v)
{
    return v < 0.0 ? -1.0 : (v > 0.0 ? 1.0 : 0.0);
}

double CProjection::AsinLimited(double v)
{
    // A NaN fails this test and comes out of asin as NaN.
    if (std::fabs(v) >= 1.0)
        return v < 0.0 ? -1.5707963267948966 : 1.5707963267948966;
    return std::asin(v);
}

double CProjection::AsinClamped(double v)
{
    if (v > 1.0)
        v = 1.0;
    else if (v < -1.0)
        v = -1.0;
    return std::asin(v);
}

double CProjection::SqrtGuarded(double v)
{
    return v <= 0.0 ? 0.0 : std::sqrt(v);
}
