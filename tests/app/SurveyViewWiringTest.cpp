// The survey view as the executable plugs it into the main window: the map in the middle, the
// marker message forwarded by the main window, the view commands of the command slots and the
// view's status panes in the main window's status bar.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "acquisition/RawDataPosition.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"

TEST(SurveyViewInMainWindow, MessagesCommandsAndPanesReachTheView)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    CCoordSys utm;
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects, &utm));
    {
        std::unique_ptr<CMainFrame> frame;
        CSurveyView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        EXPECT_TRUE(frame->isAncestorOf(view));
        CChartView* chart = MapContext().chartView;
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->GetScreenWidth(), view->width());
        EXPECT_GT(view->fullPasses, 0) << "the first size made the first full pass";

        // The main window passes the marker record on; the view takes and frees it.
        auto* record = new CRawDataPosition;
        record->easting = 500000;
        record->northing = 0;
        frame->OnUser(CSurveyView::UM_MAP_MARKER, reinterpret_cast<LPARAM>(record));
        EXPECT_TRUE(view->HasMarker());
        EXPECT_EQ(view->MarkerX(), 500000);
        frame->OnUser(CSurveyView::UM_MAP_MARKER, 0);
        EXPECT_FALSE(view->HasMarker());

        // The view commands that the application's table does not carry run in the view.
        chart->SetRotation(0);
        for (int id : {33155, 33155, 33154}) {
            ASSERT_TRUE(app.shellSlots.commands.count(id)) << id;
            app.shellSlots.commands.at(id)(frame.get());
        }
        EXPECT_EQ(chart->GetRotation(), 15);

        // The view fills its panes of the status bar.
        view->OnTimer(1);
        EXPECT_EQ(frame->StatusBar()->GetPaneText(1), QStringLiteral("#32631 - ") + utm.projectedName);
        EXPECT_TRUE(frame->StatusBar()->GetPaneText(3).startsWith(QStringLiteral("H: ")));
        EXPECT_TRUE(frame->StatusBar()->GetPaneText(4).startsWith(QStringLiteral("V: ")));
    }
    CWiring::UnplugAll(app, objects);
}
