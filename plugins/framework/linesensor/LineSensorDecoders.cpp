/*
 * Turns one received text line into a Reading: which part of the line to trace, and the records
 * whose values could be read. Each decoder checks the shape of its format first, then reads
 * numbers and sets a validity bit for what it found, so a malformed line usually ends as a Reading
 * with a trace and no records. The field-defined decoders go through CutField, the comma-separated
 * ones through SplitCommas, and both total-station formats end in AppendFix. DecodeTracker alone
 * carries values from line to line, in a state object the caller must keep and pass in again.
 */
#include "framework/linesensor/LineSensorDecoders.h"

#include <cmath>

#include "acquisition/NmeaFields.h"
#include "framework/sounder/SounderDecoders.h"

namespace bvlinesensor {

namespace {

bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns a view into the same characters, not a copy; DecodeTss1 relies on this to work out where
// the trimmed text starts in the line.
std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

// Keeps empty fields so that field numbers stay fixed: "a,,b" gives three fields, and an empty
// text gives one empty field. The views point into the text, which must outlive them.
std::vector<std::string_view> SplitCommas(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

bool Number(std::string_view text, double& value)
{
    return bvsounder::LeadingNumber(text, value);
}

// A whole number at the start of text after blanks: an optional sign and at least one digit.
bool LeadingInteger(std::string_view text, long& value)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t first = i;
    long number = 0;
    // Stops after nine digits, so the number fits a 32-bit long; further digits are ignored.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - first < 9)
        number = number * 10 + (text[i++] - '0');
    if (i == first)
        return false;
    // The value is written only on success, so a failed read leaves the caller's variable as it
    // was.
    value = negative ? -number : number;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

Record MakeRecord(Record::Kind kind, std::uint16_t flags)
{
    Record r;
    r.kind = kind;
    r.flags = flags;
    return r;
}

// Wraps a single value for the tide and sound velocity decoders. Without a finite value the
// Reading holds no record but keeps its default trace of the whole line.
Reading OneValue(Record::Kind kind, bool found, double value)
{
    Reading reading;
    if (found && std::isfinite(value)) {
        Record r = MakeRecord(kind, 0);
        r.value = value;
        reading.records.push_back(r);
    }
    return reading;
}

} // namespace

// ---- field definitions ---------------------------------------------------------------------

bool CutField(std::string_view line, const FieldLayout& field, double& value)
{
    if (field.length <= 0 || field.offset < 0)
        return false;
    if (!field.header.empty() && line.substr(0, field.header.size()) != field.header)
        return false;
    const auto offset = static_cast<unsigned long>(field.offset);
    const auto length = static_cast<unsigned long>(field.length);
    // Compares by subtraction after checking the offset, so a huge offset plus length cannot wrap
    // around. Offset 10 and length 5 need a line of at least 15 characters.
    if (offset > line.size() || line.size() - offset < length)
        return false;
    double number = 0.0;
    if (!Number(line.substr(offset, length), number))
        return false;
    // The scale can push a valid number out of range, hence the finite check on the product.
    // Callers must go by the result and not by value, which is already written at this point.
    value = number * field.scale;
    return std::isfinite(value);
}

// The three fields are independent: one that cannot be cut drops only its own record. Pitch and
// roll go out as two motion records, each flagged for the one value it holds.
Reading DecodeMotionFields(std::string_view line, const FieldLayout& yaw, const FieldLayout& pitch, const FieldLayout& roll)
{
    Reading reading;
    double value = 0.0;
    if (CutField(line, yaw, value)) {
        Record r = MakeRecord(Record::Heading, 0x2);
        r.magneticHeading = value;
        reading.records.push_back(r);
    }
    if (CutField(line, pitch, value)) {
        Record r = MakeRecord(Record::Motion, 0x2);
        r.pitch = value;
        reading.records.push_back(r);
    }
    if (CutField(line, roll, value)) {
        Record r = MakeRecord(Record::Motion, 0x4);
        r.roll = value;
        reading.records.push_back(r);
    }
    return reading;
}

Reading DecodeVelocityField(std::string_view line, const FieldLayout& field)
{
    double value = 0.0;
    const bool found = CutField(line, field, value);
    return OneValue(Record::Sound, found, value);
}

Reading DecodeTideField(std::string_view line, const FieldLayout& field)
{
    double value = 0.0;
    const bool found = CutField(line, field, value);
    return OneValue(Record::Tide, found, value);
}

// ---- XDR transducer sentences --------------------------------------------------------------

bool SentenceChecksumValid(std::string_view sentence)
{
    // The minimum length also guards the callers, which index the third character from the end
    // without a check of their own.
    if (sentence.size() < 6)
        return false;
    // A checksum is recognised only when '*' stands exactly third from the end, so trailing blanks
    // after "*hh" make the sentence count as one without a checksum.
    if (sentence[sentence.size() - 3] != '*')
        return true;
    const int high = HexDigit(sentence[sentence.size() - 2]);
    const int low = HexDigit(sentence[sentence.size() - 1]);
    if (high < 0 || low < 0)
        return false;
    // XOR of the characters between the leading '$' and the '*', both left out. The two hex digits
    // are joined as high * 16 + low: "4A" is 4 * 16 + 10 = 74.
    unsigned sum = 0;
    for (std::size_t i = 1; i + 3 < sentence.size(); ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    return sum == static_cast<unsigned>(high * 16 + low);
}

Reading DecodeTransducerValues(std::string_view line, const TransducerNames& names)
{
    Reading reading;
    const std::size_t dollar = line.find('$');
    if (dollar == std::string_view::npos) {
        reading.trace = false;
        return reading;
    }
    std::string_view sentence = line.substr(dollar);
    if (!SentenceChecksumValid(sentence)) {
        reading.trace = false;
        return reading;
    }
    // The trace range is fixed before the checksum is cut off, so the trace shows the sentence
    // complete from its '$'. A valid sentence of another type is traced too, without records.
    reading.traceBegin = dollar;
    reading.traceLength = sentence.size();
    if (sentence[sentence.size() - 3] == '*')
        sentence.remove_suffix(3);   // the checksum is no part of the last name

    const std::vector<std::string_view> fields = SplitCommas(sentence);
    if (fields.size() < 5 || fields[0].find("XDR") == std::string_view::npos)
        return reading;

    Record motion = MakeRecord(Record::Motion, 0);
    Record depth = MakeRecord(Record::Depth, 0);
    // Lives outside the loop because the unit carries over. A "D" group with another unit code
    // leaves the factor unchanged.
    double factor = 1.0;
    // Field 0 is the sentence name and each group takes four fields, so 9 fields give (9 - 1) / 4
    // = 2 groups. The division drops an incomplete group at the end.
    const std::size_t groups = (fields.size() - 1) / 4;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::string_view type = fields[1 + 4 * g];
        const std::string_view measurement = fields[2 + 4 * g];
        const std::string_view units = fields[3 + 4 * g];
        const std::string_view name = fields[4 + 4 * g];
        // The unit is taken before the measurement is checked, so a depth group with an unreadable
        // number still sets the factor for the groups after it.
        if (type == "D") {
            if (units == "f")
                factor = kFootMetres;
            else if (units == "F")
                factor = kFathomMetres;
            else if (units == "M")
                factor = 1.0;
        }
        // A measurement is read whole, as every NMEA reader reads a field: one that does not read
        // ("1.5x", "12.5 m") is left out, the sentence's other measurements kept.
        double value = 0.0;
        if (name.empty() || !nmeafield::WholeNumber(std::string(measurement), value))
            continue;
        // The names are tested one by one without else, so a name configured for two values fills
        // both. If a name occurs twice in the sentence, the last readable group wins. With unit
        // "f", a measurement of 10 is stored as 3.048.
        if (name == names.depthHi) {
            depth.depthHi = value * factor;
            depth.flags |= 0x2;
        }
        if (name == names.depthLo) {
            depth.depthLo = value * factor;
            depth.flags |= 0x1;
        }
        if (name == names.pitch) {
            motion.pitch = value;
            motion.flags |= 0x2;
        }
        if (name == names.roll) {
            motion.roll = value;
            motion.flags |= 0x4;
        }
    }
    if (motion.flags != 0)
        reading.records.push_back(motion);
    if (depth.flags != 0)
        reading.records.push_back(depth);
    return reading;
}

// ---- total stations ------------------------------------------------------------------------

void AppendFix(Reading& reading, double northing, double easting, double height, int fixQuality)
{
    // The three records go out in a fixed order: position, DOP, status. No value is checked here;
    // callers pass numbers they have already read.
    Record position = MakeRecord(Record::Position, 0x6);
    position.northing = northing;
    position.easting = easting;
    position.height = height;
    reading.records.push_back(position);
    reading.records.push_back(MakeRecord(Record::Dop, 0x7));
    Record gps = MakeRecord(Record::Gps, 0xF);
    gps.fixQuality = fixQuality;
    reading.records.push_back(gps);
}

Reading DecodeTotalStation(std::string_view line, long protocol, int fixQuality)
{
    Reading reading;
    double n = 0.0, e = 0.0, h = 0.0;
    if (protocol == 1) {
        // Position 3 fits a '$' and a two-letter talker before "GGA", as in "$GPGGA". Other lines
        // are still traced but give no fix.
        if (line.find("GGA") != 3)
            return reading;
        // A sentence that does not sum to its checksum is damaged, as for every NMEA reader.
        if (!SentenceChecksumValid(line)) {
            reading.trace = false;
            return reading;
        }
        if (line.size() >= 3 && line[line.size() - 3] == '*')
            line.remove_suffix(3);   // the checksum is no part of the last field
        const std::vector<std::string_view> fields = SplitCommas(line);
        if (fields.size() < 10)
            return reading;
        // A GGA's fields are read the one NMEA way: whole, or no fix.
        const auto whole = [](std::string_view field, double& value) {
            return nmeafield::WholeNumber(std::string(field), value);
        };
        // All three values are required, since a position record here is flagged as complete; one
        // bad field drops the whole fix.
        if (!whole(fields[2], n) || !whole(fields[4], e) || !whole(fields[9], h))
            return reading;
        // The unit field is optional: a sentence that ends at the height is taken as metres. With
        // "F", 100 becomes 30.48.
        if (fields.size() > 10 && (fields[10] == "F" || fields[10] == "f"))
            h *= kFootMetres;
    } else if (protocol == 0) {
        const std::vector<std::string_view> fields = SplitCommas(line);
        if (fields.size() < 5)
            return reading;
        if (!Number(fields[2], n) || !Number(fields[3], e) || !Number(fields[4], h))
            return reading;
    } else {
        return reading;
    }
    AppendFix(reading, n, e, h, fixQuality);
    return reading;
}

// Collects a fix over several lines. Each label overwrites its own slot, in whatever order the
// lines arrive, and a value that cannot be read leaves the slot as it was.
Reading DecodeTracker(std::string_view line, TrackerState& state, int fixQuality)
{
    Reading reading;
    double* target = nullptr;
    if (line.substr(0, 3) == "37=")
        target = &state.northing;
    else if (line.substr(0, 3) == "38=")
        target = &state.easting;
    else if (line.substr(0, 3) == "39=")
        target = &state.height;
    if (target) {
        std::string_view text = line.substr(3);
        // Without a ';' find gives npos and the text runs to the end of the line.
        text = TrimView(text.substr(0, text.find(';')));
        double value = 0.0;
        if (Number(text, value))
            *target = value;
    }
    // Zero doubles as "not received yet", so a coordinate of exactly 0 does not complete a fix.
    if (state.northing != 0.0 && state.easting != 0.0 && state.height != 0.0) {
        AppendFix(reading, state.northing, state.easting, state.height, fixQuality);
        // Clearing the state makes the next fix wait for three new values instead of mixing in old
        // ones.
        state = TrackerState();
    }
    return reading;
}

// ---- tide gauges and sound velocity probes -------------------------------------------------

Reading DecodeTideTelemetry(std::string_view line, unsigned long channelMask)
{
    const std::string_view text = TrimView(line);
    if (text.empty() || text[0] < 'A' || text[0] > 'J')
        return Reading();
    // The letter gives the bit number: 'C' is bit 2, so it passes only when the mask contains 4.
    if ((channelMask & (1ul << (text[0] - 'A'))) == 0)
        return Reading();
    double level = 0.0;
    // Characters 1 to 6 after the letter; a shorter text just yields fewer characters, and a
    // letter alone gives no record.
    const bool found = Number(text.substr(1, 6), level);
    Reading reading = OneValue(Record::Tide, found, level);
    for (Record& r : reading.records)
        r.withoutLatency = true;
    return reading;
}

Reading DecodeOhmexTide(std::string_view line)
{
    std::string_view rest = line;
    double value = 0.0;
    // Each pass overwrites value, so after three passes it holds the third number. If any of the
    // three is missing, no record is made.
    for (int i = 0; i < 3; ++i) {
        std::size_t used = 0;
        if (!bvsounder::LeadingNumber(TrimView(rest), value, &used))
            return Reading();
        // used counts from the start of the trimmed view, so the cut must be made on that view and
        // not on the untrimmed rest.
        const std::string_view trimmed = TrimView(rest);
        rest = trimmed.substr(used);
    }
    return OneValue(Record::Tide, true, value);
}

Reading DecodeSvProfiler(std::string_view line)
{
    double value = 0.0;
    const bool found = Number(TrimView(line), value);
    return OneValue(Record::Sound, found, value);
}

// ---- motion strings ------------------------------------------------------------------------

Reading DecodeSbgMotion(std::string_view line)
{
    Reading reading;
    if (line.size() < 30 || line.substr(0, 10) != "$SbgMotion")
        return reading;
    const std::vector<std::string_view> fields = SplitCommas(line);
    if (fields.size() < 6)
        return reading;
    Record motion = MakeRecord(Record::Motion, 0);
    // Fields 2 and 3 are read independently. A value that fails is put back to 0 with its bit left
    // clear, and one readable angle is enough for a record.
    if (Number(fields[2], motion.roll))
        motion.flags |= 0x4;
    else
        motion.roll = 0.0;
    if (Number(fields[3], motion.pitch))
        motion.flags |= 0x2;
    else
        motion.pitch = 0.0;
    if (motion.flags != 0)
        reading.records.push_back(motion);
    return reading;
}

Reading DecodeTss1(std::string_view line)
{
    Reading reading;
    const std::string_view text = TrimView(line);
    // Both views share the same characters, so the pointer difference is the number of blanks
    // trimmed in front: two leading spaces give a begin of 2.
    reading.traceBegin = static_cast<std::size_t>(text.data() - line.data());
    reading.traceLength = text.size();
    reading.trace = !text.empty();
    // At least 25 characters are needed because the last column, pitch, covers positions 20 to 24.
    if (text.size() <= 24 || text[0] != ':')
        return reading;
    long heave = 0, roll = 0, pitch = 0;
    // The columns are heave 8 to 12, roll 14 to 18 and pitch 20 to 24, counted from the ':'. All
    // three must hold an integer, as the record is flagged with all of them valid.
    if (!LeadingInteger(text.substr(8, 5), heave) || !LeadingInteger(text.substr(14, 5), roll) ||
        !LeadingInteger(text.substr(20, 5), pitch))
        return reading;
    Record motion = MakeRecord(Record::Motion, 0x7);
    // Dividing by 100.0 keeps the decimals: a heave of "-0123" becomes -1.23.
    motion.heave = heave / 100.0;
    motion.roll = roll / 100.0;
    motion.pitch = pitch / 100.0;
    reading.records.push_back(motion);
    return reading;
}

} // namespace bvlinesensor
