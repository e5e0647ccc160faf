#pragma once
// American polyconic, spherical or ellipsoidal by the record.
#include "geodesy/Projection.h"

class CProjectionPolyconic : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_M0 = 0.0;   // meridian arc to phi0, metres (ellipsoid)
};
