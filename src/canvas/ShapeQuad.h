#pragma once
// A four-corner footprint (the side-scan mosaic's cells), drawn as a closed 1-pixel outline.
#include "canvas/Shape.h"

class CShapeQuad : public CShape {
public:
    CShapeQuad() { m_type = TypeQuad; }

    CShape* Clone() const override;
    void Draw(CViewPort* viewPort) override;

    // Copies the vertex (all fields) into corner 0 to 3; other indexes are ignored.
    void SetCorner(int index, const CShapeVertex* vertex);
    const CShapeVertex& GetCorner(int index) const { return m_corners[index & 3]; }
    void GetCornerBounds(double& minX, double& minY, double& maxX, double& maxY) const;
    // Inside when the point lies on the same side of all four edges.
    bool IsPointInside(double x, double y) const;

private:
    CShapeVertex m_corners[4];
};
