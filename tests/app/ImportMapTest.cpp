// Map files brought into the program as a user brings them: Map > Import Map with a shapefile in
// WGS84 drawn on the UTM chart, a file that does not open, and the layer requests of background jobs.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include <QApplication>
#include <QAbstractButton>
#include <QTimer>
#include <QPointer>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/Shapes.h"
#include "enc/PresLib.h"
#include "enc/S52ColorTables.h"
#include "foundation/ui/ListCtrlEx.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/readers/FileS57.h"
#include "map/ui/DialogQuery.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "project/MapLayerList.h"
#include "shell/ShellTestHelpers.h"
#include "shell/dialogs/DialogError.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"
#include "shell/mainframe/ViewLogTab.h"
#include "shell/preferences/PropertySheetPreferences.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "support/WorkingFolder.h"

namespace {

// Writes the WKT rows as a shapefile with ogr2ogr, in the EPSG system given (its ".prj" beside).
QString WriteShapefile(const QString& folder, const QString& name, const QStringList& wkts, const QString& srs)
{
    const QString csv = folder + QStringLiteral("/") + name + QStringLiteral(".csv");
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("id,wkt\n");
    for (int i = 0; i < wkts.size(); ++i)
        f.write(QByteArray::number(i + 1) + ",\"" + wkts[i].toUtf8() + "\"\n");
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

QString WriteShapefile(const QString& folder, const QString& name, const QString& wkt, const QString& srs)
{
    return WriteShapefile(folder, name, QStringList{wkt}, srs);
}

// The text of the one error box on screen (grabbed as build/screens/<screen>.png when named),
// which is closed; empty when none shows within the limit.
QString TakeErrorBox(const QString& screen = QString())
{
    CDialogError* error = nullptr;
    bvtest::PumpUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible())
                error = d;
        return error != nullptr;
    }, 5000);
    if (!error)
        return QString();
    if (!screen.isEmpty()) {
        shelltest::DeliverQueued();
        bvtest::SaveScreen(error, screen);
    }
    const QString text = error->findChild<QLabel*>(QStringLiteral("1383"))->text();
    error->close();
    return text;
}

// Waits for the error box, tells whether its text holds the words, and closes it.
bool ErrorBoxSaysAndCloses(const QString& words)
{
    return TakeErrorBox().contains(words);
}

bool IsDark(QRgb c)
{
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}

// Writes the bytes as the file's whole content.
bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The visible error boxes.
int ErrorBoxCount()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CDialogError*>(w) && w->isVisible())
            ++count;
    return count;
}

// Code -> acronym of one of the S-57 catalogues GDAL ships (code, name, acronym, ...).
std::map<int, QString> GdalAcronyms(const char* file)
{
    std::map<int, QString> out;
    QFile f(QStringLiteral("/usr/share/gdal/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression row(QStringLiteral("^([0-9]+),(\"[^\"]*\"|[^,]*),([A-Za-z0-9_$]+),"));
    while (!f.atEnd()) {
        const auto m = row.match(QString::fromUtf8(f.readLine()));
        if (m.hasMatch())
            out[m.captured(1).toInt()] = m.captured(3);
    }
    return out;
}

// Shapes of a chart cell as read in place, with or without its updates.
std::size_t CellShapeCount(const QString& cell, bool updates)
{
    CLayer layer;
    CFileS57 reader;
    return reader.Load(cell, &layer, updates) == 0 ? layer.shapes->GetCount() : 0;
}

// Ticks or clears "Apply chart updates when available" on the ECDIS page of the preferences.
void SetApplyUpdates(CMainFrame* frame, bool on)
{
    bvtest::RunDialog([&]() { frame->OnPreferences(CPropertySheetPreferences::Ecdis); return 0; },
                      [&](QDialog* sheet) {
                          auto* page = sheet->findChild<QWidget*>(QStringLiteral("CPropertyPageEcdis"));
                          ASSERT_NE(page, nullptr);
                          auto* box = page->findChild<QCheckBox*>(QStringLiteral("1372"));
                          ASSERT_NE(box, nullptr);
                          ASSERT_EQ(box->text(), QStringLiteral("Apply chart updates when available"));
                          if (box->isChecked() != on)
                              QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
                          auto* buttons = sheet->findChild<QDialogButtonBox*>();
                          ASSERT_NE(buttons, nullptr);
                          QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                      });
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
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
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
        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > 1; }, 10000));
        ASSERT_TRUE(shelltest::DeliverQueued());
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
        ASSERT_TRUE(WriteFileBytes(broken, "not a shapefile"));
        answer = {broken};
        import->trigger();
        EXPECT_EQ(layers->GetCount(), 1);
        // GDAL's own reason: no driver recognises the file.
        const QString unrecognised =
            QStringLiteral("Failed to import map, file=[%1]. It cannot be read as a map: `%1' not recognized as a supported file format.")
                .arg(broken);
        EXPECT_EQ(TakeErrorBox(QStringLiteral("MapOpenUnrecognisedFile")), unrecognised);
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
        // Told as the same file added by hand is, naming the file and GDAL's reason.
        EXPECT_EQ(TakeErrorBox(), unrecognised);
        frame->OnUser(1064, 0);
        EXPECT_EQ(layers->GetCount(), 2);

        // A polygon layer around the Simulator's start: its outline shows on the white chart (the
        // inside is not filled, so the inside is the chart's background).
        const QString area = WriteShapefile(folder, QStringLiteral("anchorage"),
                                            QStringLiteral("POLYGON((4.10 51.92,4.12 51.92,4.12 51.93,4.10 51.93,4.10 51.92))"),
                                            QStringLiteral("EPSG:4326"));
        ASSERT_FALSE(area.isEmpty());
        const int passes = view->fullPasses;
        answer = {area};
        import->trigger();
        ASSERT_EQ(layers->GetCount(), 3);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > passes; }, 10000));
        ASSERT_TRUE(shelltest::DeliverQueued());
        const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        drawn.save(QStringLiteral(BV_SCREENS_DIR) + QStringLiteral("/ImportMapPolygon.png"));
        exitCode = -1;
        const QByteArray corners = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                                      {QStringLiteral("-d"), QStringLiteral("4"), QStringLiteral("EPSG:4326"),
                                                       QStringLiteral("EPSG:32631")},
                                                      "51.92 4.10\n51.93 4.10\n51.93 4.12\n51.925 4.11\n", &exitCode);
        ASSERT_EQ(exitCode, 0);
        std::vector<QPointF> onScreen;
        for (const QByteArray& row : corners.trimmed().split('\n')) {
            const QList<QByteArray> xy = row.simplified().split(' ');
            ASSERT_GE(xy.size(), 2);
            onScreen.emplace_back(chart->WorldToScreenX(xy[0].toDouble(), xy[1].toDouble()),
                                chart->WorldToScreenY(xy[0].toDouble(), xy[1].toDouble()));
        }
        ASSERT_EQ(onScreen.size(), 4u);
        const QRgb background = drawn.pixel(onScreen[3].toPoint());
        EXPECT_EQ(background, drawn.pixel(5, drawn.height() / 2)) << "the inside is the chart's own background";
        // On the drawn outline: the south-west corner, and the middle of the west and north edges
        // (half-way between corners on screen, where the straight edge is drawn).
        const QPointF probes[] = {onScreen[0], (onScreen[0] + onScreen[1]) / 2, (onScreen[1] + onScreen[2]) / 2};
        for (const QPointF& p : probes) {
            bool outlined = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    outlined = outlined || drawn.pixel(int(p.x()) + dx, int(p.y()) + dy) != background;
            EXPECT_TRUE(outlined) << "outline near " << p.x() << "," << p.y();
        }

        // A map in the project's grid, then Map Management: each map's coordinate system, and the
        // extents whole in their columns.
        const QString pier = WriteShapefile(folder, QStringLiteral("pier"),
                                            QStringLiteral("LINESTRING(600000 5770000,600100 5770050)"), QStringLiteral("EPSG:32631"));
        ASSERT_FALSE(pier.isEmpty());
        answer = {pier};
        import->trigger();
        ASSERT_EQ(layers->GetCount(), 4);
        QAction* management = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Map Management..."));
        ASSERT_NE(management, nullptr);
        bvtest::RunDialog([&] { management->trigger(); return 0; },
                          [&](QDialog* dialog) {
                              auto* list = dialog->findChild<CListCtrlEx*>(QStringLiteral("1591"));
                              ASSERT_NE(list, nullptr);
                              std::map<QString, QString> systems;
                              for (int row = 0; row < list->GetItemCount(); ++row) {
                                  systems[list->GetItemText(row, 0)] = list->GetItemText(row, 5);
                                  for (int column = 1; column <= 5; ++column) {
                                      const QString text = list->GetItemText(row, column);
                                      EXPECT_GE(list->columnWidth(column), list->fontMetrics().horizontalAdvance(text))
                                          << text.toStdString() << " in column " << column;
                                  }
                              }
                              EXPECT_EQ(systems[QStringLiteral("harbour.shp")], QStringLiteral("WGS 84 (the file's own)"));
                              EXPECT_EQ(systems[QStringLiteral("anchorage.shp")], QStringLiteral("WGS 84 (the file's own)"));
                              EXPECT_EQ(systems[QStringLiteral("pier.shp")], QStringLiteral("WGS 84 / UTM zone 31N (the file's own)"));
                              bvtest::SaveScreen(dialog, QStringLiteral("ImportMapManagement"));
                          });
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
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        import->trigger();
        CLayers* layers = MapContext().layers;
        ASSERT_EQ(layers->GetCount(), 1);
        EXPECT_EQ(layers->GetAt(0)->format, MAP_S57);

        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > 1; }, 10000));
        ASSERT_TRUE(shelltest::DeliverQueued());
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
        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > passes; }, 10000));
        ASSERT_TRUE(shelltest::DeliverQueued());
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

