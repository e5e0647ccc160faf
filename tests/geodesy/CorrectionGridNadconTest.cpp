// Correction grids and NADCON pairs written by hand, with values worked out by hand.
#include "foundation/AppServices.h"
#include "geodesy/CorrectionGrid.h"
#include "geodesy/DatumGrid.h"
#include "PeerTools.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QtEndian>
#include <cmath>
#include <functional>

namespace {

QString Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << qPrintable(path);
    return path;
}

// 3 x 2 nodes from (x 1000, y 2000), 10 apart in x and 20 in y.
const QByteArray kEast = "2000 1000 2020 1020\n1 2\n0 1 2\n10 11 12\n";
const QByteArray kNorth = "2000 1000 2020 1020 1 2 5 5 5 7 7 7\n";

} // namespace

TEST(CorrectionGrid, HandFileInterpolatesAndInvertsByFileName)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("corrinv"));
    // A folder named like an inverse grid does not turn the values round: only the file name counts.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("inverse")));
    const QString sub = folder + QStringLiteral("/inverse/");
    CCorrectionGrid g;
    ASSERT_EQ(g.LoadEastings(Write(sub + QStringLiteral("east.txt"), kEast)), 0);
    double dE = 0, dN = 0;
    EXPECT_FALSE(g.Lookup(1005, 2010, dE, dN)) << "no northings yet";
    ASSERT_EQ(g.LoadNorthings(Write(sub + QStringLiteral("north.txt"), kNorth)), 0);
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.rows, 2);
    struct Case {
        double x, y, e, n;
    };
    const Case cases[] = {
        {1000, 2000, 0, 5}, {1005, 2010, 5.5, 6}, {1015, 2005, 4, 5.5}, {1020, 2020, 12, 7}, {1020, 2000, 2, 5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g.Lookup(c.x, c.y, dE, dN)) << c.x << " " << c.y;
        EXPECT_NEAR(dE, c.e, 1e-5) << c.x << " " << c.y;
        EXPECT_NEAR(dN, c.n, 1e-5) << c.x << " " << c.y;
    }
    EXPECT_FALSE(g.Lookup(999, 2010, dE, dN));
    EXPECT_FALSE(g.Lookup(1010, 2021, dE, dN));

    ASSERT_EQ(g.LoadEastings(Write(folder + QStringLiteral("/east_INV.txt"), kEast)), 0);
    ASSERT_TRUE(g.Lookup(1005, 2010, dE, dN));
    EXPECT_NEAR(dE, -5.5, 1e-5);
    EXPECT_NEAR(dN, 6, 1e-5);
}

// Grids saved by an editor or a spreadsheet with a byte-order mark, or as UTF-16: the same
// corrections as from plain text.
TEST(CorrectionGrid, GridsWithAByteOrderMarkOrInUtf16ReadAsPlainText)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("corrmark"));
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const auto forms = [&](const QByteArray& text) {
        const QString t = QString::fromLatin1(text);
        return std::vector<QByteArray>{"\xEF\xBB\xBF" + text, "\xFF\xFE" + QByteArray(le(t)), "\xFE\xFF" + QByteArray(be(t))};
    };
    const std::vector<QByteArray> east = forms(kEast), north = forms(kNorth);
    for (std::size_t k = 0; k < east.size(); ++k) {
        CCorrectionGrid g;
        ASSERT_EQ(g.LoadEastings(Write(folder + QStringLiteral("/e%1.txt").arg(k), east[k])), 0) << k;
        ASSERT_EQ(g.LoadNorthings(Write(folder + QStringLiteral("/n%1.txt").arg(k), north[k])), 0) << k;
        EXPECT_EQ(g.columns, 3) << k;
        EXPECT_EQ(g.rows, 2) << k;
        double dE = 0, dN = 0;
        ASSERT_TRUE(g.Lookup(1005, 2010, dE, dN)) << k;
        EXPECT_NEAR(dE, 5.5, 1e-5) << k;
        EXPECT_NEAR(dN, 6, 1e-5) << k;
        ASSERT_TRUE(g.Lookup(1020, 2020, dE, dN)) << k;
        EXPECT_NEAR(dE, 12, 1e-5) << k;
        EXPECT_NEAR(dN, 7, 1e-5) << k;
    }
}

