#pragma once
// Base class of every XML file the program reads or writes.
//
// Reading: Parse() runs a streaming parser over a file and turns its events into the virtual
// OnStartElement / OnEndElement / OnCharacters / OnError calls that a subclass overrides. The
// events arrive synchronously on the calling thread. External entities are never resolved.
// Text that does not decode - bytes that are not UTF-8 in a UTF-8 file, a surrogate code unit
// without its partner in any encoding (UTF-7, UTF-16) - is an encoding error placed where the
// fault is, wherever it stands (names, values, text, comments); nothing holding it is passed on.
// A large file is parsed in parts on several threads and its events are then handed on in order,
// the same events as a parse in one piece; a file that does not parse that way (a document type
// declaration, namespaces, another encoding, any error) is parsed in one piece.
//
// Writing: indented XML text, line by line, into an output file. Lines end with a single LF,
// every nesting level indents by one space, attributes come out sorted by name and every
// character outside 0x20..0x7F is written as a character reference, so the file is plain ASCII.
// Typical order: ResetIndent, OpenFile, WriteDeclaration("UTF-8"), WriteStartElement(root),
// the body, WriteEndElement(root), CloseFile. The text is collected in memory and reaches the
// file in one write when the file is closed.
#include <QMap>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Attribute name -> value, ordered by ordinal, case-sensitive comparison of the names.
using SaxAttributes = QMap<QString, QString>;

class CWholeFileStream;

// The attributes of the element being read as views into the reader's buffer, valid only during
// the event. The names are the local names, as SaxAttributes has them.
class CSaxAttributeViews {
public:
    struct SAttribute {
        QStringView name;
        QStringView value;
    };

    // The value of the named attribute, an empty view when there is none. Of two attributes with
    // the same local name (different prefixes) the later one counts, as in SaxAttributes.
    QStringView Value(QStringView name) const
    {
        for (auto it = m_items.crbegin(); it != m_items.crend(); ++it)
            if (SameUnits(it->name, name))
                return it->value;
        return {};
    }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }
    qsizetype size() const { return static_cast<qsizetype>(m_items.size()); }

private:
    friend class CFileSax;
    // Names are short: compared unit by unit in line.
    static bool SameUnits(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        const char16_t* p = a.utf16();
        const char16_t* q = b.utf16();
        for (qsizetype i = 0; i < a.size(); ++i)
            if (p[i] != q[i])
                return false;
        return true;
    }
    std::vector<SAttribute> m_items;
};

class CFileSax {
public:
    CFileSax();
    virtual ~CFileSax();

    CFileSax(const CFileSax&) = delete;
    CFileSax& operator=(const CFileSax&) = delete;

    // ---- reading ----

    // Parses the whole file; 0 when it was read without error, -1 on any failure (missing or
    // unreadable file, malformed XML). Parse errors reach the subclass through OnError first.
    int Parse(const QString& path);

    // Files of at least fromBytes are parsed in parts on up to `parts` threads (0: as many as the
    // machine has, at most 8). Every reader of the process shares the setting.
    static void SetParallelParsing(qint64 fromBytes, int parts);
    // The parts the last Parse read the file in (1 when it was read in one piece).
    int PartsOfLastParse() const { return m_partsOfLastParse; }

    // ---- writing (every operation does nothing while no output file is open) ----

    void ResetIndent();
    // Starts the new content of the file; 0 on success, -1 for an empty path or a failure (the
    // reason in WriteError()). The file is written whole: the old file stays as it is until
    // CloseFile has the new content on disk and puts it in its place, and stays as it was when
    // that fails or CloseFile is never called. A file still open from an earlier call is closed
    // first. The depth is not touched.
    int OpenFile(const QString& path);
    void WriteDeclaration(const QString& encoding);
    void WriteIndent();
    void WriteStartElement(const QString& name);
    void WriteStartElementAttributes(const QString& name, const SaxAttributes& attributes);
    void WriteEndElement(const QString& name);
    // The value is formatted printf-style with the C locale; strings as UTF-8 "%s".
    void WriteElement(const QString& name, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteElementAttributes(const QString& name, const SaxAttributes& attributes, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // An empty element whose attributes are numbers, written as WriteElementAttributes(name,
    // attributes, "%s", "") writes the same attributes with values formatted "%.<decimals>lf":
    //   <vertex X="1.000" Y="2.000" />
    // The names are plain ASCII names and come in the order SaxAttributes keeps (ordinal).
    struct SNumberAttribute {
        const char* name;
        double value;
        int decimals;
    };
    void WriteNumberAttributesElement(const char* name, std::initializer_list<SNumberAttribute> attributes);
    // Room for this many bytes of output, so that a large file is collected without copying.
    void ReserveOutput(std::size_t bytes);
    // Appends name="escaped value" and one space for every attribute, in map order.
    static void FormatAttributes(QString& out, const SaxAttributes& attributes);
    // Escapes a value for element text or an attribute: the five markup characters by their
    // entities, every other character outside 0x20..0x7F by one "&#x%X;" per code point.
    static QString EscapeText(const QString& text);
    // Writes what was collected, then closes the output file and puts it in place. 0 when
    // everything written since OpenFile reached the file, -1 when the write, the flush or the
    // replacement failed (the old file is then left as it was, the reason in WriteError()) or
    // no file was open.
    int CloseFile();
    // Why the last OpenFile or CloseFile failed ("File too large"); empty after a success.
    const QString& WriteError() const { return m_writeError; }

    bool IsFileOpen() const { return m_file != nullptr; }
    int Depth() const { return m_depth; }

protected:
    // Events of Parse(). The base versions do nothing.
    virtual void OnStartElement(const QString& name, SaxAttributes attributes);
    virtual void OnEndElement(const QString& name);
    // The same element events as views, valid only during the call, for readers of large files
    // that compare names and read values without copying them. The base versions make the
    // strings and the attribute map and call OnStartElement and OnEndElement.
    virtual void OnStartElementView(QStringView name, const CSaxAttributeViews& attributes);
    virtual void OnEndElementView(QStringView name);
    virtual void OnCharacters(const QString& text);
    // Line and column are 1-based; code is the reader's error kind.
    virtual void OnError(const QString& message, int line, int column, int code);
    // "line L, column C: reason" for an error the reader reported (its closing stops dropped),
    // as the surveyor is told where a damaged file stopped being read.
    static QString ErrorPlace(const QString& message, int line, int column);

private:
    friend class CSaxDelivery;
    // Parses in one piece; the first alreadyDelivered events are not passed on again.
    int ParseDevice(class QIODevice& device, std::size_t alreadyDelivered);
    int ParseInParts(QByteArray& bytes);

    void WriteBytes(const char* data, size_t size);
    void WriteSpaces(int count);
    void WriteText(const QString& text);
    void WriteValueElement(const QString& name, const SaxAttributes* attributes, const QString& value);
    // The element line with either value or asciiValue (bytes below 0x80) as its text.
    void WriteValueLine(const QString& name, const SaxAttributes* attributes, const QString* value,
                        const std::string* asciiValue);

    std::unique_ptr<CWholeFileStream> m_file;   // the new content of the file being written
    QString m_writeError;
    int m_depth = 0;
    int m_partsOfLastParse = 1;
    std::string m_out;     // everything written since OpenFile
    std::string m_value;   // the value being formatted, kept for its buffer
};
