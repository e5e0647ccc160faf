/*
 * Reads a sounder's model and settings into a settings table, turns changed table values into set
 * commands, and decodes echo lines into a depth and an echo block. The dialogue does no input or
 * output and keeps no clock: the caller passes in received lines and the current time, and
 * collects writes, logs and panel entries from the step. Start comes first; OnLine and OnTime then
 * move it from detection through one query at a time until Finished. The set commands need a
 * filled table but no dialogue, and the echo decoder needs neither.
 */
#include "framework/sounder/AirmarProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/FieldNumbers.h"
#include "framework/sounder/EchoBlock.h"

namespace bvsounder::airmar {

namespace {

constexpr int kLogInfo = 4;

char LetterOf(Channel c)
{
    return c == Channel::Master ? 'M' : 'S';
}
const char* NameOfChannel(Channel c)
{
    return c == Channel::Master ? "hi" : "lo";
}
int KeyOf(int masterKey, Channel c)
{
    // Each slave key is one below its master key, so 9, the master's first pings value, becomes 8
    // for the slave.
    return c == Channel::Master ? masterKey : masterKey - 1;
}

// Reads "%ld" values one after another, each after a comma (the first right at pos).
bool ScanValues(std::string_view text, std::size_t pos, long* values, int count)
{
    // pos is a local copy, so the caller does not learn where reading stopped, and text after the
    // last value is ignored. With count 4, "5,6" fails at the missing comma with the first two
    // values already written.
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ',')
                return false;
            ++pos;
        }
        if (!ScanLong(text, pos, values[i]))
            return false;
    }
    return true;
}

// Splits at every character of separators.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is stored too. Empty pieces are kept:
    // empty text gives one empty piece.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

} // namespace

CAirmarDialogue::CAirmarDialogue(CSettingsTable& table, Deadlines deadlines)
    : m_table(table), m_deadlines(deadlines)
{
}

void CAirmarDialogue::Start(std::uint64_t now, DialogueStep& out)
{
    m_state = State::Detecting;
    // WriteDetect counts the attempt, so zero here makes the first write attempt 1.
    m_attempt = 0;
    out.logs.push_back({kLogInfo, "Detecting AirMar AirmarSounder model..."});
    WriteDetect(now, out);
}

void CAirmarDialogue::WriteDetect(std::uint64_t now, DialogueStep& out)
{
    ++m_attempt;
    out.writes.emplace_back("$PAMTC,QPS\r\n");
    m_deadline = now + m_deadlines.detectMs;
}

void CAirmarDialogue::OnLine(std::string_view line, std::uint64_t now, DialogueStep& out)
{
    if (m_state == State::Detecting) {
        if (!StartsWith(line, "$PAMTR,QPS"))
            return;
        static const char* const kModels[] = {"Hi", "Lo", "Dual"};
        // Only a piece that is exactly one character from 0 to 2 counts as the model:
        // "$PAMTR,QPS,2*5C" splits into "$PAMTR", "QPS", "2" and "5C" and gives 2. A two-digit
        // checksum therefore cannot be taken for a model.
        for (std::string_view piece : SplitAt(line, "*,")) {
            if (piece.size() == 1 && piece[0] >= '0' && piece[0] <= '2') {
                const int model = piece[0] - '0';
                m_table.Enter(kModel, model);
                out.logs.push_back({kLogInfo, Format("Detected AirMar AirmarSounder (%s frequency model ).", kModels[model])});
            }
        }
        // The model decides how many queries follow, so the dialogue cannot go on without one.
        if (!m_table.Has(kModel)) {
            m_state = State::Failed;
            return;
        }
        m_queries.clear();
        // The same order serves both channels: 5 queries for a single-frequency model, 10 for a
        // dual one, with the master's first.
        const Query order[] = {Query::Velocity, Query::Range, Query::Blanking, Query::Pings, Query::Pulses};
        for (Query q : order)
            m_queries.emplace_back(q, Channel::Master);
        if (m_table.Get(kModel) == kModelDual)
            for (Query q : order)
                m_queries.emplace_back(q, Channel::Slave);
        m_query = 0;
        m_state = State::Querying;
        StartQuery(now, out);
        return;
    }
    // A line that does not answer the running query is dropped, and the wait goes on with its
    // deadline unchanged.
    if (m_state == State::Querying && TakeReply(line, out))
        NextQuery(now, out);
}

