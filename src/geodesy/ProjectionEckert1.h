#pragma once
// Eckert I (code 271), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionEckert1 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
