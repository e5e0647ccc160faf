/*
 * Draws what lies over the chart, from grids, scale bar and legend to the vessel and warnings, and
 * moves the visible extent. Settings, geodesy and units are fetched from MapContext in each call,
 * and a drawing method returns without output when something it needs is absent. World positions
 * are turned into pixels just before drawing; dash style and rotation are canvas state and are put
 * back to zero after use. DrawScaleBar and DrawLegend leave their heights in scaleBarHeight and
 * legendHeight, which DrawNorthArrow reads to choose its corner, so it has to run after them to
 * see current values. Panning and centring keep the world size, zooming changes it.
 */
#include "map/ChartView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "foundation/HelperGeometry.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "map/ColorSet.h"
#include "map/Layer.h"
#include "map/MapContext.h"
#include "canvas/Canvas.h"
#include "canvas/Shape.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// No grid draws more lines than this in one direction, whatever the extent and the interval
// (huge coordinates where adding the step changes nothing, values that are not finite).
constexpr int kMaxGridSteps = 2000;

// Text beyond 127 characters is cut off by snprintf, which matters for huge values printed without
// an exponent.
QString Printf(const char* format, double value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

// The values start, start + step, ... below end, at most kMaxGridSteps of them.
std::vector<double> Steps(double start, double end, double step)
{
    std::vector<double> values;
    // The negated comparison also catches a step that is not a number, which step <= 0.0 would let
    // through.
    if (!std::isfinite(start) || !std::isfinite(end) || !(step > 0.0) || !std::isfinite(step))
        return values;
    double v = start;
    for (int i = 0; v < end && i < kMaxGridSteps; ++i) {
        values.push_back(v);
        // Each value is computed from start instead of adding step to the last one, so rounding
        // errors do not pile up along the grid.
        const double next = start + (i + 1) * step;
        // For huge values the step can vanish in rounding: 1e17 + 1 is 1e17 again. The loop then
        // ends after that one value.
        if (!(next > v))
            break;
        v = next;
    }
    return values;
}

// A borrowed pointer that the vessel keeps owning. Null for no vessel, so callers need to test
// only the result.
CGlobalData* LiveData(CMobile* vessel)
{
    return vessel ? vessel->liveData.get() : nullptr;
}

bool HasCurrentPosition(const CGlobalData* live)
{
    return live && live->fresh[FRESH_POSITION] != 0;
}

// When no callback is set, a project counts as open.
bool ProjectOpen()
{
    const auto& open = MapContext().isProjectOpen;
    return !open || open();
}

// A length of the vessel outline's unit in metres.
double OutlineToMetres(double value, int32_t unit)
{
    // Unit 0 is treated as metres, like 9001. Without a unit converter the value passes unchanged.
    if (unit == 0 || unit == 9001)
        return value;
    if (CUnitConverter* units = MapContext().units)
        return units->Convert(unit, 9001, value);
    return value;
}

} // namespace

CChartView::CChartView()
{
    SetDefaultView();
}

CChartView::~CChartView() = default;

void CChartView::ResetView()
{
    SetDefaultView();
}

// ---------------------------------------------------------------------------------------------
// Grids

void CChartView::DrawGrids()
{
    if (!GetCanvas())
        return;
    DrawProjectedGrid(1);
    DrawProjectedGrid(2);
    DrawGeographicGrid();
}

