// The chart: the application's chart view, and what the chart and the map layers reach of the
// application (settings, geodesy, units, colour sets, options, vessels, the open project, the
// chart presentation library that draws navigational chart cells).
#include <QDialog>
#include <memory>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "canvas/Shapes.h"
#include "enc/S52.h"
#include "map/Layer.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogProjection.h"
#include "map/ChartView.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "shell/mainframe/MainFrame.h"
#include "map/MapContext.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The chart presentation library, its catalogues read when the first chart cell is drawn or
// queried (so a start without charts does not pay for them); without its catalogues cells draw as
// plain shapes and their features show their codes.
class CChartPresentation : public IS52Renderer {
public:
    void DrawLayer(CLayer* layer, CViewPort* viewPort) override
    {
        if (Loaded())
            m_s52.DrawLayer(layer, viewPort);
        else if (layer && layer->shapes)
            layer->shapes->Draw(viewPort, false);
    }
    QString ObjectClassAcronym(int code) override { return Loaded() ? m_s52.ObjectClassAcronym(code) : QString(); }
    QString AttributeAcronym(int code) override { return Loaded() ? m_s52.AttributeAcronym(code) : QString(); }

private:
    bool Loaded()
    {
        if (!m_tried) {
            m_tried = true;
            m_loaded = m_s52.Load();
            // The surveyor is told once, with the catalogue file and why it could not be read
            // (the box where the main window is up, the general log always).
            if (!m_loaded) {
                const QString why = m_s52.LoadError().isEmpty()
                    ? QStringLiteral("A catalogue in %1 could not be read.").arg(GetPresLibFolder())
                    : m_s52.LoadError();
                AppServices().ReportError(LOG_ERROR | 0x8, 0,
                                          QStringLiteral("[S-52] The chart presentation library could not be read: %1 Chart "
                                                         "cells are drawn without its symbols and colours, as plain lines, "
                                                         "points and areas.")
                                              .arg(why));
            }
        }
        return m_loaded;
    }

    CS52 m_s52;
    bool m_tried = false;
    bool m_loaded = false;
};

std::unique_ptr<CChartPresentation> g_s52;

const CWiring wireChart(
    [](CSurveyApp& app, CProjectObjects& objects) {
        CMapContext& c = MapContext();
        c.config = app.config.get();
        c.cfg = app.cfg.get();
        c.units = app.units.get();
        c.options = app.options.get();
        c.mobiles = app.mobiles.get();
        c.colorSets = objects.ColorSets();
        c.layers = objects.Layers();
        c.chartView = objects.ChartView();
        g_s52 = std::make_unique<CChartPresentation>();
        c.s52 = g_s52.get();
        c.isProjectOpen = [&app]() { return app.IsProjectOpen(); };
        c.projectionDialog = [&app](CCoordSys& record) {
            CDialogProjection dialog(&record, app.GetMainFrame(), app.cfg.get());
            return dialog.exec() == QDialog::Accepted;
        };
    },
    [](CSurveyApp&, CProjectObjects&) {
        MapContext() = CMapContext();
        g_s52.reset();
    });

} // namespace
