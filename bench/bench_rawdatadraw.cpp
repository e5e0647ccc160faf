// Raw data on the map: one drawing pass over a file of 100,000 records (a depth before every fix)
// with track, marks and labels, on an off-screen canvas of 1600 × 1000, the whole track in view
// and a tenth of it in view.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

namespace {

// 50,000 fixes 1 m apart along a lawn-mower pattern of 500 m lines, 10 m apart.
void Fill(CRawDataFile& file)
{
    for (int i = 0; i < 50000; ++i) {
        auto* d = new CRawDataDepth();
        d->flags = 0x3;
        d->depthHi = d->depthLo = 10.0 + 5.0 * std::sin(i * 0.001);
        file.records.push_back(d);
        auto* p = new CRawDataPosition();
        p->flags = 0x2;
        const int line = i / 500, along = i % 500;
        p->easting = (line % 2 == 0) ? along : 499 - along;
        p->northing = line * 10.0;
        file.records.push_back(p);
    }
}

void DrawPass(benchmark::State& state, double fraction)
{
    CRawDataFile file;
    Fill(file);
    CConfiguration config;
    CRawDataSettings raw;
    config.GetRawData(raw);
    raw.showPositions = raw.showValues = raw.showTrack = raw.showTextInColor = 1;
    raw.fixShape = 1;
    raw.fontSize = 10;
    raw.depthResolution = 1;
    config.SetRawData(raw);
    CCfg cfg;
    CCanvas canvas;
    canvas.CreateCompatible(nullptr, 1600, 1000);
    CViewPort view;
    view.SetScreenSize(1600, 1000);
    view.SetExtent(0, 0, 500 * fraction, 1000 * fraction);
    view.FitAspectRatio();
    view.SetCanvas(&canvas);
    CRawDataDrawContext context;
    context.viewport = &view;
    context.config = &config;
    context.cfg = &cfg;
    context.colorFor = [](double value, std::uint32_t& rgb) {
        rgb = value < 10.0 ? 0x0000FF : 0xFF0000;
        return true;
    };
    for (auto _ : state) {
        canvas.BeginDraw();
        canvas.ClearRgb(0xFFFFFF);
        file.Draw(context);
        canvas.EndDraw();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(file.records.size()));
}

void BM_RawDataDrawWholeTrack(benchmark::State& state) { DrawPass(state, 1.0); }
void BM_RawDataDrawTenthInView(benchmark::State& state) { DrawPass(state, 0.1); }

} // namespace

BENCHMARK(BM_RawDataDrawWholeTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDataDrawTenthInView)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
