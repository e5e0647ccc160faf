// The project dialogs as the user reaches them in the program's main window: Clone Project from
// the project explorer's root with the project's routes, and New Project (Ctrl+N) with a
// description and a surveyor; what each writes is read back from the project file.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "platform/Messages.h"
#include "processing/FileMatrix.h"
#include "project/MapLayerList.h"
#include "acquisition/GlobalOptions.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "project/Waypoints.h"
#include "project/ui/DialogNewProject.h"
#include "shell/ShellTestHelpers.h"
#include "shell/dialogs/DialogCloneProject.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyDoc.h"
#include "support/GuiSupport.h"

namespace {

QByteArray ProjectFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The element of that name in the text, from its start tag to its end tag, blanks between the
// elements made single spaces.
QString ProjectElementText(const QByteArray& file, const char* name)
{
    const QString text = QString::fromUtf8(file);
    const QString open = QLatin1Char('<') + QLatin1String(name);
    const QString close = QStringLiteral("</") + QLatin1String(name) + QLatin1Char('>');
    const auto from = text.indexOf(open);
    const auto to = text.indexOf(close, from);
    return from < 0 || to < 0 ? QString() : text.mid(from, to + close.size() - from).simplified();
}

QAction* ProjectCommand(const QList<QAction*>& actions, int id)
{
    for (QAction* a : actions) {
        if (a->menu())
            if (QAction* inner = ProjectCommand(a->menu()->actions(), id))
                return inner;
        if (!a->isSeparator() && a->data().toInt() == id)
            return a;
    }
    return nullptr;
}

CRoute* AddProjectRoute(CRoutes& routes, const QString& description, std::initializer_list<const char*> points, double latitude)
{
    CRoute* route = routes.AddNew();
    if (!route)
        return nullptr;
    route->description = description;
    int n = 0;
    for (const char* name : points) {
        CWaypoint* p = route->AddFromFile(QString::fromLatin1(name));
        p->latitude = latitude + 0.001 * n;
        p->longitude = 3.5 - 0.002 * n;
        p->symbol = 20 + n;
        ++n;
    }
    return route;
}

} // namespace

