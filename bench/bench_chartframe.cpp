// One frame of the survey view at 1920 × 1080 with 100,000 (and 1,000,000) soundings, a
// 50,000-vertex boundary and the vessel, beside a plain QPainter loop of the same primitives.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "SurveyScene.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "canvas/Canvas.h"
#include "shell/mainframe/CommandIds.h"
namespace {

constexpr int kW = 1920, kH = 1080;

std::unique_ptr<CSurveyScene> g_scene;

CSurveyScene& TheScene(int count)
{
    if (!g_scene || g_scene->soundings != count) {
        g_scene.reset();
        g_scene = std::make_unique<CSurveyScene>(kW, kH, count, true);
    }
    return *g_scene;
}
// One frame after the data changed: the data pass over the cached chart layers, then the live
// pass with the vessel, painted into the window.
void BM_Frame(benchmark::State& state)
{
    CSurveyScene& scene = TheScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.view->RedrawData(true);
        scene.view->repaint();
    }
    state.counters["soundings"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Frame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same frame drawn on the calling thread alone (no bands, no parts on worker threads).
void BM_FrameOneThread(benchmark::State& state)
{
    CSurveyScene& scene = TheScene(static_cast<int>(state.range(0)));
    CCanvas::SetBandThreads(1);
    for (auto _ : state) {
        scene.view->RedrawData(true);
        scene.view->repaint();
    }
    CCanvas::SetBandThreads(0);
}
BENCHMARK(BM_FrameOneThread)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A full redraw: the full pass, the data pass and the live pass, as every pan drew before the
// cached images moved with the view.
void BM_FullRedraw(benchmark::State& state)
{
    CSurveyScene& scene = TheScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.view->RedrawAll();
        scene.view->repaint();
    }
}
BENCHMARK(BM_FullRedraw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One pan step (the arrow keys, 5 % of the view), right and left in turn: the cached images move
// and the strip of 96 pixels the step exposes is drawn, then the live pass.
void BM_PanStep(benchmark::State& state)
{
    CSurveyScene& scene = TheScene(static_cast<int>(state.range(0)));
    scene.view->RedrawAll();
    const int strips = scene.view->stripPasses;
    bool right = true;
    for (auto _ : state) {
        scene.view->OnCommand(right ? ID_VIEW_PAN_RIGHT : ID_VIEW_PAN_LEFT);
        scene.view->repaint();
        right = !right;
    }
    state.counters["strip_passes"] =
        benchmark::Counter(scene.view->stripPasses - strips, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PanStep)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One zoom step (Page Up and Page Down in turn): every layer is drawn again at the new scale,
// then the live pass.
void BM_ZoomStep(benchmark::State& state)
{
    CSurveyScene& scene = TheScene(static_cast<int>(state.range(0)));
    scene.view->RedrawAll();
    bool in = true;
    for (auto _ : state) {
        scene.view->OnCommand(in ? ID_VIEW_ZOOM_IN : ID_VIEW_ZOOM_OUT);
        scene.view->repaint();
        in = !in;
    }
}
BENCHMARK(BM_ZoomStep)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The vessel moved and nothing else: the live pass over the cached data image.
void BM_VesselOnly(benchmark::State& state)
{
    CSurveyScene& scene = TheScene(static_cast<int>(state.range(0)));
    CGlobalData* live = scene.app->mobiles->GetActiveData();
    const int data = scene.view->dataPasses;
    int tick = 0;
    for (auto _ : state) {
        live->easting = 500000.0 + (tick % 50) * 3.0;
        live->heading = 45.0 + (tick % 50);
        ++tick;
        scene.view->repaint();
    }
    state.counters["data_passes"] = scene.view->dataPasses - data;
}
BENCHMARK(BM_VesselOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The peer: a plain QPainter loop of the same primitives on an image of the same size, as a
// program would draw them with no culling, thinning or caching: one 5-pixel square a sounding,
// the 50,000-vertex line in the same pattern, and 2,000 labels.
void BM_QPainterPeer(benchmark::State& state)
{
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    const int n = static_cast<int>(state.range(0));
    std::vector<QPointF> line(50000);
    for (int i = 0; i < 50000; ++i) {
        const int run = i / 2500, k = i % 2500;
        line[static_cast<std::size_t>(i)] = QPointF((run % 2 ? 2499 - k : k) * (kW / 2500.0), 27.0 + run * 54.0);
    }
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.fillRect(image.rect(), Qt::white);
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>((i * 7919) % kW), y = static_cast<float>((i / kW * 13) % kH);
            p.fillRect(QRectF(x - 2.5, y - 2.5, 5, 5), QColor::fromRgb(0xff000000u | static_cast<unsigned>(i * 2654435761u >> 8)));
        }
        p.setPen(QPen(Qt::black, 2.0));
        p.drawPolyline(line.data(), static_cast<int>(line.size()));
        p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
        for (int i = 0; i < 2000; ++i)
            p.drawText(QPointF((i * 37) % kW, (i * 11) % kH), QString::number(5.0 + (i % 200) * 0.1, 'f', 1));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterPeer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunSurveyBenchmarks(argc, argv, [] { g_scene.reset(); });
}
