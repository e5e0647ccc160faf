#pragma once
// Cylindrical equal-area (code 290): standard parallel from the record, k0 = 1 when it is 0.
// Spherical formulas for a sphere record, ellipsoidal ones otherwise.
#include "geodesy/ProjectionWorld.h"

class CProjectionCylEqArea : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

protected:
    // k0 from the standard parallel, and q at the pole for the ellipsoid.
    void Setup(double standardParallel);
    double m_qp = 0.0;
};
