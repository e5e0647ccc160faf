/*
 * Scales longitude and latitude differences by the sphere radius into x and y and back; either
 * direction stops at once when its domain check refuses the point.
 */
#include "geodesy/ProjectionPlateCarree.h"

void CProjectionPlateCarree::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionPlateCarree::Forward()
{
    if (!ForwardDomain())
        return;
    x = falseEasting + a * DeltaLambda();
    y = falseNorthing + a * (latitude - latitudeOrigin);
}

void CProjectionPlateCarree::Inverse()
{
    if (!InverseDomain())
        return;
    latitude = (y - falseNorthing) / a + latitudeOrigin;
    longitude = centralMeridian + (x - falseEasting) / a;
    FinishInverse();
}
