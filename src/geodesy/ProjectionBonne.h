#pragma once
// Bonne, spherical or ellipsoidal by the record. Code 320 counts east and north from the false
// origin; 321 (south orientated) counts west and south.
#include "geodesy/Projection.h"

class CProjectionBonne : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_cot1 = 0.0;   // cot phi1 (sphere)
    double m_A = 0.0;      // a m(phi1) / sin phi1, metres (ellipsoid)
    double m_M1 = 0.0;     // meridian arc to phi1, metres (ellipsoid)
};
