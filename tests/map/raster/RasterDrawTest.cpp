// Raster layers drawn on the chart view: a GeoTIFF's quadrants land on the screen pixels worked
// out from its corners, tiles of a picture placed by a world file keep their rows in order, and
// charts (a small one written here, the public New Zealand chart) are drawn in the project grid.
// Every picture is saved under build/screens/.
#include <gtest/gtest.h>

#include <QFile>

#include "CanvasTestSupport.h"
#include "ChartTestSupport.h"
#include "RasterTestSupport.h"
#include "canvas/Canvas.h"
#include "map/ChartView.h"
#include "map/Layers.h"
#include "map/Textures.h"
#include "support/TestSupport.h"

using canvastest::IsColor;

namespace {

// Four quadrants: red, green (top), blue, yellow (bottom).
QImage QuadrantImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, y < h / 2 ? (x < w / 2 ? qRgb(220, 0, 0) : qRgb(0, 200, 0)) : (x < w / 2 ? qRgb(0, 0, 230) : qRgb(240, 240, 0)));
    return image;
}

// The layers drawn through a chart view over the world rectangle onto a w × h picture.
QImage DrawOnChartView(CLayers& layers, double minX, double minY, double maxX, double maxY, int w, int h, const QString& screen)
{
    CCanvas canvas;
    canvas.CreateCompatible(nullptr, w, h);
    CChartView view;
    view.SetScreenSize(w, h);
    view.SetExtent(minX, minY, maxX, maxY);
    view.SetCanvas(&canvas);
    canvas.BeginDraw();
    canvas.Clear(CColorF{1.0f, 1.0f, 1.0f, 1.0f});
    layers.Draw(&view);
    canvas.EndDraw();
    const QImage image = canvas.GetImage().copy();
    canvastest::SaveScreen(image, screen);
    return image;
}

} // namespace

TEST(RasterDraw, GeoTiffQuadrantsLandWhereItsCornersSay)
{
    BV_REQUIRE_PEER("gdal_translate");
    charttest::CContext context(true);
    const QString folder = bvtest::NewTempFolder();
    ASSERT_TRUE(QuadrantImage(40, 30).save(folder + "/q.png"));
    const QString tif = folder + "/q.tif";
    ASSERT_TRUE(rastertest::GdalTranslate({"-of", "GTiff", "-a_srs", "EPSG:32631", "-a_ullr", "500000", "6000300", "500400",
                                           "6000000", folder + "/q.png", tif}));
    CLayers layers;
    auto* layer = new CLayer;
    ASSERT_EQ(CLayers::OpenLayer(layer, tif, LAYER_RASTER, MAP_GEOTIFF), 0);
    layers.Add(layer);
    // 2 map units a pixel: the picture covers screen x 50 .. 250 and y 50 .. 200.
    const QImage img = DrawOnChartView(layers, 499900, 5999900, 500500, 6000400, 300, 250, "raster_geotiff_quadrants");
    const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 230), yellow(240, 240, 0), white(255, 255, 255);
    EXPECT_TRUE(IsColor(img, 100, 80, red));
    EXPECT_TRUE(IsColor(img, 200, 80, green));
    EXPECT_TRUE(IsColor(img, 100, 170, blue));
    EXPECT_TRUE(IsColor(img, 200, 170, yellow));
    EXPECT_TRUE(IsColor(img, 52, 52, red));
    EXPECT_TRUE(IsColor(img, 247, 197, yellow));
    EXPECT_TRUE(IsColor(img, 47, 100, white));
    EXPECT_TRUE(IsColor(img, 253, 100, white));
    EXPECT_TRUE(IsColor(img, 150, 47, white));
    EXPECT_TRUE(IsColor(img, 150, 203, white));
}

