// The record road: a plug-in's worker thread stamps and posts records, the host's thread
// receives and frees them. Items per second is records delivered end to end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>

#include "platform/Messages.h"
#include "framework/PluginApp.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataDepth.h"
#include "platform/SyncEvent.h"

namespace {

// Receives records the way the main window does.
class CSink : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->wParam == UM_RAW_DATA) {
            auto* record = reinterpret_cast<CRawData*>(m->lParam);
            checksum += record->time;
            delete record;
            ++received;
        }
        return true;
    }
    long received = 0;
    double checksum = 0.0;
};

// Posts a batch of depth records from worker thread 1 each time it is asked to.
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
            auto* record = new CRawDataDepth;
            record->depthLo = static_cast<double>(i);
            PostRecord(record, RecordTime(), 0x1);
        }
    }
};

void BM_RecordRoad(benchmark::State& state)
{
    CSink sink;
    CBenchPlugin plugin;
    plugin.hostWindow = RegisterMessageWindow(&sink);
    plugin.config.id = 3;
    plugin.config.latency = 100;
    if (plugin.StartPlugin() != 0) {
        state.SkipWithError("plug-in did not start");
        return;
    }
    const long n = state.range(0);
    plugin.batch = n;
    for (auto _ : state) {
        const long target = sink.received + n;
        plugin.go.Set();
        while (sink.received < target)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    plugin.StopPlugin();
    benchmark::DoNotOptimize(sink.checksum);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecordRoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Keep the plug-in's trace away from a user's data folder.
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", data.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
