#include "geodesy/ProjectionTransverseMercator.h"
#include <cmath>
#include <numbers>

namespace {

// Sum of c[j-1] sin(2j zeta) for j = 1..6 at the complex angle zeta = xi + i eta, by Clenshaw's
// recurrence on the complex number z = 2 zeta. The caller hands over sin and cos of 2 xi and sinh
// and cosh of 2 eta, so the whole sum costs no further trigonometry. Written out in real and
// imaginary parts: std::complex multiplication checks for infinities on every product.
void KruegerSum(const double (&c)[6], double sin2xi, double cos2xi, double sinh2eta, double cosh2eta, double& re,
                double& im)
{
    // 2 cos z and sin z.
    const double ar = 2.0 * cos2xi * cosh2eta;
    const double ai = -2.0 * sin2xi * sinh2eta;
    const double sr = sin2xi * cosh2eta;
    const double si = cos2xi * sinh2eta;
    double b1r = 0.0, b1i = 0.0, b2r = 0.0, b2i = 0.0;
    for (int k = 5; k >= 0; --k) {
        // Grouped so that only one product and two sums wait for the previous step.
        const double nr = (c[k] - b2r) + (ar * b1r - ai * b1i);
        const double ni = (ar * b1i + ai * b1r) - b2i;
        b2r = b1r;
        b2i = b1i;
        b1r = nr;
        b1i = ni;
    }
    re = b1r * sr - b1i * si;
    im = b1r * si + b1i * sr;
}

// Sum of c[j-1] sin(2j chi) for j = 1..6 from sin and cos of 2 chi, by Clenshaw's recurrence.
double SineSum(const double (&c)[6], double sin2, double cos2)
{
    const double a = 2.0 * cos2;
    double b1 = 0.0, b2 = 0.0;
    for (int k = 5; k >= 0; --k) {
        const double t = (c[k] - b2) + a * b1;
        b2 = b1;
        b1 = t;
    }
    return b1 * sin2;
}

// The series corrections of the inverse stay near n/2 (under 1e-3 for the earth's ellipsoids) on
// any grid in use; up to this size their sin, cos, sinh and cosh come from the series below, where
// the terms left out lie under 1e-19 of the value.
constexpr double kSmallAngle = 1.0 / 64.0;

inline void SmallSinCos(double d, double& s, double& c)
{
    const double d2 = d * d;
    s = d * (1.0 - d2 * (1.0 / 6.0 - d2 * (1.0 / 120.0 - d2 * (1.0 / 5040.0))));
    c = 1.0 - d2 * (0.5 - d2 * (1.0 / 24.0 - d2 * (1.0 / 720.0)));
}

inline void SmallSinhCosh(double d, double& s, double& c)
{
    const double d2 = d * d;
    s = d * (1.0 + d2 * (1.0 / 6.0 + d2 * (1.0 / 120.0 + d2 * (1.0 / 5040.0))));
    c = 1.0 + d2 * (0.5 + d2 * (1.0 / 24.0 + d2 * (1.0 / 720.0)));
}

// sinh(e atanh(e x)) for |x| <= 1.
inline double Sigma(double x, double e, double e2, bool series)
{
    if (series) {
        // e atanh(e x) = e2 x (1 + u/3 + u^2/5 + ...) with u = e2 x^2, and its sinh by the odd
        // series; for e2 <= 0.01 the omitted terms lie below 1e-17 of the value.
        // Both polynomials are summed in pairs of terms (Estrin's scheme) rather than nested, which
        // halves the chain of dependent operations.
        const double ex = e2 * x;
        const double u = ex * x;
        const double u2 = u * u;
        const double u4 = u2 * u2;
        const double psi =
            ex * (((1.0 + u * (1.0 / 3.0)) + u2 * (1.0 / 5.0 + u * (1.0 / 7.0))) +
                  u4 * ((1.0 / 9.0 + u * (1.0 / 11.0)) + u2 * (1.0 / 13.0)));
        const double p2 = psi * psi;
        return psi + psi * p2 * ((1.0 / 6.0 + p2 * (1.0 / 120.0)) + (p2 * p2) * (1.0 / 5040.0));
    }
    return std::sinh(e * std::atanh(e * x));
}

// tan of the conformal latitude from sin and cos of the geodetic latitude:
// tan chi = tan phi sqrt(1 + sigma^2) - sigma sqrt(1 + tan^2 phi), with sqrt(1 + tan^2) = 1/cos.
// ConformalTanTimesCos leaves out the final division by cos phi for callers that can fold it
// into their own.
inline double ConformalTanTimesCos(double sinPhi, double e, double e2, bool series)
{
    const double sigma = Sigma(sinPhi, e, e2, series);
    const double s2 = sigma * sigma;
    // sqrt(1 + sigma^2) by its series where sigma is as small as e2 (the next term is below 1e-17).
    const double root = series ? 1.0 + (s2 * 0.5 - (s2 * s2) * (0.125 - s2 * 0.0625)) : std::sqrt(1.0 + s2);
    return sinPhi * root - sigma;
}

inline double ConformalTan(double sinPhi, double cosPhi, double e, double e2, bool series)
{
    return ConformalTanTimesCos(sinPhi, e, e2, series) / cosPhi;
}

} // namespace

