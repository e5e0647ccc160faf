#pragma once
// Applying one record to a vessel's live state: depths in the project's vertical unit with the
// sounder offset, the position with the reference point and transducer worked out from the
// vessel's offsets and heading, heading with the vessel's offset, motion with the calibration
// offsets, GNSS status, DOP, speed, tide, sound velocity, and the tide from RTK heights.
#include <QString>
#include <cstdint>
#include <optional>

#include "foundation/SurveySettings.h"

class CConfiguration;
class CMobile;
class CRawData;

// The settings the update reads: the "calibration" and "rtk" sections and the minimum fix
// quality of the "advanced" section.
struct CVesselUpdateSettings {
    CCalibrationSettings calibration;
    CRtkSettings rtk;
    CAdvancedSettings advanced;

    // Takes fresh copies of the three sections.
    void LoadFrom(const CConfiguration& config);
};

// What the update needs of the project's coordinate system and the clock. The shell implements
// it over the geodesy configuration and the settings store.
class IVesselUpdateContext {
public:
    virtual ~IVesselUpdateContext();

    virtual const CVesselUpdateSettings& Settings() const = 0;

    // WGS84 degrees to the project's map coordinates (both 0 when the map system is geographic).
    virtual void WGS84ToMap(double latitude, double longitude, double& northing, double& easting) = 0;
    // The inverse conversion.
    virtual void MapToWGS84(double northing, double easting, double& latitude, double& longitude) = 0;
    // Metres to the vertical unit of the project's map coordinate system.
    virtual double MetresToVerticalUnits(double metres) = 0;
    // Geoid separation in metres at a position from the named grid of the geoid folder (loaded
    // on first use); 0 when no grid is named (heights stay on the ellipsoid). No value when the
    // named grid cannot be read or gives none there (outside it, beside a node without data).
    virtual std::optional<double> GeoidSeparation(const QString& geoidFile, double longitude, double latitude) = 0;

    // The current UTC time in whole seconds since 1970.
    virtual std::uint64_t UnixTime() const;
};

// Applies one record to the vessel's live state. Nothing happens for a null record or vessel, a
// vessel without live state or an echo-sample record. A depth or height of -9999 (not set) is
// kept as it is: never converted and never offset.
void UpdateVesselData(CMobile* vessel, const CRawData* record, IVesselUpdateContext& context);
