// The S-52 drawing instructions: symbols (SY), area patterns (AP) and colours (AC), simple (LS) and
// complex (LC) lines, sector lights (SL), texts (TX, TE) and the conditional procedures (CS).
#include "enc/S52.h"

#include "canvas/Canvas.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ViewPort.h"
#include "enc/S52Rules.h"
#include "platform/AnsiCodec.h"

#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Both strings need at least two characters; ExecuteInstruction has already refused anything
// shorter than three.
bool StartsWithS52(const char* text, const char* prefix)
{
    return text[0] == prefix[0] && text[1] == prefix[1];
}

// Symbol units per screen pixel: DrawComplexLineAlong divides an extent by it, so 300 units become
// 10 pixels.
constexpr float kSymbolScale = 30.0f;

} // namespace

// Runs one instruction by its two-letter code; the handler chosen reads its own arguments. An
// unknown code or arguments that do not fit draw nothing and report nothing. Feature, view and
// text are checked for null here, and the handlers rely on that. ConditionalSymbology comes back
// through this method with the instructions it computes.
void CS52::ExecuteInstruction(CShape* feature, CViewPort* view, const char* instruction)
{
    if (!instruction || std::strlen(instruction) < 3 || !feature || !view)
        return;
    if (StartsWithS52(instruction, "SY")) {
        DrawSymbol(feature, view, instruction);
    } else if (StartsWithS52(instruction, "AP")) {
        FillAreaPattern(feature, view, instruction);
    } else if (StartsWithS52(instruction, "AC")) {
        FillAreaColor(feature, view, instruction);
    } else if (StartsWithS52(instruction, "LS")) {
        char style[5] = {}, token[6] = {};
        int width = 0;
        // sscanf ends a %5s at white space or at the width, not at the bracket, so the colour
        // token has to be five characters long: a four-letter one would take the ")" with it and
        // be looked up in that form.
        if (std::sscanf(instruction, "LS(%4s,%1d,%5s)", style, &width, token) != 3)
            return;
        const int dash = std::strstr(style, "DASH") ? 1 : std::strstr(style, "DOTT") ? 2 : 0;
        if (feature->GetType() == CShape::TypePolyline)
            DrawLineStyle(feature, view, GetColor(token), width, dash);
        else if (feature->GetType() == CShape::TypePolygon)
            DrawAreaBoundary(feature, view, GetColor(token), width);
    } else if (StartsWithS52(instruction, "LC")) {
        DrawComplexLine(feature, view, instruction);
    } else if (StartsWithS52(instruction, "TX")) {
        ShowText(feature, view, instruction);
    } else if (StartsWithS52(instruction, "TE")) {
        ShowFormattedText(feature, view, instruction);
    } else if (StartsWithS52(instruction, "SL")) {
        DrawSectorLight(feature, view, instruction);
    } else if (StartsWithS52(instruction, "CS")) {
        ConditionalSymbology(feature, view, instruction);
    }
}

// Finds the world anchor first and then converts it. wx and wy may therefore be filled even when
// the result is false, while sx and sy are written on success alone. Types without a case, such as
// multipoints, have no position.
bool CS52::FeaturePosition(CShape* feature, CViewPort* view, double& wx, double& wy, float& sx, float& sy) const
{
    switch (feature->GetType()) {
    case CShape::TypePoint: {
        const CShapeVertex& p = static_cast<CShapePoint*>(feature)->GetPoint();
        wx = p.x;
        wy = p.y;
        break;
    }
    case CShape::TypePolygon: static_cast<CShapePolygon*>(feature)->GetCentroid(wx, wy); break;
    case CShape::TypePolyline: static_cast<CShapePolyline*>(feature)->GetCenter(wx, wy); break;
    default: return false;
    }
    // The test is on the anchor alone: a large area whose centroid lies off the screen gets no
    // symbol or text, though part of it may be in view.
    if (!view->IsPointVisible(wx, wy, 0))
        return false;
    sx = static_cast<float>(view->WorldToScreenX(wx, wy));
    sy = static_cast<float>(view->WorldToScreenY(wx, wy));
    return true;
}

