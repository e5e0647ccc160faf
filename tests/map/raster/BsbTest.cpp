// BSB/KAP charts: run-length rows decoded by hand-worked cases, charts written here decoded to the
// pixels GDAL decodes (gdal_translate -of PNG) with their reference points equal to gdalinfo's
// control points, the public New Zealand chart, header faults refused with their messages, and a
// chart placed on the map through CLayers::OpenLayer.
#include <gtest/gtest.h>

#include <QFile>

#include "ChartTestSupport.h"
#include "RasterTestSupport.h"
#include "map/Layers.h"
#include "map/readers/FileBsb.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using rastertest::SChart;

namespace {

// A chart of w × h with a pattern of the palette's indexes and reference points at three corners.
SChart PatternChart(int w, int h, int depth, int colours)
{
    // Pixel values count from 1, because index 1 means the first palette entry and index 0 has
    // none. Callers must pass at least one colour, as the pattern takes a remainder by `colours`,
    // and no more than the depth can hold: 12 colours fit into 4 bits, whose highest index is 15.
    SChart c;
    c.width = w;
    c.height = h;
    c.depth = depth;
    // The masks keep each component within its byte whatever the index. Entry 1 is 37, 111, 242,
    // so 0x256FF2; from entry 20 on the blue term goes negative (255 - 260 = -5) and wraps to 251.
    for (int i = 0; i < colours; ++i)
        c.palette.push_back(static_cast<uint32_t>(((i * 37) & 0xFF) << 16 | ((i * 91 + 20) & 0xFF) << 8 | ((255 - i * 13) & 0xFF)));
    c.pixels.resize(static_cast<size_t>(w * h));
    // The integer divisions make runs of three equal pixels that shift by one colour every second
    // row. With 12 colours, pixel (7, 5) gets 1 + (2 + 2) % 12 = 5. With one colour each row is a
    // single run.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.pixels[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(1 + ((x / 3 + y / 2) % colours));
    // Each entry is pixel x, pixel y, latitude, longitude, clockwise from the top left. The far
    // corners are w - 1 and h - 1, the last pixels themselves and not the edge beyond them.
    c.refs = {{0, 0, 51.5, 3.0}, {w - 1, 0, 51.5, 3.1}, {w - 1, h - 1, 51.45, 3.1}, {0, h - 1, 51.45, 3.0}};
    return c;
}

// The chart's decoded picture, the header read and the rows decoded, without placing it.
QImage DecodeChart(const QString& path, CFileBsb& reader)
{
    // The order matters: the rows can be decoded after the header has been parsed, and that needs
    // the opened file. The first step that does not return 0 ends the chain and gives a null
    // image, which callers notice through isNull() or a size that differs. The reader belongs to
    // the caller, so its control points and projection fields can be checked afterwards.
    if (reader.Open(path, true) != 0 || reader.ParseHeader() != 0 || reader.DecodeRows() != 0)
        return {};
    return reader.decoded;
}

// GDAL gives a chart's control points in the chart's projection (or as longitude and latitude):
// gdaltransform takes them into the project's grid (EPSG code), where ours must lie within 1 mm.
void ExpectGdalControlPoints(const QString& kap, const CFileBsb& reader, int epsg)
{
    // The control points are compared in the project's grid, so the caller must have set the
    // project to the same EPSG code before decoding the chart.
    const QJsonObject gcps = rastertest::GdalInfo(kap).value("gcps").toObject();
    const QJsonArray list = gcps.value("gcpList").toArray();
    const QString wkt = gcps.value("coordinateSystem").toObject().value("wkt").toString();
    // A failed ASSERT here leaves this helper alone, not the test that called it. The counts must
    // agree first, because the loop below pairs both lists by position.
    ASSERT_EQ(list.size(), reader.georeferencer.GetControlPointCount());
    QByteArray input;
    // One "x y" line per point, as gdaltransform reads them from its input. 17 significant digits
    // carry a double through text without loss, so the 1 mm comparison is not spoiled by rounding.
    for (const QJsonValue& v : list)
        input += QByteArray::number(v.toObject().value("x").toDouble(), 'g', 17) + " " +
                 QByteArray::number(v.toObject().value("y").toDouble(), 'g', 17) + "\n";
    int code = -1;
    // An empty coordinate system means that GDAL gave the points as longitude and latitude, hence
    // the fallback to EPSG:4326.
    const QByteArray out = bvtest::RunProgram(
        "gdaltransform", {"-s_srs", wkt.isEmpty() ? QStringLiteral("EPSG:4326") : wkt, "-t_srs", QStringLiteral("EPSG:%1").arg(epsg)},
        input, &code);
    // Trimming removes the final line break, which would otherwise split off an empty last entry
    // and upset the count.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject g = list[i].toObject();
        // After the transformation these hold easting and northing, in that order. gdaltransform
        // adds a height as a third number, so the check asks for at least two.
        const QList<QByteArray> lonLat = lines[i].simplified().split(' ');
        ASSERT_GE(lonLat.size(), 2);
        const CGeoControlPoint* p = reader.georeferencer.GetControlPoint(i);
        // Pixel positions are copied from the REF/ records and must match to within floating-point
        // rounding; the projected values went through two separate computations and get the 1e-3
        // tolerance.
        EXPECT_DOUBLE_EQ(p->localX, g.value("pixel").toDouble()) << i;
        EXPECT_DOUBLE_EQ(p->localY, g.value("line").toDouble()) << i;
        EXPECT_NEAR(p->projX, lonLat[0].toDouble(), 1e-3) << i;
        EXPECT_NEAR(p->projY, lonLat[1].toDouble(), 1e-3) << i;
    }
}

