#pragma once
// Numbers read from the fields of files and device sentences, checked: the whole field is the
// number, or nothing is read.
#include <string_view>

// Degrees of an NMEA position field as read from a file or a device: "ddmm.mmm" (latitude) or
// "dddmm.mmm" (longitude), leading zeros optional, nothing but digits and one point (no sign:
// the hemisphere is a field of its own), minutes below 60, not beyond maxDegrees. False, with out
// untouched, for an empty field and anything else.
bool ReadNmeaDegrees(std::string_view field, double maxDegrees, double& out);

// The one checked reading of a number field of a file or a device: the whole field is the number
// (C locale, no white space around it), finite, with a sign only when signAllowed. False, with
// out untouched, for an empty field and anything else.
bool ReadFieldNumber(std::string_view field, double& out, bool signAllowed = true);
// The same for a whole number in decimal digits (no point, no exponent) that fits in a long.
bool ReadFieldInteger(std::string_view field, long& out, bool signAllowed = true);
// The field without the spaces and TABs around it (for formats that pad their fields).
std::string_view TrimBlanks(std::string_view field);
