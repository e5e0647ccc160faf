/*
 * Turns what the sounder sends into Output records (raw lines, depths, motion, NMEA sentences,
 * echo blocks, log texts) appended to the caller's vector. Line sends a text line to a chain of
 * handlers chosen by protocol; a handler that returns false leaves the line to the next. Echogram
 * header lines set the values of a block, sample lines fill m_samples, and EndBlock joins both
 * into an echo block and a depth. Bytes takes binary data through marker, header and body and
 * hands a full body to DecodeFrame. On the text side currentFrequency carries the channel from a
 * frequency line to the depths and blocks after it.
 */
#include "Korvosound/protocol/KorvosoundStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <limits>

#include "acquisition/NmeaFields.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "framework/sounder/EchoBlock.h"

namespace bvkorvo {

namespace {

// The search compares eight bytes, the text without its closing NUL.
constexpr char kMarker[] = "KORVOSOU";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Compares the kind behind the first three characters, which are not looked at: "$GPGGA" and
// "$GNGGA" both match "GGA". A line too short for the kind is no match.
bool KindAt3(std::string_view line, std::string_view kind)
{
    return line.size() >= 3 + kind.size() && line.compare(3, kind.size(), kind) == 0;
}

// The text as a C string (device lines hold no NUL of their own that matters).
std::string CString(std::string_view text)
{
    std::string s(text);
    // Cuts at the first NUL; without one, find gives end() and nothing is erased.
    s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
    return s;
}

// Text of a line as a message quotes it (short, printable: a line may hold anything); a whole
// line as long as the longest sentence.
std::string Quoted(std::string_view text, qsizetype most = kTextSampleMost)
{
    return TextSample(text, most).toStdString();
}

// The value of an echogram header line: "#Keyword value", the unit written after the value
// ("12.5 m", "12.5m") or after the keyword ("#Altitude,m 12.5", as "#Tx_Frequency,Hz" is sent),
// or not at all. The value is a number as a whole, without a sign; a unit other than the one
// the header is given in (feet where metres are sent) is no value of this header. Empty when the
// line holds its value, else the reason it does not.
std::string HeaderValue(std::string_view line, std::string_view keyword, std::string_view unit, bool whole,
                        double& value)
{
    // The caller has checked that the line starts with the keyword; substr would throw on a line
    // shorter than it.
    std::string_view rest = line.substr(keyword.size());
    bool unitGiven = false;
    if (!rest.empty() && rest.front() == ',') {
        const std::size_t blank = rest.find_first_of(" \t");
        // The rest still begins with the comma, so the unit's length is blank - 1: in ",m 12.5"
        // the blank is at 2 and the unit is the one character "m".
        const std::string_view given = rest.substr(1, blank == std::string_view::npos ? rest.npos : blank - 1);
        if (unit.empty() || given != unit)
            return "its unit \"" + Quoted(given) + "\" is not the header's";
        unitGiven = true;
        rest.remove_prefix(1 + given.size());
    } else if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
        return "it is no header of this kind";
    }
    rest = TrimBlanks(rest);
    const std::size_t blank = rest.find_first_of(" \t");
    std::string_view number = rest.substr(0, blank);
    std::string_view after = blank == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(blank));
    // Splits a unit written right behind the number: "12.5m" becomes "12.5" and "m". The number
    // must be longer than the unit, so a lone "m" is not cut down to an empty number.
    if (after.empty() && !unitGiven && !unit.empty() && number.size() > unit.size() &&
        number.substr(number.size() - unit.size()) == unit) {
        after = unit;
        number.remove_suffix(unit.size());
    }
    // The unit may stand in one place: once it followed the keyword, any text after the value is
    // refused, even the same unit again.
    if (!after.empty() && (unitGiven || after != unit))
        return "\"" + Quoted(after) + "\" after the value is not its unit";
    double v = 0.0;
    if (whole) {
        long n = 0;
        // The upper bound lets the sample count be cast to 16 bits by EchogramLine without loss.
        if (!ReadFieldInteger(number, n, false) || n > 65535)
            return "\"" + Quoted(number) + "\" is no whole number of 0 to 65535";
        v = static_cast<double>(n);
    } else if (!ReadFieldNumber(number, v, false)) {
        return "\"" + Quoted(number) + "\" is no number without a sign";
    }
    // Written on success alone, so a refused header leaves the caller's variable as it was.
    value = v;
    return {};
}

