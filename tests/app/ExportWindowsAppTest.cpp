// The sounding export and the waypoint picker as a user reaches them in the program: the export
// from the sounding manager of the explorer, the picker from the waypoint projection window, and
// the raw data exports from the file manager.
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/ui/DialogFiles.h"
#include "support/GuiSupport.h"
#include "processing/ui/DialogExportSoundings.h"
#include "processing/ui/DialogSoundings.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"
#include "shell/ShellTestHelpers.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"

namespace {

// The fixture gives each test a plugged-in program with a new project and a visible main window,
// and the tests start from a menu command or a dialog class name. The dialogs are modal, so the
// work is done in the handler passed to bvtest::RunDialog, nested where one dialog opens another,
// or by a timer that fires inside the open dialog's event loop. Handlers leave their findings in
// captured locals, which the test checks once the dialogs have closed. TearDown takes the window
// down before the program is unplugged.
class ExportWindowsApp : public ::testing::Test {
protected:
    // The steps build on each other: plug-in, project, window. A fatal failure in a helper returns
    // only from that helper, so the macro is what ends SetUp here; GoogleTest then skips the test
    // body.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("exports"), QStringLiteral("Exports.bvp")));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1100, 750)));
    }
    // GoogleTest runs this even after SetUp failed, when menu and frame may still be empty;
    // resetting an empty pointer does nothing. Both go before UnplugAll, while the program they
    // refer to is still plugged in.
    void TearDown() override
    {
        menu.reset();
        frame.reset();
        // The hook is static and outlives the test, while the function stored in it captures a
        // local of the test by reference, so it must not stay set.
        CDialogExportSoundings::openFolder = nullptr;
        CWiring::UnplugAll(app, objects);
    }
    // Null when pane 157 is missing or holds another widget. MenuItem uses the result at once, so
    // it needs the main window with its explorer in place.
    CViewProject* Explorer() const
    {
        QDockWidget* pane = frame->Pane(157);
        return pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    }
    // Finds the action by the command id kept in its data, not by its text. The fixture owns the
    // menu, so the returned action is valid only until the next call or TearDown. An action
    // without data reads as 0, so 0 is no usable id.
    QAction* MenuItem(QTreeWidgetItem* node, int id)
    {
        Explorer()->Tree()->setCurrentItem(node);
        menu.reset(Explorer()->CreateContextMenu(node));
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }

    // The order matters: objects takes the address of app, and members are destroyed in reverse,
    // so a menu or frame still held goes before the program.
    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<QMenu> menu;
};

// Answers every message box with Yes or OK and keeps the texts.
struct CExportAnswers {
    QStringList texts;
    QTimer timer;
    // Create this before the click that brings up a message box: the box blocks the caller, and
    // only the timer, firing every 10 ms in the box's own event loop, can answer it.
    CExportAnswers()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                // button gives null for a box without Yes, and the first button is then pressed
                // instead. The text has been kept by now, since the click closes the box.
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                (yes ? yes : box->buttons().value(0))->click();
            }
        });
        timer.start(10);
    }
};

} // namespace

