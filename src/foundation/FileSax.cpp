#include "foundation/FileSax.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <charconv>
#include <optional>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <cstdarg>
#include <vector>

#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"

namespace {

// Names of 256 characters or more are refused by every write operation.
constexpr qsizetype kMaxNameLength = 256;

bool IsValidNameLength(const QString& name)
{
    return name.size() < kMaxNameLength;
}

// Code points XML 1.0 accepts in a document, as text or as a character reference.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendCharRef(QString& out, char32_t c)
{
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "&#x%X;", static_cast<unsigned>(c));
    out.append(QLatin1StringView(buffer, n));
}

bool IsNameStartChar(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A name without a colon (the prefix or the local part of a qualified name).
bool IsNcName(QStringView name)
{
    if (name.isEmpty())
        return false;
    // Code points taken straight from the UTF-16 units; a lone surrogate is no name character.
    bool first = true;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(u, name.at(++i).unicode());
        else if (QChar::isSurrogate(u))
            return false;
        if (first ? !IsNameStartChar(c) : !IsNameChar(c))
            return false;
        first = false;
    }
    return true;
}

// A name of ASCII letters, digits, "_", "-" and "." that starts with a letter or "_", as most
// names are; false says nothing.
bool IsPlainAsciiName(QStringView name)
{
    const qsizetype n = name.size();
    const char16_t* units = name.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (static_cast<char16_t>((u | 0x20) - 'a') < 26 || u == '_')
            continue;
        if (i > 0 && (static_cast<char16_t>(u - '0') < 10 || u == '-' || u == '.'))
            continue;
        return false;
    }
    return n > 0;
}

// "prefix:local" or "local", each part a name.
bool IsQualifiedName(QStringView name)
{
    if (IsPlainAsciiName(name))
        return true;
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return IsNcName(name);
    return IsNcName(name.left(colon)) && IsNcName(name.mid(colon + 1));
}

// True when every code point of the text may stand in a document. The reader checks this for
// UTF-8 files, but a file in another declared encoding can decode into lone surrogates, which
// the writer could only give back as U+FFFD.
bool IsXmlText(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        // Most text is below the surrogates and above the control characters.
        if (u >= 0x20 && u < 0xD800)
            continue;
        char32_t c = u;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(units[i + 1]))
                return false;
            c = QChar::surrogateToUcs4(u, units[i + 1]);
            ++i;
        }
        else if (QChar::isLowSurrogate(u)) {
            return false;
        }
        if (!IsXmlChar(c))
            return false;
    }
    return true;
}

// The offset of the first surrogate code unit that is not half of a pair, or -1 when there is none.
qsizetype FirstLoneSurrogate(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (u < 0xD800 || u > 0xDFFF)
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

bool HasLoneSurrogate(QStringView text)
{
    return FirstLoneSurrogate(text) >= 0;
}

// IsXmlText for element text, which also clears white when the text holds anything but XML
// white space (space, tab, line feed, carriage return).
bool IsXmlTextNoting(QStringView text, bool& white)
{
    const qsizetype n = text.size();
    const char16_t* units = text.utf16();
    qsizetype i = 0;
    if (white) {
        while (i < n && (units[i] == ' ' || units[i] == '\n' || units[i] == '\t' || units[i] == '\r'))
            ++i;
        if (i == n)
            return true;
        white = false;
    }
    return IsXmlText(text.sliced(i));
}

// Appends the UTF-8 of a name or other text written as it is.
void AppendRawUtf8(std::string& out, const QString& text)
{
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    qsizetype i = 0;
    while (i < n && p[i].unicode() < 0x80)
        ++i;
    if (i == n) {
        for (qsizetype k = 0; k < n; ++k)
            out += static_cast<char>(p[k].unicode());
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// Appends what CFileSax::EscapeText makes of the UTF-16 units (or of Latin-1 bytes), which is
// plain ASCII.
template <class Unit>
void AppendEscaped(std::string& out, const Unit* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = static_cast<char16_t>(text[i]);
        switch (u) {
        case '"': out += "&quot;"; continue;
        case '&': out += "&amp;"; continue;
        case '\'': out += "&apos;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        default: break;
        }
        if (u >= 0x20 && u <= 0x7F) {
            out += static_cast<char>(u);
            continue;
        }
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
            c = QChar::surrogateToUcs4(u, static_cast<char16_t>(text[i + 1]));
            ++i;
        }
        if (!IsXmlChar(c))
            c = 0xFFFD;
        char buffer[16];
        const int k = std::snprintf(buffer, sizeof buffer, "&#x%X;", static_cast<unsigned>(c));
        out.append(buffer, static_cast<std::size_t>(k));
    }
}

void AppendEscaped(std::string& out, const QString& text)
{
    AppendEscaped(out, reinterpret_cast<const char16_t*>(text.constData()), static_cast<std::size_t>(text.size()));
}

// The value of the formats the program's files use most, written straight into value as
// FormatTextC writes it: "%s" with ASCII text, "%d", "%ld", "%u", "%08X" and "%.<n>lf" or
// "%.<n>f". False for any other format or a "%s" text that is not ASCII; the argument list is
// then left as it was.
bool FormatSimpleValue(const char* format, va_list& args, std::string& value)
{
    value.clear();
    char buffer[kFixedTextMax];
    if (std::strcmp(format, "%s") == 0) {
        va_list copy;
        va_copy(copy, args);
        const char* text = va_arg(copy, const char*);
        va_end(copy);
        if (!text)
            return false;
        for (const char* p = text; *p; ++p)
            if (static_cast<unsigned char>(*p) >= 0x80)
                return false;
        value = text;
        (void)va_arg(args, const char*);
        return true;
    }
    if (std::strcmp(format, "%d") == 0 || std::strcmp(format, "%ld") == 0 || std::strcmp(format, "%u") == 0) {
        std::to_chars_result r;
        if (format[1] == 'd')
            r = std::to_chars(buffer, buffer + sizeof buffer, va_arg(args, int));
        else if (format[1] == 'l')
            r = std::to_chars(buffer, buffer + sizeof buffer, va_arg(args, long));
        else
            r = std::to_chars(buffer, buffer + sizeof buffer, va_arg(args, unsigned));
        value.assign(buffer, static_cast<std::size_t>(r.ptr - buffer));
        return true;
    }
    if (std::strcmp(format, "%08X") == 0) {
        const unsigned v = va_arg(args, unsigned);
        std::snprintf(buffer, sizeof buffer, "%08X", v);
        value = buffer;
        return true;
    }
    if (format[0] == '%' && format[1] == '.' && format[2] >= '0' && format[2] <= '9'
        && (std::strcmp(format + 3, "lf") == 0 || std::strcmp(format + 3, "f") == 0)) {
        const char* end = FormatFixedC(buffer, va_arg(args, double), format[2] - '0');
        value.assign(buffer, static_cast<std::size_t>(end - buffer));
        return true;
    }
    return false;
}

} // namespace

