/*
 * Keeps integer settings in a map shared between threads, and gives the dialogues their integer
 * scanning and printf-style formatting. Each table method holds the lock for its whole body and
 * hands out copies, so no caller keeps a reference into the map. Two calls in a row are not one
 * atomic step: another thread may change the table between them. The two text helpers share no
 * state.
 */
#include "framework/sounder/ControlDialogue.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace bvsounder {

bool CSettingsTable::Enter(int key, long value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // emplace leaves a key that is already held untouched, so a value stored earlier by Set
    // survives a later Enter.
    return m_values.emplace(key, value).second;
}

void CSettingsTable::Set(int key, long value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values[key] = value;
}

std::optional<long> CSettingsTable::Get(int key) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

SettingList CSettingsTable::Entries() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return SettingList(m_values.begin(), m_values.end());
}

void CSettingsTable::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values.clear();
}

bool ScanLong(std::string_view text, std::size_t& pos, long& value)
{
    std::size_t i = pos;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    unsigned long magnitude = 0;
    bool overflow = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, so the unsigned arithmetic cannot wrap. The loop still
        // consumes the remaining digits, which leaves pos behind the whole number even when it
        // saturates.
        if (magnitude > (std::numeric_limits<unsigned long>::max() - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
        ++i;
    }
    // Blanks or a sign without digits fail here, before pos and value are written, so the caller's
    // position stays where it was.
    if (i == digits)
        return false;
    // As strtol: out of range saturates.
    const unsigned long limit = negative ? static_cast<unsigned long>(std::numeric_limits<long>::max()) + 1
                                         : static_cast<unsigned long>(std::numeric_limits<long>::max());
    if (overflow || magnitude > limit)
        magnitude = limit;
    // For negatives the limit is one above the largest long, which a cast and negation could not
    // represent; that case returns the minimum directly.
    value = negative ? (magnitude == limit ? std::numeric_limits<long>::min() : -static_cast<long>(magnitude))
                     : static_cast<long>(magnitude);
    pos = i;
    return true;
}

std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return {};
    // vsnprintf returns the length it wanted, not the length it wrote: a 600-character result
    // comes back as its first 511 characters.
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

} // namespace bvsounder
