// Reading the echo records of a BIN file of about 130 MB into echogram columns, beside copying the
// same file with cp and counting its lines with wc -l.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "BenchPeers.h"
#include "acquisition/RawDataFile.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"

namespace {

// With 84 bytes of headers and 6,400 bytes of samples a record is 6,484 bytes, so 20,000 pings
// make 129,680,000 bytes.
constexpr int kPings = 20000;
constexpr int kSamples = 3200;

// One record: the 26-byte prefix of the logger, the 58-byte echo header, 2-byte samples.
QByteArray Record(int ping)
{
    // Zero-filled, so the header fields not set below read as zero.
    QByteArray r(26 + 58 + 2 * kSamples, '\0');
    char* p = r.data();
    const double time = 1700000000.0 + ping * 0.1;
    // Counts the echo header and the samples but not the 26-byte prefix: 6,458 here.
    const quint32 length = 58 + 2 * kSamples;
    p[0] = 1;
    std::memcpy(p + 6, &time, 8);
    std::memcpy(p + 14, &time, 8);
    std::memcpy(p + 22, &length, 4);
    char* h = p + 26;
    std::memcpy(h, "#HM8,1,M", 8);
    h[36] = 0;
    h[37] = 30;   // range end 30 m
    // The sample count is stored high byte first, 3200 as 12 and 128, unlike the prefix fields,
    // which are copied in the machine's own byte order.
    h[50] = static_cast<char>(kSamples >> 8);
    h[51] = static_cast<char>(kSamples & 0xFF);
    h[53] = 2;    // two bytes per sample
    for (int i = 0; i < kSamples; ++i) {
        // The mask wraps the value at 65536, which later pings exceed.
        const int v = (ping * 13 + i * 7) & 0xFFFF;
        h[58 + 2 * i] = static_cast<char>(v >> 8);
        h[58 + 2 * i + 1] = static_cast<char>(v);
    }
    return r;
}

struct BinFile {
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
    BinFile()
    {
        path = dir.path() + QStringLiteral("/RAW00001.bin");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < kPings; ++i)
            f.write(Record(i));
        size = f.size();
    }
};

// Written once on first use, so the three benchmarks read the very same file.
BinFile& Data()
{
    static BinFile file;
    return file;
}

void BM_ReadBinFile(benchmark::State& state)
{
    BinFile& d = Data();
    CRawDataFile raw;
    for (auto _ : state) {
        std::FILE* stream = std::fopen(QFile::encodeName(d.path).constData(), "rb");
        std::uint64_t sum = 0;
        // The callback owns each column and frees it on return, so memory does not grow with the
        // file. Adding up the last sample of each makes use of the decoded data.
        const int n = ReadBinColumns(stream, d.path, &raw, 1, 9001, [&sum](std::unique_ptr<CEchoGramColumn> c) {
            sum += c->Samples()[c->count - 1];
        });
        std::fclose(stream);
        benchmark::DoNotOptimize(sum);
        // A run that stops early would look fast, so the count has to match the pings written.
        if (n != kPings)
            state.SkipWithError("pings missing");
    }
    state.SetBytesProcessed(state.iterations() * d.size);
    state.counters["fileMB"] = static_cast<double>(d.size) / 1e6;
}
BENCHMARK(BM_ReadBinFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CopyWithCp(benchmark::State& state)
{
    benchpeers::CopyWithCp(state, Data().path);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CountLinesWithWc(benchmark::State& state)
{
    // The file is binary, so the line count means nothing; wc still has to read every byte to look
    // for newlines.
    benchpeers::CountWithWc(state, Data().path);
}
BENCHMARK(BM_CountLinesWithWc)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