// A project in the UTM zone of the EPSG code.
bool UseUtmProject(charttest::CContext& context, int epsg)
{
    // The grid is loaded into a local first, so when the code cannot be loaded the project's
    // coordinate system is not set from a half-filled one.
    CCoordSys utm;
    if (context.cfg.LoadGrid(epsg, utm) != 0)
        return false;
    context.cfg.SetMapCoordSys(utm);
    return true;
}

} // namespace

// A run byte holds a continuation bit, then the index in as many bits as the depth, then the run
// length less one. At depth 4, 0x23 is 0 0100 011: index 4, 3 + 1 = 4 pixels. With a continuation,
// 0x83 0x05 gives index 0 and 3 * 128 + 5 + 1 = 390 pixels. The row number uses the same 7-bit
// groups, so 0x81 0x00 reads as 128, yet its pixels are expected in row 0.
TEST(BsbChart, RunLengthRowsDecodeAsWorkedOutByHand)
{
    charttest::CContext context(false);
    const QString folder = bvtest::NewTempFolder();
    struct Case {
        const char* what;
        int width;
        QByteArray rows;   // after the depth byte
        std::vector<std::pair<int, int>> runs;   // (index, pixels) of row 0; -1: transparent
    } cases[] = {
        {"0x23 is 4 pixels of index 4", 6, QByteArray("\x01\x23\x00", 3), {{4, 4}, {-1, 2}}},
        {"0x83 0x05 is 390 pixels of index 0, black without an RGB/ record", 400, QByteArray("\x01\x08\x83\x05\x00", 5),
         {{1, 1}, {0, 390}, {-1, 9}}},
        {"a run past the row's end stops there", 5, QByteArray("\x01\x17\x2F\x00", 4), {{2, 5}}},
        {"a two-byte row number", 3, QByteArray("\x81\x00\x1A\x00", 4), {{3, 3}}},
        {"missing rows stay transparent", 3, QByteArray("\x01", 1), {{-1, 3}}},
    };
    for (const Case& c : cases) {
        SChart chart;
        chart.width = c.width;
        // Two rows are declared while each case supplies one at most, so decoding must also
        // succeed when the data ends early.
        chart.height = 2;
        chart.palette = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF};
        // These pixels merely let the chart be written; their rows are cut off below and replaced
        // by those of the case.
        chart.pixels.assign(static_cast<size_t>(c.width * 2), 1);
        QByteArray bytes = rastertest::ChartBytes(chart);
        // The first 0x1A ends the header text and is followed by a zero and the depth byte.
        // Keeping three bytes from there leaves the header and depth whole and drops the rows.
        bytes.truncate(bytes.indexOf('\x1A') + 3);
        bytes += c.rows;
        const QString path = folder + "/rle.kap";
        ASSERT_TRUE(rastertest::WriteBytes(path, bytes));
        CFileBsb reader;
        const QImage image = DecodeChart(path, reader);
        ASSERT_FALSE(image.isNull()) << c.what;
        int x = 0;
        for (const auto& [index, count] : c.runs) {
            // Three kinds of expected colour: a pixel without data is fully transparent (0), index
            // 0 is opaque black, and any other index takes palette entry index - 1 made opaque.
            const QRgb want = index < 0 ? 0u : index == 0 ? 0xFF000000u : (0xFF000000u | chart.palette[static_cast<size_t>(index - 1)]);
            for (int i = 0; i < count; ++i, ++x)
                ASSERT_EQ(image.pixel(x, 0), want) << c.what << " pixel " << x;
        }
        // Guards the case table itself: its runs must add up to the full width, such as 1 + 390 +
        // 9 = 400, or part of the row would go unchecked.
        EXPECT_EQ(x, c.width) << c.what;
    }
}

