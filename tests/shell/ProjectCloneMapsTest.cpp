// Clone Project with the program's map layers: the project's maps arrive in the clone with every
// file they are read with (a shapefile's parts, a chart cell's update, an image's world file) and
// the clone, opened, shows each of them as the project did; a file that could not be copied is
// told.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "ShellProjectObjects.h"
#include "ShellTestHelpers.h"
#include "canvas/ShapeVertex.h"
#include "foundation/HelperFiles.h"
#include "foundation/TraceLog.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/readers/FileS57.h"
#include "map/vector/VectorTestSupport.h"
#include "shell/dialogs/DialogCloneProject.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

namespace {

// What a map shows once open: whether it failed, its extent and the vertices of its shapes.
struct SOpened {
    QString name;
    bool failed = true;
    int kind = 0, format = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::vector<CShapeVertex> vertices;
};

SOpened Opened(CLayer& layer)
{
    SOpened o;
    o.name = QFileInfo(layer.path).fileName();
    o.failed = layer.failed;
    o.kind = layer.kind;
    o.format = layer.format;
    o.minX = layer.minX;
    o.minY = layer.minY;
    o.maxX = layer.maxX;
    o.maxY = layer.maxY;
    if (layer.shapes)
        o.vertices = vectortest::LayerVertices(layer);
    return o;
}

bool SameVertices(const std::vector<CShapeVertex>& a, const std::vector<CShapeVertex>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const CShapeVertex& p, const CShapeVertex& q) {
               return p.x == q.x && p.y == q.y;
           });
}

// A TIFF without GeoTIFF tags, 4 x 3 cells of 10 m in UTM 31, placed by the world file that
// gdal_translate writes beside it; empty when it could not be made.
QString WriteTiffWithWorldFile(const QString& folder, const QString& name)
{
    const QString grid = folder + QLatin1Char('/') + name + QStringLiteral("_src.asc");
    if (!vectortest::WriteText(grid, "ncols 4\nnrows 3\nxllcorner 600000\nyllcorner 5772000\ncellsize 10\n"
                                     "1 2 3 4\n5 6 7 8\n9 10 11 12\n"))
        return QString();
    const QString tif = folder + QLatin1Char('/') + name + QStringLiteral(".tif");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("GTiff"), QStringLiteral("-ot"),
                        QStringLiteral("Byte"), QStringLiteral("-co"), QStringLiteral("PROFILE=BASELINE"), QStringLiteral("-co"),
                        QStringLiteral("TFW=YES"), grid, tif},
                       {}, &code);
    return code == 0 && QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".tfw")) ? tif : QString();
}

} // namespace

