#include "geodesy/ProjectionLambert.h"
#include <cmath>
#include <limits>
#include <numbers>

namespace {
// Rounds allowed before an inverse is given up as not converging; normal points need fewer than 10.
constexpr int kLambertMaxRounds = 50;

// atanh(x) for the small arguments e sin(phi) of an ellipsoid (|x| < 0.1): the series
// x + x^3/3 + ... + x^17/17, whose next term is below 1e-19; the library function otherwise.
double LambertAtanh(double x)
{
    if (!(std::fabs(x) < 0.1))
        return std::atanh(x);
    const double x2 = x * x;
    double sum = 1.0 / 17.0;
    for (const double d : {15.0, 13.0, 11.0, 9.0, 7.0, 5.0, 3.0, 1.0})
        sum = 1.0 / d + x2 * sum;
    return x * sum;
}
} // namespace

void CProjectionLambert::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    if (latitudeOrigin > std::numbers::pi / 2.0)
        latitudeOrigin -= std::numbers::pi;
    if (parallel1 == 0.0 && parallel2 == 0.0)
        parallel1 = latitudeOrigin;
    if (k0 == 0.0)
        k0 = 1.0;

    if (method == ProjectionMethod::LambertTwoParallels || method == ProjectionMethod::LambertBelgium ||
        method == ProjectionMethod::LambertTwoParallelsAlt) {
        m_n = (std::log(SmallM(parallel1)) - std::log(SmallM(parallel2))) /
              (std::log(SmallT(parallel1)) - std::log(SmallT(parallel2)));
    } else {
        m_n = std::sin(latitudeOrigin);
    }
    m_alpha = method == ProjectionMethod::LambertBelgium ? DegToRad(0.008138472222222222) : 0.0;
    m_F = SmallM(parallel1) / (m_n * std::pow(SmallT(parallel1), m_n));
    m_rho0 = k0 * a * m_F * std::pow(SmallT(latitudeOrigin), m_n);
}

void CProjectionLambert::Forward()
{
    // The pole towards which the cone opens is its apex; the other pole lies at infinity and has
    // no image (the formulas would give some 1e18 m there).
    if (std::fabs(std::fabs(latitude) - std::numbers::pi / 2.0) <= 1e-10 && !(latitude * m_n > 0.0)) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // The apex exactly: t of a pole is not quite 0 or infinity in floating point, which would
    // leave it up to some 100 m off.
    double rho = 0.0;
    if (!(std::fabs(std::fabs(latitude) - std::numbers::pi / 2.0) <= 1e-10)) {   // NaN goes on
        // rho = k0 a F t^n with t = tan(pi/4 - phi/2) ((1 + e sin phi)/(1 - e sin phi))^(e/2), taken
        // through its logarithm: ln t = ln(cos phi / (1 + sin phi)) + e atanh(e sin phi). The
        // tangent is written with the sine whose sum does not cancel.
        const double s = std::sin(latitude), c = std::cos(latitude);
        const double t0 = s > 0.0 ? c / (1.0 + s) : (1.0 - s) / c;
        rho = k0 * a * m_F * std::exp(m_n * (std::log(t0) + e * LambertAtanh(e * s)));
    }
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    double dl = longitude - centralMeridian;
    if (std::fabs(dl) > std::numbers::pi)
        dl = std::remainder(dl, 2.0 * std::numbers::pi);
    const double theta = m_n * dl - m_alpha;
    const double east = rho * std::sin(theta);
    x = method == ProjectionMethod::LambertOneParallelWest ? falseEasting - east : falseEasting + east;
    y = falseNorthing + m_rho0 - rho * std::cos(theta);
}

void CProjectionLambert::Inverse()
{
    double dx = method == ProjectionMethod::LambertOneParallelWest ? falseEasting - x : x - falseEasting;
    double dy = m_rho0 - (y - falseNorthing);
    double rho = std::sqrt(dx * dx + dy * dy);
    if (m_n < 0.0) {
        rho = -rho;
        dx = -dx;
        dy = -dy;
    }
    const double t = std::pow(rho / (k0 * a * m_F), 1.0 / m_n);
    const double theta = std::atan2(dx, dy);
    latitude = LatitudeFromT(t, e, 4.85e-10);
    longitude = centralMeridian + (theta + m_alpha) / m_n;
}

double CProjectionLambert::LatitudeFromT(double t, double e, double tolerance)
{
    double phi = std::numbers::pi / 2.0 - 2.0 * std::atan(t);
    if (std::fabs(phi) <= tolerance)
        return phi;
    for (int round = 0; round < kLambertMaxRounds; ++round) {
        const double es = e * std::sin(phi);
        const double next =
            std::numbers::pi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), e / 2.0));
        if (std::fabs(next - phi) <= tolerance)
            return next;
        phi = next;
    }
    // Not settled (or a non-number on the way): the point cannot be converted.
    return std::numeric_limits<double>::quiet_NaN();
}
