/*
 * Turns a stream of bytes into MAVLink version 1 and 2 messages, and messages back into bytes.
 * Receiving is a state machine fed one byte at a time: the channel keeps the state, the running
 * CRC and the counters, while the buffer holds the frame being put together, so the two belong to
 * one stream and must be passed together. FeedMavlinkByte adds the recovery after a bad checksum
 * to ParseMavlinkByte, and FeedMavlinkBytes runs it over a block. For sending,
 * FinalizeMavlinkMessage fills in header and checksum before SerializeMavlinkMessage writes the
 * bytes.
 */
#include "framework/mavlink/MavlinkFraming.h"

#include <algorithm>
#include <cstring>

namespace bvmavlink {

namespace {

// The included rows must be in ascending order of msgid, because FindMessageInfo does a binary
// search.
constexpr MessageInfo kMessageTable[] = {
#include "framework/mavlink/MavlinkMessageTable.inc"
};

// The magic byte is not part of the checksum, so the CRC starts fresh here and the length byte is
// the first to enter it. The version is kept as a channel flag because the following bytes are
// laid out differently in version 1.
void StartFrame(MavlinkChannelStatus& channel, std::uint8_t magic, MavlinkMessage& buffer)
{
    if (magic == kMagicV1)
        channel.flags |= kFlagParsingV1;
    else
        channel.flags &= static_cast<std::uint8_t>(~kFlagParsingV1);
    buffer.magic = magic;
    buffer.len = 0;
    channel.crc = 0xFFFF;
    channel.state = ParseState::GotStart;
}

void Accumulate(MavlinkChannelStatus& channel, std::uint8_t byte)
{
    CrcAccumulate(byte, channel.crc);
}

} // namespace

std::span<const MessageInfo> MessageTable()
{
    return kMessageTable;
}

const MessageInfo* FindMessageInfo(std::uint32_t msgid)
{
    const auto* end = std::end(kMessageTable);
    const auto* it = std::lower_bound(std::begin(kMessageTable), end, msgid,
                                      [](const MessageInfo& row, std::uint32_t id) { return row.msgid < id; });
    // lower_bound gives the first row whose id is not smaller, which may be a larger id or the
    // end, so the match still has to be checked.
    return it != end && it->msgid == msgid ? it : nullptr;
}

// Takes a whole byte into the X.25 CRC-16 with shifts in place of a table. From 0xFFFF, a byte of
// 0 gives t = 0xFF, then 0x0F, and a CRC of 0x0F87.
void CrcAccumulate(std::uint8_t byte, std::uint16_t& crc)
{
    std::uint8_t t = static_cast<std::uint8_t>(byte ^ (crc & 0xFF));
    t = static_cast<std::uint8_t>(t ^ (t << 4));
    crc = static_cast<std::uint16_t>((crc >> 8) ^ (t << 8) ^ (t << 3) ^ (t >> 4));
}

// Passing an earlier result as crc continues it, so a checksum can run over separate pieces such
// as header and payload.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc)
{
    for (std::size_t i = 0; i < count; ++i)
        CrcAccumulate(bytes[i], crc);
    return crc;
}

std::size_t FinalizeMavlinkMessage(MavlinkMessage& message, MavlinkChannelStatus& sending, std::uint8_t minLength,
                                   std::uint8_t length, std::uint8_t crcExtra)
{
    (void)minLength; // version 2 frames may be shorter than the message's minimum length
    std::uint8_t len = length;
    // Version 2 leaves out zeros at the end of the payload, and the receiver puts them back. One
    // byte is kept even if it is zero: 5, 0, 0, 0 and four zeros both go out with length 1, while
    // a length of 0 stays 0.
    while (len > 1 && message.payload[len - 1] == 0)
        --len;
    message.magic = kMagicV2;
    message.len = len;
    message.incompatFlags = 0;
    message.compatFlags = 0;
    // Each call uses up a sequence number, whether or not the message is then sent.
    message.seq = sending.nextSendSeq++;
    message.sysid = kOwnSystemId;
    message.compid = kOwnComponentId;
    message.msgid &= 0xFFFFFFu;
    const std::uint8_t header[9] = {len,
                                    0,
                                    0,
                                    message.seq,
                                    message.sysid,
                                    message.compid,
                                    static_cast<std::uint8_t>(message.msgid & 0xFF),
                                    static_cast<std::uint8_t>((message.msgid >> 8) & 0xFF),
                                    static_cast<std::uint8_t>((message.msgid >> 16) & 0xFF)};
    // The CRC covers the nine header bytes after the magic, the shortened payload and last
    // crcExtra. That byte is never sent, so two sides that use different values for a message get
    // different checksums.
    std::uint16_t crc = Crc16(header, sizeof header);
    crc = Crc16(message.payload, len, crc);
    CrcAccumulate(crcExtra, crc);
    message.checksum = crc;
    message.ck[0] = static_cast<std::uint8_t>(crc & 0xFF);
    message.ck[1] = static_cast<std::uint8_t>(crc >> 8);
    // The checksum is also placed right behind the payload, so the array must have room for len +
    // 2 bytes.
    message.payload[len] = message.ck[0];
    message.payload[len + 1] = message.ck[1];
    // The magic, nine header bytes and two checksum bytes make the 12. There is no signature to
    // count, as the flags are set to 0 above.
    return static_cast<std::size_t>(len) + 12;
}

// The caller must provide room for the whole frame: the payload plus 8 bytes in version 1 or 12 in
// version 2, and kSignatureLength more when a version 2 frame is signed.
std::size_t SerializeMavlinkMessage(const MavlinkMessage& message, std::uint8_t* out)
{
    std::size_t n = 0;
    out[n++] = message.magic;
    out[n++] = message.len;
    if (message.magic == kMagicV1) {
        out[n++] = message.seq;
        out[n++] = message.sysid;
        out[n++] = message.compid;
        // Version 1 has a single byte for the id, so only ids up to 255 come through whole.
        out[n++] = static_cast<std::uint8_t>(message.msgid & 0xFF);
    } else {
        out[n++] = message.incompatFlags;
        out[n++] = message.compatFlags;
        out[n++] = message.seq;
        out[n++] = message.sysid;
        out[n++] = message.compid;
        out[n++] = static_cast<std::uint8_t>(message.msgid & 0xFF);
        out[n++] = static_cast<std::uint8_t>((message.msgid >> 8) & 0xFF);
        out[n++] = static_cast<std::uint8_t>((message.msgid >> 16) & 0xFF);
    }
    std::memcpy(out + n, message.payload, message.len);
    n += message.len;
    out[n++] = static_cast<std::uint8_t>(message.checksum & 0xFF);
    out[n++] = static_cast<std::uint8_t>(message.checksum >> 8);
    if (message.magic == kMagicV2 && (message.incompatFlags & kIncompatSigned)) {
        std::memcpy(out + n, message.signature, kSignatureLength);
        n += kSignatureLength;
    }
    return n;
}

std::vector<std::uint8_t> SerializeMavlinkMessage(const MavlinkMessage& message)
{
    // Sized for the longest frame first, then cut to the number of bytes written.
    std::vector<std::uint8_t> bytes(kMaxFrameLength);
    bytes.resize(SerializeMavlinkMessage(message, bytes.data()));
    return bytes;
}

// Takes one byte and moves the state on. Each state names what was read last, so its case handles
// the field that comes next. out is written only when kParseComplete is returned; until then the
// caller's copy stays as it was.
ParseResult ParseMavlinkByte(MavlinkChannelStatus& channel, std::uint8_t byte, MavlinkMessage& buffer,
                             MavlinkMessage& out)
{
    ParseResult result = kParseIncomplete;
    const bool v1 = (channel.flags & kFlagParsingV1) != 0;
    switch (channel.state) {
    case ParseState::Idle:
        if (byte == kMagicV2 || byte == kMagicV1)
            StartFrame(channel, byte, buffer);
        break;
    case ParseState::GotStart:
        buffer.len = byte;
        Accumulate(channel, byte);
        channel.payloadCount = 0;
        if (v1) {
            buffer.incompatFlags = 0;
            buffer.compatFlags = 0;
            // Version 1 has no flag bytes, so the two flag states are skipped and the next byte is
            // taken as the sequence number.
            channel.state = ParseState::GotCompatFlags;
        } else {
            channel.state = ParseState::GotLength;
        }
        break;
    case ParseState::GotLength:
        if (byte & static_cast<std::uint8_t>(~kIncompatSigned)) {
            // A flag this program does not know: the frame cannot be read. The byte may start
            // the next frame.
            ++channel.parseErrors;
            ++channel.droppedFrames;
            channel.state = ParseState::Idle;
            if (byte == kMagicV2 || byte == kMagicV1)
                StartFrame(channel, byte, buffer);
            break;
        }
        buffer.incompatFlags = byte;
        Accumulate(channel, byte);
        channel.state = ParseState::GotIncompatFlags;
        break;
    case ParseState::GotIncompatFlags:
        buffer.compatFlags = byte;
        Accumulate(channel, byte);
        channel.state = ParseState::GotCompatFlags;
        break;
    case ParseState::GotCompatFlags:
        buffer.seq = byte;
        Accumulate(channel, byte);
        channel.state = ParseState::GotSequence;
        break;
    case ParseState::GotSequence:
        buffer.sysid = byte;
        Accumulate(channel, byte);
        channel.state = ParseState::GotSystemId;
        break;
    case ParseState::GotSystemId:
        buffer.compid = byte;
        Accumulate(channel, byte);
        channel.state = ParseState::GotComponentId;
        break;
    case ParseState::GotComponentId:
        // An assignment, so the upper bytes of the previous frame's id are cleared before the next
        // two are added: 2C 01 00 gives 300.
        buffer.msgid = byte;
        Accumulate(channel, byte);
        if (v1)
            channel.state = buffer.len ? ParseState::Payload : ParseState::Crc1;
        else
            channel.state = ParseState::GotMsgid1;
        break;
    case ParseState::GotMsgid1:
        buffer.msgid |= static_cast<std::uint32_t>(byte) << 8;
        Accumulate(channel, byte);
        channel.state = ParseState::GotMsgid2;
        break;
    case ParseState::GotMsgid2:
        buffer.msgid |= static_cast<std::uint32_t>(byte) << 16;
        Accumulate(channel, byte);
        // An empty payload goes straight to the checksum; the Payload state would store the first
        // checksum byte as data.
        channel.state = buffer.len ? ParseState::Payload : ParseState::Crc1;
        break;
    case ParseState::Payload:
        buffer.payload[channel.payloadCount++] = byte;
        Accumulate(channel, byte);
        if (channel.payloadCount >= buffer.len)
            channel.state = ParseState::Crc1;
        break;
    case ParseState::Crc1: {
        // The extra byte enters the CRC after the payload and before the comparison. An id that is
        // not in the table uses 0, so an intact frame with such an id matches only if its sender
        // also used 0.
        const MessageInfo* info = FindMessageInfo(buffer.msgid);
        Accumulate(channel, info ? info->crcExtra : 0);
        // Puts back the zeros the sender left out and wipes what a longer earlier frame left in
        // the buffer. With len 1 and maxLength 9, bytes 1 to 8 are cleared. The CRC is not
        // affected, as it covers only the bytes received.
        if (info && buffer.len < info->maxLength)
            std::memset(buffer.payload + buffer.len, 0, info->maxLength - buffer.len);
        buffer.ck[0] = byte;
        // A wrong first byte is only remembered in the state, so that the second checksum byte is
        // still read as part of this frame.
        channel.state = byte == (channel.crc & 0xFF) ? ParseState::Crc2Good : ParseState::Crc2Bad;
        break;
    }
    case ParseState::Crc2Good:
    case ParseState::Crc2Bad:
        buffer.ck[1] = byte;
        buffer.checksum = static_cast<std::uint16_t>(buffer.ck[0] | (buffer.ck[1] << 8));
        result = channel.state == ParseState::Crc2Good && byte == (channel.crc >> 8) ? kParseComplete : kParseBadCrc;
        channel.state = ParseState::Idle;
        // The checksum is right but the signature bytes are still to come, so the result is held
        // back and the frame is neither counted nor copied out yet.
        if (result == kParseComplete && (buffer.incompatFlags & kIncompatSigned)) {
            channel.signatureWait = kSignatureLength;
            channel.state = ParseState::Signature;
            result = kParseIncomplete;
        }
        break;
    case ParseState::Signature:
        // signatureWait counts down while the index counts up from 0.
        buffer.signature[kSignatureLength - channel.signatureWait] = byte;
        if (--channel.signatureWait == 0) {
            // No signing keys are kept: the signature is taken as it came.
            channel.state = ParseState::Idle;
            result = kParseComplete;
        }
        break;
    }
    if (result == kParseComplete) {
        channel.lastReceivedSeq = buffer.seq;
        ++channel.goodFrames;
        out = buffer;
    } else if (result == kParseBadCrc) {
        // Only droppedFrames is raised here for a bad checksum; FeedMavlinkByte raises parseErrors
        // for it.
        ++channel.droppedFrames;
    }
    channel.lastResult = result;
    return result;
}

bool FeedMavlinkByte(MavlinkChannelStatus& channel, std::uint8_t byte, MavlinkMessage& buffer, MavlinkMessage& out)
{
    const ParseResult result = ParseMavlinkByte(channel, byte, buffer, out);
    if (result == kParseBadCrc || result == kParseBadSignature) {
        ++channel.parseErrors;
        channel.lastResult = kParseIncomplete;
        channel.state = ParseState::Idle;
        // When bytes were lost, the byte read as the end of the checksum may really be the start
        // of the next frame, so a version 2 magic begins a new one at once instead of being thrown
        // away.
        if (byte == kMagicV2)
            StartFrame(channel, byte, buffer);
    }
    return result == kParseComplete;
}

bool SameFrame(const MavlinkMessage& a, const MavlinkMessage& b)
{
    if (a.checksum != b.checksum || a.magic != b.magic || a.len != b.len || a.incompatFlags != b.incompatFlags ||
        a.compatFlags != b.compatFlags || a.seq != b.seq || a.sysid != b.sysid || a.compid != b.compid ||
        a.msgid != b.msgid || std::memcmp(a.ck, b.ck, 2) != 0)
        return false;
    const MessageInfo* info = FindMessageInfo(a.msgid);
    // Compares up to the message's full length, so the zeros filled in behind a shortened payload
    // count too. For an id not in the table only the len bytes received are compared.
    const std::size_t length = std::max<std::size_t>(a.len, info ? info->maxLength : 0);
    if (std::memcmp(a.payload, b.payload, length) != 0)
        return false;
    // The flags were found equal above, so testing those of one message is enough. Signature bytes
    // of an unsigned frame are ignored, as they may be left over from an earlier one.
    return !(a.incompatFlags & kIncompatSigned) || std::memcmp(a.signature, b.signature, kSignatureLength) == 0;
}

// Returns the frames completed by this block in the order they arrived, possibly none. A frame cut
// off at the end of the block stays in channel and buffer, and the next call with the same two
// goes on with it.
std::vector<MavlinkMessage> FeedMavlinkBytes(MavlinkChannelStatus& channel, MavlinkMessage& buffer,
                                             const std::uint8_t* bytes, std::size_t count)
{
    std::vector<MavlinkMessage> frames;
    MavlinkMessage frame;
    for (std::size_t i = 0; i < count; ++i)
        if (FeedMavlinkByte(channel, bytes[i], buffer, frame))
            frames.push_back(frame);
    return frames;
}

} // namespace bvmavlink
