#pragma once
// Oblique conformal cylinder on the Gauss conformal sphere (the Swiss national grid method).
#include "geodesy/Projection.h"

class CProjectionSwissMercator : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_alpha = 0.0;   // ratio of sphere to ellipsoid longitudes
    double m_b0 = 0.0;      // latitude of the origin on the sphere
    double m_K = 0.0;
    double m_R = 0.0;       // sphere radius times scale
    double m_sinB0 = 0.0, m_cosB0 = 0.0;
};
