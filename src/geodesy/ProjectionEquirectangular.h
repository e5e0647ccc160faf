#pragma once
// Equirectangular (code 350): true scale along the parallel parallelNorth, northings counted
// from the latitude of origin; on the sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionEquirectangular : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
