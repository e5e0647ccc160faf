/*
 * Shows the map as a stack of cached pictures so that live data can be redrawn often at little
 * cost. A full pass draws the map layers, a data pass adds the project's objects and then the
 * scale bar, legend and north arrow, and a live pass puts the finished picture on the window with
 * vessel and targets over it. RedrawAll leads into RedrawData, which ends in DrawLive and a
 * repaint. Passes share one off-screen canvas, and the chart view is pointed at it for a while and
 * then back at the window canvas. Timers, messages and resizing start the passes.
 */
#include "map/ui/SurveyView.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <vector>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/Targets.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "geodesy/Cfg.h"
#include "map/ChartView.h"
#include "map/ColorSet.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/MapFooter.h"
#include "canvas/Canvas.h"
#include "canvas/ShapePolyline.h"
#include "platform/WindowMessage.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Symbols.h"
#include "project/Waypoints.h"
#include "shell/preferences/PageServices.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The view constructed last. The destructor clears it only if it still names the view that is
// going.
CSurveyView* g_mapView = nullptr;

// The colour of a value in the current colour set.
bool ColorFor(double value, std::uint32_t& rgb)
{
    // False without a current colour set, in which case rgb is not written here.
    CColorSet* set = GetCurrentColorSet();
    return set && set->GetColor(value, rgb);
}

// What the raw data files draw with: the view, the settings, the geodesy, the colour set and the
// application's geoid grid.
CRawDataDrawContext RawDrawContext(CSurveyApp* app, CViewPort* view)
{
    // The context borrows pointers owned by the application, so it is built anew for each drawing
    // call and not kept. The application must not be null.
    CRawDataDrawContext raw;
    raw.viewport = view;
    raw.config = app->config.get();
    raw.cfg = app->cfg.get();
    raw.colorFor = ColorFor;
    raw.geoid = &ApplicationGeoidGrid();
    return raw;
}

// A picture for a pass: spare itself when it has the size and format of like and no one else holds
// it (its pages are in use already, a new picture's are not), else a new one.
bool Reusable(const QImage& spare, const QImage& like)
{
    // A detached image has no other holder, so writing into it changes nobody else's picture. The
    // bytes per line must agree because CopiedInto copies the buffer as one block, padding
    // included.
    return spare.isDetached() && spare.size() == like.size() && spare.format() == like.format() &&
           spare.bytesPerLine() == like.bytesPerLine() && spare.devicePixelRatio() == like.devicePixelRatio();
}

// The pixels of source in spare (taken from there) when it can be reused, else in a new copy.
QImage CopiedInto(QImage& spare, const QImage& source)
{
    if (!Reusable(spare, source))
        return source.copy();
    // Moving the picture out leaves spare empty and keeps a single holder, so bits() below does
    // not make a copy of its own.
    QImage image = std::move(spare);
    // A screen-sized picture is copied in parts at once: one thread does not fill the memory's
    // bandwidth.
    uchar* to = image.bits();
    const uchar* from = source.constBits();
    const auto bytes = static_cast<std::size_t>(source.sizeInBytes());
    CCanvas::ForEachPart(bytes, std::size_t{1} << 20, [&](std::size_t begin, std::size_t end) {
        std::memcpy(to + begin, from + begin, end - begin);
    });
    // The resolution is not part of the pixel bytes and Reusable does not compare it, so it is
    // carried over separately.
    image.setDotsPerMeterX(source.dotsPerMeterX());
    image.setDotsPerMeterY(source.dotsPerMeterY());
    return image;
}

} // namespace

std::function<IMapToolWindow*(QWidget* parent)> CSurveyView::areaWindowFactory;
std::function<IMapToolWindow*(QWidget* parent)> CSurveyView::crossSectionWindowFactory;

CSurveyView::CSurveyView(QWidget* parent)
    : QWidget(parent), m_crossCursor(Qt::CrossCursor), m_handCursor(Qt::PointingHandCursor)
{
    g_mapView = this;
    setObjectName(QStringLiteral("SurveyView"));
    // Lets mouse moves arrive without a pressed button.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the background before a paint, as the view covers its own area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(m_crossCursor);
    m_measuringPolyline = std::make_unique<CShapePolyline>();
    OnCreate();
}

