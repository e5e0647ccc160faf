// One NTv2 shift per call on the staged BETA2007 grid: our grid forward and inverse, beside
// PROJ's hgridshift on the same points. And one whole conversion per call from WGS84 to a system
// on that grid (DHDN / Soldner Berlin, EPSG:3068) beside one without a grid (UTM zone 32).
#include "geodesy/DatumGrid.h"
#include "geodesy/Projections.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <sstream>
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

// Argument 0: DHDN / Soldner Berlin on BETA2007; 1: WGS 84 / UTM zone 32N.
CCoordSys System(int which)
{
    CCoordSys r;
    if (which == 0) {
        r.gridId = 3068;
        r.projectionMethod = 230;
        r.axisA = 6377397.155;
        r.inverseFlattening = 299.1528128;
        r.latitudeOrigin = 52.4186482777778;
        r.longitudeOrigin = 13.6272036666667;
        r.falseEasting = 40000.0;
        r.falseNorthing = 10000.0;
        r.datumMethod = 5;
        r.datumGridFile = QString::fromLatin1(kGrid);
    } else {
        r.gridId = 32632;
        r.projectionMethod = 160;
        r.longitudeOrigin = 9.0;
        r.scaleFactor = 0.9996;
        r.falseEasting = 500000.0;
    }
    return r;
}

void BM_Ours_Wgs84ToSystem(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(which == 0 ? "EPSG:3068 (NTv2)" : "UTM 32");
    CProjections t;
    t.SetSource(CCoordSys());
    t.SetTarget(System(which));
    const auto& p = Points();
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        t.latitude = p[i].second;
        t.longitude = p[i].first;
        t.height = 0.0;
        t.Transform();
        sum += t.easting + t.northing;
        i = (i + 1) & (kPoints - 1);
    }
    if (!std::isfinite(sum))
        state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Ours_Wgs84ToSystem)->DenseRange(0, 1);

#ifdef BV_BENCH_WITH_PROJ
void BM_Proj_Wgs84ToSystem(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(which == 0 ? "EPSG:3068 (NTv2)" : "UTM 32");
    // Joined through a stream: GCC 12 warns falsely about std::string's operator+ at -O2.
    std::ostringstream targetText;
    if (which == 0)
        targetText << "+proj=cass +lat_0=52.4186482777778 +lon_0=13.6272036666667 +x_0=40000 +y_0=10000 "
                      "+ellps=bessel +nadgrids="
                   << kGrid << " +units=m +no_defs +type=crs";
    else
        targetText << "+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs +type=crs";
    const std::string target = targetText.str();
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create_crs_to_crs(ctx, "+proj=longlat +datum=WGS84 +no_defs +type=crs", target.c_str(), nullptr);
    if (!pj) {
        state.SkipWithError("PROJ could not create the conversion");
        proj_context_destroy(ctx);
        return;
    }
    const auto& p = Points();
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(p[i].first, p[i].second, 0.0, 0.0));
        sum += out.xy.x + out.xy.y;
        i = (i + 1) & (kPoints - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    proj_destroy(pj);
    proj_context_destroy(ctx);
}
BENCHMARK(BM_Proj_Wgs84ToSystem)->DenseRange(0, 1);

void BM_Proj_Hgridshift(benchmark::State& state)
{
    PJ_CONTEXT* ctx = proj_context_create();
    std::ostringstream defText;
    defText << "+proj=hgridshift +grids=" << kGrid;
    const std::string def = defText.str();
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
