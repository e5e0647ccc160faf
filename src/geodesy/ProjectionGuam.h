#pragma once
// The Guam projection: an azimuthal equidistant approximation for islands, in the formulas of the
// EPSG guidance (ellipsoidal only; a sphere record gives non-numbers).
#include "geodesy/Projection.h"

class CProjectionGuam : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_M0 = 0.0;   // meridian arc to the latitude of origin, metres
};
