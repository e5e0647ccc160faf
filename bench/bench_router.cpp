// The recording road: a plug-in's worker thread posts positions and depths (and, in one case,
// echo blocks) as fast as it can; the router completes them (device stamp, live state, grid
// coordinates in UTM, draft, units) into the recording file and queues echo blocks to the binary
// logger, which writes the BIN file. BM_RecordRoad drives the router through a bare message
// window, BM_RouterIntoRecordingFile through the main window. Items per second is records
// routed; cpu_percent is the CPU time of the whole process (plug-in, logger and user-interface
// threads) over the wall time. Run it on one core: taskset -c <n> bench_router.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <sys/resource.h>

#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataRouter.h"
#include "acquisition/Targets.h"
#include "acquisition/ThreadBinary.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "foundation/UnitConverter.h"
#include "framework/PluginApp.h"
#include "geodesy/Cfg.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SyncEvent.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Wakes a plug-in worker for one batch of records at a time, pumps the Qt event loop until the
// batch has arrived, and sets process CPU time against wall time. In BM_RecordRoad the messages
// reach a CRouterWindow, which passes each record to the router and counts it; in
// BM_RouterIntoRecordingFile they go to the main window, and progress is read from the recording
// file's record count. Batch settings must be in place before go is set, because Process reads
// them once per batch. Each pass empties the recording file outside the timed part.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class CBenchPlugin : public CPluginApp {
public:
    CBenchPlugin() : CPluginApp(QStringLiteral("Bench")) {}
    // Atomic because the benchmark sets it on its own thread while the worker reads it in Process.
    std::atomic<long> batch{0};
    std::atomic<long> echoEvery{0};   // every n-th record an echo block; 0 none
    bvplatform::CSyncEvent go{false, false};

protected:
    // Posts one batch for a signal on go. If the wait ends without a signal it returns with
    // nothing posted, so the caller gets control back between batches. Records are created here
    // with new and not deleted here; the pointer travels on through PostRecord.
    void Process() override
    {
        if (!go.Wait(100))
            return;
        const long n = batch.load();
        const long echo = echoEvery.load();
        unsigned char block[1024] = {};
        block[5] = '2';
        for (long i = 0; i < n; ++i) {
            // Testing echo first avoids a division by zero when no echo blocks are wanted. With n
            // = 100000 and echo = 10, the multiples of 10 give 10000 echo blocks, the odd numbers
            // 50000 depths and the remaining even numbers 40000 positions. With echo = 0, depths
            // and positions share the batch equally.
            if (echo && i % echo == 0) {
                auto* b = new CRawDataBin;
                b->SetData(block, sizeof block);
                PostRecord(b, RecordTime(), 0);
            } else if (i & 1) {
                auto* d = new CRawDataDepth;
                d->depthLo = 10.0 + 0.001 * i;
                PostRecord(d, RecordTime(), 0x1);
            } else {
                auto* p = new CRawDataPosition;
                p->latitude = 51.9 + 1e-7 * i;
                p->longitude = 4.1 + 1e-7 * i;
                p->ellipsoidHeight = 45.0;
                PostRecord(p, RecordTime(), 0x5);
            }
        }
    }
};

// Stands in for the main window: routes what the plug-in posts and counts it.
class CRouterWindow : public QObject {
public:
    explicit CRouterWindow(CRawDataRouter& router) : m_router(router) { handle = RegisterMessageWindow(this); }
    // Handles only the platform's window messages and leaves other events to QObject. The record
    // travels as a raw pointer in lParam. Window messages with another id are swallowed: they
    // count as handled but do not raise routed.
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER && m->wParam == UM_RAW_DATA) {
            m_router.Route(reinterpret_cast<CRawData*>(m->lParam));
            ++routed;
        }
        return true;
    }
    HWND handle = nullptr;
    // A plain long is enough: Qt delivers events on the thread this object lives on, which is also
    // the thread that polls the count.
    long routed = 0;

private:
    CRawDataRouter& m_router;
};

