// The route planner, the route display options and the waypoint editor and manager, with the
// host's side of a route transfer: the autopilot plug-in's answer reaches the main window, which
// hands it to the open planner.
#include <QDialog>
#include <QPointer>
#include <variant>

#include "app/Wiring.h"
#include "exchange/ui/DialogRouteOptions.h"
#include "exchange/ui/DialogRoutePlanner.h"
#include "exchange/ui/DialogWaypoint.h"
#include "exchange/ui/DialogWaypoints.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The one planner the application holds; cleared when the window goes.
QPointer<CDialogRoutePlanner>& OpenPlanner()
{
    static QPointer<CDialogRoutePlanner> planner;
    return planner;
}

int RouteDialogResult(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

const CWiring wireRoutes(
    [](CSurveyApp& app, CProjectObjects&) {
        CSurveyApp* a = &app;
        CShellSlots& s = app.shellSlots;
        s.dialogs[QStringLiteral("CDialogRouteOptions")] = [a](QWidget* parent, const CDialogSubject&) {
            CDialogRouteOptions dialog(a->config.get(), ProjectLists().routes, parent);
            return RouteDialogResult(dialog.exec());
        };
        // The waypoint on its own; the caller adds a new one to the project.
        s.dialogs[QStringLiteral("CDialogWaypoint")] = [a](QWidget* parent, const CDialogSubject& subject) {
            auto* const* waypoint = std::get_if<CWaypoint*>(&subject);
            if (!waypoint || !*waypoint)
                return 2;
            CDialogWaypoint dialog(*waypoint, 0, nullptr, a->cfg.get(), a->config.get(), parent);
            return RouteDialogResult(dialog.exec());
        };
        s.dialogs[QStringLiteral("CDialogWaypoints")] = [a](QWidget* parent, const CDialogSubject&) {
            CDialogWaypoints dialog(ProjectLists().waypoints, a->cfg.get(), a->config.get(), parent);
            return RouteDialogResult(dialog.exec());
        };
        // Modeless: the planner stays open beside the map; while one is open another is not made.
        s.dialogs[QStringLiteral("CDialogRoutePlanner")] = [a](QWidget* parent, const CDialogSubject& subject) {
            auto* const* route = std::get_if<CRoute*>(&subject);
            if (!route || !*route)
                return 2;
            QPointer<CDialogRoutePlanner>& planner = OpenPlanner();
            if (planner && planner->isVisible())
                return 0;
            delete planner.data();
            SRoutePlannerContext context;
            context.cfg = a->cfg.get();
            context.config = a->config.get();
            context.sections = a->sections.get();
            context.waypoints = ProjectLists().waypoints;
            context.devices = &a->devices;
            context.runDialog = [a](QWidget* owner, const QString& className, const QString& what, CRoute* r) {
                return r ? a->RunDialog(className, owner, what, r) : a->RunDialog(className, owner, what);
            };
            QWidget* owner = a->GetMainFrame() ? static_cast<QWidget*>(a->GetMainFrame()) : parent;
            planner = new CDialogRoutePlanner(*route, context, owner);
            planner->setAttribute(Qt::WA_DeleteOnClose);
            planner->show();
            return 1;
        };
        s.routeSent = [] {
            if (CDialogRoutePlanner* planner = OpenPlanner())
                planner->OnRouteSent();
        };
    },
    [](CSurveyApp& app, CProjectObjects&) {
        delete OpenPlanner().data();
        for (const char* name : {"CDialogRouteOptions", "CDialogWaypoint", "CDialogWaypoints", "CDialogRoutePlanner"})
            app.shellSlots.dialogs.erase(QString::fromLatin1(name));
        app.shellSlots.routeSent = nullptr;
    });

} // namespace
