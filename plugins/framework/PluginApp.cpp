#include "framework/PluginApp.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <vector>

#include "BathovistaVersion.h"
#include "acquisition/BinRecord.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "framework/MFCSerial.h"
#include "framework/Tcp.h"
#include "framework/Udp.h"
#include "acquisition/GlobalData.h"
#include "foundation/HelperText.h"
#include "framework/PluginHelpers.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/TraceLog.h"

namespace {

constexpr unsigned kConfirmTimeoutMs = 10000;   // a worker thread must confirm its start in time
constexpr unsigned kThreadEndPauseMs = 500;
constexpr unsigned kIdlePassMs = 1000;

// The library's one application object. The framework is compiled into every plug-in with
// hidden symbols, so each plug-in library has its own.
CPluginApp* s_app = nullptr;

// File name of the library this code is linked into.
QString ModuleFileName()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).fileName();
    return QString();
}

// Ends the application object's life with the library: constructed on the first export call,
// after the object, so it is destroyed before it.
struct ModuleGuard {
    explicit ModuleGuard(CPluginApp* app) : app(app)
    {
        if (app)
            app->InitInstance();
    }
    ~ModuleGuard()
    {
        if (app && s_app == app)
            app->ExitInstance();
    }
    CPluginApp* app;
};

} // namespace

CPluginApp::CPluginApp(const QString& name)
    : shortName(name)
{
    s_app = this;
    serial = new CMFCSerial;
    tcp = new CTcp;
    udpLocal = new CUdp;
    udpRemote = new CUdp;
    // The host creates the trace lock with its first trace entry; without a host, entries are
    // dropped.
    traceMutex = QFile::exists(bvtrace::TraceLockFilePath());
    m_rawCategory = ModuleFileName();
}

CPluginApp::~CPluginApp()
{
    // The derived part of the object is gone already, so its workers are ended before (EndPlugin,
    // run by ExitInstance). Threads an owner never stopped still get the stop and its wait, as
    // they must not outlive their events; a worker a stop has left running already had its wait
    // and gets none here. One still running is left, and it may still use its links, so they stay.
    if (m_thread1.Valid() || m_thread2.Valid()) {
        SetState(PLUGIN_STATE_STOPPED);
        if (startStopEvent)
            startStopEvent->Set();
        EndWorker(m_thread1, stopWaitMs);
        EndWorker(m_thread2, stopWaitMs);
    }
    EndLeftWorkers(0);
    for (Worker& worker : m_leftRunning) {
        worker.thread.detach();
        m_abandoned = true;
    }
    m_leftRunning.clear();
    if (!m_abandoned) {
        delete serial;
        delete udpLocal;
        delete udpRemote;
        delete tcp;
        serial = nullptr;
        udpLocal = udpRemote = nullptr;
        tcp = nullptr;
    }
    if (s_app == this)
        s_app = nullptr;
}

bool CPluginApp::EndPlugin()
{
    // A running start is stopped: that is the one wait, stopWaitMs for each worker.
    if (started)
        StopPlugin();
    // Workers left by a stop had their wait there; those that ended since are joined.
    EndLeftWorkers(0);
    if (m_leftRunning.empty())
        return true;
    if (!m_leftTold) {
        m_leftTold = true;
        QStringList numbers;
        for (const Worker& worker : m_leftRunning)
            numbers << QString::number(worker.number);
        WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                 "Plugin background process (thread #%s) did not end within %.1f s of the stop: it is left "
                 "running, and the plugin stays in memory until the program ends.",
                 qUtf8Printable(numbers.join(QStringLiteral(", #"))), static_cast<double>(stopWaitMs) / 1000.0);
    }
    return false;
}

CPluginApp* CPluginApp::GetApp()
{
    return s_app;
}

CPluginApp* CPluginApp::ForExport()
{
    static ModuleGuard guard(s_app);
    return s_app;
}

void CPluginApp::InitInstance()
{
    if (m_initialised)
        return;
    m_initialised = true;
    OnInit();
}

