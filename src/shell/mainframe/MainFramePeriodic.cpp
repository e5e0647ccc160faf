// The main window's message codes and its periodic work: value freshness and section selection
// (timer 3), forwarding and navigation values (timer 4) and the auto-save counter (timer 5).
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <cstdlib>
#include <memory>

#include "acquisition/Alarms.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawData.h"
#include "acquisition/Targets.h"
#include "acquisition/ui/ViewData.h"
#include <QCoreApplication>
#include <QDockWidget>
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperGeometry.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "canvas/ShapeVertex.h"
#include "project/Areas.h"
#include "project/FileProject.h"
#include "project/MapLayerList.h"
#include "shell/mainframe/ProjectLists.h"
#include "platform/Messages.h"
#include "platform/WindowMessage.h"
#include "project/Sections.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"
#include "shell/mainframe/ViewLog.h"

namespace {

// Receives the main window's coded messages and runs the work of its timers on the active vessel's
// data record. OnUser picks the action from the code and reads the payload as a number, a heap
// pointer or nothing; the other methods also call it directly to redraw or refresh. A section
// picked in OnTimer goes through OnUser to OnSectionActivated, which stores the target position
// that a later timer 4 tick turns into bearing and distance. The auto-save tick counts calls and
// saves the open document when the configured interval has passed.
void LogPeriodic(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

const char kAutoSaveFailed[] =
    "Bathovista Survey could not (auto)save your current project. This may be because your project folder has "
    "been removed, or resides on an USB stick or network location which is no longer connected or accessible. "
    "Please correct the problem and click \"OK\" to continue or \"Cancel\" to abort saving.";

} // namespace

// The payload's type depends on the code alone, so a sender must match the two exactly. Text
// payloads must come from malloc, because the cases that take them release them with free.
void CMainFrame::OnUser(WPARAM code, LPARAM payload)
{
    switch (code) {
    case 1044:
        // Values count only between a 1046 and the next UM_PROGRESS_READY, so a late one cannot
        // bring the bar back. Zero is ignored, 130 becomes 100 and -5 becomes 0.
        if (payload != 0 && m_progressActive && m_statusBar)
            m_statusBar->SetProgress(static_cast<int>(std::clamp<LPARAM>(payload, 0, 100)));
        break;
    case UM_PROGRESS_READY:
        if (m_statusBar) {
            m_statusBar->ShowReady();
            m_statusBar->RemoveProgress();
        }
        // From here on 1044 is ignored until another 1046 starts new work.
        m_progressActive = 0;
        break;
    case 1046: {
        auto* text = reinterpret_cast<char*>(payload);
        if (m_statusBar) {
            if (text)
                m_statusBar->SetPaneText(0, QString::fromUtf8(text));
            // The percentage is read before the bar is shown again and then put back, so a new
            // text halfway through leaves a bar at 40 on 40. Without a bar it starts at 0.
            const int percent = m_statusBar->Progress() ? m_statusBar->Progress()->value() : 0;
            m_statusBar->ShowProgress();
            m_statusBar->SetProgress(percent);
        }
        // Freed outside the status bar test, so the text does not leak when there is no bar; free
        // accepts null.
        std::free(text);
        m_progressActive = 1;
        break;
    }
    case UM_STATUS_NOTICE: {
        // A notice (heap UTF-8, freed here) that stays readable past the end of the work.
        auto* text = reinterpret_cast<char*>(payload);
        if (m_statusBar && text)
            m_statusBar->ShowNotice(QString::fromUtf8(text));
        std::free(text);
        break;
    }
    case 1048: {
        // The import progress window belongs to the import subsystem; without it the record is
        // dropped.
        auto it = m_app ? m_app->shellSlots.commands.find(1048) : decltype(m_app->shellSlots.commands.end()){};
        HWND window = FindWindowW(QStringLiteral("Import Progress"));
        // The test of m_app comes first because without it the iterator is only
        // default-constructed and must not be compared. An open window is reused; the command runs
        // only when none is found, and the title is then searched again.
        if (m_app && it != m_app->shellSlots.commands.end() && it->second && !window) {
            it->second(this);
            window = FindWindowW(QStringLiteral("Import Progress"));
        }
        // Handed over at once (the window lives on this thread), so no record waits in a queue
        // that may be dropped with the window.
        QObject* progress = window ? MessageWindowObject(window) : nullptr;
        if (!progress) {
            // The record is released here only when nobody receives it; once the event is sent,
            // this method no longer touches it.
            std::free(reinterpret_cast<void*>(payload));
            break;
        }
        CWindowMessage message(WM_USER, 1048, payload);
        QCoreApplication::sendEvent(progress, &message);
        break;
    }
    case 1047:
        // From an autopilot plug-in (its host window is this one): the route it was handed is on
        // the autopilot.
        if (m_app && m_app->shellSlots.routeSent)
            m_app->shellSlots.routeSent();
        break;
    case UM_REFRESH_PROJECT:
        if (m_app && m_app->shellSlots.refreshProjectExplorer)
            m_app->shellSlots.refreshProjectExplorer();
        break;
    case 1064:
        OnAddLayer(reinterpret_cast<SAddLayerRequest*>(payload));
        break;
    case UM_RAW_DATA:
        OnRawData(reinterpret_cast<CRawData*>(payload));
        break;
    case 1104:
        OnSectionActivated();
        break;
    case 1118:
        // Every visible echogram pane reloads its palette and redraws, at once.
        for (int id : {161, 162, 163}) {
            QDockWidget* dock = Pane(id);
            if (dock && dock->widget() && dock->isVisible()) {
                CWindowMessage refresh(WM_USER, 1118, 0);
                QCoreApplication::sendEvent(dock->widget(), &refresh);
            }
        }
        break;
    // The cast yields null for the plain placeholder widget that CreatePanes uses when no content
    // was supplied, and then nothing happens.
    case 1114:
        // The data view options changed: the navigation data pane's groups, font and period.
        if (QDockWidget* pane = Pane(156))
            if (auto* view = dynamic_cast<CViewData*>(pane->widget())) {
                view->Rebuild();
                view->Refresh();
            }
        break;
    case 1115:
        // The activity view colours changed: every tab reads its file again.
        if (QDockWidget* pane = Pane(158))
            if (auto* log = dynamic_cast<CViewLog*>(pane->widget()))
                log->ReloadAll(true);
        break;
    case 1116:
        // The payload is the index of the tab to select, and the pane is shown even when its
        // content is not a log view.
        if (QDockWidget* pane = Pane(158)) {
            pane->show();
            if (auto* log = dynamic_cast<CViewLog*>(pane->widget()))
                log->SelectTab(static_cast<int>(payload));
        }
        break;
    case 1224:
    case 1225:
    case 1226: {
        // Wide text allocated with malloc; the code alone sets the level, so 1225 logs a warning
        // and 1226 an error. QString copies the text, which may therefore be freed right after.
        auto* text = reinterpret_cast<wchar_t*>(payload);
        if (text) {
            const int level = code == 1224 ? LOG_INFO : code == 1225 ? LOG_WARNING : LOG_ERROR;
            LogPeriodic(level, QString::fromWCharArray(text));
            std::free(text);
        }
        break;
    }
    default:
        // Codes without a case of their own, UM_REDRAW_MAP among them, are passed on with their
        // payload unchanged.
        if (m_app && m_app->shellSlots.mapView)
            m_app->shellSlots.mapView(static_cast<unsigned>(code), payload);
        break;
    }
}

void CMainFrame::OnAddLayer(SAddLayerRequest* request)
{
    // Takes ownership before the null test, so the request is deleted on each way out, including a
    // failed import.
    const std::unique_ptr<SAddLayerRequest> owned(request);
    if (!request)
        return;
    CProjectLists& lists = ProjectLists();
    QString problem = QStringLiteral("The project's map layers are not available.");
    // A missing slot leaves the prepared text in problem, while addMapFile receives it by
    // reference and can replace it with its own reason.
    if (!lists.addMapFile || !lists.addMapFile(request->path, request->kind, request->format, problem)) {
        // Told as a map the user adds is: the file and why, in a box.
        const QString text = CAppCommands::MapImportFailure(request->path, problem);
        if (m_app)
            m_app->ReportError(LOG_ERROR | 8, 0, text);
        else
            LogPeriodic(LOG_ERROR, text);
        return;
    }
    // Reached only after the layer was added, so a failed import neither redraws nor marks the
    // project as modified.
    OnUser(UM_REDRAW_MAP, 0);
    OnUser(UM_REFRESH_PROJECT, 0);
    if (m_app)
        m_app->SetModified(true);
}

void CMainFrame::OnResetAlarms()
{
    ResetAlarms(m_alarms);
}

// Makes the farther of the section's first two vertices the target, so that the vessel is led
// along the line and not back to the end it is at. With the vessel at (0, 0) and vertices at (30,
// 40) and (300, 400) the distances are 50 and 500, and the second is taken; on a tie it is the
// first.
void CMainFrame::OnSectionActivated()
{
    if (!m_app || !m_app->cfg || !m_app->sections || !m_app->mobiles)
        return;
    CGlobalData* live = m_app->mobiles->GetActiveData();
    CSection* section = m_app->sections->GetActive();
    if (!live || !section || section->GetVertexCount() < 2)
        return;
    const CShapeVertex* first = section->GetVertex(0);
    const CShapeVertex* second = section->GetVertex(1);
    const double d1 = std::hypot(first->x - live->easting, first->y - live->northing);
    const double d2 = std::hypot(second->x - live->easting, second->y - live->northing);
    const CShapeVertex* target = d2 > d1 ? second : first;
    double lat = 0.0, lon = 0.0;
    // The conversion takes the northing (y) before the easting (x); swapping them would put the
    // target somewhere else.
    m_app->cfg->MapToWGS84(target->y, target->x, lat, lon);
    live->targetLatitude = lat;
    live->targetLongitude = lon;
    LogPeriodic(LOG_INFO, QStringLiteral("[Survey] Section has been activated: [%1].").arg(section->name));
    // Clears the values of the former section; the next timer 4 tick with a fresh position fills
    // them in again.
    live->targetBearing = 0.0;
    live->targetDistance = 0.0;
    live->crossTrack = 0.0;
}

void CMainFrame::OnTimer(int timerId)
{
    // These tests cover the whole method and OnAutoSaveTick, which uses m_app and its config
    // without asking again.
    if (!m_app || !m_app->options || !m_app->config || !m_app->mobiles || !m_app->targets)
        return;
    CGlobalData* live = m_app->mobiles->GetActiveData();
    if (!live)
        return;
    // Both may be null, so each branch below tests them before use.
    CCfg* cfg = m_app->cfg.get();
    CSections* sections = m_app->sections.get();

    if (timerId == 3) {
        // One reading of the clock serves both calls, so freshness and stale targets are judged at
        // the same moment.
        const std::int64_t now = GetUnixTime();
        // Comes first because the alarms and the section selection below work on this same record
        // in the same tick.
        live->UpdateFreshness(static_cast<std::uint64_t>(now));
        m_app->targets->PurgeStale(static_cast<std::uint32_t>(now));
        CAlarmInputs alarms;
        alarms.config = m_app->config.get();
        alarms.options = m_app->options.get();
        alarms.live = live;
        alarms.tone = m_app->alarmTone;
        // The callback looks the area up by name at each call and answers 1 for inside, 0 for
        // outside and -1 when no area has that name.
        if (CAreas* areas = GetProjectObjects().areas) {
            alarms.insideBoundary = [areas](const QString& name, double x, double y) {
                const CArea* area = areas->FindByName(name);
                return area ? (area->IsPointInside(x, y) ? 1 : 0) : -1;
            };
        }
        if (cfg) {
            alarms.metresToVertical = [cfg](double metres) { return cfg->MetresToVerticalUnits(metres); };
            alarms.metresToHorizontal = [cfg](double metres) { return cfg->MetresToHorizontalUnits(metres); };
        }
        EvaluateAlarms(m_alarms, alarms);
        // Automatic section selection: the first section with an end within 5 m of the vessel.
        if (m_app->options->autoSelect && cfg && live->fresh[FRESH_POSITION] && sections) {
            // The 5 m are converted because the search works in map coordinates; in feet the limit
            // would be about 16.4.
            CSection* reached = sections->FindByEndPoint(cfg->MetresToHorizontalUnits(5.0), live->easting, live->northing);
            // Without the comparison with the active section, each tick near its end would redraw,
            // log the activation and clear the navigation values again.
            if (reached && reached != sections->GetActive()) {
                sections->SetActive(reached);
                OnUser(UM_REDRAW_MAP, 0);
                OnUser(UM_REFRESH_PROJECT, 0);
                // Must follow SetActive, since OnSectionActivated asks for the active section
                // itself.
                OnUser(1104, 0);
            }
        }
        live->alarmActive = AnyAlarmRaised(m_alarms) ? 1 : 0;
    } else if (timerId == 4) {
        if (!sections || !cfg)
            return;
        // Forwarding needs neither an active section nor a fresh position, unlike the navigation
        // values below.
        m_app->ForwardGlobalData(live);
        CSection* section = sections->GetActive();
        // When one of these conditions fails, the last computed values stay as they are.
        if (section && section->GetVertexCount() >= 2 && live->fresh[FRESH_POSITION]) {
            const CShapeVertex* first = section->GetVertex(0);
            const CShapeVertex* last = section->GetVertex(section->GetVertexCount() - 1);
            double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
            // The line runs from the first to the last vertex; vertices in between play no part in
            // the cross-track distance.
            cfg->MapToWGS84(first->y, first->x, lat1, lon1);
            cfg->MapToWGS84(last->y, last->x, lat2, lon2);
            double crossTrack = cfg->MetresToHorizontalUnits(
                CrossTrackDistance(lat1, lon1, lat2, lon2, live->latitude, live->longitude));
            const double difference = BearingDifference(live->heading, section->GetAzimuth());
            // Gives the side as seen from the vessel: running the line against its direction, with
            // a difference of 180, turns 3.0 into -3.0.
            if (difference >= 90.0 && difference < 360.0)
                crossTrack = -crossTrack;
            live->crossTrack = crossTrack;
            // The target position stays as OnSectionActivated stored it, and only the vessel's own
            // position moves between ticks.
            live->targetBearing = GreatCircleBearing(live->latitude, live->longitude, live->targetLatitude,
                                                     live->targetLongitude);
            live->targetDistance = cfg->MetresToHorizontalUnits(
                VincentyDistance(live->latitude, live->longitude, live->targetLatitude, live->targetLongitude));
        }
    } else if (timerId == 5) {
        OnAutoSaveTick();
    }
}

void CMainFrame::OnAutoSaveTick()
{
    CAutoSaveSettings settings;
    m_app->config->GetAutoSave(settings);
    // While auto-save is off the counter stands still, so it goes on from the same count when
    // switched on.
    if (!settings.enabled)
        return;
    // The value before the increment is compared: with an interval of 3, counting from 0, three
    // ticks return and the fourth goes on to save.
    const std::int32_t before = m_autoSaveCounter++;
    if (before < settings.interval)
        return;
    CSurveyDoc* doc = m_app->GetDocument();
    const QString path = doc ? doc->GetPathName() : QString();
    if (!path.isEmpty()) {
        // A project file that has disappeared is not written anew; the user is told instead.
        if (QFileInfo::exists(path)) {
            if (doc->DoFileSave())
                m_autoSaveWarning = 0;
        } else if (!m_autoSaveWarning) {
            // Set until a save succeeds again, so that the box does not come back at each
            // interval.
            m_autoSaveWarning = 1;
            const QString message = QString::fromLatin1(kAutoSaveFailed);
            LogPeriodic(LOG_WARNING, QStringLiteral("[Survey] %1.").arg(message));
            // Shown without blocking: acquisition and recording go on while it is open.
            auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), message,
                                        QMessageBox::Ok | QMessageBox::Cancel, this);
            box->setObjectName(QStringLiteral("AutoSaveWarning"));
            // Nothing keeps a pointer to the box, so it deletes itself when closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
    }
    // Also reset when nothing could be saved, so the next try comes a full interval later.
    m_autoSaveCounter = 0;
}
