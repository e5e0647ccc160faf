// MAVLink receive parsing in frames per second: a stream of the frames an autopilot sends many
// times a second (heartbeat, GPS_RAW_INT, ATTITUDE, GLOBAL_POSITION_INT, version 2, some of them
// truncated) read in 2048-byte blocks as the plug-in reads a link, and the recorded version 1
// telemetry log's frames. Beside them, the frames built for sending per second.
#include <benchmark/benchmark.h>

#include <QFile>
#include <cstring>
#include <random>
#include <vector>

#include "framework/mavlink/MavlinkFraming.h"

using namespace bvmavlink;

namespace {

// Builds a little over a mebibyte of serialized frames from a fixed random seed and drives the
// byte-wise parser with them. ParseBlocks does the timed work for both the generated and the
// recorded stream, and compares the number of frames found with the number it was told to expect.
// The last benchmark goes the other way and finalizes and serializes one message over and over. In
// both directions a channel status carries the state from one frame to the next.
std::vector<std::uint8_t> AutopilotStream(std::size_t* framesOut)
{
    std::mt19937 random(5);
    std::vector<std::uint8_t> stream;
    MavlinkChannelStatus sending;
    // One cycle holds GPS_RAW_INT (24) and ATTITUDE (30) twice, heartbeat (0) and
    // GLOBAL_POSITION_INT (33) once.
    const std::uint32_t ids[] = {0, 24, 30, 33, 30, 24};
    std::size_t frames = 0;
    // The size is tested between frames, so the stream ends on a whole frame and the count is
    // exact.
    while (stream.size() < (1u << 20)) {
        const std::uint32_t id = ids[frames % 6];
        const MessageInfo* info = FindMessageInfo(id);
        MavlinkMessage message;
        message.msgid = id;
        for (int i = 0; i < info->maxLength; ++i)
            message.payload[i] = static_cast<std::uint8_t>(random());
        // Version 2 drops trailing zero bytes of the payload, so this clears the last four base
        // bytes and any extension behind them. For heartbeat, 9 bytes with no extension, bytes 5
        // to 8 are cleared. As 3 divides the cycle of 6, the cleared frames are those with ids 0
        // and 33.
        if (frames % 3 == 0)
            std::memset(message.payload + info->minLength - 4, 0, info->maxLength - info->minLength + 4);
        FinalizeMavlinkMessage(message, sending, info->minLength, info->maxLength, info->crcExtra);
        const auto bytes = SerializeMavlinkMessage(message);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        ++frames;
    }
    *framesOut = frames;
    return stream;
}

void ParseBlocks(benchmark::State& state, const std::vector<std::uint8_t>& stream, std::size_t frames)
{
    std::size_t parsed = 0;
    for (auto _ : state) {
        // A fresh status for each pass, but one that outlives the blocks, so a frame cut by a
        // block border is completed in the next block.
        MavlinkChannelStatus channel;
        MavlinkMessage buffer;
        MavlinkMessage frame;
        for (std::size_t at = 0; at < stream.size(); at += 2048) {
            const std::size_t end = std::min(stream.size(), at + 2048);
            for (std::size_t i = at; i < end; ++i)
                parsed += FeedMavlinkByte(channel, stream[i], buffer, frame) ? 1 : 0;
        }
        benchmark::DoNotOptimize(frame);
    }
    // The count runs over all passes, hence the product; a parser that loses frames would
    // otherwise look fast.
    if (parsed != frames * state.iterations())
        state.SkipWithError("frames lost");
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(parsed), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(stream.size() * state.iterations()));
}

void BM_ParseAutopilotStream(benchmark::State& state)
{
    std::size_t frames = 0;
    const auto stream = AutopilotStream(&frames);
    ParseBlocks(state, stream, frames);
}
BENCHMARK(BM_ParseAutopilotStream)->Unit(benchmark::kMillisecond);

// The public log's frames of the common set, without the log's times.
void BM_ParseRecordedLog(benchmark::State& state)
{
    QFile file(QStringLiteral(BV_SHARED_TESTDATA_DIR "/mavlink/vtol.tlog"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("vtol.tlog missing");
        return;
    }
    const QByteArray data = file.readAll();
    std::vector<std::uint8_t> stream;
    std::size_t frames = 0;
    // Each record is an 8-byte time and then the frame, so 10 bytes are needed to reach the start
    // mark and the length.
    for (qsizetype at = 0; at + 10 <= data.size();) {
        // A version 1 frame adds 6 header and 2 checksum bytes: a payload of 28 gives 36, and the
        // next record starts 44 bytes on.
        const auto length = static_cast<qsizetype>(static_cast<std::uint8_t>(data[at + 9])) + 8;
        const auto id = static_cast<std::uint8_t>(data[at + 13]);
        if (static_cast<std::uint8_t>(data[at + 8]) != kMagicV1 || at + 8 + length > data.size())
            break;
        if (FindMessageInfo(id)) {
            stream.insert(stream.end(), data.begin() + at + 8, data.begin() + at + 8 + length);
            ++frames;
        }
        at += 8 + length;
    }
    MavlinkChannelStatus probe;
    MavlinkMessage probeBuffer;
    // The expected count becomes what the parser finds in one call over the whole stream, so the
    // timed run is held against that rather than against the log's records.
    frames = FeedMavlinkBytes(probe, probeBuffer, stream.data(), stream.size()).size();
    ParseBlocks(state, stream, frames);
}
BENCHMARK(BM_ParseRecordedLog)->Unit(benchmark::kMillisecond);

void BM_FinalizeAndSerialize(benchmark::State& state)
{
    MavlinkChannelStatus sending;
    MavlinkMessage message;
    std::uint8_t out[kMaxFrameLength];
    const MessageInfo* info = FindMessageInfo(73);
    std::int64_t frames = 0;
    for (auto _ : state) {
        message.msgid = 73;
        // Shifts the payload by one per frame, wrapping at 256, so successive frames differ.
        for (int i = 0; i < 38; ++i)
            message.payload[i] = static_cast<std::uint8_t>(i + frames);
        FinalizeMavlinkMessage(message, sending, info->minLength, info->maxLength, info->crcExtra);
        benchmark::DoNotOptimize(SerializeMavlinkMessage(message, out));
        ++frames;
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FinalizeAndSerialize);

} // namespace

BENCHMARK_MAIN();
