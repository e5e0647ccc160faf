#pragma once
// Wagner III (code 463): true scale along the parallel of latitudeOrigin; sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionWagner3 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_cx = 0.0;
};
