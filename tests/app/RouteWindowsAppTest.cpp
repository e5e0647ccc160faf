// The route planner as the program opens it: one window at a time from the Navigation menu, and an
// autopilot plug-in's route-sent notice to the main window reaching the open planner.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "exchange/ui/DialogRoutePlanner.h"
#include "platform/Messages.h"
#include "project/Waypoints.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"

namespace {

QAction* FindCommand(const QList<QAction*>& actions, int id)
{
    for (QAction* a : actions) {
        if (a->menu())
            if (QAction* inner = FindCommand(a->menu()->actions(), id))
                return inner;
        if (!a->isSeparator() && a->data().toInt() == id)
            return a;
    }
    return nullptr;
}

CDialogRoutePlanner* OpenRoutePlanner()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* planner = dynamic_cast<CDialogRoutePlanner*>(w); planner && planner->isVisible())
            return planner;
    return nullptr;
}

} // namespace

TEST(RouteWindowsApp, OnePlannerAtATimeAndTheRouteSentNoticeReachesIt)
{
    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("routeapp"), QStringLiteral("Routes.bvp")));
    ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1100, 750)));
    QAction* create = FindCommand(frame->menuBar()->actions(), ID_CREATE_ROUTE);
    ASSERT_NE(create, nullptr);
    CRoutes* routes = ProjectLists().routes;
    ASSERT_NE(routes, nullptr);
    const int before = routes->GetCount();

    create->trigger();
    QPointer<CDialogRoutePlanner> planner = OpenRoutePlanner();
    ASSERT_NE(planner, nullptr);
    EXPECT_EQ(planner->windowTitle(), QStringLiteral("Tervaloquine Bathovista - Route Planner"));
    EXPECT_FALSE(planner->isModal());
    EXPECT_EQ(routes->GetCount(), before + 1);
    EXPECT_EQ(planner->GetRoute(), routes->GetAt(before));
    // A second Create Route while it is open does nothing.
    create->trigger();
    EXPECT_EQ(routes->GetCount(), before + 1);
    EXPECT_EQ(OpenRoutePlanner(), planner.data());

    // The plug-in posts to its host window, the main window; the planner tells the user.
    HWND host = RegisterMessageWindow(frame.get());
    ASSERT_TRUE(PostMessageW(host, WM_USER, 1047, 0));
    ASSERT_TRUE(shelltest::PumpUntil([&] { return planner && planner->SentBox() && planner->SentBox()->isVisible(); }, 5000));
    shelltest::SaveScreen(planner.data(), QStringLiteral("app-route-planner"));

    // Closed, it goes; the next Create Route opens a new one.
    planner->close();
    EXPECT_FALSE(planner->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(planner.isNull());
    create->trigger();
    EXPECT_NE(OpenRoutePlanner(), nullptr);
    EXPECT_EQ(routes->GetCount(), before + 2);

    frame.reset();
    CWiring::UnplugAll(app, objects);
}
