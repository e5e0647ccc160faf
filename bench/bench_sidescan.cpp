// The side-scan mosaic of a 20 km survey line: 100,000 sonar pings 0.2 m apart, each a port and a
// starboard ping of 2,000 samples over 50 m, turned into the intensity matrix (automatic cell size
// 0.5 m, median filter) and written to a matrix file. Reported: sonar pings a second into the
// mosaic, the memory the pings take (set-up, outside the timing) and the process's peak resident
// memory after the run. Run each case in its own process (--benchmark_filter) for its peak:
//   Whole    the matrix built at once (its working arrays fit the 1 GB budget)
//   Banded   the same with a 64 MB budget, built in bands of rows
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <sys/resource.h>

#include "echogram/SideScanFile.h"
#include "processing/SideScanMosaic.h"

namespace {

constexpr int kPings = 100000;
constexpr int kSamples = 2000;

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct SSideScanData {
    QTemporaryDir folder;
    CSideScanFile file;
    double pingMegabytes = 0.0;
    SSideScanData()
    {
        file.baseName = QStringLiteral("line");
        file.FilterType = 6;
        file.GainTVG = 20.0;
        std::vector<std::uint16_t> samples(kSamples);
        std::uint32_t seed = 12345;
        for (int k = 0; k < kPings; ++k) {
            SSideScanNav nav;
            nav.x = 500000.0;
            nav.y = 6000000.0 + 0.2 * k;
            nav.altitude = 8.0;
            nav.time = 1.7e9 + 0.1 * k;
            for (int channel : {ECHO_CHANNEL_PORT, ECHO_CHANNEL_STARBOARD}) {
                for (int i = 0; i < kSamples; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    samples[i] = static_cast<std::uint16_t>(i < 320 ? (seed >> 24) : 8000 + ((seed >> 16) % 30000));
                }
                file.AddPing(nav, static_cast<std::uint16_t>(channel), 50.0f, samples);
            }
        }
        pingMegabytes = file.GetPingCount() * (CSideScanPing::kHeaderSize + 2.0 * kSamples) / 1e6;
    }
};

SSideScanData& Data()
{
    static SSideScanData data;
    return data;
}

void Mosaic(benchmark::State& state, std::uint64_t budget)
{
    SSideScanData& data = Data();
    const double before = PeakMegabytes();
    std::uint32_t bands = 0, columns = 0, rows = 0;
    double cell = 0.0;
    for (auto _ : state) {
        CSideScanMosaic mosaic;
        mosaic.TakeSettings(data.file);
        mosaic.SetMemoryBudget(budget);
        if (!mosaic.Create(data.file, data.folder.path())) {
            state.SkipWithError("the mosaic was not written");
            break;
        }
        bands = mosaic.bandsUsed;
        columns = mosaic.columns;
        rows = mosaic.rows;
        cell = mosaic.cellSize;
    }
    state.counters["sonar_pings_per_s"] = benchmark::Counter(static_cast<double>(kPings) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pings_MB"] = data.pingMegabytes;
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = PeakMegabytes();
    state.counters["bands"] = bands;
    state.counters["cells_M"] = static_cast<double>(columns) * rows / 1e6;
    state.counters["cell_m"] = cell;
}

void BM_SideScanMosaicWhole(benchmark::State& state)
{
    Mosaic(state, std::uint64_t(1) << 30);
}

void BM_SideScanMosaicBanded(benchmark::State& state)
{
    Mosaic(state, std::uint64_t(64) << 20);
}

} // namespace

BENCHMARK(BM_SideScanMosaicWhole)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SideScanMosaicBanded)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
