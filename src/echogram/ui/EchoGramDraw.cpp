// The drawing of the echogram window: layout, the full pass with the column image, the overlay
// pass over the cached frame, and output into any paint device (image export, printer).
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "echogram/ui/EchoGram.h"
#include "echogram/ui/NoDataText.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"

namespace {

constexpr int kMaxGridLines = 10000; // a guard against absurd divisions

CColorF Rgb(int r, int g, int b, float a = 1.0f)
{
    return CColorF{r / 255.0f, g / 255.0f, b / 255.0f, a};
}

void LogPrintFailure(const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), text);
}

} // namespace

QString CEchoGram::LabelText(double value) const
{
    return QString::asprintf("%.2f", value);
}

// Takes the text extents that UpdateLayout turns into margins, so it has to run first. The extents
// start at zero, which gives back the space of a title or label set that has been switched off.
void CEchoGram::Measure()
{
    m_widestYLabel = m_tallestXLabel = m_xTitleHeight = m_yTitleWidth = m_titleHeight = m_warningHeight = 0.0f;
    if (!m_canvas)
        return;
    float w = 0, h = 0;
    if (yLabels && yDivisions > 0) {
        auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 14);
        m_widestYLabel = 30.0f;
        const double step = std::fabs(yMax - yMin) / yDivisions;
        for (int k = 0; k <= kMaxGridLines; ++k) {
            // With 0 to 100 and 5 divisions this measures 0, 20 and so on to 100. The 0.01 slack
            // keeps the last label when rounding puts it just above yMax, and the negated test
            // also stops on NaN.
            const double v = yMin + k * step;
            if (!(v <= yMax + 0.01))
                break;
            m_canvas->MeasureText(font.get(), LabelText(v), w, h);
            m_widestYLabel = std::max(m_widestYLabel, w);
            // An empty range has a step of 0 and would yield the same label again and again, so
            // one pass is enough.
            if (step <= 0)
                break;
        }
    }
    if (xLabels && xDivisions > 0) {
        auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 14);
        const double step = std::fabs(xMax - xMin) / xDivisions;
        for (int k = 0; k <= kMaxGridLines; ++k) {
            const double v = xMin + k * step;
            if (!(v <= xMax + 0.01))
                break;
            m_canvas->MeasureText(font.get(), LabelText(v), w, h);
            // The X labels are drawn turned by 90 degrees, so their width is the height they take
            // below the plot.
            m_tallestXLabel = std::max(m_tallestXLabel, w);
            if (step <= 0)
                break;
        }
    }
    auto font13 = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 13);
    auto font16 = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 16);
    if (!xTitle.isEmpty()) {
        m_canvas->MeasureText(font13.get(), xTitle, w, h);
        m_xTitleHeight = h;
    }
    if (!yTitle.isEmpty()) {
        m_canvas->MeasureText(font13.get(), yTitle, w, h);
        m_yTitleWidth = w;
    }
    if (!chartTitle.isEmpty()) {
        m_canvas->MeasureText(font16.get(), chartTitle, w, h);
        m_titleHeight = h;
    }
    // DrawWarning draws the same text under the same condition. A change to one has to be made in
    // the other, or the reserved height no longer fits.
    if (channel == 5) {
        m_canvas->MeasureText(font16.get(), QStringLiteral("WARNING: Water column has been removed"), w, h);
        m_warningHeight = h;
    }
}

// Carves the plot out of the client area with the extents from Measure. An 800 by 400 client
// without titles or warning, with Y labels 30 wide and X labels 40 long, gives a plot from (37,
// 12) to (783, 348). UpdateScales comes last because it follows the new rectangle.
void CEchoGram::UpdateLayout()
{
    m_inner = m_client;
    InflateRectF(m_inner, -2.0f, -2.0f);
    const float innerWidth = m_inner.right - m_inner.left, innerHeight = m_inner.bottom - m_inner.top;
    const float yTitleSpace = m_yTitleWidth != 0.0f || !yTitle.isEmpty() ? 20.0f : 0.0f;
    const float left = m_inner.left + m_widestYLabel + 5.0f + yTitleSpace;
    const float top = m_inner.top + m_titleHeight + 10.0f;
    const float width = innerWidth - m_widestYLabel - 20.0f - yTitleSpace;
    const float height = innerHeight - m_titleHeight - m_warningHeight - m_xTitleHeight - 20.0f - m_tallestXLabel;
    m_plot = CRectF{left, top, left + width, top + height};
    UpdateScales();
}

