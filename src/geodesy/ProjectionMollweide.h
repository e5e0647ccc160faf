#pragma once
// Mollweide (code 260), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionMollweide : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