// Draws grid 1 or 2 with its own settings; any other n draws nothing. Labels come first and for
// every type but 0, then type 1 adds lines, type 2 crosses and type 3 small squares.
void CChartView::DrawProjectedGrid(int n)
{
    CCanvas* canvas = GetCanvas();
    CConfiguration* config = MapContext().config;
    if (!canvas || !config || (n != 1 && n != 2))
        return;
    CGlobalSettings g;
    config->GetGlobals(g);
    const int type = n == 1 ? g.gridType1 : g.gridType2;
    const int lineType = n == 1 ? g.gridLineType1 : g.gridLineType2;
    const COLORREF color = n == 1 ? g.gridColor1 : g.gridColor2;
    const bool automatic = (n == 1 ? g.gridAuto1 : g.gridAuto2) != 0;
    // The automatic interval starts from a tenth of the view's width: 800 units across give 80,
    // which RoundUpToStep then rounds.
    const double interval = automatic ? RoundUpToStep(GetViewWidthUnits() / 10.0, 4)
                                      : (n == 1 ? g.gridInterval1 : g.gridInterval2);
    CBrushPtr brush = canvas->CreateBrushRgb(color);
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Consolas"), 12.0f);
    if (!brush || !format)
        return;
    // The check below gives up when more than ten intervals fit across the view. With a width of
    // 1000, an interval of 200 gives 5 and is drawn, while 50 gives 20 and is not.
    const double w = GetWorldWidth(), h = GetWorldHeight();
    // A negative or non-numeric interval draws nothing either.
    if (type == 0 || !(interval > 0.0) || w / interval > 10.0)
        return;
    // The spacing is at least one map unit, so an interval of 0.25 is drawn as 1. The labels print
    // whole units.
    const double D = std::max(1.0, interval);
    if (type == 1 && (lineType == 1 || lineType == 2))
        canvas->SetDashStyle(lineType);

    const double minX = GetMinX(), minY = GetMinY(), maxX = GetMaxX(), maxY = GetMaxY();
    const double W = GetScreenWidth(), H = GetScreenHeight();
    const double rotation = GetRotation();
    // The start lies one view width outside and is rounded down to a multiple of D, so grid lines
    // stay at fixed world positions while the view pans. With minX 1234, w 500 and D 100 it is
    // floor(7.34) * 100 = 700.
    const double X0 = std::floor((minX - w) / D) * D;
    const double Y0 = std::floor((minY - h) / D) * D;

    // Labels where the grid lines cross four segments along the screen edges.
    auto label = [&](const QString& text, double x1, double y1, double x2, double y2, const double (*edges)[4],
                     bool vertical) {
        for (int e = 0; e < 4; ++e) {
            const double* s = edges[e];
            // The screen segment is taken into world coordinates, where the grid line is given,
            // and the crossing goes back to pixels. That way the labels find their place in a
            // rotated view too.
            const double ax = ScreenToWorldX(s[0], s[1]), ay = ScreenToWorldY(s[0], s[1]);
            const double bx = ScreenToWorldX(s[2], s[3]), by = ScreenToWorldY(s[2], s[3]);
            double px = 0.0, py = 0.0;
            if (IntersectSegments(x1, y1, x2, y2, ax, ay, bx, by, px, py) != 1)
                continue;
            const float sx = static_cast<float>(WorldToScreenX(px, py));
            const float sy = static_cast<float>(WorldToScreenY(px, py));
            float tw = 0.0f, th = 0.0f;
            canvas->MeasureText(format.get(), text, tw, th);
            // Both kinds of text turn about the crossing point with the view; text for vertical
            // lines turns a further -90 degrees to run along its line.
            if (vertical) {
                canvas->SetRotation(sx, sy, static_cast<float>(rotation - 90.0));
                canvas->DrawText(brush.get(), sx - tw, sy, sx + tw, sy + th, format.get(), text);
            } else {
                canvas->SetRotation(sx, sy, static_cast<float>(rotation));
                canvas->DrawText(brush.get(), sx, sy, sx + tw, sy + th, format.get(), text);
            }
            // Reset for each label, because the measuring and drawing that follow expect an
            // unrotated canvas.
            canvas->SetRotation(0.0f, 0.0f, 0.0f);
        }
    };
    // Segments in pixels as x1, y1, x2, y2: top, left, right, bottom. The right and bottom ones
    // lie 40 to 60 pixels inside the screen to leave room for the text. A grid line that crosses
    // several of them gets a label at each crossing.
    const double horizontalEdges[4][4] = {
        {10, 20, W + 10, 20}, {0, 10, 0, H - 40}, {W - 50, 10, W - 50, H - 40}, {10, H - 40, W + 10, H - 40}};
    const double verticalEdges[4][4] = {
        {10, 20, W + 10, 20}, {0, 10, 0, H - 50}, {W - 50, 10, W - 50, H - 50}, {10, H - 60, W + 10, H - 60}};
    for (double y : Steps(Y0, maxY + w, D))
        label(Printf("Y%3.0lf", y), minX - w, y, maxX + w, y, horizontalEdges, false);
    for (double x : Steps(X0, maxX + w, D))
        label(Printf("X%3.0lf", x), x, minY - h, x, maxY + h, verticalEdges, true);

    if (type == 1) {
        // The lines run one view size past the extent on both sides, which leaves a margin for a
        // rotated view.
        for (double y : Steps(Y0, maxY + h, D))
            canvas->DrawLine(brush.get(), static_cast<float>(WorldToScreenX(minX - w, y)),
                             static_cast<float>(WorldToScreenY(minX - w, y)),
                             static_cast<float>(WorldToScreenX(maxX + w, y)),
                             static_cast<float>(WorldToScreenY(maxX + w, y)), 1.0f);
        for (double x : Steps(X0, maxX + w, D))
            canvas->DrawLine(brush.get(), static_cast<float>(WorldToScreenX(x, minY - h)),
                             static_cast<float>(WorldToScreenY(x, minY - h)),
                             static_cast<float>(WorldToScreenX(x, maxY + h)),
                             static_cast<float>(WorldToScreenY(x, maxY + h)), 1.0f);
    } else if (type == 2 || type == 3) {
        // The columns are the same in every row and are computed once. As at most ten intervals
        // fit across the view, there are roughly twenty of them.
        const std::vector<double> xs = Steps(X0, maxX, D);
        for (double y : Steps(Y0, maxY, D)) {
            for (double x : xs) {
                const float sx = static_cast<float>(WorldToScreenX(x, y));
                const float sy = static_cast<float>(WorldToScreenY(x, y));
                if (type == 3) {
                    canvas->FillRectangle(brush.get(), sx - 1, sy - 1, sx + 1, sy + 1);
                } else {
                    canvas->DrawLine(brush.get(), sx - 4, sy, sx + 4, sy, 1.0f);
                    canvas->DrawLine(brush.get(), sx, sy + 4, sx, sy - 4, 1.0f);
                }
            }
        }
    }
    // The dash style stays with the canvas, and what is drawn next would be dashed without this.
    canvas->SetDashStyle(0);
}

