/*
 * Holds the echo columns and digitised points of an echogram window, maps between world
 * coordinates and pixels, and turns mouse input into zooming, hovering, picking and selecting.
 * Columns arrive through AddColumn, from a BIN file or live. The view is the extent xMin..yMax,
 * from which UpdateScales derives the units per pixel that both coordinate conversions use, so
 * direct writes to the extent need UpdateScales before converting. Hover and selection are raw
 * pointers into the stored data and must be dropped before that data moves or goes. The owner
 * learns of mouse activity and zoom steps through Notify.
 */
#include "echogram/ui/EchoGram.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "acquisition/RawDataFile.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/EchoGramDetail.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

void LogError(const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), text);
}

} // namespace

// The extents start inverted, minimum at DBL_MAX and maximum at -DBL_MAX, so that the first value
// met by std::min and std::max replaces both.
CEchoGram::CEchoGram(QWidget* parent)
    : QWidget(parent), xMin(DBL_MAX), xMax(-DBL_MAX), yMin(DBL_MAX), yMax(-DBL_MAX), fullXMin(DBL_MAX),
      fullXMax(-DBL_MAX)
{
    // Without tracking, Qt delivers move events only while a button is down, and hovering would
    // not work.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

CEchoGram::~CEchoGram()
{
    // The detail window is not owned and may outlive this one, so it must let go of any column
    // that is about to be freed.
    for (const auto& c : m_columns)
        ForgetColumn(c.get());
}

bool CEchoGram::Create(QWidget* parent, const QRect& rect, int id)
{
    // QWidget::setParent hides the widget, so one that was already visible needs show() again.
    if (parent)
        setParent(parent);
    setObjectName(QStringLiteral("echogram%1").arg(id));
    setGeometry(rect);
    if (!m_canvas)
        m_canvas = std::make_unique<CCanvas>();
    // The canvas is at least 1 by 1 pixel even for an empty rectangle, while m_client keeps the
    // true size.
    m_canvas->CreateCompatible(nullptr, std::max(rect.width(), 1), std::max(rect.height(), 1));
    m_client = CRectF{0.0f, 0.0f, static_cast<float>(rect.width()), static_cast<float>(rect.height())};
    UpdateLayout();
    setFocus();
    return true;
}

void CEchoGram::Resize(int width, int height)
{
    if (!m_canvas)
        return;
    m_canvas->CreateCompatible(nullptr, std::max(width, 1), std::max(height, 1));
    m_client = CRectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    UpdateLayout();
}

CConfiguration* CEchoGram::Config() const
{
    // The flag, not the pointer, decides: a configuration explicitly set to null stays null and
    // does not fall back to the application's.
    if (m_configSet)
        return m_config;
    CSurveyApp* app = CSurveyApp::GetApp();
    return app ? app->config.get() : nullptr;
}

int CEchoGram::VerticalUnit() const
{
    // 0 means not set; then the application's unit applies, or 9001 when there is no application
    // object or it has no cfg.
    if (m_verticalUnit != 0)
        return m_verticalUnit;
    CSurveyApp* app = CSurveyApp::GetApp();
    return app && app->cfg ? app->cfg->GetVerticalUnits() : 9001;
}

bool CEchoGram::FilesAvailable() const
{
    // Three states: -1 asks the application, 0 and 1 are the owner's fixed answer.
    if (m_filesAvailable >= 0)
        return m_filesAvailable == 1;
    CSurveyApp* app = CSurveyApp::GetApp();
    return app && app->rawDataFiles;
}

// A directly connected slot runs inside this call, so the owner may already have changed the view
// or the data when it returns. The pointer is lent: it refers to data this window may drop later.
void CEchoGram::Send(unsigned code, double v1, double v2, double v3, const void* pointer, double v4)
{
    NMECHOGRAM nm;
    nm.code = code;
    nm.value1 = v1;
    nm.value2 = v2;
    nm.value3 = v3;
    nm.pointer = pointer;
    nm.value4 = v4;
    emit Notify(nm);
}

// ---------------------------------------------------------------------------------------------
// Data

bool CEchoGram::LoadFromBin(CRawDataFile* file, int shownChannel)
{
    if (!FilesAvailable()) {
        LogError(QStringLiteral("[EchoGram] Failed to load from file. Could not retrieve collection of raw data files."));
        return false;
    }
    // A start of day of 0.0 counts as unknown, and loading is refused before the channel or any
    // column is touched.
    if (!file || file->GetStartOfDay() == 0.0) {
        LogError(QStringLiteral("[EchoGram] Failed to load from file. Could not determine starting time of raw data file."));
        return false;
    }
    // Set before the file is opened, so the shown channel changes even when opening fails.
    channel = static_cast<std::uint16_t>(shownChannel);
    const QString path = BinPathOfRawFile(file->path);
    std::FILE* stream = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!stream) {
        LogError(FormatText("[EchoGram] Failed to load from file. Could not open binary file: [%s].", qUtf8Printable(path)));
        return false;
    }
    // Each column read is handed over to AddColumn, which takes ownership. Columns already held
    // are kept, so call RemoveAll first to replace the data. The result is true even if the file
    // yields no column.
    ReadBinColumns(stream, path, file, shownChannel, VerticalUnit(),
                   [this](std::unique_ptr<CEchoGramColumn> column) { AddColumn(std::move(column)); });
    std::fclose(stream);
    return true;
}

