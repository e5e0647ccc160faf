#pragma once
// A set of points, each drawn as a red 5 × 5 pixel square with a black frame.
#include "canvas/Shape.h"

class CShapeMultiPoint : public CShape {
public:
    CShapeMultiPoint() { m_type = TypeMultiPoint; }

    CShape* Clone() const override;
    void Draw(CViewPort* viewPort) override;
    bool HitTest(CViewPort* viewPort, const double& x, const double& y) override;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    void RemoveVertex(CShapeVertex* vertex) override;
    void CollectVertices(std::vector<CShapeVertex*>& vertices) override;
    void Offset(const double& dx, const double& dy, const double& dz) override;
    void Scale(const double& sx, const double& sy, const double& sz) override;
};
