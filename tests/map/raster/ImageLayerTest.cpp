// Pictures as raster layers: world-file parsing, placement by the world file beside the picture
// (its name compared without regard to case, ".wld" as the fall-back, none at all), the picture
// formats through CLayers::OpenLayer, and GIF pictures written and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImageReader>
#include <QSaveFile>
#include <QTcpServer>
#include <zlib.h>

#include "ChartTestSupport.h"
#include "RasterTestSupport.h"
#include "canvas/Canvas.h"
#include "canvas/GifWriter.h"
#include "map/Layers.h"
#include "map/Textures.h"
#include "map/readers/FileImage.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

bool WriteWorld(const QString& path, const char* text)
{
    return rastertest::WriteBytes(path, QByteArray(text));
}

// A PNG of width × height whose header is whole but whose pixels are missing.
QByteArray Chunk(const char* type, const QByteArray& body)
{
    // A PNG chunk is its length, a four-letter type, the body and a checksum, with both numbers
    // stored high byte first. The checksum has to be right so that a reader gets past the header
    // and judges the picture by the size it states.
    QByteArray out;
    // The length counts the body alone, without type or checksum: 13 for the IHDR built below, 0
    // for IEND.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((static_cast<uint32_t>(body.size()) >> shift) & 0xFF));
    // The checksum runs over type and body together but not over the length, so these two are
    // joined before crc32 sees them.
    const QByteArray typed = QByteArray(type) + body;
    out += typed;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((crc >> shift) & 0xFF));
    return out;
}

QByteArray PngHeader(uint32_t width, uint32_t height)
{
    QByteArray header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(static_cast<char>((v >> shift) & 0xFF));
    // The explicit 5 is needed because the literal holds zero bytes: built from the bare pointer,
    // the array would end at the first of them and the header would be 10 bytes instead of 13. The
    // same goes for the IDAT body below.
    header.append(QByteArray("\x08\x06\x00\x00\x00", 5));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           Chunk("IEND", QByteArray());
}

} // namespace

// Accepted are spaces, LF or CRLF between the numbers, leading blanks, signs, exponents
// ("-1.25E+1" is -12.5) and a last line without its line end. Refused are a missing sixth number,
// a word, nan, inf, a decimal comma and empty text.
TEST(WorldFile, ParsesSixNumbersAndRefusesTheRest)
{
    struct Case {
        const char* text;
        bool ok;
        double values[6];
    } cases[] = {
        {"2\n0\n0\n-2\n101\n199\n", true, {2, 0, 0, -2, 101, 199}},
        {"  1.5e1\r\n0.0\r\n+0\r\n-1.25E+1\r\n280424.04378\r\n5820128.33187", true, {15, 0, 0, -12.5, 280424.04378, 5820128.33187}},
        {"1 0 0 -1 10 20", true, {1, 0, 0, -1, 10, 20}},
        {"2\n0\n0\n-2\n101\n", false, {}},
        {"2\n0\nx\n-2\n101\n199\n", false, {}},
        {"2\n0\n0\n-2\nnan\n199\n", false, {}},
        {"2\n0\n0\n-2\ninf\n199\n", false, {}},
        {"", false, {}},
        {"2,5\n0\n0\n-2\n101\n199\n", false, {}},
    };
    for (const Case& c : cases) {
        // No case expects a 9, so a value the parser reports as read but never wrote shows up in
        // the comparison.
        double v[6] = {9, 9, 9, 9, 9, 9};
        const bool ok = ParseWorldFile(c.text, std::strlen(c.text), v);
        EXPECT_EQ(ok, c.ok) << c.text;
        // Values are compared only where success was both expected and reported; what a refused
        // text leaves in v is not checked.
        if (ok && c.ok) {
            for (int i = 0; i < 6; ++i)
                EXPECT_DOUBLE_EQ(v[i], c.values[i]) << c.text << " value " << i;
        }
    }
}

