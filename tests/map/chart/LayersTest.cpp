// Map layers: the format tables, the list operations, drawing by kind and show flags, deleting
// files only inside the project, and a project whose map has no reader yet.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "ChartTestSupport.h"
#include "CanvasTestSupport.h"
#include "foundation/HelperText.h"
#include "map/Layers.h"
#include "map/readers/MapReaders.h"
#include "map/Textures.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/FileProject.h"
#include "project/ProjectOptions.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Tides.h"
#include "project/Waypoints.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {

CLayer* MakeLayer(const QString& path, int kind, double minX, double minY, double maxX, double maxY,
                  bool failed = false)
{
    auto* l = new CLayer;
    l->path = path;
    l->name = path.section(QLatin1Char('/'), -1);
    l->kind = kind;
    l->minX = minX;
    l->minY = minY;
    l->maxX = maxX;
    l->maxY = maxY;
    l->failed = failed;
    return l;
}

QStringList Paths(const CLayers& layers)
{
    QStringList out;
    for (int i = 0; i < layers.GetCount(); ++i)
        out << layers.GetAt(i)->path;
    return out;
}

bool Touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// A matrix whose picture is the layer's bitmap, as the side-scan mosaic draws.
class CPictureGrid : public IMapGrid {
public:
    CPictureGrid(CLayer* layer, double cell) : m_layer(layer), m_cell(cell) {}
    void Draw(CViewPort* viewPort) override
    {
        ++draws;
        m_layer->DrawRaster(viewPort);
    }
    double GetCellSize() const override { return m_cell; }
    int draws = 0;

private:
    CLayer* m_layer;
    double m_cell;
};

class CCountingS52 : public IS52Renderer {
public:
    void DrawLayer(CLayer*, CViewPort*) override { ++draws; }
    int draws = 0;
};

} // namespace

TEST(MapLayers, FormatTablesFollowTheirFixedOrder)
{
    struct Name {
        int code;
        const char* name;
    } names[] = {{1, "ESRI ShapeFile"}, {2, "AutoCAD Drawing Exchange File"}, {3, "TIFF or GeoTIFF"},
                 {4, "Unknown"},        {5, "JPEG Image"},  {8, "Windows Bitmap"}, {12, "Unknown"},
                 {13, "Bathovista Matrix"}, {14, "IHO S57/S63 ENC"}, {20, "Unknown"}, {23, "GeoJSON"},
                 {24, "Unknown"}};
    for (const Name& n : names)
        EXPECT_EQ(CLayer::FormatName(n.code), QString::fromLatin1(n.name)) << n.code;
    EXPECT_EQ(CLayer::KindName(4), QStringLiteral("SideScan"));
    EXPECT_EQ(CLayer::KindName(0), QStringLiteral("Unknown"));

    const auto& filters = CLayers::ImportFilters();
    ASSERT_EQ(filters.size(), 18u);
    EXPECT_STREQ(filters.front().text, "Arc/Info E00 Coverage File (*.e00)|*.e00|");
    EXPECT_EQ(filters[4].kind, 2);
    EXPECT_EQ(filters[4].format, 4);
    EXPECT_STREQ(filters.back().text, "S57/S63 Electronical Nautical Chart (*.000)|*.000|");
    EXPECT_TRUE(CLayers::ImportFilterString().startsWith(
        QStringLiteral("Arc/Info E00 Coverage File (*.e00)|*.e00|Arc/Info Generate File")));
    EXPECT_EQ(CLayers::FormatNames().size(), 11u);

    struct Ext {
        const char* path;
        bool known;
        int kind, format;
    } exts[] = {{"/m/a.dxf", true, 1, 2}, {"/m/b.TFW", true, 2, 3}, {"/m/c.pgw", true, 2, 7},
                {"/m/US5.000", true, 1, 14}, {"/m/d.kml", true, 1, 20}, {"/m/e.geojson", false, 0, 0},
                {"/m/noext", false, 0, 0}};
    for (const Ext& e : exts) {
        int kind = 0, format = 0;
        EXPECT_EQ(CLayers::TypeFromExtension(QString::fromLatin1(e.path), kind, format), e.known) << e.path;
        EXPECT_EQ(kind, e.kind) << e.path;
        EXPECT_EQ(format, e.format) << e.path;
    }
}

