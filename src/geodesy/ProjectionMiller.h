#pragma once
// Miller cylindrical (code 310), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionMiller : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
