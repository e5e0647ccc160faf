// The application's map file services: the map table record (a file name is data, never SQL)
// and copying an imported map into the project (whole folder names decide what is inside).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include "ShellTestHelpers.h"
#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/vector/VectorTestSupport.h"
#include "project/MapCatalogue.h"
#include "shell/dialogs/DialogError.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

using namespace shelltest;

namespace {

void Touch(const QString& path, const QByteArray& data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The texts of the error boxes on screen, which are closed.
QStringList TakeErrorBoxes()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
            texts << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
            d->close();
        }
    return texts;
}

} // namespace

TEST(MapServices, MapRecordBindsTheFileName)
{
    BV_REQUIRE_PEER_FILE(bvtest::StageDir() + QStringLiteral("/data/Database/geo.db"));
    CSurveyApp app;
    app.InitCollections();
    QFile::remove(GetGeoDatabasePath());
    QDir().mkpath(QFileInfo(GetGeoDatabasePath()).absolutePath());
    ASSERT_TRUE(QFile::copy(bvtest::StageDir() + QStringLiteral("/data/Database/geo.db"), GetGeoDatabasePath()));
    const QString hostile = QStringLiteral("/maps/O'Brien's chart.tif', 0,0,0,0,0,0,0); DROP TABLE tblMaps; --");
    ASSERT_EQ(CMapCatalogue::AddMap(hostile, 1.5, 2.5, 3.5, 4.5, 32631, 2, 3), 0);

    CSQLite db;
    ASSERT_EQ(db.Initialize(), 0);
    ASSERT_EQ(db.Open(GetGeoDatabasePath()), 0);
    ASSERT_EQ(db.QueryA("SELECT strFile, numMaxX, numProjection, numType, numFormat FROM tblMaps ORDER BY numId DESC"), 1);
    QString file;
    int projection = 0, type = 0, format = 0;
    double maxX = 0;
    db.GetFieldString("strFile", file);
    db.GetFieldDouble("numMaxX", maxX);
    db.GetFieldInt("numProjection", projection);
    db.GetFieldInt("numType", type);
    db.GetFieldInt("numFormat", format);
    db.EndQuery();
    EXPECT_EQ(file, hostile);
    EXPECT_EQ(maxX, 2.5);
    EXPECT_EQ(projection, 32631);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(format, 3);
}

