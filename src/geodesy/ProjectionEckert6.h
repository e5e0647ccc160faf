#pragma once
// Eckert VI (code 276), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionEckert6 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
