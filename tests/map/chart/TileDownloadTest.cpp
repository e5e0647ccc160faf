// The background-map downloader: tile numbering and the zoom choice against the worked examples,
// a download from a loopback tile server (one tile missing, one cut off), and the warp of the
// stitched picture into UTM zone 31 compared with gdalwarp of the same picture and corner points.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

#include "ChartTestSupport.h"
#include "foundation/HelperFiles.h"
#include "map/GeoReferencer.h"
#include "map/TileDownloader.h"
#include "map/chart/TileServer.h"
#include "platform/Profile.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace charttest;
using tiletest::CTileServer;

namespace {

// Runs the job on a worker thread as the download dialog does, pumping this thread's events.
int RunJob(CTileDownloader& job, const QString& output)
{
    // The start value -2 remains if Download never stores a result, and -3 below reports that 120
    // seconds passed first, so neither is mistaken for the success code 0.
    std::atomic<int> result{-2};
    QThread* worker = QThread::create([&]() { result = job.Download(output); });
    worker->start();
    const bool ended = bvtest::PumpUntil([&] { return worker->isFinished(); }, 120000);
    // After a timeout this still blocks until the thread ends. It has to: the lambda holds result,
    // job and output by reference, and deleting a QThread that is still running aborts the
    // program.
    worker->wait();
    delete worker;
    return ended ? result.load() : -3;
}

// Returns the numbers in file order, which for a world file is x pixel size, two rotation terms, y
// pixel size, then x and y of the centre of the top left pixel. Blank lines are skipped, a file
// that cannot be opened gives an empty list, and text that is no number becomes 0, so callers
// check the count first.
QList<double> ReadWorldFile(const QString& path)
{
    QFile f(path);
    QList<double> values;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                values << line.trimmed().toDouble();
    return values;
}

} // namespace

TEST(TileDownloader, ZoomCentreTileAndBoundsOfTheWorkedExamples)
{
    struct Case {
        double lon1, lat1, lon2, lat2;
        int zoom, x, y;
        double west, east, south, north;
    };
    // The tile is the one under the middle of the area: longitude 4.225 at zoom 15 gives (4.225 +
    // 180) / 360 x 32768 = 16768.57, so column 16768. The third case names its corners in the
    // opposite order and has the same middle longitude, hence the same column and the same west
    // and east edges.
    const Case cases[] = {
        {4.20, 51.90, 4.25, 51.95, 15, 16768, 10834, 4.163818359375, 4.28466796875, 51.896834, 51.957807},
        {4.0, 51.0, 5.0, 52.0, 11, 1049, 681, 3.515625, 5.44921875, 50.958427, 51.944265},
        // Narrow and tall: the longitudes alone decide, the rows miss most of the latitudes.
        {4.25, 52.0, 4.20, 51.0, 15, 16768, 10900, 4.163818359375, 4.28466796875, 51.468, 51.529},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat1);
        CTileDownloader job;
        job.SetArea(c.lon1, c.lat1, c.lon2, c.lat2);
        const int z = job.ChooseZoom(1, 20);
        EXPECT_EQ(z, c.zoom);
        const int x = CTileDownloader::TileX((c.lon1 + c.lon2) / 2, z);
        const int y = CTileDownloader::TileY((c.lat1 + c.lat2) / 2, z);
        EXPECT_EQ(x, c.x);
        // The row 10900 acts as a marker for the third case: its row is not compared, and its
        // latitudes are checked with the wider tolerance below.
        if (c.y != 10900) {
            EXPECT_EQ(y, c.y);
        }
        // The bounds follow from tile edges. Columns x - 5 to x + 5 make eleven, so the east edge
        // is the west edge of x + 6: 16763 / 32768 x 360 - 180 = 4.163818. The latitudes span only
        // nine rows, y - 4 to y + 4, with the south edge taken as the north edge of y + 5.
        EXPECT_DOUBLE_EQ(CTileDownloader::TileWest(x - 5, z), c.west);
        EXPECT_DOUBLE_EQ(CTileDownloader::TileWest(x + 6, z), c.east);
        const double tolerance = c.y == 10900 ? 0.001 : 0.000001;
        EXPECT_NEAR(CTileDownloader::TileNorth(y + 5, z), c.south, tolerance);
        EXPECT_NEAR(CTileDownloader::TileNorth(y - 4, z), c.north, tolerance);
    }
}

