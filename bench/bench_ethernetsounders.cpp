// The Ethernet echosounder datagrams: decoded datagrams per second for each format, and the
// road of an echo block from datagram to BIN file (decode, the record the plug-in posts, the
// binary logger's queue and its write every 5 s) in records per second. The sounders send up to
// 1000 pings a second of 2000 samples.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "acquisition/RawDataBin.h"
#include "acquisition/ThreadBinary.h"
#include "framework/sounder/SounderDatagrams.h"

namespace {

using Buf = std::vector<std::uint8_t>;

void PutLe(Buf& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutBe(Buf& b, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// Two sample blocks of n samples (and 700 - n further values), levels along a slow ramp.
Buf KongsbergDatagram(int n)
{
    const int m = 700 - n;
    Buf block(44 + 2 * (n + m), 0);
    block[0] = 'Q';
    block[1] = '1';
    block[2] = ',';
    float depth = 25.5f, range = 100.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &depth, 4);
    PutLe(block, 16, bits);
    std::memcpy(&bits, &range, 4);
    PutLe(block, 24, bits);
    PutLe(block, 28, static_cast<std::uint32_t>(n));
    PutLe(block, 40, static_cast<std::uint32_t>(m));
    for (int i = 0; i < n; ++i) {
        const std::uint16_t s = static_cast<std::uint16_t>(1 + (i * 37) % 9000);
        block[44 + 2 * i] = static_cast<std::uint8_t>(s);
        block[45 + 2 * i] = static_cast<std::uint8_t>(s >> 8);
    }
    Buf datagram = block;
    datagram.insert(datagram.end(), block.begin(), block.end());
    return datagram;
}

// A channel datagram of 2000 16-bit samples (4054 bytes).
Buf OdomDatagram(int samples)
{
    Buf d(54 + 2 * samples, 0);
    std::memcpy(d.data(), "#CV1,1 M", 8);
    PutBe(d, 18, 2550, 4);
    PutBe(d, 46, static_cast<std::uint32_t>(samples), 2);
    PutBe(d, 48, 2, 2);
    for (std::size_t i = 54; i < d.size(); ++i)
        d[i] = static_cast<std::uint8_t>(i * 13);
    return d;
}

Buf CeeDatagram(int samples)
{
    Buf d(58 + 2 * samples, 0);
    std::memcpy(d.data(), "#CEE", 4);
    d[5] = '1';
    d[7] = 'M';
    PutBe(d, 18, 2550, 4);
    PutBe(d, 38, 4, 2);
    PutBe(d, 50, static_cast<std::uint32_t>(samples), 2);
    PutBe(d, 52, 2, 2);
    return d;
}

void BM_KongsbergSampleDatagram(benchmark::State& state)
{
    const Buf datagram = KongsbergDatagram(650);
    bvsounder::CKongsbergEchoScale scale;
    for (auto _ : state) {
        const bvsounder::KongsbergSamples samples = bvsounder::SplitKongsbergSamples(datagram);
        for (const auto& block : samples.blocks)
            benchmark::DoNotOptimize(scale.Build(block, 2, 1));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()) * 1300, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KongsbergSampleDatagram);

void BM_CeeDatagram(benchmark::State& state)
{
    const Buf datagram = CeeDatagram(2000);
    for (auto _ : state) {
        const bvsounder::CeeDatagram d = bvsounder::DecodeCeeSounder(datagram);
        benchmark::DoNotOptimize(d);
        // The plug-in posts the datagram whole as its echo record.
        delete bvsounder::NewEchoRecord(Buf(datagram.begin(), datagram.end()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CeeDatagram);

void BM_OdomDatagram(benchmark::State& state)
{
    const Buf datagram = OdomDatagram(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(bvsounder::DecodeOdomEthernet(datagram));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OdomDatagram);

// Datagram to BIN file: decode, make the record, queue it with the binary logger, and write the
// queue every 5000 records (5 s of pings at 1000 a second), as the logger does.
template <typename MakeRecord>
void ToBinFile(benchmark::State& state, MakeRecord make)
{
    QTemporaryDir folder;
    CThreadBinary logger;
    logger.SetFilePath(folder.filePath(QStringLiteral("Bench_RAW.RAW")));
    logger.SetLogging(true);
    std::int64_t records = 0;
    for (auto _ : state) {
        CRawData* record = make();
        if (!record) {
            state.SkipWithError("no record");
            break;
        }
        logger.Queue(record);
        if (++records % 5000 == 0)
            logger.Flush();
    }
    logger.Flush();
    state.SetItemsProcessed(records);
    state.counters["x 1000 pings/s"] =
        benchmark::Counter(double(records) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_OdomToBinFile(benchmark::State& state)
{
    const Buf datagram = OdomDatagram(2000);
    ToBinFile(state, [&]() -> CRawData* {
        const bvsounder::OdomDatagram d = bvsounder::DecodeOdomEthernet(datagram);
        return bvsounder::NewEchoRecord(d.echo);
    });
}
BENCHMARK(BM_OdomToBinFile)->UseRealTime();

void BM_KongsbergToBinFile(benchmark::State& state)
{
    // Its blocks hold at most 700 samples: a record per block of 650 samples.
    const Buf datagram = KongsbergDatagram(650);
    const bvsounder::KongsbergSamples samples = bvsounder::SplitKongsbergSamples(datagram);
    bvsounder::CKongsbergEchoScale scale;
    std::size_t next = 0;
    ToBinFile(state, [&]() -> CRawData* {
        return bvsounder::NewEchoRecord(scale.Build(samples.blocks[next++ % 2], 2, 1));
    });
}
BENCHMARK(BM_KongsbergToBinFile)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
