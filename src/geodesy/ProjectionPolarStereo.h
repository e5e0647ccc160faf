#pragma once
// Polar stereographic, north or south aspect by the sign of the latitude of true scale (or of the
// pole itself, in which case the scale factor at the pole applies).
#include "geodesy/Projection.h"

class CProjectionPolarStereo : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    bool AtPole() const;

    double m_phic = 0.0;   // latitude of true scale, made positive
    double m_s = 1.0;      // +1 north aspect, -1 south aspect
    double m_mc = 0.0, m_tc = 0.0;
    double m_poleFactor = 0.0;   // sqrt((1 + e)^(1 + e) (1 - e)^(1 - e))
};
