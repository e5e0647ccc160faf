#include "foundation/FileSax.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <cstdarg>
#include <vector>

#include "foundation/HelperText.h"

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
            c = 0xFFFD;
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

CFileSax::~CFileSax()
{
    if (m_file)
        CloseFile();
}

void CFileSax::OnStartElement(const QString&, SaxAttributes) {}
void CFileSax::OnEndElement(const QString&) {}
void CFileSax::OnCharacters(const QString&) {}
void CFileSax::OnError(const QString&, int, int, int) {}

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

int CFileSax::Parse(const QString& path)
{
    if (path.isEmpty())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;

    // No entity resolver is installed: references to external entities are reported as
    // unresolved tokens and skipped, never read.
    QXmlStreamReader reader(&file);

    // The parser may hand out the text of one element in pieces (around comments, CDATA
    // sections or at buffer boundaries). The pieces are joined and passed on once, when the next
    // markup event arrives. Text made only of spaces is dropped, and so is white space that
    // starts a new line (the indentation between elements); any other text is passed whole.
    // The buffers keep their room from one piece of text to the next.
    std::u16string pending;
    bool pendingWhite = true;  // only XML white space so far
    QString text;
    auto flushText = [this, &pending, &pendingWhite, &text]() {
        if (pending.empty())
            return;
        const bool drop = pendingWhite
            && (pending.front() == u'\n' || pending.front() == u'\r' || pending.find_first_not_of(u' ') == std::u16string::npos);
        if (!drop) {
            text.resize(0);
            text.append(QStringView(pending));
            OnCharacters(text);
        }
        pending.clear();
        pendingWhite = true;
    };

    auto reportError = [this, &reader](const QString& message, int code) {
        const int line = static_cast<int>(reader.lineNumber());
        // The reader counts the characters consumed on the line, which is the 1-based column
        // of the character it stopped at.
        const int column = std::max(1, static_cast<int>(reader.columnNumber()));
        OnError(message, line, column, code);
    };

    CSaxAttributeViews views;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            flushText();
            views.m_items.clear();
            // A shallow copy: the views below point into the reader's own attributes, which stay
            // as they are until the next token.
            const QXmlStreamAttributes attrs = reader.attributes();
            for (const QXmlStreamAttribute& a : attrs) {
                // The reader checks the name of an attribute without a prefix but takes the part
                // after a prefix as it comes ("xml:8", control characters). Such a name would be
                // passed on and written back into a file that no longer parses.
                if (!IsQualifiedName(a.qualifiedName())) {
                    reportError(QStringLiteral("Invalid XML name."), QXmlStreamReader::NotWellFormedError);
                    return -1;
                }
                if (!IsXmlText(a.value())) {
                    reportError(QStringLiteral("Invalid XML character."), QXmlStreamReader::NotWellFormedError);
                    return -1;
                }
                views.m_items.push_back({a.name(), a.value()});
            }
            OnStartElementView(reader.name(), views);
            break;
        }
        case QXmlStreamReader::EndElement:
            flushText();
            OnEndElementView(reader.name());
            break;
        case QXmlStreamReader::Characters: {
            const QStringView piece = reader.text();
            if (!IsXmlTextNoting(piece, pendingWhite)) {
                reportError(QStringLiteral("Invalid XML character."), QXmlStreamReader::NotWellFormedError);
                return -1;
            }
            pending.append(piece.utf16(), static_cast<std::size_t>(piece.size()));
            break;
        }
        case QXmlStreamReader::EndDocument:
            flushText();
            break;
        default:
            // Declaration, DTD, comments, processing instructions and unresolved entity
            // references are accepted and ignored.
            break;
        }
    }

    if (reader.hasError()) {
        reportError(reader.errorString(), static_cast<int>(reader.error()));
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
    if (path.isEmpty())
        return -1;
    if (m_file)
        CloseFile();
    m_file = std::fopen(QFile::encodeName(path).constData(), "wb+");
    m_out.clear();
    return m_file ? 0 : -1;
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
    if (!m_out.empty() && std::fwrite(m_out.data(), 1, m_out.size(), m_file) != m_out.size())
        failed = true;
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        failed = true;
    if (std::fclose(m_file) != 0)
        failed = true;
    m_file = nullptr;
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
