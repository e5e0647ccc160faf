#pragma once
// Loximuthal (code 360): straight loxodromes from the central point on the parallel
// parallelNorth; sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionLoximuthal : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
