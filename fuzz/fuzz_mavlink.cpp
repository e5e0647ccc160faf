// The MAVLink receive parser fed the same bytes whole and in blocks cut where the input says: both
// must give the same frames; every frame must carry a checksum that matches its bytes, a payload
// zero-filled to its message's full length, and must come back unchanged when sent and read again.
// Every frame then goes through the autopilot plug-in's decoder: headings stay within a turn.
#include <cmath>
#include <cstring>
#include <vector>

#include "AutopilotMicro/MavlinkAutopilot.h"
#include "FuzzSupport.h"
#include "acquisition/RawDataHeading.h"
#include "framework/mavlink/MavlinkFraming.h"

using namespace bvmavlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    if (size < 1)
        return 0;
    const std::size_t block = 1 + data[0] % 64;
    const uint8_t* bytes = data + 1;
    const std::size_t count = size - 1;

    MavlinkChannelStatus whole;
    MavlinkMessage wholeBuffer;
    const std::vector<MavlinkMessage> frames = FeedMavlinkBytes(whole, wholeBuffer, bytes, count);

    MavlinkChannelStatus split;
    MavlinkMessage splitBuffer;
    std::vector<MavlinkMessage> blocks;
    for (std::size_t at = 0; at < count; at += block) {
        const auto part = FeedMavlinkBytes(split, splitBuffer, bytes + at, std::min(block, count - at));
        blocks.insert(blocks.end(), part.begin(), part.end());
    }
    BV_FUZZ_CHECK(blocks.size() == frames.size());
    CAutopilotDecoder decoder;
    decoder.enabled = {24, 30, 31, 33};
    BV_FUZZ_CHECK(whole.goodFrames == frames.size());

    for (std::size_t i = 0; i < frames.size(); ++i) {
        const MavlinkMessage& frame = frames[i];
        BV_FUZZ_CHECK(SameFrame(frame, blocks[i]));
        BV_FUZZ_CHECK(frame.magic == kMagicV1 || frame.magic == kMagicV2);
        BV_FUZZ_CHECK((frame.incompatFlags & ~kIncompatSigned) == 0);
        const MessageInfo* info = FindMessageInfo(frame.msgid);
        if (info)
            for (std::size_t b = frame.len; b < info->maxLength; ++b)
                BV_FUZZ_CHECK(frame.payload[b] == 0);
        const AutopilotAction action = decoder.Handle(frame);
        for (const AutopilotRecord& r : action.records)
            if (r.record->type == RAWDATA_HEADING) {
                const double h = static_cast<const CRawDataHeading&>(*r.record).trueHeading;
                BV_FUZZ_CHECK(!std::isfinite(h) || (h >= 0.0 && h < 360.0));
            }
        // The checksum over the bytes as they came.
        const std::vector<uint8_t> wire = SerializeMavlinkMessage(frame);
        const std::size_t headerEnd = frame.magic == kMagicV1 ? 6 : 10;
        std::uint16_t crc = Crc16(wire.data() + 1, headerEnd - 1 + frame.len);
        CrcAccumulate(info ? info->crcExtra : 0, crc);
        BV_FUZZ_CHECK(crc == frame.checksum);
        // Read again from its own bytes.
        MavlinkChannelStatus again;
        MavlinkMessage againBuffer;
        const auto back = FeedMavlinkBytes(again, againBuffer, wire.data(), wire.size());
        BV_FUZZ_CHECK(back.size() == 1 && back[0].msgid == frame.msgid && back[0].len == frame.len &&
                      std::memcmp(back[0].payload, frame.payload, frame.len) == 0);
        // Sent as this program sends: a version 2 frame that reads back with the same payload.
        if (info) {
            MavlinkChannelStatus sending;
            MavlinkMessage out = frame;
            FinalizeMavlinkMessage(out, sending, info->minLength, info->maxLength, info->crcExtra);
            const std::vector<uint8_t> sent = SerializeMavlinkMessage(out);
            MavlinkChannelStatus reader;
            MavlinkMessage readerBuffer;
            const auto read = FeedMavlinkBytes(reader, readerBuffer, sent.data(), sent.size());
            BV_FUZZ_CHECK(read.size() == 1 && read[0].magic == kMagicV2);
            BV_FUZZ_CHECK(std::memcmp(read[0].payload, frame.payload, info->maxLength) == 0);
        }
    }
    return 0;
}
