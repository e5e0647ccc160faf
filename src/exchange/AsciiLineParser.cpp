#include "exchange/AsciiLineParser.h"

#include <cmath>
#include <cstdlib>

#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"

#include <string_view>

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
    std::string_view field = TrimBlanks(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    const char decimal = m_numbers.decimal;
    if (format == ASCII_FORMAT_DECIMAL) {
        // One hemisphere letter may stand before or after the number ("N 52.1", "4.25 W"); W
        // (x) or S (y) makes it negative.
        const auto isLetter = [](char c) { return c == 'N' || c == 'S' || c == 'E' || c == 'W'; };
        bool negative = false;
        if (!field.empty() && isLetter(field.back())) {
            negative = field.back() == (isX ? 'W' : 'S');
            field = TrimBlanks(field.substr(0, field.size() - 1));
        } else if (!field.empty() && isLetter(field.front())) {
            negative = field.front() == (isX ? 'W' : 'S');
            field = TrimBlanks(field.substr(1));
        }
        double v = 0.0;
        if (!ReadLocaleNumber(field, decimal, v))
            return false;
        value = negative ? -v : v;
        return true;
    }
    // Degrees and minutes (and seconds) through the one reader of angle texts.
    QString text = QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
    if (decimal != '.')
        text.replace(QLatin1Char(decimal), QLatin1Char('.'));
    const int style = format == ASCII_FORMAT_DDMM ? LATLON_MINUTES : LATLON_SECONDS;
    return ReadAngleText(text, style, isX, value);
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
            double start = 0.0;
            if (!depthRequired && !m_numbers.ParseNumber(p, fieldEnd, start))
                z = 0.0;
            else
                badDepth = !ReadLocaleNumber(std::string_view(p, static_cast<std::size_t>(fieldEnd - p)), m_numbers.decimal, z);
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

