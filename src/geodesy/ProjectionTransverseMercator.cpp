#include "ProjectionTransverseMercator.h"
#include <cmath>
#include <numbers>

inline double CProjectionTransverseMercator::Arc(double phi, double sin2, double cos2) const
{
    // sin(2k phi) = sin 2phi U(k-1)(cos 2phi) with the Chebyshev polynomials U0 = 1, U1 = 2c,
    // U2 = 4c^2 - 1, U3 = 8c^3 - 4c: the four sine terms are sin 2phi times a cubic in cos 2phi
    // whose coefficients Init gathers.
    const double c2 = cos2 * cos2;
    const double cubic = (m_B0 + m_B1 * cos2) + c2 * (m_B2 + m_B3 * cos2);
    return m_A0 * phi - sin2 * cubic;
}

void CProjectionTransverseMercator::Init(const CCoordSys& record)
{
    InitEllipsoid(record);
    InitParameters(record);
    b = (1.0 - f) * a;
    m_n = (a - b) / (a + b);
    m_ep2 = 1.0 / (1.0 - e2) - 1.0;
    if (k0 == 0.0)
        k0 = 1.0;

    const double n = m_n, n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    m_A0 = a * (1.0 - n + 5.0 / 4.0 * (n2 - n3) + 81.0 / 64.0 * (n4 - n5));
    m_A2 = 3.0 / 2.0 * a * (n - n2 + 7.0 / 8.0 * (n3 - n4) + 55.0 / 64.0 * n5);
    m_A4 = 15.0 / 16.0 * a * (n2 - n3 + 3.0 / 4.0 * (n4 - n5));
    m_A6 = 35.0 / 48.0 * a * (n3 - n4 + 11.0 / 16.0 * n5);
    m_A8 = 315.0 / 512.0 * a * (n4 - n5);
    // A2 sin 2phi - A4 sin 4phi + A6 sin 6phi - A8 sin 8phi = sin 2phi (B0 + B1 c + B2 c^2 + B3 c^3).
    m_B0 = m_A2 - m_A6;
    m_B1 = 4.0 * m_A8 - 2.0 * m_A4;
    m_B2 = 4.0 * m_A6;
    m_B3 = -8.0 * m_A8;
    m_arc0 = Arc(latitudeOrigin);

    m_rho0 = Rho(0.0);
    m_invA1e2 = 1.0 / (a * (1.0 - e2));
    m_invAk0 = 1.0 / (a * k0);
    m_inv1e2 = 1.0 / (1.0 - e2);
}

double CProjectionTransverseMercator::Arc(double phi) const
{
    return Arc(phi, std::sin(2.0 * phi), std::cos(2.0 * phi));
}

void CProjectionTransverseMercator::Forward()
{
    const double phi = latitude;
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double L = std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    // One sine/cosine pair serves tan, nu and the arc series.
    const double s = std::sin(phi), c = std::cos(phi);
    const double tn = s / c;
    const double T = tn * tn, T2 = T * T, T3 = T2 * T;
    const double c2 = c * c, c3 = c2 * c, c5 = c3 * c2, c7 = c5 * c2;
    const double h2 = m_ep2 * c2, h4 = h2 * h2, h6 = h4 * h2, h8 = h4 * h4;
    const double nu = a / std::sqrt(1.0 - e2 * s * s);
    const double knu = k0 * nu;
    const double L2 = L * L, L3 = L2 * L, L4 = L2 * L2, L5 = L4 * L, L6 = L4 * L2, L7 = L6 * L,
                 L8 = L4 * L4;

    const double e0 =
        knu *
        (c * L + c3 * (1.0 - T + h2) * L3 * (1.0 / 6.0) +
         c5 * (5.0 - 18.0 * T + T2 + 14.0 * h2 - 58.0 * T * h2 + 13.0 * h4 + 4.0 * h6 - 64.0 * T * h4 -
               24.0 * T * h6) * L5 * (1.0 / 120.0) +
         c7 * (61.0 - 479.0 * T + 179.0 * T2 - T3) * L7 * (1.0 / 5040.0));
    const double n0 =
        k0 * (Arc(phi, 2.0 * s * c, (c - s) * (c + s)) - m_arc0) +
        knu * s *
            (c * L2 * 0.5 + c3 * (5.0 - T + 9.0 * h2 + 4.0 * h4) * L4 * (1.0 / 24.0) +
             c5 * (61.0 - 58.0 * T + T2 + 270.0 * h2 - 330.0 * T * h2 + 445.0 * h4 + 324.0 * h6 -
                   680.0 * T * h4 + 88.0 * h8 - 600.0 * T * h6 - 192.0 * T * h8) * L6 * (1.0 / 720.0) +
             c7 * (1385.0 - 3111.0 * T + 543.0 * T2 - T3) * L8 * (1.0 / 40320.0));

    if (method == 161) {
        x = falseEasting - e0;
        y = falseNorthing - n0;
    } else {
        x = falseEasting + e0;
        y = falseNorthing + n0;
    }
}

