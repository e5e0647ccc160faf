#pragma once
// Numbers read from the fields of files and device sentences, checked: the whole field is the
// number, or nothing is read.
#include <string_view>

class QString;
class QStringView;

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

// A number field written with a decimal separator of a locale (',' in "1,5") rather than a point:
// the field without its blanks around it is the number, checked as ReadFieldNumber does. With a
// separator other than '.', a point in the field refuses it (a group separator or another
// locale's number, not this one's).
bool ReadLocaleNumber(std::string_view field, char decimal, double& out);

// A latitude or longitude written as text, in one of three styles: 0 decimal degrees, 1 degrees and
// decimal minutes, 2 degrees, minutes and decimal seconds ("N 52°30.500'", "-4 15 00", "52 30 15.25S").
// The parts are numbers of digits and at most one point, separated by blanks, degree, minute and
// second signs or ':'; fewer parts than the style has are allowed ("52" in style 2 is 52°). The
// sign belongs to the whole value: a minus before the degrees or the hemisphere letter (S for a
// latitude, W for a longitude, any case, before or after the numbers) makes it negative; N or E
// with a minus contradict each other. Minutes and seconds are below 60, a part followed by
// another is whole, and the result is within 90 (latitude) or 180 (longitude) degrees. Latitudes
// in style 2 take at most two digits of minutes ("52 3036" is 52°30'36"), as they are written.
// A text that is a plain number as a whole (ReadFieldNumber: "4.5e0", "-5.21e+01") is that many
// degrees in every style. Any other style reads one plain number, without a range (grid
// coordinates). False, with out
// untouched and the reason in why (when given), for anything else: a text that is no angle.
bool ReadAngleText(QStringView text, int style, bool longitude, double& out, QString* why = nullptr);