CSurveyView::~CSurveyView()
{
    // Messages sent while the tool windows go must not reach a view being destroyed.
    if (g_mapView == this)
        g_mapView = nullptr;
    // The chart view belongs to the map context and not to this window, so it has to let go of the
    // canvas that is about to be destroyed with the view.
    if (m_chartView && m_chartView->GetCanvas() == m_windowCanvas.get())
        m_chartView->SetCanvas(nullptr);
    DestroyToolWindows();
}

CSurveyView* CSurveyView::GetMapView()
{
    return g_mapView;
}

// Takes the chart view from the map context, starts the timers and binds the window canvas.
// Without a chart view it stops early and leaves canvas and timers unset; the drawing methods test
// for that.
bool CSurveyView::OnCreate()
{
    m_chartView = MapContext().chartView;
    if (!m_chartView)
        return true;
    connect(&m_timer1, &QTimer::timeout, this, [this]() { OnTimer(1); });
    connect(&m_timer2, &QTimer::timeout, this, [this]() { OnTimer(2); });
    // The first timer refreshes the status panes and live data four times a second. The second
    // follows the vessel every two seconds.
    m_timer1.start(250);
    m_timer2.start(2000);
    m_windowCanvas = std::make_unique<CCanvas>();
    m_chartView->SetCanvas(m_windowCanvas.get());
    // A failure is reported and the view goes on. The passes test IsBound and do nothing while the
    // canvas is unbound.
    if (!m_windowCanvas->Create(this))
        QMessageBox::critical(this, QStringLiteral("Bathovista"), m_windowCanvas->GetLastError());
    m_symbols = std::make_unique<CWaypointSymbols>();
    m_symbols->Load(m_windowCanvas.get());
    return true;
}

// The canvas and the screen size come first, because the aspect ratio is fitted to them, and the
// full pass then draws the fitted view.
void CSurveyView::OnSize(int cx, int cy)
{
    if (!m_chartView || !m_windowCanvas)
        return;
    m_windowCanvas->Resize(cx, cy);
    m_chartView->SetScreenSize(cx, cy);
    m_chartView->FitAspectRatio();
    RedrawAll();
}

// Draws background, layers and grids on a canvas between its BeginDraw and EndDraw. Callers have
// checked the application, its configuration and the layers. At the end the chart view is back on
// the window canvas.
void CSurveyView::DrawLayers(CCanvas* canvas)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CGlobalSettings globals;
    app->config->GetGlobals(globals);
    m_chartView->SetCanvas(canvas);
    canvas->ClearRgb(globals.backColor);
    MapContext().layers->Draw(m_chartView);
    m_chartView->DrawGrids();
    m_chartView->SetCanvas(m_windowCanvas.get());
}

// Gives the shared off-screen canvas with a clear picture of the window's size, or null when that
// fails. The canvas serves one pass at a time, since the next call replaces its picture.
CCanvas* CSurveyView::PassCanvas(QImage* spare)
{
    if (!m_windowCanvas || !m_windowCanvas->IsBound())
        return nullptr;
    if (!m_passCanvas)
        m_passCanvas = std::make_unique<CCanvas>();
    const QSizeF size = m_windowCanvas->GetSize();
    const int w = static_cast<int>(size.width()), h = static_cast<int>(size.height());
    // The spare is used up here: it is moved into the canvas, so the caller must store a new
    // picture in its place. If the canvas refuses it, a new picture is made below.
    if (spare && spare->isDetached() && spare->size() == QSize(w, h) &&
        spare->format() == QImage::Format_ARGB32_Premultiplied && spare->devicePixelRatio() == 1.0) {
        // What a new compatible picture is: clear, at 96 dots an inch.
        spare->fill(Qt::transparent);
        if (m_passCanvas->CreateOnBitmap(std::move(*spare)))
            return m_passCanvas.get();
    }
    if (!m_passCanvas->CreateCompatible(nullptr, w, h))
        return nullptr;
    return m_passCanvas.get();
}

