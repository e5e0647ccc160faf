#pragma once
// Eckert III (code 273) and, with other constants, Wagner VI (code 466), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionEckert3 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_cx = 0.0, m_cy = 0.0, m_a = 0.0, m_b = 0.0;
};
