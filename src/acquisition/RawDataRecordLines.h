#pragma once
// How the records of one RAW file stand to those of another: the record lines compared as they
// are on disk, byte for byte (their line ends aside), each as often as it stands and in any
// order. Two saves of one recording write the same records in different orders: a save writes
// the depth start markers first, a load sorts them in by time. Those markers are derived from the
// depth records by every save (CRawDataFile::AddDepthStartMarkers), so they tell nothing of what
// a file holds and are left out of the comparison (they are counted with the records).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <compare>
#include <vector>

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
    QByteArray m_buffer;   // read ahead in large blocks; its bytes [m_at, m_end) are not given yet
    qsizetype m_at = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    bool m_open = false;
    bool m_failed = false;
    bool m_cut = false;
    qint64 m_lineNumber = 0;
};

// A record line as the comparison knows it: a 128-bit digest of its bytes without the line end
// (a large recording is compared without a copy of its lines), and where it stands.
struct SRecordEntry {
    quint64 high = 0;
    quint64 low = 0;
    qint64 line = 0;   // its line number in its file
    auto operator<=>(const SRecordEntry&) const = default;
};

// The record lines of the file at path that tell what it holds (the depth start markers aside),
// sorted by digest and then line; records counts every record line. False when the file cannot
// be read to its end, with the reason in why ("<subject> cannot be read: ...").
bool ReadRecordEntries(const QString& path, const QString& subject, std::vector<SRecordEntry>& entries, qint64& records,
                       QString& why);

// Strikes from entries (sorted as ReadRecordEntries leaves them) each record the file at path
// holds, one entry per line of it (the earliest entry of a record first): what is left is what
// that file lacks. records counts the file's record lines. False as ReadRecordEntries.
bool StrikeHeldBy(std::vector<SRecordEntry>& entries, const QString& path, const QString& subject, qint64& records,
                  QString& why);

// The record lines of the file at path (the depth start markers among them), as the reader of
// the file takes them: -1 when the file cannot be read to its end.
qint64 RecordLineCount(const QString& path);

// How many of the entries of 'of' are not among those of 'in', each record as often as it stands
// (both sorted as ReadRecordEntries leaves them): the records of one file that another lacks.
qint64 EntriesLacking(const std::vector<SRecordEntry>& of, const std::vector<SRecordEntry>& in);

// How the records of a file (part) stand to those of another (whole).
struct SHeld {
    bool whole = false;    // every record of part is one of whole's, as often as it stands in part
    qint64 records = 0;    // record lines of part
    qint64 rescued = 0;    // record lines of whole
    QString why;           // when not whole: why not
};

// Compares the records of part with those of whole; wholeName names whole in the reasons ("the
// rescued recording").
SHeld RecordsHeld(const QString& part, const QString& whole, const QString& wholeName);

// True when the file at part holds the first bytes of the file at whole, or all of them.
bool BeginningOf(const QString& part, const QString& whole);