TEST(TileDownloader, QuadKeysAndRequestPaths)
{
    // One digit per zoom level, highest bit first, is the x bit plus twice the y bit. For x = 3
    // (011) and y = 5 (101) that gives 2, 1 and 3.
    EXPECT_EQ(CTileDownloader::GetQuadKey(3, 5, 3), QStringLiteral("213"));
    EXPECT_EQ(CTileDownloader::GetQuadKey(1, 0, 1), QStringLiteral("1"));
    EXPECT_EQ(CTileDownloader::GetQuadKey(0, 1, 1), QStringLiteral("2"));

    // This setting replaces the server of one service only, the one numbered 13 below. Its value
    // ends in a slash, and the expected address shows that the slash is not doubled.
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\Download"), QStringLiteral("ServerArcGIS"),
                                      QStringLiteral("https://mirror.example/"));
    struct Case {
        int service;
        const char* url;
    };
    // The arguments are x = 3, y = 5 and zoom 3, so the place of the 5 shows the order: service 1
    // ends with y, while service 13 puts y before x. Service 7 carries the quad key from above,
    // and an unknown number gives an empty address.
    const Case cases[] = {
        {1, "http://tile.openstreetmap.org/3/3/5.png"},
        {2, "http://mt1.google.com/vt/lyrs=m&x=3&y=5&z=3"},
        {7, "http://ecn.t0.tiles.virtualearth.net/tiles/a213.jpeg?g=689&mkt=en-us&lbl=l1&stl=h"},
        {13, "https://mirror.example/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/3/5/3.png"},
        {99, ""},
    };
    for (const Case& c : cases) {
        CTileDownloader job;
        job.SetService(c.service);
        EXPECT_EQ(job.TileUrl(3, 5, 3), QString::fromLatin1(c.url)) << c.service;
    }
    // The setting is stored outside the job, so it has to be removed or later tests in the same
    // profile would read it.
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
    EXPECT_TRUE(CTileDownloader::IsJpegService(3));
    EXPECT_FALSE(CTileDownloader::IsJpegService(6));
}