// Gives the shared canvas already holding a copy of the layers image, made in the memory of the
// old objects image where possible. Null means the layers image does not fit the window or the
// canvas; RedrawData then starts from a clear picture.
CCanvas* CSurveyView::PassCanvasOverLayers()
{
    if (!m_windowCanvas || !m_windowCanvas->IsBound() || m_layersBitmap.format() != QImage::Format_ARGB32_Premultiplied ||
        m_layersBitmap.devicePixelRatio() != 1.0)
        return nullptr;
    const QSizeF size = m_windowCanvas->GetSize();
    if (m_layersBitmap.size() != QSize(static_cast<int>(size.width()), static_cast<int>(size.height())))
        return nullptr;
    if (!m_passCanvas)
        m_passCanvas = std::make_unique<CCanvas>();
    if (!m_passCanvas->CreateOnBitmap(CopiedInto(m_objectsBitmap, m_layersBitmap)))
        return nullptr;
    return m_passCanvas.get();
}

// The full pass: draws the layers anew, records the view they were drawn for and runs a data pass
// on top. It is needed when the scale, rotation or size of the view changes.
void CSurveyView::RedrawAll()
{
    if (!m_chartView || !m_windowCanvas || !m_windowCanvas->IsBound())
        return;
    CSurveyApp* app = CSurveyApp::GetApp();
    CLayers* layers = MapContext().layers;
    if (app && app->config && layers) {
        // The old layers image is offered as the spare, because this pass replaces it anyway.
        CCanvas* offscreen = PassCanvas(&m_layersBitmap);
        if (!offscreen)
            return;
        offscreen->BeginDraw();
        DrawLayers(offscreen);
        offscreen->EndDraw();
        m_layersBitmap = offscreen->TakeBitmap();
        if (!m_cachedView)
            m_cachedView = std::make_unique<CViewPort>();
        // Remembers the view the layers image belongs to. FinishDataImage and ShiftCachedImages
        // compare the chart view with it, so it has to change together with that image.
        m_cachedView->SetView(m_chartView->GetMinX(), m_chartView->GetMinY(), m_chartView->GetMaxX(),
                              m_chartView->GetMaxY(), m_chartView->GetWorldWidth(), m_chartView->GetWorldHeight());
        m_cachedView->SetScreenSize(static_cast<int>(m_chartView->GetScreenWidth()),
                                    static_cast<int>(m_chartView->GetScreenHeight()));
        m_cachedView->SetRotation(m_chartView->GetRotation());
        ++fullPasses;
        RedrawData(true);
    }
}

// Draws the project's objects; those drawn later cover earlier ones, from the raw data tracks at
// the bottom up to the routes. With layersUnder the canvas holds the layers already, otherwise
// they are put down first. The draw needs an open BeginDraw.
void CSurveyView::DrawObjects(CCanvas* canvas, bool withTracks, bool layersUnder)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CProjectLists& lists = ProjectLists();
    CMapContext& context = MapContext();
    if (!layersUnder)
        canvas->DrawBitmap(m_layersBitmap);
    m_chartView->SetCanvas(canvas);

    CConfiguration* config = app ? app->config.get() : nullptr;
    CCfg* cfg = app ? app->cfg.get() : nullptr;
    if (withTracks && app && app->rawDataFiles) {
        app->rawDataFiles->DrawAll(RawDrawContext(app, m_chartView));
    }
    if (config) {
        CGlobalSettings globals;
        config->GetGlobals(globals);
        CSoundingsSettings soundingSettings;
        config->GetSoundings(soundingSettings);
        CBoundariesSettings boundarySettings;
        config->GetBoundaries(boundarySettings);
        CSectionsSettings sectionSettings;
        config->GetSections(sectionSettings);
        CRouteSettings routeSettings;
        config->GetRoute(routeSettings);
        if (app->soundings) {
            CSoundingDrawContext sounding;
            sounding.settings = &soundingSettings;
            sounding.showLowFreq = globals.showLowFreq != 0;
            sounding.reversed = context.options && context.options->reversed != 0;
            // The colour set of the pass, looked up once: the marks of a large set ask for
            // colours by the hundred thousand, from the drawing threads too.
            const CColorSet* colours = GetCurrentColorSet();
            sounding.colorFor = [colours](double value, std::uint32_t& rgb) { return colours && colours->GetColor(value, rgb); };
            app->soundings->Draw(m_chartView, sounding);
        }
        if (lists.comments)
            lists.comments->Draw(m_chartView, cfg);
        if (lists.areas)
            lists.areas->Draw(m_chartView, &boundarySettings);
        if (app->sections)
            app->sections->Draw(m_chartView, &sectionSettings);
        if (lists.waypoints)
            lists.waypoints->Draw(m_chartView, cfg, m_symbols.get());
        if (lists.routes)
            lists.routes->Draw(m_chartView, cfg, &routeSettings);
    }
    m_chartView->SetCanvas(m_windowCanvas.get());
}

