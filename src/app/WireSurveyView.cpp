// The survey chart in the middle of the main window, the messages addressed to it and the view
// commands of the main window's menus and keys that the application's own table does not carry.
#include "app/Wiring.h"
#include "map/ui/SurveyView.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Navigation keys, rotation, fit, copy, print and preview.
const int kViewCommands[] = {ID_VIEW_ZOOM_IN,      ID_VIEW_ZOOM_OUT,    ID_VIEW_PAN_UP,       ID_VIEW_PAN_DOWN,
                             ID_VIEW_PAN_LEFT,     ID_VIEW_PAN_RIGHT,   ID_VIEW_ROTATE,       ID_VIEW_ROTATE_LEFT,
                             ID_VIEW_ROTATE_RIGHT, ID_VIEW_NORTH_UP,    ID_VIEW_FIT_ALL,      ID_VIEW_COPY,
                             ID_FILE_PRINT,        ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW};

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
