// The survey view with 100,000 sounding points of a UTM 31N project on a 1280 × 800 window: the
// live pass at 10 Hz for 10 s with the vessel moving (CPU seconds spent per second of wall time),
// one data pass and one full pass.
#include <benchmark/benchmark.h>

#include <QApplication>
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

constexpr int kW = 1280, kH = 800;
constexpr int kSoundings = 100000;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Scene {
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

    Scene()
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

        // 100,000 points over 4 × 2.5 km in lines 10 m apart.
        auto* sounding = new CSounding;
        sounding->name = QStringLiteral("SNDG00001");
        std::mt19937 random(7);
        std::uniform_real_distribution<double> depth(5.0, 25.0);
        for (int i = 0; i < kSoundings; ++i) {
            auto* r = new CSoundingRecord;
            r->easting = 498000.0 + (i % 400) * 10.0;
            r->northing = 5798750.0 + (i / 400) * 10.0;
            r->depthHi = r->depthLo = depth(random);
            sounding->AddRecord(r);
        }
        app->soundings->Add(sounding);

        chart.SetExtent(498000, 5798750, 502000, 5801250);
        view = std::make_unique<CSurveyView>();
        view->resize(kW, kH);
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

Scene& TheScene()
{
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

void BM_LivePassAt10HzFor10s(benchmark::State& state)
{
    Scene& scene = TheScene();
    CGlobalData* live = scene.app->mobiles->GetActiveData();
    live->fresh[FRESH_POSITION] = 1;
    live->fresh[FRESH_HEADING] = 1;
    for (auto _ : state) {
        const int passesBefore = scene.view->livePasses;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        for (int tick = 0; tick < 100; ++tick) {
            live->easting = 499000.0 + tick * 5.0;
            live->northing = 5800000.0 + tick * 2.0;
            live->heading = 60.0 + tick * 0.5;
            scene.view->OnTimer(1);
            QApplication::processEvents();
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (tick + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessCpuSeconds() - cpuStart;
        state.SetIterationTime(wall);
        state.counters["cpu_s_per_wall_s"] = cpu / wall;
        state.counters["live_passes"] = scene.view->livePasses - passesBefore;
    }
}
BENCHMARK(BM_LivePassAt10HzFor10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_DataPass(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.view->RedrawData(true);
    QApplication::processEvents();
}
BENCHMARK(BM_DataPass)->Unit(benchmark::kMillisecond);

void BM_FullPass(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.view->RedrawAll();
    QApplication::processEvents();
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_LivePassPaint(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.view->repaint();
}
BENCHMARK(BM_LivePassPaint)->Unit(benchmark::kMillisecond);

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
