/*
 * Keeps boundaries as ordered lists of vertices, measures and edits them, and draws them through a
 * viewport. Area, perimeter and the inside test treat the vertices as a closed ring: the last one
 * joins the first without being stored twice. An area owns the vertices in its list and deletes
 * them, so copying an area or filling a polygon makes new vertices instead of sharing pointers.
 * The list level finds areas by name, vertex or active flag, gives new areas unused names, and
 * passes drawing down to them. BuildBoundaryPolygon turns a list of names into polygon rings by
 * walking the areas with their built-in cursor.
 */
#include "project/Areas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/DisplaySettings.h"
#include "foundation/HelperGeometry.h"
#include "geodesy/Projections.h"
#include "canvas/Canvas.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"

CArea::~CArea()
{
    RemoveAllVertices();
}

// The z of -9999.0 also keeps a vertex placed at x 0, y 0 from being skipped by GetBounds, which
// passes over vertices whose three coordinates are all zero.
void CArea::AddVertex(double x, double y)
{
    m_vertices.push_back(new CShapeVertex(x, y, -9999.0));
}

// Takes ownership of the vertex. Null is ignored, so the loops over the list can use its pointers
// unchecked.
void CArea::AppendVertex(CShapeVertex* vertex)
{
    if (vertex)
        m_vertices.push_back(vertex);
}

// The vertex is deleted even when it is not in this list, so the caller's pointer is dead after
// the call either way.
void CArea::RemoveVertex(CShapeVertex* vertex)
{
    auto it = std::find(m_vertices.begin(), m_vertices.end(), vertex);
    if (it != m_vertices.end())
        m_vertices.erase(it);
    delete vertex;
}

void CArea::RemoveAllVertices()
{
    for (CShapeVertex* v : m_vertices)
        delete v;
    m_vertices.clear();
    m_cursor = 0;
}

// Flags this vertex and clears the flag of the others; null clears them all. Draw marks flagged
// vertices with a yellow circle.
void CArea::SelectVertex(const CShapeVertex* vertex)
{
    for (CShapeVertex* v : m_vertices)
        v->flag = (v == vertex) ? 1 : 0;
}

CShapeVertex* CArea::GetVertex(int index) const
{
    return index >= 0 && index < GetVertexCount() ? m_vertices[static_cast<size_t>(index)] : nullptr;
}

// Starts a walk that GetNextVertex continues. The cursor already points at the second vertex
// (index 1), so with one vertex the next call returns null. There is one cursor per area, so two
// walks over the same area at once disturb each other.
CShapeVertex* CArea::GetFirstVertex()
{
    m_cursor = 1;
    return m_vertices.empty() ? nullptr : m_vertices.front();
}

CShapeVertex* CArea::GetNextVertex()
{
    return m_cursor < m_vertices.size() ? m_vertices[m_cursor++] : nullptr;
}

bool CArea::HasVertex(const CShapeVertex* vertex) const
{
    return vertex && std::find(m_vertices.begin(), m_vertices.end(), vertex) != m_vertices.end();
}

// Takes the first ring only. A null polygon or one without rings leaves the present vertices in
// place, whereas SetVertices empties the boundary even for a null shape.
void CArea::CopyVerticesFromShape(const CShapePolygon* polygon)
{
    if (!polygon || polygon->GetRingCount() == 0)
        return;
    RemoveAllVertices();
    const CShapePolygonRing* ring = polygon->GetRing(0);
    for (size_t i = 0; i < ring->GetVertexCount(); ++i) {
        const CShapeVertex* v = ring->GetVertex(static_cast<unsigned>(i));
        if (v)
            m_vertices.push_back(new CShapeVertex(v->x, v->y, v->z));
    }
}

void CArea::SetVertices(const CShape* shape)
{
    RemoveAllVertices();
    if (!shape)
        return;
    for (size_t i = 0; i < shape->GetVertexCount(); ++i)
        if (const CShapeVertex* v = shape->GetVertex(static_cast<unsigned>(i)))
            m_vertices.push_back(v->Clone());
}

// The digitising state is not copied, so the clone starts with it off, and its cursor starts
// afresh.
CArea* CArea::Clone() const
{
    auto* a = new CArea;
    a->name = name;
    a->description = description;
    a->active = active;
    a->selected = selected;
    a->visible = visible;
    a->isShoreLine = isShoreLine;
    a->hasValues = hasValues;
    for (const CShapeVertex* v : m_vertices)
        a->m_vertices.push_back(v->Clone());
    return a;
}

bool CArea::IsPointInside(double x, double y) const
{
    bool inside = false;
    const size_t n = m_vertices.size();
    if (n == 0)
        return false;
    const CShapeVertex* q = m_vertices[n - 1];
    for (size_t i = 0; i < n; ++i) {
        const CShapeVertex* r = m_vertices[i];
        // Each edge includes its lower end and excludes its upper one, so a ray through a shared
        // vertex is not counted twice, and a horizontal edge never reaches the division. For the
        // square (0,0) (10,0) (10,10) (0,10) and the point (5,5), only the edge at x = 10 lies to
        // the right: one crossing, so inside.
        if (((y >= q->y && y < r->y) || (y >= r->y && y < q->y)) &&
            x < (r->x - q->x) * (y - q->y) / (r->y - q->y) + q->x)
            inside = !inside;
        q = r;
    }
    return inside;
}

