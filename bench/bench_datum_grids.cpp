// One NTv2 shift per call on the staged BETA2007 grid: our grid forward and inverse, beside
// PROJ's hgridshift on the same points.
#include "geodesy/DatumGrid.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>
#ifdef BV_BENCH_WITH_PROJ
#include <proj.h>
#endif

namespace {

const char* const kGrid = "/usr/share/proj/BETA2007.gsb";
constexpr size_t kPoints = 4096;

const std::vector<std::pair<double, double>>& Points()   // (lon, lat) degrees inside the grid
{
    static const std::vector<std::pair<double, double>> points = [] {
        std::mt19937_64 rng(3068);
        std::uniform_real_distribution<double> lon(6.0, 15.0), lat(47.5, 55.0);
        std::vector<std::pair<double, double>> p;
        for (size_t i = 0; i < kPoints; ++i)
            p.emplace_back(lon(rng), lat(rng));
        return p;
    }();
    return points;
}

void BM_Ours_NTv2(benchmark::State& state)
{
    CDatumGrid grid;
    if (grid.Load(QString::fromLatin1(kGrid)) != 0) {
        state.SkipWithError("BETA2007.gsb missing");
        return;
    }
    const bool inverse = state.range(0) != 0;
    state.SetLabel(inverse ? "inverse" : "forward");
    const auto& p = Points();
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        double x = p[i].first * M_PI / 180, y = p[i].second * M_PI / 180;
        if (inverse)
            grid.ShiftInverse(x, y);
        else
            grid.ShiftForward(x, y);
        sum += x + y;
        i = (i + 1) & (kPoints - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Ours_NTv2)->DenseRange(0, 1);

#ifdef BV_BENCH_WITH_PROJ
void BM_Proj_Hgridshift(benchmark::State& state)
{
    PJ_CONTEXT* ctx = proj_context_create();
    const std::string def = std::string("+proj=hgridshift +grids=") + kGrid;
    PJ* pj = proj_create(ctx, def.c_str());
    if (!pj) {
        state.SkipWithError("PROJ could not create hgridshift");
        proj_context_destroy(ctx);
        return;
    }
    const PJ_DIRECTION dir = state.range(0) != 0 ? PJ_INV : PJ_FWD;
    state.SetLabel(dir == PJ_INV ? "inverse" : "forward");
    const auto& p = Points();
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        const PJ_COORD out =
            proj_trans(pj, dir, proj_coord(p[i].first * M_PI / 180, p[i].second * M_PI / 180, 0.0, 0.0));
        sum += out.lp.lam + out.lp.phi;
        i = (i + 1) & (kPoints - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    proj_destroy(pj);
    proj_context_destroy(ctx);
}
BENCHMARK(BM_Proj_Hgridshift)->DenseRange(0, 1);
#endif

} // namespace

BENCHMARK_MAIN();
