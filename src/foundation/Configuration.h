#pragma once
// The settings store behind config.xml.
//
// Every user setting lives in one in-memory record per section. Load() reads config.xml (falling
// back to config.bak), Save() writes the whole file back keeping the previous good file as
// config.bak. Users take a copy of a section with its getter, change the copy and hand it back
// with the setter, then call Save(). Getters and setters are guarded by one lock, so a worker
// thread may take copies while the user-interface thread loads, saves or changes settings.
//
// The proxy password is never written to config.xml, its backup or an export: Save() keeps it in
// the owner-only credentials file of the Config folder (CCredentials) and Load() fetches it from
// there. A file that still holds one is read once and the password moved to the credentials file.
//
// The matrix viewer uses the same class with its own files (mviewer.xml, mviewer.bak) and writes
// only its own section.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/AlarmSettings.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "foundation/FileSax.h"
#include "foundation/MobileConfig.h"
#include "foundation/SurveySettings.h"
#include "foundation/SystemSettings.h"
#include "platform/WinTypes.h"

struct ConfigSectionBinding;

class CConfiguration : public CFileSax {
public:
    enum class Variant {
        MainProgram,    // config.xml / config.bak, every section
        MatrixViewer,   // mviewer.xml / mviewer.bak, only "terrainScopeer"
    };

    explicit CConfiguration(Variant variant = Variant::MainProgram);
    ~CConfiguration() override;

    // Loads the configuration file, falling back to its backup. When neither can be read the
    // user is told and -1 is returned; the store then holds its defaults (plus whatever the
    // attempts had applied). A file that is there but damaged is kept as a copy beside it
    // (KeepDamagedCopy) and the user is told what was loaded in its place (LoadNotice).
    int Load();
    // What the last Load told about a damaged file (which file, what was loaded in its place,
    // where the damaged copy is kept) and its log level; empty when it read the file as it is.
    // The application shows it in a box once its window is up.
    const QString& LoadNotice() const { return m_loadNotice; }
    int LoadNoticeLevel() const { return m_loadNoticeLevel; }
    // Writes the configuration file. The previous file becomes the backup only when it is a
    // well-formed file; the new file replaces the old one in one step. 0 or -1.
    int Save();
    // Reads a file into this store: every key present replaces the current value, lists present
    // replace the current lists, everything else is kept (configuration import). 0 or -1.
    int LoadFile(const QString& path);
    // Writes the whole configuration to a file, replacing it in one step (configuration export).
    // 0, or -1 when the file could not be written completely (an existing file is then kept).
    int SaveFile(const QString& path);
    // Why the last Save, SaveFile or LoadFile failed: the system's or the reader's reason ("No
    // space left on device", "line 3, column 7: ..."); empty after a success.
    const QString& LastError() const { return m_lastError; }

    // The full paths of this store's file and backup.
    QString FilePath() const;
    QString BackupPath() const;
    // Copies the factory configuration (config.dat, installed into the Config folder on first
    // use) over config.xml; used by a requested factory reset before Load(). 0 or -1.
    static int RestoreFactoryFile();

    // The name under which the proxy password is kept in the credentials file.
    static const char* const ProxyPasswordOwner;

    // Changes whenever a section is set or the file is read, so a reader that keeps copies of
    // sections knows when to take them again.
    std::uint64_t Revision() const { return m_revision.load(std::memory_order_acquire); }

    // ---- sections ----
    void GetGlobals(CGlobalSettings& out) const;
    void SetGlobals(const CGlobalSettings& in);
    void GetActivityView(CActivityViewSettings& out) const;
    void SetActivityView(const CActivityViewSettings& in);
    void GetUnits(CUnitsSettings& out) const;
    void SetUnits(const CUnitsSettings& in);
    void GetMatrix(CMatrixSettings& out) const;
    void SetMatrix(const CMatrixSettings& in);
    void GetRoute(CRouteSettings& out) const;
    void SetRoute(const CRouteSettings& in);
    void GetSections(CSectionsSettings& out) const;
    void SetSections(const CSectionsSettings& in);
    void GetBoundaries(CBoundariesSettings& out) const;
    void SetBoundaries(const CBoundariesSettings& in);
    void GetCrossTrackAlarms(CCrossTrackAlarmSettings& out) const;
    void SetCrossTrackAlarms(const CCrossTrackAlarmSettings& in);
    void GetSpeedAlarms(CSpeedAlarmSettings& out) const;
    void SetSpeedAlarms(const CSpeedAlarmSettings& in);
    void GetSounderAlarms(CSounderAlarmSettings& out) const;
    void SetSounderAlarms(const CSounderAlarmSettings& in);
    void GetGpsAlarms(CGpsAlarmSettings& out) const;
    void SetGpsAlarms(const CGpsAlarmSettings& in);
    void GetBoundaryAlarms(CBoundaryAlarmSettings& out) const;
    void SetBoundaryAlarms(const CBoundaryAlarmSettings& in);
    void GetPrinter(CPrinterSettings& out) const;
    void SetPrinter(const CPrinterSettings& in);
    void GetAnnotation(CAnnotationSettings& out) const;
    void SetAnnotation(const CAnnotationSettings& in);
    void GetAutoSave(CAutoSaveSettings& out) const;
    void SetAutoSave(const CAutoSaveSettings& in);
    void GetRtk(CRtkSettings& out) const;
    void SetRtk(const CRtkSettings& in);
    void GetCalibration(CCalibrationSettings& out) const;
    void SetCalibration(const CCalibrationSettings& in);
    void GetSideScan(CSideScanSettings& out) const;
    void SetSideScan(const CSideScanSettings& in);
    void GetEcdis(CEcdisSettings& out) const;
    void SetEcdis(const CEcdisSettings& in);
    void GetSoundings(CSoundingsSettings& out) const;
    void SetSoundings(const CSoundingsSettings& in);
    void GetSystem(CSystemSettings& out) const;
    void SetSystem(const CSystemSettings& in);
    void GetRawData(CRawDataSettings& out) const;
    void SetRawData(const CRawDataSettings& in);
    void GetEchoGram(CEchoGramSettings& out) const;
    void SetEchoGram(const CEchoGramSettings& in);
    void GetAdvanced(CAdvancedSettings& out) const;
    void SetAdvanced(const CAdvancedSettings& in);
    void GetBottomDetection(CBottomDetectionSettings& out) const;
    void SetBottomDetection(const CBottomDetectionSettings& in);
    // The matrix viewer's own section, for the viewer's build of the store.
    void GetMatrix3d(CMatrix3dSettings& out) const;
    void SetMatrix3d(const CMatrix3dSettings& in);

