// Single-point forward and inverse conversions of the conformal projections, as the pipeline calls
// them: one object, one point at a time.
#include "geodesy/Projections.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Setup {
    int code;
    double lat0, lon0, p1, p2, azimuth, gamma, k, lat, lon;
};

const Setup kSetups[] = {
    {160, 0, 9, 0, 0, 0, 0, 0.9996, 52.0, 10.5},
    {140, 0, 0, 0, 0, 0, 0, 1, 40.0, 20.0},
    {110, 46.5, 3, 49, 44, 0, 0, 0, 47.0, 5.0},
    {170, 4, 102.25, 0, 0, 323.0257964666666, 323.1301023611111, 0.99984, 3.0, 101.0},
    {190, 46.9524055555556, 7.43958333333333, 0, 0, 0, 0, 1, 47.2, 8.1},
    {210, 52.1561605555556, 5.38763888888889, 0, 0, 0, 0, 0.9999079, 52.5, 6.0},
    {220, 90, 0, 0, 0, 0, 0, 0.994, 80.0, 45.0},
    {230, 52.4186482777778, 13.6272036666667, 0, 0, 0, 0, 0, 52.7, 13.9},
    {241, 49.5, 24.8333333333333, 78.5, 0, 30.2881397527778, 0, 0.9999, 50.0, 15.0},
};

std::unique_ptr<CProjection> Make(const Setup& s)
{
    CCoordSys r;
    r.projectionMethod = s.code;
    r.gridId = 1;
    r.latitudeOrigin = s.lat0;
    r.longitudeOrigin = s.lon0;
    r.parallelNorth = s.p1;
    r.parallelSouth = s.p2;
    r.azimuth = s.azimuth;
    r.rectifiedGridAngle = s.gamma;
    r.scaleFactor = s.k;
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

} // namespace

BENCHMARK_MAIN();
