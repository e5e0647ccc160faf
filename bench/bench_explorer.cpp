// The project explorer's rebuild (FillTree) with 10,000 leaves: 2,000 each of waypoints,
// comments, boundaries, sections and routes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "acquisition/GlobalOptions.h"
#include "platform/PlatformPaths.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/MapLayerList.h"
#include "project/Sections.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/explorer/ViewProject.h"

namespace {

// Times the rebuild of the project tree over five equally large kinds of items. The benchmark
// points the shared ProjectLists at its own local collections, puts the sections in the
// application's collection, and creates one view whose FillTree is the only work repeated. main
// redirects the data, configuration and home folders to a temporary one before Qt and the
// application start, and the order of those steps matters.
void BM_FillTree(benchmark::State& state)
{
    CSurveyApp app;
    app.InitCollections();
    app.SetProjectPath(QStringLiteral("/tmp/bench.prj"));
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CMapLayerRecords layers;
    CProjectLists& lists = ProjectLists();
    lists.comments = &comments;
    lists.waypoints = &waypoints;
    lists.routes = &routes;
    lists.areas = &areas;
    lists.layers = &layers;
    // Integer division: 10000 gives 2000 of each kind. The item count at the end uses each * 5
    // rather than the argument, so it stays right when the argument is no multiple of five.
    const int each = static_cast<int>(state.range(0)) / 5;
    for (int i = 0; i < each; ++i) {
        auto* c = new CComment;
        c->text = QStringLiteral("Comment %1").arg(i);
        c->latitude = 52.0;
        c->longitude = 4.0 + i * 1e-5;
        comments.Add(c);
        auto* w = new CWaypoint;
        w->name = QStringLiteral("WP%1").arg(i);
        w->symbol = i % 20;
        waypoints.Add(w);
        CArea* a = areas.AddNew();
        a->description = QStringLiteral("area %1").arg(i);
        auto* s = new CSection(0, i, 100, i);
        s->name = QStringLiteral("L%1").arg(i);
        app.sections->Add(s);
        routes.AddNew()->description = QStringLiteral("route %1").arg(i);
    }
    CViewProject view(&app);
    view.resize(300, 800);
    for (auto _ : state) {
        view.FillTree();
        benchmark::DoNotOptimize(view.Tree()->topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * each * 5);
    // The shared lists hold addresses of local collections, so they are cleared before those go
    // out of scope; otherwise the pointers would dangle.
    lists = CProjectLists();
}
BENCHMARK(BM_FillTree)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Declared before the QApplication and so destroyed after it: the folder still exists while
    // the application shuts down.
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", data.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("HOME", data.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    benchmark::Initialize(&argc, argv);
    // Initialize removes the options it knows from argv; an argument left over ends the program
    // with 1 before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
