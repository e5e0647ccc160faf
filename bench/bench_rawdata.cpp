// The record road: copying records, writing RAW lines and updating the live state.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "acquisition/Mobile.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/VesselUpdate.h"

namespace {

// Times operations on one record at a time, with the inputs built before each loop so that set-up
// stays out of the figures. The clone and formatting benchmarks work on a record alone; the vessel
// update also needs a context, which this class supplies with settings and fixed linear
// conversions in place of a real projection. For example, latitude 53.55 becomes northing 53.55 *
// 111320 = 5961186, and the inverse divides by the same factor.
class FlatContext : public IVesselUpdateContext {
public:
    CVesselUpdateSettings settings;
    const CVesselUpdateSettings& Settings() const override { return settings; }
    void WGS84ToMap(double lat, double lon, double& n, double& e) override { n = lat * 111320.0; e = lon * 70000.0; }
    void MapToWGS84(double n, double e, double& lat, double& lon) override { lat = n / 111320.0; lon = e / 70000.0; }
    double MetresToVerticalUnits(double m) override { return m; }
    std::optional<double> GeoidSeparation(const QString&, double, double) override { return 40.0; }
};

void BM_CloneTrace(benchmark::State& state)
{
    CRawDataTrace trace;
    trace.SetText("$GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,1.0,0117*5D");
    for (auto _ : state) {
        // The copy is owned here and deleted at the end of each pass, so the time covers freeing
        // as well as cloning.
        std::unique_ptr<CRawData> copy(trace.Clone());
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_CloneTrace);

void BM_CloneEchoBlock(benchmark::State& state)
{
    CRawDataBin bin;
    std::string block(4096, '\x20');
    bin.SetData(block.data(), static_cast<DWORD>(block.size()));
    for (auto _ : state) {
        std::unique_ptr<CRawData> copy(bin.Clone());
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_CloneEchoBlock);

void BM_FormatPositionLine(benchmark::State& state)
{
    CRawDataPosition pos;
    pos.flags = 7;
    pos.time = 1700000000.123;
    pos.easting = 612345.678;
    pos.northing = 5934567.891;
    pos.latitude = 53.551234567;
    pos.longitude = 9.993456789;
    pos.ellipsoidHeight = 45.12;
    pos.mslHeight = 2.5;
    std::string line;
    // Reserved once outside the loop, so lines of up to 256 characters need no growth of the
    // buffer while timed.
    line.reserve(256);
    for (auto _ : state) {
        pos.FormatRawLine(line);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_FormatPositionLine);

void BM_UpdateVesselPosition(benchmark::State& state)
{
    FlatContext ctx;
    ctx.settings.rtk.enableTides = 1;
    ctx.settings.advanced.minGpsFixQuality = 4;
    CMobile vessel;
    vessel.antennaOffset = {1.2, 8.4, 3.0};
    vessel.transducerOffset = {-0.8, 2.1, -1.0};
    vessel.liveData->fixQuality = 5;
    CRawDataPosition pos;
    // 5 sets bits 0 and 2 and leaves bit 1 clear; easting and northing are not filled in, only
    // latitude, longitude and height.
    pos.flags = 5;
    pos.latitude = 53.55;
    pos.longitude = 9.99;
    pos.ellipsoidHeight = 45.0;
    for (auto _ : state) {
        UpdateVesselData(&vessel, &pos, ctx);
        benchmark::DoNotOptimize(vessel.liveData->transducerEasting);
    }
}
BENCHMARK(BM_UpdateVesselPosition);

} // namespace

BENCHMARK_MAIN();
