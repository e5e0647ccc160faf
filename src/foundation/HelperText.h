#pragma once
// Helper library: the time base, rounding and number formatting, latitude and longitude texts,
// NMEA 0183 checksums and fields, splitting of delimited text and option lists, code-page
// conversions, byte order, colours and a plain text log writer.
//
// All functions are free, keep no state and may be called from any thread. Numbers are always
// written and read with the C locale, whatever locale the process runs under.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AnsiCodec.h"
#include "platform/WinTypes.h"

// ---------------------------------------------------------------------------------------------
// Time and dates
//
// A time stamp is a double of seconds since 1970-01-01 00:00:00 UTC with the milliseconds in the
// fraction. Whole-second times are signed 64-bit counts of seconds since 1970 (no 2038 limit).

// Current UTC time as a time stamp with whole milliseconds.
double GetTimeSeconds();

// Current UTC time in whole seconds since 1970.
std::int64_t GetUnixTime();

// Seconds since 1970 of a UTC date and time (month 1-12, four-digit year). Fields out of range are
// carried over as the C library does (second 60 is the next minute); -1 when the date cannot be
// converted.
std::int64_t MakeUtcTime(int day, int month, int year, int hour, int minute, int second);

// The same for a local date and time of the process's time zone. Daylight saving time is taken
// for the given date, not for the current moment.
std::int64_t MakeLocalTime(int day, int month, int year, int hour, int minute, int second);

// Whole seconds since 1970 of a UTC calendar record (day of week and milliseconds ignored);
// 0 for a null record.
std::int64_t SystemTimeToUnixTime(const SYSTEMTIME* time);

// Splits a time stamp into UTC calendar fields: milliseconds from the fraction (below the
// millisecond dropped), day of week left 0, optional day of year 1-based (1 January = 1).
// A null output record does nothing.
void UnixTimeToSystemTime(double time, SYSTEMTIME* out, WORD* dayOfYear = nullptr);

// ---------------------------------------------------------------------------------------------
// Numbers

// Rounds half up to the nearest integer (2.5 -> 3, -2.5 -> -2, -2.7 -> -3); clamped to the int
// range, NaN gives 0.
int RoundToInt(double x);

// floor(x * 10^n + 0.5) / 10^n.
double RoundToDecimals(double x, int decimals);

// The next integer above x when its fractional part is 0.9 or more; otherwise x unchanged.
// Negative values are never changed.
double RoundUpIfNearInteger(double x);

// The first multiple of 10^p / divisions not below x, where 10^(p-1) <= x <= 10^p (p = 0..14).
// 0 for x below 0.1 or above 10^14, and for divisions below 1. Used for axis and grid steps.
double RoundUpToStep(double x, int divisions);

// x with 0..14 decimals (clamped). With trim set, zeros at the end of the fraction and then a
// point left at the end are removed (12.500 -> 12.5, 3.000 -> 3).
void FormatDouble(QString& out, double x, int decimals, int trim);
QString FormatDouble(double x, int decimals, int trim);

// ---------------------------------------------------------------------------------------------
// Latitude, longitude and NMEA 0183 values
//
// Styles: 0 decimal degrees, 1 degrees and decimal minutes, 2 degrees, minutes and decimal seconds.

enum : int {
    LATLON_DEGREES = 0,
    LATLON_MINUTES = 1,
    LATLON_SECONDS = 2,
};

// "N 52.50000000" / "N 52°30.00000'" / "N 52°30'00.0000\"" (S for negative values).
// Other styles leave the output untouched.
void FormatLatitude(double value, int style, QString& out);
// "E 004.25000000" / "E 004°15.00000'" / "E 004°15'00.0000\"" (W for negative values).
void FormatLongitude(double value, int style, QString& out);

// Reads a latitude text in the given style as ReadAngleText (foundation/FieldNumbers.h) does: the
// sign (a minus before the degrees, or S or s) covers the whole value; a text that is no angle
// (minutes of 60 or more, letters, a sign between the parts) gives 0. Readers of files call
// ReadAngleText, which tells such a text from 0.
double ParseLatitude(const QString& text, int style);
// The same for longitudes (a minus, or W or w, makes it negative).
double ParseLongitude(const QString& text, int style);

