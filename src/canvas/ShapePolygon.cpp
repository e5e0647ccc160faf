/*
 * Keeps an area as a list of owned rings and answers drawing, hit, bounds, distance and edit calls
 * by going over them, skipping null entries. Rings come in through AddRing, AddVertexToRing, Clone
 * or BuildFromPolylines, which chains copies of loose pieces end to end, and go out through
 * RemoveAllRings, which the destructor also calls. Their order matters: the first non-null ring
 * starts the inside test and later ones toggle it. GetFirstRing and GetNextRing share one cursor
 * in the object, so two walks over the same polygon disturb each other.
 */
#include "canvas/ShapePolygon.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/ShapeColors.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"

CShapePolygon::~CShapePolygon()
{
    RemoveAllRings();
}

// Null rings are left out, so a ring behind a null one has a lower index in the copy.
CShape* CShapePolygon::Clone() const
{
    auto* copy = new CShapePolygon();
    CopyBaseTo(copy);
    for (const CShapePolygonRing* ring : m_rings) {
        if (ring)
            copy->m_rings.push_back(static_cast<CShapePolygonRing*>(ring->Clone()));
    }
    return copy;
}

void CShapePolygon::Draw(CViewPort* viewPort)
{
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    if (!canvas)
        return;
    // The outline in the style's line colour, black without a style, as lines are drawn: a fixed
    // white would vanish on the chart's white background.
    const uint32_t color = m_style ? m_style->lineColor : 0;
    CBrushPtr brush = canvas->CreateBrushRgb(color);
    CGeometryPtr geometry = canvas->CreatePathGeometry();
    if (!brush || !geometry)
        return;
    for (const CShapePolygonRing* ring : m_rings) {
        if (!ring || ring->GetVertexCount() == 0)
            continue;
        // Tracks the first usable vertex rather than i == 0, so that a null at index 0 does not
        // leave the subpath without its moveTo.
        bool first = true;
        for (unsigned i = 0; i < ring->GetVertexCount(); ++i) {
            const CShapeVertex* v = ring->GetVertex(i);
            if (!v)
                continue;
            const QPointF p(viewPort->WorldToScreenX(v->x, v->y), viewPort->WorldToScreenY(v->x, v->y));
            if (first)
                geometry->moveTo(p);
            geometry->lineTo(p);
            first = false;
        }
        geometry->closeSubpath();
    }
    if (m_selected)
        CCanvas::SetBrushColor(brush.get(), shapecolors::kYellow);
    canvas->DrawGeometry(geometry.get(), brush.get(), 1.0f);
}

// A point held by the outer ring, a hole and an island in it goes true, false, true. Rings count
// their outline as inside, so a point on a hole's edge is toggled out of the polygon.
bool CShapePolygon::IsPointInside(double x, double y) const
{
    bool inside = false;
    bool first = true;
    for (const CShapePolygonRing* ring : m_rings) {
        if (!ring)
            continue;
        const bool in = ring->IsPointInside(x, y);
        if (first)
            inside = in;
        else if (in)
            inside = !inside;
        first = false;
    }
    return inside;
}

// Tests the area, not the drawn outline, and adds no tolerance: a point well inside hits, a point
// in a hole does not.
bool CShapePolygon::HitTest(CViewPort*, const double& x, const double& y)
{
    return IsPointInside(x, y);
}

// The same four variables pass through each ring. They are not initialised here, so without rings
// the caller gets its own values back.
void CShapePolygon::GetBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    for (CShapePolygonRing* ring : m_rings) {
        if (ring)
            ring->GetBounds(minX, minY, maxX, maxY);
    }
}

// The smallest ring distance. A ring gives 0 for a point inside it, and 1e24 is returned when
// there is no ring to ask.
double CShapePolygon::DistanceTo(const double& x, const double& y)
{
    double best = 1e24;
    for (CShapePolygonRing* ring : m_rings) {
        if (ring)
            best = std::min(best, ring->DistanceTo(x, y));
    }
    return best;
}

void CShapePolygon::RemoveVertex(CShapeVertex* vertex)
{
    for (CShapePolygonRing* ring : m_rings) {
        if (ring)
            ring->RemoveVertex(vertex);
    }
}

void CShapePolygon::CollectVertices(std::vector<CShapeVertex*>& vertices)
{
    for (CShapePolygonRing* ring : m_rings) {
        if (ring)
            ring->CollectVertices(vertices);
    }
}

