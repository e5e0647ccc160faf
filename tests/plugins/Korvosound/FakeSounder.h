#pragma once
// A sounder of the Korvosound family as its command dialogue sees it: it answers a blank or an
// empty command with its prompt, a query with the setting's value and the acknowledgement, a
// setting with the acknowledgement, and the frequency queries with its two frequencies. It can
// fall silent after a number of commands. Used in-process by the dialogue tests and behind a
// pseudo-terminal by the plug-in tests.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bvtest {

inline bool IsChannelCommand(const std::string& word)
{
    static const std::set<std::string> kChannel = {
        "#rangel",   "#rangeh",   "#txlengthl", "#txlengthh", "#gainl",      "#gainh",
        "#tvgsprdl", "#tvgsprdh", "#tvgabsl",   "#tvgabsh",   "#attnl",      "#attnh",
        "#deadzonel", "#deadzoneh", "#thresholdl", "#thresholdh", "#offsetl", "#offseth"};
    return kChannel.count(word) != 0;
}

struct FakeSounder {
    bool d24 = false;              // knows the channel commands ("#rangeh" is acknowledged)
    bool series400 = false;        // answers "ok." and "#", and "#info"
    std::string prompt = ">";
    unsigned long frequencyLo = 200000;
    unsigned long frequencyHi = 450000;
    int silentAfter = -1;          // answers this many commands, then none (-1: always answers)
    std::map<std::string, std::string> values = {{"#range", "20000"},   {"#rangel", "10000"}, {"#rangeh", "15000"},
                                                  {"#interval", "0.5"}, {"#txpower", "-6"},   {"#sound", "1480.5"}};
    std::string info = "#range [20000] #interval [0.25] #gain [12] #sound [1500.00]";
    std::vector<std::string> commands;   // every command received, without its CR

    // The answer to one command (without its CR).
    std::string Answer(const std::string& command)
    {
        commands.push_back(command);
        if (silentAfter >= 0 && static_cast<int>(commands.size()) > silentAfter)
            return {};
        const std::string ack = series400 ? "ok.\r\n" : "OK\r\n";
        if (command.empty() || command == " ")
            return prompt;
        if (command == "##vfreql")
            return std::to_string(frequencyLo) + "\r\nOK\r\n";
        if (command == "##vfreqh")
            return std::to_string(frequencyHi) + "\r\nOK\r\n";
        if (series400 && command == "#info")
            return info + "\r\n";
        if (series400 && command == "#go")
            return "#\r\n";
        const std::string word = command.substr(0, command.find(' '));
        if (!d24 && IsChannelCommand(word))
            return {};
        const std::size_t blank = command.find(' ');
        if (blank == std::string::npos) {
            auto it = values.find(command);
            return (it != values.end() ? it->second + "\r\n" : std::string()) + ack;
        }
        return ack;
    }
};

} // namespace bvtest
