// KML files: the coordinate texts, the geometries with their rings, tracks, element names in any
// case, and the public sample files and GPSBabel's tracks against GDAL's reading of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "map/Layers.h"
#include "map/readers/FileKml.h"
#include "map/vector/VectorTestSupport.h"
#include "support/LogCapture.h"

namespace {

QString WriteKml(const QString& name, const QByteArray& body)
{
    static const QString folder = bvtest::NewTempFolder(QStringLiteral("kml"));
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n" +
                            body + "\n</Document>\n</kml>\n";
    return vectortest::WriteText(path, text) ? path : QString();
}

QByteArray Placemark(const char* geometry, const QByteArray& coordinates)
{
    return QByteArray("<Placemark><name>a</name><") + geometry + "><coordinates>" + coordinates + "</coordinates></" + geometry +
           "></Placemark>";
}

// Loads a KML file and expects every geometry and vertex that GDAL's KML reading gives:
// longitude and latitude, and the height of line and polygon vertices (0 where a tuple has none),
// with no tuple left out.
void ExpectAgreesWithGdal(const QString& path)
{
    SCOPED_TRACE(qPrintable(path));
    static const QRegularExpression geometry(QStringLiteral("^  (POINT|LINESTRING|POLYGON)( Z)? \\((.*)\\)\\s*$"));
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("ogrinfo"),
                                              {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"),
                                               QStringLiteral("-geom=ISO_WKT"), path},
                                              {}, &exitCode);
    ASSERT_EQ(exitCode, 0) << out.constData();
    // GDAL's geometries as "type: x y [z], ..." (in the order of its layers), each coordinate
    // rounded; points without their height, as a point shape holds none.
    QStringList expected;
    int vertices = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QRegularExpressionMatch m = geometry.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        const bool point = m.captured(1) == QLatin1String("POINT");
        QStringList points;
        for (const QString& tuple : m.captured(3).remove(QLatin1Char('(')).remove(QLatin1Char(')')).split(QLatin1Char(','))) {
            const QStringList n = tuple.simplified().split(QLatin1Char(' '));
            points << (point ? QString::asprintf("%.6f %.6f", n.value(0).toDouble(), n.value(1).toDouble())
                             : QString::asprintf("%.6f %.6f %.3f", n.value(0).toDouble(), n.value(1).toDouble(),
                                                 n.value(2).toDouble()));
            ++vertices;
        }
        expected << m.captured(1) + QStringLiteral(": ") + points.join(QStringLiteral(", "));
    }
    ASSERT_FALSE(expected.isEmpty());
    CLayer layer;
    bvtest::CLogCapture log;
    ASSERT_EQ(CFileKml().Load(path, &layer), 0);
    EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("[KML]")), 0) << "no tuple left out";
    QStringList ours;
    int ourVertices = 0;
    for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
        CShape* s = layer.shapes->GetAt(static_cast<unsigned>(i));
        std::vector<CShapeVertex*> shapeVertices;
        s->CollectVertices(shapeVertices);
        const bool point = s->GetType() == CShape::TypePoint;
        QStringList points;
        for (const CShapeVertex* v : shapeVertices) {
            points << (point ? QString::asprintf("%.6f %.6f", v->x, v->y)
                             : QString::asprintf("%.6f %.6f %.3f", v->x, v->y, v->z));
            ++ourVertices;
        }
        const char* type = point ? "POINT" : s->GetType() == CShape::TypePolyline ? "LINESTRING" : "POLYGON";
        ours << QString::fromLatin1(type) + QStringLiteral(": ") + points.join(QStringLiteral(", "));
    }
    EXPECT_EQ(ourVertices, vertices);
    expected.sort();
    ours.sort();
    EXPECT_EQ(ours.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

} // namespace

