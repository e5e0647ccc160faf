// The command dialogue of the Korvosound sounders against a scripted sounder on a clock of the
// test's own: the exact command sequences per mode and protocol, what is stored from the
// answers, the printed settings, the reply deadline, and the single command exchange fed byte
// by byte.
#include <gtest/gtest.h>

#include <QStringList>
#include <deque>

#include "FakeSounder.h"
#include "Korvosound/protocol/KorvosoundCommands.h"

using bvkorvo::CCommandDialogue;
using bvkorvo::CCommandExchange;
using bvkorvo::CControlParameters;
using Strings = std::vector<std::string>;

namespace {

// A port whose far end is a FakeSounder and whose clock moves only when the dialogue waits.
class ScriptedPort : public bvkorvo::ICommandPort {
public:
    bvtest::FakeSounder sounder;
    // Simulated milliseconds. Nothing here sleeps, so a 2000 ms deadline costs no real time, and
    // the tests compare differences from a start value rather than absolute times.
    std::uint64_t now = 1000;
    bool stopping = false;
    QStringList log;
    int refreshes = 0;
    // Answer bytes the dialogue has not read yet. Write appends to them, and Read hands them over
    // in one piece.
    std::string pending;

    bool IsOpen() override { return true; }
    void Purge() override { pending.clear(); }
    // The answer is computed during the write itself, so it is ready before the first Read. Each
    // call must carry one whole command, because the bytes go to the sounder as a single command.
    void Write(const std::string& bytes) override
    {
        std::string command = bytes;
        // One trailing CR is taken off, so the recorded commands carry no line end and a lone CR
        // is recorded as the empty command "".
        if (!command.empty() && command.back() == '\r')
            command.pop_back();
        pending += sounder.Answer(command);
    }
    // False means that a stop cut an interruptible read short. A wait without data still returns
    // true and leaves the bytes as they were, so the caller has to recognise a time-out by the
    // clock.
    bool Read(std::string& bytes, int waitMs, bool interruptible) override
    {
        if (interruptible && stopping)
            return false;
        if (pending.empty()) {
            // Silence moves the clock by the full wait. A caller polling with a wait of 0 would
            // leave the time standing and not reach its deadline.
            now += static_cast<std::uint64_t>(waitMs);
            return true;
        }
        bytes += pending;
        pending.clear();
        now += 1;
        return true;
    }
    std::uint64_t NowMs() override { return now; }
    bool Stopping() override { return stopping; }
    // Level and text are joined as "4|text", so one exact list lookup checks both.
    void Log(int level, const QString& text) override { log << QString::number(level) + QLatin1Char('|') + text; }
    void RefreshPanel() override { ++refreshes; }
};

Strings Concat(std::initializer_list<Strings> parts)
{
    Strings all;
    for (const Strings& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A space, then an empty command (a lone CR). A sounder that answers gets this pair before its
// settings are read or written.
const Strings kCommandMode = {" ", ""};
// Three common queries, then nine settings asked for the low and the high channel in turn: 3 + 2 *
// 9 = 21. The order counts, because whole sequences are compared.
const Strings kDualQueries = {"#txpower", "#interval", "#sound",     "#rangel",     "#rangeh",   "#txlengthl",
                              "#txlengthh", "#gainl",  "#gainh",     "#tvgsprdl",   "#tvgsprdh", "#tvgabsl",
                              "#tvgabsh", "#attnl",    "#attnh",     "#deadzonel",  "#deadzoneh", "#thresholdl",
                              "#thresholdh", "#offsetl", "#offseth"};

struct SequenceCase {
    const char* name;
    int protocol;
    int mode;
    // Set on the fake sounder and not on the dialogue, which has to find out about the channels by
    // asking "#rangeh".
    bool d24;
    Strings expected;
};

} // namespace

TEST(KorvosoundDialogue, StartUpSequencePerModeAndProtocol)
{
    // "#txpower" and "#interval" are in this list although they are also asked just before it, so
    // a plain single-channel start-up sends both twice.
    const Strings singlePlain = {"#range", "#txlength", "#txpower", "#interval", "#gain",     "#tvgsprd",
                                 "#tvgabs", "#attn",    "#deadzone", "#threshold", "#offset"};
    // The protocol picks the output command (0 gives "#output 2", 5 gives 100, 7 gives 4, 3 gives
    // none). The mode picks the frequency command: 0 "#setfl", 1 "#setfh", 2 "#setfd". With
    // channels present, the first "#rangeh" is answered and the settings of mode 1 get the suffix
    // "h".
    const std::vector<SequenceCase> cases = {
        // Dual: frequencies (one round), the 21 queries, output, echo off, dual frequency, go.
        {"dual EU400 ASCII", 0, 2, true,
         Concat({kCommandMode, {"", "##vfreql", "##vfreqh"}, kCommandMode, {"#echo 0"}, kDualQueries,
                 {"#output 2", "#echo 0", "#setfd", "#go"}})},
        {"single low EU400", 0, 0, false,
         Concat({kCommandMode, {"#echo 0", "#txpower", "#interval", "#sound"}, singlePlain,
                 {"#output 2", "#echo 0", "#setfl", "#go"}})},
        // Protocol 3 is no EU400 output: the channels are asked for.
        {"no output command", 3, 0, false,
         Concat({kCommandMode, {"#rangeh", "#rangeh", "#rangeh", "#rangeh", "#echo 0", "#txpower", "#interval", "#sound"}, singlePlain, {"#echo 0", "#setfl", "#go"}})},
        {"D24 high channel", 5, 1, true,
         Concat({kCommandMode, {"#rangeh", "#echo 0", "#txpower", "#interval", "#sound"},
                 {"#rangeh", "#txlengthh", "#gainh", "#tvgsprdh", "#tvgabsh", "#attnh", "#deadzoneh", "#thresholdh", "#offseth"},
                 {"#output 100", "#echo 0", "#setfh", "#go"}})},
        // A D24 sounder that does not know "#rangeh": four tries, then plain commands.
        {"D24 without channels", 7, 0, false,
         Concat({kCommandMode, {"#rangeh", "#rangeh", "#rangeh", "#rangeh", "#echo 0", "#txpower", "#interval", "#sound"},
                 singlePlain, {"#output 4", "#echo 0", "#setfl", "#go"}})},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPort port;
        port.sounder.d24 = c.d24;
        CControlParameters parameters;
        CCommandDialogue dialogue(port, parameters);
        // Protocol and mode must be set before StartUp, which chooses its commands by them.
        dialogue.protocol = c.protocol;
        dialogue.mode = c.mode;
        dialogue.StartUp();
        EXPECT_EQ(port.sounder.commands, c.expected);
        // One refresh for the whole read-out, not one for each value stored.
        EXPECT_EQ(port.refreshes, 1);
        EXPECT_TRUE(port.log.contains(QStringLiteral("4|Read current echosounder parameters...")));
        EXPECT_TRUE(port.log.contains(QStringLiteral("64|Sending Command [#go] => [OK].")));
    }
}

TEST(KorvosoundDialogue, WhatTheReadOutStores)
{
    ScriptedPort port;
    port.sounder.d24 = true;
    CControlParameters parameters;
    CCommandDialogue dialogue(port, parameters);
    dialogue.protocol = 0;
    dialogue.mode = 2;
    dialogue.StartUp();
    // Frequencies with "%ld", settings with "%.3lf"; a query acknowledged without a value is 0.
    EXPECT_EQ(parameters.Get(QStringLiteral("FrequencyLo")), QStringLiteral("200000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("FrequencyHi")), QStringLiteral("450000"));
    // These members hold 200000 and 450000 even when nothing was detected, as FrequencyLimits
    // shows. The stored texts above are therefore the real proof of detection.
    EXPECT_EQ(dialogue.frequencyLo, 200000u);
    EXPECT_EQ(dialogue.frequencyHi, 450000u);
    EXPECT_EQ(parameters.Get(QStringLiteral("RangeLo")), QStringLiteral("10000.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("RangeHi")), QStringLiteral("15000.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Interval")), QStringLiteral("0.500"));
    EXPECT_EQ(parameters.Get(QStringLiteral("TxPower")), QStringLiteral("-6.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("GainLo")), QStringLiteral("0.000"));
    EXPECT_TRUE(port.log.contains(QStringLiteral("4|Detected Lo frequency: 200 kHz.")));
    EXPECT_TRUE(port.log.contains(QStringLiteral("4|Detected Hi frequency: 450 kHz.")));

    // Mode 1 on a sounder with channels: the range is read with "#rangeh" into "Range".
    ScriptedPort single;
    single.sounder.d24 = true;
    CControlParameters singleParameters;
    CCommandDialogue singleDialogue(single, singleParameters);
    singleDialogue.protocol = 6;
    singleDialogue.mode = 1;
    // Called on its own, so neither command mode nor frequency detection has run before it.
    singleDialogue.ReadParametersSingle();
    EXPECT_EQ(singleParameters.Get(QStringLiteral("Range")), QStringLiteral("15000.000"));
    // A key that was not stored reads as a null string. In single mode the high channel's range
    // goes under the plain key.
    EXPECT_EQ(singleParameters.Get(QStringLiteral("RangeHi")), QString());
}

TEST(KorvosoundDialogue, FrequencyLimits)
{
    struct Case {
        unsigned long lo, hi;
        bool loTaken, hiTaken;
    };
    // Both limits are exclusive: low takes 20001 to 399999, high takes 180001 to 1099999. The last
    // row pairs a good low frequency with a missing high one, to show that each is judged by
    // itself.
    const Case cases[] = {{20000, 180000, false, false},   {20001, 180001, true, true}, {399999, 1099999, true, true},
                          {400000, 1100000, false, false}, {200000, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        ScriptedPort port;
        port.sounder.frequencyLo = c.lo;
        port.sounder.frequencyHi = c.hi;
        CControlParameters parameters;
        CCommandDialogue dialogue(port, parameters);
        const int result = dialogue.DetectFrequencies();
        EXPECT_EQ(result, c.loTaken && c.hiTaken ? 0 : -1);
        // A refused frequency leaves the default in place. In the last row the detected value
        // equals that default, so the check of the stored key below is what tells them apart.
        EXPECT_EQ(dialogue.frequencyLo, c.loTaken ? c.lo : 200000u);
        EXPECT_EQ(dialogue.frequencyHi, c.hiTaken ? c.hi : 450000u);
        EXPECT_EQ(parameters.Get(QStringLiteral("FrequencyLo")).isEmpty(), !c.loTaken);
        // Four rounds when a frequency stays undetected.
        const auto rounds = std::count(port.sounder.commands.begin(), port.sounder.commands.end(), "##vfreql");
        // In the last row the low frequency is found at once, yet "##vfreql" is asked in all four
        // rounds: a round repeats both queries.
        EXPECT_EQ(rounds, c.loTaken && c.hiTaken ? 1 : 4);
    }
}

TEST(KorvosoundDialogue, ApplySendsThePrintedSettingsOnce)
{
    ScriptedPort port;
    CControlParameters parameters;
    // Keys left out here, such as the one for "#txlength", are sent as 0. RangeLo serves the dual
    // part further down.
    parameters.SetText(QStringLiteral("Interval=0.500;TxPower=-6.000;Sound=1500.000;Range=20000.000;TvgAbsorb=0.100;"
                                      "Gain=-6.000;RangeLo=5000.000;"));
    CCommandDialogue dialogue(port, parameters);
    dialogue.protocol = 0;
    dialogue.mode = 0;
    EXPECT_FALSE(dialogue.ApplyIfRequested());   // "Apply" absent
    EXPECT_TRUE(port.sounder.commands.empty());
    parameters.SetInt(QStringLiteral("Apply"), 1);
    EXPECT_TRUE(dialogue.ApplyIfRequested());
    // Interval, sound speed and absorption are printed with two decimals and the rest as whole
    // numbers: 0.500 becomes "0.50", -6.000 becomes "-6".
    const Strings expected = Concat({kCommandMode,
                                     {"#interval 0.50", "#txpower -6", "#sound 1500.00", "#range 20000", "#txlength 0",
                                      "#gain -6", "#tvgsprd 0", "#tvgabs 0.10", "#attn 0", "#deadzone 0", "#threshold 0",
                                      "#offset 0", "#go"}});
    EXPECT_EQ(port.sounder.commands, expected);
    // The request clears itself. Without this the next call would send all settings again.
    EXPECT_EQ(parameters.Get(QStringLiteral("Apply")), QStringLiteral("0"));
    EXPECT_EQ(port.refreshes, 1);
    port.sounder.commands.clear();
    EXPECT_FALSE(dialogue.ApplyIfRequested());
    EXPECT_TRUE(port.sounder.commands.empty());

    // Dual: echo off first, then the 21 settings from the channel keys.
    parameters.SetInt(QStringLiteral("Apply"), 1);
    dialogue.mode = 2;
    EXPECT_TRUE(dialogue.ApplyIfRequested());
    // 25 commands: indices 0 and 1 are command mode, 2 is echo off, 3 to 23 the settings, 24 the
    // start. The assertion stops the test before the indexed checks could run past the end.
    ASSERT_EQ(port.sounder.commands.size(), 2u + 1 + 21 + 1);
    EXPECT_EQ(port.sounder.commands[2], "#echo 0");
    EXPECT_EQ(port.sounder.commands[3], "#interval 0.50");
    // Interval, power and sound speed take indices 3 to 5, so the channel pairs start at 6. The
    // range comes from RangeLo (5000) and not from Range (20000); RangeHi is absent and gives 0.
    EXPECT_EQ(port.sounder.commands[6], "#rangel 5000");
    EXPECT_EQ(port.sounder.commands[7], "#rangeh 0");
    EXPECT_EQ(port.sounder.commands.back(), "#go");
}

TEST(KorvosoundDialogue, SilentSounderCostsTheDeadlineAndTheSequenceGoesOn)
{
    ScriptedPort port;
    // No command is answered, not even the first.
    port.sounder.silentAfter = 0;
    CControlParameters parameters;
    CCommandDialogue dialogue(port, parameters);
    dialogue.protocol = 0;
    dialogue.mode = 0;
    const std::uint64_t start = port.now;
    dialogue.StartUp();
    // Command mode not reached: only interval, power and sound speed are read, then the start.
    const Strings expected = {" ", " ", " ", " ", "#echo 0", "#txpower", "#interval", "#sound",
                              "#output 2", "#echo 0", "#setfl", "#go"};
    // The space is tried four times, and the empty command that normally follows it is not sent.
    EXPECT_EQ(port.sounder.commands, expected);
    // Twelve unanswered commands cost 12 * 2000 = 24000 ms at least. The upper bound of 25200 ms
    // leaves each one less than 100 ms of overrun on average, for the step in which the dialogue
    // waits.
    EXPECT_GE(port.now - start, 2000u * expected.size());
    EXPECT_LT(port.now - start, 2000u * expected.size() + 100u * expected.size());
    EXPECT_TRUE(port.log.contains(QStringLiteral("64|Sending Command [#go] => [no response].")));
    // An unanswered query stores nothing, unlike one acknowledged without a value, which stores 0.
    EXPECT_TRUE(parameters.IsEmpty());

    // A stop request ends the dialogue at once: nothing more is written.
    ScriptedPort stopped;
    stopped.sounder.silentAfter = 3;
    CControlParameters p2;
    CCommandDialogue d2(stopped, p2);
    d2.mode = 2;
    stopped.stopping = true;
    d2.StartUp();
    EXPECT_TRUE(stopped.sounder.commands.empty());
    // ...but the stop command still goes out, with its short wait.
    const std::uint64_t before = stopped.now;
    // The stop flag is still set here, so Stop has to write in spite of it.
    d2.Stop();
    ASSERT_EQ(stopped.sounder.commands.size(), 1u);
    EXPECT_EQ(stopped.sounder.commands[0], "");
    EXPECT_LT(stopped.now - before, 400u);
}

TEST(KorvosoundDialogue, ExchangeFedByteByByte)
{
    struct Case {
        // Null means that no acknowledgement is expected: the reply is collected until the
        // deadline, and the exchange ends in NoResponse with the text kept.
        const char* expected;
        std::vector<std::pair<std::uint64_t, std::string>> arrivals;   // time, bytes
        CCommandExchange::State state;
        std::string reply;
    };
    // Line ends are dropped and the lines joined, so "20000", CR, LF, "OK" becomes "20000OK". The
    // bytes 0x01 and 0xff are dropped as well. An empty arrival at 2000 only lets the time pass;
    // the "OK" at 2001 then changes neither state nor reply. An "OK" at 1999 counts even without a
    // line end.
    const std::vector<Case> cases = {
        {"OK", {{10, "2000"}, {20, "0\r"}, {30, "\nO"}, {40, "K\r\n"}}, CCommandExchange::Acknowledged, "20000OK"},
        {">", {{5, "\r\n>"}}, CCommandExchange::Acknowledged, ">"},                // a prompt ends no line
        {"OK", {{10, "ERR\x01\xff\r\n"}, {2000, ""}, {2001, "OK\r\n"}}, CCommandExchange::NoResponse, "ERR"},  // too late
        {"OK", {{1999, "OK"}}, CCommandExchange::Acknowledged, "OK"},
        {nullptr, {{10, "#range [5]\r\n"}, {2000, ""}}, CCommandExchange::NoResponse, "#range [5]"},
    };
    for (const Case& c : cases) {
        CCommandExchange exchange;
        const std::string bytes = exchange.Begin(QStringLiteral("#range"), c.expected, 0, 2000);
        EXPECT_EQ(bytes, "#range\r");
        for (const auto& [time, text] : c.arrivals)
            exchange.Feed(text.data(), text.size(), time);
        EXPECT_EQ(exchange.Current(), c.state);
        EXPECT_EQ(exchange.Reply(), c.reply);
    }
    CCommandExchange exchange;
    // A CR already at the end is not doubled, and a null command below gives the lone CR.
    EXPECT_EQ(exchange.Begin(QStringLiteral("#go\r"), "OK", 0, 2000), "#go\r");
    EXPECT_EQ(exchange.Begin(QString(), ">", 0, 2000), "\r");
    // Tick checks the time without any bytes. The deadline itself is already too late: 1999 still
    // waits, 2000 does not.
    EXPECT_EQ(exchange.Tick(1999), CCommandExchange::Waiting);
    EXPECT_EQ(exchange.Tick(2000), CCommandExchange::NoResponse);
}

TEST(KorvosoundDialogue, SeriesFourHundredInfoReadOut)
{
    ScriptedPort port;
    port.sounder.series400 = true;
    // One answer carries all fields, each value in brackets after its name. The entries cover
    // spaces inside the brackets, a word, an empty pair, 24 digits and a name without brackets.
    port.sounder.info = "#range [20000] #interval [ 0.25 ] #threshold [high] #sound [] "
                        "#gain [123456789012345678901234] #offset";
    CControlParameters parameters;
    CCommandDialogue dialogue(port, parameters);
    dialogue.series400 = true;
    dialogue.deadlineMs = 300;
    dialogue.protocol = 2;
    dialogue.StartUp400();
    // This series gets a single space for command mode, one "#info" in place of the separate
    // queries, and neither echo off nor a frequency command.
    EXPECT_EQ(port.sounder.commands, (Strings{" ", "#info", "#output 2", "#go"}));
    EXPECT_EQ(parameters.Get(QStringLiteral("Range")), QStringLiteral("20000.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Interval")), QStringLiteral("0.250"));
    // The value is cut to its first 20 characters, 12345678901234567890, as the log line below
    // shows. The nearest double to that prints as 12345678901234567168.
    EXPECT_EQ(parameters.Get(QStringLiteral("Gain")), QStringLiteral("12345678901234567168.000"));
    EXPECT_EQ(parameters.Get(QStringLiteral("Offset")), QString());   // no "[" after it
    // A value that is no number sets nothing (not 0).
    EXPECT_EQ(parameters.Get(QStringLiteral("Threshold")), QString());
    EXPECT_EQ(parameters.Get(QStringLiteral("Sound")), QString());
    EXPECT_TRUE(port.log.contains(QStringLiteral("64|Getting value for field: [#range] = [20000].")));
    EXPECT_TRUE(port.log.contains(QStringLiteral("64|Getting value for field: [#gain] = [12345678901234567890].")));
    EXPECT_TRUE(port.log.contains(QStringLiteral("64|Sending Command [#go] => [OK].")));
}
