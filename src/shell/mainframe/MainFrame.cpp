#include "shell/mainframe/MainFrame.h"

#include <QCloseEvent>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QDockWidget>
#include <QCoreApplication>
#include <QMessageBox>

#include "BathovistaVersion.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataRescue.h"
#include "acquisition/RawDataRouter.h"
#include "acquisition/ThreadBinary.h"
#include "foundation/AppServices.h"
#include "foundation/ui/UserToolBars.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "platform/Clock.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "platform/WindowMessage.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

using bvplatform::CProfile;

namespace {

// Holds the recording switches' lock for a scope.
class COptionsLock {
public:
    explicit COptionsLock(CGlobalOptions& options) : m_options(options) { m_options.Lock(); }
    ~COptionsLock() { m_options.Unlock(); }
    COptionsLock(const COptionsLock&) = delete;
    COptionsLock& operator=(const COptionsLock&) = delete;

private:
    CGlobalOptions& m_options;
};

// True when a file can be made in the folder (which is made when missing).
bool CanCreateFilesIn(const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(folder + QStringLiteral("/.write-test-XXXXXX"));
    return probe.open();
}

void Log(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

} // namespace

CMainFrame::CMainFrame(CSurveyApp* app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setWindowTitle(QStringLiteral(BV_WINDOW_TITLE));
    setObjectName(QStringLiteral("MainFrame"));
    setDockNestingEnabled(true);
    m_handle = RegisterMessageWindow(this);
    // The router stores records first; the echogram panes get their copies as posted messages
    // and draw them later.
    m_router = std::make_unique<CRawDataRouter>();
    m_router->paneShown = [this](int channel) {
        QDockWidget* dock = Pane(EchoPaneOf(channel));
        return dock && dock->widget() && dock->isVisible();
    };
    m_router->showEcho = [this](int channel, CRawData* copy) {
        QDockWidget* dock = Pane(EchoPaneOf(channel));
        if (!dock || !dock->widget() || !PostWindowMessage(dock->widget(), WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    };
    if (m_app)
        m_app->SetMainFrame(this);
    m_look = CProfile::GetInt(QString(), QStringLiteral("ApplicationLook"), ID_LOOK_BLUE);
    if (m_look < FirstLook || m_look > LastLook)
        m_look = ID_LOOK_BLUE;
    ApplyLook(m_look);
    CreateMenus();
    CreateToolBar();
    m_statusBar = new CStatusBarEx(this);
    setStatusBar(m_statusBar);
    if (m_app && m_app->options)
        m_statusBar->cursorMode = &m_app->options->reservedInt2;
    m_statusBar->onClick = [this](int) { OnUser(UM_REDRAW_MAP, 0); };
    CreatePanes();
    resize(1280, 800);
    RestoreLayout();
    OnDocumentChanged();
    UpdateCommandUI();

    connect(&m_timer3, &QTimer::timeout, this, [this]() { OnTimer(3); });
    connect(&m_timer4, &QTimer::timeout, this, [this]() { OnTimer(4); });
    connect(&m_timer5, &QTimer::timeout, this, [this]() { OnTimer(5); });
    connect(&m_idle, &QTimer::timeout, this, [this]() { UpdateCommandUI(); });
    m_timer3.start(2000);
    m_timer4.start(500);
    m_timer5.start(1000);
    m_idle.start(250);
}

CMainFrame::~CMainFrame()
{
    // No post reaches this window any more; records already queued are routed (stored or
    // freed) now rather than dropped with their events.
    UnregisterMessageWindow(m_handle);
    QCoreApplication::sendPostedEvents(this, CWindowMessage::EventType());
    if (m_app && m_app->GetMainFrame() == this)
        m_app->SetMainFrame(nullptr);
    // The base class deletes the panes and the tool bar after this object's members are gone;
    // a pane hidden then must not reach back into the command table or the pane list.
    for (const auto& [id, dock] : m_panes)
        dock->disconnect(this);
    m_idle.stop();
    m_timer3.stop();
    m_timer4.stop();
    m_timer5.stop();
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == CWindowMessage::EventType()) {
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER)
            OnUser(m->wParam, m->lParam);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (m_app && m_app->options && m_app->options->recording && m_app->IsUnattended()) {
        // Nobody is there to stop recording: the file is written (or rescued) now.
        StopRecordingUnattended();
    }
    if (m_app && m_app->options && m_app->options->recording) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("You cannot exit the application now, you have to stop recording data first."));
        e->ignore();
        return;
    }
    if (m_app && m_app->GetDocument() && !m_app->GetDocument()->SaveModified()) {
        e->ignore();
        return;
    }
    SaveLayout();
    QMainWindow::closeEvent(e);
    if (onClosed)
        onClosed();
}

void CMainFrame::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (m_statusBar)
        m_statusBar->SetPaneWidths(width());
}

// ---------------------------------------------------------------------------------------------
// Router

