// Bottom picking: the search of 100,000 pings of 2,000 samples held in memory, and a whole run on
// a raw data file whose BIN file holds 10,000 such pings (reading, picking, sorting, filtering).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <vector>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "echogram/BottomDetection.h"
#include "echogram/EchoGramColumn.h"

namespace {

constexpr int kSamples = 2000;

// Noise of a few hundred counts, the bottom rise somewhere between 20 % and 80 % of the range.
void FillPing(std::uint16_t* s, int ping)
{
    // The rise falls on samples 400 to 1599: ping 0 gives 400, ping 1 gives 400 + 7919 % 1200 =
    // 1119. Neighbouring pings thus differ widely in depth.
    const int bottom = kSamples / 5 + (ping * 7919) % (3 * kSamples / 5);
    // Noise stays within 200 to 699. The echo starts at 48000 and loses 10 per sample; even the
    // longest tail, from sample 400 to 1999, ends at 32010, so it never sinks into the noise.
    for (int i = 0; i < kSamples; ++i)
        s[i] = static_cast<std::uint16_t>(i < bottom ? 200 + ((ping * 31 + i * 17) % 500) : 48000 - (i - bottom) * 10);
}

void BM_FindBottom(benchmark::State& state)
{
    constexpr int kPings = 100000;
    constexpr int kPool = 1000; // distinct pings, cycled (4 MB instead of 400 MB)
    std::vector<std::unique_ptr<CEchoGramColumn>> pool;
    for (int p = 0; p < kPool; ++p) {
        auto c = std::make_unique<CEchoGramColumn>();
        // The buffer must be allocated before FillPing writes kSamples values through Samples().
        c->AllocSamples(kSamples);
        c->range = 50.0;
        FillPing(c->Samples(), p);
        pool.push_back(std::move(c));
    }
    CBottomDetectionSettings settings;
    // With 2,000 samples over a range of 50, the rises lie at about 10 to 40, well inside these
    // limits.
    settings.bottomSearchMin = 1.0f;
    settings.bottomSearchMax = 50.0f;
    for (auto _ : state) {
        double sum = 0.0;
        // One iteration is 100,000 searches, each pooled ping being searched 100 times. The sum
        // keeps the results in use.
        for (int p = 0; p < kPings; ++p)
            sum += CBottomDetection::FindBottom(*pool[p % kPool], settings);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPings);
    state.counters["pings/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPings,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindBottom)->Unit(benchmark::kMillisecond);

void BM_RunOnFile(benchmark::State& state)
{
    constexpr int kPings = 10000;
    QTemporaryDir dir;
    // Only the path of the raw file is needed. The BIN file beside it has the same base name, and
    // the detector is given nothing but the CRawDataFile to find it by.
    const QString raw = dir.filePath("LINE.RAW");
    {
        // The inner block closes the file, and so flushes it, before the first timed run reads it.
        QFile bin(dir.filePath("LINE.BIN"));
        if (!bin.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the BIN file");
            return;
        }
        std::vector<std::uint16_t> samples(kSamples);
        QByteArray r(26 + 58 + 2 * kSamples, '\0');
        for (int p = 0; p < kPings; ++p) {
            // The buffer is reused for all pings, so it is cleared before each record is built.
            r.fill('\0');
            char* b = r.data();
            const quint32 length = 58 + 2 * kSamples;
            b[0] = 1;
            std::memcpy(b + 22, &length, 4);
            char* h = b + 26;
            std::memcpy(h, "#HM8,1,M", 8);
            const quint32 tod = 36000000 + p * 100;
            for (int i = 0; i < 4; ++i)
                h[14 + i] = static_cast<char>(tod >> (24 - 8 * i));
            h[37] = 50; // range end 50 m
            h[50] = static_cast<char>(kSamples >> 8);
            h[51] = static_cast<char>(kSamples & 0xFF);
            h[53] = 2;
            FillPing(samples.data(), p);
            for (int i = 0; i < kSamples; ++i) {
                h[58 + 2 * i] = static_cast<char>(samples[i] >> 8);
                h[59 + 2 * i] = static_cast<char>(samples[i] & 0xFF);
            }
            bin.write(r);
        }
    }
    for (auto _ : state) {
        // Each pass gets a new file object and detector, so no results carry over from the pass
        // before. Building them is not timed, but their destruction at the end of the pass is.
        state.PauseTiming();
        CRawDataFile file;
        file.path = raw;
        auto* first = new CRawDataDepth;
        first->time = 1700000000.0;
        first->flags = 2;
        first->depthHi = 10.0;
        file.AddRecord(first);
        CBottomDetection detector;
        state.ResumeTiming();
        benchmark::DoNotOptimize(detector.Run(&file));
    }
    state.counters["pings/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPings,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunOnFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
