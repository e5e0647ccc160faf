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
    int Export(const QString& outputPath, CRawDataFile* file, CCfg* cfg, int channel);

    const QString& Error() const { return m_error; }
    int TracesWritten() const { return m_traces; }

    // The textual header: 40 cards of 80 characters in EBCDIC.
    static QByteArray TextHeader();

private:
    int Fail(const QString& text);
    QString m_error;
    int m_traces = 0;
};
