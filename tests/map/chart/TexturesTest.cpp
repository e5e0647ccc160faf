// Tiled pictures: the cut into tiles of at most 1024 pixels, their places on the screen with and
// without rotation, and brightness.
#include <gtest/gtest.h>

#include <QPainter>

#include "CanvasTestSupport.h"
#include "map/Layer.h"
#include "map/Textures.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {

// Each channel is either 0 or 255, so two quadrants differ by a full channel and a colour
// tolerance cannot confuse them.
const QColor kTextureRed(255, 0, 0), kTextureGreen(0, 255, 0), kTextureBlue(0, 0, 255), kTextureYellow(255, 255, 0);

// Four quadrants: red top left, green top right, blue bottom left, yellow bottom right.
QImage Quadrants(int size)
{
    // A QImage built from a size starts with undefined pixels, so the four fills have to cover all
    // of it. For an odd size h rounds down and the right and bottom quadrants take the extra
    // pixel: size 5 gives 2 and 3.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const int h = size / 2;
    p.fillRect(0, 0, h, h, kTextureRed);
    p.fillRect(h, 0, size - h, h, kTextureGreen);
    p.fillRect(0, h, h, size - h, kTextureBlue);
    p.fillRect(h, h, size - h, size - h, kTextureYellow);
    return image;
}

} // namespace

TEST(MapTextures, PicturesAreCutIntoTilesOfAtMost1024Pixels)
{
    CSurface s(10, 10);
    // Each size is cut into full 1024-pixel tiles with the remainder in the last column or row:
    // 2500 = 1024 + 1024 + 452 gives three columns, while 2048 divides evenly and must not produce
    // an empty third one. 1025 x 1030 leaves remainders both ways, down to a corner tile of 1 x 6.
    struct Case {
        int w, h;
        int columns, rows;
        std::vector<QSize> sizes;
    } cases[] = {
        {2500, 1000, 3, 1, {{1024, 1000}, {1024, 1000}, {452, 1000}}},
        {2048, 1024, 2, 1, {{1024, 1024}, {1024, 1024}}},
        {1, 1, 1, 1, {{1, 1}}},
        {1025, 1030, 2, 2, {{1024, 1024}, {1, 1024}, {1024, 6}, {1, 6}}},
    };
    for (const Case& c : cases) {
        // A new layer for each case, so no tiles of the previous picture can be counted. Its
        // textures object exists from the start and reports that nothing is loaded.
        CLayer layer;
        EXPECT_FALSE(layer.textures->IsLoaded());
        QImage picture(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::gray);
        EXPECT_TRUE(layer.textures->Load(&s.canvas, &layer, picture)) << c.w << "x" << c.h;
        EXPECT_EQ(layer.textures->GetColumns(), c.columns);
        EXPECT_EQ(layer.textures->GetRows(), c.rows);
        const auto& tiles = layer.textures->GetTiles();
        // This must stop the test on a mismatch, because the loop below indexes c.sizes with the
        // tile index.
        ASSERT_EQ(tiles.size(), c.sizes.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i]->bitmap.size(), c.sizes[i]) << c.w << "x" << c.h << " tile " << i;
            // Tiles are stored row by row. In the 1025 x 1030 case index 2 is column 2 % 2 = 0 and
            // row 2 / 2 = 1, the 1024 x 6 tile.
            EXPECT_EQ(tiles[i]->column, i % static_cast<size_t>(c.columns));
            EXPECT_EQ(tiles[i]->row, i / static_cast<size_t>(c.columns));
        }
    }
    // A null picture and a missing canvas are both refused with false, and the layer still counts
    // as not loaded after the two attempts.
    CLayer layer;
    EXPECT_FALSE(layer.textures->Load(&s.canvas, &layer, QImage()));
    EXPECT_FALSE(layer.textures->Load(nullptr, &layer, Quadrants(4)));
    EXPECT_FALSE(layer.textures->IsLoaded());
    s.Finish(QStringLiteral("map_textures_cut"));
}

