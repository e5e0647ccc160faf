#pragma once
// MAVLink framing (protocol versions 1 and 2): the frame in memory, the table of the common
// message set, the X.25 checksum, the completion and serialisation of frames for sending and the
// byte-wise receive parser. Pure functions of bytes: the caller owns the channel states and feeds
// received bytes in any split; a frame split over many reads decodes as one read would.
//
// Frames are sent as version 2, unsigned, system 255, component 190. Received signed frames are
// accepted without checking their signature: this program keeps no signing keys.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bvmavlink {

constexpr std::uint8_t kMagicV1 = 0xFE;
constexpr std::uint8_t kMagicV2 = 0xFD;
constexpr std::uint8_t kIncompatSigned = 0x01;
constexpr int kSignatureLength = 13;
constexpr int kMaxPayload = 255;
// Longest frame on the wire: 10 header bytes, payload, checksum and signature.
constexpr int kMaxFrameLength = 10 + kMaxPayload + 2 + kSignatureLength;
constexpr std::uint8_t kOwnSystemId = 255;
constexpr std::uint8_t kOwnComponentId = 190;

struct MavlinkMessage {
    std::uint16_t checksum = 0;
    std::uint8_t magic = 0;
    std::uint8_t len = 0;            // payload length as on the wire
    std::uint8_t incompatFlags = 0;
    std::uint8_t compatFlags = 0;
    std::uint8_t seq = 0;
    std::uint8_t sysid = 0;
    std::uint8_t compid = 0;
    std::uint32_t msgid = 0;         // 24 bits
    // The payload, zero-filled on reception up to the message's full length (a version 2 sender
    // drops trailing zero bytes), with room for the two checksum bytes.
    std::uint8_t payload[kMaxPayload + 2] = {};
    std::uint8_t ck[2] = {};
    std::uint8_t signature[kSignatureLength] = {};
};

enum ParseResult : std::uint8_t {
    kParseIncomplete = 0,
    kParseComplete = 1,
    kParseBadCrc = 2,
    kParseBadSignature = 3,
};

enum class ParseState : std::uint8_t {
    Idle,
    GotStart,
    GotLength,
    GotIncompatFlags,
    GotCompatFlags,
    GotSequence,
    GotSystemId,
    GotComponentId,
    GotMsgid1,
    GotMsgid2,
    Payload,
    Crc1,
    Crc2Good,
    Crc2Bad,
    Signature,
};

// One direction of a link. Zero at start; the receiving parser's state persists across reads.
struct MavlinkChannelStatus {
    ParseResult lastResult = kParseIncomplete;
    ParseState state = ParseState::Idle;
    std::uint8_t payloadCount = 0;
    std::uint32_t parseErrors = 0;
    std::uint8_t lastReceivedSeq = 0;
    std::uint8_t nextSendSeq = 0;
    std::uint32_t goodFrames = 0;
    std::uint32_t droppedFrames = 0;
    std::uint8_t flags = 0;          // kFlagParsingV1, kFlagSendV1
    std::uint8_t signatureWait = 0;  // signature bytes still expected
    std::uint16_t crc = 0;           // running checksum of the frame being parsed
};
constexpr std::uint8_t kFlagParsingV1 = 0x01;
constexpr std::uint8_t kFlagSendV1 = 0x02;

struct MessageInfo {
    std::uint32_t msgid;
    std::uint8_t crcExtra;
    std::uint8_t minLength;
    std::uint8_t maxLength;
    std::uint8_t flags;              // 0x1 has target system, 0x2 has target component
    std::uint8_t targetSystemOffset;
    std::uint8_t targetComponentOffset;
};

// The 205 messages of the common set, sorted by id.
std::span<const MessageInfo> MessageTable();
// The row of a message id (bisection); null when the id is not in the table.
const MessageInfo* FindMessageInfo(std::uint32_t msgid);

// The X.25 checksum (CRC-16/MCRF4XX): one byte into a running value, and a run of bytes.
void CrcAccumulate(std::uint8_t byte, std::uint16_t& crc);
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc = 0xFFFF);

// Completes a frame whose msgid and payload are filled in: version 2, the payload length without
// trailing zero bytes (at least 1), the sending channel's next sequence, own system and component
// ids, the checksum. Returns the frame's length on the wire.
std::size_t FinalizeMavlinkMessage(MavlinkMessage& message, MavlinkChannelStatus& sending, std::uint8_t minLength,
                                   std::uint8_t length, std::uint8_t crcExtra);
// Writes a finalised frame as on the wire (at most kMaxFrameLength bytes); returns the count.
std::size_t SerializeMavlinkMessage(const MavlinkMessage& message, std::uint8_t* out);
std::vector<std::uint8_t> SerializeMavlinkMessage(const MavlinkMessage& message);

// Advances the parser by one byte. On kParseComplete the frame is copied to out. buffer is the
// channel's frame under construction.
ParseResult ParseMavlinkByte(MavlinkChannelStatus& channel, std::uint8_t byte, MavlinkMessage& buffer,
                             MavlinkMessage& out);

// The receiver's use of the parser for each byte: a bad checksum or signature counts a parse error
// and resynchronises, restarting at once when the byte is a version 2 start byte. True when a
// complete frame was copied to out.
bool FeedMavlinkByte(MavlinkChannelStatus& channel, std::uint8_t byte, MavlinkMessage& buffer, MavlinkMessage& out);

// Feeds a run of bytes and returns the frames completed in it, in order.
std::vector<MavlinkMessage> FeedMavlinkBytes(MavlinkChannelStatus& channel, MavlinkMessage& buffer,
                                             const std::uint8_t* bytes, std::size_t count);

// True when two frames carry the same header, payload (up to the longer of the length and the
// message's full length), checksum and, when signed, signature.
bool SameFrame(const MavlinkMessage& a, const MavlinkMessage& b);

// Little-endian field readers and writers of a payload.
template <typename T>
T ReadField(const std::uint8_t* payload, std::size_t offset);
template <typename T>
void WriteField(std::uint8_t* payload, std::size_t offset, T value);

} // namespace bvmavlink

#include "framework/mavlink/MavlinkFields.inl"