// A field that is a number as a whole; NaN (no value) for an empty field and one that is not.
double FieldNumber(const std::string& field)
{
    double value = 0.0;
    return ReadFieldNumber(field, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

// Empty fields between commas are kept, so positions hold, but a comma at the very end adds no
// field: "a,,b," gives "a", "" and "b". The handlers that check the number of fields depend on
// this count.
std::vector<std::string> SplitAtCommas(std::string_view line)
{
    std::vector<std::string> fields;
    if (line.empty())
        return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            if (start < line.size())
                fields.emplace_back(line.substr(start));
            break;
        }
        fields.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return fields;
}

// Converts a measured double to an unsigned 32-bit integer the way a header field takes it:
// truncated, and held within the field.
std::uint32_t ToU32(double value)
{
    // Written as a negated comparison so that NaN ends here too, with zero and negative values.
    // Casting NaN or a value outside the range to an integer is undefined in C++.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// Puts the value together byte by byte, lowest first, so neither the host's byte order nor the
// alignment of p matters: 10 27 00 00 (hex) gives 10000. The caller makes sure that four bytes are
// there.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Copies the bit pattern instead of converting the number. The result can be NaN or infinite,
// which the users of a measured value have to check.
float ReadF32(const std::uint8_t* p)
{
    const std::uint32_t bits = ReadU32(p);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

Output LogOutput(int level, std::string text)
{
    Output o;
    o.kind = Output::Log;
    o.level = level;
    o.text = std::move(text);
    return o;
}

Output RawOutput(std::string_view line, bool stampNow = false)
{
    Output o;
    o.kind = Output::RawLine;
    o.text = std::string(line);
    o.stampNow = stampNow;
    return o;
}

// Whether a sentence ending in "*hh" sums to its checksum (one without passes), as every NMEA
// reader holds: a damaged depth, attitude or position sentence is read by none of them.
bool SentenceChecksumPasses(std::string_view line)
{
    const std::size_t n = line.size();
    // A checksum is looked for in the last three characters and nowhere else, so the line must
    // come without its terminator or trailing blanks; otherwise it counts as a sentence without
    // one.
    if (n < 3 || line[n - 3] != '*')
        return true;
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const int high = hex(line[n - 2]), low = hex(line[n - 1]);
    if (high < 0 || low < 0)
        return false;
    // XOR of the characters between the first one and the '*', both left out: for "$A*41" only 'A'
    // is summed, which is hex 41, and the sentence passes.
    unsigned sum = 0;
    for (std::size_t i = 1; i < n - 3; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    return sum == static_cast<unsigned>(high * 16 + low);
}

constexpr int kLevelWarning = 2;
constexpr int kLevelRaw = 64;

} // namespace

// Reads the number at the start of the text and ignores what follows, so "12.5 m" gives 12.5;
// FieldNumber, in contrast, wants the whole field to be a number. On failure value is left alone.
bool ReadLeadingDecimal(std::string_view text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // from_chars takes a minus only; a plus is a sign as well.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    // Once the plus is taken off, from_chars would accept a minus behind it; this refuses "+-5".
    if (text.empty() || (plus && text.front() == '-'))
        return false;
    double v = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // A number too large for a double comes back as an error, while "inf" and "nan" parse without
    // one and need the second test.
    if (result.ec != std::errc() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Expands an 8-bit code to 0..4095, with steps that double every 32 codes from 64 on. Code 100 has
// k = 100 / 32 - 1 = 2 and gives 4 * (100 - 64) + 3 = 147; code 255 has k = 6 and gives 64 * 63 +
// 63 = 4095.
std::uint16_t ExpandCompanded(std::uint8_t code)
{
    const unsigned c = code;
    // Codes below 64 stand for themselves. They need a case of their own because c / 32 - 1 would
    // wrap around for codes below 32.
    const unsigned k = c < 64 ? 0u : c / 32 - 1;
    return static_cast<std::uint16_t>((1u << k) * (c - 32 * k) + (1u << k) - 1);
}

CKorvosoundStream::CKorvosoundStream()
{
    // Bytes appends one byte at a time and refuses longer bodies, so the buffer does not grow
    // again; clear() keeps its capacity.
    m_body.reserve(kMaxFrameBody);
}

void CKorvosoundStream::Purge()
{
    // A block cut by a purge can never complete: its remaining lines are gone.
    m_inBlock = false;
    // The header values of the cut block stay as they are; the next "#Altitude" line sets the
    // sample count back to 0.
    ResetFrame();
}

// Goes back to the marker search with an empty window, so a match takes eight new bytes.
// m_frameStart and m_bodyLength need no reset: they are set again before they are next used.
void CKorvosoundStream::ResetFrame()
{
    m_frameState = 0;
    m_windowFill = 0;
    m_headerFill = 0;
    m_body.clear();
}

// ---------------------------------------------------------------------------------------------
// Text lines

void CKorvosoundStream::Line(std::string_view line, std::vector<Output>& out)
{
    // The handlers below call line.front(), which an empty line does not have.
    if (line.empty())
        return;
    // A sentence (a line in the form of one) that does not sum to its checksum is damaged:
    // nothing of it is read, and it is told and counted as every NMEA reader tells it.
    if (line.front() == '$' && nmeafield::IsSentence(line) && !SentenceChecksumPasses(line)) {
        ++m_refusedSentences;
        out.push_back(LogOutput(kLevelWarning, "NMEA sentence refused (its checksum does not match; " +
                                                   std::to_string(m_refusedSentences) +
                                                   " so far): " + Quoted(line, nmeafield::kSentenceMost)));
        return;
    }
    // The 400 series has protocol numbers of its own, so it must be dealt with before the switch
    // below, where the same numbers may mean something else.
    if (settings.series400) {
        switch (settings.protocol) {
        case 1: {
            double value = 0.0;
            if (ReadLeadingDecimal(line, value))
                PostDepth(value, out);
            return;
        }
        case 3:
            // The handlers test for different sentence kinds. One that knows the kind but finds no
            // usable value has put out the raw line and returns false; the others then do not
            // match, so the raw line is not repeated.
            if (!HandleDepthSentence(line, out) && !HandleMotionSentence(line, out))
                HandleNmeaSentence(line, out);
            return;
        case 2:
        case 4:
        case 5:
        case 6:
            AsciiLine(line, out);
            return;
        default:
            return;
        }
    }
    switch (settings.protocol) {
    case kEu400Ascii:
    case kD24Ascii10:
    case kD24Ascii12:
        AsciiLine(line, out);
        break;
    case kEu400Altimeter:
    case kD24Altimeter:
        AltimeterLine(line, out);
        break;
    case kEu400Nmea:
    case kD24Nmea:
        NmeaLine(line, out);
        break;
    default:
        break;
    }
}

void CKorvosoundStream::AltimeterLine(std::string_view line, std::vector<Output>& out)
{
    // In dual operation this line decides the channel of the depths that follow, as PostDepth
    // files them by currentFrequency.
    if (HandleFrequencyLine(line, out))
        return;
    // A line that holds no number is no depth (it is not a depth of 0 m).
    double value = 0.0;
    if (ReadLeadingDecimal(line, value))
        PostDepth(value, out);
}

void CKorvosoundStream::NmeaLine(std::string_view line, std::vector<Output>& out)
{
    if (HandleFrequencyLine(line, out) || HandleDepthSentence(line, out) || HandleMotionSentence(line, out))
        return;
    HandleNmeaSentence(line, out);
}

// Sentences can come between the lines of an echogram, so they are picked out first. Of the rest,
// a line starting with '#' is a header and any other is taken as a sample, which SampleLine drops
// outside a block.
void CKorvosoundStream::AsciiLine(std::string_view line, std::vector<Output>& out)
{
    if (HandleNmeaSentence(line, out) || HandleDepthSentence(line, out) || HandleMotionSentence(line, out))
        return;
    if (!settings.series400 && HandleFrequencyLine(line, out))
        return;
    if (line.front() == '#') {
        EchogramLine(line, out);
        return;
    }
    SampleLine(line);
}

void CKorvosoundStream::SampleLine(std::string_view line)
{
    // The second test keeps m_received within m_samples however many lines a block brings.
    if (!m_inBlock || m_received >= kSampleBuffer)
        return;
    const std::string s = CString(line);
    const unsigned long value = std::strtoul(s.c_str(), nullptr, 10);
    // Brings both sample widths to nearly the full 16-bit scale: 4095 * 16 = 65520 for 12 bits and
    // 1023 * 64 = 65472 for 10 bits.
    const unsigned factor = (!settings.series400 && settings.protocol == kD24Ascii12) ? 16u : 64u;
    m_samples[m_received++] = static_cast<std::uint16_t>((value & 0xFFFFu) * factor);
}

bool CKorvosoundStream::HandleFrequencyLine(std::string_view line, std::vector<Output>& out)
{
    if (!StartsWith(line, "#F"))
        return false;
    // The raw line goes out before the value is checked, so a refused frequency line can still be
    // seen there.
    out.push_back(RawOutput(line));
    // "#F <hertz>": the whole rest is the frequency.
    long value = 0;
    // Accepts 30000 to 1000000, both included. A line that fails leaves currentFrequency as it
    // was, so later depths stay with the former channel.
    if (!ReadFieldInteger(TrimBlanks(line.substr(2)), value, false) || value < 30000 || value > 1000000)
        return false;
    currentFrequency = static_cast<std::uint32_t>(value);
    return true;
}

bool CKorvosoundStream::HandleMotionSentence(std::string_view line, std::vector<Output>& out)
{
    if (!KindAt3(line, "XDR") || !SentenceChecksumPasses(line))
        return false;
    out.push_back(RawOutput(line));
    const std::vector<std::string> fields = SplitAtCommas(line);
    if (fields.size() <= 4)
        return false;
    Output motion;
    motion.kind = Output::Motion;
    // After the sentence name come groups of four fields: type, value, unit, name. With two groups
    // there are 9 fields, (9 - 1) / 4 = 2, the values are fields 2 and 6 and the names fields 4
    // and 8. An incomplete last group is left out by the division.
    const std::size_t groups = (fields.size() - 1) / 4;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::string& value = fields[1 + 4 * g + 1];
        const std::string& name = fields[1 + 4 * g + 3];
        // An empty or unreadable value skips its own group; the other angle can still be reported.
        if (!std::isfinite(FieldNumber(value)))
            continue;
        // Searches within the name instead of comparing it, because the last field still carries
        // the checksum, as in "ROLL*5A". If a name comes twice, the later value stays.
        if (name.find("PTCH") != std::string::npos) {
            motion.pitch = FieldNumber(value);
            motion.flags |= 0x2;
        } else if (name.find("ROLL") != std::string::npos) {
            motion.roll = FieldNumber(value);
            motion.flags |= 0x4;
        }
    }
    // Without a readable angle no motion is reported, and the flags tell the receiver which of the
    // two angles holds a value.
    if (motion.flags == 0)
        return false;
    out.push_back(std::move(motion));
    return true;
}

bool CKorvosoundStream::HandleDepthSentence(std::string_view line, std::vector<Output>& out)
{
    if (!KindAt3(line, "DBT") || !SentenceChecksumPasses(line))
        return false;
    out.push_back(RawOutput(line, settings.series400));
    const std::vector<std::string> fields = SplitAtCommas(line);
    // Needs seven fields: the name, then depth and unit in feet, metres and fathoms. In
    // "$SDDBT,32.8,f,10.0,M,5.5,F" field 3 is the 10.0 metres; if it is empty, FieldNumber gives
    // NaN and PostDepth refuses it.
    if (fields.size() <= 6)
        return false;
    return PostDepth(FieldNumber(fields[3]), out);
}

bool CKorvosoundStream::HandleNmeaSentence(std::string_view line, std::vector<Output>& out)
{
    if (line.empty() || line.front() != '$')
        return false;
    // Six characters are the shortest sentence with a kind, such as "$GPGGA".
    if (line.size() < 6 || !SentenceChecksumPasses(line))
        return false;
    if (!KindAt3(line, "GGA") && !KindAt3(line, "GSA") && !KindAt3(line, "GSV") && !KindAt3(line, "VTG"))
        return false;
    out.push_back(RawOutput(line));
    Output sentence;
    sentence.kind = Output::Nmea;
    sentence.text = std::string(line);
    out.push_back(std::move(sentence));
    return true;
}

bool CKorvosoundStream::PostDepth(double metres, std::vector<Output>& out)
{
    // "nan" and "inf" read as numbers, but they are no depth.
    if (!std::isfinite(metres))
        return false;
    Output depth;
    depth.kind = Output::Depth;
    // Outside dual operation, and for the 400 series, the depth goes into the high channel's place
    // whatever the frequency is.
    if (settings.series400 || settings.mode != kDual) {
        depth.depthHi = metres;
        depth.flags = 2;
    } else {
        // With frequencyHi 450000 and frequencyLo 200000, a currentFrequency of 200000 gives
        // depthLo and flag 1. One that equals neither, such as the 0 left by an unreadable header,
        // gives no depth.
        if (currentFrequency == settings.frequencyHi) {
            depth.depthHi = metres;
            depth.flags = 2;
        }
        if (currentFrequency == settings.frequencyLo) {
            depth.depthLo = metres;
            depth.flags = 1;
        }
        if (depth.flags == 0)
            return false;
    }
    out.push_back(std::move(depth));
    return true;
}

void CKorvosoundStream::EchogramLine(std::string_view line, std::vector<Output>& out)
{
    // A header that does not read leaves its value unset for this block, never the previous
    // block's: no altitude gives no depth, no range or resolution no samples, no count no block.
    const auto refused = [&](std::string_view why) {
        ++m_refusedHeaders;
        out.push_back(LogOutput(kLevelWarning, "Echogram header \"" + Quoted(line, nmeafield::kSentenceMost) +
                                                   "\" refused: " + std::string(why) + "."));
    };
    double value = 0.0;
    if (StartsWith(line, "#Altitude")) {
        // The altitude line opens the headers of a block. The sample count is set back here and
        // not at "##DataStart", so this line has to come before the samples. A range of 0 stands
        // until "#Range" arrives.
        m_range = 0;
        m_received = 0;
        const std::string why = HeaderValue(line, "#Altitude", "m", false, value);
        m_altitude = why.empty() ? value : std::numeric_limits<double>::quiet_NaN();
        if (!why.empty())
            refused(why);
    } else if (StartsWith(line, "#Range")) {
        // Kept as sent: a fraction, or a range past 16 bits, reaches the window writer whole.
        const std::string why = HeaderValue(line, "#Range", "m", false, value);
        m_range = why.empty() ? value : std::numeric_limits<double>::quiet_NaN();
        if (!why.empty())
            refused(why);
    } else if (StartsWith(line, "#Resolution")) {
        const std::string why = HeaderValue(line, "#Resolution", "mm", false, value);
        m_resolution = why.empty() ? value : std::numeric_limits<double>::quiet_NaN();
        if (!why.empty())
            refused(why);
    } else if (StartsWith(line, "#Tx_Frequency")) {
        // The unit is part of the text looked for, so a line without ",Hz" counts as unreadable.
        // The 400 series skips the line without a message, since its blocks and depths are filed
        // without a frequency.
        constexpr std::string_view kHead = "#Tx_Frequency,Hz";
        long hertz = 0;
        if (!settings.series400 && StartsWith(line, kHead) &&
            ReadFieldInteger(TrimBlanks(line.substr(kHead.size())), hertz, false) && hertz <= 0xFFFFFFFFL)
            currentFrequency = static_cast<std::uint32_t>(hertz);
        else if (!settings.series400) {
            // No frequency: the block belongs to neither channel (and gives no depth).
            currentFrequency = 0;
            refused("it holds no frequency in hertz");
        }
    } else if (StartsWith(line, "#NSamples")) {
        // No unit is passed, so any text after the count makes the header refused.
        const std::string why = HeaderValue(line, "#NSamples", {}, true, value);
        m_announcedRead = why.empty();
        if (m_announcedRead)
            m_announced = static_cast<std::uint16_t>(value);
        else
            refused(why);
    } else if (StartsWith(line, "##DataStart")) {
        m_inBlock = true;
    } else if (StartsWith(line, "##DataEnd")) {
        if (m_inBlock && !m_announcedRead) {
            out.push_back(LogOutput(kLevelWarning, "Echogram block without a sample count that reads; dropped."));
            m_inBlock = false;
        } else if (m_inBlock && m_announced == m_received) {
            // Reached when as many samples came as "#NSamples" announced; a block with another
            // count builds nothing.
            EndBlock(out);
        }
    }
}

void CKorvosoundStream::EndBlock(std::vector<Output>& out)
{
    // The samples that cover the range: range / resolution, within the sample buffer. Samples
    // beyond those received hold 0.
    // A range or resolution whose header did not read places no sample: no echo block, the
    // depth alone.
    const bool placed = !std::isnan(m_range) && !std::isnan(m_resolution);
    // The resolution is in millimetres: 10 m at 5 mm give 10 / 0.005 = 2000 samples. A resolution
    // of 0 counts as infinitely many, which ends in the buffer limit below instead of a division
    // by zero.
    const double wanted = !placed              ? 0.0
                          : m_resolution > 0.0 ? m_range / (m_resolution / 1000.0)
                                               : std::numeric_limits<double>::infinity();
    std::size_t h = 0;
    // Compared as a double before any cast, because converting infinity or a huge value to size_t
    // is undefined.
    if (wanted >= static_cast<double>(kSampleBuffer)) {
        h = kSampleBuffer;
        char text[160];
        std::snprintf(text, sizeof text,
                      "Echogram block of range %g m and resolution %.3f mm needs more than %zu samples; "
                      "%zu samples are kept.",
                      m_range, m_resolution, kSampleBuffer, kSampleBuffer);
        out.push_back(LogOutput(kLevelWarning, text));
    } else if (wanted > 0.0) {
        // Truncated, so a sample that the range covers only in part is left out.
        h = static_cast<std::size_t>(wanted);
    }
    // m_samples still holds the samples of earlier blocks, which would otherwise show up beyond
    // the end of this one.
    if (h > m_received)
        std::fill(m_samples.begin() + static_cast<std::ptrdiff_t>(m_received),
                  m_samples.begin() + static_cast<std::ptrdiff_t>(h), 0);

    bvsounder::CEchoBlockHeader header;
    if (settings.series400) {
        header.Channel('1');
    } else {
        // Channel '1' is the high frequency and '2' the low one, as in ChannelOf. Outside dual
        // operation it is '1' at any frequency; in dual operation a frequency that equals neither
        // sets no channel.
        if (currentFrequency == settings.frequencyHi || settings.mode != kDual)
            header.Channel('1');
        if (currentFrequency == settings.frequencyLo && settings.mode == kDual)
            header.Channel('2');
    }
    // The depth is passed in hundredths of a metre, 12.5 m as 1250. An altitude that did not read
    // is NaN here and becomes 0 in ToU32.
    header.DepthUnit('M').Depth(ToU32(m_altitude * 100.0)).Window(0.0, m_range);
    Output echo;
    echo.kind = Output::Echo;
    if (placed)
        echo.block = bvsounder::BuildEchoBlock(header, std::span<const std::uint16_t>(m_samples.data(), h));
    if (!echo.block.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "Echogram data received, size = %d bytes", static_cast<int>(echo.block.size()));
        out.push_back(RawOutput(text, settings.series400));
        out.push_back(std::move(echo));
    }
    // Posted whether or not an echo block was built; PostDepth itself drops an altitude that is
    // NaN.
    PostDepth(m_altitude, out);
    m_inBlock = false;
}

// ---------------------------------------------------------------------------------------------
// Binary frames

void CKorvosoundStream::Bytes(const std::uint8_t* data, std::size_t count, std::uint64_t nowMs, std::vector<Output>& out)
{
    // Checked once per call, before the new bytes, against the time the marker was found. Without
    // it a frame cut short would swallow the start of the next one as its body; after the reset
    // the new bytes are searched for a marker.
    if (m_frameState != 0 && nowMs - m_frameStart > kFrameTimeMs) {
        out.push_back(LogOutput(kLevelWarning, "Incomplete binary frame discarded."));
        ResetFrame();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = data[i];
        switch (m_frameState) {
        case 0:
            if (m_windowFill < m_window.size()) {
                m_window[m_windowFill++] = b;
            } else {
                // Shifts the full window by one byte, so the marker is found at any offset in the
                // stream.
                std::memmove(m_window.data(), m_window.data() + 1, m_window.size() - 1);
                m_window.back() = b;
            }
            if (m_windowFill == m_window.size() && std::memcmp(m_window.data(), kMarker, 8) == 0) {
                m_windowFill = 0;
                m_headerFill = 0;
                m_frameState = 1;
                m_frameStart = nowMs;
            }
            break;
        case 1:
            m_header[m_headerFill++] = b;
            if (m_headerFill < m_header.size())
                break;
            // The header bytes read so far are given up with the frame and not searched for
            // another marker.
            if (m_header[0] != 'E' || m_header[1] != 'C') {
                ResetFrame();
                break;
            }
            {
                const std::uint32_t length = ReadU32(m_header.data() + 2);
                // The length includes the 14 bytes before the body: 8 of the marker, 2 letters and
                // 4 of the length itself. The lower bound has to be tested first, since the
                // subtraction is unsigned: a length of 10 would wrap to 4294967292.
                if (length < 14 + kFrameFixedBytes || length - 14 > kMaxFrameBody) {
                    char text[96];
                    std::snprintf(text, sizeof text, "Binary frame of %lu bytes dropped.", static_cast<unsigned long>(length));
                    out.push_back(LogOutput(kLevelWarning, text));
                    ResetFrame();
                    break;
                }
                m_bodyLength = length - 14;
                m_body.clear();
                m_frameState = 2;
            }
            break;
        default:
            m_body.push_back(b);
            if (m_body.size() == m_bodyLength) {
                // Must come before ResetFrame, which clears the body that DecodeFrame reads.
                DecodeFrame(m_body.data(), m_body.size(), out);
                ResetFrame();
            }
            break;
        }
    }
}

// Returns 0 for a frequency of neither channel, which DecodeFrame takes as no channel to set. The
// low frequency is tested first, in the same order as for the depth there.
char CKorvosoundStream::ChannelOf(std::uint32_t frequency) const
{
    if (frequency == settings.frequencyLo)
        return '2';
    if (frequency == settings.frequencyHi)
        return '1';
    return 0;
}

void CKorvosoundStream::DecodeFrame(const std::uint8_t* body, std::size_t size, std::vector<Output>& out)
{
    // The fixed part must reach past the frequency field at offsets 40 to 43; the reads below do
    // no checks of their own.
    if (size < kFrameFixedBytes) {
        out.push_back(LogOutput(kLevelWarning, "Binary frame too short for its fields; dropped."));
        return;
    }
    const float depthValue = ReadF32(body + 12);
    const float pitch = ReadF32(body + 20);
    const float roll = ReadF32(body + 24);
    const std::uint32_t format = ReadU32(body + 28);
    // The count comes from the frame and later indexes the sample array and the body, so it is
    // held against both first. The 64-bit sum in that test cannot wrap.
    const std::uint32_t n = ReadU32(body + 32);
    const float range = ReadF32(body + 36);
    const std::uint32_t frequency = ReadU32(body + 40);
    // Format 0 sends two bytes per sample, low byte first; any other format is read as one
    // companded byte.
    const std::size_t sampleBytes = format == 0 ? 2 : 1;
    // A frame that claims more samples than the buffer, or than its body holds, is dropped.
    if (n > kSampleBuffer || kFrameFixedBytes + static_cast<std::uint64_t>(n) * sampleBytes > size) {
        char text[128];
        std::snprintf(text, sizeof text, "Binary frame of %zu bytes claims %lu samples; dropped.", size,
                      static_cast<unsigned long>(n));
        out.push_back(LogOutput(kLevelWarning, text));
        return;
    }

    Output depth;
    depth.kind = Output::Depth;
    // The channel comes from the frame's own frequency; neither currentFrequency nor the mode is
    // asked. An unknown frequency gives no depth, but motion, raw text and echo still go on.
    if (frequency == settings.frequencyLo) {
        depth.depthLo = depthValue;
        depth.flags = 1;
    } else if (frequency == settings.frequencyHi) {
        depth.depthHi = depthValue;
        depth.flags = 2;
    }
    // One test for both fields: a NaN or an infinity in either makes the sum not finite.
    if (depth.flags != 0 && std::isfinite(depth.depthLo + depth.depthHi))
        out.push_back(std::move(depth));

    Output motion;
    motion.kind = Output::Motion;
    motion.pitch = pitch;
    motion.roll = roll;
    // 6 is 0x2 for pitch and 0x4 for roll, the bits HandleMotionSentence sets one by one. Here
    // both angles must be finite or neither is reported.
    motion.flags = 6;
    if (std::isfinite(motion.pitch) && std::isfinite(motion.roll))
        out.push_back(std::move(motion));

    char text[128];
    std::snprintf(text, sizeof text, "Echogram data received, size = %d bytes, samples = %d, format = %d",
                  static_cast<int>(size), static_cast<int>(n), static_cast<int>(format));
    out.push_back(RawOutput(text));

    // Not initialised: the loop fills the first n elements, and the span below covers no more than
    // those.
    std::array<std::uint16_t, kSampleBuffer> samples;
    const std::uint8_t* p = body + kFrameFixedBytes;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned v = format == 0 ? static_cast<unsigned>(p[2 * i] | (p[2 * i + 1] << 8)) : ExpandCompanded(p[i]);
        // Stretches 12-bit values to 16 bits as the text path does; the largest expanded code
        // gives 4095 * 16 = 65520.
        samples[i] = static_cast<std::uint16_t>(v * 16u);
    }
    const float scaled = depthValue * 100.0f;
    bvsounder::CEchoBlockHeader header;
    if (const char channel = ChannelOf(frequency))
        header.Channel(channel);
    header.DepthUnit('M').Depth(ToU32(static_cast<double>(scaled))).Window(0.0, static_cast<double>(range));
    Output echo;
    echo.kind = Output::Echo;
    // Takes the n samples as they were sent; unlike EndBlock it does not work out a count from
    // range and resolution.
    echo.block = bvsounder::BuildEchoBlock(header, std::span<const std::uint16_t>(samples.data(), n));
    if (!echo.block.empty())
        out.push_back(std::move(echo));
}

} // namespace bvkorvo
