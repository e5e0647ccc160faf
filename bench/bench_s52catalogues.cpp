// Chart presentation library: the five staged catalogues loaded as at start (colours, S-57 object
// classes and attributes, look-up tables with their own acronym catalogues, symbols with their
// own colours), in milliseconds per full load.
#include <benchmark/benchmark.h>

#include "enc/S52ColorTables.h"
#include "enc/S52Symbols.h"
#include "enc/S57Catalogues.h"
#include "enc/S57LookUpTables.h"

namespace {

void BM_PresLibLoad(benchmark::State& state)
{
    const QString dir = QStringLiteral(BV_STAGE_DIR "/data/PresLib/");
    for (auto _ : state) {
        CS52ColorTables colors;
        CS57Classes classes;
        CS57Attributes attributes;
        CS57LookUpTables lookUps;
        CS52Symbols symbols;
        const bool ok = colors.Load(dir + QStringLiteral("S52ColorTables.xml")) == 0 &&
                        classes.Load(dir + QStringLiteral("S57ObjectClasses.xml")) == 0 &&
                        attributes.Load(dir + QStringLiteral("S57Attributes.xml")) == 0 &&
                        lookUps.Load(dir + QStringLiteral("S52LookUpTables.xml"), dir) == 0 &&
                        symbols.Load(dir + QStringLiteral("S52Symbols.xml"), dir) == 0;
        if (!ok) {
            state.SkipWithError("the staged PresLib catalogues did not load");
            break;
        }
        benchmark::DoNotOptimize(symbols.Symbols().size());
    }
}
BENCHMARK(BM_PresLibLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