TEST(ImageLayer, WorldFilePlacesThePictureByPixelCentres)
{
    charttest::CContext context(false);
    const QString folder = bvtest::NewTempFolder();
    const QString png = folder + "/plan.png";
    ASSERT_TRUE(rastertest::PatternImage(10, 10).save(png));
    ASSERT_TRUE(WriteWorld(folder + "/plan.pgw", "2\n0\n0\n-2\n101\n199\n"));

    CLayer layer;
    ASSERT_EQ(CLayers::OpenLayer(&layer, png, LAYER_RASTER, MAP_PNG), 0);
    EXPECT_EQ(layer.kind, LAYER_RASTER);
    EXPECT_EQ(layer.sizeX, 10);
    EXPECT_EQ(layer.sizeY, 10);
    // The file gives the centre of the upper-left pixel, (101, 199), and a pixel is 2 units wide,
    // so the edges lie one unit further out: left 101 - 1 = 100, top 199 + 1 = 200. Ten pixels of
    // 2 units then give right 120 and bottom 180.
    EXPECT_DOUBLE_EQ(layer.minX, 100.0);
    EXPECT_DOUBLE_EQ(layer.minY, 180.0);
    EXPECT_DOUBLE_EQ(layer.maxX, 120.0);
    EXPECT_DOUBLE_EQ(layer.maxY, 200.0);
    EXPECT_DOUBLE_EQ(layer.scaleX, 2.0);
    EXPECT_DOUBLE_EQ(layer.scaleY, -2.0);
    ASSERT_FALSE(layer.bitmap.isNull());
    EXPECT_EQ(layer.bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    // The pattern is opaque, so premultiplying leaves its colours as they are and the pixels can
    // be compared exactly. Here red is 7·3 = 21, green 11·7 = 77 and blue 3·7 + 40 = 61; a flipped
    // or shifted picture would give other values.
    EXPECT_EQ(layer.bitmap.pixel(3, 7), rastertest::PatternImage(10, 10).pixel(3, 7));
}

TEST(ImageLayer, WorldFileIsFoundWhateverTheCaseOfItsNameOrFallsBackToWld)
{
    charttest::CContext context(false);
    const QString folder = bvtest::NewTempFolder();
    // Writing a file does not create its folder, so this one must exist before the first picture
    // is saved.
    QDir().mkpath(folder + "/Upper");
    struct Case {
        const char* picture;
        const char* world;   // null: none
        int format;
        bool placed;
    } cases[] = {
        {"/Upper/chart.JPG", "/Upper/chart.jgw", MAP_JPEG, true},
        {"/Upper/Chart.jpeg", "/Upper/CHART.JGW", MAP_JPEG, true},
        {"/Upper/wld.bmp", "/Upper/wld.wld", MAP_BMP, true},
        {"/Upper/none.gif", nullptr, MAP_GIF, false},
        {"/Upper/other.png", "/Upper/other.jgw", MAP_PNG, false},
    };
    const QImage picture = rastertest::PatternImage(8, 4);
    for (const Case& c : cases) {
        const QString path = folder + c.picture;
        QString error;
        ASSERT_TRUE(SaveBitmapToFile(path, picture, error)) << c.picture << " " << qPrintable(error);
        if (c.world) {
            // Each world file gets the same text. The first two cases share a folder and their
            // names differ only in case, so either world file may match the second picture, and
            // the expected extent holds whichever is taken.
            ASSERT_TRUE(WriteWorld(folder + c.world, "0.5\n0\n0\n-0.5\n1000.25\n2000.25\n"));
        }
        CLayer layer;
        ASSERT_EQ(CLayers::OpenLayer(&layer, path, LAYER_RASTER, c.format), 0) << c.picture;
        EXPECT_EQ(layer.sizeX, 8) << c.picture;
        EXPECT_EQ(layer.sizeY, 4) << c.picture;
        if (c.placed) {
            // Half a pixel is 0.25 here: left 1000.25 - 0.25 = 1000, top 2000.25 + 0.25 = 2000.5.
            // Eight by four pixels of 0.5 reach to 1004 and 1998.5.
            EXPECT_DOUBLE_EQ(layer.minX, 1000.0) << c.picture;
            EXPECT_DOUBLE_EQ(layer.maxY, 2000.5) << c.picture;
            EXPECT_DOUBLE_EQ(layer.maxX, 1004.0) << c.picture;
            EXPECT_DOUBLE_EQ(layer.minY, 1998.5) << c.picture;
        } else {
            // A picture without a matching world file still opens and has its size; only its
            // extent stays at zero. A ".jgw" beside a PNG does not count as a match.
            EXPECT_EQ(layer.minX, 0.0) << c.picture;
            EXPECT_EQ(layer.maxX, 0.0) << c.picture;
        }
    }
}

TEST(ImageLayer, UnreadableOrUnknownPicturesFailTheLayer)
{
    charttest::CContext context(false);
    bvtest::CLogCapture log;
    const QString folder = bvtest::NewTempFolder();
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/broken.png", QByteArray("\x89PNG\r\n\x1a\nnot a picture", 20)));
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/plan.xyz", QByteArray("1 2 3")));
    // Sizes from the header are refused before anything is allocated for them.
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/wide.png", PngHeader(70000, 10)));
    // Both sides are below the 65535 limit, so only the memory check can refuse this one. Its
    // outcome depends on the machine, which is why it is kept out of the table below.
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/huge.png", PngHeader(65000, 65000)));
    struct Case {
        const char* name;
        int format;
    } cases[] = {{"/broken.png", MAP_PNG}, {"/missing.png", MAP_PNG}, {"/plan.xyz", MAP_PNG}, {"/wide.png", MAP_PNG}};
    for (const Case& c : cases) {
        CLayer layer;
        EXPECT_EQ(CLayers::OpenLayer(&layer, folder + c.name, LAYER_RASTER, c.format), -1) << c.name;
        EXPECT_TRUE(layer.failed) << c.name;
        EXPECT_TRUE(layer.bitmap.isNull()) << c.name;
    }
    EXPECT_TRUE(log.Contains(QStringLiteral("[Image] Failed to load image from file.")));
    EXPECT_TRUE(log.Contains(QStringLiteral("[Image] Failed to load image from file. Image dimensions [70000x10] exceed 65535 pixels.")));
    // 65000 × 65000 pixels of 4 bytes (17 GB) where the free memory is less.
    if (!PictureFitsInMemory(65000, 65000)) {
        CLayer layer;
        EXPECT_EQ(CLayers::OpenLayer(&layer, folder + "/huge.png", LAYER_RASTER, MAP_PNG), -1);
        EXPECT_TRUE(log.Contains(QStringLiteral("Image dimensions [65000x65000] exceed the free memory of this computer.")));
    }
}

// A map path comes from a project file, which may come from anyone: a path in GDAL's virtual file
// system ("/vsicurl/...") would have the picture fetched over the network. Only files on disk open.
TEST(ImageLayer, VirtualFileSystemPathsAreNotOpened)
{
    charttest::CContext context(false);
    // Listening on a port the system picks, the server stands in for the remote host: an attempt
    // to fetch either path would connect here.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    for (const char* name : {"chart.tif", "chart.png"}) {
        const QString path = QStringLiteral("/vsicurl/http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(QLatin1String(name));
        CLayer layer;
        // "chart." takes up indexes 0 to 5, so name[6] is the first letter of the extension: 't'
        // opens the path as a GeoTIFF, 'p' as a PNG.
        EXPECT_EQ(CLayers::OpenLayer(&layer, path, LAYER_RASTER, name[6] == 't' ? MAP_GEOTIFF : MAP_PNG), -1) << name;
        EXPECT_TRUE(layer.failed) << name;
    }
    // A connection made during the opens above would still be waiting in the server's queue, so
    // checking once afterwards covers both paths.
    EXPECT_FALSE(server.waitForNewConnection(200)) << "the reader reached out to the network";
}

TEST(ImageLayer, GifPicturesAreWrittenAndReadBack)
{
    charttest::CContext context(false);
    const QString folder = bvtest::NewTempFolder();
    // Four colours and a transparent corner: the palette holds them exactly.
    QImage picture(16, 8, QImage::Format_ARGB32);
    const QRgb colours[4] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200), qRgb(250, 250, 250)};
    // Blocks of 4 × 4 pixels, each row of blocks shifted by one colour: pixel (5, 2) has index 1 +
    // 0 and is green, pixel (5, 6) has index 1 + 1 and is blue.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, colours[(x / 4 + y / 4) % 4]);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const QString path = folder + "/out.gif";
    QString error;
    ASSERT_TRUE(SaveBitmapToFile(path, picture, error, true)) << qPrintable(error);

    // Read by Qt's GIF reader and by the layer's loader.
    const QImage back = QImageReader(path).read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), picture.size());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            if (x || y) {
                // The corner is left out because a transparent pixel need not keep its colour;
                // only its alpha is checked, below.
                EXPECT_EQ(back.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
            }
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);

    CLayer layer;
    ASSERT_EQ(CLayers::OpenLayer(&layer, path, LAYER_RASTER, MAP_GIF), 0);
    EXPECT_EQ(layer.bitmap.pixel(5, 2), back.pixel(5, 2));

    // More colours than a palette holds: quantised to colours of five bits a channel.
    QImage ramp(64, 8, QImage::Format_RGB32);
    // Red and blue change with x and green with y, which makes 64 · 8 = 512 different colours
    // against the 256 a GIF palette can hold.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.setPixel(x, y, qRgb(4 * x, 32 * y, 255 - 4 * x));
    ASSERT_TRUE(SaveBitmapToFile(folder + "/ramp.gif", ramp, error)) << qPrintable(error);
    const QImage rampBack = QImageReader(folder + "/ramp.gif").read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rampBack.size(), ramp.size());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = rampBack.pixel(x, y), b = ramp.pixel(x, y);
            // Five bits a channel leave steps of 256 / 32 = 8, so the limit of 24 allows one step
            // in each of the three channels. It bounds their sum, not each channel by itself.
            EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 24)
                << x << "," << y;
        }
}