// Draws grid 3 along parallels and meridians. It is limited to an unrotated view: positions go
// through the unrotated transforms, and the labels sit at the left and top screen borders.
void CChartView::DrawGeographicGrid()
{
    CCanvas* canvas = GetCanvas();
    CConfiguration* config = MapContext().config;
    CCfg* cfg = MapContext().cfg;
    if (!canvas || !config || !cfg || GetRotation() != 0.0)
        return;
    CUnitsSettings units;
    config->GetUnits(units);
    CGlobalSettings g;
    config->GetGlobals(g);
    if (g.gridType3 == 0)
        return;
    CBrushPtr brush = canvas->CreateBrushRgb(g.gridColor3);
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Consolas"), 12.0f);
    if (!brush || !format)
        return;
    const double Wd = GetViewWidthDegrees();
    const double Hd = GetViewHeightDegrees();
    const double D = SelectGridIntervalDegrees(Wd / 10.0);
    // Besides ending the work for a view without width in degrees, this guards the divisions by D
    // below.
    if (!(D > 0.0))
        return;
    if (g.gridType3 == 1 && (g.gridLineType3 == 1 || g.gridLineType3 == 2))
        canvas->SetDashStyle(g.gridLineType3);

    double lat0 = 0.0, lon0 = 0.0, lat1 = 0.0, lon1 = 0.0;
    // MapToWGS84 takes northing before easting, hence y before x. min and max make point 0 the
    // lower corner and point 1 the upper one even for an extent whose bounds are reversed.
    cfg->MapToWGS84(std::min(GetMinY(), GetMaxY()), std::min(GetMinX(), GetMaxX()), lat0, lon0);
    cfg->MapToWGS84(std::max(GetMinY(), GetMaxY()), std::max(GetMinX(), GetMaxX()), lat1, lon1);
    // The meridians start two view widths west of the left edge, rounded down to a multiple of D,
    // and end one width past the right edge. With lon0 4.13, a width of 1 and D 0.2 they run from
    // floor(10.65) * 0.2 = 2.0 up to 6.13.
    const double lonS = std::floor((lon0 - 2.0 * Wd) / D) * D;
    const double lonE = lon0 + 2.0 * Wd;
    const double latS = std::floor((lat1 - 2.0 * Hd) / D) * D;
    const double latE = lat1 + 2.0 * Hd;
    std::vector<double> lats, lons;
    // Near the poles or the 180th meridian the widened range leaves the globe; such values are
    // dropped before they reach WGS84ToMap.
    for (double v : Steps(latS, latE, D))
        if (v >= -90.0 && v <= 90.0)
            lats.push_back(v);
    for (double v : Steps(lonS, lonE, D))
        if (v >= -180.0 && v <= 180.0)
            lons.push_back(v);

    // Degrees to map coordinates to pixels. WGS84ToMap delivers northing first, so n feeds the
    // screen's y and e its x.
    auto screen = [&](double latitude, double longitude, float& sx, float& sy) {
        double n = 0.0, e = 0.0;
        cfg->WGS84ToMap(latitude, longitude, n, e);
        sx = static_cast<float>(WorldToScreenXUnrotated(e));
        sy = static_cast<float>(WorldToScreenYUnrotated(n));
    };
    for (double lat : lats) {
        QString text;
        FormatLatitude(lat, units.displayFormat, text);
        float tw = 0.0f, th = 0.0f, sx = 0.0f, sy = 0.0f;
        canvas->MeasureText(format.get(), text, tw, th);
        // The parallel's height is taken at the western edge, where the label stands; the x result
        // is not used, as the text starts at pixel 0.
        screen(lat, lon0, sx, sy);
        canvas->DrawText(brush.get(), 0.0f, sy, tw, sy + th, format.get(), text);
    }
    for (double lon : lons) {
        QString text;
        FormatLongitude(lon, units.displayFormat, text);
        float tw = 0.0f, th = 0.0f, sx = 0.0f, sy = 0.0f;
        canvas->MeasureText(format.get(), text, tw, th);
        // Here only x counts: the text hangs at the top border and is turned by 90 degrees about
        // (sx, 0) to run along its meridian.
        screen(lat0, lon, sx, sy);
        canvas->SetRotation(sx, 0.0f, 90.0f);
        canvas->DrawText(brush.get(), sx, 0.0f, sx + tw, th, format.get(), text);
        canvas->SetRotation(0.0f, 0.0f, 0.0f);
    }
    // Protects against a flood of lines; the labels are already drawn at this point. The range
    // covers about four view widths, so a width of 1 degree with D 0.1 gives some 40 steps and
    // passes.
    if (std::fabs(lonS - lonE) / D < 200.0) {
        if (g.gridType3 == 1) {
            // A parallel is drawn as one straight line between its points on the two side edges,
            // whatever curve the projection would give it.
            for (double lat : lats) {
                float x1, y1, x2, y2;
                screen(lat, lon0, x1, y1);
                screen(lat, lon1, x2, y2);
                canvas->DrawLine(brush.get(), x1, y1, x2, y2, 1.0f);
            }
            for (double lon : lons) {
                float x1, y1, x2, y2;
                screen(lat0, lon, x1, y1);
                screen(lat1, lon, x2, y2);
                canvas->DrawLine(brush.get(), x1, y1 + 50.0f, x2, y2 - 50.0f, 1.0f);
            }
        } else if (g.gridType3 == 2 || g.gridType3 == 3) {
            for (double lat : lats) {
                for (double lon : lons) {
                    float sx, sy;
                    screen(lat, lon, sx, sy);
                    if (g.gridType3 == 3) {
                        canvas->DrawRectangle(brush.get(), sx - 1, sy - 1, sx + 1, sy + 1, 1.0f);
                    } else {
                        canvas->DrawLine(brush.get(), sx - 4, sy, sx + 4, sy, 1.0f);
                        canvas->DrawLine(brush.get(), sx, sy + 4, sx, sy - 4, 1.0f);
                    }
                }
            }
        }
    }
    canvas->SetDashStyle(0);
}

