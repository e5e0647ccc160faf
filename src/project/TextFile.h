#pragma once
// Reading and writing the project's small text files.
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/NumberScan.h"
#include "foundation/TextBuffer.h"
#include "foundation/WholeFile.h"

// The file's lines without their CR LF or LF ends; false when the file cannot be read.
bool ReadTextLines(const QString& path, std::vector<QByteArray>& lines);

// The file's bytes, followed in data by bvscan::kReadAhead zero bytes; false when it cannot be read.
bool ReadTextFile(const QString& path, QByteArray& data);
// The end of the file's own bytes in data from ReadTextFile.
inline const char* TextEnd(const QByteArray& data)
{
    return data.constData() + data.size() - std::min<qsizetype>(data.size(), bvscan::kReadAhead);
}

// Reads a text file a line at a time through a buffer of its own, so that a large file is never
// held whole: its bytes pass through memory that stays in the processor's cache. A line is handed
// out as a view without its CR LF or LF end, valid until the next call of Next; a line longer than
// the buffer makes the buffer grow to hold it.
class CTextLineReader {
public:
    explicit CTextLineReader(const QString& path);
    bool IsOpen() const { return m_open; }
    // The next line; false at the end of the file, or when the file could not be read (Failed).
    bool Next(std::string_view& line);
    bool Failed() const { return m_failed; }
    // The number of the line Next gave last, from 1.
    int LineNumber() const { return m_lineNumber; }
    // The bytes up to here may be read after a line (for ScanDoubles' readable): bvscan::kReadAhead
    // of them past the last byte read, zeros after the file's end.
    const char* Readable() const { return m_buffer.data() + m_fill + bvscan::kReadAhead; }
    // The file's size in bytes when opened.
    qint64 FileSize() const { return m_size; }

    static constexpr std::size_t kChunkBytes = 256 * 1024;

private:
    void Refill();

    QFile m_file;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;    // the first byte not handed out
    std::size_t m_scan = 0;   // where the search for the next line end goes on
    std::size_t m_fill = 0;   // the end of the bytes read
    qint64 m_size = 0;
    int m_lineNumber = 0;
    bool m_open = false;
    bool m_end = false;
    bool m_failed = false;
};

// Replaces the file with the data through a temporary file and a rename; false (and a log entry
// in "General" naming the file) when it cannot be written.
bool SaveFileAtomic(const QString& path, const QByteArray& data);

// The same for a large file made piece by piece: the text is appended to Block() and written out
// whenever the block passes about a megabyte, so the whole text is never held at once. Commit
// writes the rest and puts the file in place; false (and the same log entry) when any of it could
// not be written, and the file is then left as it was.
class CAtomicTextFile {
public:
    explicit CAtomicTextFile(const QString& path);
    QByteArray& Block() { return m_block; }
    void WriteIfFull()
    {
        if (m_block.size() >= kBlockBytes)
            WriteBlock();
    }
    bool Commit();
    // Why the last Commit failed.
    const QString& Error() const { return m_why; }

    static constexpr qsizetype kBlockBytes = 1 << 20;

private:
    void WriteBlock();

    QString m_path;
    CWholeFileStream m_file;
    QByteArray m_block;
    QString m_why;   // why a block could not be written
};

// The file block that made lines are added to; the block goes to the file when full.
struct CAtomicTextAdd {
    CAtomicTextFile* file;
    void operator()(const char* bytes, std::size_t count) const
    {
        file->Block().append(bytes, static_cast<qsizetype>(count));
        file->WriteIfFull();
    }
};

// Lines made straight into a buffer of their own and added to a CAtomicTextFile's block a buffer
// at a time: a block append costs some two hundred instructions, far more than a short line.
class CAtomicTextLines : public CTextBuffer<CAtomicTextAdd, 16384> {
public:
    explicit CAtomicTextLines(CAtomicTextFile& file) : CTextBuffer(CAtomicTextAdd{&file}) {}
};

// Appends a number with a fixed count of decimals, C locale.
void AppendFixed(QByteArray& out, double value, int decimals);

// Reads up to max white-space-separated numbers from text; stops at the first field that is not
// wholly a finite number ("nan", "inf", "1e999", "12.5m"), with rest (when given) at its start.
// The bytes up to 'readable' (end when null) may be read; numbers are read faster when it lies
// bvscan::kReadAhead bytes or more after end.
int ScanDoubles(const char* begin, const char* end, double* values, int max, const char** rest = nullptr,
                const char* readable = nullptr);
