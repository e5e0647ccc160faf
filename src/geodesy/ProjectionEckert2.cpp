#include "geodesy/ProjectionEckert2.h"

namespace {
constexpr double kCx = 0.46065886596178063;
constexpr double kCy = 1.4472025091165353;
} // namespace

void CProjectionEckert2::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionEckert2::Forward()
{
    if (!ForwardDomain())
        return;
    const double r = std::sqrt(4.0 - 3.0 * std::sin(std::fabs(latitude)));
    x = falseEasting + kCx * a * DeltaLambda() * r;
    const double n = kCy * a * (2.0 - r);
    y = falseNorthing + (latitude < 0.0 ? -n : n);
}

void CProjectionEckert2::Inverse()
{
    if (!InverseDomain())
        return;
    const double v = (y - falseNorthing) / a;
    const double r = 2.0 - std::fabs(v) / kCy;
    const double s = (4.0 - r * r) / 3.0;
    double phi;
    if (std::fabs(s) < 1.0)
        phi = std::asin(s);
    else if (std::fabs(s) <= 1.0000001)
        phi = s < 0.0 ? -kHalfPi : kHalfPi;
    else
        phi = std::numeric_limits<double>::quiet_NaN();   // beyond the outline: no position
    latitude = v < 0.0 ? -phi : phi;
    longitude = centralMeridian + (x - falseEasting) / a / (kCx * r);
    FinishInverse();
}
