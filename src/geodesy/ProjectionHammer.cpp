/*
 * Maps the sphere into an ellipse twice as wide as high, working with half the longitude
 * difference; both directions are closed formulas without iteration.
 */
#include "geodesy/ProjectionHammer.h"

void CProjectionHammer::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionHammer::Forward()
{
    if (!ForwardDomain())
        return;
    const double dl = DeltaLambda();
    const double d = std::sqrt(1.0 + std::cos(latitude) * std::cos(dl / 2.0));
    x = falseEasting + 2.0 * std::sqrt(2.0) * a * std::cos(latitude) * std::sin(dl / 2.0) / d;
    y = falseNorthing + std::sqrt(2.0) * a * std::sin(latitude) / d;
}

void CProjectionHammer::Inverse()
{
    if (!InverseDomain())
        return;
    const double u = (x - falseEasting) / a, v = (y - falseNorthing) / a;
    // Outside the ellipse of the outline the root has no real value: non-numbers.
    const double z2 = std::sqrt(4.0 - u * u / 4.0 - v * v);
    latitude = std::asin(z2 * v / 2.0);
    // The two-argument arctangent keeps the quadrant and needs no special case at the centre,
    // where it is atan2(0, 2) = 0.
    longitude = centralMeridian + 2.0 * std::atan2(z2 * u / 2.0, 2.0 - u * u / 4.0 - v * v);
    FinishInverse();
}
