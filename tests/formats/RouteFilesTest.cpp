// Routes as NMEA waypoint/route sentences and as ground-station mission files: the text written,
// what is read back, and gpsbabel reading our NMEA route.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <vector>

#include "formats/FileNmea.h"
#include "formats/FileQGC.h"
#include "foundation/ReadRefusals.h"
#include "project/Waypoints.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

std::unique_ptr<CRoute> RouteOf(std::initializer_list<std::tuple<const char*, double, double>> points)
{
    auto route = std::make_unique<CRoute>();
    for (const auto& [name, lat, lon] : points) {
        auto* w = new CWaypoint;
        w->name = QString::fromLatin1(name);
        w->latitude = lat;
        w->longitude = lon;
        route->Add(w);
    }
    return route;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString RouteFilePath(const char* name)
{
    return bvtest::NewTempFolder(QStringLiteral("routes")) + QLatin1Char('/') + QLatin1String(name);
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A route of count waypoints named "WPT%03d" from 1, as a mission file reads back, spread over
// the globe.
std::unique_ptr<CRoute> NumberedRoute(int count)
{
    auto route = std::make_unique<CRoute>();
    for (int i = 0; i < count; ++i) {
        auto* w = new CWaypoint;
        w->name = QString::asprintf("WPT%03d", i + 1);
        w->latitude = -89.0 + 178.0 * i / count;
        w->longitude = 179.5 - 359.0 * i / count;
        route->Add(w);
    }
    return route;
}

} // namespace

TEST(RouteFilesNmea, SentencesWrittenForEachWaypointAndLeg)
{
    struct Case {
        const char* what;
        std::unique_ptr<CRoute> route;
        QByteArray expected;
    };
    Case cases[] = {
        {"empty", RouteOf({}), QByteArray()},
        // One waypoint: its WPL and no route sentence. 52.5 N 4.25 E as ddmm.mmmmmm and
        // dddmm.mmmmmm.
        {"one", RouteOf({{"A", 52.5, 4.25}}), "$APWPL,5230.000000,N,00415.000000,E,A*08\r\n"},
        // The equator counts as south, the prime meridian as west; n points give n - 1 legs.
        {"three", RouteOf({{"A", 52.5, 4.25}, {"EQ", 0.0, 0.0}, {"C", -33.5, -70.75}}),
         "$APWPL,5230.000000,N,00415.000000,E,A*08\r\n"
         "$APWPL,0000.000000,S,00000.000000,W,EQ*56\r\n"
         "$APWPL,3330.000000,S,07045.000000,W,C*04\r\n"
         "$APRTE,2,1,c,ROUTE,A,EQ*3E\r\n"
         "$APRTE,2,2,c,ROUTE,EQ,C*3F\r\n"},
    };
    for (Case& c : cases) {
        const QString path = RouteFilePath("route.txt");
        ASSERT_EQ(CFileNmea::WriteRoute(path, c.route.get()), 0) << c.what;
        EXPECT_EQ(FileBytes(path), c.expected) << c.what;
    }
    EXPECT_EQ(CFileNmea::WriteRoute(QString(), RouteOf({{"A", 1, 1}}).get()), -1);
    EXPECT_EQ(CFileNmea::WriteRoute(RouteFilePath("x.txt"), nullptr), -1);
    EXPECT_EQ(CFileNmea::WriteRoute(QStringLiteral("/nonexistent-folder/route.txt"), RouteOf({}).get()), -1);
}

namespace {

// Positions of both hemispheres under 1, under 10 and over 100 degrees, and minutes that round up
// to a whole degree, with their fields as NMEA fixes them: two degree digits of latitude, three
// of longitude.
const struct SFixedWidthCase {
    double lat, lon;
    const char *latField, *ns, *lonField, *ew;
} kFixedWidthCases[] = {
    {-0.5, -0.75, "0030.000000", "S", "00045.000000", "W"},
    {5.1, 4.25, "0506.000000", "N", "00415.000000", "E"},
    {45.5, -123.25, "4530.000000", "N", "12315.000000", "W"},
    {-12.75, 179.9, "1245.000000", "S", "17954.000000", "E"},
    {9.99999999999, -99.99999999999, "1000.000000", "N", "10000.000000", "W"},
};

std::unique_ptr<CRoute> FixedWidthRoute()
{
    auto route = std::make_unique<CRoute>();
    for (const SFixedWidthCase& c : kFixedWidthCases) {
        auto* w = new CWaypoint;
        w->name = QStringLiteral("P%1").arg(route->GetCount());
        w->latitude = c.lat;
        w->longitude = c.lon;
        route->Add(w);
    }
    return route;
}

} // namespace

TEST(RouteFilesNmea, PositionFieldsKeepTheirFixedWidths)
{
    const QString path = RouteFilePath("route.txt");
    ASSERT_EQ(CFileNmea::WriteRoute(path, FixedWidthRoute().get()), 0);
    const QList<QByteArray> lines = FileBytes(path).split('\n');
    const int count = static_cast<int>(std::size(kFixedWidthCases));
    ASSERT_GE(lines.size(), count);
    for (int i = 0; i < count; ++i) {
        const SFixedWidthCase& c = kFixedWidthCases[i];
        const QList<QByteArray> f = lines[i].left(lines[i].indexOf('*')).split(',');
        ASSERT_EQ(f.size(), 6) << lines[i].constData();
        EXPECT_EQ(f[0], QByteArray("$APWPL"));
        EXPECT_EQ(f[1], QByteArray(c.latField)) << c.lat;
        EXPECT_EQ(f[2], QByteArray(c.ns)) << c.lat;
        EXPECT_EQ(f[3], QByteArray(c.lonField)) << c.lon;
        EXPECT_EQ(f[4], QByteArray(c.ew)) << c.lon;
        EXPECT_EQ(f[5], QByteArray("P") + QByteArray::number(i));
    }
    CRoute read;
    ASSERT_EQ(CFileNmea::ReadRoute(path, &read), 0);
    ASSERT_EQ(read.GetCount(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_NEAR(read.GetAt(i)->latitude, kFixedWidthCases[i].lat, 2e-8) << i;
        EXPECT_NEAR(read.GetAt(i)->longitude, kFixedWidthCases[i].lon, 2e-8) << i;
    }

    // Fields without their leading zeros, as written before and by other programs, still read.
    WriteBytes(path, "$APWPL,506.000000,N,415.000000,E,SHORT\r\n$GPWPL,30.0,S,45.0,W,TINY\r\n");
    CRoute shortFields;
    ASSERT_EQ(CFileNmea::ReadRoute(path, &shortFields), 0);
    ASSERT_EQ(shortFields.GetCount(), 2);
    EXPECT_NEAR(shortFields.GetAt(0)->latitude, 5.1, 1e-12);
    EXPECT_NEAR(shortFields.GetAt(0)->longitude, 4.25, 1e-12);
    EXPECT_NEAR(shortFields.GetAt(1)->latitude, -0.5, 1e-12);
    EXPECT_NEAR(shortFields.GetAt(1)->longitude, -0.75, 1e-12);
}

TEST(RouteFilesNmea, ReadBackKeepsNamesAndPositionsAndSkipsOtherLines)
{
    const QString path = RouteFilePath("route.txt");
    auto written = RouteOf({{"A", 52.5, 4.25}, {"Buoy 7", -12.345678, -170.123456}});
    ASSERT_EQ(CFileNmea::WriteRoute(path, written.get()), 0);
    CRoute read;
    ASSERT_EQ(CFileNmea::ReadRoute(path, &read), 0);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0)->name, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(read.GetAt(0)->latitude, 52.5);
    EXPECT_DOUBLE_EQ(read.GetAt(0)->longitude, 4.25);
    EXPECT_EQ(read.GetAt(1)->name, QStringLiteral("Buoy 7"));
    // Six decimals of minutes: 1e-6 / 60 degrees.
    EXPECT_NEAR(read.GetAt(1)->latitude, -12.345678, 2e-8);
    EXPECT_NEAR(read.GetAt(1)->longitude, -170.123456, 2e-8);

    // Any talker; a wrong checksum is refused even with a line end after it; seven fields are not
    // a waypoint; sentences without a checksum are read; the list is appended to.
    WriteBytes(path, "$GPWPL,5230.000000,N,415.000000,E,GP*58\r\n"
                     "$APWPL,5230.000000,N,415.000000,E,BAD*00\r\n"
                     "$APWPL,5230.000000,N,415.000000,E,X,Y*64\r\n"
                     "$APRTE,1,1,c,ROUTE,A,B*6B\r\n"
                     "xxWPL,1,N,1,E,NOPE\n"
                     "$IIWPL,4500.000000,S,1000.000000,W,NOSUM\n"
                     "$APWPL,nan,N,415.0,E,NAN\n");
    CRoute more;
    more.AddNew();
    ASSERT_EQ(CFileNmea::ReadRoute(path, &more), 0);
    ASSERT_EQ(more.GetCount(), 3);
    EXPECT_EQ(more.GetAt(1)->name, QStringLiteral("GP"));
    EXPECT_EQ(more.GetAt(2)->name, QStringLiteral("NOSUM"));
    EXPECT_DOUBLE_EQ(more.GetAt(2)->latitude, -45.0);
    EXPECT_DOUBLE_EQ(more.GetAt(2)->longitude, -10.0);

    CRoute none;
    WriteBytes(path, "$APRTE,1,1,c,ROUTE,A,B*6B\r\n");
    EXPECT_EQ(CFileNmea::ReadRoute(path, &none), -1);
    EXPECT_EQ(CFileNmea::ReadRoute(path + QStringLiteral(".missing"), &none), -1);
    EXPECT_EQ(none.GetCount(), 0);
}

// Only a line in the form of a sentence ("$GPWPL," with a byte-order mark or line noise before it)
// is a waypoint sentence: other bytes with "WPL" in them are passed over, never refused as damaged.
TEST(RouteFilesNmea, OnlySentencesAreWaypointsOrRefused)
{
    const struct {
        QByteArray line;
        const char* name;      // of the waypoint read, or nullptr
        const char* refused;   // Summary() of the refusals
    } cases[] = {
        {"$GPWPL,5230.000,N,00415.000,W,PLAIN", "PLAIN", ""},
        {"\xEF\xBB\xBF$GPWPL,5230.000,N,00415.000,W,BOM", "BOM", ""},
        {"\x01$GPWPL,5230.000,N,00415.000,W,NOISE", "NOISE", ""},
        {"$GPWPL,5230.000,N,00415.000,W,BAD*00", nullptr, "1 NMEA waypoint sentences (WPL) refused: 1 with a wrong checksum"},
        {"\x16\xcc\x01WPL,5230.000,N,00415.000,W,BINARY*00", nullptr, ""},
        {"abcWPL,5230.000,N,00415.000,W,TEXT*00", nullptr, ""},
        {"$G WPL,5230.000,N,00415.000,W,BLANK*00", nullptr, ""},
        {"$GPWPL*00", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.constData());
        CRoute read;
        SReadRefusals refusals;
        EXPECT_EQ(CFileNmea::ReadRouteBytes(c.line + "\r\n", &read, &refusals), c.name ? 0 : -1);
        ASSERT_EQ(read.GetCount(), c.name ? 1 : 0);
        if (c.name) {
            EXPECT_EQ(read.GetAt(0)->name, QLatin1String(c.name));
            EXPECT_DOUBLE_EQ(read.GetAt(0)->latitude, 52.5);
            EXPECT_DOUBLE_EQ(read.GetAt(0)->longitude, -4.25);
        }
        EXPECT_EQ(refusals.Summary().toStdString(), c.refused);
    }
}

// A waypoint's hemispheres are read from their own fields, N or S after the latitude and E or W
// after the longitude; a sentence with either missing or another letter there is no waypoint.
TEST(RouteFilesNmea, HemispheresMustBeGivenAndKnown)
{
    struct Case {
        QByteArray line;
        bool read;
        double latitude, longitude;
    };
    const Case cases[] = {
        {"$GPWPL,5230.000,N,00415.000,W,NW", true, 52.5, -4.25},
        {"$GPWPL,5230.000,S,00415.000,E,SE", true, -52.5, 4.25},
        {"$GPWPL,5230.000,N,00415.000,,NOEW", false, 0, 0},
        {"$GPWPL,5230.000,,00415.000,W,NONS", false, 0, 0},
        {"$GPWPL,5230.000,,00415.000,,NONE", false, 0, 0},
        {"$GPWPL,5230.000,N,00415.000,X,X", false, 0, 0},
        {"$GPWPL,5230.000,E,00415.000,E,LATE", false, 0, 0},
        {"$GPWPL,5230.000,N,00415.000,N,LONN", false, 0, 0},
        {"$GPWPL,5230.000,NS,00415.000,E,TWO", false, 0, 0},
    };
    for (const Case& c : cases) {
        CRoute read;
        EXPECT_EQ(CFileNmea::ReadRouteBytes(c.line + "\r\n", &read), c.read ? 0 : -1) << c.line.constData();
        ASSERT_EQ(read.GetCount(), c.read ? 1 : 0) << c.line.constData();
        if (!c.read)
            continue;
        EXPECT_DOUBLE_EQ(read.GetAt(0)->latitude, c.latitude) << c.line.constData();
        EXPECT_DOUBLE_EQ(read.GetAt(0)->longitude, c.longitude) << c.line.constData();
    }
}

// Latitude and longitude are read from the whole field, ddmm.mmm and dddmm.mmm without a sign
// (the hemisphere has its own field), minutes below 60: every line is read as it stands or is
// refused and counted by reason, and no waypoint gets a position its text does not hold.
TEST(RouteFilesNmea, PositionFieldsAreReadWholeOrRefused)
{
    const QString noPosition = QStringLiteral("without a latitude or longitude");
    const QString badLatitude = QStringLiteral("with a latitude that is no ddmm.mmm of at most 90 degrees");
    const QString badLongitude = QStringLiteral("with a longitude that is no dddmm.mmm of at most 180 degrees");
    struct Case {
        QByteArray line;
        QString refused;   // empty: read
        double latitude = 0.0, longitude = 0.0;
    };
    const Case cases[] = {
        {"$GPWPL,,N,,E,EMPTYPOS", noPosition},
        {"$GPWPL,5230.000,N,,E,NOLON", noPosition},
        {"$GPWPL,ABC,N,XYZ,E,TEXTPOS", badLatitude},
        {"$GPWPL,5100.000,N,xx300.000,E,BAD1*3A", badLongitude},
        {"$GPWPL,4960.000,N,00415.000,E,SIXTY", badLatitude},
        {"$GPWPL,5230.000,N,00460.000,E,SIXTY", badLongitude},
        {"$GPWPL,-5230.000,N,00415.000,E,MINUS", badLatitude},
        {"$GPWPL,+5230.000,N,00415.000,E,PLUS", badLatitude},
        {"$GPWPL,5230.000,N,-0415.000,W,MINUS", badLongitude},
        {"$GPWPL,5230.000x,N,00415.000,E,TAIL", badLatitude},
        {"$GPWPL, 5230.000,N,00415.000,E,BLANK", badLatitude},
        {"$GPWPL,5230.0.0,N,00415.000,E,POINTS", badLatitude},
        {"$GPWPL,.5,N,00415.000,E,NODEGREES", badLatitude},
        {"$GPWPL,5230.000,N,4.15e2,E,EXPONENT", badLongitude},
        {"$GPWPL,inf,N,00415.000,E,INF", badLatitude},
        {"$GPWPL,9000.001,N,00415.000,E,PAST90", badLatitude},
        {"$GPWPL,5230.000,N,18000.001,E,PAST180", badLongitude},
        {"$GPWPL,5230.000,N,00415.000,E,GOOD", {}, 52.5, 4.25},
        {"$GPWPL,5230,S,415,W,NOPOINT", {}, -52.5, -4.25},
        {"$GPWPL,5959.994,N,17959.994,E,EDGE", {}, 59.9999, 179.9999},
        {"$GPWPL,9000.000,N,18000.000,W,POLE", {}, 90.0, -180.0},
        {"$GPWPL,0000.000,N,00000.000,E,ORIGIN", {}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.constData());
        CRoute read;
        SReadRefusals refusals;
        EXPECT_EQ(CFileNmea::ReadRouteBytes(c.line + "\r\n", &read, &refusals), c.refused.isEmpty() ? 0 : -1);
        if (!c.refused.isEmpty()) {
            EXPECT_EQ(read.GetCount(), 0);
            EXPECT_EQ(refusals.Summary(), QStringLiteral("1 NMEA waypoint sentences (WPL) refused: 1 ") + c.refused);
            continue;
        }
        EXPECT_EQ(refusals.Total(), 0);
        ASSERT_EQ(read.GetCount(), 1);
        EXPECT_EQ(read.GetAt(0)->name, QString::fromLatin1(c.line.mid(c.line.lastIndexOf(',') + 1)));
        EXPECT_NEAR(read.GetAt(0)->latitude, c.latitude, 1e-12);
        EXPECT_NEAR(read.GetAt(0)->longitude, c.longitude, 1e-12);
    }
}

// A byte order mark or blanks before the first sentence do not cost it: the file's first
// waypoint is read, and nothing is counted refused.
TEST(RouteFilesNmea, ByteOrderMarkOrBlanksBeforeTheFirstSentence)
{
    const QByteArray body = "$GPWPL,5230.000,N,00415.000,E,FIRST\r\n$GPWPL,0506.000,S,17954.000,W,SECOND\r\n";
    const QByteArray starts[] = {"\xEF\xBB\xBF", " ", "\t ", "\r\n \r\n", "\xEF\xBB\xBF  \n"};
    for (const QByteArray& start : starts) {
        SCOPED_TRACE(start.toHex().constData());
        const QString path = RouteFilePath("bom.txt");
        WriteBytes(path, start + body);
        CRoute read;
        SReadRefusals refusals;
        ASSERT_EQ(CFileNmea::ReadRoute(path, &read, &refusals), 0);
        EXPECT_EQ(refusals.Total(), 0) << refusals.Summary().toStdString();
        ASSERT_EQ(read.GetCount(), 2);
        EXPECT_EQ(read.GetAt(0)->name, QStringLiteral("FIRST"));
        EXPECT_DOUBLE_EQ(read.GetAt(0)->latitude, 52.5);
        EXPECT_DOUBLE_EQ(read.GetAt(0)->longitude, 4.25);
        EXPECT_EQ(read.GetAt(1)->name, QStringLiteral("SECOND"));
        EXPECT_NEAR(read.GetAt(1)->latitude, -5.1, 1e-12);
        EXPECT_NEAR(read.GetAt(1)->longitude, -179.9, 1e-12);
    }
}

// A name is written as a sentence field can hold it, so that every waypoint written is read
// back: delimiters and control characters become "_", a long name is cut (at a character) where
// its line would pass the 1023 bytes a line is read from, and one log entry says so.
TEST(RouteFilesNmea, NamesAreWrittenSoThatEveryWaypointReadsBack)
{
    const struct {
        QString name;
        QString read;
    } cases[] = {
        {QStringLiteral("Buoy, north"), QStringLiteral("Buoy_ north")},
        {QStringLiteral("A*B"), QStringLiteral("A_B")},
        {QStringLiteral("two\r\nlines\t!"), QStringLiteral("two__lines__")},
        {QStringLiteral("$\\^~"), QStringLiteral("____")},
        {QString(), QString()},
        // ASCII only: letters without their accents, characters with no ASCII form as "_".
        {QStringLiteral("B\u00f8je \u00c6 \U0001F6A2"), QStringLiteral("B_je _ _")},
        // At most 28 characters in a route of 9 legs, so that a leg's sentence keeps within 82.
        {QString(1000, QLatin1Char('x')), QString(28, QLatin1Char('x'))},
        {QString(600, QChar(0xE9)), QString(28, QLatin1Char('e'))},
        {QStringLiteral("Plain-name 7 (a/b) #3"), QStringLiteral("Plain-name 7 (a/b) #3")},
        {QStringLiteral("\uFEFFlead"), QStringLiteral("_lead")},
    };
    CRoute route;
    for (const auto& c : cases) {
        // The longest numbers a position gives.
        auto* w = new CWaypoint;
        w->name = c.name;
        w->latitude = -89.999999;
        w->longitude = -179.999999;
        route.Add(w);
    }
    const QString path = RouteFilePath("names.nmea");
    bvtest::CLogCapture log;
    ASSERT_EQ(CFileNmea::WriteRoute(path, &route), 0);
    for (const QByteArray& line : FileBytes(path).split('\n')) {
        if (line.startsWith("$APWPL")) {
            EXPECT_LE(line.size(), 1023);
        }
    }
    CRoute read;
    ASSERT_EQ(CFileNmea::ReadRoute(path, &read), 0);
    ASSERT_EQ(read.GetCount(), route.GetCount());
    for (int i = 0; i < read.GetCount(); ++i) {
        EXPECT_EQ(read.GetAt(i)->name, cases[i].read) << i;
        EXPECT_NEAR(read.GetAt(i)->latitude, -89.999999, 2e-8) << i;
        EXPECT_NEAR(read.GetAt(i)->longitude, -179.999999, 2e-8) << i;
    }
    const QStringList texts = log.Texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("8 waypoint name(s)"))) << texts[0].toStdString();

    // Names it can hold as they are: nothing to say.
    log.Clear();
    ASSERT_EQ(CFileNmea::WriteRoute(path, RouteOf({{"A", 1, 1}, {"B c", 2, 2}}).get()), 0);
    EXPECT_TRUE(log.Lines().empty());
}

