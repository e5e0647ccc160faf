#pragma once
// Wagner IV (code 464) and, through CProjectionWagner5, Wagner V (code 465), on the sphere of
// radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionWagner4 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

protected:
    double m_cx = 0.0, m_cy = 0.0, m_cp = 0.0;
};