// The sizes and depths reach different branches of the format. Depth 7 leaves no length bits in
// the first run byte, so its runs of three need a continuation byte; depth 1 leaves six, enough
// for a whole row of 40 pixels. The chart of 400 rows needs two-byte row numbers from 128 on.
TEST(BsbChart, DecodedPixelsAndReferencePointsEqualGdals)
{
    BV_REQUIRE_PEER("gdal_translate");
    BV_REQUIRE_PEER("gdalinfo");
    BV_REQUIRE_PEER("gdaltransform");
    charttest::CContext context(false);
    // This must come before the decoding, since the control points are compared in this grid.
    ASSERT_TRUE(UseUtmProject(context, 32631));
    const QString folder = bvtest::NewTempFolder();
    struct Case {
        int width, height, depth, colours;
    } cases[] = {{120, 90, 4, 12}, {300, 60, 7, 100}, {40, 400, 1, 1}, {260, 50, 3, 5}};
    for (const Case& c : cases) {
        const SChart chart = PatternChart(c.width, c.height, c.depth, c.colours);
        // The depth names the files, so it has to differ between cases or they would overwrite
        // each other.
        const QString kap = folder + QStringLiteral("/chart%1.kap").arg(c.depth);
        ASSERT_TRUE(rastertest::WriteBytes(kap, rastertest::ChartBytes(chart)));
        const QString png = folder + QStringLiteral("/chart%1.png").arg(c.depth);
        ASSERT_TRUE(rastertest::GdalTranslate({"-of", "PNG", kap, png})) << c.depth;
        const QImage gdal = QImage(png).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(gdal.size(), QSize(c.width, c.height));

        CFileBsb reader;
        const QImage ours = DecodeChart(kap, reader);
        ASSERT_EQ(ours.size(), gdal.size());
        // The counter rises on every mismatch, because the increment is evaluated whenever the
        // pixels differ, but the first five alone are reported. A wholly wrong chart thus gives a
        // short log and a full count.
        int differences = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (ours.pixel(x, y) != gdal.pixel(x, y) && differences++ < 5)
                    ADD_FAILURE() << "depth " << c.depth << " pixel " << x << "," << y << std::hex << " ours " << ours.pixel(x, y)
                                  << " gdal " << gdal.pixel(x, y);
        EXPECT_EQ(differences, 0);

        ExpectGdalControlPoints(kap, reader, 32631);
    }
}

