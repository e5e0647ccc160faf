// The main window's periodic work with a project of 1,000 survey sections (timer 3: freshness and
// the search for a reached section end, which finds none here, the worst case; timer 4: the
// navigation values towards the active section), the program's start-up (application object,
// main window, demo project opened, plug-ins started) and shut-down, and the start after a run
// that ended while it recorded a large recording.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/resource.h>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "project/Sections.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
// The project objects the program registers for the project file, as the shell tests register them.
#include "../tests/shell/ShellProjectObjects.h"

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

// A run that did not end while it recorded RAW00001 (2,000,000 lines, a fix and four depths a
// second, about 130 MB), whose backup copy (the same records) is in Backups: each start reopens
// the project (unattended), reads the recording and tells which recording was cut short, with
// where its records are. The process's peak resident memory is the counter peak_MB (the files
// are written a line at a time, so the start sets it).
void BM_StartAfterACrashWithALargeRecording(benchmark::State& state)
{
    QTemporaryDir scratch;
    const QString folder = scratch.path() + QStringLiteral("/Crashed");
    const QString project = folder + QStringLiteral("/Crashed.bvp");
    const QString raw = folder + QStringLiteral("/RawData/RAW00001");
    QDir().mkpath(folder + QStringLiteral("/RawData"));
    QDir().mkpath(folder + QStringLiteral("/Backups"));
    {
        QFile file(project);
        file.open(QIODevice::WriteOnly);
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project build=\"9.4.32.1118\" version=\"9.4\">\n"
                   " <projection>\n  <grid>32631</grid>\n </projection>\n</project>\n");
    }
    {
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        file.write("NAM RAW00001\n");
        QByteArray block;
        for (int second = 0; second < 400000; ++second) {
            const QByteArray time = QByteArray::number(1700000000 + second) + ".500";
            block += "POS 00000003 00000005 " + time + " 0.200 600000.500 5770000.250 45.100 2.300 4.500000000 "
                     "52.100000000 123456.700\n";
            for (int ping = 0; ping < 4; ++ping)
                block += "DPT 00000001 00000005 " + time + " 0.200 " + QByteArray::number(12.0 + ping * 0.01 + second % 97 * 0.1, 'f', 3) +
                         " 0.000\n";
            if (block.size() > (1 << 20)) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    if (!QFile::copy(raw, folder + QStringLiteral("/Backups/RAW00001"))) {
        state.SkipWithError("the backup copy could not be written");
        return;
    }
    state.counters["MB"] = static_cast<double>(QFileInfo(raw).size()) / (1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        {
            QDir().mkpath(QFileInfo(CSurveyApp::RunMarkerPath()).absolutePath());
            QFile marker(CSurveyApp::RunMarkerPath());
            marker.open(QIODevice::WriteOnly | QIODevice::Truncate);
            marker.write(project.toUtf8() + '\n' + raw.toUtf8() + '\n');
        }
        state.ResumeTiming();
        CSurveyApp app;
        shelltest::CShellProjectObjects objects(app);
        CStartOptions start;
        start.unattended = true;
        app.InitInstance(start);
        QApplication::processEvents();
        app.ExitInstance();
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_StartAfterACrashWithALargeRecording)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
