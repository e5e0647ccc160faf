/*
 * Spaces the parallels evenly by latitude and shortens them by the cosine of two thirds of it.
 */
#include "geodesy/ProjectionWagner3.h"

void CProjectionWagner3::Init(const CCoordSys& record)
{
    InitSphere(record);
    // At latitudeOrigin this divisor cancels the cosine in Forward, leaving a *
    // cos(latitudeOrigin) per radian, the parallel's true length.
    m_cx = std::cos(latitudeOrigin) / std::cos(2.0 * latitudeOrigin / 3.0);
}

void CProjectionWagner3::Forward()
{
    if (!ForwardDomain())
        return;
    x = falseEasting + m_cx * a * DeltaLambda() * std::cos(2.0 * latitude / 3.0);
    y = falseNorthing + a * latitude;
}

void CProjectionWagner3::Inverse()
{
    if (!InverseDomain())
        return;
    latitude = (y - falseNorthing) / a;
    longitude = centralMeridian + (x - falseEasting) / a / (m_cx * std::cos(2.0 * latitude / 3.0));
    FinishInverse();
}