double CArea::GetArea(int32_t unit) const
{
    const size_t n = m_vertices.size();
    if (n == 0)
        return 0.0;
    std::vector<CShapeVertex> steps;
    steps.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const CShapeVertex* prev = m_vertices[(i + n - 1) % n];
        const CShapeVertex* cur = m_vertices[i];
        // Differences are converted, not coordinates, so the size of the map coordinates does not
        // enter the area. The first step runs over the closing edge, which makes the steps add up
        // to zero.
        steps.emplace_back(UnitsToMetres(unit, prev->x - cur->x), UnitsToMetres(unit, prev->y - cur->y), 0.0);
    }
    return PolygonAreaFromDeltas(steps);
}

// Starts with the closing edge, from last vertex to first. Two vertices 5 apart therefore give 10,
// and a single vertex gives 0.
double CArea::GetPerimeter() const
{
    const size_t n = m_vertices.size();
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CShapeVertex* a = m_vertices[(i + n - 1) % n];
        const CShapeVertex* b = m_vertices[i];
        sum += std::hypot(b->x - a->x, b->y - a->y);
    }
    return sum;
}

// With reset the box is computed afresh; without it the box passed in is only widened, so one box
// can gather several areas. When no vertex counts, the caller's values come back unchanged and the
// result is false.
bool CArea::GetBounds(double& minX, double& minY, double& maxX, double& maxY, bool reset) const
{
    const double keep[4] = {minX, minY, maxX, maxY};
    if (reset) {
        minX = minY = DBL_MAX;
        maxX = maxY = -DBL_MAX;
    }
    bool any = false;
    for (const CShapeVertex* v : m_vertices) {
        if (v->x == 0.0 && v->y == 0.0 && v->z == 0.0)
            continue;
        minX = std::min(minX, v->x);
        maxX = std::max(maxX, v->x);
        minY = std::min(minY, v->y);
        maxY = std::max(maxY, v->y);
        any = true;
    }
    if (!any) {
        minX = keep[0];
        minY = keep[1];
        maxX = keep[2];
        maxY = keep[3];
    }
    return any;
}

bool CArea::InsertVertexOnNearestEdge(CShapeVertex* vertex)
{
    const size_t n = m_vertices.size();
    if (!vertex || n == 0)
        return false;
    double best = 200.0;
    // The value n stands for "no edge found". Edge 0 is the closing edge, so a hit there inserts
    // in front of index 0, which on the ring is still between last and first.
    size_t at = n; // index of the end vertex of the best edge
    for (size_t i = 0; i < n; ++i) {
        const CShapeVertex* q = m_vertices[(i + n - 1) % n];
        const CShapeVertex* s = m_vertices[i];
        double d = 0.0;
        if (PointToSegmentDistance(q->x, q->y, s->x, s->y, vertex->x, vertex->y, d) && d > 0.0 && d < best) {
            best = d;
            at = i;
        }
    }
    if (at == n)
        return false;
    m_vertices.insert(m_vertices.begin() + static_cast<long>(at), vertex);
    return true;
}

bool CArea::MeasureFromLastVertex(double x, double y, double& distance, double& angle) const
{
    const size_t n = m_vertices.size();
    if (n < 2)
        return false;
    const CShapeVertex* p = m_vertices[n - 2];
    const CShapeVertex* q = m_vertices[n - 1];
    distance = PlanarDistance(q->x, q->y, x, y);
    // With x as the first argument, atan2 gives a bearing from the y axis, clockwise: an edge from
    // (0,0) to (0,10) has 0 degrees, and a point at (10,10) then lies at 90.
    const double edge = std::atan2(q->x - p->x, q->y - p->y) * 180.0 / M_PI;
    const double toPoint = std::atan2(x - q->x, y - q->y) * 180.0 / M_PI;
    angle = BearingDifference(edge, toPoint);
    return true;
}

