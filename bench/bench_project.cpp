// Project objects: writing and reading a sounding set of one million soundings, and the inside
// test of a 10,000-vertex boundary.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "project/Areas.h"
#include "project/Soundings.h"

namespace {

constexpr int kSoundings = 1000000;

void FillSet(CSounding& set)
{
    for (int i = 0; i < kSoundings; ++i) {
        auto* r = new CSoundingRecord;
        r->time = 1700000000.0 + i * 0.1;
        r->easting = 431000.0 + i * 0.013;
        r->northing = 5762000.0 + i * 0.007;
        r->depthHi = 10.0 + std::sin(i * 0.001) * 5.0;
        r->depthLo = r->depthHi + 0.3;
        r->heave = 0.05;
        r->tide = 1.2;
        r->speed = 7.5;
        r->heading = 181.0;
        r->draft = 0.5;
        r->flags = (i % 10 == 0) ? 0x1000 : 0;
        set.AddRecord(r);
    }
}

void BM_SoundingSetSave(benchmark::State& state)
{
    QTemporaryDir dir;
    CSounding set;
    FillSet(set);
    set.path = dir.path() + QStringLiteral("/SNDG00001");
    qint64 bytes = 0;
    for (auto _ : state) {
        if (set.Save() != 0)
            state.SkipWithError("save failed");
        bytes += set.GetFileSize();
    }
    state.SetBytesProcessed(bytes);
    state.counters["soundings/s"] = benchmark::Counter(double(kSoundings) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundingSetSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoundingSetLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/SNDG00001");
    {
        CSounding set;
        FillSet(set);
        set.Save(path);
    }
    const qint64 size = QFile(path).size();
    for (auto _ : state) {
        CSounding set;
        set.Load(path);
        benchmark::DoNotOptimize(set.GetRecordCount());
    }
    state.SetBytesProcessed(size * state.iterations());
    state.counters["soundings/s"] = benchmark::Counter(double(kSoundings) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundingSetLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundaryInsideTest(benchmark::State& state)
{
    CArea area;
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = 1000.0 + 100.0 * std::sin(a * 37.0); // a wavy ring
        area.AddVertex(r * std::cos(a), r * std::sin(a));
    }
    int k = 0;
    for (auto _ : state) {
        const double x = (k % 2001) - 1000.0, y = ((k * 7) % 2001) - 1000.0;
        benchmark::DoNotOptimize(area.IsPointInside(x, y));
        ++k;
    }
    state.counters["points/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoundaryInsideTest);

} // namespace

BENCHMARK_MAIN();
