#include "processing/XyzReader.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <iterator>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/FieldNumbers.h"
#include "foundation/FieldSeparator.h"
#include "foundation/FileAscii.h"
#include "foundation/HelperText.h"
#include "platform/AnsiCodec.h"

namespace {

// The delimiters a file may have, in the order they are tried: the list every text import tries,
// a blank last, since blanks also stand inside fields ("4 15 30.5 W").
constexpr int kDelimiterCount = static_cast<int>(std::size(fieldseparator::kCandidates));
constexpr std::array<char, kDelimiterCount> kDelimiters = [] {
    std::array<char, kDelimiterCount> narrow{};
    for (int k = 0; k < kDelimiterCount; ++k)
        narrow[static_cast<std::size_t>(k)] = static_cast<char>(fieldseparator::kCandidates[k]);
    return narrow;
}();

// The lines with a point under some delimiter on which the delimiter of a file is decided.
constexpr int kDecidingLines = 100;

bool Holds(const char* begin, const char* end, char c)
{
    return std::memchr(begin, c, static_cast<std::size_t>(end - begin)) != nullptr;
}

bool HoldsDigit(const char* begin, const char* end)
{
    return std::any_of(begin, end, [](char c) { return c >= '0' && c <= '9'; });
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
    if (mode == MODE_GEOGRAPHIC) {
        // The one reader of angle texts, with the field whole (marks, blanks and hemisphere
        // letter as written) and the locale's decimal separator as a point.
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
    if (!ReadLocaleNumber(field, decimal, value)) {
        why = QStringLiteral("with %1 %2 that is no number").arg(QLatin1String(isX ? "an" : "a"), FieldName(isX));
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
    // ReadFile hands out UTF-8; a line given to ParseLine may also be Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(field.data(), static_cast<qsizetype>(field.size())));
    if (utf8.hasError())
        text = bvplatform::AnsiToUnicode(field.data(), static_cast<qsizetype>(field.size()));
    return text;
}

bool CXyzReader::ParseLine(const char* begin, const char* end, CShapeVertex& point)
{
    refusal.clear();
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n'))
        --end;
    const std::string_view line(begin, static_cast<std::size_t>(end - begin));
    if (delimiter != 0)
        return ReadFields(begin, end, delimiter, point, refusal);
    // Decided on this line alone: the first delimiter it holds that splits it into a point (a
    // blank wherever a space or a TAB stands).
    for (char c : kDelimiters) {
        QString why;
        if (fieldseparator::Stands(line, static_cast<unsigned char>(c)) && ReadFields(begin, end, c, point, why)) {
            delimiter = c;
            return true;
        }
    }
    return false;
}

bool CXyzReader::ReadFields(const char* begin, const char* end, char separator, CShapeVertex& point, QString& why) const
{
    // A line of nothing but blanks and delimiters holds no record.
    bool blank = true;
    for (const char* c = begin; c < end && blank; ++c)
        blank = *c == ' ' || *c == '\t' || *c == separator;
    if (blank)
        return false;
    // Every delimiter ends a field, so an empty field keeps its column ("500015.0,,12.5" has no
    // northing); only blanks and runs of TABs align columns, a run of them being one delimiter.
    std::string_view fields[4];   // x, y, z, tide
    bool present[4] = {false, false, false, false};
    const int wanted[4] = {xField, yField, zField, tideField};
    const std::string_view line(begin, static_cast<std::size_t>(end - begin));
    int field = 0;
    fieldseparator::SplitFields(line, static_cast<unsigned char>(separator), [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        ++field;
        for (int k = 0; k < 4; ++k)
            if (field == wanted[k]) {
                fields[k] = line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
                present[k] = !TrimBlanks(fields[k]).empty();
            }
    });
    for (int k = 0; k < 3; ++k)
        if (!present[k]) {
            why = QStringLiteral("without a %1 field").arg(k == 2 ? QStringLiteral("depth") : FieldName(k == 0));
            return false;
        }
    double x = 0.0, y = 0.0, z = 0.0;
    if (!ReadCoordinate(fields[0].data(), fields[0].data() + fields[0].size(), true, x, why)
        || !ReadCoordinate(fields[1].data(), fields[1].data() + fields[1].size(), false, y, why))
        return false;
    if (!ReadLocaleNumber(fields[2], decimal, z)) {
        why = QStringLiteral("with a depth that is no number");
        return false;
    }
    if (inverseSign)
        z = -z;
    // A line without a tide (no field, or an empty one) has no tide: the previous line's is not
    // carried over. A tide that is there but no number refuses the depth it would correct.
    if (tideField > 0 && present[3]) {
        double tide = 0.0;
        if (!ReadLocaleNumber(fields[3], decimal, tide)) {
            why = QStringLiteral("with a tide that is no number");
            return false;
        }
        if (tide != 0.0)
            z = tide - z;
    }
    point = CShapeVertex(x, y, z);
    return true;
}

namespace {

// The lines of a text, each without its line feed; a line longer than CXyzReader::kMaxLine ends
// them.
class CLines {
public:
    CLines(const char* begin, const char* end) : m_p(begin), m_end(end) {}
    enum { LINE, END, TOO_LONG };
    int Next(const char*& begin, const char*& end)
    {
        if (m_p >= m_end)
            return END;
        const char* lf = static_cast<const char*>(std::memchr(m_p, '\n', static_cast<std::size_t>(m_end - m_p)));
        // The file's last line needs no line feed: many programs leave it out, and the point is
        // the user's.
        const char* lineEnd = lf ? lf : m_end;
        if (lineEnd - m_p > CXyzReader::kMaxLine) {
            m_p = m_end;
            return TOO_LONG;
        }
        begin = m_p;
        end = lineEnd;
        m_p = lf ? lf + 1 : m_end;
        return LINE;
    }
    const char* Position() const { return m_p; }

private:
    const char* m_p;
    const char* m_end;
};

} // namespace

bool CXyzReader::DecideDelimiter(const char* begin, const char* end)
{
    CShapeVertex point;
    QString why;
    // How TABs split the text, for every line, decided on every data line of it (the reading ends
    // at a line too long, and so does the decision).
    const auto forEachLine = [&](auto&& visit) {
        CLines lines(begin, end);
        const char* line = nullptr;
        const char* lineEnd = nullptr;
        while (lines.Next(line, lineEnd) == CLines::LINE) {
            while (lineEnd > line && lineEnd[-1] == '\r')
                --lineEnd;
            if (!visit(std::string_view(line, static_cast<std::size_t>(lineEnd - line))))
                return;
        }
    };
    m_tabSplit = fieldseparator::DecideTabSplit(forEachLine, [&](std::string_view line, char16_t c) {
        return ReadFields(line.data(), line.data() + line.size(), static_cast<char>(c), point, why);
    });
    const char16_t tabSplit = m_tabSplit.split;
    // The split of a delimiter: a TAB and a blank both that one where a data line holds a TAB.
    const auto split = [&](int k) {
        return static_cast<char>(fieldseparator::Kept(static_cast<unsigned char>(kDelimiters[k]), tabSplit));
    };
    int points[kDelimiterCount] = {};
    bool held[kDelimiterCount] = {};
    int deciding = 0;
    CLines lines(begin, end);
    const char* line = nullptr;
    const char* lineEnd = nullptr;
    while (deciding < kDecidingLines && lines.Next(line, lineEnd) == CLines::LINE) {
        while (lineEnd > line && lineEnd[-1] == '\r')
            --lineEnd;
        bool any = false;
        for (int k = 0; k < kDelimiterCount; ++k) {
            if (!Holds(line, lineEnd, kDelimiters[k]))
                continue;
            held[k] = true;
            if (ReadFields(line, lineEnd, split(k), point, why)) {
                ++points[k];
                any = true;
            }
        }
        if (any)
            ++deciding;
    }
    // The delimiter that gives the most points, the earlier one of equals; when none gives a
    // point, the first the file holds, so that its lines are refused with their reasons.
    int best = -1;
    for (int k = 0; k < kDelimiterCount; ++k)
        if (points[k] > 0 && (best < 0 || points[k] > points[best]))
            best = k;
    if (best >= 0) {
        delimiter = split(best);
        return true;
    }
    delimiter = ' ';
    for (int k = 0; k < kDelimiterCount; ++k)
        if (held[k]) {
            delimiter = split(k);
            break;
        }
    return false;
}

int CXyzReader::ReadFile(const QString& path, std::vector<CShapeVertex>& points,
                         const std::function<bool(int)>& progress)
{
    refusals = SReadRefusals();
    refusals.records = QStringLiteral("lines");
    // Through the one reader of text files: a byte-order mark, UTF-16 and Windows-1252 decoded.
    CFileAscii::SUtf8Text file;
    QString fault;
    if (!CFileAscii::ReadUtf8(path, file, &fault)) {
        refusals.fileFault = fault;
        return -1;
    }
    const char* text = file.text.constData();
    const char* textEnd = text + file.text.size();
    const bool pointsFound = DecideDelimiter(text, textEnd);
    const qint64 total = std::max<qint64>(file.text.size(), 1);
    int lastPercent = -1;
    bool anyPoint = false;
    CLines lines(text, textEnd);
    const char* line = nullptr;
    const char* lineEnd = nullptr;
    for (std::size_t count = 1;; ++count) {
        const int got = lines.Next(line, lineEnd);
        if (got == CLines::END)
            break;
        if (got == CLines::TOO_LONG) {
            // A line longer than a line may be ends the reading, told as a refused line.
            refusals.Refuse(QStringLiteral("longer than %1 characters, which ended the reading").arg(kMaxLine));
            break;
        }
        CShapeVertex point;
        if (ParseLine(line, lineEnd, point)) {
            points.push_back(point);
            anyPoint = true;
        } else if (!refusal.isEmpty() && (anyPoint || !pointsFound || HoldsDigit(line, lineEnd))) {
            // Column names above the points ("Easting,Northing,Depth") are no record; in a file
            // that gives no point every line is told.
            refusals.Refuse(refusal);
        }
        if (progress && count % 4096 == 0) {
            const int percent = static_cast<int>((lines.Position() - text) * 100 / total);
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!progress(percent))
                    return -2;
            }
        }
    }
    if (progress && lastPercent != 100 && !progress(100))
        return -2;
    // The split the file was read at is told where the surveyor may have meant another.
    const char16_t used = static_cast<unsigned char>(delimiter);
    if (m_tabSplit.split == fieldseparator::kTabRuns ? used == fieldseparator::kTabRuns
                                                     : m_tabSplit.columnsLeftEmpty && used == u'\t')
        refusals.note = fieldseparator::NoteOf(m_tabSplit);
    return 0;
}
