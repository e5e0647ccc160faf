#include "processing/XyzReader.h"

#include <QFile>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstring>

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
    // The number is copied with a decimal point for the locale-free conversion.
    char text[64];
    int n = 0;
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-')) {
        if (*q == '-')
            text[n++] = '-';
        ++q;
    }
    int digits = 0;
    while (q < end && IsXyzDigit(*q) && n < 40) {
        text[n++] = *q++;
        ++digits;
    }
    if (q < end && *q == decimal) {
        const char* afterPoint = q + 1;
        int fraction = 0;
        text[n++] = '.';
        while (afterPoint < end && IsXyzDigit(*afterPoint) && n < 60) {
            text[n++] = *afterPoint++;
            ++fraction;
        }
        if (digits + fraction > 0) {
            digits += fraction;
            q = afterPoint;
        } else {
            --n;
        }
    }
    if (digits == 0)
        return nullptr;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        char exponent[8];
        int m = 0;
        if (e < end && (*e == '+' || *e == '-'))
            exponent[m++] = *e++;
        int expDigits = 0;
        while (e < end && IsXyzDigit(*e) && m < 7) {
            exponent[m++] = *e++;
            ++expDigits;
        }
        if (expDigits > 0) {
            text[n++] = 'e';
            std::memcpy(text + n, exponent, static_cast<std::size_t>(m));
            n += m;
            q = e;
        }
    }
    const auto result = std::from_chars(text, text + n, value);
    if (result.ec == std::errc::result_out_of_range)
        value = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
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
                // An unended line longer than a line may be ends the reading, as does a last line
                // without its line feed.
                if (end - p > kMaxLine)
                    return 0;
                break;
            }
            if (lf - p > kMaxLine)
                return 0;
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
    return 0;
}
