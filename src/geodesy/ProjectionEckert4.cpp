#include "geodesy/ProjectionEckert4.h"

namespace {
constexpr double kEckert4Cx = 0.4222382003157712;
constexpr double kEckert4Cy = 1.3265004281770023;
constexpr double kEckert4Cp = 3.5707963267948966;
} // namespace

void CProjectionEckert4::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionEckert4::Forward()
{
    if (!ForwardDomain())
        return;
    const double k = kEckert4Cp * std::sin(latitude);
    double t = latitude / 2.0;
    const double eps = kHalfPi - std::fabs(latitude);
    if (eps < 1e-4) {
        // Next to a pole the root is double: Newton's steps settle only to about 1e-8 there, which
        // is 8 cm along the pole line. With theta = +-(pi/2 - u) the equation reads
        // u^2 + 2u^3/3 - u^4/12 = Cp (1 - sin|phi|), solved by a few fixed-point steps.
        const double s = std::sin(eps / 2.0);
        const double r = kEckert4Cp * 2.0 * s * s;
        double u = std::sqrt(r);
        for (int i = 0; i < 4; ++i)
            u = std::sqrt(std::max(0.0, r - 2.0 * u * u * u / 3.0 + u * u * u * u / 12.0));
        t = latitude < 0.0 ? -(kHalfPi - u) : kHalfPi - u;
    } else {
        // Caps the steps; an unsettled value can only be next to a pole.
        const bool settled = Newton(t, [k](double v) {
            const double s = std::sin(v), c = std::cos(v);
            return (v + s * c + 2.0 * s - k) / (2.0 * c * (1.0 + c));
        }, 4.85e-10);
        if (!settled)
            t = latitude < 0.0 ? -kHalfPi : kHalfPi;
    }
    x = falseEasting + kEckert4Cx * a * DeltaLambda() * (1.0 + std::cos(t));
    y = falseNorthing + kEckert4Cy * a * std::sin(t);
}

void CProjectionEckert4::Inverse()
{
    if (!InverseDomain())
        return;
    const double t = AsinClamped((y - falseNorthing) / (kEckert4Cy * a));
    latitude = std::asin((t + std::sin(t) * std::cos(t) + 2.0 * std::sin(t)) / kEckert4Cp);
    longitude = centralMeridian + (x - falseEasting) / (kEckert4Cx * a * (1.0 + std::cos(t)));
    FinishInverse();
}