    // ---- lists ----
    // Frees every record the vector holds, then fills it with new deep copies (caller owns them).
    void GetDevices(std::vector<CDeviceConfig*>& out) const;
    // Replaces the device list by deep copies of the given records.
    void SetDevices(const std::vector<CDeviceConfig*>& in);
    void GetMobiles(std::vector<CMobileConfig*>& out) const;
    void SetMobiles(const std::vector<CMobileConfig*>& in);
    void GetHeatmapColors(std::vector<COLORREF>& out) const;
    void SetHeatmapColors(const std::vector<COLORREF>& in);

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnError(const QString& message, int line, int column, int code) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;

private:
    void BindSections();
    int WriteTo(const QString& path);
    void WriteDevices();
    void WriteMobiles();
    void WriteHeatmap();
    void ResetReader();
    void SettlePassword(bool passwordInFile);

    const Variant m_variant;
    mutable std::mutex m_lock;
    std::atomic<std::uint64_t> m_revision{1};

    // Reading state.
    QString m_currentElement;
    int m_currentSection;           // index into m_bindings, or one of the list sections
    int m_depth = 0;                // element depth; the root element is 0
    bool m_firstChunk = false;      // no text seen yet for the current element
    bool m_passwordRead = false;    // the file being read held a proxy password
    QStringList m_readWarnings;     // problems met while reading, logged afterwards
    QString m_loadNotice;           // what Load told about a damaged file
    int m_loadNoticeLevel = 0;
    QString m_damagedCopy;          // the copy of the damaged file Load kept; empty when none
    QString m_lastError;            // why the last Save, SaveFile or LoadFile failed
    std::unique_ptr<CDeviceConfig> m_device;   // device being read
    std::unique_ptr<CMobileConfig> m_mobile;   // vessel being read

    // Sections.
    CUnitsSettings m_units;
    CMatrixSettings m_matrix;
    CRouteSettings m_route;
    CSectionsSettings m_sections;
    CBoundariesSettings m_boundaries;
    CDxfExportSettings m_dxfExport;
    CKmlExportSettings m_kmlExport;
    CCrossTrackAlarmSettings m_crossTrackAlarms;
    CSpeedAlarmSettings m_speedAlarms;
    CSounderAlarmSettings m_sounderAlarms;
    CGpsAlarmSettings m_gpsAlarms;
    CDredgingAlarmSettings m_dredgingAlarms;
    CBoundaryAlarmSettings m_boundaryAlarms;
    CPrinterSettings m_printer;
    CAnnotationSettings m_annotation;
    CAutoSaveSettings m_autoSave;
    CRtkSettings m_rtk;
    CCalibrationSettings m_calibration;
    CEcdisSettings m_ecdis;
    CSoundingsSettings m_soundings;
    CSystemSettings m_system;
    CGeoCodingSettings m_geoCoding;
    CRawDataSettings m_rawData;
    CColorRangeSettings m_colors;
    CGlobalSettings m_globals;
    CEchoGramSettings m_echoGram;
    CAdvancedSettings m_advanced;
    CActivityViewSettings m_activityView;
    CSideScanSettings m_sideScan;
    CMatrix3dSettings m_matrix3d;
    CDredgingSettings m_dredging;
    CDredgingSounderSettings m_dredgingSounder;
    CDiggingViewSettings m_diggingView1;
    CDiggingViewSettings m_diggingView2;
    CDiggingView3Settings m_diggingView3;
    CDiggingViewColorSettings m_diggingViewColors;
    CBottomDetectionSettings m_bottomDetection;

    std::vector<std::unique_ptr<CDeviceConfig>> m_devices;
    std::vector<std::unique_ptr<CMobileConfig>> m_mobiles;
    std::vector<COLORREF> m_heatmapColors;

    std::vector<std::unique_ptr<ConfigSectionBinding>> m_bindings;
};
