#pragma once
// Eckert II (code 272), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionEckert2 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
