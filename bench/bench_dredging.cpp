// Lines per second through each dredging and machine-guidance decoder: the device's good lines
// mixed with the malformed ones a noisy link delivers, decoded over and over.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/linesensor/DredgeDecoders.h"

using namespace bvlinesensor;

namespace {

template <class Decode>
void RunDredgeLines(benchmark::State& state, const std::vector<std::string>& lines, Decode decode)
{
    std::size_t records = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            const Reading r = decode(line);
            records += r.records.size();
            benchmark::DoNotOptimize(r.records.data());
        }
    }
    benchmark::DoNotOptimize(records);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.SetLabel("items = lines");
}

void BM_DredgeSentence(benchmark::State& state)
{
    DredgeFields fields;
    fields.header = "$DRG";
    fields.angle1 = 2;
    fields.angle2 = 3;
    fields.draft = 4;
    RunDredgeLines(state, {"$DRG,12.5,-3.25,7", "$DRG,,,8.5", "X$DRG,1,2,3", "$DRG,a,b"},
                   [&](const std::string& l) { return DecodeDredgeSentence(l, fields); });
}
void BM_Inclinometer(benchmark::State& state)
{
    const FieldLayout field{"INC", 6, 7, 1.0};
    RunDredgeLines(state, {"INC1: +12.345 deg", "INC1", "XYZ1: +12.345 deg", "INC1: ------- deg"},
                   [&](const std::string& l) { return DecodeInclinometer(l, field, 2); });
}
void BM_ExcavatorNode(benchmark::State& state)
{
    const ExcavatorNodes nodes{1, 2, 3, 4, 100.0};
    RunDredgeLines(state, {"H1,A1,01,D,-250,125", "H1,A1,05,9000", "H1,A1,02,X,150", "h1,A1,02,X,150", "H1,A1,09,Y,1"},
                   [&](const std::string& l) { return DecodeExcavatorNode(l, nodes); });
}
void BM_CableArm(benchmark::State& state)
{
    RunDredgeLines(state, {"$RAW,1.5,-0.25,33.0,0,0,0,0,0", "$RAW,ERR,-0.25,33.0,0,0,0,0,0", "$RAW2,12.0,-4.5,0,0", "$RAW2,1"},
                   [](const std::string& l) { return DecodeCableArm(l); });
}
void BM_GradeControl(benchmark::State& state)
{
    RunDredgeLines(state,
                   {"$PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,3,12,1.1,12.345,M*00", "$GPHDT,123.4,T",
                    "ANG,x,y,1.5,-2.5,10,z,20,30,q", "$GPGGA,120000.00,5230.1,N,00412.3,E,4,12,0.8,1.2,M,45.0,M,,"},
                   [](const std::string& l) { return DecodeGradeControl(l); });
}
void BM_Ballastro(benchmark::State& state)
{
    RunDredgeLines(state, {"#Ba,1.0,T,2.0,F,3.0,t,0,0,4.0,T,5.0,T", "#Ba,1.0,T,2.0,F,3.0,t,0,0,4.0,T,5.0", "#Xx,1"},
                   [](const std::string& l) { return DecodeBallastro(l); });
}
void BM_DredgeMonitor(benchmark::State& state)
{
    RunDredgeLines(state, {"PITCHL,4.25", "DRAFT,7.5*00", "ROLLV,abc", "PITCHV,-1.25"},
                   [](const std::string& l) { return DecodeDredgeMonitor(l); });
}

} // namespace

BENCHMARK(BM_DredgeSentence);
BENCHMARK(BM_Inclinometer);
BENCHMARK(BM_ExcavatorNode);
BENCHMARK(BM_CableArm);
BENCHMARK(BM_GradeControl);
BENCHMARK(BM_Ballastro);
BENCHMARK(BM_DredgeMonitor);

BENCHMARK_MAIN();
