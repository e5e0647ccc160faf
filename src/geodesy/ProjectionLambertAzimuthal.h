#pragma once
// Lambert azimuthal equal-area, spherical or ellipsoidal by the record; the latitude of origin is
// the centre.
#include "geodesy/Projection.h"

class CProjectionLambertAzimuthal : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    double m_sinPhi1 = 0.0, m_cosPhi1 = 0.0;   // centre (sphere)
    double m_qp = 0.0;                          // q of the pole
    double m_sinBeta1 = 0.0, m_cosBeta1 = 0.0;  // authalic latitude of the centre
    double m_Rq = 0.0;                          // radius of the sphere of equal area, metres
    double m_D = 0.0;
};