TEST(MapServices, InsideTheProjectComparesWholeFolderNames)
{
    struct Case { const char* path; const char* folder; bool inside; };
    const Case cases[] = {
        {"/d/Survey/Maps/a.tif", "/d/Survey", true},   {"/d/Survey2/Maps/a.tif", "/d/Survey", false},
        {"/d/Survey", "/d/Survey", true},              {"/d/Survey/", "/d/Survey", true},
        {"/d/Surveyor.tif", "/d/Survey", false},       {"/d/other/a.tif", "", true},
        {"/d/Survey/../x/a.tif", "/d/Survey", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSurveyApp::IsInsideFolder(QString::fromLatin1(c.path), QString::fromLatin1(c.folder)), c.inside)
            << c.path << " in " << c.folder;
}

TEST(MapServices, CopyToProjectFolder)
{
    CSurveyApp app;
    app.InitCollections();
    CMainFrame frame(&app);
    const QString project = bvtest::NewTempFolder(QStringLiteral("Harbour"));
    CreateProjectFolders(project);
    app.OpenProject(project + QStringLiteral("/Harbour.bvp"));
    // A neighbour folder whose name starts like the project's is outside it.
    const QString source = project + QStringLiteral("2/in");
    Touch(source + QStringLiteral("/chart.tif"));
    Touch(source + QStringLiteral("/chart.wld"), "world");
    Touch(source + QStringLiteral("/chart.prj"), "prj");
    Touch(source + QStringLiteral("/depth.mtx"));

    bool confirmed = false;
    QString path = source + QStringLiteral("/chart.tif");
    {
        CBoxAnswerer no(QMessageBox::No);
        EXPECT_EQ(app.CopyToProjectFolder(path, confirmed), -1);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_EQ(no.texts[0], QStringLiteral("Do you want to copy the imported map(s) to the map folder of the project (recommended) ?"));
    }
    EXPECT_FALSE(confirmed);
    {
        CBoxAnswerer yes(QMessageBox::Yes);
        EXPECT_EQ(app.CopyToProjectFolder(path, confirmed), 0);
        EXPECT_EQ(yes.texts.size(), 1);
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(path, project + QStringLiteral("/Maps/chart.tif"));
    // Without a "tfw" world file the generic "wld" one comes along, and the projection file.
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/Maps/chart.wld")));
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/Maps/chart.prj")));

    // Confirmed: no question for the matrix, which goes to Matrices.
    QString matrix = source + QStringLiteral("/depth.mtx");
    {
        CBoxAnswerer none(QMessageBox::No);
        EXPECT_EQ(app.CopyToProjectFolder(matrix, confirmed), 0);
        EXPECT_TRUE(none.texts.isEmpty());
    }
    EXPECT_EQ(matrix, project + QStringLiteral("/Matrices/depth.mtx"));

    // Already inside: -1, the path stays.
    QString inside = path;
    EXPECT_EQ(app.CopyToProjectFolder(inside, confirmed), -1);
    EXPECT_EQ(inside, path);
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
    // The name is taken: the copy and its side files get the " (2)" name, the user is told, and
    // the project's files stay as they were.
    QString again = source + QStringLiteral("/chart.tif");
    QStringList copied;
    EXPECT_EQ(app.CopyToProjectFolder(again, confirmed, &copied), 0);
    const QString maps = project + QStringLiteral("/Maps/");
    EXPECT_EQ(again, maps + QStringLiteral("chart (2).tif"));
    EXPECT_EQ(copied, (QStringList{maps + QStringLiteral("chart (2).tif"), maps + QStringLiteral("chart (2).prj"),
                                   maps + QStringLiteral("chart (2).wld")}));
    EXPECT_EQ(QDir(maps).entryList(QDir::Files, QDir::Name),
              (QStringList{"chart (2).prj", "chart (2).tif", "chart (2).wld", "chart.prj", "chart.tif", "chart.wld"}));
    QStringList boxes;
    ASSERT_TRUE(PumpUntil([&] { boxes << TakeErrorBoxes(); return !boxes.isEmpty(); }, 5000));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("The file [%1/chart.tif] was copied into the project as [%2chart (2).tif]: the "
                                                "folder already holds a file of the name chart.tif or of the name of one of its "
                                                "side files.")
                                     .arg(source, maps)});
}

// An imported shapefile arrives in the project whole: GDAL reads the project's copy with its
// attributes and coordinate system. A side file that cannot be copied is named to the user.
TEST(MapServices, ShapefileCopiedWithItsSideFiles)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("ogrinfo");
    CSurveyApp app;
    app.InitCollections();
    CMainFrame frame(&app);
    const QString project = bvtest::NewTempFolder(QStringLiteral("Quays"));
    CreateProjectFolders(project);
    app.OpenProject(project + QStringLiteral("/Quays.bvp"));
    const QString source = bvtest::NewTempFolder(QStringLiteral("quays_in"));
    QString quay = vectortest::MakeAttributedShapefile(source, QStringLiteral("quay"));
    ASSERT_FALSE(quay.isEmpty());
    for (const char* side : {".shx", ".dbf", ".cpg", ".prj", ".qix"})
        ASSERT_TRUE(QFileInfo::exists(source + QStringLiteral("/quay") + QLatin1String(side))) << side;

    bool confirmed = true;
    ASSERT_EQ(app.CopyToProjectFolder(quay, confirmed), 0);
    ASSERT_EQ(quay, project + QStringLiteral("/Maps/quay.shp"));
    int code = -1;
    const QString info = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("ogrinfo"),
                                                              {QStringLiteral("-ro"), QStringLiteral("-al"), quay}, {}, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(info.contains(QStringLiteral("name (String) = K\u00e5de"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("WGS 84"))) << qPrintable(info);
    for (const char* side : {".cpg", ".qix"})
        EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/Maps/quay") + QLatin1String(side))) << side;
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());

    // A folder stands where the attribute table of the next copy belongs, and the code page file
    // of the map is a folder: the copy takes the " (2)" name, it is used, and one box tells the
    // name and the file that is missing.
    QString pier = vectortest::MakeAttributedShapefile(source, QStringLiteral("pier"));
    ASSERT_FALSE(pier.isEmpty());
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/Maps/pier.dbf")));
    ASSERT_TRUE(QFile::remove(source + QStringLiteral("/pier.cpg")));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/pier.cpg")));
    ASSERT_EQ(app.CopyToProjectFolder(pier, confirmed), 0);
    EXPECT_EQ(pier, project + QStringLiteral("/Maps/pier (2).shp"));
    QStringList boxes;
    ASSERT_TRUE(PumpUntil([&] { boxes << TakeErrorBoxes(); return !boxes.isEmpty(); }, 5000));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The file [%1/pier.shp] was copied into the project as [%2]: ").arg(source, pier)))
        << qPrintable(boxes[0]);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\n[%1/pier.cpg] (it is not a file)").arg(source))) << qPrintable(boxes[0]);
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("pier.dbf"))) << qPrintable(boxes[0]);
    for (const char* side : {".shx", ".dbf", ".prj", ".qix"})
        EXPECT_TRUE(QFileInfo(project + QStringLiteral("/Maps/pier (2)") + QLatin1String(side)).isFile()) << side;
}

