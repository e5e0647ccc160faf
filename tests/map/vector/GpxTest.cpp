// GPX route files: the file the route planner writes, read back by GDAL; routes that gpsbabel
// writes, read by us; the rules of reading route points.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "foundation/ReadRefusals.h"
#include "map/readers/FileGpx.h"
#include "project/Waypoints.h"
#include "map/vector/VectorTestSupport.h"
#include "support/LogCapture.h"

namespace {

CWaypoint* AddPoint(CRoute& route, const QString& name, double lat, double lon)
{
    CWaypoint* w = route.AddNew();
    w->name = name;
    w->latitude = lat;
    w->longitude = lon;
    return w;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Name, latitude and longitude of every route point GDAL reads from a GPX file, in order.
struct SGdalPoint {
    QString name;
    double lat = 0.0;
    double lon = 0.0;
};

std::vector<SGdalPoint> GdalRoutePoints(const QString& path)
{
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("ogrinfo"), {QStringLiteral("-q"), path, QStringLiteral("route_points")}, {},
                                              &exitCode);
    std::vector<SGdalPoint> points;
    if (exitCode != 0)
        return points;
    const QRegularExpression name(QStringLiteral("^\\s+name \\(String\\) = (.*)$"));
    const QRegularExpression point(QStringLiteral("^\\s+POINT \\((\\S+) (\\S+)\\)"));
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QStringLiteral("OGRFeature")))
            points.emplace_back();
        if (points.empty())
            continue;
        if (const auto m = name.match(line); m.hasMatch())
            points.back().name = m.captured(1);
        if (const auto m = point.match(line); m.hasMatch()) {
            points.back().lon = m.captured(1).toDouble();
            points.back().lat = m.captured(2).toDouble();
        }
    }
    return points;
}

} // namespace

// The written file, byte for byte as worked out by hand, and GDAL reads the same route from it.
TEST(GpxFile, WrittenRouteReadBackByGdal)
{
    BV_REQUIRE_PEER("ogrinfo");
    CRoute route;
    AddPoint(route, QStringLiteral("WPT001"), 52.1, 4.5);
    AddPoint(route, QStringLiteral("Kaai \u00e9 <2>"), -33.25, 151.125);
    const QString path = bvtest::NewTempFolder(QStringLiteral("gpxout")) + QStringLiteral("/route.gpx");
    ASSERT_EQ(CFileGpx().WriteRoute(path, &route), 0);
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<gpx creator=\"Tervaloquine Bathovista\" version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\" >\n"
        " <rte>\n"
        "  <name>Active Bathovista Route</name>\n"
        "  <rtept lat=\"52.10000000\" lon=\"4.50000000\" >\n"
        "   <ele>0.00</ele>\n"
        "   <name>WPT001</name>\n"
        "   <type>Waypoint</type>\n"
        "  </rtept>\n"
        "  <rtept lat=\"-33.25000000\" lon=\"151.12500000\" >\n"
        "   <ele>0.00</ele>\n"
        "   <name>Kaai &#xE9; &lt;2&gt;</name>\n"
        "   <type>Waypoint</type>\n"
        "  </rtept>\n"
        " </rte>\n"
        "</gpx>\n";
    EXPECT_EQ(ReadAll(path), expected);

    const std::vector<SGdalPoint> gdal = GdalRoutePoints(path);
    ASSERT_EQ(gdal.size(), 2u);
    EXPECT_EQ(gdal[0].name, QStringLiteral("WPT001"));
    EXPECT_EQ(gdal[0].lat, 52.1);
    EXPECT_EQ(gdal[0].lon, 4.5);
    EXPECT_EQ(gdal[1].name, QStringLiteral("Kaai \u00e9 <2>"));
    EXPECT_EQ(gdal[1].lat, -33.25);
    EXPECT_EQ(gdal[1].lon, 151.125);

    // Our own reading gives the route back.
    CRoute again;
    ASSERT_EQ(CFileGpx().Load(path, &again), 0);
    ASSERT_EQ(again.GetCount(), 2);
    EXPECT_EQ(again.GetAt(1)->name, QStringLiteral("Kaai \u00e9 <2>"));
    EXPECT_EQ(again.GetAt(1)->longitude, 151.125);

    EXPECT_EQ(CFileGpx().WriteRoute(path, nullptr), -1);
    EXPECT_EQ(CFileGpx().WriteRoute(QString(), &route), -1);
    EXPECT_EQ(CFileGpx().WriteRoute(bvtest::TempRoot() + QStringLiteral("/no/such/folder/r.gpx"), &route), -1);
    // A device that takes nothing: the lost file is reported, not taken for written.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        EXPECT_EQ(CFileGpx().WriteRoute(QStringLiteral("/dev/full"), &route), -1);
    }
}

