/*
 * Forward finds an auxiliary angle by Newton's method, while Inverse evaluates the same relation
 * directly and needs no iteration; both variants share these formulas and differ in the three
 * constants their Init stores.
 */
#include "geodesy/ProjectionWagner4.h"
#include "geodesy/ProjectionWagner5.h"

void CProjectionWagner4::Init(const CCoordSys& record)
{
    InitSphere(record);
    m_cp = std::sin(2.0 * kPi / 3.0) + 2.0 * kPi / 3.0;
    const double c = std::sqrt(2.0 * kPi * std::sin(kPi / 3.0) / m_cp);
    m_cx = 2.0 * c / kPi;
    m_cy = c / std::sin(kPi / 3.0);
}

void CProjectionWagner5::Init(const CCoordSys& record)
{
    InitSphere(record);
    m_cx = 0.90977;
    m_cy = 1.65014;
    m_cp = 3.00896;
}

void CProjectionWagner4::Forward()
{
    if (!ForwardDomain())
        return;
    // The root sought satisfies t + sin(t) = k. With Wagner IV's m_cp of about 2.9604 the pole
    // gives t = 120 degrees, where the derivative 1 + cos(t) is still 0.5, so the Newton step
    // stays bounded there.
    const double k = m_cp * std::sin(latitude);
    double t = latitude;
    Newton(t, [k](double v) { return (v + std::sin(v) - k) / (1.0 + std::cos(v)); }, 1e-7);
    const double theta = t / 2.0;
    x = falseEasting + m_cx * a * DeltaLambda() * std::cos(theta);
    y = falseNorthing + m_cy * a * std::sin(theta);
}

void CProjectionWagner4::Inverse()
{
    if (!InverseDomain())
        return;
    const double theta = AsinLimited((y - falseNorthing) / a / m_cy);
    const double L = (x - falseEasting) / a / (m_cx * std::cos(theta));
    // Beyond the outline (|L| >= pi) the latitude stays theta.
    latitude = std::fabs(L) < kPi ? AsinLimited((std::sin(2.0 * theta) + 2.0 * theta) / m_cp) : theta;
    longitude = centralMeridian + L;
    FinishInverse();
}
