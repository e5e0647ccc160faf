// Speed of the geometry helpers on the paths that call them for every fix or every vertex.
#include "foundation/HelperGeometry.h"
#include "foundation/RegExp.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

namespace {

// Times geometry helpers on single calls, a polygon area over many vertices and a regular
// expression replacement. The runs on single calls shift one argument by 1e-9 per iteration, so
// successive inputs differ while the geometry stays practically the same. Step is the vertex type
// handed to PolygonAreaFromDeltas. Setup such as the step vectors and the source text is done
// before the timed loops.
struct Step {
    double x, y;
};

void BM_VincentyDistanceShort(benchmark::State& state)
{
    double lon = 4.0;
    for (auto _ : state) {
        // Two positions about 1.1 km apart, nearly due north; the long run below spans more than
        // 5,500 km.
        benchmark::DoNotOptimize(VincentyDistance(52.0, 4.0, 52.01, lon));
        lon += 1e-9;
    }
}
BENCHMARK(BM_VincentyDistanceShort);

void BM_VincentyDistanceLong(benchmark::State& state)
{
    double lon = -74.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VincentyDistance(51.5, -0.1, 40.7, lon));
        lon += 1e-9;
    }
}
BENCHMARK(BM_VincentyDistanceLong);

void BM_VincentyDirect(benchmark::State& state)
{
    double lat2 = 0.0, lon2 = 0.0, azimuth = 33.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VincentyDirect(52.0, 4.0, azimuth, 5.144444444, lat2, lon2));
        // The position comes back through lat2 and lon2, so both are marked as used besides the
        // return value.
        benchmark::DoNotOptimize(lat2);
        benchmark::DoNotOptimize(lon2);
        azimuth += 1e-9;
    }
}
BENCHMARK(BM_VincentyDirect);

void BM_GreatCircleBearing(benchmark::State& state)
{
    double lon = 4.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GreatCircleBearing(52.0, 4.0, 52.01, lon));
        lon += 1e-9;
    }
}
BENCHMARK(BM_GreatCircleBearing);

void BM_CrossTrackDistance(benchmark::State& state)
{
    double lon = 4.001;
    for (auto _ : state) {
        // The first two positions lie on the meridian 4.0; the third is midway between them in
        // latitude and some 69 m to the east.
        benchmark::DoNotOptimize(CrossTrackDistance(52.0, 4.0, 52.01, 4.0, 52.005, lon));
        lon += 1e-9;
    }
}
BENCHMARK(BM_CrossTrackDistance);

void BM_PointToSegmentDistance(benchmark::State& state)
{
    double px = 500005.0, d = 0.0;
    for (auto _ : state) {
        // The nearest point falls inside the segment, a quarter of the way along at (500002.5,
        // 6000002.5), which is about 3.54 from the point.
        benchmark::DoNotOptimize(PointToSegmentDistance(500000.0, 6000000.0, 500010.0, 6000010.0, px, 6000000.0, d));
        benchmark::DoNotOptimize(d);
        px += 1e-9;
    }
}
BENCHMARK(BM_PointToSegmentDistance);

void BM_IntersectSegments(benchmark::State& state)
{
    double x = 0.0, y = 0.0, x4 = 500100.0;
    for (auto _ : state) {
        // The segments are the diagonals of a square with sides of 100 and cross at (500050,
        // 6000050).
        benchmark::DoNotOptimize(IntersectSegments(500000.0, 6000000.0, 500100.0, 6000100.0, 500000.0, 6000100.0,
                                                   x4, 6000000.0, x, y));
        x4 += 1e-9;
    }
}
BENCHMARK(BM_IntersectSegments);

// Area of a boundary of n vertices from its step vectors.
void BM_PolygonAreaFromDeltas(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<Step> steps(n);
    for (int i = 0; i < n; ++i) {
        // Unit steps that turn by 360 / n degrees, 0.36 for n = 1000, add up to zero, so the
        // boundary closes.
        const double a = 6.283185307179586 * i / n;
        steps[i] = {std::cos(a), std::sin(a)};
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PolygonAreaFromDeltas(steps));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolygonAreaFromDeltas)->Arg(1000)->Arg(100000);

// Stripping the paragraph codes of a multi-line text.
void BM_RegExpReplaceParagraphs(benchmark::State& state)
{
    QString source;
    for (int i = 0; i < 50; ++i)
        source += QStringLiteral("Line of text number %1\\P").arg(i);
    CRegExp re;
    const QString format = QStringLiteral("\n");
    // After C++ unescaping the pattern is two backslashes and a P, which matches the one backslash
    // and P that end each source line.
    const QString pattern = QStringLiteral("\\\\P");
    for (auto _ : state) {
        // A fresh copy each time, so every iteration starts with all 50 codes even when the text
        // is edited in place.
        QString text = source;
        benchmark::DoNotOptimize(re.Replace(text, format, pattern, 0));
    }
}
BENCHMARK(BM_RegExpReplaceParagraphs);

} // namespace

BENCHMARK_MAIN();