void CEchoGram::DrawBackground()
{
    auto cyan = m_canvas->CreateBrush(Rgb(224, 255, 255));
    auto grey = m_canvas->CreateBrush(Rgb(169, 169, 169));
    m_canvas->FillRectangle(cyan.get(), m_client.left, m_client.top, m_client.right, m_client.bottom);
    m_canvas->DrawRectangle(grey.get(), m_client.left, m_client.top, m_client.right, m_client.bottom, 1.0f);
    auto gradient = m_canvas->CreateGradientBrush(0xFFFFFF, 0xFFFFA6, m_plot.left, m_plot.top, m_plot.right, m_plot.bottom);
    m_canvas->FillRectangle(gradient.get(), m_plot.left, m_plot.top, m_plot.right, m_plot.bottom);
}

void CEchoGram::DrawNoData()
{
    auto black = m_canvas->CreateBrush(Rgb(0, 0, 0));
    m_canvas->DrawRectangle(black.get(), m_plot.left, m_plot.top, m_plot.right, m_plot.bottom, 1.0f);
    DrawNoDataText(*m_canvas, black.get(), m_plot, QStringLiteral("Segoe UI"));
}

void CEchoGram::DrawTitles()
{
    auto black = m_canvas->CreateBrush(Rgb(0, 0, 0));
    if (!chartTitle.isEmpty()) {
        auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 16);
        font->SetTextAlignment(CTextFormat::AlignCenter);
        font->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        m_canvas->DrawText(black.get(), m_plot.left, m_inner.top, m_plot.right, m_plot.top, font.get(), chartTitle);
    }
    if (!xTitle.isEmpty()) {
        auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 13);
        font->SetTextAlignment(CTextFormat::AlignCenter);
        font->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        m_canvas->DrawText(black.get(), m_plot.left, m_inner.bottom - m_xTitleHeight, m_plot.right, m_inner.bottom,
                           font.get(), xTitle);
    }
    if (!yTitle.isEmpty()) {
        auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 13);
        font->SetTextAlignment(CTextFormat::AlignCenter);
        font->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        const float cx = m_inner.left + 11.0f, cy = (m_inner.top + m_inner.bottom) / 2.0f;
        // The rotation is reset after the text, as it would otherwise turn the layers drawn next
        // as well.
        m_canvas->SetRotation(cx, cy, -90.0f);
        // The band across the rotated picture: as long as the inner height, centred on (cx, cy).
        const float half = (m_inner.bottom - m_inner.top) / 2.0f;
        m_canvas->DrawText(black.get(), cx - half, cy - 11.0f, cx + half, cy + 11.0f, font.get(), yTitle);
        m_canvas->SetRotation(0, 0, 0);
    }
}

void CEchoGram::DrawGrid()
{
    auto grey = m_canvas->CreateBrush(Rgb(211, 211, 211));
    if (xDivisions > 0) {
        const double step = std::fabs(xMax - xMin) / xDivisions;
        for (int k = 0; step > 0 && k <= kMaxGridLines; ++k) {
            // Multiplying k by the step, rather than adding the step up, keeps rounding errors
            // from growing along the axis.
            const double x = xMin + k * step;
            if (x > xMax)
                break;
            const QPointF a = WorldToScreen(x, yMin), b = WorldToScreen(x, yMax);
            m_canvas->DrawLine(grey.get(), a.x(), a.y(), b.x(), b.y(), 1.0f);
        }
    }
    if (yDivisions > 0) {
        const double step = std::fabs(yMax - yMin) / yDivisions;
        for (int k = 0; step > 0 && k <= kMaxGridLines; ++k) {
            const double y = yMin + k * step;
            if (y > yMax)
                break;
            const QPointF a = WorldToScreen(xMin, y), b = WorldToScreen(xMax, y);
            m_canvas->DrawLine(grey.get(), a.x(), a.y(), b.x(), b.y(), 1.0f);
        }
    }
}