void CAirmarDialogue::OnTime(std::uint64_t now, DialogueStep& out)
{
    // The deadline itself already counts as passed. In the idle and finished states neither branch
    // below applies, so a late call does nothing.
    if (now < m_deadline)
        return;
    if (m_state == State::Detecting) {
        // With the default deadlines and prompt calls, writes go out at 0, 2000 and 4000 ms and
        // the dialogue fails at 6000 ms.
        if (m_attempt >= m_deadlines.detectAttempts)
            m_state = State::Failed;
        else
            WriteDetect(now, out);
    } else if (m_state == State::Querying) {
        NextQuery(now, out);   // no reply in time: the key stays as it was
    }
}

// Sends the query at m_query, which must be a valid index into m_queries, and starts its wait. The
// slave's range query, for example, is "$PAMTC,OPTION,Q,RANGE,S".
void CAirmarDialogue::StartQuery(std::uint64_t now, DialogueStep& out)
{
    const auto [query, channel] = m_queries[m_query];
    const char* what = nullptr;
    const char* option = nullptr;
    switch (query) {
    case Query::Velocity: what = "sound velocity setting"; option = "SOSTW"; break;
    case Query::Range: what = "range setting"; option = "RANGE"; break;
    case Query::Blanking: what = "blanking setting"; option = "DBLANK"; break;
    case Query::Pings: what = "pings per second settings"; option = "PINGSPS"; break;
    case Query::Pulses: what = "cycles per ping settings"; option = "PULSESPP"; break;
    }
    out.logs.push_back({kLogInfo, Format("Retrieving AirMar AirmarSounder %s for %s frequency...", what, NameOfChannel(channel))});
    out.writes.push_back(Format("$PAMTC,OPTION,Q,%s,%c\r\n", option, LetterOf(channel)));
    m_deadline = now + m_deadlines.queryMs;
}

// Called after a reply and after a timeout alike, so Succeeded means that each query had its turn,
// not that each was answered.
void CAirmarDialogue::NextQuery(std::uint64_t now, DialogueStep& out)
{
    if (++m_query < m_queries.size()) {
        StartQuery(now, out);
        return;
    }
    m_state = State::Succeeded;
    for (const auto& entry : m_table.Entries())
        out.panel.push_back(entry);
}

// Matches the line against the running query only and stores the values under that query's
// channel; the channel is not read from the line. True tells OnLine to go on to the next query. On
// a mismatch the table and the log stay untouched.
bool CAirmarDialogue::TakeReply(std::string_view line, DialogueStep& out)
{
    const auto [query, channel] = m_queries[m_query];
    const char* name = NameOfChannel(channel);
    long v[4] = {};
    switch (query) {
    case Query::Velocity: {
        static constexpr std::string_view kPrefix = "$PAMTR,OPTION,SOSTW,";
        if (!StartsWith(line, kPrefix) || !ScanValues(line, kPrefix.size(), v, 1))
            return false;
        m_table.Enter(KeyOf(kVelocityM, channel), v[0]);
        // The table keeps tenths and only the log text is divided: 15000 is shown as 1500.0 m/s.
        out.logs.push_back({kLogInfo, Format("AirMar AirmarSounder sound velocity setting for %s frequency = [%.1lf m/s].",
                                             name, static_cast<double>(v[0]) / 10.0)});
        return true;
    }
    case Query::Range: {
        // AUTO carries no number to scan, so it has its own test and is stored as 4, one above the
        // manual range codes.
        if (StartsWith(line, "$PAMTR,OPTION,RANGE,AUTO")) {
            m_table.Enter(KeyOf(kRangeM, channel), kRangeAuto);
            out.logs.push_back({kLogInfo, Format("AirMar AirmarSounder range setting for %s frequency = [AUTO].", name)});
            return true;
        }
        static constexpr std::string_view kPrefix = "$PAMTR,OPTION,RANGE,MANUAL,";
        if (!StartsWith(line, kPrefix) || !ScanValues(line, kPrefix.size(), v, 1))
            return false;
        m_table.Enter(KeyOf(kRangeM, channel), v[0]);
        out.logs.push_back({kLogInfo, Format("AirMar AirmarSounder range setting for %s frequency = [%ld].", name, v[0])});
        return true;
    }
    case Query::Blanking: {
        static constexpr std::string_view kPrefix = "$PAMTR,OPTION,DBLANK,";
        if (!StartsWith(line, kPrefix) || !ScanValues(line, kPrefix.size(), v, 1))
            return false;
        m_table.Enter(KeyOf(kBlankingM, channel), v[0]);
        out.logs.push_back({kLogInfo, Format("AirMar AirmarSounder blanking setting for %s frequency = [%.1lf m].", name,
                                             static_cast<double>(v[0]) / 10.0)});
        return true;
    }
    case Query::Pings:
    case Query::Pulses: {
        const bool pings = query == Query::Pings;
        const std::string_view prefix = pings ? "$PAMTR,OPTION,PINGSPS," : "$PAMTR,OPTION,PULSESPP,";
        if (!StartsWith(line, prefix) || !ScanValues(line, prefix.size(), v, 4))
            return false;
        // The values sit two keys apart because the other channel's keys lie between: master pings
        // go to 9, 11, 13 and 15, slave pulses to 16, 18, 20 and 22.
        const int first = KeyOf(pings ? kPingsM : kPulsesM, channel);
        for (int i = 0; i < 4; ++i)
            m_table.Enter(first + 2 * i, v[i]);
        out.logs.push_back({kLogInfo, Format("AirMar AirmarSounder %s settings for %s frequency = [%ld,%ld,%ld,%ld].",
                                             pings ? "pings per second" : "cycles per ping", name, v[0], v[1], v[2], v[3])});
        return true;
    }
    }
    return false;
}

