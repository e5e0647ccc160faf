// GeoTIFF layers against GDAL: files made by gdal_translate (pixel scale and tie point, the
// big-endian twin, a plain TIFF with its world file, raster positions of pixel centres, 16-bit and
// floating-point samples) and the
// public samples are placed where gdalinfo puts their corners, decode to the source's pixels, and
// carry their GeoKeys and coordinate system.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "ChartTestSupport.h"
#include "RasterTestSupport.h"
#include "canvas/ShapeAttributes.h"
#include "map/Layers.h"
#include "map/readers/FileGeoTiff.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Compares the layer's edges with those gdalinfo reports for the same file, in the order minX,
// minY, maxX, maxY. The ASSERT returns from this helper only, so a caller carries on after a
// failed lookup with the test already marked as failed.
void ExpectGdalExtent(const CLayer& layer, const QString& path)
{
    double e[4];
    ASSERT_TRUE(rastertest::GdalExtent(path, e)) << qPrintable(path);
    // One tolerance serves all four edges and grows with the size of the top edge: a top of
    // 6000300 allows about 6 map units, while a top between -1 and 1 allows 1e-6.
    const double tol = 1e-6 * std::max(1.0, std::fabs(e[3]));
    EXPECT_NEAR(layer.minX, e[0], tol) << qPrintable(path);
    EXPECT_NEAR(layer.minY, e[1], tol) << qPrintable(path);
    EXPECT_NEAR(layer.maxX, e[2], tol) << qPrintable(path);
    EXPECT_NEAR(layer.maxY, e[3], tol) << qPrintable(path);
}

// Gives an empty string for a property the layer lacks, so a missing GeoKey shows up as a failed
// comparison in the test instead of a null dereference.
QString PropertyValue(CLayer& layer, const char* name)
{
    CShapeAttribute* a = layer.properties->Find(QString::fromLatin1(name));
    return a ? a->value : QString();
}

// A 20 x 10 pattern picture in a new temporary folder, the source of the files gdal_translate
// makes; empty when it cannot be written.
QString PatternPng()
{
    const QString png = bvtest::NewTempFolder() + "/source.png";
    return rastertest::PatternImage(20, 10).save(png) ? png : QString();
}

} // namespace

// One source picture is translated into several TIFF encodings with the same placement, so each
// case must end with the same size, pixel scale and extent. Only the pixel check differs between
// the cases.
TEST(GeoTiff, GdalTranslatedFilesArePlacedAsGdalinfoSaysAndDecodeToTheirPixels)
{
    BV_REQUIRE_PEER("gdal_translate");
    BV_REQUIRE_PEER("gdalinfo");
    charttest::CContext context(true);
    const QString folder = bvtest::NewTempFolder();
    const QImage source = rastertest::PatternImage(40, 30);
    const QString png = folder + "/source.png";
    ASSERT_TRUE(source.save(png));
    // -a_ullr takes the upper left corner, then the lower right one. The 400 by 300 units spread
    // over 40 by 30 pixels give the 10-unit pixels expected below.
    const QStringList place = {"-a_srs", "EPSG:32631", "-a_ullr", "500000", "6000300", "500400", "6000000"};
    // The baseline profile leaves the GeoTIFF tags out and TFW=YES writes a world file beside the
    // picture, so that case can only be placed through the .tfw. The others carry their placement
    // inside the TIFF.
    struct Case {
        const char* name;
        QStringList options;
        // False where the samples are wider than 8 bits: they are rescaled for display, so their
        // colours need not equal the source's.
        bool exactPixels;
    } cases[] = {
        {"little.tif", {}, true},
        {"big.tif", {"-co", "ENDIANNESS=BIG"}, true},
        {"tiled.tif", {"-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16", "-co", "COMPRESS=DEFLATE"}, true},
        {"baseline.tif", {"-co", "PROFILE=BASELINE", "-co", "TFW=YES"}, true},
        {"point.tif", {"-mo", "AREA_OR_POINT=Point"}, true},
        {"wide.tif", {"-ot", "UInt16", "-scale", "0", "255", "0", "65535"}, false},
        {"float.tif", {"-ot", "Float32"}, false},
    };
    for (const Case& c : cases) {
        const QString tif = folder + "/" + c.name;
        ASSERT_TRUE(rastertest::GdalTranslate(QStringList{"-of", "GTiff"} + place + c.options + QStringList{png, tif})) << c.name;
        CLayer layer;
        ASSERT_EQ(CLayers::OpenLayer(&layer, tif, LAYER_RASTER, MAP_GEOTIFF), 0) << c.name;
        EXPECT_EQ(layer.sizeX, 40) << c.name;
        EXPECT_EQ(layer.sizeY, 30) << c.name;
        ExpectGdalExtent(layer, tif);
        // The sign is dropped because only the pixel size matters here; the direction of the axes
        // is covered by the extent check above.
        EXPECT_DOUBLE_EQ(std::fabs(layer.scaleX), 10.0) << c.name;
        EXPECT_DOUBLE_EQ(std::fabs(layer.scaleY), 10.0) << c.name;
        ASSERT_FALSE(layer.bitmap.isNull()) << c.name;
        if (c.exactPixels) {
            // The steps give x = 0, 9, 18, 27, 36 and y = 0, 7, 14, 21, 28. With 16-pixel tiles
            // that reaches all six tiles of tiled.tif, including the partly filled ones at the
            // right and bottom, so a misplaced tile would show.
            for (int y = 0; y < 30; y += 7)
                for (int x = 0; x < 40; x += 9)
                    EXPECT_EQ(layer.bitmap.pixel(x, y), source.pixel(x, y)) << c.name << " " << x << "," << y;
        } else {
            // Wide samples are scaled over the bands' range: the red ramp along x stays a ramp.
            EXPECT_LT(qRed(layer.bitmap.pixel(2, 0)), qRed(layer.bitmap.pixel(30, 0))) << c.name;
        }
    }
}

