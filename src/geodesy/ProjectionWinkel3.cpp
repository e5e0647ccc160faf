/*
 * Forward averages Aitoff coordinates with equirectangular ones; Inverse yields non-numbers
 * whatever x and y hold.
 */
#include "geodesy/ProjectionWinkel3.h"
#include "geodesy/ProjectionAitoff.h"

void CProjectionWinkel3::Init(const CCoordSys& record)
{
    InitSphere(record);
    // Zero counts as unset, so the equator cannot be chosen as the parallel: it becomes about
    // 50.46 degrees. The replacement has to precede the cosine cached below, which Forward reads.
    if (parallel1 == 0.0)
        parallel1 = std::acos(0.6366197723675814);
    m_cosPhi1 = std::cos(parallel1);
}

void CProjectionWinkel3::Forward()
{
    if (!ForwardDomain())
        return;
    const double dl = DeltaLambda();
    double x0, y0;
    CProjectionAitoff::AitoffXY(latitude, dl, x0, y0);
    x = falseEasting + a * (x0 + dl * m_cosPhi1) / 2.0;
    y = falseNorthing + a * (y0 + latitude) / 2.0;
}

void CProjectionWinkel3::Inverse()
{
    // No inverse formulas: the grid position cannot be served (never the previous point).
    latitude = longitude = std::numeric_limits<double>::quiet_NaN();
}
