/*
 * Forward takes the meridian arc for the northing and adds a term in u squared for the bend of the
 * parallel. That term depends on the latitude, so Inverse has to find the latitude by repeated
 * rounds before it can scale u to a longitude. Both measure the arc from m_M0, which Init must
 * have set.
 */
#include "geodesy/ProjectionGuam.h"
#include <cmath>
#include <limits>

namespace {
// Rounds of the inverse; three reach a millimetre within the islands' extent, the rest settle it.
constexpr int kGuamMaxRounds = 20;
} // namespace

void CProjectionGuam::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    m_M0 = a * MeridianArc(latitudeOrigin);
}

void CProjectionGuam::Forward()
{
    const double s = std::sin(latitude);
    const double w = std::sqrt(1.0 - e2 * s * s);
    const double u = a * (longitude - centralMeridian) * std::cos(latitude) / w;
    x = falseEasting + u;
    y = falseNorthing + a * MeridianArc(latitude) - m_M0 + u * u * std::tan(latitude) * w / (2.0 * a);
}

void CProjectionGuam::Inverse()
{
    const double u = x - falseEasting;
    double phi = latitudeOrigin;
    bool settled = false;
    for (int round = 0; round < kGuamMaxRounds; ++round) {
        const double s = std::sin(phi);
        const double w = std::sqrt(1.0 - e2 * s * s);
        const double M = m_M0 + (y - falseNorthing) - u * u * std::tan(phi) * w / (2.0 * a);
        const double next = FootpointLatitude(M / a);
        // Compared before phi is overwritten; 1e-12 radians is about 6 micrometres on the Earth. A
        // NaN never passes, so it uses up the rounds and comes out as NaN.
        const bool done = std::fabs(next - phi) <= 1e-12;
        phi = next;
        if (done) {
            settled = true;
            break;
        }
    }
    if (!settled) {
        latitude = longitude = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double s = std::sin(phi);
    latitude = phi;
    longitude = centralMeridian + u * std::sqrt(1.0 - e2 * s * s) / (a * std::cos(phi));
}
