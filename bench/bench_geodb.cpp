// The geodesy service's per-position work: WGS84 to the map system under the conversion lock,
// and geoid separations from the EGM96 grid. Reads the staged factory files of the build.
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include <benchmark/benchmark.h>
#include <QFileInfo>
#include <unistd.h>

namespace {

// Times two lookups of the geodesy code on staged data files: conversion from WGS84 to a map grid,
// and geoid heights. StagedData locates the files relative to the running executable, so the
// current directory has no influence. Each benchmark loads its data before the timed loop and ends
// with an error if that did not work.
QString StagedData(const char* relative)
{
    char exe[4096] = {};
    // readlink adds no terminator and returns -1 on failure; the length passed on is then 0
    // instead of negative.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const QString dir = QFileInfo(QString::fromLocal8Bit(exe, n > 0 ? int(n) : 0)).absolutePath();
    return dir + QStringLiteral("/../stage/data/") + QString::fromLatin1(relative);
}

void BM_WGS84ToMap(benchmark::State& state)
{
    CCfg cfg;
    cfg.SetDatabasePath(StagedData("Database/geo.db"));
    CCoordSys r;
    r.gridId = static_cast<std::int32_t>(state.range(0));
    cfg.SetMapCoordSys(r);
    // Reading the system back shows whether the requested grid took effect; a different id ends
    // the run.
    if (cfg.GetMapCoordSys().gridId != r.gridId) {
        state.SkipWithError("geo.db not staged");
        return;
    }
    double lat = 52.0, n = 0, e = 0;
    for (auto _ : state) {
        cfg.WGS84ToMap(lat, 4.5, n, e);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(e);
        lat += 1e-7;
    }
}
BENCHMARK(BM_WGS84ToMap)->Arg(32631)->Arg(27700)->Arg(28992);

void BM_GeoidHeight(benchmark::State& state)
{
    CGeoidGrid grid;
    if (grid.Load(StagedData("Geoids/egm96_15.geo")) != 0) {
        state.SkipWithError("egm96_15.geo not staged");
        return;
    }
    grid.method = static_cast<std::int32_t>(state.range(0));
    double lon = -179.0, sum = 0;
    for (auto _ : state) {
        double n = 0;
        grid.GetHeight(lon, 40.3, n);
        sum += n;
        lon += 0.013;
        // Keeps the longitude within -179 to 179; at 0.013 degrees a step, one sweep takes 27,539
        // calls.
        if (lon > 179.0)
            lon = -179.0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GeoidHeight)->Arg(1)->Arg(3);

} // namespace

BENCHMARK_MAIN();