std::string SetCommandForKey(const CSettingsTable& table, int key, std::vector<DialogueLog>& logs)
{
    // Keys 2 to 25 have an option, except 4 and 5. The model, key 1, has no set command.
    if (key < kRangeS || key > kBlankingM || key == 4 || key == 5)
        return {};
    const Channel channel = (key % 2) ? Channel::Master : Channel::Slave;
    const char* name = NameOfChannel(channel);
    const char letter = LetterOf(channel);
    // Takes the master key for either channel and shifts it through KeyOf; v is left alone when
    // the table holds no value.
    auto value = [&](int masterKey, long& v) {
        const auto held = table.Get(KeyOf(masterKey, channel));
        if (held)
            v = *held;
        return held.has_value();
    };
    std::string command;
    long v[4] = {};
    if (key == kRangeS || key == kRangeM) {
        logs.push_back({kLogInfo, Format("Setting AirMar AirmarSounder range setting for %s frequency...", name)});
        if (value(kRangeM, v[0]))
            command = Format("$PAMTC,OPTION,SET,RANGE,%ld,%c", v[0], letter);
    } else if (key == kVelocityS || key == kVelocityM) {
        logs.push_back({kLogInfo, Format("Setting AirMar AirmarSounder sound velocity setting for %s frequency...", name)});
        if (value(kVelocityM, v[0]))
            command = Format("$PAMTC,OPTION,SET,SOSTW,%ld,%c", v[0], letter);
    } else if (key == kBlankingS || key == kBlankingM) {
        logs.push_back({kLogInfo, Format("Setting AirMar AirmarSounder blanking setting for %s frequency...", name)});
        if (value(kBlankingM, v[0]))
            command = Format("$PAMTC,OPTION,SET,DBLANK,%ld,%c", v[0], letter);
    } else {
        // Only keys 8 to 23 get here, so one comparison with 16 separates pings from pulses.
        const bool pings = key < kPulsesS;
        logs.push_back({kLogInfo, Format("Setting AirMar AirmarSounder %s settings for %s frequency...",
                                         pings ? "pings per second" : "pulses per ping", name)});
        const int first = pings ? kPingsM : kPulsesM;
        // The option carries all four ranges, so one changed key sends its neighbours too: key 11
        // reads 9, 11, 13 and 15. If one of them is missing, nothing is sent.
        if (value(first, v[0]) && value(first + 2, v[1]) && value(first + 4, v[2]) && value(first + 6, v[3]))
            command = Format("$PAMTC,OPTION,SET,%s,%ld,%ld,%ld,%ld,%c", pings ? "PINGSPS" : "PULSESPP", v[0], v[1], v[2],
                             v[3], letter);
    }
    if (command.empty())
        return {};
    logs.push_back({kLogInfo, Format("Sending: [%s].", command.c_str())});
    return command + "\r\n";
}

