#pragma once
// Eckert V (code 275), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionEckert5 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
