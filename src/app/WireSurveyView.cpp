// The survey chart in the middle of the main window, the messages addressed to it and the view
// commands of the main window's menus and keys that the application's own table does not carry.
#include "app/Wiring.h"
#include "map/ui/SurveyView.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Navigation keys, rotation, fit, copy, print and preview.
const int kViewCommands[] = {33836, 33837, 33827, 33828, 33829, 33830, 33152, 33154,
                             33155, 33157, 32784, 33049, 57607, 57608, 57609};

const CWiring wireSurveyView([](CSurveyApp& app, CProjectObjects&) {
    app.shellSlots.panes[0] = [](QWidget* parent) -> QWidget* { return new CSurveyView(parent); };
    app.shellSlots.mapView = [](unsigned code, std::intptr_t payload) {
        if (CSurveyView* view = CSurveyView::GetMapView())
            view->OnUser(code, payload);
        else if (code == CSurveyView::UM_MAP_MARKER)
            CSurveyView::DiscardMessage(code, payload);
    };
    for (int id : kViewCommands)
        app.shellSlots.commands[id] = [id](QWidget*) {
            if (CSurveyView* view = CSurveyView::GetMapView())
                view->OnCommand(id);
        };
});

} // namespace
