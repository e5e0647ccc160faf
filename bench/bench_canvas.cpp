// Map drawing core: one full frame of many shapes on a 1920 × 1080 off-screen canvas, and the
// world-to-screen conversion that every drawn vertex goes through.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <random>

#include "canvas/Canvas.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene {
    CCanvas canvas;
    CViewPort view;
    CShapes points;
    CShapes line;

    Scene()
    {
        canvas.CreateCompatible(nullptr, kW, kH);
        view.SetScreenSize(kW, kH);
        // The height is 20000 * 1080 / 1920 = 11250, the proportions of the canvas, so both axes
        // have the same scale of about 10.4 units per pixel. The random points fill just this
        // area.
        view.SetExtent(500000, 6000000, 520000, 6000000 + 20000.0 * kH / kW);
        view.SetRotation(15);
        view.SetCanvas(&canvas);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> x(500000, 520000), y(6000000, 6011250);
        for (int i = 0; i < 100000; ++i)
            points.Add(new CShapePoint(x(rng), y(rng), 0));
        auto* polyline = new CShapePolyline();
        for (int i = 0; i < 50000; ++i) {
            const double t = i / 50000.0;
            // A sine of about nine and a half waves, from 501000 to 519000 across and within 4000
            // of 6005000, so the whole line lies inside the extent.
            polyline->AddPoint(501000 + 18000 * t, 6005000 + 4000 * std::sin(t * 60.0), 0);
        }
        line.Add(polyline);
    }
};

// Built on the first call from a benchmark, when main has already created the QGuiApplication; a
// namespace-level object would be constructed before it. Later calls reuse the same shapes.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_FrameOfShapes(benchmark::State& state)
{
    Scene& s = TheScene();
    // The argument is a bit mask: 1 draws the points, 2 the polyline and 3 both, with the polyline
    // on top.
    const bool drawPoints = state.range(0) & 1, drawLine = state.range(0) & 2;
    for (auto _ : state) {
        s.canvas.BeginDraw();
        // Clearing belongs to the measured frame and gives every pass the same starting picture.
        s.canvas.Clear(CColorF{0.9f, 0.95f, 1.0f, 1.0f});
        if (drawPoints)
            s.points.Draw(&s.view, true);
        if (drawLine)
            s.line.Draw(&s.view, true);
        s.canvas.EndDraw();
    }
    state.SetLabel(drawPoints && drawLine ? "100000 points + 50000-vertex polyline"
                                          : (drawPoints ? "100000 points" : "50000-vertex polyline"));
}
BENCHMARK(BM_FrameOfShapes)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_WorldToScreen(benchmark::State& state)
{
    CViewPort view;
    view.SetScreenSize(kW, kH);
    view.SetExtent(500000, 6000000, 520000, 6011250);
    view.SetRotation(33);
    // The coordinates are drawn beforehand, so the loop times the conversion and not the random
    // numbers.
    std::vector<double> xs(4096), ys(4096);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> x(500000, 520000), y(6000000, 6011250);
    for (size_t i = 0; i < xs.size(); ++i) {
        xs[i] = x(rng);
        ys[i] = y(rng);
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t i = 0; i < xs.size(); ++i)
            sum += view.WorldToScreenX(xs[i], ys[i]) + view.WorldToScreenY(xs[i], ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    // One item is a pair, that is two conversion calls: 4,096 items per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
    state.SetLabel("items = X/Y pairs");
}
BENCHMARK(BM_WorldToScreen);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform when it is constructed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Qt and the benchmark library have each removed their own options from argv by now, so
    // whatever is left is a mistyped option and ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