void CEchoGram::DrawLabels()
{
    auto black = m_canvas->CreateBrush(Rgb(0, 0, 0));
    auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 14);
    if (!font)
        return;
    if (xLabels && xDivisions > 0) {
        const double step = std::fabs(xMax - xMin) / xDivisions;
        for (int k = 0; k <= kMaxGridLines; ++k) {
            const double v = xMin + k * step;
            if (!(v <= xMax + 0.01))
                break;
            const QString text = LabelText(v);
            float w = 0, h = 0;
            m_canvas->MeasureText(font.get(), text, w, h);
            // Turning the text clockwise puts its height to the left of the pivot, so the pivot
            // sits half a text height right of the value. With h of 18 and a value at pixel 200,
            // px is 209 and the label covers 191 to 209, centred on the value.
            const float px = static_cast<float>(WorldToScreen(v, yMin).x()) + h / 2.0f, py = m_plot.bottom + 5.0f;
            m_canvas->SetRotation(px, py, 90.0f);
            m_canvas->DrawTextAt(black.get(), px, py, font.get(), text);
            m_canvas->SetRotation(0, 0, 0);
            if (step <= 0)
                break;
        }
    }
    if (yLabels && yDivisions > 0) {
        const double step = std::fabs(yMax - yMin) / yDivisions;
        const float right = static_cast<float>(WorldToScreen(xMin, yMin).x()) - 5.0f;
        font->SetTextAlignment(CTextFormat::AlignTrailing);
        font->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        for (int k = 0; k <= kMaxGridLines; ++k) {
            const double v = yMin + k * step;
            if (!(v <= yMax + 0.01))
                break;
            const float y = static_cast<float>(WorldToScreen(xMin, v).y());
            // The box reaches 2000 pixels to the left so that the text has room on one line, and
            // trailing alignment ends it 5 pixels short of the plot. The 100 pixel height is there
            // to centre the text on y.
            m_canvas->DrawText(black.get(), right - 2000.0f, y - 50.0f, right, y + 50.0f, font.get(), LabelText(v));
            if (step <= 0)
                break;
        }
    }
}

void CEchoGram::DrawWarning()
{
    if (channel != 5)
        return;
    auto red = m_canvas->CreateBrush(Rgb(139, 0, 0));
    auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 16);
    if (!font)
        return;
    font->SetTextAlignment(CTextFormat::AlignCenter);
    font->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    m_canvas->DrawText(red.get(), m_plot.left, m_plot.bottom, m_plot.right, m_inner.bottom, font.get(),
                       QStringLiteral("WARNING: Water column has been removed"));
}

// Renders the pings of the shown channel into an image with its own resolution, which
// DrawColumnImage stretches over the plot.
void CEchoGram::BuildColumnImage(const CEchoGramSettings& settings)
{
    int W = imageWidth;
    if (!live) {
        // The width follows the number of columns and shrinks with the zoom level: 800 columns
        // give 600 pixels at level 0 and 450 at level 1, while level 5 would give about 142 and is
        // raised to 200. In live mode imageWidth is used as it stands.
        const double n = static_cast<double>(m_columns.size()) * 0.75 * std::pow(0.75, zoomLevel);
        const double w = std::floor(RoundUpIfNearInteger(n));
        W = static_cast<int>(std::clamp(w, 200.0, 1000.0));
        imageWidth = static_cast<std::uint16_t>(W);
    }
    const int H = imageHeight;
    if (m_columnImage.width() != W || m_columnImage.height() != H)
        m_columnImage = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    // A height of 0 gives a null image, so this return also keeps the division by H below from
    // being reached.
    if (m_columnImage.isNull())
        return;
    // Zero is fully transparent, so the gradient and the grid stay visible where no sample is
    // drawn.
    m_columnImage.fill(0);
    const double span = xMax - xMin;
    // An extent of no width places no column (the view guards against it; a caller may not).
    if (!(span > 0.0) || !std::isfinite(span))
        return;
    const double dy = (yMax - yMin) / H;
    // The palette colour of each of the 65536 amplitudes that pass the intensity limits, once.
    std::vector<std::uint32_t> colours(65536, 0);
    // Entries outside the limits stay 0 and hence transparent: with intensityMin at 0.1, amplitude
    // 6553 (0.09999) stays clear and 6554 (0.10001) gets a colour. The samples index this table
    // directly, so they have to stay below 65536.
    for (int a = 0; a < 65536; ++a) {
        const double f = a / 65535.0;
        if (f >= settings.intensityMin && f <= settings.intensityMax) {
            std::uint8_t r, g, b;
            m_palette.GetColor(f, r, g, b);
            colours[static_cast<std::size_t>(a)] = 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
        }
    }
    const auto stride = m_columnImage.bytesPerLine() / 4;
    auto* pixels = reinterpret_cast<std::uint32_t*>(m_columnImage.bits());
    for (const auto& column : m_columns) {
        if (column->channel != channel || !column->Samples() || column->count == 0)
            continue;
        // With an extent of 0 to 60 and W of 600, time 30 falls in pixel column 300. Time 60 gives
        // 600, one past the last column, and is skipped; a NaN time fails the negated test.
        const double position = (column->time - xMin) / span * W;
        if (!(position >= 0.0) || position >= W)
            continue;
        // Pings that fall in the same pixel column overwrite one another, so the later one in
        // m_columns wins.
        const int c = static_cast<int>(position);
        for (int r = 0; r < H; ++r) {
            // A positive offset moves the echo down: with yMin 0, offset 2 and dy 0.2, row 10 is
            // the one that reads depth 0.
            const double d = yMin - settings.offset + r * dy;
            pixels[r * stride + c] = colours[column->SampleAtDepth(d)];
        }
    }
}