// With NBITS=1 a sample is a single bit, so a stored 1 has to come out as full white and not as
// grey level 1.
TEST(GeoTiff, BilevelScansShowBlackAndWhite)
{
    BV_REQUIRE_PEER("gdal_translate");
    charttest::CContext context(true);
    const QString folder = bvtest::NewTempFolder();
    QImage scan(16, 8, QImage::Format_Grayscale8);
    // A checkerboard: pixels whose x + y is odd are white. So (1, 0) and (3, 4), with sums 1 and
    // 7, are white and (0, 0) is black; neighbouring bits differ, which exposes a wrong bit order
    // or row offset.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            scan.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ASSERT_TRUE(scan.save(folder + "/scan.png"));
    const QString tif = folder + "/scan.tif";
    ASSERT_TRUE(rastertest::GdalTranslate({"-of", "GTiff", "-co", "NBITS=1", "-a_srs", "EPSG:32631", "-a_ullr", "0", "8", "16", "0",
                                           folder + "/scan.png", tif}));
    CLayer layer;
    ASSERT_EQ(CLayers::OpenLayer(&layer, tif, LAYER_RASTER, MAP_GEOTIFF), 0);
    EXPECT_EQ(layer.bitmap.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(layer.bitmap.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(layer.bitmap.pixel(3, 4), qRgb(255, 255, 255));
}

TEST(GeoTiff, GeoKeysGiveTheLayerItsSystemAndProperties)
{
    BV_REQUIRE_PEER("gdal_translate");
    charttest::CContext context(true);
    // The comparison with the project's system further down needs the UTM 31 north grid to be
    // loaded, so the test stops here without it.
    ASSERT_TRUE(context.utmLoaded);
    const QString png = PatternPng();
    ASSERT_FALSE(png.isEmpty());
    // PatternPng returns only the picture's path; its temporary folder is recovered from that so
    // that the TIFF lands beside it.
    const QString tif = QFileInfo(png).path() + "/utm.tif";
    ASSERT_TRUE(rastertest::GdalTranslate({"-of", "GTiff", "-a_srs", "EPSG:32631", "-a_ullr", "500000", "6000100", "500200",
                                           "6000000", png, tif}));
    CLayer layer;
    ASSERT_EQ(CLayers::OpenLayer(&layer, tif, LAYER_RASTER, MAP_GEOTIFF), 0);
    EXPECT_EQ(PropertyValue(layer, "ProjectedCSTypeGeoKey"), QStringLiteral("32631"));
    // Model type 1 is a projected system in GeoTIFF, which is what makes the ProjectedCSTypeGeoKey
    // above the one that names the grid.
    EXPECT_EQ(PropertyValue(layer, "GTModelTypeGeoKey"), QStringLiteral("1"));
    EXPECT_EQ(layer.coordinateSystem.gridId, 32631);
    EXPECT_EQ(layer.coordinateSystem.IsEqual(context.cfg.GetMapCoordSys()), 1);

    // A system chosen before is kept.
    CLayer chosen;
    // Set before the file is opened, and different from the file's own 32631, so an overwrite by
    // the reader would be noticed.
    chosen.coordinateSystem.gridId = 25832;
    ASSERT_EQ(CLayers::OpenLayer(&chosen, tif, LAYER_RASTER, MAP_GEOTIFF), 0);
    EXPECT_EQ(chosen.coordinateSystem.gridId, 25832);
}

// A raster is drawn at its own coordinates: one in another grid than the project's (UTM 31 north
// here), or in degrees, is reported when it joins the project's layers; one in the project's grid
// is not.
TEST(GeoTiff, ARasterInAnotherSystemThanTheProjectsIsReported)
{
    BV_REQUIRE_PEER("gdal_translate");
    charttest::CContext context(true);
    ASSERT_TRUE(context.utmLoaded);
    const QString png = PatternPng();
    ASSERT_FALSE(png.isEmpty());
    const QString folder = QFileInfo(png).path();
    struct Case {
        const char* srs;
        const char* ullr[4];
        const char* named;   // in the report; none when null
    };
    // The first two cases use the same corner numbers, so only the coordinate system can make the
    // difference between silence and a report.
    const Case cases[] = {
        {"EPSG:32631", {"500000", "6000100", "500200", "6000000"}, nullptr},
        {"EPSG:32632", {"500000", "6000100", "500200", "6000000"}, "(EPSG:32632)"},
        {"EPSG:4326", {"3.0", "54.1", "3.2", "54.0"}, "(EPSG:4326)"},
    };
    for (const Case& c : cases) {
        // Each system gets a file of its own, such as EPSG_32632.tif; the colon is replaced
        // because not every file system accepts it in a name.
        const QString tif = folder + "/" + QString::fromLatin1(c.srs).replace(':', '_') + ".tif";
        ASSERT_TRUE(rastertest::GdalTranslate({"-of", "GTiff", "-a_srs", c.srs, "-a_ullr", c.ullr[0], c.ullr[1], c.ullr[2],
                                               c.ullr[3], png, tif}));
        // Created inside the loop and before AddFile, so that it sees the report of this case and
        // none of an earlier one.
        bvtest::CLogCapture reports;
        CLayers layers;
        ASSERT_TRUE(layers.AddFile(tif, LAYER_RASTER, MAP_GEOTIFF)) << c.srs;
        const QStringList shown = reports.ShownReports();
        if (!c.named) {
            EXPECT_TRUE(shown.isEmpty()) << c.srs;
            continue;
        }
        // Exactly one report is expected, and it must name the file, the raster's system and the
        // project's system.
        ASSERT_EQ(shown.size(), 1) << c.srs;
        EXPECT_TRUE(shown[0].contains(tif)) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[0].contains(QString::fromLatin1(c.named))) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[0].contains(QStringLiteral("(EPSG:32631)"))) << qPrintable(shown[0]);
    }

    // The public sample, ETRS89 / UTM zone 32 north in a grid of its own (no catalogue id).
    const QString sample = bvtest::SharedTestData(QStringLiteral("geotiff/wf_100m_klas.tif"));
    // Missing samples fail the test where the peers are required and merely skip it elsewhere. The
    // generated cases above have already run by then.
    if (sample.isEmpty() || !QFile::exists(sample)) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "the shared test data folder is missing";
        GTEST_SKIP() << "the shared test data folder is missing";
    }
    bvtest::CLogCapture reports;
    CLayers layers;
    ASSERT_TRUE(layers.AddFile(sample, LAYER_RASTER, MAP_GEOTIFF));
    const QStringList shown = reports.ShownReports();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(sample)) << qPrintable(shown[0]);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("(EPSG:32631)"))) << qPrintable(shown[0]);
}

