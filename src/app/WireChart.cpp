// The chart: the application's chart view, and what the chart and the map layers reach of the
// application (settings, geodesy, units, colour sets, options, vessels, the open project).
#include <QDialog>
#include <memory>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogProjection.h"
#include "map/ChartView.h"
#include "shell/mainframe/MainFrame.h"
#include "map/MapContext.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

std::unique_ptr<CChartView> g_chartView;

const CWiring wireChart(
    [](CSurveyApp& app, CProjectObjects& objects) {
        g_chartView = std::make_unique<CChartView>();
        CMapContext& c = MapContext();
        c.config = app.config.get();
        c.cfg = app.cfg.get();
        c.units = app.units.get();
        c.options = app.options.get();
        c.mobiles = app.mobiles.get();
        c.colorSets = objects.ColorSets();
        c.layers = objects.Layers();
        c.chartView = g_chartView.get();
        c.isProjectOpen = [&app]() { return app.IsProjectOpen(); };
        c.projectionDialog = [&app](CCoordSys& record) {
            CDialogProjection dialog(&record, app.GetMainFrame(), app.cfg.get());
            return dialog.exec() == QDialog::Accepted;
        };
    },
    [](CSurveyApp&, CProjectObjects&) {
        MapContext() = CMapContext();
        g_chartView.reset();
    });

} // namespace