// Closes an object pass and keeps two pictures of it. The objects image stays free of scale bar,
// legend and north arrow, since ShiftCachedImages moves it with the map while those keep their
// place on the screen. The data image has them and is what the window shows.
void CSurveyView::FinishDataImage(CCanvas* canvas, bool withTracks)
{
    canvas->EndDraw();
    if (!canvas->GetImage().isNull()) {
        // The pass's picture is the objects image; the furniture goes over a copy of it.
        QImage objects = canvas->TakeBitmap();
        canvas->CreateOnBitmap(CopiedInto(m_dataBitmap, objects));
        m_objectsBitmap = std::move(objects);
    } else {
        // A canvas without a picture of its own gives a copy here, and the furniture is drawn on
        // that same canvas afterwards.
        m_objectsBitmap = canvas->CopyToBitmap();
    }
    canvas->BeginDraw();
    m_chartView->SetCanvas(canvas);
    m_chartView->DrawScaleBar();
    m_chartView->DrawLegend();
    m_chartView->DrawNorthArrow();
    if (m_printing) {
        CMapFooter footer(m_chartView);
        footer.Draw();
    }
    m_chartView->SetCanvas(m_windowCanvas.get());
    canvas->EndDraw();
    m_dataBitmap = canvas->TakeBitmap();
    // The images are of one view only when the full pass drew the layers for this one.
    const CViewPort* cached = m_cachedView.get();
    // Exact comparison is enough, as the cached view was filled from the same getters. If the map
    // moved after the full pass, the flag becomes false and the next move is drawn in full instead
    // of shifted.
    m_cacheWhole = withTracks && cached && cached->GetMinX() == m_chartView->GetMinX() &&
                   cached->GetMinY() == m_chartView->GetMinY() && cached->GetMaxX() == m_chartView->GetMaxX() &&
                   cached->GetMaxY() == m_chartView->GetMaxY() &&
                   cached->GetWorldWidth() == m_chartView->GetWorldWidth() &&
                   cached->GetWorldHeight() == m_chartView->GetWorldHeight() &&
                   cached->GetScreenWidth() == m_chartView->GetScreenWidth() &&
                   cached->GetScreenHeight() == m_chartView->GetScreenHeight() &&
                   cached->GetRotation() == m_chartView->GetRotation() && m_layersBitmap.size() == m_dataBitmap.size();
    ++dataPasses;
    DrawLive();
}

// The data pass: redraws the objects over the layers image as it stands, without drawing the
// layers again.
void CSurveyView::RedrawData(bool withTracks)
{
    if (!m_chartView || !m_windowCanvas || !m_windowCanvas->IsBound())
        return;
    CCanvas* offscreen = PassCanvasOverLayers();
    const bool layersUnder = offscreen != nullptr;
    if (!offscreen)
        offscreen = PassCanvas();
    if (!offscreen)
        return;
    offscreen->BeginDraw();
    DrawObjects(offscreen, withTracks, layersUnder);
    FinishDataImage(offscreen, withTracks);
}

