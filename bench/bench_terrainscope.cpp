// The matrix viewer with a 2000 x 2000 matrix: building the surface (16 million vertices) and
// drawing frames with OpenGL. Frames need an X server: without DISPLAY the benchmark starts
// itself again under xvfb-run (Mesa's software rasteriser).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "TerrainScope/TerrainMesh.h"
#include "TerrainScope/TerrainScopeApp.h"
#include "TerrainScope/TerrainScopeView.h"
#include "foundation/Configuration.h"
#include "map/ColorSet.h"
#include "platform/PlatformPaths.h"
#include "map/ColorSets.h"
#include "processing/Grid.h"

namespace {

constexpr int kNodes = 2000;

// A seabed of gentle waves between 5 and 35 m with a few void holes.
std::unique_ptr<CGrid> MakeSeabed()
{
    auto grid = std::make_unique<CGrid>();
    grid->Create(kNodes, kNodes, 1);
    grid->SetExtent(400000.0, 6000000.0, 400000.0 + (kNodes - 1) * 2.0, 6000000.0 + (kNodes - 1) * 2.0);
    grid->SetCellSize(2.0);
    for (int r = 0; r < kNodes; ++r)
        for (int c = 0; c < kNodes; ++c) {
            const double v = 20.0 + 10.0 * std::sin(c * 0.01) * std::cos(r * 0.013) + 5.0 * std::sin((c + r) * 0.05);
            grid->SetValueAt(static_cast<uint32_t>(r * kNodes + c), (r * 7 + c * 13) % 9973 == 0 ? CGrid::kVoid : v);
        }
    return grid;
}

CColorSet* MakeColours()
{
    auto* set = new CColorSet;
    set->name = QStringLiteral("Depths");
    for (int i = 0; i < 30; ++i) {
        const CColorRange range{5.0 + i, 6.0 + i, RGB(i * 8, 255 - i * 8, 128)};
        set->AddRange(&range);
    }
    return set;
}

void BM_TerrainMeshBuild(benchmark::State& state)
{
    const auto grid = MakeSeabed();
    std::unique_ptr<CColorSet> colours(MakeColours());
    STerrainMesh mesh;
    for (auto _ : state) {
        BuildTerrainMesh(*grid, *colours, mesh);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}
BENCHMARK(BM_TerrainMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Frames of an 800 x 600 view; the argument is the view mode (1 filled, 2 wireframe, 3 points).
void BM_TerrainFrames(benchmark::State& state)
{
    CTerrainScopeApp app;
    app.ColorSets()->Add(MakeColours());
    CMatrix3dSettings options;
    app.Config()->GetMatrix3d(options);
    options.viewMode = static_cast<int>(state.range(0));
    options.enableLighting = 1;
    app.Config()->SetMatrix3d(options);
    CTerrainScopeView view;
    view.resize(800, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("no window");
        return;
    }
    {
        const auto grid = MakeSeabed();
        view.BuildMesh(grid.get());
    }
    view.grabFramebuffer();   // the upload
    for (auto _ : state) {
        view.Camera().direction += 1.0f;
        const QImage frame = view.grabFramebuffer();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetItemsProcessed(state.iterations());   // items per second = frames per second
    state.counters["triangles"] = static_cast<double>(view.TriangleCount());
}
BENCHMARK(BM_TerrainFrames)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("BV_BENCH_UNDER_XVFB")) {
        setenv("BV_BENCH_UNDER_XVFB", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        // No xvfb-run: the frames are skipped below.
    }
    // Shaders from the staged program root; data and profile in a folder of this run.
    if (!std::getenv("BATHOVISTA_DATA")) {
        static char folder[] = "/tmp/bench-terrainscope-XXXXXX";
        if (mkdtemp(folder)) {
            setenv("BATHOVISTA_DATA", folder, 1);
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    QApplication application(argc, argv);
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