void CEchoGram::DrawColumnImage(const CEchoGramSettings* settings)
{
    if (!settings)
        return;
    BuildColumnImage(*settings);
    if (m_columnImage.isNull())
        return;
    m_canvas->DrawBitmapScaled(m_columnImage, m_plot.left, m_plot.top, m_plot.right, m_plot.bottom, 1.0f);
}

void CEchoGram::DrawDepthRecords()
{
    if (!showDepths || (channel != 1 && channel != 2) || !m_rawDataFile || m_rawDataFile->GetRecordCount() < 2)
        return;
    auto red = m_canvas->CreateBrush(Rgb(255, 0, 0));
    // Channel 1 takes depthHi and requires flag 0x2; channel 2 takes depthLo and requires flag
    // 0x1. The flag has to match the field read below.
    const WORD flag = channel == 1 ? 0x2 : 0x1;
    bool havePrevious = false;
    QPointF previous;
    for (const CRawData* r : m_rawDataFile->records) {
        // Records skipped here do not break the line; it joins the accepted records on either
        // side.
        if (!r || r->type != RAWDATA_DEPTH || !(r->flags & flag))
            continue;
        const auto* d = static_cast<const CRawDataDepth*>(r);
        const QPointF p = WorldToScreen(r->time, channel == 1 ? d->depthHi : d->depthLo);
        if (pointsMode)
            m_canvas->DrawEllipse(red.get(), p.x(), p.y(), 1.0f, 1.0f, 2.0f);
        else if (havePrevious)
            m_canvas->DrawLine(red.get(), previous.x(), previous.y(), p.x(), p.y(), 2.0f);
        previous = p;
        havePrevious = true;
    }
}

void CEchoGram::DrawSeries()
{
    const std::pair<const std::vector<CPointRecord>*, CColorF> series[] = {{&m_seriesA, Rgb(255, 0, 0)},
                                                                          {&m_seriesB, Rgb(0, 128, 0)}};
    for (const auto& [points, colour] : series) {
        auto brush = m_canvas->CreateBrush(colour);
        for (std::size_t i = 0; i < points->size(); ++i) {
            const CPointRecord& p = (*points)[i];
            if (pointsMode) {
                if (p.x >= xMin && p.x <= xMax) {
                    const QPointF s = WorldToScreen(p.x, p.y);
                    m_canvas->DrawEllipse(brush.get(), s.x(), s.y(), 1.0f, 1.0f, 2.0f);
                }
            } else if (i > 0) {
                const CPointRecord& q = (*points)[i - 1];
                // A segment is kept when it overlaps the visible extent, even with both ends
                // outside: for an extent of 10 to 20, points at 5 and 25 still give a line across
                // the plot. The test relies on ascending x.
                if (p.x >= xMin && q.x <= xMax) {
                    const QPointF a = WorldToScreen(q.x, q.y), b = WorldToScreen(p.x, p.y);
                    m_canvas->DrawLine(brush.get(), a.x(), a.y(), b.x(), b.y(), lineWidth);
                }
            }
        }
    }
}

