/*
 * Joins two projections at a limiting latitude by passing each point to one of two member objects
 * and copying the result back. Both members are initialised from the same record, so their results
 * already contain the false origin.
 */
#include "geodesy/ProjectionGoode.h"

void CProjectionGoode::Init(const CCoordSys& record)
{
    InitSphere(record);
    CCoordSys r = record;
    r.projectionMethod = ProjectionMethod::Goode;   // the sinusoidal part is always spherical
    m_mollweide.Init(r);
    m_sinusoidal.Init(r);
}

void CProjectionGoode::Forward()
{
    if (!ForwardDomain())
        return;
    if (std::fabs(latitude) <= kLatitudeLimit) {
        m_sinusoidal.latitude = latitude;
        m_sinusoidal.longitude = longitude;
        m_sinusoidal.Forward();
        x = m_sinusoidal.x;
        y = m_sinusoidal.y;
        return;
    }
    m_mollweide.latitude = latitude;
    m_mollweide.longitude = longitude;
    m_mollweide.Forward();
    x = m_mollweide.x;
    // Moves the outer part towards the equator in both hemispheres; with a = 6371000 m the shift
    // is 336389 m.
    y = m_mollweide.y + (latitude < 0.0 ? kOffset * a : -kOffset * a);
}

void CProjectionGoode::Inverse()
{
    if (!InverseDomain())
        return;
    const double n = y - falseNorthing;
    // Sinusoidal northings are the latitude times a, so n / a can be compared with the latitude
    // limit directly.
    if (std::fabs(n / a) <= kLatitudeLimit) {
        m_sinusoidal.x = x;
        m_sinusoidal.y = y;
        m_sinusoidal.Inverse();
        latitude = m_sinusoidal.latitude;
        longitude = m_sinusoidal.longitude;
    } else {
        m_mollweide.x = x;
        // Undoes the shift before Mollweide sees the point: y = 5000000 becomes 5336389 for that
        // radius and no false northing.
        m_mollweide.y = n < 0.0 ? y - kOffset * a : y + kOffset * a;
        m_mollweide.Inverse();
        latitude = m_mollweide.latitude;
        longitude = m_mollweide.longitude;
    }
    FinishInverse();
}