TEST_F(ExportWindowsApp, SoundingManagerExportsTheSelectedSet)
{
    auto* set = new CSounding;
    set->name = QStringLiteral("SNDG00001");
    CSoundingRecord r;
    r.easting = 500000.5;
    r.northing = 5700000.25;
    r.depthHi = 7.5;
    // A clone is added because r is a local that ends with the test body.
    set->AddRecord(r.Clone());
    app.soundings->Add(set);
    // The set went straight into the collection, so the tree is refilled before its node is looked
    // up.
    Explorer()->FillTree();
    QStringList opened;
    CDialogExportSoundings::openFolder = [&](const QString& folder) { opened << folder; };

    QAction* manage = MenuItem(Explorer()->GroupNode(CViewProject::kSoundings), ID_EXPLORER_MANAGE);
    ASSERT_NE(manage, nullptr);
    QString folder;
    // The trigger returns only when the manager closes, so the whole export runs inside its
    // handler, and the reject at the end lets the outer call return.
    bvtest::RunDialog([&] { manage->trigger(); return 0; }, [&](QDialog* dialog) {
        auto* manager = dynamic_cast<CDialogSoundings*>(dialog);
        ASSERT_NE(manager, nullptr);
        manager->List()->selectRow(0);
        bvtest::RunDialog([&] { manager->OnCommand(CDialogSoundings::ID_EXPORT_ASCII); return 0; },
                          [&](QDialog* exporter) {
                              ASSERT_EQ(exporter->objectName(), QStringLiteral("CDialogExportSoundings"));
                              EXPECT_EQ(exporter->findChild<QLineEdit*>(QStringLiteral("selection"))->text(),
                                        QStringLiteral("SNDG00001;"));
                              folder = exporter->findChild<QLineEdit*>(QStringLiteral("folder"))->text();
                              // The proposed folder is created first so that it exists when the
                              // export writes; mkpath also succeeds if it is already there.
                              QDir().mkpath(folder);
                              shelltest::SaveScreen(exporter, QStringLiteral("app-sounding-export"));
                              CExportAnswers answers;
                              QTest::mouseClick(exporter->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
                              EXPECT_EQ(answers.texts.value(0), QStringLiteral("Data has been exported successfuly"));
                          });
        dialog->reject();
    });
    // The folder stays empty if a handler stopped early at one of its assertions, and the file
    // path below would then mean nothing.
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(opened, QStringList{folder});
    QFile file(folder + QStringLiteral("/SNDG00001.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return on each line. Index 1 is the second
    // line, where the values carry three decimals: 5700000.25 becomes 5700000.250. value gives an
    // empty array if the line is missing.
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.value(1), "500000.500,5700000.250,7.500\r");
}

TEST_F(ExportWindowsApp, WaypointProjectionPicksAWaypoint)
{
    CProjectLists& lists = ProjectLists();
    ASSERT_NE(lists.waypoints, nullptr);
    for (const char* name : {"BUOY1", "BUOY2"}) {
        auto* w = new CWaypoint;
        // Both waypoints get the same position, so only the name can show which one was picked.
        w->name = QLatin1String(name);
        w->latitude = 51.5;
        w->longitude = 3.25;
        lists.waypoints->Add(w);
    }
    QAction* command = frame->Action(ID_PROJECT_WAYPOINT);
    ASSERT_NE(command, nullptr);
    bvtest::RunDialog([&] { command->trigger(); return 0; }, [&](QDialog* projection) {
        bvtest::RunDialog(
            [&] { QTest::mouseClick(projection->findChild<QPushButton*>(QStringLiteral("1126")), Qt::LeftButton); return 0; },
            [&](QDialog* picker) {
                ASSERT_EQ(picker->objectName(), QStringLiteral("CDialogSelectWaypoint"));
                auto* list = picker->findChild<QListWidget*>(QStringLiteral("waypoints"));
                ASSERT_EQ(list->count(), 2);
                // Row 1 is the second entry, BUOY2, so a picker that just returned its first entry
                // would fail. The rectangle is in viewport coordinates, which is why the clicks go
                // to the viewport.
                const QPoint at = list->visualItemRect(list->item(1)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                shelltest::SaveScreen(picker, QStringLiteral("app-select-waypoint"));
                // The double click both picks and closes, so the picture has to be taken before
                // it.
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            });
        EXPECT_EQ(projection->findChild<QLineEdit*>(QStringLiteral("1077"))->text(), QStringLiteral("BUOY2"));
        projection->reject();
    });
}

TEST_F(ExportWindowsApp, FileManagerHandsItsSelectionToTheRawDataExports)
{
    // Names are enough here: the test reads only the selection text and rejects each export before
    // it runs.
    for (const char* name : {"RAW00001", "RAW00002"}) {
        auto* file = new CRawDataFile();
        file->name = QLatin1String(name);
        app.rawDataFiles->Add(file);
    }
    const struct {
        int id;
        const char* window;
    } exports[] = {{CDialogFiles::ID_EXPORT_HYPACK, "CDialogExportHypack"},
                   {CDialogFiles::ID_EXPORT_SEGY, "CDialogExportSegY"},
                   {CDialogFiles::ID_EXPORT_XTF, "CDialogExportXtf"},
                   {CDialogFiles::ID_EXPORT_SAMPLES, "CDialogExportEnvelope"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.window);
        QString seen;
        bvtest::RunDialog([&] { return app.RunDialog(QStringLiteral("CDialogFiles"), frame.get(), QStringLiteral("Files")); },
                          [&](QDialog* dialog) {
                              auto* files = dynamic_cast<CDialogFiles*>(dialog);
                              ASSERT_NE(files, nullptr);
                              files->List()->selectAll();
                              // The export opens over the file manager: read what it was given, close it.
                              QTimer poll;
                              QObject::connect(&poll, &QTimer::timeout, [&] {
                                  QWidget* top = QApplication::activeModalWidget();
                                  // While the file manager itself is still the active modal window
                                  // the name does not match, and the tick passes without effect.
                                  if (top && top->objectName() == QLatin1String(e.window)) {
                                      seen = top->findChild<QLineEdit*>(QStringLiteral("selection"))->text();
                                      static_cast<QDialog*>(top)->reject();
                                  }
                              });
                              // The timer must run before OnCommand, which does not return until
                              // the export window is closed.
                              poll.start(10);
                              files->OnCommand(e.id);
                          });
        // seen is new for each export, so a window that never opened leaves it empty and fails
        // here, with the trace naming the window.
        EXPECT_EQ(seen, QStringLiteral("RAW00001;RAW00002;"));
    }
}