TEST(BsbChart, PublicChartDecodesAsGdalDoesAndIsPlaced)
{
    BV_REQUIRE_PEER("gdal_translate");
    BV_REQUIRE_PEER("gdalinfo");
    const QString kap = bvtest::SharedTestData(QStringLiteral("bsb/NZ61401.KAP"));
    // Missing test data is a failure where the peers are required and a skip elsewhere, so such a
    // run cannot pass without having compared anything.
    if (kap.isEmpty() || !QFile::exists(kap)) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "the shared test data folder is missing";
        GTEST_SKIP() << "the shared test data folder is missing";
    }
    charttest::CContext context(false);
    ASSERT_TRUE(UseUtmProject(context, 32759));
    const QString folder = bvtest::NewTempFolder();
    CFileBsb reader;
    const QImage ours = DecodeChart(kap, reader);
    // A null image has size 0 × 0, so this also catches a chart that failed to decode.
    ASSERT_EQ(ours.size(), QSize(10517, 6966));
    EXPECT_EQ(reader.projectionCode, 150);
    EXPECT_EQ(reader.datumCode, 4326);
    EXPECT_DOUBLE_EQ(reader.pp, -41.0);
    // Windows at the corners and the middle, compared with GDAL's decoding.
    const QRect windows[] = {{0, 0, 300, 200}, {10217, 6766, 300, 200}, {5000, 3400, 400, 300}};
    // Comparing three windows avoids exporting some 73 million pixels. The second ends exactly at
    // the chart's last pixel, 10217 + 300 = 10517 and 6766 + 200 = 6966, so rows or columns lost
    // or shifted along the way would show there.
    for (const QRect& w : windows) {
        const QString png = folder + QStringLiteral("/nz_%1_%2.png").arg(w.x()).arg(w.y());
        ASSERT_TRUE(rastertest::GdalTranslate({"-of", "PNG", "-srcwin", QString::number(w.x()), QString::number(w.y()),
                                               QString::number(w.width()), QString::number(w.height()), kap, png}));
        const QImage gdal = QImage(png).convertToFormat(QImage::Format_ARGB32);
        // GDAL's picture starts at the window's own corner while ours is the whole chart, hence
        // the offset on our side.
        int differences = 0;
        for (int y = 0; y < w.height(); ++y)
            for (int x = 0; x < w.width(); ++x)
                differences += ours.pixel(w.x() + x, w.y() + y) != gdal.pixel(x, y);
        EXPECT_EQ(differences, 0) << "window " << w.x() << "," << w.y();
    }
    ExpectGdalControlPoints(kap, reader, 32759);
}

TEST(BsbChart, ChartIsWarpedIntoTheProjectGridAsALayer)
{
    charttest::CContext context(true);
    ASSERT_TRUE(context.utmLoaded);
    const QString folder = bvtest::NewTempFolder();
    SChart chart = PatternChart(60, 40, 4, 9);
    const QString kap = folder + "/placed.kap";
    ASSERT_TRUE(rastertest::WriteBytes(kap, rastertest::ChartBytes(chart)));
    CLayer layer;
    // The capture must exist before the layer is opened, so that the log can explain a failure.
    bvtest::CLogCapture log;
    ASSERT_EQ(CLayers::OpenLayer(&layer, kap, LAYER_RASTER, MAP_BSB), 0) << qPrintable(log.Entries().join('\n'));
    EXPECT_EQ(layer.kind, LAYER_RASTER);
    EXPECT_EQ(layer.format, MAP_BSB);
    EXPECT_EQ(layer.coordinateSystem.gridId, 32767);
    // The layer keeps the chart's own projection, 150 being the code that PR=MERCATOR gives,
    // whereas the extent checked below is in the project's grid.
    EXPECT_EQ(layer.coordinateSystem.projectionMethod, 150);
    EXPECT_DOUBLE_EQ(layer.coordinateSystem.latitudeOrigin, 50.0);
    ASSERT_FALSE(layer.bitmap.isNull());
    // Rows run downwards as northing falls, so the vertical scale is negative. The tolerances
    // below therefore take its absolute value; the signed value would narrow the extent.
    EXPECT_LT(layer.scaleY, 0.0);
    // The reference corners in UTM 31 north lie inside the layer's extent, within a pixel.
    for (const rastertest::SRef& r : chart.refs) {
        // WGS84ToMap returns northing before easting: e belongs to the X limits and n to the Y
        // limits.
        double n = 0.0, e = 0.0;
        ASSERT_EQ(context.cfg.WGS84ToMap(r.latitude, r.longitude, n, e), 0);
        EXPECT_GE(e, layer.minX - std::fabs(layer.scaleX));
        EXPECT_LE(e, layer.maxX + std::fabs(layer.scaleX));
        EXPECT_GE(n, layer.minY - std::fabs(layer.scaleY));
        EXPECT_LE(n, layer.maxY + std::fabs(layer.scaleY));
    }
    // The size must describe the warped bitmap, which need not keep the chart's 60 × 40 pixels.
    EXPECT_EQ(layer.sizeX, layer.bitmap.width());
    EXPECT_EQ(layer.sizeY, layer.bitmap.height());
}

