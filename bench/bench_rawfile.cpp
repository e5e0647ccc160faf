// Saving and loading a RAW file of one million records, beside copying the same file with cp and
// counting its lines with wc -l; the load of three million records also reports its peak memory
// against the file's size.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <malloc.h>
#include <map>
#include <memory>

#include "BenchPeers.h"

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFileHost.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTrace.h"

namespace {

// Generates synthetic records, writes them once to a temporary folder and times the file code on
// that source, next to outside commands run on the same bytes. Data() hands each benchmark the
// source for a record count and builds it on first use, ahead of the timed loop. Building it also
// registers the host object, so a benchmark calls Data() before its own Save or Load. Copies are
// saved under other names in the same folder, which leaves the source unchanged for the benchmarks
// that follow.
constexpr int kRecords = 1000000;

// Answers with constants, so host calls add next to nothing to the timings. The two getters report
// success but leave their output arguments untouched: the caller keeps whatever values it passed
// in.
class BenchHost : public IRawDataFileHost {
public:
    bool GetSettings(CCalibrationSettings&, CRtkSettings&) const override { return true; }
    bool GetMapCoordSys(CRawDataFileCoordSys&) const override { return true; }
    double MetresToVerticalUnits(double metres) const override { return metres; }
    std::vector<CRawDataFileDevice> GetRunningDevices() const override { return {}; }
};

// A survey-like mix of depths, positions, headings, motion samples and received lines.
void Fill(CRawDataFile& file, int records = kRecords)
{
    double t = 1700000000.0;
    for (int i = 0; i < records; ++i) {
        // Times rise by 0.02 s a record, starting at 1700000000.02, so a million records span
        // 20,000 seconds.
        t += 0.02;
        CRawData* r = nullptr;
        switch (i % 5) {
        case 0: {
            auto* d = new CRawDataDepth;
            d->flags = 3;
            d->depthLo = 12.345 + (i % 100) * 0.01;
            d->depthHi = 12.123 + (i % 77) * 0.01;
            r = d;
            break;
        }
        case 1: {
            auto* p = new CRawDataPosition;
            p->flags = 7;
            p->easting = 612345.678 + i * 0.01;
            p->northing = 5934567.891 + i * 0.005;
            p->ellipsoidHeight = 45.12;
            p->mslHeight = 2.5;
            p->latitude = 53.551234567;
            p->longitude = 9.993456789;
            p->utcTime = 123456.7;
            r = p;
            break;
        }
        case 2: {
            auto* h = new CRawDataHeading;
            h->flags = 1;
            // i % 3600 is at most 3597 in this case, so the heading stays between 0.2 and 359.7
            // degrees.
            h->trueHeading = (i % 3600) * 0.1;
            r = h;
            break;
        }
        case 3: {
            auto* m = new CRawDataMotion;
            m->flags = 7;
            m->heave = 0.12;
            m->pitch = -1.5;
            m->roll = 2.25;
            r = m;
            break;
        }
        default: {
            auto* tr = new CRawDataTrace;
            tr->SetText("$GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,1.0,0117*5D");
            r = tr;
            break;
        }
        }
        // Runs 1 to 4 while the record kind repeats every 5, so each kind meets each word and the
        // pairing repeats after 20 records.
        r->word = 1 + (i % 4);
        r->time = t;
        r->latency = 0.05;
        file.AddRecord(r);
    }
}

struct Shared {
    QTemporaryDir dir;
    QString source;
    std::uint64_t size = 0;
    int records = 0;
    BenchHost host;
    explicit Shared(int count) : records(count)
    {
        // The host is a member of this object, so the object must outlive every later save and
        // load. Data() ensures that by keeping it in a static map; building a second one makes its
        // host the registered one.
        SetRawDataFileHost(&host);
        source = dir.path() + QStringLiteral("/RAW00001");
        CRawDataFile file;
        Fill(file, count);
        file.Save(&source);
        size = QFileInfo(source).size();
    }
};

// The RAW file of that many records, written once per run.
Shared& Data(int records = kRecords)
{
    // One entry per record count, each with its own temporary folder, so the sources of one and
    // three million records can share a file name. A first lookup inserts an empty pointer, which
    // the test below fills.
    static std::map<int, std::unique_ptr<Shared>> files;
    auto& f = files[records];
    if (!f)
        f = std::make_unique<Shared>(records);
    return *f;
}

// Peak resident memory since the last reset, in bytes (0 when the kernel does not tell).
std::uint64_t PeakRss()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

std::uint64_t CurrentRss()
{
    // Reads the same file as PeakRss but takes the present resident size, which serves as the base
    // that the peak is measured from.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

void ResetPeakRss()
{
    // Writing 5 makes Linux set the peak back to the present resident size. The write is buffered
    // and goes out when the QFile closes at the end of the function. If the file cannot be opened,
    // the peak still counts from earlier work.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_SaveRawFile(benchmark::State& state)
{
    Shared& d = Data();
    CRawDataFile file;
    Fill(file);
    const QString target = d.dir.path() + QStringLiteral("/RAW00002");
    for (auto _ : state) {
        if (file.Save(&target) != 0)
            state.SkipWithError("save failed");
    }
    // Uses the size of the source file, which was saved from the same Fill with the same record
    // count.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.size));
    state.counters["records"] = kRecords;
    state.counters["fileMB"] = static_cast<double>(d.size) / 1e6;
}
BENCHMARK(BM_SaveRawFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadRawFile(benchmark::State& state)
{
    Shared& d = Data(static_cast<int>(state.range(0)));
    double peakOverBase = 0.0, heldByRecords = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);   // give freed pages back so that resident memory shows what the load takes
        // The base is read after trimming and before the load, so that memory already in use is
        // subtracted from both figures below.
        const std::uint64_t base = CurrentRss();
        ResetPeakRss();
        state.ResumeTiming();
        CRawDataFile file;
        // The loaded count must be two above what Fill added, for example 1,000,002 for a million
        // records.
        if (file.Load(&d.source) != 0 || file.GetRecordCount() != static_cast<std::uint32_t>(d.records + 2))
            state.SkipWithError("load failed");
        state.PauseTiming();
        // What the loaded records hold against the highest point during the load.
        heldByRecords = static_cast<double>(CurrentRss() - base) / 1e6;
        // Each pass overwrites both figures, so the counters show the last one.
        peakOverBase = static_cast<double>(PeakRss() - base) / 1e6;
        // Done while the timer is paused, because the file object is destroyed only after timing
        // resumes.
        file.ClearRecords(false);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.size));
    state.counters["recordsMB"] = heldByRecords;
    state.counters["peakMB"] = peakOverBase;
    state.counters["fileMB"] = static_cast<double>(d.size) / 1e6;
    // The highest resident memory the load took, as a multiple of the file's size on disk.
    state.counters["peakOverFile"] = peakOverBase * 1e6 / static_cast<double>(d.size);
}
BENCHMARK(BM_LoadRawFile)->Arg(kRecords)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// A single pass on a separate, larger source, to show whether the peak grows in step with the
// file.
BENCHMARK(BM_LoadRawFile)->Arg(3 * kRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Load and save again: the bytes of the file must come back unchanged.
void BM_LoadSaveRoundTrip(benchmark::State& state)
{
    Shared& d = Data();
    const QString target = d.dir.path() + QStringLiteral("/RAW00003");
    for (auto _ : state) {
        CRawDataFile file;
        if (file.Load(&d.source) != 0 || file.Save(&target) != 0)
            state.SkipWithError("load or save failed");
    }
    // Compares only the copy from the last pass, outside the timed loop, by reading both files
    // whole.
    QFile a(d.source), b(target);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        state.SkipWithError("the saved file differs from the loaded one");
    // Twice the size, because each pass reads the file once and writes it once.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.size) * 2);
}
BENCHMARK(BM_LoadSaveRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_CopyWithCp(benchmark::State& state)
{
    benchpeers::CopyWithCp(state, Data().source);
}
// Real time, as for the load and save above, so that the figures can be set side by side.
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CountLinesWithWc(benchmark::State& state)
{
    benchpeers::CountWithWc(state, Data().source);
}
BENCHMARK(BM_CountLinesWithWc)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
