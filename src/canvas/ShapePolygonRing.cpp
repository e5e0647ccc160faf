/*
 * Implements a closed ring on top of the vertex list and helpers of CShape, to which bounds, edits
 * and transforms are passed on. What the ring adds is its closing edge and its inner area:
 * DistanceTo and IsVisible both build on IsPointInside, which runs the crossing test of
 * IsInsideCorners over the stored vertices.
 */
#include "canvas/ShapePolygonRing.h"

#include <algorithm>

#include "foundation/HelperGeometry.h"
#include "canvas/ViewPort.h"

CShape* CShapePolygonRing::Clone() const
{
    auto* copy = new CShapePolygonRing();
    CopyBaseTo(copy);
    CloneVerticesTo(copy);
    return copy;
}

void CShapePolygonRing::GetBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    BoundsOfVertices(minX, minY, maxX, maxY);
}

double CShapePolygonRing::DistanceTo(const double& px, const double& py)
{
    // The ring counts as a filled area, so inside and on the outline the distance is 0; an empty
    // ring also gives 0.
    if (m_vertices.empty() || IsPointInside(px, py))
        return 0.0;
    double best = 1e24;
    const size_t n = m_vertices.size();
    // The closing edge first, then the edges in order; each edge gives the distance where its
    // foot is within it or beyond its end (the previous edge covers its start).
    for (size_t k = 0; k < n; ++k) {
        const CShapeVertex* a = k == 0 ? m_vertices[n - 1] : m_vertices[k - 1];
        const CShapeVertex* b = m_vertices[k];
        if (!a || !b)
            continue;
        double d = 0.0;
        // A false result leaves d without meaning for this edge, so it is not compared. If no edge
        // gives a distance, 1e24 is returned.
        if (PointToSegmentDistance(a->x, a->y, b->x, b->y, px, py, d))
            best = std::min(best, d);
    }
    return best;
}

void CShapePolygonRing::RemoveVertex(CShapeVertex* vertex)
{
    RemoveFromVertices(vertex);
}

void CShapePolygonRing::CollectVertices(std::vector<CShapeVertex*>& vertices)
{
    CollectFromVertices(vertices);
}

void CShapePolygonRing::Offset(const double& dx, const double& dy, const double& dz)
{
    OffsetVertices(dx, dy, dz);
}

void CShapePolygonRing::Scale(const double& sx, const double& sy, const double& sz)
{
    ScaleVertices(sx, sy, sz);
}

void CShapePolygonRing::Rotate(const double& angle)
{
    RotateVertices(angle);
}

bool CShapePolygonRing::IsVisible(CViewPort* viewPort)
{
    if (!viewPort)
        return false;
    // With a view from (0,0) to (10,10), the ring (-100,-100), (100,-100), (0,100) has no vertex
    // in view but holds the corner (0,0), so the second test finds it.
    if (AnyVertexVisible(viewPort))
        return true;
    // A ring larger than the view shows when it holds a corner of the view.
    const double corners[4][2] = {{viewPort->GetMinX(), viewPort->GetMinY()},
                                  {viewPort->GetMaxX(), viewPort->GetMinY()},
                                  {viewPort->GetMaxX(), viewPort->GetMaxY()},
                                  {viewPort->GetMinX(), viewPort->GetMaxY()}};
    for (const auto& c : corners) {
        if (IsPointInside(c[0], c[1]))
            return true;
    }
    return false;
}

void CShapePolygonRing::AddPoint(double x, double y, double z)
{
    m_vertices.push_back(new CShapeVertex(x, y, z));
}

bool CShapePolygonRing::IsPointInside(double x, double y) const
{
    // The vertex pointers are read in place, without a copy; the test itself skips null entries.
    return IsInsideCorners(m_vertices.data(), m_vertices.size(), x, y);
}
