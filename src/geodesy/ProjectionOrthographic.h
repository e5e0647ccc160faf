#pragma once
// Orthographic on the sphere of radius a about the latitude of origin and central meridian. Only
// the hemisphere about the centre is seen.
#include "geodesy/Projection.h"

class CProjectionOrthographic : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_sinPhi0 = 0.0, m_cosPhi0 = 0.0;
};
