#pragma once
// Sinusoidal (code 300; also the equatorial part of Goode's homolosine, code 450, which always
// takes the sphere). Spherical formulas for a sphere record, ellipsoidal ones otherwise.
#include "geodesy/ProjectionWorld.h"

class CProjectionSinusoidal : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