TEST(RasterDraw, GeoTiffWiderThanOneBitmapIsReadIntoTiles)
{
    BV_REQUIRE_PEER("gdal_translate");
    charttest::CContext context(true);
    const QString folder = bvtest::NewTempFolder();
    ASSERT_TRUE(QuadrantImage(4, 2).save(folder + "/q.png"));
    const QString tif = folder + "/wide.tif";
    ASSERT_TRUE(rastertest::GdalTranslate({"-of", "GTiff", "-outsize", "16500", "1100", "-r", "nearest", "-a_srs", "EPSG:32631",
                                           "-a_ullr", "0", "1100", "16500", "0", "-co", "TILED=YES", "-co", "COMPRESS=DEFLATE",
                                           folder + "/q.png", tif}));
    CLayers layers;
    auto* layer = new CLayer;
    ASSERT_EQ(CLayers::OpenLayer(layer, tif, LAYER_RASTER, MAP_GEOTIFF), 0);
    layers.Add(layer);
    EXPECT_TRUE(layer->bitmap.isNull());
    EXPECT_EQ(layer->sizeX, 16500);
    EXPECT_EQ(layer->sizeY, 1100);
    ASSERT_EQ(layer->textures->GetTiles().size(), 34u);
    EXPECT_EQ(layer->textures->GetColumns(), 17);
    EXPECT_EQ(layer->textures->GetRows(), 2);
    const CTexture* last = layer->textures->GetTiles().back();
    EXPECT_EQ(last->row, 1u);
    EXPECT_EQ(last->column, 16u);
    EXPECT_EQ(last->bitmap.size(), QSize(16500 - 16 * 1024, 1100 - 1024));
    // 10 map units a pixel: the quadrants meet at screen x 825 and y 55.
    const QImage img = DrawOnChartView(layers, 0, 0, 16500, 1100, 1650, 110, "raster_geotiff_wide_tiles");
    EXPECT_TRUE(IsColor(img, 400, 20, QColor(220, 0, 0)));
    EXPECT_TRUE(IsColor(img, 1200, 20, QColor(0, 200, 0)));
    EXPECT_TRUE(IsColor(img, 400, 90, QColor(0, 0, 230)));
    EXPECT_TRUE(IsColor(img, 1200, 90, QColor(240, 240, 0)));
    EXPECT_TRUE(IsColor(img, 1645, 107, QColor(240, 240, 0)));
    EXPECT_TRUE(IsColor(img, 820, 50, QColor(220, 0, 0)));
    EXPECT_TRUE(IsColor(img, 830, 60, QColor(240, 240, 0)));
    // The seams between tiles (x 1024 and y 76 in the map: screen column 102, row 102) show no
    // background.
    for (int y : {20, 90})
        EXPECT_TRUE(IsColor(img, 102, y, img.pixelColor(100, y), 12)) << y;
    EXPECT_TRUE(IsColor(img, 400, 102, QColor(0, 0, 230), 12));
    EXPECT_TRUE(IsColor(img, 1200, 102, QColor(240, 240, 0), 12));
}

TEST(RasterDraw, TilesOfAGeoTiffPlacedByAWorldFileKeepTheirRowsInOrder)
{
    charttest::CContext context(false);
    // 1100 × 1100 pixels: 2 × 2 tiles; the top half red, the bottom half blue. The second tile
    // row (pixel rows 1024 .. 1099) lies at the south edge.
    QImage picture(1100, 1100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0, 0, 230));
    for (int y = 0; y < 550; ++y)
        for (int x = 0; x < 1100; ++x)
            picture.setPixel(x, y, qRgb(220, 0, 0));
    auto* layer = new CLayer;
    layer->kind = LAYER_RASTER;
    layer->format = MAP_GEOTIFF;
    layer->minX = 0;
    layer->maxX = 1100;
    layer->minY = 0;
    layer->maxY = 1100;
    layer->scaleX = 1.0;
    layer->scaleY = -1.0;
    CCanvas tileCanvas;
    ASSERT_TRUE(tileCanvas.CreateCompatible(nullptr, 1, 1));
    ASSERT_TRUE(layer->textures->Load(&tileCanvas, layer, picture));
    CLayers layers;
    layers.Add(layer);
    const QImage img = DrawOnChartView(layers, -50, -50, 1150, 1150, 120, 120, "raster_geotiff_tiles_world_file");
    // 10 units a pixel, the picture from screen 5 to 115.
    EXPECT_TRUE(IsColor(img, 60, 10, QColor(220, 0, 0)));
    EXPECT_TRUE(IsColor(img, 60, 80, QColor(0, 0, 230)));
    EXPECT_TRUE(IsColor(img, 60, 112, QColor(0, 0, 230)));
    EXPECT_TRUE(IsColor(img, 60, 2, QColor(255, 255, 255)));
    EXPECT_TRUE(IsColor(img, 60, 118, QColor(255, 255, 255)));
}

TEST(RasterDraw, PicturesDrawnSmallUseHalvedCopiesKeptWhileThePictureStays)
{
    QImage picture(1024, 600, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(10, 120, 200));
    CReducedPictures reduced;
    struct Case {
        double width, height;
        QSize size;
    } cases[] = {{1024, 600, {1024, 600}}, {600, 200, {1024, 600}}, {512, 300, {512, 300}}, {100, 100, {256, 150}},
                 {100, 10, {128, 75}},     {1, 1, {2, 1}},           {2000, 2000, {1024, 600}}};
    for (const Case& c : cases) {
        const QImage& used = reduced.For(picture, c.width, c.height);
        EXPECT_EQ(used.size(), c.size) << c.width << " x " << c.height;
        EXPECT_EQ(used.pixel(used.width() / 2, used.height() / 2), picture.pixel(0, 0));
    }
    // The same copy while the picture stays; new copies for a changed picture.
    const qint64 kept = reduced.For(picture, 100, 100).cacheKey();
    EXPECT_EQ(reduced.For(picture, 100, 100).cacheKey(), kept);
    picture.fill(QColor(200, 30, 30));
    const QImage& changed = reduced.For(picture, 100, 100);
    EXPECT_NE(changed.cacheKey(), kept);
    EXPECT_EQ(changed.pixel(10, 10), picture.pixel(0, 0));
}

