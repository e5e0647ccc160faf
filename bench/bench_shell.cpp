// The main window's periodic work with a project of 1,000 survey sections (timer 3: freshness and
// the search for a reached section end, which finds none here, the worst case; timer 4: the
// navigation values towards the active section), and the program's start-up (application object,
// main window, demo project opened, plug-ins started) and shut-down.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "project/Sections.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

struct Survey {
    CSurveyApp app;
    std::unique_ptr<CMainFrame> frame;
    CGlobalData* live = nullptr;

    Survey()
    {
        app.InitCollections();
        CCoordSys utm;
        utm.gridId = 32631;
        app.cfg->SetMapCoordSys(utm);
        for (int i = 0; i < 1000; ++i) {
            auto* s = new CSection(570000.0 + 10.0 * i, 5750000.0, 570000.0 + 10.0 * i, 5752000.0);
            s->name = QStringLiteral("Line %1").arg(i);
            app.sections->Add(s);
        }
        frame = std::make_unique<CMainFrame>(&app);
        live = app.mobiles->GetActiveData();
        live->easting = 565000.0;
        live->northing = 5760000.0;
        app.cfg->MapToWGS84(live->northing, live->easting, live->latitude, live->longitude);
        live->fixQuality = 4;
        live->heading = 10.0;
        app.options->autoSelect = 1;
    }
};

void BM_Timer3_1000Sections(benchmark::State& state)
{
    Survey s;
    for (auto _ : state) {
        s.live->stamps[FRESH_POSITION] = static_cast<std::uint64_t>(GetUnixTime());
        s.frame->OnTimer(3);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Timer3_1000Sections)->Unit(benchmark::kMicrosecond);

void BM_Timer4_1000Sections(benchmark::State& state)
{
    Survey s;
    CSection* active = s.app.sections->GetAt(999);
    s.app.sections->SetActive(active);
    s.frame->OnUser(1104, 0);
    for (auto _ : state) {
        s.live->fresh[FRESH_POSITION] = 1;
        s.frame->OnTimer(4);
        benchmark::DoNotOptimize(s.live->crossTrack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Timer4_1000Sections)->Unit(benchmark::kMicrosecond);

void BM_StartUpAndShutDown(benchmark::State& state)
{
    for (auto _ : state) {
        CSurveyApp app;
        CStartOptions start;
        start.demo = true;
        app.InitInstance(start);
        QApplication::processEvents();
        app.ExitInstance();
    }
}
BENCHMARK(BM_StartUpAndShutDown)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", (data.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
