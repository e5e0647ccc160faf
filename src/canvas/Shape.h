#pragma once
// Base of every vector object of the map: owns its vertices, an optional style and an optional
// attribute list. Kinds (point, polyline, polygon, ...) derive from it and override the twelve
// virtual operations below, in this order.
#include <cstdint>
#include <vector>

#include "canvas/ShapeAttributes.h"
#include "canvas/ShapeStyle.h"
#include "canvas/ShapeVertex.h"

class CViewPort;

class CShape {
public:
    // Kind codes.
    enum : uint16_t {
        TypeNone = 0,
        TypePoint = 1,
        TypePolyline = 2,
        TypePolygon = 3,
        TypeMultiPoint = 4,
        TypeText = 8,
        TypePolygonRing = 9,
        TypeQuad = 10
    };

    CShape() = default;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;

    // 1. Deletes the vertices, the style, the attributes and whatever the kind owns.
    virtual ~CShape();
    // 2. A heap copy of the same kind; null for a kind that cannot be copied.
    virtual CShape* Clone() const;
    // 3. Draws on the viewport's canvas; nothing without viewport or canvas.
    virtual void Draw(CViewPort* viewPort);
    // 4. Whether the world point hits the shape.
    virtual bool HitTest(CViewPort* viewPort, const double& x, const double& y);
    // 5. Widens the caller's box to cover the shape; never shrinks it.
    virtual void GetBounds(double& minX, double& minY, double& maxX, double& maxY);
    // 6. World distance from the point to an area's outline, 0 inside.
    virtual double DistanceTo(const double& x, const double& y);
    // 7. Removes and deletes the vertex when the shape holds it.
    virtual void RemoveVertex(CShapeVertex* vertex);
    // 8. Appends pointers to all points (still owned by the shape).
    virtual void CollectVertices(std::vector<CShapeVertex*>& vertices);
    // 9 - 11. Transforms of every point; Rotate turns about the world origin, counter-clockwise.
    virtual void Offset(const double& dx, const double& dy, const double& dz);
    virtual void Scale(const double& sx, const double& sy, const double& sz);
    virtual void Rotate(const double& angle);
    // 12. Whether any part may show in the view.
    virtual bool IsVisible(CViewPort* viewPort);

    void Reset();
    void AddVertex(CShapeVertex* vertex);
    uint16_t GetType() const { return m_type; }
    size_t GetVertexCount() const { return m_vertices.size(); }
    CShapeVertex* GetVertex(const unsigned& index) const;
    CShapeVertex* GetFirstVertex();
    CShapeVertex* GetNextVertex();
    CShape* CopyBaseTo(CShape* target) const;
    bool IsTiny(CViewPort* viewPort, const int& maxWidth, const int& maxHeight) const;

    CShapeStyle* GetStyle() const { return m_style; }
    // Takes ownership; replaces (and deletes) the previous style.
    void SetStyle(CShapeStyle* style);
    CShapeAttributes* GetAttributes() const { return m_attributes; }
    void SetAttributes(CShapeAttributes* attributes);
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

    // Hit tolerance: 10 screen pixels in world units.
    static double HitTolerance(const CViewPort* viewPort);

protected:
    void DeleteVertices();
    // The usual work of kinds that keep their points in the vertex list.
    void CloneVerticesTo(CShape* target) const;
    void BoundsOfVertices(double& minX, double& minY, double& maxX, double& maxY) const;
    void RemoveFromVertices(CShapeVertex* vertex);
    void CollectFromVertices(std::vector<CShapeVertex*>& vertices) const;
    void OffsetVertices(double dx, double dy, double dz);
    void ScaleVertices(double sx, double sy, double sz);
    void RotateVertices(double angle);
    bool AnyVertexVisible(const CViewPort* viewPort) const;
    static void RotateVertex(CShapeVertex& vertex, double angle);

    CShapeStyle* m_style = nullptr;
    CShapeAttributes* m_attributes = nullptr;
    int32_t m_id = 0;
    bool m_selected = false;
    uint16_t m_type = TypeNone;
    uint32_t m_cursor = 0;
    std::vector<CShapeVertex*> m_vertices;
};
