// A 20000 × 20000 GeoTIFF as a map layer: opening it (decoded into 1024-pixel tiles band by band),
// the first frame of the whole picture on a 1280 × 800 chart view and the frames after it, and
// panning at 1:1 pixels, in milliseconds per frame. The GeoTIFF (one grey band, tiled and compressed) is made in set-up by
// gdal_translate from a small picture scaled up, so the file stays small.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "canvas/Canvas.h"
#include "geodesy/Cfg.h"
#include "map/MapContext.h"
#include "map/ChartView.h"
#include "map/Layers.h"
#include "map/Textures.h"

namespace {

struct SBigTiff {
    QTemporaryDir dir;
    QString path;
    bool ok = false;
};

SBigTiff& BigTiff()
{
    static SBigTiff t;
    if (t.ok || !t.dir.isValid())
        return t;
    QImage small(200, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            small.setPixel(x, y, qRgb((x * 7 + y * 3) & 0xFF, (x * 7 + y * 3) & 0xFF, (x * 7 + y * 3) & 0xFF));
    const QString png = t.dir.filePath("small.png");
    small.save(png);
    t.path = t.dir.filePath("big.tif");
    const int code = QProcess::execute("gdal_translate", {"-q", "-of", "GTiff", "-outsize", "20000", "20000", "-r", "nearest",
                                                          "-a_srs", "EPSG:32631", "-a_ullr", "500000", "6020000", "520000",
                                                          "6000000", "-co", "TILED=YES", "-co", "COMPRESS=DEFLATE", png, t.path});
    t.ok = code == 0;
    return t;
}

struct SOpened {
    CLayers layers;
    CLayer* layer = nullptr;
};

std::unique_ptr<SOpened> OpenBig()
{
    auto o = std::make_unique<SOpened>();
    o->layer = new CLayer;
    if (CLayers::OpenLayer(o->layer, BigTiff().path, LAYER_RASTER, MAP_GEOTIFF) != 0) {
        delete o->layer;
        return nullptr;
    }
    o->layers.Add(o->layer);
    return o;
}

void Frame(CLayers& layers, CCanvas& canvas, CChartView& view)
{
    canvas.BeginDraw();
    canvas.ClearRgb(0xFFFFFF);
    layers.Draw(&view);
    canvas.EndDraw();
}

void BM_OpenGeoTiff20000(benchmark::State& state)
{
    if (!BigTiff().ok) {
        state.SkipWithError("gdal_translate could not make the GeoTIFF");
        return;
    }
    for (auto _ : state) {
        auto o = OpenBig();
        if (!o) {
            state.SkipWithError("the GeoTIFF did not open");
            return;
        }
        benchmark::DoNotOptimize(o->layer->textures->GetTiles().size());
    }
}
BENCHMARK(BM_OpenGeoTiff20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The very first frame after opening: the whole picture in the view, its halved copies made.
void BM_FirstFrameAfterOpening(benchmark::State& state)
{
    if (!BigTiff().ok) {
        state.SkipWithError("gdal_translate could not make the GeoTIFF");
        return;
    }
    CCanvas canvas;
    canvas.CreateCompatible(nullptr, 1280, 800);
    CChartView view;
    view.SetScreenSize(1280, 800);
    view.SetExtent(500000, 6000000, 520000, 6020000);
    view.SetCanvas(&canvas);
    for (auto _ : state) {
        state.PauseTiming();
        auto o = OpenBig();
        state.ResumeTiming();
        if (!o) {
            state.SkipWithError("the GeoTIFF did not open");
            return;
        }
        Frame(o->layers, canvas, view);
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrameAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(2);

// Frames of the whole picture in the view after the first.
void BM_FirstDrawWhole(benchmark::State& state)
{
    if (!BigTiff().ok) {
        state.SkipWithError("gdal_translate could not make the GeoTIFF");
        return;
    }
    auto o = OpenBig();
    if (!o) {
        state.SkipWithError("the GeoTIFF did not open");
        return;
    }
    CCanvas canvas;
    canvas.CreateCompatible(nullptr, 1280, 800);
    CChartView view;
    view.SetScreenSize(1280, 800);
    view.SetExtent(500000, 6000000, 520000, 6020000);
    view.SetCanvas(&canvas);
    for (auto _ : state)
        Frame(o->layers, canvas, view);
}
BENCHMARK(BM_FirstDrawWhole)->Unit(benchmark::kMillisecond);

// Panning at one picture pixel a screen pixel: each frame moves the view by 64 pixels.
void BM_PanAtFullResolution(benchmark::State& state)
{
    if (!BigTiff().ok) {
        state.SkipWithError("gdal_translate could not make the GeoTIFF");
        return;
    }
    auto o = OpenBig();
    if (!o) {
        state.SkipWithError("the GeoTIFF did not open");
        return;
    }
    CCanvas canvas;
    canvas.CreateCompatible(nullptr, 1280, 800);
    CChartView view;
    view.SetScreenSize(1280, 800);
    view.SetCanvas(&canvas);
    double x = 505000;
    for (auto _ : state) {
        view.SetExtent(x, 6010000, x + 1280, 6010800);
        Frame(o->layers, canvas, view);
        x += 64;
        if (x > 518000)
            x = 505000;
    }
}
BENCHMARK(BM_PanAtFullResolution)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // The GeoTIFF reader builds the layer's coordinate system through the geodesy service.
    CCfg cfg;
    MapContext().cfg = &cfg;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MapContext().cfg = nullptr;
    return 0;
}
