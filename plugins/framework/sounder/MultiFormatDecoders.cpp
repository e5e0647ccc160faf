/*
 * Turns one text line from a sounder into a SounderReading with depths in metres. The public
 * Decode functions choose a format by the protocol or units setting, or serve a single format, and
 * share the small field readers in the unnamed namespace. A number that cannot be read leaves its
 * depth flag unset, so callers must look at the flags before using a depth. No state is kept
 * between calls, so each line is judged on its own.
 */
#include "framework/sounder/MultiFormatDecoders.h"

#include "foundation/FieldNumbers.h"

#include <charconv>
#include <initializer_list>
#include <string>
#include <system_error>

namespace bvsounder {

namespace {

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Works on ASCII letters alone, so the result does not depend on the locale.
char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// A line that is one value: a tag of letters before it when tagged ("D 1234"), the number read
// whole without a sign, and one of units after it, joined or after blanks, in any case ("12.5m",
// "12.5 FT"). The unit found (as listed, empty without one) in unit. False, with value untouched,
// for anything else: "D 1O.5m" or "12.5m (3)" is no value.
bool LineValue(std::string_view text, bool tagged, std::initializer_list<std::string_view> units, double& value,
               std::string_view* unit = nullptr)
{
    text = TrimBlanks(text);
    if (tagged) {
        while (!text.empty() && ((text.front() >= 'A' && text.front() <= 'Z') || (text.front() >= 'a' && text.front() <= 'z')))
            text.remove_prefix(1);
        text = TrimBlanks(text);
    }
    // Without a blank the whole text becomes the number part and after stays empty, which is the
    // joined form "12.5m". With one, "12.5 FT" splits into "12.5" and "FT".
    const std::size_t blank = text.find_first_of(" \t");
    std::string_view number = text.substr(0, blank);
    const std::string_view after = blank == std::string_view::npos ? std::string_view() : TrimBlanks(text.substr(blank));
    std::string_view found;
    // In the joined form the text must be longer than the unit, so a bare "m" is not taken as a
    // unit with nothing before it. For "12.5m" the last character matches and is cut off below,
    // leaving "12.5".
    for (const std::string_view u : units) {
        if (!after.empty() && SameLetters(after, u))
            found = u;
        else if (after.empty() && number.size() > u.size() && SameLetters(number.substr(number.size() - u.size()), u))
            found = u;
    }
    // Text after the blank that is no listed unit spoils the line; with an empty unit list, any
    // such text does.
    if (!after.empty() && found.empty())
        return false;
    if (after.empty() && !found.empty())
        number.remove_suffix(found.size());
    // Read into a local first, so that value keeps its old content when the number is refused.
    double v = 0.0;
    if (!ReadFieldNumber(number, v, false))
        return false;
    value = v;
    if (unit)
        *unit = found;
    return true;
}

// The line without its CR and LF characters; copied into storage only when it has any.
std::string_view WithoutLineEnds(std::string_view line, std::string& storage)
{
    if (line.find_first_of("\r\n") == std::string_view::npos)
        return line;
    storage.clear();
    for (const char c : line) {
        if (c != '\r' && c != '\n')
            storage.push_back(c);
    }
    return storage;
}

// "<prefix><number>": the number field that follows the literal prefix at the start of the text,
// read whole up to the next ',' or '*'; end is the position of that separator.
bool NumberAfter(std::string_view text, std::string_view prefix, double& value, std::size_t* end = nullptr)
{
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    std::size_t used = 0;
    if (!SentenceNumber(text.substr(prefix.size()), value, &used))
        return false;
    // Counted from the start of text, not from the end of the prefix, so the caller can continue
    // with text.substr(end), which begins at the separator.
    if (end)
        *end = prefix.size() + used;
    return true;
}

// A whole field holding one integer ("2", "+2", "02").
bool WholeInteger(std::string_view field, long& value)
{
    // from_chars accepts a minus but no leading plus, so the plus is taken off first.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty())
        return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // A number too large for long, or one followed by other characters such as "2x", is refused.
    return result.ec == std::errc{} && result.ptr == field.data() + field.size();
}

// A whole field holding one decimal number.
bool WholeNumber(std::string_view field, double& value)
{
    std::size_t used = 0;
    return LeadingNumber(field, value, &used) && used == field.size();
}

SounderReading HighDepth(double depth)
{
    SounderReading out;
    out.trace = true;
    out.depthHi = depth;
    out.flags = kDepthHi;
    return out;
}

SounderReading TracedOnly()
{
    SounderReading out;
    out.trace = true;
    return out;
}

// The tagged "DA"/"DB" telegram with "DA" as the high channel.
SounderReading TaggedHighFirst(std::string_view line)
{
    // The trace mark is set afterwards whatever DecodeDesoTagged found, so a line without either
    // tag is still traced.
    SounderReading out = DecodeDesoTagged(line, true);
    out.trace = true;
    return out;
}

SounderReading DecodePmc(std::string_view line)
{
    SounderReading out = TracedOnly();
    // The length test comes first because characters up to index 4 are read below. Character 3 is
    // not checked, and a line starting with E in either case is only traced.
    if (line.size() < 5 || UpperAscii(line[1]) != 'D' || UpperAscii(line[2]) != 'T' || UpperAscii(line[0]) == 'E')
        return out;
    const char channel = UpperAscii(line[4]);
    const bool low = channel == 'L' || channel == 'A';
    const bool high = channel == 'H' || channel == 'B' || channel == ' ';
    if (!low && !high)
        return out;
    // The value follows the channel character; what stands before it (a channel number among
    // them) is not part of the depth.
    // Metres, or feet with "FT" after the value.
    double value = 0.0;
    std::string_view unit;
    // For "SDT1H 10 FT" the text from index 5 is " 10 FT", which gives 10 feet on the high
    // channel. A value of 0 counts as no depth.
    if (!LineValue(line.substr(5), false, {"M", "FT"}, value, &unit) || value == 0.0)
        return out;
    // LineValue returns the unit as spelled in the list, so "ft" in the line also compares equal
    // to "FT".
    const bool feet = unit == "FT";
    const double depth = feet ? value * kFootMetres : value;
    if (low) {
        out.depthLo = depth;
        out.flags = kDepthLo;
    } else {
        out.depthHi = depth;
        out.flags = kDepthHi;
    }
    return out;
}

SounderReading SingleEtLine(std::string_view line)
{
    SounderReading out = DecodeOdomSounder(line, 1);
    out.trace = true;
    return out;
}

} // namespace

bool SentenceChecksumPasses(std::string_view sentence)
{
    // Also keeps size() - 3 below from wrapping round on a very short line.
    if (sentence.size() <= 5)
        return false;
    const std::size_t star = sentence.rfind('*');
    if (star == std::string_view::npos)
        return true;
    // Exactly two characters must follow the star, so a CR or LF left on the line makes the test
    // fail.
    if (star != sentence.size() - 3)
        return false;
    const int high = HexValue(sentence[star + 1]);
    const int low = HexValue(sentence[star + 2]);
    if (high < 0 || low < 0)
        return false;
    unsigned sum = 0;
    // Starts at 1 to leave out the leading character. For "$AB*03" the sum is 0x41 ^ 0x42 = 0x03,
    // which matches. The cast to unsigned char keeps bytes above 0x7F from being sign-extended
    // into the upper bits.
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    return sum == static_cast<unsigned>(high * 16 + low);
}

SounderReading DecodeSyqwestSounder(std::string_view line, long protocol)
{
    switch (protocol) {
    case 0:
        return DecodePmc(line);
    case 1:
        return SingleEtLine(line);
    case 2:
        return DecodeOdomRecorder(line);
    case 3:
        return TaggedHighFirst(line);
    default:
        return TracedOnly();
    }
}

SounderReading DecodeResonSounder(std::string_view line, long protocol)
{
    // Tagged lines are decoded before the checksum test, which applies to protocol 1 alone.
    if (protocol == 2)
        return TaggedHighFirst(line);
    SounderReading out = TracedOnly();
    if (protocol != 1 || !SentenceChecksumPasses(line))
        return out;
    double depth = 0.0;
    // The three prefixes differ, so a line can fill one channel at most. The reading's other depth
    // stays unset in the flags.
    if (NumberAfter(line, "$SDDPT,", depth) || NumberAfter(line, "$S1DPT,", depth)) {
        out.depthHi = depth;
        out.flags = kDepthHi;
    } else if (NumberAfter(line, "$S2DPT,", depth)) {
        out.depthLo = depth;
        out.flags = kDepthLo;
    }
    return out;
}

SounderReading DecodeSouth(std::string_view received, long protocol)
{
    std::string storage;
    // Line ends go first because the checksum test counts characters from the end of the line.
    const std::string_view line = WithoutLineEnds(received, storage);
    double depth = 0.0;
    switch (protocol) {
    case 0:
        if (SentenceChecksumPasses(line) && NumberAfter(line, "$GPSSS,", depth))
            return HighDepth(depth);
        break;
    case 1:
        // Lines of fewer than 3 characters have no character 2 to rule them out.
        if (line.size() > 2 && (line[2] == 'B' || line[2] == 'E'))
            break;
        // Any leading letters are skipped and no unit is allowed: "D 1234" is read as 1234 cm and
        // gives 12.34 m.
        if (LineValue(line, true, {}, depth))
            return HighDepth(depth / 100.0);
        break;
    case 2: {
        const SounderReading tagged = DecodeDesoTagged(line, true);
        // A fresh reading is built from the high value, so a low channel found in the same line is
        // not passed on.
        if (tagged.flags & kDepthHi)
            return HighDepth(tagged.depthHi);
        break;
    }
    case 3:
        return SingleEtLine(line);
    case 4: {
        constexpr std::string_view kReply = "DATA.DEEP,OK,";
        const std::size_t at = line.find(kReply);
        // The reply must have at least one character before it; a line that begins with it is only
        // traced.
        if (at != std::string_view::npos && at > 0 && SentenceNumber(line.substr(at + kReply.size()), depth))
            return HighDepth(depth);
        break;
    }
    default:
        break;
    }
    return TracedOnly();
}

SounderReading DecodeMarineAltimeter(std::string_view received, long protocol)
{
    std::string storage;
    const std::string_view line = WithoutLineEnds(received, storage);
    double depth = 0.0;
    if (protocol == 1) {
        if (LineValue(line, false, {"m"}, depth))
            return HighDepth(depth);
    } else if (protocol == 2 && SentenceChecksumPasses(line)) {
        double skipped = 0.0;
        std::size_t end = 0;
        // The first number is read only to find where it ends. In "$PADBT,41.0,f,12.5" end points
        // at the comma after 41.0, the rest starts with ",f,", and the depth is 12.5.
        if (NumberAfter(line, "$PADBT,", skipped, &end) && NumberAfter(line.substr(end), ",f,", depth))
            return HighDepth(depth);
    }
    return TracedOnly();
}

SounderReading DecodeSounder4100(std::string_view line)
{
    SounderReading out = TracedOnly();
    double high = 0.0;
    std::size_t used = 0;
    if (!LeadingNumber(line, high, &used))
        return out;
    out.depthHi = high / 100.0;
    out.flags = kDepthHi;
    double low = 0.0;
    // The second number must follow a comma right where the first one stopped. "1234,567" gives
    // 12.34 m high and 5.67 m low; if the second part fails, the high depth stands.
    if (NumberAfter(line.substr(used), ",", low)) {
        out.depthLo = low / 100.0;
        out.flags |= kDepthLo;
    }
    return out;
}

SounderReading DecodeSounder4300(std::string_view line)
{
    SounderReading out = TracedOnly();
    if (line.find('*') != std::string_view::npos && !SentenceChecksumPasses(line))
        return out;
    int count = 0;
    double sum = 0.0;
    std::size_t i = 0;
    // Walks the comma-separated fields, with count as the index of the current non-empty field.
    // For "$PELACSDS,1,10.5,0.3,x,x,2,y" fields 2 and 3 add up to 10.8, field 6 is the required 2,
    // and the eight fields make the reading valid.
    while (i < line.size()) {
        if (line[i] == ',') {
            ++i;   // empty fields do not count
            continue;
        }
        std::size_t end = line.find(',', i);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view field = TrimBlanks(line.substr(i, end - i));
        // Left on the comma, which the next pass steps over.
        i = end;
        if (field.empty())
            break;   // a blank field ends the sentence
        if (count == 0 && field != "$PELACSDS")
            return out;
        if (count == 2 || count == 3) {
            double value = 0.0;
            if (!WholeNumber(field, value))
                return out;
            sum += value;
        }
        if (count == 6) {
            long status = 0;
            if (!WholeInteger(field, status) || status != 2)
                return out;
        }
        // A ninth field rejects the line at once. Fewer than eight are caught after the loop,
        // which also covers a line ended early by a blank field.
        if (++count > 8)
            return out;
    }
    if (count == 8)
        return HighDepth(sum);
    return out;
}

SounderReading DecodeInnerspaceSounder(std::string_view line, long units)
{
    SounderReading out;
    // This exit comes before the trace mark is set, unlike in the other decoders here.
    if (line.size() <= 5 || line[5] != '0')
        return out;
    out.trace = true;
    double value = 0.0;
    if (!FieldNumber(line, 1, 4, value))
        return out;
    // 0.03048 is a tenth of a foot in metres. "X01230" holds 0123 in characters 1 to 4, which
    // gives 12.3 m with units 0 and about 3.75 m otherwise.
    out.depthHi = units == 0 ? value / 10.0 : value * 0.03048;
    out.flags = kDepthHi;
    return out;
}

} // namespace bvsounder