TEST(CorrectionGrid, BadFilesAreRefusedAndKeepTheGrid)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("corrbad"));
    CCorrectionGrid g;
    ASSERT_EQ(g.LoadEastings(Write(folder + QStringLiteral("/e.txt"), kEast)), 0);
    ASSERT_EQ(g.LoadNorthings(Write(folder + QStringLiteral("/n.txt"), kNorth)), 0);
    const QByteArray bad[] = {
        "2000 1000 2020 1020\n1 2\n0 1 2\n10 11\n",          // a value missing
        "2000 1000 2020 1020\n1 2\n0 1 x 10 11 12\n",        // not a number
        "2000 1000 2020 1020\n0 2\n0 1 2\n",                 // no intervals
        "2000 1000 2020 1020\n1000000000 1000000000\n0\n",   // far more nodes than the file holds
        "2000 1000\n",                                       // header cut short
    };
    int k = 0;
    for (const QByteArray& bytes : bad) {
        EXPECT_EQ(g.LoadEastings(Write(folder + QStringLiteral("/bad%1.txt").arg(k++), bytes)), -1) << bytes.constData();
        double dE = 0, dN = 0;
        ASSERT_TRUE(g.Lookup(1005, 2010, dE, dN));
        EXPECT_NEAR(dE, 5.5, 1e-5);
    }
    EXPECT_EQ(g.LoadEastings(folder + QStringLiteral("/missing.txt")), -1);
}

namespace {

// A NADCON file: 64 bytes of text, the header, then rows south to north each with a 4-byte prefix.
QByteArray Nadcon(int cols, int rows, float lon0, float dx, float lat0, float dy, const std::function<float(int, int)>& v)
{
    const int record = (cols + 1) * 4;
    QByteArray b(record * (rows + 1), '\0');
    b.replace(0, 20, "NADCON HAND WRITTEN ");
    b.replace(56, 6, "NADGRD");   // the mark GDAL's reader looks for
    char* h = b.data() + 64;
    qToLittleEndian<std::int32_t>(cols, h);
    qToLittleEndian<std::int32_t>(rows, h + 4);
    qToLittleEndian<std::int32_t>(1, h + 8);
    qToLittleEndian<float>(lon0, h + 12);
    qToLittleEndian<float>(dx, h + 16);
    qToLittleEndian<float>(lat0, h + 20);
    qToLittleEndian<float>(dy, h + 24);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            qToLittleEndian<float>(v(c, r), b.data() + record * (r + 1) + 4 + 4 * c);
    return b;
}

} // namespace