void CShapePolygon::Offset(const double& dx, const double& dy, const double& dz)
{
    for (CShapePolygonRing* ring : m_rings) {
        if (ring)
            ring->Offset(dx, dy, dz);
    }
}

void CShapePolygon::Scale(const double& sx, const double& sy, const double& sz)
{
    for (CShapePolygonRing* ring : m_rings) {
        if (ring)
            ring->Scale(sx, sy, sz);
    }
}

void CShapePolygon::Rotate(const double& angle)
{
    for (CShapePolygonRing* ring : m_rings) {
        if (ring)
            ring->Rotate(angle);
    }
}

bool CShapePolygon::IsVisible(CViewPort* viewPort)
{
    for (CShapePolygonRing* ring : m_rings) {
        if (ring && ring->IsVisible(viewPort))
            return true;
    }
    return false;
}

// Takes ownership: RemoveAllRings deletes the ring, so it must come from new and be added once. A
// null is stored as it is, which is why the loops test each entry.
void CShapePolygon::AddRing(CShapePolygonRing* ring)
{
    m_rings.push_back(ring);
}

void CShapePolygon::AddVertexToRing(CShapeVertex* vertex, size_t ringIndex)
{
    if (!vertex)
        return;
    if (ringIndex < m_rings.size()) {
        // The call owns the vertex, so with a null ring in this slot it has to be deleted here or
        // it would leak.
        if (m_rings[ringIndex])
            m_rings[ringIndex]->AddVertex(vertex);
        else
            delete vertex;
        return;
    }
    // The index is not kept: with two rings, index 7 creates ring 2.
    auto* ring = new CShapePolygonRing();
    ring->AddVertex(vertex);
    m_rings.push_back(ring);
}

void CShapePolygon::RemoveAllRings()
{
    for (CShapePolygonRing* ring : m_rings)
        delete ring;
    m_rings.clear();
    // Without the reset, GetNextRing could skip rings added after the clearing.
    m_cursor = 0;
}

// The cursor holds the index GetNextRing will hand out next, hence 1 after ring 0. A null entry
// comes back as null, just like the end of the list.
CShapePolygonRing* CShapePolygon::GetFirstRing()
{
    if (m_rings.empty())
        return nullptr;
    m_cursor = 1;
    return m_rings[0];
}

CShapePolygonRing* CShapePolygon::GetNextRing()
{
    if (m_cursor >= m_rings.size())
        return nullptr;
    return m_rings[m_cursor++];
}

size_t CShapePolygon::GetVertexCount() const
{
    size_t n = 0;
    for (const CShapePolygonRing* ring : m_rings) {
        if (ring)
            n += ring->GetVertexCount();
    }
    return n;
}

// The plain mean of the vertices, not the centre of the area. A repeated closing vertex weighs
// twice: (0,0), (4,0), (4,4), (0,0) gives (2, 1). Without vertices the result is (0, 0).
void CShapePolygon::GetCentroid(double& x, double& y) const
{
    double sx = 0.0, sy = 0.0;
    size_t n = 0;
    for (const CShapePolygonRing* ring : m_rings) {
        if (!ring)
            continue;
        for (unsigned i = 0; i < ring->GetVertexCount(); ++i) {
            if (const CShapeVertex* v = ring->GetVertex(i)) {
                sx += v->x;
                sy += v->y;
                ++n;
            }
        }
    }
    x = n ? sx / static_cast<double>(n) : 0.0;
    y = n ? sy / static_cast<double>(n) : 0.0;
}

// With a null or zero tolerance the two vertices must coincide exactly. Otherwise the tolerance is
// both input and output: a match replaces it with the distance found, so repeated calls with the
// same variable look for ever nearer pairs. With tolerance 6 and vertices 3 and 4 apart, the
// distance 5 matches and becomes the new limit, which the next pair must stay below.
bool CShapePolygon::EndpointsMatch(const CShape* a, size_t indexA, const CShape* b, size_t indexB, double* tolerance)
{
    if (!a || !b)
        return false;
    const CShapeVertex* va = a->GetVertex(static_cast<unsigned>(indexA));
    const CShapeVertex* vb = b->GetVertex(static_cast<unsigned>(indexB));
    if (indexA >= a->GetVertexCount() || indexB >= b->GetVertexCount() || !va || !vb)
        return false;
    const double dx = va->x - vb->x, dy = va->y - vb->y;
    if (tolerance && *tolerance != 0.0) {
        const double tol = *tolerance;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (std::fabs(dx) <= tol && std::fabs(dy) <= tol && d < tol) {
            *tolerance = d;
            return true;
        }
        return false;
    }
    return dx == 0.0 && dy == 0.0;
}

