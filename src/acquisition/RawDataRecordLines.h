#pragma once
// How the records of one RAW file stand to those of another: the record lines compared as they
// are on disk, byte for byte, in the order they were written. A later save of a recording writes
// the records an earlier one wrote, line for line, before those that came since; a file whose
// records are another's first ones is what an earlier save wrote of it.
#include <QByteArray>
#include <QFile>
#include <QString>

// The complete record lines of a RAW file in the order they were written, byte for byte with
// their line ends; header lines and any other text are passed over, and so is a last line that
// has no line end (cut where a write stopped), as the reader of the file leaves it out.
class CRecordLines {
public:
    explicit CRecordLines(const QString& path);
    bool IsOpen() const { return m_open; }
    // The next record line; false at the end, or when the file cannot be read on (Failed).
    bool Next(QByteArray& line);
    bool Failed() const { return !m_open || m_failed; }
    // True once the end was reached on a line without its line end.
    bool Cut() const { return m_cut; }
    QString Error() const { return m_file.errorString(); }
    qint64 LineNumber() const { return m_lineNumber; }

private:
    QFile m_file;
    bool m_open = false;
    bool m_failed = false;
    bool m_cut = false;
    qint64 m_lineNumber = 0;
};

// How the records of a file (part) stand to those of a later one (whole).
struct SHeld {
    bool whole = false;    // every record line of part is whole's line at its place
    qint64 records = 0;    // record lines of part
    qint64 rescued = 0;    // record lines of whole
    QString why;           // when not whole: why not
};

// Compares the record lines of part with the first ones of whole; wholeName names whole in the
// reasons ("the rescued recording").
SHeld RecordsHeld(const QString& part, const QString& whole, const QString& wholeName);

// True when the file at part holds the first bytes of the file at whole, or all of them.
bool BeginningOf(const QString& part, const QString& whole);
