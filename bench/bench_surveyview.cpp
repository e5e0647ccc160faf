// The survey view with 100,000 sounding points of a UTM 31N project on a 1280 × 800 window: the
// live pass at 10 Hz for 10 s with the vessel moving (CPU seconds spent per second of wall time),
// one data pass and one full pass.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "SurveyScene.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"

namespace {

constexpr int kW = 1280, kH = 800;
constexpr int kSoundings = 100000;

// CPU time of all threads of the process together, so work moved to another thread still counts,
// while sleeping does not.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Held in a global pointer and not as a function's static object, so that main can pass on a
// function that destroys it before static destruction.
std::unique_ptr<CSurveyScene> g_scene;

// Built on first use and shared by the benchmarks here; a later one finds the vessel where the
// live pass left it.
CSurveyScene& TheScene()
{
    if (!g_scene)
        g_scene = std::make_unique<CSurveyScene>(kW, kH, kSoundings, false);
    return *g_scene;
}

void BM_LivePassAt10HzFor10s(benchmark::State& state)
{
    CSurveyScene& scene = TheScene();
    CGlobalData* live = scene.app->mobiles->GetActiveData();
    live->fresh[FRESH_POSITION] = 1;
    live->fresh[FRESH_HEADING] = 1;
    for (auto _ : state) {
        // The view's counter runs on for the life of the shared scene, so only the difference
        // belongs to this run.
        const int passesBefore = scene.view->livePasses;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        for (int tick = 0; tick < 100; ++tick) {
            live->easting = 499000.0 + tick * 5.0;
            live->northing = 5800000.0 + tick * 2.0;
            live->heading = 60.0 + tick * 0.5;
            scene.view->OnTimer(1);
            QApplication::processEvents();
            // Each wake-up is reckoned from the start, not from the previous tick, so delays do
            // not add up: tick 0 waits until 100 ms, tick 99 until 10 s. A tick that overruns its
            // slot is followed by no sleep.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (tick + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessCpuSeconds() - cpuStart;
        state.SetIterationTime(wall);
        // 0.25 means a quarter of one core; several busy threads can bring it above 1.
        state.counters["cpu_s_per_wall_s"] = cpu / wall;
        state.counters["live_passes"] = scene.view->livePasses - passesBefore;
    }
}
BENCHMARK(BM_LivePassAt10HzFor10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_DataPass(benchmark::State& state)
{
    CSurveyScene& scene = TheScene();
    for (auto _ : state)
        scene.view->RedrawData(true);
    // Events left over from the redraws are handled after the loop, outside the timing.
    QApplication::processEvents();
}
BENCHMARK(BM_DataPass)->Unit(benchmark::kMillisecond);

void BM_FullPass(benchmark::State& state)
{
    CSurveyScene& scene = TheScene();
    for (auto _ : state)
        scene.view->RedrawAll();
    QApplication::processEvents();
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_LivePassPaint(benchmark::State& state)
{
    CSurveyScene& scene = TheScene();
    // repaint() paints at once, whereas update() would only queue a request and merge repeated
    // ones.
    for (auto _ : state)
        scene.view->repaint();
}
BENCHMARK(BM_LivePassPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunSurveyBenchmarks(argc, argv, [] { g_scene.reset(); });
}