// Each case breaks one thing, either in the chart before it is written or in the finished bytes. A
// result of 0 goes with a null message and requires that no error is logged and no load error is
// set.
TEST(BsbChart, MalformedHeadersAreRefusedWithTheirMessages)
{
    charttest::CContext context(true);
    const QString folder = bvtest::NewTempFolder();
    struct Case {
        const char* what;
        std::function<void(SChart&, QByteArray&)> change;
        int result;
        const char* message;   // null: none expected
    } cases[] = {
        {"version 3.07", [](SChart& c, QByteArray&) { c.version = "VER/3.07"; }, 0, nullptr},
        {"version 2.0", [](SChart& c, QByteArray&) { c.version = "VER/2.0"; }, 0, nullptr},
        {"no version", [](SChart& c, QByteArray&) { c.version = "!"; }, 0, nullptr},
        {"version 4.0", [](SChart& c, QByteArray&) { c.version = "VER/4.0"; }, -1, "[BSB] BSB file version 4.0 is not supported (yet), loading aborted."},
        {"version text", [](SChart& c, QByteArray&) { c.version = "VER/x"; }, -1, "[BSB] Failed to parse file version, loading aborted."},
        {"no RA", [](SChart&, QByteArray& b) { b.replace("RA=", "RB="); }, -1, "[BSB] Error processing header, raster image dimensions are missing!"},
        {"RA of 0", [](SChart&, QByteArray& b) { b.replace("RA=6,", "RA=0,"); }, -1, "[BSB] Error processing header, failed to parse raster image dimensions!"},
        {"RA above 65535", [](SChart&, QByteArray& b) { b.replace("RA=6,", "RA=70000,"); }, -1, "[BSB] Error processing header, failed to parse raster image dimensions!"},
        {"depth 0", [](SChart&, QByteArray& b) { b[b.indexOf('\x1A') + 2] = 0; }, -1, "[BSB] Error processing chart image, a color depth of 0 bits is not supported."},
        {"depth 8", [](SChart&, QByteArray& b) { b[b.indexOf('\x1A') + 2] = 8; }, -1, "[BSB] Error processing chart image, a color depth of 8 bits is not supported."},
        {"RGB/ with three numbers", [](SChart& c, QByteArray&) { c.extra = {"RGB/3,1,2"}; }, -1,
         "[BSB] Error processing header, the record [RGB/3,1,2] cannot be read, loading aborted."},
        {"RGB/ value above 255", [](SChart& c, QByteArray&) { c.extra = {"RGB/3,1,2,300"}; }, -1,
         "[BSB] Error processing header, the record [RGB/3,1,2,300] cannot be read, loading aborted."},
        {"REF/ with three numbers", [](SChart& c, QByteArray&) { c.extra = {"REF/9,1,2,51.0"}; }, -1,
         "[BSB] Error processing header, the record [REF/9,1,2,51.0] cannot be read, loading aborted."},
        {"two REF/ only", [](SChart& c, QByteArray&) { c.refs.resize(2); }, -1,
         "[BSB] Failed to geo-reference image. At least three control points are needed. Invalid BSB file."},
        {"unknown projection", [](SChart& c, QByteArray&) { c.knp = "KNP/SC=1,GD=WGS84,PR=GNOMONIC"; }, -1,
         "[BSB] The chart's projection is not supported (none of Mercator, Transverse Mercator, Polyconic or Lambert "
         "Conformal Conic is named), loading aborted."},
    };
    for (const Case& c : cases) {
        bvtest::CLogCapture log;
        // The width has to stay 6: the RA cases search the bytes for "RA=6," and would change
        // nothing at another width.
        SChart chart = PatternChart(6, 4, 4, 3);
        // Changes of the chart are made first, changes of the written bytes after.
        QByteArray notYetWritten("RA=6,\x1A\0\0", 8);
        // `change` runs twice because one signature serves both kinds of case. This first call
        // gets stand-by bytes that contain 0x1A with two bytes after it, so the depth cases can
        // write at indexOf + 2 = 7, the last of the 8 bytes.
        c.change(chart, notYetWritten);
        QByteArray bytes = rastertest::ChartBytes(chart);
        // Repeating a chart change here has no effect, since the bytes are already made. Changes
        // must therefore bear being applied twice, as assignments and resize(2) do.
        c.change(chart, bytes);
        const QString path = folder + "/bad.kap";
        ASSERT_TRUE(rastertest::WriteBytes(path, bytes));
        // A new layer and reader for each case keep a load error or parsed header from carrying
        // over to the next one.
        CLayer layer;
        CFileBsb reader;
        EXPECT_EQ(reader.Load(path, &layer), c.result) << c.what;
        // The log's error, and the same reason in the layer's load error the box shows.
        const QString message = QString::fromLatin1(c.message ? c.message : "");
        // Comparing whole lists also rejects a second error logged after the expected one.
        EXPECT_EQ(log.Texts(LOG_ERROR), c.message ? QStringList{message} : QStringList()) << c.what;
        EXPECT_EQ(layer.loadError, c.message ? QStringLiteral("It cannot be read as a BSB/KAP chart: ") +
                                                   QString(message).remove(QStringLiteral("[BSB] "))
                                             : QString())
            << c.what;
    }
}