// A shapefile whose files are named in capitals (ROADS.SHP, ROADS.SHX, ROADS.DBF, ...) copied in by
// Import Map: every part arrives under its own name, the program opens the copy in the system of
// its ROADS.PRJ without asking for one, and ogrinfo reads the copy's attributes.
TEST(MapServices, ShapefileNamedInCapitalsArrivesWholeAndOpens)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("ogrinfo");
    const QString source = bvtest::NewTempFolder(QStringLiteral("capitals_in"));
    ASSERT_FALSE(vectortest::MakeAttributedShapefile(source, QStringLiteral("roads")).isEmpty());
    QStringList parts;
    for (const QString& file : QDir(source).entryList({QStringLiteral("roads.*")}, QDir::Files)) {
        const QString upper = QStringLiteral("ROADS.") + QFileInfo(file).suffix().toUpper();
        ASSERT_TRUE(QFile::rename(source + QLatin1Char('/') + file, source + QLatin1Char('/') + upper));
        parts << upper;
    }
    parts.sort();
    ASSERT_EQ(parts, (QStringList{QStringLiteral("ROADS.CPG"), QStringLiteral("ROADS.DBF"), QStringLiteral("ROADS.PRJ"),
                                  QStringLiteral("ROADS.QIX"), QStringLiteral("ROADS.SHP"), QStringLiteral("ROADS.SHX")}));
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    int asked = 0;
    MapContext().projectionDialog = [&asked](CCoordSys&) {
        ++asked;
        return false;
    };
    CSurveyApp app;
    app.InitCollections();
    CMainFrame frame(&app);
    const QString project = bvtest::NewTempFolder(QStringLiteral("Capitals"));
    CreateProjectFolders(project);
    app.OpenProject(project + QStringLiteral("/Capitals.bvp"));

    QString roads = source + QStringLiteral("/ROADS.SHP");
    bool confirmed = true;
    ASSERT_EQ(app.CopyToProjectFolder(roads, confirmed), 0);
    const QString maps = project + QStringLiteral("/Maps/");
    ASSERT_EQ(roads, maps + QStringLiteral("ROADS.SHP"));
    EXPECT_EQ(QDir(maps).entryList(QDir::Files, QDir::Name), parts);
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());

    CLayers layers;
    EXPECT_TRUE(layers.AddFile(roads, LAYER_VECTOR, MAP_SHAPEFILE));
    ASSERT_EQ(layers.GetCount(), 1);
    const CLayer* layer = layers.GetAt(0);
    EXPECT_EQ(asked, 0) << "the system comes from ROADS.PRJ";
    ASSERT_NE(layer->shapes, nullptr);
    EXPECT_EQ(layer->shapes->GetCount(), 1u);
    // 4.5 E 52.1 N lies some 100 km east of UTM 31's central meridian.
    EXPECT_GT(layer->minX, 590000.0);
    EXPECT_LT(layer->maxX, 620000.0);
    int code = -1;
    const QString info = QString::fromUtf8(
        bvtest::RunProgram(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), roads}, {}, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(info.contains(QStringLiteral("name (String) = K\u00e5de"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("WGS 84"))) << qPrintable(info);
}
