#include "shell/mainframe/MainFrame.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QDockWidget>
#include <QCoreApplication>
#include <QMessageBox>
#include <algorithm>
#include <cmath>

#include "BathovistaVersion.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataAis.h"
#include "acquisition/Targets.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/ThreadBinary.h"
#include "acquisition/VesselUpdate.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "platform/Clock.h"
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

constexpr double kNoValue = -9999.0;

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

void CMainFrame::UpdateVesselData(CRawData* record)
{
    if (!m_app || !m_app->mobiles)
        return;
    CMobile* vessel = m_app->mobiles->GetActiveMobile();
    if (vessel)
        ::UpdateVesselData(vessel, record, *m_app);
}

void CMainFrame::OnRawData(CRawData* record)
{
    if (!record)
        return;
    if (!m_app || !m_app->mobiles) {
        delete record;
        return;
    }

    const int device = static_cast<int>(record->word & 0xFF);
    if (device != 0) {
        const std::uint64_t now = bvplatform::TickCount64();
        for (CDeviceConfig* d : m_app->devices)
            if (d->id == device)
                d->lastDataTick = now;
    }

    if (record->type == RAWDATA_HEARTBEAT) {
        delete record;
        return;
    }

    UpdateVesselData(record);
    OnEchoData(record);

    // AIS records update the target list; a station heard for the first time joins it.
    if (record->type == RAWDATA_AIS && m_app->targets && static_cast<CRawDataAis*>(record)->mmsi != 0)
        m_app->targets->Update(*static_cast<CRawDataAis*>(record));

    if (record->type == RAWDATA_DREDGING || record->type == 14 || record->type == RAWDATA_AIS ||
        record->type == RAWDATA_BIN) {
        delete record;
        return;
    }

    CGlobalOptions* options = m_app->options.get();
    CCfg* cfg = m_app->cfg.get();
    CRawDataFiles* files = m_app->rawDataFiles.get();
    CConfiguration* config = m_app->config.get();
    if (!options || !options->recording || options->paused || !cfg || !files || !m_activeFile ||
        !files->Contains(m_activeFile) || !config) {
        delete record;
        return;
    }

    switch (record->type) {
    case RAWDATA_POSITION: {
        auto* p = static_cast<CRawDataPosition*>(record);
        if (p->flags & 0x2) {
            cfg->MapToWGS84(p->northing, p->easting, p->latitude, p->longitude);
            p->flags |= 0x1;
        } else {
            cfg->WGS84ToMap(p->latitude, p->longitude, p->northing, p->easting);
            p->flags |= 0x2;
        }
        break;
    }
    case RAWDATA_DEPTH: {
        CCalibrationSettings calibration;
        config->GetCalibration(calibration);
        auto* d = static_cast<CRawDataDepth*>(record);
        if (calibration.enableOffsetSounder && calibration.offsetSounder != 0.0) {
            if ((d->flags & 0x1) && d->depthLo != 0.0 && d->depthLo != kNoValue)
                d->depthLo += calibration.offsetSounder;
            if ((d->flags & 0x2) && d->depthHi != 0.0 && d->depthHi != kNoValue)
                d->depthHi += calibration.offsetSounder;
        }
        break;
    }
    case RAWDATA_MOTION: {
        CCalibrationSettings calibration;
        config->GetCalibration(calibration);
        auto* m = static_cast<CRawDataMotion*>(record);
        if (calibration.enableOffsetMotion) {
            if (m->flags & 0x1)
                m->heave += calibration.offsetHeave;
            if (m->flags & 0x2)
                m->pitch += calibration.offsetPitch;
            if (m->flags & 0x4)
                m->roll += calibration.offsetRoll;
        }
        break;
    }
    default:
        break;
    }

    // Lengths in the vertical unit of the map system. -9999 marks a value that is not set and
    // stays as it is.
    if (cfg->GetVerticalUnits() != 9001) {
        auto convert = [cfg](double& v) {
            if (v != 0.0 && v != kNoValue)
                v = cfg->MetresToVerticalUnits(v);
        };
        switch (record->type) {
        case RAWDATA_DEPTH: {
            auto* d = static_cast<CRawDataDepth*>(record);
            if (d->flags & 0x1)
                convert(d->depthLo);
            if (d->flags & 0x2)
                convert(d->depthHi);
            break;
        }
        case RAWDATA_POSITION: {
            auto* p = static_cast<CRawDataPosition*>(record);
            if (p->flags & 0x4) {
                if (p->ellipsoidHeight != kNoValue)
                    p->ellipsoidHeight = cfg->MetresToVerticalUnits(p->ellipsoidHeight);
                if (p->mslHeight != kNoValue)
                    p->mslHeight = cfg->MetresToVerticalUnits(p->mslHeight);
            }
            break;
        }
        case RAWDATA_MOTION: {
            auto* m = static_cast<CRawDataMotion*>(record);
            if (m->flags & 0x1)
                convert(m->heave);
            break;
        }
        case RAWDATA_TIDE:
            convert(static_cast<CRawDataTide*>(record)->tide);
            break;
        default:
            break;
        }
    }

    m_activeFile->AddRecord(record);
}

