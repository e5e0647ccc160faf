#pragma once
// Shared steps of the cylindrical, pseudo-cylindrical and world projections: sphere set-up, the
// longitude difference, and the rules for points that have no image. A forward conversion of
// something that is no position (a non-number, a latitude beyond the poles) and an inverse
// conversion that lands beyond the poles give non-numbers, never a plausible-looking value.
#include "geodesy/Projection.h"
#include <cmath>
#include <limits>

class CProjectionWorld : public CProjection {
protected:
    static constexpr double kHalfPi = 1.5707963267948966;
    static constexpr double kPi = 3.141592653589793;

    // a from axisA (the sphere radius; the flattening is ignored), angles and false origin.
    void InitSphere(const CCoordSys& record)
    {
        a = record.axisA;
        InitParameters(record);
    }

    // Longitude difference from the central meridian, the short way round.
    double DeltaLambda() const { return std::remainder(longitude - centralMeridian, 2.0 * kPi); }

    // False (and x, y set to non-numbers) when latitude and longitude are no position.
    bool ForwardDomain()
    {
        if (std::isfinite(longitude) && std::fabs(latitude) <= kHalfPi + 1e-12)
            return true;
        x = y = std::numeric_limits<double>::quiet_NaN();
        return false;
    }

    // False (and latitude, longitude set to non-numbers) when x or y is not a finite number.
    bool InverseDomain()
    {
        if (std::isfinite(x) && std::isfinite(y))
            return true;
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
        return false;
    }

    // Clamps a latitude within rounding of a pole onto it, where any longitude is the central
    // meridian's; beyond the poles both become non-numbers.
    void FinishInverse()
    {
        if (std::isfinite(latitude) && std::fabs(latitude) <= kHalfPi + 1e-9) {
            if (std::fabs(latitude) > kHalfPi - 1e-12 && !std::isfinite(longitude))
                longitude = centralMeridian;
            if (std::fabs(latitude) > kHalfPi)
                latitude = latitude < 0.0 ? -kHalfPi : kHalfPi;
            if (std::isfinite(longitude))
                return;
        }
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
    }

    // Newton steps t -= step(t) until a step is at most tol; at most maxSteps. False when the
    // tolerance was not met (near a pole, where the derivative vanishes, or on bad input).
    template <class Step>
    static bool Newton(double& t, Step step, double tol, int maxSteps = 60)
    {
        for (int i = 0; i < maxSteps; ++i) {
            const double s = step(t);
            if (!std::isfinite(s))
                return false;
            t -= s;
            if (std::fabs(s) <= tol)
                return true;
        }
        return false;
    }
};
