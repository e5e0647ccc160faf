/*
 * Draws a text at its first vertex and remembers the turned rectangle it covered on screen. Draw
 * fills that box in pixels, and HitTest and GetBox read it, so both report nothing until a Draw
 * has got as far as measuring the text. After the view changes, the box is out of step until the
 * next Draw.
 */
#include "canvas/ShapeText.h"

#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/ShapeColors.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ViewPort.h"

namespace {
// Gives the box corners the x and y members that IsInsideCorners reads through pointers.
struct CornerPoint {
    double x;
    double y;
};
}

// The screen box is not copied; the copy gets its own when it is drawn.
CShape* CShapeText::Clone() const
{
    auto* copy = new CShapeText();
    CopyBaseTo(copy);
    CloneVerticesTo(copy);
    copy->m_text = m_text;
    copy->m_angle = m_angle;
    copy->m_height = m_height;
    return copy;
}

void CShapeText::Draw(CViewPort* viewPort)
{
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    const CShapeVertex* anchor = m_vertices.empty() ? nullptr : m_vertices.front();
    if (!canvas || !anchor || !viewPort->IsPointVisible(anchor->x, anchor->y, 0.0))
        return;
    // Changes the stored text, not a local copy; a text of blanks becomes empty and is not drawn.
    m_text = m_text.trimmed();
    if (m_text.isEmpty())
        return;
    // The height is in world units, so the font grows and shrinks with the zoom.
    const float size = static_cast<float>(viewPort->WorldToScreenDY(m_height));
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Consolas"), size);
    const CColorF color = m_style ? CCanvas::ToColorF(m_style->lineColor) : shapecolors::kBlack;
    CBrushPtr brush = canvas->CreateBrush(color);
    if (!format || !brush)
        return;
    float w = 0.0f, h = 0.0f;
    canvas->MeasureText(format.get(), m_text, w, h);
    const float sx = static_cast<float>(viewPort->WorldToScreenX(anchor->x, anchor->y));
    const float sy = static_cast<float>(viewPort->WorldToScreenY(anchor->x, anchor->y));
    // The box as drawn: turned by the text's angle and the view's rotation together.
    const double turn = m_angle + viewPort->GetRotation();
    const double a = turn * 0.017453292519943295;
    const double ca = std::cos(a), sa = std::sin(a);
    // The corners run from the anchor along the baseline, then up by the height. With the anchor
    // at (100, 50), w = 40, h = 10 and no turn they are (100,50), (140,50), (140,40), (100,40),
    // the rectangle drawn below, as screen y points down.
    m_box[0][0] = sx;
    m_box[0][1] = sy;
    m_box[1][0] = static_cast<float>(sx + w * ca);
    m_box[1][1] = static_cast<float>(sy + w * sa);
    m_box[2][0] = static_cast<float>(m_box[1][0] + h * sa);
    m_box[2][1] = static_cast<float>(m_box[1][1] - h * ca);
    m_box[3][0] = static_cast<float>(m_box[2][0] - w * ca);
    m_box[3][1] = static_cast<float>(m_box[2][1] - w * sa);
    m_hasBox = true;
    // From here on the canvas turns everything about the anchor, so the rectangles below are given
    // unturned.
    canvas->SetRotation(sx, sy, static_cast<float>(turn));
    if (m_selected) {
        CCanvas::SetBrushColor(brush.get(), shapecolors::kYellow);
        canvas->FillRectangle(brush.get(), sx, sy - h, sx + w, sy);
        CCanvas::SetBrushColor(brush.get(), color);
    }
    canvas->DrawText(brush.get(), sx, sy - h, sx + w, sy, format.get(), m_text);
    // Has to be undone, or whatever is drawn next would be turned as well.
    canvas->SetRotation(0.0f, 0.0f, 0.0f);
}

bool CShapeText::HitTest(CViewPort* viewPort, const double& x, const double& y)
{
    if (!viewPort || !m_hasBox)
        return false;
    // The point goes to the screen the way the box was drawn, rotation included.
    const double px = viewPort->WorldToScreenX(x, y);
    const double py = viewPort->WorldToScreenY(x, y);
    CornerPoint corners[4];
    const CornerPoint* pointers[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = {m_box[i][0], m_box[i][1]};
        pointers[i] = &corners[i];
    }
    return CShapePolygonRing::IsInsideCorners(pointers, 4, px, py);
}

// Widens the caller's values by one unit around the anchor, so they must hold a valid start. The
// extent of the text is not included: an anchor at (10, 20) contributes 9 to 11 and 19 to 21.
void CShapeText::GetBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    const CShapeVertex* anchor = m_vertices.empty() ? nullptr : m_vertices.front();
    if (!anchor)
        return;
    minX = std::min(minX, anchor->x - 1.0);
    minY = std::min(minY, anchor->y - 1.0);
    maxX = std::max(maxX, anchor->x + 1.0);
    maxY = std::max(maxY, anchor->y + 1.0);
}

void CShapeText::CollectVertices(std::vector<CShapeVertex*>& vertices)
{
    CollectFromVertices(vertices);
}

void CShapeText::Offset(const double& dx, const double& dy, const double& dz)
{
    OffsetVertices(dx, dy, dz);
}

void CShapeText::Scale(const double& sx, const double& sy, const double& sz)
{
    ScaleVertices(sx, sy, sz);
}

void CShapeText::Rotate(const double& angle)
{
    RotateVertices(angle);
}

// Writes x, y pairs in pixels, starting at the anchor; on false the array is left untouched.
bool CShapeText::GetBox(float corners[8]) const
{
    if (!m_hasBox)
        return false;
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = m_box[i][0];
        corners[2 * i + 1] = m_box[i][1];
    }
    return true;
}
