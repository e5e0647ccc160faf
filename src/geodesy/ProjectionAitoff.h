#pragma once
// Aitoff (code 285), sphere of radius a. It has no inverse: Inverse gives non-numbers.
// AitoffXY also serves the Winkel tripel.
#include "geodesy/ProjectionWorld.h"

class CProjectionAitoff : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

    // Aitoff's plane coordinates (in radii) of a latitude and a longitude difference.
    static void AitoffXY(double phi, double dl, double& x0, double& y0);
};
