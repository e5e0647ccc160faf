// AIS traffic: 1,000 stations reporting each second (one position report per station and
// second, decoded from its sentence and applied to the target list), and the live drawing pass
// of 1,000 markers on a 1920 x 1080 chart.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "VesselTraffic/AisDecoder.h"
#include "acquisition/RawDataAis.h"
#include "acquisition/Targets.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

namespace {

// Appends the low width bits of value, highest bit first, so successive calls lay fields end to
// end: Put(bits, 5, 4) adds "0101". Higher bits are dropped without notice, so a value must fit
// its width.
void Put(std::string& bits, unsigned long long value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        bits += ((value >> i) & 1) ? '1' : '0';
}

// A checksummed type 1 sentence of one station.
std::string PositionSentence(std::uint32_t mmsi, double lat, double lon, double sog, double cog)
{
    // The field widths below add up to 168 bits, exactly 28 groups of six. A changed width must
    // keep the sum a multiple of six, or the last group comes out short and the ",0" after the
    // payload no longer holds.
    std::string bits;
    Put(bits, 1, 6);
    Put(bits, 0, 2);
    Put(bits, mmsi, 30);
    Put(bits, 0, 4);
    Put(bits, 128, 8);
    Put(bits, static_cast<unsigned>(sog * 10), 10);
    Put(bits, 0, 1);
    // Degrees times 600000, so 7.5 becomes 4500000. The step through a signed integer keeps a
    // negative value defined, and the mask then leaves its two's complement in 28 bits; the
    // latitude does the same in 27.
    Put(bits, static_cast<unsigned long long>(static_cast<long long>(lon * 600000)) & 0xFFFFFFF, 28);
    Put(bits, static_cast<unsigned long long>(static_cast<long long>(lat * 600000)) & 0x7FFFFFF, 27);
    Put(bits, static_cast<unsigned>(cog * 10), 12);
    Put(bits, 511, 9);
    Put(bits, 0, 6 + 2 + 3 + 1 + 19);
    std::string payload;
    for (std::size_t i = 0; i < bits.size(); i += 6) {
        const int v = std::stoi(bits.substr(i, 6), nullptr, 2);
        // Six bits become one printable character, with a gap after 39: 1 gives '1', 39 gives 'W',
        // 40 jumps to '`' and 63 gives 'w'.
        payload += static_cast<char>(v < 40 ? v + 48 : v + 56);
    }
    std::string body = "!AIVDM,1,1,,A," + payload + ",0";
    unsigned char sum = 0;
    // The checksum is the XOR of what stands between '!' and '*', so the loop starts at 1 and runs
    // before the tail is added.
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

std::vector<std::string> Fleet(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(53.0, 54.0), lon(7.0, 9.0), sog(0.0, 20.0), cog(0.0, 359.9);
    std::vector<std::string> out;
    // Consecutive station numbers make each sentence a separate target.
    for (int i = 0; i < count; ++i)
        out.push_back(PositionSentence(211000000u + static_cast<std::uint32_t>(i), lat(random), lon(random),
                                       sog(random), cog(random)));
    return out;
}

void BM_DecodeAndUpdate(benchmark::State& state)
{
    const std::vector<std::string> sentences = Fleet(1000);
    CTargets targets;
    CAisDecoder decoder;
    // The sink receives the decoded record and has to delete it once the target list has been
    // updated.
    decoder.sink = [&targets](CRawDataAis* r) {
        targets.Update(*r);
        delete r;
    };
    double now = 0.0;
    std::size_t i = 0;
    for (auto _ : state) {
        decoder.HandleLine(sentences[i], now, now, 1000000u);
        // The clock moves on by one second only after a full round of the fleet, so each station
        // reports once per simulated second.
        if (++i == sentences.size()) {
            i = 0;
            now += 1.0;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["targets"] = targets.GetCount();
}
BENCHMARK(BM_DecodeAndUpdate);

void BM_DrawThousandMarkers(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_ais";
    char* argv[] = {name, nullptr};
    static QGuiApplication* app = nullptr;
    // The library may call this function several times to find an iteration count, but a process
    // can hold only one application object.
    if (!app) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QGuiApplication(argc, argv);
    }
    CTargets targets;
    CAisDecoder decoder;
    decoder.sink = [&targets](CRawDataAis* r) {
        targets.Update(*r);
        delete r;
    };
    for (const std::string& s : Fleet(1000))
        decoder.HandleLine(s, 0.0, 0.0, 1000000u);
    for (int i = 0; i < targets.GetCount(); i += 3)
        targets.GetAt(i)->name = QStringLiteral("NAMED");
    CCanvas canvas;
    canvas.CreateCompatible(nullptr, 1920, 1080);
    CViewPort view;
    view.SetScreenSize(1920, 1080);
    view.SetExtent(7.0, 53.0, 9.0, 54.0);
    view.SetRotation(15.0);
    view.SetCanvas(&canvas);
    // Latitude and longitude serve directly as northing and easting, matching the extent in
    // degrees above and keeping geodesy out of the timing.
    const TargetProjection plain = [](double lat, double lon, double& n, double& e) {
        n = lat;
        e = lon;
        return true;
    };
    for (auto _ : state) {
        canvas.BeginDraw();
        canvas.ClearRgb(0xFFFFFF);
        targets.Draw(&view, plain);
        canvas.EndDraw();
    }
    state.counters["markers"] = targets.GetCount();
}
BENCHMARK(BM_DrawThousandMarkers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