TEST(MapLayers, ListOperationsKeepTheDrawingOrder)
{
    CLayers layers;
    layers.Add(nullptr);
    layers.Add(MakeLayer("/m/a", 1, 0, 0, 1, 1));
    layers.Add(MakeLayer("/m/b", 1, 0, 0, 1, 1));
    layers.Add(MakeLayer("/m/c", 1, 0, 0, 1, 1));
    CLayer* again = MakeLayer("/m/a", 2, 0, 0, 1, 1);
    layers.Add(again);
    EXPECT_EQ(Paths(layers), (QStringList{"/m/b", "/m/c", "/m/a"}));
    EXPECT_EQ(layers.GetAt(2), again);

    layers.MoveDown(again);
    layers.MoveUp(layers.GetAt(0));
    layers.MoveDown(nullptr);
    EXPECT_EQ(Paths(layers), (QStringList{"/m/b", "/m/c", "/m/a"}));
    layers.MoveUp(again);
    EXPECT_EQ(Paths(layers), (QStringList{"/m/b", "/m/a", "/m/c"}));
    layers.MoveDown(layers.GetAt(0));
    EXPECT_EQ(Paths(layers), (QStringList{"/m/a", "/m/b", "/m/c"}));

    EXPECT_TRUE(layers.Contains(QStringLiteral("/m/b")));
    EXPECT_TRUE(layers.Contains(QStringLiteral("c")));
    EXPECT_FALSE(layers.Contains(QStringLiteral("/m/B")));
    layers.Remove(QStringLiteral("/m/b"));
    EXPECT_EQ(Paths(layers), (QStringList{"/m/a", "/m/c"}));
}

TEST(MapLayers, ExtentsLeaveOutLayersThatFailedToOpen)
{
    CLayers layers;
    layers.Add(MakeLayer("/m/a", 1, 10, 20, 30, 40));
    layers.Add(MakeLayer("/m/b", 2, -500, -500, 900, 900, true));
    layers.Add(MakeLayer("/m/c", 3, 25, 5, 35, 45));
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    layers.GetExtents(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(minY, 5);
    EXPECT_EQ(maxX, 35);
    EXPECT_EQ(maxY, 45);
}

// A map the user keeps outside the project leaves only the list; a side-scan matrix inside the
// project goes with its data file.
TEST(MapLayers, DeleteLayerRemovesFilesOnlyInsideTheProjectFolder)
{
    bvtest::CLogCapture log;
    const QString root = bvtest::NewTempFolder();
    const QString project = root + QStringLiteral("/Harbour");
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/SideScan")));
    log.SetDocument(project + QStringLiteral("/Harbour.bvp"));
    const QString matrix = project + QStringLiteral("/SideScan/run1.mtx");
    const QString data = project + QStringLiteral("/SideScan/run1.bvs");
    const QString outside = root + QStringLiteral("/charts/harbour.dxf");
    const QString sneaky = project + QStringLiteral("/../charts/other.dxf");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/charts")));
    for (const QString& f : {matrix, data, outside, sneaky})
        ASSERT_TRUE(Touch(f));

    CLayers layers;
    CLayer* scan = MakeLayer(matrix, 4, 0, 0, 1, 1);
    CLayer* chart = MakeLayer(outside, 1, 0, 0, 1, 1);
    CLayer* other = MakeLayer(sneaky, 1, 0, 0, 1, 1);
    layers.Add(scan);
    layers.Add(chart);
    layers.Add(other);
    layers.DeleteLayer(chart);
    layers.DeleteLayer(other);
    layers.DeleteLayer(scan);
    EXPECT_EQ(layers.GetCount(), 0);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(sneaky));
    EXPECT_FALSE(QFile::exists(matrix));
    EXPECT_FALSE(QFile::exists(data));
    EXPECT_TRUE(log.Contains(QStringLiteral("outside the project folder")));

    // Without an open project nothing is deleted.
    log.SetDocument(QString());
    layers.Add(MakeLayer(outside, 1, 0, 0, 1, 1));
    layers.DeleteLayer(layers.GetAt(0));
    EXPECT_TRUE(QFile::exists(outside));
}