namespace {
int GeneralLogLinesWith(CMainFrame* frame, const QString& text);
} // namespace

// A chart cell drawn while the presentation library's attribute catalogue in the data folder is
// not well-formed: one error box names the file, the line, the column and the reason and says how
// charts are drawn; the general log has the same and the cell is still added, drawn plain.
TEST(ImportMapInMainWindow, ChartCellWithUnreadableCatalogueToldOnceAndDrawnPlain)
{
    const QString cell = bvtest::SharedTestData(QStringLiteral("enc/AA500001/AA500001.000"));
    BV_REQUIRE_PEER_FILE(cell);
    // The reader stops at the ">" of the end tag that does not match (line 5, column 14).
    const QString catalogue = PresLibFile(QStringLiteral("S57Attributes.xml"));
    ASSERT_FALSE(catalogue.isEmpty());
    QFile::remove(catalogue);
    ASSERT_TRUE(WriteFileBytes(catalogue, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Attributes>\n <Attribute>\n"
                                          "  <Id>1</Id>\n </Attributes>\n"));
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("chartplain"), QStringLiteral("Chart.bvp"), &project));
    const QString copy = project + QStringLiteral("/Maps/AA500001.000");
    ASSERT_TRUE(QFile::copy(cell, copy));
    FileChooserOverride() = [&copy](SFileRequest& request) {
        request.filterIndex = 1;
        return QStringList{copy};
    };
    {
        std::unique_ptr<CMainFrame> frame;
        CSurveyView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        import->trigger();
        CLayers* layers = MapContext().layers;
        ASSERT_EQ(layers->GetCount(), 1);
        EXPECT_EQ(layers->GetAt(0)->format, MAP_S57);
        EXPECT_FALSE(layers->GetAt(0)->failed);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > 1; }, 10000));
        const QString where = QStringLiteral("[%1] line 5, column 14: Opening and ending tag mismatch.").arg(catalogue);
        const QString told = QStringLiteral("The chart presentation library could not be read: %1 Chart cells are drawn without "
                                            "its symbols and colours, as plain lines, points and areas.")
                                 .arg(where);
        EXPECT_EQ(TakeErrorBox(QStringLiteral("ChartCatalogueUnreadable")), told);
        // Drawn again: not told again.
        view->update();
        ASSERT_TRUE(shelltest::DeliverQueued());
        EXPECT_EQ(ErrorBoxCount(), 0);
        EXPECT_EQ(GeneralLogLinesWith(frame.get(), QStringLiteral("[S-52] ") + told), 1);
        EXPECT_EQ(GeneralLogLinesWith(frame.get(), QStringLiteral("[S-52] The presentation library catalogue cannot be read: ") + where), 1);
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
    // The factory copy comes back at the next use.
    EXPECT_TRUE(QFile::remove(catalogue));
}

