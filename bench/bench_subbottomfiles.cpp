// Throughput of the XTF and SEG-Y readers on the public sample files, beside segyio reading the
// same SEG-Y file in this run (timed inside its own interpreter, start-up excluded) and cp.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchPeers.h"
#include "acquisition/RawDataFile.h"
#include "formats/FileSegy.h"
#include "formats/FileXtf.h"

namespace {

QString SubBottomSample(const char* relative)
{
    // The macro has to expand to a string literal, as the slash is joined to it at compile time.
    return QStringLiteral(BV_SHARED_TESTDATA_DIR "/") + QString::fromLatin1(relative);
}

void XtfSideScanRead(benchmark::State& state)
{
    const QString path = SubBottomSample("xtf/scotsman-iver2.xtf");
    std::size_t pings = 0;
    for (auto _ : state) {
        CFileXtf xtf;
        // Adds 1 for a ping with port samples and 0 for one without. The total runs on over the
        // iterations, which is why the counter below divides it: 3 iterations of 500 such pings
        // give 1500 / 3 = 500.
        if (xtf.ImportSideScan(path, [&](CXtfSideScanPing&& ping) { pings += ping.port.samples.size() > 0; }) != 0) {
            state.SkipWithError("XTF read failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * QFileInfo(path).size());
    state.counters["pings"] = static_cast<double>(pings) / static_cast<double>(state.iterations());
}

void SegyImport(benchmark::State& state)
{
    const QString path = SubBottomSample("segy/f3.sgy");
    QTemporaryDir dir;
    for (auto _ : state) {
        // A new record file and reader for each iteration, so that no state of one import is
        // carried into the next. Both constructions are inside the timing.
        CRawDataFile file;
        file.path = dir.filePath(QStringLiteral("RAW00001.RAW"));
        CFileSeg reader;
        reader.gridSystem = true;
        if (reader.Import(path, &file) != 0) {
            state.SkipWithError("SEG-Y import failed");
            return;
        }
        benchmark::DoNotOptimize(file.GetRecordCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * QFileInfo(path).size());
}

// segyio reads every trace and header of the file 'rounds' times; the time per round is the
// iteration time.
void SegyioRead(benchmark::State& state)
{
    const QString path = SubBottomSample("segy/f3.sgy");
    // Averaging over 50 rounds within one interpreter evens out short reads. Each round opens the
    // file again, so opening it is part of the figure.
    const int rounds = 50;
    // With -c, Python puts "-c" in sys.argv[0], so the path is argument 1 and the round count
    // argument 2. The clock starts after the imports. The only output is the seconds per round,
    // which the caller parses as a number: 50 rounds in 2 s print 0.04, reported as 40 ms.
    static const char kScript[] = R"(
import sys, time, segyio
n = int(sys.argv[2])
t = time.perf_counter()
for _ in range(n):
    with segyio.open(sys.argv[1], ignore_geometry=True) as f:
        for i in range(f.tracecount):
            f.header[i]; f.trace[i]
print((time.perf_counter() - t) / n)
)";
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(kScript), path, QString::number(rounds)});
        // Also false when the interpreter could not be started; a failed segyio import shows up as
        // a non-zero exit code instead.
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("python3-segyio is not available");
            return;
        }
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
    // The iteration time is that of one round, so one file size per iteration is the matching byte
    // count, not fifty.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * QFileInfo(path).size());
}

void XtfCopyWithCp(benchmark::State& state)
{
    benchpeers::CopyWithCp(state, SubBottomSample("xtf/scotsman-iver2.xtf"));
}

} // namespace

BENCHMARK(XtfSideScanRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XtfCopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SegyImport)->Unit(benchmark::kMillisecond)->UseRealTime();
// Manual time takes the value given to SetIterationTime, leaving out process start and imports.
// The count is fixed because the library would otherwise choose it from that time, which is about
// a fiftieth of what an iteration really takes.
BENCHMARK(SegyioRead)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
