/*
 * Maps the sphere to a plain grid in which x is linear in longitude and y in latitude.
 */
#include "geodesy/ProjectionEquirectangular.h"

void CProjectionEquirectangular::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionEquirectangular::Forward()
{
    if (!ForwardDomain())
        return;
    // One constant factor for all latitudes: parallel1 = 60 degrees halves the eastings, as cos 60
    // = 0.5.
    x = falseEasting + a * std::cos(parallel1) * DeltaLambda();
    y = falseNorthing + a * (latitude - latitudeOrigin);
}

void CProjectionEquirectangular::Inverse()
{
    if (!InverseDomain())
        return;
    latitude = (y - falseNorthing) / a + latitudeOrigin;
    longitude = centralMeridian + (x - falseEasting) / a / std::cos(parallel1);
    FinishInverse();
}
