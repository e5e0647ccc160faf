// Converting a whole project to another map projection: a project in ED50 / UTM 31 with one
// sounding set of 1,000,000 soundings, converted to WGS 84 / UTM 31 and back, each run writing the
// converted files, replacing the project's and opening the project again.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "QtBenchMain.h"
#include "acquisition/RawDataFiles.h"
#include "canvas/ViewPort.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/FileProject.h"
#include "project/MapLayerList.h"
#include "project/ProjectOptions.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Tides.h"
#include "project/Waypoints.h"
#include "shell/dialogs/ProjectReprojection.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

namespace {

// Builds a whole project around a CSurveyApp, fills it with a regular grid of soundings, saves it
// and then measures how long the reprojection takes on it. The constructor fills a table with
// pointers to the member collections and registers it before the project file is opened; the
// destructor withdraws it again. BM_Reproject_1M_Soundings builds the project once, outside the
// timed loop, and switches the target between the two coordinate systems loaded by the
// constructor, so each pass starts from the result of the one before.
struct ReprojectionProject {
    CSurveyApp app;
    // The comma expression runs InitCollections while the members are being initialised, after app
    // and before everything declared below it. The flag itself only carries the call and ends up
    // true.
    bool collections = (app.InitCollections(), true);
    CMapLayerRecords layers;
    CColorSetRecords colorSets;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CTitleBlockCells cells;
    CProjectOptionsRecord options;
    CViewPort viewPort;
    std::unique_ptr<CMainFrame> frame;
    QTemporaryDir folder;
    CCoordSys ed50, wgs84;

    explicit ReprojectionProject(int soundings)
    {
        SProjectObjects o;
        o.layers = &layers;
        o.colorSets = &colorSets;
        o.comments = &comments;
        o.waypoints = &waypoints;
        o.routes = &routes;
        o.areas = &areas;
        o.sections = app.sections.get();
        o.cells = &cells;
        o.options = &options;
        o.rawFilesVisible = &app.rawDataFiles->visible;
        o.soundings = app.soundings.get();
        o.viewPort = &viewPort;
        o.cfg = app.cfg.get();
        SetProjectObjects(&o);
        app.shellSlots.clearProject = [this]() { areas.RemoveAll(); };
        frame = std::make_unique<CMainFrame>(&app);
        CreateProjectFolders(folder.path());
        const QString path = folder.path() + QStringLiteral("/bench.bvp");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The grid code is the one loaded into ed50 below, so the first conversion, to wgs84, has
        // a real change of grid to do.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project>\n <projection>\n  <grid>23031</grid>\n"
                " </projection>\n</project>\n");
        f.close();
        app.GetDocument()->OnOpenDocument(path);
        app.cfg->LoadGrid(23031, ed50);
        app.cfg->LoadGrid(32631, wgs84);
        CSounding* set = app.soundings->AddNew(folder.path() + QStringLiteral("/Soundings"));
        for (int i = 0; i < soundings; ++i) {
            auto* r = new CSoundingRecord;
            r->time = 1.0e9 + i;
            // Soundings lie in rows of 1000, 10 apart both ways. For i = 2346 the column is 346
            // and the row 2, giving easting 433460, northing 4580020 and depth 11.
            r->easting = 430000.0 + (i % 1000) * 10.0;
            r->northing = 4580000.0 + (i / 1000) * 10.0;
            r->depthHi = 10.0 + (i % 7);
            set->AddRecord(r);
        }
        app.SetModified(true);
        app.GetDocument()->DoFileSave();
    }
    // The body runs before any member is destroyed, so the registered pointers are withdrawn while
    // their targets still exist.
    ~ReprojectionProject() { SetProjectObjects(nullptr); }
};

void BM_Reproject_1M_Soundings(benchmark::State& state)
{
    ReprojectionProject p(static_cast<int>(state.range(0)));
    // The project starts in ed50, so the first pass must go to wgs84.
    bool forth = true;
    for (auto _ : state) {
        CProjectReprojection run(&p.app);
        QString message;
        const int result = run.Run(forth ? p.wgs84 : p.ed50, CProjectReprojection::COptions(), message);
        if (result != 0)
            state.SkipWithError(qPrintable(message));
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Two fixed iterations make one conversion each way.
BENCHMARK(BM_Reproject_1M_Soundings)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::RunWithQApplication(argc, argv);
}
