#pragma once
// The depth lines of the line-based echosounders, one pure function per device format: a line
// (without its CR/LF, exactly as received) and the device's parameters in, what the line
// carries out. They keep no state, allocate nothing and may be called from any thread; the
// plug-ins, their tests, the fuzz targets and the benchmarks all call these same functions.
//
// Numbers are plain decimals read with the C rules whatever the process locale: an optional
// sign, digits with an optional decimal point and an optional exponent. "inf", "nan",
// hexadecimal numbers and values beyond the range of a double are no numbers. A field or value
// that is not a number gives no depth (and no heave): nothing is made up as 0.
#include <cstddef>
#include <string>
#include <string_view>

namespace bvsounder {

// What one line gives. A depth channel is present when its bit is set in flags; depths are in
// metres. The trace flag says whether the line is posted as a trace record.
struct SounderReading {
    double depthLo = 0.0;
    double depthHi = 0.0;
    unsigned flags = 0;           // 0x1 low-frequency depth present, 0x2 high-frequency depth present
    double heave = 0.0;
    bool heaveValid = false;
    bool trace = false;
};

constexpr unsigned kDepthLo = 0x1;
constexpr unsigned kDepthHi = 0x2;
constexpr double kFootMetres = 0.3048;

// ---- numbers -------------------------------------------------------------------------------

// Reads the number at the start of text, after blanks (spaces and tabs); the number ends at the
// first character that cannot continue it. A "0x" after a lone 0 makes it hexadecimal: no
// number. Returns false when there is none; used is the count of characters read, blanks
// included.
bool LeadingNumber(std::string_view text, double& value, std::size_t* used = nullptr);

// The number field of a sentence that starts the text: everything up to the next ',' or '*' (or
// the end), without blanks around it, is the number, read whole by the checked field reader
// ("12.5x" is none), with a sign only when signAllowed. end (when given) is the position of the
// separator that ends the field. False, with value untouched, when the field is no number.
bool SentenceNumber(std::string_view text, double& value, std::size_t* end = nullptr, bool signAllowed = false);

// Reads a fixed field of a line: the characters at [position, position + length) must all be
// in the line and hold one number with nothing but blanks around it.
bool FieldNumber(std::string_view line, std::size_t position, std::size_t length, double& value);

// ---- device formats ------------------------------------------------------------------------

// Simrad dual telegram "D<channel>,<8 characters>,<depth>...": the depth goes to the low
// channel when the channel number is depthA, else to the high one when it is depthB. Feet
// when units is 1. Always traced.
SounderReading DecodeSimradDual(std::string_view line, long units, long depthA, long depthB);

// Simrad single depth: the leading number of the trimmed line, high-frequency depth, feet when
// units is 1. Always traced.
SounderReading DecodeSimradMid(std::string_view line, long units);

// Simrad compact telegram "Dnnnnn" (tenths) or "Dnnnnnn" (as written), trimmed first. Lines
// that do not start with "D" are not even traced.
SounderReading DecodeSimradCompact(std::string_view line);

// Tagged dual-channel telegram: "DA" and "DB" each followed by a number, in feet when the
// line's first "f" or "F" stands after its first character. Swapped, A is the high channel.
// Traced when a tag is in the line.
SounderReading DecodeDesoTagged(std::string_view line, bool swap);

// Fixed-column telegram with two depths and heave; traced always.
struct DesoColumns {
    std::size_t firstAt, firstLength;
    std::size_t secondAt, secondLength;
    std::size_t heaveAt, heaveLength;
};
constexpr DesoColumns kDeso17Columns{4, 6, 11, 6, 18, 6};
constexpr DesoColumns kDeso15Columns{5, 5, 12, 5, 19, 6};
SounderReading DecodeDesoColumns(std::string_view line, const DesoColumns& columns, bool swap);

// "ET" depth lines. Protocol 1: the single value in characters 5 to 9 (high channel);
// any other protocol: the channel letter at 4 selects low, high or both fields. Upper-case
// "ET" lines hold tenths of feet, others centimetres. Traced only when a depth was read.
SounderReading DecodeOdomSounder(std::string_view line, long protocol);

// "DT" recorder line: characters 5 to 9, decimetres ("DT") or centimetres ("dt"); a zero
// value gives no depth. Always traced.
SounderReading DecodeOdomRecorder(std::string_view line);

// ---- annotations ---------------------------------------------------------------------------

// The frame that carries an annotation text to a sounder. Each character goes as the low 8
// bits of its code; a byte that would be a control character (below 0x20, or 0x7F) goes as a
// space, so no text can end or break the frame.
enum class AnnotationFrame {
    SimradDual,    // "CS," + 80 characters (commas as spaces) + CR
    SimradMid,     // 75 characters + CR LF
    DesoTagged,    // "TX" + 50 characters + CR LF "EM3" CR LF "*" CR LF
    DesoColumns,   // "*" + 86 characters + LF
    OdomSounder,   // 0x06 0x01 + 80 characters + 0x04; an empty text: 0x06 alone
    Syqwest,       // 0x06 0x01 + 44 characters in upper case + 0x04
    Reson,         // "TX" + 75 characters + CR LF "EM3" CR LF
    EventMark,     // "Z" CR LF: an event mark; the text is not sent
};
std::string FrameAnnotation(AnnotationFrame frame, std::u16string_view text);

} // namespace bvsounder
