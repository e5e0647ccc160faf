#pragma once
// The Airmar sounders: the controller's dialogue of proprietary sentences ("$PAMTC," commands,
// "$PAMTR," replies) that detects the model and reads each channel's settings, the set commands
// that follow an apply from the panel, and the echo line (depth and 900 amplitudes) of the
// echo-sample output.
//
// Setting keys: 1 model (0 high-, 1 low-, 2 dual-frequency); odd keys 3..25 the master channel,
// even keys 2..24 the slave: 3/2 range (0 Short .. 3 Very Long, 4 Auto), 7/6 sound velocity
// (tenths of m/s), 9..15/8..14 pings per second for the four ranges, 17..23/16..22 pulse cycles
// per ping for the four ranges, 25/24 blanking (tenths of metres).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/sounder/ControlDialogue.h"

namespace bvsounder::airmar {

enum Key {
    kModel = 1,
    kRangeS = 2, kRangeM = 3,
    kVelocityS = 6, kVelocityM = 7,
    kPingsS = 8, kPingsM = 9,        // + 2 per range
    kPulsesS = 16, kPulsesM = 17,    // + 2 per range
    kBlankingS = 24, kBlankingM = 25,
};
constexpr long kRangeAuto = 4;
constexpr long kModelDual = 2;

enum class Channel { Master, Slave };

struct Deadlines {
    std::uint64_t detectMs = 2000;   // per detection attempt, from its write
    std::uint64_t queryMs = 2000;    // per query, from its start
    int detectAttempts = 3;
};

// Detection, then the five queries of the master and, for a dual-frequency model, of the
// slave; every entry of the table goes to the panel at the end.
class CAirmarDialogue {
public:
    enum class State { Idle, Detecting, Querying, Succeeded, Failed };

    CAirmarDialogue(CSettingsTable& table, Deadlines deadlines = {});

    void Start(std::uint64_t now, DialogueStep& out);
    void OnLine(std::string_view line, std::uint64_t now, DialogueStep& out);
    // Moves on when the running wait has passed its deadline.
    void OnTime(std::uint64_t now, DialogueStep& out);

    State GetState() const { return m_state; }
    bool Finished() const { return m_state == State::Succeeded || m_state == State::Failed; }

private:
    enum class Query { Velocity, Range, Blanking, Pings, Pulses };
    void WriteDetect(std::uint64_t now, DialogueStep& out);
    void StartQuery(std::uint64_t now, DialogueStep& out);
    void NextQuery(std::uint64_t now, DialogueStep& out);
    bool TakeReply(std::string_view line, DialogueStep& out);

    CSettingsTable& m_table;
    Deadlines m_deadlines;
    State m_state = State::Idle;
    int m_attempt = 0;
    std::uint64_t m_deadline = 0;
    std::vector<std::pair<Query, Channel>> m_queries;
    std::size_t m_query = 0;
};

// The set commands (CR LF ended) for a list of (key, value) handed over by the panel: a key not
// held or holding the same value is skipped; otherwise the table takes the value and the option
// that covers the key is sent, built from the table at that moment.
std::vector<std::string> ApplySettings(CSettingsTable& table, const SettingList& list, std::vector<DialogueLog>& logs);

// One set command (CR LF ended) of the option covering the key, built from the table; empty
// when a value it needs is missing or the key has no option.
std::string SetCommandForKey(const CSettingsTable& table, int key, std::vector<DialogueLog>& logs);

// ---- echo line ------------------------------------------------------------------------------

constexpr std::size_t kEchoFields = 920;
constexpr std::size_t kFirstSampleField = 20;
constexpr std::size_t kSampleCount = 900;

struct EchoLine {
    bool depthValid = false;       // field 2 is a number
    double depthMetres = 0.0;      // field 2 / 100
    std::uint32_t depthCm = 0;     // field 2 as an unsigned integer (echo header)
    std::uint16_t range = 0;       // range code in centimetres from field 6
    std::vector<std::uint8_t> block;   // the 1858-byte echo block
};

// A line with "TS" somewhere and at least 920 comma-separated fields (up to its first CR or
// LF). False for any other line.
bool DecodeEchoLine(std::string_view line, EchoLine& out);

// Range code of the flags field: mask 0x18 -> 1688, 6750, 13500, 20250 centimetres.
std::uint16_t RangeCode(unsigned flags);

} // namespace bvsounder::airmar
