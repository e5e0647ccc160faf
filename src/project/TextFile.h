#pragma once
// Reading and writing the project's small text files.
#include <QByteArray>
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

// Appends a number with a fixed count of decimals, C locale.
void AppendFixed(QByteArray& out, double value, int decimals);

// Reads up to max white-space-separated numbers from text; stops at the first that does not parse.
int ScanDoubles(const char* begin, const char* end, double* values, int max, const char** rest = nullptr);
