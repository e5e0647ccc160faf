#include "geodesy/ProjectionMollweide.h"

void CProjectionMollweide::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionMollweide::Forward()
{
    if (!ForwardDomain())
        return;
    const double k = kPi * std::sin(latitude);
    double t = latitude;
    // The derivative vanishes at the poles, where the steps shrink only slowly: a latitude that
    // has not settled within the step limit is the pole itself.
    if (!Newton(t, [k](double v) { return (v + std::sin(v) - k) / (1.0 + std::cos(v)); }, 4.85e-10))
        t = latitude < 0.0 ? -kPi : kPi;
    x = falseEasting + (2.0 * std::sqrt(2.0) * a / kPi) * DeltaLambda() * std::cos(t / 2.0);
    y = falseNorthing + std::sqrt(2.0) * a * std::sin(t / 2.0);
}

void CProjectionMollweide::Inverse()
{
    if (!InverseDomain())
        return;
    const double theta = std::asin((y - falseNorthing) / (std::sqrt(2.0) * a));
    latitude = std::asin((2.0 * theta + std::sin(2.0 * theta)) / kPi);
    longitude = centralMeridian + kPi * (x - falseEasting) / (2.0 * std::sqrt(2.0) * a * std::cos(theta));
    FinishInverse();
}
