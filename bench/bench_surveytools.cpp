// The survey view's mouse tools with a large project: hovering (the hit test runs on every mouse
// move) and one step of dragging a waypoint (move plus data pass without tracks), with 100,000
// sounding points on an 800 x 600 view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>
#include <memory>

#include "acquisition/GlobalOptions.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "QtBenchMain.h"

namespace {

// South-west corner of the view in map metres. The points, the waypoint and the extent are all
// placed relative to it, so pixel positions in the benchmarks follow from these offsets.
constexpr double kMinE = 499600.0, kMinN = 5799700.0;

// A whole project with its view, built anew each time a benchmark function is entered, before the
// timed loop. The map context and the project lists are global and hold plain pointers to members
// of this object, so only one may exist at a time.
struct CProject {
    CProject()
    {
        app.InitCollections();
        CCoordSys utm;
        app.cfg->LoadGrid(32631, utm);
        app.cfg->SetMapCoordSys(utm);
        CSoundingsSettings settings;
        // Read, changed and written back, so the other sounding settings keep their values.
        app.config->GetSoundings(settings);
        settings.showPositions = 1;
        app.config->SetSoundings(settings);
        CMapContext& c = MapContext();
        c.config = app.config.get();
        c.cfg = app.cfg.get();
        c.units = app.units.get();
        c.options = app.options.get();
        c.mobiles = app.mobiles.get();
        c.colorSets = &colorSets;
        c.layers = &layers;
        c.chartView = &chartView;
        CProjectLists& l = ProjectLists();
        l.comments = &comments;
        l.waypoints = &waypoints;
        l.areas = &areas;
        l.history = &history;
        l.viewPort = &chartView;
        auto* sounding = new CSounding;
        sounding->name = QStringLiteral("SNDG00001");
        // A survey of 100,000 points over the whole view, 8 per pixel row of a 500 x 200 block.
        for (int i = 0; i < 100000; ++i) {
            auto* r = new CSoundingRecord;
            // 500 points per row, 1.2 m apart, in 200 rows 2 m apart. The block therefore covers
            // 100 to 698.8 m east and 100 to 498 m north of the corner, leaving a free margin for
            // the mouse.
            r->easting = kMinE + 100.0 + (i % 500) * 1.2;
            r->northing = kMinN + 100.0 + (i / 500) * 2.0;
            r->depthHi = 5.0 + (i % 97) * 0.1;
            sounding->AddRecord(r);
        }
        app.soundings->Add(sounding);
        app.soundings->SetActive(sounding);
        auto* w = new CWaypoint;
        w->name = QStringLiteral("W");
        // Northing goes in before easting. The waypoint stands 50 m east and 550 m north of the
        // corner, outside the sounding block.
        app.cfg->MapToWGS84(kMinN + 550.0, kMinE + 50.0, w->latitude, w->longitude);
        waypoints.Add(w);
        app.options->cursorTool = 8;
        view = std::make_unique<CSurveyView>();
        view->resize(800, 600);
        view->show();
        QApplication::processEvents();
        // 800 x 600 m on 800 x 600 pixels gives one metre per pixel, with y counted down from the
        // north edge: the waypoint at 550 m north falls near pixel (50, 50). Set after the show
        // events have been handled, and followed by a full redraw with this extent.
        chartView.SetExtent(kMinE, kMinN, kMinE + 800.0, kMinN + 600.0);
        view->RedrawAll();
    }
    ~CProject()
    {
        // The view goes first, while the globals it may use still point to living objects. Then
        // the globals are emptied, so that they hold no pointers to members about to be destroyed.
        view.reset();
        ProjectLists() = CProjectLists();
        MapContext() = CMapContext();
    }

    CSurveyApp app;
    CChartView chartView;
    CLayers layers;
    CColorSets colorSets;
    CComments comments;
    CWaypoints waypoints;
    CAreas areas;
    CUndoRedo history;
    std::unique_ptr<CSurveyView> view;
};

void BM_HoverOverOneHundredThousandSoundings(benchmark::State& state)
{
    CProject project;
    int x = 0;
    for (auto _ : state) {
        // Over empty map beside the survey block: the whole hit test runs without a hit.
        project.view->OnMouseMove(QPoint(20 + (x++ % 40), 20), false);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_HoverOverOneHundredThousandSoundings)->Unit(benchmark::kMicrosecond);

void BM_DragWaypointStepWithOneHundredThousandSoundings(benchmark::State& state)
{
    CProject project;
    CWaypoint* w = project.waypoints.GetAt(0);
    // Pressed at the waypoint's own screen position, available after the redraw in the project's
    // constructor, so that the moves below drag it.
    project.view->OnLButtonDown(QPoint(w->screenX, w->screenY));
    int x = 0;
    for (auto _ : state)
        project.view->OnMouseMove(QPoint(50 + (x++ % 30), 50), true);
    // Ends the drag after the timed loop, so the release is not part of the step time.
    project.view->OnLButtonUp(QPoint(60, 50));
}
BENCHMARK(BM_DragWaypointStepWithOneHundredThousandSoundings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::RunWithQApplication(argc, argv);
}