void CS52::DrawSymbol(CShape* feature, CViewPort* view, const char* instruction)
{
    if (!showSymbols)
        return;
    char name[9] = {};
    double rotation = 0;
    // One conversion is enough because the rotation is optional: "SY(QUESMRK1)" leaves it at 0,
    // "SY(QUESMRK1),45" sets it to 45.
    if (std::sscanf(instruction, "SY(%8s),%lf", name, &rotation) < 1)
        return;
    CS52Symbol* symbol = FindSymbol(name, false, false);
    if (!symbol)
        return;
    double wx = 0, wy = 0;
    float sx = 0, sy = 0;
    if (!FeaturePosition(feature, view, wx, wy, sx, sy))
        return;
    double orient = 0;
    // A non-zero ORIENT wins over the instruction's rotation; an ORIENT of 0 counts as absent. The
    // symbol object is shared through the cache, so the rotation is set before the draw, or the
    // previous feature's turn would remain.
    symbol->rotation = GetAttributeDouble(feature, "ORIENT", orient) && orient != 0 ? orient : rotation;
    if (symbol->IsRaster())
        DrawRasterSymbol(view->GetCanvas(), symbol, sx, sy);
    else
        DrawVectorSymbol(view->GetCanvas(), symbol, sx, sy, kSymbolScale);
}

