#pragma once
// Boundaries: named polygons of the project in map coordinates, and their list.
#include <QString>
#include <cstdint>
#include <vector>

#include "project/Lifetime.h"
#include "project/ObjectList.h"

class CShapeVertex;
class CShapePolygon;
class CShape;
class CViewPort;
struct CBoundariesSettings;

class CArea {
public:
    CArea() = default;
    CArea(const CArea&) = delete;
    CArea& operator=(const CArea&) = delete;
    virtual ~CArea();

    void AddVertex(double x, double y);
    void AppendVertex(CShapeVertex* vertex);
    // Room for 'more' vertices besides the ones there.
    void ReserveVertices(std::size_t more) { m_vertices.reserve(m_vertices.size() + more); }
    void RemoveVertex(CShapeVertex* vertex);
    void RemoveAllVertices();
    void SelectVertex(const CShapeVertex* vertex);
    int GetVertexCount() const { return static_cast<int>(m_vertices.size()); }
    CShapeVertex* GetVertex(int index) const;
    CShapeVertex* GetFirstVertex();
    CShapeVertex* GetNextVertex();
    CShapeVertex* GetLastVertex() const { return m_vertices.empty() ? nullptr : m_vertices.back(); }
    bool HasVertex(const CShapeVertex* vertex) const;
    void CopyVerticesFromShape(const CShapePolygon* polygon);
    void SetVertices(const CShape* shape);

    CArea* Clone() const;

    // Even-odd crossing test over the closed ring; false for an empty boundary.
    bool IsPointInside(double x, double y) const;
    // Square metres, the coordinates taken in the linear unit with the given EPSG code.
    double GetArea(int32_t unit) const;
    // Map units, closing edge included.
    double GetPerimeter() const;
    bool GetBounds(double& minX, double& minY, double& maxX, double& maxY, bool reset) const;
    // Inserts the vertex in front of the end of the nearest edge closer than 200 map units (the
    // boundary then owns it); false when nothing was inserted and the caller keeps the vertex.
    bool InsertVertexOnNearestEdge(CShapeVertex* vertex);
    bool MeasureFromLastVertex(double x, double y, double& distance, double& angle) const;

    void Draw(CViewPort* viewport, bool onlyDigitising, const CBoundariesSettings* settings);

    QString name;
    QString description;
    bool active = false;
    bool selected = false;
    bool visible = true;
    bool isShoreLine = false;
    bool hasValues = false;
    bool digitising = false;
    CLifetime lifetime;

private:
    uint32_t m_cursor = 0;
    std::vector<CShapeVertex*> m_vertices;
};

class CAreas : public TObjectList<CArea> {
public:
    void Add(CArea* area)
    {
        if (area)
            Append(area);
    }
    bool NameExists(const CArea* area) const { return NameTaken(area, area ? area->name : QString()); }
    void SetSelected(const CArea* area) { SetExclusive(area, &CArea::selected); }
    void SetActive(const CArea* area) { SetExclusive(area, &CArea::active); }
    CArea* GetActive() const;
    CArea* FindByName(const QString& name) const;
    CArea* FindByVertex(const CShapeVertex* vertex) const;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const;
    CAreas* Clone() const;
    // "BOUNDARY%04ld" (1 .. 9999); the first boundary of an empty list becomes active.
    CArea* AddNew();
    // A copy named "<name> - Copy (n)", never active.
    CArea* Duplicate(const CArea* area);
    void Draw(CViewPort* viewport, const CBoundariesSettings* settings);
};

// Fills the polygon with one ring per named boundary ("A;B;C"), shorelines and unknown names
// skipped; the first listed boundary is the outer ring.
void BuildBoundaryPolygon(CAreas* areas, const QString& names, CShapePolygon& polygon);