namespace {

// The picture moved by (dx, dy) pixels; what moves in from outside is transparent.
QImage ShiftedImage(const QImage& image, int dx, int dy)
{
    QImage out(image.size(), image.format());
    if (out.isNull())
        return out;
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    const int w = image.width(), h = image.height();
    const int depth = image.depth() / 8;
    // The number of pixels per row that stay inside. A shift of the full width or more gives 0,
    // and the whole row is then cleared, which also keeps the copies below within the row.
    const int kept = std::max(0, w - std::abs(dx));
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        // With dy = 10, row 10 takes old row 0, and rows 0 to 9 have no source and are cleared.
        const int from = y - dy;
        if (from < 0 || from >= h || kept == 0) {
            std::memset(line, 0, static_cast<size_t>(w) * depth);
            continue;
        }
        const uchar* source = image.constScanLine(from);
        // For a width of 1000 and dx = 30, the first 30 pixels are cleared and old pixels 0 to 969
        // land at 30 to 999. With dx = -30, old pixels 30 to 999 land at 0 to 969 and the last 30
        // are cleared.
        if (dx >= 0) {
            std::memset(line, 0, static_cast<size_t>(std::min(dx, w)) * depth);
            std::memcpy(line + static_cast<size_t>(dx) * depth, source, static_cast<size_t>(kept) * depth);
        } else {
            std::memcpy(line, source - static_cast<ptrdiff_t>(dx) * depth, static_cast<size_t>(kept) * depth);
            std::memset(line + static_cast<size_t>(kept) * depth, 0, static_cast<size_t>(-dx) * depth);
        }
    }
    return out;
}

} // namespace

