#pragma once
// The trace records (type 9) of a raw data file as a text file for reading in an editor: one line
// per record, "<short date>|<time with milliseconds>|<text>", in local time, lines ending in CR LF.
// The date and time are in the local 8-bit encoding; the text keeps its bytes.
#include <QString>

class CCfg;
class CRawDataFile;

class CRawDataTraceText {
public:
    // Writes (replaces whole) the file at path. False when it cannot be written: the reason goes
    // into 'error' when given (the caller tells it), else into the log with the file.
    static bool Write(CRawDataFile& file, const CCfg& cfg, const QString& path, QString* error = nullptr);
};
