#pragma once
// Transverse Mercator by Krüger's series in the third flattening n to the sixth order: the
// conformal latitude is mapped onto the sphere, projected exactly there (Gauss-Schreiber), and the
// series maps that plane onto the ellipsoid's. Within 12 degrees of the central meridian the
// series keeps well under a tenth of a millimetre. Code 160: easting and northing positive east and
// north; code 161: the south orientated form (westing and southing from the false origin).
#include "geodesy/Projection.h"

class CProjectionTransverseMercator : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

private:
    // The geodetic latitude whose conformal latitude has the given tangent.
    double GeodeticFromConformalTan(double tauPrime) const;
    // Northing-direction coordinate xi (over the rectifying radius) of a point on the central
    // meridian: the meridian arc in units of the rectifying radius.
    double MeridianXi(double phi) const;

    double m_n = 0.0;           // third flattening (a - b)/(a + b)
    double m_radius = 0.0;      // rectifying radius A (a sphere of that radius has the meridian's length)
    double m_kRadius = 0.0;     // k0 A
    double m_invKRadius = 0.0;  // 1 / (k0 A)
    double m_arc0 = 0.0;        // meridian arc of the latitude of origin, metres on the grid (k0 included)
    double m_alpha[6] = {};     // forward series coefficients (sphere plane -> ellipsoid plane)
    double m_beta[6] = {};      // inverse series coefficients
    double m_delta[6] = {};     // geodetic latitude from the conformal one (used with m_seriesSigma)
    bool m_seriesSigma = true;  // e small enough for the polynomial form of Sigma
};
