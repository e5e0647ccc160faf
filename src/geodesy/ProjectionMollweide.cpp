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
    const double eps = kHalfPi - std::fabs(latitude);
    if (eps < 1e-4) {
        // Next to a pole the root is triple: Newton's steps wander by 1e-5 there (tens of metres
        // along the parallel). With theta' = +-(pi - s) the equation reads
        // s^3/6 - s^5/120 + s^7/5040 = pi (1 - sin|phi|), solved by a few fixed-point steps.
        const double h = std::sin(eps / 2.0);
        const double r = kPi * 2.0 * h * h;
        double s = std::cbrt(6.0 * r);
        for (int i = 0; i < 4; ++i) {
            const double s2 = s * s, s5 = s2 * s2 * s;
            s = std::cbrt(6.0 * (r + s5 / 120.0 - s5 * s2 / 5040.0));
        }
        t = latitude < 0.0 ? -(kPi - s) : kPi - s;
    } else if (!Newton(t, [k](double v) { return (v + std::sin(v) - k) / (1.0 + std::cos(v)); }, 4.85e-10)) {
        // Capped; an unsettled value can only be next to a pole.
        t = latitude < 0.0 ? -kPi : kPi;
    }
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
