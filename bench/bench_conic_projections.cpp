// Single-point forward and inverse conversions of the conic and azimuthal projections, as the
// pipeline calls them (one object, one point at a time), beside PROJ's proj_trans on the same
// projection and point where PROJ is available.
#include "geodesy/Projections.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#ifdef BV_BENCH_WITH_PROJ
#include <proj.h>
#endif

namespace {

struct Setup {
    int code;
    double lat0, lon0, p1, p2, lat, lon;
    const char* proj;   // the same projection for PROJ (WGS84 ellipsoid or sphere of radius a)
};

const Setup kSetups[] = {
    {130, 23, -96, 29.5, 45.5, 40.0, -90.0, "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +ellps=WGS84"},
    {470, 40, 20, 35, 50, 45.0, 25.0, "+proj=eqdc +lat_0=40 +lon_0=20 +lat_1=35 +lat_2=50 +ellps=WGS84"},
    {250, 0, -54, 0, 0, -20.0, -45.0, "+proj=poly +lat_0=0 +lon_0=-54 +ellps=WGS84"},
    {320, 0, 2, 45, 0, 48.0, 6.0, "+proj=bonne +lat_1=45 +lon_0=2 +ellps=WGS84"},
    {120, 52, 10, 0, 0, 48.0, 16.0, "+proj=laea +lat_0=52 +lon_0=10 +ellps=WGS84"},
    {430, 9.5, 138.2, 0, 0, 9.8, 138.4, "+proj=aeqd +lat_0=9.5 +lon_0=138.2 +ellps=WGS84"},
    {431, 13.47, 144.75, 0, 0, 13.6, 144.9, "+proj=aeqd +guam +lat_0=13.47 +lon_0=144.75 +ellps=WGS84"},
    {400, 40, -100, 0, 0, 45.0, -90.0, "+proj=gnom +lat_0=40 +lon_0=-100 +R=6378137"},
    {390, 40, -100, 0, 0, 45.0, -90.0, "+proj=ortho +lat_0=40 +lon_0=-100 +R=6378137"},
};

std::unique_ptr<CProjection> Make(const Setup& s)
{
    CCoordSys r;   // WGS84 ellipsoid
    r.projectionMethod = s.code;
    r.gridId = 1;
    r.latitudeOrigin = s.lat0;
    r.longitudeOrigin = s.lon0;
    r.parallelNorth = s.p1;
    r.parallelSouth = s.p2;
    return std::unique_ptr<CProjection>(CProjections::CreateProjection(r));
}

void BM_Forward(benchmark::State& state)
{
    const Setup& s = kSetups[state.range(0)];
    auto p = Make(s);
    const double lat = DegToRad(s.lat), lon = DegToRad(s.lon);
    for (auto _ : state) {
        p->latitude = lat;
        p->longitude = lon;
        p->Forward();
        benchmark::DoNotOptimize(p->x);
        benchmark::DoNotOptimize(p->y);
    }
    state.SetLabel(std::to_string(s.code));
}

void BM_Inverse(benchmark::State& state)
{
    const Setup& s = kSetups[state.range(0)];
    auto p = Make(s);
    p->latitude = DegToRad(s.lat);
    p->longitude = DegToRad(s.lon);
    p->Forward();
    const double x = p->x, y = p->y;
    for (auto _ : state) {
        p->x = x;
        p->y = y;
        p->Inverse();
        benchmark::DoNotOptimize(p->latitude);
        benchmark::DoNotOptimize(p->longitude);
    }
    state.SetLabel(std::to_string(s.code));
}

BENCHMARK(BM_Forward)->DenseRange(0, std::size(kSetups) - 1);
BENCHMARK(BM_Inverse)->DenseRange(0, std::size(kSetups) - 1);

#ifdef BV_BENCH_WITH_PROJ
// PROJ's projection alone (no datum step), one point per proj_trans call.
void RunProj(benchmark::State& state, PJ_DIRECTION direction)
{
    const Setup& s = kSetups[state.range(0)];
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, s.proj);
    if (!pj) {
        state.SkipWithError("PROJ could not create the projection");
        proj_context_destroy(ctx);
        return;
    }
    PJ_COORD c = proj_coord(DegToRad(s.lon), DegToRad(s.lat), 0, 0);
    if (direction == PJ_INV)
        c = proj_trans(pj, PJ_FWD, c);
    const PJ_COORD in = c;
    for (auto _ : state) {
        PJ_COORD out = proj_trans(pj, direction, in);
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(std::to_string(s.code));
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

void BM_ProjForward(benchmark::State& state)
{
    RunProj(state, PJ_FWD);
}

void BM_ProjInverse(benchmark::State& state)
{
    RunProj(state, PJ_INV);
}

BENCHMARK(BM_ProjForward)->DenseRange(0, std::size(kSetups) - 1);
BENCHMARK(BM_ProjInverse)->DenseRange(0, std::size(kSetups) - 1);
#endif

} // namespace

BENCHMARK_MAIN();
