/*
 * Detects a sounder and reads its stored settings, applies changed settings one command at a time,
 * and decodes depth lines in several numbered formats. Both dialogue classes are driven alike: the
 * caller passes in lines and the time, and collects writes and logs from the step. CCeeDialogue
 * fills the settings table through ParseStoredSettings. CCeeApply compares its list with the table
 * it is given, builds commands with CommandFor and changes a value only once the sounder accepts
 * it; keys the table does not hold are skipped, so it has to be filled first. Depth decoding keeps
 * no state.
 */
#include "framework/sounder/CeehydroProtocol.h"

#include "foundation/HelperText.h"

#include <limits>

namespace bvsounder::cee {

namespace {

constexpr int kCeeLogError = 1;
constexpr int kCeeLogInfo = 4;
constexpr int kCeeLogSuccess = 32;

bool Contains(std::string_view text, std::string_view what, std::size_t from)
{
    return text.size() > from && text.find(what, from) != std::string_view::npos;
}

// The key of a two-letter item ("Ht", "Lc", ...); 0 when there is none.
int ChannelItemKey(char channel, char letter)
{
    // Anything but 'H' counts as low; the caller lets only 'H' and 'L' through. It also handles
    // the enable items itself, because their second character is already the value.
    const bool high = channel == 'H';
    switch (letter) {
    case 't': return high ? kThresholdH : kThresholdL;
    case 'g': return high ? kGainH : kGainL;
    case 'l': return high ? kTvgH : kTvgL;
    case 'm': return high ? kBlankingH : kBlankingL;
    case 'w': return high ? kFrequencyH : kFrequencyL;
    case 'p': return high ? kPulsesH : kPulsesL;
    case 'o': return high ? kDraftH : kDraftL;
    case 'q': return high ? kIndexH : kIndexL;
    case 'c': return high ? kModeH : kModeL;
    default: return 0;
    }
}

} // namespace

// ---- detection and stored settings ----------------------------------------------------------

CCeeDialogue::CCeeDialogue(CSettingsTable& table, Deadlines deadlines) : m_table(table), m_deadlines(deadlines) {}

void CCeeDialogue::Start(std::uint64_t now, DialogueStep& out)
{
    m_state = State::Detecting;
    // The write below is attempt 1; OnTime counts the repeats.
    m_attempt = 1;
    out.logs.push_back({kCeeLogInfo, "Detecting CeehydroSounder sounder model..."});
    out.writes.emplace_back("*n1234567");
    m_deadline = now + m_deadlines.detectMs;
}

void CCeeDialogue::OnLine(std::string_view line, std::uint64_t now, DialogueStep& out)
{
    if (m_state == State::Detecting) {
        if (!StartsWith(line, "Cee"))
            return;
        // Later matches override earlier ones, so "Dual" wins over "HF" and "LF". With none of
        // them m_model keeps the value it had, and the sounder still counts as detected.
        if (Contains(line, "LF", 1))
            m_model = kModelLf;
        if (Contains(line, "HF", 1))
            m_model = kModelHf;
        if (Contains(line, "Dual", 1))
            m_model = kModelDual;
        out.logs.push_back({kCeeLogSuccess, "Detected CeehydroSounder sounder model: [" + std::string(line) + "]."});
        // The model goes to the panel only; the table receives just the stored settings.
        out.panel.emplace_back(kModel, m_model);
        out.logs.push_back({kCeeLogInfo, "Detecting CeehydroSounder sounder stored settings..."});
        out.writes.emplace_back("*G1234567");
        m_state = State::ReadingSettings;
        m_deadline = now + m_deadlines.settingsMs;
        return;
    }
    if (m_state == State::ReadingSettings) {
        // Settings may come in several lines: each is taken as it arrives, and none of them ends
        // the phase or extends its deadline.
        for (const auto& [key, value] : ParseStoredSettings(line)) {
            out.panel.emplace_back(key, value);
            m_table.Enter(key, value);
        }
    }
}

void CCeeDialogue::OnTime(std::uint64_t now, DialogueStep& out)
{
    if (now < m_deadline)
        return;
    if (m_state == State::Detecting) {
        // m_attempt counts writes, so failure comes only after the last write has had its full
        // wait.
        if (m_attempt >= m_deadlines.attempts) {
            out.logs.push_back({kCeeLogError, "No response from CeehydroSounder sounder. Make sure you have selected the "
                                              "correct serial port and baudrate !"});
            m_state = State::Failed;
            return;
        }
        ++m_attempt;
        out.writes.emplace_back("*n1234567");
        m_deadline = now + m_deadlines.detectMs;
    } else if (m_state == State::ReadingSettings) {
        // The deadline is the normal end of this phase, whether or not settings were received.
        m_state = State::Succeeded;
    }
}

// Turns a line such as "*s100,i10,H1,Ht20,HlA" into pairs: kRange 100, kPings 10, kEnableH 1,
// kThresholdH 20 and kTvgH 65. Items that are unknown or unreadable are left out without affecting
// the rest; repeated items all stay, in line order.
SettingList ParseStoredSettings(std::string_view line)
{
    SettingList items;
    // The comma is required, so a lone item without one gives an empty list.
    if (line.empty() || line[0] != '*' || line.find(',', 1) == std::string_view::npos)
        return items;
    const std::string_view body = line.substr(1);
    std::size_t start = 0;
    // start can equal the size for an empty item after a closing comma. After the last item it is
    // size + 1, which ends the loop.
    while (start <= body.size()) {
        std::size_t end = body.find(',', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view item = body.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        long value = 0;
        std::size_t pos = 1;
        const char first = item[0];
        if (first == 's' || first == 'i' || first == 'v') {
            if (ScanLong(item, pos, value))
                items.emplace_back(first == 's' ? kRange : first == 'i' ? kPings : kVelocity, value);
            continue;
        }
        if ((first != 'H' && first != 'L') || item.size() < 2)
            continue;
        const char second = item[1];
        // The digit is the value itself: H1 gives kEnableH 1 and L0 gives kEnableL 0. Whatever
        // follows the digit is ignored.
        if (second == '0' || second == '1') {
            items.emplace_back(first == 'H' ? kEnableH : kEnableL, second - '0');
            continue;
        }
        const int key = ChannelItemKey(first, second);
        if (key == 0)
            continue;
        // These settings are characters, kept as their codes. The cast to unsigned char keeps
        // codes above 127 positive where char is signed.
        if (second == 'l' || second == 'c') {
            if (item.size() > 2)
                items.emplace_back(key, static_cast<unsigned char>(item[2]));
            continue;
        }
        pos = 2;
        if (ScanLong(item, pos, value))
            items.emplace_back(key, value);
    }
    return items;
}

// ---- commands -------------------------------------------------------------------------------

std::string CommandFor(int key, long value, std::vector<DialogueLog>& logs)
{
    // From kEnableH to kIndexL the odd keys are the high channel; outside that run only kModeH is.
    // For range, pings and velocity the letter is not used.
    const bool high = key >= kEnableH && key <= kIndexL ? (key % 2) == 1 : key == kModeH;
    const char ch = high ? 'H' : 'L';
    const bool isCharacter = key == kTvgH || key == kTvgL || key == kModeL || key == kModeH;
    // Checked before the value is narrowed to char below, so that cast cannot change it.
    if (isCharacter && (value < 0x21 || value > 0x7E)) {
        logs.push_back({kCeeLogError, Format("Command for setting %d not sent: the value %ld is not a character.", key, value)});
        return {};
    }
    std::string command;
    switch (key) {
    case kRange: command = Format("*s%06ld", value); break;
    case kPings: command = Format("*i%02ld    ", value); break;
    // A velocity of 1500000 goes out as "*v500000". The limit test keeps the subtraction from
    // overflowing; when it fails, command stays empty.
    case kVelocity:
        // The sounder takes the velocity less 1,000,000; a value too low for that difference is
        // refused by the length check below like any other that does not fit.
        if (value >= std::numeric_limits<long>::min() + 1000000)
            command = Format("*v%06ld", value - 1000000);
        break;
    case kEnableH:
    // Any nonzero value enables: for the high channel "*bHHHHHH" switches on and "*hHHHHHH"
    // switches off.
    case kEnableL: command = std::string(value != 0 ? "*b" : "*h") + std::string(6, ch); break;
    case kThresholdH:
    case kThresholdL: command = Format("*t%03ld  %c", value, ch); break;
    case kGainH:
    case kGainL: command = Format("*g%03ld  %c", value, ch); break;
    case kTvgH:
    case kTvgL:
    case kModeL:
    // All four keys here are character settings, so the key comparison alone picks the letter. It
    // relies on the mode keys being numbered above kTvgL.
    case kModeH: command = Format("*%c%c    %c", isCharacter && key <= kTvgL ? 'l' : 'c', static_cast<char>(value), ch); break;
    case kBlankingH:
    case kBlankingL: command = Format("*m%05ld%c", value, ch); break;
    case kFrequencyH:
    case kFrequencyL: command = Format("*w%04ld %c", value, ch); break;
    case kPulsesH:
    case kPulsesL: command = Format("*p%02ld   %c", value, ch); break;
    case kDraftH:
    case kDraftL: command = Format("*o%05ld%c", value, ch); break;
    case kIndexH:
    case kIndexL: command = Format("*q%05ld%c", value, ch); break;
    default: return {};
    }
    // The formats pad short values but do not cut long ones, so a value that is too wide shows up
    // as extra length: threshold 20 gives "*t020  H" with 8 characters, while 1000 gives 9 and is
    // refused.
    if (command.size() != kCommandLength) {
        logs.push_back({kCeeLogError, Format("Command [%s] not sent: the value %ld does not fit the sounder's "
                                             "8-character command.", command.c_str(), value)});
        return {};
    }
    return command;
}

CCeeApply::CCeeApply(CSettingsTable& table, SettingList list, Deadlines deadlines)
    : m_table(table), m_list(std::move(list)), m_deadlines(deadlines)
{
}

void CCeeApply::Start(std::uint64_t now, DialogueStep& out)
{
    out.logs.push_back({kCeeLogInfo, "Applying new settings..."});
    m_item = 0;
    m_waiting = false;
    m_finished = false;
    // Find the first item that sends something.
    for (; m_item < m_list.size(); ++m_item) {
        const auto [key, value] = m_list[m_item];
        const auto held = m_table.Get(key);
        if (!held || *held == value)
            continue;
        m_command = CommandFor(key, value, out.logs);
        // CommandFor has already logged a refused value; the item is passed over and its table
        // value stays.
        if (m_command.empty())
            continue;
        m_attempt = 0;
        WriteCommand(now, out);
        return;
    }
    // Reached when the list is empty or holds nothing to send, so the apply is finished without
    // having waited.
    m_finished = true;
}

// Sends m_command and starts a new wait, for first tries and repeats alike. The caller sets
// m_attempt to 0 for a new item, which also makes the log line appear once per item.
void CCeeApply::WriteCommand(std::uint64_t now, DialogueStep& out)
{
    if (m_attempt == 0)
        out.logs.push_back({kCeeLogInfo, "Sending CeehydroSounder command..."});
    ++m_attempt;
    out.writes.push_back(m_command);
    m_deadline = now + m_deadlines.commandMs;
    m_waiting = true;
}

// Leaves the current item, whatever its outcome, and starts the next one that has something to
// send. m_waiting is cleared first, so that once the list is used up further lines and timeouts
// are ignored.
void CCeeApply::NextItem(std::uint64_t now, DialogueStep& out)
{
    m_waiting = false;
    ++m_item;
    for (; m_item < m_list.size(); ++m_item) {
        const auto [key, value] = m_list[m_item];
        const auto held = m_table.Get(key);
        // The table is read when the item's turn comes, so repeating a key just accepted with the
        // same value sends nothing.
        if (!held || *held == value)
            continue;
        m_command = CommandFor(key, value, out.logs);
        if (m_command.empty())
            continue;
        m_attempt = 0;
        WriteCommand(now, out);
        return;
    }
    m_finished = true;
}

void CCeeApply::OnLine(std::string_view line, std::uint64_t now, DialogueStep& out)
{
    if (!m_waiting)
        return;
    if (StartsWith(line, "OK")) {
        out.logs.push_back({kCeeLogSuccess, "Command accepted !"});
        // Must come before NextItem, which moves m_item on. This is the only place where the apply
        // changes the table, so rejected and unanswered items keep their old value.
        m_table.Set(m_list[m_item].first, m_list[m_item].second);
        NextItem(now, out);
    } else if (StartsWith(line, "ERR")) {
        out.logs.push_back({kCeeLogError, "Command rejected !"});
        NextItem(now, out);
    }
}

void CCeeApply::OnTime(std::uint64_t now, DialogueStep& out)
{
    if (!m_waiting || now < m_deadline)
        return;
    // An unanswered command is given up after its last wait, and the rest of the list still gets
    // its turn.
    if (m_attempt >= m_deadlines.attempts)
        NextItem(now, out);
    else
        WriteCommand(now, out);
}

// ---- depth formats --------------------------------------------------------------------------

namespace {

// A pattern of "%d"/"%lf" conversions separated by blanks, as sscanf reads it: 'i' an integer,
// 'f' a number; the numbers read are stored in order (numbers holds one per 'f'), the last
// integer in integer. False when a conversion fails.
bool ScanFields(std::string_view line, const char* kinds, double* numbers, long* integer)
{
    // One position runs through all conversions, each starting where the one before stopped. Text
    // after the last is ignored. On failure numbers may be partly filled, so callers use them only
    // after true.
    std::size_t pos = 0;
    int n = 0;
    for (const char* k = kinds; *k; ++k) {
        if (*k == 'i') {
            long v = 0;
            if (!ScanLong(line, pos, v))
                return false;
            if (integer)
                *integer = v;
        } else {
            double v = 0;
            std::size_t used = 0;
            if (!LeadingNumber(line.substr(pos), v, &used))
                return false;
            pos += used;
            numbers[n++] = v;
        }
    }
    return true;
}

bool NmeaDepth(std::string_view line, std::string_view head, double& metres)
{
    if (line.size() <= 5 || !VerifySentenceChecksum(line) || !StartsWith(line, head))
        return false;
    // Feet, ",f,", metres: each field read whole.
    double feet = 0;
    std::size_t used = 0;
    std::string_view rest = line.substr(head.size());
    // The feet value is dropped; used only tells where its field ends. "$SDDBT,32.8,f,10.0,M"
    // followed by a valid checksum gives 10.0.
    if (!SentenceNumber(rest, feet, &used))
        return false;
    rest = rest.substr(used);
    if (!StartsWith(rest, ",f,"))
        return false;
    return SentenceNumber(rest.substr(3), metres);
}

} // namespace

SounderReading DecodeDepthLine(std::string_view line, long format)
{
    SounderReading r;
    r.trace = true;
    double n[6] = {};   // as many as the longest pattern reads
    long last = 0;
    switch (format) {
    case 1: {
        const SounderReading et = DecodeOdomSounder(line, 2);
        // The low depth is taken only along with a high one; a line with a low depth alone gives
        // none.
        if (et.flags & kDepthHi) {
            r.depthHi = et.depthHi;
            r.flags = kDepthHi;
            if (et.flags & kDepthLo) {
                r.depthLo = et.depthLo;
                r.flags |= kDepthLo;
            }
        }
        break;
    }
    case 2:
    case 3:
        if (NmeaDepth(line, format == 2 ? "$SDDBT," : "$SDDBS,", n[0])) {
            r.depthHi = n[0];
            r.flags = kDepthHi;
        }
        break;
    case 4: {
        std::size_t pos = 0;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        // For ",1234,5" the first number uses 4 characters, so next is 5, the second comma, and
        // the depth is 12.34. The second value must be readable but is not used.
        std::size_t used = 0;
        // ",<centimetres>,<value>", each field read whole.
        if (pos < line.size() && line[pos] == ',' && SentenceNumber(line.substr(pos + 1), n[0], &used)) {
            const std::size_t next = pos + 1 + used;
            if (next < line.size() && line[next] == ',' && SentenceNumber(line.substr(next + 1), n[1], nullptr, true)) {
                r.depthHi = n[0] / 100.0;
                r.flags = kDepthHi;
            }
        }
        break;
    }
    case 5: {
        const SounderReading tagged = DecodeDesoTagged(line, true);
        r.depthHi = tagged.depthHi;
        r.depthLo = tagged.depthLo;
        r.flags = tagged.flags;
        break;
    }
    case 7:
        // n[0] is the first decimal column, after the leading integer. The remaining columns must
        // be readable for the line to count, but their values are not used.
        if (ScanFields(line, "ifffffi", n, &last)) {
            r.depthHi = n[0];
            r.flags = kDepthHi;
        }
        break;
    case 8:
        if (ScanFields(line, "iffi", n, &last)) {
            r.depthHi = n[0];
            r.flags = kDepthHi;
        }
        break;
    case 9:
        if (ScanFields(line, "iffffi", n, &last)) {
            // The closing integer tells which depths to take: 1 the first column, 2 the second, 3
            // both, 0 neither.
            if (last & 1) {
                r.depthHi = n[0];
                r.flags |= kDepthHi;
            }
            if (last & 2) {
                r.depthLo = n[1];
                r.flags |= kDepthLo;
            }
        }
        break;
    // Other format numbers, 6 among them, return the reading without a depth taken from the line.
    default:
        break;
    }
    return r;
}

} // namespace bvsounder::cee
