#pragma once
// Robinson (code 340): the parallels' lengths and distances interpolated by cubics between
// nodes 5 degrees apart; sphere of radius a.
#include "geodesy/ProjectionWorld.h"

class CProjectionRobinson : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
