// Lines per second through each multi-record sounder line format: a mix of the device's good
// lines and the malformed ones a noisy link delivers, decoded over and over. The dual-frequency
// sounder also builds the echo block of its 200-sample traces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/sounder/SounderLines.h"

using namespace bvsounder;

namespace {

// Each benchmark hands RunLines a fixed list of lines and a lambda that fixes the extra arguments
// of one decoder. RunLines decodes the whole list once per timed iteration and sums record counts
// and flags into one value that DoNotOptimize keeps alive, so the decoding cannot be dropped as
// unused. Rejected lines count as items like good ones, so changing a list changes what its figure
// means.
template <class Decode>
void RunLines(benchmark::State& state, const std::vector<std::string>& lines, Decode decode)
{
    unsigned flags = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            const LineRecords r = decode(line);
            flags += r.depthCount + r.bottomFlags;
            // Read whatever depthCount says, so element 0 has to exist even when a line gave no
            // depth.
            benchmark::DoNotOptimize(r.depths[0].hi);
        }
    }
    benchmark::DoNotOptimize(flags);
    // With six lines in the list, 1,000 iterations report 6,000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.SetLabel("items = lines");
}

// Cycles through the sixteen hex digits: Trace(200) holds twelve full cycles and then "01234567".
std::string Trace(std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += "0123456789abcdef"[i % 16];
    return out;
}

void BM_UnabaraDualfreq(benchmark::State& state)
{
    const std::string trace = Trace(200);
    RunLines(state,
             {"UPC,M,b,12.50,1,2,3,4,25.00,5,6,7,8,T:" + trace, "UPC,F,x,41.0,1,2,3,4,82.0,5,6,7,8,:" + trace,
              "DA 12.34 DB 15.60", "xET B 01234 05678", "UPC,M,b,12.5", "garbage"},
             [](const std::string& l) {
                 const LineRecords r = DecodeUnabaraDualfreq(l);
                 // The block is built inside the timed loop, only for lines that decoded to an
                 // echo.
                 if (r.echoCount > 0)
                     benchmark::DoNotOptimize(UnabaraEchoBlock(l, r).size());
                 return r;
             });
}
void BM_UnabaraLogger(benchmark::State& state)
{
    RunLines(state, {"UA 1,12.34,0,0,M,5,7", "UB 1,,25.5,0,0,F,5,7", "UB,12.5,0,0,M,5,7", "garbage"},
             [](const std::string& l) { return DecodeUnabaraLogger(l); });
}
// Counted from 0, offsets 4 and 11 with length 6 cover "001234" and "002345" in the first line;
// "D2  001234" ends before the second column starts.
void BM_SounderAscii(benchmark::State& state)
{
    AsciiColumn lo;
    lo.enabled = true;
    lo.offset = 4;
    lo.length = 6;
    lo.scale = 0.01;
    // Copies enabled, length and scale as they stand here, so a later change to lo would not reach
    // hi.
    AsciiColumn hi = lo;
    hi.header = "D1";
    hi.offset = 11;
    RunLines(state, {"D1  001234 002345 more", "D2  001234", "D1  00ab34 xxxxxx", "short"},
             [&](const std::string& l) { return DecodeSounderAscii(l, lo, hi); });
}
void BM_OceanscienceBoat(benchmark::State& state)
{
    RunLines(state,
             {"$SDDBT,7.7,f,2.3,M,1.3,F*05", "$GPGGA,120000.00,5230.0000,N,01320.0000,E,1,08,1.0,10.0,M,40.0,M,,",
              "$INDPT,2.3,0.0", "17 3.25 0 0 0 0 99"},
             [](const std::string& l) { return DecodeOceanscienceBoat(l, 8); });
}
void BM_OhmexPortable(benchmark::State& state)
{
    RunLines(state, {"1 4.25 0 87", "1 3.0 4.0 0 0 3", "1 4.25", "garbage line"},
             [](const std::string& l) { return DecodeOhmexPortable(l, 8, 50); });
}
void BM_OhmexCompact(benchmark::State& state)
{
    // The first two lines differ only in the checksum: *05 is the XOR of the sentence, *06 is not.
    RunLines(state, {"$SDDBT,7.7,f,2.3,M,1.3,F*05", "$SDDBT,7.7,f,2.3,M,1.3,F*06", "$SDDBT,x,f,2.3", "M 2.75"},
             [](const std::string& l) { return DecodeOhmexCompact(l, 7); });
}
void BM_SightReceiver(benchmark::State& state)
{
    // The first sentence carries two depths, the second has noise before the $ and breaks off
    // before its checksum.
    RunLines(state,
             {"$SDXDR,D,12.40,M,XDHI,D,48.10,M,XDLO*51", "noise$SDXDR,D,12.40,M,XDHI",
              "$GPGGA,120000.00,5230.0000,N,01320.0000,E,1,08,1.0,10.0,M,40.0,M,,", "$SDXDR,D,1*00"},
             [](const std::string& l) { return DecodeSightReceiver(l); });
}
void BM_ValeportAltimeter(benchmark::State& state)
{
    RunLines(state, {"$PRVAT,2.5,M,10.0,M", "$PRVAT,0.50,M,1000.0,dBar", "$PRVAT,2.5,M,10.0,Feet", "$PRVAT,x"},
             [](const std::string& l) { return DecodeValeportAltimeter(l, 45.0); });
}

} // namespace

BENCHMARK(BM_UnabaraDualfreq);
BENCHMARK(BM_UnabaraLogger);
BENCHMARK(BM_SounderAscii);
BENCHMARK(BM_OceanscienceBoat);
BENCHMARK(BM_OhmexPortable);
BENCHMARK(BM_OhmexCompact);
BENCHMARK(BM_SightReceiver);
BENCHMARK(BM_ValeportAltimeter);
BENCHMARK_MAIN();
