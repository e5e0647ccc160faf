#pragma once
// The main program's application object: it owns the project-wide collections (devices with
// their plug-ins, vessels, raw data files, recording switches, geodesy and settings), starts and
// stops the device plug-ins and offers the services the rest of the host calls. It answers the
// raw data files' questions about settings, map system and units.
//
// Everything here runs on the user-interface thread.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/RawDataFileHost.h"
#include "foundation/AppServices.h"
#include "platform/FileLock.h"
#include "project/ProjectFolder.h"
#include "shell/mainframe/DialogSubject.h"

class CCfg;
class CConfiguration;
class CCoordSys;
class CDeviceConfig;
class CGlobalData;
class CGlobalOptions;
class CTargets;
class IAlarmTone;
class CMainFrame;
class CDialogError;
class CMobiles;
class CPlugin;
class CRawDataFiles;
class CSections;
class CShapeVertex;
class CSoundings;
class CSurveyDoc;
class CThreadBinary;
class CUnitConverter;
class QWidget;

// What later subsystems own and the executable plugs in. An empty slot is skipped; an empty
// dialog slot tells the user the window is not available yet.
struct CShellSlots {
    // The contents of the docking panes by their caption string id (156 to 163) and, under 0, the
    // main map view; a pane without an entry keeps a placeholder.
    std::map<int, std::function<QWidget*(QWidget* parent)>> panes;
    // The "Create new project" dialog: the new project file's path, empty when cancelled.
    std::function<QString(QWidget* parent)> newProjectDialog;
    // The coordinate system dialog on the map coordinate system: true when one was chosen.
    std::function<bool(QWidget* parent)> coordSysDialog;
    // Empties what the project file fills beside the application's own collections.
    std::function<void()> clearProject;
    // Modal dialogs and windows by command id.
    std::map<int, std::function<void(QWidget* parent)>> commands;
    // Modal dialogs that one window opens for another subsystem, by class name
    // ("CDialogDataView"), on their subject: the dialog's result (1 OK, 2 Cancel).
    std::map<QString, std::function<int(QWidget* parent, const CDialogSubject& subject)>> dialogs;
    // Dialogs that edit a caller's record: the vertex dialog on one vertex of a map object and the
    // projection picker on a reference system record. 1 OK, 2 Cancel.
    std::function<int(QWidget* parent, CShapeVertex& vertex)> vertexDialog;
    std::function<int(QWidget* parent, CCoordSys& record)> projectionDialog;
    // The geoid model chooser: the chosen model, or -1 when cancelled.
    std::function<int(std::int32_t current, QWidget* parent)> selectGeoidDialog;
    // Rebuilds the project explorer (code 1054); the main map view's messages (1124 and its own).
    std::function<void()> refreshProjectExplorer;
    std::function<void(unsigned code, std::intptr_t payload)> mapView;
    // An autopilot plug-in has uploaded the route it was handed (code 1047 to the main window):
    // the route planner tells the user.
    std::function<void()> routeSent;
};

// What the command line asks of a start.
struct CStartOptions {
    QString projectPath;          // a project named on the command line
    bool demo = false;            // --demo
    bool startSimulator = false;  // --start-simulator
    double recordSeconds = -1;    // --record <s>
    double quitAfterSeconds = -1; // --quit-after <s>
    int recordUntil = 0;          // --record-until <n>
    // Nobody is there to answer a dialog: a start without a display (--offscreen, or set by the
    // caller for the platform) or one told when to record or end (--record, --record-until,
    // --quit-after).
    bool unattended = false;
    bool help = false;            // --help or -h: the usage is printed and nothing started
    QString error;                // set by Parse for a bad command line

    static CStartOptions Parse(const QStringList& arguments);
    // What the command line takes, one option a line, for --help and after a bad command line.
    static QString Usage();
};

class CSurveyApp : public IRawDataFileHost, public IAppServices {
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
    // The whole start: factory resets, collections, main window with its saved layout, the
    // project to open (command line, crashed run, recent or sample project, else a new one) and
    // the plug-ins. False when the main window could not be made.
    bool InitInstance(const CStartOptions& options = CStartOptions());
    // Stops the binary logger and the plug-ins, then saves vessels and settings, and removes the
    // run marker (a clean end). Each step is named to the stop's watcher (CStopSignals::SetStep).
    void ExitInstance();
    // Stops the binary logger and waits for its end once, at most binaryLoggerEndWaitMs all told.
    // A logger that does not end in that time is left to finish (threadBinary null from then on)
    // and the log names the wait, the echo blocks it still holds and their BIN file.
    void EndBinaryLogger();
    // For a step of the orderly stop that writes the program's settings: what holds their lock
    // ("the settings lock [...] held by another process (...)"), empty when nothing does.
    static std::function<QString()> SettingsHoldUp();
    // Destroys the main window the start made, with every pane and view in it. The program's end
    // does this before it unplugs what the views use (the chart view, the project's objects).
    void DestroyMainFrame();

