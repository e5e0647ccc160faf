#pragma once
// Formatting of RAW line fields (C locale, printf formats of the RAW file).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/HelperText.h"

namespace bvraw {

// A record line made in a buffer of its own and added to the text in few pieces: numbers are
// written straight into the buffer rather than each appended on its own. What is made is added
// when the buffer fills and when the object goes.
class CLineText {
public:
    explicit CLineText(std::string& out) : m_out(out) {}
    ~CLineText() { Flush(); }
    CLineText(const CLineText&) = delete;
    CLineText& operator=(const CLineText&) = delete;

    // A place with room for n bytes (at most kBuffer); Advance to the end of what was written.
    char* Room(std::size_t n)
    {
        if (static_cast<std::size_t>(m_end - m_at) < n)
            Flush();
        return m_at;
    }
    void Advance(char* to) { m_at = to; }

    void Append(char c) { *Room(1) = c, ++m_at; }
    void Append(const char* text, std::size_t n)
    {
        if (static_cast<std::size_t>(m_end - m_at) >= n) {
            std::memcpy(m_at, text, n);
            m_at += n;
        } else {
            Flush();
            m_out.append(text, n);
        }
    }
    void Flush()
    {
        m_out.append(m_buffer, static_cast<std::size_t>(m_at - m_buffer));
        m_at = m_buffer;
    }

    static constexpr std::size_t kBuffer = 1024;

private:
    std::string& m_out;
    char m_buffer[kBuffer];
    char* m_at = m_buffer;
    char* const m_end = m_buffer + kBuffer;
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
