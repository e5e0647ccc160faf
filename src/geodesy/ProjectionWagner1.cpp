/*
 * Both Wagner variants share one Forward and Inverse, which work through an auxiliary angle t;
 * they differ only in the four constants that each Init stores.
 */
#include "geodesy/ProjectionWagner1.h"
#include "geodesy/ProjectionWagner2.h"

void CProjectionWagner1::Init(const CCoordSys& record)
{
    InitSphere(record);
    m_cx = 0.8773826753;
    m_cy = 1.3160740129520434;
    m_n = 0.8660254037844386;
    m_m = 1.0;
}

void CProjectionWagner2::Init(const CCoordSys& record)
{
    InitSphere(record);
    m_cx = 0.92483;
    m_cy = 1.38725;
    m_n = 0.88022;
    m_m = 0.8855;
}

void CProjectionWagner1::Forward()
{
    if (!ForwardDomain())
        return;
    // With m_n = 0.8660 and m_m = 1 the pole gives t = 60 degrees, and cos(t) = 0.5 draws it as a
    // line half as long as the equator.
    const double t = AsinLimited(m_n * std::sin(m_m * latitude));
    x = falseEasting + m_cx * a * DeltaLambda() * std::cos(t);
    y = falseNorthing + m_cy * a * t;
}

void CProjectionWagner1::Inverse()
{
    if (!InverseDomain())
        return;
    const double t = (y - falseNorthing) / a / m_cy;
    latitude = AsinLimited(std::sin(t) / m_n) / m_m;
    longitude = centralMeridian + (x - falseEasting) / a / (m_cx * std::cos(t));
    FinishInverse();
}
