// Batch conversion of a CSV file of one million WGS 84 points to UTM zone 31 north, beside PROJ's
// cs2cs converting the same points in the same run; both in points per second.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchPeers.h"
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/TextConversion.h"

namespace {

constexpr int kPoints = 1000000;

struct Files {
    QTemporaryDir dir;
    QString csv, plain, out;
    Files()
    {
        // Both files hold the same points in the same order; only the CSV has a header line and an
        // id column.
        csv = dir.filePath(QStringLiteral("points.csv"));
        plain = dir.filePath(QStringLiteral("points.txt"));
        out = dir.filePath(QStringLiteral("utm.csv"));
        std::FILE* a = std::fopen(QFile::encodeName(csv).constData(), "wb");
        std::FILE* b = std::fopen(QFile::encodeName(plain).constData(), "wb");
        std::fprintf(a, "id,lon,lat,height\n");
        for (int i = 0; i < kPoints; ++i) {
            // A lattice of 1000 by 1000 points, longitude running fastest: i = 2500 gives
            // longitude 2.5, latitude 48.016 and height 37.5. Longitudes stay between 0.5 and 4.5,
            // inside zone 31.
            const double lon = 0.5 + (i % 1000) * 0.004, lat = 48.0 + (i / 1000) * 0.008, h = (i % 97) * 0.5;
            std::fprintf(a, "%d,%.8f,%.8f,%.2f\n", i, lon, lat, h);
            std::fprintf(b, "%.8f %.8f %.2f\n", lon, lat, h);
        }
        std::fclose(a);
        std::fclose(b);
    }
};

// The files are written on the first call, which both benchmarks make before their timed loops,
// and are then shared.
Files& Input()
{
    static Files files;
    return files;
}

void BM_CsvBatchConversion(benchmark::State& state)
{
    Files& f = Input();
    CPositionDeskApp app;
    app.SetDatabasePath(QStringLiteral(BV_STAGE_DIR "/data/Database/geo.db"));
    app.InitInstance();
    // Messages of the application end up as benchmark errors, so a failed set-up shows in the
    // report.
    app.showMessage = [&state](const QString& text) { state.SkipWithError(text.toUtf8().constData()); };
    SWzdSettings s;
    s.sourceDatum = 4326;
    s.destinationGrid = 32631;
    s.destinationDatum = 4326;
    s.sourcePath = f.csv;
    s.destinationPath = f.out;
    s.separatorChoice = 1;
    s.headers = 1;
    // Columns count from 1: the id is column 1, so longitude, latitude and height are 2, 3 and 4,
    // as in the header written by Files.
    s.xColumn = 2;
    s.yColumn = 3;
    s.altitudeColumn = 4;
    if (!PrepareBatchRun(app, s))
        return;
    SBatchRun run{s, app, [] { return true; }, {}, {}, [&state](const QString& t) {
                      state.SkipWithError(t.toUtf8().constData());
                  }};
    for (auto _ : state) {
        // Any end other than Completed stops the loop, since a partial conversion would make the
        // rate too high.
        if (textconversion::Run(run) != EBatchEnd::Completed)
            break;
    }
    // Points of all passes over wall-clock time: two passes in 4 s give 500,000 points per second.
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CsvBatchConversion)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Cs2csPeer(benchmark::State& state)
{
    Files& f = Input();
    const QByteArray in = QFile::encodeName(f.plain);
    for (auto _ : state) {
        // The plain file has longitude first, the order that +proj=longlat takes. The time
        // includes starting the process and reading and formatting the text, which the CSV run
        // also does with its own files.
        if (!benchpeers::Run({"cs2cs", "-f", "%.3f", "+proj=longlat", "+datum=WGS84", "+to", "+proj=utm", "+zone=31",
                              "+datum=WGS84", in.constData()})) {
            state.SkipWithError("cs2cs failed");
            break;
        }
    }
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cs2csPeer)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
