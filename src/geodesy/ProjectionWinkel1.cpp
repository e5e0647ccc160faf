/*
 * Scales x by the average of two cosines and keeps y linear in latitude, so Inverse must take
 * latitude from y before it can undo the scaling of x.
 */
#include "geodesy/ProjectionWinkel1.h"

void CProjectionWinkel1::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionWinkel1::Forward()
{
    if (!ForwardDomain())
        return;
    x = falseEasting + a * DeltaLambda() * (std::cos(parallel1) + std::cos(latitude)) / 2.0;
    y = falseNorthing + a * latitude;
}

void CProjectionWinkel1::Inverse()
{
    if (!InverseDomain())
        return;
    latitude = (y - falseNorthing) / a;
    longitude = centralMeridian + 2.0 * (x - falseEasting) / a / (std::cos(parallel1) + std::cos(latitude));
    FinishInverse();
}
