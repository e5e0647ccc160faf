/*
 * Implements an open line over the vertex list of CShape: drawing, hit testing, and editing by
 * appending, closing and reversing, while bounds and transforms go to the base helpers. The
 * vertices are heap objects owned by the list, so methods that take points from elsewhere store
 * clones. Two free functions build arcs and circles through AddPoint.
 */
#include "canvas/ShapePolyline.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/ShapeColors.h"
#include "canvas/ViewPort.h"

CShape* CShapePolyline::Clone() const
{
    auto* copy = new CShapePolyline();
    CopyBaseTo(copy);
    copy->m_vertices.reserve(m_vertices.size());
    for (const CShapeVertex* v : m_vertices) {
        if (v)
            copy->m_vertices.push_back(new CShapeVertex(*v));
    }
    return copy;
}

void CShapePolyline::Draw(CViewPort* viewPort)
{
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    if (!canvas || m_vertices.size() < 2)
        return;
    const uint32_t color = m_style ? m_style->lineColor : 0;
    const float width = m_style ? m_style->lineWidth : 1.0f;
    CBrushPtr brush = canvas->CreateBrushRgb(color);
    if (!brush)
        return;
    // Flat x, y pairs in screen pixels; null vertices are left out, so the count comes from this
    // array and not from m_vertices.
    std::vector<float> points;
    points.reserve(m_vertices.size() * 2);
    for (const CShapeVertex* v : m_vertices) {
        if (!v)
            continue;
        points.push_back(static_cast<float>(viewPort->WorldToScreenX(v->x, v->y)));
        points.push_back(static_cast<float>(viewPort->WorldToScreenY(v->x, v->y)));
    }
    const int count = static_cast<int>(points.size() / 2);
    // The yellow line goes first and the normal one on top, so the highlight shows as a border
    // around lines thinner than 4 pixels. The brush is shared, so its colour has to be set back in
    // between.
    if (m_selected) {
        CCanvas::SetBrushColor(brush.get(), shapecolors::kYellow);
        canvas->DrawPolyline(brush.get(), points.data(), count, 4.0f);
        CCanvas::SetBrushColor(brush.get(), CCanvas::ToColorF(color));
    }
    canvas->DrawPolyline(brush.get(), points.data(), count, width);
}

bool CShapePolyline::HitTest(CViewPort* viewPort, const double& px, const double& py)
{
    if (!viewPort || m_vertices.size() < 2)
        return false;
    const double tol = HitTolerance(viewPort);
    for (size_t i = 1; i < m_vertices.size(); ++i) {
        const CShapeVertex* a = m_vertices[i - 1];
        const CShapeVertex* b = m_vertices[i];
        if (!a || !b)
            continue;
        // Cheap rejection by the segment's box widened by the tolerance.
        if (!(px + tol > std::min(a->x, b->x) && std::max(a->x, b->x) > px - tol))
            continue;
        if (!(py + tol > std::min(a->y, b->y) && std::max(a->y, b->y) > py - tol))
            continue;
        // The foot of the perpendicular, as a fraction from b (0) to a (1). With a = (0,0), b =
        // (10,0) and the point (4,1), t = 60 / 100 = 0.6, the foot is (4,0) and the distance 1, a
        // hit if the tolerance is larger.
        const double t = ((py - b->y) * (a->y - b->y) + (px - b->x) * (a->x - b->x)) /
                         ((a->y - b->y) * (a->y - b->y) + (a->x - b->x) * (a->x - b->x));
        // Equal end points give 0 / 0, and the negated form of the test also rejects that NaN.
        if (!(std::fabs(t) <= 1.0))
            continue; // beyond the segment, or a segment of no length
        const double fx = b->x + t * (a->x - b->x);
        const double fy = b->y + t * (a->y - b->y);
        if (std::sqrt((px - fx) * (px - fx) + (py - fy) * (py - fy)) < tol)
            return true;
    }
    return false;
}

void CShapePolyline::GetBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    BoundsOfVertices(minX, minY, maxX, maxY);
}

void CShapePolyline::RemoveVertex(CShapeVertex* vertex)
{
    RemoveFromVertices(vertex);
}

