/*
 * Maps the sphere through an auxiliary angle t with t + sin t = (1 + pi/2) sin(latitude). Forward
 * has to solve this by iteration, while Inverse reads t straight from y and needs none.
 */
#include "geodesy/ProjectionEckert6.h"

namespace {
constexpr double kEckert6Cp = 2.5707963267948966;
} // namespace

void CProjectionEckert6::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionEckert6::Forward()
{
    if (!ForwardDomain())
        return;
    const double k = kEckert6Cp * std::sin(latitude);
    // The latitude is the starting value; Newton overwrites it with the root. At 30 degrees k is
    // 1.2854 and t about 0.667 rad.
    double t = latitude;
    // The lambda returns the step, function over derivative. If the steps do not settle, t becomes
    // that of the nearer pole, where t equals the latitude.
    if (!Newton(t, [k](double v) { return (v + std::sin(v) - k) / (1.0 + std::cos(v)); }, 4.85e-10))
        t = latitude < 0.0 ? -kHalfPi : kHalfPi;
    const double kk = a / 2.267508027238226;
    x = falseEasting + kk * DeltaLambda() * (1.0 + std::cos(t));
    y = falseNorthing + 2.0 * kk * t;
}

void CProjectionEckert6::Inverse()
{
    if (!InverseDomain())
        return;
    const double kk = a / 2.267508027238226;
    const double t = (y - falseNorthing) / (2.0 * kk);
    latitude = AsinLimited((t + std::sin(t)) / kEckert6Cp);
    longitude = centralMeridian + (x - falseEasting) / (kk * (1.0 + std::cos(t)));
    FinishInverse();
}