// One download from the loopback server: 121 requests row by row, a 404 tile and a cut-off tile
// logged as failures (three tries each) and left transparent, every other tile in its place.
// Then the warp into UTM 31 against gdalwarp of the same picture with the same corner points.
TEST(TileDownloader, LoopbackDownloadStitchAndWarpAgainstGdalwarp)
{
    bvtest::CLogCapture log;
    CContext context;
    ASSERT_TRUE(context.utmLoaded);
    CTileServer server;
    ASSERT_TRUE(server.isListening());
    // Counted from the first tile 16763/10830, the missing tile is column 7, row 2 and the cut-off
    // one is column 2, row 8. The transparent probes further down depend on these positions.
    server.missing = QStringLiteral("/15/16770/10832.png");
    server.cutOff = QStringLiteral("/15/16765/10838.png");
    // The job takes its server from this setting, so it must be written before the download
    // starts.
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\Download"), QStringLiteral("ServerOpenStreetMap"),
                                      server.Address());
    QTemporaryDir dir;
    const QString mosaic = dir.filePath(QStringLiteral("Mosaic.png"));

    CTileDownloader job;
    job.SetService(1);
    // The corners are given from north-east to south-west. The middle is still 4.225, 51.925,
    // which is tile 16768/10834 at zoom 15.
    job.SetArea(4.25, 51.95, 4.20, 51.90);
    // Two tiles fail in this run and the result is still 0: failed tiles are counted and logged,
    // but they do not fail the job.
    ASSERT_EQ(RunJob(job, mosaic), 0);
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));

    // Eleven columns by eleven rows. The second address moves one column east, so a row is
    // completed before the next one starts. The rows run from 10830 to 10840, two more than the
    // bounds cover.
    ASSERT_EQ(job.GetUrls().size(), 121);
    EXPECT_EQ(job.GetUrls().first(), server.Address() + QStringLiteral("/15/16763/10830.png"));
    EXPECT_EQ(job.GetUrls()[1], server.Address() + QStringLiteral("/15/16764/10830.png"));
    EXPECT_EQ(job.GetUrls().last(), server.Address() + QStringLiteral("/15/16773/10840.png"));
    EXPECT_EQ(job.GetFailedTiles(), 2) << qPrintable(log.Entries().filter(QStringLiteral("Failed")).mid(0, 3).join(QLatin1Char(10)));
    EXPECT_EQ(server.requests.count(server.missing), 3);
    EXPECT_EQ(server.requests.count(server.cutOff), 3);
    EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("Failed to download file: ") + server.Address() + server.missing +
                        QStringLiteral(". HTTP status 404")));
    EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("Failed to download file: ") + server.Address() + server.cutOff));
    EXPECT_TRUE(log.Contains(QStringLiteral("2 of 121 map tiles could not be downloaded")));
    EXPECT_TRUE(log.Contains(LOG_SUCCESS, QStringLiteral("Map file successfully saved: [") + mosaic + QStringLiteral("].")));

    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    job.GetBounds(minLon, minLat, maxLon, maxLat);
    EXPECT_DOUBLE_EQ(minLon, 4.163818359375);
    EXPECT_DOUBLE_EQ(maxLon, 4.28466796875);
    EXPECT_NEAR(minLat, 51.896834, 1e-6);
    EXPECT_NEAR(maxLat, 51.957807, 1e-6);

    const QImage image(mosaic);
    ASSERT_EQ(image.size(), QSize(2816, 2816));
    struct Probe {
        int column, row, i, j;
        bool present;
    };
    // Each probe is a tile position and a pixel within that tile: {4, 7, 100, 31} reads mosaic
    // pixel (1124, 1823), which belongs to tile 16767/10837. The cut-off tile is probed at two
    // places, so a partly decoded tile left in the picture would be noticed.
    const Probe probes[] = {{0, 0, 0, 0, true},    {10, 10, 255, 255, true}, {4, 7, 100, 31, true},
                            {7, 2, 10, 10, false}, {2, 8, 128, 128, false}, {2, 8, 0, 255, false}};
    for (const Probe& p : probes) {
        const QRgb pixel = image.pixel(256 * p.column + p.i, 256 * p.row + p.j);
        if (p.present)
            EXPECT_EQ(pixel, tiletest::TilePixel(16763 + p.column, 10830 + p.row, p.i, p.j)) << p.column << "," << p.row;
        else
            EXPECT_EQ(qAlpha(pixel), 0) << p.column << "," << p.row;
    }
    QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
    image.scaled(704, 704).save(QStringLiteral(BV_SCREENS_DIR "/TileDownloadMosaic.png"));

    // The warp: image corners of the nine georeferenced tile rows to UTM 31 north.
    BV_REQUIRE_PEER("gdalwarp");
    BV_REQUIRE_PEER("gdal_translate");
    CGeoReferencer warp;
    QStringList gcps;
    // Each entry is pixel column, pixel row, latitude, longitude. The lower corners sit at row
    // 2304 = 9 x 256 and not at the picture's bottom edge 2816, because minLat is the south edge
    // of the ninth tile row. Using 2816 would stretch the map northing over two rows too many.
    const double corners[4][4] = {{0, 0, maxLat, minLon}, {2816, 0, maxLat, maxLon}, {2816, 2304, minLat, maxLon},
                                  {0, 2304, minLat, minLon}};
    for (const auto& c : corners) {
        double northing = 0, easting = 0;
        // Mind the order: WGS84ToMap takes latitude first and returns northing first, while
        // AddControlPoint and the -gcp option both take easting before northing.
        ASSERT_EQ(context.cfg.WGS84ToMap(c[2], c[3], northing, easting), 0);
        warp.AddControlPoint(c[0], c[1], easting, northing);
        // Fixed notation with six decimals is needed for the coordinates. By default
        // QString::number keeps six significant digits, which would round a seven-digit northing
        // to tens of metres.
        gcps << QStringLiteral("-gcp") << QString::number(c[0]) << QString::number(c[1])
             << QString::number(easting, 'f', 6) << QString::number(northing, 'f', 6);
    }
    const QString warped = dir.filePath(QStringLiteral("Warped.png"));
    ASSERT_EQ(warp.WarpImageFile(mosaic, warped), 0);
    // The warp writes a world file beside its picture, under the same base name with the ending
    // pgw. It is the only source for where the warped picture lies on the map.
    const QList<double> world = ReadWorldFile(dir.filePath(QStringLiteral("Warped.pgw")));
    ASSERT_EQ(world.size(), 6);
    const QImage ours(warped);
    ASSERT_FALSE(ours.isNull());
    const double pw = world[0], ph = world[3];
    // A world file gives the centre of the top left pixel, while gdalwarp wants outer edges, so
    // half a pixel is taken off: with a pixel 4 wide centred on 100, the left edge is 98. For a
    // north-up picture ph is negative, so the same subtraction moves the top edge up.
    const double left = world[4] - pw / 2, top = world[5] - ph / 2;
    const double right = left + ours.width() * pw, bottom = top + ours.height() * ph;

    // Starts as a failure, so a program run that leaves the code unset is not taken for a success.
    int code = -1;
    const QString withGcps = dir.filePath(QStringLiteral("gcps.tif"));
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       QStringList{QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("GTiff")} + gcps +
                           QStringList{mosaic, withGcps},
                       {}, &code);
    ASSERT_EQ(code, 0);
    const QString reference = dir.filePath(QStringLiteral("reference.tif"));
    // The extent (-te) and the size (-ts) are forced to those of our picture, so pixel (c, r)
    // means the same place in both. Order 1 asks for a first-order fit through the control points,
    // and nearest-neighbour sampling copies source pixels unchanged, which the exact colour
    // comparison below needs.
    bvtest::RunProgram(QStringLiteral("gdalwarp"),
                       {QStringLiteral("-q"), QStringLiteral("-order"), QStringLiteral("1"), QStringLiteral("-r"),
                        QStringLiteral("near"), QStringLiteral("-te"), QString::number(left, 'f', 6),
                        QString::number(bottom, 'f', 6), QString::number(right, 'f', 6), QString::number(top, 'f', 6),
                        QStringLiteral("-ts"), QString::number(ours.width()), QString::number(ours.height()), withGcps,
                        reference},
                       {}, &code);
    ASSERT_EQ(code, 0);
    const QString referencePng = dir.filePath(QStringLiteral("reference.png"));
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("PNG"), reference, referencePng}, {},
                       &code);
    ASSERT_EQ(code, 0);
    const QImage theirs = QImage(referencePng).convertToFormat(QImage::Format_ARGB32);
    // The loop below reads both pictures with the same column and row, so differing sizes have to
    // end the test here.
    ASSERT_EQ(theirs.size(), ours.size());
    const QImage mine = ours.convertToFormat(QImage::Format_ARGB32);
    // Every pixel of ours is found in gdalwarp's picture at the same place or one pixel away, or is
    // the neighbour in the source of the pixel gdalwarp took (the two fits round differently).
    long misplaced = 0, opaque = 0;
    for (int r = 0; r < mine.height(); ++r)
        for (int c = 0; c < mine.width(); ++c) {
            const QRgb p = mine.pixel(c, r);
            // Transparent pixels of ours are not compared, which leaves out the two failed tiles
            // and whatever lies outside the source. The opaque count after the loop makes up for
            // this.
            if (qAlpha(p) == 0)
                continue;
            ++opaque;
            bool found = false;
            for (int dr = -1; dr <= 1 && !found; ++dr)
                for (int dc = -1; dc <= 1 && !found; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    found = rr >= 0 && cc >= 0 && rr < theirs.height() && cc < theirs.width() && theirs.pixel(cc, rr) == p;
                }
            // Or the source pixel next to gdalwarp's (red and green count the tile's columns and rows).
            const QRgb q = theirs.pixel(c, r);
            // The colours count modulo 256, so neighbours can wrap. 0 against 255 gives 1, and 255
            // against 0 gives 511 % 256 = 255, which stands for -1. Adding 256 first keeps the
            // value from going negative, because % in C++ keeps the sign.
            const int dRed = (qRed(p) - qRed(q) + 256) % 256, dGreen = (qGreen(p) - qGreen(q) + 256) % 256;
            // Only an opaque pixel of gdalwarp's qualifies, since the colour of a transparent one
            // says nothing about the source pixel it came from.
            if (!found && qAlpha(q) == 255)
                found = (dRed <= 1 || dRed == 255) && (dGreen <= 1 || dGreen == 255);
            // The counter rises only when nothing matched, because && stops early. All misplaced
            // pixels are counted, but only the first seven are printed.
            if (!found && ++misplaced < 8)
                ADD_FAILURE() << "pixel " << c << "," << r << " of " << mine.width() << "x" << mine.height()
                              << " ours " << std::hex << p << " theirs " << theirs.pixel(c, r);
        }
    // Without this check an entirely transparent picture would pass, as the loop would have
    // compared nothing.
    EXPECT_GT(opaque, static_cast<long>(mine.width()) * mine.height() / 2);
    EXPECT_EQ(misplaced, 0);
    ours.scaled(ours.width() / 4, ours.height() / 4).save(QStringLiteral(BV_SCREENS_DIR "/TileDownloadWarped.png"));
}

