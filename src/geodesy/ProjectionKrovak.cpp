/*
 * Forward works in three steps: ellipsoid to a conformal sphere (U, V), rotation to the axis of
 * the cone (T, D), then polar coordinates on the unrolled cone (r, theta). Inverse takes the same
 * steps backwards and needs iteration only for the last one, from U to the geodetic latitude. Both
 * rely on the constants Init derives.
 */
#include "geodesy/ProjectionKrovak.h"
#include <cmath>
#include <numbers>

namespace {
constexpr double kQuarterPi = std::numbers::pi / 4.0;
// Evaluations of the latitude in the inverse, at most.
constexpr int kMaxEvaluations = 16;
} // namespace

void CProjectionKrovak::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    // The pseudo standard parallel and the scale on it have the usual values when the record holds 0.
    if (parallel1 == 0.0)
        parallel1 = DegToRad(78.5);
    // A zero scale would make m_r0 zero and draw every point into the apex of the cone.
    if (k0 == 0.0)
        k0 = 0.9999;

    const double phic = latitudeOrigin;
    const double sc = std::sin(phic);
    const double esc = e * sc;
    m_B = std::sqrt(1.0 + e2 * std::pow(std::cos(phic), 4) / (1.0 - e2));
    const double gamma0 = std::asin(sc / m_B);
    // Chosen so that Forward turns the latitude of origin into exactly U = gamma0 on the conformal
    // sphere.
    m_t0 = std::tan(kQuarterPi + gamma0 / 2.0) * std::pow((1.0 + esc) / (1.0 - esc), e * m_B / 2.0) /
           std::pow(std::tan(kQuarterPi + phic / 2.0), m_B);
    m_n = std::sin(parallel1);
    // Cone radius at the pseudo standard parallel: in Forward r equals m_r0 when T = parallel1. A
    // parallel of 0 would divide by zero here, hence the default above.
    m_r0 = k0 * a * std::sqrt(1.0 - e2) / (1.0 - e2 * sc * sc) / std::tan(parallel1);
    m_sinAlpha = std::sin(azimuth);
    m_cosAlpha = std::cos(azimuth);
    m_tanP = std::tan(kQuarterPi + parallel1 / 2.0);
}

void CProjectionKrovak::Forward()
{
    const double phi = latitude;
    const double es = e * std::sin(phi);
    const double U = 2.0 * (std::atan(m_t0 * std::pow(std::tan(phi / 2.0 + kQuarterPi), m_B) /
                                      std::pow((1.0 + es) / (1.0 - es), e * m_B / 2.0)) -
                            kQuarterPi);
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double V = m_B * std::remainder(centralMeridian - longitude, 2.0 * std::numbers::pi);
    const double T = std::asin(m_cosAlpha * std::sin(U) + m_sinAlpha * std::cos(U) * std::cos(V));
    const double D = std::asin(std::cos(U) * std::sin(V) / std::cos(T));
    const double theta = m_n * D;
    const double r = m_r0 * std::pow(m_tanP, m_n) / std::pow(std::tan(T / 2.0 + kQuarterPi), m_n);
    const double xp = r * std::cos(theta);
    const double yp = r * std::sin(theta);
    // xp counts southwards and yp westwards. Without false offsets, xp = 1,000,000 and yp =
    // 700,000 become x = -700,000 and y = -1,000,000 here.
    if (method == ProjectionMethod::KrovakNorthEast) {
        x = falseEasting - yp;
        y = falseNorthing - xp;
    } else {
        x = falseEasting + xp;
        y = falseNorthing + yp;
    }
}

void CProjectionKrovak::Inverse()
{
    double xp, yp;
    if (method == ProjectionMethod::KrovakNorthEast) {
        xp = -(y - falseNorthing);
        yp = -(x - falseEasting);
    } else {
        xp = x - falseEasting;
        yp = y - falseNorthing;
    }
    const double r = std::sqrt(xp * xp + yp * yp);
    const double theta = std::atan2(yp, xp);
    const double D = theta / m_n;
    // At the apex r is 0 and the quotient infinite; its arctangent is pi/2, so T comes out as 90
    // degrees.
    const double T = 2.0 * (std::atan(std::pow(m_r0 / r, 1.0 / m_n) * m_tanP) - kQuarterPi);
    const double U = std::asin(m_cosAlpha * std::sin(T) - m_sinAlpha * std::cos(T) * std::cos(D));
    const double V = std::asin(std::cos(T) * std::sin(D) / std::cos(U));
    longitude = centralMeridian - V / m_B;

    // The part that does not depend on phi, kept out of the loop. Each round shrinks the error by
    // roughly the factor e2, so U is a good enough start.
    const double base = std::pow(m_t0, -1.0 / m_B) * std::pow(std::tan(U / 2.0 + kQuarterPi), 1.0 / m_B);
    double phi = U;
    for (int evaluation = 0; evaluation < kMaxEvaluations; ++evaluation) {
        const double es = e * std::sin(phi);
        const double next = 2.0 * (std::atan(base * std::pow((1.0 + es) / (1.0 - es), e / 2.0)) - kQuarterPi);
        const bool settled = std::fabs(next - phi) < 1e-14;
        phi = next;
        if (settled)
            break;
    }
    latitude = phi;
}
