// Progress records of a worker thread in the program: the main window opens the "Import Progress"
// window on the first one and passes every record on; the window closes a second after its jobs
// completed, and a later record opens a new one. And the ASCII import window as the route planner
// opens it on its route.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <thread>

#include "AppSetUp.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "exchange/ui/DialogImportAscii.h"
#include "exchange/ui/DialogImportProgress.h"
#include "exchange/ui/DialogRoutePlanner.h"
#include "project/Waypoints.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"
#include "support/GuiSupport.h"
#include "foundation/ImportProgressRecord.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/TestSupport.h"

namespace {

// Runs the program's main frame inside the test and drives two of its windows as a user would meet
// them. The first test posts progress records from a worker thread and from its own, then pumps
// events until the window found among the top-level widgets shows them. The second goes from a
// menu command to the route planner and on to its ASCII import, finding commands by the id kept in
// each QAction's data, and checks the route itself. Both plug the objects in before the frame is
// shown and destroy the frame before UnplugAll.
CDialogImportProgress* ShownProgressWindow()
{
    // A window that is closed but not yet deleted is still listed here, so the visibility check
    // skips it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CDialogImportProgress*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

TEST(ImportProgressInMainWindow, WorkerRecordsOpenTheWindowAndFillItsRows)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    {
        // Declared in an inner block so that the frame is destroyed before UnplugAll runs below.
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        std::thread worker([] {
            PostImportProgress(QStringLiteral("line1.log"), QStringLiteral("Importing raw data"), 0, 0);
            PostImportProgress(QStringLiteral("line2.log"), QStringLiteral("Importing raw data"), 0, 0);
            PostImportProgress(QStringLiteral("line1.log"), QString(), 0, 40);
        });
        // This thread runs no events while it waits, so posting must not depend on the main thread
        // answering.
        worker.join();
        // QPointer turns null when the window is destroyed, which the wait for its closing relies
        // on; a plain pointer would dangle.
        QPointer<CDialogImportProgress> window;
        ASSERT_TRUE(bvtest::PumpUntil([&] {
            window = ShownProgressWindow();
            return window && window->Jobs()->topLevelItemCount() == 2 &&
                   window->Jobs()->topLevelItem(1)->text(2) == QStringLiteral("Working - 40%");
        }, 5000));
        // line2.log was posted after line1.log yet has row 0: a newer job goes above the older
        // ones.
        EXPECT_EQ(window->Jobs()->topLevelItem(0)->text(0), QStringLiteral("line2.log"));
        // The 40% record for line1.log had an empty text, and the row keeps its earlier one.
        EXPECT_EQ(window->Jobs()->topLevelItem(1)->text(1), QStringLiteral("Importing raw data"));
        // Both completed: the window goes a second later and a new job opens a new, empty one.
        PostImportProgress(QStringLiteral("line1.log"), QStringLiteral("Imported"), ImportProgressRecord::kCompleted, 100);
        // "Failed" ends a job as "Imported" does, since completion is in the flag and not in the
        // text.
        PostImportProgress(QStringLiteral("line2.log"), QStringLiteral("Failed"), ImportProgressRecord::kCompleted, 100);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return window.isNull(); }, 5000));
        PostImportProgress(QStringLiteral("line3.log"), QStringLiteral("Importing raw data"), 0, 0);
        ASSERT_TRUE(bvtest::PumpUntil([&] {
            window = ShownProgressWindow();
            return window && window->Jobs()->topLevelItemCount() == 1;
        }, 5000));
        EXPECT_EQ(window->Jobs()->topLevelItem(0)->text(0), QStringLiteral("line3.log"));
        // line3.log gets no completion record, so the window is closed by hand.
        window->close();
    }
    CWiring::UnplugAll(app, objects);
    // Without the program's main window nothing is taken.
    EXPECT_FALSE(PostImportProgress(QStringLiteral("late.log"), QString(), 0, 0));
}

// The planner's Import ASCII: the window opens on "Route" and the file's points are appended to
// the route being planned, after the point it had.
TEST(ImportAsciiInRoutePlanner, PointsAppendedToThePlannersRoute)
{
    CSurveyApp app;
    CProjectObjects objects{&app};
    // Declared after app and objects, so a failed ASSERT that returns early still destroys the
    // frame first.
    std::unique_ptr<CMainFrame> frame;
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    QString folder;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("routeascii"), QStringLiteral("Routes.bvp"), &folder));
    ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1100, 750)));
    // QFile creates the file but no folders, so the new project must already have its Exports
    // folder.
    const QString input = folder + QStringLiteral("/Exports/legs.txt");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Easting,Northing\r\n500000.0,5770000.0\r\n500100.0,5770050.0\r\n");
    }
    QAction* create = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->data().toInt() == ID_CREATE_ROUTE)
                    create = a;
    ASSERT_NE(create, nullptr);
    create->trigger();
    CDialogRoutePlanner* planner = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<CDialogRoutePlanner*>(w); p && p->isVisible())
            planner = p;
    ASSERT_NE(planner, nullptr);
    CRoute* route = planner->GetRoute();
    ASSERT_NE(route, nullptr);
    // This point takes index 0; the file's two points then land at 1 and 2, giving the count of 3
    // checked below.
    route->AddNew();
    QAction* import = nullptr;
    for (QAction* a : planner->findChildren<QAction*>())
        if (a->data().toInt() == CDialogRoutePlanner::ID_IMPORT_ASCII)
            import = a;
    ASSERT_NE(import, nullptr);
    // Answers the file request that Browse makes. The override outlives this test unless reset,
    // hence the nullptr after the dialog.
    FileChooserOverride() = [input](SFileRequest&) { return QStringList{input}; };
    const int result = bvtest::RunDialog([&] { import->trigger(); return 0; }, [&](QDialog* d) {
        auto* window = dynamic_cast<CDialogImportAscii*>(d);
        // Inside this lambda a failed ASSERT leaves the lambda, not the test.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->findChild<QComboBox*>(QString::number(CDialogImportAscii::IDC_KIND))->currentText(),
                  QStringLiteral("Route"));
        QTest::mouseClick(window->findChild<QPushButton*>(QString::number(CDialogImportAscii::IDC_BROWSE)), Qt::LeftButton);
        auto* header = window->findChild<QLineEdit*>(QString::number(CDialogImportAscii::IDC_HEADER_LINES));
        // Selected first so that the typed 1 replaces the field's value instead of being added to
        // it; one header line skips "Easting,Northing".
        header->selectAll();
        QTest::keyClicks(header, QStringLiteral("1"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    FileChooserOverride() = nullptr;
    ASSERT_EQ(route->GetCount(), 3);
    // The file has no name column, so the name continues the route's own numbering.
    EXPECT_EQ(route->GetAt(1)->name, QStringLiteral("WPT002"));
    // 500000 E of zone 31: 3 E, its central meridian.
    EXPECT_NEAR(route->GetAt(1)->longitude, 3.0, 1e-9);
    EXPECT_GT(route->GetAt(2)->longitude, route->GetAt(1)->longitude);
    planner->close();
    frame.reset();
    CWiring::UnplugAll(app, objects);
}

} // namespace