// A route gpsbabel makes of a recorded track: every route point with its name and position as GDAL
// reads them.
TEST(GpxFile, RouteWrittenByGpsbabel)
{
    BV_REQUIRE_PEER("gpsbabel");
    BV_REQUIRE_PEER("ogrinfo");
    const QString track = bvtest::SharedTestData(QStringLiteral("gpx/around-visnjan-with-car.gpx"));
    BV_REQUIRE_SHARED_DATA(track);
    const QString path = bvtest::NewTempFolder(QStringLiteral("gpsbabel")) + QStringLiteral("/route.gpx");
    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("gpsbabel"),
                       {QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), track, QStringLiteral("-x"),
                        QStringLiteral("transform,rte=trk,del"), QStringLiteral("-o"), QStringLiteral("gpx,gpxver=1.1"),
                        QStringLiteral("-F"), path},
                       {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const std::vector<SGdalPoint> gdal = GdalRoutePoints(path);
    ASSERT_EQ(gdal.size(), 104u);
    CRoute route;
    ASSERT_EQ(CFileGpx().Load(path, &route), 0);
    ASSERT_EQ(route.GetCount(), 104);
    for (int i = 0; i < route.GetCount(); ++i) {
        EXPECT_EQ(route.GetAt(i)->name, gdal[static_cast<size_t>(i)].name) << i;
        EXPECT_NEAR(route.GetAt(i)->latitude, gdal[static_cast<size_t>(i)].lat, 1e-9) << i;
        EXPECT_NEAR(route.GetAt(i)->longitude, gdal[static_cast<size_t>(i)].lon, 1e-9) << i;
    }
}

// Only route points count, names are compared exactly, a point without a lat and lon that are numbers
// is refused and counted (never placed at 0, 0), the name is the route point's own; an XML error is
// reported with its position and keeps what was read.
TEST(GpxFile, ReadingRules)
{
    bvtest::CLogCapture log;
    const QString folder = bvtest::NewTempFolder(QStringLiteral("gpxin"));
    const QString path = folder + QStringLiteral("/rules.gpx");
    ASSERT_TRUE(vectortest::WriteText(path,
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"1\" lon=\"2\"><name>ignored</name></wpt>\n"
        "<rte><name>Route name</name>\n"
        "<rtept lon=\"4.5\"><name>NOLAT</name><desc>text</desc></rtept>\n"
        "<RTEPT lat=\"9\" lon=\"9\"><name>upper</name></RTEPT>\n"
        "<rtept lat=\" -12.5 \" lon=\"x\"><name>bad lon</name></rtept>\n"
        "<rtept lat=\" -12.5 \" lon=\"7\"><name>A&amp;B</name></rtept>\n"
        "</rte>\n<trk><trkseg><trkpt lat=\"3\" lon=\"3\"><name>track</name></trkpt></trkseg></trk>\n</gpx>\n"));
    CRoute route;
    SReadRefusals refusals;
    ASSERT_EQ(CFileGpx().Load(path, &route, &refusals), 0);
    ASSERT_EQ(route.GetCount(), 1);
    EXPECT_EQ(route.GetAt(0)->name, QStringLiteral("A&B"));
    EXPECT_EQ(route.GetAt(0)->latitude, -12.5);
    EXPECT_EQ(route.GetAt(0)->longitude, 7.0);
    EXPECT_EQ(refusals.Summary(), QStringLiteral("2 GPX route points (rtept) refused: 2 without a lat and lon that are numbers"));

    const QString cut = folder + QStringLiteral("/cut.gpx");
    ASSERT_TRUE(vectortest::WriteText(cut, "<gpx>\n<rte>\n<rtept lat=\"1\" lon=\"2\"><name>first</name></rtept>\n<rtept lat=\"3\" <"));
    CRoute partial;
    log.Clear();
    EXPECT_EQ(CFileGpx().Load(cut, &partial), -1);
    ASSERT_EQ(partial.GetCount(), 1);
    EXPECT_EQ(partial.GetAt(0)->name, QStringLiteral("first"));
    // The report names the file it is about.
    const QRegularExpression report(QStringLiteral("^ErrorCode = 0x[0-9A-F]{8}, Line = 4, Column = \\d+ \\[.+\\] in \\[%1\\]$")
                                        .arg(QRegularExpression::escape(cut)));
    EXPECT_EQ(log.Texts().filter(report).size(), 1) << qPrintable(log.Entries().join('\n'));
    EXPECT_EQ(CFileGpx().Load(folder + QStringLiteral("/missing.gpx"), &partial), -1);
    EXPECT_EQ(CFileGpx().Load(path, nullptr), -1);
}