// Each tuple read on its own: a height may be left out of any tuple, blanks next to a comma stay
// in the tuple, and a tuple that does not read (not two or three numbers, a longitude beyond 180
// or a latitude beyond 90 degrees) is left out, counted and told, with the tuples after it read.
TEST(KmlFile, CoordinateTexts)
{
    const char* numbers = "that are not two or three numbers separated by commas";
    const char* nowhere = "at no place on earth (latitude beyond 90 or longitude beyond 180 degrees)";
    struct SCase {
        const char* title;
        QByteArray coordinates;
        std::vector<std::array<double, 3>> vertices;
        int refused;           // tuples refused, all for one reason
        const char* reason;
        const char* first;     // the first tuple refused
    } cases[] = {
        {"three components", "4.5,52.1,0 4.6,52.2,0", {{4.5, 52.1, 0}, {4.6, 52.2, 0}}, 0, "", ""},
        {"two components", "4.5,52.1 4.6,52.2", {{4.5, 52.1, 0}, {4.6, 52.2, 0}}, 0, "", ""},
        {"heights, tabs and line breaks", "\n   4.5,52.1,7.5\t4.6,52.2,-2\n   4.7,52.3,1\n  ",
         {{4.5, 52.1, 7.5}, {4.6, 52.2, -2}, {4.7, 52.3, 1}}, 0, "", ""},
        {"the first tuple without a height",
         "\n-104.683983,50.489667\n-104.683982,50.489667,572.40\n-104.683980,50.489667,572.30\n",
         {{-104.683983, 50.489667, 0}, {-104.683982, 50.489667, 572.4}, {-104.68398, 50.489667, 572.3}}, 0, "", ""},
        {"a height left out in the middle and at the end", "4.5,52.1,7 4.6,52.2 4.7,52.3,9 4.8,52.4",
         {{4.5, 52.1, 7}, {4.6, 52.2, 0}, {4.7, 52.3, 9}, {4.8, 52.4, 0}}, 0, "", ""},
        {"blanks next to the commas", "4.5, 52.1, 7  4.6 ,52.2", {{4.5, 52.1, 7}, {4.6, 52.2, 0}}, 0, "", ""},
        {"signs and exponents", "+4.5,-52.1,1e2 -180,90", {{4.5, -52.1, 100}, {-180, 90, 0}}, 0, "", ""},
        {"a tuple of zeros ends the list", "4.5,52.1,0 0,0,0 4.6,52.2,0", {{4.5, 52.1, 0}}, 0, "", ""},
        {"four components are refused", "4.5,52.1,0,1 4.6,52.2,0,1 4.7,52.3", {{4.7, 52.3, 0}}, 2, numbers, "4.5,52.1,0,1"},
        {"one component is refused", "4.5 52.1", {}, 2, numbers, "4.5"},
        {"a number that is not finite refuses its tuple", "4.5,52.1,0 nan,52.2,0 4.7,52.3,inf 4.8,52.4",
         {{4.5, 52.1, 0}, {4.8, 52.4, 0}}, 2, numbers, "nan,52.2,0"},
        {"a longitude beyond 180 or a latitude beyond 90 is refused", "180.5,52.1 4.6,-90.1,3 572.4,-104.68 4.7,52.3",
         {{4.7, 52.3, 0}}, 3, nowhere, "180.5,52.1"},
        {"an empty component or a stray character is refused", "4.5,,1 4.7x,52.3 4.8,52.4", {{4.8, 52.4, 0}}, 2, numbers,
         "4.5,,1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QString path = WriteKml(QStringLiteral("line.kml"), Placemark("LineString", c.coordinates));
        CLayer layer;
        bvtest::CLogCapture log;
        ASSERT_EQ(CFileKml().Load(path, &layer), 0);
        ASSERT_EQ(layer.shapes->GetCount(), 1u) << "the line string is added even when its text is ignored";
        CShape* line = layer.shapes->GetAt(0);
        EXPECT_EQ(line->GetType(), CShape::TypePolyline);
        EXPECT_EQ(line->GetId(), 1);
        ASSERT_EQ(line->GetVertexCount(), c.vertices.size());
        for (std::size_t i = 0; i < c.vertices.size(); ++i) {
            EXPECT_EQ(line->GetVertex(static_cast<unsigned>(i))->x, c.vertices[i][0]) << i;
            EXPECT_EQ(line->GetVertex(static_cast<unsigned>(i))->y, c.vertices[i][1]) << i;
            EXPECT_EQ(line->GetVertex(static_cast<unsigned>(i))->z, c.vertices[i][2]) << i;
        }
        // The refused tuples are told once for the file, with their count and the first of them.
        const QStringList told = log.Texts(LOG_WARNING, QStringLiteral("General"));
        if (c.refused == 0)
            EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join(QLatin1Char('\n')));
        else
            EXPECT_EQ(told.join(QLatin1Char('\n')).toStdString(),
                      QStringLiteral("[KML] [%1]: %2 coordinate tuples refused: %2 %3; the first reads \"%4\".")
                          .arg(path)
                          .arg(c.refused)
                          .arg(QLatin1String(c.reason), QLatin1String(c.first))
                          .toStdString());
    }
}