// Takes ownership; null is ignored. Stored columns are just appended with their own time and need
// ZoomToExtents to come into view. Live columns get the running counter as their time and push out
// the oldest, so the count stays the same.
void CEchoGram::AddColumn(std::unique_ptr<CEchoGramColumn> column)
{
    if (!column)
        return;
    if (!live) {
        m_columns.push_back(std::move(column));
        return;
    }
    // The first live column finds an empty ring, which is filled with 1000 placeholders at times 0
    // to 999. The real column then replaces the one at 0 and gets time 1000, giving the x extent 0
    // to 1000. Placeholders take the column's channel, since others are skipped in searches and
    // extents.
    if (m_columns.empty()) {
        for (int i = 0; i < 1000; ++i) {
            auto placeholder = std::make_unique<CEchoGramColumn>();
            placeholder->time = liveCounter;
            liveCounter += 1.0;
            placeholder->depth = -9999.0;
            placeholder->channel = column->channel;
            m_columns.push_back(std::move(placeholder));
        }
    }
    // Must come before pop_front, which frees the column that the hover or the detail window may
    // still point to.
    ForgetColumn(m_columns.front().get());
    m_columns.pop_front();
    column->time = liveCounter;
    liveCounter += 1.0;
    xMin = column->time - 1000.0;
    xMax = column->time;
    UpdateScales();
    // The raw pointer stays valid after the move below, because moving a unique_ptr does not move
    // the column itself.
    if (detail)
        detail->SetData(-5000.0, 66000.0, yMin, yMax, column.get());
    m_columns.push_back(std::move(column));
}

void CEchoGram::ForgetColumn(const CEchoGramColumn* column)
{
    if (m_hoverColumn == column)
        m_hoverColumn = nullptr;
    if (detail && detail->column == column)
        detail->column = nullptr;
}

void CEchoGram::AddAnnotation(double time, const QString& text)
{
    m_annotations.push_back({time, text});
}

// Appending may reallocate the vector, and the hover point and both selections point into it, so
// they are dropped first. AddPointB does the same.
void CEchoGram::AddPointA(double x, double y, const void* tag)
{
    m_hoverPoint = nullptr;
    m_selectionA.clear();
    m_selectionB.clear();
    m_seriesA.push_back({x, y, tag});
}

void CEchoGram::AddPointB(double x, double y, const void* tag)
{
    m_hoverPoint = nullptr;
    m_selectionA.clear();
    m_selectionB.clear();
    m_seriesB.push_back({x, y, tag});
}

