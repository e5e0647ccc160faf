// KML files: the coordinate texts, the geometries with their rings, element names in any case, and
// the public sample files against GDAL's reading of them.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "map/Layers.h"
#include "map/readers/FileKml.h"
#include "map/vector/VectorTestSupport.h"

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

} // namespace

TEST(KmlFile, CoordinateTexts)
{
    struct SCase {
        const char* title;
        QByteArray coordinates;
        std::vector<std::array<double, 3>> vertices;
    } cases[] = {
        {"three components", "4.5,52.1,0 4.6,52.2,0", {{4.5, 52.1, 0}, {4.6, 52.2, 0}}},
        {"two components", "4.5,52.1 4.6,52.2", {{4.5, 52.1, 0}, {4.6, 52.2, 0}}},
        {"heights, tabs and line breaks", "\n   4.5,52.1,7.5\t4.6,52.2,-2\n   4.7,52.3,1\n  ",
         {{4.5, 52.1, 7.5}, {4.6, 52.2, -2}, {4.7, 52.3, 1}}},
        {"a tuple of zeros ends the list", "4.5,52.1,0 0,0,0 4.6,52.2,0", {{4.5, 52.1, 0}}},
        {"four components are ignored", "4.5,52.1,0,1 4.6,52.2,0,1", {}},
        {"one component is ignored", "4.5 52.1", {}},
        {"a number that is not finite ends the list", "4.5,52.1,0 nan,52.2,0 4.7,52.3,0", {{4.5, 52.1, 0}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QString path = WriteKml(QStringLiteral("line.kml"), Placemark("LineString", c.coordinates));
        CLayer layer;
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

// The public sample files give the geometries and coordinates that GDAL's KML reading gives.
TEST(KmlFile, SampleFilesAgreeWithGdal)
{
    BV_REQUIRE_PEER("ogrinfo");
    const QString folder = bvtest::SharedTestData(QStringLiteral("kml"));
    BV_REQUIRE_SHARED_DATA(folder);
    const QRegularExpression geometry(QStringLiteral("^  (POINT|LINESTRING|POLYGON)[A-Z ]*\\((.*)\\)\\s*$"));
    for (const QString& name : {QStringLiteral("kml-points.kml"), QStringLiteral("bounds-test.kml")}) {
        SCOPED_TRACE(qPrintable(name));
        const QString path = folder + QLatin1Char('/') + name;
        int exitCode = -1;
        const QByteArray out = bvtest::RunProgram(QStringLiteral("ogrinfo"), {QStringLiteral("-al"), QStringLiteral("-q"), path}, {}, &exitCode);
        ASSERT_EQ(exitCode, 0);
        // GDAL's geometries as "type: x y, x y, ..." in file order, each coordinate rounded.
        QStringList expected;
        for (const QByteArray& line : out.split('\n')) {
            const QRegularExpressionMatch m = geometry.match(QString::fromUtf8(line));
            if (!m.hasMatch())
                continue;
            QStringList points;
            for (const QString& tuple : m.captured(2).remove(QLatin1Char('(')).remove(QLatin1Char(')')).split(QLatin1Char(','))) {
                const QStringList n = tuple.simplified().split(QLatin1Char(' '));
                points << QString::asprintf("%.6f %.6f", n.value(0).toDouble(), n.value(1).toDouble());
            }
            expected << m.captured(1) + QStringLiteral(": ") + points.join(QStringLiteral(", "));
        }
        ASSERT_FALSE(expected.isEmpty());
        CLayer layer;
        ASSERT_EQ(CFileKml().Load(path, &layer), 0);
        QStringList ours;
        for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
            CShape* s = layer.shapes->GetAt(static_cast<unsigned>(i));
            std::vector<CShapeVertex*> vertices;
            s->CollectVertices(vertices);
            QStringList points;
            for (const CShapeVertex* v : vertices)
                points << QString::asprintf("%.6f %.6f", v->x, v->y);
            const char* type = s->GetType() == CShape::TypePoint ? "POINT" : s->GetType() == CShape::TypePolyline ? "LINESTRING" : "POLYGON";
            ours << QString::fromLatin1(type) + QStringLiteral(": ") + points.join(QStringLiteral(", "));
        }
        expected.sort();
        ours.sort();
        EXPECT_EQ(ours, expected);
    }
}
