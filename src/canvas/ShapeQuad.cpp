/*
 * Stores four corners by value and offers them as an outline, a bounding box and an inside test.
 * The corners must be set in order around the shape, since Draw and IsPointInside both join each
 * one to the next and the last to the first.
 */
#include "canvas/ShapeQuad.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

CShape* CShapeQuad::Clone() const
{
    auto* copy = new CShapeQuad();
    CopyBaseTo(copy);
    for (int i = 0; i < 4; ++i)
        copy->m_corners[i] = m_corners[i];
    return copy;
}

void CShapeQuad::Draw(CViewPort* viewPort)
{
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    if (!canvas)
        return;
    // Without a style the outline is red, as the low byte of a COLORREF is red.
    CBrushPtr brush = canvas->CreateBrushRgb(m_style ? m_style->lineColor : 0x0000FFu);
    if (!brush)
        return;
    float points[10];
    // The fifth point repeats corner 0 to close the outline, hence ten floats.
    for (int i = 0; i < 5; ++i) {
        const CShapeVertex& c = m_corners[i % 4];
        points[2 * i] = static_cast<float>(viewPort->WorldToScreenX(c.x, c.y));
        points[2 * i + 1] = static_cast<float>(viewPort->WorldToScreenY(c.x, c.y));
    }
    canvas->DrawPolyline(brush.get(), points, 5, 1.0f);
}

void CShapeQuad::SetCorner(int index, const CShapeVertex* vertex)
{
    if (index < 0 || index > 3 || !vertex)
        return;
    m_corners[index] = *vertex;
}

// Overwrites the four values instead of widening them, so the caller need not initialise them.
void CShapeQuad::GetCornerBounds(double& minX, double& minY, double& maxX, double& maxY) const
{
    minX = maxX = m_corners[0].x;
    minY = maxY = m_corners[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, m_corners[i].x);
        maxX = std::max(maxX, m_corners[i].x);
        minY = std::min(minY, m_corners[i].y);
        maxY = std::max(maxY, m_corners[i].y);
    }
}

// Works for either winding of a convex quad. On the unit square, (0.5, 0.5) gives four positive
// products; (0.5, 0) gives one zero and three positive, so points on an edge are outside.
bool CShapeQuad::IsPointInside(double px, double py) const
{
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const CShapeVertex& a = m_corners[i];
        const CShapeVertex& b = m_corners[(i + 1) % 4];
        const double cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        if (cross > 0.0)
            ++positive;
        else if (cross < 0.0)
            ++negative;
    }
    return positive == 4 || negative == 4;
}
