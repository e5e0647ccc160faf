#pragma once
// Gall stereographic (code 330), on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionGallStereo : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