// Each sample is measured against gdalinfo's reading of that same file, so no corner coordinates
// are written down here.
TEST(GeoTiff, PublicSamplesArePlacedAsGdalinfoSays)
{
    BV_REQUIRE_PEER("gdalinfo");
    const QString tif = bvtest::SharedTestData(QStringLiteral("geotiff/wf_100m_klas.tif"));
    const QString baseline = bvtest::SharedTestData(QStringLiteral("geotiff/wf_100m_klas_baseline.tif"));
    if (tif.isEmpty() || !QFile::exists(tif)) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "the shared test data folder is missing";
        GTEST_SKIP() << "the shared test data folder is missing";
    }
    charttest::CContext context(false);
    for (const QString& path : {tif, baseline}) {
        CLayer layer;
        ASSERT_EQ(CLayers::OpenLayer(&layer, path, LAYER_RASTER, MAP_GEOTIFF), 0) << qPrintable(path);
        ExpectGdalExtent(layer, path);
        EXPECT_FALSE(layer.bitmap.isNull());
    }
}

// Each handwritten file has a different placement tag set. Embedded tags must win over a world
// file, an unusable tie point must fall back to the world file, and a file with neither must be
// refused.
TEST(GeoTiff, DirectoryFaultsFallToTheNextPlacementOrFail)
{
    charttest::CContext context(false);
    bvtest::CLogCapture log;
    const QString folder = bvtest::NewTempFolder();
    // A little-endian TIFF of 4 × 2 grey pixels with the tags given, written by hand.
    const auto write = [&](const QString& name, const std::vector<std::pair<uint16_t, std::vector<double>>>& tags,
                           std::vector<uint16_t> keys = {}) {
        // The length is given because the header ends in a zero byte, which would otherwise be
        // taken as the end of the string.
        QByteArray b("II*\0", 4);
        const auto u16 = [&b](uint16_t v) { b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
        const auto u32 = [&b](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        u32(8);
        // Eight fixed entries are written below, then one per extra tag and one for the keys. This
        // number must stay in step with the calls to entry, since dataStart is computed from it.
        const int count = 8 + static_cast<int>(tags.size()) + (keys.empty() ? 0 : 1);
        // Header, entry count, 12 bytes per entry and the offset of the next directory. With two
        // extra tags there are 10 entries: 8 + 2 + 120 + 4 = 134, so the pixels start at 134, the
        // scale at 142 and the tie point at 166.
        const uint32_t dataStart = 8 + 2 + 12 * static_cast<uint32_t>(count) + 4;
        QByteArray data;
        u16(static_cast<uint16_t>(count));
        const auto entry = [&](uint16_t tag, uint16_t type, uint32_t n, uint32_t value) {
            u16(tag);
            u16(type);
            u32(n);
            // A single 16-bit value sits in the first half of the 4-byte field, padded with zero.
            // For the other entries the field holds a 32-bit number, either the value itself or
            // the offset of the data.
            if (type == 3 && n == 1) {
                u16(static_cast<uint16_t>(value));
                u16(0);
            } else {
                u32(value);
            }
        };
        // Width 4, height 2, 8 bits, no compression, zero shown as black. TIFF wants the entries
        // in ascending tag order, so the extra tags passed in must be numbered above 279 and
        // ascending too.
        entry(256, 3, 1, 4);
        entry(257, 3, 1, 2);
        entry(258, 3, 1, 8);
        entry(259, 3, 1, 1);
        entry(262, 3, 1, 1);
        const uint32_t pixels = dataStart;
        data.append(QByteArray("\x10\x40\x80\xF0\x20\x60\xA0\xD0", 8));
        // A single strip holds both rows: its offset, its 2 rows and its 8 bytes.
        entry(273, 4, 1, pixels);
        entry(278, 3, 1, 2);
        entry(279, 4, 1, 8);
        for (const auto& [tag, values] : tags) {
            // The offset is taken before the values are appended, so it points at the first of
            // them.
            entry(tag, 12, static_cast<uint32_t>(values.size()), dataStart + static_cast<uint32_t>(data.size()));
            // The doubles are copied in the host's byte order, which has to be little-endian to
            // match the header.
            for (double v : values)
                data.append(reinterpret_cast<const char*>(&v), 8);
        }
        if (!keys.empty()) {
            entry(34735, 3, static_cast<uint32_t>(keys.size()), dataStart + static_cast<uint32_t>(data.size()));
            for (uint16_t k : keys)
                data.append(reinterpret_cast<const char*>(&k), 2);
        }
        // A next-directory offset of zero ends the chain after this one directory.
        u32(0);
        b += data;
        return rastertest::WriteBytes(folder + "/" + name, b);
    };
    // Pixel corner (0, 0) lies at 500000, 6000000 with 1-unit pixels, so the 4 by 2 picture
    // reaches to 500004 and down to 5999998.
    const std::vector<double> scale = {1, 1, 0}, tie = {0, 0, 0, 500000, 6000000, 0};
    ASSERT_TRUE(write("scaled.tif", {{33550, scale}, {33922, tie}}));
    // Deliberately contradicts the tags: were it used, the pixels would be 5 units wide and the
    // extent check would fail.
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/scaled.tfw", "5\n0\n0\n-5\n0\n0\n"));
    ASSERT_TRUE(write("shorttie.tif", {{33550, scale}, {33922, {0, 0, 500000}}}));
    // A world file gives the centre of the first pixel. With 2-unit pixels, 101 and 199 put the
    // corner at 100, 200, and the picture ends at 108, 196.
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/shorttie.tfw", "2\n0\n0\n-2\n101\n199\n"));
    // The 4 by 4 matrix is stored row by row: x = 2 * column + 1000 and y = -3 * row + 2000, which
    // gives 1008 at the right and 1994 at the bottom.
    ASSERT_TRUE(write("matrix.tif", {{34264, {2, 0, 0, 1000, 0, -3, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 1}}}));
    ASSERT_TRUE(write("nothing.tif", {}));
    // The first four numbers are the key header, whose last one counts two keys. Each key then
    // takes four: 1024 (model type) is 1, projected, and 3075 (projection method) is 17, the ID
    // the log must name.
    ASSERT_TRUE(write("unknownprojection.tif", {{33550, scale}, {33922, tie}}, {1, 1, 0, 2, 1024, 0, 1, 1, 3075, 0, 1, 17}));

    struct Case {
        const char* name;
        int result;
        double extent[4];
    } cases[] = {
        {"scaled.tif", 0, {500000, 5999998, 500004, 6000000}},
        {"shorttie.tif", 0, {100, 196, 108, 200}},
        {"matrix.tif", 0, {1000, 1994, 1008, 2000}},
        {"nothing.tif", -1, {0, 0, 0, 0}},
        {"unknownprojection.tif", 0, {500000, 5999998, 500004, 6000000}},
    };
    for (const Case& c : cases) {
        CLayer layer;
        EXPECT_EQ(CLayers::OpenLayer(&layer, folder + "/" + c.name, LAYER_RASTER, MAP_GEOTIFF), c.result) << c.name;
        // A refused file has no extent or bitmap to compare; its row of zeros is only a filler.
        if (c.result != 0)
            continue;
        EXPECT_DOUBLE_EQ(layer.minX, c.extent[0]) << c.name;
        EXPECT_DOUBLE_EQ(layer.minY, c.extent[1]) << c.name;
        EXPECT_DOUBLE_EQ(layer.maxX, c.extent[2]) << c.name;
        EXPECT_DOUBLE_EQ(layer.maxY, c.extent[3]) << c.name;
        // Pixel (3, 0) is the fourth byte of the strip, 0xF0, so the grey values must arrive
        // unscaled whichever way the file was placed.
        EXPECT_EQ(qGray(layer.bitmap.pixel(3, 0)), 0xF0) << c.name;
    }
    // The capture was opened before the files were loaded, so the messages of all cases are in it.
    EXPECT_TRUE(log.Contains(QStringLiteral("[GeoTIFF] Error processing tie point. Expected at least 6 values, instead we got 3 values.")));
    EXPECT_TRUE(log.Contains(QStringLiteral("[GeoTIFF] Failed to import GeoTIFF file because it doesn't contain geo-referencing information")));
    EXPECT_TRUE(log.Contains(QStringLiteral("[GeoTIFF] Map uses unsupported map projection, ID = [17].")));
    CLayer unknown;
    ASSERT_EQ(CLayers::OpenLayer(&unknown, folder + "/unknownprojection.tif", LAYER_RASTER, MAP_GEOTIFF), 0);
    // An unsupported projection does not stop the load: the raster is still placed by its tags,
    // and the grid id becomes 32767, GeoTIFF's code for a user-defined system.
    EXPECT_EQ(unknown.coordinateSystem.gridId, 32767);
}