// Degrees to the DDDMM.mmmm form of NMEA fields (of the absolute value), and back.
double DegreesToNmea(double degrees);
double NmeaToDegrees(double nmea);

// Checks the "*hh" checksum at the end of a sentence ("$" or "!" first). False for texts shorter
// than 6 characters or a wrong checksum; true when the checksum matches or when the sentence
// carries none (the third character from the end is not "*"). A CR or LF ending the text is not
// part of the sentence.
bool VerifySentenceChecksum(const char* sentence, std::size_t length);
bool VerifySentenceChecksum(const char* sentence);
bool VerifySentenceChecksum(std::string_view sentence);
bool VerifySentenceChecksum(const QByteArray& sentence);
bool VerifySentenceChecksum(const QString& sentence);

// Replaces the placeholder "***" that ends a sentence by "*" and the two upper-case hexadecimal
// digits of the XOR of the characters after the first one and before the placeholder.
void InsertSentenceChecksum(char* sentence);
void InsertSentenceChecksum(std::string& sentence);
void InsertSentenceChecksum(QByteArray& sentence);
void InsertSentenceChecksum(QString& sentence);

// The internal fix code of a GGA fix-quality value (the field's number, not its character):
// 0 and 6 -> 0, 2 and 9 -> 2, 4 -> 5, 5 -> 4, any other -> 1. The host's parser and the input
// plug-in's both read GGA and GGK through these two.
int FixQualityFromGga(long quality);
// The internal fix code of the quality of Trimble's GGK sentence: 0 -> 0; 2, 6 and 8 (RTK
// float) -> 4; 3, 7 and 9 (RTK fixed) -> 5; 4, 5, 10, 11 and 13 (differential) -> 2; any other,
// 12 (location RTK) among them -> 1.
int FixQualityFromGgk(long quality);

// The echogram channel of a one-character channel code: "1" 1, "2" 2, "3" and "5" 5, "P" 6,
// "S" 7, any other 0.
int ChannelFromCode(char code);
int ChannelFromCode(QChar code);

// ---------------------------------------------------------------------------------------------
// Text

// Splits narrow text into fields at any of the delimiter characters. The text is first cut in
// place at its first CR or LF. An empty text has no field; otherwise there is one field more than
// there are delimiters ("a,,b" gives "a", "" and "b"). Returns count + 1 pointers to separately
// allocated copies of the fields, the last one null; release the result with FreeSplitString.
// count (when given) receives the number of fields.
char** SplitString(char* text, const char* delimiters, int* count);
void FreeSplitString(char** fields);

// The index-th (from 0) non-empty token of the list split at any of the delimiter characters;
// empty when there are fewer tokens.
void GetToken(const QString& list, QString& out, int index, const QString& delimiters);

// Value of an option in a "key=value" list: out starts as the default; the first token (split at
// any of the separators, ";" when none) that begins with key gives the text after its last "="
// (the whole token when it has none), trimmed of spaces. The key is matched as a prefix, with case.
void GetOptionString(const QString& list, QString& out, const QString& key,
                     const QString& def = QString(), const QString& separators = QString());
// The same converted to a number (C locale); the default when there is no value.
double GetOptionDouble(const QString& list, const QString& key, double def);
long GetOptionLong(const QString& list, const QString& key, long def);

// Removes every character that is not a digit, "+", "-" or "."; returns the same string.
QString& KeepNumericCharacters(QString& text);
char* KeepNumericCharacters(char* text);

// Code pages. "ANSI" is Windows-1252.
using bvplatform::AnsiToUnicode;
using bvplatform::UnicodeToAnsi;
QString AnsiToUnicode(const char* text);
QByteArray UnicodeToUtf8(const QString& text);
QString Utf8ToUnicode(const char* text);
QString Utf8ToUnicode(const QByteArray& text);

// ---------------------------------------------------------------------------------------------
// Text read from a file or a device as a message quotes it. What a line holds may be anything (a
// binary file read as text, noise on a serial line): a message shows short, printable samples.

// The characters a sample shows at most.
constexpr qsizetype kTextSampleMost = 20;

