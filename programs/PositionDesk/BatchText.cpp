#include "PositionDesk/BatchText.h"
#include "foundation/FieldNumbers.h"
#include "foundation/FieldSeparator.h"
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace batchtext {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool ParseNumber(std::string_view text, double& value)
{
    // The whole trimmed field, finite: "nan", "inf" and "1e999" are no numbers.
    return ReadFieldNumber(Trimmed(text), value);
}

double ParseCoordinateText(std::string_view text, int format, bool& ok)
{
    ok = false;
    text = Trimmed(text);
    if (text.empty() || text.size() > 64)
        return 0.0;
    // Decimal degrees written as a plain number (exponents included) are taken as they are.
    double plain = 0.0;
    if (format == 0 && ParseNumber(text, plain)) {
        ok = true;
        return plain;
    }

    // Sign: a leading minus or one hemisphere letter; N and E are the only other letters allowed.
    double sign = 1.0;
    if (text.front() == '-')
        sign = -1.0;
    int hemispheres = 0;
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'S' || u == 'W' || u == 'N' || u == 'E') {
            if (++hemispheres > 1)
                return 0.0;
            if (u == 'S' || u == 'W')
                sign = -1.0;
            digits += ' ';
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(u)))
            return 0.0;
        if (u == '+' || u == '-') {
            // A sign stands before the degrees; one between the parts ("52-30") is no angle.
            if (digits.find_first_of("0123456789.") != std::string::npos)
                return 0.0;
            digits += ' ';
            continue;
        }
        digits += (std::isdigit(static_cast<unsigned char>(u)) || u == '.') ? u : ' ';
    }
    const std::string_view trimmed = Trimmed(digits);
    std::string s(trimmed);
    if (s.empty())
        return 0.0;

    double d = 0.0, m = 0.0, t = 0.0, value = 0.0;
    int n = 0;
    // The decimals of the minutes, as many as there are: "30.5" is 30.5 minutes, as "30.500" is.
    int fractionStart = 0, fractionEnd = 0;
    const auto minuteFraction = [&] {
        const int digits = fractionEnd - fractionStart;
        return n >= 3 && digits > 0 ? t / std::pow(10.0, digits) : 0.0;
    };
    switch (format) {
    case 0:
        if (!ReadFieldNumber(s, d))
            return 0.0;
        n = 1;
        value = d;
        break;
    case 1:
        for (char& c : s)
            if (c == '.')
                c = ' ';
        n = std::sscanf(s.c_str(), "%3lf %2lf %n%lf%n", &d, &m, &fractionStart, &t, &fractionEnd);
        value = d + (m + minuteFraction()) / 60.0;
        break;
    case 2: {
        for (char& c : s)
            if (c == '.')
                c = ' ';
        const std::size_t space = s.find(' ');
        if (space == 4)
            n = std::sscanf(s.c_str(), "%2lf%2lf %n%lf%n", &d, &m, &fractionStart, &t, &fractionEnd);
        else if (space == 5)
            n = std::sscanf(s.c_str(), "%3lf%2lf %n%lf%n", &d, &m, &fractionStart, &t, &fractionEnd);
        value = d + (m + minuteFraction()) / 60.0;
        break;
    }
    case 3:
        n = std::sscanf(s.c_str(), "%3lf %2lf %lf", &d, &m, &t);
        value = d + m / 60.0 + t / 3600.0;
        break;
    case 4: {
        const std::size_t point = s.find('.');
        if (point == 6)
            n = std::sscanf(s.c_str(), "%2lf%2lf%lf", &d, &m, &t);
        else if (point == 7)
            n = std::sscanf(s.c_str(), "%3lf%2lf%lf", &d, &m, &t);
        value = d + m / 60.0 + t / 3600.0;
        break;
    }
    default:
        return 0.0;
    }
    // Minutes and seconds below 60.
    if (n < 1 || !(m < 60.0) || (format >= 3 && !(t < 60.0)))
        return 0.0;
    ok = true;
    return sign * value;
}

void SplitFields(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& fields)
{
    fields.clear();
    if (delimiters.empty()) {
        fields.push_back(Trimmed(line));
        return;
    }
    if (Trimmed(line).empty())
        return;
    const char16_t separator = static_cast<unsigned char>(delimiters.front());
    fieldseparator::SplitFields(line, separator, [&](std::ptrdiff_t begin, std::ptrdiff_t end) {
        fields.push_back(Trimmed(line.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin))));
    });
}

bool SplitsIntoCoordinates(std::string_view line, char separator)
{
    const auto coordinate = [](std::string_view field) {
        double value = 0.0;
        if (ParseNumber(field, value))
            return true;
        for (int format = 0; format <= 4; ++format) {
            bool ok = false;
            ParseCoordinateText(field, format, ok);
            if (ok)
                return true;
        }
        return false;
    };
    std::vector<std::string_view> fields;
    SplitFields(line, std::string_view(&separator, 1), fields);
    int read = 0;
    for (std::string_view field : fields)
        if (coordinate(field) && ++read == 2)
            return true;
    return false;
}

QString DetectSeparator(std::string_view line)
{
    // The rule of every text reader (foundation/FieldSeparator.h): the first candidate that
    // splits the line into fields that read. Before the fields are chosen, a line reads when two
    // of its fields are coordinates: plain numbers or angle texts in one of the formats.
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const char16_t found = fieldseparator::FirstThatReads(
        text, [&](char16_t candidate) { return SplitsIntoCoordinates(line, static_cast<char>(candidate)); });
    return found != 0 ? QString(QChar(found)) : QString();
}

QString SeparatorOfChoice(int choice)
{
    switch (choice) {
    case 1: return QStringLiteral(",");
    case 2: return QStringLiteral(";");
    case 3: return QStringLiteral("|");
    case 4: return QStringLiteral(" ");
    case 5: return QStringLiteral("\t");
    default: return {};
    }
}

} // namespace batchtext
