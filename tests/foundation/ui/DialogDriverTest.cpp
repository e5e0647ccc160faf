// The suites' modal dialog driver: whatever its action does - a check that fails and leaves the
// action early, a message box left open above the dialog - the dialog's event loop ends, so a
// failed check shows as a failure instead of a test that hangs until its time-out.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include "platform/Clock.h"
#include "support/GuiSupport.h"

namespace {

// What the driven dialog went through; static so that the fatal-failure checks can reach it.
struct DriverRun {
    int result = -100;
    bool shown = false;
    bool visibleAfter = true;
    std::uint64_t ms = 0;
};
DriverRun g_run;

void RunWithFailingCheck()
{
    QDialog dialog;
    const std::uint64_t start = bvplatform::TickCount64();
    g_run.result = bvtest::RunDialog([&dialog] { return dialog.exec(); }, [](QDialog* d) {
        g_run.shown = d->isVisible();
        ASSERT_TRUE(false) << "a check inside the action fails";
        d->accept();   // never reached
    });
    g_run.ms = bvplatform::TickCount64() - start;
    g_run.visibleAfter = dialog.isVisible();
}

void RunWithoutADialog()
{
    g_run.result = bvtest::RunDialog([] { return 7; }, [](QDialog*) {}, 200);
}

} // namespace

TEST(DialogDriver, AFailedCheckInTheActionStillEndsTheDialog)
{
    g_run = DriverRun();
    EXPECT_FATAL_FAILURE(RunWithFailingCheck(), "a check inside the action fails");
    EXPECT_TRUE(g_run.shown);
    EXPECT_EQ(g_run.result, QDialog::Rejected);
    EXPECT_FALSE(g_run.visibleAfter);
    EXPECT_LT(g_run.ms, 10000u) << "the driver waited for its limit instead of closing the dialog";
}

TEST(DialogDriver, MessageBoxLeftOpenAboveTheDialogIsClosedToo)
{
    QDialog dialog;
    QPointer<QMessageBox> box;
    const int result = bvtest::RunDialog([&dialog] { return dialog.exec(); }, [&box](QDialog* d) {
        box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Driver"), QStringLiteral("left open"),
                              QMessageBox::Ok, d);
        box->open();   // modal above the dialog; the action ends without answering it
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_FALSE(box.isNull());
    EXPECT_FALSE(box->isVisible());
}

TEST(DialogDriver, TheActionsOwnAnswerIsKept)
{
    QDialog dialog;
    const int result = bvtest::RunDialog([&dialog] { return dialog.exec(); }, [](QDialog* d) { d->accept(); });
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST(DialogDriver, NoDialogIsAFailureNotAHang)
{
    g_run = DriverRun();
    EXPECT_NONFATAL_FAILURE(RunWithoutADialog(), "the dialog closed before it showed");
    EXPECT_EQ(g_run.result, 7);
}
