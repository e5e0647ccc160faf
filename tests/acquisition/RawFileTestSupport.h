#pragma once
// Shared by the raw data file tests: a raw data file host with settings the test chooses, file
// helpers and a file holding one record of every kind that has a RAW line.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFileHost.h"
#include "support/LogCapture.h"   // the log capture these tests use

namespace bvtest {

class CTestRawFileHost : public IRawDataFileHost {
public:
    bool haveSettings = true;
    bool haveGeodesy = true;
    CCalibrationSettings calibration;
    CRtkSettings rtk;
    CRawDataFileCoordSys map;
    double unitsPerMetre = 1.0;
    std::vector<CRawDataFileDevice> devices;

    bool GetSettings(CCalibrationSettings& c, CRtkSettings& r) const override
    {
        c = calibration;
        r = rtk;
        return haveSettings;
    }
    bool GetMapCoordSys(CRawDataFileCoordSys& out) const override
    {
        out = map;
        return haveGeodesy;
    }
    double MetresToVerticalUnits(double metres) const override { return metres * unitsPerMetre; }
    std::vector<CRawDataFileDevice> GetRunningDevices() const override { return devices; }
};

// Installs a host for the life of the object.
class CInstalledHost {
public:
    CInstalledHost() { SetRawDataFileHost(&host); }
    ~CInstalledHost() { SetRawDataFileHost(nullptr); }
    CTestRawFileHost host;
};

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The lines of a file, split at CR LF.
inline QList<QByteArray> Lines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

// Adds one record of every kind with a RAW line, in time order, the depth first; the trace text
// has 4000 characters.
void FillEveryKind(CRawDataFile& file);

} // namespace bvtest
