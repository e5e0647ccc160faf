#include "processing/XyzReader.h"

#include <QFile>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/HelperText.h"

namespace {

bool IsXyzDelimiter(char c)
{
    return c == '\t' || c == ' ' || c == ',' || c == ';' || c == '|';
}

bool IsXyzDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool CXyzReader::DecimalOfLocale(const QString& name, char& decimal)
{
    QString posix = name.trimmed();
    posix.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (posix.isEmpty())
        return false;
    const QLocale locale(posix);
    if (locale.language() == QLocale::C && posix != QStringLiteral("C"))
        return false;
    const QString point = locale.decimalPoint();
    if (point.size() != 1 || point.at(0).unicode() > 0x7F)
        return false;
    decimal = static_cast<char>(point.at(0).unicode());
    return true;
}

const char* CXyzReader::ParseNumber(const char* p, const char* end, double& value) const
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // The extent of the number first: sign, digits, the locale's decimal separator, digits, exponent.
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    const char* start = q;
    while (q < end && IsXyzDigit(*q))
        ++q;
    std::size_t digits = static_cast<std::size_t>(q - start);
    const char* point = nullptr;
    if (q < end && *q == decimal) {
        const char* f = q + 1;
        while (f < end && IsXyzDigit(*f))
            ++f;
        const std::size_t fraction = static_cast<std::size_t>(f - q - 1);
        if (digits + fraction > 0) {
            point = q;
            digits += fraction;
            q = f;
        }
    }
    if (digits == 0)
        return nullptr;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        const char* expStart = e;
        while (e < end && IsXyzDigit(*e))
            ++e;
        if (e > expStart)
            q = e;
    }
    // Converted without a locale: the separator becomes a point, a plus sign goes.
    const std::size_t length = static_cast<std::size_t>(q - start) + (negative ? 1 : 0);
    char stack[128];
    std::string heap;
    char* text = stack;
    if (length + 1 > sizeof stack) {
        heap.resize(length + 1);
        text = heap.data();
    }
    std::size_t n = 0;
    if (negative)
        text[n++] = '-';
    for (const char* c = start; c < q; ++c)
        text[n++] = c == point ? '.' : *c;
    text[n] = 0;
    const auto result = std::from_chars(text, text + n, value);
    if (result.ec == std::errc::result_out_of_range)
        value = std::strtod(text, nullptr); // infinity or zero, as the magnitude says
    else if (result.ec != std::errc())
        return nullptr;
    return q;
}

bool CXyzReader::ParseLine(const char* begin, const char* end, CShapeVertex& point)
{
    if (delimiter == 0) {
        for (const char* p = begin; p < end; ++p) {
            double value = 0.0;
            const char* after = ParseNumber(p, end, value);
            if (after && value != 0.0 && after < end && IsXyzDelimiter(*after)) {
                delimiter = *after;
                break;
            }
        }
        if (delimiter == 0)
            return false;
    }
    point = CShapeVertex(0.0, 0.0, 0.0);
    bool haveTide = false;
    double tide = 0.0;
    int field = 0;
    const char* p = begin;
    while (p < end) {
        while (p < end && *p == delimiter)
            ++p;
        if (p >= end)
            break;
        const char* fieldEnd = static_cast<const char*>(std::memchr(p, delimiter, static_cast<std::size_t>(end - p)));
        if (!fieldEnd)
            fieldEnd = end;
        ++field;
        double value = 0.0;
        if (field == xField || field == yField) {
            const bool isX = field == xField;
            if (mode == MODE_GEOGRAPHIC && coordinateFormat != 0) {
                const QString text = QString::fromLatin1(p, static_cast<int>(fieldEnd - p));
                value = isX ? ParseLongitude(text, coordinateFormat) : ParseLatitude(text, coordinateFormat);
            } else {
                if (!ParseNumber(p, fieldEnd, value))
                    value = 0.0;
                if (mode == MODE_GEOGRAPHIC && std::memchr(p, isX ? 'W' : 'S', static_cast<std::size_t>(fieldEnd - p)))
                    value = -value;
            }
            (isX ? point.x : point.y) = value;
        }
        if (field == zField) {
            if (!ParseNumber(p, fieldEnd, value))
                value = 0.0;
            point.z = inverseSign ? -value : value;
        }
        if (field == tideField) {
            if (!ParseNumber(p, fieldEnd, value))
                value = 0.0;
            tide = value;
            haveTide = true;
        }
        p = fieldEnd;
    }
    // A blank line, or one that stops before a coordinate field, holds no point (not one at 0, 0).
    if (field < std::max(xField, yField))
        return false;
    // A line without a tide field has no tide: the previous line's is not carried over.
    if (haveTide && tide != 0.0)
        point.z = tide - point.z;
    return true;
}

int CXyzReader::ReadFile(const QString& path, std::vector<CShapeVertex>& points,
                         const std::function<bool(int)>& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 total = std::max<qint64>(file.size(), 1);
    std::vector<char> buffer(1 << 20);
    std::size_t held = 0;
    qint64 consumed = 0;
    int lastPercent = -1;
    bool eof = false;
    while (!eof) {
        const qint64 got = file.read(buffer.data() + held, static_cast<qint64>(buffer.size() - held));
        if (got < 0)
            return -1;
        eof = got == 0;
        held += static_cast<std::size_t>(got);
        const char* p = buffer.data();
        const char* end = buffer.data() + held;
        for (;;) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!lf) {
                // An unended line longer than a line may be ends the reading. The file's last line
                // needs no line feed: many programs leave it out, and the point is the user's.
                if (end - p > kMaxLine) {
                    eof = true;
                } else if (eof && end > p) {
                    CShapeVertex point;
                    if (ParseLine(p, end, point))
                        points.push_back(point);
                    p = end;
                }
                break;
            }
            if (lf - p > kMaxLine) {
                eof = true;
                break;
            }
            CShapeVertex point;
            if (ParseLine(p, lf, point))
                points.push_back(point);
            p = lf + 1;
        }
        consumed += p - buffer.data();
        held = static_cast<std::size_t>(end - p);
        std::memmove(buffer.data(), p, held);
        if (progress) {
            const int percent = static_cast<int>(consumed * 100 / total);
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!progress(percent))
                    return -2;
            }
        }
    }
    if (progress && lastPercent != 100)
        progress(100);
    return 0;
}
