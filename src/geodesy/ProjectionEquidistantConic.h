#pragma once
// Equidistant conic on the ellipsoid (a sphere record gives non-numbers).
#include "geodesy/Projection.h"

class CProjectionEquidistantConic : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_n = 0.0;      // cone constant
    double m_G = 0.0;
    double m_rho0 = 0.0;   // radius of the latitude of origin, metres
};