TEST(DatumGridNadcon, HandPairShiftsAndBadPairsAreRefused)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("nadcon"));
    // 24 columns from -100 east, 3 rows from 30 north, a quarter degree apart.
    auto las = [](int c, int r) { return 0.5f + 0.1f * c + 0.25f * r; };
    auto los = [](int c, int r) { return -1.0f + 0.05f * c * r; };
    Write(folder + QStringLiteral("/Pair.LAS"), Nadcon(24, 3, -100.0f, 0.25f, 30.0f, 0.25f, las));
    Write(folder + QStringLiteral("/Pair.LOS"), Nadcon(24, 3, -100.0f, 0.25f, 30.0f, 0.25f, los));
    CDatumGrid grid;
    ASSERT_EQ(grid.Load(folder + QStringLiteral("/Pair.LAS")), 0) << "the pair keeps the path's case";
    EXPECT_EQ(grid.GridKind(), CDatumGrid::KindNadcon);
    double dLon = 0, dLat = 0;
    // Between columns 2 and 3, rows 1 and 2: fx 0.4, fy 0.6.
    ASSERT_TRUE(grid.FindShift(-100.0 + 0.25 * 2.4, 30.0 + 0.25 * 1.6, dLon, dLat));
    EXPECT_NEAR(dLat, 0.5 + 0.1 * 2.4 + 0.25 * 1.6, 1e-5);
    EXPECT_NEAR(dLon, -1.0 + 0.05 * 2.4 * 1.6, 1e-5);
    // Shifts in seconds, longitude positive west.
    double x = (-100.0 + 0.6) * M_PI / 180, y = 30.4 * M_PI / 180;
    const double x0 = x, y0 = y;
    ASSERT_TRUE(grid.ShiftForward(x, y));
    EXPECT_NEAR((x - x0) * 180 / M_PI * 3600, -dLon, 1e-6);
    EXPECT_NEAR((y - y0) * 180 / M_PI * 3600, dLat, 1e-6);

    struct Bad {
        const char* name;
        QByteArray las, los;
    };
    const QByteArray good = Nadcon(24, 3, -100.0f, 0.25f, 30.0f, 0.25f, las);
    const Bad bad[] = {
        {"short", good, good.left(good.size() - 10)},
        {"mismatch", good, Nadcon(24, 3, -100.0f, 0.5f, 30.0f, 0.25f, los)},
        {"narrow", Nadcon(10, 3, -100.0f, 0.25f, 30.0f, 0.25f, las), Nadcon(10, 3, -100.0f, 0.25f, 30.0f, 0.25f, los)},
        {"zerostep", Nadcon(24, 3, -100.0f, 0.0f, 30.0f, 0.25f, las), Nadcon(24, 3, -100.0f, 0.0f, 30.0f, 0.25f, los)},
        {"huge", good.left(200), [&] {
             QByteArray b = good.left(200);
             qToLittleEndian<std::int32_t>(1000000000, b.data() + 68);
             return b;
         }()},
        // Columns and rows both near 2^31: the file size they call for does not fit 64 bits.
        {"hugeboth", good.left(200), [&] {
             QByteArray b = good.left(200);
             qToLittleEndian<std::int32_t>(INT32_MAX, b.data() + 64);
             qToLittleEndian<std::int32_t>(INT32_MAX, b.data() + 68);
             return b;
         }()},
    };
    for (const Bad& b : bad) {
        const QString base = folder + QLatin1Char('/') + QLatin1String(b.name);
        QByteArray lasBytes = b.las;
        if (QByteArray(b.name).startsWith("huge"))
            lasBytes = b.los;
        Write(base + QStringLiteral(".las"), lasBytes);
        Write(base + QStringLiteral(".los"), b.los);
        CDatumGrid g;
        EXPECT_EQ(g.Load(base + QStringLiteral(".los")), -1) << b.name;
        EXPECT_EQ(g.SubGridCount(), 0u) << b.name;
    }
}