// Handles a pure move of the map by shifting the cached layers and objects images and drawing just
// the exposed strips. False tells RedrawMoved to draw everything: when the images do not belong to
// one view, when something drawn is tied to the screen's borders, when scale, size or rotation
// differ, or when the move leaves no overlap.
bool CSurveyView::ShiftCachedImages()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    const CViewPort* cached = m_cachedView.get();
    if (!m_chartView || !m_windowCanvas || !m_windowCanvas->IsBound() || !m_cacheWhole || !cached || m_printing ||
        !app || !app->config || !MapContext().layers)
        return false;
    // The grids label the view's borders: they do not move with the map.
    CGlobalSettings globals;
    app->config->GetGlobals(globals);
    if (globals.gridType1 != 0 || globals.gridType2 != 0 || globals.gridType3 != 0)
        return false;
    // Nor do the marks and labels of the raw data tracks: they are thinned from the first one on
    // the screen, and each depth is labelled at its first fix on the screen.
    CRawDataSettings raw;
    app->config->GetRawData(raw);
    if (app->rawDataFiles && app->rawDataFiles->GetCount() > 0 && (raw.showPositions || raw.showValues))
        return false;
    const double W = cached->GetScreenWidth(), H = cached->GetScreenHeight();
    // Moving the view can change its computed width by rounding, so a relative difference of up to
    // 1e-9 counts as the same scale, for example 0.000005 on a width of 5000.
    const auto sameScale = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b); };
    if (m_chartView->GetScreenWidth() != W || m_chartView->GetScreenHeight() != H ||
        m_chartView->GetRotation() != cached->GetRotation() ||
        !sameScale(m_chartView->GetWorldWidth(), cached->GetWorldWidth()) ||
        !sameScale(m_chartView->GetWorldHeight(), cached->GetWorldHeight()) ||
        m_layersBitmap.size() != QSize(static_cast<int>(W), static_cast<int>(H)) ||
        m_objectsBitmap.size() != m_layersBitmap.size())
        return false;
    // Where the centre of the cached view shows now, to whole pixels; the view is set so that it
    // shows there exactly.
    double cx = 0.0, cy = 0.0;
    cached->GetCenter(cx, cy);
    const double fx = m_chartView->WorldToScreenX(cx, cy) - W / 2.0, fy = m_chartView->WorldToScreenY(cx, cy) - H / 2.0;
    // Written as a negated test so that a NaN offset fails too and does not reach the rounding
    // below.
    if (!(std::fabs(fx) < W && std::fabs(fy) < H))
        return false;
    // Pixels can be moved by whole steps only. An offset of 30.4 becomes 30, and the view is
    // adjusted to that below.
    const int dx = static_cast<int>(std::lround(fx)), dy = static_cast<int>(std::lround(fy));
    const int w = static_cast<int>(W), h = static_cast<int>(H);
    if (std::abs(dx) >= w || std::abs(dy) >= h)
        return false;
    // The point that was dx, dy before the middle of the cached view becomes the new centre. On a
    // screen 1000 wide with dx = 30 that is old column 470, so the old centre now falls on column
    // 530, where the shifted picture has it.
    m_chartView->CenterOn(cached->ScreenToWorldX(W / 2.0 - dx, H / 2.0 - dy), cached->ScreenToWorldY(W / 2.0 - dx, H / 2.0 - dy));

    // The strips the move exposed, each with a seam of what was drawn near the old borders.
    std::vector<QRect> strips;
    const int s = kStripSeam;
    // A move to the right exposes the left edge, a move to the left the right edge. The second
    // form names both corners inclusively, hence w - 1 and h - 1. A diagonal move gives two strips
    // that overlap in one corner.
    if (dx > 0)
        strips.emplace_back(0, 0, std::min(w, dx + s), h);
    else if (dx < 0)
        strips.push_back(QRect(QPoint(std::max(0, w + dx - s), 0), QPoint(w - 1, h - 1)));
    if (dy > 0)
        strips.emplace_back(0, 0, w, std::min(h, dy + s));
    else if (dy < 0)
        strips.push_back(QRect(QPoint(0, std::max(0, h + dy - s)), QPoint(w - 1, h - 1)));
    auto clipTo = [](CCanvas& canvas, const QRect& strip) {
        // The right and bottom of a QRect are its last pixels, while the clip needs the edge
        // behind them. A strip over columns 0 to 29 has to end at 30.
        canvas.PushClip(CRectF{static_cast<float>(strip.left()), static_cast<float>(strip.top()),
                               static_cast<float>(strip.right() + 1), static_cast<float>(strip.bottom() + 1)});
    };

    if (!m_passCanvas)
        m_passCanvas = std::make_unique<CCanvas>();
    CCanvas& layers = *m_passCanvas;
    // The shifted picture is a new image, so the layers image is still whole if the canvas refuses
    // it.
    if (!layers.CreateOnBitmap(ShiftedImage(m_layersBitmap, dx, dy)))
        return false;
    layers.BeginDraw();
    for (const QRect& strip : strips) {
        clipTo(layers, strip);
        DrawLayers(&layers);
        layers.PopClip();
    }
    layers.EndDraw();
    m_layersBitmap = layers.TakeBitmap();
    // The layers image now belongs to the moved view. This has to be recorded before
    // FinishDataImage, which compares the two views to decide whether the next move can be shifted
    // as well.
    m_cachedView->SetView(m_chartView->GetMinX(), m_chartView->GetMinY(), m_chartView->GetMaxX(),
                          m_chartView->GetMaxY(), m_chartView->GetWorldWidth(), m_chartView->GetWorldHeight());
    m_cachedView->SetScreenSize(w, h);
    m_cachedView->SetRotation(m_chartView->GetRotation());
    ++fullPasses;

    CCanvas* objects = m_passCanvas.get();
    if (!objects->CreateOnBitmap(ShiftedImage(m_objectsBitmap, dx, dy))) {
        // The layers image has moved already but the objects image has not. Clearing the flag
        // keeps a later shift from joining the two.
        m_cacheWhole = false;
        return false;
    }
    objects->BeginDraw();
    for (const QRect& strip : strips) {
        clipTo(*objects, strip);
        DrawObjects(objects, true);
        objects->PopClip();
    }
    ++stripPasses;
    FinishDataImage(objects, true);
    return true;
}

// For a view whose centre changed but possibly nothing else; falls back to the full pass when
// shifting is refused.
void CSurveyView::RedrawMoved()
{
    if (!ShiftCachedImages())
        RedrawAll();
}

// Within a paint event the live pass is drawn at once. Otherwise a repaint is requested, and Qt
// merges several requests into one paint. Dropping the marker flag makes that paint show live data
// again.
void CSurveyView::DrawLive()
{
    if (m_inPaint) {
        RunLivePass();
        return;
    }
    m_markerShown = false;
    update();
}