// Arguments: records per iteration, an echo block every n records (0 none).
void BM_RecordRoad(benchmark::State& state)
{
    QTemporaryDir project;
    CreateProjectFolders(project.path());
    CUnitConverter units;
    units.Load();
    CConfiguration config;
    CCfg cfg;
    cfg.SetUnitConverter(&units);
    CCoordSys utm;
    utm.gridId = 32631;
    cfg.SetMapCoordSys(utm);
    cfg.EditMapCoordSys([](CCoordSys& c) { c.verticalUnit = 9002; });   // feet: every length converted
    CCalibrationSettings calibration;
    calibration.enableOffsetSounder = 1;
    calibration.offsetSounder = 0.5;
    config.SetCalibration(calibration);
    CMobiles mobiles;
    mobiles.AddDefaultVessel();
    CTargets targets;
    CGlobalOptions options;
    CRawDataFiles files;
    CThreadBinary logger;
    logger.Start(0);
    std::vector<CDeviceConfig*> devices{new CDeviceConfig()};
    // The same id as plugin.config.id below, so the posted records belong to a device in the
    // router's list.
    devices[0]->id = 3;

    CRawDataRouter router;
    router.devices = &devices;
    router.mobiles = &mobiles;
    router.targets = &targets;
    router.options = &options;
    router.cfg = &cfg;
    router.config = &config;
    router.files = &files;
    router.threadBinary = &logger;
    // The file, the recording flag and the logger are set up before the plug-in starts, so the
    // first record already finds them in place.
    router.recordingFile = files.NewFile(project.path());
    options.recording = 1;
    logger.PostSetLogging(true);
    logger.PostSetFile(router.recordingFile);
    CRouterWindow window(router);

    CBenchPlugin plugin;
    plugin.hostWindow = window.handle;
    plugin.config.id = 3;
    if (plugin.StartPlugin() != 0) {
        state.SkipWithError("plug-in did not start");
        return;
    }
    const long n = state.range(0);
    plugin.batch = n;
    plugin.echoEvery = state.range(1);
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuSeconds();
        // routed is never reset, so the goal is relative to the current count: with n = 100000 the
        // third pass waits for 300000.
        const long target = window.routed + n;
        plugin.go.Set();
        // WaitForMoreEvents sleeps until something is posted, which keeps idle spinning out of the
        // CPU figure.
        while (window.routed < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Both clocks are read before the pause, so emptying the file counts in neither sum.
        cpu += ProcessCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        router.recordingFile->ClearRecords(false);
        state.ResumeTiming();
    }
    // The order matters: the source of records stops first, then recording and the logger, and
    // only then is the device configuration deleted.
    plugin.StopPlugin();
    options.recording = 0;
    logger.PostSetLogging(false);
    logger.Stop(2000);
    delete devices[0];
    state.SetItemsProcessed(state.iterations() * n);
    // Can exceed 100 when threads run in parallel: 0.3 s of CPU time over 0.2 s of wall time gives
    // 150.
    state.counters["cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}
// Real time is used because much of the work happens on other threads, which the main thread's CPU
// time would miss.
BENCHMARK(BM_RecordRoad)->Args({100000, 0})->Args({100000, 10})->Unit(benchmark::kMillisecond)->UseRealTime();

// Here the application itself opens the project and starts recording. echoEvery keeps its default
// of 0, so the batch holds only depths and positions, and each of them has to appear in the file's
// count for the wait below to end.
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
    // Recording has to be running before the active file is fetched, since the loop counts and
    // clears records through that pointer.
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
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        cpu += ProcessCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        file->ClearRecords(false);
        state.ResumeTiming();
    }
    plugin.StopPlugin();
    // The second toggle ends the recording, after the plug-in has stopped posting.
    frame.OnToggleRecording();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_RouterIntoRecordingFile)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application object, so the folder is removed only after that object is
    // gone. The variables below point data and settings at it instead of the user's own folders.
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", data.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", data.path().toLocal8Bit().constData(), 1);
    // Must be set before QApplication is constructed, which is when Qt chooses its platform
    // plug-in.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the options it knows; whatever is left over ends the
    // program with 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
