#include "geodesy/ProjectionAlbers.h"
#include <cmath>
#include <limits>
#include <numbers>

namespace {
// Steps allowed before an inverse is given up; ordinary points need fewer than 6, points near a
// pole (where the steps only halve the error) up to about 40.
constexpr int kMaxSteps = 100;
} // namespace

void CProjectionAlbers::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    const double m1 = SmallM(parallel1), m2 = SmallM(parallel2);
    const double q0 = SmallQ(latitudeOrigin), q1 = SmallQ(parallel1), q2 = SmallQ(parallel2);
    m_n = (m1 * m1 - m2 * m2) / (q2 - q1);
    m_C = m1 * m1 + m_n * q1;
    m_rho0 = a * std::sqrt(m_C - m_n * q0) / m_n;
}

void CProjectionAlbers::Forward()
{
    const double rho = a * std::sqrt(m_C - m_n * SmallQ(latitude)) / m_n;
    const double theta = m_n * std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    x = falseEasting + rho * std::sin(theta);
    y = falseNorthing + m_rho0 - rho * std::cos(theta);
}

void CProjectionAlbers::Inverse()
{
    double dx = x - falseEasting;
    double dy = m_rho0 - (y - falseNorthing);
    double rho = std::sqrt(dx * dx + dy * dy);
    if (m_n < 0.0) {
        rho = -rho;
        dx = -dx;
        dy = -dy;
    }
    const double q = (m_C - rho * rho * m_n * m_n / (a * a)) / m_n;
    latitude = LatitudeFromQ(q, std::asin(q / 2.0), e, e2, 4.85e-10);
    longitude = centralMeridian + std::atan2(dx, dy) / m_n;
}

double CProjectionAlbers::LatitudeFromQ(double q, double start, double e, double e2, double tolerance)
{
    const double qp = 1.0 - (1.0 - e2) / (2.0 * e) * std::log((1.0 - e) / (1.0 + e));
    if (std::fabs(q) >= qp) {
        // Rounding can carry the pole's own q a little past qp; anything further is no latitude.
        if (std::fabs(q) - qp > 1e-9)
            return std::numeric_limits<double>::quiet_NaN();
        return std::copysign(std::numbers::pi / 2.0, q);
    }
    double phi = start;
    double delta = 0.0;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double s = std::sin(phi);
        const double w = 1.0 - e2 * s * s;
        delta = w * w / (2.0 * std::cos(phi)) *
                             (q / (1.0 - e2) - s / w + std::log((1.0 - e * s) / (1.0 + e * s)) / (2.0 * e));
        phi += delta;
        if (std::fabs(delta) <= tolerance)
            return phi;
    }
    // Within metres of a pole the steps end in rounding noise of a few 1e-9 rad (q has no more
    // to give there); a run that has not come that close failed.
    return std::fabs(delta) <= 1e-8 ? phi : std::numeric_limits<double>::quiet_NaN();
}