// A route longer than the 999 names the list makes, its points named as the list names them
// ("WPT001" on), reads back whole.
TEST(GpxFile, EveryPointOfALongRouteReadsBack)
{
    CRoute route;
    for (int i = 0; i < 1200; ++i) {
        auto* w = new CWaypoint;
        w->name = QString::asprintf("WPT%03d", i + 1);
        w->latitude = -89.0 + 178.0 * i / 1200;
        w->longitude = 179.5 - 359.0 * i / 1200;
        route.Add(w);
    }
    const QString path = bvtest::NewTempFolder(QStringLiteral("gpxlong")) + QStringLiteral("/long.gpx");
    ASSERT_EQ(CFileGpx().WriteRoute(path, &route), 0);
    CRoute read;
    ASSERT_EQ(CFileGpx().Load(path, &read), 0);
    ASSERT_EQ(read.GetCount(), 1200);
    for (int i = 0; i < 1200; ++i) {
        EXPECT_EQ(read.GetAt(i)->name, route.GetAt(i)->name) << i;
        EXPECT_NEAR(read.GetAt(i)->latitude, route.GetAt(i)->latitude, 5e-9) << i;
        EXPECT_NEAR(read.GetAt(i)->longitude, route.GetAt(i)->longitude, 5e-9) << i;
    }
}

// Names come back as XML holds them: tabs, line ends and a leading U+FEFF as they are, a NUL and
// a lone surrogate (which XML cannot hold) as U+FFFD, and the rest of the name after them too.
TEST(GpxFile, NamesReadBackAsXmlHoldsThem)
{
    const QChar nul(u'\0');
    const QChar lone(0xD800);
    const QChar bad(QChar::ReplacementCharacter);
    const QString names[][2] = {
        {QStringLiteral("tab\tand\r\nline"), QStringLiteral("tab\tand\r\nline")},
        {QStringLiteral("\uFEFFlead"), QStringLiteral("\uFEFFlead")},
        {QStringLiteral("\uFEFF\uFEFFtwo"), QStringLiteral("\uFEFF\uFEFFtwo")},
        {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("a") + bad + QStringLiteral("b")},
        {lone + QStringLiteral("x\U0001F6A2"), bad + QStringLiteral("x\U0001F6A2")},
    };
    CRoute route;
    for (const auto& name : names)
        AddPoint(route, name[0], 1.0, 2.0);
    const QString path = bvtest::NewTempFolder(QStringLiteral("gpxnames")) + QStringLiteral("/names.gpx");
    ASSERT_EQ(CFileGpx().WriteRoute(path, &route), 0);
    CRoute read;
    ASSERT_EQ(CFileGpx().Load(path, &read), 0);
    ASSERT_EQ(read.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read.GetAt(i)->name, names[i][1]) << i;
}