// Draws the window's content from the data image and what changes with time. If the configuration,
// targets, mobiles or options are absent it returns before drawing.
void CSurveyView::RunLivePass()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CMapContext& context = MapContext();
    if (!m_chartView || !m_windowCanvas || !app || !app->cfg || !app->targets || !context.mobiles ||
        !context.options)
        return;
    m_windowCanvas->BeginDraw();
    // Starting from the finished data image wipes the vessel and targets of the previous live
    // pass.
    m_windowCanvas->DrawBitmap(m_dataBitmap);
    if (!m_printing) {
        CGlobalOptions* options = context.options;
        // While recording, the last file is drawn again on each live pass, so its newer fixes show
        // without a data pass.
        if (options->recording && !options->paused && app->rawDataFiles) {
            if (CRawDataFile* last = app->rawDataFiles->GetLast())
                last->Draw(RawDrawContext(app, m_chartView));
        }
        CMobile* vessel = context.mobiles->GetActiveMobile();
        CGlobalData* live = vessel ? vessel->liveData.get() : nullptr;
        if (live) {
            // Rings, heading line and outline depend on a fresh position. The alarm does not and
            // is shown without one.
            if (live->fresh[FRESH_POSITION]) {
                m_chartView->DrawRangeRings(vessel);
                m_chartView->DrawHeadingLine(vessel);
                m_chartView->DrawVesselOutline(vessel);
                m_chartView->DrawRtkWarning(vessel);
            }
            if (live->alarmActive)
                m_chartView->DrawAlarm();
        }
    }
    CCfg* cfg = app->cfg.get();
    // The conversion returns 0 on success, which the callback turns into true.
    app->targets->Draw(m_chartView, [cfg](double latitude, double longitude, double& northing, double& easting) {
        return cfg->WGS84ToMap(latitude, longitude, northing, easting) == 0;
    });
    // Drawn once more, since tracks, vessel and targets may have covered the ones in the data
    // image.
    m_chartView->DrawScaleBar();
    m_chartView->DrawLegend();
    m_chartView->DrawNorthArrow();
    m_chartView->DrawLowFrequencyWarning();
    m_windowCanvas->EndDraw();
    ++livePasses;
}

void CSurveyView::DrawMarker()
{
    // The window shows the data image without the live overlays, and the circle over it, until
    // the next live pass.
    if (!m_chartView || !m_windowCanvas)
        return;
    // A marker outside the view is brought to the centre first. Without a marker the view stays
    // where it is.
    if (m_hasMarker && !m_chartView->IsPointVisible(m_markerX, m_markerY, 200.0)) {
        m_chartView->CenterOn(m_markerX, m_markerY);
        RedrawMoved();
    }
    // Set after RedrawMoved on purpose: that call ends in DrawLive, which clears the flag, and the
    // circle would not appear.
    m_markerShown = true;
    update();
}

// Carries out a request posted to the view; unknown codes are ignored. A marker message hands over
// its record, which is freed here whatever its type. A record of another type leaves the stored
// marker as it was.
void CSurveyView::OnUser(unsigned code, std::intptr_t payload)
{
    switch (code) {
    case UM_REDRAW_DATA: RedrawData(true); break;
    case UM_REDRAW_ALL: RedrawAll(); break;
    case UM_MAP_MARKER: {
        // The record is ours to delete. Any position record sets the marker, a grid easting or
        // northing of 0 included; only a message without record clears it.
        std::unique_ptr<CRawData> record(reinterpret_cast<CRawData*>(payload));
        if (record && record->type == RAWDATA_POSITION) {
            const auto* position = static_cast<const CRawDataPosition*>(record.get());
            m_markerX = position->easting;
            m_markerY = position->northing;
            m_hasMarker = true;
        } else if (!record) {
            m_markerX = 0.0;
            m_markerY = 0.0;
            m_hasMarker = false;
        }
        DrawMarker();
        break;
    }
    default: break;
    }
}

// Frees the record of a marker message that does not go through OnUser. The two must not both
// handle one message, as each deletes the record. Other codes own nothing here.
void CSurveyView::DiscardMessage(unsigned code, std::intptr_t payload)
{
    if (code == UM_MAP_MARKER)
        delete reinterpret_cast<CRawData*>(payload);
}

