/*
 * Decodes single text lines from echo sounders, loggers, survey boats and altimeters into a
 * LineRecords. A decoder starts from an empty result, recognises the line by its characters or by
 * the protocol number it is given, reads the fields with the strict helpers at the top, and adds a
 * depth only when the pattern fits. The text in the result is a view into the caller's line, so
 * that buffer must outlive the result. Echo traces take two steps: DecodeUnabaraDualfreq notes
 * where the digits lie, then UnabaraEchoBlock reads them again to build the binary block.
 */
#include "framework/sounder/SounderLines.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "framework/sounder/EchoBlock.h"

namespace bvsounder {

namespace {

bool IsSpaceChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && IsSpaceChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceChar(text.back()))
        text.remove_suffix(1);
    return text;
}

bool Holds(std::string_view line, std::string_view what, std::size_t from = 0)
{
    return from <= line.size() && line.find(what, from) != std::string_view::npos;
}

bool At(std::string_view line, std::size_t index, std::string_view what)
{
    return line.size() >= index + what.size() && line.substr(index, what.size()) == what;
}

// A field that must be a number from its first to its last character (blanks around allowed).
bool WholeNumber(std::string_view field, double& value)
{
    std::size_t used = 0;
    double parsed = 0.0;
    if (!LeadingNumber(field, parsed, &used))
        return false;
    for (std::size_t i = used; i < field.size(); ++i)
        if (field[i] != ' ' && field[i] != '\t')
            return false;
    value = parsed;
    return true;
}

bool WholeInteger(std::string_view field, long& value)
{
    field = TrimSpaces(field);
    // std::from_chars takes a minus sign but no plus sign, so one leading plus is removed by hand.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty())
        return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end pointer must reach the end of the field: "12.5" stops at the point and is refused. A
    // number too large for long fails through ec.
    return result.ec == std::errc{} && result.ptr == field.data() + field.size();
}

// The blank-separated words of a line against a pattern, one letter per word: 'i' an integer
// and 'f' a number that are skipped, 'L' an integer and 'F' a number that are assigned (in
// order, to values), 's' any word. Words after the pattern are ignored. True when every word
// of the pattern is there and reads.
bool ScanWords(std::string_view line, std::string_view pattern, double* values)
{
    std::size_t at = 0;
    // values needs room for one entry per 'L' and 'F' in the pattern, and may be partly filled
    // when the result is false. With "iFfi" the line "12 3.45 0 7" puts 3.45 in values[0] and only
    // checks the other three words.
    int assigned = 0;
    for (char kind : pattern) {
        while (at < line.size() && IsSpaceChar(line[at]))
            ++at;
        std::size_t end = at;
        while (end < line.size() && !IsSpaceChar(line[end]))
            ++end;
        if (end == at)
            return false;
        const std::string_view word = line.substr(at, end - at);
        at = end;
        double number = 0.0;
        long integer = 0;
        switch (kind) {
        case 'i':
            if (!WholeInteger(word, integer))
                return false;
            break;
        case 'L':
            if (!WholeInteger(word, integer))
                return false;
            values[assigned++] = static_cast<double>(integer);
            break;
        case 'f':
            if (!WholeNumber(word, number))
                return false;
            break;
        case 'F':
            if (!WholeNumber(word, number))
                return false;
            values[assigned++] = number;
            break;
        default:
            break;
        }
    }
    return true;
}

// "<prefix><number><middle><number>": the two number fields of a fixed sentence pattern, each
// read whole up to the next ',' or '*'; the fields after the second are not looked at. A null
// first means that number is read and skipped. secondSigned: the second field may carry a sign
// (a transducer offset).
bool ScanSentence(std::string_view line, std::string_view prefix, std::string_view middle, double* first,
                  double& second, bool secondSigned = false)
{
    // With prefix "$SMDBT," and middle ",f,", the line "$SMDBT,12.3,f,3.75,M" gives 12.3, then
    // leaves ",f,3.75,M" to be matched, and second becomes 3.75. Both outputs are written only
    // once the whole pattern has matched.
    if (!At(line, 0, prefix))
        return false;
    std::string_view rest = line.substr(prefix.size());
    double a = 0.0;
    std::size_t used = 0;
    if (!SentenceNumber(rest, a, &used))
        return false;
    rest.remove_prefix(used);
    if (!At(rest, 0, middle))
        return false;
    rest.remove_prefix(middle.size());
    double b = 0.0;
    if (!SentenceNumber(rest, b, nullptr, secondSigned))
        return false;
    if (first)
        *first = a;
    second = b;
    return true;
}

