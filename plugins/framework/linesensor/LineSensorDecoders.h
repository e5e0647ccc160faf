#pragma once
// The lines of the sensors that send one text line per measurement (field-defined motion,
// sound velocity and tide devices, XDR transducers, total stations, tide telemetry, sound
// velocity probes, motion strings), one pure function per format: a line (without its CR/LF,
// exactly as received) and the device's settings in, the records it carries out. Only the
// total-station tracker keeps state between lines, and it is the caller's. The plug-ins, their
// tests, the fuzz target and the benchmark all call these same functions.
//
// Numbers are read with the C rules whatever the process locale (bvsounder::LeadingNumber). A
// field that is not configured or not a number gives no record: nothing is made up as 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bvlinesensor {

// One record a line gives; the kind says which fields count. Flags are the validity bits of the
// record type (tide and sound velocity records have none: 0).
struct Record {
    enum Kind { Heading, Motion, Depth, Sound, Tide, Position, Dop, Gps, Dredging };
    Kind kind = Motion;
    std::uint16_t flags = 0;
    double magneticHeading = 0.0;                    // Heading
    double heave = 0.0, pitch = 0.0, roll = 0.0;     // Motion
    double depthLo = 0.0, depthHi = 0.0;             // Depth
    double value = 0.0;                              // Sound (m/s), Tide (m)
    double northing = 0.0, easting = 0.0, height = 0.0;   // Position (grid, metres)
    int fixQuality = 0;                              // Gps
    double channels[19] = {};                        // Dredging (slots of the dredging record)
    bool withoutLatency = false;                     // the record's latency field is 0
};

// What one line gives: the trace record (a part of the line, or none) and the records.
struct Reading {
    bool trace = true;
    std::size_t traceBegin = 0;                      // the traced part of the line
    std::size_t traceLength = std::string_view::npos;
    std::vector<Record> records;
};

constexpr double kFootMetres = 0.3048;
constexpr double kFathomMetres = 1.8288;

// ---- field definitions ---------------------------------------------------------------------

// Where a value stands in a line: the line must begin with the header (when not empty); the
// value is the length characters from offset (0 = first character of the line, the header
// counts), times the scale. A length of 0 means the field is not configured.
struct FieldLayout {
    std::string header;
    long offset = 0;
    long length = 0;
    double scale = 1.0;
};

// The value of a field; false when the field is not configured, the header does not match, the
// line is too short or the cut text holds no number.
bool CutField(std::string_view line, const FieldLayout& field, double& value);

// Yaw (heading record, magnetic, flags 2), pitch (motion, flags 2), roll (motion, flags 4), in
// this order.
Reading DecodeMotionFields(std::string_view line, const FieldLayout& yaw, const FieldLayout& pitch, const FieldLayout& roll);
// A sound velocity record (m/s).
Reading DecodeVelocityField(std::string_view line, const FieldLayout& field);
// A tide record (m).
Reading DecodeTideField(std::string_view line, const FieldLayout& field);

// ---- XDR transducer sentences --------------------------------------------------------------

// The transducer names looked for. A name matches a transducer of exactly that name (the
// checksum of the last one aside); an empty name matches none.
struct TransducerNames {
    std::string depthHi = "XDHI";
    std::string depthLo = "XDLO";
    std::string pitch = "PTCH";
    std::string roll = "ROLL";
};

// The sentence is the line from its first "$"; a line without one, or whose checksum does not
// match, gives nothing (not even the trace). Depth groups ("D") in feet ("f") or fathoms ("F")
// are converted to metres; the unit carries over to the following groups of the sentence.
// Posts a motion record (pitch 0x2, roll 0x4) and then a depth record (high 0x2, low 0x1) when
// they hold a value.
Reading DecodeTransducerValues(std::string_view line, const TransducerNames& names);

// True when the sentence (from "$") has no checksum or a matching one.
bool SentenceChecksumValid(std::string_view sentence);

// ---- total stations ------------------------------------------------------------------------

// Position (grid easting/northing and height, flags 6), DOP 1.0 (flags 7) and GNSS status
// (fix quality, 8 satellites, station 1, age 1; flags 15) of one fix.
void AppendFix(Reading& reading, double northing, double easting, double height, int fixQuality);

// Protocol 1: a GGA-style sentence (northing in the latitude field, easting in the longitude
// field, height in the altitude field, feet when its unit is "F"); protocol 0: comma-separated
// "id,code,northing,easting,height". Other protocols decode nothing.
Reading DecodeTotalStation(std::string_view line, long protocol, int fixQuality);

// Labelled values "37=" northing, "38=" easting, "39=" height; a fix once all three are non-zero.
struct TrackerState {
    double northing = 0.0;
    double easting = 0.0;
    double height = 0.0;
};
Reading DecodeTracker(std::string_view line, TrackerState& state, int fixQuality);

// ---- tide gauges and sound velocity probes -------------------------------------------------

// "<channel letter A..J><level in the next six characters>", white space around the line
// ignored; only channels whose bit is set in the mask (bit 0 = A). Tide records carry no
// latency of their own.
Reading DecodeTideTelemetry(std::string_view line, unsigned long channelMask);
// Three numbers separated by white space; the third is the level.
Reading DecodeOhmexTide(std::string_view line);
// One number, the sound velocity (m/s).
Reading DecodeSvProfiler(std::string_view line);

// ---- motion strings ------------------------------------------------------------------------

// "$SbgMotion,<...>,<roll>,<pitch>,..." of at least 30 characters and six fields: pitch and
// roll (flags 6).
Reading DecodeSbgMotion(std::string_view line);
// TSS1 ":aaaaaa shhhhSsrrrr spppp": heave (cm), roll and pitch (hundredths of a degree) in the
// fixed columns of the trimmed line; flags 7.
Reading DecodeTss1(std::string_view line);

} // namespace bvlinesensor
