#pragma once
// Wagner I (code 461) and, through CProjectionWagner2, Wagner II (code 462), on the sphere of
// radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionWagner1 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

protected:
    double m_cx = 0.8773826753, m_cy = 1.3160740129520434, m_n = 0.8660254037844386, m_m = 1.0;
};
