#pragma once
// Framing and decoding of the binary sounder streams: the parametric sounder's ping stream (a
// 512-byte header and the sample bytes of two channels), the echosounder control server's framed
// messages and the Ping sonar's "BR" frames. Every framer takes the bytes as they come off the
// link, in pieces of any size, and hands out whole frames found by the protocol's own length
// fields: a frame split over several reads, or several frames in one read, come out exactly as
// they would from one read per frame. Fields are read bytewise (little-endian, unaligned), and
// every length is checked against the frame and the framer's buffer before anything is read.
//
// Pure code without links or records, shared by the plug-ins, the tests, the fuzz target and the
// benchmark.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/sounder/EchoBlock.h"

namespace bvsounder {

// Bytewise little-endian fields (no alignment needed).
inline std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t LeI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(Le32(p));
}
float LeF32(const std::uint8_t* p);

// A byte queue that framers scan from the front; what they hand out stays valid until the next
// Append or Next call.
class CByteQueue {
public:
    void Append(const std::uint8_t* data, std::size_t size);
    const std::uint8_t* Data() const { return m_bytes.data() + m_begin; }
    std::size_t Size() const { return m_bytes.size() - m_begin; }
    void Drop(std::size_t count);
    void Clear();
    // Where the text first occurs at or after 'from'; Size() when not there.
    std::size_t Find(const char* text, std::size_t length, std::size_t from = 0) const;

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_begin = 0;
};

// Depths of one frame, in metres, with the low-/high-frequency bits 0x1 and 0x2.
struct FramedDepth {
    unsigned flags = 0;
    double depthLo = 0.0;
    double depthHi = 0.0;
};

// ---------------------------------------------------------------------------------------------
// Parametric sounder ping stream

inline constexpr char kInnomarMarker[] = "$InnomarParametric****";
inline constexpr std::size_t kInnomarMarkerLength = sizeof kInnomarMarker - 1;
inline constexpr std::size_t kInnomarHeaderSize = 512;
inline constexpr std::size_t kInnomarMaxChannelBytes = 8192;
inline constexpr std::uint32_t kInnomarNoDepth = 0xFFFFFFFFu;

struct InnomarHeader {
    std::uint8_t bitsPerSample = 0;
    std::uint16_t rangeStart = 0;    // metres
    std::uint16_t rangeLength = 0;   // metres
    std::uint32_t fullScale[2] = {};
    std::uint32_t depthCm[2] = {};   // kInnomarNoDepth: none
    std::uint32_t count[2] = {};
    std::uint64_t bytes[2] = {};     // (bits × count) / 8 of each channel
    // Both channels' sample bytes lie in 1 .. kInnomarMaxChannelBytes and follow the header.
    bool SamplesFollow() const;

    static InnomarHeader FromBytes(const std::uint8_t* header);
};

struct InnomarPing {
    InnomarHeader header;
    double time = 0.0;                       // when the header came in
    std::span<const std::uint8_t> text;      // the header up to its first zero byte
    std::span<const std::uint8_t> samples[2];   // empty when no samples follow
};

class CInnomarFramer {
public:
    // Bytes received at the given time.
    void Append(const std::uint8_t* data, std::size_t size, double time);
    // The next whole ping (its header, and its samples when they follow); false until one is
    // complete. Bytes before a header's marker are dropped.
    bool Next(InnomarPing& ping);
    void Reset();
    // Bytes passed over while looking for a header.
    std::uint64_t Dropped() const { return m_dropped; }

private:
    CByteQueue m_queue;
    std::size_t m_consume = 0;    // bytes of the ping handed out last, dropped at the next call
    bool m_haveHeader = false;
    InnomarHeader m_header;
    double m_headerTime = 0.0;
    double m_lastTime = 0.0;
    std::uint64_t m_dropped = 0;
};

// The depth record of a ping: each channel's depth (unless none) goes to the low and/or the
// high frequency, as the channel numbers (1 or 2) say.
FramedDepth InnomarDepths(const InnomarHeader& header, int lowChannel, int highChannel);

// The echo-sample block of a channel (1 or 2): 16-bit samples scaled to the channel's full
// scale (1 or less: 32768), 65535 read as 0, held at 65535 above full scale. Empty when the
// channel has no samples or they are not 16 bits wide.
std::vector<std::uint8_t> InnomarEchoBlock(const InnomarPing& ping, int channel, int highChannel);

// ---------------------------------------------------------------------------------------------
// Echosounder control server messages

