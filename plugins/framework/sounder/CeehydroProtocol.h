#pragma once
// The CEE HydroSystems single-beam sounder: detection ("*n1234567"), the stored-settings read-out
// ("*G1234567"), the 8-character setting commands acknowledged with "OK" or "ERR", and the nine
// depth formats.
//
// Setting keys: 1 range (mm), 2 pings per second, 3 sound velocity (mm/s), 6 model (1 LF, 2 HF,
// 3 dual; panel only), then HF / LF pairs: 7/8 enabled, 9/10 detect threshold, 11/12 gain,
// 13/14 TVG ('N', 'T', 'W'), 15/16 blanking (mm), 17/18 frequency (kHz), 19/20 pulse cycles,
// 21/22 draft (mm), 23/24 index (mm); 25 LF mode and 26 HF mode ('s', 'a', 'm').
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/sounder/ControlDialogue.h"
#include "framework/sounder/SounderDecoders.h"

namespace bvsounder::cee {

enum Key {
    kRange = 1, kPings = 2, kVelocity = 3, kModel = 6,
    kEnableH = 7, kEnableL = 8, kThresholdH = 9, kThresholdL = 10, kGainH = 11, kGainL = 12,
    kTvgH = 13, kTvgL = 14, kBlankingH = 15, kBlankingL = 16, kFrequencyH = 17, kFrequencyL = 18,
    kPulsesH = 19, kPulsesL = 20, kDraftH = 21, kDraftL = 22, kIndexH = 23, kIndexL = 24,
    kModeL = 25, kModeH = 26,
};
constexpr long kModelLf = 1;
constexpr long kModelHf = 2;
constexpr long kModelDual = 3;
constexpr std::size_t kCommandLength = 8;

struct Deadlines {
    std::uint64_t detectMs = 2000;    // per detection attempt, from its write
    std::uint64_t settingsMs = 2000;  // the stored-settings read-out, from its request
    std::uint64_t commandMs = 2000;   // per command attempt, from its write
    int attempts = 3;
};

// Detection, then the stored settings: the model goes to the panel as key 6, each stored item
// to the panel and into the table (when the key is not held yet).
class CCeeDialogue {
public:
    enum class State { Idle, Detecting, ReadingSettings, Succeeded, Failed };
    CCeeDialogue(CSettingsTable& table, Deadlines deadlines = {});

    void Start(std::uint64_t now, DialogueStep& out);
    void OnLine(std::string_view line, std::uint64_t now, DialogueStep& out);
    void OnTime(std::uint64_t now, DialogueStep& out);
    State GetState() const { return m_state; }
    bool Finished() const { return m_state == State::Succeeded || m_state == State::Failed; }
    long Model() const { return m_model; }
    void SetModel(long model) { m_model = model; }

private:
    CSettingsTable& m_table;
    Deadlines m_deadlines;
    State m_state = State::Idle;
    int m_attempt = 0;
    std::uint64_t m_deadline = 0;
    long m_model = 0;
};

// The items of one stored-settings answer ("*" then items separated by commas), as (key,
// value); items of other forms are skipped. Empty when the line is no answer.
SettingList ParseStoredSettings(std::string_view line);

// The command that sets the key to the value: exactly 8 characters. Empty when the key has no
// command, or when the value does not fit the command's field (the reason goes to the log; a
// cut command would lose its channel letter).
std::string CommandFor(int key, long value, std::vector<DialogueLog>& logs);

// An apply: for each (key, value) of the list whose value differs from the table's, the key's
// command is sent and acknowledged (up to three attempts); only an accepted value goes into
// the table.
class CCeeApply {
public:
    CCeeApply(CSettingsTable& table, SettingList list, Deadlines deadlines = {});
    void Start(std::uint64_t now, DialogueStep& out);
    void OnLine(std::string_view line, std::uint64_t now, DialogueStep& out);
    void OnTime(std::uint64_t now, DialogueStep& out);
    bool Finished() const { return m_finished; }

private:
    void NextItem(std::uint64_t now, DialogueStep& out);
    void WriteCommand(std::uint64_t now, DialogueStep& out);

    CSettingsTable& m_table;
    SettingList m_list;
    Deadlines m_deadlines;
    std::size_t m_item = 0;
    std::string m_command;
    int m_attempt = 0;
    std::uint64_t m_deadline = 0;
    bool m_waiting = false;
    bool m_finished = false;
};

// ---- depth formats --------------------------------------------------------------------------

// Depths of one line (CR and LF already removed) in the format numbered 1 to 9; the reading's
// trace flag is not used (every line is traced).
SounderReading DecodeDepthLine(std::string_view line, long format);

} // namespace bvsounder::cee
