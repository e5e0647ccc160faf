// WGS84 geographic <-> UTM zone 31 on one million points: our transformer beside PROJ.
#include "geodesy/Projections.h"
#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#ifdef BV_BENCH_WITH_PROJ
#include <proj.h>
#endif

namespace {

// Converts the same million points between WGS84 and UTM zone 31 in both directions, with
// CProjections and, if BV_BENCH_WITH_PROJ is defined, with PROJ. Data creates the points once and
// computes their grid coordinates with CProjections, so the inverse runs of both libraries start
// from identical input. One benchmark iteration is a pass over all points, and the item rate
// therefore counts points.
constexpr size_t kPoints = 1000000;

// Parallel arrays: index i is the same point in all four, and each holds kPoints values.
struct Points {
    std::vector<double> lat, lon, easting, northing;
};

const Points& Data()
{
    // Runs once, at the first call of Data, which each benchmark makes before its timed loop. The
    // fixed seed repeats the same random sequence in every run of the program.
    static const Points data = [] {
        Points p;
        std::mt19937_64 rng(31);
        // Longitudes 0 to 6 are the width of zone 31, so no point is more than 3 degrees from the
        // central meridian.
        std::uniform_real_distribution<double> lat(0.0, 80.0), lon(0.0, 6.0);
        p.lat.resize(kPoints);
        p.lon.resize(kPoints);
        for (size_t i = 0; i < kPoints; ++i) {
            p.lat[i] = lat(rng);
            p.lon[i] = lon(rng);
        }
        // Grid coordinates of the same points for the inverse runs.
        CCoordSys wgs84, utm;
        // These values must match Utm31(), or the inverse runs would read coordinates of one grid
        // as those of another.
        utm.projectionMethod = 160;
        utm.gridId = 32631;
        utm.longitudeOrigin = 3.0;
        utm.scaleFactor = 0.9996;
        utm.falseEasting = 500000.0;
        CProjections t;
        t.SetSource(wgs84);
        t.SetTarget(utm);
        p.easting.resize(kPoints);
        p.northing.resize(kPoints);
        for (size_t i = 0; i < kPoints; ++i) {
            t.latitude = p.lat[i];
            t.longitude = p.lon[i];
            // Inputs and results are fields of the same object, so all three inputs are set again
            // for each point.
            t.height = 0.0;
            t.Transform();
            p.easting[i] = t.easting;
            p.northing[i] = t.northing;
        }
        return p;
    }();
    return data;
}

CCoordSys Utm31()
{
    CCoordSys utm;
    utm.projectionMethod = 160;
    utm.gridId = 32631;
    utm.longitudeOrigin = 3.0;
    utm.scaleFactor = 0.9996;
    utm.falseEasting = 500000.0;
    return utm;
}

void BM_Transformer_Wgs84ToUtm31(benchmark::State& state)
{
    const Points& p = Data();
    CProjections t;
    // A default-constructed CCoordSys serves as WGS84 geographic, as in Data.
    t.SetSource(CCoordSys());
    t.SetTarget(Utm31());
    double sum = 0.0;
    for (auto _ : state) {
        for (size_t i = 0; i < kPoints; ++i) {
            t.latitude = p.lat[i];
            t.longitude = p.lon[i];
            t.height = 0.0;
            t.Transform();
            // Summing uses every result, so the compiler cannot discard the conversions.
            sum += t.easting;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_Transformer_Wgs84ToUtm31)->Unit(benchmark::kMillisecond);

void BM_Transformer_Utm31ToWgs84(benchmark::State& state)
{
    const Points& p = Data();
    CProjections t;
    t.SetSource(Utm31());
    t.SetTarget(CCoordSys());
    double sum = 0.0;
    for (auto _ : state) {
        for (size_t i = 0; i < kPoints; ++i) {
            t.easting = p.easting[i];
            t.northing = p.northing[i];
            t.height = 0.0;
            t.Transform();
            sum += t.latitude;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_Transformer_Utm31ToWgs84)->Unit(benchmark::kMillisecond);

#ifdef BV_BENCH_WITH_PROJ
// PROJ with EPSG:4326 -> EPSG:32631, normalised to longitude/latitude order, converting the same
// points in place with proj_trans_generic.
void RunProj(benchmark::State& state, PJ_DIRECTION direction)
{
    const Points& p = Data();
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", "EPSG:32631", nullptr);
    // EPSG:4326 has latitude first; the normalised object takes longitude as x, as the arrays
    // below are filled. It is a new object, so raw has to be destroyed as well.
    PJ* pj = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
    if (!pj) {
        state.SkipWithError("PROJ could not create EPSG:4326 -> EPSG:32631");
        if (raw)
            proj_destroy(raw);
        proj_context_destroy(ctx);
        return;
    }
    std::vector<double> x(kPoints), y(kPoints);
    double sum = 0.0;
    for (auto _ : state) {
        // The conversion overwrites x and y, so the input is restored before each pass, or the
        // second would take eastings for longitudes. The copying is kept out of the measured time.
        state.PauseTiming();
        if (direction == PJ_FWD) {
            x = p.lon;
            y = p.lat;
        } else {
            x = p.easting;
            y = p.northing;
        }
        state.ResumeTiming();
        // Both arrays are stepped through one double at a time; height and time are absent, hence
        // the null pointers with count 0.
        proj_trans_generic(pj, direction, x.data(), sizeof(double), kPoints, y.data(), sizeof(double), kPoints,
                           nullptr, 0, 0, nullptr, 0, 0);
        sum += x[kPoints / 2];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
    // Both transformations belong to the context and go before it.
    proj_destroy(pj);
    proj_destroy(raw);
    proj_context_destroy(ctx);
}

void BM_Proj_Wgs84ToUtm31(benchmark::State& state)
{
    RunProj(state, PJ_FWD);
}
BENCHMARK(BM_Proj_Wgs84ToUtm31)->Unit(benchmark::kMillisecond);

void BM_Proj_Utm31ToWgs84(benchmark::State& state)
{
    RunProj(state, PJ_INV);
}
BENCHMARK(BM_Proj_Utm31ToWgs84)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