double CProjectionTransverseMercator::GeodeticFromConformalTan(double tauPrime) const
{
    // Newton's method on tan phi; it converges quadratically from tan chi / (1 - e2), and a step
    // below 1.5e-9 (relative) leaves an error far under the double's resolution.
    const double e2m = 1.0 - e2;
    const double tolerance = 1.5e-9 * std::fmax(1.0, std::fabs(tauPrime));
    double tau = tauPrime / e2m;
    for (int i = 0; i < 5; ++i) {
        const double tau1 = std::sqrt(1.0 + tau * tau);
        const double sigma = Sigma(tau / tau1, e, e2, m_seriesSigma);
        const double tauPrimeI = tau * std::sqrt(1.0 + sigma * sigma) - sigma * tau1;
        const double step = (tauPrime - tauPrimeI) * (1.0 + e2m * tau * tau) /
                            (e2m * tau1 * std::sqrt(1.0 + tauPrimeI * tauPrimeI));
        tau += step;
        if (!(std::fabs(step) >= tolerance))
            break;
    }
    return std::atan(tau);
}

double CProjectionTransverseMercator::MeridianXi(double phi) const
{
    if (phi == 0.0)
        return 0.0;
    if (std::fabs(phi) >= std::numbers::pi / 2.0)
        return std::copysign(std::numbers::pi / 2.0, phi);
    const double chi = std::atan(ConformalTan(std::sin(phi), std::cos(phi), e, e2, m_seriesSigma));
    double xi = chi;
    for (int j = 1; j <= 6; ++j)
        xi += m_alpha[j - 1] * std::sin(2.0 * j * chi);
    return xi;
}

