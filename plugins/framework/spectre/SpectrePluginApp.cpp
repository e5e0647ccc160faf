/*
 * Runs the autopilot library on the plug-in's link. OnStart loads the library, opens the link and
 * registers two callbacks; after that each Process pass serves wakes, feeds at most one received
 * line to ParseData and makes the periodic call. The library answers through the callbacks, which
 * send text on the link or dispatch events to HandleEvent. Routes come from outside through a
 * single pending slot that owns the object, and are copied, renumbered and uploaded on the worker.
 * A serious library error only leaves a mark in m_reinitKind, and the restart follows at the end
 * of the pass.
 */
#include "framework/spectre/SpectrePluginApp.h"

#include <cstring>
#include <exception>
#include <vector>

#include "acquisition/PluginTypes.h"
#include "foundation/AppServices.h"
#include "framework/PluginHelpers.h"
#include "platform/AnsiCodec.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "project/Waypoints.h"

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kAutoPilot = QStringLiteral("AutoPilot");

// A received or sent line as traced: without its line end.
QString TraceText(QString text)
{
    // Handles either character in any order, so "\r\n" takes two rounds. ReceiveLines relies on
    // this as well, because ParseData expects a line without its end.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

CSpectrePluginApp::CSpectrePluginApp(const QString& shortName) : CPluginApp(shortName) {}

CSpectrePluginApp::~CSpectrePluginApp()
{
    // A route handed over but never taken by the worker.
    int code = 0;
    // The slot holds an untyped pointer, so it must be cast back to CRoute for the right
    // destructor to run.
    void* object = nullptr;
    if (TakeEvent(code, object))
        delete static_cast<CRoute*>(object);
}

int CSpectrePluginApp::GetPluginType() const
{
    return PLUGIN_TYPE_AUTOPILOT;
}

int CSpectrePluginApp::OnEvent(int code, void* object)
{
    // An object that arrives with another code is left untouched and is not freed here.
    if (code != PLUGIN_EVENT_ROUTE || !object)
        return 0;
    // A route the worker has not taken yet is replaced; the route planner keeps no reference.
    int oldCode = 0;
    void* old = nullptr;
    if (TakeEvent(oldCode, old))
        delete static_cast<CRoute*>(old);
    // From here the slot owns the route, until RouteStep, a newer route or the destructor frees
    // it.
    PostEvent(code, object);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral,
             "Route information received... Select the 'AutoPilot' tab to show route upload details.");
    return 0;
}

int CSpectrePluginApp::OnAnnotate(const QString& text)
{
    PostCommand(text);
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Event Received.");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Library start and shut-down

bool CSpectrePluginApp::OpenApi()
{
    // Until the library is started again the worker leaves it alone.
    apiReady = false;
    QString file;
    GetParameter(config.advancedOptions, file, QStringLiteral("SpectreLibrary"));
    if (!library.Load(file)) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to load the autopilot library: %s",
                 library.errorText.toUtf8().constData());
        SetState(PLUGIN_STATE_FAILED);
        return false;
    }
    // The major number is in the high half: 0x00010004 is logged as 1.4.
    const unsigned version = library.GetVersion();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "SpectreCtrl API Version = %d.%d.", static_cast<int>(version >> 16),
             static_cast<int>(version & 0xFFFF));
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Opening communications...");
    // The link must be open before the library is initialised, because the library may already
    // send text through SpectreSendCallback during that call.
    if (OpenConnection() != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open or initialize connection");
        SetState(PLUGIN_STATE_FAILED);
        return false;
    }
    GetParameter(config.advancedOptions, debugFile, QStringLiteral("LogFile"));
    if (debugFile.isEmpty()) {
        QString folder = bvplatform::CommonDataFolder();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        debugFile = folder + QStringLiteral("Temp/") + DefaultLogName();
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Enabling debug file = '%s'.", debugFile.toUtf8().constData());
    // Enabled before initialisation so that the debug file covers the start as well.
    library.EnableDebug(WideToAnsi(debugFile).constData());
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Initializing SpectreCtrl API...");
    try {
        library.InitialiseNMEA0183(&CSpectrePluginApp::SpectreSendCallback, &CSpectrePluginApp::SpectreEventCallback);
    } catch (const std::exception& e) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "(SpectreCtrl_Initialise) Exception Caught: %s", e.what());
        // The state is not set on this path; OnStart sets PLUGIN_STATE_FAILED for any false
        // result.
        return false;
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "SpectreCtrl API Initialized.");
    // Set last, since the worker starts calling ParseData and the periodic call as soon as it sees
    // this flag.
    apiReady = true;
    return true;
}

void CSpectrePluginApp::CloseApi()
{
    if (library.IsLoaded()) {
        // Terminate comes before CloseConnection so that the link still exists while the library
        // shuts down, and before DisableDebug so that the shut-down can still be written to the
        // debug file.
        library.Terminate();
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "SpectreCtrl API Terminated.");
        if (!debugFile.isEmpty()) {
            WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Disabling debug file.");
            library.DisableDebug();
        }
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Closing communications...");
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Disconnected...");
    // Cleared whether or not the library was loaded, so that RouteStep refuses routes until the
    // autopilot reports itself again.
    connected = false;
    OnConnectionChanged(false);
}

