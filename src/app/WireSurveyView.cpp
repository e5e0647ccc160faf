// The survey chart in the middle of the main window, and the messages addressed to it.
#include "app/Wiring.h"
#include "map/ui/SurveyView.h"
#include "shell/SurveyApp.h"

namespace {

const CWiring wireSurveyView([](CSurveyApp& app, CProjectObjects&) {
    app.shellSlots.panes[0] = [](QWidget* parent) -> QWidget* { return new CSurveyView(parent); };
    app.shellSlots.mapView = [](unsigned code, std::intptr_t payload) {
        if (CSurveyView* view = CSurveyView::GetMapView())
            view->OnUser(code, payload);
    };
});

} // namespace