// A side-scan image whose file cannot be deleted (a folder stands where the file is expected)
// stays in the list with its data file, and the user is told the file and the reason.
TEST(MapLayers, DeleteLayerThatCannotDeleteItsFileKeepsTheLayer)
{
    bvtest::CLogCapture log;
    const QString project = bvtest::NewTempFolder() + QStringLiteral("/Harbour");
    const QString matrix = project + QStringLiteral("/SideScan/run1.mtx");
    const QString data = project + QStringLiteral("/SideScan/run1.bvs");
    ASSERT_TRUE(QDir().mkpath(matrix + QStringLiteral("/inside")));
    ASSERT_TRUE(Touch(data));
    log.SetDocument(project + QStringLiteral("/Harbour.bvp"));
    CLayers layers;
    CLayer* scan = MakeLayer(matrix, 4, 0, 0, 1, 1);
    layers.Add(scan);
    EXPECT_FALSE(layers.DeleteLayer(scan));
    ASSERT_EQ(layers.GetCount(), 1);
    EXPECT_EQ(layers.GetAt(0), scan);
    EXPECT_TRUE(QFileInfo(matrix).isDir());
    EXPECT_TRUE(QFileInfo::exists(data));
    const QString text = QStringLiteral("[Map] The map file [%1] could not be deleted: Is a directory. It stays in the "
                                        "project as it was, with the files that belong to it.").arg(matrix);
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_EQ(log.Reports()[0].text, text);
    EXPECT_EQ(log.Reports()[0].flags, LOG_ERROR | 8);
    EXPECT_TRUE(log.Texts(LOG_ERROR | 8, QStringLiteral("General")).contains(text));
}

// A map deleted with its file takes the files that belong to it along (a shapefile's index, table
// and projection, a picture's world file and GDAL's notes, a chart cell's updates); a file of another
// map of a like name stays, and so does a side file another map reads too, in the list or not.
TEST(MapLayers, DeleteLayerTakesTheMapsSideFilesAlong)
{
    bvtest::CLogCapture log;
    const QString project = bvtest::NewTempFolder() + QStringLiteral("/Harbour");
    const QString maps = project + QStringLiteral("/Maps/");
    ASSERT_TRUE(QDir().mkpath(maps));
    log.SetDocument(project + QStringLiteral("/Harbour.bvp"));
    for (const char* file : {"coast.shp", "coast.shx", "coast.dbf", "coast.PRJ", "coast.cpg", "coastline.dbf", "chart.png",
                             "chart.pgw", "chart.wld", "chart.png.aux.xml", "CELL.000", "CELL.001", "CELL.002", "pier.shp",
                             "pier.shx", "pier.prj", "pier.tif", "pier.tfw", "roads.shp", "roads.shx", "roads.prj",
                             "roads.dxf"})
        ASSERT_TRUE(Touch(maps + QLatin1String(file)));

    CLayers layers;
    CLayer* coast = MakeLayer(maps + QStringLiteral("coast.shp"), 1, 0, 0, 1, 1);
    CLayer* chart = MakeLayer(maps + QStringLiteral("chart.png"), 2, 0, 0, 1, 1);
    CLayer* cell = MakeLayer(maps + QStringLiteral("CELL.000"), 1, 0, 0, 1, 1);
    CLayer* pier = MakeLayer(maps + QStringLiteral("pier.shp"), 1, 0, 0, 1, 1);
    CLayer* roads = MakeLayer(maps + QStringLiteral("roads.shp"), 1, 0, 0, 1, 1);
    for (CLayer* layer : {coast, chart, cell, pier, roads})
        layers.Add(layer);
    layers.Add(MakeLayer(maps + QStringLiteral("pier.tif"), 2, 0, 0, 1, 1));
    for (CLayer* layer : {coast, chart, cell, pier, roads})
        layers.DeleteLayer(layer);
    ASSERT_EQ(layers.GetCount(), 1);
    // chart.wld is not the picture's world file while chart.pgw is there; pier.prj is pier.tif's too;
    // roads.prj is the projection of roads.dxf, a map beside it that is not in the list.
    EXPECT_EQ(QDir(maps).entryList(QDir::Files, QDir::Name),
              (QStringList{"chart.wld", "coastline.dbf", "pier.prj", "pier.tfw", "pier.tif", "roads.dxf", "roads.prj"}));
}

