// Writing and reading the whole configuration file (start-up, exit and every settings dialog's OK).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "foundation/Configuration.h"

namespace {

void FillLists(CConfiguration& store)
{
    std::vector<CDeviceConfig*> devices;
    for (int i = 0; i < 8; ++i) {
        auto* d = new CDeviceConfig;
        d->id = i;
        d->pluginName = QStringLiteral("NmeaInput");
        d->advancedOptions = QStringLiteral("mode=1;talker=GP");
        devices.push_back(d);
    }
    store.SetDevices(devices);
    for (auto* d : devices)
        delete d;
    std::vector<COLORREF> colors;
    for (int i = 0; i < 64; ++i)
        colors.push_back(RGB(i * 4, 255 - i * 4, 128));
    store.SetHeatmapColors(colors);
}

void BM_SaveFile(benchmark::State& state)
{
    QTemporaryDir dir;
    CConfiguration store;
    FillLists(store);
    const QString path = dir.path() + QStringLiteral("/config.xml");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.SaveFile(path));
}
BENCHMARK(BM_SaveFile);

void BM_LoadFile(benchmark::State& state)
{
    QTemporaryDir dir;
    CConfiguration source;
    FillLists(source);
    const QString path = dir.path() + QStringLiteral("/config.xml");
    source.SaveFile(path);
    CConfiguration store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.LoadFile(path));
}
BENCHMARK(BM_LoadFile);

void BM_GetSideScanCopy(benchmark::State& state)
{
    CConfiguration store;
    CSideScanSettings copy;
    for (auto _ : state) {
        store.GetSideScan(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_GetSideScanCopy);

} // namespace

BENCHMARK_MAIN();
