/*
 * Projects to and from Bonne's map, where each parallel is an arc about a common centre at its
 * true spacing. The spherical branches work in radii and scale by a, the ellipsoidal ones in
 * metres with the arc from MeridianArc.
 */
#include "geodesy/ProjectionBonne.h"
#include <cmath>
#include <limits>
#include <numbers>

void CProjectionBonne::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (sphere) {
        m_cot1 = 1.0 / std::tan(parallel1);
        return;
    }
    const double s1 = std::sin(parallel1);
    m_A = s1 == 0.0 ? 0.0 : a * SmallM(parallel1) / s1;
    m_M1 = a * MeridianArc(parallel1);
}

void CProjectionBonne::Forward()
{
    // Takes the short way round: longitude -170 with meridian 170 gives 20 degrees, not -340.
    const double dl = std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    double dE = 0.0, dN = 0.0;
    if (sphere) {
        const double rho = m_cot1 + parallel1 - latitude;
        // At the apex the offsets stay 0; a NaN passes the negated test and reaches the result.
        if (!(std::fabs(rho) <= 1e-10)) {
            const double eps = dl * std::cos(latitude) / rho;
            dE = a * rho * std::sin(eps);
            dN = a * (m_cot1 - rho * std::cos(eps));
        }
    } else {
        const double rho = m_A + m_M1 - a * MeridianArc(latitude);
        const double eps = rho == 0.0 ? 0.0 : a * SmallM(latitude) * dl / rho;
        dE = rho * std::sin(eps);
        dN = m_A - rho * std::cos(eps);
    }
    const bool south = method == ProjectionMethod::BonneSouth;
    // The southern variant counts both axes the other way; Inverse undoes this first.
    x = south ? falseEasting - dE : falseEasting + dE;
    y = south ? falseNorthing - dN : falseNorthing + dN;
}

void CProjectionBonne::Inverse()
{
    const bool south = method == ProjectionMethod::BonneSouth;
    const double dE = south ? falseEasting - x : x - falseEasting;
    const double dN = south ? falseNorthing - y : y - falseNorthing;
    // For a southern parallel the radius is negative, and both atan2 arguments change sign with it
    // to keep the angle in the right half.
    const double s = parallel1 < 0.0 ? -1.0 : 1.0;
    double phi = 0.0, lambda = centralMeridian;
    if (sphere) {
        const double u = dE / a, v = m_cot1 - dN / a;
        const double rho = s * std::sqrt(u * u + v * v);
        phi = m_cot1 + parallel1 - rho;
        // At a pole cos phi is 0 and any longitude fits, so the central meridian stands.
        if (!(std::fabs(std::fabs(phi) - std::numbers::pi / 2.0) <= 1e-10))
            lambda = centralMeridian + rho * std::atan2(s * u, s * v) / std::cos(phi);
    } else {
        const double v = m_A - dN;
        const double rho = s * std::sqrt(dE * dE + v * v);
        // On the central meridian at dN = 0, rho equals m_A and the standard parallel comes back.
        phi = FootpointLatitude((m_A + m_M1 - rho) / a);
        if (!(std::fabs(phi) >= std::numbers::pi / 2.0))
            lambda = centralMeridian + rho * std::atan2(s * dE, s * v) / (a * SmallM(phi));
    }
    // Beyond the pole there is no point of the map (a non-number stays one).
    if (!(std::fabs(phi) <= std::numbers::pi / 2.0 + 1e-10))
        phi = lambda = std::numeric_limits<double>::quiet_NaN();
    latitude = phi;
    longitude = lambda;
}
