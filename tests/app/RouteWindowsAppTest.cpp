// The route planner as the program opens it: one window at a time from the Navigation menu, and an
// autopilot plug-in's route-sent notice to the main window reaching the open planner.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "exchange/ui/DialogRoutePlanner.h"
#include "platform/Messages.h"
#include "project/ui/DialogNewProject.h"
#include "project/Waypoints.h"
#include "shell/explorer/ViewProject.h"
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

// The planner edits a route the project owns. When the project deletes that route (an undone step
// of the route list brings back copies; a new project empties the list) the planner lets it go and
// closes; nothing it does afterwards reaches the deleted route.
class RoutePlannerLifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.shellSlots.clearProject = [this] { objects.Clear(); };
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("routelife"), QStringLiteral("Routes.bvp")));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1100, 750)));
        routes = ProjectLists().routes;
        ASSERT_NE(routes, nullptr);
        QAction* create = FindCommand(frame->menuBar()->actions(), ID_CREATE_ROUTE);
        ASSERT_NE(create, nullptr);
        create->trigger();
        planner = OpenRoutePlanner();
        ASSERT_NE(planner, nullptr);
        route = planner->GetRoute();
        ASSERT_NE(route, nullptr);
        // Two points, so that the planner's list holds items that point into the route.
        for (int i = 0; i < 2; ++i)
            if (CWaypoint* p = route->AddNew()) {
                p->latitude = 52.0 + 0.01 * i;
                p->longitude = 4.0;
            }
        planner->RefreshList();
        ASSERT_EQ(planner->List()->rowCount(), 2);
    }
    void TearDown() override
    {
        menu.reset();
        frame.reset();
        CWiring::UnplugAll(app, objects);
    }
    void Command(int id)
    {
        QAction* action = FindCommand(frame->menuBar()->actions(), id);
        ASSERT_NE(action, nullptr);
        frame->UpdateCommandUI();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
    // True once the planner window has gone (closed and deleted).
    bool PlannerGone()
    {
        return shelltest::PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return planner.isNull();
        }, 3000);
    }

    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<QMenu> menu;
    CRoutes* routes = nullptr;
    CRoute* route = nullptr;
    QPointer<CDialogRoutePlanner> planner;
};

TEST_F(RoutePlannerLifetime, UndoingADuplicateOfTheRouteListClosesThePlanner)
{
    QDockWidget* pane = frame->Pane(157);
    ASSERT_NE(pane, nullptr);
    auto* explorer = dynamic_cast<CViewProject*>(pane->widget());
    ASSERT_NE(explorer, nullptr);
    explorer->FillTree();
    QTreeWidgetItem* group = explorer->GroupNode(CViewProject::kRoutes);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 1);
    explorer->Tree()->setCurrentItem(group->child(0));
    menu.reset(explorer->CreateContextMenu(group->child(0)));
    QAction* duplicate = FindCommand(menu->actions(), ID_EXPLORER_DUPLICATE);
    ASSERT_NE(duplicate, nullptr);
    duplicate->trigger();
    ASSERT_EQ(routes->GetCount(), 2);
    ASSERT_EQ(planner->GetRoute(), route);
    // The route's own lifetime tells whether it was deleted (a copy made after it may take its
    // address, so the address tells nothing).
    const std::weak_ptr<const void> planned = route->lifetime.Watch();

    // Undo puts copies of the earlier list in place: the planner's route is deleted.
    ASSERT_NO_FATAL_FAILURE(Command(ID_EDIT_UNDO));
    ASSERT_EQ(routes->GetCount(), 1);
    EXPECT_TRUE(planned.expired());
    EXPECT_EQ(planner->GetRoute(), nullptr);
    // Its commands have nothing to work on, and the window goes.
    planner->OnCommand(CDialogRoutePlanner::ID_REVERSE_ROUTE);
    planner->OnCommand(CDialogRoutePlanner::ID_SHOW_ON_MAP);
    EXPECT_EQ(planner->List()->rowCount(), 0);
    EXPECT_TRUE(PlannerGone());
    // The restored route keeps its points.
    EXPECT_EQ(routes->GetAt(0)->GetCount(), 2);
}

TEST_F(RoutePlannerLifetime, ANewProjectClosesThePlanner)
{
    // The project goes first, then the new project's dialog asks for a name: cancelled here.
    bool asked = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* no = box->button(QMessageBox::No);
            QTimer::singleShot(0, no ? no : box->buttons().value(0), &QAbstractButton::click);
        } else if (auto* dialog = dynamic_cast<CDialogNewProject*>(modal); dialog && !asked) {
            asked = true;
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    });
    user.start(20);
    ASSERT_NO_FATAL_FAILURE(Command(ID_FILE_NEW));
    user.stop();
    EXPECT_TRUE(asked);
    EXPECT_EQ(routes->GetCount(), 0);
    EXPECT_TRUE(PlannerGone());
}
