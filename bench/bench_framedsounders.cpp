// Frames per second through the binary sounder framers, as the plug-ins use them: a stream of
// typical frames (with a broken one among them) fed in the pieces a TCP link delivers, each frame
// found and decoded into its depth and echo blocks. Pieces of 1460 bytes (one segment) and of one
// byte (a link that trickles).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/sounder/StreamFramers.h"

using namespace bvsounder;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One parametric sounder ping: header, 2000 and 500 16-bit samples.
Bytes InnomarStream()
{
    Bytes h(512, 0);
    std::memcpy(h.data(), kInnomarMarker, kInnomarMarkerLength);
    h[107] = 16;
    Set32(h, 251, 32768);
    Set32(h, 267, 1234);
    Set32(h, 271, 2345);
    Set32(h, 359, 2000);
    Set32(h, 363, 500);
    for (int i = 0; i < 5000; ++i)
        h.push_back(static_cast<std::uint8_t>(i * 7));
    return h;
}

// A control-server ping record with two channel blocks of 1600 samples, and a status message.
Bytes ServerStream()
{
    const std::size_t length = 155 + 2 * 3290 + 9;
    Bytes m = BuildServerMessage(2, 14, Bytes(length - 36, 0));
    m[27] = 0xD0;
    m[29] = 2;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t at = 155 + 3290 * i;
        Set32(m, at + 76, 0x41200000);   // 10.0f
        m[at + 86] = 0x40;
        m[at + 87] = 0x06;               // 1600 samples
    }
    const Bytes status = BuildServerMessage(2, 2, Bytes{1, 0, 0, 0});
    m.insert(m.end(), status.begin(), status.end());
    return m;
}

// Ping sonar: distance messages, a profile, one with a broken checksum.
Bytes PingStream()
{
    Bytes s;
    auto add = [&](const Bytes& f) { s.insert(s.end(), f.begin(), f.end()); };
    for (int i = 0; i < 4; ++i)
        add(BuildPingFrame(kPingDistanceSimple, Bytes{0x39, 0x30, 0, 0, 100}));
    add(BuildPingFrame(kPingProfile, Bytes(226, 5)));
    Bytes bad = BuildPingFrame(kPingDistanceSimple, Bytes{1, 2, 3, 4, 5});
    bad.back() ^= 1;
    add(bad);
    return s;
}

template <class Framer, class Drain>
void Run(benchmark::State& state, const Bytes& stream, Drain drain)
{
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    Framer framer;
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const std::size_t n = std::min(piece, stream.size() - at);
            if constexpr (std::is_same_v<Framer, CInnomarFramer>)
                framer.Append(stream.data() + at, n, 0.0);
            else
                framer.Append(stream.data() + at, n);
            frames += drain(framer);
        }
    }
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.SetLabel("items = frames");
}

void BM_InnomarPings(benchmark::State& state)
{
    Run<CInnomarFramer>(state, InnomarStream(), [](CInnomarFramer& f) {
        int n = 0;
        InnomarPing ping;
        while (f.Next(ping)) {
            benchmark::DoNotOptimize(InnomarDepths(ping.header, 1, 2));
            benchmark::DoNotOptimize(InnomarEchoBlock(ping, 1, 2).size() + InnomarEchoBlock(ping, 2, 2).size());
            ++n;
        }
        return n;
    });
}

void BM_ServerMessages(benchmark::State& state)
{
    Run<CServerFramer>(state, ServerStream(), [](CServerFramer& f) {
        int n = 0;
        ServerMessage m;
        while (f.Next(m)) {
            ServerPing ping;
            if (DecodeServerPing(m, ping)) {
                benchmark::DoNotOptimize(ServerPingDepths(ping));
                for (std::size_t i = 0; i < 4; ++i)
                    benchmark::DoNotOptimize(ServerEchoBlock(ping, i).size());
            }
            ++n;
        }
        return n;
    });
}

void BM_PingFrames(benchmark::State& state)
{
    Run<CPingFramer>(state, PingStream(), [](CPingFramer& f) {
        int n = 0;
        PingFrame frame;
        std::uint32_t mm = 0;
        unsigned confidence = 0;
        while (f.Next(frame)) {
            benchmark::DoNotOptimize(PingDistance(frame, mm, confidence));
            ++n;
        }
        return n;
    });
}

} // namespace

BENCHMARK(BM_InnomarPings)->Arg(1460)->Arg(1);
BENCHMARK(BM_ServerMessages)->Arg(1460)->Arg(1);
BENCHMARK(BM_PingFrames)->Arg(1460)->Arg(1);
BENCHMARK_MAIN();
