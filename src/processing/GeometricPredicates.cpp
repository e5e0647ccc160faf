#include "processing/GeometricPredicates.h"

#include <cstddef>

namespace predicates_detail {

namespace {

// An exact value as a sum of doubles in increasing magnitude, none overlapping the next, zeros
// left out (no component at all for zero). The sign of the sum is the sign of the largest one.
template <std::size_t N>
struct Expansion {
    double c[N];
    std::size_t n = 0;

    int Sign() const { return n == 0 ? 0 : SignOf(c[n - 1]); }
    void Push(double v)
    {
        if (v != 0.0)
            c[n++] = v;
    }
};

// x + y = a + b exactly, x the rounded sum.
inline void TwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bVirtual = x - a;
    const double aVirtual = x - bVirtual;
    y = (a - aVirtual) + (b - bVirtual);
}

// x + y = a - b exactly, x the rounded difference.
inline void TwoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    const double bVirtual = a - x;
    const double aVirtual = x + bVirtual;
    y = (a - aVirtual) + (bVirtual - b);
}

// x + y = a * b exactly, x the rounded product. Without a fused multiply-add in hardware, the
// factors are split into halves of 26 bits whose products are exact.
inline void TwoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
#ifdef FP_FAST_FMA
    y = std::fma(a, b, -x);
#else
    constexpr double kSplitter = 134217729.0; // 2^27 + 1
    const auto split = [](double v, double& hi, double& lo) {
        const double c = kSplitter * v;
        const double big = c - v;
        hi = c - big;
        lo = v - hi;
    };
    double aHi, aLo, bHi, bLo;
    split(a, aHi, aLo);
    split(b, bHi, bLo);
    const double err1 = x - aHi * bHi;
    const double err2 = err1 - aLo * bHi;
    const double err3 = err2 - aHi * bLo;
    y = aLo * bLo - err3;
#endif
}

// a - b as an expansion of at most two components.
Expansion<2> Difference(double a, double b)
{
    Expansion<2> e;
    double x, y;
    TwoDiff(a, b, x, y);
    e.Push(y);
    e.Push(x);
    return e;
}

// h = e + f (or e - f when negate), merging the components by magnitude; h holds at least
// en + fn doubles. Returns h's length.
std::size_t SumInto(const double* e, std::size_t en, const double* f, std::size_t fn, bool negate, double* h)
{
    const double fSign = negate ? -1.0 : 1.0;
    std::size_t i = 0, j = 0, k = 0;
    const auto next = [&]() {
        if (j >= fn || (i < en && !(std::fabs(f[j]) <= std::fabs(e[i]))))
            return e[i++];
        return fSign * f[j++];
    };
    if (en + fn == 0)
        return 0;
    double q = next();
    while (i < en || j < fn) {
        double sum, tail;
        TwoSum(q, next(), sum, tail);
        if (tail != 0.0)
            h[k++] = tail;
        q = sum;
    }
    if (q != 0.0)
        h[k++] = q;
    return k;
}

template <std::size_t N, std::size_t M>
Expansion<N + M> Sum(const Expansion<N>& e, const Expansion<M>& f, bool negate = false)
{
    Expansion<N + M> h;
    h.n = SumInto(e.c, e.n, f.c, f.n, negate, h.c);
    return h;
}

// e * b.
template <std::size_t N>
Expansion<2 * N> Scale(const Expansion<N>& e, double b)
{
    Expansion<2 * N> h;
    if (e.n == 0 || b == 0.0)
        return h;
    double q, tail;
    TwoProduct(e.c[0], b, q, tail);
    h.Push(tail);
    for (std::size_t i = 1; i < e.n; ++i) {
        double product, productTail, sum;
        TwoProduct(e.c[i], b, product, productTail);
        TwoSum(q, productTail, sum, tail);
        h.Push(tail);
        TwoSum(product, sum, q, tail);
        h.Push(tail);
    }
    h.Push(q);
    return h;
}

// e * f: the sum of e scaled by each component of f.
template <std::size_t N, std::size_t M>
Expansion<2 * N * M> Product(const Expansion<N>& e, const Expansion<M>& f)
{
    Expansion<2 * N * M> result, work;
    for (std::size_t j = 0; j < f.n; ++j) {
        const Expansion<2 * N> part = Scale(e, f.c[j]);
        work.n = SumInto(result.c, result.n, part.c, part.n, false, work.c);
        for (std::size_t k = 0; k < work.n; ++k)
            result.c[k] = work.c[k];
        result.n = work.n;
    }
    return result;
}

} // namespace

int ExactOrientationSign(double px, double py, double qx, double qy, double rx, double ry)
{
    const auto left = Product(Difference(qx, px), Difference(ry, qy));
    const auto right = Product(Difference(qy, py), Difference(rx, qx));
    return Sum(left, right, true).Sign();
}

int ExactInCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const Expansion<2> adx = Difference(ax, dx), ady = Difference(ay, dy);
    const Expansion<2> bdx = Difference(bx, dx), bdy = Difference(by, dy);
    const Expansion<2> cdx = Difference(cx, dx), cdy = Difference(cy, dy);
    const auto cross = [](const Expansion<2>& ux, const Expansion<2>& uy, const Expansion<2>& vx, const Expansion<2>& vy) {
        return Sum(Product(ux, vy), Product(vx, uy), true);
    };
    const auto lift = [](const Expansion<2>& ux, const Expansion<2>& uy) {
        return Sum(Product(ux, ux), Product(uy, uy));
    };
    const auto aTerm = Product(lift(adx, ady), cross(bdx, bdy, cdx, cdy));
    const auto bTerm = Product(lift(bdx, bdy), cross(cdx, cdy, adx, ady));
    const auto cTerm = Product(lift(cdx, cdy), cross(adx, ady, bdx, bdy));
    return Sum(Sum(aTerm, bTerm), cTerm).Sign();
}

} // namespace predicates_detail
