// Sentences per second of the NMEA 0183 output's builder (a full pass of eleven sentences from
// one live state) and lines per second of the ASCII output's formatter (a typical format with
// eight placeholders and markers).
#include <benchmark/benchmark.h>

#include <QString>
#include <ctime>
#include <string>
#include <vector>

#include "AsciiOutput/AsciiFormatter.h"
#include "SentenceOutput/NMEAEncoder.h"
#include "acquisition/GlobalData.h"

namespace {

// Supplies one plausible vessel state, returned by value, so each benchmark changes a copy of its
// own. One benchmark encodes that state into NMEA sentences, the other formats it as a text line.
// Both alter the state a little before each pass, so the work isn't repeated on identical input.
CGlobalData BenchState()
{
    CGlobalData s;
    s.depthHi = 12.34;
    s.depthLo = 12.5;
    s.latitude = 52.123456789;
    s.longitude = -4.987654321;
    s.easting = 512345.678;
    s.northing = 5776543.21;
    s.fixQuality = 4;
    s.fresh[FRESH_POSITION] = 1;
    s.satellites = 14;
    s.hdop = 0.7;
    s.ellipsoidHeight = 45.678;
    s.correctionAge = 2;
    s.stationId = 17;
    s.magneticHeading = 121.0;
    s.trueHeading = 123.4;
    s.heading = 123.4;
    s.speed = 12.0;
    s.crossTrack = -12.5;
    return s;
}

void BM_NmeaPass(benchmark::State& state)
{
    CNMEAEncoder encoder;
    std::vector<std::string> out;
    CGlobalData s = BenchState();
    double t = 1797319805.25;
    std::size_t bytes = 0;
    for (auto _ : state) {
        s.latitude += 1e-7;
        // Moves the fraction as well as the second: .25, then .76, then .27 of a later second.
        t += 0.51;
        encoder.Encode(&s, out, t);
        for (const std::string& sentence : out)
            bytes += sentence.size();
        benchmark::DoNotOptimize(out.data());
    }
    // Takes the sentence count of the last pass for all of them, which holds as long as each pass
    // leaves the same number in the list.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel("items = sentences");
}
BENCHMARK(BM_NmeaPass);

void BM_AsciiLine(benchmark::State& state)
{
    // The tab and line-end marks are spelled out as text, so finding and replacing them is part of
    // the formatter's measured work.
    const QString format = QStringLiteral("<%DAY%>/<%MONTH%>/<%YEAR%> <%HOUR%>:<%MINUTE%>:<%SECOND%><TAB><%EASTING%>"
                                          "<TAB><%NORTHING%><TAB><%DEPTH%><TAB><%HEAVE%><CR><LF>");
    CGlobalData s = BenchState();
    const std::time_t now = 1797319805;
    std::tm local{};
    // Broken down once before the loop, so the time zone conversion isn't measured.
    localtime_r(&now, &local);
    for (auto _ : state) {
        s.easting += 0.001;
        const QString line = FormatAsciiLine(format, s, 9001, 9003, local);
        benchmark::DoNotOptimize(line.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = lines");
}
BENCHMARK(BM_AsciiLine);

} // namespace

BENCHMARK_MAIN();
