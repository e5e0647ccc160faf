#include "processing/Delaunay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "processing/GeometricPredicates.h"

namespace {

constexpr double kSamePointTolerance = 2.220446049250313e-16;

inline int32_t NextEntry(int32_t e)
{
    return 3 * (e / 3) + (e + 1) % 3;
}

inline int32_t PrevEntry(int32_t e)
{
    return 3 * (e / 3) + (e + 2) % 3;
}

// True when r lies left of the line p -> q (p, q, r counter-clockwise, y up). The hull runs
// clockwise, so a point outside it sees an edge when it lies left of it. Exact: a point on the
// line of an edge does not see it.
inline bool Orient(double px, double py, double qx, double qy, double rx, double ry)
{
    return OrientationSign(px, py, qx, qy, rx, ry) > 0;
}

// Squared circumradius of a, b, c; the largest double for a degenerate triple (two points the same
// or all three exactly on one line).
double CircumradiusSquared(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double dx = bx - ax, dy = by - ay;
    const double ex = cx - ax, ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double area2 = dx * ey - dy * ex;
    if (bl == 0.0 || cl == 0.0 || area2 == 0.0 || OrientationSign(ax, ay, bx, by, cx, cy) == 0)
        return DBL_MAX;
    const double d = 0.5 / area2;
    const double x = (ey * bl - dy * cl) * d;
    const double y = (dx * cl - ex * bl) * d;
    return x * x + y * y;
}

// True when p lies strictly inside the circle through a, b, c, which run clockwise as all triangles
// do (the determinant taken about p is then negative). Exact: a point on the circle is not inside.
inline bool InCircle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
{
    return InCircleSign(ax, ay, bx, by, cx, cy, px, py) < 0;
}

} // namespace

CDelaunay::CDelaunay() = default;
CDelaunay::~CDelaunay() = default;

bool CDelaunay::Triangulate(const std::set<CShapeVertex>& points, std::vector<CTrTriangle>& triangles)
{
    try {
        vertexCoords.clear();
        triVertices.clear();
        vertexCoords.reserve(points.size() * 3);
        for (const CShapeVertex& v : points) {
            vertexCoords.push_back(v.x);
            vertexCoords.push_back(v.y);
            vertexCoords.push_back(v.z);
        }
        if (!Sweep())
            return true;
        // The corners are read in sweep order, where the points of neighbouring triangles lie
        // close together.
        const auto corner = [this](int32_t k) {
            const std::size_t at = 3 * static_cast<std::size_t>(k);
            return CShapeVertex(m_xyz[at], m_xyz[at + 1], m_xyz[at + 2]);
        };
        triangles.reserve(triangles.size() + triVertices.size() / 3);
        for (std::size_t t = 0; t + 2 < triVertices.size(); t += 3)
            triangles.emplace_back(corner(triVertices[t]), corner(triVertices[t + 1]), corner(triVertices[t + 2]));
        RestoreInputNumbers();
        return true;
    } catch (const std::exception& e) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "{Triangulate] Exception occured: %s.", e.what());
        return false;
    }
}

int32_t CDelaunay::HashKey(double x, double y) const
{
    const double dx = x - m_centreX;
    const double dy = y - m_centreY;
    const double p = dx / (std::fabs(dx) + std::fabs(dy));
    const double a = dy > 0.0 ? 3.0 - p : 1.0 + p;
    const double k = std::floor(a / 4.0 * m_hashSize);
    // A point on the centre itself has no angle: bucket 0.
    if (!(k >= 0.0))
        return 0;
    const int64_t key = std::llround(k);
    return static_cast<int32_t>(key >= m_hashSize ? key % m_hashSize : key);
}

bool CDelaunay::Run()
{
    if (!Sweep())
        return false;
    RestoreInputNumbers();
    return true;
}

