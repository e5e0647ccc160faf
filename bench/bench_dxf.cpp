// Loading a 50 MB drawing exchange file into a map layer, beside GDAL's summary of the same file
// (ogrinfo -al -so), GDAL's full listing of its features (ogrinfo -al -q, printed to /dev/null) and
// a plain line count (wc -l) in the same run; all timed by the wall clock. The drawing is written in
// the set-up: a layer table of 20 layers, a few symbol blocks, and entities as a survey drawing
// holds them (3-D polylines of breaklines, light polylines with arcs, lines, points, circles,
// arcs, texts with codes and inserted symbols).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchPeers.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "map/Layer.h"
#include "map/readers/FileDxf.h"

namespace {

// No trace files from the reader's log entries.
class CQuietDxfServices : public IAppServices {
public:
    void WriteLog(double, int, const QString&, const QString&) override {}
};

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString MakeDrawing()
{
    const QString path = Folder().filePath(QStringLiteral("survey-50mb.dxf"));
    if (QFile::exists(path))
        return path;
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return QString();
    std::fputs("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n", f);
    std::fputs("  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n20\n", f);
    for (int l = 0; l < 20; ++l)
        std::fprintf(f, "  0\nLAYER\n  2\nSURVEY_%02d\n 70\n0\n 62\n%d\n  6\nCONTINUOUS\n", l, 1 + l * 11);
    std::fputs("  0\nENDTAB\n  0\nENDSEC\n", f);
    std::fputs("  0\nSECTION\n  2\nBLOCKS\n", f);
    for (int b = 0; b < 4; ++b) {
        std::fprintf(f, "  0\nBLOCK\n  8\n0\n  2\nSYM%d\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n", b);
        std::fputs("  0\nCIRCLE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n0.5\n", f);
        std::fputs("  0\nLINE\n  8\n0\n 10\n-0.5\n 20\n0.0\n 30\n0.0\n 11\n0.5\n 21\n0.0\n 31\n0.0\n", f);
        std::fputs("  0\nENDBLK\n  8\n0\n", f);
    }
    std::fputs("  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n", f);
    unsigned handle = 0x100;
    long n = 0;
    while (std::ftell(f) < 50L * 1024 * 1024) {
        const double x = 512000.0 + (n % 1000) * 2.5;
        const double y = 6712000.0 + (n / 1000) * 2.5;
        const int layer = static_cast<int>(n % 20);
        switch (n % 8) {
        case 0:
        case 1:
            std::fprintf(f, "  0\nPOLYLINE\n  5\n%X\n  8\nSURVEY_%02d\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n8\n", handle++,
                         layer);
            for (int v = 0; v < 12; ++v)
                std::fprintf(f, "  0\nVERTEX\n  5\n%X\n  8\nSURVEY_%02d\n 10\n%.3f\n 20\n%.3f\n 30\n%.3f\n 70\n32\n", handle++,
                             layer, x + v * 0.7, y + (v % 3) * 0.4, -12.0 - v * 0.05);
            std::fprintf(f, "  0\nSEQEND\n  5\n%X\n  8\nSURVEY_%02d\n", handle++, layer);
            break;
        case 2:
            std::fprintf(f, "  0\nLWPOLYLINE\n  5\n%X\n  8\nSURVEY_%02d\n 90\n6\n 70\n%d\n", handle++, layer, static_cast<int>(n % 2));
            for (int v = 0; v < 6; ++v) {
                std::fprintf(f, " 10\n%.3f\n 20\n%.3f\n", x + v, y + (v % 2));
                if (v == 2)
                    std::fputs(" 42\n0.41421356\n", f);
            }
            break;
        case 3:
            std::fprintf(f, "  0\nLINE\n  5\n%X\n  8\nSURVEY_%02d\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 11\n%.3f\n 21\n%.3f\n 31\n0.0\n",
                         handle++, layer, x, y, x + 2.0, y + 1.0);
            break;
        case 4:
            std::fprintf(f, "  0\nPOINT\n  5\n%X\n  8\nSURVEY_%02d\n 10\n%.3f\n 20\n%.3f\n 30\n%.3f\n", handle++, layer, x, y,
                         -10.0 - (n % 100) * 0.1);
            std::fprintf(f, "  0\nTEXT\n  5\n%X\n  8\nSURVEY_%02d\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n0.5\n  1\n%.1f\n",
                         handle++, layer, x + 0.2, y + 0.2, 10.0 + (n % 100) * 0.1);
            break;
        case 5:
            std::fprintf(f, "  0\nCIRCLE\n  5\n%X\n  8\nSURVEY_%02d\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n1.5\n", handle++, layer, x,
                         y);
            std::fprintf(f, "  0\nARC\n  5\n%X\n  8\nSURVEY_%02d\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n3.0\n 50\n15.0\n 51\n120.0\n",
                         handle++, layer, x, y);
            break;
        case 6:
            std::fprintf(f, "  0\nMTEXT\n  5\n%X\n  8\nSURVEY_%02d\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n0.8\n"
                            "  1\n{\\fArial|b0|i0|c0|p34;Depth}\\P%.1f m %%%%p0.1\n",
                         handle++, layer, x, y, 5.0 + (n % 50) * 0.2);
            break;
        default:
            std::fprintf(f, "  0\nINSERT\n  5\n%X\n  8\nSURVEY_%02d\n  2\nSYM%d\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 41\n2.0\n 42\n2.0\n 50\n%d\n",
                         handle++, layer, static_cast<int>(n % 4), x, y, static_cast<int>(n % 360));
            break;
        }
        ++n;
    }
    std::fputs("  0\nENDSEC\n  0\nEOF\n", f);
    std::fclose(f);
    return path;
}

void BM_DxfLoad(benchmark::State& state)
{
    CQuietDxfServices quiet;
    SetAppServices(&quiet);
    const QString path = MakeDrawing();
    std::size_t shapes = 0;
    for (auto _ : state) {
        CLayer layer;
        CFileDxf reader;
        if (reader.Load(path, &layer) != 0)
            state.SkipWithError("the drawing could not be read");
        shapes = layer.shapes->GetCount();
    }
    SetAppServices(nullptr);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["shapes"] = static_cast<double>(shapes);
    state.counters["peak_rss_MB"] = benchpeers::MaxRssBytes() / 1048576.0;
}
BENCHMARK(BM_DxfLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// GDAL's summary of the same file: the feature count and the extent, which the DXF driver finds
// by reading every feature (with -q ogrinfo leaves both out and reads none, so it is not given).
void BM_DxfOgrinfoSummary(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(MakeDrawing());
    for (auto _ : state)
        if (!benchpeers::Run({"ogrinfo", "-al", "-so", path.constData()}))
            state.SkipWithError("ogrinfo failed");
    state.SetBytesProcessed(state.iterations() * QFile(QFile::decodeName(path)).size());
}
BENCHMARK(BM_DxfOgrinfoSummary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// GDAL reading and printing every feature of the file.
void BM_DxfOgrinfoAll(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(MakeDrawing());
    for (auto _ : state)
        if (!benchpeers::Run({"ogrinfo", "-q", "-al", path.constData()}))
            state.SkipWithError("ogrinfo failed");
    state.SetBytesProcessed(state.iterations() * QFile(QFile::decodeName(path)).size());
}
BENCHMARK(BM_DxfOgrinfoAll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_DxfLineCount(benchmark::State& state)
{
    benchpeers::CountWithWc(state, MakeDrawing());
}
BENCHMARK(BM_DxfLineCount)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