void CPluginApp::ExitInstance()
{
    if (!m_initialised)
        return;
    EndPlugin();
    OnExit();
    m_initialised = false;
}

QString CPluginApp::GetPluginName() const
{
    return shortName + QStringLiteral(" Plugin for Bathovista");
}

QString CPluginApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for ") + shortName;
}

QString CPluginApp::GetPluginVersion() const
{
    return QStringLiteral(BV_VERSION);
}

int CPluginApp::GetPluginType() const
{
    return PLUGIN_TYPE_NMEA;
}

int CPluginApp::GetPluginMask() const
{
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Start and stop

int CPluginApp::StartPlugin()
{
    // A worker left running by the last stop still uses the link and the run state: no new one
    // starts beside it (nor its window).
    if (started != 1) {
        if (const int still = EndLeftWorkers(stopWaitMs)) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     "Plugin background process (thread #%d) of the previous run has not ended (the start waited "
                     "%.1f s for it): the plugin is not started again until it ends.",
                     still, static_cast<double>(stopWaitMs) / 1000.0);
            return -1;
        }
    }
    OnCreateWindow();
    if (started == 1)
        return -1;
    ApplyPendingConfig();

    startStopEvent = std::make_shared<bvplatform::CSyncEvent>(true, false);
    wakeEvent = std::make_shared<bvplatform::CSyncEvent>(true, false);
    startStopEvent->Reset();
    wakeEvent->Reset();
    SetState(PLUGIN_STATE_RUNNING);

    bool ok = StartWorker(m_thread1, 1);
    if (ok) {
        startStopEvent->Reset();
        wakeEvent->Reset();
        ok = StartWorker(m_thread2, 2);
    }
    if (!ok) {
        // Stop what did start, so no thread keeps running for a plug-in the host thinks failed.
        SetState(PLUGIN_STATE_FAILED);
        startStopEvent->Set();
        EndWorker(m_thread1, stopWaitMs);
        EndWorker(m_thread2, stopWaitMs);
        return -1;
    }
    startStopEvent->Reset();
    wakeEvent->Reset();
    started = 1;
    return 0;
}

int CPluginApp::StopPlugin()
{
    int result = -1;
    if (started != 0) {
        if (!m_thread1.Valid() && !m_thread2.Valid()) {
            started = 0;
            OnDestroyWindow();
            return -1;
        }
        SetState(PLUGIN_STATE_STOPPED);
        if (startStopEvent)
            startStopEvent->Set();
        WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"),
                 "Waiting for plugin background process (thread #1) to terminate.");
        if (EndWorker(m_thread1, stopWaitMs)) {
            WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"),
                     "Waiting for plugin background process (thread #2) to terminate.");
            if (EndWorker(m_thread2, stopWaitMs)) {
                WriteLog(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"),
                         "All plugin background processes have been stopped.");
                result = 0;
                // No thread reads the settings now.
                ApplyPendingConfig();
            }
        }
    }
    // A thread that is still running is left to end by itself (it sees run state 0).
    if (m_thread1.Valid())
        EndWorker(m_thread1, 0);
    if (m_thread2.Valid())
        EndWorker(m_thread2, 0);
    started = 0;
    OnDestroyWindow();
    return result;
}

bool CPluginApp::StartWorker(Worker& worker, int number)
{
    auto confirm = startStopEvent;
    auto finished = std::make_shared<bvplatform::CSyncEvent>(true, false);
    try {
        worker.thread = std::thread([this, number, confirm, finished]() { RunWorker(number, confirm, finished); });
    } catch (const std::system_error&) {
        return false;
    }
    worker.finished = finished;
    worker.number = number;
    return confirm->Wait(kConfirmTimeoutMs);
}

bool CPluginApp::EndWorker(Worker& worker, unsigned milliseconds)
{
    if (!worker.Valid())
        return true;
    if (worker.finished && worker.finished->Wait(static_cast<long>(milliseconds))) {
        worker.thread.join();
        worker.finished.reset();
        return true;
    }
    // Never kill a thread: it is left to end by itself when its pass returns; the next start
    // waits for it, and EndPlugin joins it once it has ended.
    m_leftRunning.push_back(std::move(worker));
    worker = Worker();
    return false;
}