inline constexpr std::size_t kServerFrameOverhead = 36;
inline constexpr std::size_t kServerMaxMessage = 32768;
inline constexpr std::size_t kServerSampleRoom = 1600;

struct ServerMessage {
    std::int32_t messageType = 0;
    std::int32_t dataType = 0;
    std::span<const std::uint8_t> bytes;     // the whole message
    std::span<const std::uint8_t> payload;
};

// Splits a whole frame (as the framer hands it out) into its fields; false when it is not one.
bool ParseServerMessage(std::span<const std::uint8_t> frame, ServerMessage& message);

// One frame: length, "HEADERSTART", types, payload length, payload, "HEADEREND".
std::vector<std::uint8_t> BuildServerMessage(std::int32_t messageType, std::int32_t dataType,
                                             std::span<const std::uint8_t> payload);

class CServerFramer {
public:
    void Append(const std::uint8_t* data, std::size_t size);
    // The next whole message whose length, payload length and both markers agree, at most
    // kServerMaxMessage bytes long; anything else is passed over up to the next "HEADERSTART".
    bool Next(ServerMessage& message);
    void Reset();
    std::uint64_t Dropped() const { return m_dropped; }

private:
    CByteQueue m_queue;
    std::size_t m_consume = 0;
    std::uint64_t m_dropped = 0;
};

// Module status (data type 2): the status word of a message of at least 40 bytes.
bool ServerModuleStatus(const ServerMessage& message, std::int32_t& status);

struct ServerChannelBlock {
    bool used = false;              // lies wholly inside the message with at most 1600 samples
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    float depth = 0.0f;
    std::uint16_t count = 0;
    const std::uint8_t* samples = nullptr;   // count signed 16-bit little-endian samples
};

struct ServerPing {
    std::uint16_t kind = 0;         // 0xD0 or 0xE0 in the low byte
    std::uint16_t channels = 0;
    std::uint16_t pingNumber = 0;
    double time = 0.0;              // seconds since 1970
    std::array<ServerChannelBlock, 4> blocks;
};

// A shared ping record (data type 14) of kind 0xD0 or 0xE0; false for other kinds and for
// messages below the kind's minimum length.
bool DecodeServerPing(const ServerMessage& message, ServerPing& ping);
// Block 0 is the high-frequency depth, block 1 the low-frequency depth (finite depths only).
FramedDepth ServerPingDepths(const ServerPing& ping);
// The echo-sample block of a used channel block; empty otherwise.
std::vector<std::uint8_t> ServerEchoBlock(const ServerPing& ping, std::size_t index);

// ---------------------------------------------------------------------------------------------
// Ping sonar frames

inline constexpr std::size_t kPingFrameOverhead = 10;
inline constexpr std::size_t kPingBuffer = 32768;
inline constexpr std::size_t kPingMaxPayload = kPingBuffer - kPingFrameOverhead;

enum : std::uint16_t {
    kPingDistanceSimple = 1211,
    kPingDistance = 1212,
    kPingProfile = 1300,
    kPingContinuousStart = 1400,
    kPingContinuousStop = 1401,
};

struct PingFrame {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> bytes;     // the whole frame
    std::span<const std::uint8_t> payload;
};

// Sum of the bytes as unsigned values, modulo 65536.
std::uint16_t PingChecksum(std::span<const std::uint8_t> bytes);

// A request frame with a 2-byte payload (source and destination id 0).
std::array<std::uint8_t, 12> BuildPingRequest(std::uint16_t id, std::uint16_t value);
// Any frame (payload up to kPingMaxPayload).
std::vector<std::uint8_t> BuildPingFrame(std::uint16_t id, std::span<const std::uint8_t> payload);

class CPingFramer {
public:
    void Append(const std::uint8_t* data, std::size_t size);
    // The next frame whose checksum holds. A frame that fails is dropped alone: the search
    // goes on at the byte after its first start byte, so a good frame that follows is found
    // whatever the bad one's length field said. A payload length beyond the buffer is refused.
    bool Next(PingFrame& frame);
    void Reset();
    std::uint64_t Rejected() const { return m_rejected; }

private:
    CByteQueue m_queue;
    std::size_t m_consume = 0;
    std::uint64_t m_rejected = 0;
};

// Distance (mm) and confidence of the messages 1211, 1212 and 1300; false for other ids and
// for payloads too short to hold the fields.
bool PingDistance(const PingFrame& frame, std::uint32_t& millimetres, unsigned& confidence);

} // namespace bvsounder
