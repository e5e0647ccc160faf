#include "shell/mainframe/SurveyDoc.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <cstdlib>
#include <cstring>

#include "BathovistaVersion.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataLeftovers.h"
#include "acquisition/RawDataRescue.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "project/FileProject.h"
#include "project/MapLayerList.h"
#include "project/ProjectFolder.h"
#include "project/ProjectBackups.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "shell/dialogs/DialogError.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

void LogDocument(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

// Waits until every error report on screen has been answered, so that what opens next (the new
// project dialog after a failed open) does not open beside it. Unattended nobody answers them and
// nothing opens next: the reports are in the log, and the start goes on.
void WaitForErrorReports(const CSurveyApp* app)
{
    if (app && app->IsUnattended())
        return;
    for (;;) {
        QPointer<QDialog> report;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                report = d;
                break;
            }
        if (!report)
            return;
        QEventLoop loop;
        QObject::connect(report, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(report, &QObject::destroyed, &loop, &QEventLoop::quit);
        if (report && report->isVisible())
            loop.exec();
    }
}

// Tells the user in one report which maps of the project just loaded did not open, each with the
// file looked for and why; the layers stay in the list as the project names them.
void ReportUnopenedMaps(CSurveyApp* app)
{
    const IMapLayerList* layers = GetProjectObjects().layers;
    if (!app || !layers)
        return;
    QStringList lines;
    for (int i = 0; i < layers->GetLayerCount(); ++i) {
        const SMapLayerRecord layer = layers->GetLayer(i);
        if (layer.loadFailed)
            lines << QStringLiteral("Failed to open map, file=[%1]. %2")
                         .arg(layer.lookedFor.isEmpty() ? layer.file : layer.lookedFor, layer.loadError);
    }
    if (!lines.isEmpty())
        app->ReportError(LOG_ERROR | 8, 0, lines.join(QLatin1Char('\n')));
}

} // namespace

CSurveyDoc::CSurveyDoc(CSurveyApp* app) : m_app(app) {}

CSurveyDoc::~CSurveyDoc() = default;

QString CSurveyDoc::GetPathName() const
{
    return m_app ? m_app->GetProjectPath() : QString();
}

void CSurveyDoc::SetPathName(const QString& path, bool addToRecent)
{
    if (m_app)
        m_app->SetProjectPath(path);
    m_title = path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).completeBaseName();
    if (addToRecent && !path.isEmpty())
        CSurveyApp::AddRecentFile(path);
    if (m_app && m_app->GetMainFrame())
        m_app->GetMainFrame()->OnDocumentChanged();
    if (m_app)
        m_app->WriteRunMarker();
}

QWidget* CSurveyDoc::DialogParent() const
{
    return m_app ? m_app->GetMainFrame() : nullptr;
}

void CSurveyDoc::Send(unsigned code, const char* text) const
{
    CMainFrame* frame = m_app ? m_app->GetMainFrame() : nullptr;
    if (!frame)
        return;
    // Texts travel as heap copies the frame frees.
    frame->OnUser(code, text ? reinterpret_cast<LPARAM>(strdup(text)) : 0);
}

void CSurveyDoc::DeleteContents()
{
    if (!m_app)
        return;
    if (m_app->sections)
        m_app->sections->RemoveAll();
    if (m_app->soundings)
        m_app->soundings->RemoveAll(false);
    if (m_app->options)
        m_app->options->Reset();
    if (m_app->rawDataFiles) {
        m_app->rawDataFiles->RemoveAll(false);
        m_app->rawDataFiles->visible = 1;
    }
    if (m_app->cfg)
        m_app->cfg->ResetMapCoordSys();
    if (m_app->shellSlots.clearProject)
        m_app->shellSlots.clearProject();
    m_modified = false;
    Send(UM_REFRESH_PROJECT);
    Send(UM_REDRAW_MAP);
    m_app->SetProjectPath(QString());
    m_title = QStringLiteral("Untitled");
    if (m_app->GetMainFrame())
        m_app->GetMainFrame()->OnDocumentChanged();
}

