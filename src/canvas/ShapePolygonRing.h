#pragma once
// One closed ring of a polygon: its last vertex joins the first. Drawn by its polygon.
#include <algorithm>

#include "canvas/Shape.h"

class CShapePolygonRing : public CShape {
public:
    CShapePolygonRing() { m_type = TypePolygonRing; }

    CShape* Clone() const override;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    double DistanceTo(const double& x, const double& y) override;
    void RemoveVertex(CShapeVertex* vertex) override;
    void CollectVertices(std::vector<CShapeVertex*>& vertices) override;
    void Offset(const double& dx, const double& dy, const double& dz) override;
    void Scale(const double& sx, const double& sy, const double& sz) override;
    void Rotate(const double& angle) override;
    bool IsVisible(CViewPort* viewPort) override;

    void AddPoint(double x, double y, double z);
    // Crossing count with points on the outline inside; fewer than 3 vertices contain nothing.
    bool IsPointInside(double x, double y) const;

    // The crossing test over any closed list of corners (null entries skipped).
    template <class Corner>
    static bool IsInsideCorners(const Corner* corners, size_t n, double px, double py);
};

template <class Corner>
bool CShapePolygonRing::IsInsideCorners(const Corner* corners, size_t n, double px, double py)
{
    if (n < 3)
        return false;
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const auto* a = corners[i];
        const auto* b = corners[(i + 1) % n];
        if (!a || !b)
            continue;
        const double cross = (b->x - a->x) * (py - a->y) - (px - a->x) * (b->y - a->y);
        if (cross == 0.0 && std::min(a->x, b->x) <= px && px <= std::max(a->x, b->x) && std::min(a->y, b->y) <= py &&
            py <= std::max(a->y, b->y))
            return true; // on the outline
        if ((a->y >= py) != (b->y >= py)) {
            const double dy = b->y - a->y;
            if ((dy >= 0.0 && cross >= 0.0) || (dy < 0.0 && cross <= 0.0))
                inside = !inside;
        }
    }
    return inside;
}