QPainterPath CS52::AreaPath(CShape* feature, CViewPort* view) const
{
    // Odd-even: a ring inside the outer one is a hole whichever way the reader chained its edges
    // (with the winding rule a hole running the outer ring's way fills, and an island's water
    // area covers the island).
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    auto* area = static_cast<CShapePolygon*>(feature);
    for (size_t r = 0; r < area->GetRingCount(); ++r) {
        const CShapePolygonRing* ring = area->GetRing(r);
        if (!ring || ring->GetVertexCount() == 0)
            continue;
        for (unsigned i = 0; i < ring->GetVertexCount(); ++i) {
            const CShapeVertex* v = ring->GetVertex(i);
            const QPointF p(view->WorldToScreenX(v->x, v->y), view->WorldToScreenY(v->x, v->y));
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        path.closeSubpath();
    }
    return path;
}

// Fills an area with a repeated symbol. The symbol is drawn once into a transparent tile, which is
// kept in its bitmap; later fills go straight to the brush. If the tile cannot be made, the bitmap
// stays empty and the next fill tries again.
void CS52::FillAreaPattern(CShape* feature, CViewPort* view, const char* instruction)
{
    char name[9] = {};
    if (feature->GetType() != CShape::TypePolygon || std::strlen(instruction) < 12 ||
        std::sscanf(instruction, "AP(%8s)", name) < 1)
        return;
    CS52Symbol* symbol = FindSymbol(name, false, true);
    CCanvas* canvas = view->GetCanvas();
    if (!symbol || !canvas)
        return;
    if (!symbol->bitmap) {
        QImage tile(200, 200, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        CCanvas patternCanvas;
        if (!patternCanvas.CreateOnBitmap(tile))
            return;
        patternCanvas.BeginDraw();
        // The shared symbol may still carry a rotation from an earlier draw, and the kept tile
        // would preserve it. The pivot goes to the middle of the tile, so parts more than 100
        // pixels from it on either axis are cut off.
        symbol->rotation = 0;
        DrawVectorSymbol(&patternCanvas, symbol, 100.0f, 100.0f, kSymbolScale);
        patternCanvas.EndDraw();
        QImage result = patternCanvas.TakeBitmap();
        if (result.isNull())
            return;
        symbol->bitmap = std::make_unique<QImage>(std::move(result));
    }
    const QBrush brush(*symbol->bitmap);
    const QPainterPath path = AreaPath(feature, view);
    canvas->FillGeometry(&path, &brush);
}

void CS52::FillAreaColor(CShape* feature, CViewPort* view, const char* instruction)
{
    if (feature->GetType() != CShape::TypePolygon || std::strlen(instruction) < 9)
        return;
    char token[6] = {};
    int transparency = 0;
    // The comma chooses between the two forms, "AC(DEPVS,1)" and "AC(DEPVS)"; a text with a comma
    // but no digit after it is refused.
    if (std::strchr(instruction, ',')) {
        if (std::sscanf(instruction, "AC(%5s,%1d)", token, &transparency) != 2)
            return;
    } else if (std::sscanf(instruction, "AC(%5s)", token) != 1) {
        return;
    }
    CCanvas* canvas = view->GetCanvas();
    if (!canvas)
        return;
    CBrushPtr brush = canvas->CreateBrushRgb(GetColor(token));
    const QPainterPath path = AreaPath(feature, view);
    canvas->FillGeometry(&path, brush.get());
}

namespace {

// The screen points of count vertices.
void ScreenPointsS52(CViewPort* view, const CShape* shape, std::vector<float>& out)
{
    // Cleared first, so a caller may reuse one vector for several shapes. Null vertices are
    // skipped, so the number of points is size / 2 and not the vertex count.
    out.clear();
    out.reserve(shape->GetVertexCount() * 2);
    for (unsigned i = 0; i < shape->GetVertexCount(); ++i) {
        const CShapeVertex* v = shape->GetVertex(i);
        if (!v)
            continue;
        out.push_back(static_cast<float>(view->WorldToScreenX(v->x, v->y)));
        out.push_back(static_cast<float>(view->WorldToScreenY(v->x, v->y)));
    }
}

} // namespace

void CS52::DrawLineStyle(CShape* feature, CViewPort* view, COLORREF color, int width, int style)
{
    CCanvas* canvas = view->GetCanvas();
    if (!canvas || !feature->IsVisible(view) || feature->GetVertexCount() == 0)
        return;
    std::vector<float> points;
    ScreenPointsS52(view, feature, points);
    CBrushPtr brush = canvas->CreateBrushRgb(color);
    canvas->SetDashStyle(style);
    canvas->DrawPolyline(brush.get(), points.data(), static_cast<int>(points.size() / 2), static_cast<float>(width));
    // The dash style is a state of the canvas. Without this reset, lines drawn later by methods
    // that do not set it, such as DrawAreaBoundary, would come out dashed.
    canvas->SetDashStyle(0);
}

void CS52::DrawAreaBoundary(CShape* feature, CViewPort* view, COLORREF color, int width)
{
    CCanvas* canvas = view->GetCanvas();
    if (!canvas || !feature->IsVisible(view))
        return;
    CBrushPtr brush = canvas->CreateBrushRgb(color);
    auto* area = static_cast<CShapePolygon*>(feature);
    std::vector<float> points;
    for (size_t r = 0; r < area->GetRingCount(); ++r) {
        const CShapePolygonRing* ring = area->GetRing(r);
        if (!ring)
            continue;
        ScreenPointsS52(view, ring, points);
        canvas->DrawPolyline(brush.get(), points.data(), static_cast<int>(points.size() / 2), static_cast<float>(width));
    }
}

// Repeats a symbol along a line or round the rings of an area. A line keeps the direction of its
// vertices. Rings are brought to a fixed direction on copies, because the symbol turns with the
// segment and its one-sided parts would otherwise fall inside or outside by chance.
void CS52::DrawComplexLine(CShape* feature, CViewPort* view, const char* instruction)
{
    char name[9] = {};
    if (std::sscanf(instruction, "LC(%8s)", name) < 1)
        return;
    CS52Symbol* symbol = FindSymbol(name, true, false);
    if (!symbol)
        return;
    if (feature->GetType() == CShape::TypePolyline) {
        DrawComplexLineAlong(feature, view, symbol);
        return;
    }
    if (feature->GetType() != CShape::TypePolygon)
        return;
    auto* area = static_cast<CShapePolygon*>(feature);
    for (size_t r = 0; r < area->GetRingCount(); ++r) {
        const CShapePolygonRing* ring = area->GetRing(r);
        if (!ring)
            continue;
        std::vector<const CShapeVertex*> vertices;
        for (unsigned i = 0; i < ring->GetVertexCount(); ++i)
            if (const CShapeVertex* v = ring->GetVertex(i))
                vertices.push_back(v);
        CShapePolyline copy;
        for (const CShapeVertex* v : vertices)
            copy.AddVertex(new CShapeVertex(v->x, v->y, v->z));
        // The first ring runs counter-clockwise, the others clockwise.
        const bool reverse = copy.IsClockwise() != (r > 0);
        // A clockwise first ring gives true != false and is reversed; a clockwise hole gives true
        // != true and stays. First ring and holes thus run in opposite directions, which keeps the
        // area on the same side of travel.
        if (reverse) {
            CShapePolyline reversed;
            for (auto it = vertices.rbegin(); it != vertices.rend(); ++it)
                reversed.AddVertex(new CShapeVertex((*it)->x, (*it)->y, (*it)->z));
            DrawComplexLineAlong(&reversed, view, symbol);
        } else {
            DrawComplexLineAlong(&copy, view, symbol);
        }
    }
}

void CS52::DrawComplexLineAlong(CShape* line, CViewPort* view, CS52Symbol* symbol)
{
    CCanvas* canvas = view->GetCanvas();
    if (!canvas || line->GetVertexCount() < 2 || !line->IsVisible(view))
        return;
    // The plain line takes the symbol's first colour, or 0 (black) when it defines none.
    const COLORREF plainColor = symbol->colors.empty() ? 0 : SymbolColor(*symbol, symbol->colors.front().first);
    CBrushPtr plainBrush = canvas->CreateBrushRgb(plainColor);
    // Length of one repeat in pixels, from the pivot to the symbol's right edge: offsetX 100,
    // sizeX 600 and pivotX 100 give 600 / 30 = 20.
    const float repeat = static_cast<float>(symbol->offsetX + symbol->sizeX - symbol->pivotX) / kSymbolScale;
    const float right = static_cast<float>(view->GetScreenWidth()), bottom = static_cast<float>(view->GetScreenHeight());
    std::vector<float> points;
    ScreenPointsS52(view, line, points);
    for (size_t i = 0; i + 3 < points.size(); i += 2) {
        float x1 = points[i], y1 = points[i + 1], x2 = points[i + 2], y2 = points[i + 3];
        if (!S52ClipSegment(0.0f, 0.0f, right, bottom, x1, y1, x2, y2))
            continue;
        // Degrees from the screen's x axis: a segment going right gives 0, one straight towards
        // larger y gives 90. It must be set before the walk, whose first callback draws with it.
        symbol->rotation = std::atan2(y2 - y1, x2 - x1) * 57.2957763671875;
        // Each segment is walked on its own, so the repeat starts anew at a vertex. The second
        // callback rules a one-pixel line from the position it is given to the segment's end.
        S52WalkSegment(
            x1, y1, x2, y2, repeat,
            [&](float x, float y) { DrawVectorSymbol(canvas, symbol, x, y, kSymbolScale); },
            [&](float x, float y) { canvas->DrawLine(plainBrush.get(), x, y, x2, y2, 1.0f); });
    }
}

// The radius goes to the canvas without a world-to-screen conversion, so the arc keeps its size
// when the map is zoomed.
void CS52::DrawSectorLight(CShape* feature, CViewPort* view, const char* instruction)
{
    if (feature->GetType() != CShape::TypePoint || std::strlen(instruction) < 24)
        return;
    char outline[6] = {}, colour[6] = {};
    int outlineWidth = 0, width = 0;
    double start = 0, end = 0, radius = 0;
    if (std::sscanf(instruction, "SL(%5s,%5s,%1d,%1d,%lf,%lf,%lf)", outline, colour, &outlineWidth, &width, &start, &end,
                    &radius) != 7)
        return;
    double wx = 0, wy = 0;
    float sx = 0, sy = 0;
    CCanvas* canvas = view->GetCanvas();
    if (!canvas || !FeaturePosition(feature, view, wx, wy, sx, sy))
        return;
    CBrushPtr outlineBrush = canvas->CreateBrushRgb(GetColor(outline));
    CBrushPtr brush = canvas->CreateBrushRgb(GetColor(colour));
    // Both arcs share centre, radius and angles, so the order counts: the coloured arc covers the
    // middle of the outline. With widths 4 and 2, one pixel of outline stays visible on either
    // side.
    canvas->DrawArc(outlineBrush.get(), sx, sy, static_cast<float>(radius), static_cast<float>(start),
                    static_cast<float>(end), static_cast<float>(outlineWidth));
    canvas->DrawArc(brush.get(), sx, sy, static_cast<float>(radius), static_cast<float>(start), static_cast<float>(end),
                    static_cast<float>(width));
}

void CS52::ShowText(CShape* feature, CViewPort* view, const char* instruction)
{
    if (!showText || std::strlen(instruction) < 36)
        return;
    char acronym[7] = {}, token[6] = {};
    int h = 0, v = 0, spacing = 0, style = 0, weight = 0, widthCode = 0, body = 0, dx = 0, dy = 0, group = 0;
    // The quoted group is split by digit count: '15110' gives style 1, weight 5, widthCode 1 and
    // body 10. The acronym must have six characters, because %6s would read over the comma of a
    // shorter one and the match would fail.
    if (std::sscanf(instruction, "TX(%6s,%1d,%1d,%1d,'%1d%1d%1d%2d',%d,%d,%5s,%d)", acronym, &h, &v, &spacing, &style,
                    &weight, &widthCode, &body, &dx, &dy, token, &group) != 12)
        return;
    if (std::strstr(acronym, "NATSUR"))
        return;
    QString value;
    if (!GetAttributeString(feature, acronym, value) || value.isEmpty())
        return;
    DrawText(feature, view, bvplatform::AnsiToUnicode(bvplatform::UnicodeToAnsi(value)), GetColor(token));
}

void CS52::ShowFormattedText(CShape* feature, CViewPort* view, const char* instruction)
{
    if (!showText)
        return;
    char format[257] = {}, acronym[7] = {}, token[6] = {};
    int h = 0, v = 0, spacing = 0, style = 0, weight = 0, widthCode = 0, body = 0, dx = 0, dy = 0, group = 0;
    // The scan set takes up to 256 characters before the closing quote and needs at least one, so
    // an empty format is refused.
    if (std::sscanf(instruction, "TE('%256[^']','%6s',%1d,%1d,%1d,'%1d%1d%1d%2d',%d,%d,%5s,%d)", format, acronym, &h, &v,
                    &spacing, &style, &weight, &widthCode, &body, &dx, &dy, token, &group) != 13)
        return;
    QString value;
    // Unlike in ShowText, an empty value is passed on; S52FormatText decides whether it gives a
    // text.
    if (!GetAttributeString(feature, acronym, value))
        return;
    QString text;
    if (!S52FormatText(format, value, text))
        return;
    DrawText(feature, view, text, GetColor(token));
}

void CS52::DrawText(CShape* feature, CViewPort* view, const QString& text, COLORREF color)
{
    double wx = 0, wy = 0;
    float sx = 0, sy = 0;
    CCanvas* canvas = view->GetCanvas();
    if (!canvas || text.isEmpty() || !FeaturePosition(feature, view, wx, wy, sx, sy))
        return;
    CBrushPtr brush = canvas->CreateBrushRgb(color);
    // DejaVu Sans, a font every Debian desktop has, in a 10-pixel size.
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("DejaVu Sans"), 10.0f);
    if (!brush || !format)
        return;
    format->wordWrap = false;
    // Starts 6 pixels right of and 6 pixels above the position, clear of the point where a symbol
    // of the same feature has its pivot.
    canvas->DrawLabelAt(brush.get(), sx + 6.0f, sy - 6.0f, format.get(), text);
}
