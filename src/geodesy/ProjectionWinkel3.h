#pragma once
// Winkel tripel (code 283): the mean of Aitoff and the equirectangular projection true along
// parallelNorth (acos(2/pi) when it is 0); sphere of radius a. It has no inverse: Inverse gives
// non-numbers.
#include "geodesy/ProjectionWorld.h"

class CProjectionWinkel3 : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_cosPhi1 = 0.0;
};
