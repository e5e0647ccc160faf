/*
 * Projects positions on a sphere to Aitoff's plane; the way back yields NaN.
 */
#include "geodesy/ProjectionAitoff.h"

void CProjectionAitoff::AitoffXY(double phi, double dl, double& x0, double& y0)
{
    const double d = std::acos(std::cos(phi) * std::cos(dl / 2.0));
    // At the centre sin d is 0 too, and the quotients below would be 0/0.
    if (d == 0.0) {
        x0 = y0 = 0.0;
        return;
    }
    // On the equator at dl = pi, d is pi/2 and x0 is pi.
    x0 = 2.0 * d * std::cos(phi) * std::sin(dl / 2.0) / std::sin(d);
    y0 = d * std::sin(phi) / std::sin(d);
}

void CProjectionAitoff::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionAitoff::Forward()
{
    if (!ForwardDomain())
        return;
    double x0, y0;
    AitoffXY(latitude, DeltaLambda(), x0, y0);
    x = falseEasting + a * x0;
    y = falseNorthing + a * y0;
}

void CProjectionAitoff::Inverse()
{
    // No inverse formulas: the grid position cannot be served (never the previous point).
    latitude = longitude = std::numeric_limits<double>::quiet_NaN();
}