CFileSax::CFileSax() = default;

// A file still open was never finished: it does not replace the old one.
CFileSax::~CFileSax() = default;

void CFileSax::OnStartElement(const QString&, SaxAttributes) {}
void CFileSax::OnEndElement(const QString&) {}
void CFileSax::OnCharacters(const QString&) {}
void CFileSax::OnError(const QString&, int, int, int) {}

QString CFileSax::ErrorPlace(const QString& message, int line, int column)
{
    QString reason = message.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(reason);
}

void CFileSax::OnStartElementView(QStringView name, const CSaxAttributeViews& attributes)
{
    SaxAttributes map;
    for (const CSaxAttributeViews::SAttribute& a : attributes)
        map.insert(a.name.toString(), a.value.toString());
    OnStartElement(name.toString(), std::move(map));
}

void CFileSax::OnEndElementView(QStringView name)
{
    OnEndElement(name.toString());
}

// ---------------------------------------------------------------------------------------------
// Reading

// Hands the parser's events on to the subclass. The parser may hand out the text of one element
// in pieces (around comments, CDATA sections, at buffer boundaries or where a file was parsed in
// parts). The pieces are joined and passed on once, when the next markup event arrives. Text made
// only of spaces is dropped, and so is white space that starts a new line (the indentation
// between elements); any other text is passed whole. The buffers keep their room from one piece
// of text to the next.
class CSaxDelivery {
public:
    // The first `muted` events are counted but not passed on: they were passed on already.
    explicit CSaxDelivery(CFileSax& sax, std::size_t muted = 0) : m_sax(sax), m_muted(muted) {}

    void Start(QStringView name, const CSaxAttributeViews& attributes)
    {
        Flush();
        if (++m_delivered > m_muted)
            m_sax.OnStartElementView(name, attributes);
    }
    void End(QStringView name)
    {
        Flush();
        if (++m_delivered > m_muted)
            m_sax.OnEndElementView(name);
    }
    // False when the piece holds a character a document cannot hold.
    bool Piece(QStringView piece)
    {
        if (!IsXmlTextNoting(piece, m_white))
            return false;
        m_pending.append(piece.utf16(), static_cast<std::size_t>(piece.size()));
        return true;
    }
    void EndDocument() { Flush(); }
    // Events passed on or muted so far (elements and joined texts).
    std::size_t Delivered() const { return m_delivered; }

private:
    void Flush()
    {
        if (m_pending.empty())
            return;
        const bool drop = m_white
            && (m_pending.front() == u'\n' || m_pending.front() == u'\r'
                || m_pending.find_first_not_of(u' ') == std::u16string::npos);
        if (!drop && ++m_delivered > m_muted) {
            m_text.resize(0);
            m_text.append(QStringView(m_pending));
            m_sax.OnCharacters(m_text);
        }
        m_pending.clear();
        m_white = true;
    }

    CFileSax& m_sax;
    std::size_t m_muted;
    std::size_t m_delivered = 0;
    std::u16string m_pending;
    bool m_white = true;  // only XML white space so far
    QString m_text;
};

