#pragma once
// Krovak oblique conformal conic. Code 240: southing and westing axes; code 241: both axes negated
// (east and north positive).
#include "geodesy/Projection.h"

class CProjectionKrovak : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_B = 0.0;
    double m_t0 = 0.0;
    double m_n = 0.0;
    double m_r0 = 0.0;
    double m_sinAlpha = 0.0, m_cosAlpha = 0.0;   // co-latitude of the cone axis
    double m_tanP = 0.0;                         // tan(pi/4 + phi_p/2)
};
