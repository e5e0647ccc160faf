#include "foundation/FileSax.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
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
    bool first = true;
    for (char32_t c : name.toUcs4()) {
        if (first ? !IsNameStartChar(c) : !IsNameChar(c))
            return false;
        first = false;
    }
    return true;
}

// "prefix:local" or "local", each part a name.
bool IsQualifiedName(QStringView name)
{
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
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        char32_t c = u;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            c = QChar::surrogateToUcs4(u, text.at(i + 1).unicode());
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

bool IsOnlySpaces(const QString& text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

bool IsOnlyWhiteSpace(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u != ' ' && u != '\t' && u != '\n' && u != '\r')
            return false;
    }
    return true;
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
    QString pending;
    auto flushText = [this, &pending]() {
        if (pending.isEmpty())
            return;
        const bool drop = IsOnlySpaces(pending)
            || ((pending.front() == QLatin1Char('\n') || pending.front() == QLatin1Char('\r'))
                && IsOnlyWhiteSpace(pending));
        if (!drop)
            OnCharacters(pending);
        pending.clear();
    };

    auto reportError = [this, &reader](const QString& message, int code) {
        const int line = static_cast<int>(reader.lineNumber());
        // The reader counts the characters consumed on the line, which is the 1-based column
        // of the character it stopped at.
        const int column = std::max(1, static_cast<int>(reader.columnNumber()));
        OnError(message, line, column, code);
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            flushText();
            SaxAttributes attributes;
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
                attributes.insert(a.name().toString(), a.value().toString());
            }
            OnStartElement(reader.name().toString(), std::move(attributes));
            break;
        }
        case QXmlStreamReader::EndElement:
            flushText();
            OnEndElement(reader.name().toString());
            break;
        case QXmlStreamReader::Characters:
            if (!IsXmlText(reader.text())) {
                reportError(QStringLiteral("Invalid XML character."), QXmlStreamReader::NotWellFormedError);
                return -1;
            }
            pending.append(reader.text());
            break;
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
    m_writeFailed = false;
    return m_file ? 0 : -1;
}

int CFileSax::CloseFile()
{
    if (!m_file)
        return -1;
    bool failed = m_writeFailed;
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        failed = true;
    if (std::fclose(m_file) != 0)
        failed = true;
    m_file = nullptr;
    m_writeFailed = false;
    return failed ? -1 : 0;
}

void CFileSax::WriteBytes(const char* data, size_t size)
{
    if (size && std::fwrite(data, 1, size, m_file) != size)
        m_writeFailed = true;
}

void CFileSax::WriteSpaces(int count)
{
    static const char spaces[] = "                                                                ";
    constexpr int chunk = static_cast<int>(sizeof spaces) - 1;
    while (count > 0) {
        const int n = count < chunk ? count : chunk;
        WriteBytes(spaces, static_cast<size_t>(n));
        count -= n;
    }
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
    WriteSpaces(m_depth);
    WriteText(QLatin1Char('<') + name + QStringLiteral(">\n"));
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
    WriteSpaces(m_depth);
    WriteText(QStringLiteral("</") + name + QStringLiteral(">\n"));
}

void CFileSax::WriteValueElement(const QString& name, const SaxAttributes* attributes, const QString& value)
{
    const QString escaped = EscapeText(value);
    QString line;
    line.reserve(2 * name.size() + escaped.size() + 8);
    line += QLatin1Char('<');
    line += name;
    if (attributes && !attributes->isEmpty()) {
        line += QLatin1Char(' ');
        FormatAttributes(line, *attributes);
        if (escaped.isEmpty()) {
            line += QStringLiteral("/>\n");
            WriteSpaces(m_depth);
            WriteText(line);
            return;
        }
    }
    line += QLatin1Char('>');
    line += escaped;
    line += QStringLiteral("</");
    line += name;
    line += QStringLiteral(">\n");
    WriteSpaces(m_depth);
    WriteText(line);
}

void CFileSax::WriteElement(const QString& name, const char* format, ...)
{
    if (!m_file || !IsValidNameLength(name))
        return;
    va_list args;
    va_start(args, format);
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
    const QString value = FormatTextC(format, args);
    va_end(args);
    WriteValueElement(name, &attributes, value);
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
