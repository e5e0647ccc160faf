// The readers of echosounder, swath and sonar recordings over recordings built in memory (about
// 16 MB each, echo records to /dev/null), in MB/s of the recording.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/RawDataFile.h"
#include "formats/FileCee.h"
#include "formats/FileDSO.h"
#include "formats/FileGSF.h"
#include "formats/FileHumminbird.h"
#include "formats/FileImagenex.h"
#include "formats/FileLow.h"
#include "formats/FileReson.h"
#include "formats/FileKng.h"
#include "formats/FileOdc.h"
#include "formats/FileSonarsuiteClient.h"
#include "formats/HuffmanProcessing.h"

namespace {

// Builder functions assemble synthetic records byte by byte, and Repeat copies them until a
// recording reaches this size, 16,777,216 bytes. A benchmark keeps its recording in a
// function-local static and passes it to RunReader, which reads the whole buffer once per timed
// iteration and reports bytes per second. Readers that write echoes share the handle from Sink.
// The length and count fields must agree with the bytes that really follow, so a change to a
// record's size has to reach them too. The Huffman benchmark stands apart: it expands one small
// input prepared in place.
constexpr std::size_t kRecordingBytes = 16u << 20;

// Puts the low byte first whatever the host's byte order: 1000 is appended as E8 03 00 00.
void AppendLe32(std::string& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(char((v >> (8 * i)) & 0xFF));
}

// Appends whole units only, so the result can exceed kRecordingBytes by up to one unit less a byte
// and never ends inside a record. The unit must not be empty, or the loop would not end.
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
        // The length counts the four type characters, the two words after them and the data, but
        // not the length fields themselves, which stand at both ends. For the 8-byte DEP0 data it
        // is 20 and the datagram takes 28 bytes.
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
    // The explicit length is needed because the literal starts with zero bytes, at which a plain C
    // string would end. Read as a little-endian float the four bytes are 12.5.
    dep.append("\x00\x00\x48\x41", 4);
    std::string raw0(72, '\0');
    // 1000 is 0x03E8, so E8 goes to offset 68 and 03 to 69. It must match the number of two-byte
    // samples the loop appends.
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
    // Ten bytes precede each body: the marker, four zeros, the little-endian length of the body
    // alone and one more zero.
    std::string record(1, char(0xB9));
    record.append(4, '\0');
    AppendLe32(record, std::uint32_t(body.size()));
    record.push_back('\0');
    std::string head("KEB binary");
    // Pads the ten characters with zeros to a 40-byte head, which stands once, before the first
    // record.
    head.resize(40, '\0');
    return Repeat(head, record + body);
}

std::string DsoRecording()
{
    std::string body(54, '\0');
    body[5] = '1';
    body[7] = 'M';
    // This count is stored high byte first (03 E8), unlike the record length below, and matches
    // the 2,000 sample bytes appended next.
    body[46] = char(1000 >> 8);
    body[47] = char(1000 & 0xFF);
    body.append(2000, '\x11');
    std::string record("LEAD14 03 2021 12 59 59 500");
    // The terminator of a literal is not copied into a std::string, so the zero after the text has
    // to be added by hand.
    record.push_back('\0');
    AppendLe32(record, std::uint32_t(body.size()));
    return Repeat({}, record + body);
}

std::string CeeEchoes()
{
    std::string ping("PNG 1 3600000 ");
    std::string head(42, '\0');
    // The count is big-endian and covers the 2,000 bytes after the head, two for each sample.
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
    // Opened at the first call and kept for the whole run, so later iterations do not pay for
    // opening it. The benchmarks share the handle, so a reader must not close it.
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    return sink;
}

