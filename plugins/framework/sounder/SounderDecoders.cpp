/*
 * Reads depths and heave out of the text lines of echosounders, and frames annotation text into
 * the bytes a sounder receives. A decoder locates its fields by position, tag or separator and
 * passes them to a shared number reader: LeadingNumber tolerates text behind the number,
 * FieldNumber demands that a fixed field holds nothing else, SentenceNumber stops at a separator.
 * The readers write their output only on success and the decoders set a flag bit only then, so a
 * depth of 0 without its bit means no depth. FrameAnnotation stands apart and uses none of the
 * readers.
 */
#include "framework/sounder/SounderDecoders.h"

#include "foundation/FieldNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace bvsounder {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole integer after blanks ("%ld"), with its end; false without digits or on overflow.
bool LeadingInteger(std::string_view text, long& value, std::size_t& used)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::size_t begin = i;
    // from_chars takes a '-' but no '+', so the plus is stepped over and the minus stays in the
    // range. "+-5" fails because no digit follows the plus.
    if (i < text.size() && text[i] == '+')
        begin = ++i;
    else if (i < text.size() && text[i] == '-')
        ++i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    const auto result = std::from_chars(text.data() + begin, text.data() + i, value);
    if (result.ec != std::errc{} || result.ptr != text.data() + i)
        return false;
    used = i;
    return true;
}

// Upper case of a byte of the ANSI code page: the letters of ASCII and Latin-1.
unsigned char UpperLatin1(unsigned char c)
{
    // 0xF7 is the division sign, which minus 0x20 would become the multiplication sign 0xD7; 0xFF
    // is left out because its capital is not in Latin-1. 0xE9 becomes 0xC9.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<unsigned char>(c - 0x20);
    return c;
}

bool Contains(std::string_view line, std::string_view what)
{
    return line.find(what) != std::string_view::npos;
}

} // namespace

// Walks the number's grammar by hand to find its end, then lets from_chars convert just that
// stretch. The scan demands a digit, which keeps out the "inf" and "nan" that from_chars would
// take. On failure value and used are untouched.
bool LeadingNumber(std::string_view text, double& value, std::size_t* used)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '+')
            begin = i + 1;
        ++i;
    }
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    // Kept apart from the total because the hexadecimal test below wants a lone 0 before any
    // point: "0x1A" is refused, while "00x1" reads as 0 and stops at the x.
    const std::size_t integerDigits = digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    // "0x1A" is hexadecimal to the C library; here it is no number at all.
    if (integerDigits == 1 && i == mantissa + 1 && text[mantissa] == '0' && i < text.size() &&
        (text[i] == 'x' || text[i] == 'X'))
        return false;
    // The exponent belongs to the number only when a digit follows: "12e3" is 12000, while "12e"
    // is 12 and stops at the e.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    double parsed = 0.0;
    const auto result = std::from_chars(text.data() + begin, text.data() + i, parsed, std::chars_format::general);
    if (result.ec != std::errc{} || result.ptr != text.data() + i || !std::isfinite(parsed))
        return false;
    value = parsed;
    if (used)
        *used = i;
    return true;
}

bool SentenceNumber(std::string_view text, double& value, std::size_t* end, bool signAllowed)
{
    const std::size_t stop = std::min(text.find_first_of(",*"), text.size());
    double parsed = 0.0;
    if (!ReadFieldNumber(TrimBlanks(text.substr(0, stop)), parsed, signAllowed))
        return false;
    value = parsed;
    if (end)
        *end = stop;
    return true;
}

bool FieldNumber(std::string_view line, std::size_t position, std::size_t length, double& value)
{
    // Written as a subtraction because position + length could wrap. A line cut short inside the
    // field gives no number rather than a part of one.
    if (position > line.size() || line.size() - position < length)
        return false;
    const std::string_view field = Trim(line.substr(position, length));
    std::size_t used = 0;
    double parsed = 0.0;
    // " 12.5 " trims to 4 characters, all used; "12.5x" uses 4 of 5 and "12 34" 2 of 5, so both
    // are refused, as is a field of blanks.
    if (!LeadingNumber(field, parsed, &used) || used != field.size())
        return false;
    value = parsed;
    return true;
}