// Kinds are drawn only while their show flag is set; charts go to the chart presentation; a side-scan
// picture sits half a cell left of and above its extent (cell size 2: one unit).
TEST(MapLayers, DrawFollowsShowFlagsAndPlacesSideScanPicturesByHalfACell)
{
    charttest::CContext context(false);
    CCountingS52 s52;
    MapContext().s52 = &s52;
    CSurface s(100, 100, QColor(255, 255, 255));
    CLayers layers;
    CLayer* scan = MakeLayer("/m/scan.mtx", LAYER_SIDESCAN, 50, 50, 60, 60);
    scan->bitmap = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
    scan->bitmap.fill(QColor(255, 0, 0));
    auto* grid = new CPictureGrid(scan, 2.0);
    scan->grid = grid;
    CLayer* enc = MakeLayer("/m/US5.000", LAYER_VECTOR, 0, 0, 1, 1);
    enc->format = MAP_S57;
    CLayer* hidden = MakeLayer("/m/hidden.mtx", LAYER_MATRIX, 0, 0, 1, 1);
    auto* hiddenGrid = new CPictureGrid(hidden, 1.0);
    hidden->grid = hiddenGrid;
    hidden->visible = false;
    layers.Add(scan);
    layers.Add(enc);
    layers.Add(hidden);

    layers.showSideScan = false;
    layers.showMaps = false;
    layers.Draw(&s.view);
    EXPECT_EQ(grid->draws, 0);
    EXPECT_EQ(s52.draws, 0);
    layers.showSideScan = true;
    layers.showMaps = true;
    layers.Draw(&s.view);
    EXPECT_EQ(grid->draws, 1);
    EXPECT_EQ(s52.draws, 1);
    EXPECT_EQ(hiddenGrid->draws, 0);

    const QImage img = s.Finish(QStringLiteral("map_layers_sidescan_half_cell"));
    const QColor red(255, 0, 0), white(255, 255, 255);
    // World x 49..59 and y 51..61: screen columns 49..58, rows 39..48.
    EXPECT_TRUE(IsColor(img, 49, 44, red, 10));
    EXPECT_TRUE(IsColor(img, 58, 44, red, 10));
    EXPECT_TRUE(IsColor(img, 59, 44, white, 10));
    EXPECT_TRUE(IsColor(img, 54, 39, red, 10));
    EXPECT_TRUE(IsColor(img, 54, 48, red, 10));
    EXPECT_TRUE(IsColor(img, 54, 49, white, 10));
    EXPECT_TRUE(IsColor(img, 54, 38, white, 10));
}

// Without the chart presentation a chart cell's layer is drawn as a plain vector layer: a line
// across the middle of the 100 x 100 view shows on row 50.
TEST(MapLayers, ChartCellWithoutPresentationDrawsAsPlainVectorLayer)
{
    charttest::CContext context(false);
    MapContext().s52 = nullptr;
    const QColor background(40, 60, 90);
    CSurface s(100, 100, background);
    CLayers layers;
    CLayer* enc = MakeLayer("/m/CELL.000", LAYER_VECTOR, 0, 0, 100, 100);
    enc->format = MAP_S57;
    auto* line = new CShapePolyline;
    line->AddVertex(new CShapeVertex(10, 50));
    line->AddVertex(new CShapeVertex(90, 50));
    enc->shapes->Add(line);
    layers.Add(enc);
    layers.showMaps = true;
    layers.Draw(&s.view);
    const QImage img = s.Finish(QStringLiteral("map_layers_chart_cell_plain"));
    // World y 50 is the boundary of rows 49 and 50: the dark 1-pixel line covers both by half.
    EXPECT_GT(std::max(canvastest::ColorDistance(img.pixel(50, 49), background), canvastest::ColorDistance(img.pixel(50, 50), background)), 60);
    EXPECT_TRUE(IsColor(img, 50, 30, background, 10));
    EXPECT_TRUE(IsColor(img, 5, 50, background, 10));
}

TEST(MapLayers, CloneCopiesGeometryAndSettingsOnly)
{
    CLayer layer;
    layer.path = QStringLiteral("/m/a.dxf");
    layer.name = QStringLiteral("a.dxf");
    layer.kind = 1;
    layer.format = 2;
    layer.opacity = 0.25f;
    layer.visible = false;
    auto* line = new CShapePolyline;
    line->AddPoint(1, 2, 0);
    line->AddPoint(5, 8, 0);
    layer.shapes->Add(line);
    layer.ComputeExtents();
    EXPECT_EQ(layer.minX, 1);
    EXPECT_EQ(layer.maxY, 8);
    std::unique_ptr<CLayer> copy(layer.Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->format, 2);
    EXPECT_EQ(copy->opacity, 0.25f);
    EXPECT_TRUE(copy->visible);
    EXPECT_TRUE(copy->path.isEmpty());
    EXPECT_EQ(copy->shapes->GetCount(), 1u);
    layer.UpdateProperties();
    ASSERT_NE(layer.properties->Find(QStringLiteral("FEATURES")), nullptr);
    EXPECT_EQ(layer.properties->Find(QStringLiteral("FEATURES"))->value, QStringLiteral("1"));
    EXPECT_EQ(layer.properties->Find(QStringLiteral("MAX Y"))->value, QStringLiteral("8.000"));
}

