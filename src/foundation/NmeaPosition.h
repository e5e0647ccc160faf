#pragma once
// Positions as the fields of NMEA 0183 sentences write them.
#include <string>

// The text of an NMEA position field of |degrees|: "ddmm.mmmmmm" (latitude, degreeDigits 2) or
// "dddmm.mmmmmm" (longitude, 3). The degrees keep their leading zeros, as receivers take them by
// position; the minutes are rounded to six decimals with the carry into the degrees (never "60.").
std::string NmeaDegreesMinutes(double degrees, int degreeDigits);
// The same with minuteDecimals (0 to 6) decimals of the minutes, for sentences that must keep
// within their length.
std::string NmeaDegreesMinutes(double degrees, int degreeDigits, int minuteDecimals);
