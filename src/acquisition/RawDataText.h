#pragma once
// Formatting of RAW line fields (C locale, printf formats of the RAW file).
#include <cstdarg>
#include <cstdio>
#include <string>

namespace bvraw {

// Appends printf-style text to a line; numbers never depend on the user's locale because the
// program keeps LC_NUMERIC at "C".
inline void AppendF(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));

inline void AppendF(std::string& line, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof buffer) {
        line.append(buffer, static_cast<size_t>(n));
    } else {
        const size_t old = line.size();
        line.resize(old + static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data() + old, static_cast<size_t>(n) + 1, format, again);
        line.resize(old + static_cast<size_t>(n));
    }
    va_end(again);
}

} // namespace bvraw
