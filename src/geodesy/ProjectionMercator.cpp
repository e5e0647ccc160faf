/*
 * Init settles the scale k0 and whether the spherical formulas apply, and Forward and Inverse both
 * follow that choice. The easting is linear in longitude and the northing logarithmic in latitude.
 * Inverse first gets the conformal latitude, which is the answer on a sphere and goes through a
 * series on an ellipsoid.
 */
#include "geodesy/ProjectionMercator.h"
#include <cmath>
#include <limits>
#include <numbers>

void CProjectionMercator::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (method == ProjectionMethod::MercatorSpherical)
        sphere = 1;

    // The record's scale counts only for the two methods tested below; otherwise k0 stays 1 or
    // comes from the standard parallel.
    const double scale = k0;
    k0 = 1.0;
    if ((method == ProjectionMethod::Mercator || method == ProjectionMethod::MercatorSpherical) && scale != 0.0)
        k0 = scale;
    if (method == ProjectionMethod::MercatorStandardParallel) {
        const double phi1 = std::fabs(parallel1);
        if (sphere)
            k0 = std::cos(phi1);
        else {
            const double s = std::sin(phi1);
            // Shrinks the map so that lengths are true along the parallel. On a sphere 60 degrees
            // would give 0.5.
            k0 = std::cos(phi1) / std::sqrt(1.0 - e2 * s * s);
        }
    }
}

void CProjectionMercator::Forward()
{
    // The poles have no image (the northing grows without bound), and a value beyond them is no
    // latitude: non-numbers rather than a huge or wrapped-around northing.
    if (!(std::fabs(latitude) < std::numbers::pi / 2.0)) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double ak = a * k0;
    // Longitude difference the short way round: -157 degrees lies 53 degrees east of 150.
    x = falseEasting + ak * std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    if (sphere)
        y = falseNorthing + ak * std::log(std::tan(std::numbers::pi / 4.0 + latitude / 2.0));
    else
        y = falseNorthing + ak * std::log(MercatorTerm(latitude));
}

void CProjectionMercator::Inverse()
{
    const double ak = a * k0;
    const double u = (x - falseEasting) / ak;
    const double v = (y - falseNorthing) / ak;
    longitude = centralMeridian + u;
    // Stays within 90 degrees either way however large v is; v = 0 gives pi/2 - 2 * pi/4 = 0.
    const double chi = std::numbers::pi / 2.0 - 2.0 * std::atan(std::exp(-v));
    if (sphere) {
        latitude = chi;
        return;
    }
    latitude = ConformalToGeodetic(chi, e2, e4, e6, e8);
}

double CProjectionMercator::ConformalToGeodetic(double chi, double e2, double e4, double e6, double e8)
{
    // Every sine is zero at 0 and 90 degrees, so the equator and the poles stay fixed. The powers
    // passed in must belong to the same e2.
    return chi + (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) * std::sin(2.0 * chi) +
           (7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0) * std::sin(4.0 * chi) +
           (7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0) * std::sin(6.0 * chi) +
           (4279.0 * e8 / 161280.0) * std::sin(8.0 * chi);
}