// A chart cell imported from its exchange set with "Yes" to the copy: its update files come along
// into the project's Maps folder, and the layer has the features of the cell read in place with its
// updates. Info on a feature names its object class and attributes by their acronyms. An update
// with records that cannot be applied is told in the activity pane; with "Apply chart updates when
// available" cleared a cell opens as issued; a file that is no cell shows one error box with its
// name and why.
TEST(ImportMapInMainWindow, ChartCellCopiedWithItsUpdatesAndQueriedByAcronyms)
{
    const QString root = bvtest::SharedTestData(QStringLiteral("enc"));
    const QString cell = root + QStringLiteral("/AA500015/AA500015.000");
    const QString skipping = root + QStringLiteral("/AA500007/AA500007.000");
    const QString third = root + QStringLiteral("/AA500003/AA500003.000");
    BV_REQUIRE_PEER_FILE(cell);
    BV_REQUIRE_PEER_FILE(QStringLiteral("/usr/share/gdal/s57objectclasses.csv"));
    const std::size_t updated = CellShapeCount(cell, true);
    ASSERT_NE(updated, CellShapeCount(cell, false)) << "the update changes the cell's features";
    ASSERT_NE(CellShapeCount(third, true), CellShapeCount(third, false));
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("chart_copy"), QStringLiteral("Chart.bvp"), &project));
    QStringList answer;
    FileChooserOverride() = [&answer](SFileRequest& request) {
        request.filterIndex = 1;
        return answer;
    };
    {
        std::unique_ptr<CMainFrame> frame;
        CSurveyView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        CLayers* layers = MapContext().layers;
        // Imports the files, answering the copy question with its first button (Yes, recommended).
        auto importByCopy = [&](const QStringList& files) {
            answer = files;
            bvtest::RunDialog([&]() { import->trigger(); return 0; },
                              [&](QDialog* dialog) {
                                  auto* box = qobject_cast<QMessageBox*>(dialog);
                                  ASSERT_NE(box, nullptr);
                                  EXPECT_TRUE(box->text().contains(QStringLiteral("(recommended)")));
                                  QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                              });
        };
        importByCopy({cell});
        const QString maps = project + QStringLiteral("/Maps/");
        EXPECT_TRUE(QFileInfo::exists(maps + QStringLiteral("AA500015.000")));
        EXPECT_TRUE(QFileInfo::exists(maps + QStringLiteral("AA500015.001"))) << "the update goes along";
        ASSERT_EQ(layers->GetCount(), 1);
        CLayer* layer = layers->GetAt(0);
        EXPECT_EQ(layer->path, maps + QStringLiteral("AA500015.000"));
        EXPECT_EQ(layer->shapes->GetCount(), updated);

        // Info at the middle of the fitted chart: the feature found shows the acronyms of GDAL's
        // catalogues for its object class and attribute codes, and no bare code.
        ASSERT_TRUE(bvtest::PumpUntil([&] { return view->fullPasses > 1; }, 5000));
        QAction* info = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Info"));
        ASSERT_NE(info, nullptr);
        info->trigger();
        const QPoint middle(view->width() / 2, view->height() / 2);
        QTest::mouseClick(view, Qt::LeftButton, {}, middle);
        CDialogQuery* query = view->QueryWindow();
        ASSERT_NE(query, nullptr);
        ASSERT_NE(query->GetShape(), nullptr);
        CShape* found = nullptr;
        for (std::size_t i = 0; i < layer->shapes->GetCount(); ++i)
            if (layer->shapes->GetAt(static_cast<unsigned>(i))->IsSelected())
                found = layer->shapes->GetAt(static_cast<unsigned>(i));
        ASSERT_NE(found, nullptr);
        bvtest::SaveScreen(query, QStringLiteral("ImportMapChartCellInfo"));
        std::map<QString, QString> rows;
        if (QTreeWidgetItem* group = query->grid->topLevelItem(0))
            for (int i = 0; i < group->childCount(); ++i)
                rows[group->child(i)->text(0)] = group->child(i)->text(1);
        const std::map<int, QString> classes = GdalAcronyms("s57objectclasses.csv");
        const std::map<int, QString> attributes = GdalAcronyms("s57attributes.csv");
        CShapeAttributes* raw = found->GetAttributes();
        const int objl = raw->Find(QStringLiteral("OBJL"))->value.toInt();
        ASSERT_TRUE(classes.count(objl));
        EXPECT_EQ(rows[QStringLiteral("OBJL")], classes.at(objl));
        EXPECT_EQ(rows[QStringLiteral("RCID")], raw->Find(QStringLiteral("RCID"))->value);
        int named = 0;
        for (CShapeAttribute* pair = raw->GetFirst(); pair; pair = raw->GetNext()) {
            bool numeric = false;
            const int code = pair->name.toInt(&numeric);
            if (!numeric || pair->value.isEmpty())
                continue;
            ASSERT_TRUE(attributes.count(code)) << code;
            EXPECT_EQ(rows[attributes.at(code)], pair->value) << attributes.at(code).toStdString();
            ++named;
        }
        EXPECT_GT(named, 0);
        for (const auto& [name, value] : rows) {
            bool numeric = false;
            name.toInt(&numeric);
            EXPECT_FALSE(numeric) << "a bare attribute code " << name.toStdString();
        }
        QTest::mouseClick(view, Qt::RightButton, {}, middle);

        // An update with records that cannot be applied: the rest applies, and one line in the
        // activity pane names the cell, the update and the count.
        CViewLogTab* general = nullptr;
        for (CViewLogTab* tab : frame->findChildren<CViewLogTab*>())
            if (tab->Category() == QStringLiteral("General"))
                general = tab;
        ASSERT_NE(general, nullptr);
        const QString line = QStringLiteral("[S-57] Cell AA500007.000: update AA500007.001 applied without 4 record(s) that could not "
                                            "be applied (first record RCNM=130 RCID=26: ");
        auto shown = [&] {
            general->Reload(true);
            int count = 0;
            for (int i = 0; i < general->count(); ++i)
                count += general->item(i)->text().contains(line) ? 1 : 0;
            return count;
        };
        const int before = shown();
        importByCopy({skipping});
        ASSERT_EQ(layers->GetCount(), 2);
        EXPECT_TRUE(QFileInfo::exists(maps + QStringLiteral("AA500007.001")));
        EXPECT_TRUE(bvtest::PumpUntil([&] { return shown() == before + 1; }, 5000));
        // The status bar keeps that line readable past the end of the import (its "Ready").
        ASSERT_TRUE(shelltest::DeliverQueued());
        EXPECT_TRUE(frame->StatusBar()->GetPaneText(0).contains(line.mid(QStringLiteral("[S-57] ").size())))
            << frame->StatusBar()->GetPaneText(0).toStdString();
        EXPECT_EQ(layers->GetAt(1)->shapes->GetCount(), CellShapeCount(skipping, true));

        // "Apply chart updates when available" cleared: the next cell opens as issued.
        SetApplyUpdates(frame.get(), false);
        CEcdisSettings ecdis;
        app.config->GetEcdis(ecdis);
        EXPECT_EQ(ecdis.processUpdates, 0);
        importByCopy({third});
        ASSERT_EQ(layers->GetCount(), 3);
        EXPECT_EQ(layers->GetAt(2)->shapes->GetCount(), CellShapeCount(third, false));
        SetApplyUpdates(frame.get(), true);

        // A file that is no cell: one error box, naming the file and why.
        const QString broken = maps + QStringLiteral("BROKEN.000");
        ASSERT_TRUE(WriteFileBytes(broken, "not a chart cell"));
        answer = {broken};
        import->trigger();
        EXPECT_EQ(layers->GetCount(), 3);
        ASSERT_TRUE(bvtest::PumpUntil([] { return ErrorBoxCount() > 0; }, 10000));
        ASSERT_TRUE(shelltest::DeliverQueued());   // a second box the command queued would be up now
        EXPECT_EQ(ErrorBoxCount(), 1);
        EXPECT_TRUE(ErrorBoxSaysAndCloses(
            QStringLiteral("Failed to import map, file=[%1]. Failed to load IHO S-57 or S-63 cell! It cannot be read: ").arg(broken)));
        EXPECT_EQ(ErrorBoxCount(), 0);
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
    ASSERT_TRUE(WriteFileBytes(broken, "not a matrix"));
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

namespace {

// How many lines of the main window's log pane of the category hold the text.
int LogLinesWith(CMainFrame* frame, const QString& category, const QString& text)
{
    for (CViewLogTab* tab : frame->findChildren<CViewLogTab*>()) {
        if (tab->Category() != category)
            continue;
        tab->Reload(true);
        int count = 0;
        for (int i = 0; i < tab->count(); ++i)
            count += tab->item(i)->text().contains(text) ? 1 : 0;
        return count;
    }
    return -1;
}

// How many lines of the main window's "General" log pane hold the text.
int GeneralLogLinesWith(CMainFrame* frame, const QString& text)
{
    return LogLinesWith(frame, QStringLiteral("General"), text);
}

// Puts the layer elements into the project file saved by the program.
// A 20 x 10 picture placed by gdal_translate in WGS84 from 3.0 to 3.2 E and 54.0 to 54.1 N.
bool WriteDegreeRaster(const QString& tif)
{
    const QString png = bvtest::NewTempFolder(QStringLiteral("raster_source")) + QStringLiteral("/source.png");
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(40, 120, 200));
    if (!picture.save(png))
        return false;
    int code = -1;
    bvtest::RunProgram(QStringLiteral("gdal_translate"),
                       {QStringLiteral("-of"), QStringLiteral("GTiff"), QStringLiteral("-a_srs"), QStringLiteral("EPSG:4326"),
                        QStringLiteral("-a_ullr"), QStringLiteral("3.0"), QStringLiteral("54.1"), QStringLiteral("3.2"),
                        QStringLiteral("54.0"), png, tif},
                       {}, &code);
    return code == 0;
}

bool AddLayerEntries(const QString& projectFile, const QByteArray& layers)
{
    QFile f(projectFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = f.readAll();
    f.close();
    const qsizetype end = text.indexOf(" </layers>");
    if (end < 0)
        return false;
    text.insert(end, layers);
    return WriteFileBytes(projectFile, text);
}

} // namespace

// A project whose layer entries name their files by name alone or relative to the project opens
// them from the project's folders. The maps that do not open (a file gone, a chart cell that is no
// cell) are told in one box, each with its file and why; the chart reader shows no box of its own.
TEST(MapLayersOpening, ProjectEntriesByNameOpenAndFailuresAreToldOnce)
{
    BV_REQUIRE_PEER("ogr2ogr");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("entries"), QStringLiteral("Entries.bvp"), &project));
    ASSERT_FALSE(WriteShapefile(project + QStringLiteral("/Maps"), QStringLiteral("block_lines"),
                                QStringLiteral("LINESTRING(4.49 52.094,4.51 52.106)"), QStringLiteral("EPSG:4326")).isEmpty());
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/sub")));
    ASSERT_FALSE(WriteShapefile(project + QStringLiteral("/sub"), QStringLiteral("pier"),
                                QStringLiteral("LINESTRING(600000 5770000,600100 5770050)"), QStringLiteral("EPSG:32631")).isEmpty());
    ASSERT_TRUE(WriteFileBytes(project + QStringLiteral("/Maps/BROKEN.000"), "not a chart cell"));
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        ASSERT_TRUE(app.GetDocument()->DoFileSave());
        const QString file = project + QStringLiteral("/Entries.bvp");
        ASSERT_TRUE(AddLayerEntries(file, "  <layer><file>block_lines.shp</file><type>1</type><format>1</format></layer>\n"
                                          "  <layer><file>sub/pier.shp</file><type>1</type><format>1</format></layer>\n"
                                          "  <layer><file>gone.shp</file><type>1</type><format>1</format></layer>\n"
                                          "  <layer><file>BROKEN.000</file><type>1</type><format>14</format></layer>\n"));
        ASSERT_TRUE(app.GetDocument()->OnOpenDocument(file));
        CLayers* layers = MapContext().layers;
        ASSERT_EQ(layers->GetCount(), 4);
        const struct {
            QString path;
            bool failed;
        } expected[] = {
            {project + QStringLiteral("/Maps/block_lines.shp"), false},
            {project + QStringLiteral("/sub/pier.shp"), false},
            {QStringLiteral("gone.shp"), true},
            {QStringLiteral("BROKEN.000"), true},
        };
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(qPrintable(expected[i].path));
            EXPECT_EQ(layers->GetAt(i)->path, expected[i].path);
            EXPECT_EQ(layers->GetAt(i)->failed, expected[i].failed);
            EXPECT_EQ(layers->GetAt(i)->shapes->GetCount(), expected[i].failed ? 0u : 1u);
        }
        ASSERT_TRUE(bvtest::PumpUntil([] { return ErrorBoxCount() > 0; }, 10000));
        ASSERT_TRUE(shelltest::DeliverQueued());
        EXPECT_EQ(ErrorBoxCount(), 1);
        const QString box = TakeErrorBox();
        EXPECT_TRUE(box.contains(QStringLiteral("Failed to open map, file=[%1/gone.shp]. The file does not exist.").arg(project)))
            << "names where it was looked for: " << qPrintable(box);
        EXPECT_TRUE(box.contains(QStringLiteral("Failed to open map, file=[%1/Maps/BROKEN.000]. Failed to load IHO S-57 or S-63 cell! "
                                                "It cannot be read: ").arg(project)))
            << qPrintable(box);
        EXPECT_FALSE(box.contains(QStringLiteral("block_lines"))) << qPrintable(box);
        EXPECT_EQ(ErrorBoxCount(), 0);
    }
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// A raster map in another grid than the project's is named by its grid's name when the user adds
// it through Map > Import Map, in a box without the log's tag; opening the project again notes it
// in the log and shows no box.
TEST(MapLayersOpening, RasterInAnotherGridWarnedWhenAddedLoggedWhenReopened)
{
    BV_REQUIRE_PEER("gdal_translate");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("raster_grid"), QStringLiteral("Grid.bvp"), &project));
    const QString tif = project + QStringLiteral("/Maps/degrees.tif");
    ASSERT_TRUE(WriteDegreeRaster(tif));
    FileChooserOverride() = [&tif](SFileRequest& request) {
        request.filterIndex = 1;
        return QStringList{tif};
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        import->trigger();
        CLayers* layers = MapContext().layers;
        ASSERT_EQ(layers->GetCount(), 1);
        const QString box = TakeErrorBox(QStringLiteral("RasterInAnotherGridWarning"));
        EXPECT_TRUE(box.startsWith(QStringLiteral("The raster map [%1] is in the coordinate system WGS 84 (EPSG:4326), the "
                                                  "project in WGS 84 / UTM zone 31N (EPSG:32631).").arg(tif)))
            << qPrintable(box);
        EXPECT_FALSE(box.contains(QStringLiteral("[Map]"))) << qPrintable(box);

        const QString line = QStringLiteral("[Map] The raster map [%1] is in the coordinate system WGS 84 (EPSG:4326)").arg(tif);
        ASSERT_TRUE(app.GetDocument()->DoFileSave());
        const int logged = GeneralLogLinesWith(frame.get(), line);
        EXPECT_EQ(logged, 1) << "the box is in the log with its tag";
        ASSERT_TRUE(app.GetDocument()->OnOpenDocument(project + QStringLiteral("/Grid.bvp")));
        ASSERT_EQ(layers->GetCount(), 1);
        EXPECT_FALSE(layers->GetAt(0)->failed);
        EXPECT_TRUE(bvtest::PumpUntil([&] { return GeneralLogLinesWith(frame.get(), line) == logged + 1; }, 5000));
        ASSERT_TRUE(shelltest::DeliverQueued());
        EXPECT_EQ(ErrorBoxCount(), 0);
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

namespace {

// What GDAL's own gdalinfo says when it reads every pixel of the picture: its "IReadBlock failed"
// line, which names the file, the band, the block and the reader's own reason.
QString GdalinfoReadReason(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("gdalinfo"), {QStringLiteral("-checksum"), path});
    if (!p.waitForFinished(60000))
        return QString();
    static const QRegularExpression error(QStringLiteral("^ERROR \\d+: (.+IReadBlock failed.+)$"), QRegularExpression::MultilineOption);
    return error.match(QString::fromUtf8(p.readAll())).captured(1).trimmed();
}

} // namespace

