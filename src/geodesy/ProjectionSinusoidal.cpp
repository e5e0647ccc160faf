/*
 * Keeps each parallel straight and at its true length, with y equal to the meridian distance.
 * Spherical and ellipsoidal branches share the domain checks around them; Inverse finds the
 * latitude first because the longitude scale depends on it.
 */
#include "geodesy/ProjectionSinusoidal.h"

void CProjectionSinusoidal::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (method == ProjectionMethod::Goode)
        sphere = 1;
}

void CProjectionSinusoidal::Forward()
{
    if (!ForwardDomain())
        return;
    const double dl = DeltaLambda();
    if (sphere) {
        x = falseEasting + a * dl * std::cos(latitude);
        y = falseNorthing + a * latitude;
        return;
    }
    const double s = std::sin(latitude);
    x = falseEasting + a * dl * std::cos(latitude) / std::sqrt(1.0 - e2 * s * s);
    y = falseNorthing + a * MeridianArc(latitude);
}

void CProjectionSinusoidal::Inverse()
{
    if (!InverseDomain())
        return;
    if (sphere) {
        latitude = (y - falseNorthing) / a;
        longitude = centralMeridian + (x - falseEasting) / a / std::cos(latitude);
    } else {
        latitude = FootpointLatitude((y - falseNorthing) / a);
        // All meridians meet at the pole and the cosine there vanishes, so the central meridian
        // stands in for the longitude.
        if (std::fabs(latitude) >= kHalfPi) {
            longitude = centralMeridian;
        } else {
            const double s = std::sin(latitude);
            longitude = centralMeridian + (x - falseEasting) * std::sqrt(1.0 - e2 * s * s) / (a * std::cos(latitude));
        }
    }
    FinishInverse();
}
