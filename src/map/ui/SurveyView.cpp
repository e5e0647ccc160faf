#include "map/ui/SurveyView.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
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
#include "map/core/Canvas.h"
#include "map/core/ShapePolyline.h"
#include "platform/WindowMessage.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Symbols.h"
#include "project/Waypoints.h"
#include "shell/ProjectLists.h"
#include "shell/SurveyApp.h"

namespace {

CSurveyView* g_mapView = nullptr;

// The colour of a value in the current colour set.
bool ColorFor(double value, std::uint32_t& rgb)
{
    CColorSet* set = GetCurrentColorSet();
    return set && set->GetColor(value, rgb);
}

} // namespace

std::function<IMapToolWindow*(QWidget* parent)> CSurveyView::areaWindowFactory;
std::function<IMapToolWindow*(QWidget* parent)> CSurveyView::crossSectionWindowFactory;

CSurveyView::CSurveyView(QWidget* parent)
    : QWidget(parent), m_crossCursor(Qt::CrossCursor), m_handCursor(Qt::PointingHandCursor)
{
    g_mapView = this;
    setObjectName(QStringLiteral("SurveyView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(m_crossCursor);
    m_measuringPolyline = std::make_unique<CShapePolyline>();
    OnCreate();
}

CSurveyView::~CSurveyView()
{
    if (m_chartView && m_chartView->GetCanvas() == m_windowCanvas.get())
        m_chartView->SetCanvas(nullptr);
    DestroyToolWindows();
    if (g_mapView == this)
        g_mapView = nullptr;
}

CSurveyView* CSurveyView::GetMapView()
{
    return g_mapView;
}

bool CSurveyView::OnCreate()
{
    m_chartView = MapContext().chartView;
    if (!m_chartView)
        return true;
    connect(&m_timer1, &QTimer::timeout, this, [this]() { OnTimer(1); });
    connect(&m_timer2, &QTimer::timeout, this, [this]() { OnTimer(2); });
    m_timer1.start(250);
    m_timer2.start(2000);
    m_windowCanvas = std::make_unique<CCanvas>();
    m_chartView->SetCanvas(m_windowCanvas.get());
    if (!m_windowCanvas->Create(this))
        QMessageBox::critical(this, QStringLiteral("Bathovista"), m_windowCanvas->GetLastError());
    m_symbols = std::make_unique<CWaypointSymbols>();
    m_symbols->Load(m_windowCanvas.get());
    return true;
}

void CSurveyView::OnSize(int cx, int cy)
{
    if (!m_chartView || !m_windowCanvas)
        return;
    m_windowCanvas->Resize(cx, cy);
    m_chartView->SetScreenSize(cx, cy);
    m_chartView->FitAspectRatio();
    RedrawAll();
}

void CSurveyView::RedrawAll()
{
    if (!m_chartView || !m_windowCanvas || !m_windowCanvas->IsBound())
        return;
    std::unique_ptr<CCanvas> offscreen(m_windowCanvas->CreateCompatibleCanvas());
    if (!offscreen)
        return;
    CSurveyApp* app = CSurveyApp::GetApp();
    CLayers* layers = MapContext().layers;
    if (app && app->config && layers) {
        CGlobalSettings globals;
        app->config->GetGlobals(globals);
        m_chartView->SetCanvas(offscreen.get());
        offscreen->BeginDraw();
        offscreen->ClearRgb(globals.backColor);
        layers->Draw(m_chartView);
        m_chartView->DrawGrids();
        offscreen->EndDraw();
        m_chartView->SetCanvas(m_windowCanvas.get());
        m_layersBitmap = offscreen->CopyToBitmap();
        ++fullPasses;
        offscreen.reset();
        RedrawData(true);
    }
}

void CSurveyView::RedrawData(bool withTracks)
{
    if (!m_chartView || !m_windowCanvas || !m_windowCanvas->IsBound())
        return;
    std::unique_ptr<CCanvas> offscreen(m_windowCanvas->CreateCompatibleCanvas());
    if (!offscreen)
        return;
    CSurveyApp* app = CSurveyApp::GetApp();
    CProjectLists& lists = ProjectLists();
    CMapContext& context = MapContext();

    offscreen->BeginDraw();
    offscreen->DrawBitmap(m_layersBitmap);
    m_chartView->SetCanvas(offscreen.get());

    CConfiguration* config = app ? app->config.get() : nullptr;
    CCfg* cfg = app ? app->cfg.get() : nullptr;
    if (withTracks && app && app->rawDataFiles) {
        CRawDataDrawContext raw;
        raw.viewport = m_chartView;
        raw.config = config;
        raw.cfg = cfg;
        raw.colorFor = ColorFor;
        app->rawDataFiles->DrawAll(raw);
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
            sounding.colorFor = ColorFor;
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
    m_chartView->DrawScaleBar();
    m_chartView->DrawLegend();
    m_chartView->DrawNorthArrow();
    if (m_printing) {
        CMapFooter footer(m_chartView);
        footer.Draw();
    }

    m_chartView->SetCanvas(m_windowCanvas.get());
    offscreen->EndDraw();
    m_dataBitmap = offscreen->CopyToBitmap();
    ++dataPasses;
    offscreen.reset();
    DrawLive();
}

void CSurveyView::DrawLive()
{
    if (m_inPaint) {
        RunLivePass();
        return;
    }
    m_markerShown = false;
    update();
}

void CSurveyView::RunLivePass()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CMapContext& context = MapContext();
    if (!m_chartView || !m_windowCanvas || !app || !app->cfg || !app->targets || !context.mobiles ||
        !context.options)
        return;
    m_windowCanvas->BeginDraw();
    m_windowCanvas->DrawBitmap(m_dataBitmap);
    if (!m_printing) {
        CGlobalOptions* options = context.options;
        if (options->recording && !options->paused && app->rawDataFiles) {
            if (CRawDataFile* last = app->rawDataFiles->GetLast()) {
                CRawDataDrawContext raw;
                raw.viewport = m_chartView;
                raw.config = app->config.get();
                raw.cfg = app->cfg.get();
                raw.colorFor = ColorFor;
                last->Draw(raw);
            }
        }
        CMobile* vessel = context.mobiles->GetActiveMobile();
        CGlobalData* live = vessel ? vessel->liveData.get() : nullptr;
        if (live) {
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
    app->targets->Draw(m_chartView, [cfg](double latitude, double longitude, double& northing, double& easting) {
        return cfg->WGS84ToMap(latitude, longitude, northing, easting) == 0;
    });
    m_chartView->DrawScaleBar();
    m_chartView->DrawLegend();
    m_chartView->DrawNorthArrow();
    m_chartView->DrawLowFrequencyWarning();
    m_windowCanvas->EndDraw();
    ++livePasses;
}

void CSurveyView::DrawMarker()
{
    // Filled in with the marker message.
    update();
}

void CSurveyView::OnUser(unsigned code, std::intptr_t payload)
{
    (void)payload;
    switch (code) {
    case UM_REDRAW_DATA: RedrawData(true); break;
    case UM_REDRAW_ALL: RedrawAll(); break;
    default: break;
    }
}

void CSurveyView::OnTimer(int id)
{
    (void)id;
}

bool CSurveyView::TimersBlocked() const
{
    return m_firstClickPending || m_dragging;
}

void CSurveyView::PaintOverlays(QPainter& painter)
{
    PaintToolOverlays(painter);
}

void CSurveyView::paintEvent(QPaintEvent*)
{
    m_inPaint = true;
    RunLivePass();
    m_inPaint = false;
    QPainter painter(this);
    PaintOverlays(painter);
}

void CSurveyView::resizeEvent(QResizeEvent* event)
{
    OnSize(event->size().width(), event->size().height());
}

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
