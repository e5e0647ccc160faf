#pragma once
// BIN records: the echo-sample blocks of a raw data file. Each record is a 26-byte little-endian
// prefix (flags, word, time, latency, payload length) followed by the payload, which starts with
// a 58-byte big-endian echo header and continues with the samples. Every writer of BIN files
// (the binary logger, the importers, the exports) and every reader goes through this module.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>

class CRawDataBin;

// The record prefix (packed, little-endian).
struct CBinRecordHeader {
    static constexpr std::size_t kSize = 26;
    std::uint16_t flags = 0;
    std::uint32_t word = 0;
    double time1 = 0.0;
    double time2 = 0.0;
    std::uint32_t length = 0;

    static CBinRecordHeader FromBytes(const unsigned char* bytes);
    void ToBytes(unsigned char* out) const;
    // The prefix of a record: flags, word, time, latency and the size of its block.
    static CBinRecordHeader Of(const CRawDataBin& record);
};

// The fields of the echo header that readers use, in host order.
struct CEchoHeader {
    static constexpr std::size_t kSize = 58;
    char channel = 0;      // channel character (byte 5)
    char rangeUnit = 0;    // 'C': range end in centimetres (byte 6)
    char depthUnit = 0;    // 'F': depths and ranges in feet (byte 7)
    std::uint32_t timeOfDay = 0; // milliseconds since midnight; 0 and 0xFFFFFFFF: none
    std::uint32_t depth = 0;     // depth steps
    std::uint16_t draft = 0;     // depth steps
    std::uint16_t rangeStart = 0; // centimetres
    std::uint16_t rangeSpan = 0;
    std::uint16_t rangeEnd = 0;
    std::uint16_t sampleCount = 0;
    std::uint16_t bytesPerSample = 0;

    static CEchoHeader FromBytes(const unsigned char* bytes);
    // The sampled window as binrecord::ReadWindow reads it from the header's bytes.
    double WindowStart() const;
    double WindowEnd() const;
    // A length of the block (a window's start or end) in metres: a block in feet counts feet.
    double Metres(double length) const { return depthUnit == 'F' ? length * 0.3048 : length; }
    // Depth and draft in metres: steps of a centimetre, or of a tenth of a foot in feet.
    double DepthMetres() const { return depthUnit == 'F' ? depth * 0.03048 : depth / 100.0; }
    double DraftMetres() const { return depthUnit == 'F' ? draft * 0.03048 : draft / 100.0; }
    bool HasTimeOfDay() const { return timeOfDay != 0 && timeOfDay != 0xFFFFFFFFu; }
    int ChannelCode() const;
};

// Writes one record (prefix and block) to a stream. False for a record without a block or when
// the stream takes fewer bytes.
bool WriteBinRecord(std::FILE* stream, const CRawDataBin& record);

// The BIN file of a raw data file: "RAW" becomes "BIN" in the file name only, and a working copy
// in the project's "Modified" folder leads to the "RawData" folder beside it.
QString BinPathOfRawFile(const QString& rawPath);