// A 60-pixel picture on the world square 20..80 of a 100-pixel view (one unit a pixel): upright for a
// world-file raster (y pixel size negative) and for a GeoTIFF (positive), turned about the screen
// centre with the view.
TEST(MapTextures, TilesSitOnTheirExtentUprightAndTurnWithTheView)
{
    // The 90-degree case expects a clockwise quarter turn on the screen: red moves from top left
    // to top right, green to bottom right, yellow to bottom left and blue to top left.
    struct Case {
        const char* name;
        int format;
        double scaleY;
        double rotation;
        // Expected colours at (35, 35), (65, 35), (35, 65), (65, 65).
        QColor tl, tr, bl, br;
    } cases[] = {
        {"map_textures_png_0", MAP_PNG, -1.0, 0.0, kTextureRed, kTextureGreen, kTextureBlue, kTextureYellow},
        {"map_textures_geotiff_0", MAP_GEOTIFF, 1.0, 0.0, kTextureRed, kTextureGreen, kTextureBlue, kTextureYellow},
        {"map_textures_png_90", MAP_PNG, -1.0, 90.0, kTextureBlue, kTextureRed, kTextureYellow, kTextureGreen},
    };
    for (const Case& c : cases) {
        CSurface s(100, 100, QColor(255, 255, 255));
        s.view.SetRotation(c.rotation);
        CLayer layer;
        layer.kind = LAYER_RASTER;
        layer.format = c.format;
        layer.minX = 20;
        layer.minY = 20;
        layer.maxX = 80;
        layer.maxY = 80;
        // 60 pixels over 60 world units give a pixel size of 1. Between the first two cases only
        // the format and the sign of scaleY change, and the expected colours stay the same.
        layer.scaleX = 1.0;
        layer.scaleY = c.scaleY;
        ASSERT_TRUE(layer.textures->Load(&s.canvas, &layer, Quadrants(60)));
        layer.DrawRaster(&s.view);
        const QImage img = s.Finish(QString::fromLatin1(c.name));
        // Pixels 35 and 64 have their centres at 35.5 and 64.5, both 14.5 from the screen centre
        // at 50, so a quarter turn carries each probe point exactly onto another one.
        EXPECT_TRUE(IsColor(img, 35, 35, c.tl)) << c.name;
        EXPECT_TRUE(IsColor(img, 64, 35, c.tr)) << c.name;
        EXPECT_TRUE(IsColor(img, 35, 64, c.bl)) << c.name;
        EXPECT_TRUE(IsColor(img, 64, 64, c.br)) << c.name;
        // Both points lie just outside the extent 20..80, one to the left and one below, and must
        // still show the white background.
        EXPECT_TRUE(IsColor(img, 18, 50, QColor(255, 255, 255))) << c.name;
        EXPECT_TRUE(IsColor(img, 50, 82, QColor(255, 255, 255))) << c.name;
    }
}

// Brightness 0.5 draws the picture's own bytes; 0.8 lifts every channel along the tone curve
// through (0.5, 0.8), for tiles and whole bitmaps alike, drawn at their size or smaller.
TEST(MapTextures, BrightnessHalfKeepsTheBytesAndHigherBrightens)
{
    const QColor grey(100, 100, 100);
    // The layer covers 40 units on a 40-pixel surface, so the 40-pixel picture is drawn one to one
    // and the 120-pixel one is reduced to a third.
    for (int pixels : {40, 120}) {
        for (bool tiled : {true, false}) {
            for (float level : {0.5f, 0.8f}) {
                CSurface s(40, 40, QColor(0, 0, 0));
                CLayer layer;
                layer.kind = LAYER_RASTER;
                layer.format = MAP_BMP;
                layer.minX = 0;
                layer.minY = 0;
                layer.maxX = 40;
                layer.maxY = 40;
                layer.scaleX = 40.0 / pixels;
                layer.scaleY = -40.0 / pixels;
                layer.brightness = level;
                QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
                picture.fill(grey);
                // The same picture goes in either as tiles or as the layer's whole bitmap, and the
                // expected values below are shared by both ways.
                if (tiled)
                    ASSERT_TRUE(layer.textures->Load(&s.canvas, &layer, picture));
                else
                    layer.bitmap = picture;
                layer.DrawRaster(&s.view);
                // Level, kind and size all go into the name (5 or 8 for the level), so the eight
                // combinations do not overwrite each other's saved picture.
                const QImage img = s.Finish(QStringLiteral("map_textures_brightness_%1_%2_%3")
                                                .arg(tiled ? "tiles" : "bitmap")
                                                .arg(static_cast<int>(level * 10))
                                                .arg(pixels));
                // The picture is one flat grey, so reducing it cannot change the value, and the
                // centre pixel stands for the whole without any influence of the edges.
                const QRgb p = img.pixel(20, 20);
                // Comparing floats exactly works here because level is taken unchanged from the
                // list and 0.5 has an exact binary form.
                if (level == 0.5f) {
                    EXPECT_EQ(qRed(p), 100) << tiled;
                    EXPECT_EQ(qGreen(p), 100) << tiled;
                    EXPECT_EQ(qBlue(p), 100) << tiled;
                } else {
                    // 100/255 = 0.392 on the curve's lower half: 0.392 × 2 × 0.8 = 0.627 -> 160.
                    EXPECT_NEAR(qRed(p), 160, 2) << tiled;
                    EXPECT_NEAR(qBlue(p), 160, 2) << tiled;
                }
            }
        }
    }
}
