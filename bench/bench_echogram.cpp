// Echograms: live pings through a pane (conversion, the ring of 1000 columns, the redraws of the
// refresh timer at 100 ms of a 10 Hz sounder, i.e. one redraw every ping), and a full redraw of
// a stored echogram of 20 000 pings.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "acquisition/RawDataBin.h"
#include "echogram/EchoGramColumn.h"
#include "echogram/ui/EchoGram.h"
#include "echogram/ui/ViewEchogram.h"
#include "foundation/Configuration.h"

namespace {

// Times two costs of echograms: feeding raw ping records into a live pane, and redrawing an
// echogram that is already full. Ping makes the byte records for the live run, where each one is
// wrapped in a CRawDataBin and handed to the pane. The stored run fills CEchoGramColumn objects
// directly, so no record conversion takes part in it. Both runs create widgets, so main must
// construct the QApplication before it starts the benchmarks.
QByteArray Ping(int samples, int seed)
{
    QByteArray b(58, '\0');
    b[4] = ',';
    b[5] = '1';
    b[6] = ',';
    b[7] = 'M';
    b[21] = char(200);
    b[37] = 25;
    // The sample count is stored high byte first, like the samples themselves: 1000 becomes 3 and
    // 232, and the whole record is 58 + 2 * 1000 = 2058 bytes.
    b[50] = char(samples >> 8);
    b[51] = char(samples & 0xFF);
    b[53] = 2;
    for (int i = 0; i < samples; ++i) {
        // The mask wraps the ramp at 16 bits: with seed 0, sample 500 is 65500 and sample 501 is
        // 95.
        const int v = (i * 131 + seed * 17) & 0xFFFF;
        b.append(char(v >> 8));
        b.append(char(v));
    }
    return b;
}

void BM_PaneLivePings(benchmark::State& state)
{
    CConfiguration config;
    CViewEchogram pane(1, nullptr, &config, [] { return 9001; });
    pane.resize(800, 400);
    pane.show();
    QApplication::processEvents();
    const int redrawEvery = static_cast<int>(state.range(0));
    std::vector<QByteArray> pings;
    // The records are made before the timed loop, so only their use is measured; n then cycles
    // through the sixteen.
    for (int i = 0; i < 16; ++i)
        pings.push_back(Ping(1000, i));
    int n = 0;
    for (auto _ : state) {
        CRawDataBin record;
        const QByteArray& p = pings[static_cast<std::size_t>(n) % pings.size()];
        record.SetData(p.constData(), static_cast<DWORD>(p.size()));
        pane.AddLiveRecord(&record);
        // Counting before the test puts the first redraw after redrawEvery pings: Arg(1) redraws
        // on each ping, Arg(10) on every tenth.
        if (++n % redrawEvery == 0) {
            pane.Echogram()->Redraw();
            pane.Detail()->Redraw();
        }
    }
    state.counters["pings/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaneLivePings)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_StoredFullRedraw(benchmark::State& state)
{
    CConfiguration config;
    CEchoGram echogram;
    echogram.SetConfiguration(&config);
    echogram.Create(nullptr, QRect(0, 0, 1200, 600));
    echogram.LoadPalette();
    echogram.yReversed = true;
    for (int i = 0; i < state.range(0); ++i) {
        auto c = std::make_unique<CEchoGramColumn>();
        c->AllocSamples(500);
        for (int k = 0; k < 500; ++k)
            c->Samples()[k] = static_cast<std::uint16_t>((k * 131 + i * 7) & 0xFFFF);
        // Columns are 0.1 s apart, so 20 000 of them span just under 2000 s.
        c->time = 1.7e9 + i * 0.1;
        c->range = 30.0;
        echogram.AddColumn(std::move(c));
    }
    echogram.ZoomToExtents();
    for (auto _ : state)
        echogram.Redraw();
}
BENCHMARK(BM_StoredFullRedraw)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment. Qt reads the variable
    // when the QApplication is constructed, so this must come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