namespace {

// Files from this size on are parsed in parts, on up to this many threads (0: the machine's).
std::atomic<qint64> g_parallelFromBytes{qint64(1) << 20};
std::atomic<int> g_parallelParts{0};
// Larger files are parsed in one piece: the parts hold the whole text twice over.
constexpr qint64 kParallelMaxBytes = qint64(256) << 20;
// No part is smaller than this; a large file is cut into parts of about kLargePartBytes, of which
// only a few are read ahead of the one being handed on.
constexpr qint64 kMinPartBytes = 64 << 10;
constexpr qint64 kLargePartBytes = 4 << 20;

// An element open where a part begins: its name in the file's bytes.
struct SOpenElement {
    qsizetype offset;
    qsizetype length;
};

struct SPartBounds {
    qsizetype begin;
    qsizetype end;
    std::vector<SOpenElement> open;  // the elements open at begin, outermost first
};

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

qsizetype FindBytes(const char* data, qsizetype size, qsizetype from, std::string_view what)
{
    if (from >= size)
        return -1;
    const void* hit = memmem(data + from, static_cast<std::size_t>(size - from), what.data(), what.size());
    return hit ? static_cast<const char*>(hit) - data : -1;
}

// True when the document is UTF-8 by its declaration, or has none and begins as UTF-8 text does
// (no zero byte among its first four, as UTF-16 or UTF-32 text would have).
bool DeclaresUtf8(const char* d, qsizetype n)
{
    qsizetype i = 0;
    if (n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0)
        i = 3;
    if (std::memchr(d + i, 0, static_cast<std::size_t>(std::min<qsizetype>(n - i, 4))))
        return false;
    if (n - i < 5 || std::memcmp(d + i, "<?xml", 5) != 0)
        return true;
    const qsizetype close = FindBytes(d, n, i, "?>");
    if (close < 0)
        return false;
    const qsizetype encoding = FindBytes(d, close, i, "encoding");
    if (encoding < 0)
        return true;
    qsizetype q = encoding + 8;
    while (q < close && (IsXmlSpace(d[q]) || d[q] == '='))
        ++q;
    if (q >= close || (d[q] != '"' && d[q] != '\''))
        return false;
    const char quote = d[q++];
    const qsizetype endQuote = FindBytes(d, close, q, std::string_view(&quote, 1));
    return endQuote == q + 5 && qstrnicmp(d + q, "UTF-8", 5) == 0;
}

// True when the document is UTF-8 (see DeclaresUtf8), holds nothing but UTF-8 and no zero byte,
// declares no namespaces (a part would not see the declarations of the elements around it) and
// so can be read in parts that have no declaration of their own.
bool CanBeReadInParts(const char* d, qsizetype n)
{
    if (std::memchr(d, 0, static_cast<std::size_t>(n)) || FindBytes(d, n, 0, "xmlns") >= 0)
        return false;
    // The reader in one piece decodes ahead of what it parses and so reports a byte that is not
    // UTF-8 before the events that come before it; such a file is read in one piece.
    if (!QByteArrayView(d, n).isValidUtf8())
        return false;
    return DeclaresUtf8(d, n);
}

// The offset of the first byte that does not begin a well-formed UTF-8 sequence (an overlong
// form, a surrogate and a code point above U+10FFFF are not), or -1 when there is none.
qsizetype FirstNonUtf8Byte(const char* data, qsizetype n)
{
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = d[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The allowed range of the second byte narrows for E0, ED, F0 and F4.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else
            return i;
        if (n - i < length || d[i + 1] < low || d[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k)
            if ((d[i + k] & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

// The 1-based line and column, as the reader counts them, of the byte at offset `at`: line ends
// are LF, CR LF and a lone CR; the column counts the characters (UTF-16 units) before it on its
// line. The bytes before it are UTF-8.
void PositionOfByte(const char* d, qsizetype n, qsizetype at, int& line, int& column)
{
    line = 1;
    qsizetype lineStart = n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (qsizetype i = lineStart; i < at; ++i) {
        if (d[i] == '\n' || (d[i] == '\r' && (i + 1 >= n || d[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    column = 1 + static_cast<int>(QString::fromUtf8(d + lineStart, std::max<qsizetype>(at - lineStart, 0)).size());
}

// The 1-based line and column, as the reader counts them, of the unit at offset `at` of the
// decoded text.
void PositionOfUnit(QStringView text, qsizetype at, int& line, int& column)
{
    line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    column = 1 + static_cast<int>(at - lineStart);
}

// The first error of a document that ends where an encoding fault begins; a premature end is
// none. False when the text before the fault reads.
bool ErrorBeforeFault(QXmlStreamReader& before, QString& message, int& line, int& column, int& code)
{
    while (!before.atEnd())
        before.readNext();
    if (!before.hasError() || before.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return false;
    message = before.errorString();
    line = static_cast<int>(before.lineNumber());
    column = std::max(1, static_cast<int>(before.columnNumber()));
    code = static_cast<int>(before.error());
    return true;
}

const char* const kEncodingFault = "Encountered incorrectly encoded content.";

// The text of a document that is not UTF-8 as the reader decodes it: by the encoding its
// declaration names, else by its byte order mark or the UTF-16 or UTF-32 form of its first "<".
// Empty when there is no such decoder.
QString DecodeAsTheReader(const QByteArray& bytes, const QString& declared)
{
    QStringDecoder decoder;
    if (!declared.isEmpty())
        decoder = QStringDecoder(declared.toUtf8().constData());
    if (!decoder.isValid()) {
        const std::optional<QStringConverter::Encoding> found = QStringConverter::encodingForData(bytes, u'<');
        if (!found)
            return QString();
        decoder = QStringDecoder(*found);
    }
    return decoder.decode(bytes);
}

// The reader decodes its input in blocks ahead of what it parses, so a byte that is not UTF-8
// makes it fail where the block begins (the end of the declaration, for a small file), or end
// the document early when the byte lies in a later block, not where the byte is. Given the
// reader's error, this finds the fault in the document's bytes: the first error of the text
// before the first such byte when there is one, else that byte. False when the bytes are UTF-8
// throughout: the reader's error stands.
bool LocateUtf8Fault(const QByteArray& bytes, QString& message, int& line, int& column, int& code)
{
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    const qsizetype bad = FirstNonUtf8Byte(d, n);
    if (bad < 0)
        return false;
    QXmlStreamReader before(QByteArray(d, bad));
    if (ErrorBeforeFault(before, message, line, column, code))
        return true;
    PositionOfByte(d, n, bad, line, column);
    message = QString::fromLatin1(kEncodingFault);
    code = QXmlStreamReader::NotWellFormedError;
    return true;
}

// A document in another encoding can decode into a surrogate code unit without its partner
// (UTF-7, UTF-16 code units), which the reader takes as a character of a name or text. Given the
// reader's error, or such a unit in what the reader handed out, this finds the first one in the
// decoded document and gives the first error of the text before it when there is one, else the
// unit, an encoding error. `declared` is the encoding the declaration named and `readerOffset`
// the character offset the reader stopped at: a unit after it is not what stopped the reader.
// False when there is no such unit up to there.
bool LocateLoneSurrogate(const QByteArray& bytes, const QString& declared, qint64 readerOffset, QString& message,
                         int& line, int& column, int& code)
{
    const QString text = DecodeAsTheReader(bytes, declared);
    const qsizetype lone = FirstLoneSurrogate(text);
    if (lone < 0 || lone > readerOffset)
        return false;
    QXmlStreamReader before(text.left(lone));
    if (ErrorBeforeFault(before, message, line, column, code))
        return true;
    PositionOfUnit(text, lone, line, column);
    message = QString::fromLatin1(kEncodingFault);
    code = QXmlStreamReader::NotWellFormedError;
    return true;
}

// A UTF-32 code unit from D800 to DFFF is no character, but the decoder hands it on as that
// UTF-16 unit, so that D800 followed by DC00 reads as U+10000 and a lone one as a lone
// surrogate. For a UTF-32 document (by its byte order mark or the UTF-32 form of its first "<"),
// the decoded text before the first such unit, and true; false when there is none.
bool FindUtf32Surrogate(const QByteArray& bytes, QString& before)
{
    const std::optional<QStringConverter::Encoding> found = QStringConverter::encodingForData(bytes, u'<');
    if (!found || (*found != QStringConverter::Utf32 && *found != QStringConverter::Utf32LE
                   && *found != QStringConverter::Utf32BE))
        return false;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool big = *found == QStringConverter::Utf32BE;
    qsizetype start = 0;
    if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF) {
        big = true;
        start = 4;
    } else if (n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0) {
        big = false;
        start = 4;
    }
    for (qsizetype i = start; i + 4 <= n; i += 4) {
        const std::uint32_t c = big ? (std::uint32_t(d[i]) << 24 | std::uint32_t(d[i + 1]) << 16 | std::uint32_t(d[i + 2]) << 8 | d[i + 3])
                                    : (std::uint32_t(d[i + 3]) << 24 | std::uint32_t(d[i + 2]) << 16 | std::uint32_t(d[i + 1]) << 8 | d[i]);
        if (c >= 0xD800 && c <= 0xDFFF) {
            before = QStringDecoder(*found).decode(bytes.left(i));
            return true;
        }
    }
    return false;
}

// The first quote, ">" or "<" at or after `from` in a tag, or n.
qsizetype FindTagStop(const char* d, qsizetype from, qsizetype n)
{
    qsizetype j = from;
#if defined(__SSE2__)
    const __m128i dq = _mm_set1_epi8('"');
    const __m128i sq = _mm_set1_epi8('\'');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i lt = _mm_set1_epi8('<');
    for (; j + 16 <= n; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, lt)));
        if (const int mask = _mm_movemask_epi8(hit))
            return j + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; j < n; ++j)
        if (d[j] == '"' || d[j] == '\'' || d[j] == '>' || d[j] == '<')
            return j;
    return n;
}

// Walks the markup of the document and cuts it at the "<" of start and end tags inside the root
// element, at or after each offset of `at` in turn, telling `cut` where and which elements are
// open there. False when the walk does not get through (a comment, CDATA section, processing
// instruction or tag left open, an end tag that does not match, a document type declaration): the
// reader then takes the whole. The walk ends at the last cut: the reader of the last part checks
// the rest.
template <class Cut>
bool CutIntoParts(const char* d, qsizetype n, const std::vector<qsizetype>& at, Cut&& cut)
{
    std::size_t cuts = 0;
    if (at.empty())
        return true;
    std::vector<SOpenElement> open;
    qsizetype i = 0;
    while (i < n) {
        const void* lt = std::memchr(d + i, '<', static_cast<std::size_t>(n - i));
        if (!lt)
            break;
        i = static_cast<const char*>(lt) - d;
        if (i + 1 >= n)
            return false;
        const char c = d[i + 1];
        if (c == '!') {
            qsizetype e = -1;
            if (n - i >= 4 && std::memcmp(d + i, "<!--", 4) == 0)
                e = FindBytes(d, n, i + 4, "-->");
            else if (n - i >= 9 && std::memcmp(d + i, "<![CDATA[", 9) == 0)
                e = FindBytes(d, n, i + 9, "]]>");
            if (e < 0)
                return false;
            i = e + 3;
            continue;
        }
        if (c == '?') {
            const qsizetype e = FindBytes(d, n, i + 2, "?>");
            if (e < 0)
                return false;
            i = e + 2;
            continue;
        }
        if (!open.empty() && i >= at[cuts]) {
            cut(i, open);
            if (++cuts == at.size())
                return true;
        }
        if (c == '/') {
            const qsizetype gt = FindBytes(d, n, i + 2, ">");
            if (gt < 0 || open.empty())
                return false;
            qsizetype nameEnd = i + 2;
            while (nameEnd < gt && !IsXmlSpace(d[nameEnd]))
                ++nameEnd;
            const SOpenElement& top = open.back();
            if (nameEnd - (i + 2) != top.length || std::memcmp(d + i + 2, d + top.offset, static_cast<std::size_t>(top.length)) != 0)
                return false;
            open.pop_back();
            i = gt + 1;
            continue;
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < n && !IsXmlSpace(d[nameEnd]) && d[nameEnd] != '/' && d[nameEnd] != '>' && d[nameEnd] != '<')
            ++nameEnd;
        if (nameEnd == i + 1)
            return false;
        qsizetype j = nameEnd;
        for (;;) {
            j = FindTagStop(d, j, n);
            if (j >= n || d[j] == '<')
                return false;
            if (d[j] == '>')
                break;
            const void* q = std::memchr(d + j + 1, d[j], static_cast<std::size_t>(n - j - 1));
            if (!q)
                return false;
            j = static_cast<const char*>(q) - d + 1;
        }
        if (j >= n)
            return false;
        if (d[j - 1] != '/')
            open.push_back({i + 1, nameEnd - (i + 1)});
        i = j + 1;
    }
    return open.empty();
}

// One part's events, read on a thread of its own and handed on afterwards.
struct SRecordedPart {
    enum EKind : std::uint8_t { Start, End, Text, EndOfDocument };
    struct SToken {
        EKind kind;
        std::uint32_t offset;  // name or text in `units`
        std::uint32_t length;
        std::uint32_t firstAttribute;
        std::uint32_t attributes;
    };
    struct SAttribute {
        std::uint32_t nameOffset, nameLength, valueOffset, valueLength;
    };
    std::u16string units;
    std::vector<SToken> tokens;
    std::vector<SAttribute> attributes;
    bool ok = false;

    std::uint32_t Keep(QStringView text)
    {
        const auto at = static_cast<std::uint32_t>(units.size());
        units.append(text.utf16(), static_cast<std::size_t>(text.size()));
        return at;
    }
    QStringView View(std::uint32_t offset, std::uint32_t length) const
    {
        return QStringView(units.data() + offset, length);
    }
};

// Parses one part: the elements open at its start, its bytes, and the end tags of the elements
// open after it. The made-up start and end tags give no events; the end of the document is kept
// only for the last part. Checks what the reading in one piece checks.
void RecordPart(const char* d, const SPartBounds& bounds, const std::vector<SOpenElement>* openAfter,
                const std::atomic<bool>& stop, SRecordedPart& out)
{
    QByteArray text;
    qsizetype size = bounds.end - bounds.begin;
    for (const SOpenElement& e : bounds.open)
        size += e.length + 2;
    if (openAfter)
        for (const SOpenElement& e : *openAfter)
            size += e.length + 3;
    text.reserve(size);
    for (const SOpenElement& e : bounds.open) {
        text += '<';
        text.append(d + e.offset, e.length);
        text += '>';
    }
    text.append(d + bounds.begin, bounds.end - bounds.begin);
    if (openAfter)
        for (auto it = openAfter->crbegin(); it != openAfter->crend(); ++it) {
            text += "</";
            text.append(d + it->offset, it->length);
            text += '>';
        }

    // A character is never more than a byte of UTF-8; a token takes a dozen bytes or more.
    out.units.reserve(static_cast<std::size_t>(bounds.end - bounds.begin));
    out.tokens.reserve(static_cast<std::size_t>(bounds.end - bounds.begin) / 12);
    QXmlStreamReader reader(text);
    std::size_t madeUpStarts = bounds.open.size();
    while (!reader.atEnd()) {
        if ((out.tokens.size() & 4095) == 0 && stop.load(std::memory_order_relaxed))
            return;
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (madeUpStarts > 0) {
                --madeUpStarts;
                break;
            }
            const QXmlStreamAttributes attrs = reader.attributes();
            const auto first = static_cast<std::uint32_t>(out.attributes.size());
            for (const QXmlStreamAttribute& a : attrs) {
                if (!IsQualifiedName(a.qualifiedName()) || !IsXmlText(a.value()))
                    return;
                const std::uint32_t nameAt = out.Keep(a.name());
                const std::uint32_t valueAt = out.Keep(a.value());
                out.attributes.push_back({nameAt, static_cast<std::uint32_t>(a.name().size()), valueAt,
                                          static_cast<std::uint32_t>(a.value().size())});
            }
            const QStringView name = reader.name();
            out.tokens.push_back({SRecordedPart::Start, out.Keep(name), static_cast<std::uint32_t>(name.size()), first,
                                  static_cast<std::uint32_t>(out.attributes.size() - first)});
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = reader.name();
            out.tokens.push_back({SRecordedPart::End, out.Keep(name), static_cast<std::uint32_t>(name.size()), 0, 0});
            break;
        }
        case QXmlStreamReader::Characters: {
            const QStringView piece = reader.text();
            if (!IsXmlText(piece))
                return;
            out.tokens.push_back({SRecordedPart::Text, out.Keep(piece), static_cast<std::uint32_t>(piece.size()), 0, 0});
            break;
        }
        case QXmlStreamReader::EndDocument:
            if (!openAfter)
                out.tokens.push_back({SRecordedPart::EndOfDocument, 0, 0, 0, 0});
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || madeUpStarts > 0)
        return;
    // The made-up end tags are the last events.
    if (openAfter)
        for (std::size_t k = 0; k < openAfter->size(); ++k) {
            if (out.tokens.empty() || out.tokens.back().kind != SRecordedPart::End)
                return;
            out.tokens.pop_back();
        }
    out.ok = true;
}

} // namespace

void CFileSax::SetParallelParsing(qint64 fromBytes, int parts)
{
    g_parallelFromBytes = std::max<qint64>(fromBytes, 1);
    g_parallelParts = std::max(parts, 0);
}

int CFileSax::Parse(const QString& path)
{
    m_partsOfLastParse = 1;
    if (path.isEmpty())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    if (!file.isSequential() && size >= g_parallelFromBytes.load() && size <= kParallelMaxBytes) {
        QByteArray bytes = file.readAll();
        if (bytes.size() == size)
            return ParseInParts(bytes);
        if (!file.seek(0))
            return -1;
    }
    return ParseDevice(file, 0);
}

int CFileSax::ParseInParts(QByteArray& bytes)
{
    // The file is cut on this thread while threads read the parts cut so far, each taking the
    // next one not yet taken; the parts are then handed on in order here as soon as each is read,
    // while the later ones are still being read. Small parts, the first smallest, let the handing
    // on start early. A number of parts set by hand is taken as it is.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // On one core the parts would only add the cost of recording the events.
    int count = g_parallelParts.load();
    if (count <= 0)
        count = threads < 2 ? 1
                            : static_cast<int>(std::min<qint64>(std::max<qint64>(4 * threads, bytes.size() / kLargePartBytes),
                                                                bytes.size() / kMinPartBytes));
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    QBuffer whole(&bytes);
    whole.open(QIODevice::ReadOnly);
    if (count < 2 || !CanBeReadInParts(d, n))
        return ParseDevice(whole, 0);

    // Where parts 1 .. count - 1 begin at the earliest.
    std::vector<qsizetype> at;
    at.push_back(n / count / 4);
    for (int k = 1; k + 1 < count; ++k)
        at.push_back(at.front() + (n - at.front()) / (count - 1) * k);

    std::vector<SPartBounds> bounds(static_cast<std::size_t>(count));
    bounds[0] = {0, n, {}};
    std::vector<SRecordedPart> parts(bounds.size());
    std::vector<char> read(bounds.size(), 0);   // parts read (or given up), under the mutex
    std::mutex mutex;
    std::condition_variable cutMore;
    std::condition_variable partRead;
    std::size_t cutParts = 0;   // parts whose bounds are known
    std::size_t totalParts = 0; // set when the cutting ends
    std::size_t nextPart = 0;
    std::size_t handedOn = 0;   // parts handed on to the subclass
    const std::size_t ahead = 2 * static_cast<std::size_t>(threads);
    bool cuttingDone = false;
    std::atomic<bool> stop{false};

    auto reader = [&] {
        for (;;) {
            std::size_t k = 0;
            bool last = false;
            {
                std::unique_lock lock(mutex);
                cutMore.wait(lock, [&] {
                    return stop.load() || (nextPart < cutParts && nextPart < handedOn + ahead)
                        || (cuttingDone && nextPart >= cutParts);
                });
                if (stop.load() || nextPart >= cutParts)
                    return;
                k = nextPart++;
                last = cuttingDone && k + 1 == totalParts;
            }
            RecordPart(d, bounds[k], last ? nullptr : &bounds[k + 1].open, stop, parts[k]);
            {
                std::lock_guard lock(mutex);
                read[k] = 1;
            }
            partRead.notify_all();
        }
    };
    std::vector<std::jthread> readers;
    readers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        readers.emplace_back(reader);

    std::size_t made = 1;
    const bool cut = CutIntoParts(d, n, at, [&](qsizetype i, const std::vector<SOpenElement>& open) {
        std::lock_guard lock(mutex);
        bounds[made - 1].end = i;
        bounds[made] = {i, n, open};
        cutParts = made++;
        cutMore.notify_one();
    });
    {
        std::lock_guard lock(mutex);
        if (cut && made > 1) {
            totalParts = made;
            cutParts = made;
            cuttingDone = true;
        }
        else {
            stop = true;
        }
        cutMore.notify_all();
    }
    if (!cut || made < 2) {
        readers.clear();
        return ParseDevice(whole, 0);
    }

    CSaxDelivery delivery(*this);
    CSaxAttributeViews views;
    bool failed = false;
    for (std::size_t k = 0; k < made && !failed; ++k) {
        {
            std::unique_lock lock(mutex);
            partRead.wait(lock, [&] { return read[k] != 0; });
        }
        SRecordedPart& p = parts[k];
        if (!p.ok) {
            failed = true;
            break;
        }
        for (const SRecordedPart::SToken& t : p.tokens) {
            switch (t.kind) {
            case SRecordedPart::Start:
                views.m_items.clear();
                for (std::uint32_t a = t.firstAttribute; a < t.firstAttribute + t.attributes; ++a) {
                    const SRecordedPart::SAttribute& r = p.attributes[a];
                    views.m_items.push_back({p.View(r.nameOffset, r.nameLength), p.View(r.valueOffset, r.valueLength)});
                }
                delivery.Start(p.View(t.offset, t.length), views);
                break;
            case SRecordedPart::End: delivery.End(p.View(t.offset, t.length)); break;
            case SRecordedPart::Text: delivery.Piece(p.View(t.offset, t.length)); break;
            case SRecordedPart::EndOfDocument: delivery.EndDocument(); break;
            }
        }
        p = SRecordedPart();
        std::lock_guard lock(mutex);
        handedOn = k + 1;
        cutMore.notify_all();
    }
    if (!failed) {
        m_partsOfLastParse = static_cast<int>(made);
        return 0;
    }
    // A part did not read (an error in it, or in the file before it that only the whole shows).
    // The parts before it gave what the reading in one piece gives up to there; that reading now
    // takes the whole again, passing on only what comes after, and ends with the error.
    {
        std::lock_guard lock(mutex);
        stop = true;
        cutMore.notify_all();
    }
    readers.clear();
    return ParseDevice(whole, delivery.Delivered());
}

int CFileSax::ParseDevice(QIODevice& device, std::size_t alreadyDelivered)
{
    // No entity resolver is installed: references to external entities are reported as
    // unresolved tokens and skipped, never read.
    QXmlStreamReader reader(&device);
    CSaxDelivery delivery(*this, alreadyDelivered);

    auto reportError = [&](const QString& message, int code) {
        // The reader counts the characters consumed on the line, which is the 1-based column
        // of the character it stopped at.
        OnError(message, static_cast<int>(reader.lineNumber()), std::max(1, static_cast<int>(reader.columnNumber())),
                code);
        return -1;
    };
    // The encoding the declaration names, for finding a decoding fault.
    QString declared;
    // What the reader handed out holds a surrogate without its partner: an encoding error, placed
    // where the unit is in the document.
    auto loneSurrogate = [&]() {
        QString message = QString::fromLatin1(kEncodingFault);
        int line = static_cast<int>(reader.lineNumber());
        int column = std::max(1, static_cast<int>(reader.columnNumber()));
        int code = QXmlStreamReader::NotWellFormedError;
        if (device.seek(0))
            LocateLoneSurrogate(device.readAll(), declared, reader.characterOffset(), message, line, column, code);
        OnError(message, line, column, code);
        return -1;
    };
    auto textError = [&](QStringView text) {
        return HasLoneSurrogate(text) ? loneSurrogate()
                                      : reportError(QStringLiteral("Invalid XML character."), QXmlStreamReader::NotWellFormedError);
    };

    // A UTF-32 document with a code unit in the surrogate range: the reader does not see it as
    // such, so its place is found beforehand; every token before it is passed on, none after.
    QString utf32Before;
    bool utf32Fault = false;
    if (const QByteArray head = device.peek(4); head.size() == 4 && head.contains('\0')) {
        const qint64 at = device.pos();
        utf32Fault = FindUtf32Surrogate(device.readAll(), utf32Before);
        if (!device.seek(at))
            utf32Fault = false;
    }
    auto utf32Surrogate = [&]() {
        QString message = QString::fromLatin1(kEncodingFault);
        int line = 1;
        int column = 1;
        int code = QXmlStreamReader::NotWellFormedError;
        QXmlStreamReader before(utf32Before);
        if (!ErrorBeforeFault(before, message, line, column, code))
            PositionOfUnit(utf32Before, utf32Before.size(), line, column);
        OnError(message, line, column, code);
        return -1;
    };

    CSaxAttributeViews views;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (utf32Fault && reader.characterOffset() > utf32Before.size())
            return utf32Surrogate();
        switch (token) {
        case QXmlStreamReader::StartDocument:
            declared = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::StartElement: {
            // The reader does not find every lone surrogate in a name, nor any in a namespace
            // declaration (which is not passed on, but as much a part of the document).
            if (HasLoneSurrogate(reader.qualifiedName()))
                return loneSurrogate();
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
                if (HasLoneSurrogate(declaration.prefix()) || HasLoneSurrogate(declaration.namespaceUri()))
                    return loneSurrogate();
            views.m_items.clear();
            // A shallow copy: the views below point into the reader's own attributes, which stay
            // as they are until the next token.
            const QXmlStreamAttributes attrs = reader.attributes();
            for (const QXmlStreamAttribute& a : attrs) {
                // The reader checks the name of an attribute without a prefix but takes the part
                // after a prefix as it comes ("xml:8", control characters). Such a name would be
                // passed on and written back into a file that no longer parses.
                if (!IsQualifiedName(a.qualifiedName())) {
                    if (HasLoneSurrogate(a.qualifiedName()))
                        return loneSurrogate();
                    return reportError(QStringLiteral("Invalid XML name."), QXmlStreamReader::NotWellFormedError);
                }
                if (!IsXmlText(a.value()))
                    return textError(a.value());
                views.m_items.push_back({a.name(), a.value()});
            }
            delivery.Start(reader.name(), views);
            break;
        }
        case QXmlStreamReader::EndElement:
            delivery.End(reader.name());
            break;
        case QXmlStreamReader::Characters:
            if (!delivery.Piece(reader.text()))
                return textError(reader.text());
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::DTD:
            // Not passed on, but as much a part of the document as its text.
            if (HasLoneSurrogate(reader.text()))
                return loneSurrogate();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (HasLoneSurrogate(reader.processingInstructionTarget()) || HasLoneSurrogate(reader.processingInstructionData()))
                return loneSurrogate();
            break;
        case QXmlStreamReader::EndDocument:
            delivery.EndDocument();
            break;
        default:
            // The declaration and unresolved entity references are accepted and ignored.
            break;
        }
    }

    if (reader.hasError()) {
        QString message = reader.errorString();
        int line = static_cast<int>(reader.lineNumber());
        int column = std::max(1, static_cast<int>(reader.columnNumber()));
        int code = static_cast<int>(reader.error());
        // A decoding fault shows as a malformed document, or, in a block after the first, as a
        // premature end; the bytes are read again to find it. So does a surrogate without its
        // partner where the reader wants a name.
        if ((reader.error() == QXmlStreamReader::NotWellFormedError
             || reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            && device.seek(0)) {
            const QByteArray bytes = device.readAll();
            if (DeclaresUtf8(bytes.constData(), bytes.size()))
                LocateUtf8Fault(bytes, message, line, column, code);
            else
                LocateLoneSurrogate(bytes, declared, reader.characterOffset(), message, line, column, code);
        }
        OnError(message, line, column, code);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

void CFileSax::ResetIndent()
{
    m_depth = 0;
}

int CFileSax::OpenFile(const QString& path)
{
    m_writeError.clear();
    if (path.isEmpty()) {
        m_writeError = QStringLiteral("no file name");
        return -1;
    }
    if (m_file)
        CloseFile();
    // The file is written whole: the old one is replaced only when CloseFile has every byte on disk.
    m_file = std::make_unique<CWholeFileStream>(path);
    m_out.clear();
    if (m_file->File())
        return 0;
    m_writeError = m_file->Error();
    m_file.reset();
    return -1;
}

void CFileSax::ReserveOutput(std::size_t bytes)
{
    m_out.reserve(bytes);
}

int CFileSax::CloseFile()
{
    if (!m_file)
        return -1;
    bool failed = false;
    m_writeError.clear();
    if (!m_out.empty() && std::fwrite(m_out.data(), 1, m_out.size(), m_file->File()) != m_out.size()) {
        m_writeError = QString::fromLocal8Bit(std::strerror(errno));
        failed = true;
    }
    if (!failed && !m_file->Finish()) {
        m_writeError = m_file->Error();
        failed = true;
    }
    // Dropped unfinished after a failed write, the new content never takes the old file's place.
    m_file.reset();
    // The text of a large file is not kept once it is written.
    std::string().swap(m_out);
    return failed ? -1 : 0;
}

void CFileSax::WriteBytes(const char* data, size_t size)
{
    m_out.append(data, size);
}

void CFileSax::WriteSpaces(int count)
{
    if (count > 0)
        m_out.append(static_cast<std::size_t>(count), ' ');
}

void CFileSax::WriteText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    WriteBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CFileSax::WriteDeclaration(const QString& encoding)
{
    if (!m_file)
        return;
    if (!encoding.isEmpty() && encoding.size() <= 256)
        WriteText(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" ?>\n").arg(encoding));
    else
        WriteText(QStringLiteral("<?xml version=\"1.0\" ?>\n"));
}

void CFileSax::WriteIndent()
{
    if (!m_file)
        return;
    WriteSpaces(m_depth);
}

void CFileSax::WriteStartElement(const QString& name)
{
    if (!m_file || !IsValidNameLength(name))
        return;
    std::string& line = m_out;
    line.append(static_cast<std::size_t>(std::max(m_depth, 0)), ' ');
    line += '<';
    AppendRawUtf8(line, name);
    line += ">\n";
    ++m_depth;
}

void CFileSax::WriteStartElementAttributes(const QString& name, const SaxAttributes& attributes)
{
    if (!m_file || !IsValidNameLength(name))
        return;
    QString line;
    line.reserve(name.size() + 16 * attributes.size() + 4);
    line += QLatin1Char('<');
    line += name;
    line += QLatin1Char(' ');
    FormatAttributes(line, attributes);
    line += QStringLiteral(">\n");
    WriteSpaces(m_depth);
    WriteText(line);
    ++m_depth;
}

void CFileSax::WriteEndElement(const QString& name)
{
    if (!m_file || !IsValidNameLength(name))
        return;
    --m_depth;
    std::string& line = m_out;
    line.append(static_cast<std::size_t>(std::max(m_depth, 0)), ' ');
    line += "</";
    AppendRawUtf8(line, name);
    line += ">\n";
}

void CFileSax::WriteValueElement(const QString& name, const SaxAttributes* attributes, const QString& value)
{
    WriteValueLine(name, attributes, &value, nullptr);
}

void CFileSax::WriteValueLine(const QString& name, const SaxAttributes* attributes, const QString* value,
                              const std::string* asciiValue)
{
    // The line goes straight into the output in UTF-8: the escaped parts are ASCII, names are
    // written as they are.
    std::string& line = m_out;
    line.append(static_cast<std::size_t>(std::max(m_depth, 0)), ' ');
    line += '<';
    AppendRawUtf8(line, name);
    const bool empty = value ? value->isEmpty() : asciiValue->empty();
    if (attributes && !attributes->isEmpty()) {
        line += ' ';
        for (auto it = attributes->cbegin(); it != attributes->cend(); ++it) {
            AppendRawUtf8(line, it.key());
            line += "=\"";
            AppendEscaped(line, it.value());
            line += "\" ";
        }
        if (empty) {
            line += "/>\n";
            return;
        }
    }
    line += '>';
    if (value)
        AppendEscaped(line, *value);
    else
        AppendEscaped(line, reinterpret_cast<const unsigned char*>(asciiValue->data()), asciiValue->size());
    line += "</";
    AppendRawUtf8(line, name);
    line += ">\n";
}

void CFileSax::WriteElement(const QString& name, const char* format, ...)
{
    if (!m_file || !IsValidNameLength(name))
        return;
    va_list args;
    va_start(args, format);
    if (format && FormatSimpleValue(format, args, m_value)) {
        va_end(args);
        WriteValueLine(name, nullptr, nullptr, &m_value);
        return;
    }
    const QString value = FormatTextC(format, args);
    va_end(args);
    WriteValueElement(name, nullptr, value);
}

void CFileSax::WriteElementAttributes(const QString& name, const SaxAttributes& attributes, const char* format, ...)
{
    if (!m_file || !IsValidNameLength(name))
        return;
    va_list args;
    va_start(args, format);
    if (format && FormatSimpleValue(format, args, m_value)) {
        va_end(args);
        WriteValueLine(name, &attributes, nullptr, &m_value);
        return;
    }
    const QString value = FormatTextC(format, args);
    va_end(args);
    WriteValueElement(name, &attributes, value);
}

void CFileSax::WriteNumberAttributesElement(const char* name, std::initializer_list<SNumberAttribute> attributes)
{
    if (!m_file || !name || std::strlen(name) >= static_cast<std::size_t>(kMaxNameLength))
        return;
    std::string& line = m_out;
    line.append(static_cast<std::size_t>(std::max(m_depth, 0)), ' ');
    line += '<';
    line += name;
    if (attributes.size() == 0) {
        line += "></";
        line += name;
        line += ">\n";
        return;
    }
    line += ' ';
    for (const SNumberAttribute& a : attributes) {
        line += a.name;
        line += "=\"";
        // Digits, sign, point, "nan" and "inf" need no escaping.
        AppendFixedC(line, a.value, a.decimals);
        line += "\" ";
    }
    line += "/>\n";
}

void CFileSax::FormatAttributes(QString& out, const SaxAttributes& attributes)
{
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        out += it.key();
        out += QStringLiteral("=\"");
        out += EscapeText(it.value());
        out += QStringLiteral("\" ");
    }
}

QString CFileSax::EscapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        switch (u) {
        case '"': out += QStringLiteral("&quot;"); continue;
        case '&': out += QStringLiteral("&amp;"); continue;
        case '\'': out += QStringLiteral("&apos;"); continue;
        case '<': out += QStringLiteral("&lt;"); continue;
        case '>': out += QStringLiteral("&gt;"); continue;
        default: break;
        }
        if (u >= 0x20 && u <= 0x7F) {
            out += QChar(u);
            continue;
        }
        // One reference per code point: a surrogate pair becomes a single reference.
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(u, text.at(i + 1).unicode());
            ++i;
        }
        // Code points XML cannot carry at all (most control characters, lone surrogates,
        // U+FFFE/U+FFFF) would make the whole file unreadable; they become U+FFFD.
        if (!IsXmlChar(c))
            c = 0xFFFD;
        AppendCharRef(out, c);
    }
    return out;
}