// A route longer than the 999 names the list makes, named as a mission file reads back, keeps
// every waypoint through NMEA and mission files.
TEST(RouteFiles, EveryWaypointOfALongRouteReadsBack)
{
    const auto route = NumberedRoute(1200);
    const QString nmeaPath = RouteFilePath("long.nmea");
    const QString qgcPath = RouteFilePath("long.waypoints");
    ASSERT_EQ(CFileNmea::WriteRoute(nmeaPath, route.get()), 0);
    ASSERT_EQ(CFileQGC::WriteRoute(qgcPath, route.get()), 0);
    CRoute nmea, qgc;
    ASSERT_EQ(CFileNmea::ReadRoute(nmeaPath, &nmea), 0);
    ASSERT_EQ(CFileQGC::ReadRoute(qgcPath, &qgc), 0);
    ASSERT_EQ(nmea.GetCount(), 1200);
    ASSERT_EQ(qgc.GetCount(), 1200);
    for (int i = 0; i < 1200; ++i) {
        const CWaypoint* w = route->GetAt(i);
        EXPECT_EQ(nmea.GetAt(i)->name, w->name) << i;
        EXPECT_EQ(qgc.GetAt(i)->name, w->name) << i;   // WPT999, WPT1000, ...
        EXPECT_NEAR(qgc.GetAt(i)->latitude, w->latitude, 5e-9) << i;
        EXPECT_NEAR(nmea.GetAt(i)->longitude, w->longitude, 2e-8) << i;
    }

    // Read into a list that holds some of those names, the mission's items take the free ones.
    CRoute more;
    for (const char* name : {"WPT001", "WPT003"}) {
        auto* w = new CWaypoint;
        w->name = QLatin1String(name);
        more.Add(w);
    }
    ASSERT_EQ(CFileQGC::WriteRoute(qgcPath, NumberedRoute(3).get()), 0);
    ASSERT_EQ(CFileQGC::ReadRoute(qgcPath, &more), 0);
    ASSERT_EQ(more.GetCount(), 5);
    EXPECT_EQ(more.GetAt(2)->name, QStringLiteral("WPT002"));
    EXPECT_EQ(more.GetAt(3)->name, QStringLiteral("WPT004"));
    EXPECT_EQ(more.GetAt(4)->name, QStringLiteral("WPT005"));
}

