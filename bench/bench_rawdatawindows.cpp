// The raw data windows on large inputs: the analyser collecting one record kind of a file of one
// million records and formatting one screen of it, and the file manager filling its list with
// 1,000 raw data files from disk.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/ui/DialogFiles.h"
#include "acquisition/ui/RawDataAnalyzeModel.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "QtBenchMain.h"

namespace {

// One million records: position, depth, motion and speed in turn, as a recording holds them.
CRawDataFile& MillionRecords()
{
    // Built on the first call, before the caller's timed loop, and then shared by both analyser
    // benchmarks until the program ends, so neither may change the records.
    static std::unique_ptr<CRawDataFile> file;
    if (file)
        return *file;
    file = std::make_unique<CRawDataFile>();
    file->records.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        CRawData* r = nullptr;
        switch (i % 4) {
        case 0: {
            auto* p = new CRawDataPosition;
            p->easting = 500000.0 + i;
            p->northing = 6500000.0 + i;
            p->ellipsoidHeight = 45.25;
            p->mslHeight = 2.125;
            p->utcTime = 123456.25;
            r = p;
            r->flags = 7;
            break;
        }
        case 1: {
            auto* d = new CRawDataDepth;
            // Here i % 4 is 1, so i % 100 runs 1, 5, 9 up to 97 and the low depth stays between
            // 10.01 and 10.97, below the fixed high depth of 11.
            d->depthLo = 10.0 + (i % 100) * 0.01;
            d->depthHi = 11.0;
            r = d;
            r->flags = 3;
            break;
        }
        case 2: {
            auto* m = new CRawDataMotion;
            m->heave = 0.1;
            r = m;
            r->flags = 7;
            break;
        }
        default:
            r = new CRawDataSpeed;
            break;
        }
        // Forty records a second in rising order, so the million span 25,000 seconds.
        r->time = 1700000000.0 + i * 0.025;
        file->records.push_back(r);
    }
    return *file;
}

// The member order matters: config is built before cfg and destroyed after it, so the pointer
// handed over in the constructor stays valid for as long as cfg lives.
struct Geo {
    CConfiguration config;
    CCfg cfg;
    Geo() { cfg.SetConfiguration(&config); }
};

void BM_AnalyzerCollectKind(benchmark::State& state)
{
    CRawDataFile& file = MillionRecords();
    Geo geo;
    CRawDataAnalyzeModel model(&geo.cfg);
    for (auto _ : state) {
        model.Show(&file, 2);   // positions
        benchmark::DoNotOptimize(model.RecordCount());
    }
    // Counts the whole file that Show is given, not the rows it collects.
    state.counters["records"] = static_cast<double>(file.records.size());
}
BENCHMARK(BM_AnalyzerCollectKind)->Unit(benchmark::kMillisecond);

void BM_AnalyzerFormatScreen(benchmark::State& state)
{
    CRawDataFile& file = MillionRecords();
    Geo geo;
    CRawDataAnalyzeModel model(&geo.cfg);
    model.Show(&file, 2);
    int first = 0;
    for (auto _ : state) {
        // One screen of 40 rows anywhere in the table, every column.
        for (int row = first; row < first + 40; ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column), Qt::DisplayRole));
        // Keeps first + 39 inside the table and needs more than 40 rows. With 250,000 rows the
        // divisor is 249,960: first goes 0, 9973, 19946 and so on to 249,325, then wraps to 9338,
        // so successive screens lie far apart.
        first = (first + 9973) % (model.rowCount() - 40);
    }
}
BENCHMARK(BM_AnalyzerFormatScreen)->Unit(benchmark::kMicrosecond);

void BM_ManagerFill1000Files(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/RawData/");
    QDir().mkpath(folder);
    const QByteArray line = "DPT 00000003 00000001 1700000000.250 0.000 10.250 12.500\r\n";
    CRawDataFiles files;
    for (int i = 1; i <= 1000; ++i) {
        const QString name = QStringLiteral("RAW%1").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(folder + name);
        f.open(QIODevice::WriteOnly);
        // Between 1 and 50 lines, depending on the number: file 49 gets 50 lines and file 50 gets
        // one.
        f.write(line.repeated(i % 50 + 1));
        f.close();
        // Every third recording gets an empty BIN file of the same number, 333 in all.
        if (i % 3 == 0) {
            QFile bin(folder + QStringLiteral("BIN%1").arg(i, 5, 10, QLatin1Char('0')));
            bin.open(QIODevice::WriteOnly);
        }
    }
    // The folder is loaded once, outside the loop; a pass times building and destroying the dialog
    // over the loaded list.
    files.LoadFolder(folder, true);
    Geo geo;
    for (auto _ : state) {
        CDialogFiles dialog(&files, nullptr, &geo.cfg);
        benchmark::DoNotOptimize(dialog.List()->rowCount());
    }
    state.counters["files"] = static_cast<double>(files.GetCount());
}
BENCHMARK(BM_ManagerFill1000Files)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt needs a QApplication before the first widget is created, and the dialog benchmark creates
    // widgets.
    return benchmain::RunWithQApplication(argc, argv);
}
