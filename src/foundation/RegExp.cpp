#include "foundation/RegExp.h"

#include <QHash>
#include <QRegularExpression>
#include <QRegularExpressionMatch>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Rewrites the few ECMAScript constructs that PCRE2 reads differently; everything else is passed on
// unchanged. No capturing group is added, so group numbers stay those of the ECMAScript pattern.
QString EcmaToPcre(const QString& pattern)
{
    static const QString kAnyChar = QStringLiteral("[\\s\\S]");
    static const QString kNoChar = QStringLiteral("(?!)");
    static const QString kDot = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
    static const QString kEnd = QStringLiteral("\\z");

    QString out;
    out.reserve(pattern.size() + 16);
    const qsizetype n = pattern.size();
    bool inClass = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\' && i + 1 < n) {
            const QChar e = pattern.at(i + 1);
            if (e == u'u' && i + 5 < n && IsHexDigit(pattern.at(i + 2)) && IsHexDigit(pattern.at(i + 3)) &&
                IsHexDigit(pattern.at(i + 4)) && IsHexDigit(pattern.at(i + 5))) {
                out += QStringLiteral("\\x{") + pattern.mid(i + 2, 4) + u'}';
                i += 5;
            } else {
                out += c;
                out += e;
                ++i;
            }
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            if (pattern.mid(i, 2) == QLatin1String("[]")) {
                out += kNoChar;
                ++i;
            } else if (pattern.mid(i, 3) == QLatin1String("[^]")) {
                out += kAnyChar;
                i += 2;
            } else {
                inClass = true;
                out += c;
                // A "]" right after "[" or "[^" closes the class in ECMAScript; handled above.
                if (i + 1 < n && pattern.at(i + 1) == u'^') {
                    out += u'^';
                    ++i;
                }
            }
            continue;
        }
        if (c == u'.')
            out += kDot;
        else if (c == u'$')
            out += kEnd;
        else
            out += c;
    }
    return out;
}

bool Compile(const QString& pattern, QRegularExpression& re)
{
    // Compiled patterns are kept per thread (copies share the compiled code): the file readers
    // apply the same few patterns to every text they read.
    thread_local QHash<QString, QRegularExpression> compiled;
    const auto it = compiled.constFind(pattern);
    if (it != compiled.constEnd()) {
        re = it.value();
        return re.isValid();
    }
    re.setPattern(EcmaToPcre(pattern));
    if (compiled.size() >= 256)
        compiled.clear();
    compiled.insert(pattern, re);
    return re.isValid();
}

// Expands an ECMAScript replacement format for one match. prefixStart is where the text before the
// match begins for "$`" (the end of the previous match, as the standard library's iterator gives).
void AppendFormatted(QString& out, const QString& format, const QRegularExpressionMatch& m, const QString& text,
                     qsizetype prefixStart, int groupCount)
{
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'$' || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar e = format.at(i + 1);
        if (e == u'$') {
            out += u'$';
            ++i;
        } else if (e == u'&') {
            out += m.capturedView(0);
            ++i;
        } else if (e == u'`') {
            out += QStringView(text).mid(prefixStart, m.capturedStart(0) - prefixStart);
            ++i;
        } else if (e == u'\'') {
            out += QStringView(text).mid(m.capturedEnd(0));
            ++i;
        } else if (e.unicode() >= u'0' && e.unicode() <= u'9') {
            // One or two digits, as the standard library reads them; a group that does not exist
            // gives nothing.
            int number = e.unicode() - u'0';
            ++i;
            if (i + 1 < n && format.at(i + 1).unicode() >= u'0' && format.at(i + 1).unicode() <= u'9') {
                number = number * 10 + (format.at(i + 1).unicode() - u'0');
                ++i;
            }
            if (number <= groupCount)
                out += m.capturedView(number);
        } else {
            out += c;
        }
    }
}

// The sub-match as bytes for strtoll/strtoull, which read the longest number at its start.
std::string ToNarrow(const QString& s)
{
    // Digits, signs and spaces are ASCII; anything else ends the number anyway.
    return s.toLatin1().toStdString();
}

} // namespace

CRegExp::~CRegExp() = default;

bool CRegExp::Match(const QString& text, const QString& pattern)
{
    m_groups.clear();
    if (text.isEmpty() || pattern.isEmpty())
        return false;
    QRegularExpression re;
    if (!Compile(pattern, re))
        return false;
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const int count = re.captureCount() + 1;
    m_groups.reserve(count);
    for (int i = 0; i < count; ++i)
        m_groups.append(m.captured(i));
    return true;
}

int CRegExp::Replace(QString& text, const QString& format, const QString& pattern, int firstOnly)
{
    if (text.isEmpty() || pattern.isEmpty())
        return 0;
    QRegularExpression re;
    if (!Compile(pattern, re))
        return 0;
    const int groupCount = re.captureCount();

    QString out;
    bool matched = false;
    qsizetype copied = 0;   // end of the previous match
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!matched) {
            matched = true;
            out.reserve(text.size());
        }
        out += QStringView(text).mid(copied, m.capturedStart(0) - copied);
        AppendFormatted(out, format, m, text, copied, groupCount);
        copied = m.capturedEnd(0);
        if (firstOnly == 1)
            break;
    }
    if (!matched)
        return 1;   // nothing matched: the text stays as it is
    out += QStringView(text).mid(copied);
    text = out;
    return 1;
}

int CRegExp::GetGroupChar(int index, char16_t& out) const
{
    out = 0;
    if (index < 0 || index >= m_groups.size())
        return -1;
    const QString& g = m_groups.at(index);
    if (!g.isEmpty())
        out = g.at(0).unicode();
    return 0;
}

int CRegExp::GetGroupHex(int index, std::uint32_t& out) const
{
    out = 0;
    if (index < 0 || index >= m_groups.size())
        return -1;
    const std::string s = ToNarrow(m_groups.at(index));
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), nullptr, 16);
    out = (errno == ERANGE || v > 0xFFFFFFFFull) ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    return 0;
}

int CRegExp::GetGroupLong(int index, std::int32_t& out) const
{
    out = 0;
    if (index < 0 || index >= m_groups.size())
        return -1;
    const std::string s = ToNarrow(m_groups.at(index));
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        out = INT32_MAX;
    else if (v < INT32_MIN)
        out = INT32_MIN;
    else
        out = static_cast<std::int32_t>(v);
    return 0;
}
