// A TAB-separated text of two million rows (Longitude, Latitude, Depth, Speed, Course under a names
// line, as a spreadsheet writes a receiver's track: every tenth row without its depth, every
// seventh leaving off its empty course) read by Import ASCII Data (soundings) and by the raw-data
// ASCII import, with "Auto" beside TAB chosen: time and the peak resident memory over what the
// process held before the read. "Auto" decides on every data line of the file how its TABs split
// it; the second file holds its first empty cell only in its last tenth, so the decision reads far
// before it is sure. The files are written in the set-up, outside the timing.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <malloc.h>

#include "exchange/AsciiImport.h"
#include "formats/FileAsciiImport.h"
#include "geodesy/Cfg.h"

namespace {

constexpr int kRows = 2000000;

struct STsvFiles {
    QTemporaryDir folder;
    QString early, late;   // empty cells from the start; only in the last tenth
    double megabytes = 0.0;

    static QString Write(const QString& path, int firstEmpty)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        QByteArray text = "Longitude\tLatitude\tDepth\tSpeed\tCourse\n";
        text.reserve(1 << 22);
        for (int i = 0; i < kRows; ++i) {
            char line[128];
            const double x = 4.2 + (i % 100000) * 1e-6, y = 52.1 + (i / 100000) * 1e-4;
            const bool noDepth = i >= firstEmpty && i % 10 == 9;
            const bool noCourse = i >= firstEmpty && i % 7 == 6;
            int n = std::snprintf(line, sizeof line, "%.6f\t%.6f\t", x, y);
            if (!noDepth)
                n += std::snprintf(line + n, sizeof line - n, "%.2f", 5.0 + (i % 2000) * 0.01);
            n += std::snprintf(line + n, sizeof line - n, "\t%.1f", 3.0 + (i % 30) * 0.1);
            if (!noCourse)
                n += std::snprintf(line + n, sizeof line - n, "\t%.1f", (i % 3600) * 0.1);
            line[n++] = '\n';
            text.append(line, n);
            if (text.size() > (1 << 22) - 256) {
                out.write(text);
                text.clear();
            }
        }
        out.write(text);
        return path;
    }

    STsvFiles()
    {
        early = Write(folder.filePath(QStringLiteral("early.tsv")), 0);
        late = Write(folder.filePath(QStringLiteral("late.tsv")), kRows - kRows / 10);
        megabytes = static_cast<double>(QFileInfo(early).size()) / 1e6;
    }
};

STsvFiles& Files()
{
    static STsvFiles files;
    return files;
}

std::uint64_t StatusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

// Resident memory now, with freed pages given back, and the peak mark set to it.
std::uint64_t StartPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return StatusBytes("VmRSS:");
}

const QString& FileOf(const benchmark::State& state)
{
    return state.range(1) == 0 ? Files().early : Files().late;
}

// Import ASCII Data: range(0) 0 "Auto", 1 TAB; range(1) 0 the early file, 1 the late one.
void BM_AsciiImportTsv(benchmark::State& state)
{
    const QString& path = FileOf(state);
    CCfg cfg;
    double peak = 0.0;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t base = StartPeak();
        state.ResumeTiming();
        CAsciiDataImport run;
        run.cfg = &cfg;
        run.input = cfg.GetMapCoordSys();
        run.order = ASCII_ORDER_LON_LAT;
        run.depths = true;
        run.headerLines = 1;
        run.separator = state.range(0) == 0 ? ASCII_SEPARATOR_AUTO : ASCII_SEPARATOR_TAB;
        if (run.ReadPoints(path) != ASCII_READ_OK || run.separatorUsed != '\t') {
            state.SkipWithError("reading failed");
            return;
        }
        points = run.points.size();
        state.PauseTiming();
        peak = static_cast<double>(StatusBytes("VmHWM:") - base) / 1e6;
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["peakMB"] = peak;
    state.counters["MB/s"] = benchmark::Counter(Files().megabytes * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// The raw-data ASCII import's reader, as BM_AsciiImportTsv.
void BM_RawAsciiImportTsv(benchmark::State& state)
{
    const QString& path = FileOf(state);
    double peak = 0.0;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t base = StartPeak();
        state.ResumeTiming();
        CFileAsciiImport reader;
        reader.settings.separator = static_cast<std::uint8_t>(state.range(0) == 0 ? '?' : '\t');
        reader.settings.linesToSkip = 1;
        reader.settings.xColumn = 1;
        reader.settings.yColumn = 2;
        reader.settings.zColumn = 3;
        if (!reader.Load(path) || reader.Separator() != QLatin1Char('\t')) {
            state.SkipWithError("reading failed");
            return;
        }
        points = reader.Points().size();
        state.PauseTiming();
        peak = static_cast<double>(StatusBytes("VmHWM:") - base) / 1e6;
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["peakMB"] = peak;
    state.counters["MB/s"] = benchmark::Counter(Files().megabytes * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_AsciiImportTsv)
    ->ArgNames({"tab", "late"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_RawAsciiImportTsv)
    ->ArgNames({"tab", "late"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
