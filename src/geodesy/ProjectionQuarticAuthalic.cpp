/*
 * Equal-area world projection of a sphere whose formulas run on half the latitude; Inverse
 * recovers that half angle first and takes the longitude from it.
 */
#include "geodesy/ProjectionQuarticAuthalic.h"

void CProjectionQuarticAuthalic::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionQuarticAuthalic::Forward()
{
    if (!ForwardDomain())
        return;
    x = falseEasting + a * DeltaLambda() * std::cos(latitude) / std::cos(latitude / 2.0);
    y = falseNorthing + 2.0 * a * std::sin(latitude / 2.0);
}

void CProjectionQuarticAuthalic::Inverse()
{
    if (!InverseDomain())
        return;
    // At the pole y is 2a sin 45 degrees, so the argument is 0.7071, h is 45 degrees and the
    // latitude 90.
    const double h = AsinLimited((y - falseNorthing) / a / 2.0);
    latitude = 2.0 * h;
    longitude = centralMeridian + (x - falseEasting) / a * std::cos(h) / std::cos(latitude);
    FinishInverse();
}