bool CSurveyDoc::RecordingRefuses(const QString& refused) const
{
    if (!m_app || !m_app->options || !m_app->options->recording)
        return false;
    m_app->ReportError(LOG_WARNING | (m_app->IsUnattended() ? 0 : 8), 0,
                       QStringLiteral("[Survey] %1: a recording is running into the open project [%2], which stays open. "
                                      "Stop recording first.")
                           .arg(refused, GetPathName()));
    return true;
}

bool CSurveyDoc::OnNewDocument()
{
    if (RecordingRefuses(QStringLiteral("No new project is made")))
        return false;
    DeleteContents();
    QString path;
    if (m_app && m_app->shellSlots.newProjectDialog) {
        path = m_app->shellSlots.newProjectDialog(DialogParent());
    } else if (m_app && m_app->GetMainFrame()) {
        m_app->GetMainFrame()->NotAvailableYet(QStringLiteral("Create new project"), QStringLiteral("CDialogNewProject"));
    }
    if (!path.isEmpty()) {
        SetPathName(path, true);
        Send(UM_REDRAW_MAP);
        Send(UM_REFRESH_PROJECT);
        m_app->SetModified(true);
    }
    return true;
}

bool CSurveyDoc::OnOpenDocument(const QString& path)
{
    if (!m_app || !m_app->cfg)
        return false;
    if (RecordingRefuses(QStringLiteral("The project [%1] is not opened").arg(path)))
        return false;
    // What the open may show (a report of a file that cannot be read, the coordinate system
    // question) shows over the main window.
    CMainFrame* frame = m_app->GetMainFrame();
    if (frame && !frame->isVisible())
        frame->show();
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        m_app->ReportError(LOG_ERROR | 8, 0, QStringLiteral("Cannot open the project file [%1].").arg(path));
        WaitForErrorReports(m_app);
        return false;
    }
    probe.close();
    // Two programs writing one project replace each other's recordings and project file: a
    // project another program has open stays that program's.
    CProjectFolder project;
    QString holder;
    if (!m_app->LockProject(path, project, &holder)) {
        const QString text = QStringLiteral("[Survey] The project [%1] is open in %2: it is not opened here, and "
                                            "nothing is recorded into it from here. Close it there first.")
                                 .arg(path, holder);
        m_app->SetHeldProjectRefusal(text);
        m_app->ReportError(LOG_ERROR | (m_app->IsUnattended() ? 0 : 8), 0, text);
        WaitForErrorReports(m_app);
        return false;
    }
    // Opened through a link to the project file: the project is the file it reaches, and its
    // folder is what is locked and what is written.
    const QString file = project.ProjectFile();
    const QString folder = project.Folder();
    DeleteContents();
    if (!frame)
        return false;
    Send(UM_PROGRESS_LINE, "Loading project file, please wait...");
    if (CFileProject().Load(file) != 0) {
        // Nothing of a file read in part stays; the reports are answered before the caller goes on.
        DeleteContents();
        Send(UM_PROGRESS_READY);
        WaitForErrorReports(m_app);
        return false;
    }
    m_app->HoldProjectLock(std::move(project));
    SetPathName(file, true);
    ReportUnopenedMaps(m_app);

    // A project without coordinate system needs one; Cancel abandons the open (asking again and
    // again would leave the user no way out).
    while (m_app->cfg->GetMapCoordSys().gridId == 0) {
        if (m_app->IsUnattended()) {
            LogDocument(LOG_WARNING, QStringLiteral("[Survey] Opening of project abandoned, it has no coordinate system and "
                                            "nobody is there to choose one: [%1].").arg(file));
            DeleteContents();
            Send(UM_PROGRESS_READY);
            return false;
        }
        const auto answer = QMessageBox::question(
            DialogParent(), QStringLiteral(BV_WINDOW_TITLE),
            QStringLiteral("The Bathovista project file you are trying to load does not contain projection "
                           "information. It is required to set the correct projection now."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok) {
            LogDocument(LOG_WARNING, QStringLiteral("[Survey] Opening of project abandoned, no coordinate system chosen: [%1].").arg(file));
            DeleteContents();
            Send(UM_PROGRESS_READY);
            return false;
        }
        if (m_app->shellSlots.coordSysDialog)
            m_app->shellSlots.coordSysDialog(DialogParent());
        else if (m_app->GetMainFrame())
            m_app->GetMainFrame()->NotAvailableYet(QStringLiteral("Coordinate System"), QStringLiteral("CDialogCoordSys"));
    }

    if (folder.isEmpty()) {
        Send(UM_PROGRESS_READY);
        return false;
    }
    CreateProjectFolders(folder);

    Send(UM_PROGRESS_LINE, "Loading raw data file(s), please wait...");
    // The folder's lock keeps every other writer out: a temporary file of the whole-file writer
    // found now was left by one that no longer runs (whatever process number its name holds), and
    // is settled before the recordings are read. A project another program may write (no lock
    // could be taken) is left as it is.
    const bool settle = m_app->Project().IsLocked();
    if (m_app->rawDataFiles && settle)
        for (const QString& text : CRawDataLeftovers::Settle(folder + QStringLiteral("/RawData"), folder))
            m_app->ReportError(LOG_WARNING | 8, 0, text);
    if (m_app->rawDataFiles)
        m_app->rawDataFiles->LoadFolder(folder + QStringLiteral("/RawData/"), true);
    // Recordings that could not be written here when they stopped come back into the project;
    // the user is told once where each one that cannot come back lies, and which file holds what
    // when one comes back beside a file of its name.
    if (m_app->rawDataFiles)
        for (const QString& text : CRawDataRescue::Adopt(file, *m_app->rawDataFiles, settle))
            m_app->ReportError(LOG_WARNING | 8, 0, text);
    Send(UM_PROGRESS_LINE, "Loading sounding file(s), please wait...");
    if (m_app->soundings)
        m_app->soundings->LoadFolder(folder + QStringLiteral("/Soundings/"));
    Send(UM_REFRESH_PROJECT);
    Send(UM_REDRAW_MAP);
    Send(UM_PROGRESS_READY);
    m_modified = false;
    return true;
}

