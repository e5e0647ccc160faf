// New Project from the keyboard in the program's main window, with the windows plugged in as the
// executable does: Ctrl+N, a name, a grid from the selection dialog, Create; the new project is
// then open on that grid.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "project/ui/DialogNewProject.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

TEST(NewProjectCommand, CtrlNEndsWithTheNewProjectOpenOnItsGrid)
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
    const QString location = bvtest::NewTempFolder(QStringLiteral("projects"));

    // What the user does in the two dialogs, each step once its window is the active modal one.
    // A step that opens or closes a window runs after the timer's slot has returned: the timer is
    // not run again from a modal loop its own slot started.
    auto later = [](auto step) { QTimer::singleShot(0, step); };
    bool named = false, picked = false, created = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* picker = dynamic_cast<CDialogCoordSys*>(modal); picker && !picked) {
            picked = true;
            QTest::keyClicks(picker->SearchBox(), QStringLiteral("32631"));
            const auto found = picker->Tree()->findItems(QStringLiteral("(EPSG:32631)"),
                                                         Qt::MatchEndsWith | Qt::MatchRecursive);
            if (!found.isEmpty()) {
                picker->Tree()->setCurrentItem(found.last());
                later([picker]() { QTest::keyClick(picker->Tree(), Qt::Key_Return); });
            }
        } else if (auto* dialog = dynamic_cast<CDialogNewProject*>(modal)) {
            if (!named) {
                named = true;
                dialog->NameEdit()->selectAll();
                QTest::keyClicks(dialog->NameEdit(), QStringLiteral("Survey1"));
                dialog->LocationEdit()->setText(location);
                later([dialog]() { QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1126")), Qt::LeftButton); });
            } else if (picked && !created) {
                created = true;
                shelltest::SaveScreen(shelltest::Grab(dialog), QStringLiteral("app_new_project"));
                later([dialog]() { QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton); });
            }
        }
    });
    user.start(20);
    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    user.stop();

    EXPECT_TRUE(named && picked && created);
    const QString file = location + QStringLiteral("/Survey1/Survey1.bvp");
    EXPECT_EQ(QFileInfo(app.GetProjectPath()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(app.cfg->GetMapCoordSys().gridId, 32631);
    EXPECT_TRUE(app.GetDocument()->IsModified());
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("Survey1 - ")));
    EXPECT_EQ(CSurveyApp::RecentFiles().value(0), app.GetProjectPath());

    frame.reset();
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}
