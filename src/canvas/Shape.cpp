/*
 * Holds the shared state of shapes and the vertex-list helpers that derived kinds call from their
 * overrides. The virtual operations here are neutral defaults: they draw nothing, hit nothing and
 * change nothing. Vertices, style and attributes are held by raw pointer and deleted here, so a
 * pointer handed in must have no other owner. The vertex list may contain null entries, which the
 * helpers skip. One cursor in the shape serves the first/next walk, so two walks over the same
 * shape disturb each other.
 */
#include "canvas/Shape.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "canvas/ViewPort.h"

CShape::~CShape()
{
    DeleteVertices();
    delete m_style;
    delete m_attributes;
}

void CShape::DeleteVertices()
{
    for (CShapeVertex* v : m_vertices)
        delete v;
    m_vertices.clear();
    m_cursor = 0;
}

CShape* CShape::Clone() const
{
    return nullptr;
}

void CShape::Draw(CViewPort*) {}

bool CShape::HitTest(CViewPort*, const double&, const double&)
{
    return false;
}

void CShape::GetBounds(double&, double&, double&, double&) {}

double CShape::DistanceTo(const double&, const double&)
{
    return 0.0;
}

void CShape::RemoveVertex(CShapeVertex*) {}

void CShape::CollectVertices(std::vector<CShapeVertex*>&) {}

void CShape::Offset(const double&, const double&, const double&) {}

void CShape::Scale(const double&, const double&, const double&) {}

void CShape::Rotate(const double&) {}

bool CShape::IsVisible(CViewPort*)
{
    return true;
}

// Style and attributes stay attached. The kind code becomes TypeNone even on a derived object.
void CShape::Reset()
{
    m_type = TypeNone;
    m_id = 0;
    m_selected = false;
    for (CShapeVertex* v : m_vertices)
        delete v;
    m_vertices.clear();
    m_cursor = 0;
}

// The shape now owns the vertex. Adding the same pointer twice would delete it twice on clearing.
void CShape::AddVertex(CShapeVertex* vertex)
{
    m_vertices.push_back(vertex);
}

CShapeVertex* CShape::GetVertex(const unsigned& index) const
{
    return index < m_vertices.size() ? m_vertices[index] : nullptr;
}

// Returns entry 0 and leaves the cursor at 1, the entry GetNextVertex hands out next. A null entry
// in the list looks the same to the caller as the end of the walk.
CShapeVertex* CShape::GetFirstVertex()
{
    if (m_vertices.empty())
        return nullptr;
    m_cursor = 1;
    return m_vertices[0];
}

CShapeVertex* CShape::GetNextVertex()
{
    if (m_cursor >= m_vertices.size())
        return nullptr;
    return m_vertices[m_cursor++];
}

// Copies everything but the vertices, which the kind's Clone adds itself. Style and attributes are
// cloned so that both shapes can delete their own. Where the source has none, the target keeps
// what it had.
CShape* CShape::CopyBaseTo(CShape* target) const
{
    if (!target)
        return nullptr;
    target->m_selected = m_selected;
    target->m_id = m_id;
    target->m_type = m_type;
    if (m_style && target != this)
        target->SetStyle(m_style->Clone());
    if (m_attributes && target != this)
        target->SetAttributes(m_attributes->Clone());
    return target;
}

void CShape::SetStyle(CShapeStyle* style)
{
    // Setting the current style again must do nothing, or the object about to be kept would be
    // deleted.
    if (style == m_style)
        return;
    delete m_style;
    m_style = style;
}

void CShape::SetAttributes(CShapeAttributes* attributes)
{
    if (attributes == m_attributes)
        return;
    delete m_attributes;
    m_attributes = attributes;
}

