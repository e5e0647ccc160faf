#include "exchange/AsciiLineParser.h"

#include <cmath>
#include <cstdlib>

#include "foundation/HelperText.h"

namespace {

// A line as single-byte characters for splitting and number parsing: characters beyond ASCII
// become 0x01, which is neither a separator nor part of a number. Line ends are dropped.
int AsciiImportNarrow(const char16_t* line, qsizetype length, char* out, int capacity)
{
    int n = 0;
    for (qsizetype i = 0; i < length && n + 1 < capacity; ++i) {
        const char16_t u = line[i];
        out[n++] = u < 0x80 ? static_cast<char>(u) : '\x01';
    }
    while (n > 0 && (out[n - 1] == '\r' || out[n - 1] == '\n'))
        --n;
    out[n] = 0;
    return n;
}

bool AsciiImportHasDigit(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p)
        if (*p >= '0' && *p <= '9')
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One line

bool CAsciiLineParser::DetectSeparator(const QString& line, char& found) const
{
    char text[kLineBuffer];
    const int n = AsciiImportNarrow(reinterpret_cast<const char16_t*>(line.constData()), line.size(), text, kLineBuffer);
    double value = 0.0;
    const char* after = m_numbers.ParseNumber(text, text + n, value);
    if (!after || after >= text + n)
        return false;
    found = *after;
    return true;
}

bool CAsciiLineParser::ParseCoordinate(const char* begin, const char* end, bool isX, double& value) const
{
    if (format == ASCII_FORMAT_DECIMAL) {
        // A hemisphere letter may stand in front of the number.
        const char* p = begin;
        while (p < end && (*p == ' ' || *p == '\t' || *p == 'N' || *p == 'S' || *p == 'E' || *p == 'W'))
            ++p;
        const char* after = m_numbers.ParseNumber(p, end, value);
        if (!after || !std::isfinite(value))
            return false;
        // After the number only blanks and a hemisphere letter ("4.25 W").
        while (after < end && (*after == ' ' || *after == '\t' || *after == 'N' || *after == 'S' || *after == 'E' ||
                               *after == 'W'))
            ++after;
        if (after != end)
            return false;
        for (const char* c = begin; c < end; ++c)
            if (*c == (isX ? 'W' : 'S')) {
                value = -value;
                break;
            }
        return true;
    }
    if (!AsciiImportHasDigit(begin, end))
        return false;
    const QString field = QString::fromLatin1(begin, static_cast<int>(end - begin));
    const int style = format == ASCII_FORMAT_DDMM ? LATLON_MINUTES : LATLON_SECONDS;
    value = isX ? ParseLongitude(field, style) : ParseLatitude(field, style);
    return std::isfinite(value);
}

bool CAsciiLineParser::ParseLine(const QString& line, CShapeVertex& point) const
{
    return ParseLine(reinterpret_cast<const char16_t*>(line.constData()), line.size(), point);
}

bool CAsciiLineParser::ParseLine(const char16_t* line, qsizetype length, CShapeVertex& point) const
{
    return ReadLine(line, length, point) == ASCII_LINE_POINT;
}

int CAsciiLineParser::ReadLine(const char16_t* line, qsizetype length, CShapeVertex& point) const
{
    char text[kLineBuffer];
    const int n = AsciiImportNarrow(line, length, text, kLineBuffer);
    const char* const end = text + n;
    // The first field holds y for the orders "Latitude, Longitude" and "Northing, Easting".
    const bool firstIsY = order == ASCII_ORDER_LAT_LON || order == ASCII_ORDER_NORTH_EAST;
    double x = 0.0, y = 0.0, z = 0.0;
    bool haveFirst = false, haveSecond = false, badDepth = false;
    // A line of nothing but blanks and separators holds no record.
    bool blank = true;
    for (const char* c = text; c < end && blank; ++c)
        blank = *c == ' ' || *c == '\t' || *c == separator;
    int number = 1 - std::abs(skipFields);
    const char* p = text;
    while (p < end && number <= 3) {
        // Runs of separators count as one: there are no empty fields.
        while (p < end && *p == separator)
            ++p;
        if (p >= end)
            break;
        const char* fieldEnd = p;
        while (fieldEnd < end && *fieldEnd != separator)
            ++fieldEnd;
        if (number == 1) {
            haveFirst = ParseCoordinate(p, fieldEnd, !firstIsY, firstIsY ? y : x);
        } else if (number == 2) {
            haveSecond = ParseCoordinate(p, fieldEnd, firstIsY, firstIsY ? x : y);
        } else if (number == 3) {
            // A field that holds no number (a name written after the coordinates) is no depth;
            // a number with something else after it is no depth either, and no 0.
            const char* after = m_numbers.ParseNumber(p, fieldEnd, z);
            while (after && after < fieldEnd && (*after == ' ' || *after == '\t'))
                ++after;
            if (!after)
                z = 0.0;
            else
                badDepth = after != fieldEnd || !std::isfinite(z);
        }
        ++number;
        p = fieldEnd;
    }
    if (blank)
        return ASCII_LINE_BLANK;
    if (number <= 2)
        return ASCII_LINE_FIELDS;
    if (!haveFirst || !haveSecond)
        return ASCII_LINE_COORDINATE;
    if (badDepth)
        return ASCII_LINE_DEPTH;
    point.x = x;
    point.y = y;
    point.z = z;
    return ASCII_LINE_POINT;
}

