// The recording road: a plug-in's worker thread posts positions and depths as fast as it can,
// the main window routes them (device stamp, live state, grid coordinates in UTM, draft, units)
// into the recording file. Items per second is records stored; cpu_percent is the CPU time of
// the whole process (plug-in thread included) over the wall time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <sys/resource.h>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "framework/PluginApp.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "platform/SyncEvent.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class CBenchPlugin : public CPluginApp {
public:
    CBenchPlugin() : CPluginApp(QStringLiteral("Bench")) {}
    std::atomic<long> batch{0};
    bvplatform::CSyncEvent go{false, false};

protected:
    void Process() override
    {
        if (!go.Wait(100))
            return;
        const long n = batch.load();
        for (long i = 0; i < n; ++i) {
            if (i & 1) {
                auto* d = new CRawDataDepth;
                d->depthLo = 10.0 + 0.001 * i;
                PostRecord(d, RecordTime(), 0x1);
            } else {
                auto* p = new CRawDataPosition;
                p->latitude = 51.9 + 1e-7 * i;
                p->longitude = 4.1 + 1e-7 * i;
                PostRecord(p, RecordTime(), 0x5);
            }
        }
    }
};

void BM_RouterIntoRecordingFile(benchmark::State& state)
{
    QTemporaryDir project;
    CSurveyApp app;
    app.InitCollections();
    CCoordSys utm;
    utm.gridId = 32631;
    app.cfg->SetMapCoordSys(utm);
    CreateProjectFolders(project.path());
    app.OpenProject(project.path() + QStringLiteral("/Bench.prj"));
    auto* device = new CDeviceConfig();
    device->id = 3;
    app.devices.push_back(device);
    CMainFrame frame(&app);
    if (frame.OnToggleRecording() != 1) {
        state.SkipWithError("recording did not start");
        return;
    }
    CRawDataFile* file = frame.GetActiveRawDataFile();

    CBenchPlugin plugin;
    plugin.hostWindow = frame.WindowHandle();
    plugin.config.id = 3;
    if (plugin.StartPlugin() != 0) {
        state.SkipWithError("plug-in did not start");
        return;
    }
    const long n = state.range(0);
    plugin.batch = n;
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuSeconds();
        const std::uint32_t target = file->GetRecordCount() + static_cast<std::uint32_t>(n);
        plugin.go.Set();
        while (file->GetRecordCount() < target)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        cpu += ProcessCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        file->ClearRecords(false);
        state.ResumeTiming();
    }
    plugin.StopPlugin();
    frame.OnToggleRecording();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_RouterIntoRecordingFile)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", data.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", data.path().toLocal8Bit().constData(), 1);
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
