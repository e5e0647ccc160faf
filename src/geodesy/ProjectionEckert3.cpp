/*
 * Serves two world projections of the same form, with evenly spaced parallels and widths that
 * follow an ellipse; Init picks the four constants and the two conversions use them without asking
 * for the method again.
 */
#include "geodesy/ProjectionEckert3.h"

void CProjectionEckert3::Init(const CCoordSys& record)
{
    InitSphere(record);
    // Reads method, so it stays after InitSphere.
    if (method == ProjectionMethod::Wagner6) {
        m_cx = m_cy = 0.94745;
        m_a = 0.0;
        m_b = 0.3039635509270133;
    } else {
        m_cx = 0.4222382003157712;
        m_cy = 0.8444764006315424;
        m_a = 1.0;
        // 4 / pi^2, which makes the root 0 at the poles: the width factor is 1 there and 2 at the
        // equator. The Wagner VI value, 3 / pi^2, gives 0.5 against 1.
        m_b = 0.4052847345693511;
    }
}

void CProjectionEckert3::Forward()
{
    if (!ForwardDomain())
        return;
    // At a pole rounding may take the root's argument slightly below zero.
    x = falseEasting + m_cx * a * DeltaLambda() * (m_a + SqrtGuarded(1.0 - m_b * latitude * latitude));
    y = falseNorthing + m_cy * a * latitude;
}

void CProjectionEckert3::Inverse()
{
    if (!InverseDomain())
        return;
    latitude = (y - falseNorthing) / a / m_cy;
    longitude = centralMeridian + (x - falseEasting) / a / (m_cx * (m_a + std::sqrt(1.0 - m_b * latitude * latitude)));
    FinishInverse();
}