// A picture whose data is cut short, added through Map > Import Map: the box and the log lines
// tell the reader's reason (the one gdalinfo gives for the first block it cannot read), never a
// bitmap that could not be made. A TIFF cut inside its strips and a PNG cut inside its image data.
TEST(MapLayersOpening, CutShortPictureToldWithTheReadersReason)
{
    BV_REQUIRE_PEER("gdal_create");
    BV_REQUIRE_PEER("gdal_translate");
    BV_REQUIRE_PEER("gdalinfo");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("cutpicture"), QStringLiteral("Cut.bvp"), &project));
    const QString folder = project + QStringLiteral("/Maps");
    // 256 x 256 pixels of three bands: the TIFF in uncompressed strips of 7 680 bytes.
    const QString whole = bvtest::NewTempFolder(QStringLiteral("cut_picture_source")) + QStringLiteral("/whole.tif");
    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("gdal_create"),
                       {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("GTiff"), QStringLiteral("-outsize"),
                        QStringLiteral("256"), QStringLiteral("256"), QStringLiteral("-bands"), QStringLiteral("3"),
                        QStringLiteral("-burn"), QStringLiteral("200"), whole},
                       QByteArray(), &exitCode);
    ASSERT_EQ(exitCode, 0);
    const struct {
        const char* name;
        int format;
        qint64 keep;   // bytes kept
        const char* screen;
    } cases[] = {
        {"strips_cut.tif", MAP_GEOTIFF, 100000, "MapOpenCutPicture"},
        {"rows_cut.png", MAP_PNG, 300, nullptr},
    };
    QString shown;
    FileChooserOverride() = [&shown](SFileRequest& request) {
        request.filterIndex = 1;
        return QStringList{shown};
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            shown = folder + QLatin1Char('/') + QLatin1String(c.name);
            exitCode = -1;
            bvtest::RunProgram(QStringLiteral("gdal_translate"),
                               {QStringLiteral("-q"), QStringLiteral("-of"),
                                c.format == MAP_PNG ? QStringLiteral("PNG") : QStringLiteral("GTiff"), whole, shown},
                               QByteArray(), &exitCode);
            ASSERT_EQ(exitCode, 0);
            ASSERT_GT(QFileInfo(shown).size(), c.keep);
            ASSERT_TRUE(QFile::resize(shown, c.keep));
            const QString reason = GdalinfoReadReason(shown);
            ASSERT_FALSE(reason.isEmpty()) << "gdalinfo reads the cut picture whole";
            import->trigger();
            EXPECT_EQ(MapContext().layers->GetCount(), 0);
            const QString box = TakeErrorBox(c.screen ? QString::fromLatin1(c.screen) : QString());
            EXPECT_EQ(box, QStringLiteral("Failed to import map, file=[%1]. It cannot be read as a picture: %2").arg(shown, reason));
            const QString line = QStringLiteral("[Map] The map file [%1] (format %2, %3) could not be opened. It cannot be read as a picture: %4")
                                     .arg(shown)
                                     .arg(c.format)
                                     .arg(CLayer::FormatName(c.format), reason);
            EXPECT_TRUE(bvtest::PumpUntil([&] { return GeneralLogLinesWith(frame.get(), line) == 1; }, 5000)) << qPrintable(line);
        }
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// The other readers tell why a file does not open, in the box and the log line, rather than
// sending the user to a log that does not say: a KML file cut short, a DXF drawing with a line
// where a group code belongs, a TIFF without georeferencing or world file, and a file named .tif
// that is no TIFF. Positions worked out by hand (a premature end is at column 1 of the line after
// the last line end).
TEST(MapLayersOpening, OtherReadersTellWhyAFileDoesNotOpen)
{
    BV_REQUIRE_PEER("gdal_create");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("readers"), QStringLiteral("Readers.bvp"), &project));
    const QString folder = project + QStringLiteral("/Maps");
    const QString plain = folder + QStringLiteral("/unplaced.tif");
    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("gdal_create"),
                       {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("GTiff"), QStringLiteral("-outsize"),
                        QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("-bands"), QStringLiteral("1"), plain},
                       QByteArray(), &exitCode);
    ASSERT_EQ(exitCode, 0);
    const struct {
        const char* name;
        int format;
        QByteArray bytes;   // empty: made above
        QString reason;
    } cases[] = {
        {"cut.kml", MAP_KML, "<?xml version=\"1.0\"?>\n<kml>\n<Placemark><Point><coordinates>4.5,52.1</coordinates></Point>\n",
         QStringLiteral("It cannot be read as KML: line 4, column 1: Premature end of document.")},
        {"codes.dxf", MAP_DXF, "0\nSECTION\n2\nENTITIES\nxyz\nLINE\n",
         QStringLiteral("It cannot be read as a drawing: the line holds no group code (line 5).")},
        {"unplaced.tif", MAP_GEOTIFF, QByteArray(),
         QStringLiteral("It holds no georeferencing (no GeoTIFF tags) and no world file (.tfw) lies beside it.")},
        {"text.tif", MAP_GEOTIFF, "not a picture\n",
         QStringLiteral("It is not a TIFF image: its first two bytes are neither \"II\" nor \"MM\".")},
    };
    QString shown;
    FileChooserOverride() = [&shown](SFileRequest& request) {
        request.filterIndex = 1;
        return QStringList{shown};
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            shown = folder + QLatin1Char('/') + QLatin1String(c.name);
            if (!c.bytes.isEmpty()) {
                ASSERT_TRUE(WriteFileBytes(shown, c.bytes));
            }
            import->trigger();
            EXPECT_EQ(MapContext().layers->GetCount(), 0);
            EXPECT_EQ(TakeErrorBox(), QStringLiteral("Failed to import map, file=[%1]. %2").arg(shown, c.reason));
            const QString line = QStringLiteral("[Map] The map file [%1] (format %2, %3) could not be opened. %4")
                                     .arg(shown)
                                     .arg(c.format)
                                     .arg(CLayer::FormatName(c.format), c.reason);
            EXPECT_TRUE(bvtest::PumpUntil([&] { return GeneralLogLinesWith(frame.get(), line) == 1; }, 5000)) << qPrintable(line);
        }
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// A map picked outside the project is copied in, refused, and its copy removed: the box names the
// file the surveyor picked (not the copy, which is gone) and says the copy was removed.
TEST(MapLayersOpening, RefusedCopyToldByThePickedFile)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("refused"), QStringLiteral("Refused.bvp"), &project));
    const QString picked = bvtest::NewTempFolder(QStringLiteral("picked")) + QStringLiteral("/cut.kml");
    ASSERT_TRUE(WriteFileBytes(picked, "<?xml version=\"1.0\"?>\n<kml>\n<Placemark><Point><coordinates>4.5,52.1</coordinates></Point>\n"));
    const QString copy = project + QStringLiteral("/Maps/cut.kml");
    FileChooserOverride() = [&picked](SFileRequest& request) {
        request.filterIndex = 1;
        return QStringList{picked};
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        bvtest::RunDialog([&]() { import->trigger(); return 0; },
                          [&](QDialog* dialog) {
                              auto* box = qobject_cast<QMessageBox*>(dialog);
                              ASSERT_NE(box, nullptr);
                              QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                          });
        EXPECT_EQ(TakeErrorBox(QStringLiteral("ImportMapRefusedCopy")),
                  QStringLiteral("Failed to import map, file=[%1]. It cannot be read as KML: line 4, column 1: Premature "
                                 "end of document. The copy [%2] made in the project has been removed.")
                      .arg(picked, copy));
        EXPECT_EQ(ErrorBoxCount(), 0);
        EXPECT_EQ(MapContext().layers->GetCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_TRUE(QFileInfo::exists(picked));
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

namespace {

// What GDAL's own ogrinfo says is wrong with the file: the text of its first "ERROR n: " line.
QString OgrinfoReason(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ogrinfo"), {QStringLiteral("-al"), QStringLiteral("-q"), path});
    if (!p.waitForFinished(60000))
        return QString();
    static const QRegularExpression error(QStringLiteral("^ERROR \\d+: (.+)$"), QRegularExpression::MultilineOption);
    return error.match(QString::fromUtf8(p.readAll())).captured(1).trimmed();
}

} // namespace

// A project's relative entries are read against the project's folder: "../<folder>/quay.shp" is
// the map kept beside the project, a bare name found nowhere in the project is not opened from the
// folder the program was started from, though that folder holds a decoy under both names (another
// map: two lines further south). The box names the place the missing map was looked for.
TEST(MapLayersOpening, RelativeEntriesAreReadBesideTheProjectNeverFromTheWorkingFolder)
{
    BV_REQUIRE_PEER("ogr2ogr");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("beside"), QStringLiteral("Beside.bvp"), &project));
    const QString beside = bvtest::NewTempFolder(QStringLiteral("beside_charts"));
    const QString entry = QStringLiteral("../") + QFileInfo(beside).fileName() + QStringLiteral("/quay.shp");
    const QString real = WriteShapefile(beside, QStringLiteral("quay"), QStringLiteral("LINESTRING(4.49 52.094,4.51 52.106)"),
                                        QStringLiteral("EPSG:4326"));
    ASSERT_EQ(real, QDir::cleanPath(project + QLatin1Char('/') + entry));
    // The folder the program is started from, with a decoy at both entries.
    const QString started = bvtest::NewTempFolder(QStringLiteral("beside_started")) + QStringLiteral("/run");
    const QString decoyFolder = QDir::cleanPath(started + QStringLiteral("/../") + QFileInfo(beside).fileName());
    ASSERT_TRUE(QDir().mkpath(started) && QDir().mkpath(decoyFolder));
    const QStringList decoyLines = {QStringLiteral("LINESTRING(4.0 51.0,4.1 51.1)"), QStringLiteral("LINESTRING(4.2 51.2,4.3 51.3)")};
    ASSERT_FALSE(WriteShapefile(decoyFolder, QStringLiteral("quay"), decoyLines, QStringLiteral("EPSG:4326")).isEmpty());
    ASSERT_FALSE(WriteShapefile(started, QStringLiteral("pier"), decoyLines, QStringLiteral("EPSG:4326")).isEmpty());
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        ASSERT_TRUE(app.GetDocument()->DoFileSave());
        const QString file = project + QStringLiteral("/Beside.bvp");
        ASSERT_TRUE(AddLayerEntries(file, "  <layer><file>" + entry.toUtf8() + "</file><type>1</type><format>1</format></layer>\n"
                                          "  <layer><file>pier.shp</file><type>1</type><format>1</format></layer>\n"));
        bvtest::CWorkingFolder working(started);
        ASSERT_TRUE(working.IsSet());
        ASSERT_TRUE(app.GetDocument()->OnOpenDocument(file));
        CLayers* layers = MapContext().layers;
        ASSERT_EQ(layers->GetCount(), 2);
        const CLayer* quay = layers->GetAt(0);
        EXPECT_EQ(quay->path, real);
        EXPECT_FALSE(quay->failed);
        EXPECT_EQ(quay->shapes->GetCount(), 1u) << "the decoy has two lines";
        // The map beside the project lies near 52.1 N (northing about 5 773 km in UTM 31), the
        // decoy near 51.1 N (below 5 680 km).
        EXPECT_GT(quay->minY, 5760000.0);
        EXPECT_LT(quay->maxY, 5790000.0);
        const CLayer* pier = layers->GetAt(1);
        EXPECT_EQ(pier->path, QStringLiteral("pier.shp")) << "the entry stays as the project names it";
        EXPECT_TRUE(pier->failed);
        EXPECT_EQ(pier->shapes->GetCount(), 0u);
        ASSERT_TRUE(bvtest::PumpUntil([] { return ErrorBoxCount() > 0; }, 10000));
        const QString box = TakeErrorBox();
        EXPECT_EQ(box, QStringLiteral("Failed to open map, file=[%1/pier.shp]. The file does not exist.").arg(project));
    }
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// A shapefile cut short, added through Map > Import Map: the box and the log line tell GDAL's own
// reason (the one ogrinfo gives), and GDAL's message is in the log rather than on the terminal.
// Cut in its header the file does not open at all; cut inside its second record it would open
// with a line missing, as if it were whole.
TEST(MapLayersOpening, CutShortShapefileToldWithGdalsReason)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("ogrinfo");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("cut"), QStringLiteral("Cut.bvp"), &project));
    const QString folder = project + QStringLiteral("/Maps");
    const struct {
        const char* name;
        qint64 keep;   // bytes of the .shp kept: the header is 100, the first record 88
        const char* screen;
    } cases[] = {
        {"header_cut", 50, "MapOpenGdalReason"},
        {"record_cut", 200, nullptr},
    };
    QString shown;
    FileChooserOverride() = [&shown](SFileRequest& request) {
        request.filterIndex = 1;
        return QStringList{shown};
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            shown = WriteShapefile(folder, QString::fromLatin1(c.name),
                                   {QStringLiteral("LINESTRING(4.49 52.094,4.51 52.106)"),
                                    QStringLiteral("LINESTRING(4.5 52.1,4.6 52.2,4.7 52.3)")},
                                   QStringLiteral("EPSG:4326"));
            ASSERT_FALSE(shown.isEmpty());
            ASSERT_TRUE(QFile::resize(shown, c.keep));
            const QString reason = OgrinfoReason(shown);
            ASSERT_FALSE(reason.isEmpty()) << "ogrinfo finds nothing wrong with the cut file";
            import->trigger();
            EXPECT_EQ(MapContext().layers->GetCount(), 0);
            const QString box = TakeErrorBox(c.screen ? QString::fromLatin1(c.screen) : QString());
            EXPECT_EQ(box, QStringLiteral("Failed to import map, file=[%1]. It cannot be read as a map: %2").arg(shown, reason));
            const QString line = QStringLiteral("[Map] The map file [%1] (format 1, %2) could not be opened. It cannot be read as a map: %3")
                                     .arg(shown, CLayer::FormatName(MAP_SHAPEFILE), reason);
            EXPECT_TRUE(bvtest::PumpUntil([&] { return GeneralLogLinesWith(frame.get(), line) == 1; }, 5000)) << qPrintable(line);
            EXPECT_GE(GeneralLogLinesWith(frame.get(), QStringLiteral("[GDAL] ") + reason), 1) << "GDAL's own message";
        }
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

