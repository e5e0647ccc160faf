// Chart cells: all IHO test cells of the shared test data read into map layers (update files
// applied), in cells per second; beside it, in the same run, ogr2ogr copying each cell into GDAL's
// memory driver (a process start per cell included) and GDAL reading the same cells in process.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include "BenchPeers.h"
#include "canvas/Shapes.h"
#include "map/Layer.h"
#include "map/readers/FileS57.h"

namespace {

QStringList Cells()
{
    static QStringList cells;
    if (cells.isEmpty()) {
        const QDir root(QStringLiteral(BV_SHARED_TESTDATA_DIR "/enc"));
        for (const QFileInfo& dir : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            for (const QFileInfo& f : QDir(dir.filePath()).entryInfoList({QStringLiteral("*.000")}, QDir::Files))
                cells << f.filePath();
    }
    return cells;
}

void BM_ReadCells(benchmark::State& state)
{
    const QStringList cells = Cells();
    if (cells.isEmpty()) {
        state.SkipWithError("no cells in the shared test data");
        return;
    }
    std::size_t shapes = 0;
    for (auto _ : state) {
        for (const QString& cell : cells) {
            CLayer layer;
            CFileS57 reader;
            if (reader.Load(cell, &layer, true) != 0) {
                state.SkipWithError("a cell did not read");
                return;
            }
            shapes += layer.shapes->GetCount();
        }
    }
    benchmark::DoNotOptimize(shapes);
    state.SetItemsProcessed(state.iterations() * cells.size());
    state.SetLabel("items = cells");
}
BENCHMARK(BM_ReadCells)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The peer: ogr2ogr reading each cell with its updates into the memory driver. It refuses to open
// one cell (AA500010, whose update is out of sequence); items count the cells it opened.
void BM_Ogr2ogrToMemory(benchmark::State& state)
{
    const QStringList cells = Cells();
    std::int64_t opened = 0;
    for (auto _ : state)
        for (const QString& cell : cells) {
            const QByteArray path = QFile::encodeName(cell);
            if (benchpeers::Run({"ogr2ogr", "-f", "Memory", "mem", path.constData(), "-oo", "UPDATES=APPLY"}))
                ++opened;
        }
    state.SetItemsProcessed(opened);
    state.SetLabel(QStringLiteral("items = cells opened, %1 of %2").arg(state.iterations() ? opened / static_cast<std::int64_t>(state.iterations()) : 0).arg(cells.size()).toStdString());
}
BENCHMARK(BM_Ogr2ogrToMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// GDAL in this process: every feature of every layer of each cell, updates applied.
void BM_GdalInProcess(benchmark::State& state)
{
    GDALAllRegister();
    const QStringList cells = Cells();
    const char* options[] = {"UPDATES=APPLY", "SPLIT_MULTIPOINT=OFF", nullptr};
    std::size_t features = 0;
    std::int64_t opened = 0;
    for (auto _ : state)
        for (const QString& cell : cells) {
            GDALDatasetH ds = GDALOpenEx(QFile::encodeName(cell).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options, nullptr);
            if (!ds)
                continue;
            ++opened;
            for (int i = 0; i < GDALDatasetGetLayerCount(ds); ++i) {
                OGRLayerH layer = GDALDatasetGetLayer(ds, i);
                OGR_L_ResetReading(layer);
                while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                    ++features;
                    OGR_F_Destroy(f);
                }
            }
            GDALClose(ds);
        }
    benchmark::DoNotOptimize(features);
    state.SetItemsProcessed(opened);
    state.SetLabel(QStringLiteral("items = cells opened, %1 of %2").arg(state.iterations() ? opened / static_cast<std::int64_t>(state.iterations()) : 0).arg(cells.size()).toStdString());
}
BENCHMARK(BM_GdalInProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CPLSetErrorHandler(CPLQuietErrorHandler);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