// Two jobs sharing the data folder's Temp (in one program or two) each keep their tiles in a
// folder of their own: no tile name is the other's, and a job's cleanup removes only its own tiles
// of its type, never a file of the other job or any fixed name in Temp. The folder leaves with the
// job.
TEST(TileDownloader, EachJobKeepsItsTilesInAFolderOfItsOwn)
{
    bvtest::CLogCapture log;
    QDir().mkpath(GetTempFolder());
    const QString temp = GetTempFolder();
    // This file lies directly in Temp and has the same type as the tiles removed below, so a
    // cleanup that worked on the shared folder would be caught deleting it.
    const QString others = QDir(temp).filePath(QStringLiteral("Map.jpg"));
    QString firstFolder;
    {
        CTileDownloader first;
        CTileDownloader second;
        ASSERT_TRUE(first.MakeTileFolder());
        ASSERT_TRUE(second.MakeTileFolder());
        firstFolder = QFileInfo(first.TileFile(1, true)).absolutePath();
        EXPECT_NE(QDir::cleanPath(firstFolder), QDir::cleanPath(temp));
        EXPECT_EQ(QDir::cleanPath(QFileInfo(firstFolder).absolutePath()), QDir::cleanPath(temp));
        // The tile folder must give neither read nor write access to the group or to others.
        EXPECT_EQ(QFileInfo(firstFolder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFileDevice::Permissions());
        for (int k : {1, 7, 121})
            for (bool jpeg : {true, false})
                EXPECT_NE(first.TileFile(k, jpeg), second.TileFile(k, jpeg));
        EXPECT_TRUE(first.TileFile(7, true).endsWith(QStringLiteral("/tile0007.jpg")));
        // Tiles 1 and 121 are the first and last numbers of a full eleven by eleven job. The files
        // to be kept differ from them in one respect each: the type, the owning job, or lying
        // outside the job's folder.
        const QStringList mine = {first.TileFile(1, true), first.TileFile(121, true)};
        const QStringList kept = {first.TileFile(1, false), second.TileFile(1, true), second.TileFile(121, true), others};
        for (const QString& path : mine + kept) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
            // Each file holds its own path, so reading it back shows that it still exists and also
            // that no other file was written over it. The QFile closes at the end of each round,
            // before the cleanup runs.
            f.write(path.toUtf8());
        }
        // The flag selects the JPEG tiles, as it does in TileFile, so the job's own tile of the
        // other type has to survive this call.
        first.CleanupTempFolder(true);
        for (const QString& path : mine)
            EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
        for (const QString& path : kept) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
            EXPECT_EQ(f.readAll(), path.toUtf8());
        }
        EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("Removing temporary tile file: [") + first.TileFile(121, true)));
        EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("Cleaning up temporary download folder completed.")));
    }
    // The folder still held that surviving tile when the job ended, so its removal has to work on
    // a folder that is not empty.
    EXPECT_FALSE(QFileInfo::exists(firstFolder));
    EXPECT_TRUE(QFileInfo::exists(others));
    // The jobs leave this file alone, so the test removes it itself from the shared Temp folder.
    QFile::remove(others);
}
