#include "ProjectionTransverseMercator.h"
#include <cmath>
#include <numbers>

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
    m_arc0 = Arc(latitudeOrigin);
}

double CProjectionTransverseMercator::Arc(double phi) const
{
    return m_A0 * phi - m_A2 * std::sin(2.0 * phi) + m_A4 * std::sin(4.0 * phi) -
           m_A6 * std::sin(6.0 * phi) + m_A8 * std::sin(8.0 * phi);
}

void CProjectionTransverseMercator::Forward()
{
    const double phi = latitude;
    // Longitude difference the short way round: -179 degrees lies 3 degrees east of 178.
    const double L = std::remainder(longitude - centralMeridian, 2.0 * std::numbers::pi);
    const double s = std::sin(phi), c = std::cos(phi);
    const double tn = std::tan(phi);
    const double T = tn * tn, T2 = T * T, T3 = T2 * T;
    const double h2 = m_ep2 * c * c, h4 = h2 * h2, h6 = h4 * h2, h8 = h4 * h4;
    const double nu = Nu(phi);
    const double c2 = c * c, c3 = c2 * c, c5 = c3 * c2, c7 = c5 * c2;
    const double L2 = L * L, L3 = L2 * L, L4 = L2 * L2, L5 = L4 * L, L6 = L4 * L2, L7 = L6 * L,
                 L8 = L4 * L4;

    const double e0 =
        k0 * nu *
        (c * L + c3 * (1.0 - T + h2) * L3 / 6.0 +
         c5 * (5.0 - 18.0 * T + T2 + 14.0 * h2 - 58.0 * T * h2 + 13.0 * h4 + 4.0 * h6 - 64.0 * T * h4 -
               24.0 * T * h6) * L5 / 120.0 +
         c7 * (61.0 - 479.0 * T + 179.0 * T2 - T3) * L7 / 5040.0);
    const double n0 =
        k0 * (Arc(phi) - m_arc0) +
        k0 * nu * s *
            (c * L2 / 2.0 + c3 * (5.0 - T + 9.0 * h2 + 4.0 * h4) * L4 / 24.0 +
             c5 * (61.0 - 58.0 * T + T2 + 270.0 * h2 - 330.0 * T * h2 + 445.0 * h4 + 324.0 * h6 -
                   680.0 * T * h4 + 88.0 * h8 - 600.0 * T * h6 - 192.0 * T * h8) * L6 / 720.0 +
             c7 * (1385.0 - 3111.0 * T + 543.0 * T2 - T3) * L8 / 40320.0);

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

    // Footpoint latitude: Newton steps on the meridian arc, a fixed number of them.
    double fp = arc / Rho(0.0);
    for (int i = 0; i < 6; ++i)
        fp += (arc - Arc(fp)) / Rho(fp);

    double dx = south ? falseEasting - x : x - falseEasting;
    if (std::fabs(dx) < 1e-4)
        dx = 0.0;

    const double t = std::tan(fp), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double c = std::cos(fp);
    const double h2 = m_ep2 * c * c, h4 = h2 * h2, h6 = h4 * h2, h8 = h4 * h4;
    const double nu = Nu(fp), rho = Rho(fp);
    const double nu2 = nu * nu, nu3 = nu2 * nu, nu5 = nu3 * nu2, nu7 = nu5 * nu2;
    const double k2 = k0 * k0, k3 = k2 * k0, k4 = k2 * k2, k5 = k4 * k0, k6 = k4 * k2, k7 = k6 * k0,
                 k8 = k4 * k4;
    const double x2 = dx * dx, x3 = x2 * dx, x4 = x2 * x2, x5 = x4 * dx, x6 = x4 * x2, x7 = x6 * dx,
                 x8 = x4 * x4;

    latitude = fp - t * x2 / (2.0 * rho * nu * k2) +
               t * (5.0 + 3.0 * t2 + h2 - 4.0 * h4 - 9.0 * t2 * h2) * x4 / (24.0 * rho * nu3 * k4) -
               t *
                   (61.0 + 90.0 * t2 + 46.0 * h2 + 45.0 * t4 - 252.0 * t2 * h2 - 3.0 * h4 + 100.0 * h6 -
                    66.0 * t2 * h4 - 90.0 * t4 * h2 + 88.0 * h8 + 225.0 * t4 * h4 + 84.0 * t2 * h6 -
                    192.0 * t2 * h8) *
                   x6 / (720.0 * rho * nu5 * k6) +
               t * (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6) * x8 / (40320.0 * rho * nu7 * k8);
    longitude = centralMeridian +
                (dx / (nu * k0) - (1.0 + 2.0 * t2 + h2) * x3 / (6.0 * nu3 * k3) +
                 (5.0 + 6.0 * h2 + 28.0 * t2 - 3.0 * h4 + 8.0 * t2 * h2 + 24.0 * t4 - 4.0 * h6 +
                  4.0 * t2 * h4 + 24.0 * t2 * h6) * x5 / (120.0 * nu5 * k5) -
                 (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) * x7 / (5040.0 * nu7 * k7)) /
                    c;
}
