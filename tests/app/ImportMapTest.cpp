// Map files brought into the program as a user brings them: Map > Import Map with a shapefile in
// WGS84 drawn on the UTM chart, a file that does not open, and the layer requests of background jobs.
#include <array>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "canvas/Shapes.h"
#include "enc/S52ColorTables.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "project/MapLayerList.h"
#include "shell/dialogs/DialogError.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/preferences/PropertySheetPreferences.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Writes the WKT rows as a shapefile with ogr2ogr, in the EPSG system given (its ".prj" beside).
QString WriteShapefile(const QString& folder, const QString& name, const QString& wkt, const QString& srs)
{
    const QString csv = folder + QStringLiteral("/") + name + QStringLiteral(".csv");
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("id,wkt\n1,\"" + wkt.toUtf8() + "\"\n");
    f.close();
    const QString out = folder + QStringLiteral("/") + name + QStringLiteral(".shp");
    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("ogr2ogr"),
                       {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), out, csv, QStringLiteral("-oo"),
                        QStringLiteral("GEOM_POSSIBLE_NAMES=wkt"), QStringLiteral("-oo"), QStringLiteral("KEEP_GEOM_COLUMNS=NO"),
                        QStringLiteral("-a_srs"), srs},
                       {}, &exitCode);
    return exitCode == 0 ? out : QString();
}

// Waits for the error box, tells whether one of its texts holds the words, and closes it.
bool ErrorBoxSaysAndCloses(const QString& words)
{
    CDialogError* error = nullptr;
    const bool shown = bvtest::PumpUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible())
                error = d;
        return error != nullptr;
    }, 5000);
    if (!shown)
        return false;
    bool named = false;
    for (QLabel* label : error->findChildren<QLabel*>())
        named = named || label->text().contains(words);
    error->close();
    return named;
}

QAction* MenuAction(QMenuBar* bar, const QString& menu, const QString& item)
{
    for (QAction* top : bar->actions())
        if (top->menu() && top->text().remove(QLatin1Char('&')) == menu)
            for (QAction* a : top->menu()->actions())
                if (a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == item)
                    return a;
    return nullptr;
}

bool IsDark(QRgb c)
{
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}

} // namespace