void CProjectionTransverseMercator::Inverse()
{
    const bool south = method == 161;
    const double arc = south ? m_arc0 - (y - falseNorthing) / k0 : m_arc0 + (y - falseNorthing) / k0;

    // Footpoint latitude: Newton steps on the meridian arc, a fixed number of them. Each step
    // divides by rho(phi) = a (1 - e2) / w^1.5 with w = 1 - e2 sin^2 phi; sin^2 phi comes from
    // cos 2phi, so the arc and rho share one sine/cosine pair. That pair is carried from step to
    // step by the angle sum; the steps after the first estimate are small (well under 0.01 rad on
    // the ellipsoids in use), and for them a short series gives sin and cos of the step to full
    // precision. A larger step takes the library functions.
    double fp = arc / m_rho0;
    double sin2 = std::sin(2.0 * fp), cos2 = std::cos(2.0 * fp);
    for (int i = 0; i < 6; ++i) {
        const double w = 1.0 - e2 * 0.5 * (1.0 - cos2);
        const double previous = fp;
        fp += (arc - Arc(fp, sin2, cos2)) * (w * std::sqrt(w)) * m_invA1e2;
        // A step that leaves the footpoint unchanged leaves the sine/cosine pair unchanged too, so
        // every further step would repeat it exactly: the result is that of all six steps.
        if (fp == previous)
            break;
        const double u = 2.0 * (fp - previous);
        const double u2 = u * u;
        double su, cu;
        if (std::fabs(u) <= 1e-4) {
            // Remainders below u^5/5! and u^6/6!: under 1e-22.
            su = u * (1.0 - u2 * (1.0 / 6.0));
            cu = 1.0 - u2 * 0.5 * (1.0 - u2 * (1.0 / 12.0));
        } else if (std::fabs(u) <= 0.02) {
            // Remainders below u^9/9! and u^10/10!: under 1e-20.
            su = u * (1.0 - u2 * (1.0 / 6.0) * (1.0 - u2 * (1.0 / 20.0) * (1.0 - u2 * (1.0 / 42.0))));
            cu = 1.0 - u2 * 0.5 *
                           (1.0 - u2 * (1.0 / 12.0) * (1.0 - u2 * (1.0 / 30.0) * (1.0 - u2 * (1.0 / 56.0))));
        } else {
            su = std::sin(u);
            cu = std::cos(u);
        }
        const double nextSin2 = sin2 * cu + cos2 * su;
        cos2 = cos2 * cu - sin2 * su;
        sin2 = nextSin2;
    }

    double dx = south ? falseEasting - x : x - falseEasting;
    if (std::fabs(dx) < 1e-4)
        dx = 0.0;

    // tan, 1/cos and cos^2 of the footpoint from the pair of 2 phi by the half-angle formulas,
    // each in the form that keeps its precision (tan = sin 2phi/(1 + cos 2phi) below 45 degrees,
    // (1 - cos 2phi)/sin 2phi above). Outside the latitude range the library functions serve.
    double t, invCos, cosSq, sinSq;
    if (std::fabs(fp) <= std::numbers::pi / 2.0) {
        cosSq = 0.5 * (1.0 + cos2);
        sinSq = 0.5 * (1.0 - cos2);
        if (cos2 >= 0.0) {
            t = sin2 / (1.0 + cos2);
            invCos = 1.0 / std::sqrt(cosSq);
        } else {
            const double r = 1.0 / std::fabs(sin2);
            t = std::copysign((1.0 - cos2) * r, sin2);
            invCos = 2.0 * std::sqrt(sinSq) * r;
        }
    } else {
        const double s = std::sin(fp), c = std::cos(fp);
        invCos = 1.0 / c;
        t = s * invCos;
        cosSq = c * c;
        sinSq = s * s;
    }
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double h2 = m_ep2 * cosSq, h4 = h2 * h2, h6 = h4 * h2, h8 = h4 * h4;
    const double w = 1.0 - e2 * sinSq;
    // With X = x / (nu' k0) every term of the series is a power of X: the latitude terms
    // x^2m / (rho' nu'^(2m-1) k0^2m) are X^2m nu'/rho', the longitude terms x^k / (nu'^k k0^k) are X^k.
    const double X = dx * (std::sqrt(w) * m_invAk0);
    const double nuOverRho = w * m_inv1e2;
    const double X2 = X * X, X3 = X2 * X, X4 = X2 * X2, X5 = X4 * X, X6 = X4 * X2, X7 = X6 * X,
                 X8 = X4 * X4;

    latitude = fp - t * nuOverRho *
                        (X2 * 0.5 -
                         (5.0 + 3.0 * t2 + h2 - 4.0 * h4 - 9.0 * t2 * h2) * X4 * (1.0 / 24.0) +
                         (61.0 + 90.0 * t2 + 46.0 * h2 + 45.0 * t4 - 252.0 * t2 * h2 - 3.0 * h4 + 100.0 * h6 -
                          66.0 * t2 * h4 - 90.0 * t4 * h2 + 88.0 * h8 + 225.0 * t4 * h4 + 84.0 * t2 * h6 -
                          192.0 * t2 * h8) *
                             X6 * (1.0 / 720.0) -
                         (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6) * X8 * (1.0 / 40320.0));
    longitude = centralMeridian +
                (X - (1.0 + 2.0 * t2 + h2) * X3 * (1.0 / 6.0) +
                 (5.0 + 6.0 * h2 + 28.0 * t2 - 3.0 * h4 + 8.0 * t2 * h2 + 24.0 * t4 - 4.0 * h6 +
                  4.0 * t2 * h4 + 24.0 * t2 * h6) * X5 * (1.0 / 120.0) -
                 (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) * X7 * (1.0 / 5040.0)) *
                    invCos;
}
