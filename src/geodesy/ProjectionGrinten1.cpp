/*
 * Projects a sphere of radius a to the plane and back with closed formulas. Forward and Inverse
 * both stop when their domain check refuses, work on the northern half and put the sign back at
 * the end. The equator and the central meridian get their own branches, because the general
 * formulas divide by zero there.
 */
#include "geodesy/ProjectionGrinten1.h"

void CProjectionGrinten1::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionGrinten1::Forward()
{
    if (!ForwardDomain())
        return;
    const double phi = latitude, dl = DeltaLambda();
    if (std::fabs(phi) <= 1e-10) {
        x = falseEasting + a * dl;
        y = falseNorthing;
        return;
    }
    const double p = std::min(std::fabs(2.0 * phi / kPi), 1.0);
    // Here pi / dl or G (0/0 at p = 1) has no value. A pole gives tan(45 degrees) = 1, so it lies
    // pi * a from the equator.
    if (std::fabs(dl) <= 1e-10 || std::fabs(p - 1.0) < 1e-10) {
        const double n = kPi * a * std::tan(std::asin(p) / 2.0);
        x = falseEasting;
        y = falseNorthing + (phi < 0.0 ? -n : n);
        return;
    }
    const double A = 0.5 * std::fabs(kPi / dl - dl / kPi);
    const double A2 = A * A;
    const double sinT = p, cosT = std::sqrt(1.0 - p * p);
    const double G = cosT / (sinT + cosT - 1.0);
    const double P = G * (2.0 / p - 1.0);
    const double Q = P * P;
    const double gq = G - Q;
    // Rounding can leave the roots slightly negative on the outline: taken as zero there.
    double X = kPi * (A * gq + SqrtGuarded(A2 * gq * gq - (Q + A2) * (G * G - Q))) / (Q + A2);
    if (dl < 0.0)
        X = -X;
    const double ax = std::fabs(X / kPi);
    const double Y = kPi * SqrtGuarded(1.0 - ax * (ax + 2.0 * A));
    x = falseEasting + a * X;
    y = falseNorthing + a * (phi < 0.0 ? -Y : Y);
}

void CProjectionGrinten1::Inverse()
{
    if (!InverseDomain())
        return;
    constexpr double pi2 = kPi * kPi;
    const double u = (x - falseEasting) / a, v = (y - falseNorthing) / a;
    const double u2 = u * u;
    if (std::fabs(v) < 1e-10) {
        latitude = 0.0;
        longitude = std::fabs(u) <= 1e-10
                        ? centralMeridian
                        : centralMeridian + (u2 - pi2 + std::sqrt(u2 * u2 + 2.0 * pi2 * (u2 + pi2 / 2.0))) / (2.0 * u);
        FinishInverse();
        return;
    }
    const double ay = std::fabs(v), v2 = v * v;
    const double r = u2 + v2;
    const double c1 = -kPi * ay * (r + pi2);
    const double c3 = r * r + 2.0 * kPi * (ay * r + kPi * (v2 + kPi * (ay + kPi / 2.0)));
    const double c2 = (c1 + pi2 * (r - 3.0 * v2)) / c3;
    const double c0 = kPi * ay;
    const double a1 = c1 / c3 - c2 * c2 / 3.0;
    const double m = 2.0 * std::sqrt(-a1 / 3.0);
    const double d = 3.0 * ((2.0 / 27.0) * c2 * c2 * c2 + (c0 * c0 - c2 * c1 / 3.0) / c3) / (a1 * m);
    // Negated so that a NaN also ends here. The tolerance matters at a pole, where d is exactly -1
    // and rounding may carry it past.
    if (!(std::fabs(d) - 1e-10 <= 1.0)) {
        latitude = 0.0;
        longitude = centralMeridian;
        return;
    }
    const double t = d > 1.0 ? 0.0 : (d < -1.0 ? kPi : std::acos(d));
    // With t between 0 and pi the cosine stays within -0.5 and 0.5, which picks the middle of the
    // three roots. At a pole t = pi, m = 2/3 and c2 = -1/2 give phi = pi/2.
    const double phi = kPi * (m * std::cos(t / 3.0 + 4.0 * kPi / 3.0) - c2 / 3.0);
    latitude = v < 0.0 ? -phi : phi;
    if (std::fabs(u) <= 1e-10) {
        longitude = centralMeridian;
    } else {
        const double w = r * r + 2.0 * pi2 * (u2 - v2 + pi2 / 2.0);
        longitude = centralMeridian + (r - pi2 + (w > 0.0 ? std::sqrt(w) : 0.0)) / (2.0 * u);
    }
    FinishInverse();
}