int CPluginApp::EndLeftWorkers(unsigned milliseconds)
{
    const std::uint64_t deadline = bvplatform::TickCount64() + milliseconds;
    for (auto it = m_leftRunning.begin(); it != m_leftRunning.end();) {
        const std::uint64_t now = bvplatform::TickCount64();
        const long left = now < deadline ? static_cast<long>(deadline - now) : 0;
        if (!it->finished->Wait(left))
            return it->number;
        it->thread.join();
        it = m_leftRunning.erase(it);
    }
    return 0;
}

void CPluginApp::RunWorker(int number, std::shared_ptr<bvplatform::CSyncEvent> confirm,
                           std::shared_ptr<bvplatform::CSyncEvent> finished)
{
    confirm->Set();
    // The echo windows written on this thread that could not be kept as read, told once at the
    // end of the run.
    binrecord::WindowChangeCount windowChanges;
    binrecord::WindowChangeCount* const previousCount = binrecord::SetThreadWindowChangeCount(&windowChanges);
    try {
        if (number == 1)
            OnStart();
        else
            OnStart2();
        WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"),
                 "Plugin background process has been started successfully (thread #%d).", number);
        while (GetState() == PLUGIN_STATE_RUNNING) {
            if (number == 1)
                Process();
            else
                Process2();
        }
        WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"),
                 "Plugin background process (thread #%d) has received the stop signal.", number);
        if (number == 1)
            OnStop();
        else
            OnStop2();
    } catch (...) {
        // An exception must not leave a plug-in thread: it would end the host.
        SetState(PLUGIN_STATE_FAILED);
    }
    binrecord::SetThreadWindowChangeCount(previousCount);
    if (windowChanges.Records() != 0)
        WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), "%s (thread #%d).",
                 qUtf8Printable(windowChanges.Text(QStringLiteral("echo blocks of this run"))), number);
    bvplatform::SleepMilliseconds(kThreadEndPauseMs);
    finished->Set();
}

// ---------------------------------------------------------------------------------------------
// State, commands and events

void CPluginApp::SetState(int state)
{
    std::lock_guard<std::mutex> guard(lock);
    runState = state;
}

int CPluginApp::GetState() const
{
    std::lock_guard<std::mutex> guard(lock);
    return runState;
}

int CPluginApp::PostCommand(const QString& command)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        pendingCommand = command;
    }
    if (auto wake = wakeEvent)
        wake->Set();
    return 0;
}

QString CPluginApp::TakeCommand()
{
    std::lock_guard<std::mutex> guard(lock);
    QString command;
    command.swap(pendingCommand);
    return command;
}

int CPluginApp::PostEvent(int code, void* object)
{
    if (code != PLUGIN_EVENT_ROUTE || !object)
        return 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (m_eventObject)
            return -1;
        m_eventCode = code;
        m_eventObject = object;
    }
    if (auto wake = wakeEvent)
        wake->Set();
    return 0;
}

bool CPluginApp::TakeEvent(int& code, void*& object)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!m_eventObject)
        return false;
    code = m_eventCode;
    object = m_eventObject;
    m_eventCode = 0;
    m_eventObject = nullptr;
    return true;
}

int CPluginApp::Forward(CGlobalData* snapshot)
{
    if (!snapshot)
        return 0;
    OnForward(*snapshot);
    delete snapshot;
    return 0;
}

bool CPluginApp::WaitForStop(unsigned milliseconds)
{
    auto stop = startStopEvent;
    if (!stop) {
        bvplatform::SleepMilliseconds(milliseconds);
        return false;
    }
    return stop->Wait(static_cast<long>(milliseconds));
}

// ---------------------------------------------------------------------------------------------
// Trace log

bool CPluginApp::HostTraceAvailable()
{
    // A host that starts writing the trace after this library was loaded counts as well.
    if (!traceMutex.load() && QFile::exists(bvtrace::TraceLockFilePath()))
        traceMutex = true;
    return traceMutex.load();
}

