/*
 * Cuts NMEA sentences into text fields and turns single fields into numbers, times, dates and
 * positions, giving no value for a field that does not read whole. The form and checksum tests
 * judge a line, Fields splits it at the commas, and the readers of Reading take the fields one by
 * one. The free functions keep no state; a Reading holds the reason and kind of the first
 * garbling, so one object serves one sentence until Clear. A false from a reader means only that
 * there is no value; Garbled tells whether the sentence is spoilt as well.
 */
#include "acquisition/NmeaFields.h"

#include <cstdio>
#include <utility>

#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"

namespace nmeafield {

namespace {

// An empty view passes, so a caller that needs digits has to test the length too, as TimeOfDay and
// Date do.
bool AllDigits(std::string_view v)
{
    for (const char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}


} // namespace

namespace {

// The XOR of the characters between the leading '$' or '!' and the last '*' (or the end).
unsigned char SentenceSum(const std::string& sentence, std::size_t end)
{
    unsigned char sum = 0;
    // Index 0 is the '$' or '!', which the sum leaves out. The size test ends the loop when end is
    // npos. For "$AB*03" the sum is 0x41 ^ 0x42 = 0x03.
    for (std::size_t i = 1; i < end && i < sentence.size(); ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    return sum;
}

} // namespace

std::size_t SentenceStart(std::string_view line)
{
    constexpr std::size_t kAddressMin = 3;
    constexpr std::size_t kAddressMax = 10;
    std::size_t start = 0;
    // A blank (0x20) is not passed over, so a line that is indented with one is no sentence.
    while (start < line.size()) {
        const unsigned char c = static_cast<unsigned char>(line[start]);
        if (c >= 0x20 && c < 0x80)
            break;
        ++start;
    }
    if (start == line.size() || (line[start] != '$' && line[start] != '!'))
        return std::string_view::npos;
    std::size_t at = start + 1;
    // The count of address characters so far is at - start - 1. The loop lets it reach 11, one
    // more than allowed, which is enough to refuse a long word without walking all of it. For
    // "$GPGGA," at stops at 6 and the address is 5 long.
    while (at < line.size() && at - start - 1 <= kAddressMax &&
           ((line[at] >= 'A' && line[at] <= 'Z') || (line[at] >= 'a' && line[at] <= 'z') ||
            (line[at] >= '0' && line[at] <= '9')))
        ++at;
    const std::size_t address = at - start - 1;
    if (address < kAddressMin || address > kAddressMax || at == line.size() || line[at] != ',')
        return std::string_view::npos;
    return start;
}

bool IsSentenceRead(std::string_view raw, const std::string& clean)
{
    if (IsSentence(raw))
        return true;
    // ChecksumMatches passes a sentence that has no checksum, so the cleaned text must be shown to
    // carry one: "*47" leaves 3 characters from the star on, "*4" only 2. Without this test,
    // dropping bytes could make a sentence with nothing to vouch for it.
    const std::size_t star = clean.rfind('*');
    return IsSentence(clean) && star != std::string::npos && clean.size() - star > 2 && ChecksumMatches(clean);
}

bool ChecksumMatches(const std::string& sentence)
{
    const std::size_t lastStar = sentence.rfind('*');
    if (lastStar == std::string::npos || sentence.size() - lastStar <= 2)
        return true;
    std::size_t stated = 0;
    for (std::size_t i = lastStar + 1; i < sentence.size(); ++i) {
        const char c = sentence[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        // The number ends at the first character that is no hexadecimal digit, so text after "*47"
        // does not spoil the match.
        if (digit < 0) {
            if (i == lastStar + 1)
                return false;   // no hexadecimal digit at all
            break;
        }
        // The mask keeps the last two digits, so the value fits the one-byte sum and cannot
        // overflow however many digits follow: "*147" goes 0x01, 0x14, 0x47.
        stated = (stated * 16 + static_cast<std::size_t>(digit)) & 0xFF;
    }
    return stated == SentenceSum(sentence, lastStar);
}

std::vector<std::string> Fields(const std::string& sentence)
{
    // Without a '*' this is npos, and substr then takes the whole sentence.
    const std::size_t lastStar = sentence.rfind('*');
    const std::string_view data = std::string_view(sentence).substr(0, lastStar);
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        // Empty fields keep their place, because callers go by position: "$GPGGA,,5" gives
        // "$GPGGA", "" and "5". The address is field 0, a comma at the end adds an empty last
        // field, and an empty sentence gives one empty field.
        const std::size_t comma = data.find(',', start);
        const std::size_t length = comma == std::string_view::npos ? std::string_view::npos : comma - start;
        fields.emplace_back(data.substr(start, length));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// The view points into the caller's string, so it must not outlive that string or be kept across a
// change to it.
std::string_view Value(const std::string& field)
{
    return field;
}

char Letter(const std::string& field)
{
    const std::string_view v = Value(field);
    return v.size() == 1 ? v.front() : '\0';
}

bool WholeNumber(const std::string& field, double& out, bool signAllowed)
{
    // Sentences write numbers in fixed notation: an exponent is no part of them.
    const std::string_view v = Value(field);
    if (v.find_first_of("eE") != std::string_view::npos)
        return false;
    return ReadFieldNumber(v, out, signAllowed);
}

// An empty reason is what marks a sentence as not garbled, so why must not be empty. Reason and
// kind are set together so that the message and the count speak of the same field.
void Reading::Garble(std::string why, std::string whyCounted)
{
    if (reason.empty()) {
        reason = std::move(why);
        kind = std::move(whyCounted);
    }
}

void Reading::Garble(const char* what, std::string_view value, const char* rule)
{
    if (!reason.empty())
        return;
    reason = std::string(what) + " \"" + TextSample(value).toStdString() + "\" " + rule;
    kind = std::string("with a ") + what + " that " + rule;
}

bool Reading::Checksum(const std::string& sentence)
{
    if (ChecksumMatches(sentence))
        return true;
    // A mismatch is only reported when there is a '*' with at least two characters after it, so
    // lastStar is a valid position for substr here.
    const std::size_t lastStar = sentence.rfind('*');
    char sum[4];
    std::snprintf(sum, sizeof sum, "%02X", static_cast<unsigned>(SentenceSum(sentence, lastStar)));
    Garble("checksum \"" + TextSample(std::string_view(sentence).substr(lastStar)).toStdString() +
               "\" is not the sum of the sentence, *" + sum,
           "with a wrong checksum");
    return false;
}

bool Reading::Number(const std::string& field, double& out, const char* what, bool signAllowed)
{
    const std::string_view v = Value(field);
    // An empty field is not given rather than damaged, so it has to leave before the conversion,
    // whose failure garbles the sentence.
    if (v.empty())
        return false;
    if (WholeNumber(field, out, signAllowed))
        return true;
    Garble(what, v, "is no number");
    return false;
}

bool Reading::Integer(const std::string& field, long& out, const char* what, bool signAllowed)
{
    const std::string_view v = Value(field);
    if (v.empty())
        return false;
    if (ReadFieldInteger(v, out, signAllowed))
        return true;
    Garble(what, v, "is no whole number");
    return false;
}

// 'what' names the field at the call, as for the fields that decide a sentence.
bool Reading::Auxiliary(const std::string& field, double& out, const char* /*what*/, bool signAllowed)
{
    return WholeNumber(field, out, signAllowed);
}

bool Reading::AuxiliaryInteger(const std::string& field, long& out, const char* /*what*/, bool signAllowed)
{
    return ReadFieldInteger(Value(field), out, signAllowed);
}

bool Reading::TimeOfDay(const std::string& field, double& seconds)
{
    const std::string_view v = Value(field);
    if (v.empty())
        return false;
    // hhmmss, then a point and the fraction or nothing.
    double ss = 0.0;
    // The length is tested first, which keeps v[6] and the substr calls within the text. The
    // seconds are read from position 4 on, with their fraction.
    const bool shape = v.size() >= 6 && AllDigits(v.substr(0, 6)) &&
                       (v.size() == 6 || (v[6] == '.' && AllDigits(v.substr(7)))) &&
                       ReadFieldNumber(v.substr(4), ss, false);
    // The digits are picked only when the shape holds, since a shorter field has no such
    // positions.
    const int hh = shape ? (v[0] - '0') * 10 + (v[1] - '0') : 0;
    const int mm = shape ? (v[2] - '0') * 10 + (v[3] - '0') : 0;
    // Seconds from 60 up to just under 61 pass, as a leap second needs, so the result can come
    // close to 86401.
    if (!shape || hh > 23 || mm > 59 || ss >= 61.0) {
        Garble("time", v, "is no hhmmss.sss");
        return false;
    }
    // "123519.50" gives 12 * 3600 + 35 * 60 + 19.5 = 45319.5.
    seconds = hh * 3600.0 + mm * 60.0 + ss;
    return true;
}

bool Reading::TimeNumber(const std::string& field, double& out)
{
    // TimeOfDay is called for its checks and its garbling; the seconds are dropped. The same text
    // is then read as one number, so "123519.50" gives 123519.5 and not 45319.5.
    double seconds = 0.0;
    if (!TimeOfDay(field, seconds))
        return false;
    return ReadFieldNumber(Value(field), out, false);
}

bool Reading::Date(const std::string& field, int& day, int& month, int& year)
{
    const std::string_view v = Value(field);
    if (v.empty())
        return false;
    if (v.size() != 6 || !AllDigits(v)) {
        Garble("date", v, "is no ddmmyy");
        return false;
    }
    day = (v[0] - '0') * 10 + (v[1] - '0');
    month = (v[2] - '0') * 10 + (v[3] - '0');
    const int yy = (v[4] - '0') * 10 + (v[5] - '0');
    // Two-digit years turn over at 80: "79" is 2079 and "80" is 1980.
    year = yy < 80 ? 2000 + yy : 1900 + yy;
    return true;
}

// The results are gathered in locals and lat and lon are written only at the end, so on false the
// caller's values are unchanged.
bool Reading::Position(const std::string& latitude, const std::string& northSouth, const std::string& longitude,
                       const std::string& eastWest, bool fixClaimed, double& lat, double& lon)
{
    const std::string_view fields[4] = {Value(latitude), Value(northSouth), Value(longitude), Value(eastWest)};
    // This covers only a position left out altogether. One that is given in part goes on to the
    // tests below, where a claimed fix is garbled by its first field that does not read.
    if (fields[0].empty() && fields[1].empty() && fields[2].empty() && fields[3].empty()) {
        if (fixClaimed)
            Garble("a fix without a position", "with a fix but no position");
        return false;
    }
    // Capitals only, in every sentence: no receiver writes "s" or "w", and a reader that took
    // anything but "S" for north would put such a fix in the wrong hemisphere.
    auto hemisphere = [](std::string_view h, char positive, char negative) {
        // The result is both the check and the sign: 1 or -1 for a known letter, 0 for an empty,
        // longer or unknown one.
        const char c = h.size() == 1 ? h.front() : '\0';
        return c == positive ? 1 : c == negative ? -1 : 0;
    };
    double la = 0.0, lo = 0.0;
    // A sentence that claims no fix may hold what the receiver puts there without one ("8960.0000"
    // for a latitude): no position, and nothing damaged.
    if (!fixClaimed) {
        // The same four tests as below, but silent. If they hold, the code below repeats them and
        // delivers the position even though no fix is claimed.
        const bool reads = ReadNmeaDegrees(fields[0], 90.0, la) && hemisphere(fields[1], 'N', 'S') != 0 &&
                           ReadNmeaDegrees(fields[2], 180.0, lo) && hemisphere(fields[3], 'E', 'W') != 0;
        if (!reads)
            return false;
    }
    if (!ReadNmeaDegrees(fields[0], 90.0, la)) {
        Garble("latitude", fields[0], "is no ddmm.mmm of at most 90 degrees");
        return false;
    }
    const int ns = hemisphere(fields[1], 'N', 'S');
    if (ns == 0) {
        Garble("latitude hemisphere", fields[1], "is neither N nor S");
        return false;
    }
    if (!ReadNmeaDegrees(fields[2], 180.0, lo)) {
        Garble("longitude", fields[2], "is no dddmm.mmm of at most 180 degrees");
        return false;
    }
    const int ew = hemisphere(fields[3], 'E', 'W');
    if (ew == 0) {
        Garble("longitude hemisphere", fields[3], "is neither E nor W");
        return false;
    }
    // Both have to be zero: a position on the equator at another longitude is kept.
    if (la == 0.0 && lo == 0.0)
        return false;
    lat = ns * la;
    lon = ew * lo;
    return true;
}

} // namespace nmeafield
