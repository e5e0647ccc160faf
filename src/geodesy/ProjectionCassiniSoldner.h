#pragma once
// Cassini-Soldner, with spherical formulas when the record describes a sphere.
#include "geodesy/Projection.h"

class CProjectionCassiniSoldner : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_e1 = 0.0;
    double m_c2 = 0.0, m_c4 = 0.0, m_c6 = 0.0, m_c8 = 0.0;   // footpoint series coefficients
    double m_M0 = 0.0;                                        // meridian arc to phi0, metres
};
