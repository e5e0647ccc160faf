// Lines per second through each echosounder line decoder: a mix of the device's good lines and
// the malformed ones a noisy link delivers, decoded over and over.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/sounder/SounderDecoders.h"

using namespace bvsounder;

namespace {

template <class Decode>
void Run(benchmark::State& state, const std::vector<std::string>& lines, Decode decode)
{
    unsigned flags = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            const SounderReading r = decode(line);
            flags += r.flags;
            benchmark::DoNotOptimize(r.depthHi);
        }
    }
    benchmark::DoNotOptimize(flags);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.SetLabel("items = lines");
}

void BM_SimradDual(benchmark::State& state)
{
    Run(state, {"D1,12345678,10.50", "D2,12345678,104.25", "D3,12345678,10.50", "D1,1234,10.5", "GARBAGE"},
        [](const std::string& l) { return DecodeSimradDual(l, 0, 1, 2); });
}
void BM_SimradMid(benchmark::State& state)
{
    Run(state, {"12.34", "  104.5 m", "0", "ABC", "1e400"}, [](const std::string& l) { return DecodeSimradMid(l, 0); });
}
void BM_SimradCompact(benchmark::State& state)
{
    Run(state, {"D00123", "D123.45", "  D00123  ", "D1234", "X00123"},
        [](const std::string& l) { return DecodeSimradCompact(l); });
}
void BM_DesoTagged(benchmark::State& state)
{
    Run(state, {"DA 12.34 DB 15.60", "DB 15.60", "DA 40.0f", "DA 1.0 DB 2.0 x", "NO TAGS"},
        [](const std::string& l) { return DecodeDesoTagged(l, false); });
}
void BM_DesoColumns(benchmark::State& state)
{
    Run(state, {"DS1712.340 15.600  0.250", "DS17       15.600 -0.100", "DS1712.340 15.600  x.250", "ABCDE"},
        [](const std::string& l) { return DecodeDesoColumns(l, kDeso17Columns, false); });
}
void BM_OdomSounder(benchmark::State& state)
{
    Run(state, {"xET B 01234 05678", "xETOB 01234 05678", "xet H 01234", "xETEH 01234", "garbage line"},
        [](const std::string& l) { return DecodeOdomSounder(l, 2); });
}
void BM_OdomRecorder(benchmark::State& state)
{
    Run(state, {"xxDT 01234", "xxdt 01234", "xxDT 00000", "DTxE 01234", "nothing"},
        [](const std::string& l) { return DecodeOdomRecorder(l); });
}

} // namespace

BENCHMARK(BM_SimradDual);
BENCHMARK(BM_SimradMid);
BENCHMARK(BM_SimradCompact);
BENCHMARK(BM_DesoTagged);
BENCHMARK(BM_DesoColumns);
BENCHMARK(BM_OdomSounder);
BENCHMARK(BM_OdomRecorder);
BENCHMARK_MAIN();
