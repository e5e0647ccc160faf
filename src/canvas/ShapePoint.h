/*
 * Wraps a single vertex, held by value in the object, behind the drawing, hit, bounds and
 * transform calls of CShape.
 */
#pragma once
// A single point, drawn as a black 5 × 5 pixel square.
#include "canvas/Shape.h"

class CShapePoint : public CShape {
public:
    // m_type belongs to the base class, so it is set in the body; a member initialiser list cannot
    // name it.
    CShapePoint() { m_type = TypePoint; }
    CShapePoint(double x, double y, double z) : m_point(x, y, z) { m_type = TypePoint; }

    CShape* Clone() const override;
    void Draw(CViewPort* viewPort) override;
    bool HitTest(CViewPort* viewPort, const double& x, const double& y) override;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    void CollectVertices(std::vector<CShapeVertex*>& vertices) override;
    void Offset(const double& dx, const double& dy, const double& dz) override;
    void Scale(const double& sx, const double& sy, const double& sz) override;
    void Rotate(const double& angle) override;
    bool IsVisible(CViewPort* viewPort) override;

    // Hands out the stored vertex itself: writing through it moves the point, and the reference
    // dies with the shape.
    CShapeVertex& GetPoint() { return m_point; }
    const CShapeVertex& GetPoint() const { return m_point; }

private:
    CShapeVertex m_point;
};
