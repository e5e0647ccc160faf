// The CEE HydroSystems dialogues driven with made-up times: detection, the stored settings, the
// acknowledged 8-character commands (and the ones refused because the value does not fit), and
// the nine depth formats.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "framework/sounder/CeehydroProtocol.h"

namespace ceetest {

using namespace bvsounder;
using namespace bvsounder::cee;

TEST(CeeDialogue, DetectionAndStoredSettings)
{
    struct Case {
        const char* answer;
        long model;
    };
    // "LF" gives 1, "HF" 2 and "HF Dual" 3, so the longer name must not be taken for plain "HF". A
    // bare "Cee" still counts as detected, with model 0, and the read-out follows.
    const Case cases[] = {{"CeeEcho LF v1", 1}, {"CeeEcho HF v2", 2}, {"CeeEcho HF Dual", 3}, {"Cee", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        CSettingsTable table;
        CCeeDialogue d(table, Deadlines{2000, 2000, 2000, 3});
        DialogueStep step;
        d.Start(0, step);
        EXPECT_EQ(step.writes, std::vector<std::string>{"*n1234567"});
        step.Clear();
        // The noise line must neither end the detection nor cause a write; the one "*G1234567"
        // checked below answers the line after it.
        d.OnLine("noise", 10, step);
        d.OnLine(c.answer, 20, step);
        EXPECT_EQ(step.writes, std::vector<std::string>{"*G1234567"});
        ASSERT_FALSE(step.panel.empty());
        EXPECT_EQ(step.panel.front(), std::make_pair(int(kModel), c.model));
        step.Clear();
        // A leading H or L names the channel and the next letter the setting: Ht025 enters 25
        // under key 9, and Lcm the character 'm' under key 25. "Hl N" enters the blank after the l
        // under key 13, and the HlT that follows comes too late to replace it. Xz9 and the lone H
        // enter nothing.
        d.OnLine("*s070000,i05,v1500000,H1,L0,Ht025,Lg012,Hl N,HlT,Lcm,Hm00350,Lw33,Hp2,Lo100,Hq5,Xz9,H", 30, step);
        d.OnLine("*s050000,Hc", 40, step);   // a later answer: held keys keep their values
        d.OnTime(2019, step);
        EXPECT_FALSE(d.Finished());          // the read-out always lasts its full time
        // The read-out began with the detection answer at 20 and lasts 2000, so 2019 is still too
        // early and 2020 ends it.
        d.OnTime(2020, step);
        EXPECT_EQ(d.GetState(), CCeeDialogue::State::Succeeded);
        // The model is not among the entries: it went to the panel but not into the table.
        const SettingList expected = {{1, 70000}, {2, 5},  {3, 1500000}, {7, 1},   {8, 0},   {9, 25},
                                      {12, 12},   {13, ' '}, {15, 350}, {18, 33}, {19, 2}, {22, 100}, {23, 5},
                                      {25, 'm'}};
        EXPECT_EQ(table.Entries(), expected);
    }
}

TEST(CeeDialogue, NoAnswerFailsAfterThreeAttempts)
{
    CSettingsTable table;
    CCeeDialogue d(table);
    DialogueStep step;
    d.Start(0, step);
    for (std::uint64_t t = 0; t <= 7000 && !d.Finished(); t += 50)
        d.OnTime(t, step);
    EXPECT_EQ(d.GetState(), CCeeDialogue::State::Failed);
    // The step is not cleared between the calls, so it holds the writes of all attempts.
    EXPECT_EQ(step.writes.size(), 3u);
    EXPECT_EQ(step.logs.back().level, 1);
}

TEST(CeeCommands, EightCharactersOrRefused)
{
    // A command is a star, a letter and six characters for digits, padding and channel. Velocity
    // 1500000 goes out without its leading 1, as 500000. Values too wide for their digits are
    // refused: 123456 for the five of a draft, 1234567 for the six of the range, 100 for the two
    // of the pings. So is character 0 as a mode. The lowest long is there because negating it or
    // subtracting from it would overflow.
    const struct {
        int key;
        long value;
        const char* command;   // empty: refused
    } cases[] = {
        {kVelocity, 1500000, "*v500000"}, {kPings, 5, "*i05    "},      {kBlankingH, 350, "*m00350H"},
        {kModeL, 'm', "*cm    L"},        {kModeH, 's', "*cs    H"},      {kTvgH, 'T', "*lT    H"},
        {kRange, 70000, "*s070000"},      {kEnableH, 1, "*bHHHHHH"},      {kEnableL, 0, "*hLLLLLL"},
        {kThresholdL, 25, "*t025  L"},    {kGainH, 7, "*g007  H"},        {kFrequencyH, 200, "*w0200 H"},
        {kPulsesL, 3, "*p03   L"},        {kDraftL, 1200, "*o01200L"},    {kIndexH, 50, "*q00050H"},
        {kDraftH, 123456, ""},            {kRange, 1234567, ""},          {kModeL, 0, ""},
        {kModel, 3, ""},                  {kPings, 100, ""},
        {kVelocity, std::numeric_limits<long>::min(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.value));
        std::vector<DialogueLog> logs;
        const std::string command = CommandFor(c.key, c.value, logs);
        EXPECT_EQ(command, c.command);
        // The model has no command at all, so its empty result is not held to the rule that a
        // refusal logs one line of level 1.
        if (command.empty() && c.key != kModel) {
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0].level, 1);
        }
    }
}

