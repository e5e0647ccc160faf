// Opening a vector map: a shapefile of 1,000,000 vertices (10,000 lines of 100) in WGS84 with its
// ".prj", read through GDAL, reprojected into a UTM project and drawn once on a 1920 × 1080
// canvas; beside it, in the same run, ogr2ogr copying the same file into GDAL's memory driver.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "BenchPeers.h"
#include "canvas/Canvas.h"
#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/readers/GDALVector.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kLines = 10000, kPointsPerLine = 100;

// Writes the shapefile with GDAL: lines wandering around 4.5 E 52 N.
bool WriteShapefile(const QString& path)
{
    // Drivers must be registered before one can be looked up by name.
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    if (!driver)
        return false;
    // No width, height, bands or pixel type: the dataset holds vector layers only.
    GDALDatasetH ds = GDALCreate(driver, path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds)
        return false;
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(wgs84, 4326);
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "lines", wgs84, wkbLineString, nullptr);
    // The layer keeps its own copy of the reference system, so this one can go before the check,
    // and both paths release it.
    OSRDestroySpatialReference(wgs84);
    if (!layer) {
        GDALClose(ds);
        return false;
    }
    // A fixed seed, so repeated runs with the same C library write the same lines.
    std::srand(7);
    for (int l = 0; l < kLines; ++l) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        // Longitude starts in 4.0 to 4.9999 and latitude in 51.7 to 52.2999. Each step below moves
        // by at most 0.0001 degree, so 100 steps drift no more than 0.01 degree and the lines stay
        // well inside UTM zone 31, which spans 0 to 6 E.
        double x = 4.0 + (std::rand() % 10000) / 10000.0, y = 51.7 + (std::rand() % 6000) / 10000.0;
        for (int k = 0; k < kPointsPerLine; ++k) {
            x += ((std::rand() % 200) - 100) / 1e6;
            y += ((std::rand() % 200) - 100) / 1e6;
            OGR_G_AddPoint_2D(line, x, y);
        }
        // The feature takes over the line, so destroying the feature frees both.
        OGR_F_SetGeometryDirectly(feature, line);
        // The result is kept so that the feature is destroyed before a failure returns.
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
        if (written != OGRERR_NONE) {
            GDALClose(ds);
            return false;
        }
    }
    // Closing writes out what GDAL still holds; the file must not be read before this.
    GDALClose(ds);
    return true;
}

// The services that the map code reaches through the global context, wired together once. Members
// point to one another, so their order matters: destruction runs backwards, which removes chart
// before canvas, cfg before config and units, and the temporary folder last.
struct Scene {
    QTemporaryDir folder;
    QString shapefile;
    CUnitConverter units;
    CConfiguration config;
    CCfg cfg;
    CCanvas canvas;
    CChartView chart;
    bool ready = false;

    Scene()
    {
        units.Load();
        cfg.SetUnitConverter(&units);
        cfg.SetConfiguration(&config);
        CCoordSys utm;
        // EPSG 32631 is WGS 84 / UTM zone 31N, so the file's degrees have to be reprojected for
        // this project.
        cfg.LoadGrid(32631, utm);
        cfg.SetMapCoordSys(utm);
        CMapContext& c = MapContext();
        c.config = &config;
        c.cfg = &cfg;
        c.units = &units;
        c.chartView = &chart;
        canvas.CreateCompatible(nullptr, kW, kH);
        chart.SetCanvas(&canvas);
        chart.SetScreenSize(kW, kH);
        shapefile = folder.path() + QStringLiteral("/lines.shp");
        // Nothing is written if the temporary folder could not be made.
        ready = folder.isValid() && WriteShapefile(shapefile);
    }
    // Clears the global pointers while the members they refer to still exist.
    ~Scene() { MapContext() = CMapContext(); }
};

Scene& TheScene()
{
    // Built on the first call, from inside a benchmark, and thus after main has created the
    // QGuiApplication.
    static Scene scene;
    return scene;
}

// Read, reprojected into UTM zone 31, fitted and drawn once: what importing the map costs.
void BM_OpenAndFirstDraw(benchmark::State& state)
{
    Scene& s = TheScene();
    if (!s.ready) {
        state.SkipWithError("the shapefile could not be written");
        return;
    }
    for (auto _ : state) {
        // A new layer list each time, so the file is opened and read again in every iteration.
        CLayers layers;
        if (!layers.AddFile(s.shapefile, LAYER_VECTOR, MAP_SHAPEFILE)) {
            state.SkipWithError("the shapefile did not open");
            return;
        }
        // Fitted before drawing, so that the whole map falls within the canvas.
        s.chart.ZoomToLayer(layers.GetAt(0));
        s.canvas.BeginDraw();
        s.canvas.ClearRgb(0xFFFFFF);
        layers.Draw(&s.chart);
        s.canvas.EndDraw();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kPointsPerLine);
    state.counters["max_rss_MB"] = benchpeers::MaxRssBytes() / 1e6;
}
BENCHMARK(BM_OpenAndFirstDraw)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The reader alone: shapes in the file's own coordinates.
void BM_ReadOnly(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        CLayer layer;
        if (CGDALVector().Load(s.shapefile, &layer) != 0) {
            state.SkipWithError("the shapefile did not open");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines * kPointsPerLine);
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The peer: ogr2ogr reading the same file into the memory driver (a process start included).
void BM_Ogr2ogrToMemory(benchmark::State& state)
{
    Scene& s = TheScene();
    // Kept in a variable because the argument list below takes a pointer into it.
    const QByteArray path = QFile::encodeName(s.shapefile);
    for (auto _ : state)
        if (!benchpeers::Run({"ogr2ogr", "-f", "Memory", "mem", path.constData()}))
            state.SkipWithError("ogr2ogr failed");
    state.SetItemsProcessed(state.iterations() * kLines * kPointsPerLine);
}
// The work happens in a child process, whose CPU time is not this thread's, so wall time is the
// fair measure, here and in the benchmarks it is compared with.
BENCHMARK(BM_Ogr2ogrToMemory)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which reads it; the final 0 keeps a platform the user
    // has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