void CProjectionTransverseMercator::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    b = (1.0 - f) * a;
    if (k0 == 0.0)
        k0 = 1.0;
    m_seriesSigma = e2 <= 0.01;

    const double n = (a - b) / (a + b);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    m_n = n;
    m_radius = a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    m_kRadius = k0 * m_radius;
    m_invKRadius = 1.0 / m_kRadius;

    m_alpha[0] = n / 2.0 - 2.0 * n2 / 3.0 + 5.0 * n3 / 16.0 + 41.0 * n4 / 180.0 - 127.0 * n5 / 288.0 +
                 7891.0 * n6 / 37800.0;
    m_alpha[1] = 13.0 * n2 / 48.0 - 3.0 * n3 / 5.0 + 557.0 * n4 / 1440.0 + 281.0 * n5 / 630.0 -
                 1983433.0 * n6 / 1935360.0;
    m_alpha[2] = 61.0 * n3 / 240.0 - 103.0 * n4 / 140.0 + 15061.0 * n5 / 26880.0 + 167603.0 * n6 / 181440.0;
    m_alpha[3] = 49561.0 * n4 / 161280.0 - 179.0 * n5 / 168.0 + 6601661.0 * n6 / 7257600.0;
    m_alpha[4] = 34729.0 * n5 / 80640.0 - 3418889.0 * n6 / 1995840.0;
    m_alpha[5] = 212378941.0 * n6 / 319334400.0;

    m_beta[0] = n / 2.0 - 2.0 * n2 / 3.0 + 37.0 * n3 / 96.0 - n4 / 360.0 - 81.0 * n5 / 512.0 +
                96199.0 * n6 / 604800.0;
    m_beta[1] = n2 / 48.0 + n3 / 15.0 - 437.0 * n4 / 1440.0 + 46.0 * n5 / 105.0 - 1118711.0 * n6 / 3870720.0;
    m_beta[2] = 17.0 * n3 / 480.0 - 37.0 * n4 / 840.0 - 209.0 * n5 / 4480.0 + 5569.0 * n6 / 90720.0;
    m_beta[3] = 4397.0 * n4 / 161280.0 - 11.0 * n5 / 504.0 - 830251.0 * n6 / 7257600.0;
    m_beta[4] = 4583.0 * n5 / 161280.0 - 108847.0 * n6 / 3991680.0;
    m_beta[5] = 20648693.0 * n6 / 638668800.0;

    // Geodetic latitude from the conformal latitude chi: phi = chi + sum delta_j sin(2j chi).
    m_delta[0] = 2.0 * n - 2.0 * n2 / 3.0 - 2.0 * n3 + 116.0 * n4 / 45.0 + 26.0 * n5 / 45.0 - 2854.0 * n6 / 675.0;
    m_delta[1] = 7.0 * n2 / 3.0 - 8.0 * n3 / 5.0 - 227.0 * n4 / 45.0 + 2704.0 * n5 / 315.0 + 2323.0 * n6 / 945.0;
    m_delta[2] = 56.0 * n3 / 15.0 - 136.0 * n4 / 35.0 - 1262.0 * n5 / 105.0 + 73814.0 * n6 / 2835.0;
    m_delta[3] = 4279.0 * n4 / 630.0 - 332.0 * n5 / 35.0 - 399572.0 * n6 / 14175.0;
    m_delta[4] = 4174.0 * n5 / 315.0 - 144838.0 * n6 / 6237.0;
    m_delta[5] = 601676.0 * n6 / 22275.0;

    m_arc0 = m_kRadius * MeridianXi(latitudeOrigin);
}

void CProjectionTransverseMercator::Forward()
{
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    double L = longitude - centralMeridian;
    if (std::fabs(L) > std::numbers::pi)
        L = std::remainder(L, 2.0 * std::numbers::pi);
    const double sPhi = std::sin(latitude), cPhi = std::cos(latitude);
    const double sL = std::sin(L), cL = std::cos(L);

    // The conformal sphere projected by the exact spherical formulas: xi' = atan2(tan chi, cos L),
    // eta' = asinh(sin L / r) with r = hypot(tan chi, cos L). The double angles the series needs
    // follow from the same numbers without further trigonometry. tan chi is carried as the
    // fraction T / C (C = cos phi >= 0), so its division merges with the ones that follow.
    const double T = ConformalTanTimesCos(sPhi, e, e2, m_seriesSigma);
    const double C = cPhi;
    const double T2 = T * T, C2 = C * C;
    const double CcL = C * cL;
    const double D = T2 + CcL * CcL;   // (tan^2 chi + cos^2 L) C^2
    const double H = std::sqrt(T2 + C2);   // sec chi C
    // atan is cheaper than atan2 and equal to it on the near side of the globe.
    const double xiP = cL > 0.0 ? std::atan(T / CcL) : std::atan2(T, CcL);
    // eta' = atanh(sin L cos chi), the log taken of the side that keeps its digits.
    const double aLC = std::fabs(sL) * C;
    const double etaP = std::copysign(0.5 * std::log1p(2.0 * aLC / (H - aLC)), sL);
    const double invD = 1.0 / D;
    const double sin2xi = 2.0 * T * CcL * invD;
    const double cos2xi = (CcL * CcL - T2) * invD;
    const double sinh2eta = 2.0 * sL * H * C * invD;
    const double cosh2eta = (T2 + C2 * (1.0 + sL * sL)) * invD;

    double dXi, dEta;
    KruegerSum(m_alpha, sin2xi, cos2xi, sinh2eta, cosh2eta, dXi, dEta);
    const double e0 = m_kRadius * (etaP + dEta);
    const double n0 = m_kRadius * (xiP + dXi) - m_arc0;

    if (method == ProjectionMethod::TransverseMercatorSouth) {
        x = falseEasting - e0;
        y = falseNorthing - n0;
    } else {
        x = falseEasting + e0;
        y = falseNorthing + n0;
    }
}