void CShapePolygon::AppendVertices(CShape* target, const CShape* source, bool reversed)
{
    if (!target || !source || source->GetVertexCount() == 0)
        return;
    // The count is read before the loop, so vertices added to the target do not lengthen it.
    // Reversed with n = 3 reads 2, 1, 0.
    const auto n = static_cast<unsigned>(source->GetVertexCount());
    for (unsigned k = 0; k < n; ++k) {
        const CShapeVertex* v = source->GetVertex(reversed ? n - 1 - k : k);
        if (v)
            target->AddVertex(v->Clone());
    }
}

namespace {

// An end point of a piece: the first or last vertex of a polyline or ring; other kinds count as
// the point (0, 0). False when the piece has no such vertex.
bool PieceEnd(const CShape* piece, bool last, double& x, double& y)
{
    const uint16_t type = piece->GetType();
    if (type != CShape::TypePolyline && type != CShape::TypePolygonRing) {
        x = y = 0.0;
        return true;
    }
    const size_t n = piece->GetVertexCount();
    const CShapeVertex* v = n ? piece->GetVertex(static_cast<unsigned>(last ? n - 1 : 0)) : nullptr;
    if (!v)
        return false;
    x = v->x;
    y = v->y;
    return true;
}

} // namespace

// Starts a ring from the lowest piece not yet taken and keeps appending a piece that touches the
// ring's last vertex, until the ring closes or nothing fits. Joints are not merged: (0,0)-(1,0),
// (1,0)-(1,1) and (1,1)-(0,0) give one ring of six vertices. New rings go behind those already
// present, and a ring that stays open is kept too.
void CShapePolygon::BuildFromPolylines(CShapes* pieces)
{
    if (!pieces || pieces->GetCount() == 0)
        return;
    const auto count = static_cast<unsigned>(pieces->GetCount());
    std::vector<bool> taken(count, false);
    // Equals the number of false entries in taken; both change together, and the search for start
    // relies on it to stay within the list.
    size_t free = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (pieces->GetAt(i))
            ++free;
        else
            taken[i] = true; // a missing piece joins nothing
    }
    while (free > 0) {
        unsigned start = 0;
        while (taken[start])
            ++start;
        auto* ring = new CShapePolygonRing();
        AppendVertices(ring, pieces->GetAt(start), false);
        taken[start] = true;
        --free;
        bool added = true;
        while (true) {
            const size_t n = ring->GetVertexCount();
            const CShapeVertex* first = n ? ring->GetVertex(0u) : nullptr;
            const CShapeVertex* last = n ? ring->GetVertex(static_cast<unsigned>(n - 1)) : nullptr;
            // Exact comparison. A piece of one vertex is its own first and last, so it ends the
            // ring at once.
            if (first && last && first->x == last->x && first->y == last->y)
                break; // closed
            // A null last means the starting piece gave no vertices; its empty ring is still
            // stored below.
            if (free == 0 || !added || !last)
                break;
            int winner = -1;
            bool winnerReversed = false;
            for (unsigned j = 0; j < count; ++j) {
                if (taken[j])
                    continue;
                const CShape* piece = pieces->GetAt(j);
                double fx = 0, fy = 0, lx = 0, ly = 0;
                const bool forward = PieceEnd(piece, false, fx, fy) && fx == last->x && fy == last->y;
                const bool reversed = PieceEnd(piece, true, lx, ly) && lx == last->x && ly == last->y;
                // The search does not stop at a match, so the highest matching index wins. If both
                // ends of a piece touch, it is appended reversed.
                if (forward || reversed) {
                    winner = static_cast<int>(j);
                    winnerReversed = reversed;
                }
            }
            if (winner < 0) {
                // The next pass sees this flag and leaves the loop.
                added = false;
                continue;
            }
            AppendVertices(ring, pieces->GetAt(static_cast<unsigned>(winner)), winnerReversed);
            taken[static_cast<size_t>(winner)] = true;
            --free;
        }
        m_rings.push_back(ring);
    }
}