// Fields split at every comma (an empty field counts), up to max of them; the count found.
std::size_t SplitFields(std::string_view text, std::string_view* fields, std::size_t max)
{
    std::size_t count = 0;
    std::size_t start = 0;
    // Running one step past the last character closes the final field without a comma after it:
    // "a,,b" gives three fields and an empty text gives one.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            if (count < max)
                fields[count] = text.substr(start, i - start);
            // Counting goes on past max, so a caller must cap the result before using it as the
            // number of filled entries.
            ++count;
            start = i + 1;
        }
    }
    return count;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The single depth of a SounderReading as the high-frequency record, the second as low.
void AddReading(LineRecords& out, const SounderReading& r)
{
    if (r.flags != 0)
        out.AddDepth(r.depthLo, r.depthHi, r.flags);
}

} // namespace

bool SentenceChecksumOk(std::string_view sentence)
{
    if (sentence.size() <= 5)
        return false;
    const std::size_t star = sentence.size() - 3;
    if (sentence[star] != '*')
        return true;
    unsigned sum = 0;
    // The leading "$" and the "*" stay out of the sum. For "$AB*03" it is 0x41 xor 0x42 = 0x03,
    // which matches the digits.
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    const int high = HexValue(sentence[star + 1]);
    const int low = HexValue(sentence[star + 2]);
    return high >= 0 && low >= 0 && static_cast<unsigned>(high * 16 + low) == sum;
}

// ---- dual-frequency sounder ------------------------------------------------------------------

LineRecords DecodeUnabaraDualfreq(std::string_view line)
{
    LineRecords out;
    // Trimming comes first because the tag is looked for at index 0. echoAt below counts from this
    // trimmed view, the same one that text holds.
    line = TrimSpaces(line);
    out.text = line;
    if (At(line, 0, "UPC")) {
        std::string_view f[14];
        if (SplitFields(line, f, 14) < 14)
            return out;
        // The unit applies to the two depths only; bottom values are stored as they come.
        const double unit = (!f[1].empty() && f[1].front() == 'F') ? kFootMetres : 1.0;
        const char letter = f[2].empty() ? '\0' : f[2].front();
        // Both frequencies start as present. The letter then narrows them to low ('a'), high ('b')
        // or none ('c'), and a field that does not read as a number clears its own bit.
        unsigned depthFlags = 3;
        unsigned bottomFlags = 0xFF;
        if (letter == 'a') {
            depthFlags = kDepthLo;
            bottomFlags = 0x0F;
        } else if (letter == 'b') {
            depthFlags = kDepthHi;
            bottomFlags = 0xF0;
        } else if (letter == 'c') {
            depthFlags = 0;
            bottomFlags = 0;
        }
        DepthRecord depth;
        double value = 0.0;
        if (WholeNumber(f[3], value))
            depth.hi = value * unit;
        else
            depthFlags &= ~kDepthHi;
        if (WholeNumber(f[8], value))
            depth.lo = value * unit;
        else
            depthFlags &= ~kDepthLo;
        depth.flags = depthFlags;
        out.bottom = true;
        for (int k = 0; k < 4; ++k) {
            const int high = 2 + 2 * k;   // fields 4-7: values 2, 4, 6, 8
            const int low = 1 + 2 * k;    // fields 9-12: values 1, 3, 5, 7
            // For k = 1 field 5 is value 4, kept at index 3 with bit 0x20, and field 10 is value
            // 3, kept at index 2 with bit 0x02.
            if (WholeNumber(f[4 + k], value))
                out.bottomValues[high - 1] = value;
            else
                bottomFlags &= ~BottomBit(high);
            if (WholeNumber(f[9 + k], value))
                out.bottomValues[low - 1] = value;
            else
                bottomFlags &= ~BottomBit(low);
        }
        out.bottomFlags = bottomFlags;
        out.depths[0] = depth;
        out.depthCount = 1;

        const std::size_t colon = f[13].find(':');
        if (colon != std::string_view::npos) {
            // f[13] is a view into line, so the difference of the two pointers turns the colon's
            // place in the field into an index in the whole line.
            const std::size_t from = static_cast<std::size_t>(f[13].data() - line.data()) + colon + 1;
            std::size_t n = 0;
            while (from + n < line.size() && n < kMaxEchoSamples && HexValue(line[from + n]) >= 0)
                ++n;
            if (line.size() - from >= kUnabaraMinEchoSamples && n >= kUnabaraMinEchoSamples) {
                out.echoAt = from;
                out.echoCount = n;
                out.echoDepth = depth.hi;
            }
        }
        return out;
    }
    if (At(line, 0, "DA") || At(line, 0, "DB")) {
        AddReading(out, DecodeDesoTagged(line, true));
        return out;
    }
    if (At(line, 1, "ET") || At(line, 1, "et"))
        AddReading(out, DecodeOdomSounder(line, 2));
    return out;
}

