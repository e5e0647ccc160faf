// WGS84 to the map system through the geodesy service (CCfg::WGS84ToMap: lock, transformer,
// pipeline), one point per call on one thread, beside PROJ's proj_trans on the same points:
// UTM zones 31N and 32N, the British National Grid, RD New, DHDN Soldner Berlin (NTv2 shift) and
// Lambert-93 (RGF93, whose shift to WGS84 is zero on the GRS 1980 ellipsoid). The map systems come
// from the staged geo.db of the build; PROJ builds its own operation from the EPSG codes.
#include "geodesy/Cfg.h"
#include <benchmark/benchmark.h>
#include <QFileInfo>
#include <random>
#include <unistd.h>
#include <vector>
#ifdef BV_BENCH_WITH_PROJ
#include <proj.h>
#endif

namespace {

struct MapSystem {
    const char* name;
    int grid;
    const char* epsg;
    double latMin, latMax, lonMin, lonMax;   // where the points fall
};

const MapSystem kSystems[] = {
    {"UTM 31N", 32631, "EPSG:32631", 0.0, 80.0, 0.0, 6.0},
    {"British National Grid", 27700, "EPSG:27700", 50.0, 58.5, -7.0, 1.7},
    {"RD New", 28992, "EPSG:28992", 50.8, 53.5, 3.4, 7.2},
    {"DHDN Soldner Berlin (NTv2 BETA2007)", 3068, "EPSG:3068", 52.3, 52.7, 13.1, 13.7},
    {"UTM 32N", 32632, "EPSG:32632", 47.3, 55.0, 6.0, 12.0},
    {"Lambert-93", 2154, "EPSG:2154", 41.3, 51.1, -5.2, 9.6},
};

constexpr size_t kPoints = 4096;   // cycled through; a power of two

struct Points {
    std::vector<double> lat, lon;
};

const Points& PointsOf(size_t system)
{
    static const std::vector<Points> all = [] {
        std::vector<Points> result;
        std::mt19937_64 rng(27700);
        for (const MapSystem& s : kSystems) {
            std::uniform_real_distribution<double> lat(s.latMin, s.latMax), lon(s.lonMin, s.lonMax);
            Points p;
            for (size_t i = 0; i < kPoints; ++i) {
                p.lat.push_back(lat(rng));
                p.lon.push_back(lon(rng));
            }
            result.push_back(std::move(p));
        }
        return result;
    }();
    return all[system];
}

QString StagedData(const char* relative)
{
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const QString dir = QFileInfo(QString::fromLocal8Bit(exe, n > 0 ? int(n) : 0)).absolutePath();
    return dir + QStringLiteral("/../stage/data/") + QString::fromLatin1(relative);
}

void BM_Ours_WGS84ToMap(benchmark::State& state)
{
    const size_t index = static_cast<size_t>(state.range(0));
    const MapSystem& s = kSystems[index];
    state.SetLabel(s.name);
    CCfg cfg;
    cfg.SetDatabasePath(StagedData("Database/geo.db"));
    CCoordSys r;
    r.gridId = s.grid;
    cfg.SetMapCoordSys(r);
    if (cfg.GetMapCoordSys().gridId != s.grid) {
        state.SkipWithError("geo.db not staged");
        return;
    }
    const Points& p = PointsOf(index);
    size_t i = 0;
    double n = 0, e = 0, sum = 0;
    for (auto _ : state) {
        cfg.WGS84ToMap(p.lat[i], p.lon[i], n, e);
        sum += n + e;
        i = (i + 1) & (kPoints - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Ours_WGS84ToMap)->DenseRange(0, 5);

#ifdef BV_BENCH_WITH_PROJ
void BM_Proj_Trans(benchmark::State& state)
{
    const size_t index = static_cast<size_t>(state.range(0));
    const MapSystem& s = kSystems[index];
    state.SetLabel(s.name);
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", s.epsg, nullptr);
    PJ* pj = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
    if (!pj) {
        state.SkipWithError("PROJ could not create the operation");
        if (raw)
            proj_destroy(raw);
        proj_context_destroy(ctx);
        return;
    }
    const Points& p = PointsOf(index);
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(p.lon[i], p.lat[i], 0.0, 0.0));
        sum += out.xy.x + out.xy.y;
        i = (i + 1) & (kPoints - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    proj_destroy(pj);
    proj_destroy(raw);
    proj_context_destroy(ctx);
}
BENCHMARK(BM_Proj_Trans)->DenseRange(0, 5);
#endif

} // namespace

BENCHMARK_MAIN();
