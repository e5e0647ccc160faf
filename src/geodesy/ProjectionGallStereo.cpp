/*
 * Projects the sphere onto a cylinder that cuts it at 45 degrees north and south, with finite
 * poles.
 */
#include "geodesy/ProjectionGallStereo.h"

void CProjectionGallStereo::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionGallStereo::Forward()
{
    if (!ForwardDomain())
        return;
    x = falseEasting + 0.7071067811865476 * a * DeltaLambda();
    // The tangent is 1 at 90 degrees, so the poles lie 1.7071 radii from the equator.
    y = falseNorthing + 1.7071067811865475 * a * std::tan(latitude / 2.0);
}

void CProjectionGallStereo::Inverse()
{
    if (!InverseDomain())
        return;
    // 0.5858 is 1 / 1.7071, which undoes the forward factor.
    latitude = 2.0 * std::atan(0.585786437626905 * (y - falseNorthing) / a);
    longitude = centralMeridian + 1.4142135623730951 * (x - falseEasting) / a;
    FinishInverse();
}
