/*
 * Holds the map comments and paints them as framed text boxes centred on their positions. Add and
 * Clone let in only comments that have a position. Draw turns latitude and longitude into map
 * coordinates with cfg, then into screen coordinates with the viewport, and stores the resulting
 * box in the comment, so left, top, right and bottom are as recent as the last Draw that reached
 * it.
 */
#include "project/Comments.h"

#include <algorithm>

#include "geodesy/Cfg.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

void CComment::CopyFrom(const CComment& other)
{
    text = other.text;
    font = other.font;
    latitude = other.latitude;
    longitude = other.longitude;
    backColor = other.backColor;
    textColor = other.textColor;
    size = other.size;
    selected = other.selected;
    left = other.left;
    top = other.top;
    right = other.right;
    bottom = other.bottom;
}

void CComments::Add(CComment* comment)
{
    if (!comment || Contains(comment) || !comment->HasPosition())
        return;
    // A refused comment is not deleted here and still belongs to the caller; CFileProject notices
    // the refusal by the unchanged count.
    Append(comment);
}

CComments* CComments::Clone() const
{
    auto* list = new CComments;
    list->visible = visible;
    for (const CComment* c : m_elements)
        if (c->HasPosition())
            list->Append(c->Clone());
    return list;
}

void CComments::GetBounds(CCfg* cfg, double& minX, double& minY, double& maxX, double& maxY) const
{
    MapBoundsOfPositions(m_elements, cfg, minX, minY, maxX, maxY);
}

// The text size grows by 10 on each side: a text of 40 by 20 centred on (100, 100) gives the box
// 70, 80, 130, 120.
void CComments::BoxAround(double x, double y, double w, double h, double box[4])
{
    box[0] = x - 10 - w / 2;
    box[1] = y - 10 - h / 2;
    box[2] = x + 10 + w / 2;
    box[3] = y + 10 + h / 2;
}

void CComments::Draw(CViewPort* viewport, CCfg* cfg)
{
    if (!visible || !viewport || !viewport->GetCanvas() || !cfg)
        return;
    CCanvas* canvas = viewport->GetCanvas();
    auto textBrush = canvas->CreateBrush(0, 0, 0, 1);
    auto yellow = canvas->CreateBrush(1, 1, 0, 1);
    auto back = canvas->CreateBrush(1, 1, 1, 1);
    if (!textBrush || !yellow || !back)
        return;
    for (CComment* c : m_elements) {
        if (!c->visible)
            continue;
        auto format = canvas->CreateTextFormat(c->font, static_cast<float>(c->size));
        if (!format)
            continue;
        format->SetTextAlignment(CTextFormat::AlignCenter);
        format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        double n = 0, e = 0;
        // The conversion fills the northing first, while the viewport takes the easting first.
        cfg->WGS84ToMap(c->latitude, c->longitude, n, e);
        const double x = viewport->WorldToScreenX(e, n), y = viewport->WorldToScreenY(e, n);
        CCanvas::SetBrushColor(textBrush.get(), CCanvas::ToColorF(c->textColor & 0xFFFFFF));
        CCanvas::SetBrushColor(back.get(), CCanvas::ToColorF(c->backColor & 0xFFFFFF));
        float w = 0, h = 0;
        canvas->MeasureText(format.get(), c->text, w, h);
        double b[4];
        BoxAround(x, y, w, h, b);
        // Stored before the insets below, so this is the outer box, cut to whole numbers towards
        // zero.
        c->left = static_cast<int32_t>(b[0]);
        c->top = static_cast<int32_t>(b[1]);
        c->right = static_cast<int32_t>(b[2]);
        c->bottom = static_cast<int32_t>(b[3]);
        float l = static_cast<float>(b[0]), t = static_cast<float>(b[1]), r = static_cast<float>(b[2]),
              bo = static_cast<float>(b[3]);
        if (c->selected)
            canvas->FillRectangle(yellow.get(), l, t, r, bo);
        // A back colour of 0x1000000 or more means no frame and no filling, only the text.
        // Otherwise each inset leaves a rim of 2: with the box 70 to 130, yellow shows from 70
        // when selected, the text colour from 72 and the back colour from 74.
        if (c->backColor < 0x1000000) {
            l += 2, t += 2, r -= 2, bo -= 2;
            canvas->FillRectangle(textBrush.get(), l, t, r, bo);
            l += 2, t += 2, r -= 2, bo -= 2;
            canvas->FillRectangle(back.get(), l, t, r, bo);
        }
        canvas->DrawText(textBrush.get(), l, t, r, bo, format.get(), c->text);
    }
}
