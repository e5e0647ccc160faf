/*
 * Maps longitude linearly to x and the sine of latitude, or its ellipsoidal counterpart q, to y,
 * with k0 stretching one axis as much as it shrinks the other so that areas hold. Setup derives k0
 * and serves two Init methods, which differ only in the parallel they pass.
 */
#include "geodesy/ProjectionCylEqArea.h"
#include "geodesy/ProjectionBehrmann.h"

void CProjectionCylEqArea::Setup(double phis)
{
    // Setup reads sphere and e2, so both Init methods call it last.
    if (sphere) {
        k0 = std::cos(phis);
        return;
    }
    const double s = std::sin(phis);
    // Radius of the standard parallel in units of a: 1 at the equator, cos 30 = 0.866 for Behrmann
    // on a sphere.
    k0 = std::cos(phis) / std::sqrt(1.0 - e2 * s * s);
    m_qp = SmallQ(kHalfPi);
}

void CProjectionCylEqArea::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    Setup(parallel1);
}

// Fixes the standard parallel at 30 degrees; parallel1 of the record has no effect on k0.
void CProjectionBehrmann::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    Setup(DegToRad(30.0));
}

void CProjectionCylEqArea::Forward()
{
    if (!ForwardDomain())
        return;
    x = falseEasting + a * k0 * DeltaLambda();
    if (sphere)
        y = falseNorthing + a * std::sin(latitude) / k0;
    else
        y = falseNorthing + a * SmallQ(latitude) / (2.0 * k0);
}

void CProjectionCylEqArea::Inverse()
{
    if (!InverseDomain())
        return;
    if (sphere) {
        latitude = std::asin(k0 * (y - falseNorthing) / a);
    } else {
        // Forward makes y = a q / (2 k0), so 2 k0 y / a is q again, and dividing by q at the pole
        // gives the sine of the authalic latitude.
        const double beta = AsinClamped(2.0 * k0 * (y - falseNorthing) / (a * m_qp));
        latitude = AuthalicToGeodetic(beta);
        // The series stops at e^6 and errs up to 1.6 mm (WGS84, near 20 degrees); one Newton step
        // on q itself removes that. Not at the poles, where q has no slope.
        if (std::fabs(latitude) < kHalfPi - 1e-9) {
            const double s = std::sin(latitude), w = 1.0 - e2 * s * s;
            // The derivative of q by latitude.
            const double slope = 2.0 * (1.0 - e2) * std::cos(latitude) / (w * w);
            // m_qp sin(beta) is the q that the northing asks for; the step removes what q of the
            // series latitude misses it by.
            latitude -= (SmallQ(latitude) - m_qp * std::sin(beta)) / slope;
        }
    }
    longitude = centralMeridian + (x - falseEasting) / (a * k0);
    FinishInverse();
}