// Each iteration gets a new CRawDataFile, so records do not pile up from pass to pass; making and
// destroying it is part of the measured time. The callable has to return a value, which is what
// DoNotOptimize holds on to.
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
    // The library may call this function several times while it settles the iteration count;
    // static saves building the recording again each time.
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
    // The CRawDataFile goes unused here, as this import takes only the bytes and the echo output.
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
    // Adds 834 bytes, so with the five head bytes and the end byte the input is 840 bytes long.
    for (int i = 0; i < 3336 / 4; ++i)
        h.input[n++] = 0x88;   // "abab" = 10 0 10 0
    h.input[n++] = 0xC0;       // end
    h.inputLength = n;
    // The input is filled once and expanded repeatedly, so the iterations do equal work only if
    // Expand leaves input and inputLength as they were.
    for (auto _ : state)
        benchmark::DoNotOptimize(h.Expand());
    // The rate counts the packed bytes read, not the expanded ones.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}


// ---- swath and sonar recordings

void PutBe(std::string& b, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

// The low-byte-first counterpart of PutBe, with the same limits: 2064 in two bytes becomes 10 08.
void PutLe(std::string& b, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A version 3 header, then pings of 432 beams with scale factors and a 16-bit depth array.
std::string GsfRecording()
{
    std::string header(20, '\0');
    // The size 12 covers the ten characters of the version text and two zeros, not the eight bytes
    // of size and type.
    PutBe(header, 0, 12, 4);
    PutBe(header, 4, 1, 4);
    header.replace(8, 10, "GSF-v03.06");
    // 944 bytes: a fixed part of 56, a subrecord head of 4 with its 16 bytes (a count and one
    // 12-byte scale entry), then another head of 4 with 864 bytes, two for each of the 432 beams.
    std::string body(56 + 4 + 4 + 12 + 4 + 864, '\0');
    PutBe(body, 16, 432, 2);
    PutBe(body, 18, 216, 2);
    // The id sits in the top byte and the size in the lower 24 bits, here 4 + 12 = 16.
    PutBe(body, 56, (100u << 24) | 16u, 4);
    PutBe(body, 60, 1, 4);
    PutBe(body, 64, 1u << 24, 4);
    PutBe(body, 68, 100, 4);
    PutBe(body, 76, (1u << 24) | 864u, 4);
    std::string ping(8, '\0');
    PutBe(ping, 0, std::uint32_t(body.size()), 4);
    PutBe(ping, 4, 2, 4);
    return Repeat(header, ping + body);
}

// Navigation, depth and a skipped 1000-byte sonar record.
std::string S7kRecording()
{
    const auto record = [](std::uint32_t type, std::size_t rest) {
        std::string r(64 + rest, '\0');
        PutLe(r, 4, 0xFFFF, 4);
        // The stored size includes the 64-byte header: a payload of 8 gives 72.
        PutLe(r, 8, std::uint32_t(r.size()), 4);
        PutLe(r, 20, 2020, 2);
        PutLe(r, 22, 32, 2);
        PutLe(r, 32, type, 4);
        return r;
    };
    std::string depth = record(1008, 8);
    depth[64 + 7] = 0x41;
    return Repeat({}, record(1015, 45) + depth + record(7000, 1000));
}

// Primary and secondary pings of 1920 samples.
std::string LowranceRecording()
{
    std::string head(8, '\0');
    PutLe(head, 0, 2, 2);
    // 2064 is the whole block, 144 + 1920, and is repeated in each block at offset 28; the three
    // numbers have to change together.
    PutLe(head, 4, 2064, 2);
    std::string unit;
    for (std::uint16_t channel : {0, 1}) {
        std::string block(144 + 1920, '\x40');
        PutLe(block, 28, 2064, 2);
        PutLe(block, 32, channel, 2);
        PutLe(block, 34, 1920, 2);
        unit += block;
    }
    return Repeat(head, unit);
}

// Ping records of 1479 samples, found by their signature.
std::string HumminbirdSon()
{
    std::string r(67 + 1479, '\x30');
    const unsigned char tags[] = {0xC0, 0xDE, 0xAB, 0x21, 0x80};
    r.replace(0, 5, reinterpret_cast<const char*>(tags), 5);
    // The tags from 9 to 34 stand five bytes apart, which leaves four bytes between them. The
    // sample count written at 62 fills the gap between the tags at 61 and 66.
    const std::pair<int, unsigned char> fields[] = {{9, 0x81}, {14, 0x82}, {19, 0x83}, {24, 0x84}, {29, 0x85}, {34, 0x87}, {61, 0xA0}, {66, 0x21}};
    for (const auto& f : fields)
        r[f.first] = char(f.second);
    PutBe(r, 62, 1479, 4);
    return Repeat({}, r);
}

std::string SportScanRecording()
{
    std::string r(112 + 800, '\x20');
    // Each text replaces exactly as many characters as it has, so the record keeps its length and
    // the later offsets stay right.
    r.replace(0, 3, "81S");
    PutLe(r, 3, std::uint32_t(r.size()), 2);
    r.replace(8, 11, "24-OCT-2013");
    r.replace(20, 8, "10:30:15");
    r.replace(47, 12, "052 30.0000N");
    r.replace(59, 12, "004 15.0000W");
    r[106] = 3;
    r[110] = 0x20;
    r[111] = 0x06;
    return Repeat({}, r);
}

std::string YellowFinRecording()
{
    std::string r(4096, '\0');
    r.replace(0, 3, "872");
    PutBe(r, 8, 4096, 2);
    r[14] = 1;
    // The offset at which the GGA sentence is placed below; both have to be changed together.
    PutBe(r, 15, 3000, 2);
    r.replace(19, 11, "24-OCT-2013");
    r.replace(31, 8, "10:30:15");
    r.replace(40, 4, ".250");
    const std::string gga = "$GPGGA,093015.25,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,*60";
    r.replace(3000, gga.size(), gga);
    return Repeat({}, r);
}

void BM_SonarGsf(benchmark::State& state)
{
    static const std::string bytes = GsfRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile& f) { return CFileGSF().ImportBytes(U(b), b.size(), &f).pings; });
}