void CEchoGram::DrawAnnotations(const CEchoGramSettings* settings)
{
    // Mode 0 draws nothing, mode 2 draws lines with their text, and other values draw the lines
    // alone.
    if (!settings || settings->displayAnnotations == 0 || m_annotations.empty())
        return;
    const int mode = settings->displayAnnotations;
    auto purple = m_canvas->CreateBrush(Rgb(128, 0, 128));
    auto font = m_canvas->CreateTextFormat(QStringLiteral("Segoe UI"), 12);
    auto gradient = m_canvas->CreateGradientBrush(0xFFFFFF, 0xFFFFA6, m_plot.left, m_plot.top, m_plot.right, m_plot.bottom);
    bool drawn = false;
    float lastX = 0.0f;
    const float yEdge = static_cast<float>(WorldToScreen(xMin, yMin).y());
    for (const CAnnotation& a : m_annotations) {
        const float x = static_cast<float>(WorldToScreen(a.time, yMin).x());
        float w = 0, h = 0;
        m_canvas->MeasureText(font.get(), a.text, w, h);
        // Annotations too close to the last drawn one are dropped so that their texts do not
        // overlap. With a text height of 16 and a line at 100, lastX is 102, so one at 118 is
        // skipped and one at 119 is drawn. This counts on ascending times.
        if (drawn && !(x - lastX > h))
            continue;
        const bool text = mode == 2 && !a.text.isEmpty();
        // The strip lies under the turned text and repeats the plot's own gradient, which hides
        // the echo behind the letters.
        if (text)
            m_canvas->FillRectangle(gradient.get(), x - h + 2.0f, m_plot.top, x + 2.0f, m_plot.bottom);
        m_canvas->DrawLine(purple.get(), x, m_plot.top, x, m_plot.bottom, 1.0f);
        if (text) {
            const float px = x + 2.0f, py = yEdge + 2.0f;
            m_canvas->SetRotation(px, py, 90.0f);
            m_canvas->DrawTextAt(purple.get(), px, py, font.get(), a.text);
            m_canvas->SetRotation(0, 0, 0);
        }
        lastX = x + 2.0f;
        drawn = true;
    }
}

// Draws the complete picture and stores it in m_frame. Markers, crosshair and selection box are
// not part of it; they come from RedrawOverlay, which can therefore run without building the
// column image again.
void CEchoGram::Redraw()
{
    if (!m_canvas)
        return;
    m_painted = true;
    m_canvas->BeginDraw();
    m_canvas->ClearRgb(0xFFFFFF);
    if (!HasData()) {
        // Without data there are no labels or titles to make room for, so the plot is the client
        // area less a 10 pixel margin.
        m_plot = m_client;
        InflateRectF(m_plot, -10.0f, -10.0f);
        DrawBackground();
        DrawNoData();
    } else {
        Measure();
        UpdateLayout();
        DrawBackground();
        DrawTitles();
        DrawGrid();
        DrawLabels();
        DrawWarning();
        CEchoGramSettings settings;
        CConfiguration* config = Config();
        if (config)
            config->GetEchoGram(settings);
        // Data can lie outside the axes, so these layers are clipped to the plot; titles and
        // labels lie outside it and have to be drawn before. Without a configuration the echo and
        // the annotations are left out, while depth records and series still appear.
        m_canvas->PushClip(m_plot);
        DrawColumnImage(config ? &settings : nullptr);
        DrawDepthRecords();
        DrawSeries();
        DrawAnnotations(config ? &settings : nullptr);
        m_canvas->PopClip();
        auto grey = m_canvas->CreateBrush(Rgb(211, 211, 211));
        m_canvas->DrawRectangle(grey.get(), m_plot.left, m_plot.top, m_plot.right, m_plot.bottom, 1.0f);
    }
    m_canvas->EndDraw();
    m_frame = m_canvas->CopyToBitmap();
    update();
}

