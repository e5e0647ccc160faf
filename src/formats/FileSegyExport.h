#pragma once
// SEG-Y export of one echo channel of a raw data file: the echo records of its BIN twin become
// big-endian 16-bit integer traces, with positions interpolated in time from the file's grid
// positions and written as seconds of arc.
#include <QString>

class CCfg;
class CRawDataFile;

class CFileSegExport {
public:
    // channel: 1 high frequency, 2 low frequency, 5 sub-bottom. 0 on success, -1 with Error().
    // An echo file that ends inside a record gives the traces of the whole records before it: 0,
    // with Warning() set and logged.
    int Export(const QString& outputPath, CRawDataFile* file, CCfg* cfg, int channel);

    const QString& Error() const { return m_error; }
    // Where the echo file stopped before its end and how many whole records were read; empty
    // when it was read to its end.
    const QString& Warning() const { return m_warning; }
    int TracesWritten() const { return m_traces; }

    // The textual header: 40 cards of 80 characters in EBCDIC.
    static QByteArray TextHeader();

private:
    int Fail(const QString& text);
    QString m_error;
    QString m_warning;
    int m_traces = 0;
};
