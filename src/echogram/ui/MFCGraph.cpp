/*
 * Keeps two pictures of one graph: the canvas the widget shows, and m_cache, the last full drawing
 * without a crosshair. DrawAll goes from data to pixels in a fixed order: measure the labels and
 * titles, call Layout, then map all points through m_extent and m_plot. The pointer handlers
 * invert the same mapping, so they depend on the last layout, and they call DrawOverlay to put the
 * crosshair and selection over m_cache. Create must come first, because the drawing methods return
 * at once without a canvas. The setters and AddPoint leave the picture alone, so the owner calls
 * Redraw after changing data or settings.
 */
#include "echogram/ui/MFCGraph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "echogram/ui/NoDataText.h"

namespace {

const QString kFont = QStringLiteral("Segoe UI");

QBrush SolidBrush(int r, int g, int b, int a = 255)
{
    return QBrush(QColor(r, g, b, a));
}

} // namespace

CMFCGraph::CMFCGraph(QWidget* parent) : QWidget(parent)
{
    // Without mouse tracking Qt reports moves only while a button is held, and the crosshair would
    // not follow a free pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    // Qt then skips erasing the background before each paint, which would flicker; the canvas
    // picture brings its own background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMFCGraph::~CMFCGraph() = default;

bool CMFCGraph::Create(const QRect& rect, QWidget* parent, int id)
{
    // setParent hides a widget in Qt, which is why Create ends with show().
    if (parent)
        setParent(parent);
    m_id = id;
    setGeometry(rect);
    m_canvas = std::make_unique<CCanvas>();
    // At least 1 by 1 pixel is asked for, even for an empty rect. If the canvas cannot be made the
    // pointer stays null, and DrawAll, DrawOverlay and paintEvent do nothing.
    if (!m_canvas->CreateCompatible(nullptr, std::max(rect.width(), 1), std::max(rect.height(), 1)))
        m_canvas.reset();
    m_client = QRectF(0, 0, rect.width(), rect.height());
    // On a first Create the label and title sizes are still zero, so this layout is provisional;
    // DrawAll repeats it once it has measured the texts.
    Layout();
    // Makes the next paintEvent or DrawOverlay run DrawAll before it uses the picture.
    m_drawn = false;
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    show();
    return true;
}

void CMFCGraph::AddPoint(double x, double y, std::uint32_t user)
{
    m_series1.push_back(CGraphPoint{x, y, user});
}

void CMFCGraph::AddPoint3(double x, double y, std::uint32_t user)
{
    m_series3.push_back(CGraphPoint{x, y, user});
}

// The picture keeps the old lines until the next Redraw, since pointer activity only draws over
// m_cache.
void CMFCGraph::RemoveAll()
{
    m_series1.clear();
    series2.clear();
    m_series3.clear();
    labels.clear();
    m_tracked.reset();
}

// Changes the numbers only: no redraw and no GN_RANGE. A range set here lasts until the next
// FitToData, which the wheel also calls whenever it ends at zoom level 0.
void CMFCGraph::SetRangeX(double a, double b)
{
    m_extent.xMin = std::min(a, b);
    m_extent.xMax = std::max(a, b);
}

void CMFCGraph::SetRangeY(double a, double b)
{
    m_extent.yMin = std::min(a, b);
    m_extent.yMax = std::max(a, b);
}

// Like the range setters this does not draw, so a Redraw has to follow before the new extent
// shows.
void CMFCGraph::FitToData()
{
    m_extent = FitExtent({&m_series1, &series2, &m_series3}, xMargin, yMargin);
    m_zoomLevel = 0;
    Send(GN_RANGE);
}

CRectF CMFCGraph::PlotRect() const
{
    return CRectF{static_cast<float>(m_plot.left()), static_cast<float>(m_plot.top()),
                  static_cast<float>(m_plot.right()), static_cast<float>(m_plot.bottom())};
}

QImage CMFCGraph::Picture() const
{
    return m_canvas ? m_canvas->GetImage() : QImage();
}

// Fills the message from m_tracked, so callers must send before they reset it, as leaveEvent does.
// Until a pointer move has found a point, fitting, zooming and clicks pass silently.
void CMFCGraph::Send(unsigned code)
{
    if (!m_tracked)
        return;
    NMGRAPH nm;
    nm.idFrom = m_id;
    nm.code = code;
    nm.x = m_tracked->x;
    nm.y = m_tracked->y;
    nm.user = m_tracked->user;
    emit Notify(nm);
}

// ---------------------------------------------------------------------------------------------
// Layout and mapping

void CMFCGraph::Layout()
{
    m_inner = m_client.adjusted(2, 2, -2, -2);
    // The y title is turned on its side and gets a fixed strip of 20 pixels; without a title the
    // strip goes to the plot.
    const double a = yAxisTitle.isEmpty() ? 0.0 : 20.0;
    // Takes the space for texts off the inner box. Example: a 400 by 300 client gives an inner box
    // from 2,2 to 398,298. With y labels 30 wide, a y title, a title 21 high, an x title 17 high
    // and x labels 25 high, the plot starts at 57,28 and is 326 by 213, ending at 383,241. A small
    // widget can make the width or height negative, which wheelEvent and mouseMoveEvent check for.
    m_plot = QRectF(m_inner.left() + m_yTickLabelWidth + 5.0 + a, m_inner.top() + m_titleHeight + 5.0,
                    m_inner.width() - (m_yTickLabelWidth + 20.0 + a),
                    m_inner.height() - (m_titleHeight + m_xTitleHeight + 20.0 + m_xTickLabelHeight));
}

double CMFCGraph::ToPixelX(double x) const
{
    return DataToPixelX(x, m_extent.xMin, m_extent.xMax, m_plot.left(), m_plot.width(), xReversed);
}

double CMFCGraph::ToPixelY(double y) const
{
    return DataToPixelY(y, m_extent.yMin, m_extent.yMax, m_plot.top(), m_plot.height(), yReversed);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CMFCGraph::Redraw()
{
    DrawAll();
    update();
}

// Points outside the extent are mapped as well, so the caller must have set the clip to the plot.
// Fewer than two points make no line and draw nothing.
void CMFCGraph::DrawSeries(const std::vector<CGraphPoint>& points, const QBrush* brush)
{
    if (points.size() < 2)
        return;
    // Two floats for each point, x then y. The buffer is a member so that its memory is reused
    // from one series and drawing to the next.
    m_scratch.resize(points.size() * 2);
    float* out = m_scratch.data();
    for (const CGraphPoint& p : points) {
        *out++ = static_cast<float>(ToPixelX(p.x));
        *out++ = static_cast<float>(ToPixelY(p.y));
    }
    m_canvas->DrawPolyline(brush, m_scratch.data(), static_cast<int>(points.size()),
                           static_cast<float>(lineWidth));
}

// Rebuilds the whole picture and m_cache. The crosshair is left out, so it disappears on a Redraw
// until the next DrawOverlay.
void CMFCGraph::DrawAll()
{
    if (!m_canvas)
        return;
    CCanvas& c = *m_canvas;
    c.BeginDraw();
    const float cl = static_cast<float>(m_client.left()), ct = static_cast<float>(m_client.top());
    const float cr = static_cast<float>(m_client.right()), cb = static_cast<float>(m_client.bottom());
    const QBrush black = SolidBrush(0, 0, 0);
    const QBrush background = plain ? SolidBrush(255, 255, 255) : SolidBrush(224, 255, 255);
    auto drawBackground = [&]() {
        c.FillRectangle(&background, cl, ct, cr, cb);
        c.DrawRectangle(&black, cl, ct, cr, cb, 1.0f);
    };
    auto drawPlotBackground = [&]() {
        const float l = static_cast<float>(m_plot.left()), t = static_cast<float>(m_plot.top());
        const float r = static_cast<float>(m_plot.right()), b = static_cast<float>(m_plot.bottom());
        CBrushPtr gradient = c.CreateGradientBrush(0xFFFFFF, 0xFFFFA6, l, t, r, b);
        if (gradient)
            c.FillRectangle(gradient.get(), l, t, r, b);
    };

    // An empty extent gives no scale to map with, so the plot becomes a plain box 10 pixels inside
    // the client, with the words in it and no axes. For a 400 by 300 client that is 10,10 to
    // 390,290. The pointer handlers test IsEmpty themselves and do not map against this box.
    if (m_extent.IsEmpty()) {
        m_inner = m_plot = m_client.adjusted(10, 10, -10, -10);
        drawBackground();
        drawPlotBackground();
        const float l = static_cast<float>(m_plot.left()), t = static_cast<float>(m_plot.top());
        const float r = static_cast<float>(m_plot.right()), b = static_cast<float>(m_plot.bottom());
        c.DrawRectangle(&black, l, t, r, b, 1.0f);
        DrawNoDataText(c, &black, CRectF{l, t, r, b}, kFont);
        c.EndDraw();
        // Copied and marked as drawn here too, so that DrawOverlay and paintEvent work the same
        // way without data.
        m_cache = c.CopyToBitmap();
        m_drawn = true;
        return;
    }

    // Measure the tick labels and titles, then lay out.
    CTextFormatPtr tickFont = c.CreateTextFormat(kFont, 12.0f);
    CTextFormatPtr axisFont = c.CreateTextFormat(kFont, 13.0f);
    CTextFormatPtr titleFont = c.CreateTextFormat(kFont, 16.0f);
    const std::vector<double> xTicks = TickValues(m_extent.xMin, m_extent.xMax, xDivisions);
    const std::vector<double> yTicks = TickValues(m_extent.yMin, m_extent.yMax, yDivisions);
    // Gives 0 for an empty tick list.
    auto widest = [&](const std::vector<double>& ticks) {
        float most = 0.0f;
        for (double v : ticks) {
            float w = 0.0f, h = 0.0f;
            c.MeasureText(tickFont.get(), TickLabel(v), w, h);
            most = std::max(most, w);
        }
        return most;
    };
    // At least 30 pixels, so that short labels do not shift the plot's left edge as the range
    // changes. A width of 0 also serves as the sign further down that no y labels are drawn.
    m_yTickLabelWidth = yDivisions > 0.0 && showYTickLabels ? std::max(widest(yTicks), 30.0f) : 0.0f;
    // The x labels are turned by a quarter, so the widest text decides the height they need below
    // the plot. 0 again means no labels.
    m_xTickLabelHeight = xDivisions > 0.0 && showXTickLabels ? widest(xTicks) : 0.0f;
    // An empty title measures 0 and so takes no room in Layout.
    auto heightOf = [&](const CTextFormat* format, const QString& text) {
        float w = 0.0f, h = 0.0f;
        if (!text.isEmpty())
            c.MeasureText(format, text, w, h);
        return h;
    };
    m_xTitleHeight = heightOf(axisFont.get(), xAxisTitle);
    m_yTitleHeight = heightOf(axisFont.get(), yAxisTitle);
    m_titleHeight = heightOf(titleFont.get(), title);
    // Must stand between the measuring above and everything below: the edges read next, ToPixelX
    // and ToPixelY all use m_plot.
    Layout();

    const float pl = static_cast<float>(m_plot.left()), pt = static_cast<float>(m_plot.top());
    const float pr = static_cast<float>(m_plot.right()), pb = static_cast<float>(m_plot.bottom());
    const float il = static_cast<float>(m_inner.left()), it = static_cast<float>(m_inner.top());
    const float ib = static_cast<float>(m_inner.bottom());

    drawBackground();
    drawPlotBackground();
    if (titleFont && !title.isEmpty()) {
        titleFont->SetTextAlignment(CTextFormat::AlignCenter);
        titleFont->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        c.DrawText(&black, pl, it, pr, pt, titleFont.get(), title);
    }
    if (axisFont && !xAxisTitle.isEmpty()) {
        axisFont->SetTextAlignment(CTextFormat::AlignCenter);
        axisFont->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        c.DrawText(&black, pl, ib - m_xTitleHeight, pr, ib, axisFont.get(), xAxisTitle);
    }
    if (axisFont && !yAxisTitle.isEmpty()) {
        axisFont->SetTextAlignment(CTextFormat::AlignCenter);
        axisFont->SetParagraphAlignment(CTextFormat::ParagraphCenter);
        const float cx = il + 11.0f;
        const float cy = static_cast<float>(m_inner.center().y());
        // The box is laid out flat and then turned about its centre, so its width must be the
        // inner box's height. With the inner box from 2,2 to 398,298 the centre is 13,150 and half
        // is 148: the flat box runs from -135 to 161 across and 139 to 161 down, and once turned
        // it covers 2 to 24 across and 2 to 298 down.
        const float half = static_cast<float>(m_inner.height()) / 2.0f;
        c.SetRotation(cx, cy, -90.0f);
        c.DrawText(&black, cx - half, cy - 11.0f, cx + half, cy + 11.0f, axisFont.get(), yAxisTitle);
        // The rotation stays on the canvas until it is set again; left at -90 it would turn the
        // grid as well.
        c.SetRotation(0.0f, 0.0f, 0.0f);
    }
    const QBrush grid = SolidBrush(211, 211, 211);
    for (double v : xTicks) {
        const float x = static_cast<float>(ToPixelX(v));
        c.DrawLine(&grid, x, pt, x, pb, 1.0f);
    }
    for (double v : yTicks) {
        const float y = static_cast<float>(ToPixelY(v));
        c.DrawLine(&grid, pl, y, pr, y, 1.0f);
    }
    if (tickFont && m_xTickLabelHeight > 0.0f) {
        for (double v : xTicks) {
            const QString text = TickLabel(v);
            float w = 0.0f, h = 0.0f;
            c.MeasureText(tickFont.get(), text, w, h);
            // Turned by 90 degrees the text hangs down from its anchor and extends to the left of
            // it, so half the text height is added to centre it on the grid line. A tick at pixel
            // 200 with text 16 high is anchored at 208 and covers 192 to 208.
            const float x = static_cast<float>(ToPixelX(v)) + h / 2.0f;
            const float y = pb + 5.0f;
            c.SetRotation(x, y, 90.0f);
            c.DrawTextAt(&black, x, y, tickFont.get(), text);
        }
        c.SetRotation(0.0f, 0.0f, 0.0f);
    }
    if (tickFont && m_yTickLabelWidth > 0.0f) {
        for (double v : yTicks) {
            const QString text = TickLabel(v);
            float w = 0.0f, h = 0.0f;
            c.MeasureText(tickFont.get(), text, w, h);
            // Labels end 5 pixels left of the plot whatever their width: with the plot at 57 and a
            // text 22 wide, the text runs from 30 to 52.
            c.DrawTextAt(&black, pl - w - 5.0f, static_cast<float>(ToPixelY(v)) - h / 2.0f, tickFont.get(), text);
        }
    }

    // After zooming, points lie beyond the extent; the clip keeps their lines off the labels and
    // titles. Series drawn later cover earlier ones, so blue lies on top.
    c.PushClip(CRectF{pl, pt, pr, pb});
    const QBrush red = SolidBrush(255, 0, 0), green = SolidBrush(0, 128, 0), blue = SolidBrush(0, 0, 255);
    DrawSeries(m_series1, &red);
    DrawSeries(series2, &green);
    DrawSeries(m_series3, &blue);
    if (!labels.empty()) {
        CTextFormatPtr labelFont = c.CreateTextFormat(kFont, 10.0f);
        const QBrush purple = SolidBrush(128, 0, 128);
        // The end of the marker at the y minimum: the bottom, or the top on a reversed axis.
        const float foot = yReversed ? pt : pb;
        bool first = true;
        double last = 0.0;
        for (const Label& label : labels) {
            float w = 0.0f, h = 0.0f;
            c.MeasureText(labelFont.get(), label.text, w, h);
            const double x = ToPixelX(label.x);
            // A turned label takes up its text height h across the plot, and the distance is
            // counted from the last label drawn, not the last one skipped. With h at 12 and labels
            // at pixels 100, 108 and 115, the second is left out together with its line and the
            // third is drawn. The list is expected in order of rising pixel x.
            if (!first && !(x > last + h))
                continue;
            first = false;
            last = x;
            c.DrawLine(&purple, static_cast<float>(x), pt, static_cast<float>(x), pb, 1.0f);
            c.SetRotation(static_cast<float>(x), foot, 90.0f);
            c.DrawTextAt(&black, static_cast<float>(x), foot, labelFont.get(), label.text);
            c.SetRotation(0.0f, 0.0f, 0.0f);
        }
    }
    if (selection && !plain && m_selectionStart && m_selectionEnd && m_selectionStart->x() != m_selectionEnd->x() &&
        m_selectionStart->y() != m_selectionEnd->y()) {
        const QBrush cyan = SolidBrush(0, 255, 255, 128);
        // A drag may go in any direction. From 200,150 to 120,90 the normalized rectangle has its
        // left top at 120,90 and its right bottom at 200,150.
        const QRectF r = QRectF(*m_selectionStart, *m_selectionEnd).normalized();
        c.FillRectangle(&cyan, static_cast<float>(r.left()), static_cast<float>(r.top()), static_cast<float>(r.right()),
                        static_cast<float>(r.bottom()));
    }
    c.PopClip();
    c.EndDraw();
    m_cache = c.CopyToBitmap();
    m_drawn = true;
}

// Starting again from m_cache wipes the previous crosshair and rectangle, and the cost does not
// grow with the number of points. m_cache itself is not changed here.
void CMFCGraph::DrawOverlay()
{
    if (!m_canvas)
        return;
    if (!m_drawn)
        DrawAll();
    CCanvas& c = *m_canvas;
    c.BeginDraw();
    c.DrawBitmap(m_cache);
    const float pl = static_cast<float>(m_plot.left()), pt = static_cast<float>(m_plot.top());
    const float pr = static_cast<float>(m_plot.right()), pb = static_cast<float>(m_plot.bottom());
    // The tracked point may lie outside a zoomed extent; the clip then keeps its lines out of the
    // label area.
    c.PushClip(CRectF{pl, pt, pr, pb});
    if (m_tracked && !m_extent.IsEmpty()) {
        const QBrush grey = SolidBrush(128, 128, 128);
        const float x = static_cast<float>(ToPixelX(m_tracked->x));
        const float y = static_cast<float>(ToPixelY(m_tracked->y));
        c.DrawLine(&grey, pl, y, pr, y, 1.0f);
        c.DrawLine(&grey, x, pt, x, pb, 1.0f);
    }
    if (selection && !plain && m_selectionStart && m_selectionEnd && m_selectionStart->x() != m_selectionEnd->x() &&
        m_selectionStart->y() != m_selectionEnd->y()) {
        const QBrush cyan = SolidBrush(0, 255, 255, 128);
        const QRectF r = QRectF(*m_selectionStart, *m_selectionEnd).normalized();
        c.FillRectangle(&cyan, static_cast<float>(r.left()), static_cast<float>(r.top()), static_cast<float>(r.right()),
                        static_cast<float>(r.bottom()));
    }
    c.PopClip();
    c.EndDraw();
    update();
}

void CMFCGraph::paintEvent(QPaintEvent*)
{
    if (!m_canvas)
        return;
    if (!m_drawn)
        DrawAll();
    QPainter painter(this);
    // The canvas is shown rather than m_cache, so that what DrawOverlay added is visible.
    painter.drawImage(QPoint(0, 0), m_canvas->GetImage());
}

// ---------------------------------------------------------------------------------------------
// Pointer

void CMFCGraph::ClearSelection()
{
    // Only the state is reset. The rectangle leaves the screen with the DrawOverlay that callers
    // run afterwards.
    m_selectionStart.reset();
    m_selectionEnd.reset();
    m_armed = false;
    m_dragging = false;
    UpdateCursor();
}

void CMFCGraph::UpdateCursor()
{
    setCursor(m_dragging ? Qt::SizeAllCursor : Qt::CrossCursor);
}

void CMFCGraph::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (selection) {
        if (m_dragging) {
            m_selectionEnd = at;
            DrawOverlay();
        } else if (m_armed) {
            // The first move after the right press only starts the drag; the end corner is set
            // from the second move on. Until then m_selectionEnd is empty and no rectangle is
            // drawn.
            m_dragging = true;
            UpdateCursor();
        }
    }
    if (tracking && !m_extent.IsEmpty() && m_plot.width() > 0.0) {
        // The pointer is compared in data units and by x alone, so its height in the plot does not
        // matter. Series 3 takes no part, and the crosshair never settles on the blue line.
        const double x = PixelToDataX(at.x(), m_extent.xMin, m_extent.xMax, m_plot.left(), m_plot.width(), xReversed);
        const CGraphPoint* best = nullptr;
        double bestDistance = 0.0;
        // Each series ascends in x: the search stops at the first point farther than the best.
        for (const std::vector<CGraphPoint>* series : {&m_series1, &series2}) {
            for (const CGraphPoint& p : *series) {
                const double d = std::fabs(p.x - x);
                // On equal distance the earlier point stays and the search goes on: with points at
                // 2 and 4 and the pointer at 3, the point at 2 is kept.
                if (!best || d < bestDistance) {
                    best = &p;
                    bestDistance = d;
                } else if (d > bestDistance) {
                    break;
                }
            }
        }
        if (best) {
            // A copy, because best points into a series that the owner may change while handling
            // the notification. It is set first, since DrawOverlay and Send both read it.
            m_tracked = *best;
            DrawOverlay();
            Send(GN_TRACK);
        } else {
            m_tracked.reset();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void CMFCGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Send(GN_LBUTTON);
        setFocus();
        // Either button drops the old selection; only the right one can begin a new one.
        ClearSelection();
        DrawOverlay();
    } else if (event->button() == Qt::RightButton) {
        Send(GN_RBUTTON);
        setFocus();
        ClearSelection();
        DrawOverlay();
        if (selection) {
            // Armed with a start corner but no end; mouseMoveEvent takes it from here.
            m_armed = true;
            m_selectionStart = event->position();
        }
    }
    QWidget::mousePressEvent(event);
}

void CMFCGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Both corners are kept, so the rectangle stays visible after the drag until the next left
        // or right press or a zoom clears it.
        m_armed = false;
        m_dragging = false;
        UpdateCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void CMFCGraph::wheelEvent(QWheelEvent* event)
{
    // When there is nothing to zoom the base class ignores the event, and Qt offers it to the
    // parent, for example a scroll area.
    if (!(zoomX || zoomY) || m_extent.IsEmpty() || m_plot.width() <= 0.0 || m_plot.height() <= 0.0) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPointF at = event->position();
    // Both data positions are taken before any zooming, because the steps below change the extent
    // that they are computed from.
    const double px = PixelToDataX(at.x(), m_extent.xMin, m_extent.xMax, m_plot.left(), m_plot.width(), xReversed);
    const double py = PixelToDataY(at.y(), m_extent.yMin, m_extent.yMax, m_plot.top(), m_plot.height(), yReversed);
    if (event->angleDelta().y() > 0) {
        // The level counts the steps taken inward and stays between 0 and kGraphMaxZoomLevel. At
        // the maximum the extent is left alone.
        if (m_zoomLevel < kGraphMaxZoomLevel) {
            if (zoomX)
                ZoomAxisIn(m_extent.xMin, m_extent.xMax, px);
            if (zoomY)
                ZoomAxisIn(m_extent.yMin, m_extent.yMax, py);
            ++m_zoomLevel;
            Send(GN_RANGE);
        }
    } else if (m_zoomLevel > 0) {
        if (zoomX)
            ZoomAxisOut(m_extent.xMin, m_extent.xMax, px);
        if (zoomY)
            ZoomAxisOut(m_extent.yMin, m_extent.yMax, py);
        --m_zoomLevel;
        Send(GN_RANGE);
    }
    // Back at level 0 the extent is fitted to the data afresh instead of trusting the steps to
    // cancel out. This also replaces a range given by SetRangeX or SetRangeY.
    if (m_zoomLevel == 0)
        FitToData();
    // The corners are pixels and would mark other data at the new scale. They must be gone before
    // Redraw, since DrawAll paints an existing selection into m_cache.
    ClearSelection();
    DrawOverlay();
    Redraw();
    event->accept();
}

void CMFCGraph::leaveEvent(QEvent* event)
{
    // Sent while m_tracked still holds the last point; after the reset Send would stay silent.
    Send(GN_LEAVE);
    m_tracked.reset();
    DrawOverlay();
    QWidget::leaveEvent(event);
}