// Points, rings of a polygon, names in another case; the extent of every coordinate, WGS84 and the
// format's property.
TEST(KmlFile, GeometriesRingsAndExtent)
{
    const QByteArray body =
        Placemark("POINT", "3.25,51.5,4") +
        "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,50 2,50 2,52 0,50</coordinates></LinearRing>"
        "</outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>0.5,50.5 1,50.5 1,51 0.5,50.5</coordinates>"
        "</LinearRing></innerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>1.2,50.2 1.4,50.2 1.4,50.4"
        "</coordinates></LinearRing></innerBoundaryIs></Polygon></Placemark>"
        "<Placemark><lineString><coordinates>9,9 10,10</coordinates></lineString></Placemark>" +
        Placemark("Point", "-1.5,49");
    const QString path = WriteKml(QStringLiteral("shapes.kml"), body);
    CLayer layer;
    ASSERT_EQ(CFileKml().Load(path, &layer), 0);
    ASSERT_EQ(layer.shapes->GetCount(), 4u);
    auto* point = static_cast<CShapePoint*>(layer.shapes->GetAt(0));
    ASSERT_EQ(point->GetType(), CShape::TypePoint);
    EXPECT_EQ(point->GetPoint().x, 3.25);
    EXPECT_EQ(point->GetPoint().y, 51.5);
    auto* polygon = static_cast<CShapePolygon*>(layer.shapes->GetAt(1));
    ASSERT_EQ(polygon->GetType(), CShape::TypePolygon);
    ASSERT_EQ(polygon->GetRingCount(), 3u);
    EXPECT_EQ(polygon->GetRing(0)->GetVertexCount(), 4u);
    EXPECT_EQ(polygon->GetRing(1)->GetVertexCount(), 4u);
    EXPECT_EQ(polygon->GetRing(2)->GetVertexCount(), 3u);
    EXPECT_EQ(polygon->GetRing(2)->GetVertex(1)->x, 1.4);
    EXPECT_EQ(layer.shapes->GetAt(2)->GetType(), CShape::TypePolyline);
    EXPECT_EQ(layer.shapes->GetAt(3)->GetType(), CShape::TypePoint);
    EXPECT_EQ(layer.minX, -1.5);
    EXPECT_EQ(layer.minY, 9.0);
    EXPECT_EQ(layer.maxX, 10.0);
    EXPECT_EQ(layer.maxY, 52.0);
    EXPECT_EQ(layer.coordinateSystem.datumId, 4326);
    ASSERT_NE(layer.properties->Find(QStringLiteral("STANDARD")), nullptr);
    EXPECT_EQ(layer.properties->Find(QStringLiteral("STANDARD"))->value, QStringLiteral("KEYHOLE MARKUP LANGUAGE XML FORMAT"));
}

// A file that breaks off keeps the shapes read so far in the reader's layer but leaves the extent;
// opened as a map it adds nothing.
TEST(KmlFile, MalformedFile)
{
    charttest::CContext context;
    const QString folder = bvtest::NewTempFolder(QStringLiteral("kmlbad"));
    const QString path = folder + QStringLiteral("/cut.kml");
    ASSERT_TRUE(vectortest::WriteText(path, "<kml><Placemark><Point><coordinates>4,52</coordinates></Point></Placemark>"
                                            "<Placemark><Point><coordinates>5,53</coor"));
    CLayer layer;
    EXPECT_EQ(CFileKml().Load(path, &layer), -1);
    EXPECT_EQ(layer.shapes->GetCount(), 1u);
    EXPECT_EQ(layer.minX, 0.0);
    EXPECT_EQ(layer.coordinateSystem.datumId, 0);
    EXPECT_EQ(CFileKml().Load(folder + QStringLiteral("/missing.kml"), &layer), -1);
    EXPECT_EQ(CFileKml().Load(path, nullptr), -1);
    CLayers layers;
    EXPECT_FALSE(layers.AddFile(path, LAYER_VECTOR, MAP_KML));
    EXPECT_EQ(layers.GetCount(), 0);

    // A file without any coordinates keeps the layer's extent instead of the search's start values.
    CLayer empty;
    ASSERT_EQ(CFileKml().Load(WriteKml(QStringLiteral("empty.kml"), "<Placemark><name>none</name></Placemark>"), &empty), 0);
    EXPECT_EQ(empty.minX, 0.0);
    EXPECT_EQ(empty.maxX, 0.0);
    EXPECT_EQ(empty.minY, 0.0);
    EXPECT_EQ(empty.maxY, 0.0);
}