// "MERCATOR" is also part of "TRANSVERSE MERCATOR", so the first two cases together show that the
// longer name is not taken for the shorter. The last one has its projection in mixed case.
TEST(BsbChart, KnpRecordsAcrossContinuationLines)
{
    charttest::CContext context(false);
    struct Case {
        const char* record;
        int projection;
        int datum;
        double pp;
    } cases[] = {
        {"KNP/SC=1,GD=WGS84,PR=TRANSVERSE MERCATOR,PP=3.0", 160, 4326, 3.0},
        {"KNP/SC=1,GD=EUROPEAN DATUM 1950,PR=MERCATOR,PP=-41", 150, 4230, -41.0},
        {"KNP/SC=1,GD=NAD27,PR=LAMBERT CONFORMAL CONIC,PP=-96", 100, 4267, -96.0},
        {"KNP/SC=1,GD=Roma 1940,PR=Polyconic,PP=12.5", 250, 4265, 12.5},
    };
    for (const Case& c : cases) {
        CFileBsb reader;
        // The record is parsed directly, without a chart file, and a new reader each time keeps
        // values of the previous record out.
        reader.ParseKnp(c.record);
        EXPECT_EQ(reader.projectionCode, c.projection) << c.record;
        EXPECT_EQ(reader.datumCode, c.datum) << c.record;
        EXPECT_DOUBLE_EQ(reader.pp, c.pp) << c.record;
    }
    // PR= on a continuation line reads as if the record stood on one line.
    const QString folder = bvtest::NewTempFolder();
    SChart chart = PatternChart(6, 4, 4, 3);
    // The first line ends after WGS84 without a comma and the next begins with blanks. Joining
    // them must still keep the GD= value and PR= apart, or the projection would not be found.
    chart.knp = "KNP/SC=50000,GD=WGS84\r\n    PR=TRANSVERSE MERCATOR,PP=9.0";
    ASSERT_TRUE(rastertest::WriteBytes(folder + "/cont.kap", rastertest::ChartBytes(chart)));
    CFileBsb reader;
    ASSERT_EQ(reader.Open(folder + "/cont.kap", true), 0);
    // Parsing the header is enough here, as the projection fields do not depend on the rows.
    ASSERT_EQ(reader.ParseHeader(), 0);
    EXPECT_EQ(reader.projectionCode, 160);
    EXPECT_DOUBLE_EQ(reader.pp, 9.0);
}
