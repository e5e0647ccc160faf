/*
 * Lays out and paints a small table of comments and chart facts in two passes over the same row
 * methods. The first pass only measures: each row may lower the shared font size and raise the
 * shared row height. DrawFrame then turns the row height into the box's position and size and
 * paints its background, and the second pass writes the texts into it. The members carry these
 * results from step to step, so the order of calls in Draw matters.
 */
#include "map/MapFooter.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "canvas/Canvas.h"

CMapFooter::CMapFooter(CChartView* chartView) : chartView(chartView) {}

// Works on the comments as typed in the settings, before placeholders are expanded. The info row
// counts once however many of its cells are on: two comments with both units and the date give 3.
int CMapFooter::CountRows() const
{
    const QString comments[5] = {settings.comment1, settings.comment2, settings.comment3, settings.comment4,
                                 settings.comment5};
    int rows = 0;
    for (const QString& c : comments)
        if (!c.trimmed().isEmpty())
            ++rows;
    if (settings.plotUnitsH || settings.plotUnitsV || settings.plotProjection || settings.plotDate)
        ++rows;
    return rows;
}

bool CMapFooter::Draw()
{
    CConfiguration* config = MapContext().config;
    CCfg* cfg = MapContext().cfg;
    if (config && cfg) {
        config->GetPrinter(settings);
        const QString comments[5] = {settings.comment1, settings.comment2, settings.comment3, settings.comment4,
                                     settings.comment5};
        for (int i = 0; i < 5; ++i) {
            lines[i] = comments[i].trimmed();
            cfg->ExpandPlaceholders(lines[i]);
        }
    }
    // Tested only now because the settings may just have been read anew above.
    if (!settings.enabled || CountRows() == 0 || !chartView || !chartView->GetCanvas())
        return false;
    CCanvas* canvas = chartView->GetCanvas();
    fontSize = 18.0f;
    // Both row methods fit their text against this width, so it has to be set before measuring;
    // DrawFrame later arrives at the same quarter of the screen.
    width = chartView->GetScreenWidth() / 4.0;
    // Rows only ever raise this value, so a height left from an earlier drawing has to be cleared.
    rowHeight = 0.0;
    // The row number is unused while measuring. A size lowered for one line is where the next line
    // starts, so after this pass the font suits the most demanding row.
    for (const QString& line : lines)
        DrawTextRow(canvas, line, 0, false);
    DrawInfoRow(canvas, false);
    // Needs the final row height, and must run before the texts because its white fill would cover
    // them.
    DrawFrame(canvas);
    int row = 0;
    // The row advances only when a line was drawn, so an empty comment leaves no gap.
    for (const QString& line : lines)
        if (DrawTextRow(canvas, line, row, true))
            ++row;
    DrawInfoRow(canvas, true);
    return true;
}

bool CMapFooter::DrawTextRow(CCanvas* canvas, const QString& line, int row, bool draw)
{
    if (line.isEmpty() || !canvas)
        return false;
    CBrushPtr black = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 1.0f);
    if (!black)
        return false;
    CTextFormatPtr format;
    float tw = 0.0f, th = 0.0f;
    // The size is read again after each decrement: a line that first fits at 14 is measured at 18,
    // 16 and 14. If even 8 is too wide, fontSize leaves the loop at 6 and is raised back to 8
    // below.
    for (float s = fontSize; s >= 8.0f; s = fontSize) {
        format = canvas->CreateTextFormat(QStringLiteral("Verdana"), s);
        if (!format)
            return false;
        canvas->MeasureText(format.get(), line, tw, th);
        if (width > tw)
            break;
        fontSize -= 2.0f;
    }
    // The 5 extra units keep the text off the row's lines. The maximum also keeps heights measured
    // before a later row shrank the font, so rows can be roomier than the final size needs.
    if (th > 0.0f)
        rowHeight = std::max(rowHeight, static_cast<double>(th) + 5.0);
    fontSize = std::max(fontSize, 8.0f);
    if (draw) {
        format = canvas->CreateTextFormat(QStringLiteral("Verdana"), fontSize);
        if (!format)
            return false;
        format->SetTextAlignment(CTextFormat::AlignCenter);
        format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        const CRectF r{static_cast<float>(x), static_cast<float>(y + row * rowHeight), static_cast<float>(x + width),
                       static_cast<float>(y + (row + 1) * rowHeight)};
        // At the smallest size a text may still be wider than the row; the clip keeps it inside
        // the frame.
        canvas->PushClip(r);
        canvas->DrawText(black.get(), r.left, r.top, r.right, r.bottom, format.get(), line);
        canvas->PopClip();
    }
    return true;
}