SounderReading DecodeSimradDual(std::string_view line, long units, long depthA, long depthB)
{
    SounderReading out;
    out.trace = true;
    // "D<channel>,<8 characters>,<depth>"
    if (line.empty() || line.front() != 'D')
        return out;
    std::size_t i = 1;
    long channel = 0;
    std::size_t used = 0;
    if (!LeadingInteger(line.substr(i), channel, used))
        return out;
    i += used;
    if (i >= line.size() || line[i] != ',')
        return out;
    ++i;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    std::size_t skipped = 0;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != ',') {
        ++i;
        ++skipped;
    }
    // A blank or comma ends the run, so exactly 8 other characters must stand before the second
    // comma. "D1,12345678,25.4" passes and, with units 1, gives 7.74192 m.
    if (skipped != 8 || i >= line.size() || line[i] != ',')
        return out;
    // The depth field, read whole up to the next comma.
    double depth = 0.0;
    if (!SentenceNumber(line.substr(i + 1), depth))
        return out;
    if (units == 1)
        depth *= kFootMetres;
    // The low channel is tested first and wins when depthA equals depthB; a channel that matches
    // neither leaves the flags 0.
    if (channel == depthA) {
        out.depthLo = depth;
        out.flags = kDepthLo;
    } else if (channel == depthB) {
        out.depthHi = depth;
        out.flags = kDepthHi;
    }
    return out;
}

SounderReading DecodeSimradMid(std::string_view line, long units)
{
    SounderReading out;
    out.trace = true;
    double depth = 0.0;
    if (!LeadingNumber(Trim(line), depth))
        return out;
    out.depthHi = units == 1 ? depth * kFootMetres : depth;
    out.flags = kDepthHi;
    return out;
}

SounderReading DecodeSimradCompact(std::string_view line)
{
    SounderReading out;
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() != 'D')
        return out;
    out.trace = true;
    double depth = 0.0;
    // The trimmed length picks the scale: "D00123" gives 12.3 m and "D000123" 123 m. Other lengths
    // are traced without a depth.
    if (text.size() == 6 && FieldNumber(text, 1, 5, depth)) {
        out.depthHi = depth / 10.0;
        out.flags = kDepthHi;
    } else if (text.size() == 7 && FieldNumber(text, 1, 6, depth)) {
        out.depthHi = depth;
        out.flags = kDepthHi;
    }
    return out;
}

SounderReading DecodeDesoTagged(std::string_view line, bool swap)
{
    SounderReading out;
    const std::size_t tagA = line.find("DA");
    const std::size_t tagB = line.find("DB");
    if (tagA == std::string_view::npos && tagB == std::string_view::npos)
        return out;
    out.trace = true;
    double a = 0.0;
    double b = 0.0;
    // The npos test must come first: npos + 2 wraps to 1 and would read a number from the wrong
    // place.
    const bool hasA = tagA != std::string_view::npos && LeadingNumber(line.substr(tagA + 2), a);
    const bool hasB = tagB != std::string_view::npos && LeadingNumber(line.substr(tagB + 2), b);
    const std::size_t f = line.find('f');
    const std::size_t F = line.find('F');
    // The mark applies to both values: "DA100.0 DB50.0 f" gives 30.48 m and 15.24 m. A value that
    // was not read is still 0 here and gets no flag.
    if ((f != std::string_view::npos && f > 0) || (F != std::string_view::npos && F > 0)) {
        a *= kFootMetres;
        b *= kFootMetres;
    }
    const bool lowPresent = swap ? hasB : hasA;
    const bool highPresent = swap ? hasA : hasB;
    if (lowPresent) {
        out.depthLo = swap ? b : a;
        out.flags |= kDepthLo;
    }
    if (highPresent) {
        out.depthHi = swap ? a : b;
        out.flags |= kDepthHi;
    }
    return out;
}

SounderReading DecodeDesoColumns(std::string_view line, const DesoColumns& columns, bool swap)
{
    SounderReading out;
    out.trace = true;
    double first = 0.0;
    double second = 0.0;
    // The fields are read independently, so a short line still gives what it holds: with
    // kDeso17Columns 17 characters are enough for both depths, and heave needs 24.
    const bool hasFirst = FieldNumber(line, columns.firstAt, columns.firstLength, first);
    const bool hasSecond = FieldNumber(line, columns.secondAt, columns.secondLength, second);
    const bool lowPresent = swap ? hasSecond : hasFirst;
    const bool highPresent = swap ? hasFirst : hasSecond;
    if (lowPresent) {
        out.depthLo = swap ? second : first;
        out.flags |= kDepthLo;
    }
    if (highPresent) {
        out.depthHi = swap ? first : second;
        out.flags |= kDepthHi;
    }
    out.heaveValid = FieldNumber(line, columns.heaveAt, columns.heaveLength, out.heave);
    return out;
}

