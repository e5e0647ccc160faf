// Sounding sets written as CSV: 10 million records with the default columns, and one million with
// geographic DMS columns transformed from UTM. Beside them a plain fprintf loop writing the same
// three numbers per line, and cp of the written file.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "BenchPeers.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "processing/SoundingExport.h"
#include "project/Soundings.h"

namespace {

constexpr int kRecordsPerSet = 1000000;

// One set of a million records on a survey line; exports repeat it to reach their count.
CSounding& BenchSet()
{
    static std::unique_ptr<CSounding> set = [] {
        auto s = std::make_unique<CSounding>();
        s->name = QStringLiteral("SNDG00001");
        for (int i = 0; i < kRecordsPerSet; ++i) {
            auto* r = new CSoundingRecord;
            r->easting = 500000.0 + i * 0.173;
            r->northing = 5700000.0 + i * 0.311;
            r->depthHi = 5.0 + (i % 997) * 0.0137;
            r->time = 1.7e9 + i * 0.1;
            s->AddRecord(r);
        }
        return s;
    }();
    return *set;
}

// In memory when the machine has /dev/shm: the figures are of formatting and writing, not of the
// disk, and a shared disk is spared 300 MB files.
QString BenchFolder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/bench-export-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/bench-export-XXXXXX"));
    return dir.path();
}

void RunExport(benchmark::State& state, const CSoundingExportSettings& settings, CCfg* cfg, int repeats)
{
    const std::vector<const CSounding*> sets(static_cast<size_t>(repeats), &BenchSet());
    const QString path = BenchFolder() + QStringLiteral("/soundings.csv");
    qint64 bytes = 0;
    for (auto _ : state) {
        CSoundingExporter exporter(settings, cfg, nullptr);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !exporter.Write(file, sets)) {
            state.SkipWithError("write failed");
            return;
        }
        file.close();
        bytes = QFileInfo(path).size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["records"] = static_cast<double>(repeats) * kRecordsPerSet;
    state.counters["file_MB"] = bytes / 1e6;
}

void BM_ExportDefaultColumns10M(benchmark::State& state)
{
    CSoundingExportSettings settings;
    settings.folder = BenchFolder();
    RunExport(state, settings, nullptr, 10);
}
BENCHMARK(BM_ExportDefaultColumns10M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Peer: cp of the file the 10 M export wrote.
void BM_PeerCpOfOutput(benchmark::State& state)
{
    const QString path = BenchFolder() + QStringLiteral("/soundings.csv");
    if (!QFile::exists(path)) {
        CSoundingExportSettings settings;
        CSoundingExporter exporter(settings, nullptr, nullptr);
        QFile file(path);
        const std::vector<const CSounding*> sets(10, &BenchSet());
        // (written by the 10 M export when it ran first)
        if (!file.open(QIODevice::WriteOnly) || !exporter.Write(file, sets)) {
            state.SkipWithError("write failed");
            return;
        }
    }
    benchpeers::CopyWithCp(state, path);
}
BENCHMARK(BM_PeerCpOfOutput)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ExportGeographicDms1M(benchmark::State& state)
{
    // The geodesy database comes from the staged program root, whatever folder the run starts
    // in, into a data folder of this run's own.
    static QTemporaryDir data;
    qputenv("BATHOVISTA_DATA", QFile::encodeName(data.path()));
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    CCfg cfg;
    CCoordSys utm;
    if (cfg.LoadGrid(32631, utm) != 0) {
        state.SkipWithError("no geodesy database");
        return;
    }
    cfg.SetMapCoordSys(utm);
    CSoundingExportSettings settings;
    settings.folder = BenchFolder();
    settings.fieldList = QStringLiteral("Latitude,Longitude,Corrected Depth (Hi)");
    settings.geographicFormat = 2;
    RunExport(state, settings, &cfg, 1);
}
BENCHMARK(BM_ExportGeographicDms1M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Peer: the same three columns of the same 10 million records with fprintf.
void BM_PeerFprintf10M(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(BenchFolder() + QStringLiteral("/fprintf.csv"));
    const CSounding& set = BenchSet();
    for (auto _ : state) {
        FILE* f = std::fopen(path.constData(), "wb");
        if (!f) {
            state.SkipWithError("fopen failed");
            return;
        }
        std::fputs("Easting,Northing,Corrected Depth (Hi)\r\n", f);
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < set.GetRecordCount(); ++i) {
                const CSoundingRecord* r = set.GetRecord(i);
                std::fprintf(f, "%.3f,%.3f,%.3f\r\n", r->easting, r->northing, r->GetCorrectedDepthHi());
            }
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(QFile::decodeName(path)).size());
    QFile::remove(QFile::decodeName(path));
}
BENCHMARK(BM_PeerFprintf10M)->Unit(benchmark::kMillisecond)->Iterations(2);


} // namespace

BENCHMARK_MAIN();
