/*
 * Collects the application's shared objects for the settings pages, and owns the geoid grid and
 * the matrix switch as statics created on first use.
 */
#include "shell/preferences/PageServices.h"

#include <QString>

#include "geodesy/GeoidGrid.h"
#include "shell/mainframe/SurveyApp.h"

CPageServices CPageServices::FromApp()
{
    CPageServices s;
    CSurveyApp* app = CSurveyApp::GetApp();
    s.geoidGrid = &ApplicationGeoidGrid();
    s.displayMatrices = &MatrixDisplaySwitch();
    // Without an application the grid and switch are already set; the rest stays empty.
    if (!app)
        return s;
    s.config = app->config.get();
    s.cfg = app->cfg.get();
    s.mobiles = app->mobiles.get();
    s.runDialog = [](const QString& className, const QString& what, QWidget* parent) {
        // Looked up at each call, not captured.
        CSurveyApp* current = CSurveyApp::GetApp();
        return current ? current->RunDialog(className, parent, what) : 0;
    };
    return s;
}

CGeoidGrid& ApplicationGeoidGrid()
{
    static CGeoidGrid grid;
    return grid;
}

bool& MatrixDisplaySwitch()
{
    static bool show = true;
    return show;
}
