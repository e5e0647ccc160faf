#pragma once
// Transverse Mercator by the eighth-order series in the longitude difference, meridian arc in the
// third flattening. Code 160: easting and northing positive east and north; code 161: the south
// orientated form (westing and southing from the false origin).
#include "Projection.h"

class CProjectionTransverseMercator : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    // Meridian arc from the equator in metres.
    double Arc(double phi) const;

    double m_n = 0.0;     // third flattening (a - b)/(a + b)
    double m_ep2 = 0.0;   // second eccentricity squared
    double m_A0 = 0.0, m_A2 = 0.0, m_A4 = 0.0, m_A6 = 0.0, m_A8 = 0.0;
    double m_arc0 = 0.0;  // Arc(phi0)
};