void CPluginApp::WriteLog(double time, int level, const QString& category, const char* format, ...)
{
    if (!format || !HostTraceAvailable())
        return;
    // The host runs with the user's locale; trace texts always use the C locale.
    va_list args;
    va_start(args, format);
    const QString text = FormatTextC(format, args);
    va_end(args);
    WriteLogText(time, level, category, text);
}

void CPluginApp::WriteLogText(double time, int level, const QString& category, const QString& text)
{
    if (!HostTraceAvailable())
        return;
    bvtrace::WriteTraceEntry(category, time, level, QLatin1Char('[') + shortName + QStringLiteral("] ") + text);
}

QString CPluginApp::RawCategory() const
{
    return m_rawCategory;
}

bool CPluginApp::IsMonitorOpen()
{
    return FindWindowW(QStringLiteral("Communications Monitor")) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Records

double CPluginApp::LatencySeconds() const
{
    return config.latency / 1000.0;
}

double CPluginApp::RecordTime() const
{
    return GetTimeSeconds() + LatencySeconds();
}

bool CPluginApp::PostRecord(CRawData* record, double time, std::uint16_t flags)
{
    if (!record)
        return false;
    const HWND window = hostWindow.load();
    if (record->type == 0 || !window) {
        delete record;
        return false;
    }
    record->word = static_cast<DWORD>(config.id);
    record->time = time;
    record->latency = LatencySeconds();
    record->flags = flags;
    if (PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
        return true;
    delete record;
    return false;
}

int CPluginApp::StartDeviceLink()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin started.");
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), "Failed to open or initialize connection");
        return -1;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"), "Plugin is running successfully.");
    return 0;
}

void CPluginApp::StopDeviceLink()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin stopped.");
}

int CPluginApp::ReceiveLine(QByteArray& line, double& time)
{
    line.clear();
    const int wait = WaitForData();
    if (wait != 0)
        return wait == 2 ? 2 : -1;
    QString text;
    if (ReadLine(text) != 0 || text.isEmpty())
        return -1;
    time = RecordTime();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // The line is data: it goes to the trace as text, never as a format.
    if (IsMonitorOpen())
        WriteLogText(time, LOG_RAW, RawCategory(), text);
    line = WideToAnsi(text);
    auto* trace = new CRawDataTrace;
    trace->SetText(line.constData(), static_cast<size_t>(line.size()));
    PostRecord(trace, time, 0);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Settings

void CPluginApp::PutConfig(const CDeviceConfig& record)
{
    std::lock_guard<std::mutex> guard(m_configLock);
    if (started) {
        m_pendingConfig.CopyFrom(record);
        m_hasPendingConfig = true;
        return;
    }
    config.CopyFrom(record);
    m_hasPendingConfig = false;
}

void CPluginApp::GetConfig(CDeviceConfig& record) const
{
    std::lock_guard<std::mutex> guard(m_configLock);
    record.CopyFrom(m_hasPendingConfig ? m_pendingConfig : config);
}

bool CPluginApp::HasPendingConfig() const
{
    std::lock_guard<std::mutex> guard(m_configLock);
    return m_hasPendingConfig;
}

void CPluginApp::ApplyPendingConfig()
{
    std::lock_guard<std::mutex> guard(m_configLock);
    if (m_hasPendingConfig)
        config.CopyFrom(m_pendingConfig);
    m_hasPendingConfig = false;
}

// ---------------------------------------------------------------------------------------------
// Default hooks

void CPluginApp::OnStop() {}
void CPluginApp::OnStart() {}
void CPluginApp::Process() { WaitForStop(kIdlePassMs); }
void CPluginApp::OnStop2() {}
void CPluginApp::OnStart2() {}
void CPluginApp::Process2() { WaitForStop(kIdlePassMs); }
void CPluginApp::OnInit() {}
void CPluginApp::OnExit() {}
void CPluginApp::OnCreateWindow() {}
void CPluginApp::OnDestroyWindow() {}
void CPluginApp::OnForward(const CGlobalData&) {}
