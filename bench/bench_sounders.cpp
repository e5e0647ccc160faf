// Lines per second through each echosounder line decoder: a mix of the device's good lines and
// the malformed ones a noisy link delivers, decoded over and over.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/sounder/AirmarProtocol.h"
#include "framework/sounder/CeehydroProtocol.h"
#include "framework/sounder/MultiFormatDecoders.h"
#include "framework/sounder/SounderDecoders.h"

using namespace bvsounder;

namespace {

// Run times decoders that need only the line, RunProtocols those that also take a protocol number.
// Both go through a fixed list once per iteration and sum the flags of the readings into a value
// that is kept alive, so that no decoding is optimised away. The Airmar and CEE benchmarks write
// their own loops, because they measure other things: an echo block, a whole dialogue, a settings
// list or lines paired with a format. Lists and strings are built before the timed loops, so only
// decoding and the objects it needs are measured.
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
    // 1e400 is beyond the range of a double, so the mix also reaches the overflow case of number
    // parsing.
    Run(state, {"12.34", "  104.5 m", "0", "ABC", "1e400"}, [](const std::string& l) { return DecodeSimradMid(l, 0); });
}
void BM_SimradCompact(benchmark::State& state)
{
    Run(state, {"D00123", "D123.45", "  D00123  ", "D1234", "X00123"},
        [](const std::string& l) { return DecodeSimradCompact(l); });
}
void BM_DesoTagged(benchmark::State& state)
{
    // Covers both depths, one alone, a unit letter right behind the number and stray text at the
    // end.
    Run(state, {"DA 12.34 DB 15.60", "DB 15.60", "DA 40.0f", "DA 1.0 DB 2.0 x", "NO TAGS"},
        [](const std::string& l) { return DecodeDesoTagged(l, false); });
}
void BM_DesoColumns(benchmark::State& state)
{
    // The blanks are part of the data: seven of them in the second line leave the first column
    // empty and keep 15.600 at the same offset, 11, as in the first line.
    Run(state, {"DS1712.340 15.600  0.250", "DS17       15.600 -0.100", "DS1712.340 15.600  x.250", "ABCDE"},
        [](const std::string& l) { return DecodeDesoColumns(l, kDeso17Columns, false); });
}
void BM_OdomSounder(benchmark::State& state)
{
    // The variants change the case of the tag and the character between it and the channel letter,
    // a blank, O or E.
    Run(state, {"xET B 01234 05678", "xETOB 01234 05678", "xet H 01234", "xETEH 01234", "garbage line"},
        [](const std::string& l) { return DecodeOdomSounder(l, 2); });
}
void BM_OdomRecorder(benchmark::State& state)
{
    Run(state, {"xxDT 01234", "xxdt 01234", "xxDT 00000", "DTxE 01234", "nothing"},
        [](const std::string& l) { return DecodeOdomRecorder(l); });
}

// The sounders with several formats: every format's lines in one mix, each decoded with its
// own protocol, so one figure stands for the decoder as a whole.
struct ProtocolLine {
    // Passed to the decoder with its line, so a list can mix formats without a separate run for
    // each.
    long protocol;
    std::string line;
};

template <class Decode>
void RunProtocols(benchmark::State& state, const std::vector<ProtocolLine>& lines, Decode decode)
{
    unsigned flags = 0;
    for (auto _ : state) {
        for (const ProtocolLine& l : lines) {
            // Line first, then protocol: the reverse of the order in the struct.
            const SounderReading r = decode(l.line, l.protocol);
            flags += r.flags;
            benchmark::DoNotOptimize(r.depthHi);
        }
    }
    benchmark::DoNotOptimize(flags);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.SetLabel("items = lines");
}