void BM_SonarS7k(benchmark::State& state)
{
    static const std::string bytes = S7kRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile& f) { return CFileReson().ImportBytes(U(b), b.size(), &f).used; });
}

void BM_SonarLowrance(benchmark::State& state)
{
    static const std::string bytes = LowranceRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile& f) { return CFileLow().ImportBytes(U(b), b.size(), &f, Sink()); });
}

void BM_SonarHumminbird(benchmark::State& state)
{
    static const std::string bytes = HumminbirdSon();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile&) {
        // Finding the record offsets and reading the pings from them are timed together, as is the
        // growth of the vector, which starts empty in each iteration.
        std::vector<CSonarPing> pings;
        const auto offsets = CFileHumminbird::ScanSon(U(b), b.size());
        CFileHumminbird::ReadSon(U(b), b.size(), offsets, SONAR_SIDE_PORT, 0, 1500.0, pings, QString());
        return pings.size();
    });
}

void BM_SonarSportScan(benchmark::State& state)
{
    static const std::string bytes = SportScanRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile&) {
        std::vector<CSonarPing> pings;
        return CFileImagenex::Read81S(U(b), b.size(), pings);
    });
}

void BM_SonarYellowFin(benchmark::State& state)
{
    static const std::string bytes = YellowFinRecording();
    RunReader(state, bytes, [](const std::string& b, CRawDataFile&) {
        std::vector<CSonarPing> pings;
        return CFileImagenex::Read872(U(b), b.size(), pings);
    });
}

} // namespace

BENCHMARK(BM_SounderKongsberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderKeb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderDso)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderCeeEchoes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SounderOdec)->Unit(benchmark::kMillisecond);
// Without a unit the library reports nanoseconds, which suits a single small record.
BENCHMARK(BM_SounderHuffmanRecord);
BENCHMARK(BM_SonarGsf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SonarS7k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SonarLowrance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SonarHumminbird)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SonarSportScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SonarYellowFin)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