QString CMapFooter::DateText() const
{
    CCfg* cfg = MapContext().cfg;
    const QDate date(settings.dateYear, settings.dateMonth, settings.dateDay);
    if (!cfg || !date.isValid() || settings.dateYear < 1970)
        return QString();
    const qint64 time = QDateTime(date, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    // Local midnight of 1 January 1970 lies before the epoch in zones ahead of UTC (at UTC+1 it is
    // -3600), so that day gives an empty text there.
    if (time < 0)
        return QString();
    QString out;
    cfg->FormatDateShort(time, out, false);
    return out;
}

bool CMapFooter::DrawInfoRow(CCanvas* canvas, bool draw)
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg || !canvas)
        return false;
    CBrushPtr black = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 1.0f);
    if (!black)
        return false;
    // Cells: coordinate system, horizontal unit, vertical unit, date.
    QString texts[4];
    // A result of 0 means the database is open. The names are looked up before it is closed again,
    // and a grid, when the map has one, takes precedence over the datum.
    if (settings.plotProjection && cfg->OpenDatabase() == 0) {
        const CCoordSys map = cfg->GetMapCoordSys();
        if (map.gridId != 0)
            cfg->GetGridName(map.gridId, texts[0]);
        else
            cfg->GetDatumName(map.datumId, texts[0]);
        cfg->CloseDatabase();
    }
    if (settings.plotUnitsH) {
        QString name;
        texts[1] = QStringLiteral("H: ") + cfg->GetUnitName(cfg->GetHorizontalUnits(), name);
    }
    if (settings.plotUnitsV) {
        QString name;
        texts[2] = QStringLiteral("V: ") + cfg->GetUnitName(cfg->GetVerticalUnits(), name);
    }
    if (settings.plotDate)
        texts[3] = DateText();
    // Presence follows the switches, not the texts: a date cell that is on but has no valid date
    // still takes its padding.
    const bool present[4] = {static_cast<bool>(settings.plotProjection), static_cast<bool>(settings.plotUnitsH),
                             static_cast<bool>(settings.plotUnitsV), static_cast<bool>(settings.plotDate)};

    CTextFormatPtr format;
    float cell[4] = {0, 0, 0, 0};
    float heights[4] = {0, 0, 0, 0};
    // The same shrinking as for a comment line, but with the sum of the cells: texts 100, 40, 40
    // and 60 wide, each with 20 of padding, need a width above 320.
    for (float s = fontSize; s >= 8.0f; s = fontSize) {
        format = canvas->CreateTextFormat(QStringLiteral("Verdana"), s);
        if (!format)
            return false;
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i) {
            cell[i] = 0.0f;
            heights[i] = 0.0f;
            if (!present[i])
                continue;
            float tw = 0.0f;
            canvas->MeasureText(format.get(), texts[i], tw, heights[i]);
            cell[i] = tw + 20.0f;
            sum += cell[i];
        }
        if (width > sum)
            break;
        fontSize -= 2.0f;
    }
    for (int i = 0; i < 4; ++i)
        if (present[i] && heights[i] > 0.0f)
            rowHeight = std::max(rowHeight, static_cast<double>(heights[i]) + 5.0);
    fontSize = std::max(fontSize, 8.0f);
    if (!draw)
        return true;
    format = canvas->CreateTextFormat(QStringLiteral("Verdana"), fontSize);
    if (!format)
        return false;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    // Measured up from the frame's bottom edge, so the row needs no row number; DrawFrame must
    // have set y and height before.
    const float bottom = static_cast<float>(y + height);
    const float top = static_cast<float>(bottom - rowHeight);
    const float right = static_cast<float>(x + width);
    // The date cell ends at the right edge; the coordinate system takes what the others leave.
    const float widths[4] = {static_cast<float>(width) - cell[1] - cell[2] - cell[3], cell[1], cell[2], cell[3]};
    const int order[4] = {0, 1, 2, 3};
    // With a width of 480 and unit and date cells of 60, 60 and 80, the cells end at x + 280, x +
    // 340, x + 400 and x + 480. A cell that is off has no width of its own.
    float left = static_cast<float>(x);
    for (int i : order) {
        // The last cell takes the frame's own edge, so rounding in the added widths cannot leave a
        // gap.
        const float r = (i == 3) ? right : left + widths[i];
        // A cell without width is a single line (a rectangle's corners would stick out there).
        if (r > left)
            canvas->DrawRectangle(black.get(), left, top, r, bottom, 2.0f);
        else
            canvas->DrawLine(black.get(), left, top, left, bottom, 2.0f);
        canvas->PushClip(CRectF{left, top, r, bottom});
        canvas->DrawText(black.get(), left, top, r, bottom, format.get(), texts[i]);
        canvas->PopClip();
        left = r;
    }
    return true;
}

bool CMapFooter::DrawFrame(CCanvas* canvas)
{
    if (!canvas || !chartView)
        return false;
    const int rows = CountRows();
    const double W = chartView->GetScreenWidth(), H = chartView->GetScreenHeight();
    // On a 1920 by 1080 screen, three rows of 25 give a box 480 wide and 75 high with its corner
    // at (1435, 1000), 5 units in from the right and bottom edges.
    height = rows * rowHeight;
    width = W * 0.25;
    x = W - width - 5.0;
    y = H - height - 5.0;
    CBrushPtr white = canvas->CreateBrush(1.0f, 1.0f, 1.0f, 1.0f);
    CBrushPtr black = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 1.0f);
    if (!white || !black)
        return false;
    const float l = static_cast<float>(x), t = static_cast<float>(y), r = static_cast<float>(x + width),
                b = static_cast<float>(y + height);
    // The white fill hides the chart beneath and has to come before the lines.
    canvas->FillRectangle(white.get(), l, t, r, b);
    canvas->DrawRectangle(black.get(), l, t, r, b, 2.0f);
    for (int i = 0; i < rows; ++i)
        canvas->DrawRectangle(black.get(), l, static_cast<float>(y + i * rowHeight), r,
                              static_cast<float>(y + (i + 1) * rowHeight), 2.0f);
    return true;
}
