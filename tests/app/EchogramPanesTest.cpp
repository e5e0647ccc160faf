// The live echogram panes as the executable plugs them into the main window: the View menu opens
// each at about its own width, whatever the panes beside it already take.
#include <QDockWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/ui/ViewEchogram.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

TEST(EchogramPanesInMainWindow, ViewMenuOpensEachAtItsWidth)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    {
        // A layout kept from an earlier run in which the panes were never shown.
        auto earlier = std::make_unique<CMainFrame>(&app);
        earlier->resize(1280, 800);
        earlier->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(earlier.get()));
        earlier->SaveLayout();
    }
    {
        auto frame = std::make_unique<CMainFrame>(&app);
        frame->resize(1280, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // Command, pane and channel: low frequency, high frequency, sub-bottom.
        struct Case { int command, pane, channel; };
        for (const Case& c : {Case{33606, 161, 2}, Case{33607, 162, 1}, Case{33770, 163, 5}}) {
            frame->Action(c.command)->trigger();
            QDockWidget* dock = frame->Pane(c.pane);
            // The width is settled once the row's layout has run (a slow machine needs longer).
            ASSERT_TRUE(shelltest::PumpUntil([&] { return dock->width() >= 240; }, 10000)) << c.pane;
            ASSERT_TRUE(dock->isVisible()) << c.pane;
            auto* view = qobject_cast<CViewEchogram*>(dock->widget());
            ASSERT_NE(view, nullptr) << c.pane;
            EXPECT_EQ(view->Channel(), c.channel);
            // About its 300 pixels (the row's separators and the neighbours' shares take a little);
            // left alone the pane would open as a sliver of some 60 pixels.
            EXPECT_GE(dock->width(), 240) << c.pane;
            EXPECT_TRUE(frame->Action(c.command)->isChecked()) << c.pane;
        }
        shelltest::SaveScreen(shelltest::Grab(frame.get()), QStringLiteral("MainFrame_echogram_panes"));
    }
    CWiring::UnplugAll(app, objects);
}
