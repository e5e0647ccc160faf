/*
 * Maps the sphere through an auxiliary value r, which gives both the width of a parallel and its
 * distance from the equator. Forward gets r from the latitude; Inverse gets it back from y and
 * then solves for the latitude.
 */
#include "geodesy/ProjectionEckert2.h"

namespace {
constexpr double kEckert2Cx = 0.46065886596178063;
constexpr double kEckert2Cy = 1.4472025091165353;
} // namespace

void CProjectionEckert2::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionEckert2::Forward()
{
    if (!ForwardDomain())
        return;
    // r runs from 2 at the equator to 1 at the poles; 30 degrees gives sqrt(2.5) = 1.5811. The
    // absolute value makes both hemispheres alike, and the sign returns with y.
    const double r = std::sqrt(4.0 - 3.0 * std::sin(std::fabs(latitude)));
    x = falseEasting + kEckert2Cx * a * DeltaLambda() * r;
    const double n = kEckert2Cy * a * (2.0 - r);
    y = falseNorthing + (latitude < 0.0 ? -n : n);
}

void CProjectionEckert2::Inverse()
{
    if (!InverseDomain())
        return;
    const double v = (y - falseNorthing) / a;
    const double r = 2.0 - std::fabs(v) / kEckert2Cy;
    // Solves r^2 = 4 - 3 sin|phi| for the sine: r = 1.5811 gives 0.5, hence 30 degrees.
    const double s = (4.0 - r * r) / 3.0;
    double phi;
    // Rounding can push the sine just past 1 at the pole line, where asin would give a non-number;
    // a sine up to 1.0000001 therefore counts as the pole.
    if (std::fabs(s) < 1.0)
        phi = std::asin(s);
    else if (std::fabs(s) <= 1.0000001)
        phi = s < 0.0 ? -kHalfPi : kHalfPi;
    else
        phi = std::numeric_limits<double>::quiet_NaN();   // beyond the outline: no position
    latitude = v < 0.0 ? -phi : phi;
    longitude = centralMeridian + (x - falseEasting) / a / (kEckert2Cx * r);
    FinishInverse();
}
