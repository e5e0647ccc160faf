#pragma once
// Van der Grinten I (code 381), sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionGrinten1 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