// A pair written by hand against GDAL's NADCON reader (nodes) and against cs2cs on the same pair
// turned into an NTv2 file by GDAL (shifts between the nodes, both ways).
TEST(DatumGridNadcon, HandPairAgreesWithGdalAndCs2cs)
{
    BV_REQUIRE_PEER("gdallocationinfo");
    BV_REQUIRE_PEER("gdal_translate");
    BV_REQUIRE_PEER("cs2cs");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("nadconpeer"));
    // 24 columns (the 92-byte header fits the first record) and 5 rows, a quarter degree apart.
    const int cols = 24, rows = 5;
    auto las = [](int c, int r) { return 0.5f + 0.1f * c + 0.25f * r - 0.01f * c * r; };
    auto los = [](int c, int r) { return -1.0f + 0.05f * c * r + 0.3f * r; };
    const QString lasPath = Write(folder + QStringLiteral("/hand.las"), Nadcon(cols, rows, -100.0f, 0.25f, 30.0f, 0.25f, las));
    const QString losPath = Write(folder + QStringLiteral("/hand.los"), Nadcon(cols, rows, -100.0f, 0.25f, 30.0f, 0.25f, los));
    CDatumGrid grid;
    ASSERT_EQ(grid.Load(losPath), 0);

    // Every node as GDAL reads it.
    QByteArray nodes;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            nodes += QByteArray::number(-100.0 + 0.25 * c, 'f', 6) + ' ' + QByteArray::number(30.0 + 0.25 * r, 'f', 6) + '\n';
    for (const bool latitude : {true, false}) {
        int code = -1;
        const QByteArray out = bvtest::RunProgram(QStringLiteral("gdallocationinfo"),
                                                  {"-valonly", "-geoloc", latitude ? lasPath : losPath}, nodes, &code);
        ASSERT_EQ(code, 0);
        const QList<QByteArray> values = out.trimmed().split('\n');
        ASSERT_EQ(values.size(), cols * rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                double dLon = 0, dLat = 0;
                ASSERT_TRUE(grid.FindShift(-100.0 + 0.25 * c, 30.0 + 0.25 * r, dLon, dLat));
                EXPECT_NEAR(latitude ? dLat : dLon, values[r * cols + c].toDouble(), 1e-6)
                    << (latitude ? "latitude" : "longitude") << " node " << c << " " << r;
            }
    }

    // The pair as NTv2: four bands (latitude and longitude shifts in seconds, positive west as in
    // the pair, and two accuracies) gathered from GDAL's reading of the pair in a VRT.
    QString vrt = QStringLiteral("<VRTDataset rasterXSize=\"%1\" rasterYSize=\"%2\">\n"
                                 "<GeoTransform>-100.125, 0.25, 0, %3, 0, -0.25</GeoTransform>\n")
                      .arg(cols)
                      .arg(rows)
                      .arg(30.0 + 0.25 * (rows - 1) + 0.125, 0, 'f', 6);
    const char* sources[] = {"hand.las", "hand.los", "hand.las", "hand.las"};
    for (int band = 0; band < 4; ++band)
        vrt += QStringLiteral("<VRTRasterBand dataType=\"Float32\" band=\"%1\"><ComplexSource><SourceFilename "
                              "relativeToVRT=\"1\">%2</SourceFilename><SourceBand>1</SourceBand><ScaleOffset>0"
                              "</ScaleOffset><ScaleRatio>%3</ScaleRatio></ComplexSource></VRTRasterBand>\n")
                   .arg(band + 1)
                   .arg(QLatin1String(sources[band]))
                   .arg(band < 2 ? 1 : 0);
    vrt += QStringLiteral("</VRTDataset>\n");
    const QString vrtPath = Write(folder + QStringLiteral("/hand.vrt"), vrt.toLatin1());
    const QString gsb = folder + QStringLiteral("/hand.gsb");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("gdal_translate"), {"-q", "-of", "NTv2", vrtPath, gsb}, {}, &code);
    ASSERT_EQ(code, 0);

    // Inside the pair (an inverse from its west edge starts outside, where the readers differ),
    // nodes included.
    std::vector<geotest::Point3> points;
    for (double lat = 30.0; lat <= 31.0; lat += 0.13)
        for (double lon = -99.99; lon <= -94.25; lon += 0.37)
            points.push_back({lon, lat, 0.0});
    points.push_back({-94.25, 31.0, 0.0});   // the north-east node
    points.push_back({-99.5, 30.5, 0.0});
    for (const bool inverse : {false, true}) {
        QStringList args = {"-f", "%.12f"};
        if (inverse)
            args << "-I";
        args << "+proj=longlat" << "+ellps=WGS84" << QStringLiteral("+nadgrids=@%1").arg(gsb) << "+to"
             << "+proj=longlat" << "+datum=WGS84";
        const std::vector<geotest::Point3> peer = geotest::RunPeer(QStringLiteral("cs2cs"), args, points);
        ASSERT_EQ(peer.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            double x = points[i][0] * M_PI / 180.0, y = points[i][1] * M_PI / 180.0;
            ASSERT_TRUE(inverse ? grid.ShiftInverse(x, y) : grid.ShiftForward(x, y));
            EXPECT_LT(geotest::GroundDistance(y * 180.0 / M_PI, x * 180.0 / M_PI, peer[i][1], peer[i][0]), 0.001)
                << (inverse ? "inverse" : "forward") << " at " << points[i][0] << " " << points[i][1];
        }
    }
}
