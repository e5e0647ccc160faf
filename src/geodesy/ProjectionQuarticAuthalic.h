#pragma once
// Quartic authalic (code 420), sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionQuarticAuthalic : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