TEST(RasterDraw, ChartsAreDrawnInTheProjectGrid)
{
    charttest::CContext context(true);
    ASSERT_TRUE(context.utmLoaded);
    const QString folder = bvtest::NewTempFolder();
    // A chart of four quadrant colours over 3.0 .. 3.1 east, 51.45 .. 51.5 north.
    rastertest::SChart chart;
    chart.width = 80;
    chart.height = 60;
    chart.palette = {0xDC0000, 0x00C800, 0x0000E6, 0xF0F000};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            chart.pixels.push_back(static_cast<uint8_t>(y < 30 ? (x < 40 ? 1 : 2) : (x < 40 ? 3 : 4)));
    chart.refs = {{0, 0, 51.5, 3.0}, {80, 0, 51.5, 3.1}, {80, 60, 51.45, 3.1}, {0, 60, 51.45, 3.0}};
    const QString kap = folder + "/quadrants.kap";
    ASSERT_TRUE(rastertest::WriteBytes(kap, rastertest::ChartBytes(chart)));
    CLayers layers;
    auto* layer = new CLayer;
    ASSERT_EQ(CLayers::OpenLayer(layer, kap, LAYER_RASTER, MAP_BSB), 0);
    layers.Add(layer);
    const double minX = layer->minX, minY = layer->minY, maxX = layer->maxX, maxY = layer->maxY;
    const QImage img = DrawOnChartView(layers, minX, minY, maxX, maxY, 400, 300, "raster_bsb_quadrants");
    // The quadrants' middles, from the reference points converted to the grid.
    const auto probe = [&](double latitude, double longitude, QColor colour) {
        double n = 0.0, e = 0.0;
        ASSERT_EQ(context.cfg.WGS84ToMap(latitude, longitude, n, e), 0);
        const int sx = static_cast<int>((e - minX) / (maxX - minX) * 400);
        const int sy = static_cast<int>((maxY - n) / (maxY - minY) * 300);
        EXPECT_TRUE(IsColor(img, sx, sy, colour)) << latitude << " " << longitude;
    };
    probe(51.4875, 3.025, QColor(220, 0, 0));
    probe(51.4875, 3.075, QColor(0, 200, 0));
    probe(51.4625, 3.025, QColor(0, 0, 230));
    probe(51.4625, 3.075, QColor(240, 240, 0));
}

TEST(RasterDraw, PublicChartOnTheChartView)
{
    const QString kap = bvtest::SharedTestData(QStringLiteral("bsb/NZ61401.KAP"));
    if (kap.isEmpty() || !QFile::exists(kap)) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "the shared test data folder is missing";
        GTEST_SKIP() << "the shared test data folder is missing";
    }
    charttest::CContext context(false);
    CCoordSys utm;
    ASSERT_EQ(context.cfg.LoadGrid(32759, utm), 0);
    context.cfg.SetMapCoordSys(utm);
    CLayers layers;
    auto* layer = new CLayer;
    ASSERT_EQ(CLayers::OpenLayer(layer, kap, LAYER_RASTER, MAP_BSB), 0);
    layers.Add(layer);
    // Tasman Bay lies in UTM zone 59 south: eastings of a few hundred km, northings near 5.4 million.
    EXPECT_GT(layer->minX, 400000.0);
    EXPECT_LT(layer->maxX, 800000.0);
    EXPECT_GT(layer->minY, 5300000.0);
    EXPECT_LT(layer->maxY, 5600000.0);
    const double w = layer->maxX - layer->minX, h = layer->maxY - layer->minY;
    const QImage img = DrawOnChartView(layers, layer->minX, layer->minY, layer->maxX, layer->maxY, 800,
                                       static_cast<int>(800 * h / w), "raster_bsb_nz61401");
    // The chart fills the view: land (its sand colour, RGB/6) covers a good part of it.
    int land = 0;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            land += IsColor(img, x, y, QColor(246, 200, 110), 30) ? 1 : 0;
    EXPECT_GT(land, img.width() * img.height() / 16 / 10);
}