// ---------------------------------------------------------------------------------------------
// Scale bar, legend, north arrow

void CChartView::DrawScaleBar()
{
    CCanvas* canvas = GetCanvas();
    CConfiguration* config = MapContext().config;
    CCfg* cfg = MapContext().cfg;
    if (!canvas || !config || !cfg)
        return;
    CGlobalSettings g;
    config->GetGlobals(g);
    if (!g.mapScale)
        return;
    // The bar stands for about a tenth of the view's width, rounded up. Lengths of 50000 units and
    // more are not drawn.
    const double L = RoundUpToStep(GetViewWidthUnits() / 10.0, 4);
    if (!(L > 0.0) || L >= 50000.0)
        return;
    QString unit;
    cfg->GetUnitShortName(cfg->GetHorizontalUnits(), unit);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f ", L);
    const QString text = QString::fromLatin1(buffer) + unit;
    CBrushPtr black = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 0.5f);
    CBrushPtr white = canvas->CreateBrush(1.0f, 1.0f, 1.0f, 0.5f);
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Consolas"), 12.0f);
    if (!black || !white || !format)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    const float y = static_cast<float>(GetScreenHeight() - 30.0);
    // The bar's length in pixels. More than 480 of them draw nothing. The box reaches from 5 to p
    // + 25, leaving 10 pixels on each side: for p = 100 the box spans 5 to 125 and the bar 15 to
    // 115.
    const float p = static_cast<float>(WorldToScreenDX(L));
    if (p + 20.0f > 500.0f)
        return;
    canvas->FillRectangle(white.get(), 5.0f, y - 18.0f, p + 25.0f, y + 18.0f);
    canvas->DrawRectangle(black.get(), 5.0f, y - 18.0f, p + 25.0f, y + 18.0f, 2.0f);
    // The height DrawNorthArrow counts for the scale bar; it is larger than the box itself, which
    // is 36 pixels high.
    scaleBarHeight = 66;
    canvas->DrawLine(black.get(), 15.0f, y, 15.0f + p, y, 2.0f);
    canvas->DrawLine(black.get(), 15.0f, y + 10.0f, 15.0f, y - 10.0f, 2.0f);
    canvas->DrawLine(black.get(), 15.0f + p, y + 10.0f, 15.0f + p, y - 10.0f, 2.0f);
    canvas->DrawText(black.get(), 5.0f, y, p + 25.0f, y + 20.0f, format.get(), text);
}