void CEchoGram::RedrawOverlay()
{
    if (!m_canvas || m_frame.isNull())
        return;
    m_canvas->BeginDraw();
    // Putting the cached frame back wipes the markers, crosshair and box of the previous pass.
    m_canvas->DrawBitmap(m_frame);
    m_canvas->PushClip(m_plot);
    if (!live) {
        auto black = m_canvas->CreateBrush(Rgb(0, 0, 0));
        for (const CMarker& m : m_markers) {
            const QPointF p = WorldToScreen(m.x, m.y);
            m_canvas->FillEllipse(black.get(), p.x(), p.y(), 3.0f, 3.0f);
        }
    }
    if (crosshair && !live && !pickMode && (m_hoverPoint || m_hoverColumn)) {
        const QPointF p = m_hoverPoint ? WorldToScreen(m_hoverPoint->x, m_hoverPoint->y)
                                       : WorldToScreen(m_hoverColumn->time, m_hoverColumn->depth);
        auto grey = m_canvas->CreateBrush(Rgb(128, 128, 128));
        m_canvas->DrawLine(grey.get(), m_plot.left, p.y(), m_plot.right, p.y(), 1.0f);
        m_canvas->DrawLine(grey.get(), p.x(), m_plot.top, p.x(), m_plot.bottom, 1.0f);
    }
    // m_box holds two opposite corners in either order, so the differences may be negative. The
    // box appears once it has both width and height, and min and max sort its corners.
    const float bw = m_box[2] - m_box[0], bh = m_box[3] - m_box[1];
    const bool atOrigin = m_box[0] == 0 && m_box[1] == 0 && m_box[2] == 0 && m_box[3] == 0;
    if (bw != 0 && bh != 0 && !atOrigin) {
        auto cyan = m_canvas->CreateBrush(Rgb(0, 255, 255, 0.5f));
        m_canvas->FillRectangle(cyan.get(), std::min(m_box[0], m_box[2]), std::min(m_box[1], m_box[3]),
                                std::max(m_box[0], m_box[2]), std::max(m_box[1], m_box[3]));
    }
    m_canvas->PopClip();
    m_canvas->EndDraw();
    update();
}

// An empty colour list selects palette 0, and without a configuration the present palette stays.
// The change shows at the next Redraw, which builds the colour table anew.
void CEchoGram::LoadPalette()
{
    CConfiguration* config = Config();
    if (!config)
        return;
    std::vector<COLORREF> colours;
    config->GetHeatmapColors(colours);
    if (colours.empty())
        m_palette.SetPalette(0);
    else
        m_palette.SetColors(colours);
}

// Binds the canvas to a device but draws nothing itself; a canvas that is already bound is
// refused. The client rectangle starts at (0, 0) whatever the position of rect, and the layout
// uses the extents of the last Measure.
bool CEchoGram::RenderToDC(QPaintDevice* device, const QRect& rect)
{
    if (!m_canvas)
        m_canvas = std::make_unique<CCanvas>();
    if (m_canvas->IsBound())
        return false;
    m_client = CRectF{0.0f, 0.0f, static_cast<float>(rect.width()), static_cast<float>(rect.height())};
    UpdateLayout();
    return m_canvas->CreateForDC(device, rect);
}

// Prints by scaling the cached frame, so Redraw must have run, and overlays do not appear in the
// output. The device is painted last, after the steps on the temporary bitmap have succeeded, so a
// failure in those leaves it unchanged.
void CEchoGram::Print(QPaintDevice* device, int x, int y, int width, int height)
{
    if (!device || width <= 0 || height <= 0) {
        LogPrintFailure(QStringLiteral("[Echogram] Failed to print echogram, could not create empty temporary bitmap."));
        return;
    }
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        LogPrintFailure(QStringLiteral("[Echogram] Failed to print echogram, could not create empty temporary bitmap."));
        return;
    }
    bitmap.fill(Qt::white);
    CCanvas canvas;
    if (!canvas.CreateForDC(&bitmap, QRect(0, 0, width, height))) {
        LogPrintFailure(QStringLiteral("[Echogram] Failed to print echogram, could not initialize DirectX canvas."));
        return;
    }
    if (m_frame.isNull()) {
        LogPrintFailure(QStringLiteral("[Echogram] Failed to print echogram, echogram image was not in cache."));
        return;
    }
    const QImage shared = canvas.CreateSharedBitmap(m_frame);
    if (shared.isNull()) {
        LogPrintFailure(QStringLiteral("[Echogram] Failed to print echogram, failed to get DirectX shared bitmap."));
        return;
    }
    canvas.BeginDraw();
    // The frame is stretched without keeping its proportions: 800 by 400 printed at 400 by 400 is
    // squeezed to half its width.
    canvas.DrawBitmapScaled(shared, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 1.0f);
    if (!canvas.EndDraw()) {
        LogPrintFailure(FormatText("[Echogram] Failed to print echogram, failed to draw to DirectX canvas: %s.",
                                   qUtf8Printable(canvas.GetLastError())));
        return;
    }
    QPainter painter(device);
    // Qt allows one active painter per device, so this fails when the caller still has one open on
    // it.
    if (!painter.isActive()) {
        LogPrintFailure(QStringLiteral("[Echogram] Failed to print echogram, could not create compatible device context."));
        return;
    }
    painter.drawImage(QPoint(x, y), bitmap);
}
