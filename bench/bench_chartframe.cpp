// One frame of the survey view at 1920 × 1080 with 100,000 (and 1,000,000) soundings, a
// 50,000-vertex boundary and the vessel, beside a plain QPainter loop of the same primitives.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "platform/PlatformPaths.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene {
    int soundings = 0;
    std::unique_ptr<CSurveyApp> app;
    CColorSets colorSets;
    CLayers layers;
    CChartView chart;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CUndoRedo history;
    std::unique_ptr<CSurveyView> view;

    explicit Scene(int count) : soundings(count)
    {
        app = std::make_unique<CSurveyApp>();
        app->InitCollections();
        CCoordSys utm;
        app->cfg->LoadGrid(32631, utm);
        app->cfg->SetMapCoordSys(utm);
        CSoundingsSettings s;
        app->config->GetSoundings(s);
        s.showPositions = 1;
        s.showValues = 1;
        app->config->SetSoundings(s);
        if (app->mobiles->GetCount() == 0)
            app->mobiles->AddDefaultVessel();

        CMapContext& c = MapContext();
        c.config = app->config.get();
        c.cfg = app->cfg.get();
        c.units = app->units.get();
        c.options = app->options.get();
        c.mobiles = app->mobiles.get();
        c.colorSets = &colorSets;
        c.layers = &layers;
        c.chartView = &chart;
        CProjectLists& l = ProjectLists();
        l.comments = &comments;
        l.waypoints = &waypoints;
        l.routes = &routes;
        l.areas = &areas;
        l.history = &history;

        // The points over 4 × 2.5 km in lines 10 m apart (100,000) or 1 m apart (1,000,000).
        auto* sounding = new CSounding;
        sounding->name = QStringLiteral("SNDG00001");
        std::mt19937 random(7);
        std::uniform_real_distribution<double> depth(5.0, 25.0);
        const double spacing = soundings > 100000 ? 1.0 : 10.0;
        const int perLine = static_cast<int>(4000.0 / spacing);
        for (int i = 0; i < soundings; ++i) {
            auto* r = new CSoundingRecord;
            r->easting = 498000.0 + (i % perLine) * spacing;
            r->northing = 5798750.0 + (i / perLine) * 10.0;
            r->depthHi = r->depthLo = depth(random);
            sounding->AddRecord(r);
        }
        app->soundings->Add(sounding);

        // A line of 50,000 vertices mowing the area: 20 runs of 2,500 vertices 1.6 m apart,
        // 125 m between runs.
        CArea* line = areas.AddNew();
        for (int i = 0; i < 50000; ++i) {
            const int run = i / 2500, k = i % 2500;
            const double along = (run % 2 ? 2499 - k : k) * 1.6;
            line->AddVertex(498000.0 + along, 5798750.0 + 62.5 + run * 125.0);
        }

        chart.SetExtent(498000, 5798750, 502000, 5801250);
        view = std::make_unique<CSurveyView>();
        view->resize(kW, kH);
        CGlobalData* live = app->mobiles->GetActiveData();
        live->easting = 500000.0;
        live->northing = 5800000.0;
        live->heading = 45.0;
        live->fresh[FRESH_POSITION] = 1;
        live->fresh[FRESH_HEADING] = 1;
        view->show();
        QApplication::processEvents();
    }
    ~Scene()
    {
        view.reset();
        MapContext() = CMapContext();
        ProjectLists() = CProjectLists();
    }
};

std::unique_ptr<Scene> g_scene;

Scene& TheScene(int count)
{
    if (!g_scene || g_scene->soundings != count) {
        g_scene.reset();
        g_scene = std::make_unique<Scene>(count);
    }
    return *g_scene;
}

// One frame after the data changed: the data pass over the cached chart layers, then the live
// pass with the vessel, painted into the window.
void BM_Frame(benchmark::State& state)
{
    Scene& scene = TheScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.view->RedrawData(true);
        scene.view->repaint();
    }
    state.counters["soundings"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Frame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The peer: a plain QPainter loop of the same primitives on an image of the same size, as a
// program would draw them with no culling, thinning or caching: one 5-pixel square a sounding,
// the 50,000-vertex line in the same pattern, and 2,000 labels.
void BM_QPainterPeer(benchmark::State& state)
{
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    const int n = static_cast<int>(state.range(0));
    std::vector<QPointF> line(50000);
    for (int i = 0; i < 50000; ++i) {
        const int run = i / 2500, k = i % 2500;
        line[static_cast<std::size_t>(i)] = QPointF((run % 2 ? 2499 - k : k) * (kW / 2500.0), 27.0 + run * 54.0);
    }
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.fillRect(image.rect(), Qt::white);
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>((i * 7919) % kW), y = static_cast<float>((i / kW * 13) % kH);
            p.fillRect(QRectF(x - 2.5, y - 2.5, 5, 5), QColor::fromRgb(0xff000000u | static_cast<unsigned>(i * 2654435761u >> 8)));
        }
        p.setPen(QPen(Qt::black, 2.0));
        p.drawPolyline(line.data(), static_cast<int>(line.size()));
        p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
        for (int i = 0; i < 2000; ++i)
            p.drawText(QPointF((i * 37) % kW, (i * 11) % kH), QString::number(5.0 + (i % 200) * 0.1, 'f', 1));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterPeer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Settings and data of a throw-away home, on the off-screen platform.
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", (data.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_scene.reset();
    benchmark::Shutdown();
    return 0;
}