TEST(ImportMapInMainWindow, ShapefileDrawnFailureReportedAndJobRequests)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("cs2cs");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("import"), QStringLiteral("Import.bvp"), &project));
    // Maps already in the project's folder are not copied (no question is asked).
    const QString folder = project + QStringLiteral("/Maps");
    // An X of two lines of 0.02 degrees crossing at 4.5 E 52.1 N.
    const QString shp = WriteShapefile(folder, QStringLiteral("harbour"),
                                       QStringLiteral("MULTILINESTRING((4.49 52.094,4.51 52.106),(4.49 52.106,4.51 52.094))"),
                                       QStringLiteral("EPSG:4326"));
    ASSERT_FALSE(shp.isEmpty());
    QStringList answer;
    FileChooserOverride() = [&answer](SFileRequest& request) {
        request.filterIndex = 1;   // all map files: the format follows the extension
        return answer;
    };
    {
        std::unique_ptr<CMainFrame> frame;
        CSurveyView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        CLayers* layers = MapContext().layers;
        ASSERT_NE(layers, nullptr);
        QAction* import = MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);

        answer = {shp};
        import->trigger();
        ASSERT_EQ(layers->GetCount(), 1);
        CLayer* layer = layers->GetAt(0);
        EXPECT_EQ(layer->kind, LAYER_VECTOR);
        EXPECT_EQ(layer->format, MAP_SHAPEFILE);
        EXPECT_EQ(layer->shapes->GetCount(), 2u);

        // Where cs2cs puts the crossing and a point between the upper arms, on the fitted chart.
        int exitCode = -1;
        const QByteArray out = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                                  {QStringLiteral("-d"), QStringLiteral("4"), QStringLiteral("EPSG:4326"),
                                                   QStringLiteral("EPSG:32631")},
                                                  "52.1 4.5\n52.104 4.5\n", &exitCode);
        ASSERT_EQ(exitCode, 0);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2);
        const QList<QByteArray> cross = lines[0].simplified().split(' ');
        const QList<QByteArray> between = lines[1].simplified().split(' ');
        CChartView* chart = MapContext().chartView;
        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > 1; }, 5000));
        bvtest::PumpFor(100);
        const QImage screen = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
        screen.save(QStringLiteral(BV_SCREENS_DIR) + QStringLiteral("/ImportMapShapefile.png"));
        const double cx = chart->WorldToScreenX(cross[0].toDouble(), cross[1].toDouble());
        const double cy = chart->WorldToScreenY(cross[0].toDouble(), cross[1].toDouble());
        EXPECT_NEAR(cx, view->width() / 2.0, 2.0) << "the chart is fitted to the new layer";
        EXPECT_NEAR(cy, view->height() / 2.0, 2.0);
        bool dark = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                dark = dark || IsDark(screen.pixel(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy));
        EXPECT_TRUE(dark) << "the crossing of the two lines";
        const int bx = static_cast<int>(chart->WorldToScreenX(between[0].toDouble(), between[1].toDouble()));
        const int by = static_cast<int>(chart->WorldToScreenY(between[0].toDouble(), between[1].toDouble()));
        EXPECT_LT(by, cy - 20);
        EXPECT_FALSE(IsDark(screen.pixel(bx, by))) << "between the arms";

        // A file that does not open: the list stays as it was and the user is told.
        const QString broken = folder + QStringLiteral("/broken.shp");
        {
            QFile f(broken);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a shapefile");
        }
        answer = {broken};
        import->trigger();
        EXPECT_EQ(layers->GetCount(), 1);
        EXPECT_TRUE(ErrorBoxSaysAndCloses(QStringLiteral("Failed to import map, file=[%1]. Its contents could not be read")
                                              .arg(broken)));
        // An empty file: the box says so.
        const QString empty = folder + QStringLiteral("/empty.shp");
        {
            QFile f(empty);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        answer = {empty};
        import->trigger();
        EXPECT_EQ(layers->GetCount(), 1);
        EXPECT_TRUE(ErrorBoxSaysAndCloses(
            QStringLiteral("Failed to import map, file=[%1]. The file is empty (0 bytes): it holds no map.").arg(empty)));

        // A background job's request: added through the main window, which deletes the request.
        const QString quay = WriteShapefile(folder, QStringLiteral("quay"),
                                            QStringLiteral("LINESTRING(600000 5770000,600100 5770050)"), QStringLiteral("EPSG:32631"));
        ASSERT_FALSE(quay.isEmpty());
        auto* request = new SAddLayerRequest;
        request->format = MAP_SHAPEFILE;
        request->kind = LAYER_VECTOR;
        request->path = quay;
        frame->OnUser(1064, reinterpret_cast<LPARAM>(request));
        ASSERT_EQ(layers->GetCount(), 2);
        EXPECT_EQ(layers->GetAt(1)->path, quay);
        auto* bad = new SAddLayerRequest;
        bad->format = MAP_SHAPEFILE;
        bad->kind = LAYER_VECTOR;
        bad->path = broken;
        frame->OnUser(1064, reinterpret_cast<LPARAM>(bad));
        frame->OnUser(1064, 0);
        EXPECT_EQ(layers->GetCount(), 2);
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// A chart cell imported as a map is drawn with the chart presentation library: depth areas in the
// depth colours; the depth contours of the preferences apply at the next redraw.
TEST(ImportMapInMainWindow, ChartCellDrawnInChartColoursByThePreferences)
{
    const QString cell = bvtest::SharedTestData(QStringLiteral("enc/AA500001/AA500001.000"));
    BV_REQUIRE_PEER_FILE(cell);
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("chart"), QStringLiteral("Chart.bvp"), &project));
    const QString copy = project + QStringLiteral("/Maps/AA500001.000");
    ASSERT_TRUE(QFile::copy(cell, copy));
    FileChooserOverride() = [&copy](SFileRequest& request) {
        request.filterIndex = 1;
        return QStringList{copy};
    };
    CS52ColorTables colours;
    ASSERT_EQ(colours.Load(bvtest::StageDir() + QStringLiteral("/data/PresLib/S52ColorTables.xml")), 0);
    // Share of the view's pixels in each of the depth colours DEPVS, DEPMS, DEPDW.
    auto shares = [&](const QImage& screen) {
        std::array<int, 3> counts{};
        const char* tokens[] = {"DEPVS", "DEPMS", "DEPDW"};
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2)
                for (int t = 0; t < 3; ++t) {
                    const COLORREF c = colours.GetColor(tokens[t]);
                    const QRgb p = screen.pixel(x, y);
                    if (std::abs(qRed(p) - int(c & 0xFF)) + std::abs(qGreen(p) - int((c >> 8) & 0xFF)) +
                            std::abs(qBlue(p) - int((c >> 16) & 0xFF)) < 8)
                        ++counts[t];
                }
        const int total = (screen.width() / 2) * (screen.height() / 2);
        return std::array<double, 3>{double(counts[0]) / total, double(counts[1]) / total, double(counts[2]) / total};
    };
    {
        std::unique_ptr<CMainFrame> frame;
        CSurveyView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        QAction* import = MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        import->trigger();
        CLayers* layers = MapContext().layers;
        ASSERT_EQ(layers->GetCount(), 1);
        EXPECT_EQ(layers->GetAt(0)->format, MAP_S57);

        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > 1; }, 5000));
        bvtest::PumpFor(100);
        const QImage before = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bvtest::SaveScreen(before, QStringLiteral("ImportMapChartCell"));
        const auto first = shares(before);
        EXPECT_GT(first[0] + first[1] + first[2], 0.08) << "depth areas in their colours";
        EXPECT_GT(first[1], 0.02) << "medium shallow water beyond the 2 m contour";

        // Every depth beyond 0 m is very shallow water when all contours lie at 100 m: entered on
        // the ECDIS page of the preferences, whose OK redraws the map.
        const int passes = view->fullPasses;
        bvtest::RunDialog([&]() { frame->OnPreferences(CPropertySheetPreferences::Ecdis); return 0; },
                          [&](QDialog* sheet) {
                              auto* page = sheet->findChild<QWidget*>(QStringLiteral("CPropertyPageEcdis"));
                              ASSERT_NE(page, nullptr);
                              for (const char* id : {"1077", "1078", "1345"}) {
                                  auto* field = page->findChild<QLineEdit*>(QLatin1String(id));
                                  ASSERT_NE(field, nullptr) << id;
                                  field->selectAll();
                                  QTest::keyClicks(field, QStringLiteral("100"));
                              }
                              auto* buttons = sheet->findChild<QDialogButtonBox*>();
                              ASSERT_NE(buttons, nullptr);
                              QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                          });
        CEcdisSettings ecdis;
        app.config->GetEcdis(ecdis);
        EXPECT_EQ(ecdis.depthSafety, 100.0);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > passes; }, 5000));
        bvtest::PumpFor(100);
        const QImage after = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bvtest::SaveScreen(after, QStringLiteral("ImportMapChartCellContours100"));
        const auto second = shares(after);
        EXPECT_LT(second[1] + second[2], 0.001);
        EXPECT_GT(second[0], first[0] + first[1] * 0.9);
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// Import Bathovista Matrix File: the chosen ".mtx" becomes a matrix layer of the project; a file
// that is no matrix leaves the list as it was and the user is told.
TEST(ImportMapInMainWindow, MatrixFileBecomesAMatrixLayer)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("import_matrix"), QStringLiteral("Import.bvp"), &project));
    const QString path = project + QStringLiteral("/Matrices/depths.mtx");
    {
        CLayer source;
        auto* grid = new CGrid;
        source.grid = grid;
        source.kind = LAYER_MATRIX;
        ASSERT_TRUE(grid->Create(4, 3, 1));
        source.sizeX = 4;
        source.sizeY = 3;
        source.minX = 600000.0;
        source.minY = 5770000.0;
        source.maxX = source.minX + 4 * 5.0;
        source.maxY = source.minY + 3 * 5.0;
        grid->SetExtent(source.minX, source.minY, source.maxX, source.maxY);
        grid->SetCellSize(5.0);
        grid->SetOwner(&source);
        grid->SetLayerType(1, 0);
        for (uint32_t i = 0; i < grid->GetCellCount(); ++i)
            grid->SetValueAt(i, 10.0 + i, 0);
        ASSERT_EQ(CFileMatrix().Write(path, &source), 0);
    }
    const QString broken = project + QStringLiteral("/Matrices/broken.mtx");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a matrix");
    }
    QStringList answer;
    FileChooserOverride() = [&answer](SFileRequest&) { return answer; };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        CLayers* layers = MapContext().layers;
        ASSERT_NE(layers, nullptr);

        answer = {path};
        CAppCommands::Run(&app, ID_IMPORT_MATRIX_FILE, frame.get());
        ASSERT_EQ(layers->GetCount(), 1);
        CLayer* layer = layers->GetAt(0);
        EXPECT_EQ(layer->kind, LAYER_MATRIX);
        EXPECT_EQ(layer->format, MAP_MATRIX);
        EXPECT_FALSE(layer->failed);
        ASSERT_NE(layer->grid, nullptr);
        EXPECT_EQ(layer->grid->GetTotalCells(), 12);

        answer = {broken};
        CAppCommands::Run(&app, ID_IMPORT_MATRIX_FILE, frame.get());
        EXPECT_EQ(layers->GetCount(), 1);
        EXPECT_TRUE(ErrorBoxSaysAndCloses(QStringLiteral("Failed to import matrix, file=[%1]").arg(broken)));
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}
