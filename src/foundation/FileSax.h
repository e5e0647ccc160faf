#pragma once
// Base class of every XML file the program reads or writes.
//
// Reading: Parse() runs a streaming parser over a file and turns its events into the virtual
// OnStartElement / OnEndElement / OnCharacters / OnError calls that a subclass overrides. The
// events arrive synchronously on the calling thread. External entities are never resolved.
//
// Writing: indented XML text, line by line, into an output file. Lines end with a single LF,
// every nesting level indents by one space, attributes come out sorted by name and every
// character outside 0x20..0x7F is written as a character reference, so the file is plain ASCII.
// Typical order: ResetIndent, OpenFile, WriteDeclaration("UTF-8"), WriteStartElement(root),
// the body, WriteEndElement(root), CloseFile.
#include <QMap>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

// Attribute name -> value, ordered by ordinal, case-sensitive comparison of the names.
using SaxAttributes = QMap<QString, QString>;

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

    // ---- writing (every operation does nothing while no output file is open) ----

    void ResetIndent();
    // Creates or truncates the file; 0 on success, -1 for an empty path or a failure. A file
    // still open from an earlier call is closed first. The depth is not touched.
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
    // Appends name="escaped value" and one space for every attribute, in map order.
    static void FormatAttributes(QString& out, const SaxAttributes& attributes);
    // Escapes a value for element text or an attribute: the five markup characters by their
    // entities, every other character outside 0x20..0x7F by one "&#x%X;" per code point.
    static QString EscapeText(const QString& text);
    // Flushes and closes the output file. 0 when every write since OpenFile reached the file,
    // -1 when a write, the flush or the close failed (or no file was open).
    int CloseFile();

    bool IsFileOpen() const { return m_file != nullptr; }
    int Depth() const { return m_depth; }

protected:
    // Events of Parse(). The base versions do nothing.
    virtual void OnStartElement(const QString& name, SaxAttributes attributes);
    virtual void OnEndElement(const QString& name);
    virtual void OnCharacters(const QString& text);
    // Line and column are 1-based; code is the reader's error kind.
    virtual void OnError(const QString& message, int line, int column, int code);

private:
    void WriteBytes(const char* data, size_t size);
    void WriteSpaces(int count);
    void WriteText(const QString& text);
    void WriteValueElement(const QString& name, const SaxAttributes* attributes, const QString& value);
    // The element line with either value or asciiValue (bytes below 0x80) as its text.
    void WriteValueLine(const QString& name, const SaxAttributes* attributes, const QString* value,
                        const std::string* asciiValue);

    std::FILE* m_file = nullptr;
    bool m_writeFailed = false;
    int m_depth = 0;
    std::string m_line;   // the line being written, kept for its buffer
};
