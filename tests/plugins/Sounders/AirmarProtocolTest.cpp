// The Airmar dialogue driven with made-up times (no link, no waiting): what it sends, what it
// enters in the table, when it gives up; the set commands of an apply; the echo line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/sounder/AirmarProtocol.h"
#include "framework/sounder/EchoBlock.h"

namespace airmartest {

using namespace bvsounder;
using namespace bvsounder::airmar;

namespace {

// A fake sounder's answers to each command, fed back at once.
struct FakeAirmar {
    // The answer to the detection query. An empty string means the sounder stays silent; the 2
    // makes the dialogue take it for a dual frequency model.
    std::string qps = "$PAMTR,QPS,2*00";
    // A command without an entry here gets no answer, which is how a test makes one query run into
    // its deadline.
    std::map<std::string, std::string> replies;   // command without CR LF -> reply line
};

// Plays the sounder until the dialogue finishes. Each round takes the output of the last step,
// answers its writes, and lets the dialogue put its next output into the same step. It returns the
// commands in the order sent, gathers logs and panel entries in "all", and leaves in "now" the
// time the dialogue ended.
std::vector<std::string> RunToEnd(CAirmarDialogue& d, const FakeAirmar& fake, std::uint64_t& now, DialogueStep& all)
{
    std::vector<std::string> sent;
    DialogueStep step;
    d.Start(now, step);
    // The guard stops a dialogue that would not finish by itself; the checks of the state in the
    // callers then fail instead of the test hanging.
    for (int guard = 0; guard < 1000 && !d.Finished(); ++guard) {
        std::vector<std::string> writes = step.writes;
        for (const auto& l : step.logs)
            all.logs.push_back(l);
        all.panel.insert(all.panel.end(), step.panel.begin(), step.panel.end());
        // The step must be emptied before the answers go in, because OnLine() adds the next
        // commands to it. Clearing it later would lose them, and not clearing it would send the
        // old ones again.
        step.Clear();
        bool answered = false;
        for (const std::string& w : writes) {
            sent.push_back(w);
            // Cuts the CR LF off, so the command matches the keys of the reply map.
            const std::string command = w.substr(0, w.size() - 2);
            if (command == "$PAMTC,QPS" && !fake.qps.empty()) {
                d.OnLine("$GPGGA,ignored", now, step);   // noise first
                d.OnLine(fake.qps, now, step);
                answered = true;
            } else if (auto it = fake.replies.find(command); it != fake.replies.end()) {
                // A reply for some other option comes first. The dialogue has to pass over it and
                // go on waiting for the one it asked for.
                d.OnLine("$PAMTR,OPTION,OTHER,1", now, step);
                d.OnLine(it->second, now, step);
                answered = true;
            }
        }
        // Time moves in rounds without a write, by 100 ms each. A dialogue answered at once
        // therefore ends at its start time, while a deadline of 2000 takes 20 such rounds.
        if (!answered && writes.empty()) {
            now += 100;
            d.OnTime(now, step);
        }
    }
    // The output of a step is gathered at the top of the next round, so what the finishing step
    // produced is still waiting here. Without this the final panel list would be lost.
    for (const auto& l : step.logs)
        all.logs.push_back(l);
    all.panel.insert(all.panel.end(), step.panel.begin(), step.panel.end());
    return sent;
}

// The replies do not say which channel they belong to, so the dialogue has to know it from the
// query it sent last. The two channels differ in every option to make a mix-up visible. Some lines
// end in a checksum and some do not, and both kinds must be read.
FakeAirmar DualSounder()
{
    FakeAirmar f;
    f.replies = {
        {"$PAMTC,OPTION,Q,SOSTW,M", "$PAMTR,OPTION,SOSTW,15000*1A"},
        {"$PAMTC,OPTION,Q,RANGE,M", "$PAMTR,OPTION,RANGE,MANUAL,1"},
        {"$PAMTC,OPTION,Q,DBLANK,M", "$PAMTR,OPTION,DBLANK,3"},
        {"$PAMTC,OPTION,Q,PINGSPS,M", "$PAMTR,OPTION,PINGSPS,5,6,4,3*7F"},
        {"$PAMTC,OPTION,Q,PULSESPP,M", "$PAMTR,OPTION,PULSESPP,5,20,40,60"},
        {"$PAMTC,OPTION,Q,SOSTW,S", "$PAMTR,OPTION,SOSTW,14900"},
        {"$PAMTC,OPTION,Q,RANGE,S", "$PAMTR,OPTION,RANGE,AUTO"},
        {"$PAMTC,OPTION,Q,DBLANK,S", "$PAMTR,OPTION,DBLANK,4"},
        {"$PAMTC,OPTION,Q,PINGSPS,S", "$PAMTR,OPTION,PINGSPS,5,5,4,3"},
        {"$PAMTC,OPTION,Q,PULSESPP,S", "$PAMTR,OPTION,PULSESPP,6,12,18,24"},
    };
    return f;
}

} // namespace

TEST(AirmarDialogue, DualSounderIsDetectedAndBothChannelsRead)
{
    CSettingsTable table;
    CAirmarDialogue d(table);
    std::uint64_t now = 1000;
    DialogueStep all;
    const auto sent = RunToEnd(d, DualSounder(), now, all);
    EXPECT_EQ(d.GetState(), CAirmarDialogue::State::Succeeded);
    EXPECT_EQ(now, 1000u);   // every answer came at once: no deadline passed
    const std::vector<std::string> expected = {
        "$PAMTC,QPS\r\n",
        "$PAMTC,OPTION,Q,SOSTW,M\r\n", "$PAMTC,OPTION,Q,RANGE,M\r\n", "$PAMTC,OPTION,Q,DBLANK,M\r\n",
        "$PAMTC,OPTION,Q,PINGSPS,M\r\n", "$PAMTC,OPTION,Q,PULSESPP,M\r\n",
        "$PAMTC,OPTION,Q,SOSTW,S\r\n", "$PAMTC,OPTION,Q,RANGE,S\r\n", "$PAMTC,OPTION,Q,DBLANK,S\r\n",
        "$PAMTC,OPTION,Q,PINGSPS,S\r\n", "$PAMTC,OPTION,Q,PULSESPP,S\r\n"};
    EXPECT_EQ(sent, expected);
    // From key 6 on, odd keys belong to M and even keys to S. The M reply PINGSPS,5,6,4,3 fills
    // keys 9, 11, 13 and 15, and the S reply PULSESPP,6,12,18,24 fills 16, 18, 20 and 22. Key 1 is
    // the model, key 3 the M range (MANUAL,1 becomes 1) and key 2 the S range (AUTO becomes 4).
    const SettingList entries = {{1, 2}, {2, 4}, {3, 1}, {6, 14900}, {7, 15000}, {8, 5}, {9, 5}, {10, 5}, {11, 6},
                                 {12, 4}, {13, 4}, {14, 3}, {15, 3}, {16, 6}, {17, 5}, {18, 12}, {19, 20}, {20, 18},
                                 {21, 40}, {22, 24}, {23, 60}, {24, 4}, {25, 3}};
    EXPECT_EQ(table.Entries(), entries);
    EXPECT_EQ(all.panel, entries);   // the whole table, ascending keys, at the end
    std::vector<std::string> texts;
    for (const auto& l : all.logs)
        texts.push_back(l.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Detected AirMar AirmarSounder (Dual frequency model )."), texts.end());
    // M is logged as the hi frequency and S as the lo one. Velocities are held in tenths: 15000
    // reads as 1500.0 m/s.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "AirMar AirmarSounder sound velocity setting for hi frequency = [1500.0 m/s]."),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "AirMar AirmarSounder range setting for lo frequency = [AUTO]."),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "AirMar AirmarSounder cycles per ping settings for lo frequency = [6,12,18,24]."),
              texts.end());
}

TEST(AirmarDialogue, SingleFrequencySounderIsAskedOnlyForTheMasterAndSilentQueriesTimeOut)
{
    FakeAirmar fake = DualSounder();
    // Model 0 has one frequency, so no query for S may go out.
    fake.qps = "$PAMTR,QPS,0";
    fake.replies.erase("$PAMTC,OPTION,Q,DBLANK,M");   // never answered
    CSettingsTable table;
    CAirmarDialogue d(table, Deadlines{2000, 2000, 3});
    std::uint64_t now = 0;
    DialogueStep all;
    const auto sent = RunToEnd(d, fake, now, all);
    EXPECT_EQ(d.GetState(), CAirmarDialogue::State::Succeeded);
    // One detection command and the five M queries. The unanswered DBLANK query is among them
    // once: a query that times out is not repeated, and the dialogue goes on to the next one and
    // still succeeds.
    EXPECT_EQ(sent.size(), 6u);
    for (const std::string& s : sent)
        EXPECT_EQ(s.find(",S\r\n"), std::string::npos) << s;
    // A setting that was not answered is missing from the table, not entered as 0.
    EXPECT_FALSE(table.Has(kBlankingM));
    EXPECT_EQ(now, 2000u);   // one query deadline passed
    EXPECT_EQ(table.Get(kModel), 0);
}

TEST(AirmarDialogue, DetectionGivesUp)
{
    struct Case {
        const char* name;
        std::string qps;
        int writes;
        std::uint64_t endTime;
    };
    // Silence costs three attempts of 2000 each, so the end comes at 6000. An answer with the
    // unknown model 7 is final: one write, no retry, and the time still at 0.
    const Case cases[] = {
        {"no answer: three attempts of 2 s", "", 3, 6000},
        {"an answer without a model ends at once", "$PAMTR,QPS,7*3A", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAirmar fake;
        fake.qps = c.qps;
        CSettingsTable table;
        CAirmarDialogue d(table);
        std::uint64_t now = 0;
        DialogueStep all;
        const auto sent = RunToEnd(d, fake, now, all);
        EXPECT_EQ(d.GetState(), CAirmarDialogue::State::Failed);
        EXPECT_EQ(static_cast<int>(sent.size()), c.writes);
        EXPECT_EQ(now, c.endTime);
    }
}

TEST(AirmarDialogue, ValuesOfAnEarlierStartAreKept)
{
    // The table outlives both dialogues, so the second one starts with the values the first one
    // entered.
    CSettingsTable table;
    {
        CAirmarDialogue first(table);
        std::uint64_t now = 0;
        DialogueStep all;
        RunToEnd(first, DualSounder(), now, all);
    }
    FakeAirmar later = DualSounder();
    later.replies["$PAMTC,OPTION,Q,SOSTW,M"] = "$PAMTR,OPTION,SOSTW,14000";
    CAirmarDialogue second(table);
    std::uint64_t now = 0;
    DialogueStep all;
    RunToEnd(second, later, now, all);
    // The second read-out answers 14000, but key 7 is already held and keeps 15000. The log below
    // still reports what the sounder said, 1400.0 m/s.
    EXPECT_EQ(table.Get(kVelocityM), 15000);
    bool logged = false;
    for (const auto& l : all.logs)
        logged |= l.text == "AirMar AirmarSounder sound velocity setting for hi frequency = [1400.0 m/s].";
    EXPECT_TRUE(logged);
}

TEST(AirmarApply, OnlyChangedKeysSendTheirOption)
{
    // Builds a new table for each case, since ApplySettings() changes the one it is given. Keys 6,
    // 14, 16, 18, 20, 22 and 24 are left out on purpose: the cases on missing values need them
    // absent.
    auto filled = [] {
        auto table = std::make_unique<CSettingsTable>();
        for (const auto& [k, v] : SettingList{{1, 2}, {3, 1}, {2, 1}, {7, 15000}, {9, 5}, {11, 6}, {13, 4}, {15, 3},
                                              {17, 5}, {19, 20}, {21, 40}, {23, 60}, {25, 3}, {8, 5}, {10, 5}, {12, 4}})
            table->Enter(k, v);
        return table;
    };
    struct Case {
        const char* name;
        SettingList list;
        std::vector<std::string> commands;
    };
    // A command carries all values of its option, taken from the table as changed so far. With 17
    // set to 6 the first PULSESPP is 6,20,40,60; then 19 set to 21 gives 6,21,40,60. In the first
    // case only key 11 differs from the table, so one command goes out. The slave PINGSPS needs
    // keys 8, 10, 12 and 14, and without 14 it cannot be built.
    const Case cases[] = {
        {"only key 11", {{1, 2}, {3, 1}, {7, 15000}, {9, 5}, {11, 8}, {13, 4}, {15, 3}},
         {"$PAMTC,OPTION,SET,PINGSPS,5,8,4,3,M\r\n"}},
        {"two keys of one option: sent twice", {{17, 6}, {19, 21}},
         {"$PAMTC,OPTION,SET,PULSESPP,6,20,40,60,M\r\n", "$PAMTC,OPTION,SET,PULSESPP,6,21,40,60,M\r\n"}},
        {"range to Auto", {{3, 4}, {2, 4}}, {"$PAMTC,OPTION,SET,RANGE,4,M\r\n", "$PAMTC,OPTION,SET,RANGE,4,S\r\n"}},
        {"velocity and blanking", {{7, 14990}, {25, 5}},
         {"$PAMTC,OPTION,SET,SOSTW,14990,M\r\n", "$PAMTC,OPTION,SET,DBLANK,5,M\r\n"}},
        {"a slave pings value missing: nothing sent", {{8, 6}}, {}},
        {"keys not held and the model send nothing", {{6, 15000}, {1, 0}, {24, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = filled();
        std::vector<DialogueLog> logs;
        EXPECT_EQ(ApplySettings(*table, c.list, logs), c.commands);
    }
    auto table = filled();
    std::vector<DialogueLog> logs;
    ApplySettings(*table, {{1, 0}, {8, 6}}, logs);
    EXPECT_EQ(table->Get(kModel), 0);   // a key without a command changes the table only
    // Key 8 takes its new value although its command could not be built for want of key 14.
    EXPECT_EQ(table->Get(8), 6);
}

// ---- echo line ------------------------------------------------------------------------------

namespace {

// Builds a line of exactly "fields" fields: the depth in field 2, the flags in field 6, and the
// amplitudes from kFirstSampleField on. Samples not given become "00" and the other fields "0". A
// small count cuts the line short, which the tests of the length limit use.
std::string EchoLineText(const std::string& depth, const std::string& flags, const std::vector<std::string>& amplitudes,
                         std::size_t fields = kEchoFields)
{
    std::string line;
    for (std::size_t i = 0; i < fields; ++i) {
        if (i)
            line += ',';
        if (i == 0)
            line += "$PAMTR";
        else if (i == 1)
            line += "TS";
        else if (i == 2)
            line += depth;
        else if (i == 6)
            line += flags;
        else if (i >= kFirstSampleField && i - kFirstSampleField < amplitudes.size())
            line += amplitudes[i - kFirstSampleField];
        else if (i >= kFirstSampleField)
            line += "00";
        else
            line += "0";
    }
    return line;
}

// Reads a big-endian value: the bytes 00 00 04 D2 give 1234. Each of the upper bytes is widened
// before the shift, as a byte of 80 or more shifted by 24 would not fit an int. There is no bounds
// check, so o + 3 must lie inside the block.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t o)
{
    return (std::uint32_t(b[o]) << 24) | (std::uint32_t(b[o + 1]) << 16) | (std::uint32_t(b[o + 2]) << 8) | b[o + 3];
}
// Big-endian as well: 4F 1A gives 20250. The cast brings the int result of the shift back to 16
// bits.
std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t o)
{
    return static_cast<std::uint16_t>((b[o] << 8) | b[o + 1]);
}

} // namespace

TEST(AirmarEchoLine, DepthRangeAndSamples)
{
    EchoLine e;
    // The depth field counts hundredths of a metre, so 1234 is 12.34 m. The flags are hexadecimal:
    // 18 gives the range 20250, three times the 6750 that 08 gives in the next test.
    ASSERT_TRUE(DecodeEchoLine(EchoLineText("1234", "18", {"FF", "0A", "zz", "1FF"}), e));
    EXPECT_TRUE(e.depthValid);
    EXPECT_DOUBLE_EQ(e.depthMetres, 12.34);
    // 58 bytes of header and 900 samples of 2 bytes make 1858. The size is asserted first because
    // the reads below do not check it. The header repeats the 900 at offset 50 and the 2 at offset
    // 52.
    ASSERT_EQ(e.block.size(), 1858u);
    EXPECT_EQ(e.block[5], '2');
    EXPECT_EQ(e.block[6], 'C');
    EXPECT_EQ(e.block[7], 'M');
    for (std::size_t o : {0u, 1u, 2u, 3u, 4u, 8u, 13u, 14u, 17u})
        EXPECT_EQ(e.block[o], 0) << o;
    EXPECT_EQ(U32At(e.block, 18), 1234u);
    EXPECT_EQ(U16At(e.block, 36), 20250u);
    EXPECT_EQ(U16At(e.block, 50), 900u);
    EXPECT_EQ(U16At(e.block, 52), 2u);
    // FF -> FF 00, 0A -> 0A 00, not hexadecimal -> 0, only the low 8 bits of 1FF.
    const std::uint8_t samples[] = {0xFF, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xFF, 0x00};
    for (std::size_t i = 0; i < sizeof samples; ++i)
        EXPECT_EQ(e.block[58 + i], samples[i]) << i;
}

TEST(AirmarEchoLine, WhichLinesTakePart)
{
    // A line needs at least 920 fields, and more do no harm. The flags 08 and 10 give 6750 and
    // 13500, while 07, with just the three lowest bits set, gives 1688. In the last case the two
    // halves together would have more than 920 fields, but the line ends at the CR and so counts
    // 500.
    const struct {
        const char* name;
        std::string line;
        bool decoded;
        std::uint16_t range;
    } cases[] = {
        {"919 fields", EchoLineText("100", "00", {}, 919), false, 0},
        {"920 fields", EchoLineText("100", "07", {}, 920), true, 1688},
        {"more fields", EchoLineText("100", "08", {}, 930), true, 6750},
        {"flags 10", EchoLineText("100", "10", {}, 920), true, 13500},
        {"no TS", [] { std::string l = EchoLineText("100", "00", {}); l.replace(l.find("TS"), 2, "XX"); return l; }(),
         false, 0},
        {"cut at CR", EchoLineText("100", "00", {}, 500) + "\r" + EchoLineText("1", "0", {}, 500), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EchoLine e;
        EXPECT_EQ(DecodeEchoLine(c.line, e), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(e.range, c.range);
        }
    }
    // The depth field is read whole: a field that is no number, or a number with anything after
    // it, makes no depth (the block still carries the echoes); blanks around it are padding.
    const struct {
        const char* field;
        bool valid;
        double metres;
        // The block holds whole centimetres, so 1234.5 goes in as 1234 while depthMetres keeps
        // 12.345. An invalid depth is written as 0.
        std::uint32_t headerCm;
    } depths[] = {
        {"deep", false, 0.0, 0}, {"1234x", false, 0.0, 0}, {"12 34", false, 0.0, 0}, {"", false, 0.0, 0},
        {"1234", true, 12.34, 1234}, {" 1234 ", true, 12.34, 1234}, {"1234.5", true, 12.345, 1234},
    };
    for (const auto& d : depths) {
        SCOPED_TRACE(d.field);
        EchoLine e;
        ASSERT_TRUE(DecodeEchoLine(EchoLineText(d.field, "00", {}), e));
        EXPECT_EQ(e.depthValid, d.valid);
        EXPECT_DOUBLE_EQ(e.depthMetres, d.metres);
        EXPECT_EQ(U32At(e.block, 18), d.headerCm);
    }
}

} // namespace airmartest
