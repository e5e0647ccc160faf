#include "processing/XyzReader.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/FieldNumbers.h"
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

bool CXyzReader::ReadCoordinate(const char* begin, const char* end, bool isX, double& value, QString& why) const
{
    const std::string_view field = TrimBlanks(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    if (mode == MODE_GEOGRAPHIC && coordinateFormat != 0) {
        // Degrees and minutes (and seconds): the one reader of angle texts, with the locale's
        // decimal separator as a point.
        QString text = DecodeField(field);
        if (decimal != '.')
            text.replace(QLatin1Char(decimal), QLatin1Char('.'));
        QString reason;
        if (!ReadAngleText(text, coordinateFormat, isX, value, &reason)) {
            why = QStringLiteral("with a %1 that is no angle (%2)").arg(FieldName(isX), reason);
            return false;
        }
        return true;
    }
    std::string_view number = field;
    bool negative = false;
    if (mode == MODE_GEOGRAPHIC && !number.empty()) {
        // One hemisphere letter before or after the number; the capital W or S makes it negative.
        const char upper = isX ? 'E' : 'N', lowerCase = isX ? 'e' : 'n';
        const char minus = isX ? 'W' : 'S', minusLower = isX ? 'w' : 's';
        const auto isLetter = [&](char c) { return c == upper || c == lowerCase || c == minus || c == minusLower; };
        if (isLetter(number.back())) {
            negative = number.back() == minus;
            number.remove_suffix(1);
        } else if (isLetter(number.front())) {
            negative = number.front() == minus;
            number.remove_prefix(1);
        }
    }
    if (!ReadLocaleNumber(number, decimal, value)) {
        why = QStringLiteral("with %1 %2 that is no number")
                  .arg(QLatin1String(isX && mode != MODE_GEOGRAPHIC ? "an" : "a"), FieldName(isX));
        return false;
    }
    if (negative)
        value = -value;
    if (mode == MODE_GEOGRAPHIC && !(std::fabs(value) <= (isX ? 180.0 : 90.0))) {
        why = QStringLiteral("with a %1 beyond %2 degrees").arg(FieldName(isX)).arg(isX ? 180 : 90);
        return false;
    }
    return true;
}

QString CXyzReader::FieldName(bool isX) const
{
    if (mode == MODE_GEOGRAPHIC)
        return isX ? QStringLiteral("longitude") : QStringLiteral("latitude");
    return isX ? QStringLiteral("easting") : QStringLiteral("northing");
}

QString CXyzReader::DecodeField(std::string_view field)
{
    // Degree signs come as UTF-8 or as single bytes of Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(field.data(), static_cast<qsizetype>(field.size())));
    if (utf8.hasError())
        text = QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
    return text;
}

bool CXyzReader::ParseLine(const char* begin, const char* end, CShapeVertex& point)
{
    refusal.clear();
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n'))
        --end;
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
    // A line of nothing but blanks and delimiters holds no record.
    bool blank = true;
    for (const char* c = begin; c < end && blank; ++c)
        blank = *c == ' ' || *c == '\t' || *c == delimiter;
    if (blank)
        return false;
    // Blanks align columns: a run of them is one delimiter. Any other delimiter ends a field
    // each time, so an empty field keeps its column ("500015.0,,12.5" has no northing).
    const bool blanks = delimiter == ' ' || delimiter == '\t';
    std::string_view fields[4];   // x, y, z, tide
    bool present[4] = {false, false, false, false};
    const int wanted[4] = {xField, yField, zField, tideField};
    int field = 0;
    const char* p = begin;
    for (bool more = true; more;) {
        if (blanks) {
            while (p < end && (*p == delimiter || *p == ' ' || *p == '\t'))
                ++p;
            if (p >= end)
                break;
        }
        const char* fieldEnd = static_cast<const char*>(std::memchr(p, delimiter, static_cast<std::size_t>(end - p)));
        more = fieldEnd != nullptr;
        if (!fieldEnd)
            fieldEnd = end;
        ++field;
        for (int k = 0; k < 4; ++k)
            if (field == wanted[k]) {
                fields[k] = std::string_view(p, static_cast<std::size_t>(fieldEnd - p));
                present[k] = !TrimBlanks(fields[k]).empty();
            }
        p = more ? fieldEnd + 1 : end;
    }
    for (int k = 0; k < 3; ++k)
        if (!present[k]) {
            refusal = QStringLiteral("without a %1 field").arg(k == 2 ? QStringLiteral("depth") : FieldName(k == 0));
            return false;
        }
    double x = 0.0, y = 0.0, z = 0.0;
    if (!ReadCoordinate(fields[0].data(), fields[0].data() + fields[0].size(), true, x, refusal)
        || !ReadCoordinate(fields[1].data(), fields[1].data() + fields[1].size(), false, y, refusal))
        return false;
    if (!ReadLocaleNumber(fields[2], decimal, z)) {
        refusal = QStringLiteral("with a depth that is no number");
        return false;
    }
    if (inverseSign)
        z = -z;
    // A line without a tide (no field, or an empty one) has no tide: the previous line's is not
    // carried over. A tide that is there but no number refuses the depth it would correct.
    if (tideField > 0 && present[3]) {
        double tide = 0.0;
        if (!ReadLocaleNumber(fields[3], decimal, tide)) {
            refusal = QStringLiteral("with a tide that is no number");
            return false;
        }
        if (tide != 0.0)
            z = tide - z;
    }
    point = CShapeVertex(x, y, z);
    return true;
}

int CXyzReader::ReadFile(const QString& path, std::vector<CShapeVertex>& points,
                         const std::function<bool(int)>& progress)
{
    refusals = SReadRefusals();
    refusals.records = QStringLiteral("lines");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refusals.fileFault = file.errorString();
        return -1;
    }
    const qint64 total = std::max<qint64>(file.size(), 1);
    std::vector<char> buffer(1 << 20);
    std::size_t held = 0;
    qint64 consumed = 0;
    int lastPercent = -1;
    bool eof = false;
    // A line longer than a line may be ends the reading, told as a refused line.
    const QString tooLong = QStringLiteral("longer than %1 characters, which ended the reading").arg(kMaxLine);
    const auto take = [&](const char* begin, const char* end) {
        CShapeVertex point;
        if (ParseLine(begin, end, point))
            points.push_back(point);
        else if (!refusal.isEmpty())
            refusals.Refuse(refusal);
    };
    while (!eof) {
        const qint64 got = file.read(buffer.data() + held, static_cast<qint64>(buffer.size() - held));
        if (got < 0) {
            refusals.fileFault = file.errorString();
            return -1;
        }
        eof = got == 0;
        held += static_cast<std::size_t>(got);
        const char* p = buffer.data();
        const char* end = buffer.data() + held;
        for (;;) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!lf) {
                // The file's last line needs no line feed: many programs leave it out, and the
                // point is the user's.
                if (end - p > kMaxLine) {
                    refusals.Refuse(tooLong);
                    eof = true;
                } else if (eof && end > p) {
                    take(p, end);
                    p = end;
                }
                break;
            }
            if (lf - p > kMaxLine) {
                refusals.Refuse(tooLong);
                eof = true;
                break;
            }
            take(p, lf);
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
