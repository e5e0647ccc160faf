// Writing and reading a matrix file of 4000 x 4000 cells and four layers (256 MB of values), in
// bytes of the file per second, beside cp of the same file in the same run.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchPeers.h"
#include "map/Layer.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"

namespace {

// Times CFileMatrix writing one generated layer and reading it back, with a plain copy of the file
// as the yardstick. The layer is built on first use and kept for the process, and the three
// benchmarks share one path in a temporary folder. The read and copy benchmarks write the file
// themselves when it isn't there, so a filter can pick any of them alone.
constexpr uint16_t kSide = 4000;
constexpr uint8_t kLayers = 4;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString MatrixPath()
{
    return Folder().path() + QStringLiteral("/bench.mtx");
}

CLayer& SourceLayer()
{
    // A null grid marks the layer as not yet built; later calls return it as it is.
    static CLayer layer;
    if (!layer.grid) {
        auto* grid = new CGrid;
        layer.grid = grid;
        layer.kind = LAYER_MATRIX;
        grid->Create(kSide, kSide, kLayers);
        layer.sizeX = layer.sizeY = kSide;
        layer.minX = 500000.0;
        layer.minY = 5800000.0;
        // 4000 cells of 0.5 make a side of 2000, so maxX is 502000 and maxY 5802000.
        layer.maxX = layer.minX + kSide * 0.5;
        layer.maxY = layer.minY + kSide * 0.5;
        grid->SetExtent(layer.minX, layer.minY, layer.maxX, layer.maxY);
        grid->SetCellSize(0.5);
        grid->SetOwner(&layer);
        // Values fall with a period of 977 cells and by 1 per layer: cell 976 of layer 3 holds -10
        // - 9.76 - 3 = -22.76.
        for (int j = 0; j < kLayers; ++j)
            for (uint32_t i = 0; i < grid->GetCellCount(); ++i)
                grid->SetValueAt(i, -10.0 - (i % 977) * 0.01 - j, j);
    }
    return layer;
}

void BM_MatrixWrite(benchmark::State& state)
{
    CLayer& layer = SourceLayer();
    for (auto _ : state) {
        CFileMatrix file;
        if (file.Write(MatrixPath(), &layer) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(MatrixPath()).size());
}

void BM_MatrixRead(benchmark::State& state)
{
    if (!QFile::exists(MatrixPath())) {
        CFileMatrix file;
        file.Write(MatrixPath(), &SourceLayer());
    }
    for (auto _ : state) {
        // Built and destroyed within the pass, so allocating and releasing the layer is part of
        // the measured time.
        CLayer layer;
        if (CFileMatrix::ReadLayer(&layer, MatrixPath(), MAP_MATRIX) != 0)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(MatrixPath()).size());
}

void BM_MatrixCopyWithCp(benchmark::State& state)
{
    if (!QFile::exists(MatrixPath())) {
        CFileMatrix file;
        file.Write(MatrixPath(), &SourceLayer());
    }
    benchpeers::CopyWithCp(state, MatrixPath());
}

} // namespace

// Wall time includes waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_MatrixWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixCopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
