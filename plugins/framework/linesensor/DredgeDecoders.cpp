/*
 * Turns one text line from a dredging or excavator sensor into a Reading, which holds the decoded
 * records and says what of the line to trace. The decoders first check the line's form, then read
 * its fields and store each angle or depth through SetDredge, which keeps a value and its flag bit
 * in step. PushIfSet then drops a record whose flags are still 0, so a line without usable values
 * gives no record. Nothing is kept between calls, so each line is judged by itself.
 */
#include "framework/linesensor/DredgeDecoders.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "foundation/FieldNumbers.h"
#include "framework/sounder/SounderDecoders.h"

namespace bvlinesensor {

namespace {

bool DredgeBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters, not a copy. DecodeDredgeMonitor depends on
// this when it works out its trace offset from the two pointers.
std::string_view DredgeTrim(std::string_view text)
{
    while (!text.empty() && DredgeBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && DredgeBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits as the framework splits at commas: a separator at the end adds an empty field only
// when it follows an empty one ("a,," has 3 fields, "a,b," has 2, "" has none).
std::vector<std::string_view> DredgeSplit(std::string_view text, char separator)
{
    // The fields are views into text, which has to outlive them.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
        // In "a,," the second comma ends the text and follows an empty field, so a third field is
        // added. The test at > 0 keeps a lone "," at one field.
        if (start == text.size() && at > 0 && fields.back().empty())
            fields.emplace_back();
    }
    return fields;
}

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// A field that is a decimal number as a whole (blanks around it allowed), finite; false for an
// empty field and for "12.5x" or "1O.5".
bool DredgeNumber(std::string_view field, double& value, bool signAllowed = true)
{
    // Read into a local first, so that value stays as it was when the field is no number.
    double v = 0.0;
    if (!ReadFieldNumber(DredgeTrim(field), v, signAllowed))
        return false;
    value = v;
    return true;
}

// A whole number in the base at the start of the field after blanks, with an optional sign.
bool DredgeInteger(std::string_view field, int base, long long& value)
{
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    // One sign only: the reader would take a second minus itself, so "--5" would read as 5 and
    // "--8000000000000000" as the one value whose negation does not fit.
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        return false;
    long long v = 0;
    // Only the start of the field has to be a number: "12abc" reads as 12 in base 10, and "1F" as
    // 31 in base 16. A number too large for long long is an error and leaves value untouched.
    const auto [end, error] = std::from_chars(field.data() + i, field.data() + field.size(), v, base);
    if (error != std::errc() || end == field.data() + i)
        return false;
    value = negative ? -v : v;
    return true;
}

Record DredgeRecord()
{
    Record r;
    r.kind = Record::Dredging;
    return r;
}

void PushIfSet(Reading& reading, const Record& r)
{
    if (r.flags != 0)
        reading.records.push_back(r);
}

} // namespace

// Gives the index in Record::channels for a flag bit. The indexes have gaps, so they cannot be
// counted from the order of the bits; anything not listed gives -1, which makes SetDredge do
// nothing.
int DredgeSlot(std::uint16_t bit)
{
    switch (bit) {
    case kDredgeV1: return 0;
    case kDredgeV2: return 1;
    case kDredgeV3: return 2;
    case kDredgeH1: return 4;
    case kDredgeH2: return 5;
    case kDredgeH3: return 6;
    case kDredgeR: return 12;
    case kDredgeP: return 13;
    case kDredgeDraft: return 14;
    case kDredgeY: return 15;
    default: return -1;
    }
}

// The bit says that the slot holds a value. Setting both here keeps a measured 0 apart from a
// value that never came.
void SetDredge(Record& record, std::uint16_t bit, double value)
{
    const int slot = DredgeSlot(bit);
    if (slot < 0)
        return;
    record.channels[slot] = value;
    record.flags = static_cast<std::uint16_t>(record.flags | bit);
}

// ---- configurable sentences ----------------------------------------------------------------

Reading DecodeDredgeSentence(std::string_view line, const DredgeFields& fields)
{
    Reading reading;
    const std::string_view header(fields.header);
    if (!header.empty() && !StartsWith(line, header)) {
        reading.trace = false;
        return reading;
    }
    std::string rest(line);
    // The header is removed wherever it stands, not just at the front: with the header "$A",
    // "$A1,$A2" becomes "1,2". The search goes on at the same position because the text behind has
    // moved up.
    if (!header.empty())
        for (std::size_t at = rest.find(header); at != std::string::npos; at = rest.find(header, at))
            rest.erase(at, header.size());
    // Settings 1 to 5 stand for comma, tab, blank, bar and semicolon; the entry at 0 only fills
    // the place, since any other setting takes the comma.
    static constexpr char kSeparators[] = {',', ',', '\t', ' ', '|', ';'};
    const char separator = fields.separator >= 1 && fields.separator <= 5 ? kSeparators[fields.separator] : ',';
    // parts points into rest, so rest must not change from here on.
    const std::vector<std::string_view> parts = DredgeSplit(DredgeTrim(rest), separator);
    Record r = DredgeRecord();
    const std::pair<long, std::uint16_t> assigned[] = {{fields.angle1, kDredgeV1}, {fields.angle2, kDredgeV2},
                                                       {fields.angle3, kDredgeV3}, {fields.pitch, kDredgeP},
                                                       {fields.roll, kDredgeR},    {fields.draft, kDredgeDraft}};
    // Field numbers count from 1 in the text without its header. With angle2 at 3, "10,20,30"
    // stores 30 under kDredgeV2. A number of 0 or less, or one past the last field, leaves just
    // that value out.
    for (const auto& [number, bit] : assigned) {
        double value = 0.0;
        if (number >= 1 && static_cast<std::size_t>(number) <= parts.size() &&
            DredgeNumber(parts[static_cast<std::size_t>(number) - 1], value))
            SetDredge(r, bit, value);
    }
    PushIfSet(reading, r);
    return reading;
}

Reading DecodeInclinometer(std::string_view line, const FieldLayout& field, long sensor)
{
    Reading reading;
    double value = 0.0;
    if (!CutField(line, field, value))
        return reading;
    Record r = DredgeRecord();
    // Any sensor number other than 2 or 3 counts as the first. A bit is set in each case, so the
    // record is added without PushIfSet.
    SetDredge(r, sensor == 2 ? kDredgeV2 : sensor == 3 ? kDredgeV3 : kDredgeV1, value);
    reading.records.push_back(r);
    return reading;
}

// ---- excavator sensor nodes ----------------------------------------------------------------

Reading DecodeExcavatorNode(std::string_view line, const ExcavatorNodes& nodes)
{
    Reading reading;
    reading.trace = false;
    line = DredgeTrim(line);
    // Cuts off whatever follows a line break inside the text; without one the position is npos and
    // the line stays whole.
    line = line.substr(0, line.find_first_of("\r\n"));
    const std::vector<std::string_view> f = DredgeSplit(line, ',');
    if (f.size() < 4 || !StartsWith(f[0], "H") || !StartsWith(f[1], "A"))
        return reading;
    long long node = 0;
    // A divisor of 0 (or none) would post infinities.
    if (!DredgeInteger(f[2], 16, node) || !(nodes.scale != 0.0) || !std::isfinite(nodes.scale))
        return reading;
    Record r = DredgeRecord();
    r.withoutLatency = true;
    // The rotary node has a single number in f[3], used in the full 32-bit range instead of the 16
    // bits of an axis: 900 with a scale of 10 gives 90 under kDredgeY.
    if (node == kRotaryNode) {
        long long raw = 0;
        // A tiny scale can take the quotient past the largest double: no value then.
        if (DredgeInteger(f[3], 10, raw) && raw >= INT32_MIN && raw <= INT32_MAX &&
            std::isfinite(static_cast<double>(raw) / nodes.scale)) {
            SetDredge(r, kDredgeY, static_cast<double>(raw) / nodes.scale);
            reading.records.push_back(r);
        }
        return reading;
    }
    // The axis values, each the low 16 bits of its number as a signed value. A report of
    // another shape gives 0 for both; a field that holds no number gives no value.
    bool hasX = true, hasY = true;
    double x = 0.0, y = 0.0;
    const auto axis = [](std::string_view field, double& value) {
        long long raw = 0;
        if (!DredgeInteger(field, 10, raw))
            return false;
        // 65526 becomes -10 as a signed 16-bit value, and a field that already says -10 gives the
        // same. With a scale of 10 both end as -1.
        value = static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(raw & 0xFFFF)));
        return true;
    };
    const char kind = f[3].empty() ? '\0' : f[3][0];
    // The field counts guard f[4] and f[5]. A report with one axis leaves the other at 0 with its
    // flag still true, so that 0 is stored as well.
    if (kind == 'D' && f.size() == 6) {
        hasX = axis(f[4], x);
        hasY = axis(f[5], y);
    } else if (kind == 'X' && f.size() == 5) {
        hasX = axis(f[4], x);
    } else if (kind == 'Y' && f.size() == 5) {
        hasY = axis(f[4], y);
    }
    x /= nodes.scale;
    y /= nodes.scale;
    hasX = hasX && std::isfinite(x);
    hasY = hasY && std::isfinite(y);
    const auto put = [&](std::uint16_t xBit, std::uint16_t yBit) {
        if (hasX)
            SetDredge(r, xBit, x);
        if (hasY)
            SetDredge(r, yBit, y);
    };
    // The first match wins, so a node number shared by boom and cabin never gets to the cabin
    // branch; its y value goes to kDredgeR here instead of kDredgeH1. A number that matches no
    // node leaves the flags at 0, and nothing is added.
    if (node == nodes.boom)
        put(kDredgeV1, nodes.boom == nodes.cabin ? kDredgeR : kDredgeH1);
    else if (node == nodes.stick)
        put(kDredgeV2, kDredgeH2);
    else if (node == nodes.bucket)
        put(kDredgeV3, kDredgeH3);
    else if (node == nodes.cabin)
        put(kDredgeR, kDredgeP);
    PushIfSet(reading, r);
    return reading;
}