void CSpectrePluginApp::OnStart()
{
    // A restart request left from an earlier run must not restart the library just opened.
    m_reinitKind = 0;
    if (!OpenApi()) {
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Plugin is running successfully.");
    SetState(PLUGIN_STATE_RUNNING);
}

void CSpectrePluginApp::OnStop()
{
    CloseApi();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin stopped.");
}

// ---------------------------------------------------------------------------------------------
// Worker pass

void CSpectrePluginApp::Process()
{
    // The local copy of wakeEvent is used for both the wait and the reset, so the two act on the
    // same event even if the member changes.
    if (auto wake = wakeEvent; wake && wake->Wait(50)) {
        // Reset before serving, so that a route or command handed over meanwhile wakes again.
        wake->Reset();
        Wake();
    }
    if (apiReady) {
        ReceiveLines();
        // Asked again because ReceiveLines may have served a wake or run library callbacks since
        // the first test.
        if (apiReady && GetState() == PLUGIN_STATE_RUNNING) {
            try {
                library.Process();
            } catch (const std::exception& e) {
                // An exception here ends all further library calls from this loop until OpenApi
                // succeeds again, whereas one from ParseData costs only the line that caused it.
                apiReady = false;
                SetState(PLUGIN_STATE_FAILED);
                WriteLogText(GetTimeSeconds(), LOG_ERROR, kAutoPilot,
                             QString::fromLatin1(ProcessExceptionFormat()).arg(QString::fromLocal8Bit(e.what())));
            }
        }
    }
    // Outside the apiReady test, so a restart requested by an event is still carried out when the
    // periodic call threw afterwards.
    RunPendingReinit();
}

void CSpectrePluginApp::Wake()
{
    // Routes and panel commands arrive in slots of their own; an annotation only wakes.
    TakeCommand();
    // The slot holds one route at most, so a single take empties it. OnWake follows the route
    // step, which means panel commands are served after the route.
    int code = 0;
    void* object = nullptr;
    if (TakeEvent(code, object))
        RouteStep(object);
    OnWake();
}

void CSpectrePluginApp::ReceiveLines()
{
    const int waited = WaitForData();
    // Result 2 is served as a wake, 0 as data to read, and other results end the step.
    if (waited == 2) {
        Wake();
        return;
    }
    if (waited != 0)
        return;
    QString line;
    if (ReadLine(line) != 0)
        return;
    line = TraceText(line);
    if (line.isEmpty())
        return;
    if (IsMonitorOpen())
        WriteLogText(GetTimeSeconds(), LOG_RAW, RawCategory(), line);
    // Called before parsing, so a line that the library rejects still counts as received.
    OnLineReceived();
    try {
        library.ParseData(WideToAnsi(line).constData());
    } catch (const std::exception& e) {
        WriteLogText(GetTimeSeconds(), LOG_ERROR, kAutoPilot,
                     QString::fromLatin1(ParseExceptionFormat()).arg(QString::fromLocal8Bit(e.what())));
    }
}

void CSpectrePluginApp::RunPendingReinit()
{
    const int kind = m_reinitKind;
    if (kind == 0)
        return;
    // Cleared before the restart, so that a fault raised while the library starts again is kept
    // for the next pass instead of being wiped here.
    m_reinitKind = 0;
    // Deferred out of the library's callback: the library is shut down and started again from
    // the worker's own pass, never from inside one of its calls.
    CloseApi();
    OpenApi();
    WriteLog(RecordTime(), LOG_RAW, kAutoPilot,
             kind == SPECTRE_EVENT_INTERNAL_ERROR ? "Internal error has occurred. The API has been re-initialized."
                                                  : "Fatal error has occurred. The API has been re-initialized.");
}

// ---------------------------------------------------------------------------------------------
// Routes

void CSpectrePluginApp::RouteStep(void* object)
{
    // Takes ownership at once, so the route is freed on the early return too.
    std::unique_ptr<CRoute> route(static_cast<CRoute*>(object));
    if (!connected || !apiReady) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kAutoPilot, "Failure: autopilot not connected or API not initialized !");
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "New route was transferred by the route planner.");
    if (CopyRoute(route.get()) && UploadRoute())
        WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Route transfer initiated (operation_id = %ld)...",
                 static_cast<long>(uploadOperationId));
    // The library has had the points by now, and the copy is not needed while the reply is
    // awaited.
    routeCopy.reset();
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Route transfer initiated, waiting for response...");
}

