/*
 * Cylindrical projection of the sphere that shrinks the latitude to 0.8 before a Mercator formula
 * and stretches the result by 1.25.
 */
#include "geodesy/ProjectionMiller.h"

void CProjectionMiller::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionMiller::Forward()
{
    if (!ForwardDomain())
        return;
    x = falseEasting + a * DeltaLambda();
    // The shrinking keeps the poles finite: 90 degrees gives tan(81 degrees), a northing of about
    // 2.303 * a.
    y = falseNorthing + 1.25 * a * std::log(std::tan(kPi / 4.0 + latitude / 2.5));
}

void CProjectionMiller::Inverse()
{
    if (!InverseDomain())
        return;
    latitude = std::atan(std::sinh(0.8 * (y - falseNorthing) / a)) / 0.8;
    longitude = centralMeridian + (x - falseEasting) / a;
    FinishInverse();
}
