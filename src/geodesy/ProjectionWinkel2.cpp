#include "geodesy/ProjectionWinkel2.h"

void CProjectionWinkel2::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionWinkel2::Forward()
{
    if (!ForwardDomain())
        return;
    const double k = kPi * std::sin(latitude);
    double t = 1.8 * latitude;
    // At most ten steps; one that has not settled by then is at (or next to) a pole.
    const bool settled = Newton(t, [k](double v) { return (v + std::sin(v) - k) / (1.0 + std::cos(v)); },
                                std::nextafter(1e-7, 0.0), 10);
    const double theta = settled ? t / 2.0 : (t < 0.0 ? -kHalfPi : kHalfPi);
    x = falseEasting + a * (DeltaLambda() / 2.0) * (std::cos(theta) + std::cos(parallel1));
    y = falseNorthing + a * (kPi / 4.0) * (std::sin(theta) + 0.6366197723675814 * latitude);
}

void CProjectionWinkel2::Inverse()
{
    // No inverse formulas: the grid position cannot be served (never the previous point).
    latitude = longitude = std::numeric_limits<double>::quiet_NaN();
}
