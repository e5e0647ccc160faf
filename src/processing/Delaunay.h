#pragma once
// Delaunay triangulation of scattered points by an advancing convex hull: the points are taken in
// order of their distance from a seed triangle, each joined to the hull edges it sees, and every
// new edge is flipped until the empty-circle condition holds again. The work is done on index
// arrays; the result is handed out as CTrTriangle values.
#include <cstdint>
#include <set>
#include <vector>

#include "canvas/ShapeVertex.h"
#include "processing/TrTriangle.h"

class CDelaunay {
public:
    static constexpr int32_t kNone = -1;

    CDelaunay();
    virtual ~CDelaunay();
    CDelaunay(const CDelaunay&) = delete;
    CDelaunay& operator=(const CDelaunay&) = delete;

    // Appends one triangle per Delaunay triangle of the points to the caller's vector (which is not
    // emptied). True on success and for an empty set; false, with a "General" log entry and nothing
    // appended, when the points cannot be triangulated.
    bool Triangulate(const std::set<CShapeVertex>& points, std::vector<CTrTriangle>& triangles);

    // The triangulation over vertexCoords: false without points; throws std::runtime_error
    // ("not triangulation") when no first triangle can be formed.
    bool Run();
    // Appends a triangle of the three point indices, its corners linked to the given entries.
    int32_t AddTriangle(int32_t a, int32_t b, int32_t c, int32_t na, int32_t nb, int32_t nc);
    // Makes the corner entries a and b twins (b may be kNone).
    void Link(int32_t a, int32_t b);
    // Flips edges until the Delaunay condition holds about entry a; the entry then opposite the
    // new point. While Run works, the arrays number the points by their place in the sweep; at its
    // end triVertices is given the input's numbers.
    int32_t Legalize(int32_t a);

    // Working arrays (see the class comment); triVertices holds three point indices per triangle.
    std::vector<double> vertexCoords;
    std::vector<int32_t> triVertices;
    std::vector<int32_t> triNeighbours;
    std::vector<int32_t> hullBack;
    std::vector<int32_t> hullAhead;
    std::vector<int32_t> hullTriangleOf;
    std::vector<int32_t> edgeHash;
    std::vector<int32_t> pendingEdges;

private:
    int32_t HashKey(double x, double y) const;
    double X(int32_t i) const { return vertexCoords[3 * static_cast<std::size_t>(i)]; }
    double Y(int32_t i) const { return vertexCoords[3 * static_cast<std::size_t>(i) + 1]; }
    // A point by its sweep position (while Run works).
    double PX(int32_t k) const { return m_xyz[3 * static_cast<std::size_t>(k)]; }
    double PY(int32_t k) const { return m_xyz[3 * static_cast<std::size_t>(k) + 1]; }
    // Run without its last step: the arrays keep the sweep's numbers.
    bool Sweep();
    // Gives triVertices the input's point numbers and frees the sweep's copy of the points.
    void RestoreInputNumbers();

    double m_centreX = 0.0;
    double m_centreY = 0.0;
    int32_t m_hashSize = 0;
    int32_t m_hullStartPoint = 0;
    std::vector<double> m_xyz;     // x, y, z of the points in sweep order
    std::vector<int32_t> m_order;  // input number of each sweep position
};