TEST(RouteFilesNmea, GpsbabelReadsOurWaypointSentences)
{
    BV_REQUIRE_PEER("gpsbabel");
    const QString path = RouteFilePath("route.txt");
    auto route = RouteOf({{"A", 52.5, 4.25}, {"EQ", 0.0, 0.0}, {"Far", -33.87654321, 151.2}});
    // The positions of both hemispheres under 1, under 10 and over 100 degrees as well.
    for (const SFixedWidthCase& c : kFixedWidthCases) {
        auto* w = new CWaypoint;
        w->name = QStringLiteral("P%1").arg(route->GetCount());
        w->latitude = c.lat;
        w->longitude = c.lon;
        route->Add(w);
    }
    ASSERT_EQ(CFileNmea::WriteRoute(path, route.get()), 0);
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("gpsbabel"),
        {QStringLiteral("-i"), QStringLiteral("nmea"), QStringLiteral("-f"), path, QStringLiteral("-o"),
         QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-")},
        {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_FALSE(out.contains("checksum")) << out.constData();
    QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), route->GetCount() + 1) << out.constData();
    for (int i = 0; i < route->GetCount(); ++i) {
        const QList<QByteArray> f = lines[i + 1].trimmed().split(',');
        ASSERT_EQ(f.size(), 4) << lines[i + 1].constData();
        EXPECT_NEAR(f[1].toDouble(), route->GetAt(i)->latitude, 1e-6) << i;
        EXPECT_NEAR(f[2].toDouble(), route->GetAt(i)->longitude, 1e-6) << i;
        EXPECT_EQ(f[3], '"' + route->GetAt(i)->name.toUtf8() + '"');
    }
}