bool CDelaunay::Sweep()
{
    const std::size_t count = vertexCoords.size() / 3;
    if (count == 0)
        return false;
    const int32_t n = static_cast<int32_t>(count);

    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    for (int32_t i = 0; i < n; ++i) {
        minX = std::min(minX, X(i));
        minY = std::min(minY, Y(i));
        maxX = std::max(maxX, X(i));
        maxY = std::max(maxY, Y(i));
    }
    const double midX = (minX + maxX) / 2.0;
    const double midY = (minY + maxY) / 2.0;

    // Seed: the point nearest the centre of the box, its nearest distinct neighbour, and the
    // third point making the smallest circumcircle with them.
    int32_t i0 = 0, i1 = kNone, i2 = kNone;
    double best = DBL_MAX;
    for (int32_t i = 0; i < n; ++i) {
        const double dx = X(i) - midX, dy = Y(i) - midY;
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            i0 = i;
        }
    }
    best = DBL_MAX;
    for (int32_t i = 0; i < n; ++i) {
        const double dx = X(i) - X(i0), dy = Y(i) - Y(i0);
        const double d = dx * dx + dy * dy;
        if (d > 0.0 && d < best) {
            best = d;
            i1 = i;
        }
    }
    double minRadius = DBL_MAX;
    if (i1 != kNone) {
        for (int32_t i = 0; i < n; ++i) {
            if (i == i0 || i == i1)
                continue;
            const double r = CircumradiusSquared(X(i0), Y(i0), X(i1), Y(i1), X(i), Y(i));
            if (r < minRadius) {
                minRadius = r;
                i2 = i;
            }
        }
    }
    if (i2 == kNone || !(minRadius < DBL_MAX))
        throw std::runtime_error("not triangulation");
    if (Orient(X(i0), Y(i0), X(i1), Y(i1), X(i2), Y(i2)))
        std::swap(i1, i2);

    {
        const double dx = X(i1) - X(i0), dy = Y(i1) - Y(i0);
        const double ex = X(i2) - X(i0), ey = Y(i2) - Y(i0);
        const double bl = dx * dx + dy * dy;
        const double cl = ex * ex + ey * ey;
        const double d = dx * ey - dy * ex;
        m_centreX = X(i0) + (ey * bl - dy * cl) / (2.0 * d);
        m_centreY = Y(i0) + (dx * cl - ex * bl) / (2.0 * d);
    }

    // Points by distance from the seed circle's centre (then x, then y). The sweep works on its
    // own copy of x and y in that order, numbered by sweep position, so that the points it takes
    // one after the other lie side by side in memory; the triangles get the input's numbers back
    // at the end.
    struct SweepPoint {
        double d, x, y, z;
        int32_t index;
    };
    std::vector<SweepPoint> sweep(count);
    for (int32_t i = 0; i < n; ++i) {
        const double dx = X(i) - m_centreX, dy = Y(i) - m_centreY;
        sweep[static_cast<std::size_t>(i)] = {dx * dx + dy * dy, X(i), Y(i), vertexCoords[3 * static_cast<std::size_t>(i) + 2], i};
    }
    std::sort(sweep.begin(), sweep.end(), [](const SweepPoint& a, const SweepPoint& b) {
        if (a.d != b.d)
            return a.d < b.d;
        if (a.x != b.x)
            return a.x < b.x;
        return a.y < b.y;
    });
    m_order.resize(count);
    m_xyz.resize(3 * count);
    int32_t s0 = 0, s1 = 0, s2 = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t index = sweep[k].index;
        m_order[k] = index;
        m_xyz[3 * k] = sweep[k].x;
        m_xyz[3 * k + 1] = sweep[k].y;
        m_xyz[3 * k + 2] = sweep[k].z;
        if (index == i0)
            s0 = static_cast<int32_t>(k);
        else if (index == i1)
            s1 = static_cast<int32_t>(k);
        else if (index == i2)
            s2 = static_cast<int32_t>(k);
    }
    std::vector<SweepPoint>().swap(sweep);
    i0 = s0;
    i1 = s1;
    i2 = s2;

    m_hashSize = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    edgeHash.assign(static_cast<std::size_t>(m_hashSize), kNone);
    hullBack.assign(count, 0);
    hullAhead.assign(count, 0);
    hullTriangleOf.assign(count, 0);

    hullAhead[i0] = i1;
    hullAhead[i1] = i2;
    hullAhead[i2] = i0;
    hullBack[i2] = i1;
    hullBack[i0] = i2;
    hullBack[i1] = i0;
    hullTriangleOf[i0] = 0;
    hullTriangleOf[i1] = 1;
    hullTriangleOf[i2] = 2;
    m_hullStartPoint = i0;
    edgeHash[HashKey(PX(i0), PY(i0))] = i0;
    edgeHash[HashKey(PX(i1), PY(i1))] = i1;
    edgeHash[HashKey(PX(i2), PY(i2))] = i2;

    const std::size_t entries = count > 2 ? 6 * count - 15 : 3;
    triVertices.clear();
    triNeighbours.clear();
    triVertices.reserve(entries);
    triNeighbours.reserve(entries);
    AddTriangle(i0, i1, i2, kNone, kNone, kNone);

    double xp = 0.0, yp = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t i = static_cast<int32_t>(k);
        const double x = PX(i), y = PY(i);
        if (k > 0 && std::fabs(x - xp) <= kSamePointTolerance && std::fabs(y - yp) <= kSamePointTolerance)
            continue;
        xp = x;
        yp = y;
        const auto near = [&](int32_t s) {
            return std::fabs(x - PX(s)) <= kSamePointTolerance && std::fabs(y - PY(s)) <= kSamePointTolerance;
        };
        if (near(i0) || near(i1) || near(i2))
            continue;

        // A hull edge the point sees, found through the angle buckets.
        int32_t start = kNone;
        const int32_t key = HashKey(x, y);
        for (int32_t j = 0; j < m_hashSize; ++j) {
            const int32_t s = edgeHash[(key + j) % m_hashSize];
            if (s != kNone && s != hullAhead[s]) {
                start = s;
                break;
            }
        }
        if (start == kNone)
            continue;
        start = hullBack[start];
        int32_t e = start;
        bool visible = true;
        while (!Orient(x, y, PX(e), PY(e), PX(hullAhead[e]), PY(hullAhead[e]))) {
            e = hullAhead[e];
            if (e == start) {
                visible = false;
                break;
            }
        }
        if (!visible)
            continue;

        int32_t t = AddTriangle(e, i, hullAhead[e], kNone, kNone, hullTriangleOf[e]);
        hullTriangleOf[i] = Legalize(t + 2);
        hullTriangleOf[e] = t;

        int32_t next = hullAhead[e];
        for (int32_t q = hullAhead[next]; Orient(x, y, PX(next), PY(next), PX(q), PY(q)); q = hullAhead[next]) {
            t = AddTriangle(next, i, q, hullTriangleOf[i], kNone, hullTriangleOf[next]);
            hullTriangleOf[i] = Legalize(t + 2);
            hullAhead[next] = next;
            next = q;
        }
        if (e == start) {
            for (int32_t q = hullBack[e]; Orient(x, y, PX(q), PY(q), PX(e), PY(e)); q = hullBack[e]) {
                t = AddTriangle(q, i, e, kNone, hullTriangleOf[e], hullTriangleOf[q]);
                Legalize(t + 2);
                hullTriangleOf[q] = t;
                hullAhead[e] = e;
                e = q;
            }
        }

        m_hullStartPoint = e;
        hullBack[i] = e;
        hullBack[next] = i;
        hullAhead[e] = i;
        hullAhead[i] = next;
        edgeHash[HashKey(x, y)] = i;
        edgeHash[HashKey(PX(e), PY(e))] = e;
    }
    return true;
}