namespace {

// The extent GDAL's own tools give a map file, as {minimum x, maximum x, minimum y, maximum y} in
// the file's own system: gdalinfo's corners for a picture, else the union of ogrinfo's layer
// extents. Empty when the tool fails or tells no extent.
std::vector<double> PeerExtent(const QString& path)
{
    int exitCode = -1;
    if (path.endsWith(QLatin1String(".tif"))) {
        const QByteArray out = bvtest::RunProgram(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), path}, {}, &exitCode);
        const QJsonObject corners = QJsonDocument::fromJson(out).object().value(QStringLiteral("cornerCoordinates")).toObject();
        const QJsonArray ul = corners.value(QStringLiteral("upperLeft")).toArray();
        const QJsonArray lr = corners.value(QStringLiteral("lowerRight")).toArray();
        if (exitCode != 0 || ul.size() < 2 || lr.size() < 2)
            return {};
        return {ul[0].toDouble(), lr[0].toDouble(), lr[1].toDouble(), ul[1].toDouble()};
    }
    const QByteArray out = bvtest::RunProgram(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-so"),
                                                                          QStringLiteral("-al"), path},
                                              {}, &exitCode);
    static const QRegularExpression extent(QStringLiteral("^Extent: \\(([-0-9.e]+), ([-0-9.e]+)\\) - \\(([-0-9.e]+), ([-0-9.e]+)\\)"),
                                           QRegularExpression::MultilineOption);
    std::vector<double> box;
    for (auto it = extent.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        if (box.empty())
            box = {x0, x1, y0, y1};
        box = {std::min(box[0], x0), std::max(box[1], x1), std::min(box[2], y0), std::max(box[3], y1)};
    }
    return exitCode == 0 ? box : std::vector<double>{};
}

