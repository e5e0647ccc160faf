// The project explorer in its pane, and the project's lists for it and the application commands.
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/explorer/ViewProject.h"

#include <QPointer>

namespace {

// Builds the explorer when pane 157 is requested and keeps a guarded pointer to it, so a refresh
// does nothing before the pane exists or after Qt destroys it. The teardown removes both slots and
// empties the project lists.
QPointer<CViewProject> g_explorer;

const CWiring explorerWiring(
    [](CSurveyApp& app, CProjectObjects& objects) {
        objects.Expose(ProjectLists());
        app.shellSlots.panes[157] = [&app](QWidget* parent) -> QWidget* {
            g_explorer = new CViewProject(&app, parent);
            return g_explorer;
        };
        app.shellSlots.refreshProjectExplorer = []() {
            if (g_explorer)
                g_explorer->FillTree();
        };
    },
    [](CSurveyApp& app, CProjectObjects&) {
        app.shellSlots.panes.erase(157);
        app.shellSlots.refreshProjectExplorer = nullptr;
        // Empty lists keep later lookups from reaching project objects through old pointers.
        ProjectLists() = CProjectLists();
    });

} // namespace
