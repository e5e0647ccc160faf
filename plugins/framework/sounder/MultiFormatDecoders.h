#pragma once
// Depth lines of the sounders that speak several formats, chosen by their "protocol" setting
// (SyQwest, Reson, South, the PA altimeters), and of the single-format ELAC and Innerspace
// sounders. Pure functions like those of SounderDecoders.h, with its rules: a line without its
// CR/LF as received in, the reading out; numbers are plain C-locale decimals; a value that is
// not a number gives no depth.
//
// Every function here marks the line for a trace record (trace = true) unless it says
// otherwise.
#include <string_view>

#include "framework/sounder/SounderDecoders.h"

namespace bvsounder {

// The NMEA sentence test: longer than 5 characters, and when the sentence carries a checksum
// ("*" in it), the last "*" stands third from the end and the two hexadecimal digits after it
// equal the exclusive-or of the characters from the second one up to that "*". A sentence
// without "*" passes.
bool SentenceChecksumPasses(std::string_view sentence);

// SyQwest. Protocol 0: the "xDTc..." line (case ignored), c at position 4 the channel ("L" or
// "A" low, "H", "B" or blank high), the value the digits, signs and points after the channel
// character put together, feet when "FT" is in the line; 0 gives nothing. 1: the single-value
// "ET" line (DecodeOdomSounder, protocol 1). 2: the "DT" line (DecodeOdomRecorder).
// 3: "DA" high and "DB" low tagged values.
SounderReading DecodeSyqwestSounder(std::string_view line, long protocol);

// Reson. Protocol 1: "$SDDPT," and "$S1DPT," give the high, "$S2DPT," the low channel, each
// sentence after the checksum test. 2: "DA" high and "DB" low tagged values.
SounderReading DecodeResonSounder(std::string_view line, long protocol);

// South, high channel only. Protocol 0: "$GPSSS,<metres>" after the checksum test.
// 1: a numeric line of centimetres (ignored when its character 2 is "B" or "E"). 2: the "DA"
// tagged value. 3: the single-value "ET" line. 4: "<...>DATA.DEEP,OK,<metres>".
// CR and LF in the line are ignored.
SounderReading DecodeSouth(std::string_view line, long protocol);

// PA altimeters, high channel only. Protocol 1: the digits, signs and points of the line as
// metres. 2: "$PADBT,<number>,f,<metres>" after the checksum test. CR and LF are ignored.
SounderReading DecodeMarineAltimeter(std::string_view line, long protocol);

// ELAC LAZ 4100: "<high>,<low>" in centimetres; a line with the first number alone gives the
// high channel.
SounderReading DecodeSounder4100(std::string_view line);

// ELAC Hydrostar LAZ 4300: "$PELACSDS" with exactly 8 non-empty comma-separated fields and
// field 6 the integer 2 (the checksum, when carried, must pass); high depth = field 2 +
// field 3 (metres).
SounderReading DecodeSounder4300(std::string_view line);

// Innerspace 448: characters 1 to 4 the depth in tenths of metres (units 0) or of feet (any
// other units), character 5 "0". Traced only when the line is longer than 5 characters with
// "0" at character 5; shorter lines are not the device's at all.
SounderReading DecodeInnerspaceSounder(std::string_view line, long units);

} // namespace bvsounder
