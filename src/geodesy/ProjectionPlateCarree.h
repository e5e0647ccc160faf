#pragma once
// Plate carree (code 370): the equirectangular projection true along the equator.
#include "geodesy/ProjectionWorld.h"

class CProjectionPlateCarree : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
