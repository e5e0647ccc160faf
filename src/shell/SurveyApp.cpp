/*
 * Ties the host's collections together and drives their life cycle. The constructor creates them,
 * InitCollections registers this object as a service and loads the stored settings, StartPlugins
 * builds the device list from those settings, and ExitInstance stops the workers before saving. A
 * device whose plugin pointer is set counts as running, and forwarding, annotations and device
 * reports all go by that pointer. The remaining methods answer the raw data files and the vessel
 * update from the geodesy service and the settings store.
 */
#include "shell/SurveyApp.h"

#include <QFileInfo>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/PluginTypes.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/ThreadBinary.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "shell/MainFrame.h"

namespace {
CSurveyApp* g_app = nullptr;

void Log(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("General"), text);
}
} // namespace

CSurveyApp::CSurveyApp()
    : units(std::make_unique<CUnitConverter>()),
      options(std::make_unique<CGlobalOptions>()),
      cfg(std::make_unique<CCfg>()),
      config(std::make_unique<CConfiguration>()),
      rawDataFiles(std::make_unique<CRawDataFiles>()),
      mobiles(std::make_unique<CMobiles>()),
      threadBinary(std::make_unique<CThreadBinary>())
{
    // Passed as plain pointers; ownership of both stays with this object.
    cfg->SetUnitConverter(units.get());
    cfg->SetConfiguration(config.get());
    g_app = this;
}

CSurveyApp::~CSurveyApp()
{
    StopPlugins();
    // Covers a logger still running when ExitInstance was not called; Terminate is the fallback
    // for any result of Stop other than 1.
    if (threadBinary && threadBinary->GetState() != CProcessThread::StateIdle) {
        if (threadBinary->Stop(2000) != 1)
            threadBinary->Terminate();
    }
    // Each registration is withdrawn only if it still points here, so one made later by another
    // object survives.
    if (m_installed) {
        if (RawDataFileHost() == this)
            SetRawDataFileHost(nullptr);
        if (&AppServices() == this)
            SetAppServices(nullptr);
    }
    ClearDevices();
    if (g_app == this)
        g_app = nullptr;
}

CSurveyApp* CSurveyApp::GetApp()
{
    return g_app;
}

void CSurveyApp::InitCollections()
{
    SetRawDataFileHost(this);
    SetAppServices(this);
    m_installed = true;
    units->Load();
    options->Load();
    config->Load();
    // Needs the store loaded just above, since the vessels are rebuilt from it; an empty result is
    // filled with a default vessel.
    mobiles->LoadFromConfig(config.get());
    if (mobiles->GetCount() == 0)
        mobiles->AddDefaultVessel();
    // Must follow the load of the store, or the cached copy would hold the values from before it.
    RefreshVesselSettings();
    threadBinary->Start(0);
}

void CSurveyApp::ExitInstance()
{
    if (threadBinary && threadBinary->GetState() != CProcessThread::StateIdle) {
        if (threadBinary->Stop(2000) != 1)
            threadBinary->Terminate();
    }
    Log(LOG_INFO, QStringLiteral("[Survey] Stopping plugins..."));
    StopPlugins();
    Log(LOG_INFO, QStringLiteral("[Survey] Finished stopping plugins."));
    // The vessels go into the store first and the store to disk second; the other way round, their
    // latest changes would miss the file.
    mobiles->SaveToConfig(config.get());
    config->Save();
    options->Save();
}

void CSurveyApp::ClearDevices()
{
    // Both callers run StopPlugins first, which nulls each plugin pointer, so deleting the plug-in
    // here normally has no effect and only the device entry is freed.
    for (CDeviceConfig* d : devices) {
        delete d->plugin;
        delete d;
    }
    devices.clear();
}

void CSurveyApp::StartPlugins()
{
    // Stops the old plug-ins while their device entries still exist, then drops the entries and
    // takes fresh ones from the store.
    StopPlugins();
    ClearDevices();
    config->GetDevices(devices);

    auto manager = std::make_unique<CPluginManager>();
    Log(LOG_INFO, QStringLiteral("[Survey] Loading configured plugins..."));
    HWND window = m_mainFrame ? m_mainFrame->WindowHandle() : nullptr;
    for (CDeviceConfig* device : devices) {
        CPlugin* plugin = manager->CreatePlugin(device->pluginName);
        // A device whose plug-in cannot be created stays in the list with no plug-in, and the loop
        // goes on to the next one.
        if (!plugin)
            continue;
        // Settings and target window are handed over before the start, so a plug-in that posts
        // records while starting already has them. The window is null when no main frame has been
        // set.
        plugin->PutConfig(device);
        plugin->PutParent(window);
        Log(LOG_INFO, QStringLiteral("[Survey] Starting plugin: [%1]...").arg(device->pluginName));
        if (plugin->StartPlugin() == 0) {
            Log(LOG_SUCCESS, QStringLiteral("[Survey] Plugin has been started without errors: [%1].").arg(device->pluginName));
            int type = 0;
            plugin->GetType(&type);
            device->typeMask = static_cast<std::uint32_t>(type);
            // Set only after a successful start, because the other methods take a non-null pointer
            // to mean a running plug-in.
            device->plugin = plugin;
        } else {
            // A failed start may have left a worker thread of the plug-in running, so its
            // library must stay loaded: the object is kept aside for the life of the program.
            static std::vector<CPlugin*> failed;
            failed.push_back(plugin);
        }
    }
    Log(LOG_INFO, QStringLiteral("[Survey] Finished starting plugins."));
}