TEST(RouteFilesQgc, ItemLinesAndRoundTrip)
{
    const QString path = RouteFilePath("route.waypoints");
    auto one = RouteOf({{"A", 52.5, 4.25}});
    ASSERT_EQ(CFileQGC::WriteRoute(path, one.get()), 0);
    EXPECT_EQ(FileBytes(path), QByteArray("QGC WPL 110\r\n"
                                          "0\t1\t0\t16\t0\t0\t0\t0\t52.50000000\t4.25000000\t0\t1\r\n"));

    auto three = RouteOf({{"A", 52.123456789, 4.25}, {"B", -0.5, -179.99999999}, {"C", 10, 20}});
    ASSERT_EQ(CFileQGC::WriteRoute(path, three.get()), 0);
    const QList<QByteArray> lines = FileBytes(path).split('\n');
    ASSERT_EQ(lines.size(), 5);
    const char* autoContinue[] = {"1\r", "1\r", "0\r"};
    const char* current[] = {"1", "0", "0"};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> f = lines[i + 1].split('\t');
        ASSERT_EQ(f.size(), 12);
        EXPECT_EQ(f[0].toInt(), i);
        EXPECT_EQ(f[1], QByteArray(current[i]));
        EXPECT_EQ(f[3], QByteArray("16"));
        EXPECT_EQ(f[11], QByteArray(autoContinue[i]));
    }

    CRoute read;
    ASSERT_EQ(CFileQGC::ReadRoute(path, &read), 0);
    ASSERT_EQ(read.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetAt(i)->name, QString::asprintf("WPT%03d", i + 1));
        EXPECT_NEAR(read.GetAt(i)->latitude, three->GetAt(i)->latitude, 5e-9);
        EXPECT_NEAR(read.GetAt(i)->longitude, three->GetAt(i)->longitude, 5e-9);
    }
}