bool CShape::IsTiny(CViewPort* viewPort, const int& maxWidth, const int& maxHeight) const
{
    if (m_vertices.size() < 2 || !viewPort)
        return false;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const CShapeVertex* v : m_vertices) {
        if (!v)
            continue;
        const double sx = viewPort->WorldToScreenX(v->x, v->y);
        const double sy = viewPort->WorldToScreenY(v->x, v->y);
        // Far off-screen points (and non-numbers) count as large.
        if (!(std::fabs(sx) < 1e9) || !(std::fabs(sy) < 1e9))
            return false;
        // The cast drops fractions, so 10.2 and 12.9 become 10 and 12, an extent of 2. The 1e9
        // limit above keeps the cast in range and the later subtraction below INT_MAX.
        const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
        minX = std::min(minX, ix);
        maxX = std::max(maxX, ix);
        minY = std::min(minY, iy);
        maxY = std::max(maxY, iy);
    }
    // Still true from the starting values when the list held only null entries.
    if (minX > maxX)
        return false;
    return (maxX - minX) < maxWidth && (maxY - minY) < maxHeight;
}

// With 2000 world units across 1000 pixels, one pixel is 2 units and the tolerance 20. The
// viewport must not be null.
double CShape::HitTolerance(const CViewPort* viewPort)
{
    return viewPort->GetWorldWidth() / viewPort->GetScreenWidth() * 10.0;
}

void CShape::CloneVerticesTo(CShape* target) const
{
    target->m_vertices.reserve(target->m_vertices.size() + m_vertices.size());
    for (const CShapeVertex* v : m_vertices) {
        if (v)
            target->m_vertices.push_back(v->Clone());
    }
}

// The box is only widened, so the caller must fill it with starting values; without vertices they
// come back unchanged.
void CShape::BoundsOfVertices(double& minX, double& minY, double& maxX, double& maxY) const
{
    for (const CShapeVertex* v : m_vertices) {
        if (!v)
            continue;
        minX = std::min(minX, v->x);
        maxX = std::max(maxX, v->x);
        minY = std::min(minY, v->y);
        maxY = std::max(maxY, v->y);
    }
}

void CShape::RemoveFromVertices(CShapeVertex* vertex)
{
    if (!vertex)
        return;
    const auto it = std::find(m_vertices.begin(), m_vertices.end(), vertex);
    if (it == m_vertices.end())
        return;
    const auto index = static_cast<uint32_t>(it - m_vertices.begin());
    m_vertices.erase(it);
    // Keeps a running walk in step. With A, B, C and the cursor at 2, removing A shifts C to index
    // 1, and the cursor follows so that C is still next.
    if (m_cursor > index)
        --m_cursor;
    delete vertex;
}

void CShape::CollectFromVertices(std::vector<CShapeVertex*>& vertices) const
{
    for (CShapeVertex* v : m_vertices) {
        if (v)
            vertices.push_back(v);
    }
}

void CShape::OffsetVertices(double dx, double dy, double dz)
{
    for (CShapeVertex* v : m_vertices) {
        if (v)
            v->Offset(dx, dy, dz);
    }
}

void CShape::ScaleVertices(double sx, double sy, double sz)
{
    for (CShapeVertex* v : m_vertices) {
        if (!v)
            continue;
        v->x *= sx;
        v->y *= sy;
        v->z *= sz;
    }
}

// Goes through polar form: the angle is in degrees, added to the current direction and turned back
// into radians. (1, 0) turned by 90 gives (0, 1) up to rounding; z is kept.
void CShape::RotateVertex(CShapeVertex& vertex, double angle)
{
    const double r = std::sqrt(vertex.x * vertex.x + vertex.y * vertex.y);
    const double a = (std::atan2(vertex.y, vertex.x) * 57.29577951308232 + angle) * 0.017453292519943295;
    vertex.x = r * std::cos(a);
    vertex.y = r * std::sin(a);
}

void CShape::RotateVertices(double angle)
{
    // Skips the polar round trip, which could change coordinates by rounding even for a zero
    // angle.
    if (angle == 0.0)
        return;
    for (CShapeVertex* v : m_vertices) {
        if (v)
            RotateVertex(*v, angle);
    }
}

// Tests vertices only, not the edges between them, and passes height 0 whatever the vertex's z.
bool CShape::AnyVertexVisible(const CViewPort* viewPort) const
{
    if (!viewPort)
        return false;
    for (const CShapeVertex* v : m_vertices) {
        if (v && viewPort->IsPointVisible(v->x, v->y, 0.0))
            return true;
    }
    return false;
}
