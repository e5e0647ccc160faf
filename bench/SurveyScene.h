// The survey view of a UTM 31N project over 4 × 2.5 km, shared by the map benchmarks: soundings in
// lines 10 m apart (1 m along a line beyond 100,000 points), optionally a 50,000-vertex boundary,
// the vessel at the centre. The view is shown at the size asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "platform/PlatformPaths.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"


struct CSurveyScene {
    int soundings = 0;
    std::unique_ptr<CSurveyApp> app;
    CColorSets colorSets;
    CLayers layers;
    CChartView chart;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CUndoRedo history;
    std::unique_ptr<CSurveyView> view;

    CSurveyScene(int width, int height, int count, bool mowingLine) : soundings(count)
    {
        app = std::make_unique<CSurveyApp>();
        app->InitCollections();
        CCoordSys utm;
        app->cfg->LoadGrid(32631, utm);
        app->cfg->SetMapCoordSys(utm);
        CSoundingsSettings s;
        app->config->GetSoundings(s);
        s.showPositions = 1;
        s.showValues = 1;
        app->config->SetSoundings(s);
        if (app->mobiles->GetCount() == 0)
            app->mobiles->AddDefaultVessel();

        CMapContext& c = MapContext();
        c.config = app->config.get();
        c.cfg = app->cfg.get();
        c.units = app->units.get();
        c.options = app->options.get();
        c.mobiles = app->mobiles.get();
        c.colorSets = &colorSets;
        c.layers = &layers;
        c.chartView = &chart;
        CProjectLists& l = ProjectLists();
        l.comments = &comments;
        l.waypoints = &waypoints;
        l.routes = &routes;
        l.areas = &areas;
        l.history = &history;

        // The points over 4 × 2.5 km in lines 10 m apart (100,000) or 1 m apart (1,000,000).
        auto* sounding = new CSounding;
        sounding->name = QStringLiteral("SNDG00001");
        std::mt19937 random(7);
        std::uniform_real_distribution<double> depth(5.0, 25.0);
        const double spacing = soundings > 100000 ? 1.0 : 10.0;
        const int perLine = static_cast<int>(4000.0 / spacing);
        for (int i = 0; i < soundings; ++i) {
            auto* r = new CSoundingRecord;
            r->easting = 498000.0 + (i % perLine) * spacing;
            r->northing = 5798750.0 + (i / perLine) * 10.0;
            r->depthHi = r->depthLo = depth(random);
            sounding->AddRecord(r);
        }
        app->soundings->Add(sounding);

        // A line of 50,000 vertices mowing the area: 20 runs of 2,500 vertices 1.6 m apart,
        // 125 m between runs.
        if (mowingLine) {
            CArea* line = areas.AddNew();
            for (int i = 0; i < 50000; ++i) {
                const int run = i / 2500, k = i % 2500;
                const double along = (run % 2 ? 2499 - k : k) * 1.6;
                line->AddVertex(498000.0 + along, 5798750.0 + 62.5 + run * 125.0);
            }
        }

        chart.SetExtent(498000, 5798750, 502000, 5801250);
        view = std::make_unique<CSurveyView>();
        view->resize(width, height);
        CGlobalData* live = app->mobiles->GetActiveData();
        live->easting = 500000.0;
        live->northing = 5800000.0;
        live->heading = 45.0;
        live->fresh[FRESH_POSITION] = 1;
        live->fresh[FRESH_HEADING] = 1;
        view->show();
        QApplication::processEvents();
    }
    ~CSurveyScene()
    {
        view.reset();
        MapContext() = CMapContext();
        ProjectLists() = CProjectLists();
    }
};

// Runs the benchmarks with the settings and data of a throw-away home on the off-screen platform;
// dropScene lets the scene go while the application still exists.
inline int RunSurveyBenchmarks(int argc, char** argv, const std::function<void()>& dropScene)
{
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", (data.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    dropScene();
    benchmark::Shutdown();
    return 0;
}
