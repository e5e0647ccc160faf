// The readers of echosounder recordings over recordings built in memory (about 16 MB each, echo
// records to /dev/null), in MB/s of the recording.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "acquisition/RawDataFile.h"
#include "formats/FileCee.h"
#include "formats/FileDSO.h"
#include "formats/FileKng.h"
#include "formats/FileOdc.h"
#include "formats/FileSonarsuiteClient.h"
#include "formats/HuffmanProcessing.h"

namespace {

constexpr std::size_t kRecordingBytes = 16u << 20;

void AppendLe32(std::string& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(char((v >> (8 * i)) & 0xFF));
}

std::string Repeat(const std::string& head, const std::string& unit)
{
    std::string out = head;
    while (out.size() < kRecordingBytes)
        out += unit;
    return out;
}

// Datagrams: a depth, an NMEA position and a 1000-sample echo.
std::string KngRecording()
{
    const auto datagram = [](const char* type, const std::string& data) {
        std::string b;
        AppendLe32(b, std::uint32_t(12 + data.size()));
        b.append(type, 4);
        AppendLe32(b, 0xd0000000u);
        AppendLe32(b, 0x01ccea00u);
        b += data;
        AppendLe32(b, std::uint32_t(12 + data.size()));
        return b;
    };
    std::string dep;
    AppendLe32(dep, 1);
    dep.append("\x00\x00\x48\x41", 4);
    std::string raw0(72, '\0');
    raw0[68] = char(1000 & 0xFF);
    raw0[69] = char(1000 >> 8);
    for (int i = 0; i < 1000; ++i) {
        raw0.push_back(char(i & 0xFF));
        raw0.push_back(char((i >> 8) & 0xFF));
    }
    return Repeat({}, datagram("DEP0", dep) + datagram("NME0", "$GPGGA,120001.00,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,*63\r\n")
                       + datagram("RAW0", raw0));
}

std::string KebRecording()
{
    std::string body(3336, '\0');
    body[0] = char(0xB9);
    body[5] = 1;
    body[8] = 15;
    body[9] = 7;
    body[10] = char(2020 & 0xFF);
    body[11] = char(2020 >> 8);
    body[104 + 1] = char(1600 & 0xFF);
    body[104 + 2] = char(1600 >> 8);
    std::string record(1, char(0xB9));
    record.append(4, '\0');
    AppendLe32(record, std::uint32_t(body.size()));
    record.push_back('\0');
    std::string head("KEB binary");
    head.resize(40, '\0');
    return Repeat(head, record + body);
}

std::string DsoRecording()
{
    std::string body(54, '\0');
    body[5] = '1';
    body[7] = 'M';
    body[46] = char(1000 >> 8);
    body[47] = char(1000 & 0xFF);
    body.append(2000, '\x11');
    std::string record("LEAD14 03 2021 12 59 59 500");
    record.push_back('\0');
    AppendLe32(record, std::uint32_t(body.size()));
    return Repeat({}, record + body);
}

std::string CeeEchoes()
{
    std::string ping("PNG 1 3600000 ");
    std::string head(42, '\0');
    head[39] = char(1000 >> 8);
    head[40] = char(1000 & 0xFF);
    return Repeat({}, ping + head + std::string(2000, '\x22'));
}

std::string OdcRecording()
{
    return Repeat({}, "$PNTI,151,07/04/15,10:20:30.5,52.25,4.5,90.5,7.5*39\r\n$PNTI,111,0,2,1000,0,50,0,0,"
                          + std::string(500, 'A') + ",\r\n");
}

std::FILE* Sink()
{
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    return sink;
}

template <typename Read>
void RunReader(benchmark::State& state, const std::string& bytes, Read read)
{
    for (auto _ : state) {
        CRawDataFile file;
        benchmark::DoNotOptimize(read(bytes, file));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

const unsigned char* U(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

void BM_SounderKongsberg(benchmark::State& state)
{
    static const std::string bytes = KngRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile& f) { return CFileKng().ImportBytes(U(b), b.size(), &f, Sink()); });
}

void BM_SounderKeb(benchmark::State& state)
{
    static const std::string bytes = KebRecording();
    RunReader(state, bytes,
              [](const std::string& b, CRawDataFile& f) { return CFileSonarsuiteClient().ImportBytes(U(b), b.size(), &f, Sink()); });
}

void BM_SounderDso(benchmark::State& state)
{
    static const std::string bytes = DsoRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile& f) { return CFileDSO().ImportBytes(U(b), b.size(), &f, Sink()); });
}

void BM_SounderCeeEchoes(benchmark::State& state)
{
    static const std::string bytes = CeeEchoes();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile&) { return CFileCee().ImportEchoBytes(U(b), b.size(), Sink()); });
}

void BM_SounderOdec(benchmark::State& state)
{
    static const std::string bytes = OdcRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile& f) {
        return CFileOdcSyqwestSounder().ImportBytes(b.data(), b.size(), &f, Sink());
    });
}

// The Huffman expansion of one 3336-byte record of a two-symbol alphabet.
void BM_SounderHuffmanRecord(benchmark::State& state)
{
    CHuffmanProcessing h(30000);
    const unsigned char head[] = {0x61, 0x62, 1, 2, 0x00};
    std::memcpy(h.input.data(), head, sizeof head);
    std::size_t n = sizeof head;
    for (int i = 0; i < 3336 / 4; ++i)
        h.input[n++] = 0x88;   // "abab" = 10 0 10 0
    h.input[n++] = 0xC0;       // end
    h.inputLength = n;
    for (auto _ : state)
        benchmark::DoNotOptimize(h.Expand());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

} // namespace

BENCHMARK(BM_SounderKongsberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderKeb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderDso)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderCeeEchoes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderOdec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderHuffmanRecord);
BENCHMARK_MAIN();
