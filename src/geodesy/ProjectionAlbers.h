#pragma once
// Albers equal-area conic on the ellipsoid (a sphere record gives non-numbers).
#include "geodesy/Projection.h"

class CProjectionAlbers : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

    // Latitude whose equal-area term q(phi) is 'q', by Newton steps from 'start' until a step is at
    // most 'tolerance'. |q| at or just past q of the pole gives the pole; further out, or when the
    // steps do not settle within a fixed number, the result is NaN.
    static double LatitudeFromQ(double q, double start, double e, double e2, double tolerance);

private:
    double m_n = 0.0;      // cone constant
    double m_C = 0.0;
    double m_rho0 = 0.0;   // radius of the latitude of origin, metres
};