std::vector<std::string> ApplySettings(CSettingsTable& table, const SettingList& list, std::vector<DialogueLog>& logs)
{
    std::vector<std::string> commands;
    logs.push_back({kLogInfo, "Applying new settings..."});
    for (const auto& [key, value] : list) {
        const auto held = table.Get(key);
        if (!held || *held == value)
            continue;
        // The table must take the value before the command is built, because SetCommandForKey
        // reads it from there. Two changed pings keys give two commands: with 10,8 held and 12,6
        // wanted for the first two ranges, the first command carries 12,8 and the second 12,6.
        table.Set(key, value);
        std::string command = SetCommandForKey(table, key, logs);
        // Empty for a held key without an option or for an incomplete set of four.
        if (!command.empty())
            commands.push_back(std::move(command));
    }
    return commands;
}

// ---- echo line ------------------------------------------------------------------------------

std::uint16_t RangeCode(unsigned flags)
{
    static const std::uint16_t kCodes[] = {1688, 6750, 13500, 20250};
    // Bits 3 and 4 form the index, so it stays within 0 to 3: flags 0x10 give index 2 and 13500.
    return kCodes[(flags & 0x18u) >> 3];
}

namespace {

// Leading hexadecimal digits (after blanks) as strtoul base 16 reads them, kept to 32 bits
// modulo; 0 when there are none.
unsigned HexField(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    // The prefix is skipped only when something follows it. A bare "0x" is read as the digit 0 and
    // stops at the x, which gives 0 as well.
    if (field.size() - i > 2 && field[i] == '0' && (field[i + 1] == 'x' || field[i + 1] == 'X'))
        i += 2;
    unsigned v = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        // Unsigned arithmetic wraps, so in an overlong field only the last eight digits count.
        v = v * 16 + d;
    }
    return v;
}

} // namespace

bool DecodeEchoLine(std::string_view line, EchoLine& out)
{
    // Nothing is written to out before this test and the field count have passed, so a false
    // return leaves it as it was.
    if (line.find("TS") == std::string_view::npos)
        return false;
    const std::size_t end = line.find_first_of("\r\n");
    if (end != std::string_view::npos)
        line = line.substr(0, end);
    // Start of each of the first 920 fields; more are not needed.
    std::size_t starts[kEchoFields + 1];
    std::size_t count = 0;
    starts[count++] = 0;
    // The extra slot records where a 921st field begins, which marks the end of the last one
    // needed. The loop stops once it is filled, so longer lines stay within starts.
    for (std::size_t i = 0; i < line.size() && count <= kEchoFields; ++i)
        if (line[i] == ',')
            starts[count++] = i + 1;
    if (count < kEchoFields)
        return false;
    auto field = [&](std::size_t n) {
        const std::size_t from = starts[n];
        // A field ends one before the next start, which leaves out the comma; with exactly 920
        // fields the last one runs to the end of the line.
        const std::size_t to = n + 1 < count ? starts[n + 1] - 1 : line.size();
        return line.substr(from, to - from);
    };

    // The depth in centimetres, the whole field (blanks around it are padding); the header holds
    // its whole centimetres.
    double depth = 0.0;
    // An unreadable depth does not reject the line: both depth values become 0 and the samples are
    // still decoded.
    out.depthValid = ReadFieldNumber(TrimBlanks(field(2)), depth);
    out.depthMetres = out.depthValid ? depth / 100.0 : 0.0;
    // Clamped before the cast, because converting a double beyond the 32-bit range is undefined.
    // 1234.7 gives 1234 here and 12.347 in depthMetres; values below 1, negative ones too, give 0.
    out.depthCm = out.depthValid && depth >= 1.0 ? static_cast<std::uint32_t>(std::min(std::floor(depth), 4294967295.0))
                                                  : 0u;
    out.range = RangeCode(HexField(field(6)));

    std::uint16_t samples[kSampleCount];
    // The low byte of each field becomes the high byte of a 16-bit sample: 7F gives 0x7F00. The
    // last index used, 20 + 899, is field 919, which the count above guarantees.
    for (std::size_t i = 0; i < kSampleCount; ++i)
        samples[i] = static_cast<std::uint16_t>((HexField(field(kFirstSampleField + i)) & 0xFFu) << 8);
    CEchoBlockHeader header;
    // The window ends at the range code turned from centimetres into metres, so 6750 gives 67.5.
    header.Channel('2').RangeUnit('C').DepthUnit('M').Depth(out.depthCm).Window(0.0, out.range / 100.0);
    out.block = BuildEchoBlock(header, std::span<const std::uint16_t>(samples, kSampleCount));
    return true;
}

} // namespace bvsounder::airmar
