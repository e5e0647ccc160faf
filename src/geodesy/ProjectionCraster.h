#pragma once
// Craster parabolic (code 440), sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionCraster : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
