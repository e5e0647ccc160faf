#pragma once
// Hotine oblique Mercator. Code 170: coordinates counted from the natural origin; code 180:
// counted from the projection centre.
#include "geodesy/Projection.h"

class CProjectionObliqueMercator : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_A = 0.0, m_B = 0.0, m_H = 0.0;
    double m_sinGamma0 = 0.0, m_cosGamma0 = 0.0;
    double m_sinGammaC = 0.0, m_cosGammaC = 0.0;
    double m_uc = 0.0;     // u of the projection centre
};
