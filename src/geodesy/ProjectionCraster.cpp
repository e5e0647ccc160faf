/*
 * Converts between geographic coordinates and the parabolic world map on a sphere. Both directions
 * leave early when their domain check refuses the input, and the inverse constants are the
 * reciprocals of the forward ones.
 */
#include "geodesy/ProjectionCraster.h"

void CProjectionCraster::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionCraster::Forward()
{
    if (!ForwardDomain())
        return;
    // The bracket falls from 1 at the equator to 0 at 90 degrees (2 cos 60 - 1), so the meridians
    // meet in a point at each pole.
    x = falseEasting + 0.9772050238058398 * a * DeltaLambda() * (2.0 * std::cos(2.0 * latitude / 3.0) - 1.0);
    y = falseNorthing + 3.0699801238394655 * a * std::sin(latitude / 3.0);
}

void CProjectionCraster::Inverse()
{
    if (!InverseDomain())
        return;
    // Latitude has to come first, since the longitude formula divides by the width at that
    // latitude.
    latitude = 3.0 * std::asin(0.32573500793527993 * (y - falseNorthing) / a);
    longitude = centralMeridian +
                1.0233267079464885 * (x - falseEasting) / a / (2.0 * std::cos(2.0 * latitude / 3.0) - 1.0);
    FinishInverse();
}
