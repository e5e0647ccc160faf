#pragma once
// The two signs a triangulation rests on, right however nearly the points fall on one line or one
// circle. Each is first evaluated in plain floating point together with a bound on that
// evaluation's rounding error; when the value lies beyond the bound its sign is the exact one,
// which is the case for nearly every call. Otherwise the same polynomial is worked out exactly in
// expansion arithmetic (a value held as a sum of non-overlapping doubles, with error-free sums and
// products: Shewchuk's adaptive-precision arithmetic, 1997). The error bounds are the published
// ones for these evaluation orders; they hold for doubles rounded to nearest without overflow or
// underflow.
#include <cmath>

namespace predicates_detail {

// 2^-53: half the distance from 1 to the next double.
constexpr double kEpsilon = 1.0 / 9007199254740992.0;
constexpr double kOrientationBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

int ExactOrientationSign(double px, double py, double qx, double qy, double rx, double ry);
int ExactInCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

inline int SignOf(double v)
{
    return (v > 0.0) - (v < 0.0);
}

} // namespace predicates_detail

// The sign of (qx - px)(ry - qy) - (qy - py)(rx - qx), twice the signed area of the triangle p, q,
// r: +1 when r lies left of the line from p to q (p, q, r counter-clockwise with y up), -1 when it
// lies right of it, 0 when the three points lie exactly on one line.
inline int OrientationSign(double px, double py, double qx, double qy, double rx, double ry)
{
    using namespace predicates_detail;
    const double left = (qx - px) * (ry - qy);
    const double right = (qy - py) * (rx - qx);
    const double det = left - right;
    // Terms of opposite signs (or a zero term) add up without cancellation: the sign is sure.
    double sum;
    if (left > 0.0) {
        if (right <= 0.0)
            return SignOf(det);
        sum = left + right;
    } else if (left < 0.0) {
        if (right >= 0.0)
            return SignOf(det);
        sum = -left - right;
    } else {
        return SignOf(det);
    }
    const double bound = kOrientationBound * sum;
    if (det >= bound || -det >= bound)
        return SignOf(det);
    return ExactOrientationSign(px, py, qx, qy, rx, ry);
}

// The sign of the in-circle determinant of d against the circle through a, b and c, taken about
// d: for a, b, c counter-clockwise +1 when d lies strictly inside the circle and -1 when strictly
// outside; the signs swap when a, b, c run clockwise. 0 when the four points lie exactly on one
// circle (or a, b, c on one line and d with them).
inline int InCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    using namespace predicates_detail;
    const double adx = ax - dx, ady = ay - dy;
    const double bdx = bx - dx, bdy = by - dy;
    const double cdx = cx - dx, cdy = cy - dy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = kInCircleBound * permanent;
    if (det > bound || -det > bound)
        return SignOf(det);
    return ExactInCircleSign(ax, ay, bx, by, cx, cy, dx, dy);
}
