// The GDAL vector reader: what each geometry of a file becomes, on fixtures that ogr2ogr writes
// from hand-written WKT in the formats the reader serves.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include <string>

#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ShapePolyline.h"
#include "map/Layers.h"
#include "map/readers/GDALVector.h"
#include "map/vector/VectorTestSupport.h"
#include "support/LogCapture.h"

namespace {

// "point", "polyline <n>" or "polygon <n>+<n>..." for each shape of the layer.
std::vector<std::string> Summary(CLayer& layer)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
        // GetAt takes an unsigned index while GetCount is compared as size_t, hence the cast.
        // Shapes are listed in layer order, so a test comparing this list also checks the order in
        // which the reader added them.
        CShape* s = layer.shapes->GetAt(static_cast<unsigned>(i));
        switch (s->GetType()) {
        case CShape::TypePoint: out.push_back("point"); break;
        case CShape::TypePolyline: out.push_back("polyline " + std::to_string(s->GetVertexCount())); break;
        case CShape::TypePolygon: {
            auto* p = static_cast<CShapePolygon*>(s);
            std::string text = "polygon ";
            // The separator is left out before ring 0, so an outer ring of 5 vertices with a hole
            // of 4 gives "polygon 5+4". The repeated closing vertex is part of each count: a
            // triangle written as 0 0,1 0,1 1,0 0 counts 4.
            for (std::size_t r = 0; r < p->GetRingCount(); ++r)
                text += (r ? "+" : "") + std::to_string(p->GetRing(r)->GetVertexCount());
            out.push_back(text);
            break;
        }
        // A shape of an unexpected type still takes its place in the list, so it shows up as a
        // mismatch and not as a missing entry.
        default: out.push_back("other"); break;
        }
    }
    return out;
}

// One fixture and the shapes expected from it. The driver is the GDAL name handed to ogr2ogr, and
// the title marks the case in a failure message.
struct SReaderCase {
    const char* title;
    const char* driver;
    const char* file;
    // One string per feature. A null string stands for a feature without geometry.
    QStringList wkt;
    // Expected Summary() of the layer. It can be longer than wkt, because multi-geometries and
    // collections are split, or shorter, because a feature without geometry adds no shape.
    std::vector<std::string> shapes;
};

} // namespace

TEST(GDALVectorReader, EachGeometryBecomesItsShapes)
{
    BV_REQUIRE_PEER("ogr2ogr");
    // Multi-geometries and collections are flattened, at any depth tried here: the nested
    // collection gives the two points of its MULTIPOINT and then the polygon of the inner
    // collection. In the 3-D case two features become three polylines, 2 vertices from the first
    // and 2 and 3 from the parts of the second.
    const SReaderCase cases[] = {
        {"multipolygon of two", "GeoJSON", "multi.geojson",
         {QStringLiteral("MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((2 2,3 2,3 3,2 3,2 2)))")}, {"polygon 4", "polygon 5"}},
        {"polygon with a hole", "ESRI Shapefile", "hole.shp",
         {QStringLiteral("POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,4 2,4 4,2 2))")}, {"polygon 5+4"}},
        {"collection of a point and a line", "GeoJSON", "collection.geojson",
         {QStringLiteral("GEOMETRYCOLLECTION(POINT(1 2),LINESTRING(0 0,1 1,2 0))")}, {"point", "polyline 3"}},
        {"nested collection", "GeoJSON", "nested.geojson",
         {QStringLiteral("GEOMETRYCOLLECTION(MULTIPOINT(1 1,2 2),GEOMETRYCOLLECTION(POLYGON((0 0,1 0,1 1,0 0))))")},
         {"point", "point", "polygon 4"}},
        {"feature without geometry between two", "GeoJSON", "empty.geojson",
         {QStringLiteral("POINT(5 6)"), QString(), QStringLiteral("LINESTRING(0 0,3 4)")}, {"point", "polyline 2"}},
        {"3-D lines in a shapefile", "ESRI Shapefile", "lines3d.shp",
         {QStringLiteral("LINESTRING Z(0 0 5,1 1 6)"), QStringLiteral("MULTILINESTRING Z((0 0 1,1 0 2),(5 5 3,6 6 4,7 5 5))")},
         {"polyline 2", "polyline 2", "polyline 3"}},
        {"MapInfo multipoint", "MapInfo File", "points.tab", {QStringLiteral("MULTIPOINT(1 1,2 2)")}, {"point", "point"}},
        {"Microstation line", "DGN", "line.dgn", {QStringLiteral("LINESTRING(0 0,1 1,2 0)")}, {"polyline 3"}},
    };
    // The cases share this folder, so each needs a file name of its own.
    const QString folder = bvtest::NewTempFolder(QStringLiteral("readers"));
    for (const SReaderCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QString path = vectortest::MakeFixture(folder, QString::fromLatin1(c.file), QString::fromLatin1(c.driver), c.wkt);
        // Stops the whole test, not just this case, so that a fixture that was never written is
        // not mistaken for a reader that failed.
        ASSERT_FALSE(path.isEmpty()) << "ogr2ogr could not write the fixture";
        // A new layer for each case, since Load adds to the shapes a layer already holds and the
        // summaries would otherwise run together.
        CLayer layer;
        EXPECT_EQ(CGDALVector().Load(path, &layer), 0);
        EXPECT_EQ(Summary(layer), c.shapes);
        // This reader leaves the id at 0 and attaches no attributes, whereas the lines that
        // CFileKml makes carry id 1.
        for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
            EXPECT_EQ(layer.shapes->GetAt(static_cast<unsigned>(i))->GetId(), 0);
            EXPECT_EQ(layer.shapes->GetAt(static_cast<unsigned>(i))->GetAttributes(), nullptr);
        }
    }
}

