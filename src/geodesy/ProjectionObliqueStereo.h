#pragma once
// Oblique stereographic on the Gauss conformal sphere (double stereographic).
#include "geodesy/Projection.h"

class CProjectionObliqueStereo : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_R = 0.0;       // radius of the conformal sphere
    double m_alpha = 0.0;
    double m_b0 = 0.0;
    double m_K = 0.0;
    double m_sinB0 = 0.0, m_cosB0 = 0.0;
};
