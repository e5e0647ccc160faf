/*
 * Maps the sphere with evenly spaced parallels whose width is the mean of a constant and the
 * cosine of latitude.
 */
#include "geodesy/ProjectionEckert5.h"

void CProjectionEckert5::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionEckert5::Forward()
{
    if (!ForwardDomain())
        return;
    // The factor is 2 at the equator and 1 at a pole, so the pole lines have half the equator's
    // length.
    x = falseEasting + 0.4410127717245515 * a * DeltaLambda() * (1.0 + std::cos(latitude));
    y = falseNorthing + 0.882025543449103 * a * latitude;
}

void CProjectionEckert5::Inverse()
{
    if (!InverseDomain())
        return;
    // Needed before the longitude, whose divisor uses it.
    latitude = 1.133754013619113 * (y - falseNorthing) / a;
    longitude = centralMeridian + 2.267508027238226 * (x - falseEasting) / a / (1.0 + std::cos(latitude));
    FinishInverse();
}
