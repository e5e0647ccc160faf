#include "exchange/AsciiLineParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/FieldNumbers.h"
#include "foundation/FieldSeparator.h"
#include "foundation/HelperText.h"

namespace {

bool AsciiImportBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// A field without the blanks around it.
QStringView AsciiImportTrim(QStringView field)
{
    while (!field.isEmpty() && AsciiImportBlank(field.front().unicode()))
        field = field.mid(1);
    while (!field.isEmpty() && AsciiImportBlank(field.back().unicode()))
        field.chop(1);
    return field;
}

// A number field as single-byte characters for the number readers: characters beyond ASCII
// become 0x01, which no number holds.
std::string AsciiImportNarrow(QStringView field)
{
    std::string out(static_cast<std::size_t>(field.size()), '\x01');
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char16_t u = field.at(i).unicode();
        if (u < 0x80)
            out[static_cast<std::size_t>(i)] = static_cast<char>(u);
    }
    return out;
}

// The line without its line end.
QStringView AsciiImportBody(const char16_t* line, qsizetype length)
{
    QStringView text(line, length);
    while (!text.isEmpty() && (text.back() == u'\r' || text.back() == u'\n'))
        text.chop(1);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One line

bool CAsciiLineParser::DetectSeparator(const QString& line, char& found) const
{
    // The separator that splits the line into fields that read in the chosen order and format.
    if (const char reads = SeparatorThatReads(line); reads != 0) {
        found = reads;
        return true;
    }
    // No choice gives a point: the character right after the number that starts the line.
    const QStringView body = AsciiImportBody(reinterpret_cast<const char16_t*>(line.constData()), line.size());
    const std::string text = AsciiImportNarrow(body);
    const char* const end = text.data() + text.size();
    double value = 0.0;
    const char* after = m_numbers.ParseNumber(text.data(), end, value);
    if (!after || after >= end || *after == '\x01')
        return false;
    found = *after;
    return true;
}

char CAsciiLineParser::SeparatorThatReads(QStringView line) const
{
    CAsciiLineParser trial = *this;
    return static_cast<char>(fieldseparator::FirstThatReads(line, [&](char16_t candidate) {
        trial.separator = static_cast<char>(candidate);
        CShapeVertex point;
        return trial.ReadLine(reinterpret_cast<const char16_t*>(line.constData()), line.size(), point) ==
               ASCII_LINE_POINT;
    }));
}

bool CAsciiLineParser::ParseCoordinate(QStringView field, bool isX, double& value) const
{
    field = AsciiImportTrim(field);
    const char decimal = m_numbers.decimal;
    const bool geographic = order == ASCII_ORDER_LON_LAT || order == ASCII_ORDER_LAT_LON;
    if (format == ASCII_FORMAT_DECIMAL && !geographic) {
        // Grid coordinates: a number of the locale. One letter may stand before or after it
        // ("N 5720000.5", "431000 E"); W (x) or S (y) makes it negative.
        std::string narrow = AsciiImportNarrow(field);
        std::string_view number(narrow);
        const auto isLetter = [](char c) { return c == 'N' || c == 'S' || c == 'E' || c == 'W'; };
        bool negative = false;
        if (!number.empty() && isLetter(number.back())) {
            negative = number.back() == (isX ? 'W' : 'S');
            number = TrimBlanks(number.substr(0, number.size() - 1));
        } else if (!number.empty() && isLetter(number.front())) {
            negative = number.front() == (isX ? 'W' : 'S');
            number = TrimBlanks(number.substr(1));
        }
        double v = 0.0;
        if (!ReadLocaleNumber(number, decimal, v))
            return false;
        value = negative ? -v : v;
        return true;
    }
    // Decimal degrees written as a plain number of the locale are taken as they are (an exponent
    // included). Other angles through the one reader of angle texts: degree, minute and second
    // marks, blanks between the parts, a sign or a hemisphere letter for the whole value.
    if (format == ASCII_FORMAT_DECIMAL && ReadLocaleNumber(AsciiImportNarrow(field), decimal, value))
        return true;
    QString text = field.toString();
    if (decimal != '.') {
        // A point in a decimal number of a locale that writes a comma is no number of it.
        if (format == ASCII_FORMAT_DECIMAL && text.contains(QLatin1Char('.')))
            return false;
        text.replace(QLatin1Char(decimal), QLatin1Char('.'));
    }
    const int style = format == ASCII_FORMAT_DDMM     ? LATLON_MINUTES
                      : format == ASCII_FORMAT_DDMMSS ? LATLON_SECONDS
                                                      : LATLON_DEGREES;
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
    const QStringView text = AsciiImportBody(line, length);
    const qsizetype end = text.size();
    const char16_t separator16 = static_cast<unsigned char>(separator);
    // The first field holds y for the orders "Latitude, Longitude" and "Northing, Easting".
    const bool firstIsY = order == ASCII_ORDER_LAT_LON || order == ASCII_ORDER_NORTH_EAST;
    double x = 0.0, y = 0.0, z = 0.0;
    bool haveFirst = false, haveSecond = false, badDepth = false, noDepth = depthRequired;
    // A line of nothing but blanks and separators holds no record.
    bool blank = true;
    for (qsizetype c = 0; c < end && blank; ++c)
        blank = AsciiImportBlank(text.at(c).unicode()) || text.at(c).unicode() == separator16;
    // Every separator ends a field, so an empty field keeps its column (only blanks and runs of
    // TABs align them); empty fields at the end of the line are no fields ("52.1,4.2," has two).
    qsizetype fieldStart[3] = {0, 0, 0}, fieldEnd[3] = {0, 0, 0};
    const int first = std::abs(skipFields);
    int fields = 0;   // up to the last one that is not empty
    int index = 0;
    fieldseparator::SplitFields(text, separator16, [&](qsizetype begin, qsizetype stop) {
        const int wanted = index++ - first;
        if (wanted >= 0 && wanted < 3) {
            fieldStart[wanted] = begin;
            fieldEnd[wanted] = stop;
        }
        if (!AsciiImportTrim(text.mid(begin, stop - begin)).isEmpty())
            fields = index;
    });
    const int number = std::max(fields - first, 0) + 1;   // one past the last field read
    for (int k = 0; k < 3 && k + 1 < number; ++k) {
        const QStringView field = text.mid(fieldStart[k], fieldEnd[k] - fieldStart[k]);
        if (k == 0) {
            haveFirst = ParseCoordinate(field, !firstIsY, firstIsY ? y : x);
        } else if (k == 1) {
            haveSecond = ParseCoordinate(field, firstIsY, firstIsY ? x : y);
        } else {
            // A field that holds no number (a name written after the coordinates) is no depth;
            // a number with something else after it is no depth either, and no 0.
            const std::string depth = AsciiImportNarrow(field);
            double start = 0.0;
            noDepth = depthRequired && AsciiImportTrim(field).isEmpty();
            if (noDepth)
                continue;
            if (!depthRequired && !m_numbers.ParseNumber(depth.data(), depth.data() + depth.size(), start))
                z = 0.0;
            else
                badDepth = !ReadLocaleNumber(depth, m_numbers.decimal, z);
        }
    }
    if (blank)
        return ASCII_LINE_BLANK;
    if (number <= 2)
        return ASCII_LINE_FIELDS;
    if (!haveFirst || !haveSecond)
        return ASCII_LINE_COORDINATE;
    if (noDepth)
        return ASCII_LINE_NO_DEPTH;
    if (badDepth)
        return ASCII_LINE_DEPTH;
    point.x = x;
    point.y = y;
    point.z = z;
    return ASCII_LINE_POINT;
}
