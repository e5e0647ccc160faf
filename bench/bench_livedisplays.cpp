// The live displays at the live rate: a full refresh of the navigation data pane with every group
// shown and every value changed since the last one (a 10 Hz record stream), the same with nothing
// changed, and one paint of the LR indicator at a typical pane size and at full-width.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/ui/ViewData.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "shell/mainframe/LiveDisplays.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/ViewHelmsman.h"

namespace {

// Puts a live application object and its active data record behind three timed display paths: a
// pane refresh with changed values, a pane refresh with the same values, and an off-screen render
// of the indicator. Each benchmark builds its own instance, so no display state passes from one to
// the next. Step writes new values straight into the record the pane reads, and Refresh then
// brings them to the screen. The main function has to prepare the environment and the QApplication
// first, because widgets can't be created without one.
struct Live {
    CSurveyApp app;
    CGlobalData* live = nullptr;

    Live()
    {
        app.InitCollections();
        CCoordSys utm;
        utm.gridId = 32631;
        app.cfg->SetMapCoordSys(utm);
        CGlobalSettings globals;
        app.config->GetGlobals(globals);
        // The settings are read into a local copy, changed here and written back, so the other
        // settings keep what GetGlobals delivered.
        globals.dataViewItems = 0x7FFFF;   // every group, both time groups included
        app.config->SetGlobals(globals);
        live = app.mobiles->GetActiveData();
        // Step doesn't touch these flags, so raising them once here covers the whole run.
        for (int& f : live->fresh)
            f = 1;
    }
    // One record's worth of change in every value.
    void Step(int i)
    {
        // Consecutive i differ under each modulus below, so no value repeats from one step to the
        // next: speed goes from 20.49 at i = 49 back to 20.00 at i = 50.
        live->latitude = 51.9 + i * 1e-6;
        live->longitude = 4.1 + i * 1e-6;
        live->easting = 576457.03 + i * 0.07;
        live->northing = 5753351.23 + i * 0.07;
        live->depthLo = 12.0 + (i % 100) * 0.01;
        live->depthHi = 11.0 + (i % 100) * 0.01;
        // Stays below a full circle: 359.9 at i = 3599, then 0.0 at i = 3600.
        live->heading = (i % 3600) * 0.1;
        live->speed = 20.0 + (i % 50) * 0.01;
        live->roll = (i % 200) * 0.01 - 1.0;
        live->pitch = (i % 100) * 0.01 - 0.5;
        live->heave = (i % 100) * 0.001;
        live->crossTrack = (i % 1000) * 0.01 - 5.0;
        live->targetDistance = 500.0 - i * 0.1;
    }
};

void BM_NavigationPaneRefresh_AllChanged(benchmark::State& state)
{
    Live s;
    // Declared after s, so the pane is destroyed before the application it was given.
    std::unique_ptr<CViewData> view(livedisplays::CreateNavigationDataPane(s.app, nullptr));
    view->resize(260, 900);
    view->show();
    int i = 0;
    for (auto _ : state) {
        s.Step(++i);
        view->Refresh();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NavigationPaneRefresh_AllChanged)->Unit(benchmark::kMicrosecond);

void BM_NavigationPaneRefresh_Unchanged(benchmark::State& state)
{
    Live s;
    std::unique_ptr<CViewData> view(livedisplays::CreateNavigationDataPane(s.app, nullptr));
    view->resize(260, 900);
    view->show();
    // One step and one refresh before timing, so that the first timed pass already finds its
    // values shown.
    s.Step(1);
    view->Refresh();
    for (auto _ : state)
        view->Refresh();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NavigationPaneRefresh_Unchanged)->Unit(benchmark::kMicrosecond);

void BM_IndicatorPaint(benchmark::State& state)
{
    Live s;
    CViewHelmsman view(&s.app);
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    int i = 0;
    for (auto _ : state) {
        // Runs from -5.00 to 4.99 in steps of 0.01, so successive images show different distances.
        view.SetDistance((++i % 1000) * 0.01 - 5.0);
        QImage image = view.Render(w, h);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndicatorPaint)->Args({400, 200})->Args({1600, 160})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    // The last argument replaces a value the user's shell may have set.
    setenv("BATHOVISTA_DATA", (data.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("HOME", data.path().toLocal8Bit().constData(), 1);
    // Qt reads this while QApplication is constructed, so it has to be set before that; no screen
    // is needed then.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    // Takes the benchmark library's own flags out of argv, so what is left over is reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