void CProjectionTransverseMercator::Inverse()
{
    const bool south = method == ProjectionMethod::TransverseMercatorSouth;
    double dx = south ? falseEasting - x : x - falseEasting;
    const double dy = south ? falseNorthing - y : y - falseNorthing;
    // An easting within a tenth of a millimetre of the false easting lies on the central meridian.
    if (std::fabs(dx) < 1e-4)
        dx = 0.0;

    const double xi = (dy + m_arc0) * m_invKRadius;
    const double eta = dx * m_invKRadius;
    // sin and cos of xi, sinh and cosh of eta, and the double angles from them; sinh and cosh come
    // from one exponential, expm1 keeping sinh exact for small eta.
    const double sXi0 = std::sin(xi), cXi0 = std::cos(xi);
    const double em1 = std::expm1(eta);
    const double inv = 1.0 / (em1 + 1.0);
    const double shEta0 = 0.5 * em1 * (1.0 + inv);
    const double chEta0 = shEta0 + inv;
    const double sin2xi = 2.0 * sXi0 * cXi0;
    const double cos2xi = (cXi0 - sXi0) * (cXi0 + sXi0);
    const double sinh2eta = 2.0 * shEta0 * chEta0;
    const double cosh2eta = 1.0 + 2.0 * shEta0 * shEta0;

    double dXi, dEta;
    KruegerSum(m_beta, sin2xi, cos2xi, sinh2eta, cosh2eta, dXi, dEta);

    if (m_seriesSigma && std::fabs(dXi) <= kSmallAngle && std::fabs(dEta) <= kSmallAngle) {
        // xi' = xi - dXi and eta' = eta - dEta through the angle-difference formulas, then the
        // conformal latitude chi (tan chi = sin xi' / hypot(sinh eta', cos xi')) and the geodetic
        // latitude from it by its series in n: no further trigonometry and no iteration.
        double sD, cD, shD, chD;
        SmallSinCos(dXi, sD, cD);
        SmallSinhCosh(dEta, shD, chD);
        const double sXi = sXi0 * cD - cXi0 * sD;
        const double cXi = cXi0 * cD + sXi0 * sD;
        const double shEta = shEta0 * chD - chEta0 * shD;
        const double r = std::sqrt(shEta * shEta + cXi * cXi);
        const double chi = r > 0.0 ? std::atan(sXi / r) : std::copysign(std::numbers::pi / 2.0, sXi);
        const double q = 1.0 / (sXi * sXi + r * r);
        const double sin2chi = 2.0 * sXi * r * q;
        const double cos2chi = (r - sXi) * (r + sXi) * q;
        latitude = chi + SineSum(m_delta, sin2chi, cos2chi);
        longitude = centralMeridian + std::atan2(shEta, cXi);
        return;
    }

    const double xiP = xi - dXi;
    const double etaP = eta - dEta;
    const double sXi = std::sin(xiP), cXi = std::cos(xiP);
    const double shEta = std::sinh(etaP);
    const double tauPrime = sXi / std::sqrt(shEta * shEta + cXi * cXi);
    latitude = GeodeticFromConformalTan(tauPrime);
    longitude = centralMeridian + std::atan2(shEta, cXi);
}