void CMainFrame::LinkRouter()
{
    m_router->devices = m_app ? &m_app->devices : nullptr;
    m_router->mobiles = m_app ? m_app->mobiles.get() : nullptr;
    m_router->targets = m_app ? m_app->targets.get() : nullptr;
    m_router->options = m_app ? m_app->options.get() : nullptr;
    m_router->cfg = m_app ? m_app->cfg.get() : nullptr;
    m_router->config = m_app ? m_app->config.get() : nullptr;
    m_router->files = m_app ? m_app->rawDataFiles.get() : nullptr;
    m_router->threadBinary = m_app ? m_app->threadBinary.get() : nullptr;
    m_router->recordingFile = m_activeFile;
}

void CMainFrame::UpdateVesselData(CRawData* record)
{
    LinkRouter();
    m_router->UpdateVesselData(record);
}

void CMainFrame::OnRawData(CRawData* record)
{
    LinkRouter();
    m_router->Route(record);
}

void CMainFrame::OnEchoData(CRawData* record)
{
    LinkRouter();
    m_router->OnEchoData(record);
}

int CMainFrame::EchoPaneOf(int channel)
{
    return channel == 1 ? 162 : channel == 2 ? 161 : channel == 5 ? 163 : 0;
}

// ---------------------------------------------------------------------------------------------
// Recording switch

int CMainFrame::OnToggleRecording()
{
    if (!m_app || !m_app->options || !m_app->rawDataFiles || !m_app->threadBinary)
        return -1;
    CGlobalOptions* options = m_app->options.get();
    if (!options->recording) {
        // A project another program holds (this one saved under its name) is recorded there.
        const QString holder = m_app->ClaimProjectForRecording();
        if (!holder.isEmpty()) {
            AppServices().ReportError(LOG_ERROR | 8, 0,
                QStringLiteral("[Survey] Recording not started: the project [%1] is open in %2, which records "
                               "into it.").arg(m_app->GetProjectPath(), holder));
            return -1;
        }
    }
    QString path;
    int result = 0;
    const CRawDataFile* wasActive = m_activeFile;
    {
        COptionsLock lock(*options);
        result = ToggleRecordingLocked(path);
    }
    // The run marker names the recording while it runs.
    m_app->WriteRunMarker();
    // An empty recording left the project: the explorer lets go of its entry before anything can
    // be clicked there.
    if (wasActive && !m_activeFile)
        OnUser(UM_REFRESH_PROJECT, 0);
    if (result == 1 && m_activeFile) {
        // Recording keeps every record in memory until the stop, so a folder that cannot be
        // written would only show then: the user is told at once.
        const QString folder = QFileInfo(m_activeFile->path).absolutePath();
        if (!CanCreateFilesIn(folder))
            AppServices().ReportError(LOG_WARNING | 8, 0,
                QStringLiteral("[Survey] The project folder [%1] cannot be written: the raw data file [%2] "
                               "cannot be saved. Make the folder writable before you stop recording.")
                    .arg(folder, m_activeFile->path));
    }
    if (result == 2) {
        // Told once the switches' lock is released, as every report is.
        result = TellEmptyRecording(path) ? 2 : 0;
    }
    if (result != -2) {
        UpdateCommandUI();
        return result;
    }
    // Reported once the switches' lock is released: the dialog runs its own event loop.
    AppServices().ReportError(LOG_ERROR | 8, 0,
        QStringLiteral("[Survey] Failed to save raw data file: [%1]. Recording goes on; "
                       "free the disk or folder and stop recording again.").arg(path));
    return -1;
}

bool CMainFrame::TellEmptyRecording(const QString& path) const
{
    const QString text = QStringLiteral("[Survey] Raw data file [%1] has no records: not saved, removed from the project.").arg(path);
    if (!m_app || !m_app->IsUnattended()) {
        Log(LOG_WARNING, text);
        return false;
    }
    // Whoever started the run asked for a recording and gets none: told as every failure of a run
    // nobody watches, on standard error too.
    AppServices().ReportError(LOG_ERROR | 8, 0,
        text + QStringLiteral(" Nothing was recorded: no record arrived while it recorded (no device sent "
                              "anything, or recording was paused throughout)."));
    return true;
}

