#pragma once
// Hammer-Aitoff (code 410), sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionHammer : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
