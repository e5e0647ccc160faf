// Tide predictions per second: one year at one-minute steps for a station of 60 constituents.
#include <benchmark/benchmark.h>

#include <cmath>

#include "processing/TidePredictor.h"

namespace {

// Amplitudes fall as 1, 1/2, 1/3 and so on, while phases step by 37 degrees, wrap at 360 and are
// stored in radians: entry 10 gets 370 - 360 = 10 degrees, about 0.175. The list keeps the
// position of the walk itself, and a table shorter than count ends it early.
void FillStation(CTideConstituents& list, int count)
{
    list.LoadTables();
    int filled = 0;
    int i = 0;
    for (CTideConstituent* c = list.GetFirst(); c && filled < count; c = list.GetNext(), ++i) {
        c->amplitude = 1.0 / (1 + i);
        c->phase = std::fmod(37.0 * i, 360.0) * 3.14159265358979323846 / 180.0;
        ++filled;
    }
}

void BM_YearAtMinuteSteps(benchmark::State& state)
{
    CTideConstituents list;
    FillStation(list, static_cast<int>(state.range(0)));
    CTidePredictor predictor;
    const int64_t start = CTidePredictor::GetYearStart(2026);
    // 525,600 levels for each pass; 2026 has no leap day, so 365 days cover it.
    const int64_t minutes = 365 * 1440;
    double sum = 0.0;
    for (auto _ : state) {
        for (int64_t k = 0; k < minutes; ++k)
            sum += predictor.GetLevel(&list, start + 60 * k, 0.0);
        // Using the sum keeps the compiler from dropping the predictions.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * minutes);
    state.counters["constituents"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_YearAtMinuteSteps)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
