#pragma once
// Formatting of RAW line fields (C locale, printf formats of the RAW file).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/HelperText.h"
#include "foundation/TextBuffer.h"

namespace bvraw {

// The string a record line is added to.
struct CLineTextAdd {
    std::string* out;
    void operator()(const char* bytes, std::size_t count) const { out->append(bytes, count); }
};

// A record line made in a buffer of its own and added to the text in few pieces.
class CLineText : public CTextBuffer<CLineTextAdd, 1024> {
public:
    explicit CLineText(std::string& out) : CTextBuffer(CLineTextAdd{&out}) {}
};

// " %.<decimals>lf" onto a line being made.
inline void AppendFixed(CLineText& line, double value, int decimals)
{
    char* at = line.Room(kFixedTextMax + 1);
    *at = ' ';
    line.Advance(FormatFixedC(at + 1, value, decimals));
}

// " %08X" at p; the end of it.
inline char* WriteHex8(char* p, unsigned value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    p[0] = ' ';
    for (int i = 8; i >= 1; --i) {
        p[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    return p + 9;
}

inline void AppendHex8(CLineText& line, unsigned value)
{
    line.Advance(WriteHex8(line.Room(9), value));
}

// " %u" ending at end (11 bytes or fewer before it); the start of it.
inline char* WriteUnsignedBefore(char* end, unsigned value)
{
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    *--p = ' ';
    return p;
}

// " %u" onto a line being made.
inline void AppendUnsigned(CLineText& line, unsigned value)
{
    char buffer[12];
    const char* p = WriteUnsignedBefore(buffer + sizeof buffer, value);
    line.Append(p, static_cast<size_t>(buffer + sizeof buffer - p));
}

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
    char buffer[9];
    WriteHex8(buffer, value);
    line.append(buffer, sizeof buffer);
}

// " %u".
inline void AppendUnsigned(std::string& line, unsigned value)
{
    char buffer[12];
    const char* p = WriteUnsignedBefore(buffer + sizeof buffer, value);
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