void CSurveyView::OnTimer(int id)
{
    CMapContext& context = MapContext();
    // The status panes are refreshed even while a click or drag holds back the rest.
    if (id == 1)
        UpdateStatusPanes();
    if (!context.options || !context.mobiles || TimersBlocked())
        return;
    if (id == 1) {
        // A change reported for 0 starts a live pass; the answer for 1 is not used.
        if (context.mobiles->CheckDataChanged(0))
            DrawLive();
        context.mobiles->CheckDataChanged(1);
    } else if (id == 2) {
        FollowVessel();
    }
}

// Moves and turns the map with the vessel. OnTimer has checked the options and mobiles before the
// call.
void CSurveyView::FollowVessel()
{
    CMapContext& context = MapContext();
    if (!m_chartView)
        return;
    const bool moved = context.options->movingChart && m_chartView->AutoFollow();
    const CGlobalData* live = context.mobiles->GetActiveData();
    if (context.options->headingUp && live) {
        // The smaller angle between the map's up direction and the heading; 360 when they agree.
        const double up = std::fmod(std::fmod(360.0 - m_chartView->GetRotation(), 360.0) + 360.0, 360.0);
        // The double fmod brings an angle into the range from 0 up to 360, negative ones included:
        // -10 becomes 350.
        const double heading = std::fmod(std::fmod(live->heading, 360.0) + 360.0, 360.0);
        double difference = 360.0;
        if (up != heading) {
            // Goes the short way round: 350 against 10 differs by 340, which becomes 20.
            difference = std::fabs(up - heading);
            if (difference > 180.0)
                difference = 360.0 - difference;
        }
        // Turns of less than 5 degrees are left alone, as each one costs a full pass. The value
        // 360 marks equal angles and must not count as a large difference.
        if (difference != 360.0 && difference >= 5.0) {
            // Cached pictures can be shifted but not turned, so this takes a full pass. It also
            // covers a move made above, hence the return.
            m_chartView->SetRotation(360.0 - live->heading);
            RedrawAll();
            return;
        }
    }
    if (moved)
        RedrawMoved();
}

// True between the first click and its completion and during a drag, so that a timer does not move
// the map under the mouse.
bool CSurveyView::TimersBlocked() const
{
    return m_firstClickPending || m_dragging;
}

void CSurveyView::PaintOverlays(QPainter& painter)
{
    if (m_markerShown && m_hasMarker && m_chartView) {
        // The screen position is worked out at each paint from the map coordinates, so the circle
        // follows the view.
        const double x = m_chartView->WorldToScreenX(m_markerX, m_markerY);
        const double y = m_chartView->WorldToScreenY(m_markerX, m_markerY);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 127, 0), 3.0, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(x, y), 10.0, 10.0);
        // Gives the tool overlays the painter without the marker's pen and brush.
        painter.restore();
    }
    PaintToolOverlays(painter);
}

// Puts the picture on the window canvas first and the overlays over it. The flag m_inPaint spans
// the canvas part so that a DrawLive from within draws directly instead of requesting another
// paint.
void CSurveyView::paintEvent(QPaintEvent*)
{
    m_inPaint = true;
    if (m_markerShown) {
        // The marker's picture: the data image alone, the circle goes over it.
        if (m_windowCanvas) {
            m_windowCanvas->BeginDraw();
            m_windowCanvas->DrawBitmap(m_dataBitmap);
            m_windowCanvas->EndDraw();
        }
    } else {
        RunLivePass();
    }
    m_inPaint = false;
    // Opened after the canvas has finished, so that marker and tool overlays lie on top.
    QPainter painter(this);
    PaintOverlays(painter);
}

// Qt also sends this before a widget is first shown, so the first full pass starts here.
void CSurveyView::resizeEvent(QResizeEvent* event)
{
    OnSize(event->size().width(), event->size().height());
}

// Takes WM_USER messages, with the code in wParam and the payload in lParam. Returning true ends
// their handling; other events and messages go to the base class.
bool CSurveyView::event(QEvent* event)
{
    if (event->type() == CWindowMessage::EventType()) {
        auto* message = static_cast<CWindowMessage*>(event);
        if (message->message == WM_USER) {
            OnUser(static_cast<unsigned>(message->wParam), static_cast<std::intptr_t>(message->lParam));
            return true;
        }
    }
    return QWidget::event(event);
}