// Big- and little-endian field access shared by the BIN readers and writers (the integer ones in
// line: the sample loops call them once a sample).
namespace binrecord {
inline std::uint16_t Be16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t Be32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
double LeDouble(const unsigned char* p);
void PutLe16(unsigned char* out, std::uint16_t value);
void PutLe32(unsigned char* out, std::uint32_t value);
void PutLeDouble(unsigned char* out, double value);

// Writes the start of the sampled window into a 58-byte echo header whose range end (bytes
// 36-37) holds endMetres whole metres: in centimetres (bytes 24-25) while they fit 16 bits, else
// in the long-range form, the range span below the end in whole metres (bytes 34-35) plus the
// centimetres left over, so that a long delay never wraps. False when the start lies past the end
// and was held at it. PutWindow below writes the whole window; this is its start half.
// With belowEnd the long-range form is taken for every start (a start under one metre is then
// its centimetres, with the span the whole end): the form of the sounders whose blocks give the
// window as its length below the end.
bool PutWindowStart(unsigned char* header, double start, std::uint16_t endMetres, bool belowEnd = false);

// How a window start in whole metres is written: in centimetres while they fit (the importers of
// recordings with a start field), or as the span below the end (the control-server blocks).
enum class WindowStartForm { Centimetres, BelowEnd };

// What PutWindow had to change to write a window (bits; 0: written as given).
enum WindowChange : unsigned {
    kWindowAsGiven = 0,
    kWindowStartRaised = 0x1, // a start above the transducer (below 0, or not a number) written as 0
    kWindowEndRaised = 0x2,   // an end before its start (or not a number) raised to the start
    kWindowEndHeld = 0x4,     // an end beyond 65,535 m held there, with a start beyond it
    kWindowEndRounded = 0x8,  // an end beyond 655.35 m rounded to whole metres by a centimetre or more
    kWindowStartMoved = 0x10, // a start read back a centimetre or more from where it was given (one
                              // the whole-metre form cannot hold, such as one in the end's own metre)
};

// Writes the sampled window, start and end in metres (or the header's feet), into a 58-byte echo
// header, the one writer of windows for the sounder plug-ins and the importers. An end below
// 655.36 m is written with start and end in centimetres ('C' at byte 6) when it has a fraction
// or the header already says centimetres; any other end in whole metres (rounded) with the start
// as PutWindowStart writes it (byte 6 then no longer 'C'). Never wraps, never writes a start past
// its end. Returns the WindowChange bits of every change: the window as ReadWindow reads it back
// is compared with the one given. The form is that of the start when the end is in whole metres.
unsigned PutWindow(unsigned char* header, double start, double end,
                   WindowStartForm form = WindowStartForm::Centimetres);
// The sampled window of an echo header, in metres (or the header's feet).
struct EchoWindow {
    double start = 0.0;
    double end = 0.0;
};

// Reads the window that PutWindow wrote, the one reader of bytes 24-25, 34-35 and 36-37 for every
// importer, export and view. With 'C' at byte 6 start (24-25) and end (36-37) are centimetres.
// Otherwise the end is whole metres and the start the centimetres of bytes 24-25, plus, in the
// long-range form (a span at bytes 34-35 below the end), the end less the span.
EchoWindow ReadWindow(const unsigned char* header);

// The changes of PutWindow as a phrase for a log line, such as "the end was raised to the
// start"; empty for none.
QString WindowChangeText(unsigned changes);

// The changes PutWindow made over one imported file or one run of a plug-in, counted per kind,
// so that they are told in one log line at its end rather than a line per echo record.
class WindowChangeCount {
public:
    // The changes made to one record's window (0: none).
    void Add(unsigned changes);
    // Records whose window was changed, and every kind of change seen.
    unsigned Records() const { return m_records; }
    unsigned Changes() const { return m_changes; }
    // "<n> <what> hold a sampled window that an echo record cannot hold as read<note>: <change>
    // (<count>), ..." in the order of WindowChangeText; empty when no window was changed.
    QString Text(const QString& what, const QString& note = QString()) const;

private:
    static constexpr int kKinds = 5;
    unsigned m_records = 0;
    unsigned m_changes = 0;
    unsigned m_perKind[kKinds] = {};
};

// The count of the running thread, if one is installed: the echo block writers of the device
// plug-ins add the changes of each block they write to it. Returns the one it replaces.
WindowChangeCount* SetThreadWindowChangeCount(WindowChangeCount* count);
WindowChangeCount* ThreadWindowChangeCount();

// What a walk over the records of an echo file held whole found: the whole records, and why it
// stopped before the end of the bytes ("The echo file ends inside echo record 245 (120 of its 234
// bytes are there)"; empty when it reached the end).
struct EchoWalk {
    std::uint32_t records = 0;
    QString stop;
};
// Walks the records of an echo file by their payload lengths and hands each whole one (its offset,
// prefix and echo header) to take. A file cut inside a record (a recording ended by a power loss,
// an interrupted copy) stops the walk, and so does a payload shorter than its echo header, after
// which no record can be found.
using EchoTake = std::function<void(qsizetype at, const CBinRecordHeader& prefix, const CEchoHeader& header)>;
EchoWalk WalkEchoRecords(const QByteArray& bin, const EchoTake& take);
} // namespace binrecord