void CChartView::DrawLegend()
{
    CCanvas* canvas = GetCanvas();
    CConfiguration* config = MapContext().config;
    CColorSet* set = GetCurrentColorSet();
    if (!canvas || !config || !set)
        return;
    CMatrixSettings matrix;
    config->GetMatrix(matrix);
    CGlobalSettings g;
    config->GetGlobals(g);
    // A colour set without ranges draws nothing, and neither does position 0, which switches the
    // legend off.
    const int ranges = set->GetRangeCount();
    if (ranges == 0 || matrix.showColorLegend == 0)
        return;
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Consolas"), 10.0f);
    CBrushPtr grey = canvas->CreateBrush(169 / 255.0f, 169 / 255.0f, 169 / 255.0f, 1.0f);
    CBrushPtr fill = canvas->CreateBrush(1.0f, 1.0f, 1.0f, 1.0f);
    CBrushPtr black = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 1.0f);
    if (!format || !grey || !fill || !black)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    const float W = static_cast<float>(GetScreenWidth()), H = static_cast<float>(GetScreenHeight());
    // One title row and one row for each range, 20 pixels apiece: five ranges give 120.
    const float hb = 20.0f * static_cast<float>(ranges) + 20.0f;
    float x = 0.0f, y = 0.0f;
    // 1 is top left, 2 top right, 3 bottom right and 4 bottom left. On the left side the legend
    // makes room, below the north arrow or above the scale bar. For position 4 with H 600, five
    // ranges and a scale bar, y is 600 - 120 - 10 - 45 = 425.
    switch (matrix.showColorLegend) {
    case 1:
        x = 5.0f;
        y = g.northArrow ? 210.0f : 10.0f;
        break;
    case 2:
        x = W - 155.0f;
        y = 10.0f;
        break;
    case 3:
        x = W - 155.0f;
        y = H - hb - 10.0f;
        break;
    case 4:
        x = 5.0f;
        y = H - hb - 10.0f - (g.mapScale ? 45.0f : 0.0f);
        break;
    default: break;
    }
    // The background has to be filled first, while the brush is still white; the loop below
    // recolours the same brush for each range.
    canvas->FillRectangle(fill.get(), x, y, x + 150.0f, y + hb);
    canvas->DrawRectangle(grey.get(), x, y, x + 150.0f, y + hb, 1.0f);
    legendHeight = static_cast<uint16_t>(hb);
    canvas->DrawText(black.get(), x, y, x + 150.0f, y + 20.0f, format.get(), set->name.left(20));
    // The two separators split the 150 pixels into three equal columns: colour, lower bound and
    // upper bound.
    canvas->DrawLine(grey.get(), x + 50.0f, y + 20.0f, x + 50.0f, y + hb, 1.0f);
    canvas->DrawLine(grey.get(), x + 100.0f, y + 20.0f, x + 100.0f, y + hb, 1.0f);
    float r = y + 20.0f;
    // The position of this walk is kept in the colour set, so nothing inside the loop may start
    // another walk over the same set.
    for (CColorRange* range = set->GetFirstRange(); range; range = set->GetNextRange()) {
        canvas->SetBrushColor(fill.get(), CCanvas::ToColorF(range->colour));
        canvas->FillRectangle(fill.get(), x + 3.0f, r + 2.0f, x + 46.0f, r + 16.0f);
        canvas->DrawRectangle(grey.get(), x + 3.0f, r + 2.0f, x + 46.0f, r + 16.0f, 1.0f);
        canvas->DrawRectangle(grey.get(), x, r, x + 150.0f, r + 20.0f, 1.0f);
        canvas->DrawText(black.get(), x + 50.0f, r, x + 100.0f, r + 20.0f, format.get(), Printf("%3.2lf", range->lower));
        canvas->DrawText(black.get(), x + 100.0f, r, x + 150.0f, r + 20.0f, format.get(),
                         Printf("%3.2lf", range->upper));
        r += 20.0f;
    }
}