void CSurveyApp::StopPlugins()
{
    for (CDeviceConfig* device : devices) {
        if (device->plugin) {
            device->plugin->StopPlugin();
            delete device->plugin;
            // Clearing the pointer makes a repeated call harmless, as when the destructor follows
            // ExitInstance.
            device->plugin = nullptr;
        }
    }
}

void CSurveyApp::ForwardGlobalData(const CGlobalData* state)
{
    if (!state)
        return;
    for (CDeviceConfig* device : devices)
        if (device->plugin)
            device->plugin->Forward(state);
}

void CSurveyApp::SendAnnotation(const QString& text)
{
    for (CDeviceConfig* device : devices) {
        if (!device->plugin)
            continue;
        int type = 0;
        device->plugin->GetType(&type);
        // The type is a bit mask, so a plug-in that combines depth with other kinds of data also
        // receives the annotation.
        if (type & PLUGIN_TYPE_DEPTH)
            device->plugin->Annotate(text);
    }
}

bool CSurveyApp::OpenProject(const QString& projectPath)
{
    // Tested before any change, so a refused call keeps both the current path and the raw file
    // list.
    if (options->recording) {
        Log(LOG_WARNING, QStringLiteral("[Survey] Cannot open or create a project while recording; stop recording first."));
        return false;
    }
    m_projectPath = projectPath;
    rawDataFiles->RemoveAll(false);
    return true;
}

// ---- IRawDataFileHost

bool CSurveyApp::GetSettings(CCalibrationSettings& calibration, CRtkSettings& rtk) const
{
    // On false both output records are left untouched.
    if (!config)
        return false;
    config->GetCalibration(calibration);
    config->GetRtk(rtk);
    return true;
}

bool CSurveyApp::GetMapCoordSys(CRawDataFileCoordSys& out) const
{
    if (!cfg)
        return false;
    const CCoordSys map = cfg->GetMapCoordSys();
    out.horizontalUnit = map.horizontalUnit;
    out.verticalUnit = map.verticalUnit;
    out.projection = map.projectionMethod;
    out.datum = map.datumId;
    out.ellipsoid = map.ellipsoidId;
    out.primeMeridian = map.primeMeridianId;
    return true;
}

double CSurveyApp::MetresToVerticalUnits(double metres) const
{
    return cfg ? cfg->MetresToVerticalUnits(metres) : metres;
}

std::vector<CRawDataFileDevice> CSurveyApp::GetRunningDevices() const
{
    std::vector<CRawDataFileDevice> out;
    for (CDeviceConfig* device : devices) {
        if (!device->plugin)
            continue;
        // Begins as a copy of the configured entry, so whatever the plug-in leaves alone in
        // GetConfig keeps its configured value and the list's own entry is not altered.
        CDeviceConfig reported;
        reported.CopyFrom(*device);
        device->plugin->GetConfig(&reported);
        CRawDataFileDevice d;
        d.id = reported.id;
        d.protocol = reported.protocol;
        // An empty reported name falls back to the configured one.
        d.pluginName = reported.pluginName.isEmpty() ? device->pluginName : reported.pluginName;
        d.advancedOptions = reported.advancedOptions;
        out.push_back(d);
    }
    return out;
}

// ---- IVesselUpdateContext

const CVesselUpdateSettings& CSurveyApp::Settings() const
{
    // Returns the cached copy; later changes in the store show up only after
    // RefreshVesselSettings.
    return m_vesselSettings;
}

void CSurveyApp::RefreshVesselSettings()
{
    if (config)
        m_vesselSettings.LoadFrom(*config);
}

void CSurveyApp::WGS84ToMap(double latitude, double longitude, double& northing, double& easting)
{
    // The outputs are zeroed first, so without a geodesy service the caller gets 0, 0 rather than
    // undefined values.
    northing = easting = 0.0;
    if (cfg)
        cfg->WGS84ToMap(latitude, longitude, northing, easting);
}

void CSurveyApp::MapToWGS84(double northing, double easting, double& latitude, double& longitude)
{
    latitude = longitude = 0.0;
    if (cfg)
        cfg->MapToWGS84(northing, easting, latitude, longitude);
}

// Non-const twin of the method above, needed because the two interfaces declare it differently;
// without a geodesy service both return the metres unchanged.
double CSurveyApp::MetresToVerticalUnits(double metres)
{
    return cfg ? cfg->MetresToVerticalUnits(metres) : metres;
}

double CSurveyApp::GeoidSeparation(const QString&, double, double)
{
    return 0.0;   // the geoid model joins with the project's geoid settings
}

QString CSurveyApp::ActiveDocumentPath() const
{
    return m_projectPath;
}
