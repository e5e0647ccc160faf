#pragma once
// XTF export of the echo records of a raw data file: each echo record of a selected channel
// becomes a one-channel sonar ping, placed by the file's grid positions, speeds and headings
// interpolated to the ping time. Records that cannot be placed are left out.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class CCfg;
class CRawDataFile;

class CFileXtfExport {
public:
    // Bits: 1 high frequency (echo channel 1), 2 low frequency (2), 4 sub-bottom (5).
    std::uint32_t channelSelection = 0xFFFFFFFFu;
    // 0: true heading, otherwise magnetic heading.
    int headingMode = 0;

    // 0 on success, -1 with Error() set.
    int Export(const QString& outputPath, CRawDataFile* file, CCfg* cfg);

    // Grid coordinates of the map system (northing, easting) to WGS84 degrees; 0 on success.
    using MapToWgs84 = std::function<int(double northing, double easting, double& latitude, double& longitude)>;
    // Builds the whole XTF file of the echo records in bin (the BIN twin of file) into out, the
    // file name going into the header; 0 on success, -1 with Error() set, also when no echo record
    // could be written (the message counts them by the reason they were left out).
    int Write(const QByteArray& bin, const CRawDataFile& file, const MapToWgs84& toWgs84, const QString& fileName,
              QByteArray& out);

    const QString& Error() const { return m_error; }
    // Where the echo file stopped before its end (a record cut by the end of the file) and how
    // many whole records were read, the pings of which were written; empty when it was read to
    // its end.
    const QString& Warning() const { return m_warning; }
    int PingsWritten() const { return m_written; }
    int ChannelCount() const { return m_channels; }

private:
    int Fail(const QString& text);
    QString m_error;
    QString m_warning;
    int m_written = 0;
    int m_channels = 0;
};