int CMainFrame::ToggleRecordingLocked(QString& path)
{
    CGlobalOptions* options = m_app->options.get();
    if (options->recording) {
        int result = 0;
        if (m_activeFile) {
            if (m_activeFile->GetRecordCount() == 0) {
                // Nothing arrived while recording (nothing connected, or paused throughout): there
                // is nothing to write, and the stop must not be refused for it. The empty file
                // leaves the project, or every later save would fail on it. Told by the caller.
                path = m_activeFile->path;
                m_app->rawDataFiles->Remove(m_activeFile);
                m_activeFile = nullptr;
                result = 2;
            } else if (m_activeFile->Save() != 0) {
                path = m_activeFile->path;
                return -2;
            } else {
                m_activeFile->CopyToBackups();
                // What was written, so that the file can be checked against it.
                const auto positions = std::count_if(m_activeFile->records.begin(), m_activeFile->records.end(),
                                                     [](const CRawData* r) { return r->type == RAWDATA_POSITION; });
                Log(LOG_WARNING, QStringLiteral("[Survey] Stopped logging raw data to file: [%1]. Written: %2 records, %3 positions.")
                                     .arg(m_activeFile->path)
                                     .arg(m_activeFile->GetRecordCount())
                                     .arg(positions));
            }
        }
        // A pause belongs to its recording: the next one starts unpaused.
        options->recording = 0;
        options->paused = 0;
        m_app->threadBinary->PostSetLogging(false);
        return result;
    }
    if (!m_app->IsProjectOpen())
        return -1;
    CRawDataFile* file = m_app->rawDataFiles->NewFile();
    if (!file)
        return -1;
    m_activeFile = file;
    AppServices().NotifyMainFrame(UM_REFRESH_PROJECT, 0);
    options->recording = 1;
    options->paused = 0;
    m_app->threadBinary->PostSetLogging(true);
    m_app->threadBinary->PostSetFile(file);
    Log(LOG_WARNING, QStringLiteral("[Survey] Started logging raw data to file: [%1].").arg(file->path));
    return 1;
}

int CMainFrame::StopRecordingUnattended()
{
    if (!m_app || !m_app->options || !m_app->rawDataFiles || !m_app->threadBinary)
        return 0;
    CGlobalOptions* options = m_app->options.get();
    QString failedPath;
    QString failedWhy;
    QStringList refused;
    QString keptAt;
    std::uint32_t records = 0;
    bool failed = false;
    bool empty = false;
    {
        COptionsLock lock(*options);
        const int result = options->recording ? ToggleRecordingLocked(failedPath) : 0;
        empty = result == 2;
        if (result == -2) {
            failed = true;
            records = m_activeFile->GetRecordCount();
            failedWhy = m_activeFile->SaveError();
            keptAt = RescueRecording(*m_activeFile, &refused);
            // The echo samples follow the recording (or are written where they belong).
            m_app->threadBinary->PostRescue(failedPath, keptAt);
            options->recording = 0;
            options->paused = 0;
            m_app->threadBinary->PostSetLogging(false);
        }
    }
    // The recording is on disk (or rescued, or told lost): the run marker no longer names it, so
    // a stop that is cut short from here on is not taken for a recording cut short.
    m_app->WriteRunMarker();
    UpdateCommandUI();
    if (empty) {
        TellEmptyRecording(failedPath);
        return 2;
    }
    if (!failed)
        return 0;
    // Told as every failure is: in the log, and on standard error when nobody watches (the log
    // itself may be in a folder that cannot be written).
    const QString why = QStringLiteral(" It could not be written there: %1.").arg(failedWhy) +
                        (refused.isEmpty() ? QString()
                                           : QStringLiteral(" Refused as well: %1.").arg(refused.join(QStringLiteral("; "))));
    if (keptAt.isEmpty()) {
        AppServices().ReportError(LOG_ERROR | 8, 0,
            QStringLiteral("[Survey] Raw data file [%1] could not be written anywhere: its %2 records are lost.%3")
                .arg(failedPath)
                .arg(records)
                .arg(why));
        return -1;
    }
    const QString temporary = CRawDataRescue::InTemporaryFolder(keptAt)
                                  ? QStringLiteral(" That is the system's temporary folder, which a restart of the computer "
                                                   "may clear: move the file into the project's RawData folder before then.")
                                  : QString();
    AppServices().ReportError(LOG_ERROR | 8, 0,
        QStringLiteral("[Survey] Raw data file [%1] could not be written; its %2 records are kept in [%3]. "
                       "The project takes it back into its RawData folder when it is opened next; else "
                       "move that file there.%4%5")
            .arg(failedPath)
            .arg(records)
            .arg(keptAt, why, temporary));
    return 1;
}

QString CMainFrame::RescueRecording(CRawDataFile& file, QStringList* refused) const
{
    const QString project = QFileInfo(m_app ? m_app->GetProjectPath() : QString()).completeBaseName();
    return CRawDataRescue::Rescue(file, project, refused);
}

bool CMainFrame::OnTogglePause()
{
    if (!m_app || !m_app->options)
        return false;
    CGlobalOptions* options = m_app->options.get();
    COptionsLock lock(*options);
    if (options->recording)
        options->paused = options->paused ? 0 : 1;
    return options->paused != 0;
}

void CMainFrame::OnAnnotation()
{
    if (!m_app || !m_app->cfg || !m_app->config)
        return;
    CAnnotationSettings settings;
    m_app->config->GetAnnotation(settings);
    if (!settings.enabled)
        return;
    auto* record = new CRawDataAnnotation();
    if (settings.label) {
        QString text = settings.text;
        m_app->cfg->ExpandPlaceholders(text);
        record->label = text;
    }
    Log(LOG_INFO, QStringLiteral("[Survey] Sending annotation to sounder [%1].").arg(record->label));
    m_app->SendAnnotation(record->label);
    if (!PostRawData(this, record, GetTimeSeconds(), 0.0, 0, 0))
        delete record;
}