bool CSpectrePluginApp::CopyRoute(void* object)
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Creating local copy of route...");
    if (!object)
        return false;
    // The qualified Clone call bypasses any override in CRoute and copies only the waypoint list.
    const auto* route = static_cast<const CRoute*>(object);
    // The list's own copy keeps only the first of several waypoints with the same name.
    routeCopy.reset(route->CWaypoints::Clone());
    if (!routeCopy || routeCopy->GetCount() == 0) {
        routeCopy.reset();
        return false;
    }
    // Numbered after duplicates are gone, so the names sent have no gaps: five waypoints, two of
    // them sharing a name, become "1" to "4".
    for (int i = 0; i < routeCopy->GetCount(); ++i)
        routeCopy->GetAt(i)->name = QString::number(i + 1);
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Local copy of route created.");
    return true;
}

bool CSpectrePluginApp::UploadRoute()
{
    if (!routeCopy)
        return false;
    // Each track entry holds a bare pointer into one of these byte arrays, so names must stay
    // unchanged until UploadTrack returns.
    std::vector<QByteArray> names;
    std::vector<SpectreCtrl_Waypoint> track;
    names.reserve(static_cast<std::size_t>(routeCopy->GetCount()));
    for (int i = 0; i < routeCopy->GetCount(); ++i)
        names.push_back(WideToAnsi(routeCopy->GetAt(i)->name));
    for (int i = 0; i < routeCopy->GetCount(); ++i) {
        const CWaypoint* w = routeCopy->GetAt(i);
        track.push_back({{w->latitude, w->longitude}, names[static_cast<std::size_t>(i)].constData()});
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Starting route upload...");
    try {
        uploadOperationId = library.UploadTrack(track.data(), track.size());
    } catch (const std::exception& e) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kAutoPilot, "(SpectreCtrl_UploadTrack) Exception Caught: %s", e.what());
        return false;
    }
    // Id 0 means the library refused the track.
    return uploadOperationId != 0;
}

void CSpectrePluginApp::NotifyRouteSent()
{
    // Posting does not wait for the planner, so a busy window cannot hold up the worker.
    if (HWND planner = FindWindowW(kSpectreRoutePlannerCaption))
        PostMessageW(planner, WM_USER, kSpectreRouteSentCode, 0);
}

// ---------------------------------------------------------------------------------------------
// Library callbacks

void CSpectrePluginApp::SpectreSendCallback(const char* text)
{
    // The library's callback type has no user pointer, so the application object is looked up on
    // each call.
    auto* app = static_cast<CSpectrePluginApp*>(GetApp());
    if (!app || !text)
        return;
    const int count = static_cast<int>(std::strlen(text));
    if (IsMonitorOpen())
        app->WriteLogText(GetTimeSeconds(), LOG_RAW, app->RawCategory(), TraceText(bvplatform::AnsiToUnicode(text, count)));
    // The link gets the text unchanged, line ends included; only the traced copy is trimmed.
    app->Write(text, count);
}

void CSpectrePluginApp::SpectreEventCallback(const SpectreCtrl_EventData* event)
{
    auto* app = static_cast<CSpectrePluginApp*>(GetApp());
    if (app && event)
        app->HandleEvent(*event);
}

bool CSpectrePluginApp::IsTextEvent(const SpectreCtrl_EventData& event)
{
    return event.dataClass == SPECTRE_DATA_TEXT;
}

QString CSpectrePluginApp::EventText(const SpectreCtrl_EventData& event)
{
    // The class is tested first because text has a meaning only for text events.
    if (!IsTextEvent(event) || !event.text)
        return QString();
    return bvplatform::AnsiToUnicode(event.text, static_cast<qsizetype>(std::strlen(event.text)));
}

void CSpectrePluginApp::HandleEvent(const SpectreCtrl_EventData& event)
{
    switch (event.kind) {
    case SPECTRE_EVENT_COMMAND_DONE:
        HandleCommandDone(event);
        break;
    case SPECTRE_EVENT_WARNING_TEXT:
        if (IsTextEvent(event))
            WriteLogText(RecordTime(), LOG_WARNING, kAutoPilot, EventText(event));
        break;
    case SPECTRE_EVENT_ERROR_TEXT:
        if (IsTextEvent(event)) {
            // Only id 0 means the autopilot is lost. An error with another id belongs to one
            // command and leaves the connection state alone.
            if (event.operationId == 0) {
                connected = false;
                OnConnectionChanged(false);
            }
            WriteLogText(RecordTime(), LOG_ERROR, kAutoPilot, EventText(event));
        }
        break;
    case SPECTRE_EVENT_DEVICE_TEXT:
        if (IsTextEvent(event))
            WriteLogText(RecordTime(), LOG_RAW, kAutoPilot, EventText(event));
        break;
    case SPECTRE_EVENT_INTERNAL_ERROR:
    case SPECTRE_EVENT_FATAL_ERROR:
        // Only noted, because this runs inside a library call. Two faults in one pass lead to a
        // single restart, worded after the later one.
        m_reinitKind = event.kind;
        break;
    case SPECTRE_EVENT_FEEDBACK:
        HandleFeedbackEvent(event);
        break;
    default:
        break;
    }
}
