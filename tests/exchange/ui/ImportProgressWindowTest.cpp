// The import progress window: one row per job name, the newest on top, the action kept when a
// report brings none, and the close one second after every job completed.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "exchange/ui/DialogImportProgress.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

SImportProgressRecord ProgressRecord(const char* job, const char* action, uint16_t state, uint16_t percent)
{
    SImportProgressRecord r;
    r.job = QString::fromUtf8(job);
    r.action = QString::fromUtf8(action);
    r.state = state;
    r.percent = percent;
    return r;
}

TEST(ImportProgressWindow, RowsByJobNameNewestOnTop)
{
    CDialogImportProgress window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Import Progress"));
    QTreeWidget* jobs = window.Jobs();
    window.OnProgress(ProgressRecord("line1.xtf", "Reading pings", 0, 10));
    window.OnProgress(ProgressRecord("line1.xtf", "", 0, 55));
    window.OnProgress(ProgressRecord("line2.xtf", "Gridding", 0, 100));
    window.OnProgress(ProgressRecord("Line1.xtf", "Reading pings", 0, 1));  // another name: exact compare
    ASSERT_EQ(jobs->topLevelItemCount(), 3);
    EXPECT_EQ(jobs->topLevelItem(0)->text(0), QStringLiteral("Line1.xtf"));
    EXPECT_EQ(jobs->topLevelItem(1)->text(0), QStringLiteral("line2.xtf"));
    // 100 % while still running: the completed text, and the window waits.
    EXPECT_EQ(jobs->topLevelItem(1)->text(2), QStringLiteral("Completed - 100%"));
    const QTreeWidgetItem* first = jobs->topLevelItem(2);
    EXPECT_EQ(first->text(0), QStringLiteral("line1.xtf"));
    EXPECT_EQ(first->text(1), QStringLiteral("Reading pings"));  // the empty action kept it
    EXPECT_EQ(first->text(2), QStringLiteral("Working - 55%"));
    for (int i = 0; i < 20; ++i)
        window.OnTimer();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.CloseCounter(), 0);
    bvtest::SaveScreen(&window, QStringLiteral("import_progress_rows"));

    // Cancel closes the window; the jobs are not touched.
    QTest::mouseClick(window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST(ImportProgressWindow, ClosesTenTicksAfterEveryJobCompleted)
{
    QPointer<CDialogImportProgress> window = new CDialogImportProgress();
    window->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy done(window.data(), &CDialogImportProgress::allCompleted);
    window->show();
    window->OnProgress(ProgressRecord("a.mtx", "Computing", 0, 40));
    window->OnProgress(ProgressRecord("b.mtx", "Computing", SImportProgressRecord::kCompleted, 100));
    window->OnTimer();
    EXPECT_EQ(window->CloseCounter(), 0);
    window->OnProgress(ProgressRecord("a.mtx", "Written", SImportProgressRecord::kCompleted, 100));
    for (int i = 0; i < 5; ++i)
        window->OnTimer();
    EXPECT_EQ(window->CloseCounter(), 500);
    // A new running job before the second is out resets the wait.
    window->OnProgress(ProgressRecord("c.mtx", "Computing", 0, 0));
    window->OnTimer();
    EXPECT_EQ(window->CloseCounter(), 0);
    window->OnProgress(ProgressRecord("c.mtx", "", SImportProgressRecord::kCompleted, 100));
    for (int i = 0; i < 9; ++i)
        window->OnTimer();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(done.count(), 0);
    window->OnTimer();
    EXPECT_EQ(done.count(), 1);
    QTRY_VERIFY(window.isNull());  // closed and deleted
}

TEST(ImportProgressWindow, ItsOwnTimerClosesItAfterASecond)
{
    QPointer<CDialogImportProgress> window = new CDialogImportProgress();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->OnProgress(ProgressRecord("done.mtx", "Written", SImportProgressRecord::kCompleted, 100));
    EXPECT_TRUE(bvtest::PumpUntil([&] { return window.isNull(); }, 5000));
}

} // namespace