void CDelaunay::RestoreInputNumbers()
{
    for (int32_t& v : triVertices)
        v = m_order[static_cast<std::size_t>(v)];
    std::vector<double>().swap(m_xyz);
    std::vector<int32_t>().swap(m_order);
}

int32_t CDelaunay::AddTriangle(int32_t a, int32_t b, int32_t c, int32_t na, int32_t nb, int32_t nc)
{
    const int32_t t = static_cast<int32_t>(triVertices.size());
    triVertices.push_back(a);
    triVertices.push_back(b);
    triVertices.push_back(c);
    Link(t, na);
    Link(t + 1, nb);
    Link(t + 2, nc);
    return t;
}

void CDelaunay::Link(int32_t a, int32_t b)
{
    const auto put = [this](int32_t at, int32_t value) {
        const std::size_t size = triNeighbours.size();
        if (at < 0 || static_cast<std::size_t>(at) > size)
            throw std::runtime_error("Cannot link edge");
        if (static_cast<std::size_t>(at) == size)
            triNeighbours.push_back(value);
        else
            triNeighbours[static_cast<std::size_t>(at)] = value;
    };
    put(a, b);
    if (b != kNone)
        put(b, a);
}

int32_t CDelaunay::Legalize(int32_t a)
{
    std::size_t pending = 0;
    int32_t ar = 0;
    for (;;) {
        const int32_t b = triNeighbours[static_cast<std::size_t>(a)];
        ar = PrevEntry(a);
        bool flipped = false;
        if (b != kNone) {
            const int32_t al = NextEntry(a);
            const int32_t bl = PrevEntry(b);
            const int32_t p0 = triVertices[ar];
            const int32_t pr = triVertices[a];
            const int32_t pl = triVertices[al];
            const int32_t p1 = triVertices[bl];
            if (InCircle(PX(p0), PY(p0), PX(pr), PY(pr), PX(pl), PY(pl), PX(p1), PY(p1))) {
                triVertices[a] = p1;
                triVertices[b] = p0;
                const int32_t hbl = triNeighbours[bl];
                if (hbl == kNone) {
                    // The flipped edge was on the hull: the hull point that starts it now starts
                    // it in triangle a. The walk goes backwards: while a point is being inserted,
                    // the points it takes off the hull lose their forward link at once (it points
                    // to themselves), but the backward links stay as they were until the insertion
                    // ends, so they lead round the whole hull, past the points just taken off, to
                    // the entry wherever it lies.
                    int32_t e = m_hullStartPoint;
                    do {
                        if (hullTriangleOf[e] == bl) {
                            hullTriangleOf[e] = a;
                            break;
                        }
                        e = hullBack[e];
                    } while (e != m_hullStartPoint);
                }
                Link(a, hbl);
                Link(b, triNeighbours[ar]);
                Link(ar, bl);
                const int32_t br = NextEntry(b);
                if (pending < pendingEdges.size())
                    pendingEdges[pending] = br;
                else
                    pendingEdges.push_back(br);
                ++pending;
                flipped = true;
            }
        }
        if (flipped)
            continue;
        if (pending == 0)
            break;
        a = pendingEdges[--pending];
    }
    return ar;
}
