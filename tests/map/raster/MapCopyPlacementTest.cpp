// A picture map copied into a project (Import Map, Clone Project) takes the world file the image
// reader places its source by, whatever the world file's name and case: the copy is read where the
// source is, and no other world file comes along.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "ChartTestSupport.h"
#include "RasterTestSupport.h"
#include "canvas/Canvas.h"
#include "map/Layers.h"
#include "project/MapFileCopy.h"
#include "support/TestSupport.h"

namespace {

// A world file whose upper-left pixel centre lies at (100·n + 0.5, 2000 - 0.5): each world file of
// a case places the 8 × 4 picture at another x, so the one the reader took shows in the extent.
QByteArray World(int n)
{
    return QByteArray::number(n * 100) + ".5\n";
}

struct SPlacement {
    double minX = 0, minY = 0, maxX = 0, maxY = 0, scaleX = 0, scaleY = 0;
    bool operator==(const SPlacement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SPlacement& p)
{
    return out << "[" << p.minX << ", " << p.minY << ", " << p.maxX << ", " << p.maxY << " / " << p.scaleX << ", " << p.scaleY << "]";
}

// The placement of world file n (0: none, the layer's defaults) on the 8 × 4 picture.
SPlacement Expected(int n)
{
    if (n == 0)
        return {0.0, 0.0, 0.0, 0.0, 1.0, 1.0};
    const double x = n * 100.0;
    return {x, 1996.0, x + 8.0, 2000.0, 1.0, -1.0};
}

// Opens the picture as a raster layer of its format and gives its placement; false when it does
// not open.
bool Placement(const QString& path, int format, SPlacement& out)
{
    CLayer layer;
    if (CLayers::OpenLayer(&layer, path, LAYER_RASTER, format) != 0)
        return false;
    out = {layer.minX, layer.minY, layer.maxX, layer.maxY, layer.scaleX, layer.scaleY};
    return true;
}

} // namespace

TEST(MapCopyPlacement, TheCopyIsPlacedByTheWorldFileItsSourceIsPlacedBy)
{
    charttest::CContext context(false);
    const struct {
        const char* picture;
        int format;
        QStringList worlds;   // world files beside it; the first holds placement 1, the next 2, ...
        int placedBy;         // the world file the reader takes (1-based), 0 for none
        QStringList copied;   // the project's folder afterwards
    } cases[] = {
        // The reader takes the format's world file, then "wld"; GDAL's long names are not read.
        {"map.png", MAP_PNG, {"map.pngw", "map.wld"}, 2, {"map.png", "map.wld"}},
        {"map.png", MAP_PNG, {"map.pgw", "map.pngw", "map.wld"}, 1, {"map.pgw", "map.png"}},
        {"map.png", MAP_PNG, {"map.pngw"}, 0, {"map.png"}},
        {"MAP.PNG", MAP_PNG, {"MAP.PGW"}, 1, {"MAP.PGW", "MAP.PNG"}},
        {"map.png", MAP_PNG, {"map.PGW", "map.WLD"}, 1, {"map.PGW", "map.png"}},
        {"photo.jpeg", MAP_JPEG, {"photo.jpegw", "photo.wld"}, 2, {"photo.jpeg", "photo.wld"}},
        {"photo.jpeg", MAP_JPEG, {"photo.jgw", "photo.wld"}, 1, {"photo.jgw", "photo.jpeg"}},
        {"photo.jpg", MAP_JPEG, {"photo.jpgw", "photo.JGW"}, 2, {"photo.JGW", "photo.jpg"}},
        {"Photo.jpeg", MAP_JPEG, {"PHOTO.JGW"}, 1, {"Photo.JGW", "Photo.jpeg"}},
        {"PHOTO.JPG", MAP_JPEG, {"PHOTO.Wld"}, 1, {"PHOTO.JPG", "PHOTO.Wld"}},
        // A TIFF without GeoTIFF tags is placed by its world file: "tfw", else "wld".
        {"scan.tif", MAP_GEOTIFF, {"scan.tifw", "scan.wld"}, 2, {"scan.tif", "scan.wld"}},
        {"scan.tiff", MAP_GEOTIFF, {"scan.TFW", "scan.tiffw", "scan.wld"}, 1, {"scan.TFW", "scan.tiff"}},
        {"SCAN.TIF", MAP_GEOTIFF, {"SCAN.TFW", "SCAN.tfw"}, 1, {"SCAN.TFW", "SCAN.TIF"}},
        {"scan.tif", MAP_GEOTIFF, {"scan.TFW", "scan.tfw"}, 2, {"scan.tfw", "scan.tif"}},
    };
    const QImage picture = rastertest::PatternImage(8, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 with %2").arg(QLatin1String(c.picture), c.worlds.join(QLatin1Char(' ')))));
        const QString source = bvtest::NewTempFolder(QStringLiteral("picture_in"));
        const QString path = source + QLatin1Char('/') + QLatin1String(c.picture);
        QString error;
        ASSERT_TRUE(SaveBitmapToFile(path, picture, error)) << qPrintable(error);
        for (int i = 0; i < c.worlds.size(); ++i)
            ASSERT_TRUE(rastertest::WriteBytes(source + QLatin1Char('/') + c.worlds[i], "1\n0\n0\n-1\n" + World(i + 1) + "1999.5\n"));

        SPlacement original;
        ASSERT_TRUE(Placement(path, c.format, original));
        EXPECT_EQ(original, Expected(c.placedBy));
        EXPECT_EQ(QFileInfo(CMapFileCopy::FindWorldFile(path)).fileName(), c.placedBy ? c.worlds[c.placedBy - 1] : QString());

        const QString folder = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps");
        QString target;
        ASSERT_TRUE(CMapFileCopy::CopyInto(path, folder, target));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.copied);
        SPlacement copy;
        ASSERT_TRUE(Placement(target, c.format, copy));
        EXPECT_EQ(copy, original);
    }
}