    // Applies the four factory resets of the profile section "Preferences" and writes them back
    // as 0. Public for the factory settings tests.
    void ApplyFactoryResets();

    // The run marker: present while the program runs, naming the open project on its first line
    // and, while recording, the RAW file being recorded on its second (empty otherwise); its third
    // to fifth lines name the program for a reader (process number, host, start time in
    // milliseconds since 1970); any further lines name recordings that earlier runs cut short and
    // this run has not told of yet. The program holds a kernel lock on its marker while it runs: a
    // marker found at start whose lock is free was left by a run that did not end cleanly.
    // Rewritten in place when the project or the recording changes.
    static QString RunMarkerPath();
    // This run's marker: RunMarkerPath(), or "Bathovista.<pid>.running" beside it when a live
    // program holds that one.
    QString OwnRunMarkerPath() const { return m_runMarker.isEmpty() ? RunMarkerPath() : m_runMarker; }
    // False when it was not written (the failure is told once).
    bool WriteRunMarker() const;
    // What holds the project: "another Bathovista program (pid N on host H, started ...)" when
    // another program holds the lock of the project's folder; empty when none does or it is this
    // program's.
    QString ProjectHolder(const QString& projectPath) const;
    // Takes the lock of the project's folder for this program: false (and holder named) when
    // another program holds it. A folder that cannot be locked leaves the project unlocked, as
    // the log says. The project (the file the path reaches, its folder and the lock) comes back
    // in project (this program's own when it held that folder already): HoldProjectLock makes it
    // the open project, and the lock is let go of with project when the open fails.
    bool LockProject(const QString& projectPath, CProjectFolder& project, QString* holder = nullptr);
    void HoldProjectLock(CProjectFolder&& project);
    // Before a recording starts: the open project's folder locked for this program when it is not
    // yet (it was held by another program when the project was named). Empty, or what holds it.
    QString ClaimProjectForRecording();
    // The open project's folder: the file, the folder, its sub-folders and its lock.
    const CProjectFolder& Project() const { return m_project; }
    // Why the last project asked for was not opened: another program holds it (the text of the
    // report); empty when that was not the reason.
    QString HeldProjectRefusal() const { return m_heldRefusal; }
    void SetHeldProjectRefusal(const QString& text) { m_heldRefusal = text; }
    // Tells the user (logs it when unattended) which recording the end of a run cut short and how
    // many of its records are on disk, and which other files (its backup copy, a rescued copy,
    // what a save that did not end left) hold them or more of them: what was recorded after them
    // is said lost only when no file holds it (compared by the records they hold, as the settling
    // of leftovers compares saves). A recording in the project whose file holds no record line
    // (its first save was cut before any record) is removed from it and from disk; one whose
    // record lines are there but none reads stays, and is told so. Nothing for an empty path.
    void ReportCutShortRecording(const QString& rawPath);
    // Shows what loading the configuration told about a damaged file (it was logged when the
    // configuration was loaded, before the window was up). Nothing when there is nothing to tell.
    void ShowConfigurationNotice();

    // The sample project copied from the factory data when it is not there yet; its path.
    static QString InstallDemoProject();
    // --demo: the Simulator as device when none is configured, with a speed.
    void ConfigureDemoDevice();

    // Shows the message in the error dialog when flags has bit 8 and logs it in any case.
    void ReportError(int flags, int code, const QString& text) override;
    // The box of ReportError alone, when the main window is up; nothing is logged. Boxes come one
    // after the other: a box asked for while another is open waits until that one is answered.
    void ShowErrorBox(int flags, const QString& text);
    // The boxes of ShowErrorBox not answered yet: the one open, then those waiting their turn.
    QList<CDialogError*> ErrorBoxesUnanswered() const;
    // Marks the document modified (nothing without a main window or document).
    void SetModified(bool modified);
    // The recent-file list (8 places, the newest first).
    static QStringList RecentFiles();
    static void AddRecentFile(const QString& path);

    // Offers to copy an imported map or matrix file into the project's Maps or Matrices folder
    // (with a map's companion files). The path becomes the copy's path. 0 when copied; -1 when
    // the file is already inside the project, the user declines or the copy fails. confirmed,
    // once set, suppresses the question for the following files of the same import. A companion
    // file that is there but could not be copied is shown to the user; the copy is used all the same.
    // A file of the project is never replaced: where the name is taken the copy gets a " (n)" name
    // and the user is told. *copied (when given) lists the files the copy made, for the caller to
    // remove when the map is refused.
    int CopyToProjectFolder(QString& path, bool& confirmed, QStringList* copied = nullptr);
    // True when the path lies inside the folder (whole folder names compared).
    static bool IsInsideFolder(const QString& path, const QString& folder);