TEST(RouteFilesQgc, GroundStationFilesAndRefusals)
{
    const QString path = RouteFilePath("mission.waypoints");
    // A ground station's mission: item 0 (its home) counts like every other item; any command;
    // spaces separate as well as TABs; unreadable and impossible lines are passed over.
    WriteBytes(path, "QGC WPL 110\n"
                     "0\t1\t0\t16\t0\t0\t0\t0\t47.397742\t8.545594\t488.0\t1\n"
                     "1 0 3 22 0 0 0 0 47.3978 8.5456 20 1\n"
                     "2\t0\t3\t16\t0.0\t0.0\t0.0\t0.0\tabc\t8.5\t20\t1\n"
                     "3\t0\t3\t16\t0\t0\t0\t0\t91.0\t8.5\t20\t1\n"
                     "4\t0\t3\t16\t0\t0\t0\t0\t-1.25\t-2.5\t20\t0");
    CRoute read;
    ASSERT_EQ(CFileQGC::ReadRoute(path, &read), 0);
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_DOUBLE_EQ(read.GetAt(0)->latitude, 47.397742);
    EXPECT_DOUBLE_EQ(read.GetAt(1)->longitude, 8.5456);
    EXPECT_DOUBLE_EQ(read.GetAt(2)->latitude, -1.25);

    // Without "WPL" on the first line nothing is read, valid items or not.
    WriteBytes(path, "QGC 110\n0\t1\t0\t16\t0\t0\t0\t0\t47.0\t8.0\t0\t1\n");
    CRoute none;
    EXPECT_EQ(CFileQGC::ReadRoute(path, &none), -1);
    EXPECT_EQ(none.GetCount(), 0);
    WriteBytes(path, "QGC WPL 110\r\n");
    EXPECT_EQ(CFileQGC::ReadRoute(path, &none), -1);
    EXPECT_EQ(CFileQGC::ReadRoute(path + QStringLiteral(".missing"), &none), -1);
    EXPECT_EQ(CFileQGC::WriteRoute(QStringLiteral("/nonexistent-folder/x.waypoints"), &none), -1);
}

