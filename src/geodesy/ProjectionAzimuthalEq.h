#pragma once
// Azimuthal equidistant about the centre (latitude of origin, central meridian): exact on a sphere,
// and on the ellipsoid the oblique series for distances up to some hundreds of kilometres.
#include "geodesy/Projection.h"

class CProjectionAzimuthalEq : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    void ForwardEllipsoid();
    void InverseEllipsoid();

    double m_sinPhi1 = 0.0, m_cosPhi1 = 0.0;
    double m_N1 = 0.0;    // prime vertical radius at the centre, metres
    double m_G = 0.0;     // e sin phi1 / sqrt(1 - e2)
    double m_H0 = 0.0;    // e cos phi1 / sqrt(1 - e2)
};
