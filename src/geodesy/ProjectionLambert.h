#pragma once
// Lambert conformal conic. Code 100: one standard parallel (n = sin phi0); 101: as 100 with the
// easting counted westwards; 110 and 112: two standard parallels; 111: two standard parallels with
// the angle reduced by 29.2985 arc-seconds (the Belgian variant).
#include "geodesy/Projection.h"

class CProjectionLambert : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

    // Latitude from the conformal term t' by fixed-point rounds of
    // phi = pi/2 - 2 atan(t' ((1 - e sin phi)/(1 + e sin phi))^(e/2)) until two successive values
    // differ by at most 'tolerance'. The first value is taken as it is when it lies within
    // 'tolerance' of 0. Gives NaN when the rounds do not settle within a fixed number.
    static double LatitudeFromT(double t, double e, double tolerance);

private:
    double m_n = 0.0;      // cone constant
    double m_F = 0.0;
    double m_rho0 = 0.0;
    double m_alpha = 0.0;  // rotation of the Belgian variant, radians
};
