// Lines per second through each line sensor decoder: a mix of the device's good lines and the
// malformed ones a noisy link delivers, decoded over and over.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/linesensor/LineSensorDecoders.h"

using namespace bvlinesensor;

namespace {

// RunLines decodes a short fixed list of lines over and over with the callable it is given. Each
// benchmark supplies the list and a lambda that binds whatever else its decoder needs: field
// layouts, names, a state or plain arguments. As the lists mix well-formed lines with short,
// foreign or non-numeric ones, the result is an average over both kinds, and changing a list
// changes the figure.
template <class Decode>
void RunLines(benchmark::State& state, const std::vector<std::string>& lines, Decode decode)
{
    std::size_t records = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            // The reading is made and destroyed for every line, so the cost of its records is
            // timed as well.
            const Reading r = decode(line);
            records += r.records.size();
            benchmark::DoNotOptimize(r.records.data());
        }
    }
    benchmark::DoNotOptimize(records);
    // Four lines over 1000 iterations count as 4000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.SetLabel("items = lines");
}

void BM_MotionFields(benchmark::State& state)
{
    const FieldLayout yaw{"$HPR", 5, 6, 1.0}, pitch{"$HPR", 12, 4, 1.0}, roll{"$HPR", 17, 5, -1.0};
    RunLines(state, {"$HPR,123.45,0.50,-1.25", "$HPR,123.45", "$XYZ,123.45,0.50,-1.25", "$HPR,abcdef,0.50,-1.25"},
             [&](const std::string& l) { return DecodeMotionFields(l, yaw, pitch, roll); });
}
void BM_VelocityField(benchmark::State& state)
{
    const FieldLayout field{"SV=", 3, 7, 1.0};
    // The second line has the full length but no number in the field; the last ends where the
    // field would start.
    RunLines(state, {"SV=1487.32", "SV=  n/a  ", "XX=1487.32", "SV="},
             [&](const std::string& l) { return DecodeVelocityField(l, field); });
}
void BM_TransducerValues(benchmark::State& state)
{
    const TransducerNames names;
    // The second line has no checksum. The fourth states 00, while its characters give 42 in
    // hexadecimal.
    RunLines(state,
             {"$IIXDR,D,12.5,M,XDHI,D,40.1,M,XDLO*4F", "$YXXDR,A,1.5,D,PTCH,A,-0.7,D,ROLL", "$APXDR,A,0.135,D,PTCH*7C",
              "$IIXDR,D,12.5,M,XDHI*00", "no sentence here"},
             [&](const std::string& l) { return DecodeTransducerValues(l, names); });
}
void BM_TotalStationGga(benchmark::State& state)
{
    // The second line differs from the first only in the unit after 12.5, and the third stops
    // before that height.
    RunLines(state,
             {"$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,M,0,M,,",
              "$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0,12.5,F,0,M,,", "$GPGGA,120000.00,812.345,N,456.789,E,1,08,1.0",
              "$GPRMC,120000.00,A"},
             [](const std::string& l) { return DecodeTotalStation(l, 1, 5); });
}
void BM_TotalStationCsv(benchmark::State& state)
{
    // The same decoder as for GGA, with 0 instead of 1 as its second argument.
    RunLines(state, {"PT1,STN,812.1,456.7,4.2", "PT2,STN,812.2,456.8,4.3", "PT1,STN,812.1,456.7", "PT1,STN,x,y,z"},
             [](const std::string& l) { return DecodeTotalStation(l, 0, 5); });
}
void BM_Tracker(benchmark::State& state)
{
    // One state serves all lines and rounds, so what a line leaves in it is there for the next,
    // and the order of the lines matters.
    TrackerState tracker;
    RunLines(state, {"37=812.100", "38=456.700", "39=4.200", "40=1", "39=x"},
             [&](const std::string& l) { return DecodeTracker(l, tracker, 5); });
}
void BM_TideTelemetry(benchmark::State& state)
{
    RunLines(state, {"A 1.234", "B 2.345", "C-0.125", "A1.23456789", "c 1.0"},
             [](const std::string& l) { return DecodeTideTelemetry(l, 0x05); });
}
void BM_OhmexTide(benchmark::State& state)
{
    RunLines(state, {"12.1 7.0 0.854", "12.1 7.0", "x 7.0 0.854", "12.1\t7.0   -0.1 9"},
             [](const std::string& l) { return DecodeOhmexTide(l); });
}
void BM_SvProfiler(benchmark::State& state)
{
    // 1e400 is beyond the range of a double, whose largest value is about 1.8e308.
    RunLines(state, {"1487.32", "  1501.1 m/s", "SVP ready", "1e400"}, [](const std::string& l) { return DecodeSvProfiler(l); });
}
void BM_SbgMotion(benchmark::State& state)
{
    // The third line's counter, 123456789012, does not fit in 32 bits.
    RunLines(state,
             {"$SbgMotion,1234,1.25,-0.75,0.1,0.2,0.3", "$SbgMotion,1,1.2,-0.7,0.1,0.2", "$SbgMotion,123456789012,1.25,-0.75,0.1",
              "$GPGGA,120000.00,812.345,N,456.789"},
             [](const std::string& l) { return DecodeSbgMotion(l); });
}
void BM_Tss1(benchmark::State& state)
{
    // The second line has two leading spaces; the third is one character short of the first's 25.
    RunLines(state, {":00FFE7 -0012F+0150 -0205", "  :00FFE7 -0012F+0150 -0205", ":00FFE7 -0012F+0150 -020", "garbage"},
             [](const std::string& l) { return DecodeTss1(l); });
}

} // namespace

BENCHMARK(BM_MotionFields);
BENCHMARK(BM_VelocityField);
BENCHMARK(BM_TransducerValues);
BENCHMARK(BM_TotalStationGga);
BENCHMARK(BM_TotalStationCsv);
BENCHMARK(BM_Tracker);
BENCHMARK(BM_TideTelemetry);
BENCHMARK(BM_OhmexTide);
BENCHMARK(BM_SvProfiler);
BENCHMARK(BM_SbgMotion);
BENCHMARK(BM_Tss1);
BENCHMARK_MAIN();
