#pragma once
// Reading and writing the project's small text files.
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <string_view>
#include <vector>

// The file's lines without their CR LF or LF ends; false when the file cannot be read.
bool ReadTextLines(const QString& path, std::vector<QByteArray>& lines);

// The same lines as views into the file's bytes, which are read into data whole (the views stay
// valid while data is neither changed nor destroyed).
bool ReadTextLineViews(const QString& path, QByteArray& data, std::vector<std::string_view>& lines);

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

    static constexpr qsizetype kBlockBytes = 1 << 20;

private:
    void WriteBlock();

    QString m_path;
    QSaveFile m_file;
    QByteArray m_block;
    bool m_ok;
};

// Appends a number with a fixed count of decimals, C locale.
void AppendFixed(QByteArray& out, double value, int decimals);

// Reads up to max white-space-separated numbers from text; stops at the first that does not parse.
int ScanDoubles(const char* begin, const char* end, double* values, int max, const char** rest = nullptr);
