// The chart: one full pass on a 1920 × 1080 off-screen canvas with a vector layer of 20,000
// shapes, a 10,000 × 10,000-pixel picture in 1024-pixel tiles at brightness 0.8, the projected and
// geographic grids and the furniture (scale bar, legend, north arrow).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <random>

#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/Textures.h"
#include "canvas/Canvas.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene {
    CUnitConverter units;
    CConfiguration config;
    CCfg cfg;
    CColorSets colorSets;
    CCanvas canvas;
    CChartView chart;
    CLayers layers;
    CLayer* raster = nullptr;

    Scene()
    {
        units.Load();
        cfg.SetUnitConverter(&units);
        cfg.SetConfiguration(&config);
        CCoordSys utm;
        cfg.LoadGrid(32631, utm);
        cfg.SetMapCoordSys(utm);
        CGlobalSettings g;
        g.mapScale = 1;
        g.northArrow = 1;
        g.gridType1 = 1;
        g.gridAuto1 = 1;
        g.gridColor1 = 0x808080;
        g.gridType2 = 2;
        g.gridInterval2 = 5000;
        g.gridType3 = 1;
        g.gridColor3 = 0x0000FF;
        config.SetGlobals(g);
        CMatrixSettings m;
        m.showColorLegend = 4;
        config.SetMatrix(m);
        auto* set = new CColorSet;
        set->name = QStringLiteral("Depths");
        for (int i = 0; i < 10; ++i) {
            CColorRange r{i * 2.0, i * 2.0 + 2.0, static_cast<uint32_t>(0x102030 * (i + 1))};
            set->AddRange(&r);
        }
        colorSets.Add(set);
        CMapContext& c = MapContext();
        c.config = &config;
        c.cfg = &cfg;
        c.units = &units;
        c.colorSets = &colorSets;
        c.layers = &layers;
        c.chartView = &chart;

        canvas.CreateCompatible(nullptr, kW, kH);
        chart.SetCanvas(&canvas);
        chart.SetScreenSize(kW, kH);
        chart.SetExtent(500000, 5500000, 520000, 5500000 + 20000.0 * kH / kW);

        auto* vector = new CLayer;
        vector->path = QStringLiteral("/maps/harbour.dxf");
        vector->kind = LAYER_VECTOR;
        vector->format = MAP_DXF;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(500000, 520000), y(5500000, 5511250), d(-40, 40);
        for (int i = 0; i < 20000; ++i) {
            auto* line = new CShapePolyline;
            const double x0 = x(rng), y0 = y(rng);
            for (int k = 0; k < 5; ++k)
                line->AddPoint(x0 + d(rng), y0 + d(rng), 0);
            vector->shapes->Add(line);
        }
        vector->ComputeExtents();
        layers.Add(vector);

        raster = new CLayer;
        raster->path = QStringLiteral("/maps/chart.png");
        raster->kind = LAYER_RASTER;
        raster->format = MAP_PNG;
        raster->minX = 500000;
        raster->maxX = 520000;
        raster->maxY = 5511250;
        raster->minY = raster->maxY - 20000;
        raster->scaleX = 2.0;
        raster->scaleY = -2.0;
        raster->brightness = 0.8f;
        {
            QImage picture(10000, 10000, QImage::Format_ARGB32_Premultiplied);
            for (int row = 0; row < picture.height(); ++row) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
                for (int col = 0; col < picture.width(); ++col)
                    line[col] = qRgb(col & 0xFF, row & 0xFF, (col ^ row) & 0xFF);
            }
            raster->textures->Load(&canvas, raster, picture);
        }
        layers.Add(raster);
    }
    ~Scene() { MapContext() = CMapContext(); }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// What the survey view draws of the chart in a full pass: layers, grids and furniture.
void BM_ChartFullPass(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.canvas.BeginDraw();
        s.canvas.ClearRgb(0xFFFFFF);
        s.layers.Draw(&s.chart);
        s.chart.DrawGrids();
        s.chart.DrawScaleBar();
        s.chart.DrawLegend();
        s.chart.DrawNorthArrow();
        s.canvas.EndDraw();
    }
}
BENCHMARK(BM_ChartFullPass)->Unit(benchmark::kMillisecond);

// The tiled picture alone, at brightness 0.8 and unchanged (0.5).
void BM_TiledRaster(benchmark::State& state)
{
    Scene& s = TheScene();
    s.raster->brightness = state.range(0) / 10.0f;
    for (auto _ : state) {
        s.canvas.BeginDraw();
        s.raster->DrawRaster(&s.chart);
        s.canvas.EndDraw();
    }
    s.raster->brightness = 0.8f;
}
BENCHMARK(BM_TiledRaster)->Arg(8)->Arg(5)->Unit(benchmark::kMillisecond);

// The furniture alone.
void BM_GridsAndFurniture(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.canvas.BeginDraw();
        s.chart.DrawGrids();
        s.chart.DrawScaleBar();
        s.chart.DrawLegend();
        s.chart.DrawNorthArrow();
        s.canvas.EndDraw();
    }
}
BENCHMARK(BM_GridsAndFurniture)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
