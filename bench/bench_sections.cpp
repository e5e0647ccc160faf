// Laying cross sections over a boundary: a round boundary of 5,000 vertices and 10 km radius with
// 50 square islands of 500 m, lines 4.5 m apart: about 4,400 lines cross it and those over the
// islands are cut into eleven pieces each, about 10,000 sections in all. The boundaries are made
// in the set-up, outside the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "processing/SectionGenerator.h"
#include "project/Areas.h"
#include "project/Sections.h"

namespace {

struct SBoundaries {
    std::vector<std::unique_ptr<CArea>> areas;
    std::vector<const CArea*> selected;
    SBoundaries()
    {
        auto outer = std::make_unique<CArea>();
        for (int i = 0; i < 5000; ++i) {
            const double a = 2 * M_PI * i / 5000;
            outer->AddVertex(500000.0 + 10000.0 * std::sin(a), 5800000.0 + 10000.0 * std::cos(a));
        }
        areas.push_back(std::move(outer));
        for (int i = 0; i < 50; ++i) {
            const double x = 500000.0 - 6000.0 + (i % 10) * 1200.0, y = 5800000.0 - 4000.0 + (i / 10) * 1600.0;
            auto island = std::make_unique<CArea>();
            island->AddVertex(x, y);
            island->AddVertex(x + 500, y);
            island->AddVertex(x + 500, y + 500);
            island->AddVertex(x, y + 500);
            areas.push_back(std::move(island));
        }
        for (const auto& a : areas)
            selected.push_back(a.get());
    }
};

void BM_GenerateSections(benchmark::State& state)
{
    static const SBoundaries boundaries;
    int64_t made = 0;
    for (auto _ : state) {
        CSections sections;
        if (CSectionGenerator::Generate(boundaries.selected, 90.0, 4.5, QStringLiteral("S"), 1, &sections) != 0)
            state.SkipWithError("generation refused");
        made = sections.GetCount();
        benchmark::DoNotOptimize(made);
    }
    state.counters["sections"] = static_cast<double>(made);
}
BENCHMARK(BM_GenerateSections)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
