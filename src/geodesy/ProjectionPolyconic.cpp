/*
 * Draws each parallel as a circular arc whose radius is the normal radius times cot phi, centred
 * on the central meridian. Forward is closed form; Inverse finds the latitude by Newton steps and
 * then derives the longitude from it. Both branch on the sphere flag, and Init must run first to
 * set the arc m_M0.
 */
#include "geodesy/ProjectionPolyconic.h"
#include <cmath>
#include <limits>
#include <numbers>

namespace {
// Newton steps of the ellipsoidal inverse before it is given up; ordinary points need fewer than 8.
constexpr int kMaxEllipsoidSteps = 30;
} // namespace

void CProjectionPolyconic::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    m_M0 = sphere ? 0.0 : a * MeridianArc(latitudeOrigin);
}

void CProjectionPolyconic::Forward()
{
    const double dl = std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    const double phi = latitude;
    // cot phi is infinite on the equator; the limit is a straight line with x = a dl, since cot
    // phi sin(dl sin phi) tends to dl.
    if (std::fabs(phi) <= 1e-10) {
        x = falseEasting + a * dl;
        y = falseNorthing - (sphere ? a * latitudeOrigin : m_M0);
        return;
    }
    const double eps = dl * std::sin(phi);
    const double cot = 1.0 / std::tan(phi);
    if (sphere) {
        x = falseEasting + a * cot * std::sin(eps);
        y = falseNorthing + a * (phi - latitudeOrigin + cot * (1.0 - std::cos(eps)));
    } else {
        const double nu = Nu(phi);
        x = falseEasting + nu * cot * std::sin(eps);
        y = falseNorthing + a * MeridianArc(phi) - m_M0 + nu * cot * (1.0 - std::cos(eps));
    }
}

void CProjectionPolyconic::Inverse()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double xa = (x - falseEasting) / a;
    if (sphere) {
        const double A = latitudeOrigin + (y - falseNorthing) / a;
        const double B = xa * xa + A * A;
        if (std::fabs(A) <= 1e-10) {
            latitude = 0.0;
            longitude = centralMeridian + xa;
            return;
        }
        double phi = A;
        bool settled = false;
        for (int step = 0; step < 10 && !settled; ++step) {
            const double t = std::tan(phi);
            // On the central meridian xa is 0 and B equals A squared, so the first delta is 0 up
            // to rounding and phi = A stands at once.
            const double delta = (A * (phi * t + 1.0) - phi - 0.5 * (phi * phi + B) * t) / ((phi - A) / t - 1.0);
            phi -= delta;
            // A NaN delta fails this comparison, so it ends in the NaN result below.
            settled = std::fabs(delta) <= 1e-10;
        }
        // Ten steps settle every point of the map; what has not settled by then, or has settled
        // beyond a pole, is none.
        if (!settled || std::fabs(phi) > std::numbers::pi / 2.0) {
            latitude = longitude = nan;
            return;
        }
        latitude = phi;
        longitude = centralMeridian + std::asin(xa * std::tan(phi)) / std::sin(phi);
        return;
    }
    const double A = (m_M0 + y - falseNorthing) / a;
    const double B = xa * xa + A * A;
    if (std::fabs(A) < 1e-10) {
        latitude = 0.0;
        longitude = centralMeridian + xa;
        return;
    }
    const double k1 = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
    const double k2 = 3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0;
    const double k4 = 15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0;
    const double k6 = 35.0 * e6 / 3072.0;
    double phi = A;
    bool settled = false;
    double C = nan;
    for (int step = 0; step < kMaxEllipsoidSteps; ++step) {
        const double s = std::sin(phi);
        const double s2 = std::sin(2.0 * phi);
        C = std::sqrt(1.0 - e2 * s * s) * std::tan(phi);
        const double Ma = MeridianArc(phi);
        // Derivative of the arc series k1 phi - k2 sin 2phi + k4 sin 4phi - k6 sin 6phi, needed
        // for the Newton slope.
        const double dMa = k1 - 2.0 * k2 * std::cos(2.0 * phi) + 4.0 * k4 * std::cos(4.0 * phi) -
                           6.0 * k6 * std::cos(6.0 * phi);
        const double delta = (A * (C * Ma + 1.0) - Ma - 0.5 * (Ma * Ma + B) * C) /
                             (e2 * s2 * (Ma * Ma + B - 2.0 * A * Ma) / (4.0 * C) + (A - Ma) * (C * dMa - 2.0 / s2) - dMa);
        phi -= delta;
        if (std::fabs(delta) <= 1e-10) {
            settled = true;
            break;
        }
    }
    if (!settled || std::fabs(phi) > std::numbers::pi / 2.0) {
        latitude = longitude = nan;
        return;
    }
    const double s = std::sin(phi);
    // The loop's C belongs to the latitude before the last step, so it is taken again for the
    // final one.
    C = std::sqrt(1.0 - e2 * s * s) * std::tan(phi);
    latitude = phi;
    // xa * C is the sine of Forward's eps, and eps is the longitude difference times sin phi,
    // hence the division by s.
    longitude = centralMeridian + std::asin(xa * C) / s;
}
