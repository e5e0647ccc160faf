#pragma once
// Eckert IV (code 274), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionEckert4 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
