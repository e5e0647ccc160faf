#pragma once
// Base of every map projection. An object is made for one reference system record by
// CProjections::CreateProjection, initialised once with Init and then converts single points in
// place: Forward takes latitude/longitude (radians, on the record's ellipsoid) to x/y (metres, false
// origin included), Inverse goes back. The base itself is the geographic "projection": all three
// operations leave the fields untouched. Failures show as non-finite numbers, never as errors.
#include "geodesy/CoordSys.h"
#include "geodesy/GeodesyCodes.h"
#include <cstdint>

inline double DegToRad(double x) { return x * 0.017453292519943295; }
inline double RadToDeg(double x) { return x / 0.017453292519943295; }

class CProjection {
public:
    CProjection() = default;
    virtual ~CProjection() = default;
    CProjection(const CProjection&) = delete;
    CProjection& operator=(const CProjection&) = delete;

    // latitude, longitude (and height) -> x, y
    virtual void Forward();
    // x, y -> latitude, longitude
    virtual void Inverse();
    // Reads a record and precomputes the constants; may be called again with another record.
    virtual void Init(const CCoordSys& record);

    // The point being converted.
    double x = 0.0;           // easting, metres, false easting included
    double y = 0.0;           // northing, metres, false northing included
    double latitude = 0.0;    // radians
    double longitude = 0.0;   // radians
    double height = 0.0;      // metres; carried through unchanged

    // Ellipsoid.
    double a = 0.0;           // semi-major axis (sphere radius for spherical formulas)
    double b = 0.0;           // semi-minor axis (transverse Mercator only)
    double f = 0.0;           // flattening
    double e = 0.0;           // eccentricity
    double e2 = 0.0;          // e^2
    double e4 = 0.0;          // e^4
    double e6 = 0.0;          // e^6
    double e8 = 0.0;          // e^8

    // Parameters (radians and metres).
    double latitudeOrigin = 0.0;       // phi0
    double centralMeridian = 0.0;      // lambda0
    double falseEasting = 0.0;         // FE, metres
    double falseNorthing = 0.0;        // FN, metres
    double parallel1 = 0.0;            // first standard parallel phi1
    double parallel2 = 0.0;            // second standard parallel phi2
    double azimuth = 0.0;              // centre line azimuth
    double rectifiedGridAngle = 0.0;   // rectified to skew grid
    double k0 = 0.0;                   // scale factor as in the record (each class sets its default)
    std::int32_t method = 0;           // projectionMethod of the record
    std::int32_t sphere = 0;           // 1 when the record's inverse flattening is 0 (set by InitEllipsoid)

protected:
    // Shared initialisation steps for subclasses.
    // a from axisA; f = 1/inverseFlattening, e2 = 2f - f^2, e = sqrt(e2), e4, e6, e8; sphere flag.
    // A sphere gives non-finite ellipsoid constants, so classes without spherical formulas produce
    // non-numbers for it.
    void InitEllipsoid(const CCoordSys& record);
    // Angles to radians, false origin to metres (UnitsToMetres of the horizontal unit),
    // k0 copied as it stands and the method code kept.
    void InitParameters(const CCoordSys& record);

    // Meridian arc divided by a.
    double MeridianArc(double phi) const;
    // Latitude whose meridian arc (divided by a) is mu; Newton steps, at most 10.
    double FootpointLatitude(double mu) const;
    // m(phi) = cos phi / sqrt(1 - e2 sin^2 phi)
    double SmallM(double phi) const;
    // q(phi) of the equal-area projections
    double SmallQ(double phi) const;
    // t(phi) of the conformal projections
    double SmallT(double phi) const;
    // tan(pi/4 + phi/2) * ((1 - e sin phi)/(1 + e sin phi))^(e/2)
    double MercatorTerm(double phi) const;
    // Authalic latitude beta -> geodetic latitude.
    double AuthalicToGeodetic(double beta) const;
    // Radii of curvature: prime vertical nu and meridian rho.
    double Nu(double phi) const;
    double Rho(double phi) const;

    static double Sign(double v);
    // |v| >= 1 gives +-pi/2 by the sign of v.
    static double AsinLimited(double v);
    // v clamped to [-1, 1] first.
    static double AsinClamped(double v);
    // 0 for v <= 0.
    static double SqrtGuarded(double v);
};