// Coordinates come through unchanged, heights included; points keep their z.
TEST(GDALVectorReader, VerticesAndHeights)
{
    BV_REQUIRE_PEER("ogr2ogr");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("vertices"));
    const QString lines = vectortest::MakeFixture(folder, QStringLiteral("z.shp"), QStringLiteral("ESRI Shapefile"),
                                                  {QStringLiteral("LINESTRING Z(4.5 52.125 -3.25,4.75 52.5 6.5)")});
    const QString point = vectortest::MakeFixture(folder, QStringLiteral("p.geojson"), QStringLiteral("GeoJSON"),
                                                  {QStringLiteral("POINT Z(1.5 -2.25 7)")});
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_FALSE(point.isEmpty());
    CLayer layer;
    // Both files go into one layer. The second load appends, so the line's two vertices come first
    // and the point's vertex is third, the order of the rows in expected.
    ASSERT_EQ(CGDALVector().Load(lines, &layer), 0);
    ASSERT_EQ(CGDALVector().Load(point, &layer), 0);
    const std::vector<CShapeVertex> v = vectortest::LayerVertices(layer);
    // Has to be an ASSERT, because the loop below indexes three vertices without a further check.
    ASSERT_EQ(v.size(), 3u);
    // Each value is a multiple of 1/8 and so exact in binary, which lets the loop compare with
    // EXPECT_EQ and no tolerance.
    const double expected[3][3] = {{4.5, 52.125, -3.25}, {4.75, 52.5, 6.5}, {1.5, -2.25, 7}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, expected[i][2]) << i;
    }
}

// A file GDAL cannot open as vector data fails with the log entry; an empty path or no layer fail
// at once.
TEST(GDALVectorReader, FilesThatDoNotOpen)
{
    bvtest::CLogCapture log;
    const QString folder = bvtest::NewTempFolder(QStringLiteral("bad"));
    const QString text = folder + QStringLiteral("/notes.shp");
    // The extension promises a shapefile but the content is plain text, so this path exists and
    // fails on what it holds, while the other path in the loop does not exist.
    ASSERT_TRUE(vectortest::WriteText(text, "not a shapefile\n"));
    CLayer layer;
    for (const QString& path : {text, folder + QStringLiteral("/missing.geojson")}) {
        // Cleared for each path, so that the entries printed on a failure belong to the path being
        // tried.
        log.Clear();
        EXPECT_EQ(CGDALVector().Load(path, &layer), -1) << qPrintable(path);
        EXPECT_TRUE(log.Contains(QStringLiteral("[GDAL] Failed to open map dataset (%1).").arg(path))) << qPrintable(log.Entries().join('\n'));
    }
    EXPECT_EQ(CGDALVector().Load(QString(), &layer), -1);
    EXPECT_EQ(CGDALVector().Load(text, nullptr), -1);
    // The failed loads above were given this same layer, and none of them left a shape behind.
    EXPECT_EQ(layer.shapes->GetCount(), 0u);
}

