#pragma once
// The main program's application object: it owns the project-wide collections (devices with
// their plug-ins, vessels, raw data files, recording switches, geodesy and settings), starts and
// stops the device plug-ins and offers the services the rest of the host calls. It answers the
// raw data files' and the vessel update's questions about settings, map system and units.
//
// Everything here runs on the user-interface thread.
#include <QString>
#include <memory>
#include <vector>

#include "acquisition/RawDataFileHost.h"
#include "acquisition/VesselUpdate.h"
#include "foundation/AppServices.h"

class CCfg;
class CConfiguration;
class CDeviceConfig;
class CGlobalData;
class CGlobalOptions;
class CMainFrame;
class CMobiles;
class CRawDataFiles;
class CThreadBinary;
class CUnitConverter;

class CSurveyApp : public IRawDataFileHost, public IVesselUpdateContext, public IAppServices {
public:
    CSurveyApp();
    ~CSurveyApp() override;
    CSurveyApp(const CSurveyApp&) = delete;
    CSurveyApp& operator=(const CSurveyApp&) = delete;

    // The application object in force (the last one constructed and not yet destroyed).
    static CSurveyApp* GetApp();

    // Loads the unit table and the settings store, rebuilds the vessels and starts the binary
    // logger, and installs this object as the raw data files' host and the application services.
    void InitCollections();
    // Stops the binary logger and the plug-ins, then saves vessels and settings.
    void ExitInstance();

    // Replaces the device list by copies of the configured devices, loads each device's plug-in
    // from the Plugins folder, hands it its settings and the main window and starts it.
    void StartPlugins();
    // Stops every started plug-in, in device order, and releases it.
    void StopPlugins();
    // Passes the live state to every started plug-in (each gets its own copy).
    void ForwardGlobalData(const CGlobalData* state);
    // Passes the label to every started echosounder plug-in.
    void SendAnnotation(const QString& text);

    // The open project (its .prj file path; empty when none). Opening or creating another project
    // is refused while recording: false then, and nothing changes.
    bool OpenProject(const QString& projectPath);
    QString GetProjectPath() const { return m_projectPath; }
    bool IsProjectOpen() const { return !m_projectPath.isEmpty(); }

    void SetMainFrame(CMainFrame* frame) { m_mainFrame = frame; }
    CMainFrame* GetMainFrame() const { return m_mainFrame; }

    // Collections (owned).
    std::vector<CDeviceConfig*> devices;
    std::unique_ptr<CUnitConverter> units;
    std::unique_ptr<CGlobalOptions> options;
    std::unique_ptr<CCfg> cfg;
    std::unique_ptr<CConfiguration> config;
    std::unique_ptr<CRawDataFiles> rawDataFiles;
    std::unique_ptr<CMobiles> mobiles;
    std::unique_ptr<CThreadBinary> threadBinary;

    // IRawDataFileHost
    bool GetSettings(CCalibrationSettings& calibration, CRtkSettings& rtk) const override;
    bool GetMapCoordSys(CRawDataFileCoordSys& out) const override;
    double MetresToVerticalUnits(double metres) const override;
    std::vector<CRawDataFileDevice> GetRunningDevices() const override;

    // IVesselUpdateContext
    const CVesselUpdateSettings& Settings() const override;
    void WGS84ToMap(double latitude, double longitude, double& northing, double& easting) override;
    void MapToWGS84(double northing, double easting, double& latitude, double& longitude) override;
    double MetresToVerticalUnits(double metres) override;
    double GeoidSeparation(const QString& geoidFile, double longitude, double latitude) override;

    // IAppServices
    QString ActiveDocumentPath() const override;

    // Takes fresh copies of the settings the vessel update reads (once per record batch).
    void RefreshVesselSettings();

private:
    void ClearDevices();
    CVesselUpdateSettings m_vesselSettings;
    QString m_projectPath;
    CMainFrame* m_mainFrame = nullptr;
    bool m_installed = false;
};
