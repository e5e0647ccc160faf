#pragma once
// What a raw data file needs of the application when it writes the header of a RAW file: the
// settings store ("calibration" and "rtk" sections), the project's map coordinate system and its
// vertical unit, and the devices with a running plug-in. The shell implements it over its
// configuration, its geodesy service and its plug-in host and installs it with
// SetRawDataFileHost; without a host there is no settings store and no RAW file is written.
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/SurveySettings.h"

// One "DEV" header line: a device with a running plug-in as the plug-in reports its settings.
struct CRawDataFileDevice {
    std::int32_t id = 0;
    std::int32_t protocol = 0;
    QString pluginName;
    QString advancedOptions;   // "key=value" pairs separated by ";"
};

// The project's map coordinate system as the header writes it (EPSG codes and method numbers).
struct CRawDataFileCoordSys {
    std::int32_t horizontalUnit = 9001;
    std::int32_t verticalUnit = 9001;
    std::int32_t projection = 0;
    std::int32_t datum = 4326;
    std::int32_t ellipsoid = 7030;
    std::int32_t primeMeridian = 8901;
};

class IRawDataFileHost {
public:
    virtual ~IRawDataFileHost();

    // Copies of the two settings sections; false when there is no settings store.
    virtual bool GetSettings(CCalibrationSettings& calibration, CRtkSettings& rtk) const = 0;

    // The map coordinate system; false when there is no geodesy configuration.
    virtual bool GetMapCoordSys(CRawDataFileCoordSys& out) const = 0;

    // Metres to the vertical unit of the map coordinate system.
    virtual double MetresToVerticalUnits(double metres) const = 0;

    // The configured devices that have a running plug-in, in device list order, with the
    // settings their plug-ins report.
    virtual std::vector<CRawDataFileDevice> GetRunningDevices() const = 0;
};

// The host in force, or null when none is installed.
IRawDataFileHost* RawDataFileHost();

// Installs a host (not owned); null removes it.
void SetRawDataFileHost(IRawDataFileHost* host);
