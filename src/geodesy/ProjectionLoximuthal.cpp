/*
 * The northing is proportional to the latitude's distance from parallel1, so Inverse reads the
 * latitude straight from y and only then can undo the easting. The easting factor is a quotient
 * that fails on parallel1 and at the poles, so both directions branch there.
 */
#include "geodesy/ProjectionLoximuthal.h"

namespace {
constexpr double kEps = 1e-8;
} // namespace

void CProjectionLoximuthal::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionLoximuthal::Forward()
{
    if (!ForwardDomain())
        return;
    const double dl = DeltaLambda();
    y = falseNorthing + a * (latitude - parallel1);
    const double h = kPi / 4.0 + latitude / 2.0;
    // The quotient below becomes 0/0 here and tends to cos(parallel1). Away from it, parallel1 =
    // 45 degrees and latitude 0 give 0.7854 / 0.8814 = 0.891.
    if (std::fabs(latitude - parallel1) < kEps)
        x = falseEasting + a * dl * std::cos(parallel1);
    else if (std::fabs(h) < kEps || std::fabs(std::fabs(h) - kHalfPi) < kEps)
        x = falseEasting;
    else
        x = falseEasting + a * dl * (latitude - parallel1) /
                               std::log(std::tan(h) / std::tan(kPi / 4.0 + parallel1 / 2.0));
}

void CProjectionLoximuthal::Inverse()
{
    if (!InverseDomain())
        return;
    const double u = (x - falseEasting) / a, v = (y - falseNorthing) / a;
    latitude = v + parallel1;
    const double h = kPi / 4.0 + latitude / 2.0;
    if (std::fabs(v) < kEps)
        longitude = centralMeridian + u / std::cos(parallel1);
    else if (std::fabs(h) < kEps || std::fabs(std::fabs(h) - kHalfPi) < kEps)
        longitude = centralMeridian;
    else
        longitude = centralMeridian + u * std::log(std::tan(h) / std::tan(kPi / 4.0 + parallel1 / 2.0)) / v;
    FinishInverse();
}