void BM_SyqwestSounder(benchmark::State& state)
{
    RunProtocols(state,
                 {{0, "xDT L 12.5"}, {0, "xDT H 41.0 FT"}, {0, "xDT X 12.5"}, {1, "xET  01234"}, {2, "xdt  01234"},
                  {3, "DA 12.3 DB 15.6"}, {0, "garbage line"}},
                 [](const std::string& l, long p) { return DecodeSyqwestSounder(l, p); });
}
void BM_ResonSounder(benchmark::State& state)
{
    // The first and third lines differ only in the checksum, of which *16 is the XOR of the
    // sentence. The GGA line is a well-formed sentence without a depth.
    RunProtocols(state,
                 {{1, "$S2DPT,14.2,0.0*16"}, {1, "$SDDPT,14.39,0.00*68"}, {1, "$S2DPT,14.2,0.0*17"},
                  {1, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"}, {2, "DA 12.3 DB 15.6"}},
                 [](const std::string& l, long p) { return DecodeResonSounder(l, p); });
}
void BM_South(benchmark::State& state)
{
    // The last two lines differ only by the leading x, under the same protocol.
    RunProtocols(state,
                 {{0, "$GPSSS,12.34*42"}, {1, "D 1234"}, {2, "DA 40f"}, {3, "xET  01234"}, {4, "xDATA.DEEP,OK,7.85"},
                  {4, "DATA.DEEP,OK,7.85"}},
                 [](const std::string& l, long p) { return DecodeSouth(l, p); });
}
void BM_MarineAltimeter(benchmark::State& state)
{
    // The PADBT lines give 41.0 once with the unit f and a checksum, once with M and none.
    RunProtocols(state, {{1, "012.5m"}, {1, "no digits"}, {2, "$PADBT,41.0,f,12.5*0A"}, {2, "$PADBT,41.0,M,12.5"}},
                 [](const std::string& l, long p) { return DecodeMarineAltimeter(l, p); });
}
void BM_Sounder4100(benchmark::State& state)
{
    Run(state, {"1234,1250", "1234", " 1234, 1250", "depth"}, [](const std::string& l) { return DecodeSounder4100(l); });
}
void BM_Sounder4300(benchmark::State& state)
{
    // The third line has an extra empty field after "a", which moves every later field one place
    // on.
    Run(state,
        {"$PELACSDS,a,10.25,0.75,b,c,2,d*31", "$PELACSDS,a,10.25,0.75,b,c,1,d", "$PELACSDS,a,,10.25,0.75,b,c,2,d",
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"},
        [](const std::string& l) { return DecodeSounder4300(l); });
}
void BM_InnerspaceSounder(benchmark::State& state)
{
    // Next to a full line stand an all-zero depth, a changed last digit, a line one character
    // short and letters among the digits.
    Run(state, {"x12340", "x00000", "x12341", "x1234", "xab0d0"},
        [](const std::string& l) { return DecodeInnerspaceSounder(l, 0); });
}

} // namespace

// Airmar echo lines (depth and 900 amplitudes each, about 2.8 KB) into depth and echo block.
void BM_AirmarEchoLine(benchmark::State& state)
{
    std::string line = "$PAMTR,TS,1234,0,0,0,18";
    // The text above fills fields 0 to 6; this adds 7 to 19, so the amplitudes start at field 20.
    for (int i = 7; i < 20; ++i)
        line += ",0";
    for (int i = 0; i < 900; ++i) {
        // Room for the comma, two hex digits and the terminator. The modulo keeps every value
        // within two digits; a third would be cut off by snprintf.
        char sample[4];
        std::snprintf(sample, sizeof sample, ",%02X", i % 256);
        line += sample;
    }
    // The head is 49 characters and each amplitude three, so the cut at 1500 falls after 483 whole
    // amplitudes and the ",E" of the next: a line broken off inside a value.
    const std::vector<std::string> lines = {line, line.substr(0, 1500), "$SDDPT,14.39,0.00*68"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& l : lines) {
            // A new object for each line, so a block from the line before cannot be counted again.
            airmar::EchoLine echo;
            if (airmar::DecodeEchoLine(l, echo))
                bytes += echo.block.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.SetLabel("items = lines");
}
// The Airmar settings replies as the dialogue reads them (one full dialogue per iteration).
void BM_AirmarDialogue(benchmark::State& state)
{
    // After the first reply the same five options come twice in the same order, first with a
    // manual range and then with an automatic one. The replies are fed in list order, so moving
    // one changes the dialogue that is measured.
    const std::vector<std::string> replies = {
        "$PAMTR,QPS,2*4F", "$PAMTR,OPTION,SOSTW,15000", "$PAMTR,OPTION,RANGE,MANUAL,1", "$PAMTR,OPTION,DBLANK,3",
        "$PAMTR,OPTION,PINGSPS,5,5,4,3", "$PAMTR,OPTION,PULSESPP,5,20,40,60", "$PAMTR,OPTION,SOSTW,15000",
        "$PAMTR,OPTION,RANGE,AUTO", "$PAMTR,OPTION,DBLANK,3", "$PAMTR,OPTION,PINGSPS,5,5,4,3",
        "$PAMTR,OPTION,PULSESPP,6,12,18,24"};
    for (auto _ : state) {
        // A new table and dialogue start every pass from the same state, and their construction is
        // part of the time. The table is declared first and so outlives the dialogue built on it.
        CSettingsTable table;
        airmar::CAirmarDialogue dialogue(table);
        DialogueStep step;
        dialogue.Start(0, step);
        for (const std::string& r : replies)
            dialogue.OnLine(r, 0, step);
        // The steps handed back on the way are not examined; the state reached after the last
        // reply is the value kept.
        benchmark::DoNotOptimize(dialogue.GetState());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * replies.size()));
    state.SetLabel("items = lines");
}
// CEE depth lines in the dual formats (tagged, ODOM ET, DFX) and the stored-settings answer.
void BM_CeeDepthLines(benchmark::State& state)
{
    // The format number comes first in the pair but second in the call to DecodeDepthLine.
    const std::vector<std::pair<long, std::string>> lines = {
        {5, "DA 12.30 DB 20.00"}, {5, "DA 40.3 f"}, {1, "xet B 01234 05678"}, {9, "1 5.5 40.5 0 0 3"},
        {7, "1 12.5 1 2 3 4 7"}, {2, "$SDDBT,32.8,f,10.0,M,5.4,F*0F"}, {9, "GARBAGE"}};
    unsigned flags = 0;
    for (auto _ : state)
        for (const auto& [format, line] : lines)
            flags += cee::DecodeDepthLine(line, format).flags;
    benchmark::DoNotOptimize(flags);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.SetLabel("items = lines");
}
void BM_CeeStoredSettings(benchmark::State& state)
{
    // The two literals join into one line with nothing between them, so the comma that ends the
    // first is needed as a separator.
    const std::string line = "*s070000,i10,v1490000,H1,L1,Ht025,Lt025,Hg000,Lg000,HlN,LlN,Hm00300,Lm01500,Hw200,Lw33,"
                             "Hp01,Lp01,Ho00000,Lo00000,Hq00000,Lq00000,Hca,Lca";
    std::size_t items = 0;
    // The parsed list is built and freed in every iteration, so both belong to the time; adding up
    // its size keeps the parsing from being dropped.
    for (auto _ : state)
        items += cee::ParseStoredSettings(line).size();
    benchmark::DoNotOptimize(items);
    // One line is parsed per iteration, so the iterations are already the number of lines.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("items = lines");
}

// The library runs the benchmarks in the order they are registered here, unless a filter on the
// command line selects some of them.
BENCHMARK(BM_AirmarEchoLine);
BENCHMARK(BM_AirmarDialogue);
BENCHMARK(BM_CeeDepthLines);
BENCHMARK(BM_CeeStoredSettings);
BENCHMARK(BM_SimradDual);
BENCHMARK(BM_SimradMid);
BENCHMARK(BM_SimradCompact);
BENCHMARK(BM_DesoTagged);
BENCHMARK(BM_DesoColumns);
BENCHMARK(BM_OdomSounder);
BENCHMARK(BM_OdomRecorder);
BENCHMARK(BM_SyqwestSounder);
BENCHMARK(BM_ResonSounder);
BENCHMARK(BM_South);
BENCHMARK(BM_MarineAltimeter);
BENCHMARK(BM_Sounder4100);
BENCHMARK(BM_Sounder4300);
BENCHMARK(BM_InnerspaceSounder);
BENCHMARK_MAIN();
