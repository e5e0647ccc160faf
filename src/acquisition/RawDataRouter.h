#pragma once
// The raw data router: every record a device plug-in (or the host) posts arrives here, one at a
// time on the user-interface thread, with its ownership. The router marks the sending device as
// alive, applies the record to the active vessel's live state, hands echo-sample blocks to the
// display and the binary logger, updates the AIS targets and, while recording, completes and
// corrects the record and gives it to the recording file. Every record that no file takes is
// deleted here.
//
// The router owns none of what it reads: the owner (the main window) points it at the
// application's collections and the recording file before it routes. Lengths are converted and
// positions completed through the geodesy configuration; the router caches the settings
// sections it reads and the vertical unit conversion until the settings store or the map system
// change, so a record costs no copy of settings and no look-up in the unit table.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "acquisition/VesselUpdate.h"
#include "geodesy/GeoidGrid.h"
#include "foundation/UnitConverter.h"

class CCfg;
class CConfiguration;
class CDeviceConfig;
class CGlobalOptions;
class CMobiles;
class CRawData;
class CRawDataFile;
class CRawDataFiles;
class CTargets;
class CThreadBinary;

class CRawDataRouter : private IVesselUpdateContext {
public:
    CRawDataRouter();
    ~CRawDataRouter() override;
    CRawDataRouter(const CRawDataRouter&) = delete;
    CRawDataRouter& operator=(const CRawDataRouter&) = delete;

    // What the router reads and writes (not owned; any may be null).
    std::vector<CDeviceConfig*>* devices = nullptr;
    CMobiles* mobiles = nullptr;
    CTargets* targets = nullptr;
    CGlobalOptions* options = nullptr;
    CCfg* cfg = nullptr;
    CConfiguration* config = nullptr;
    CRawDataFiles* files = nullptr;
    CThreadBinary* threadBinary = nullptr;
    // The file the recording switch opened; records go there only while the collection holds it.
    CRawDataFile* recordingFile = nullptr;

    // The echogram display of an echo channel (1 high frequency, 2 low frequency, 5 sub-bottom):
    // paneShown tells whether that channel's pane is shown; showEcho receives a copy of the block
    // and owns it from then on. Unset, no copy is made.
    std::function<bool(int channel)> paneShown;
    std::function<void(int channel, CRawData* copy)> showEcho;

    // Routes one record and takes its ownership: it is stored in the recording file or deleted.
    void Route(CRawData* record);
    // The echo-sample step: draft patch, a copy to the display, a copy to the binary logger while
    // recording. Never deletes the record it is given.
    void OnEchoData(CRawData* record);
    // Applies a record to the active vessel's live state.
    void UpdateVesselData(const CRawData* record);

    // True while records go to the recording file (recording, not paused, file in the collection).
    bool IsRecording() const;

private:
    // IVesselUpdateContext over the geodesy configuration.
    const CVesselUpdateSettings& Settings() const override;
    void WGS84ToMap(double latitude, double longitude, double& northing, double& easting) override;
    void MapToWGS84(double northing, double easting, double& latitude, double& longitude) override;
    double MetresToVerticalUnits(double metres) override;
    std::optional<double> GeoidSeparation(const QString& geoidFile, double longitude, double latitude) override;

    // Forgets what was worked out for the record before.
    void BeginRecord();
    void ApplyToVessel(const CRawData* record);
    // The echo-sample step; with giveAway the logger may take the record itself instead of a
    // copy: true when it did (the record is no longer the caller's).
    bool EchoStep(CRawData* record, bool giveAway);
    // Takes the settings sections again when the store changed since they were read.
    void RefreshSettings() const;
    // The metres-to-vertical-unit conversion of the map system (identity without one), checked
    // against the map system once per record.
    const CUnitConversion& VerticalConversion();
    void CompleteAndConvert(CRawData* record);

    mutable CVesselUpdateSettings m_settings;
    mutable const CConfiguration* m_settingsFrom = nullptr;
    mutable std::uint64_t m_settingsRevision = 0;

    CUnitConversion m_vertical;
    std::int32_t m_verticalUnit = 0;
    std::size_t m_verticalTableSize = 0;
    const CCfg* m_verticalFrom = nullptr;
    bool m_verticalKnown = false;
    bool m_verticalChecked = false;

    // The last position converted to map coordinates while routing one record: the vessel update
    // and the completion of the same record share one projection run.
    struct {
        bool valid = false;
        double latitude = 0.0, longitude = 0.0, northing = 0.0, easting = 0.0;
    } m_lastToMap;

    // The geoid grid of the chosen model, read from the Geoids folder when the model's file
    // changes; a file that cannot be read is not tried again for every fix.
    CGeoidGrid m_geoid;
    QString m_geoidFile;
    bool m_geoidTried = false;
    // The log has been told that the grid gives no separation where the vessel is; told again
    // only after a fix that had one.
    bool m_geoidGapTold = false;
};
