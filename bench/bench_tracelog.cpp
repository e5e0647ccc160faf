// The trace log as the window's thread meets it: one entry while a worker logs as fast as it can
// into the same trace (a device's every line with the Monitor open). The figures are the window's
// entry time, its longest and the worker's entries per second.
#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/TraceLog.h"

namespace {

void BM_WindowEntryWhileAWorkerFloods(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString cat = QStringLiteral("BenchFlood");
    bvtrace::ClearTraceFile(cat);
    bvtrace::WaitForTraceWriters(10000);
    std::atomic<bool> stop{false};
    std::atomic<long long> workerLogged{0};
    std::thread worker([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const long long n = workerLogged.fetch_add(1, std::memory_order_relaxed) + 1;
            bvtrace::WriteTraceEntry(cat, 1.0, 4, QStringLiteral("worker %1").arg(n));
        }
    });
    long long windowLogged = 0;
    Clock::duration longest{};
    for (auto _ : state) {
        const Clock::time_point before = Clock::now();
        benchmark::DoNotOptimize(
            bvtrace::WriteTraceEntry(cat, 2.0, 4, QStringLiteral("window %1").arg(++windowLogged)));
        longest = std::max(longest, Clock::now() - before);
    }
    stop = true;
    worker.join();
    bvtrace::WaitForTraceWriters(30000);
    state.counters["longest_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["worker_entries"] =
        benchmark::Counter(static_cast<double>(workerLogged.load()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowEntryWhileAWorkerFloods)->UseRealTime()->MinTime(2.0);

void BM_EntryAlone(benchmark::State& state)
{
    const QString cat = QStringLiteral("BenchAlone");
    long long logged = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bvtrace::WriteTraceEntry(cat, 1.0, 4, QStringLiteral("entry %1").arg(++logged)));
}
BENCHMARK(BM_EntryAlone);

} // namespace

BENCHMARK_MAIN();
