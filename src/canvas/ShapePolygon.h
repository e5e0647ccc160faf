#pragma once
// An area made of rings: the first ring is the outer boundary, later rings are holes (or islands
// in holes). Drawn as a 1-pixel outline of all rings in the style's line colour (black without a
// style), yellow when selected; never filled.
#include <vector>

#include "canvas/Shape.h"
#include "canvas/ShapePolygonRing.h"

class CShapes;

class CShapePolygon : public CShape {
public:
    CShapePolygon() { m_type = TypePolygon; }
    ~CShapePolygon() override;

    CShape* Clone() const override;
    void Draw(CViewPort* viewPort) override;
    bool HitTest(CViewPort* viewPort, const double& x, const double& y) override;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    double DistanceTo(const double& x, const double& y) override;
    void RemoveVertex(CShapeVertex* vertex) override;
    void CollectVertices(std::vector<CShapeVertex*>& vertices) override;
    void Offset(const double& dx, const double& dy, const double& dz) override;
    void Scale(const double& sx, const double& sy, const double& sz) override;
    void Rotate(const double& angle) override;
    bool IsVisible(CViewPort* viewPort) override;

    void AddRing(CShapePolygonRing* ring);
    // Adds the vertex (owned) to ring n; an index at or past the end appends a new ring for it.
    void AddVertexToRing(CShapeVertex* vertex, size_t ringIndex);
    void RemoveAllRings();
    size_t GetRingCount() const { return m_rings.size(); }
    CShapePolygonRing* GetRing(size_t index) const { return index < m_rings.size() ? m_rings[index] : nullptr; }
    CShapePolygonRing* GetFirstRing();
    CShapePolygonRing* GetNextRing();
    // All vertices of all rings.
    size_t GetVertexCount() const;
    void GetCentroid(double& x, double& y) const;
    // Even-odd over the rings: inside the first ring, toggled by every further ring holding it.
    bool IsPointInside(double x, double y) const;
    // Chains polylines or rings whose ends meet exactly into rings; the pieces are copied.
    void BuildFromPolylines(CShapes* pieces);

    static bool EndpointsMatch(const CShape* a, size_t indexA, const CShape* b, size_t indexB, double* tolerance);
    static void AppendVertices(CShape* target, const CShape* source, bool reversed);

private:
    std::vector<CShapePolygonRing*> m_rings;
};