void CMainFrame::OnEchoData(CRawData* record)
{
    if (!m_app || !m_app->options || !m_app->threadBinary || !record || record->type != RAWDATA_BIN)
        return;
    auto* bin = static_cast<CRawDataBin*>(record);
    if (!bin->data || bin->size == 0)
        return;

    int channel = 0;
    if (bin->size > 5) {
        switch (bin->data[5]) {
        case '1': channel = 1; break;
        case '2': channel = 2; break;
        case '3':
        case '5': channel = 5; break;
        case 'P': channel = 6; break;
        case 'S': channel = 7; break;
        default: break;
        }
    }

    if ((channel == 1 || channel == 2) && m_app->config) {
        CCalibrationSettings calibration;
        m_app->config->GetCalibration(calibration);
        if (calibration.enableOffsetSounder) {
            // The offset in whole centimetres, truncated. The header's fields are unsigned: a
            // negative offset is taken off the depth (never below 0) and leaves the draft as
            // the sounder gave it; values beyond the fields are held at their limits.
            const double cm = std::trunc(calibration.offsetSounder * 100.0);
            const std::int64_t d = std::isfinite(cm) ? static_cast<std::int64_t>(std::clamp(cm, -65535.0, 65535.0)) : 0;
            if (d != 0) {
                unsigned char* p = bin->data;
                if (bin->size >= 24 && d > 0) {
                    p[22] = static_cast<unsigned char>(d >> 8);
                    p[23] = static_cast<unsigned char>(d & 0xFF);
                }
                if (bin->size >= 22) {
                    const std::int64_t old = (std::int64_t(p[18]) << 24) | (std::int64_t(p[19]) << 16) |
                                             (std::int64_t(p[20]) << 8) | std::int64_t(p[21]);
                    const auto depth = static_cast<std::uint32_t>(std::clamp<std::int64_t>(old + d, 0, 0xFFFFFFFFll));
                    p[18] = static_cast<unsigned char>(depth >> 24);
                    p[19] = static_cast<unsigned char>(depth >> 16);
                    p[20] = static_cast<unsigned char>(depth >> 8);
                    p[21] = static_cast<unsigned char>(depth);
                }
            }
        }
    }

    // A copy goes to the visible echogram pane of the channel, which owns it from then on.
    const int pane = channel == 1 ? 162 : channel == 2 ? 161 : channel == 5 ? 163 : 0;
    if (QDockWidget* dock = pane ? Pane(pane) : nullptr; dock && dock->widget() && dock->isVisible()) {
        CRawData* copy = record->Clone();
        if (copy && !PostWindowMessage(dock->widget(), WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    }

    CGlobalOptions* options = m_app->options.get();
    if (options->recording && !options->paused && m_app->rawDataFiles && m_activeFile &&
        m_app->rawDataFiles->Contains(m_activeFile)) {
        CRawData* copy = record->Clone();
        if (copy && m_app->threadBinary->PostQueue(copy) != 0)
            delete copy;
    }
}

// ---------------------------------------------------------------------------------------------
// Recording switch

int CMainFrame::OnToggleRecording()
{
    if (!m_app || !m_app->options || !m_app->rawDataFiles || !m_app->threadBinary)
        return -1;
    CGlobalOptions* options = m_app->options.get();
    QString failedPath;
    int result = 0;
    {
        COptionsLock lock(*options);
        result = ToggleRecordingLocked(failedPath);
    }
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
    if (result != -2) {
        UpdateCommandUI();
        return result;
    }
    // Reported once the switches' lock is released: the dialog runs its own event loop.
    AppServices().ReportError(LOG_ERROR | 8, 0,
        QStringLiteral("[Survey] Failed to save raw data file: [%1]. Recording goes on; "
                       "free the disk or folder and stop recording again.").arg(failedPath));
    return -1;
}

int CMainFrame::ToggleRecordingLocked(QString& failedPath)
{
    CGlobalOptions* options = m_app->options.get();
    if (options->recording) {
        if (m_activeFile) {
            if (m_activeFile->GetRecordCount() == 0) {
                // Nothing arrived while recording: there is nothing to write, and the stop must
                // not be refused for it.
                Log(LOG_WARNING, QStringLiteral("[Survey] Raw data file [%1] has no records: not saved").arg(m_activeFile->path));
            } else if (m_activeFile->Save() != 0) {
                failedPath = m_activeFile->path;
                return -2;
            } else {
                m_activeFile->CopyToBackups();
            }
            Log(LOG_WARNING, QStringLiteral("[Survey] Stopped logging raw data to file: [%1].").arg(m_activeFile->path));
        }
        options->recording = 0;
        m_app->threadBinary->PostSetLogging(false);
        return 0;
    }
    if (!m_app->IsProjectOpen())
        return -1;
    CRawDataFile* file = m_app->rawDataFiles->NewFile();
    if (!file)
        return -1;
    m_activeFile = file;
    AppServices().NotifyMainFrame(UM_REFRESH_PROJECT, 0);
    options->recording = 1;
    m_app->threadBinary->PostSetLogging(true);
    m_app->threadBinary->PostSetFile(file);
    Log(LOG_WARNING, QStringLiteral("[Survey] Started logging raw data to file: [%1].").arg(file->path));
    return 1;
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