TEST(CeeApply, AcceptedValuesOnlyEnterTheTable)
{
    CSettingsTable table;
    for (const auto& [k, v] : SettingList{{kPings, 10}, {kVelocity, 1490000}, {kModeL, 'a'}, {kDraftH, 0}})
        table.Enter(k, v);
    // The commands go out one at a time, and the next waits for the answer to the last. The model
    // and the draft that is too wide are in the list to show that they send nothing and do not
    // hold up the rest.
    CCeeApply apply(table, {{kPings, 5}, {kVelocity, 1500000}, {kModel, 3}, {kModeL, 'm'}, {kDraftH, 123456}});
    DialogueStep step;
    std::uint64_t now = 0;
    apply.Start(now, step);
    EXPECT_EQ(step.writes, std::vector<std::string>{"*i05    "});
    step.Clear();
    // A depth line arriving between command and answer is neither acceptance nor rejection, so the
    // dialogue keeps waiting.
    apply.OnLine("12.3", now, step);
    apply.OnLine("OK", now, step);                   // pings accepted
    EXPECT_EQ(step.writes, std::vector<std::string>{"*v500000"});
    step.Clear();
    // A rejection is not retried: the table keeps 1490000 and the next command goes out at once.
    apply.OnLine("ERR 3", now, step);                // velocity rejected
    EXPECT_EQ(step.writes, std::vector<std::string>{"*cm    L"});
    step.Clear();
    for (now = 100; now <= 6000 && !apply.Finished(); now += 100)   // the mode is never answered
        apply.OnTime(now, step);
    EXPECT_TRUE(apply.Finished());
    EXPECT_EQ(step.writes, (std::vector<std::string>{"*cm    L", "*cm    L"}));   // attempts 2 and 3
    // Three attempts of 2000 end at 6000, and the loop adds its 100 once more before it sees that
    // the dialogue has finished.
    EXPECT_EQ(now, 6100u);
    EXPECT_EQ(table.Get(kPings), 5);
    EXPECT_EQ(table.Get(kVelocity), 1490000);
    EXPECT_EQ(table.Get(kModeL), 'a');
    EXPECT_EQ(table.Get(kDraftH), 0);    // refused: too wide for its field
    EXPECT_FALSE(table.Has(kModel));
}

TEST(CeeDepthFormats, EachFormat)
{
    // Formats 1 and 4 count hundredths, so 1234 is 12.34. Format 2 takes the metres, not the feet,
    // yet a bad number in the feet field, a wrong checksum or a negative depth drops the line.
    // Format 4 likewise needs both numbers to be good though it uses the first.
    const struct {
        long format;
        const char* line;
        // Says which depths the line gave. In format 9 the last number decides: 2 gives the low
        // depth, 3 both and 0 none.
        unsigned flags;
        double hi;
        double lo;
    } cases[] = {
        {1, "xet B 01234 05678", kDepthHi | kDepthLo, 12.34, 56.78},
        {1, "xet H 01234", kDepthHi, 12.34, 0},
        {1, "xet L 01234", 0, 0, 0},
        {2, "$SDDBT,32.8,f,10.0,M,5.4,F*0F", kDepthHi, 10.0, 0},
        {2, "$SDDBT,32.8,f,10.0,M,5.4,F*0E", 0, 0, 0},
        {2, "$SDDBT", 0, 0, 0},
        {2, "$SDDBT,32.8,f,12.5x,M", 0, 0, 0},
        {2, "$SDDBT,32.8x,f,10.0,M", 0, 0, 0},
        {2, "$SDDBT,32.8,f,-10.0,M", 0, 0, 0},
        {3, "$SDDBS,32.8,f,11.5", kDepthHi, 11.5, 0},
        {3, "$SDDBS,32.8,f,11.5,M,5.4,F", kDepthHi, 11.5, 0},
        {4, " ,1234,567", kDepthHi, 12.34, 0},
        {4, ",1234", 0, 0, 0},
        {4, ",1234x,567", 0, 0, 0},
        {4, ",1234,567x", 0, 0, 0},
        {4, ",-1234,567", 0, 0, 0},
        {5, "DA 12.3 f", kDepthHi, 12.3 * 0.3048, 0},
        {5, "DB 20.0", kDepthLo, 0, 20.0},
        {5, "DA12.0 DB30.0", kDepthHi | kDepthLo, 12.0, 30.0},
        {6, "DA 12.3", 0, 0, 0},
        {7, "1 12.5 1 2 3 4 7", kDepthHi, 12.5, 0},
        {7, "1 12.5 1 2 3", 0, 0, 0},
        {8, "1 7.25 3 0", kDepthHi, 7.25, 0},
        {9, "1 5.5 40.5 0 0 2", kDepthLo, 0, 40.5},
        {9, "1 5.5 40.5 0 0 3", kDepthHi | kDepthLo, 5.5, 40.5},
        {9, "1 5.5 40.5 0 0 0", 0, 0, 0},
        {10, "DA 12.3", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + ": " + c.line);
        // A trailing f in format 5 means feet, so 12.3 becomes 3.74904 m. Format 7 yields nothing
        // from a line cut to five numbers.
        const SounderReading r = DecodeDepthLine(c.line, c.format);
        EXPECT_EQ(r.flags, c.flags);
        // A depth whose flag is not set must come back as 0, so both depths are compared in every
        // case. The tolerance takes up the rounding of the conversions.
        EXPECT_NEAR(r.depthHi, c.hi, 1e-9);
        EXPECT_NEAR(r.depthLo, c.lo, 1e-9);
    }
}

} // namespace ceetest