// A map path comes from a project file, which may come from anyone: a path in GDAL's virtual file
// system ("/vsicurl/...") would make the reader fetch it over the network. Only files on disk open.
TEST(GDALVectorReader, VirtualFileSystemPathsAreNotOpened)
{
    QTcpServer server;
    // Without a port argument the system picks a free one, which is then put into the path. A
    // fetch by the reader would therefore arrive at this very server.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString path = QStringLiteral("/vsicurl/http://127.0.0.1:%1/roads.geojson").arg(server.serverPort());
    bvtest::CLogCapture log;
    CLayer layer;
    EXPECT_EQ(CGDALVector().Load(path, &layer), -1);
    EXPECT_TRUE(log.Contains(QStringLiteral("[GDAL] Failed to open map dataset (%1).").arg(path))) << qPrintable(log.Entries().join('\n'));
    // A connection made during Load would wait in the listening socket's queue and be found here,
    // although no event loop has run. When none comes, the call takes its full 200 ms.
    EXPECT_FALSE(server.waitForNewConnection(200)) << "the reader reached out to the network";
}

// Every vector format code the import offers reaches its reader through the layer table: files
// written by ogr2ogr, an OpenStreetMap export and a KML file written by hand.
TEST(GDALVectorReader, FormatCodesOpenThroughTheLayerTable)
{
    BV_REQUIRE_PEER("ogr2ogr");
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("codes"));
    // The same two positions are written into the OSM and KML texts below, so one set of
    // expectations serves the six formats.
    const QStringList line{QStringLiteral("LINESTRING(4.5 52.1,4.6 52.2)")};
    const QString osm = folder + QStringLiteral("/harbour.osm");
    // The way carries a tag because GDAL's OSM driver by default skips ways without one. The nodes
    // have none and so do not appear as points, which leaves a single shape.
    ASSERT_TRUE(vectortest::WriteText(osm, "<?xml version=\"1.0\"?>\n<osm version=\"0.6\" generator=\"hand\">\n"
                                           "<node id=\"1\" lat=\"52.1\" lon=\"4.5\"/>\n<node id=\"2\" lat=\"52.2\" lon=\"4.6\"/>\n"
                                           "<way id=\"3\"><nd ref=\"1\"/><nd ref=\"2\"/><tag k=\"highway\" v=\"road\"/></way>\n</osm>\n"));
    const QString kml = folder + QStringLiteral("/harbour.kml");
    ASSERT_TRUE(vectortest::WriteText(kml, "<kml><Placemark><LineString><coordinates>4.5,52.1 4.6,52.2</coordinates>"
                                           "</LineString></Placemark></kml>"));
    // The ogr2ogr fixtures are made while this table is initialised. One that could not be written
    // leaves an empty path, which the loop checks before opening it.
    const struct {
        QString path;
        int format;
    } cases[] = {
        {vectortest::MakeFixture(folder, QStringLiteral("l.shp"), QStringLiteral("ESRI Shapefile"), line), MAP_SHAPEFILE},
        {osm, MAP_OSM},
        {vectortest::MakeFixture(folder, QStringLiteral("l.dgn"), QStringLiteral("DGN"), line), MAP_DGN},
        {kml, MAP_KML},
        {vectortest::MakeFixture(folder, QStringLiteral("l.tab"), QStringLiteral("MapInfo File"), line), MAP_TAB},
        {vectortest::MakeFixture(folder, QStringLiteral("l.geojson"), QStringLiteral("GeoJSON"), line), MAP_GEOJSON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_FALSE(c.path.isEmpty());
        CLayer layer;
        // Declares the coordinates as WGS 84 longitude and latitude. It is set before OpenLayer
        // because the extent is expected in the project's grid as soon as that call returns.
        layer.coordinateSystem.datumId = 4326;
        ASSERT_EQ(CLayers::OpenLayer(&layer, c.path, LAYER_VECTOR, c.format), 0);
        EXPECT_EQ(layer.kind, LAYER_VECTOR);
        EXPECT_EQ(layer.format, c.format);
        ASSERT_EQ(layer.shapes->GetCount(), 1u);
        EXPECT_EQ(layer.shapes->GetAt(0)->GetType(), CShape::TypePolyline);
        // Unconverted, minX would be 4.5. UTM gives its central meridian an easting of 500000 m,
        // so a position east of it lies above that: in zone 31, with its meridian at 3 degrees,
        // longitude 4.5 at this latitude comes to roughly 600000.
        EXPECT_GT(layer.minX, 500000.0) << "in the project's UTM grid";
    }
}
