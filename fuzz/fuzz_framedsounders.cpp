// The framers of the binary sounder streams (parametric sounder pings, control-server messages,
// Ping sonar frames), each fed every input: once whole and once cut into pieces chosen by the
// input itself. Both feeds must yield the same frames; every frame must lie within what was fed
// and decode into echo blocks of the size their sample count says.
#include <algorithm>
#include <cmath>
#include <vector>

#include "FuzzSupport.h"
#include "acquisition/BinRecord.h"
#include "framework/sounder/StreamFramers.h"

using namespace bvsounder;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Piece lengths from the input's first bytes (1 .. 64), cycling.
std::vector<Bytes> Pieces(const uint8_t* data, size_t size)
{
    std::vector<Bytes> pieces;
    const size_t keys = std::min<size_t>(size, 8);
    for (size_t at = 0, k = 0; at < size; ++k) {
        const size_t n = std::min<size_t>(size - at, keys ? 1 + (data[k % keys] & 63) : size);
        pieces.emplace_back(data + at, data + at + n);
        at += n;
    }
    return pieces;
}

void CheckBlock(const Bytes& block, size_t maxSamples)
{
    if (block.empty())
        return;
    BV_FUZZ_CHECK(block.size() >= kEchoHeaderSize);
    const size_t count = (size_t(block[echo::kSampleCount]) << 8) | block[echo::kSampleCount + 1];
    BV_FUZZ_CHECK(count >= 1 && count <= maxSamples);
    BV_FUZZ_CHECK(block.size() == kEchoHeaderSize + 2 * count);
}

// A parametric ping's window as the host reads it from the block: the ping's start and end in
// metres, however far the start (a window of no length may have its start held below its end).
void CheckInnomarWindow(const Bytes& block, const InnomarHeader& h)
{
    const std::uint32_t end = std::uint32_t{h.rangeStart} + h.rangeLength;
    if (block.empty() || h.rangeLength == 0 || end > 0xFFFFu)
        return;
    const CEchoHeader read = CEchoHeader::FromBytes(block.data());
    BV_FUZZ_CHECK(read.WindowEnd() == static_cast<double>(end));
    BV_FUZZ_CHECK(std::fabs(read.WindowStart() - h.rangeStart) < 0.01);
}

// A control-server block's window as the host reads it: never a start past its end, and the
// server's start and end kept to the centimetre (an end from 655.36 m on to the whole metre).
void CheckServerWindow(const Bytes& block, const ServerChannelBlock& b)
{
    if (block.empty())
        return;
    const CEchoHeader read = CEchoHeader::FromBytes(block.data());
    BV_FUZZ_CHECK(read.WindowStart() <= read.WindowEnd());
    const double start = b.rangeStart, end = b.rangeEnd;
    if (!(start >= 0.0 && end >= start && end <= 65535.0))
        return;
    BV_FUZZ_CHECK(std::fabs(read.WindowEnd() - end) <= (end * 100.0 < 65536.0 ? 0.0101 : 0.5));
    BV_FUZZ_CHECK(std::fabs(read.WindowStart() - std::min(start, read.WindowEnd())) < 0.0101);
}

void CheckDepth(const FramedDepth& d)
{
    BV_FUZZ_CHECK((d.flags & ~3u) == 0);
    BV_FUZZ_CHECK(std::isfinite(d.depthLo) && std::isfinite(d.depthHi));
    BV_FUZZ_CHECK((d.flags & 1u) || d.depthLo == 0.0);
    BV_FUZZ_CHECK((d.flags & 2u) || d.depthHi == 0.0);
}

template <class Framer, class Take>
std::vector<Bytes> Frames(const std::vector<Bytes>& pieces, Take take)
{
    Framer framer;
    std::vector<Bytes> out;
    for (const Bytes& piece : pieces) {
        if constexpr (std::is_same_v<Framer, CInnomarFramer>)
            framer.Append(piece.data(), piece.size(), 1.0);
        else
            framer.Append(piece.data(), piece.size());
        take(framer, out);
    }
    return out;
}

void TakeInnomar(CInnomarFramer& framer, std::vector<Bytes>& out)
{
    InnomarPing ping;
    while (framer.Next(ping)) {
        BV_FUZZ_CHECK(ping.text.size() >= kInnomarMarkerLength && ping.text.size() <= kInnomarHeaderSize);
        for (int c = 0; c < 2; ++c)
            BV_FUZZ_CHECK(ping.samples[c].empty() || ping.samples[c].size() == ping.header.bytes[c]);
        CheckDepth(InnomarDepths(ping.header, 1, 2));
        for (int c = 1; c <= 2; ++c) {
            const Bytes block = InnomarEchoBlock(ping, c, 2);
            CheckBlock(block, kInnomarMaxChannelBytes / 2);
            CheckInnomarWindow(block, ping.header);
        }
        Bytes frame(ping.text.begin(), ping.text.end());
        for (int c = 0; c < 2; ++c)
            frame.insert(frame.end(), ping.samples[c].begin(), ping.samples[c].end());
        out.push_back(std::move(frame));
    }
}

void TakeServer(CServerFramer& framer, std::vector<Bytes>& out)
{
    ServerMessage m;
    while (framer.Next(m)) {
        BV_FUZZ_CHECK(m.bytes.size() >= kServerFrameOverhead && m.bytes.size() <= kServerMaxMessage);
        BV_FUZZ_CHECK(m.payload.size() + kServerFrameOverhead == m.bytes.size());
        std::int32_t status = 0;
        ServerModuleStatus(m, status);
        ServerPing ping;
        if (DecodeServerPing(m, ping)) {
            CheckDepth(ServerPingDepths(ping));
            for (size_t i = 0; i < 4; ++i) {
                if (ping.blocks[i].used) {
                    BV_FUZZ_CHECK(ping.blocks[i].samples >= m.bytes.data());
                    BV_FUZZ_CHECK(ping.blocks[i].samples + 2 * ping.blocks[i].count <= m.bytes.data() + m.bytes.size());
                }
                const Bytes block = ServerEchoBlock(ping, i);
                CheckBlock(block, kServerSampleRoom);
                CheckServerWindow(block, ping.blocks[i]);
            }
        }
        out.emplace_back(m.bytes.begin(), m.bytes.end());
    }
}

void TakePing(CPingFramer& framer, std::vector<Bytes>& out)
{
    PingFrame f;
    while (framer.Next(f)) {
        BV_FUZZ_CHECK(f.bytes.size() == f.payload.size() + kPingFrameOverhead && f.bytes.size() <= kPingBuffer);
        BV_FUZZ_CHECK(f.bytes[0] == 0x42 && f.bytes[1] == 0x52);
        BV_FUZZ_CHECK(PingChecksum(f.bytes.first(f.bytes.size() - 2)) == Le16(f.bytes.data() + f.bytes.size() - 2));
        std::uint32_t mm = 0;
        unsigned confidence = 0;
        PingDistance(f, mm, confidence);
        out.emplace_back(f.bytes.begin(), f.bytes.end());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<Bytes> whole = {Bytes(data, data + size)};
    const std::vector<Bytes> pieces = Pieces(data, size);
    BV_FUZZ_CHECK((Frames<CInnomarFramer>(whole, TakeInnomar) == Frames<CInnomarFramer>(pieces, TakeInnomar)));
    BV_FUZZ_CHECK((Frames<CServerFramer>(whole, TakeServer) == Frames<CServerFramer>(pieces, TakeServer)));
    BV_FUZZ_CHECK((Frames<CPingFramer>(whole, TakePing) == Frames<CPingFramer>(pieces, TakePing)));
    return 0;
}
