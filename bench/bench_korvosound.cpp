// Frames per second through the Korvosound data stream decoder: D24 binary frames of 8-bit
// companded and 16-bit samples fed as the serial link delivers them (64-byte reads), and text
// echogram blocks of sample lines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Korvosound/protocol/KorvosoundStream.h"

namespace {

std::string BinaryFrame(std::uint32_t format, std::uint32_t count)
{
    std::string body(48, '\0');
    const float depth = 12.5f, pitch = 1.0f, roll = -1.0f, range = 50.0f;
    const std::uint32_t frequency = 200000;
    std::memcpy(&body[12], &depth, 4);
    std::memcpy(&body[20], &pitch, 4);
    std::memcpy(&body[24], &roll, 4);
    std::memcpy(&body[28], &format, 4);
    std::memcpy(&body[32], &count, 4);
    std::memcpy(&body[36], &range, 4);
    std::memcpy(&body[40], &frequency, 4);
    for (std::uint32_t i = 0; i < count * (format == 0 ? 2 : 1); ++i)
        body.push_back(static_cast<char>(i * 7));
    const std::uint32_t length = static_cast<std::uint32_t>(14 + body.size());
    std::string frame = "KORVOSOUEC";
    frame.append(reinterpret_cast<const char*>(&length), 4);
    return frame + body;
}

void BM_BinaryFrames(benchmark::State& state)
{
    const std::uint32_t format = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t count = static_cast<std::uint32_t>(state.range(1));
    const std::string frame = BinaryFrame(format, count);
    bvkorvo::CKorvosoundStream stream;
    stream.settings.protocol = format == 0 ? bvkorvo::kD24Bin12 : bvkorvo::kD24Bin8;
    std::vector<bvkorvo::Output> out;
    std::uint64_t now = 0;
    std::size_t echoes = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < frame.size(); at += 64) {
            stream.Bytes(reinterpret_cast<const std::uint8_t*>(frame.data() + at), std::min<std::size_t>(64, frame.size() - at),
                         now, out);
        }
        now += 10;
        echoes += out.size();
        out.clear();
    }
    benchmark::DoNotOptimize(echoes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
    state.SetLabel("items = frames");
}
BENCHMARK(BM_BinaryFrames)->Args({1, 1000})->Args({0, 1000})->Args({1, 16384});

void BM_TextBlocks(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> lines = {"#Altitude 12.50", "#Range 10", "#Resolution " + std::to_string(10000.0 / count),
                                      "#NSamples " + std::to_string(count), "##DataStart"};
    for (int i = 0; i < count; ++i)
        lines.push_back(std::to_string((i * 37) % 1024));
    lines.push_back("##DataEnd");
    bvkorvo::CKorvosoundStream stream;
    stream.settings.protocol = bvkorvo::kEu400Ascii;
    std::vector<bvkorvo::Output> out;
    std::size_t made = 0;
    for (auto _ : state) {
        for (const std::string& l : lines)
            stream.Line(l, out);
        made += out.size();
        out.clear();
    }
    benchmark::DoNotOptimize(made);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("items = blocks");
}
BENCHMARK(BM_TextBlocks)->Arg(500)->Arg(2000);

} // namespace

BENCHMARK_MAIN();
