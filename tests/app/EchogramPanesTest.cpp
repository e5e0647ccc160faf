// The live echogram panes as the executable plugs them into the main window: the View menu opens
// each at about its own width, whatever the panes beside it already take.
#include <QDockWidget>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/ui/EchoGramDetail.h"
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

        // The narrow detail panels say "NO DATA" inside their plot frames, turned upright where the
        // words do not fit across: nothing dark left or right of a frame, and the words drawn
        // within every frame wide enough to hold them at a readable size.
        int worded = 0;
        for (int pane : {161, 162, 163}) {
            auto* echogram = qobject_cast<CViewEchogram*>(frame->Pane(pane)->widget());
            ASSERT_NE(echogram, nullptr) << pane;
            CEchoGramDetail* detail = echogram->Detail();
            ASSERT_NE(detail, nullptr) << pane;
            const QImage panel = detail->grab().toImage().convertToFormat(QImage::Format_RGB32);
            shelltest::SaveScreen(panel, QStringLiteral("MainFrame_echogram_no_data_%1").arg(pane));
            const QRect plot = detail->PlotRect().toAlignedRect();
            ASSERT_LT(plot.width(), 110) << pane << ": a panel narrower than the words at their full size";
            auto dark = [&panel](int x, int y) {
                const QRgb c = panel.pixel(x, y);
                return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
            };
            int outside = 0, inside = 0;
            for (int y = plot.top() + 3; y < plot.bottom() - 3; ++y)
                for (int x = 0; x < panel.width(); ++x) {
                    if (x < plot.left() - 1 || x > plot.right() + 1)
                        outside += dark(x, y);
                    else if (x > plot.left() + 2 && x < plot.right() - 2)
                        inside += dark(x, y);
                }
            EXPECT_EQ(outside, 0) << pane << ": dark pixels beside the plot frame";
            if (plot.width() >= 16) {
                EXPECT_GT(inside, 20) << pane << ": the words inside the frame";
                ++worded;
            }
        }
        EXPECT_GE(worded, 1) << "no panel was wide enough for the words";
    }
    CWiring::UnplugAll(app, objects);
}
