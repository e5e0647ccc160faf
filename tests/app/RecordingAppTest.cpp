// Recording from the keyboard in the program's main window: F9 starts and stops, F10 pauses. A
// pause ends with its recording, and a recording without records is no failed save, neither while
// it runs nor after it: it leaves the project when it stops.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "shell/ShellTestHelpers.h"
#include "shell/dialogs/DialogError.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyDoc.h"

namespace {

class RecordingApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("recording"), QStringLiteral("Survey.bvp")));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1200, 750)));
        QApplication::setActiveWindow(frame.get());
        // Error reports open without blocking; each one seen is kept and answered.
        QObject::connect(&answer, &QTimer::timeout, [this] {
            ++looks;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                    reports << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                    d->accept();
                }
        });
        answer.start(20);
    }
    void TearDown() override
    {
        answer.stop();
        frame.reset();
        CWiring::UnplugAll(app, objects);
    }
    void Key(Qt::Key key)
    {
        QTest::keyClick(frame.get(), key);
        frame->UpdateCommandUI();
    }
    QString RecordingPane() const { return frame->StatusBar()->GetPaneText(5); }
    // Runs the event loop until the answering timer has looked once more: a report opened by
    // now has been seen by then.
    bool LookAgain()
    {
        const int before = looks;
        return shelltest::PumpUntil([&] { return looks > before; }, 10000);
    }

    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    QTimer answer;
    int looks = 0;
    QStringList reports;
};

} // namespace

TEST_F(RecordingApp, StoppingEndsThePauseAndTheNextRecordingRecords)
{
    QAction* pause = frame->Action(ID_RECORD_PAUSE);
    ASSERT_NE(pause, nullptr);
    Key(Qt::Key_F9);
    ASSERT_EQ(app.options->recording, 1);
    Key(Qt::Key_F10);
    ASSERT_EQ(app.options->paused, 1);
    EXPECT_TRUE(RecordingPane().endsWith(QStringLiteral(" (PAUSED)"))) << RecordingPane().toStdString();
    Key(Qt::Key_F9);
    EXPECT_EQ(app.options->recording, 0);
    EXPECT_EQ(app.options->paused, 0);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_FALSE(pause->isEnabled());

    // The next line is recorded, not paused.
    Key(Qt::Key_F9);
    ASSERT_EQ(app.options->recording, 1);
    EXPECT_EQ(app.options->paused, 0);
    EXPECT_FALSE(RecordingPane().contains(QStringLiteral("PAUSED"))) << RecordingPane().toStdString();
    CRawDataFile* file = frame->GetActiveRawDataFile();
    ASSERT_NE(file, nullptr);
    auto* depth = new CRawDataDepth();
    depth->depthHi = 12.5;
    depth->flags = 2;
    frame->OnRawData(depth);
    EXPECT_EQ(file->GetRecordCount(), 1u);
    const QString path = file->path;
    Key(Qt::Key_F9);
    EXPECT_EQ(app.options->recording, 0);
    EXPECT_TRUE(QFileInfo(path).isFile());
    ASSERT_TRUE(LookAgain());
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecordingApp, AnEmptyRecordingLeavesTheProjectAndLaterSavesSucceed)
{
    const std::size_t before = app.rawDataFiles->GetCount();
    // Nothing connected: F9, F9 records nothing.
    Key(Qt::Key_F9);
    ASSERT_EQ(app.options->recording, 1);
    ASSERT_NE(frame->GetActiveRawDataFile(), nullptr);
    const QString path = frame->GetActiveRawDataFile()->path;
    EXPECT_EQ(app.rawDataFiles->GetCount(), before + 1);
    // A save while it is still empty has nothing to write for it.
    EXPECT_TRUE(app.GetDocument()->DoFileSave());
    Key(Qt::Key_F9);
    EXPECT_EQ(app.options->recording, 0);
    EXPECT_EQ(app.rawDataFiles->GetCount(), before);
    EXPECT_EQ(frame->GetActiveRawDataFile(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(RecordingPane(), QStringLiteral("NOT RECORDING"));

    // Two saves, as the user's and the auto-save's: neither reports a failure.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(app.GetDocument()->DoFileSave()) << i;
        ASSERT_TRUE(LookAgain()) << i;
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}
