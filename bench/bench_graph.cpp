// The line graph: a full redraw of a graph of 100 000 points (a profile of a long survey line),
// the same with the owner refilling the series first, as the dialogs do on their timers, and a
// pointer move with tracking on (the nearest-point search and the overlay over the kept picture).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "echogram/ui/MFCGraph.h"

namespace {

// A depth profile: a slow swell with a ripple on it, depths 5..35 (worked out once).
const std::vector<double>& Depths()
{
    static const std::vector<double> depths = [] {
        std::vector<double> d(100000);
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = 20.0 + 12.0 * std::sin(i * 0.0007) + 3.0 * std::sin(i * 0.05);
        return d;
    }();
    return depths;
}

void Fill(CMFCGraph& g, int n)
{
    const std::vector<double>& depths = Depths();
    g.RemoveAll();
    for (int i = 0; i < n; ++i)
        g.AddPoint(i, depths[static_cast<size_t>(i)], static_cast<std::uint32_t>(i));
    g.SetRangeY(0, 40);
    g.SetRangeX(0, n);
}

void BM_GraphFullRedraw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMFCGraph g;
    g.Create(QRect(0, 0, 900, 400), nullptr, 0);
    g.title = QStringLiteral("Profile");
    g.xAxisTitle = QStringLiteral("Distance");
    g.yAxisTitle = QStringLiteral("Depth");
    g.xDivisions = 10;
    g.yDivisions = 6;
    g.lineWidth = 2.0;
    g.yReversed = true;
    Fill(g, n);
    for (auto _ : state)
        g.Redraw();
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GraphFullRedraw)->Arg(500)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GraphRefillAndRedraw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMFCGraph g;
    g.Create(QRect(0, 0, 900, 400), nullptr, 0);
    g.lineWidth = 2.0;
    g.yReversed = true;
    for (auto _ : state) {
        Fill(g, n);
        g.Redraw();
    }
}
BENCHMARK(BM_GraphRefillAndRedraw)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GraphPointerMove(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMFCGraph g;
    g.Create(QRect(0, 0, 900, 400), nullptr, 0);
    g.tracking = true;
    Fill(g, n);
    g.Redraw();
    int k = 0;
    for (auto _ : state) {
        const QPointF at(40 + (k++ % 800), 200);
        QMouseEvent move(QEvent::MouseMove, at, g.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&g, &move);
    }
}
BENCHMARK(BM_GraphPointerMove)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