// ---- fixed sentences -----------------------------------------------------------------------

Reading DecodeCableArm(std::string_view line)
{
    Reading reading;
    line = DredgeTrim(line);
    Record motion;
    motion.kind = Record::Motion;
    motion.withoutLatency = true;
    Record dredge = DredgeRecord();
    dredge.withoutLatency = true;
    double value = 0.0;
    // A field with "ERR" in it is skipped alone; the other values of the line still count.
    const auto read = [&](std::string_view field) {
        return field.find("ERR") == std::string_view::npos && DredgeNumber(field, value);
    };
    if (StartsWith(line, "$RAW,")) {
        const std::vector<std::string_view> f = DredgeSplit(line, ',');
        // The split drops a single comma at the end, so a line broken off there is one field
        // short. An empty last field appears only after another empty one and is refused too.
        if (f.size() != 9 || f[8].empty())
            return reading;
        // Roll comes before pitch here, the reverse of DecodeBallastro. In a motion record, 4
        // marks roll and 2 marks pitch.
        if (read(f[1])) {
            motion.roll = value;
            motion.flags |= 4;
        }
        if (read(f[2])) {
            motion.pitch = value;
            motion.flags |= 2;
        }
        if (read(f[3]))
            SetDredge(dredge, kDredgeV1, value);
    } else if (StartsWith(line, "$RAW2,")) {
        const std::vector<std::string_view> f = DredgeSplit(line, ',');
        if (f.size() != 5 || f[4].empty())
            return reading;
        if (read(f[1]))
            SetDredge(dredge, kDredgeV2, value);
        if (read(f[2]))
            SetDredge(dredge, kDredgeV3, value);
    }
    // A "$RAW" line can give two records, motion first. "$RAW2" fills only dredge, so motion still
    // has no flags and is left out.
    PushIfSet(reading, motion);
    PushIfSet(reading, dredge);
    return reading;
}

