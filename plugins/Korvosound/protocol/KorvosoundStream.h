#pragma once
// What a running sounder of the Korvosound family sends, decoded without any link: text lines
// (depth and motion sentences, NMEA positions, frequency lines, echogram blocks of sample lines,
// altimeter lines) and the binary frames of the D24 binary outputs. Each input yields the
// outputs the plug-in turns into records: depths, pitch and roll, echo-sample blocks (built with
// the shared echo-block builder), NMEA sentences for the plug-in's parser, and log texts.
//
// The binary reader is a byte-fed state machine that takes the time with every byte it is
// given: a frame must be complete within kFrameTimeMs of its marker, else it is discarded.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bvkorvo {

// The decimal number at the start of a line or reply the sounder sent (blanks before it skipped,
// what follows it left): the sounder's altimeter lines and command replies carry their value
// first, a reply its acknowledgement right after it. False, with value untouched, when the text
// does not begin with a decimal number (a hexadecimal form is none) or the number is not finite.
bool ReadLeadingDecimal(std::string_view text, double& value);

// Output formats of the sounder (the device's protocol number).
enum Protocol : int {
    kEu400Ascii = 0,
    kEu400Altimeter = 1,
    kEu400Nmea = 2,
    kNoOutput = 3,
    kD24Bin8 = 4,
    kD24Bin12 = 5,
    kD24Ascii10 = 6,
    kD24Ascii12 = 7,
    kD24Altimeter = 8,
    kD24Nmea = 9,
};
// Operating modes (parameter key "Mode").
enum Mode : int { kSingleLow = 0, kSingleHigh = 1, kDual = 2 };

inline constexpr std::size_t kSampleBuffer = 16384;    // samples of one text block at most
inline constexpr std::size_t kMaxFrameBody = 32769;    // body bytes of one binary frame at most
inline constexpr std::size_t kFrameFixedBytes = 48;    // body bytes before the samples
inline constexpr std::uint64_t kFrameTimeMs = 1000;   // a binary frame must arrive within this

struct Output {
    enum Kind { Depth, Motion, Echo, Nmea, RawLine, Log };
    Kind kind = Log;
    // Depth: metres and validity bits (1 low, 2 high). Motion: pitch, roll, bits 0x2/0x4.
    double depthLo = 0.0;
    double depthHi = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    unsigned flags = 0;
    // Echo: the whole block (58-byte header and big-endian samples).
    std::vector<std::uint8_t> block;
    // Nmea: the sentence for the parser. RawLine: a line of a recognised kind, for the raw trace
    // (stampNow: with the current time instead of the measurement time). Log: a message.
    std::string text;
    int level = 0;       // Log: trace level
    bool stampNow = false;
};

// The settings the decoding depends on.
struct StreamSettings {
    int protocol = kEu400Ascii;
    int mode = kSingleLow;
    std::uint32_t frequencyLo = 200000;
    std::uint32_t frequencyHi = 450000;
    bool series400 = false;   // the 400 series: one channel, no frequency lines in blocks
};

// v = 2^k (c - 32k) + 2^k - 1 with k = 0 below 64, else c / 32 - 1: the 12-bit value of an
// 8-bit companded sample.
std::uint16_t ExpandCompanded(std::uint8_t code);

class CKorvosoundStream {
public:
    CKorvosoundStream();

    StreamSettings settings;
    // The frequency the sounder transmits on now (set by frequency lines).
    std::uint32_t currentFrequency = 450000;

    // One text line (trimmed, without CR and LF); the outputs are appended.
    void Line(std::string_view line, std::vector<Output>& out);
    // Bytes of a binary output and the time they came (milliseconds of any steady clock).
    void Bytes(const std::uint8_t* data, std::size_t count, std::uint64_t nowMs, std::vector<Output>& out);
    // True when binary bytes belong to a frame begun but not complete.
    bool InFrame() const { return m_frameState != 0; }
    // Forgets a text block or binary frame in transit (the command dialogue purged the input).
    void Purge();

    // Decodes a complete frame body (as the binary reader does at the end of a frame).
    void DecodeFrame(const std::uint8_t* body, std::size_t size, std::vector<Output>& out);

    // Handlers of the text protocols: true when the line was theirs and handled.
    bool HandleFrequencyLine(std::string_view line, std::vector<Output>& out);
    bool HandleMotionSentence(std::string_view line, std::vector<Output>& out);
    bool HandleDepthSentence(std::string_view line, std::vector<Output>& out);
    bool HandleNmeaSentence(std::string_view line, std::vector<Output>& out);

    std::size_t ReceivedSamples() const { return m_received; }
    bool InBlock() const { return m_inBlock; }
    // Echogram header lines whose value did not read (each told in a log output).
    std::size_t RefusedHeaders() const { return m_refusedHeaders; }
    // Sentences of the text lines that do not sum to their checksum (each told in a log output).
    std::size_t RefusedSentences() const { return m_refusedSentences; }

private:
    void ResetFrame();
    void AsciiLine(std::string_view line, std::vector<Output>& out);
    void AltimeterLine(std::string_view line, std::vector<Output>& out);
    void NmeaLine(std::string_view line, std::vector<Output>& out);
    void EchogramLine(std::string_view line, std::vector<Output>& out);
    void SampleLine(std::string_view line);
    void EndBlock(std::vector<Output>& out);
    bool PostDepth(double metres, std::vector<Output>& out);
    char ChannelOf(std::uint32_t frequency) const;

    // Echogram block of the text outputs.
    bool m_inBlock = false;
    double m_altitude = 0.0;
    double m_resolution = 0.0;          // millimetres
    std::uint16_t m_announced = 0;
    bool m_announcedRead = true;        // false after an "#NSamples" line that did not read
    std::size_t m_refusedHeaders = 0;
    std::size_t m_refusedSentences = 0;
    double m_range = 0.0;               // metres, as the "#Range" line gave them
    std::size_t m_received = 0;
    std::array<std::uint16_t, kSampleBuffer> m_samples{};

    // Binary frames.
    int m_frameState = 0;               // 0 search, 1 header, 2 body
    std::uint64_t m_frameStart = 0;
    std::array<std::uint8_t, 8> m_window{};
    std::size_t m_windowFill = 0;
    std::array<std::uint8_t, 6> m_header{};
    std::size_t m_headerFill = 0;
    std::size_t m_bodyLength = 0;
    std::vector<std::uint8_t> m_body;
};

} // namespace bvkorvo