// An area being digitised is drawn even when it or the whole list is hidden.
void CArea::Draw(CViewPort* viewport, bool onlyDigitising, const CBoundariesSettings* settings)
{
    if (!viewport || !((visible && !onlyDigitising) || digitising) || !settings)
        return;
    CCanvas* canvas = viewport->GetCanvas();
    if (!canvas)
        return;
    auto outline = canvas->CreateBrushRgb((isShoreLine || hasValues) ? settings->shorelinesColor : settings->boundariesColor);
    auto yellow = canvas->CreateBrush(1, 1, 0, 1);
    if (!outline || !yellow)
        return;
    // The screen positions, in parts at once for a long line (each part writes its own vertices
    // and entries only); then the flagged vertices' circles, in order.
    std::vector<float> points(m_vertices.size() * 2);
    points.reserve(m_vertices.size() * 2 + 2);
    const CViewPort* view = viewport;
    CCanvas::ForEachPart(m_vertices.size(), 8192, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            CShapeVertex* v = m_vertices[i];
            const double sx = view->WorldToScreenX(v->x, v->y);
            const double sy = view->WorldToScreenY(v->x, v->y);
            // Whole-pixel positions are kept on the vertex; the circles below are placed from
            // them.
            v->tag1 = static_cast<int32_t>(sx);
            v->tag2 = static_cast<int32_t>(sy);
            points[2 * i] = static_cast<float>(sx);
            points[2 * i + 1] = static_cast<float>(sy);
        }
    });
    if (settings->displayCoordinates) {
        const float r = 2.0f * static_cast<float>(settings->sizePoint);
        for (const CShapeVertex* v : m_vertices)
            if (v->flag)
                canvas->FillEllipse(yellow.get(), static_cast<float>(v->tag1), static_cast<float>(v->tag2), r, r);
    }
    if (points.empty())
        return;
    // Repeats the first point to close the outline. Shorelines stay open, and a boundary being
    // digitised gets a thin closing line at the end instead.
    if (!isShoreLine && !digitising) {
        points.push_back(points[0]);
        points.push_back(points[1]);
    }
    const int count = static_cast<int>(points.size() / 2);
    if (settings->displayCoordinates) {
        const float h = static_cast<float>(settings->sizePoint);
        canvas->FillSquares(outline.get(), points.data(), count, h);
    }
    const float width = static_cast<float>(settings->lineWidth);
    // Drawn before the outline and twice as wide, so yellow shows on both sides of it: a width of
    // 2 gives 4, leaving 1 on each side.
    if (selected)
        canvas->DrawPolyline(yellow.get(), points.data(), count, 2.0f * width);
    if (active)
        canvas->SetDashStyle(1);
    canvas->DrawPolyline(outline.get(), points.data(), count, width);
    if (active)
        canvas->SetDashStyle(0);
    if (digitising && count > 2)
        canvas->DrawLine(outline.get(), points[0], points[1], points[2 * count - 2], points[2 * count - 1], 1.0f);
}

CArea* CAreas::GetActive() const
{
    for (CArea* a : m_elements)
        if (a->active)
            return a;
    return nullptr;
}

CArea* CAreas::FindByName(const QString& name) const
{
    for (CArea* a : m_elements)
        if (a->name == name)
            return a;
    return nullptr;
}

CArea* CAreas::FindByVertex(const CShapeVertex* vertex) const
{
    for (CArea* a : m_elements)
        if (a->HasVertex(vertex))
            return a;
    return nullptr;
}

// Only widens the box passed in, so the caller must set it up first. Unlike CArea::GetBounds,
// vertices at the origin count too.
void CAreas::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const
{
    for (CArea* a : m_elements)
        for (int i = 0; i < a->GetVertexCount(); ++i) {
            const CShapeVertex* v = a->GetVertex(i);
            minX = std::min(minX, v->x);
            maxX = std::max(maxX, v->x);
            minY = std::min(minY, v->y);
            maxY = std::max(maxY, v->y);
        }
}

CAreas* CAreas::Clone() const
{
    auto* list = new CAreas;
    list->visible = visible;
    for (const CArea* a : m_elements)
        list->Append(a->Clone());
    return list;
}

CArea* CAreas::AddNew()
{
    const QString name = FreeGeneratedName("BOUNDARY", 4, 1, 9999, [this](const QString& n) { return NameUsed(n); });
    if (name.isEmpty())
        return nullptr;
    auto* a = new CArea;
    a->name = name;
    // Must be tested before Append, while the list can still be empty.
    a->active = m_elements.empty();
    Append(a);
    return a;
}

CArea* CAreas::Duplicate(const CArea* area)
{
    if (!area)
        return nullptr;
    const QString name = FreeCopyName(area->name, [this](const QString& n) { return NameUsed(n); });
    if (name.isEmpty())
        return nullptr;
    CArea* copy = area->Clone();
    copy->name = name;
    // Clone copies the active flag; without this, two areas could be active and GetActive would
    // return whichever comes first.
    copy->active = false;
    Append(copy);
    return copy;
}

void CAreas::Draw(CViewPort* viewport, const CBoundariesSettings* settings)
{
    for (CArea* a : m_elements)
        a->Draw(viewport, !visible, settings);
}

// The polygon is emptied first, so a null list or empty names leave it without rings. Names must
// match exactly, as pieces are not trimmed: "A; B" looks for " B".
void BuildBoundaryPolygon(CAreas* areas, const QString& names, CShapePolygon& polygon)
{
    polygon.RemoveAllRings();
    if (!areas || names.isEmpty())
        return;
    size_t ring = 0;
    for (const QString& piece : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        CArea* area = areas->FindByName(piece);
        if (!area || area->isShoreLine)
            continue;
        polygon.AddRing(new CShapePolygonRing);
        for (CShapeVertex* v = area->GetFirstVertex(); v; v = area->GetNextVertex())
            polygon.AddVertexToRing(v->Clone(), ring);
        // Counts only rings really added, to stay in step with AddRing: in "A;S;B" with S a
        // shoreline, A fills ring 0 and B ring 1.
        ++ring;
    }
}