// A ground station's mission holds items that are no place: a speed change, a return to launch,
// a jump, a delay, a region of interest, items in a frame without latitude and longitude. They
// are passed over and counted, never a waypoint at 0, 0; the navigation items with a position in
// a frame of latitude and longitude (home item 0 included) become the waypoints, in order. Fields
// are read whole: a longitude with text after it refuses its line.
TEST(RouteFilesQgc, ItemsThatNameNoPlaceArePassedOverAndCounted)
{
    const QString noCommand = QStringLiteral("with a command that names no place (such as a speed change, a return to "
                                             "launch, a jump or a delay)");
    const QString noFrame = QStringLiteral("in a frame without latitude and longitude");
    const QString noNumbers = QStringLiteral("without index, current flag, frame, command, four parameters, latitude "
                                             "and longitude as numbers");
    struct Item {
        const char* line;
        double lat, lon;   // the waypoint it becomes
        QString passed;    // or why it is passed over
        QString refused;   // or why it is refused
    };
    const Item items[] = {
        {"0\t1\t0\t16\t0\t0\t0\t0\t47.397742\t8.545594\t488.0\t1", 47.397742, 8.545594, {}, {}},
        {"1\t0\t3\t22\t15\t0\t0\t0\t47.3978\t8.5456\t20\t1", 47.3978, 8.5456, {}, {}},
        {"2\t0\t3\t178\t1\t5\t-1\t0\t0\t0\t0\t1", 0, 0, noCommand, {}},
        {"3\t0\t3\t16\t0\t0\t0\t0\t47.4\t8.55\t20\t1", 47.4, 8.55, {}, {}},
        {"4\t0\t3\t20\t0\t0\t0\t0\t0\t0\t0\t1", 0, 0, noCommand, {}},
        {"5\t0\t3\t177\t2\t3\t0\t0\t0\t0\t0\t1", 0, 0, noCommand, {}},
        {"6\t0\t3\t93\t10\t0\t0\t0\t0\t0\t0\t1", 0, 0, noCommand, {}},
        {"7\t0\t2\t112\t10\t0\t0\t0\t0\t0\t0\t1", 0, 0, noCommand, {}},
        {"8\t0\t10\t17\t0\t0\t0\t0\t47.41\t8.56\t20\t1", 47.41, 8.56, {}, {}},
        {"9 0 6 19 30 0 0 0 47.42 8.57 20 1", 47.42, 8.57, {}, {}},
        {"10\t0\t2\t16\t0\t0\t0\t0\t0\t0\t0\t1", 0, 0, noFrame, {}},
        {"11\t0\t1\t16\t0\t0\t0\t0\t5.0\t3.0\t-2\t1", 0, 0, noFrame, {}},
        {"12\t0\t5\t82\t0\t0\t0\t0\t47.43\t8.58\t20\t1", 47.43, 8.58, {}, {}},
        {"13\t0\t11\t18\t2\t0\t50\t0\t47.44\t8.59\t20\t1", 47.44, 8.59, {}, {}},
        {"14\t0\t0\t21\t0\t0\t0\tnan\t-47.45\t-8.6\t0\t1", -47.45, -8.6, {}, {}},
        {"15\t0\t3\t201\t0\t0\t0\t0\t47.5\t8.7\t0\t1", 0, 0, noCommand, {}},
        {"16\t0\t3\t16\t0\t0\t0\t0\t47.46\t8.61abc\t20\t1", 0, 0, {}, noNumbers},
        {"17\t0\t3\t16\t0\t0\t0\t0\t47.47\tinf\t20\t1", 0, 0, {}, noNumbers},
        {"18\t0\t3\t16\t0\t0\t0\t0\t0x1p4\t8.6\t20\t1", 0, 0, {}, noNumbers},
        {"19\t0\t3\tx16\t0\t0\t0\t0\t47.48\t8.6\t20\t1", 0, 0, {}, noNumbers},
        {"20\t0\t3\t16\t0\t0\t0\t0\t47.49\t8.62\t20\t0", 47.49, 8.62, {}, {}},
    };
    QByteArray file("QGC WPL 110\r\n");
    for (const Item& item : items)
        file += QByteArray(item.line) + "\r\n";
    const QString path = RouteFilePath("mission.waypoints");
    WriteBytes(path, file);
    CRoute read;
    SReadRefusals refusals;
    ASSERT_EQ(CFileQGC::ReadRoute(path, &read, &refusals), 0);

    QStringList expected, got;
    int waypoints = 0;
    for (const Item& item : items)
        if (item.passed.isEmpty() && item.refused.isEmpty())
            expected << QString::asprintf("WPT%03d %.6f %.6f", ++waypoints, item.lat, item.lon);
    for (const CWaypoint* w : read.Elements())
        got << QString::asprintf("%s %.6f %.6f", qPrintable(w->name), w->latitude, w->longitude);
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(refusals.Summary().toStdString(), (QStringLiteral("4 mission item lines refused: 4 ") + noNumbers).toStdString());
    EXPECT_EQ(refusals.PassedSummary().toStdString(),
              (QStringLiteral("8 mission item lines passed over: 6 ") + noCommand + QStringLiteral(", 2 ") + noFrame).toStdString());
    EXPECT_TRUE(refusals.fileFault.isEmpty());

    // A mission of nothing but such items reads no waypoint and says why.
    WriteBytes(path, QByteArray("QGC WPL 110\r\n") + items[2].line + "\r\n" + items[10].line + "\r\n");
    CRoute none;
    SReadRefusals nothing;
    EXPECT_EQ(CFileQGC::ReadRoute(path, &none, &nothing), -1);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(nothing.NothingRead().toStdString(),
              (QStringLiteral("2 mission item lines passed over: 1 ") + noCommand + QStringLiteral(", 1 ") + noFrame).toStdString());
}

