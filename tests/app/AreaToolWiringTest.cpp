// The map's Area tool as the executable plugs it in: chosen from the main window's command, it
// opens the Area Calculation window, which follows the corners clicked on the map.
#include <QApplication>
#include <QAction>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "acquisition/GlobalOptions.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "processing/ui/DialogArea.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

TEST(AreaToolInMainWindow, TheToolCommandOpensTheAreaWindow)
{
    CSurveyApp app;
    // The objects are declared after the application and so are destroyed before it.
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    QString folder;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("AreaTool"), QStringLiteral("AreaTool.prj"), &folder));
    {
        std::unique_ptr<CMainFrame> frame;
        CSurveyView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        // A disabled QAction ignores trigger(), so the command states are brought up to date
        // first.
        frame->UpdateCommandUI();
        QAction* tool = frame->Action(ID_TOOL_AREA);
        ASSERT_NE(tool, nullptr);
        tool->trigger();
        ASSERT_EQ(app.options->cursorTool, TOOL_AREA);
        // Ten metres per pixel around the origin of the zone's grid.
        CChartView* chart = MapContext().chartView;
        // The extent takes its size from the view, ten metres for each pixel in both directions,
        // so distances on the map follow directly from the pixel positions below.
        chart->SetExtent(500000.0, 5800000.0, 500000.0 + 10.0 * view->width(), 5800000.0 + 10.0 * view->height());
        const auto press = [&](QPoint p, QEvent::Type type, Qt::MouseButtons buttons) {
            // The left button is named as the cause of both events, while the held buttons are
            // empty on release, as Qt reports a real click.
            QMouseEvent e(type, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &e);
        };
        const auto click = [&](QPoint p) {
            press(p, QEvent::MouseButtonPress, Qt::LeftButton);
            press(p, QEvent::MouseButtonRelease, Qt::NoButton);
        };
        const auto move = [&](QPoint p) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(view, &e);
        };
        click(QPoint(100, 300));
        move(QPoint(200, 300));
        click(QPoint(200, 300));
        // The third corner is only hovered, not clicked. The points form a right triangle with
        // legs of 100 pixels, or 1000 m, so the area is 1000 * 1000 / 2 = 500000. Pixel rows count
        // downwards, so the last leg points up the map: length 1000 and bearing 0.
        move(QPoint(200, 200));
        auto* window = dynamic_cast<CDialogArea*>(view->AreaWindow());
        ASSERT_NE(window, nullptr) << "the program plugs the Area Calculation window in";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Text(CDialogArea::IDC_LENGTH), QStringLiteral("1000.000"));
        EXPECT_EQ(window->Text(CDialogArea::IDC_BEARING), QStringLiteral("0.0"));
        EXPECT_EQ(window->Text(CDialogArea::IDC_AREA), QStringLiteral("500000"));
        bvtest::SaveScreen(frame.get(), QStringLiteral("main_window_area_tool"));
        bvtest::SaveScreen(window, QStringLiteral("main_window_area_window"));
    }
    // The main window is destroyed at the end of the block above, before the objects it works with
    // are unplugged.
    CWiring::UnplugAll(app, objects);
}
