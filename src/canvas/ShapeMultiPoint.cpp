/*
 * Draws and hit-tests a set of separate points held in the base class's vertex list. Bounds,
 * removal, collecting, moving and scaling pass straight to the base helpers, which also skip null
 * entries. Only drawing and hit testing have logic of their own, and both work point by point.
 */
#include "canvas/ShapeMultiPoint.h"

#include "canvas/Canvas.h"
#include "canvas/ShapeColors.h"
#include "canvas/ViewPort.h"

// CopyBaseTo leaves the vertices out, so they are cloned separately; the copy owns its own points.
CShape* CShapeMultiPoint::Clone() const
{
    auto* copy = new CShapeMultiPoint();
    CopyBaseTo(copy);
    CloneVerticesTo(copy);
    return copy;
}

void CShapeMultiPoint::Draw(CViewPort* viewPort)
{
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    if (!canvas)
        return;
    CBrushPtr brush = canvas->CreateBrush(shapecolors::kRed);
    if (!brush)
        return;
    // Computes only the screen centre of a point; the callers add 2.5 on either side to get the
    // square.
    const auto square = [&](const CShapeVertex* v, float& sx, float& sy) {
        sx = static_cast<float>(viewPort->WorldToScreenX(v->x, v->y));
        sy = static_cast<float>(viewPort->WorldToScreenY(v->x, v->y));
    };
    float sx = 0.0f, sy = 0.0f;
    // The yellow outlines are drawn in a pass of their own, before any square, so that the
    // highlight of one point cannot cover the square of a neighbour.
    if (m_selected) {
        CCanvas::SetBrushColor(brush.get(), shapecolors::kYellow);
        for (const CShapeVertex* v : m_vertices) {
            if (!v)
                continue;
            square(v, sx, sy);
            canvas->DrawRectangle(brush.get(), sx - 2.5f, sy - 2.5f, sx + 2.5f, sy + 2.5f, 6.0f);
        }
    }
    for (const CShapeVertex* v : m_vertices) {
        if (!v)
            continue;
        square(v, sx, sy);
        // The one brush is shared, so the colour has to be set again for the frame and the fill of
        // each point.
        CCanvas::SetBrushColor(brush.get(), shapecolors::kBlack);
        canvas->DrawRectangle(brush.get(), sx - 2.5f, sy - 2.5f, sx + 2.5f, sy + 2.5f, 1.0f);
        CCanvas::SetBrushColor(brush.get(), shapecolors::kRed);
        canvas->FillRectangle(brush.get(), sx - 2.5f, sy - 2.5f, sx + 2.5f, sy + 2.5f);
    }
}

bool CShapeMultiPoint::HitTest(CViewPort* viewPort, const double& x, const double& y)
{
    if (!viewPort)
        return false;
    const double tol = HitTolerance(viewPort);
    for (const CShapeVertex* v : m_vertices) {
        // The bounds are strict. With a tolerance of 20 and a point at x = 100, 119 hits and 120
        // does not. The null check must stay first.
        if (v && v->x - tol < x && x < v->x + tol && v->y - tol < y && y < v->y + tol)
            return true;
    }
    return false;
}

void CShapeMultiPoint::GetBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    BoundsOfVertices(minX, minY, maxX, maxY);
}

void CShapeMultiPoint::RemoveVertex(CShapeVertex* vertex)
{
    RemoveFromVertices(vertex);
}

void CShapeMultiPoint::CollectVertices(std::vector<CShapeVertex*>& vertices)
{
    CollectFromVertices(vertices);
}

void CShapeMultiPoint::Offset(const double& dx, const double& dy, const double& dz)
{
    OffsetVertices(dx, dy, dz);
}

void CShapeMultiPoint::Scale(const double& sx, const double& sy, const double& sz)
{
    ScaleVertices(sx, sy, sz);
}
