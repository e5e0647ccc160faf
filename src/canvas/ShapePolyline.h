#pragma once
// An open line through its vertices, in the style's colour and width (black, 1 pixel without one).
#include "canvas/Shape.h"

class CShapePolyline : public CShape {
public:
    CShapePolyline() { m_type = TypePolyline; }

    CShape* Clone() const override;
    void Draw(CViewPort* viewPort) override;
    bool HitTest(CViewPort* viewPort, const double& x, const double& y) override;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    void RemoveVertex(CShapeVertex* vertex) override;
    void CollectVertices(std::vector<CShapeVertex*>& vertices) override;
    void Offset(const double& dx, const double& dy, const double& dz) override;
    void Scale(const double& sx, const double& sy, const double& sz) override;
    void Rotate(const double& angle) override;
    bool IsVisible(CViewPort* viewPort) override;

    void AddPoint(double x, double y, double z);
    // Appends unless null; the polyline owns it.
    void AddVertex(CShapeVertex* vertex);
    CShapeVertex* GetLastVertex() const;
    // Appends a copy of the first vertex (with at least two vertices).
    void Close();
    void AppendVerticesOf(CShape* other);
    void Reverse();
    void GetCenter(double& x, double& y) const;
    bool IsClockwise() const;
};

// A polyline of 61 vertices along a circular arc: vertex k at angle a = start + k·sweep/60 degrees is
// (cx - radius·cos a, cy + radius·sin a). The caller owns the result.
CShapePolyline* CreateArcPolyline(double cx, double cy, double radius, double startAngle, double sweep);
// The full circle: the arc from 0 over 360 degrees; its last vertex repeats the first.
CShapePolyline* CreateCirclePolyline(double cx, double cy, double radius);
