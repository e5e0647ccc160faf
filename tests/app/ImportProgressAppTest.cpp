// Progress records of a worker thread in the program: the main window opens the "Import Progress"
// window on the first one and passes every record on; the window closes a second after its jobs
// completed, and a later record opens a new one.
#include <QApplication>
#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <thread>

#include "AppSetUp.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "exchange/ui/DialogImportProgress.h"
#include "foundation/ImportProgressRecord.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/TestSupport.h"

namespace {

CDialogImportProgress* ShownProgressWindow()
{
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
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(800, 600)));
        std::thread worker([] {
            PostImportProgress(QStringLiteral("line1.log"), QStringLiteral("Importing raw data"), 0, 0);
            PostImportProgress(QStringLiteral("line2.log"), QStringLiteral("Importing raw data"), 0, 0);
            PostImportProgress(QStringLiteral("line1.log"), QString(), 0, 40);
        });
        worker.join();
        QPointer<CDialogImportProgress> window;
        ASSERT_TRUE(bvtest::PumpUntil([&] {
            window = ShownProgressWindow();
            return window && window->Jobs()->topLevelItemCount() == 2 &&
                   window->Jobs()->topLevelItem(1)->text(2) == QStringLiteral("Working - 40%");
        }, 5000));
        EXPECT_EQ(window->Jobs()->topLevelItem(0)->text(0), QStringLiteral("line2.log"));
        EXPECT_EQ(window->Jobs()->topLevelItem(1)->text(1), QStringLiteral("Importing raw data"));
        // Both completed: the window goes a second later and a new job opens a new, empty one.
        PostImportProgress(QStringLiteral("line1.log"), QStringLiteral("Imported"), ImportProgressRecord::kCompleted, 100);
        PostImportProgress(QStringLiteral("line2.log"), QStringLiteral("Failed"), ImportProgressRecord::kCompleted, 100);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return window.isNull(); }, 5000));
        PostImportProgress(QStringLiteral("line3.log"), QStringLiteral("Importing raw data"), 0, 0);
        ASSERT_TRUE(bvtest::PumpUntil([&] {
            window = ShownProgressWindow();
            return window && window->Jobs()->topLevelItemCount() == 1;
        }, 5000));
        EXPECT_EQ(window->Jobs()->topLevelItem(0)->text(0), QStringLiteral("line3.log"));
        window->close();
    }
    CWiring::UnplugAll(app, objects);
    // Without the program's main window nothing is taken.
    EXPECT_FALSE(PostImportProgress(QStringLiteral("late.log"), QString(), 0, 0));
}

} // namespace
