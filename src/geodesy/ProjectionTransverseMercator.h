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
    // The same arc from phi and the sine and cosine of 2 phi; the higher multiples of 2 phi
    // are polynomials in those, so one sincos serves the whole series.
    double Arc(double phi, double sin2, double cos2) const;

    double m_n = 0.0;     // third flattening (a - b)/(a + b)
    double m_ep2 = 0.0;   // second eccentricity squared
    double m_A0 = 0.0, m_A2 = 0.0, m_A4 = 0.0, m_A6 = 0.0, m_A8 = 0.0;
    double m_B0 = 0.0, m_B1 = 0.0, m_B2 = 0.0, m_B3 = 0.0;  // the sine terms of the arc as a cubic
    double m_arc0 = 0.0;  // Arc(phi0)
    // Per-system constants kept so that a point costs no repeated division or trigonometry.
    double m_rho0 = 0.0;        // Rho(0), the first footpoint divisor
    double m_invA1e2 = 0.0;     // 1 / (a (1 - e2)): 1/rho = w^1.5 times this
    double m_invAk0 = 0.0;      // 1 / (a k0): 1/(nu k0) = sqrt(w) times this
    double m_inv1e2 = 0.0;      // 1 / (1 - e2): nu/rho = w times this
};