// The KML files of other programs (GPSBabel's tracks of real receiver logs, whose first fix has no
// height, its waypoints and routes) give every geometry and vertex that GDAL's KML reading gives.
TEST(KmlFile, SampleFilesAgreeWithGdal)
{
    BV_REQUIRE_PEER("ogrinfo");
    QStringList paths;
    for (const char* sub : {"kml", "texts"}) {
        const QString folder = bvtest::SharedTestData(QString::fromLatin1(sub));
        BV_REQUIRE_SHARED_DATA(folder);
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.kml")}, QDir::Files, QDir::Name))
            paths << folder + QLatin1Char('/') + name;
    }
    ASSERT_EQ(paths.size(), 6);
    for (const QString& path : paths)
        ExpectAgreesWithGdal(path);
}

// Tracks as Google's extension writes them (gx:Track with one gx:coord per position and no line
// string), made by GPSBabel from a GPX track and from real receiver logs whose first fix has no
// height: each a line with every vertex GDAL reads, in order, and nothing left out.
TEST(KmlFile, TracksOfOtherProgramsAgreeWithGdal)
{
    BV_REQUIRE_PEER("ogrinfo");
    BV_REQUIRE_PEER("gpsbabel");
    const QString data = bvtest::SharedTestData(QString());
    BV_REQUIRE_SHARED_DATA(data);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("kmltracks"));
    const struct {
        const char* format;
        const char* source;
        int positions;
    } sources[] = {
        {"gpx", "gpx/around-visnjan-with-car.gpx", 104},
        {"nmea", "nmea/ublox-lea-5h.log", 19},
        {"nmea", "nmea/gps-360.log", 14},
        {"nmea", "nmea/humminbird-M37.log", 10},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.source);
        const QString path = folder + QLatin1Char('/') + QFileInfo(QString::fromLatin1(s.source)).completeBaseName() +
                             QStringLiteral("-track.kml");
        int exitCode = -1;
        const QByteArray out = bvtest::RunProgram(
            QStringLiteral("gpsbabel"),
            {QStringLiteral("-i"), QString::fromLatin1(s.format), QStringLiteral("-f"), data + QLatin1Char('/') + QString::fromLatin1(s.source),
             QStringLiteral("-o"), QStringLiteral("kml,track=1,points=0,lines=0"), QStringLiteral("-F"), path},
            {}, &exitCode);
        ASSERT_EQ(exitCode, 0) << out.constData();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        ASSERT_TRUE(text.contains("<gx:Track>"));
        ASSERT_FALSE(text.contains("LineString"));
        EXPECT_EQ(text.count("<gx:coord>"), s.positions);
        ExpectAgreesWithGdal(path);
    }
}

// GPSBabel's KML of the track points of real receiver logs: its track (a line string whose first
// tuple has no height) and its points give every point of GPSBabel's decimal list of the same
// points, in order, to the file's 1e-6 degrees, with the height where the list has one (to its
// rounding) and 0 where it has none.
TEST(KmlFile, ReceiverTracksGiveEveryPointOfTheirDecimalList)
{
    constexpr double kDegrees = 1e-6 + 1e-12;   // both files' rounding
    const QString folder = bvtest::SharedTestData(QStringLiteral("texts"));
    BV_REQUIRE_SHARED_DATA(folder);
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.kml")}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 4);
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        // No,Latitude,Longitude,Name,Altitude,...: the altitude is empty for a fix without one.
        QFile list(folder + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral("_ref.csv"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        std::vector<std::array<double, 3>> reference;
        const QList<QByteArray> rows = list.readAll().split('\n');
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QList<QByteArray> f = rows[r].trimmed().split(',');
            if (f.size() < 5)
                continue;
            reference.push_back({f[2].toDouble(), f[1].toDouble(), f[4].isEmpty() ? 0.0 : f[4].toDouble()});
        }
        ASSERT_GT(reference.size(), 5u);
        CLayer layer;
        bvtest::CLogCapture log;
        ASSERT_EQ(CFileKml().Load(folder + QLatin1Char('/') + name, &layer), 0);
        EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("[KML]")), 0) << "no tuple left out";
        std::vector<const CShape*> tracks;
        std::vector<const CShapePoint*> points;
        for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
            const CShape* s = layer.shapes->GetAt(static_cast<unsigned>(i));
            if (s->GetType() == CShape::TypePolyline)
                tracks.push_back(s);
            else if (s->GetType() == CShape::TypePoint)
                points.push_back(static_cast<const CShapePoint*>(s));
        }
        ASSERT_EQ(tracks.size(), 1u);
        ASSERT_EQ(tracks[0]->GetVertexCount(), reference.size());
        ASSERT_EQ(points.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const CShapeVertex* v = tracks[0]->GetVertex(static_cast<unsigned>(i));
            EXPECT_NEAR(v->x, reference[i][0], kDegrees) << "track vertex " << i;
            EXPECT_NEAR(v->y, reference[i][1], kDegrees) << "track vertex " << i;
            EXPECT_NEAR(v->z, reference[i][2], 0.05 + 1e-9) << "track vertex " << i;   // the list's 0.1 m
            EXPECT_NEAR(points[i]->GetPoint().x, reference[i][0], kDegrees) << "point " << i;
            EXPECT_NEAR(points[i]->GetPoint().y, reference[i][1], kDegrees) << "point " << i;
        }
        // The track's extent is the list's.
        double minX = 1e10, maxX = -1e10, minY = 1e10, maxY = -1e10;
        for (const auto& p : reference) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
        EXPECT_NEAR(layer.minX, minX, kDegrees);
        EXPECT_NEAR(layer.maxX, maxX, kDegrees);
        EXPECT_NEAR(layer.minY, minY, kDegrees);
        EXPECT_NEAR(layer.maxY, maxY, kDegrees);
    }
}