SounderReading DecodeOdomSounder(std::string_view line, long protocol)
{
    SounderReading out;
    const std::string_view tag = line.size() >= 3 ? line.substr(1, 2) : std::string_view();
    if (tag != "ET" && tag != "et")
        return out;
    const bool feet = Contains(line, "ET");
    // An "ET" value of 123 is 12.3 ft = 3.74904 m; an "et" value of 375 is 3.75 m.
    auto metres = [feet](double v) { return feet ? v / 10.0 * kFootMetres : v / 100.0; };
    const char channel = line.size() > 3 ? line[3] : '\0';
    double value = 0.0;
    if (protocol == 1) {
        if (line.size() < 10 || channel == 'E' || channel == 'e' || !FieldNumber(line, 5, 5, value))
            return out;
        out.depthHi = metres(value);
        out.flags = kDepthHi;
    } else {
        if (line.size() <= 10)
            return out;
        const char kind = line[4];
        // 'O' shuts out the low channel and 'E' the high one, whatever the kind letter says;
        // another character allows both.
        const bool lowAllowed = channel != 'O';
        const bool highAllowed = channel != 'E';
        if (kind == 'L' && lowAllowed && FieldNumber(line, 6, 5, value)) {
            out.depthLo = metres(value);
            out.flags |= kDepthLo;
        } else if (kind == 'H' && highAllowed && FieldNumber(line, 6, 5, value)) {
            out.depthHi = metres(value);
            out.flags |= kDepthHi;
        } else if (kind == 'B' && line.size() > 16) {
            // A 'B' line has the high depth first: "$ET1B 00123 00456" gives high 3.74904 m and
            // low 13.89888 m.
            if (highAllowed && FieldNumber(line, 6, 5, value)) {
                out.depthHi = metres(value);
                out.flags |= kDepthHi;
            }
            if (lowAllowed && FieldNumber(line, 12, 5, value)) {
                out.depthLo = metres(value);
                out.flags |= kDepthLo;
            }
        }
    }
    out.trace = out.flags != 0;
    return out;
}

SounderReading DecodeOdomRecorder(std::string_view line)
{
    SounderReading out;
    out.trace = true;
    if (line.size() < 10 || !(Contains(line, "DT") || Contains(line, "dt")) || line[3] == 'E' || line[3] == 'e')
        return out;
    double value = 0.0;
    if (!FieldNumber(line, 5, 5, value) || value == 0.0)
        return out;
    // A field of 123 is 12.3 m under "DT" and 1.23 m under "dt".
    out.depthHi = Contains(line, "DT") ? value / 10.0 : value / 100.0;
    out.flags = kDepthHi;
    return out;
}

std::string FrameAnnotation(AnnotationFrame frame, std::u16string_view text)
{
    std::size_t limit = 0;
    std::string head;
    std::string tail;
    switch (frame) {
    case AnnotationFrame::SimradDual:
        limit = 80;
        head = "CS,";
        tail = "\r";
        break;
    case AnnotationFrame::SimradMid:
        limit = 75;
        tail = "\r\n";
        break;
    case AnnotationFrame::DesoTagged:
        limit = 50;
        head = "TX";
        tail = "\r\nEM3\r\n*\r\n";
        break;
    case AnnotationFrame::DesoColumns:
        limit = 86;
        head = "*";
        tail = "\n";
        break;
    case AnnotationFrame::OdomSounder:
        if (text.empty())
            return std::string(1, '\x06');
        limit = 80;
        head = std::string("\x06\x01", 2);
        tail = "\x04";
        break;
    case AnnotationFrame::Syqwest:
        limit = 44;
        head = std::string("\x06\x01", 2);
        tail = "\x04";
        break;
    case AnnotationFrame::Reson:
        limit = 75;
        head = "TX";
        tail = "\r\nEM3\r\n";
        break;
    case AnnotationFrame::EventMark:
        return "Z\r\n";
    }
    // The limit counts UTF-16 units and each becomes one byte, so the text part never exceeds
    // limit bytes.
    text = text.substr(0, limit);
    std::string out = head;
    out.reserve(head.size() + text.size() + tail.size());
    for (const char16_t c : text) {
        auto code = static_cast<unsigned char>(c & 0xFF);
        // Upper case as the sounder receives it: a character beyond the code page must not
        // bring a lower-case letter in through its low byte.
        if (frame == AnnotationFrame::Syqwest)
            code = UpperLatin1(code);
        char byte = static_cast<char>(code);
        // Tested on the masked byte, not the character: U+010D would otherwise send its low byte
        // 0x0D, a carriage return, into the frame.
        if (code < 0x20 || code == 0x7F)
            byte = ' ';
        if (frame == AnnotationFrame::SimradDual && byte == ',')
            byte = ' ';
        out.push_back(byte);
    }
    // Added after the loop, so the frame's own control characters are not turned into spaces.
    out += tail;
    return out;
}

} // namespace bvsounder