bool CSurveyDoc::OnSaveDocument(const QString& path)
{
    if (!m_app)
        return false;
    if (!m_app->GetMainFrame())
        return false;

    Send(UM_PROGRESS_LINE, "Backing up configuration files, please wait...");
    CMobile* vessel = m_app->mobiles ? m_app->mobiles->GetActiveMobile() : nullptr;
    CProjectBackups::CopySettings(path, vessel ? vessel->settings.shapes : QString());

    Send(UM_PROGRESS_LINE, "Saving project file, please wait...");
    if (CFileProject().Save(path) != 0) {
        m_app->ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] Failed to save project file: [%1].").arg(path));
        Send(UM_PROGRESS_READY);
        return false;
    }
    bool complete = true;
    Send(UM_PROGRESS_LINE, "Saving sounding(s), please wait...");
    if (m_app->soundings && !m_app->soundings->SaveModified()) {
        complete = false;
        m_app->ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] Failed to save one or more sounding files of project: [%1].").arg(path));
    }
    Send(UM_PROGRESS_LINE, "Saving raw data file(s), please wait...");
    if (m_app->rawDataFiles && m_app->rawDataFiles->SaveModified() != 0) {
        complete = false;
        m_app->ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] Failed to save one or more raw data files of project: [%1].").arg(path));
    }
    Send(UM_PROGRESS_READY);
    if (!complete)
        return false;   // the document stays modified, so the data is saved again later
    m_app->SetModified(false);
    return true;
}

bool CSurveyDoc::SaveModified()
{
    if (GetPathName().isEmpty() || !m_modified)
        return true;
    if (m_app && m_app->IsUnattended()) {
        // Nobody to ask: the changes are kept.
        LogDocument(LOG_INFO, QStringLiteral("[Survey] Unattended: saving the changes to [%1].").arg(GetPathName()));
        return DoFileSave();
    }
    const auto answer = QMessageBox::question(
        DialogParent(), QStringLiteral(BV_WINDOW_TITLE),
        QStringLiteral("Save changes to %1?").arg(GetPathName()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        return DoFileSave();
    return true;
}

bool CSurveyDoc::NewDocument()
{
    if (!SaveModified())
        return false;
    return OnNewDocument();
}

bool CSurveyDoc::OpenDocument(const QString& path)
{
    if (!SaveModified())
        return false;
    return OnOpenDocument(path);
}

bool CSurveyDoc::DoFileSave()
{
    const QString path = GetPathName();
    if (path.isEmpty())
        return false;
    return OnSaveDocument(path);
}
