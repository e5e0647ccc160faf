#pragma once
// The main window: menu bar, the standard tool bar, the six-pane status bar and the seven docking
// panes around the map. Records posted by the device plug-ins arrive here as UM_RAW_DATA and go
// to the acquisition library's router (CRawDataRouter), which the window points at the
// application's collections and its recording file; the window shows the echo blocks the router
// hands it in the echogram panes. The window
// also owns the recording switch (start, pause, stop, annotate), answers the WM_USER codes of
// worker threads and dialogs and runs the periodic work of the host on three timers.
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "platform/Messages.h"
#include "shell/mainframe/CommandIds.h"

struct SAddLayerRequest;
class CRawData;
class CRawDataFile;
class CRawDataRouter;
class CStatusBarEx;
class CSurveyApp;
class CUserToolBars;
class QAction;
class QActionGroup;
class QDockWidget;
class QMenu;
class QToolBar;
class QToolButton;

class CMainFrame : public QMainWindow {
public:
    explicit CMainFrame(CSurveyApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The handle plug-ins post to.
    HWND WindowHandle() const { return m_handle; }

    // Routes a record (CRawDataRouter::Route): takes its ownership; it is stored in the recording
    // file or deleted.
    void OnRawData(CRawData* record);
    // Echo samples: draft patch, then a copy to the binary logger while recording. Never deletes
    // the record it is given.
    void OnEchoData(CRawData* record);
    // Applies a record to the active vessel's live state.
    void UpdateVesselData(CRawData* record);

    // Recording switch. Start: 1 when a new file records. Stop: 0 when the file was saved, or when
    // nothing was recorded and somebody is at the window (the empty file leaves the project and
    // the log says so); 2 for that in an unattended run, which tells it on standard error too; -1
    // when nothing could be done or the file could not be written (then recording goes on and
    // every record stays in memory, so nothing is lost and the stop can be tried again).
    int OnToggleRecording();
    // Stops recording when nobody is there to free the disk and stop again (an unattended quit,
    // a stop by the system). The file is written where it belongs; when that fails it is written
    // into the first rescue place that takes it (the project's Backups folder, then a "Rescued"
    // folder in the data folder, then one in the temporary folder) and the log names it; it stays
    // modified, so a later save tries its own place again. Recording ends in every case. 0 when
    // nothing was recording or the file was written where it belongs, 1 when it went to a rescue
    // place, -1 when it could be written nowhere (the log says how many records were lost), 2 when
    // nothing was recorded (the empty file leaves the project; told on standard error as well
    // when the run is unattended).
    int StopRecordingUnattended();
    // Pause switch (only while recording); returns the new paused state.
    bool OnTogglePause();
    // Sends an annotation to the echosounders and records it.
    void OnAnnotation();
    // Clears the raised alarms.
    void OnResetAlarms();
    // "Preferences...": the settings sheet (starting at a tab when given); unless cancelled the
    // vessels and devices go to the settings store, config.xml is written and the map redrawn.
    void OnPreferences(int startTab = -1);

    // The file opened by the last start of recording (owned by the project's file list).
    CRawDataFile* GetActiveRawDataFile() const { return m_activeFile; }

    // One round of a periodic timer (3: freshness and section selection every 2 s, 4: forwarding
    // and navigation values every 0.5 s, 5: auto-save counter every 1 s).
    void OnTimer(int timerId);
    // A WM_USER message (code, payload); heap payloads belong to the frame from here on.
    void OnUser(WPARAM code, LPARAM payload);

    // Refreshes the command states and the recording pane (what the framework does when idle).
    void UpdateCommandUI();
    // The document's path or title changed.
    void OnDocumentChanged();
    // Tells the user that what they asked for is not available yet. The box keeps request (the
    // window's class name or the command id) as its property "request".
    void NotAvailableYet(const QString& what, const QString& request);

    // The application looks (command ids 32929 to 32939).
    static constexpr int FirstLook = ID_LOOK_FIRST;
    static constexpr int LastLook = ID_LOOK_LAST;
    void ApplyLook(int id);
    int GetLook() const { return m_look; }

    // The window layout ("Workspace" profile section): saved on close, restored at creation.
    void SaveLayout() const;
    bool RestoreLayout();

    // The tool bar customisation dialog: the Standard tool bar's buttons, each shown or hidden,
    // and the user's own tool bars (made, named, filled, renamed and deleted there).
    void OnCustomize();

    // Called when the window accepted a close (the program then ends).
    std::function<void()> onClosed;

    CStatusBarEx* StatusBar() const { return m_statusBar; }
    QAction* Action(int id) const;
    QDockWidget* Pane(int captionId) const;
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolButton* MeasureToolsButton() const { return m_measureButton; }
    CUserToolBars* UserToolBars() const { return m_userBars.get(); }
    bool IsProgressActive() const { return m_progressActive != 0; }
    int AutoSaveCounter() const { return m_autoSaveCounter; }
    bool AutoSaveWarningShown() const { return m_autoSaveWarning != 0; }
    // Alarm flags: raised and armed for GNSS, speed, sounder, boundary and cross-track.
    std::array<std::uint8_t, 10>& AlarmFlags() { return m_alarms; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The recording switch under the switches' lock; -2 when the file could not be saved, 2 when a
    // stop found nothing recorded (the empty file left the project); path names that file.
    int ToggleRecordingLocked(QString& path);
    // Tells that the recording [path] got no records: in the log, and, in an unattended run, as a
    // failure on standard error too; true for the latter.
    bool TellEmptyRecording(const QString& path) const;
    // Writes the recording file into the first rescue place that takes it: that file's path,
    // empty when none did.
    QString RescueRecording(CRawDataFile& file, QStringList* refused = nullptr) const;
    // Points the router at the application's collections and the recording file.
    void LinkRouter();
    // The echogram pane (caption id) of an echo channel; 0 for none.
    static int EchoPaneOf(int channel);
    void CreateMenus();
    void CreateToolBar();
    void CreatePanes();
    // A pane of the bottom area just shown with less than its width gets its width.
    void KeepPaneWidth(int paneId);
    // The content a slot gives pane paneId (0: the main map view); null without one.
    QWidget* CreatePaneContent(int paneId, QWidget* parent);
    void ApplyToolBarCustomisation();
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key = QKeySequence());
    void OnCommand(int id);
    void OnSectionActivated();
    // Adds the requested map file to the project's layers (WM_USER 1064) and deletes the request.
    void OnAddLayer(SAddLayerRequest* request);
    void OnAutoSaveTick();
    void UpdateRecordingPane();
    void UpdateRecentFiles();

    CSurveyApp* m_app;
    HWND m_handle = nullptr;
    CRawDataFile* m_activeFile = nullptr;
    std::unique_ptr<CRawDataRouter> m_router;
    CStatusBarEx* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_measureButton = nullptr;
    std::unique_ptr<CUserToolBars> m_userBars;
    QMenu* m_recentMenu = nullptr;
    QActionGroup* m_looks = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, QDockWidget*> m_panes;
    std::uint8_t m_progressActive = 0;
    std::uint8_t m_autoSaveWarning = 0;
    std::int32_t m_autoSaveCounter = 0;
    std::array<std::uint8_t, 10> m_alarms{};
    int m_look = ID_LOOK_BLUE;
    QTimer m_timer3;
    QTimer m_timer4;
    QTimer m_timer5;
    QTimer m_idle;
};
