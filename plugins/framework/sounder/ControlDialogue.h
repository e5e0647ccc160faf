#pragma once
// What the controlled sounders share: the settings table that the worker thread and the panel
// both read (guarded, values from the sounder entered only for keys not yet held), and the
// output of one step of a command dialogue. A dialogue is a state machine that takes received
// lines and the time (milliseconds of any steady clock) and yields bytes to send, trace entries,
// and settings for the panel; the plug-in's worker drives it over the link, tests drive it with
// made-up times.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bvsounder {

using SettingList = std::vector<std::pair<int, long>>;

class CSettingsTable {
public:
    // Adds the key with the value when it is not held yet; true when added.
    bool Enter(int key, long value);
    // Sets the key (adding it).
    void Set(int key, long value);
    std::optional<long> Get(int key) const;
    bool Has(int key) const { return Get(key).has_value(); }
    // Every entry, ascending keys.
    SettingList Entries() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::map<int, long> m_values;
};

struct DialogueLog {
    int level;           // 1 error, 4 information, 32 success
    std::string text;
};

struct DialogueStep {
    std::vector<std::string> writes;   // bytes for the sounder, in order
    std::vector<DialogueLog> logs;     // entries for the "General" trace
    SettingList panel;                 // (key, value) pairs for the panel, in order
    void Clear()
    {
        writes.clear();
        logs.clear();
        panel.clear();
    }
};

// Reads a decimal integer the way "%ld" does: blanks, an optional sign, digits. pos moves past
// it. False when there are no digits.
bool ScanLong(std::string_view text, std::size_t& pos, long& value);
// True when text begins with prefix.
inline bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}
// printf into a std::string (C locale numbers).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace bvsounder