namespace {

// The application's project objects with the map display's own layer list and colour sets.
struct CProjectObjectsFixture {
    CProjectObjectsFixture()
    {
        SProjectObjects o;
        o.layers = &layers;
        o.colorSets = &colorSets;
        o.comments = &comments;
        o.waypoints = &waypoints;
        o.routes = &routes;
        o.areas = &areas;
        o.sections = &sections;
        o.cells = &cells;
        o.options = &options;
        o.rawFilesVisible = &rawFilesVisible;
        o.soundings = &soundings;
        o.viewPort = &viewPort;
        o.cfg = &cfg;
        SetProjectObjects(&o);
    }
    ~CProjectObjectsFixture() { SetProjectObjects(nullptr); }
    CLayers layers;
    CColorSets colorSets;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CSections sections;
    CTitleBlockCells cells;
    CProjectOptionsRecord options;
    uint8_t rawFilesVisible = 1;
    CSoundings soundings;
    CViewPort viewPort;
    CCfg cfg;
};

QByteArray ReadLayerFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A drawing whose reader is still to come opens empty and failed, says so in the log with format
// and file, and a project saved meanwhile keeps its entry as it was.
TEST(MapLayers, ProjectLayerWithoutReaderLoadsFailedLogsAndSavesUnchanged)
{
    // The drawing reader is taken out here: the drawing stands for any format without a reader.
    CLayers::SetReader(MAP_DXF, {});
    struct CRestoreReader {
        ~CRestoreReader() { CLayers::SetReader(MAP_DXF, BuiltInMapReaders()[MAP_DXF]); }
    } restoreReader;
    bvtest::CLogCapture log;
    const QString folder = bvtest::NewTempFolder(QStringLiteral("Harbour"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Maps")));
    const QString dxf = folder + QStringLiteral("/Maps/quay.dxf");
    ASSERT_TRUE(Touch(dxf));
    const QString first = folder + QStringLiteral("/first.bvp");
    const QString second = folder + QStringLiteral("/second.bvp");
    {
        CProjectObjectsFixture p;
        SMapLayerRecord r;
        r.name = QStringLiteral("quay.dxf");
        r.file = dxf;
        r.kind = 1;
        r.format = 2;
        r.opacity = 0.75f;
        r.brightness = 0.25f;
        r.locked = true;
        r.mapGrid = 32631;
        r.mapDatum = 6326;
        p.layers.OpenAndAddLayer(r, dxf);
        SColorSetRecord set{QStringLiteral("Depths"), true, {{0.0, 5.0, 0x0000FF}}};
        p.colorSets.AddColorSet(set);
        ASSERT_EQ(CFileProject().Save(first), 0);
    }
    log.Clear();
    {
        CProjectObjectsFixture p;
        ASSERT_EQ(CFileProject().Load(first), 0);
        ASSERT_EQ(p.layers.GetCount(), 1);
        const CLayer* layer = p.layers.GetAt(0);
        EXPECT_TRUE(layer->failed);
        EXPECT_EQ(layer->kind, 1);
        EXPECT_EQ(layer->format, 2);
        EXPECT_EQ(layer->path, dxf);
        EXPECT_EQ(layer->opacity, 0.75f);
        EXPECT_EQ(layer->shapes->GetCount(), 0u);
        EXPECT_TRUE(log.Contains(QStringLiteral("format 2 (AutoCAD Drawing Exchange File)")));
        EXPECT_TRUE(log.Contains(dxf));
        ASSERT_EQ(p.colorSets.GetCount(), 1);
        EXPECT_EQ(p.colorSets.GetAt(0)->name, QStringLiteral("Depths"));
        ASSERT_EQ(CFileProject().Save(second), 0);
    }
    const QByteArray a = ReadLayerFile(first), b = ReadLayerFile(second);
    const auto layerPart = [](const QByteArray& text) {
        const qsizetype from = text.indexOf("<layers");
        return text.mid(from, text.indexOf("</layers>") - from);
    };
    ASSERT_FALSE(layerPart(a).isEmpty());
    EXPECT_TRUE(layerPart(a).contains("quay.dxf"));
    EXPECT_EQ(layerPart(b), layerPart(a));

    // The entries carry the time they were written (a time of 0 reads as 1 January 1970).
    const double now = GetTimeSeconds();
    ASSERT_FALSE(log.Lines().empty());
    for (const bvtest::CLogCapture::LogLine& l : log.Lines())
        EXPECT_NEAR(l.time, now, 3600.0);
}