Reading DecodeGradeControl(std::string_view line)
{
    Reading reading;
    reading.trace = false;
    line = DredgeTrim(line);
    const std::vector<std::string_view> f = DredgeSplit(line, ',');
    double value = 0.0;
    if (StartsWith(line, "$PTNL,PJK,")) {
        // 13 fields make sure that the places up to f[11] used below exist.
        if (!SentenceChecksumValid(line) || f.size() < 13)
            return reading;
        Record position;
        position.kind = Record::Position;
        position.withoutLatency = true;
        // "$PTNL,PJK,time,date,northing,N,easting,E,quality,satellites,dop,EHT<height>,M*cs". All
        // three coordinates or none: a position with a missing coordinate is no position; nor is
        // one whose fix quality does not read or says there is no fix (0). The height field
        // carries its "EHT" before the number (one without it is read as well).
        double northing = 0.0, easting = 0.0, height = 0.0;
        long quality = 0;
        std::string_view heightField = DredgeTrim(f[11]);
        if (StartsWith(heightField, "EHT"))
            heightField.remove_prefix(3);
        if (ReadFieldInteger(DredgeTrim(f[8]), quality, false) && quality > 0 && DredgeNumber(f[4], northing) &&
            DredgeNumber(f[6], easting) && DredgeNumber(heightField, height)) {
            position.northing = northing;
            position.easting = easting;
            position.height = height;
            position.flags = 6;
            reading.records.push_back(position);
        }
        return reading;
    }
    Record r = DredgeRecord();
    r.withoutLatency = true;
    // A "$GPHDT" line that fails its checks ends in this branch and is not tried as an angle
    // sentence.
    if (StartsWith(line, "$GPHDT,")) {
        // A true heading: no sign, at most a full turn.
        if (SentenceChecksumValid(line) && f.size() >= 3 && DredgeNumber(f[1], value, false) && value <= 360.0)
            SetDredge(r, kDredgeY, value);
    } else if (f.size() >= 10 && !StartsWith(line, "$G")) {
        // The angle sentence. Other sentences of the same receiver ($GPGGA, $GNRMC, ...) are
        // not angles.
        const std::pair<std::size_t, std::uint16_t> places[] = {
            {3, kDredgeP}, {4, kDredgeR}, {5, kDredgeV1}, {7, kDredgeV2}, {8, kDredgeV3}};
        // Ten fields were asked for above, so the highest place, 8, exists. Each angle counts
        // alone: one that does not read leaves the others in the record.
        for (const auto& [fieldAt, bit] : places)
            if (DredgeNumber(f[fieldAt], value))
                SetDredge(r, bit, value);
    }
    PushIfSet(reading, r);
    return reading;
}

