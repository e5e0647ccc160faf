// A matrix from an XYZ text file of ten million points on a regular 1 m lattice (3163 x 3163 nodes,
// written row by row from the north): read the file and build the matrix, in MB of text a second,
// with the XYZ reader and with the ASCII data import (its line reading, separator found, points
// taken into the map system's vertical unit); beside them gdal_translate reading the same file with
// its XYZ driver into a GeoTIFF in the same run.
// The file is written in the set-up, outside the timing.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchPeers.h"
#include "exchange/AsciiImport.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "processing/AsciiMatrix.h"
#include "processing/Grid.h"
#include "processing/XyzReader.h"

namespace {

constexpr int kSide = 3163;  // 10,004,569 points

struct SAsciiMatrixData {
    QTemporaryDir folder;
    QString xyz;
    double megabytes = 0.0;
    SAsciiMatrixData()
    {
        xyz = folder.filePath(QStringLiteral("lattice.xyz"));
        QFile out(xyz);
        out.open(QIODevice::WriteOnly);
        QByteArray text;
        text.reserve(kSide * 40);
        for (int r = kSide - 1; r >= 0; --r) {
            text.clear();
            for (int c = 0; c < kSide; ++c) {
                char line[96];
                const int n = std::snprintf(line, sizeof line, "%.2f %.2f %.3f\n", 612000.0 + c, 5400000.0 + r,
                                            -20.0 + 0.001 * ((c * 7 + r * 13) % 5000));
                text.append(line, n);
            }
            out.write(text);
        }
        out.close();
        megabytes = static_cast<double>(QFileInfo(xyz).size()) / 1e6;
    }
};

SAsciiMatrixData& AsciiMatrixData()
{
    static SAsciiMatrixData data;
    return data;
}

void BM_AsciiXyzToMatrix(benchmark::State& state)
{
    SAsciiMatrixData& data = AsciiMatrixData();
    long used = 0;
    for (auto _ : state) {
        CXyzReader reader;
        std::vector<CShapeVertex> points;
        points.reserve(static_cast<size_t>(kSide) * kSide);
        if (reader.ReadFile(data.xyz, points) != 0) {
            state.SkipWithError("reading failed");
            return;
        }
        CGrid grid;
        AsciiMatrixShape shape;
        if (BuildAsciiMatrix(points, grid, shape) != ASCII_MATRIX_OK) {
            state.SkipWithError("matrix build failed");
            return;
        }
        used = grid.CountUsedCells(0);
    }
    state.counters["cells"] = static_cast<double>(used);
    state.counters["MB/s"] = benchmark::Counter(data.megabytes * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["maxRssMB"] = benchpeers::MaxRssBytes() / 1e6;
}

void BM_AsciiImportToMatrix(benchmark::State& state)
{
    SAsciiMatrixData& data = AsciiMatrixData();
    CCfg cfg;
    long used = 0;
    for (auto _ : state) {
        CAsciiDataImport run;
        run.cfg = &cfg;
        run.input = cfg.GetMapCoordSys();
        run.order = ASCII_ORDER_LON_LAT;  // the map system of a bare geodesy service is geographic
        run.points.reserve(static_cast<size_t>(kSide) * kSide);
        if (run.ReadPoints(data.xyz) != ASCII_READ_OK) {
            state.SkipWithError("reading failed");
            return;
        }
        CGrid grid;
        AsciiMatrixShape shape;
        if (BuildAsciiMatrix(run.points, grid, shape) != ASCII_MATRIX_OK) {
            state.SkipWithError("matrix build failed");
            return;
        }
        used = grid.CountUsedCells(0);
    }
    state.counters["cells"] = static_cast<double>(used);
    state.counters["MB/s"] = benchmark::Counter(data.megabytes * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["maxRssMB"] = benchpeers::MaxRssBytes() / 1e6;
}

void BM_GdalTranslateXyz(benchmark::State& state)
{
    SAsciiMatrixData& data = AsciiMatrixData();
    const QByteArray xyz = QFile::encodeName(data.xyz);
    const QByteArray tif = QFile::encodeName(data.folder.filePath(QStringLiteral("lattice.tif")));
    for (auto _ : state) {
        if (!benchpeers::Run({"gdal_translate", "-q", "-of", "GTiff", "-ot", "Float32", xyz.constData(), tif.constData()})) {
            state.SkipWithError("gdal_translate failed or is missing (Debian gdal-bin)");
            return;
        }
    }
    state.counters["MB/s"] = benchmark::Counter(data.megabytes * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_AsciiXyzToMatrix)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_AsciiImportToMatrix)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_GdalTranslateXyz)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
