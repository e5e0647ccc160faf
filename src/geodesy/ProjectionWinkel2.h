#pragma once
// Winkel II (code 282), sphere of radius a. It has no inverse: Inverse gives non-numbers.
#include "geodesy/ProjectionWorld.h"

class CProjectionWinkel2 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