// A shapefile with attributes, a chart cell with its update and a GeoTIFF placed by its world file
// are cloned: the clone's map folder holds every part of each, each map of the opened clone shows
// the same vertices and extent as in the project, and ogrinfo reads the copied shapefile's
// attributes. A side file that is there but cannot be copied (a folder stands at the place of a
// second shapefile's encoding file) is named in the clone's log and counted in its closing question.
TEST(ProjectCloning, MapsArriveWithAllTheirFilesAndOpenInTheClone)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("ogrinfo");
    BV_REQUIRE_PEER("gdal_translate");
    const QString cell = bvtest::SharedTestData(QStringLiteral("enc/AA500012/AA500012.000"));
    BV_REQUIRE_SHARED_DATA(cell);
    BV_REQUIRE_SHARED_DATA(bvtest::SharedTestData(QStringLiteral("enc/AA500012/AA500012.001")));
    const QString source = bvtest::NewTempFolder(QStringLiteral("clone_maps"));
    const QString quay = vectortest::MakeAttributedShapefile(source, QStringLiteral("quay"));
    const QString pier = vectortest::MakeAttributedShapefile(source, QStringLiteral("pier"));
    const QString tif = WriteTiffWithWorldFile(source, QStringLiteral("soundings"));
    ASSERT_FALSE(quay.isEmpty());
    ASSERT_FALSE(pier.isEmpty());
    ASSERT_FALSE(tif.isEmpty());
    ASSERT_TRUE(QFile::remove(source + QStringLiteral("/pier.cpg")));
    // A drawing of another folder with a projection file of the picture's base name: the clone's
    // copy of the picture (which has none) must not be placed beside it under that name.
    const QString other = bvtest::NewTempFolder(QStringLiteral("clone_other"));
    const QString drawing = other + QStringLiteral("/soundings.dxf");
    ASSERT_TRUE(vectortest::WriteText(drawing, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n4.5\n20\n52.1\n11\n4.51\n21\n52.11\n"
                                               "0\nENDSEC\n0\nEOF\n"));
    ASSERT_TRUE(vectortest::WriteText(other + QStringLiteral("/soundings.prj"),
                                      "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                      "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]"));
    ASSERT_TRUE(QDir().mkdir(source + QStringLiteral("/pier.cpg")));
    {
        // The update moves the cell's edges: without it the cell shows other vertices.
        CLayer issued, updated;
        ASSERT_EQ(CFileS57().Load(cell, &issued, false), 0);
        ASSERT_EQ(CFileS57().Load(cell, &updated, true), 0);
        ASSERT_FALSE(SameVertices(vectortest::LayerVertices(issued), vectortest::LayerVertices(updated)));
    }

    // The program's layer list is the project's, in the map context of a UTM zone 31 project.
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    CSurveyApp app;
    app.InitCollections();
    shelltest::CShellProjectObjects objects(app);
    CLayers layers;
    SProjectObjects registered = GetProjectObjects();
    registered.layers = &layers;
    SetProjectObjects(&registered);
    MapContext().layers = &layers;
    app.shellSlots.clearProject = [&]() {
        objects.areas.RemoveAll();
        objects.comments.RemoveAll();
        objects.waypoints.RemoveAll();
        objects.routes.RemoveAll();
        objects.colorSets.sets.clear();
        layers.RemoveAll();
    };
    const QString target = bvtest::NewTempFolder(QStringLiteral("clone_target"));
    const auto savedChooser = CDialogCloneProject::FolderChooser();
    CDialogCloneProject::FolderChooser() = [target](QWidget*, const QString&) { return target; };
    {
        CMainFrame frame(&app);
        const QString project = bvtest::NewTempFolder(QStringLiteral("clone_source"));
        ASSERT_TRUE(CreateProjectFolders(project));
        ASSERT_TRUE(app.OpenProject(project + QStringLiteral("/Harbour.bvp")));
        ASSERT_TRUE(layers.AddFile(quay, LAYER_VECTOR, MAP_SHAPEFILE));
        ASSERT_TRUE(layers.AddFile(pier, LAYER_VECTOR, MAP_SHAPEFILE));
        ASSERT_TRUE(layers.AddFile(cell, LAYER_VECTOR, MAP_S57));
        ASSERT_TRUE(layers.AddFile(drawing, LAYER_VECTOR, MAP_DXF));
        ASSERT_TRUE(layers.AddFile(tif, LAYER_RASTER, MAP_GEOTIFF));
        std::vector<SOpened> before;
        for (int i = 0; i < layers.GetCount(); ++i)
            before.push_back(Opened(*layers.GetAt(i)));

        CDialogCloneProject dialog(&app, &frame);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1097")), Qt::LeftButton);
        dialog.findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Copy"));
        {
            shelltest::CBoxAnswerer no(QMessageBox::No);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            QStringList questions;
            for (const QString& text : no.texts)
                if (text.contains(QStringLiteral("cloned")))
                    questions << text;
            ASSERT_EQ(questions.size(), 1) << qPrintable(no.texts.join(QLatin1Char('\n')));
            EXPECT_TRUE(questions[0].startsWith(QStringLiteral("The current project was cloned, but 1 file(s) could not be copied")))
                << qPrintable(questions[0]);
        }
        EXPECT_EQ(dialog.FailedCopies(), 1);
        const QString copy = target + QStringLiteral("/Copy/");
        EXPECT_EQ(dialog.ClonedProjectPath(), copy + QStringLiteral("Copy.bvp"));

        const QString maps = copy + QStringLiteral("Maps/");
        const QStringList parts = QDir(maps).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(parts, (QStringList{QStringLiteral("AA500012.000"), QStringLiteral("AA500012.001"), QStringLiteral("pier.dbf"),
                                      QStringLiteral("pier.prj"), QStringLiteral("pier.qix"), QStringLiteral("pier.shp"),
                                      QStringLiteral("pier.shx"), QStringLiteral("quay.cpg"), QStringLiteral("quay.dbf"),
                                      QStringLiteral("quay.prj"), QStringLiteral("quay.qix"), QStringLiteral("quay.shp"),
                                      QStringLiteral("quay.shx"), QStringLiteral("soundings (2).tfw"),
                                      QStringLiteral("soundings (2).tif"), QStringLiteral("soundings (2).tif.aux.xml"),
                                      QStringLiteral("soundings.dxf"), QStringLiteral("soundings.prj")}));

        // The clone's maps, opened by the program from the clone's folder.
        CLayers reopened;
        const QStringList cloneNames{QStringLiteral("quay.shp"), QStringLiteral("pier.shp"), QStringLiteral("AA500012.000"),
                                     QStringLiteral("soundings.dxf"), QStringLiteral("soundings (2).tif")};
        ASSERT_EQ(cloneNames.size(), static_cast<qsizetype>(before.size()));
        for (std::size_t i = 0; i < before.size(); ++i)
            reopened.AddFile(maps + cloneNames[qsizetype(i)], before[i].kind, before[i].format);
        ASSERT_EQ(reopened.GetCount(), static_cast<int>(before.size()));
        for (int i = 0; i < reopened.GetCount(); ++i) {
            CLayer* layer = reopened.GetAt(i);
            const SOpened now = Opened(*layer);
            SCOPED_TRACE(qPrintable(before[i].name));
            EXPECT_EQ(layer->path, maps + cloneNames[i]);
            EXPECT_FALSE(now.failed) << qPrintable(layer->loadError);
            EXPECT_DOUBLE_EQ(now.minX, before[i].minX);
            EXPECT_DOUBLE_EQ(now.minY, before[i].minY);
            EXPECT_DOUBLE_EQ(now.maxX, before[i].maxX);
            EXPECT_DOUBLE_EQ(now.maxY, before[i].maxY);
            EXPECT_TRUE(SameVertices(now.vertices, before[i].vertices))
                << now.vertices.size() << " vertices where the project's map has " << before[i].vertices.size();
        }
        int code = -1;
        const QString info = QString::fromUtf8(bvtest::RunProgram(
            QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), maps + QStringLiteral("quay.shp")}, {}, &code));
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(info.contains(QStringLiteral("name (String) = K\u00e5de"))) << qPrintable(info);

        bvtrace::WaitForTraceWriters(10000);
        QFile log(bvtrace::TraceFilePath(QStringLiteral("Processing")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("[Clone-Project] Failed to copy a file of the vector map [%1]: [%2/pier.cpg] (")
                                        .arg(pier, source)))
            << qPrintable(logged.right(2000));
    }
    CDialogCloneProject::FolderChooser() = savedChooser;
    app.shellSlots.clearProject = nullptr;
    layers.RemoveAll();
}
