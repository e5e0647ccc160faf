#pragma once
// Line formats of the sounders whose lines carry more than one depth record: bottom values,
// echo traces, navigation sentences for the NMEA parser, several depth records per line. Like
// SounderDecoders.h these are pure functions: a line (without CR/LF, as received) and the
// device's settings in, the records it gives out; no state, no allocation.
//
// Multi-field patterns are read field by field: each number field must be a whole number (the
// rules of LeadingNumber) and every field of the pattern must be there; a line that misses a
// field, or holds text where a number belongs, gives no depth from that pattern.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/sounder/SounderDecoders.h"

namespace bvsounder {

struct DepthRecord {
    double lo = 0.0;
    double hi = 0.0;
    unsigned flags = 0;   // kDepthLo, kDepthHi
};

// Everything one line gives, in posting order: trace, echo block, depth records, bottom record;
// a line marked as navigation goes (as its trace text) to the NMEA parser after the trace.
struct LineRecords {
    bool trace = true;
    std::string_view text;          // what the trace record holds: a part of the line

    DepthRecord depths[2];
    int depthCount = 0;

    bool bottom = false;
    double bottomValues[8] = {};    // values 1 to 8
    unsigned bottomFlags = 0;       // bits 0-3: values 1, 3, 5, 7; bits 4-7: values 2, 4, 6, 8

    std::size_t echoAt = 0;         // the hexadecimal digits of an echo trace in the line
    std::size_t echoCount = 0;      // 0: no echo block
    double echoDepth = 0.0;         // metres, for the block's header

    bool navigation = false;        // text goes to the NMEA parser

    void AddDepth(double lo, double hi, unsigned flags)
    {
        if (depthCount < 2)
            depths[depthCount++] = DepthRecord{lo, hi, flags};
    }
};

// The bottom-record flag bit of value n (1 to 8).
constexpr unsigned BottomBit(int value)
{
    return (value % 2 == 1) ? (1u << ((value - 1) / 2)) : (1u << (4 + (value - 2) / 2));
}

// The NMEA checksum rule of the sounders: refused when 5 characters or fewer; accepted when the
// third character from the end is not "*"; otherwise the exclusive-or of the characters after
// the first one up to the "*" must equal the two hexadecimal digits after it.
bool SentenceChecksumOk(std::string_view sentence);

// ---- dual-frequency sounder with bottom values and echo traces ----------------------------
inline constexpr std::size_t kUnabaraMinEchoSamples = 40;
LineRecords DecodeUnabaraDualfreq(std::string_view line);
// The 58-byte header and 16-bit samples of a line's echo trace (empty when it has none).
std::vector<std::uint8_t> UnabaraEchoBlock(std::string_view line, const LineRecords& records);

// ---- echosounder logger "U<A|B> ..." lines ------------------------------------------------
LineRecords DecodeUnabaraLogger(std::string_view line);

// ---- configurable columns ------------------------------------------------------------------
struct AsciiColumn {
    bool enabled = false;
    std::string_view header;   // the line must begin with it; empty: every line
    long offset = 0;
    long length = 0;
    double scale = 1.0;
};
LineRecords DecodeSounderAscii(std::string_view line, const AsciiColumn& lo, const AsciiColumn& hi);

// ---- survey boat: navigation and one of several sounder formats ----------------------------
LineRecords DecodeOceanscienceBoat(std::string_view line, long protocol);

// ---- portable sounders --------------------------------------------------------------------
LineRecords DecodeOhmexPortable(std::string_view line, long protocol, long minQuality);
LineRecords DecodeOhmexCompact(std::string_view line, long protocol);

// ---- transducer (XDR) sentences and navigation --------------------------------------------
LineRecords DecodeSightReceiver(std::string_view line);

// ---- altimeter with pressure sensor ---------------------------------------------------------
// Depth in metres of a pressure in decibars at a latitude in degrees (UNESCO 1983).
double PressureToDepth(double pressure, double latitude);
LineRecords DecodeValeportAltimeter(std::string_view line, double latitude);

} // namespace bvsounder