// The bytes as a message quotes them: read as UTF-8, every control or format character and every
// byte of no UTF-8 character shown as U+FFFD; a text longer than 'most' characters cut to
// most - 1 and an ellipsis ("$$$33@@@HHKKMMOOQQS…").
QString TextSample(std::string_view bytes, qsizetype most = kTextSampleMost);
// Samples of a file's text as a message lists them: the first 'shown', each as TextSample gives
// it, joined by ", ", and "and N more" for the rest ("2 $GPGLL, 1 $SDDBT, 1 $GPGSV and 2 more").
QString TextSamples(const QStringList& samples, qsizetype shown = 3);

// ---------------------------------------------------------------------------------------------
// Byte order: the value at the pointer is reversed in place; a null pointer is ignored.
// SwapBytes64 serves doubles too.

void SwapBytes16(void* value);
void SwapBytes32(void* value);
void SwapBytes64(void* value);
void ReverseBytes16(void* value);
void ReverseBytes32(void* value);

// ---------------------------------------------------------------------------------------------
// Colours (COLORREF 0x00BBGGRR; text form "RRGGBB")

// "RRGGBB" to a colour; an unreadable pair gives 0 for that channel; a text that is not exactly six
// characters long gives 0 (black).
COLORREF HexToColor(const QString& text);
COLORREF HexToColorA(const char* text);

// Writes "RRGGBB" and a terminator into a buffer of at least 7 bytes.
void ColorToHexA(COLORREF color, char* buffer);

// Hue in degrees (360 counts as 0, -1 means grey), saturation and value 0..1.
COLORREF HsvToColor(double hue, double saturation, double value);

// Ramp colours of an intensity 0..255 for the automatic colouring of depth bands.
COLORREF GreyRampColor(double t);
COLORREF RedRampColor(double t);
COLORREF GreenRampColor(double t);
COLORREF CyanRampColor(double t);
COLORREF RedBlueRampColor(double t);

// printf-style text formatted with the C locale, whatever locale the process runs under ("%s"
// arguments are UTF-8). The argument list is left for the caller to end.
QString FormatTextC(const char* format, va_list args);

// Reads a number from the start of the text with the C locale (strtod rules otherwise).
double StrToDoubleC(const char* text, char** end = nullptr);

// Room FormatFixedC needs: the longest "%.17f" text of a double and its terminating NUL.
constexpr std::size_t kFixedTextMax = 352;

// Writes the value as printf("%.*f", decimals, value) writes it in the C locale (the same
// characters, the exact value rounded half to even, "-0.000" for negative values that round to
// zero, "nan" and "inf" with their sign) into out, which holds kFixedTextMax bytes; decimals is
// clamped to 0..17. Returns the end of the text (no NUL is written).
char* FormatFixedC(char* out, double value, int decimals);

// Appends FormatFixedC's text to a byte string.
template <class Bytes>
void AppendFixedC(Bytes& out, double value, int decimals)
{
    char buffer[kFixedTextMax];
    const char* end = FormatFixedC(buffer, value, decimals);
    out.append(buffer, static_cast<decltype(out.size())>(end - buffer));
}

// Reads a plain decimal number at p: an optional sign, digits with an optional point, no
// exponent, at most 19 digits and 22 decimals. The result is the correctly rounded value, the
// same as strtod and std::from_chars give. False, with p and value untouched, for anything else
// (white space, exponent, hexadecimal, inf or nan, too many digits): the caller then uses its
// full reader. On success p points after the number.
bool ParsePlainDecimal(const char*& p, const char* end, double& value);
// The same for UTF-16 text.
bool ParsePlainDecimal(const char16_t*& p, const char16_t* end, double& value);

// ---------------------------------------------------------------------------------------------
// Log file

// Appends one line "[hh:mm:ss.mmm] - message" (current UTC time) ending in CR LF to a text file,
// creating it when missing. The message is printf-formatted with the C locale ("%s" arguments are
// UTF-8) and cut after 16,383 characters. A file that cannot be opened drops the line silently.
void AppendToLogFile(const QString& path, const char* format, ...) __attribute__((format(printf, 2, 3)));