// Ignored in live mode. Unlike the other Add methods this one repaints the overlay at once;
// ClearMarkers leaves repainting to the caller.
void CEchoGram::AddMarker(double x, double y)
{
    if (live)
        return;
    m_markers.push_back({x, y});
    RedrawOverlay();
}

void CEchoGram::ClearMarkers()
{
    m_markers.clear();
}

// Pointers into columns and points are dropped along with the data. Extents and zoom level stay,
// so the view needs ZoomToExtents once new data is in.
void CEchoGram::RemoveAll()
{
    for (const auto& c : m_columns)
        ForgetColumn(c.get());
    m_columns.clear();
    m_seriesA.clear();
    m_seriesB.clear();
    m_selectionA.clear();
    m_selectionB.clear();
    m_hoverColumn = nullptr;
    m_hoverPoint = nullptr;
}

// Returns -1 for a null file or one without records and keeps the previous file; 0 when the file
// was taken. The file is not owned.
int CEchoGram::SetRawDataFile(CRawDataFile* file)
{
    if (!file || file->GetRecordCount() == 0)
        return -1;
    m_rawDataFile = file;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// View

void CEchoGram::ResetExtents()
{
    xMin = yMin = DBL_MAX;
    xMax = yMax = -DBL_MAX;
}

// Changes extent and scales only; the caller redraws. The zoom level and the full extent used for
// scrolling are not touched.
void CEchoGram::SetExtentX(double minimum, double maximum)
{
    xMin = minimum;
    xMax = maximum;
    UpdateScales();
}

void CEchoGram::SetExtentY(double minimum, double maximum)
{
    yMin = minimum;
    yMax = maximum;
    UpdateScales();
}

// A range other than 0 to 0 replaces the depth extent of the data from the next ZoomToExtents or
// ResetDepthExtent on. Passing 0 and 0 returns to the data.
void CEchoGram::SetDepthRange(double minimum, double maximum)
{
    depthRangeMin = minimum;
    depthRangeMax = maximum;
}

// Widens the values passed in rather than setting them, so the caller must initialise them,
// inverted or with an extent to be extended. Without a column of the shown channel they stay
// unchanged.
void CEchoGram::GetTimeExtent(double& minimum, double& maximum) const
{
    for (const auto& c : m_columns) {
        if (c->channel != channel)
            continue;
        minimum = std::min(minimum, c->time);
        maximum = std::max(maximum, c->time);
    }
}

// A fixed depth range overwrites the arguments; otherwise they are widened from the smallest top
// to the largest range of the shown channel's columns.
void CEchoGram::GetDepthExtent(double& minimum, double& maximum) const
{
    if (depthRangeMin != 0.0 || depthRangeMax != 0.0) {
        minimum = depthRangeMin;
        maximum = depthRangeMax;
        return;
    }
    for (const auto& c : m_columns) {
        if (c->channel != channel)
            continue;
        minimum = std::min(minimum, c->top);
        maximum = std::max(maximum, c->range);
    }
}

// Fits the view to points and columns and makes it the baseline: level 0 and the full time extent
// that scrolling stops at.
void CEchoGram::ZoomToExtents()
{
    ResetExtents();
    for (const auto* series : {&m_seriesA, &m_seriesB}) {
        for (const CPointRecord& p : *series) {
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    }
    GetTimeExtent(xMin, xMax);
    if (depthRangeMin != 0.0 || depthRangeMax != 0.0) {
        yMin = depthRangeMin;
        yMax = depthRangeMax;
    } else {
        GetDepthExtent(yMin, yMax);
    }
    // Without data the extent is still inverted and must not be rounded. Otherwise it grows to
    // whole numbers, for example 12.4 to 57.1 becomes 12 to 58.
    if (xMin <= xMax) {
        xMin = std::floor(xMin);
        xMax = std::ceil(xMax);
        // One ping, or pings at one whole second, would leave an extent of no width.
        if (xMax == xMin)
            xMax = xMin + 1.0;
    }
    if (yMin <= yMax) {
        yMin = std::floor(yMin);
        yMax = std::ceil(yMax);
        if (yMax == yMin)
            yMax = yMin + 1.0;
    }
    fullXMin = xMin;
    fullXMax = xMax;
    zoomLevel = 0;
    UpdateScales();
    Redraw();
}

// Refits depth only, keeping the time extent and zoom level. Unlike ZoomToExtents it does not
// round to whole numbers or redraw.
void CEchoGram::ResetDepthExtent()
{
    yMin = DBL_MAX;
    yMax = -DBL_MAX;
    for (const auto* series : {&m_seriesA, &m_seriesB}) {
        for (const CPointRecord& p : *series) {
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    }
    GetDepthExtent(yMin, yMax);
    UpdateScales();
}

bool CEchoGram::ZoomInAllowed() const
{
    // Without columns only the level limits count. With columns, the estimated number left in view
    // after the next step must exceed 500: for 1000 columns, 750 and then 562.5 pass but 421.9
    // does not, so two steps are possible. The count includes all channels.
    if (m_columns.empty())
        return zoomLevel < maxZoomLevel;
    const double n = static_cast<double>(m_columns.size());
    return HasData() && n * std::pow(0.75, zoomLevel) * 0.75 > 500.0 && !live;
}

bool CEchoGram::ZoomOutAllowed() const
{
    if (m_columns.empty())
        return minZoomLevel < zoomLevel;
    return HasData() && zoomLevel > 0 && !live;
}

bool CEchoGram::CanZoomIn() const
{
    return ZoomInAllowed();
}

bool CEchoGram::CanZoomOut() const
{
    return ZoomOutAllowed();
}

// Centres the view on the given point and keeps three quarters of the extent: a width of 80
// becomes 30 to each side, so 60. Redrawing is left to the caller.
void CEchoGram::ZoomIn(double x, double y)
{
    if (!ZoomInAllowed())
        return;
    const double w = std::fabs(xMax - xMin), h = std::fabs(yMax - yMin);
    if (xZoom) {
        xMin = x - w / 2 + w / 8;
        xMax = x + w / 2 - w / 8;
    }
    if (yZoom) {
        yMin = y - h / 2 + h / 8;
        yMax = y + h / 2 - h / 8;
    }
    ++zoomLevel;
    UpdateScales();
    Send(1228);
}

// Widens the extent by a third, which undoes one ZoomIn: 60 becomes 40 to each side, so 80. Where
// no step out is allowed, the whole data is fitted instead.
void CEchoGram::ZoomOut(double x, double y)
{
    if (!ZoomOutAllowed()) {
        ZoomToExtents();
        return;
    }
    const double w = std::fabs(xMax - xMin), h = std::fabs(yMax - yMin);
    if (xZoom) {
        xMin = x - w / 2 - w / 6;
        xMax = x + w / 2 + w / 6;
    }
    if (yZoom) {
        yMin = y - h / 2 - h / 6;
        yMax = y + h / 2 + h / 6;
    }
    --zoomLevel;
    UpdateScales();
    Send(1228);
}

void CEchoGram::ZoomInCentre()
{
    ZoomIn((xMin + xMax) / 2, (yMin + yMax) / 2);
    m_hoverColumn = nullptr;
    Redraw();
}

void CEchoGram::ZoomOutCentre()
{
    ZoomOut((xMin + xMax) / 2, (yMin + yMax) / 2);
    m_hoverColumn = nullptr;
    Redraw();
}

void CEchoGram::ScrollToStart()
{
    // Scrolling needs a zoomed-in view, levels 1 to 20; at level 0 the full extent is already
    // shown.
    if (!xZoom || live || zoomLevel <= 0 || zoomLevel > 20)
        return;
    const double w = xMax - xMin;
    xMin = fullXMin;
    xMax = xMin + w;
    m_hoverColumn = nullptr;
    UpdateScales();
    Redraw();
}

void CEchoGram::ScrollLeft()
{
    if (!xZoom || live || zoomLevel <= 0 || zoomLevel > 20)
        return;
    const double w = xMax - xMin;
    xMin -= w / 4;
    xMax -= w / 4;
    // Stops at the start of the data while keeping the width, so scrolling never changes the zoom.
    if (xMin < fullXMin) {
        xMin = fullXMin;
        xMax = xMin + w;
    }
    m_hoverColumn = nullptr;
    UpdateScales();
    Redraw();
}

void CEchoGram::ScrollRight()
{
    if (!xZoom || live || zoomLevel <= 0 || zoomLevel > 20)
        return;
    const double w = xMax - xMin;
    xMin += w / 4;
    xMax += w / 4;
    // With a full extent of 0 to 100, a view of 75 to 95 would move to 80 to 100 and fit; from
    // there the next step would give 85 to 105 and is set back to 80 to 100.
    if (xMax > fullXMax) {
        xMax = fullXMax;
        xMin = xMax - w;
    }
    m_hoverColumn = nullptr;
    UpdateScales();
    Redraw();
}

void CEchoGram::ScrollToEnd()
{
    if (!xZoom || live || zoomLevel <= 0 || zoomLevel > 20)
        return;
    const double w = xMax - xMin;
    xMax = fullXMax;
    xMin = xMax - w;
    m_hoverColumn = nullptr;
    UpdateScales();
    Redraw();
}

bool CEchoGram::HasData() const
{
    if (!m_seriesA.empty() || !m_seriesB.empty())
        return true;
    return std::any_of(m_columns.begin(), m_columns.end(), [this](const auto& c) { return c->channel == channel; });
}

// Computes world units per pixel for both axes. Needed after each change of extent or plot
// rectangle, as WorldToScreen and ScreenToWorld rely on it.
void CEchoGram::UpdateScales()
{
    const double pw = m_plot.right - m_plot.left, ph = m_plot.bottom - m_plot.top;
    m_sx = pw > 0 ? std::fabs(xMax - xMin) / pw : 0.0;
    m_sy = ph > 0 ? std::fabs(yMax - yMin) / ph : 0.0;
    // The inverted start extent overflows to infinity when subtracted; scale 0 marks it as having
    // no usable size.
    if (!std::isfinite(m_sx))
        m_sx = 0.0;
    if (!std::isfinite(m_sy))
        m_sy = 0.0;
}

// World y grows upwards unless yReversed is set. With y from 0 to 100 on a plot 200 pixels high
// the scale is 0.5, so y = 25 lies 150 pixels below the top, or 50 when reversed.
QPointF CEchoGram::WorldToScreen(double x, double y) const
{
    const double px = m_plot.left, py = m_plot.top, ph = m_plot.bottom - m_plot.top;
    // An extent of no size has scale 0: everything lies on the plot's corner.
    const double sx = m_sx > 0 ? (xReversed ? xMax - x : x - xMin) / m_sx : 0.0;
    const double sy = m_sy > 0 ? (yReversed ? yMax - y : y - yMin) / m_sy : 0.0;
    return QPointF(px + sx, py + ph - sy);
}

// Inverse of WorldToScreen for a non-zero scale. Positions outside the plot are not clamped and
// give values beyond the extent.
QPointF CEchoGram::ScreenToWorld(double sx, double sy) const
{
    const double px = m_plot.left, py = m_plot.top;
    const double x = xReversed ? xMax - (sx - px) * m_sx : xMin + (sx - px) * m_sx;
    const double y = yReversed ? yMin + (sy - py) * m_sy : yMax - (sy - py) * m_sy;
    return QPointF(x, y);
}

// ---------------------------------------------------------------------------------------------
// Selection and hover

void CEchoGram::SelectPoints(double x1, double x2)
{
    m_selectionA.clear();
    m_selectionB.clear();
    for (const CPointRecord& p : m_seriesA)
        if (p.x >= x1 && p.x <= x2)
            m_selectionA.push_back(&p);
    for (const CPointRecord& p : m_seriesB)
        if (p.x >= x1 && p.x <= x2)
            m_selectionB.push_back(&p);
}

// Only tag and y are compared, as SelectPoints has already applied the x limits. y1 must be the
// smaller bound.
bool CEchoGram::IsPointSelected(const void* tag, double, double y1, double, double y2) const
{
    for (const auto* list : {&m_selectionA, &m_selectionB})
        for (const CPointRecord* p : *list)
            if (p->tag == tag && p->y >= y1 && p->y <= y2)
                return true;
    return false;
}

void CEchoGram::ClearSelection(bool redraw)
{
    m_selectionA.clear();
    m_selectionB.clear();
    std::fill(std::begin(m_box), std::end(m_box), 0.0f);
    m_dragging = false;
    UpdateCursor();
    if (redraw)
        RedrawOverlay();
}

// Converts the pixel box to world units and sorts the corners, because the upper pixel edge is
// normally the larger y and either axis may be reversed.
QRectF CEchoGram::GetSelectionBox() const
{
    const QPointF a = ScreenToWorld(m_box[0], m_box[1]);
    const QPointF b = ScreenToWorld(m_box[2], m_box[3]);
    const double x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x());
    const double y1 = std::min(a.y(), b.y()), y2 = std::max(a.y(), b.y());
    return QRectF(x1, y1, x2 - x1, y2 - y1);
}

// Scans every column, so the order of times does not matter; at equal distance the earlier stored
// one wins. Null if the shown channel has no columns.
CEchoGramColumn* CEchoGram::NearestColumn(double time) const
{
    CEchoGramColumn* best = nullptr;
    double bestDistance = DBL_MAX;
    for (const auto& c : m_columns) {
        if (c->channel != channel)
            continue;
        const double d = std::fabs(c->time - time);
        if (d < bestDistance) {
            bestDistance = d;
            best = c.get();
        }
    }
    return best;
}

// Sends no notification, so an owner that mirrors the hover of one echogram in another gets no
// echo back.
void CEchoGram::SelectColumnAt(double time)
{
    CEchoGramColumn* c = NearestColumn(time);
    if (!c)
        return;
    m_hoverColumn = c;
    RedrawOverlay();
}

void CEchoGram::NotifyHover()
{
    if (m_hoverColumn)
        Send(1224, m_hoverColumn->time, m_hoverColumn->depth, 0.0, m_hoverColumn);
    if (m_hoverPoint)
        Send(1230, m_hoverPoint->x, m_hoverPoint->y, 0.0, m_hoverPoint->tag);
}

void CEchoGram::UpdateCursor()
{
    setCursor(m_dragging ? Qt::SizeAllCursor : pickMode ? Qt::PointingHandCursor : Qt::CrossCursor);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CEchoGram::mouseMoveEvent(QMouseEvent* event)
{
    if (live)
        return;
    const QPointF at = event->position();
    UpdateCursor();
    if (selection && !pickMode) {
        if (m_dragging) {
            m_box[2] = static_cast<float>(at.x());
            m_box[3] = static_cast<float>(at.y());
            // The box is in pixels of this widget; its first corner was fixed by the right button
            // press.
            RedrawOverlay();
        } else if (m_armed) {
            // The first move after the press only starts the drag, so a right click without
            // movement reports no selection.
            m_dragging = true;
            UpdateCursor();
        }
    }
    const QPointF world = ScreenToWorld(at.x(), at.y());
    m_hoverColumn = NearestColumn(world.x());
    if (m_hoverColumn) {
        if (detail)
        {
            detail->SetData(-5000.0, 70000.0, yMin, yMax, m_hoverColumn);
            detail->Redraw();
        }
        RedrawOverlay();
        NotifyHover();
    }
    m_hoverPoint = nullptr;
    double best = DBL_MAX;
    for (const auto* series : {&m_seriesA, &m_seriesB}) {
        for (const CPointRecord& p : *series) {
            const double d = std::fabs(p.x - world.x());
            if (d < best) {
                best = d;
                m_hoverPoint = &p;
            } else if (d > best) {
                break;
            }
        }
    }
    if (m_hoverPoint) {
        RedrawOverlay();
        NotifyHover();
    }
}

void CEchoGram::leaveEvent(QEvent*)
{
    // Sent while the hover pointers are still set, so a directly connected owner can still read
    // what was hovered.
    Send(1229);
    m_hoverPoint = nullptr;
    m_hoverColumn = nullptr;
    RedrawOverlay();
}

void CEchoGram::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const QPointF world = ScreenToWorld(at.x(), at.y());
    if (event->button() == Qt::LeftButton) {
        if (m_hoverColumn)
            Send(1225, world.x(), world.y(), 0.0, m_hoverColumn);
        setFocus();
        // Picking reports a square of 20 by 20 pixels around the click in world units. The corners
        // are not sorted: on an axis that is not reversed, value3 is the larger y and value4 the
        // smaller.
        if (pickMode) {
            m_box[0] = static_cast<float>(at.x() - 10);
            m_box[1] = static_cast<float>(at.y() - 10);
            m_box[2] = static_cast<float>(at.x() + 10);
            m_box[3] = static_cast<float>(at.y() + 10);
            const QPointF a = ScreenToWorld(at.x() - 10, at.y() - 10);
            const QPointF b = ScreenToWorld(at.x() + 10, at.y() + 10);
            Send(1232, a.x(), b.x(), a.y(), nullptr, b.y());
        }
    } else if (event->button() == Qt::RightButton) {
        if (m_hoverColumn)
            Send(1226, m_hoverColumn->time, m_hoverColumn->depth, 0.0, m_hoverColumn);
        setFocus();
        // A right press discards the old box and selection even if selecting is switched off; only
        // with it on is a new drag armed.
        std::fill(std::begin(m_box), std::end(m_box), 0.0f);
        m_dragging = false;
        m_selectionA.clear();
        m_selectionB.clear();
        RedrawOverlay();
        if (selection) {
            m_armed = true;
            m_box[0] = m_box[2] = static_cast<float>(at.x());
            m_box[1] = m_box[3] = static_cast<float>(at.y());
        }
    }
}

void CEchoGram::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    if (selection && m_dragging) {
        // Reports the corners unsorted, in drag order. The box is kept after the release, so
        // GetSelectionBox can still be asked for it.
        const QPointF a = ScreenToWorld(m_box[0], m_box[1]);
        const QPointF b = ScreenToWorld(m_box[2], m_box[3]);
        Send(1227, a.x(), b.x(), a.y(), nullptr, b.y());
    }
    // Releasing the right button ends pick mode, and the owner is told after the flag has been
    // cleared.
    if (pickMode) {
        pickMode = false;
        Send(1231);
    }
    m_armed = false;
    m_dragging = false;
    UpdateCursor();
}

void CEchoGram::wheelEvent(QWheelEvent* event)
{
    if (live || !HasData() || !(xZoom || yZoom)) {
        // An ignored wheel event goes on to the parent widget, which may scroll instead.
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    const QPointF world = ScreenToWorld(at.x(), at.y());
    if (event->angleDelta().y() <= 0)
        ZoomOut(world.x(), world.y());
    else
        ZoomIn(world.x(), world.y());
    // Back at level 0 the view is fitted again, since zooming around the pointer may have left it
    // shifted against the full extent.
    if (zoomLevel == 0)
        ZoomToExtents();
    Redraw();
    event->accept();
}

void CEchoGram::paintEvent(QPaintEvent*)
{
    if (!m_canvas)
        return;
    // The first paint may come before any full pass, when the canvas has no picture yet.
    if (!m_painted)
        Redraw();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_canvas->GetImage());
}

QImage CEchoGram::Picture() const
{
    return m_canvas ? m_canvas->GetImage() : QImage();
}
