#pragma once
// Winkel I (code 281): the mean of the equirectangular projection true along parallelNorth and
// the sinusoidal; sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionWinkel1 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
