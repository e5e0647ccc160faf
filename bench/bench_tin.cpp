// Triangulation of one million random soundings, and of a regular grid of a million points turned
// by an angle (where nearly every cell's corners lie on one circle): ours from the ordered point
// set to the triangle values the gridding takes (and the index triangulation alone), beside CGAL's
// Delaunay triangulation of the same points in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "processing/Delaunay.h"

#ifdef BV_BENCH_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#endif

namespace {

const std::set<CShapeVertex>& Soundings(std::size_t count)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, so each set is built once per count and kept. References into a std::map stay valid
    // when other counts are added, which lets callers hold the returned set.
    static std::map<std::size_t, std::set<CShapeVertex>> sets;
    std::set<CShapeVertex>& points = sets[count];
    if (points.empty()) {
        // The fixed seed gives all benchmarks of a run the same points. The order in which the
        // three arguments below draw their numbers is left to the compiler, so another compiler
        // may produce other points.
        std::mt19937_64 random(20261215);
        std::uniform_real_distribution<double> x(500000.0, 510000.0), y(5800000.0, 5810000.0), z(-40.0, -2.0);
        // The set ignores a point it already holds, so the loop goes by the size reached and not
        // by the number of draws.
        while (points.size() < count)
            points.insert(CShapeVertex(x(random), y(random), z(random)));
    }
    return points;
}

// A square grid of about count points 2 m apart on a local site grid, turned by 235 degrees.
const std::set<CShapeVertex>& RotatedGrid(std::size_t count)
{
    static std::map<std::size_t, std::set<CShapeVertex>> sets;
    std::set<CShapeVertex>& points = sets[count];
    if (points.empty()) {
        // The side is rounded, so only a square count is met exactly: 1,000,000 gives 1000 x 1000
        // points, but 1000 would give 32 x 32 = 1024.
        const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
        const double angle = 4.1068784979858037, c = std::cos(angle), s = std::sin(angle);
        for (int r = 0; r < side; ++r) {
            for (int k = 0; k < side; ++k) {
                const double u = 2.0 * k, v = 2.0 * r;
                // Turns (u, v) about the origin and then shifts it. For r = 0, k = 1, u is 2 and v
                // is 0, which lands near (1066.50, 1182.31) at height -19.98. Rounding in the
                // products leaves the corners of a cell only nearly on one circle, which is the
                // hard case for a Delaunay test.
                points.insert(CShapeVertex(1067.64 + u * c - v * s, 1183.95 + u * s + v * c, -20.0 + 0.01 * u));
            }
        }
    }
    return points;
}

using PointSource = const std::set<CShapeVertex>& (*)(std::size_t);

void BM_TinTriangulate(benchmark::State& state, PointSource source)
{
    // Fetched before the timed loop, so generating the points is not measured.
    const auto& points = source(static_cast<std::size_t>(state.range(0)));
    std::size_t triangles = 0;
    for (auto _ : state) {
        // The triangulator and its output are new in each iteration, so their allocation and
        // release count towards the time.
        CDelaunay delaunay;
        std::vector<CTrTriangle> out;
        if (!delaunay.Triangulate(points, out))
            state.SkipWithError("triangulation failed");
        triangles = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // Of the last iteration. A Delaunay triangulation of n distinct positions with h of them on
    // the hull has 2n - 2 - h triangles, so a million random points give nearly two million; the
    // CGAL runs report the same counter for comparison.
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The index triangulation only, from the coordinate array.
void BM_TinIndexOnly(benchmark::State& state, PointSource source)
{
    const auto& points = source(static_cast<std::size_t>(state.range(0)));
    std::vector<double> coords;
    // Flattened to x, y, z per vertex in the order of the set, outside the timed loop.
    for (const CShapeVertex& v : points)
        coords.insert(coords.end(), {v.x, v.y, v.z});
    std::size_t triangles = 0;
    for (auto _ : state) {
        CDelaunay delaunay;
        // This copy of three million doubles, 24 MB for a million points, is part of the measured
        // time; coords itself stays unchanged for the next iteration.
        delaunay.vertexCoords = coords;
        delaunay.Run();
        // Three entries of triVertices make one triangle.
        triangles = delaunay.triVertices.size() / 3;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#ifdef BV_BENCH_CGAL
void BM_CgalDelaunay2(benchmark::State& state, PointSource source)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;
    const auto& points = source(static_cast<std::size_t>(state.range(0)));
    // CGAL gets its points in a plain vector filled before timing, so walking the set is not
    // charged to it.
    std::vector<Kernel::Point_2> input;
    input.reserve(points.size());
    for (const CShapeVertex& v : points)
        input.emplace_back(v.x, v.y);
    std::size_t triangles = 0;
    for (auto _ : state) {
        Triangulation t;
        // Inserting a whole range lets CGAL sort the points spatially first, which is much faster
        // than inserting them one by one in arbitrary order.
        t.insert(input.begin(), input.end());
        // CGAL counts only finite faces here, so the figure can be compared with the other
        // triangle counts.
        triangles = t.number_of_faces();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_CgalDelaunay2, random, &Soundings)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CgalDelaunay2, rotated_grid, &RotatedGrid)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same job as Triangulate: points with their heights in, the triangles' corners with their
// heights out.
void BM_CgalDelaunay2WithHeights(benchmark::State& state, PointSource source)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Vertex = CGAL::Triangulation_vertex_base_with_info_2<double, Kernel>;
    using Data = CGAL::Triangulation_data_structure_2<Vertex>;
    using Triangulation = CGAL::Delaunay_triangulation_2<Kernel, Data>;
    struct Corner {
        double x, y, z;
    };
    const auto& points = source(static_cast<std::size_t>(state.range(0)));
    // The pair of point and height is the form from which the range insert fills each vertex's
    // info().
    std::vector<std::pair<Kernel::Point_2, double>> input;
    input.reserve(points.size());
    for (const CShapeVertex& v : points)
        input.emplace_back(Kernel::Point_2(v.x, v.y), v.z);
    std::size_t triangles = 0;
    for (auto _ : state) {
        Triangulation t;
        t.insert(input.begin(), input.end());
        std::vector<std::array<Corner, 3>> out;
        out.reserve(t.number_of_faces());
        // CGAL closes the hull with faces that meet at an infinite vertex. That vertex has no
        // usable coordinates, so only finite faces are copied.
        for (auto f = t.finite_faces_begin(); f != t.finite_faces_end(); ++f) {
            std::array<Corner, 3> c{};
            for (int k = 0; k < 3; ++k)
                c[k] = {f->vertex(k)->point().x(), f->vertex(k)->point().y(), f->vertex(k)->info()};
            out.push_back(c);
        }
        triangles = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_CgalDelaunay2WithHeights, random, &Soundings)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CgalDelaunay2WithHeights, rotated_grid, &RotatedGrid)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

// The second argument becomes part of the benchmark's name and the third is passed as source.
// These lines come after the CGAL ones, so in a build with CGAL its benchmarks are registered
// first.
BENCHMARK_CAPTURE(BM_TinTriangulate, random, &Soundings)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinTriangulate, rotated_grid, &RotatedGrid)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinIndexOnly, random, &Soundings)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TinIndexOnly, rotated_grid, &RotatedGrid)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
