/*
 * Maps the sphere with straight parallels at even spacing and meridians that are straight in each
 * hemisphere and break at the equator.
 */
#include "geodesy/ProjectionEckert1.h"

namespace {
constexpr double kC = 0.9213177319235613;
constexpr double kOneOverPi = 0.3183098861837907;
} // namespace

void CProjectionEckert1::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionEckert1::Forward()
{
    if (!ForwardDomain())
        return;
    // The width factor is 1 at the equator and 1 - 0.5 = 0.5 at a pole, so the poles are lines
    // half as long as the equator.
    x = falseEasting + kC * a * DeltaLambda() * (1.0 - std::fabs(latitude) * kOneOverPi);
    y = falseNorthing + kC * a * latitude;
}

void CProjectionEckert1::Inverse()
{
    if (!InverseDomain())
        return;
    // The width below depends on this latitude, so it must be solved first.
    latitude = (y - falseNorthing) / a / kC;
    longitude = centralMeridian + (x - falseEasting) / a / (kC * (1.0 - std::fabs(latitude) * kOneOverPi));
    FinishInverse();
}