Reading DecodeBallastro(std::string_view line)
{
    Reading reading;
    line = DredgeTrim(line);
    if (!StartsWith(line, "#Ba,"))
        return reading;
    const std::vector<std::string_view> f = DredgeSplit(line, ',');
    if (f.size() < 13 || f[12].empty())
        return reading;
    // The mark is compared as it stands, without trimming, so "T " does not count as valid.
    const auto valid = [&](std::size_t index) { return f[index] == "T" || f[index] == "t"; };
    Record motion;
    motion.kind = Record::Motion;
    motion.withoutLatency = true;
    Record dredge = DredgeRecord();
    dredge.withoutLatency = true;
    double value = 0.0;
    // A value is followed by its mark: "1.5,T" is used and "1.5,F" is not. The pairs read are 1
    // and 2, 3 and 4, 5 and 6, 9 and 10, 11 and 12, which is why 13 fields are needed.
    if (valid(2) && DredgeNumber(f[1], value)) {
        motion.pitch = value;
        motion.flags |= 2;
    }
    if (valid(4) && DredgeNumber(f[3], value)) {
        motion.roll = value;
        motion.flags |= 4;
    }
    const std::pair<std::size_t, std::uint16_t> places[] = {{5, kDredgeV1}, {9, kDredgeV2}, {11, kDredgeV3}};
    for (const auto& [fieldAt, bit] : places)
        if (valid(fieldAt + 1) && DredgeNumber(f[fieldAt], value))
            SetDredge(dredge, bit, value);
    PushIfSet(reading, motion);
    PushIfSet(reading, dredge);
    return reading;
}

Reading DecodeDredgeMonitor(std::string_view line)
{
    Reading reading;
    const std::string_view trimmed = DredgeTrim(line);
    // The checksum covers the line from its very first character.
    bool valid = trimmed.size() >= 6;
    // The checksum is optional: without a '*' at the third place from the end, six characters are
    // enough. With one, "AAB*42" is valid, since A xor A cancels out and B is 0x42.
    if (valid && trimmed[trimmed.size() - 3] == '*') {
        long long sum = 0;
        // DredgeInteger accepts a sign, which a checksum does not have, so a leading one is
        // refused here.
        valid = DredgeInteger(trimmed.substr(trimmed.size() - 2), 16, sum) && trimmed[trimmed.size() - 2] != '+' &&
                trimmed[trimmed.size() - 2] != '-';
        unsigned x = 0;
        // Stops just before the '*'. The 3 is added to i rather than taken from the unsigned size.
        for (std::size_t i = 0; i + 3 < trimmed.size(); ++i)
            x ^= static_cast<unsigned char>(trimmed[i]);
        valid = valid && static_cast<long long>(x) == sum;
    }
    if (!valid) {
        reading.trace = false;
        return reading;
    }
    // trimmed lies inside line, so the pointer difference is the number of blanks cut off in
    // front.
    reading.traceBegin = static_cast<std::size_t>(trimmed.data() - line.data());
    reading.traceLength = trimmed.size();
    // The value is what stands between the keyword and the checksum (checked above).
    const bool summed = trimmed[trimmed.size() - 3] == '*';
    std::string text(summed ? trimmed.substr(0, trimmed.size() - 3) : trimmed);
    const auto removeAll = [&text](std::string_view what) {
        bool removed = false;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
            text.erase(at, what.size());
            removed = true;
        }
        return removed;
    };
    const std::pair<std::string_view, std::uint16_t> keywords[] = {
        {"PITCHV", kDredgeP}, {"ROLLV", kDredgeR}, {"PITCHL", kDredgeV1}, {"DRAFT", kDredgeDraft}};
    // text carries over from one keyword to the next, and the first keyword found takes all commas
    // with it, so a line gives at most one record. "PITCHV,1.5" leaves "1.5". "PITCHV,1.5,ROLLV,2"
    // leaves "1.5ROLLV2", which is no number, and ROLLV then finds no comma to remove. The keyword
    // has to be tested first, or a missing one would use up the commas.
    for (const auto& [keyword, bit] : keywords) {
        if (!removeAll(keyword) || !removeAll(","))
            continue;
        double value = 0.0;
        if (DredgeNumber(text, value)) {
            Record r = DredgeRecord();
            SetDredge(r, bit, value);
            reading.records.push_back(r);
        }
    }
    return reading;
}

} // namespace bvlinesensor