std::vector<std::uint8_t> UnabaraEchoBlock(std::string_view line, const LineRecords& records)
{
    // The order matters: the subtraction of unsigned sizes is only valid once echoAt is known not
    // to pass the end. The line must be the one echoAt was counted in, since the digits are not
    // checked again.
    if (records.echoCount == 0 || records.echoAt > line.size() || line.size() - records.echoAt < records.echoCount)
        return {};
    std::vector<std::uint16_t> samples(records.echoCount);
    // 4369 is 0x1111, so a digit fills all four hex places: 'A' becomes 0xAAAA and 'F' the full
    // 65535.
    for (std::size_t i = 0; i < records.echoCount; ++i)
        samples[i] = static_cast<std::uint16_t>(HexValue(line[records.echoAt + i]) * 4369);
    // Hundredths of a metre, truncated; a negative depth or one beyond the field is no depth.
    const double steps = std::trunc(records.echoDepth * 100.0);
    // Converting a double outside the target's range is undefined, hence the test first. 12.345
    // metres gives 1234, and NaN fails both comparisons and gives 0.
    const std::uint32_t depth =
        (steps >= 0.0 && steps <= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
            ? static_cast<std::uint32_t>(steps) : 0u;
    CEchoBlockHeader header;
    // The window length is one for each started group of 20 samples: 40 samples give 2, 41 give 3.
    header.Channel('5').RangeUnit('\0').DepthUnit('M').Depth(depth).Window(
        0.0, static_cast<double>((records.echoCount + 19) / 20));
    return BuildEchoBlock(header, std::span<const std::uint16_t>(samples));
}

// ---- logger ----------------------------------------------------------------------------------

LineRecords DecodeUnabaraLogger(std::string_view line)
{
    LineRecords out;
    line = TrimSpaces(line);
    out.text = line;
    std::string_view tokens[7];
    std::size_t count = 0;
    std::size_t start = 0;
    // Unlike SplitFields this skips empty fields, so the token numbers below count filled fields
    // only. Reading stops after the seventh.
    for (std::size_t i = 0; i <= line.size() && count < 7; ++i) {
        if (i == line.size() || line[i] == ',') {
            if (i > start)
                tokens[count++] = line.substr(start, i - start);
            start = i + 1;
        }
    }
    if (count == 0 || tokens[0].size() < 3 || tokens[0][0] != 'U' || tokens[0][2] != ' ')
        return out;
    const char frequency = tokens[0][1];
    if (frequency != 'A' && frequency != 'B')
        return out;
    const bool high = frequency == 'A';
    double depth = 0.0;
    if (count > 1 && WholeNumber(tokens[1], depth)) {
        if (count > 4 && tokens[4].front() == 'F')
            depth *= kFootMetres;
        out.AddDepth(high ? 0.0 : depth, high ? depth : 0.0, high ? kDepthHi : kDepthLo);
    }
    // Tokens 5 and 6 carry values 4 and 2 on an 'A' line, 3 and 1 on a 'B' line, so their flags
    // fall in the high or the low half: 0x20 and 0x10, or 0x02 and 0x01.
    const int fromFive = high ? 4 : 3;
    const int fromSix = high ? 2 : 1;
    double value = 0.0;
    if (count > 5 && WholeNumber(tokens[5], value)) {
        out.bottomValues[fromFive - 1] = value;
        out.bottomFlags |= BottomBit(fromFive);
    }
    if (count > 6 && WholeNumber(tokens[6], value)) {
        out.bottomValues[fromSix - 1] = value;
        out.bottomFlags |= BottomBit(fromSix);
    }
    out.bottom = out.bottomFlags != 0;
    return out;
}

// ---- configurable columns ----------------------------------------------------------------------

namespace {

bool AsciiColumnDepth(std::string_view line, const AsciiColumn& c, double& depth)
{
    if (!c.enabled || c.offset < 0 || c.length < 0)
        return false;
    if (!c.header.empty() && !At(line, 0, c.header))
        return false;
    const auto offset = static_cast<std::size_t>(c.offset);
    const auto length = static_cast<std::size_t>(c.length);
    // The column must lie wholly inside the line. Comparing the remainder with length avoids a sum
    // that could overflow.
    if (offset > line.size() || line.size() - offset < length)
        return false;
    double value = 0.0;
    // Only the start of the column must be a number; text behind it is allowed, unlike in
    // WholeNumber.
    if (!LeadingNumber(line.substr(offset, length), value))
        return false;
    depth = value * c.scale;
    return std::isfinite(depth);
}

} // namespace

LineRecords DecodeSounderAscii(std::string_view line, const AsciiColumn& lo, const AsciiColumn& hi)
{
    LineRecords out;
    // Not trimmed, because the column offsets count from the line as received.
    out.text = line;
    double depth = 0.0;
    if (AsciiColumnDepth(line, lo, depth))
        out.AddDepth(depth, 0.0, kDepthLo);
    if (AsciiColumnDepth(line, hi, depth))
        out.AddDepth(0.0, depth, kDepthHi);
    return out;
}

// ---- survey boat -------------------------------------------------------------------------------

LineRecords DecodeOceanscienceBoat(std::string_view line, long protocol)
{
    LineRecords out;
    out.text = line;
    for (const char* code : {"GGA", "VTG", "ZDA", "HDT", "HDM"}) {
        // Index 3 is behind "$" and the two talker characters, as in "$GPGGA". These sentences
        // leave before the protocol is looked at, so their text cannot be taken for a depth.
        if (At(line, 3, code)) {
            out.navigation = true;
            return out;
        }
    }
    double values[2] = {};
    switch (protocol) {
    case 0:
        if (LeadingNumber(line, values[0]))
            out.AddDepth(0.0, values[0], kDepthHi);
        break;
    case 1:
    case 2:
    case 3:
    case 4: {
        static const char* const kCodes[] = {"DBK", "DBS", "DBT", "DPT"};
        // Protocols 1 to 4 index the table at 0 to 3. The depth sentence is not read here but
        // handed on as navigation.
        out.navigation = At(line, 3, kCodes[protocol - 1]);
        break;
    }
    case 5:
        AddReading(out, DecodeOdomSounder(line, 1));
        break;
    case 6:
        AddReading(out, DecodeOdomSounder(line, 2));
        break;
    case 7:
        AddReading(out, DecodeDesoTagged(line, true));
        break;
    case 8:
        if (ScanWords(line, "iFffffi", values))
            out.AddDepth(0.0, values[0], kDepthHi);
        break;
    case 9:
        if (ScanWords(line, "iFfi", values))
            out.AddDepth(0.0, values[0], kDepthHi);
        break;
    default:
        break;
    }
    return out;
}

// ---- portable sounders -------------------------------------------------------------------------

LineRecords DecodeOhmexPortable(std::string_view line, long protocol, long minQuality)
{
    LineRecords out;
    out.text = line;
    double v[3] = {};
    switch (protocol) {
    case 0:
        // Word 2 is the depth and word 7 the quality. With a minimum of 80, "1 4.20 0 0 0 0 80"
        // passes, since equal is enough, and a last word of 79 does not.
        if (ScanWords(line, "iFffffL", v) && v[1] >= static_cast<double>(minQuality))
            out.AddDepth(0.0, v[0], kDepthHi);
        break;
    case 1: {
        std::size_t used = 0;
        if (!LeadingNumber(line, v[0], &used))
            break;
        out.AddDepth(0.0, v[0], kDepthHi);
        const std::string_view rest = line.substr(used);
        // The second depth is optional, but needs a blank between it and the first number.
        // ScanWords gets v + 1 so that v[0] stays.
        if (!rest.empty() && IsSpaceChar(rest.front()) && ScanWords(rest, "F", v + 1))
            out.AddDepth(v[1], 0.0, kDepthLo);
        break;
    }
    case 2:
        if (SentenceChecksumOk(line) && ScanSentence(line, "$SMDBT,", ",f,", nullptr, v[0]))
            out.AddDepth(0.0, v[0], kDepthHi);
        break;
    case 3:
        if (SentenceChecksumOk(line) && At(line, 0, "$SMDPT,") && SentenceNumber(line.substr(7), v[0]))
            out.AddDepth(0.0, v[0], kDepthHi);
        break;
    case 4:
        AddReading(out, DecodeOdomSounder(line, 1));
        break;
    case 5:
        // The tag may stand anywhere in the line for this test. High and low become separate
        // records, high first, where AddReading would make one.
        if (Holds(line, "DA")) {
            const SounderReading r = DecodeDesoTagged(line, true);
            if (r.flags & kDepthHi)
                out.AddDepth(0.0, r.depthHi, kDepthHi);
            if (r.flags & kDepthLo)
                out.AddDepth(r.depthLo, 0.0, kDepthLo);
        }
        break;
    case 7:
        if (ScanWords(line, "siFiiiL", v) && v[1] >= static_cast<double>(minQuality))
            out.AddDepth(0.0, v[0], kDepthHi);
        break;
    case 8:
        if (ScanWords(line, "iFfL", v) && v[1] >= static_cast<double>(minQuality))
            out.AddDepth(0.0, v[0], kDepthHi);
        break;
    case 9:
        if (ScanWords(line, "iFFffL", v)) {
            // The status bit of value 1 admits the first depth and that of value 2 the second, so
            // 3 gives two records and 0 none.
            const auto status = static_cast<long>(v[2]);
            if (status & 1)
                out.AddDepth(0.0, v[0], kDepthHi);
            if (status & 2)
                out.AddDepth(v[1], 0.0, kDepthLo);
        }
        break;
    default:
        break;
    }
    return out;
}

LineRecords DecodeOhmexCompact(std::string_view line, long protocol)
{
    LineRecords out;
    out.text = line;
    double a = 0.0;
    double b = 0.0;
    switch (protocol) {
    case 0:
        if (At(line, 0, "M ") && LeadingNumber(line.substr(1), a))
            out.AddDepth(0.0, a, kDepthHi);
        break;
    case 2:
        // The second field is a signed offset added to the depth: "$SDDPT,5.20,-0.30" gives 4.90.
        // The sum of two finite numbers can still overflow, so it is tested too.
        if (SentenceChecksumOk(line) && ScanSentence(line, "$SDDPT,", ",", &a, b, true) && std::isfinite(a + b))
            out.AddDepth(0.0, a + b, kDepthHi);
        break;
    case 3:
        AddReading(out, DecodeOdomSounder(line, 1));
        break;
    case 4:
        if (Holds(line, "DA")) {
            const SounderReading r = DecodeDesoTagged(line, true);
            if (r.flags & kDepthHi)
                out.AddDepth(0.0, r.depthHi, kDepthHi);
        }
        break;
    case 7:
        if (SentenceChecksumOk(line) && ScanSentence(line, "$SDDBT,", ",f,", nullptr, a))
            out.AddDepth(0.0, a, kDepthHi);
        break;
    default:
        break;
    }
    return out;
}

// ---- transducer sentences ----------------------------------------------------------------------

LineRecords DecodeSightReceiver(std::string_view line)
{
    LineRecords out;
    const std::size_t dollar = line.find('$');
    // npos is tested first because substr would throw on it. A line without an accepted sentence
    // clears trace, so that not even its text is recorded.
    if (dollar == std::string_view::npos || !SentenceChecksumOk(line.substr(dollar))) {
        out.trace = false;
        return out;
    }
    const std::string_view sentence = line.substr(dollar);
    out.text = sentence;
    for (const char* code : {"GGA", "VTG", "ZDA", "HDG", "HDM", "HDT"}) {
        if (At(sentence, 3, code)) {
            out.navigation = true;
            return out;
        }
    }
    if (!At(sentence, 3, "XDR"))
        return out;
    constexpr std::size_t kMaxFields = 4 * 16 + 1;
    std::string_view f[kMaxFields];
    const std::size_t count = std::min(SplitFields(sentence, f, kMaxFields), kMaxFields);
    if (count < 5)
        return out;
    DepthRecord depth;
    // In group k the value is field 2 + 4k and the name field 4 + 4k; for k = 1 these are 6 and 8.
    // A group counts only if its name field is there, and a bad value skips that group alone.
    for (std::size_t k = 0; 4 + 4 * k < count; ++k) {
        const std::string_view name = f[4 + 4 * k];
        double value = 0.0;
        if (!WholeNumber(f[2 + 4 * k], value))
            continue;
        // Searched for instead of compared, because the last name in the sentence can also carry
        // the "*" and the checksum.
        if (Holds(name, "XDHI")) {
            depth.hi = value;
            depth.flags |= kDepthHi;
        } else if (Holds(name, "XDLO")) {
            depth.lo = value;
            depth.flags |= kDepthLo;
        }
    }
    out.depths[0] = depth;
    out.depthCount = 1;
    return out;
}

// ---- altimeter -------------------------------------------------------------------------------

double PressureToDepth(double p, double latitude)
{
    // x is the squared sine of the latitude, so north and south give the same gravity g, which
    // also grows slightly with pressure. The depth is a polynomial in p divided by g: 10 decibars
    // at the equator give about 9.945 metres.
    const double s = std::sin(std::fabs(latitude) * M_PI / 180.0);
    const double x = s * s;
    const double g = 9.780318 * (1.0 + (5.2788e-3 + 2.36e-5 * x) * x) + 1.092e-6 * p;
    return ((((-1.82e-15 * p + 2.279e-10) * p - 2.2512e-5) * p + 9.72659) * p) / g;
}

LineRecords DecodeValeportAltimeter(std::string_view line, double latitude)
{
    LineRecords out;
    out.text = line;
    if (!Holds(line, "$PRVAT") || !SentenceChecksumOk(line))
        return out;
    double altitude = 0.0;
    double second = 0.0;
    if (!ScanSentence(line, "$PRVAT,", ",M,", &altitude, second))
        return out;
    if (Holds(line, "dBar", 1))
        second = PressureToDepth(second, latitude);
    if (Holds(line, "Feet", 1))
        second *= kFootMetres;
    // Height above the bottom plus depth below the surface gives the water depth.
    const double depth = altitude + second;
    if (std::isfinite(depth))
        out.AddDepth(0.0, depth, kDepthHi);
    return out;
}

} // namespace bvsounder
