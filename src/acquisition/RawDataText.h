#pragma once
// Formatting of RAW line fields (C locale, printf formats of the RAW file).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/HelperText.h"

namespace bvraw {

// " %.<decimals>lf": a space and the number, the same text printf writes in the C locale.
inline void AppendFixed(std::string& line, double value, int decimals)
{
    char buffer[kFixedTextMax + 1];
    buffer[0] = ' ';
    const char* end = FormatFixedC(buffer + 1, value, decimals);
    line.append(buffer, static_cast<size_t>(end - buffer));
}

// " %08X".
inline void AppendHex8(std::string& line, unsigned value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char buffer[9];
    buffer[0] = ' ';
    for (int i = 8; i >= 1; --i) {
        buffer[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    line.append(buffer, sizeof buffer);
}

// " %u".
inline void AppendUnsigned(std::string& line, unsigned value)
{
    char buffer[12];
    char* p = buffer + sizeof buffer;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    *--p = ' ';
    line.append(p, static_cast<size_t>(buffer + sizeof buffer - p));
}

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
