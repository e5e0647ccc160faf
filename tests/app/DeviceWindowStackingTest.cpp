// A device's window among the program's windows: the Simulator's is a tool window of the main
// window, above it and below every dialog and box a command opens, which takes its input while it
// is open. Run under a window manager (QT_QPA_PLATFORM=xcb), topLevelAt asks the display server
// and the pictures are grabs of the screen; headless, they are asked of and drawn by Qt.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "SimulatorSetUp.h"
#include "acquisition/GlobalOptions.h"
#include "shell/ShellTestHelpers.h"
#include "shell/dialogs/DialogError.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/CommandIds.h"
#include "support/GuiSupport.h"

namespace {

QWidget* SimulatorWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible())
            return w;
    return nullptr;
}

// A click on the button as the display delivers it: to the window at the button's place, where a
// window that a modal window blocks drops it.
void Click(QWidget* button)
{
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
}

// The window on top at the middle of the widget.
QWidget* TopAt(QWidget* widget)
{
    return QApplication::topLevelAt(widget->mapToGlobal(widget->rect().center()));
}

// The screen as it shows the program's windows, saved for a person to look at: the display's own
// pixels on a display server, else each window drawn at its place in the order Qt stacks them.
void SaveDesktop(const QString& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        bvtest::SaveScreen(screen->grabWindow(0).toImage(), name);
        return;
    }
    QRect area = screen->geometry();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            area |= w->frameGeometry();
    QImage desktop(area.size(), QImage::Format_RGB32);
    desktop.fill(QColor(40, 60, 90));
    QPainter painter(&desktop);
    for (QWindow* window : QGuiApplication::topLevelWindows())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window && w->isVisible())
                painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    painter.end();
    bvtest::SaveScreen(desktop, name);
}

} // namespace

TEST(DeviceWindows, TheSimulatorStaysBelowTheDialogsAndBoxesOfCommands)
{
    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInWithSimulator(app, objects));
    // A project whose RawData folder cannot be made (a file stands in its place): the start of a
    // recording tells it in a box.
    const QString folder = bvtest::NewTempFolder(QStringLiteral("stacking"));
    {
        QFile blocker(folder + QStringLiteral("/RawData"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(app.OpenProject(folder + QStringLiteral("/Survey.bvp")));
    ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1000, 700)));
    app.StartPlugins();
    QWidget* simulator = SimulatorWindow();
    ASSERT_NE(simulator, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(simulator));
    auto* start = simulator->findChild<QPushButton*>(QStringLiteral("1014"));
    auto* stop = simulator->findChild<QPushButton*>(QStringLiteral("1015"));
    ASSERT_TRUE(start && stop);

    // Above the main window as its tool window; nothing keeps it above the program's boxes.
    EXPECT_FALSE(simulator->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(simulator->windowType(), Qt::Tool);
    ASSERT_NE(simulator->windowHandle(), nullptr);
    EXPECT_EQ(simulator->windowHandle()->transientParent(), frame->windowHandle());
    EXPECT_EQ(TopAt(simulator), simulator);

    // A dialog of a command (Map Management): on top.
    bvtest::RunDialog([&] { CAppCommands::Run(&app, ID_MAP_MANAGEMENT, frame.get()); return 0; },
                      [&](QDialog* dialog) {
                          ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                          EXPECT_EQ(TopAt(dialog), dialog);
                          SaveDesktop(QStringLiteral("Simulator_beside_map_management"));
                      });

    // A box of a command (the recording's folder cannot be written): on top, and the Simulator
    // takes no click while it is open.
    ASSERT_EQ(frame->OnToggleRecording(), 1);
    CDialogError* box = nullptr;
    ASSERT_TRUE(shelltest::PumpUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible())
                    box = d;
            return box != nullptr;
        },
        10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("1383"))->text().contains(folder + QStringLiteral("/RawData")));
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    EXPECT_EQ(TopAt(box), box);
    SaveDesktop(QStringLiteral("Simulator_beside_a_box"));
    Click(start);
    EXPECT_TRUE(start->isEnabled()) << "the Simulator took a click while the box was open";
    EXPECT_FALSE(stop->isEnabled()) << "the Simulator took a click while the box was open";
    box->accept();
    Click(start);
    EXPECT_FALSE(start->isEnabled()) << "the Simulator takes clicks again once the box is answered";
    EXPECT_TRUE(stop->isEnabled());
    Click(stop);
    EXPECT_TRUE(start->isEnabled());

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/RawData")));
    EXPECT_EQ(frame->OnToggleRecording(), 0);
    app.StopPlugins();
    frame.reset();
    CWiring::UnplugAll(app, objects);
}