// Two routes, the first of which passes one waypoint name twice (out and back), are offered under
// Routes by name, checked by Select All (Select Visible leaves the hidden one out), and arrive
// whole in the clone's file: names, descriptions, every waypoint in its order with its name,
// position and symbol. Of two matrices the first is checked; a job adds its file again while the
// dialog is open (the listed layer replaced, drawn last): the clone holds that matrix, not the
// other.
TEST(ProjectDialogsApp, CloneCopiesTheRoutesWholeAndTheCheckedLayers)
{
    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    QString folder;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("cloneroutes"), QStringLiteral("Harbour.bvp"), &folder));
    ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
    CLayers* layers = MapContext().layers;
    ASSERT_NE(layers, nullptr);
    const QString a = folder + QStringLiteral("/Matrices/a.mtx"), b = folder + QStringLiteral("/Matrices/b.mtx");
    for (const QString& path : {a, b}) {
        CFileMatrix out;
        ASSERT_EQ(out.BeginStream(path, 2, 2, 500000, 5700000, 500004, 5700004), 0);
        const float values[4] = {1, 2, 3, 4};
        ASSERT_EQ(out.StreamValues(values, 4), 0);
        ASSERT_EQ(out.EndStream(), 0);
        ASSERT_TRUE(layers->AddFile(path, LAYER_MATRIX, MAP_MATRIX));
    }
    const HWND host = RegisterMessageWindow(frame.get());
    CRoutes* routes = ProjectLists().routes;
    ASSERT_NE(routes, nullptr);
    ASSERT_NE(AddProjectRoute(*routes, QStringLiteral("Out and back"), {"PIER", "BUOY", "PIER"}, 51.25), nullptr);
    CRoute* second = AddProjectRoute(*routes, QString(), {"WP1", "WP2"}, 51.5);
    ASSERT_NE(second, nullptr);
    second->visible = false;

    QDockWidget* pane = frame->Pane(157);
    auto* explorer = pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    ASSERT_NE(explorer, nullptr);
    explorer->FillTree();
    explorer->Tree()->setCurrentItem(explorer->Root());
    std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(explorer->Root()));
    ASSERT_NE(menu, nullptr);
    QAction* clone = ProjectCommand(menu->actions(), ID_EXPLORER_CLONE);
    ASSERT_NE(clone, nullptr);

    const QString target = bvtest::NewTempFolder(QStringLiteral("clonetarget"));
    const auto savedChooser = CDialogCloneProject::FolderChooser();
    CDialogCloneProject::FolderChooser() = [target](QWidget*, const QString&) { return target; };
    QStringList offered, visibleChecks, asked;
    bvtest::RunDialog([&] { clone->trigger(); return 1; }, [&](QDialog* modal) {
        auto* dialog = dynamic_cast<CDialogCloneProject*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTreeWidgetItem* category = dialog->Category(CDialogCloneProject::Routes);
        ASSERT_NE(category, nullptr);
        auto checks = [&] {
            QStringList out;
            for (int i = 0; i < category->childCount(); ++i)
                out << category->child(i)->text(0) + QLatin1Char(category->child(i)->checkState(0) == Qt::Checked ? '+' : '-');
            return out;
        };
        offered = checks();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1166")), Qt::LeftButton);
        visibleChecks = checks();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1332")), Qt::LeftButton);
        QTreeWidgetItem* matrices = dialog->Category(CDialogCloneProject::Matrices);
        ASSERT_EQ(matrices->childCount(), 2);
        ASSERT_EQ(matrices->child(1)->text(0), QStringLiteral("b.mtx"));
        matrices->child(1)->setCheckState(0, Qt::Unchecked);
        auto* request = new SAddLayerRequest;
        request->kind = LAYER_MATRIX;
        request->format = MAP_MATRIX;
        request->path = a;
        ASSERT_TRUE(PostMessageW(host, WM_USER, 1064, reinterpret_cast<LPARAM>(request)));
        ASSERT_TRUE(bvtest::PumpUntil([&] { return layers->GetCount() == 2 && layers->GetAt(1)->path == a; }, 10000));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1097")), Qt::LeftButton);
        dialog->findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Copy"));
        shelltest::CBoxAnswerer no(QMessageBox::No);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        asked = no.texts;
    });
    CDialogCloneProject::FolderChooser() = savedChooser;

    EXPECT_EQ(offered, (QStringList{QStringLiteral("ROUTE0001+"), QStringLiteral("ROUTE0002+")}));
    EXPECT_EQ(visibleChecks, (QStringList{QStringLiteral("ROUTE0001+"), QStringLiteral("ROUTE0002-")}));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Successfully cloned the current project. Do you want to open the newly "
                                                 "created project now ?")}));
    const QByteArray file = ProjectFileBytes(target + QStringLiteral("/Copy/Copy.bvp"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(ProjectElementText(file, "routes"),
              QStringLiteral("<routes visible=\"1\" > "
                             "<route description=\"Out and back\" name=\"ROUTE0001\" visible=\"1\" > "
                             "<routePoint> <name>PIER</name> <lat>51.25000000</lat> <lon>3.50000000</lon> <sym>20</sym> </routePoint> "
                             "<routePoint> <name>BUOY</name> <lat>51.25100000</lat> <lon>3.49800000</lon> <sym>21</sym> </routePoint> "
                             "<routePoint> <name>PIER</name> <lat>51.25200000</lat> <lon>3.49600000</lon> <sym>22</sym> </routePoint> "
                             "</route> "
                             "<route description=\"\" name=\"ROUTE0002\" visible=\"0\" > "
                             "<routePoint> <name>WP1</name> <lat>51.50000000</lat> <lon>3.50000000</lon> <sym>20</sym> </routePoint> "
                             "<routePoint> <name>WP2</name> <lat>51.50100000</lat> <lon>3.49800000</lon> <sym>21</sym> </routePoint> "
                             "</route> "
                             "</routes>"));
    // The checked matrix, under its own name, is all the clone's map layers hold.
    EXPECT_EQ(QDir(target + QStringLiteral("/Copy/Matrices")).entryList(QDir::Files), (QStringList{QStringLiteral("a.mtx")}));
    QStringList cloned;
    const QRegularExpression layer(QStringLiteral("<layer> <name>([^<]*)</name> <file>([^<]*)</file> <type>(\\d+)</type>"));
    for (auto it = layer.globalMatch(ProjectElementText(file, "layers")); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        cloned << m.captured(1) + QLatin1Char('|') + QFileInfo(m.captured(2)).fileName() + QLatin1Char('|') + m.captured(3);
    }
    EXPECT_EQ(cloned, (QStringList{QStringLiteral("a.mtx|a.mtx|3")}));
    // The open project keeps its routes.
    ASSERT_EQ(routes->GetCount(), 2);
    EXPECT_EQ(routes->GetAt(0)->GetCount(), 3);
    EXPECT_EQ(routes->GetAt(1)->GetCount(), 2);

    menu.reset();
    frame.reset();
    CWiring::UnplugAll(app, objects);
}

// New Project (Ctrl+N) with a name, a description, a surveyor and a grid: the first project file
// holds the three texts. The next project change asks to save (the caller marks the new project
// modified); No, and the project opened again has the three texts.
TEST(ProjectDialogsApp, NewProjectFileHoldsNameDescriptionAndSurveyor)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    auto frame = std::make_unique<CMainFrame>(&app);
    frame->resize(1000, 700);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    const QString location = bvtest::NewTempFolder(QStringLiteral("newprojects"));
    const QString description = QStringLiteral("Approach to the north pier, second pass");
    const QString surveyor = QStringLiteral("R. Okafor");

    // Each step once its window is the active modal one; a step that opens or closes a window runs
    // after the timer's slot has returned.
    auto later = [](auto step) { QTimer::singleShot(0, step); };
    bool named = false, picked = false, created = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* picker = dynamic_cast<CDialogCoordSys*>(modal); picker && !picked) {
            picked = true;
            QTest::keyClicks(picker->SearchBox(), QStringLiteral("32631"));
            const auto found = picker->Tree()->findItems(QStringLiteral("(EPSG:32631)"), Qt::MatchEndsWith | Qt::MatchRecursive);
            if (!found.isEmpty()) {
                picker->Tree()->setCurrentItem(found.last());
                later([picker]() { QTest::keyClick(picker->Tree(), Qt::Key_Return); });
            }
        } else if (auto* dialog = dynamic_cast<CDialogNewProject*>(modal)) {
            if (!named) {
                named = true;
                dialog->NameEdit()->selectAll();
                QTest::keyClicks(dialog->NameEdit(), QStringLiteral("Survey1"));
                QTest::keyClicks(dialog->DescriptionEdit(), description);
                QTest::keyClicks(dialog->SurveyorEdit(), surveyor);
                dialog->LocationEdit()->setText(location);
                later([dialog]() { QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1126")), Qt::LeftButton); });
            } else if (picked && !created) {
                created = true;
                later([dialog]() { QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton); });
            }
        }
    });
    user.start(20);
    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    user.stop();
    ASSERT_TRUE(named && picked && created);

    const QString file = QDir::cleanPath(location + QStringLiteral("/Survey1/Survey1.bvp"));
    ASSERT_EQ(QDir::cleanPath(app.GetProjectPath()), file);
    const QString options = ProjectElementText(ProjectFileBytes(file), "options");
    EXPECT_TRUE(options.startsWith(QStringLiteral("<options> <name>Survey1</name> <desc>%1</desc> <surveyor>%2</surveyor> ")
                                       .arg(description, surveyor)))
        << options.toStdString();

    // The project opened again: asked to save, answered No.
    QStringList asked;
    {
        shelltest::CBoxAnswerer no(QMessageBox::No);
        EXPECT_TRUE(app.GetDocument()->OpenDocument(app.GetProjectPath()));
        asked = no.texts;
    }
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Save changes to %1?").arg(app.GetProjectPath())}));
    ASSERT_NE(app.options, nullptr);
    EXPECT_EQ(app.options->projectName, QStringLiteral("Survey1"));
    EXPECT_EQ(app.options->projectDescription, description);
    EXPECT_EQ(app.options->surveyor, surveyor);

    frame.reset();
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}
