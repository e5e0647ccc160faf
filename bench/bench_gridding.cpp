// Gridding one million soundings of an XYZ text file into a 2000 x 2000 matrix file: ours (read,
// triangulate, fill, write) beside gdal_grid's linear interpolation over its own Delaunay
// triangulation doing the same job (read, grid, write a GeoTIFF) in the same run. The file is
// written in the set-up, outside the timing.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "BenchPeers.h"
#include "processing/Grid.h"
#include "processing/Gridding.h"
#include "processing/XyzReader.h"

namespace {

// Both benchmarks draw on one set of random points, made at the first call of Data() and kept as
// files in a temporary folder: bare text for the reader, and the same text behind a header line
// and a VRT description for gdal_grid. The first benchmark reads, inserts, triangulates and fills
// in that order, waiting after each of the job's two stages. The second runs an external program
// over the same area and node spacing.
constexpr int kPoints = 1000000;
constexpr double kSide = 10000.0;  // metres
constexpr double kSpacing = 5.0;   // 2000 nodes a side

// The constructor writes the three input files. The fixed seed gives the same soundings in each
// run of one build, so timings can be compared. The folder and the files in it go when the object
// is destroyed.
struct SGriddingData {
    QTemporaryDir folder;
    QString xyz;
    QString csv;
    QString vrt;
    SGriddingData()
    {
        xyz = folder.filePath(QStringLiteral("soundings.xyz"));
        csv = folder.filePath(QStringLiteral("soundings.csv"));
        vrt = folder.filePath(QStringLiteral("soundings.vrt"));
        std::mt19937_64 random(20261215);
        std::uniform_real_distribution<double> coordinate(0.0, kSide), depth(-40.0, -2.0);
        QByteArray text;
        // The longest line, such as 510000.000,5810000.000,-40.000 with its line end, takes 31
        // bytes, so 32 a point avoids regrowing the array.
        text.reserve(kPoints * 32);
        for (int i = 0; i < kPoints; ++i) {
            char line[96];
            const int n = std::snprintf(line, sizeof line, "%.3f,%.3f,%.3f\n", 500000.0 + coordinate(random),
                                        5800000.0 + coordinate(random), depth(random));
            text.append(line, n);
        }
        QFile out(xyz);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        out.close();
        QFile csvOut(csv);
        csvOut.open(QIODevice::WriteOnly);
        // The VRT below finds its coordinates by these column names.
        csvOut.write("x,y,z\n");
        csvOut.write(text);
        csvOut.close();
        QFile vrtOut(vrt);
        vrtOut.open(QIODevice::WriteOnly);
        // With no source layer named, OGR looks in the CSV for a layer called like this one. The
        // name must therefore stay equal to the CSV's base name and to the -l argument.
        vrtOut.write("<OGRVRTDataSource><OGRVRTLayer name=\"soundings\"><SrcDataSource>" + QFile::encodeName(csv) +
                     "</SrcDataSource><GeometryType>wkbPoint</GeometryType><GeometryField "
                     "encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/></OGRVRTLayer></OGRVRTDataSource>");
    }
};

SGriddingData& Data()
{
    static SGriddingData data;
    return data;
}

void BM_GriddingXyzToMatrixFile(benchmark::State& state)
{
    // Fetched before the loop, as the first call writes the files.
    SGriddingData& data = Data();
    const QString output = data.folder.filePath(QStringLiteral("soundings.mtx"));
    uint32_t columns = 0, rows = 0;
    for (auto _ : state) {
        CXyzReader reader;
        std::vector<CShapeVertex> loaded;
        loaded.reserve(kPoints);
        if (reader.ReadFile(data.xyz, loaded) != 0) {
            state.SkipWithError("reading failed");
            return;
        }
        std::set<CShapeVertex> points;
        InsertFirstWins(loaded, points);
        SGriddingSettings settings;
        settings.spacing = kSpacing;
        settings.maxTriangleSize = 200.0;
        CGriddingJob job;
        // The job takes the points over by move, so each iteration has to build its own set.
        job.StartTriangulation(std::move(points), settings);
        job.Wait();
        job.StartFilling(output);
        job.Wait();
        if (job.GetStage() != CGriddingJob::Done) {
            state.SkipWithError("gridding failed");
            return;
        }
        // Copied out because the job ends with the iteration.
        columns = job.columns;
        rows = job.rows;
    }
    state.counters["columns"] = columns;
    state.counters["rows"] = rows;
    state.counters["maxRssMB"] = benchpeers::MaxRssBytes() / 1e6;
}

// gdal_grid over the same points: pixel centres on our nodes.
void BM_GdalGridLinear(benchmark::State& state)
{
    SGriddingData& data = Data();
    const QByteArray vrt = QFile::encodeName(data.vrt);
    const QByteArray tif = QFile::encodeName(data.folder.filePath(QStringLiteral("soundings.tif")));
    // The edges lie half a cell outside the nodes: from 499997.5 to 510002.5 is 10005 m, or 2001
    // pixels of 5 m, with the first centre on 500000.
    const QByteArray x0 = QByteArray::number(500000.0 - kSpacing / 2, 'f', 3);
    const QByteArray x1 = QByteArray::number(500000.0 + kSide + kSpacing / 2, 'f', 3);
    const QByteArray y0 = QByteArray::number(5800000.0 - kSpacing / 2, 'f', 3);
    const QByteArray y1 = QByteArray::number(5800000.0 + kSide + kSpacing / 2, 'f', 3);
    for (auto _ : state) {
        // A radius of 0 leaves nodes outside the triangulation at nodata. The y limits go in top
        // first, so the rows run downwards.
        if (!benchpeers::Run({"gdal_grid", "-q", "-a", "linear:radius=0:nodata=-9999", "-ot", "Float32", "-txe", x0.constData(),
                              x1.constData(), "-tye", y1.constData(), y0.constData(), "-outsize", "2001", "2001", "-l",
                              "soundings", vrt.constData(), tif.constData()})) {
            state.SkipWithError("gdal_grid failed or is missing (Debian gdal-bin)");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_GriddingXyzToMatrixFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// Wall-clock time is needed, since the work is done outside this thread.
BENCHMARK(BM_GdalGridLinear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