void CChartView::DrawNorthArrow()
{
    CCanvas* canvas = GetCanvas();
    CConfiguration* config = MapContext().config;
    if (!canvas || !config)
        return;
    CGlobalSettings g;
    config->GetGlobals(g);
    CMatrixSettings matrix;
    config->GetMatrix(matrix);
    if (!g.northArrow)
        return;
    const QImage arrow = canvas->LoadResourceBitmap(QStringLiteral("925"), QStringLiteral("PNG"));
    if (arrow.isNull())
        return;
    const float bw = static_cast<float>(arrow.width()), bh = static_cast<float>(arrow.height());
    // The arrow is drawn at half size, 10 pixels from the top, and a is its lower edge: a picture
    // 200 pixels high gives 110.
    const int a = static_cast<int>(bh * 0.5f + 10.0f);
    northArrowHeight = static_cast<uint16_t>(a);
    const float W = static_cast<float>(GetScreenWidth());
    const int H = static_cast<int>(GetScreenHeight());
    const float rotation = static_cast<float>(GetRotation());
    const CRectF source{0.0f, 0.0f, bw, bh};
    // The arrow stays top left when scale bar, legend and arrow fit above each other, or when the
    // legend stands on the right; otherwise it moves to the top right. For example 66 + 120 + 110
    // = 296 fits a height of 600.
    if (scaleBarHeight + legendHeight + a < H || matrix.showColorLegend == 2 || matrix.showColorLegend == 3) {
        // The turning point is the centre of the half-size picture: a width of 200 covers 10 to
        // 110 and turns about 60.
        canvas->SetRotation(bw * 0.25f + 10.0f, bh * 0.25f + 10.0f, rotation);
        canvas->DrawBitmapSection(arrow, source, CRectF{10.0f, 10.0f, bw * 0.5f + 10.0f, static_cast<float>(a)}, 1.0f);
    } else {
        // The same centre measured from the right edge: for a screen 800 wide and a picture 200
        // wide, 690 to 790 with its centre at 740.
        canvas->SetRotation(W - 10.0f - bw * 0.25f, bh * 0.25f + 10.0f, rotation);
        canvas->DrawBitmapSection(arrow, source, CRectF{W - 10.0f - bw * 0.5f, 10.0f, W - 10.0f, static_cast<float>(a)},
                                  1.0f);
    }
    canvas->SetRotation(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The vessel

void CChartView::DrawRangeRings(CMobile* vessel)
{
    CCanvas* canvas = GetCanvas();
    CCfg* cfg = MapContext().cfg;
    CGlobalData* live = LiveData(vessel);
    // LiveData gives null for a null vessel, so the test of live also protects the access to
    // vessel->settings after it.
    if (!canvas || !cfg || !live || vessel->settings.drawRings == 0)
        return;
    CBrushPtr brush = canvas->CreateBrushRgb(vessel->settings.colorRings);
    if (!brush)
        return;
    const float cx = static_cast<float>(WorldToScreenX(live->easting, live->northing));
    const float cy = static_cast<float>(WorldToScreenY(live->easting, live->northing));
    const double interval = cfg->MetresToHorizontalUnits(vessel->settings.ringInterval);
    // The count starts at 0, a ring of radius zero at the vessel itself, so drawRings 3 gives
    // circles at one, two and three intervals around it. The second limit stops at nine intervals,
    // however large the setting.
    for (int i = 0; i <= vessel->settings.drawRings && i < 10; ++i) {
        const float r = static_cast<float>(WorldToScreenDY(i * interval));
        canvas->DrawEllipse(brush.get(), cx, cy, r, r, 1.0f);
    }
}

void CChartView::DrawHeadingLine(CMobile* vessel)
{
    CCanvas* canvas = GetCanvas();
    CGlobalData* live = LiveData(vessel);
    // A line width of 0 switches the heading line off.
    if (!canvas || !live || vessel->settings.lineWidth == 0)
        return;
    CBrushPtr brush = canvas->CreateBrushRgb(vessel->settings.colorBearing);
    if (!brush)
        return;
    double x = live->easting, y = live->northing;
    // x and y go in as the vessel's position and come back as the far end of the line, using an
    // offset of 2000 map units turned by the heading. The screen transforms afterwards add the
    // view's rotation.
    ApplyHeadingOffset(x, y, 0.0, 2000.0, live->heading);
    canvas->DrawLine(brush.get(), static_cast<float>(WorldToScreenX(live->easting, live->northing)),
                     static_cast<float>(WorldToScreenY(live->easting, live->northing)),
                     static_cast<float>(WorldToScreenX(x, y)), static_cast<float>(WorldToScreenY(x, y)),
                     static_cast<float>(vessel->settings.lineWidth));
}

// Draws the outline turned by heading and view rotation and scaled to the chart, but only for a
// current position in an open project.
void CChartView::DrawVesselOutline(CMobile* vessel)
{
    CCanvas* canvas = GetCanvas();
    CCfg* cfg = MapContext().cfg;
    CGlobalData* live = LiveData(vessel);
    if (!canvas || !cfg || !HasCurrentPosition(live) || !ProjectOpen())
        return;
    // The shapes are handed over to this function, and the smart pointer frees them on every
    // return.
    std::unique_ptr<CShapes> shapes(vessel->CreateOutlineShapes(1));
    if (!shapes)
        return;
    CBrushPtr brush = canvas->CreateBrushRgb(vessel->settings.colorShape);
    if (!brush)
        return;
    const double cx = WorldToScreenX(live->easting, live->northing);
    const double cy = WorldToScreenY(live->easting, live->northing);
    const double alpha = live->heading * kPi / 180.0 + GetRotation() * kPi / 180.0;
    const int32_t unit = vessel->outlineUnits;
    std::vector<float> points;
    for (CShape* shape = shapes->GetFirst(); shape; shape = shapes->GetNext()) {
        points.clear();
        for (CShapeVertex* v = shape->GetFirstVertex(); v; v = shape->GetNextVertex()) {
            // Three conversions follow each other: outline unit to metres, metres to map units,
            // map units to pixels.
            const double px = WorldToScreenDX(cfg->MetresToHorizontalUnits(OutlineToMetres(v->x, unit)));
            const double py = WorldToScreenDY(cfg->MetresToHorizontalUnits(OutlineToMetres(v->y, unit)));
            const double r = std::sqrt(px * px + py * py);
            // Turns the vertex in polar form; the signs put the outline's y axis upwards on a
            // screen whose y grows downwards. With alpha 0, px 3 and py 4 give (cx + 3, cy - 4).
            // With alpha 90 degrees a point 4 ahead, px 0 and py 4, lands at (cx + 4, cy), to the
            // right.
            const double theta = std::atan2(py, -px) + alpha;
            points.push_back(static_cast<float>(cx - r * std::cos(theta)));
            points.push_back(static_cast<float>(cy - r * std::sin(theta)));
        }
        // points holds x and y in turn, so four numbers are the two vertices a line needs at
        // least.
        if (points.size() >= 4)
            canvas->DrawPolyline(brush.get(), points.data(), static_cast<int>(points.size() / 2), 2.0f);
    }
}

void CChartView::DrawRtkWarning(CMobile* vessel)
{
    CCanvas* canvas = GetCanvas();
    CConfiguration* config = MapContext().config;
    CGlobalData* live = LiveData(vessel);
    // A position that is not current brings no warning, whatever its last fix quality was.
    if (!canvas || !config || !HasCurrentPosition(live))
        return;
    CRtkSettings rtk;
    config->GetRtk(rtk);
    if (!rtk.enableTides || live->fixQuality == 0 || live->fixQuality == 5)
        return;
    CBrushPtr red = canvas->CreateBrush(1.0f, 0.0f, 0.0f, 1.0f);
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Arial Black"), 24.0f);
    if (!red || !format)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    const float W = static_cast<float>(GetScreenWidth()), H = static_cast<float>(GetScreenHeight());
    canvas->DrawText(red.get(), 0.0f, H - 28.0f, W, H, format.get(), QStringLiteral("WARNING: RTK FIX HAS BEEN LOST"));
}

// Draws a band over the top 80 pixels without any test of its own; whether there is an alarm is
// for the caller to decide.
void CChartView::DrawAlarm()
{
    CCanvas* canvas = GetCanvas();
    if (!canvas)
        return;
    CBrushPtr yellow = canvas->CreateBrush(1.0f, 1.0f, 0.0f, 1.0f);
    CBrushPtr red = canvas->CreateBrush(1.0f, 0.0f, 0.0f, 1.0f);
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Arial Black"), 48.0f);
    if (!yellow || !red || !format)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    const float W = static_cast<float>(GetScreenWidth());
    canvas->FillRectangle(red.get(), 0.0f, 0.0f, W, 80.0f);
    canvas->DrawText(yellow.get(), 0.0f, 0.0f, W, 80.0f, format.get(), QStringLiteral("! ALARM !"));
}

// Uses the top 18 pixels, inside the area of DrawAlarm's band, so the one drawn later covers the
// other.
void CChartView::DrawLowFrequencyWarning()
{
    CCanvas* canvas = GetCanvas();
    CConfiguration* config = MapContext().config;
    if (!canvas || !config)
        return;
    CGlobalSettings g;
    config->GetGlobals(g);
    if (!g.showLowFreq)
        return;
    CBrushPtr red = canvas->CreateBrush(1.0f, 0.0f, 0.0f, 1.0f);
    CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Arial Black"), 16.0f);
    if (!red || !format)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    canvas->DrawText(red.get(), 0.0f, 0.0f, static_cast<float>(GetScreenWidth()), 18.0f, format.get(),
                     QStringLiteral("WARNING: Showing low frequency depths - see the \"Map\" preferences tab."));
}

// ---------------------------------------------------------------------------------------------
// Navigation

void CChartView::CenterOn(double x, double y)
{
    // The world size is read before the extent changes and is kept. With a width of 400, centring
    // on x 1000 gives 800 to 1200.
    const double w = GetWorldWidth(), h = GetWorldHeight();
    const double minX = x - w / 2.0, minY = y - h / 2.0;
    SetExtent(minX, minY, minX + w, minY + h);
}

void CChartView::CenterOnGeo(double latitude, double longitude)
{
    double northing = 0.0, easting = 0.0;
    if (CCfg* cfg = MapContext().cfg)
        cfg->WGS84ToMap(latitude, longitude, northing, easting);
    // The conversion delivers northing first, while CenterOn takes x, the easting, first.
    CenterOn(easting, northing);
}

// The centre lies at 0.5 of the height, so 0.55 moves the view by 5 percent: 50 units for a height
// of 1000. The other three directions use the same step.
void CChartView::PanUp()
{
    CenterOn(GetMinX() + 0.5 * GetWorldWidth(), GetMinY() + 0.55 * GetWorldHeight());
}

void CChartView::PanDown()
{
    CenterOn(GetMinX() + 0.5 * GetWorldWidth(), GetMinY() + 0.45 * GetWorldHeight());
}

void CChartView::PanLeft()
{
    CenterOn(GetMinX() + 0.45 * GetWorldWidth(), GetMinY() + 0.5 * GetWorldHeight());
}

void CChartView::PanRight()
{
    CenterOn(GetMinX() + 0.55 * GetWorldWidth(), GetMinY() + 0.5 * GetWorldHeight());
}

// An eighth comes off each side, leaving three quarters of the size. ZoomOut adds a sixth on each
// side, four thirds, so the two cancel out: 800 becomes 600 and then 800 again.
void CChartView::ZoomIn()
{
    const double dx = GetWorldWidth() / 8.0, dy = GetWorldHeight() / 8.0;
    SetExtent(GetMinX() + dx, GetMinY() + dy, GetMaxX() - dx, GetMaxY() - dy);
}

void CChartView::ZoomOut()
{
    const double dx = GetWorldWidth() / 6.0, dy = GetWorldHeight() / 6.0;
    SetExtent(GetMinX() - dx, GetMinY() - dy, GetMaxX() + dx, GetMaxY() + dy);
}

void CChartView::ZoomToLayer(const CLayer* layer)
{
    if (!layer)
        return;
    // A layer's bounds may come in either order; they are sorted before they become an extent.
    const double x0 = std::min(layer->minX, layer->maxX), x1 = std::max(layer->minX, layer->maxX);
    const double y0 = std::min(layer->minY, layer->maxY), y1 = std::max(layer->minY, layer->maxY);
    SetExtent(x0, y0, x1, y1);
    ZoomToExtent(x0, y0, x1, y1);
}

// Returns true only when the view was moved, so a caller can tell whether the extent changed.
bool CChartView::AutoFollow()
{
    CGlobalOptions* options = MapContext().options;
    CMobiles* mobiles = MapContext().mobiles;
    if (!options || !options->movingChart || !mobiles)
        return false;
    const CGlobalData* live = mobiles->GetActiveData();
    if (!HasCurrentPosition(live))
        return false;
    const double x = live->easting, y = live->northing;
    const double w = GetWorldWidth(), h = GetWorldHeight();
    // Sorting the bounds gives the lower corner, also for an extent stored the other way round.
    const double x0 = std::min(GetMinX(), GetMaxX()), y0 = std::min(GetMinY(), GetMaxY());
    // Inside the middle fifth of both directions the view stays still, so it does not jump with
    // every position. For a view from 0 to 1000, a vessel at 450 changes nothing, while one at 650
    // is centred.
    if (x0 + 0.4 * w <= x && x <= x0 + 0.6 * w && y0 + 0.4 * h <= y && y <= y0 + 0.6 * h)
        return false;
    CenterOn(x, y);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Conversions and measures

void CChartView::GeoToGrid(double latitude, double longitude, double& northing, double& easting)
{
    // Without the geodesy service the outputs keep the caller's values, so initialise them before
    // the call. GridToGeo behaves the same way.
    if (CCfg* cfg = MapContext().cfg)
        cfg->WGS84ToMap(latitude, longitude, northing, easting);
}

void CChartView::GridToGeo(double northing, double easting, double& latitude, double& longitude)
{
    if (CCfg* cfg = MapContext().cfg)
        cfg->MapToWGS84(northing, easting, latitude, longitude);
}

// The difference in longitude between the ends of the view's middle row, or 0 without the geodesy
// service.
double CChartView::GetViewWidthDegrees()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return 0.0;
    const double cy = (GetMinY() + GetMaxY()) / 2.0;
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    cfg->MapToWGS84(cy, GetMinX(), lat1, lon1);
    cfg->MapToWGS84(cy, GetMaxX(), lat2, lon2);
    return std::fabs(lon2 - lon1);
}

// Measured along the middle column, as the width is along the middle row.
double CChartView::GetViewHeightDegrees()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return 0.0;
    const double cx = (GetMinX() + GetMaxX()) / 2.0;
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    cfg->MapToWGS84(GetMinY(), cx, lat1, lon1);
    cfg->MapToWGS84(GetMaxY(), cx, lat2, lon2);
    return std::fabs(lat2 - lat1);
}

// The distance over the ellipsoid between the ends of the middle row. It can differ from the plain
// difference of the map coordinates, because a projection stretches lengths.
double CChartView::GetViewWidthMeters()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return 0.0;
    const double cy = (GetMinY() + GetMaxY()) / 2.0;
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    cfg->MapToWGS84(cy, GetMinX(), lat1, lon1);
    cfg->MapToWGS84(cy, GetMaxX(), lat2, lon2);
    return VincentyDistance(lat1, lon1, lat2, lon2);
}

// The ground width in the map's horizontal unit. The scale bar and the automatic interval of the
// projected grids both take a tenth of it; without the geodesy service it is 0.
double CChartView::GetViewWidthUnits()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return 0.0;
    return cfg->MetresToHorizontalUnits(GetViewWidthMeters());
}
