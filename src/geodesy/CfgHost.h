#pragma once
// What the geodesy service asks of the application above it: the active vessel's live data and
// the survey options for label placeholders, the active survey section, the raw data file being
// recorded and the loaded device plug-ins. The application shell implements it and hands it to
// CCfg::SetHost; without a host these questions get "none" for an answer.
#include <QString>

struct CCfgLiveData {
    double easting = 0.0;     // map system, horizontal unit
    double northing = 0.0;
    double latitude = 0.0;    // WGS84 degrees
    double longitude = 0.0;
    double speedKmh = 0.0;    // speed over ground
    double course = 0.0;      // degrees
    QString projectName;      // survey options
    QString projectDescription;
    QString surveyor;
};

class ICfgHost {
public:
    virtual ~ICfgHost() = default;
    // False when there is no vessel list, no active vessel with live data, or no survey options.
    virtual bool GetActiveLiveData(CCfgLiveData& out) const = 0;
    // False when no survey section is active.
    virtual bool GetActiveSectionName(QString& out) const = 0;
    // False when nothing is being recorded.
    virtual bool GetRecordingFileName(QString& out) const = 0;
    // True when a configured device has a loaded plug-in with this library file name
    // (compared case-sensitively).
    virtual bool IsPluginLoaded(const QString& fileName) const = 0;
};