void CShapePolyline::CollectVertices(std::vector<CShapeVertex*>& vertices)
{
    CollectFromVertices(vertices);
}

void CShapePolyline::Offset(const double& dx, const double& dy, const double& dz)
{
    OffsetVertices(dx, dy, dz);
}

void CShapePolyline::Scale(const double& sx, const double& sy, const double& sz)
{
    ScaleVertices(sx, sy, sz);
}

void CShapePolyline::Rotate(const double& angle)
{
    RotateVertices(angle);
}

bool CShapePolyline::IsVisible(CViewPort* viewPort)
{
    return AnyVertexVisible(viewPort);
}

void CShapePolyline::AddPoint(double x, double y, double z)
{
    m_vertices.push_back(new CShapeVertex(x, y, z));
}

void CShapePolyline::AddVertex(CShapeVertex* vertex)
{
    if (vertex)
        m_vertices.push_back(vertex);
}

CShapeVertex* CShapePolyline::GetLastVertex() const
{
    return m_vertices.empty() ? nullptr : m_vertices.back();
}

// Appends a clone because the list owns each entry; the same pointer twice would give one vertex
// two owners. Nothing checks whether the line is closed already, so a second call adds another
// copy.
void CShapePolyline::Close()
{
    if (m_vertices.size() >= 2 && m_vertices.front())
        m_vertices.push_back(m_vertices.front()->Clone());
}

void CShapePolyline::AppendVerticesOf(CShape* other)
{
    // Appending to itself would make the walk read the list it is extending.
    if (!other || other == this)
        return;
    // Uses the other shape's own first/next walk, so a walk the caller has under way on it is
    // disturbed.
    for (CShapeVertex* v = other->GetFirstVertex(); v; v = other->GetNextVertex())
        m_vertices.push_back(v->Clone());
}

// Swaps the pointers, not the coordinates: pointers to vertices held elsewhere stay valid, and the
// result of IsClockwise flips unless the area is zero.
void CShapePolyline::Reverse()
{
    std::reverse(m_vertices.begin(), m_vertices.end());
}

// The mean of the vertices; on a closed line the repeated first point counts twice. Gives (0, 0)
// without vertices.
void CShapePolyline::GetCenter(double& x, double& y) const
{
    double sx = 0.0, sy = 0.0;
    size_t n = 0;
    for (const CShapeVertex* v : m_vertices) {
        if (!v)
            continue;
        sx += v->x;
        sy += v->y;
        ++n;
    }
    x = n ? sx / static_cast<double>(n) : 0.0;
    y = n ? sy / static_cast<double>(n) : 0.0;
}

// The sum is twice the signed area, with the last vertex joined to the first. For (0,0), (0,1),
// (1,1), (1,0) it is 0 - 1 - 1 + 0 = -2, clockwise with y pointing up. A repeated closing vertex
// adds 0, and a line without area gives false.
bool CShapePolyline::IsClockwise() const
{
    const size_t n = m_vertices.size();
    if (n == 0)
        return false;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CShapeVertex* a = m_vertices[i];
        const CShapeVertex* b = m_vertices[(i + 1) % n];
        if (a && b)
            sum += a->x * b->y - b->x * a->y;
    }
    return sum < 0.0;
}

CShapePolyline* CreateArcPolyline(double cx, double cy, double radius, double startAngle, double sweep)
{
    auto* line = new CShapePolyline();
    // Both ends are included, so 60 steps make 61 vertices. The factor is pi / 180. Angle 0 lies
    // on the negative x side: around (0,0) with radius 10 and a full sweep, k = 0 gives (-10, 0)
    // and k = 15, at 90 degrees, gives (0, 10) up to rounding.
    for (int k = 0; k <= 60; ++k) {
        const double a = (startAngle + k * sweep / 60.0) * 0.017453292519943295;
        line->AddPoint(cx - radius * std::cos(a), cy + radius * std::sin(a), 0.0);
    }
    return line;
}

CShapePolyline* CreateCirclePolyline(double cx, double cy, double radius)
{
    return CreateArcPolyline(cx, cy, radius, 0.0, 360.0);
}
