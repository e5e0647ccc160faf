/*
 * Implements a shape with a single point, stored by value in m_point instead of in the base vertex
 * list. The base helpers that loop over the list therefore don't reach it, and the operations here
 * work on m_point directly.
 */
#include "canvas/ShapePoint.h"

#include "canvas/Canvas.h"
#include "canvas/ShapeColors.h"
#include "canvas/ViewPort.h"

CShape* CShapePoint::Clone() const
{
    auto* copy = new CShapePoint();
    CopyBaseTo(copy);
    // CopyBaseTo does not know this member, so it is copied here.
    copy->m_point = m_point;
    return copy;
}

void CShapePoint::Draw(CViewPort* viewPort)
{
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    if (!canvas || !viewPort->IsPointVisible(m_point.x, m_point.y, 0.0))
        return;
    const float sx = static_cast<float>(viewPort->WorldToScreenX(m_point.x, m_point.y));
    const float sy = static_cast<float>(viewPort->WorldToScreenY(m_point.x, m_point.y));
    CBrushPtr brush = canvas->CreateBrush(shapecolors::kBlack);
    if (!brush)
        return;
    // The highlight goes first so that the black square lies on top of it; the brush must then
    // return to black for the fill.
    if (m_selected) {
        CCanvas::SetBrushColor(brush.get(), shapecolors::kYellow);
        canvas->DrawRectangle(brush.get(), sx - 2.5f, sy - 2.5f, sx + 2.5f, sy + 2.5f, 6.0f);
        CCanvas::SetBrushColor(brush.get(), shapecolors::kBlack);
    }
    canvas->FillRectangle(brush.get(), sx - 2.5f, sy - 2.5f, sx + 2.5f, sy + 2.5f);
}

bool CShapePoint::HitTest(CViewPort* viewPort, const double& x, const double& y)
{
    if (!viewPort)
        return false;
    const double tol = HitTolerance(viewPort);
    return m_point.x - tol < x && x < m_point.x + tol && m_point.y - tol < y && y < m_point.y + tol;
}

void CShapePoint::GetBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    // Pads the point by one world unit so that the box has an area: (5, 7) covers 4 to 6 and 6 to
    // 8.
    minX = std::min(minX, m_point.x - 1.0);
    minY = std::min(minY, m_point.y - 1.0);
    maxX = std::max(maxX, m_point.x + 1.0);
    maxY = std::max(maxY, m_point.y + 1.0);
}

void CShapePoint::CollectVertices(std::vector<CShapeVertex*>& vertices)
{
    // The pointer leads into this object: it must not be deleted and is valid only while the shape
    // lives.
    vertices.push_back(&m_point);
}

void CShapePoint::Offset(const double& dx, const double& dy, const double& dz)
{
    m_point.Offset(dx, dy, dz);
}

void CShapePoint::Scale(const double& sx, const double& sy, const double& sz)
{
    m_point.x *= sx;
    m_point.y *= sy;
    m_point.z *= sz;
}

void CShapePoint::Rotate(const double& angle)
{
    if (angle != 0.0)
        RotateVertex(m_point, angle);
}

bool CShapePoint::IsVisible(CViewPort* viewPort)
{
    // Without a viewport the point counts as not visible, unlike the base default, which returns
    // true.
    return viewPort && viewPort->IsPointVisible(m_point.x, m_point.y, 0.0);
}