// A usual mission as a ground station writes it: home, a take-off where the vehicle stands, two
// waypoints, a loiter in place, a landing where it is, a return to launch. Latitude and longitude
// 0 of a take-off, landing or loiter stand for where the vehicle is: no waypoint at 0 N 0 E, but
// an item passed over and counted; the places of the mission are every waypoint, each field as
// read. A take-off, landing or loiter with a place of its own stays a waypoint.
TEST(RouteFilesQgc, TakeOffLandingAndLoiterWhereTheVehicleIsNameNoPlace)
{
    const QByteArray mission = "QGC WPL 110\r\n"
                               "0\t1\t0\t16\t0\t0\t0\t0\t47.397742\t8.545594\t488.0\t1\r\n"
                               "1\t0\t3\t22\t15.000000\t0.000000\t0.000000\tnan\t0.000000\t0.000000\t20.000000\t1\r\n"
                               "2\t0\t3\t16\t0.000000\t0.000000\t0.000000\tnan\t47.398500\t8.546000\t30.000000\t1\r\n"
                               "3\t0\t3\t16\t0.000000\t0.000000\t0.000000\tnan\t47.399000\t8.547000\t30.000000\t1\r\n"
                               "4\t0\t3\t19\t30.000000\t0.000000\t0.000000\tnan\t0.000000\t0.000000\t30.000000\t1\r\n"
                               "5\t0\t3\t17\t0.000000\t0.000000\t50.000000\tnan\t0\t0\t30.000000\t1\r\n"
                               "6\t0\t10\t18\t2.000000\t0.000000\t50.000000\tnan\t-0.0\t0.0\t30.000000\t1\r\n"
                               "7\t0\t3\t21\t0.000000\t0.000000\t0.000000\tnan\t0.000000\t0.000000\t0.000000\t1\r\n"
                               "8\t0\t3\t20\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t1\r\n"
                               "9\t0\t3\t21\t0.000000\t0.000000\t0.000000\tnan\t47.397700\t8.545600\t0.000000\t1\r\n";
    const QString path = RouteFilePath("usual.waypoints");
    WriteBytes(path, mission);
    CRoute read;
    SReadRefusals refusals;
    ASSERT_EQ(CFileQGC::ReadRoute(path, &read, &refusals), 0);
    QStringList got;
    for (const CWaypoint* w : read.Elements())
        got << QString::asprintf("%s %.6f %.6f symbol=%d label=%d visible=%d text=%06X back=%06X \"%s\" \"%s\"",
                                 qPrintable(w->name), w->latitude, w->longitude, w->symbol, w->label, w->visible,
                                 w->textColor, w->backColor, qPrintable(w->description), qPrintable(w->photoFile));
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(),
              "WPT001 47.397742 8.545594 symbol=18 label=1 visible=1 text=000000 back=FFFFFF \"\" \"\"\n"
              "WPT002 47.398500 8.546000 symbol=18 label=1 visible=1 text=000000 back=FFFFFF \"\" \"\"\n"
              "WPT003 47.399000 8.547000 symbol=18 label=1 visible=1 text=000000 back=FFFFFF \"\" \"\"\n"
              "WPT004 47.397700 8.545600 symbol=18 label=1 visible=1 text=000000 back=FFFFFF \"\" \"\"");
    EXPECT_EQ(refusals.Summary().toStdString(), "");
    EXPECT_EQ(refusals.PassedSummary().toStdString(),
              "6 mission item lines passed over: 5 that take off, land or loiter where the vehicle is (latitude and "
              "longitude 0), which names no place, 1 with a command that names no place (such as a speed change, a "
              "return to launch, a jump or a delay)");
}