// Clicks the OK button of the dialog.
void ClickOk(QDialog* dialog)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == QStringLiteral("OK")) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no OK button";
}

} // namespace

// Map > Map Management lists every map with its extents in the coordinate system the row names,
// as GDAL's tools read the file: a WGS84 shapefile, picture and chart cell in degrees, a UTM
// shapefile in metres. A shapefile without a ".prj" is opened in the system chosen for it at
// import (the project's, as the projection dialog proposes); the row names that system, says the
// file has none and shows its coordinates as they are.
TEST(ImportMapInMainWindow, MapManagementShowsEachMapInItsOwnSystem)
{
    BV_REQUIRE_PEER("ogr2ogr");
    BV_REQUIRE_PEER("ogrinfo");
    BV_REQUIRE_PEER("gdal_translate");
    BV_REQUIRE_PEER("gdalinfo");
    const QString cell = bvtest::SharedTestData(QStringLiteral("enc/AA500001/AA500001.000"));
    BV_REQUIRE_PEER_FILE(cell);
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("own_systems"), QStringLiteral("Own.bvp"), &project));
    {
        // The catalogue holds this test's maps alone.
        CSQLite db;
        ASSERT_EQ(db.Initialize(), 0);
        ASSERT_EQ(db.Open(GetGeoDatabasePath()), 0);
        ASSERT_EQ(db.ExecuteA("DELETE FROM tblMaps;"), 0);
    }
    const QString maps = project + QStringLiteral("/Maps");
    const QString wgs = WriteShapefile(maps, QStringLiteral("wgs_lines"),
                                       QStringLiteral("MULTILINESTRING((4.49 52.094,4.51 52.106),(4.49 52.106,4.51 52.094))"),
                                       QStringLiteral("EPSG:4326"));
    const QString utm = WriteShapefile(maps, QStringLiteral("utm_pier"),
                                       QStringLiteral("LINESTRING(600000 5770000,600100 5770050)"), QStringLiteral("EPSG:32631"));
    const QString bare = WriteShapefile(maps, QStringLiteral("no_prj"),
                                        QStringLiteral("LINESTRING(601000 5771000,601250 5771120)"), QStringLiteral("EPSG:32631"));
    ASSERT_FALSE(wgs.isEmpty());
    ASSERT_FALSE(utm.isEmpty());
    ASSERT_FALSE(bare.isEmpty());
    ASSERT_TRUE(QFile::remove(maps + QStringLiteral("/no_prj.prj")));
    const QString tif = maps + QStringLiteral("/degrees.tif");
    ASSERT_TRUE(WriteDegreeRaster(tif));
    const QString chart = maps + QStringLiteral("/AA500001.000");
    ASSERT_TRUE(QFile::copy(cell, chart));

    QStringList answer;
    FileChooserOverride() = [&answer](SFileRequest& request) {
        request.filterIndex = 1;
        return answer;
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(900, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        for (const QString& file : {wgs, utm, chart}) {
            answer = {file};
            import->trigger();
        }
        answer = {tif};
        import->trigger();
        EXPECT_TRUE(TakeErrorBox().contains(QStringLiteral("is in the coordinate system WGS 84")));
        // The projection dialog asks for the system of the shapefile without one, proposing the
        // project's: OK takes it.
        answer = {bare};
        bvtest::RunDialog([&] { import->trigger(); return 0; }, [](QDialog* dialog) { ClickOk(dialog); });
        ASSERT_EQ(MapContext().layers->GetCount(), 5);

        struct SExpected {
            QString file;
            QString system;
            double tolerance;
        };
        const SExpected expected[] = {
            {wgs, QStringLiteral("WGS 84 (the file's own)"), 1e-6},
            {utm, QStringLiteral("WGS 84 / UTM zone 31N (the file's own)"), 1e-3},
            {tif, QStringLiteral("WGS 84 (the file's own)"), 1e-6},
            {chart, QStringLiteral("WGS 84 (the file's own)"), 1e-5},
            {bare, QStringLiteral("WGS 84 / UTM zone 31N (chosen at import; the file has none)"), 1e-3},
        };
        QAction* management = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Map Management..."));
        ASSERT_NE(management, nullptr);
        bvtest::RunDialog([&] { management->trigger(); return 0; },
                          [&](QDialog* dialog) {
                              auto* list = dialog->findChild<CListCtrlEx*>(QStringLiteral("1591"));
                              ASSERT_NE(list, nullptr);
                              ASSERT_EQ(list->GetItemCount(), 5);
                              bvtest::SaveScreen(dialog, QStringLiteral("MapManagementOwnSystems"));
                              for (const SExpected& e : expected) {
                                  const QString name = QFileInfo(e.file).fileName();
                                  SCOPED_TRACE(qPrintable(name));
                                  int row = 0;
                                  while (row < list->GetItemCount() && list->GetItemText(row, 0) != name)
                                      ++row;
                                  ASSERT_LT(row, list->GetItemCount());
                                  EXPECT_EQ(list->GetItemText(row, 5), e.system);
                                  EXPECT_EQ(list->GetItemText(row, 6), maps);
                                  const std::vector<double> peer = PeerExtent(e.file);
                                  ASSERT_EQ(peer.size(), 4u);
                                  for (int column = 1; column <= 4; ++column)
                                      EXPECT_NEAR(list->GetItemText(row, column).toDouble(), peer[size_t(column - 1)], e.tolerance)
                                          << "column " << column;
                              }
                          });
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// Three maps of one file name in different folders are told apart by Map Management's Folder
// column: at the dialog's default size the column lies within the list's view, every row's
// folder shown by its last part (the part that tells folders apart) without scrolling, also
// beside the longest system name (which gives way, whole in its tip).
TEST(ImportMapInMainWindow, MapManagementShowsTheFolderColumnAtItsDefaultSize)
{
    BV_REQUIRE_PEER("ogr2ogr");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("two_piers"), QStringLiteral("Piers.bvp"), &project));
    {
        CSQLite db;
        ASSERT_EQ(db.Initialize(), 0);
        ASSERT_EQ(db.Open(GetGeoDatabasePath()), 0);
        ASSERT_EQ(db.ExecuteA("DELETE FROM tblMaps;"), 0);
    }
    // The third without a projection file: its system, chosen at import, has the longest name.
    const QStringList folders{project + QStringLiteral("/Maps/north harbour"), project + QStringLiteral("/Maps/south harbour"),
                              project + QStringLiteral("/Maps/west harbour")};
    QStringList piers;
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        piers << WriteShapefile(folder, QStringLiteral("pier"), QStringLiteral("LINESTRING(600000 5770000,600100 5770050)"),
                                QStringLiteral("EPSG:32631"));
        ASSERT_FALSE(piers.last().isEmpty());
    }
    ASSERT_TRUE(QFile::remove(folders.last() + QStringLiteral("/pier.prj")));
    QStringList answer;
    FileChooserOverride() = [&answer](SFileRequest& request) {
        request.filterIndex = 1;
        return answer;
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(900, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        for (const QString& pier : piers.mid(0, 2)) {
            answer = {pier};
            import->trigger();
        }
        answer = {piers.last()};
        bvtest::RunDialog([&] { import->trigger(); return 0; }, [](QDialog* dialog) { ClickOk(dialog); });
        ASSERT_EQ(MapContext().layers->GetCount(), 3);
        QAction* management = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Map Management..."));
        ASSERT_NE(management, nullptr);
        bvtest::RunDialog([&] { management->trigger(); return 0; },
                          [&](QDialog* dialog) {
                              auto* list = dialog->findChild<CListCtrlEx*>(QStringLiteral("1591"));
                              ASSERT_NE(list, nullptr);
                              ASSERT_EQ(list->GetItemCount(), 3);
                              shelltest::DeliverQueued();
                              bvtest::SaveScreen(dialog, QStringLiteral("MapManagementFolderColumn"));
                              QStringList shown, systems;
                              for (int row = 0; row < 3; ++row) {
                                  EXPECT_EQ(list->GetItemText(row, 0), QStringLiteral("pier.shp"));
                                  shown << list->GetItemText(row, 6);
                                  systems << list->GetItemText(row, 5);
                                  // A name cut short by the column is whole in the cell's tip.
                                  EXPECT_EQ(list->item(row, 5)->toolTip(), list->GetItemText(row, 5));
                                  EXPECT_EQ(list->item(row, 6)->toolTip(), list->GetItemText(row, 6));
                              }
                              systems.sort();
                              EXPECT_EQ(systems, (QStringList{QStringLiteral("WGS 84 / UTM zone 31N (chosen at import; the file has none)"),
                                                              QStringLiteral("WGS 84 / UTM zone 31N (the file's own)"),
                                                              QStringLiteral("WGS 84 / UTM zone 31N (the file's own)")}));
                              shown.sort();
                              EXPECT_EQ(shown, folders);
                              EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
                              const QHeaderView* header = list->horizontalHeader();
                              const int left = header->sectionViewportPosition(6);
                              const int right = left + header->sectionSize(6);
                              EXPECT_GE(left, 0);
                              EXPECT_LE(right, list->viewport()->width())
                                  << "the Folder column ends at " << right << " of " << list->viewport()->width();
                              // Wide enough for the folders' last part: the names that differ.
                              const QFontMetrics metrics(list->font());
                              EXPECT_GE(header->sectionSize(6), metrics.horizontalAdvance(QStringLiteral("/south harbour")) + 8);
                              // The numbers whole, as before.
                              for (int column = 1; column < 5; ++column)
                                  for (int row = 0; row < 3; ++row)
                                      EXPECT_GT(header->sectionSize(column),
                                                metrics.horizontalAdvance(list->GetItemText(row, column)))
                                          << "column " << column;
                          });
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// Tools > Drawing Order lists the project's maps that did not open - a file gone, a chart cell that
// is no cell, a picture gone - as not loaded, whatever their kind: greyed, with a cross instead of
// the eye of a drawn map, and why in the tip. The map that opened is listed as before.
TEST(MapLayersOpening, DrawingOrderMarksMapsThatDidNotOpen)
{
    BV_REQUIRE_PEER("ogr2ogr");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("order"), QStringLiteral("Order.bvp"), &project));
    ASSERT_FALSE(WriteShapefile(project + QStringLiteral("/Maps"), QStringLiteral("block_lines"),
                                QStringLiteral("LINESTRING(4.49 52.094,4.51 52.106)"), QStringLiteral("EPSG:4326")).isEmpty());
    ASSERT_TRUE(WriteFileBytes(project + QStringLiteral("/Maps/BROKEN.000"), "not a chart cell"));
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        ASSERT_TRUE(app.GetDocument()->DoFileSave());
        const QString file = project + QStringLiteral("/Order.bvp");
        ASSERT_TRUE(AddLayerEntries(file, "  <layer><file>block_lines.shp</file><type>1</type><format>1</format></layer>\n"
                                          "  <layer><file>gone.shp</file><type>1</type><format>1</format></layer>\n"
                                          "  <layer><file>BROKEN.000</file><type>1</type><format>14</format></layer>\n"
                                          "  <layer><file>gone.tif</file><type>2</type><format>3</format></layer>\n"));
        ASSERT_TRUE(app.GetDocument()->OnOpenDocument(file));
        ASSERT_EQ(MapContext().layers->GetCount(), 4);
        ASSERT_TRUE(bvtest::PumpUntil([] { return ErrorBoxCount() > 0; }, 10000));
        ASSERT_TRUE(shelltest::DeliverQueued());
        TakeErrorBox();

        QAction* order = apptest::MenuAction(frame->menuBar(), QStringLiteral("Tools"), QStringLiteral("Drawing Order..."));
        ASSERT_NE(order, nullptr);
        ASSERT_TRUE(order->isEnabled());
        bvtest::RunDialog([&] { order->trigger(); return 0; },
                          [&](QDialog* dialog) {
                              auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("1272"));
                              ASSERT_NE(list, nullptr);
                              bvtest::SaveScreen(dialog, QStringLiteral("DrawingOrderNotLoaded"));
                              // Front-most first: the last entry of the project at the top.
                              const struct {
                                  QString name;
                                  QString kind;
                                  bool loaded;
                                  QString why;
                              } expected[] = {
                                  {QStringLiteral("gone.tif (not loaded)"), QStringLiteral("Raster"), false,
                                   QStringLiteral("The file does not exist.")},
                                  {QStringLiteral("BROKEN.000 (not loaded)"), QStringLiteral("Vector"), false,
                                   QStringLiteral("Failed to load IHO S-57 or S-63 cell!")},
                                  {QStringLiteral("gone.shp (not loaded)"), QStringLiteral("Vector"), false,
                                   QStringLiteral("The file does not exist.")},
                                  {QStringLiteral("block_lines.shp"), QStringLiteral("Vector"), true, QString()},
                              };
                              ASSERT_EQ(list->topLevelItemCount(), 4);
                              const QColor text = list->palette().color(QPalette::Active, QPalette::Text);
                              for (int row = 0; row < 4; ++row) {
                                  const auto& e = expected[row];
                                  QTreeWidgetItem* item = list->topLevelItem(row);
                                  SCOPED_TRACE(qPrintable(e.name));
                                  EXPECT_EQ(item->text(0), e.name);
                                  EXPECT_EQ(item->text(1), e.kind);
                                  // The eye of a drawn map is green; a map not loaded has none.
                                  const QImage icon = item->icon(0).pixmap(16, 16).toImage();
                                  bool green = false;
                                  for (int y = 0; y < icon.height(); ++y)
                                      for (int x = 0; x < icon.width(); ++x)
                                          green = green || (qAlpha(icon.pixel(x, y)) > 128 && qGreen(icon.pixel(x, y)) > 80 &&
                                                            qRed(icon.pixel(x, y)) < 60);
                                  EXPECT_EQ(green, e.loaded);
                                  for (int column = 0; column < 2; ++column) {
                                      EXPECT_EQ(item->foreground(column).color() == text || item->foreground(column).style() == Qt::NoBrush,
                                                e.loaded)
                                          << "column " << column;
                                      EXPECT_TRUE(item->toolTip(column).contains(e.why)) << qPrintable(item->toolTip(column));
                                  }
                              }
                          });
    }
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