    // The map file filters of the map import command, in their fixed order.
    struct CMapFileFilter {
        int index;
        int kind;     // 0 any, 1 vector, 2 raster
        int format;   // reader format code
        const char* filter;
    };
    static const std::vector<CMapFileFilter>& MapFileFilters();

    CShellSlots shellSlots;
    // Runs the dialog slot of that class name on the subject; without one tells the user that what
    // they asked for (what: the command's or button's words) is not available yet and returns 0.
    int RunDialog(const QString& className, QWidget* parent, const QString& what,
                  const CDialogSubject& subject = CDialogSubject());
    CSurveyDoc* GetDocument() const { return m_doc.get(); }

    // Replaces the device list by copies of the configured devices, loads each device's plug-in
    // from the Plugins folder, hands it its settings and the main window and starts it.
    void StartPlugins();
    // Stops every started plug-in, in device order, and releases it. One whose stop fails may
    // still run a thread of its library, so it is retained instead of deleted.
    void StopPlugins();
    // Keeps a plug-in that could not be stopped (or failed to start) loaded for the life of the
    // program; the Devices page retains the plug-ins it cannot stop here too.
    static void RetainPlugin(CPlugin* plugin);
    static const std::vector<CPlugin*>& RetainedPlugins();
    // Passes the live state to every started plug-in (each gets its own copy), its lengths in
    // metres whatever the project's units (CGlobalData::LengthsToMetres).
    void ForwardGlobalData(const CGlobalData* state);
    // Passes the label to every started echosounder plug-in.
    void SendAnnotation(const QString& text);

    // The open project (its project file path; empty when none). Opening or creating another
    // project is refused while recording: false then, and nothing changes.
    bool OpenProject(const QString& projectPath);
    void SetProjectPath(const QString& projectPath);
    // The project file the path named reaches (a link to it followed).
    QString GetProjectPath() const { return m_project.ProjectFile(); }
    bool IsProjectOpen() const { return !m_project.ProjectFile().isEmpty(); }

    // True for an unattended start (CStartOptions::unattended): nothing then waits on a dialog.
    // Without a project named, the most recent project, else the demo project, is opened
    // instead of asking for a new one.
    bool IsUnattended() const { return m_unattended; }
    // From now on nobody answers a dialog (the program is being ended by the system).
    void SetUnattended(bool unattended) { m_unattended = unattended; }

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
    // How long the program's end waits for the binary logger's last write, all told (its stop
    // included); a logger still writing then is left to finish and the log says so.
    static constexpr long kBinaryLoggerEndWaitMs = 60000;
    long binaryLoggerEndWaitMs = kBinaryLoggerEndWaitMs;
    std::unique_ptr<CSections> sections;
    std::unique_ptr<CSoundings> soundings;
    std::unique_ptr<CTargets> targets;            // AIS stations heard
    // The alarm tone player the executable plugs in (not owned); null: alarms only log.
    IAlarmTone* alarmTone = nullptr;

    // IRawDataFileHost
    bool GetSettings(CCalibrationSettings& calibration, CRtkSettings& rtk) const override;
    bool GetMapCoordSys(CRawDataFileCoordSys& out) const override;
    double MetresToVerticalUnits(double metres) const override;
    std::vector<CRawDataFileDevice> GetRunningDevices() const override;

    // IAppServices
    QString ActiveDocumentPath() const override;
    QString ActiveProjectFolder() const override;
    void NotifyMainFrame(unsigned code, std::intptr_t value) override;
    void NotifyMainFrameText(unsigned code, const QString& text) override;
    void PostProgressLine(const QString& text) override;
    void PostProgressPercent(int percent) override;
    void PostProgressEnd() override;

private:
    void ClearDevices();
    void ShowNextErrorBox();
    QPointer<CDialogError> m_boxShown;
    QList<QPointer<CDialogError>> m_boxesWaiting;
    CMainFrame* m_mainFrame = nullptr;
    std::unique_ptr<CSurveyDoc> m_doc;
    std::unique_ptr<CMainFrame> m_ownedFrame;
    bool m_installed = false;
    bool m_unattended = false;
    QString m_runMarker;      // empty: RunMarkerPath()
    // What the markers of runs that did not end named, kept in this run's marker until the start
    // has told of it (a crash while the project is settled loses nothing of it): the recordings
    // cut short, and the project to reopen while this run has none open.
    QStringList m_untoldCutShort;
    QString m_untoldProject;
    mutable bvplatform::CFileLock m_runMarkerLock;
    mutable QString m_runMarkerWriteFailure;   // the last failure to write it that was told
    CProjectFolder m_project;   // the open project, its folder and the folder's lock
    QString m_projectLockFor;   // the project file the lock was asked for
    QString m_heldRefusal;
};