// Every sentence of a route file keeps within 82 characters with its line end, in ASCII: long
// names are cut so that a leg's route sentence holds both, accented letters lose their accents,
// and the waypoint and route sentences carry the same names. gpsbabel reads the waypoints back.
TEST(RouteFilesNmea, SentencesKeepWithin82CharactersInAscii)
{
    CRoute route;
    const struct {
        QString name;
        double lat, lon;
    } points[] = {
        {QStringLiteral("Survey line 12 north-east extension second pass run B"), -89.999999, -179.999999},
        {QStringLiteral("Z\u00fcrich Hafen \u2013 S\u00fcd"), 47.3667, 8.55},
        {QStringLiteral("\u00c5lesund"), 62.4722, 6.1549},
    };
    for (const auto& p : points) {
        auto* w = new CWaypoint;
        w->name = p.name;
        w->latitude = p.lat;
        w->longitude = p.lon;
        route.Add(w);
    }
    const QString path = RouteFilePath("long-names.nmea");
    bvtest::CLogCapture log;
    ASSERT_EQ(CFileNmea::WriteRoute(path, &route), 0);
    const auto sentence = [](const QByteArray& body) {
        unsigned sum = 0;
        for (qsizetype i = 1; i < body.size(); ++i)
            sum ^= static_cast<unsigned char>(body[i]);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        return body + QByteArray(tail);
    };
    const QByteArray expected = sentence("$APWPL,8959.999940,S,17959.999940,W,Survey line 12 north-east ex") +
                                sentence("$APWPL,4722.002000,N,00833.000000,E,Zurich Hafen _ Sud") +
                                sentence("$APWPL,6228.332000,N,00609.294000,E,Alesund") +
                                sentence("$APRTE,2,1,c,ROUTE,Survey line 12 north-east ex,Zurich Hafen _ Sud") +
                                sentence("$APRTE,2,2,c,ROUTE,Zurich Hafen _ Sud,Alesund");
    const QByteArray written = FileBytes(path);
    EXPECT_EQ(written, expected);
    for (const QByteArray& line : written.split('\n'))
        EXPECT_LE(line.size() + 1, 82) << line.constData();
    EXPECT_EQ(log.Texts(),
              QStringList{QStringLiteral("[Route] 3 waypoint name(s) written to [%1] differ from the route: NMEA "
                                         "sentences hold names of printable ASCII without \"$ ! , * \\ ^ ~\" (accented "
                                         "letters written without their accents, other characters as \"_\") and of at "
                                         "most 28 characters (cut), so that no sentence passes 82 characters.")
                              .arg(path)});

    BV_REQUIRE_PEER("gpsbabel");
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("gpsbabel"),
        {QStringLiteral("-i"), QStringLiteral("nmea"), QStringLiteral("-f"), path, QStringLiteral("-o"),
         QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-")},
        {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << out.constData();
    const char* names[] = {"Survey line 12 north-east ex", "Zurich Hafen _ Sud", "Alesund"};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> f = lines[i + 1].trimmed().split(',');
        ASSERT_EQ(f.size(), 4) << lines[i + 1].constData();
        EXPECT_NEAR(f[1].toDouble(), points[i].lat, 1e-6) << i;
        EXPECT_NEAR(f[2].toDouble(), points[i].lon, 1e-6) << i;
        EXPECT_EQ(f[3], QByteArray("\"") + names[i] + "\"") << i;
    }
}