namespace {

// Runs open() while the modal windows that show are answered, one step each in their order; a
// window still open at the limit is closed. True when every step ran.
bool AnswerInTurn(const std::function<void()>& open, const std::vector<std::function<void(QDialog*)>>& steps)
{
    size_t next = 0;
    QPointer<QDialog> last;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (clock.elapsed() > 20000) {
            if (QWidget* open = QApplication::activeModalWidget())
                open->close();
            return;
        }
        if (!dialog || !dialog->isVisible() || dialog == last || next >= steps.size())
            return;
        last = dialog;
        steps[next++](dialog);
    });
    poll.start();
    open();
    poll.stop();
    return next == steps.size();
}

void AnswerYes(QDialog* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("(recommended)")));
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
}

void AnswerNo(QDialog* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
}

// The projection dialog: "Geographic" (WGS 84) and OK, or Cancel.
void ChooseGeographic(QDialog* dialog)
{
    auto* geographic = dialog->findChild<QAbstractButton*>(QStringLiteral("1144"));
    auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("1"));
    ASSERT_NE(geographic, nullptr);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(geographic, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
}

void CancelDialog(QDialog* dialog)
{
    auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("2"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
}

QStringList FilesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Map > Import Map answered "copy to the map folder": the project lists the copy, never the file
// outside; a map refused at import (no system chosen) leaves none of its copied files in Maps; a
// map of a name Maps already holds comes in under the " (n)" name, the user is told, and nothing in
// Maps is replaced. Map Management then names the system each map is read in and where it comes
// from - a shapefile without ".prj" for which the surveyor chose WGS 84 geographic is shown in
// WGS 84 and degrees - and the folder that tells two rows of one file name apart.
TEST(ImportMapInMainWindow, CopiedMapsAreTheProjectsAndNothingInMapsIsReplaced)
{
    BV_REQUIRE_PEER("ogr2ogr");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("copied"), QStringLiteral("Copied.bvp"), &project));
    {
        CSQLite db;
        ASSERT_EQ(db.Initialize(), 0);
        ASSERT_EQ(db.Open(GetGeoDatabasePath()), 0);
        ASSERT_EQ(db.ExecuteA("DELETE FROM tblMaps;"), 0);
    }
    const QString maps = project + QStringLiteral("/Maps");
    // Three shapefiles "quay.shp" in degrees in three folders outside the project; the first without ".prj".
    const QString lines = QStringLiteral("LINESTRING(4.49 52.094,4.51 52.106)");
    const QString first = bvtest::NewTempFolder(QStringLiteral("survey_a"));
    const QString second = bvtest::NewTempFolder(QStringLiteral("survey_b"));
    const QString third = bvtest::NewTempFolder(QStringLiteral("survey_c"));
    const QString bare = WriteShapefile(first, QStringLiteral("quay"), lines, QStringLiteral("EPSG:4326"));
    const QString own = WriteShapefile(second, QStringLiteral("quay"), QStringLiteral("LINESTRING(4.5 52.1,4.52 52.11)"),
                                       QStringLiteral("EPSG:4326"));
    const QString kept = WriteShapefile(third, QStringLiteral("quay"), QStringLiteral("LINESTRING(4.6 52.2,4.61 52.21)"),
                                        QStringLiteral("EPSG:4326"));
    ASSERT_FALSE(bare.isEmpty());
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(kept.isEmpty());
    ASSERT_TRUE(QFile::remove(first + QStringLiteral("/quay.prj")));
    for (const QString& folder : {first, second, third})
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/quay.csv")));
    const QStringList bareFiles = FilesOf(first);   // quay.dbf, quay.shp, quay.shx (and what ogr2ogr adds)

    QStringList answer;
    FileChooserOverride() = [&answer](SFileRequest& request) {
        request.filterIndex = 1;
        return answer;
    };
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1000, 600)));
        QAction* import = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Import Map..."));
        ASSERT_NE(import, nullptr);
        CLayers* layers = MapContext().layers;

        // Copied, then refused: no system is chosen. Maps holds nothing of it.
        answer = {bare};
        EXPECT_TRUE(AnswerInTurn([&] { import->trigger(); }, {AnswerYes, CancelDialog}));
        EXPECT_FALSE(TakeErrorBox().isEmpty());
        EXPECT_EQ(layers->GetCount(), 0);
        EXPECT_EQ(FilesOf(maps), QStringList());

        // Copied again, WGS 84 geographic chosen: the project lists the copy.
        EXPECT_TRUE(AnswerInTurn([&] { import->trigger(); }, {AnswerYes, ChooseGeographic}));
        ASSERT_EQ(layers->GetCount(), 1);
        EXPECT_EQ(layers->GetAt(0)->path, maps + QStringLiteral("/quay.shp"));
        EXPECT_EQ(layers->GetAt(0)->coordinateSystem.gridId, 0);
        EXPECT_EQ(layers->GetAt(0)->coordinateSystem.datumId, 4326);
        EXPECT_EQ(FilesOf(maps), bareFiles);
        EXPECT_EQ(ErrorBoxCount(), 0);

        // A second quay.shp: copied as "quay (2).shp" with its side files, and told; the first
        // copy keeps its bytes.
        answer = {own};
        EXPECT_TRUE(AnswerInTurn([&] { import->trigger(); }, {AnswerYes}));
        EXPECT_EQ(TakeErrorBox(),
                  QStringLiteral("The file [%1] was copied into the project as [%2]: the folder already holds a file of the "
                                 "name quay.shp or of the name of one of its side files.")
                      .arg(own, maps + QStringLiteral("/quay (2).shp")));
        ASSERT_EQ(layers->GetCount(), 2);
        EXPECT_EQ(layers->GetAt(1)->path, maps + QStringLiteral("/quay (2).shp"));
        QStringList both = bareFiles;
        for (const QString& file : FilesOf(second))
            both << QStringLiteral("quay (2).") + QFileInfo(file).suffix();
        both.sort();
        EXPECT_EQ(FilesOf(maps), both);
        for (const QString& file : bareFiles)
            EXPECT_EQ(Bytes(maps + QLatin1Char('/') + file), Bytes(first + QLatin1Char('/') + file)) << qPrintable(file);

        // A third, not copied: listed where it is.
        answer = {kept};
        EXPECT_TRUE(AnswerInTurn([&] { import->trigger(); }, {AnswerNo}));
        ASSERT_EQ(layers->GetCount(), 3);
        EXPECT_EQ(layers->GetAt(2)->path, kept);

        // The project file names the copies.
        ASSERT_TRUE(app.GetDocument()->DoFileSave());
        QStringList named;
        static const QRegularExpression file(QStringLiteral("<file>([^<]*)</file>"));
        for (auto it = file.globalMatch(QString::fromUtf8(Bytes(project + QStringLiteral("/Copied.bvp")))); it.hasNext();)
            named << it.next().captured(1);
        EXPECT_EQ(named, (QStringList{maps + QStringLiteral("/quay.shp"), maps + QStringLiteral("/quay (2).shp"), kept}));

        // Map Management: system, where it comes from, extents in it, folder.
        QAction* management = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Map Management..."));
        ASSERT_NE(management, nullptr);
        bvtest::RunDialog([&] { management->trigger(); return 0; },
                          [&](QDialog* dialog) {
                              auto* list = dialog->findChild<CListCtrlEx*>(QStringLiteral("1591"));
                              ASSERT_NE(list, nullptr);
                              bvtest::SaveScreen(dialog, QStringLiteral("MapManagementSystemsAndFolders"));
                              QStringList rows;
                              for (int row = 0; row < list->GetItemCount(); ++row) {
                                  QStringList cells;
                                  for (int column = 0; column < list->columnCount(); ++column)
                                      cells << list->GetItemText(row, column);
                                  rows << cells.join(QStringLiteral(" | "));
                              }
                              const QString geographic = QStringLiteral("WGS 84 (chosen at import; the file has none)");
                              const QString wgs = QStringLiteral("WGS 84 (the file's own)");
                              const QStringList expected = {
                                  QStringLiteral("quay.shp | 4.4900000 | 4.5100000 | 52.0940000 | 52.1060000 | %1 | %2").arg(geographic, maps),
                                  QStringLiteral("quay (2).shp | 4.5000000 | 4.5200000 | 52.1000000 | 52.1100000 | %1 | %2").arg(wgs, maps),
                                  QStringLiteral("quay.shp | 4.6000000 | 4.6100000 | 52.2000000 | 52.2100000 | %1 | %2").arg(wgs, third),
                              };
                              QStringList sortedRows = rows, sortedExpected = expected;
                              sortedRows.sort();
                              sortedExpected.sort();
                              EXPECT_EQ(sortedRows, sortedExpected);
                          });
    }
    FileChooserOverride() = nullptr;
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}