// Tracks in both spellings (Google's gx:Track inside a gx:MultiTrack, KML 2.3's Track): each its
// own line with a vertex per position in order, the height 0 where a position has none and the
// times passed over; a position that is not two or three numbers separated by blanks, or at no
// place on earth, is left out and told with the tuples of line strings.
TEST(KmlFile, TrackPositionsEachAVertex)
{
    const QByteArray body =
        "<Placemark xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><gx:MultiTrack>"
        "<gx:Track><when>2020-12-18T06:15:50Z</when><when>2020-12-18T06:16:00Z</when><when>2020-12-18T06:16:12Z</when>"
        "<when>2020-12-18T06:16:13Z</when>"
        "<gx:coord>13.71421 45.273519</gx:coord><gx:coord> 13.714189  45.273413 211.63 </gx:coord>"
        "<gx:coord>13.7,45.2,1</gx:coord><gx:coord>0 0 0</gx:coord></gx:Track>"
        "<gx:Track><gx:coord>4.5 52.1 -3</gx:coord><gx:coord>4.6 95 1</gx:coord><gx:coord>4.7 52.3 1 2</gx:coord>"
        "</gx:Track></gx:MultiTrack></Placemark>"
        "<Placemark><Track><when>2020-01-01T00:00:00Z</when><coord>-1.5 49 2</coord><coord>-1.25 49.5</coord></Track>"
        "</Placemark>" +
        Placemark("LineString", "9,9 10,10");
    const QString path = WriteKml(QStringLiteral("tracks.kml"), body);
    CLayer layer;
    bvtest::CLogCapture log;
    ASSERT_EQ(CFileKml().Load(path, &layer), 0);
    const std::vector<std::vector<std::array<double, 3>>> lines = {
        {{13.71421, 45.273519, 0}, {13.714189, 45.273413, 211.63}, {0, 0, 0}},
        {{4.5, 52.1, -3}},
        {{-1.5, 49, 2}, {-1.25, 49.5, 0}},
        {{9, 9, 0}, {10, 10, 0}},
    };
    ASSERT_EQ(layer.shapes->GetCount(), lines.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        SCOPED_TRACE(l);
        const CShape* line = layer.shapes->GetAt(static_cast<unsigned>(l));
        EXPECT_EQ(line->GetType(), CShape::TypePolyline);
        EXPECT_EQ(line->GetId(), 1);
        ASSERT_EQ(line->GetVertexCount(), lines[l].size());
        for (std::size_t i = 0; i < lines[l].size(); ++i) {
            EXPECT_EQ(line->GetVertex(static_cast<unsigned>(i))->x, lines[l][i][0]) << i;
            EXPECT_EQ(line->GetVertex(static_cast<unsigned>(i))->y, lines[l][i][1]) << i;
            EXPECT_EQ(line->GetVertex(static_cast<unsigned>(i))->z, lines[l][i][2]) << i;
        }
    }
    EXPECT_EQ(layer.minX, -1.5);
    EXPECT_EQ(layer.minY, 0.0);
    EXPECT_EQ(layer.maxX, 13.71421);
    EXPECT_EQ(layer.maxY, 52.1);
    EXPECT_EQ(log.Texts(LOG_WARNING, QStringLiteral("General")).join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("[KML] [%1]: 3 coordinate tuples refused: 2 that are not two or three numbers separated by "
                             "blanks (track positions), 1 at no place on earth (latitude beyond 90 or longitude beyond "
                             "180 degrees); the first reads \"13.7,45.2,1\".")
                  .arg(path)
                  .toStdString());
}
