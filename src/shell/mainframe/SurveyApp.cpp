#include "shell/mainframe/SurveyApp.h"

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QSysInfo>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <unistd.h>

#include "BathovistaVersion.h"
#include "acquisition/Targets.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/PluginTypes.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataRecordLines.h"
#include "acquisition/RawDataRescue.h"
#include "acquisition/ThreadBinary.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "foundation/HelperFiles.h"
#include "foundation/SystemSettings.h"
#include "foundation/TraceLog.h"
#include "foundation/WholeFile.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "project/MapFileCopy.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "shell/dialogs/DialogError.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StopSignals.h"
#include "shell/mainframe/SurveyDoc.h"

using bvplatform::CProfile;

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
      threadBinary(std::make_unique<CThreadBinary>()),
      sections(std::make_unique<CSections>()),
      soundings(std::make_unique<CSoundings>()),
      targets(std::make_unique<CTargets>()),
      m_doc(std::make_unique<CSurveyDoc>(this))
{
    cfg->SetUnitConverter(units.get());
    cfg->SetConfiguration(config.get());
    g_app = this;
}

CSurveyApp::~CSurveyApp()
{
    m_ownedFrame.reset();
    StopPlugins();
    EndBinaryLogger();
    if (m_installed) {
        CProfile::SetNoticeHandler(nullptr);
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
    // A settings lock of another program taken over is said in the log; a write of the settings
    // that failed is told as every failure is (on the window's thread: the write may run on another).
    CProfile::SetNoticeHandler([](const QString& text, bool failure) {
        if (!failure) {
            Log(LOG_WARNING, QStringLiteral("[Survey] ") + text);
            return;
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [text]() { AppServices().ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] ") + text); });
    });
    units->Load();
    options->Load();
    config->Load();
    mobiles->LoadFromConfig(config.get());
    if (mobiles->GetCount() == 0)
        mobiles->AddDefaultVessel();
    threadBinary->Start(0);
}

void CSurveyApp::ExitInstance()
{
    if (threadBinary && threadBinary->GetState() != CProcessThread::StateIdle)
        CStopSignals::SetStep(QStringLiteral("writing the last echo samples"));
    EndBinaryLogger();
    CStopSignals::SetStep(QStringLiteral("stopping the plug-ins"));
    Log(LOG_INFO, QStringLiteral("[Survey] Stopping plugins..."));
    StopPlugins();
    Log(LOG_INFO, QStringLiteral("[Survey] Finished stopping plugins."));
    CStopSignals::SetStep(QStringLiteral("writing the configuration"));
    mobiles->SaveToConfig(config.get());
    // No window is left for a box; a run nobody watches says it on standard error.
    if (config->Save() != 0)
        ReportError(LOG_ERROR | (m_unattended ? 8 : 0), 0,
                    QStringLiteral("[Survey] The settings could not be saved to [%1]: %2. The file keeps the settings it "
                                   "had.").arg(config->FilePath(), config->LastError()));
    options->Save();
    CStopSignals::SetStep(QStringLiteral("writing the program's settings"), SettingsHoldUp());
    CProfile::Flush();
    m_runMarkerLock.Release(true);
    m_project.Unlock();
    m_projectLockFor.clear();
    // Entries queued behind a thread's trace write are written before the program goes.
    CStopSignals::SetStep(QStringLiteral("writing the trace log"));
    if (!bvtrace::WaitForTraceWriters(2000))
        std::fprintf(stderr, "Bathovista: the trace log is still being written 2 s after the program's end; what is queued may be lost.\n");
    CStopSignals::SetStep(QString());
}

namespace {
// Loggers left to finish their write when the program ends: never destroyed under it.
std::vector<std::unique_ptr<CThreadBinary>>& LoggersLeftToFinish()
{
    static auto* left = new std::vector<std::unique_ptr<CThreadBinary>>;
    return *left;
}
} // namespace

void CSurveyApp::EndBinaryLogger()
{
    if (!threadBinary)
        return;
    // One wait for the whole end, the stop's own included: the program's end (and the destructor
    // after it) find an ended logger at once, or none at all.
    const std::uint64_t start = bvplatform::TickCount64();
    const long bound = binaryLoggerEndWaitMs;
    if (threadBinary->GetState() != CProcessThread::StateIdle
        && threadBinary->Stop(static_cast<DWORD>(std::clamp(bound, 1L, 2000L))) != 1) {
        // The worker ends after the write it is in, and writes what is queued itself.
        threadBinary->Terminate();
    }
    const long spent = static_cast<long>(bvplatform::TickCount64() - start);
    if (threadBinary->WaitForEnd(std::max(0L, bound - spent)))
        return;
    // A logger still in its last write finishes it on its own thread; it is never destroyed
    // under that write. What it still holds is lost when the process ends.
    Log(LOG_ERROR, QStringLiteral("[Survey] The binary logger is still writing echo samples %1 s after the program's "
                                  "end began; it is left to finish: %2 echo blocks not yet written to BIN file [%3] "
                                  "are lost if it does not finish before the program ends.")
                       .arg(QString::number(static_cast<double>(bound) / 1000.0, 'f', 1))
                       .arg(threadBinary->GetUnwrittenBlocks())
                       .arg(threadBinary->GetBinPathAnyThread()));
    LoggersLeftToFinish().push_back(std::move(threadBinary));
}

std::function<QString()> CSurveyApp::SettingsHoldUp()
{
    const QString lock = CProfile::LockFilePath();
    return [lock]() {
        const QString holder = CProfile::LockHolder(lock);
        return holder.isEmpty() ? QString() : QStringLiteral("the settings lock [%1] held by %2").arg(lock, holder);
    };
}

void CSurveyApp::DestroyMainFrame()
{
    m_ownedFrame.reset();
}

void CSurveyApp::ClearDevices()
{
    for (CDeviceConfig* d : devices) {
        delete d->plugin;
        delete d;
    }
    devices.clear();
}

void CSurveyApp::StartPlugins()
{
    StopPlugins();
    ClearDevices();
    config->GetDevices(devices);

    auto manager = std::make_unique<CPluginManager>();
    Log(LOG_INFO, QStringLiteral("[Survey] Loading configured plugins..."));
    HWND window = m_mainFrame ? m_mainFrame->WindowHandle() : nullptr;
    for (CDeviceConfig* device : devices) {
        CPlugin* plugin = manager->CreatePlugin(device->pluginName);
        if (!plugin)
            continue;
        plugin->PutConfig(device);
        plugin->PutParent(window);
        Log(LOG_INFO, QStringLiteral("[Survey] Starting plugin: [%1]...").arg(device->pluginName));
        if (plugin->StartPlugin() == 0) {
            Log(LOG_SUCCESS, QStringLiteral("[Survey] Plugin has been started without errors: [%1].").arg(device->pluginName));
            int type = 0;
            plugin->GetType(&type);
            device->typeMask = static_cast<std::uint32_t>(type);
            device->plugin = plugin;
        } else {
            // A failed start may have left a worker thread of the plug-in running.
            RetainPlugin(plugin);
        }
    }
    Log(LOG_INFO, QStringLiteral("[Survey] Finished starting plugins."));
}

void CSurveyApp::StopPlugins()
{
    for (CDeviceConfig* device : devices) {
        if (device->plugin) {
            if (device->plugin->StopPlugin() == 0)
                delete device->plugin;
            else
                RetainPlugin(device->plugin);
            device->plugin = nullptr;
        }
    }
}

namespace {
std::vector<CPlugin*>& RetainedPluginList()
{
    static std::vector<CPlugin*> plugins;
    return plugins;
}
} // namespace

void CSurveyApp::RetainPlugin(CPlugin* plugin)
{
    if (plugin)
        RetainedPluginList().push_back(plugin);
}

const std::vector<CPlugin*>& CSurveyApp::RetainedPlugins()
{
    return RetainedPluginList();
}

void CSurveyApp::ForwardGlobalData(const CGlobalData* state)
{
    if (!state)
        return;
    // Plug-ins get metres: what they send names its unit (a depth in feet, metres and fathoms, a
    // cross-track distance in nautical miles) and converts from metres once.
    CGlobalData inMetres(*state);
    if (cfg)
        inMetres.LengthsToMetres(cfg->HorizontalUnitsToMetres(1.0), cfg->VerticalUnitsToMetres(1.0));
    for (CDeviceConfig* device : devices)
        if (device->plugin)
            device->plugin->Forward(&inMetres);
}

void CSurveyApp::SendAnnotation(const QString& text)
{
    for (CDeviceConfig* device : devices) {
        if (!device->plugin)
            continue;
        int type = 0;
        device->plugin->GetType(&type);
        if (type & PLUGIN_TYPE_DEPTH)
            device->plugin->Annotate(text);
    }
}

bool CSurveyApp::OpenProject(const QString& projectPath)
{
    if (options->recording) {
        Log(LOG_WARNING, QStringLiteral("[Survey] Cannot open or create a project while recording; stop recording first."));
        return false;
    }
    // Named without its lock (the callers set up a project in a test folder of their own).
    m_project.SetProject(projectPath);
    m_projectLockFor = m_project.ProjectFile();
    rawDataFiles->RemoveAll(false);
    return true;
}

// ---- IRawDataFileHost

bool CSurveyApp::GetSettings(CCalibrationSettings& calibration, CRtkSettings& rtk) const
{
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
        CDeviceConfig reported;
        reported.CopyFrom(*device);
        device->plugin->GetConfig(&reported);
        CRawDataFileDevice d;
        d.id = reported.id;
        d.protocol = reported.protocol;
        d.pluginName = reported.pluginName.isEmpty() ? device->pluginName : reported.pluginName;
        d.advancedOptions = reported.advancedOptions;
        out.push_back(d);
    }
    return out;
}

QString CSurveyApp::ActiveDocumentPath() const
{
    return m_project.ProjectFile();
}

QString CSurveyApp::ActiveProjectFolder() const
{
    return m_project.Folder();
}

void CSurveyApp::NotifyMainFrame(unsigned code, std::intptr_t value)
{
    if (m_mainFrame)
        PostMessageW(m_mainFrame->WindowHandle(), WM_USER, code, value);
}

void CSurveyApp::NotifyMainFrameText(unsigned code, const QString& text)
{
    if (!m_mainFrame)
        return;
    char* copy = strdup(text.toUtf8().constData());
    if (copy && !PostMessageW(m_mainFrame->WindowHandle(), WM_USER, code, reinterpret_cast<LPARAM>(copy)))
        std::free(copy);
}

void CSurveyApp::PostProgressLine(const QString& text)
{
    HWND window = FindWindowW(QStringLiteral("Working..."));
    if (!window)
        return;
    const std::wstring wide = text.left(2047).toStdWString();
    wchar_t* copy = wcsdup(wide.c_str());
    if (copy && !PostMessageW(window, WM_USER, UM_PROGRESS_LINE, reinterpret_cast<LPARAM>(copy)))
        std::free(copy);
}

void CSurveyApp::PostProgressPercent(int percent)
{
    if (HWND window = FindWindowW(QStringLiteral("Working...")))
        PostMessageW(window, WM_USER, UM_PROGRESS_PERCENT, percent);
}

void CSurveyApp::PostProgressEnd()
{
    if (HWND window = FindWindowW(QStringLiteral("Working...")))
        PostMessageW(window, WM_USER, UM_PROGRESS_END, 0);
}

// ---- Errors and the document

void CSurveyApp::ReportError(int flags, int, const QString& text)
{
    if ((flags & 0x8) && m_unattended) {
        // Nobody is there to read a box: what it would say goes to standard error, where whoever
        // started the run looks (the log may be what could not be written).
        static const QRegularExpression tag(QStringLiteral("^\\[[A-Za-z0-9 -]+\\] +"));
        std::fprintf(stderr, "Bathovista: %s\n", qUtf8Printable(QString(text).remove(tag)));
        std::fflush(stderr);
    } else if (flags & 0x8) {
        ShowErrorBox(flags, text);
    }
    // The message is logged as text, never used as a format.
    WriteLog(GetTimeSeconds(), flags, QStringLiteral("General"), text);
}

void CSurveyApp::ShowErrorBox(int flags, const QString& text)
{
    if (m_mainFrame && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Shown without blocking the caller: a report from the recording road must not stop it.
        auto* dialog = new CDialogError(m_mainFrame);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->SetFlags(flags);
        // The log's tag ("[Map] ") tells a reader of the log where a line comes from; the box
        // shows the message alone.
        static const QRegularExpression tag(QStringLiteral("^\\[[A-Za-z0-9 -]+\\] +"));
        dialog->SetExtra(QString(text).remove(tag));
        // Boxes open at the same place: one opened over another would hide it until answered.
        QObject::connect(dialog, &QDialog::finished, m_mainFrame, [this]() { ShowNextErrorBox(); });
        if (m_boxShown && m_boxShown->isVisible()) {
            m_boxesWaiting << dialog;
            return;
        }
        m_boxShown = dialog;
        dialog->open();
    }
}

void CSurveyApp::ShowNextErrorBox()
{
    m_boxShown = nullptr;
    while (!m_boxesWaiting.isEmpty()) {
        const QPointer<CDialogError> next = m_boxesWaiting.takeFirst();
        if (next) {
            m_boxShown = next;
            next->open();
            return;
        }
    }
}

QList<CDialogError*> CSurveyApp::ErrorBoxesUnanswered() const
{
    QList<CDialogError*> boxes;
    if (m_boxShown && m_boxShown->isVisible())
        boxes << m_boxShown.data();
    for (const QPointer<CDialogError>& box : m_boxesWaiting)
        if (box)
            boxes << box.data();
    return boxes;
}

void CSurveyApp::ShowConfigurationNotice()
{
    if (config && !config->LoadNotice().isEmpty() && !m_unattended)
        ShowErrorBox(config->LoadNoticeLevel() | 8, config->LoadNotice());
}

void CSurveyApp::SetModified(bool modified)
{
    if (m_mainFrame && m_doc)
        m_doc->SetModifiedFlag(modified);
}

namespace {
const QString kRecentSection = QStringLiteral("Recent File List");
constexpr int kRecentCount = 8;
} // namespace

QStringList CSurveyApp::RecentFiles()
{
    QStringList list;
    for (int i = 1; i <= kRecentCount; ++i)
        list << CProfile::GetString(kRecentSection, QStringLiteral("File%1").arg(i));
    return list;
}

void CSurveyApp::AddRecentFile(const QString& path)
{
    QStringList list = RecentFiles();
    const QString full = QFileInfo(path).absoluteFilePath();
    list.removeAll(full);
    list.prepend(full);
    for (int i = 1; i <= kRecentCount; ++i)
        CProfile::WriteString(kRecentSection, QStringLiteral("File%1").arg(i), i <= list.size() ? list[i - 1] : QString());
}

// ---- Start-up

CStartOptions CStartOptions::Parse(const QStringList& arguments)
{
    CStartOptions o;
    // The first fault of the line is told; the rest is still read for --help.
    auto fail = [&o](const QString& text) {
        if (o.error.isEmpty())
            o.error = text;
    };
    auto seconds = [&](int& i, double& out) {
        QString error;
        if (!bvplatform::ReadSecondsOption(arguments, i, out, error)) {
            fail(error);
            out = -1;
        }
    };
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--demo"))
            o.demo = true;
        else if (a == QLatin1String("--start-simulator"))
            o.startSimulator = true;
        else if (a == QLatin1String("--record"))
            seconds(i, o.recordSeconds);
        else if (a == QLatin1String("--quit-after"))
            seconds(i, o.quitAfterSeconds);
        else if (a == QLatin1String("--record-until")) {
            bool ok = false;
            const bool given = i + 1 < arguments.size();
            if (given)
                o.recordUntil = arguments[++i].toInt(&ok);
            if (!ok || o.recordUntil < 1) {
                fail(given ? QStringLiteral("--record-until needs a number of records, not %1").arg(arguments[i])
                           : QStringLiteral("--record-until needs a number of records"));
                o.recordUntil = 0;
            }
        }
        else if (a == QLatin1String("--offscreen"))
            o.unattended = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.help = true;
        else if (const int qt = bvplatform::WindowSystemArguments(arguments, i))
            // The window system's own ("-platform offscreen", "-style Fusion"): read by it.
            i += qt - 1;
        else if (a.startsWith(QLatin1String("--")))
            fail(QStringLiteral("unknown option %1").arg(a));
        else if (o.projectPath.isEmpty())
            // Named from the folder the program was started in; taken whole now, so that nothing
            // of the project is later read against whatever folder the program runs in.
            o.projectPath = QFileInfo(a).absoluteFilePath();
        else
            fail(QStringLiteral("more than one project named: %1").arg(a));
    }
    if (o.recordSeconds >= 0 || o.quitAfterSeconds >= 0 || o.recordUntil > 0)
        o.unattended = true;
    return o;
}

QString CStartOptions::Usage()
{
    return QStringLiteral(
        "Usage: Bathovista [project.bvp] [--demo] [--start-simulator] [--record <seconds>] [--record-until <records>]\n"
        "                  [--quit-after <seconds>] [--offscreen] [--help]\n"
        "  project.bvp            the project to open\n"
        "  --demo                 the Simulator as device when none is configured; the demo project when no\n"
        "                         project is named\n"
        "  --start-simulator      presses Start in the Simulator's window\n"
        "  --record <seconds>     records once the program is up and stops after that many seconds\n"
        "  --record-until <records>\n"
        "                         records once the program is up until the file holds that many records of\n"
        "                         every kind it holds, then ends the program\n"
        "  --quit-after <seconds> ends the program after that many seconds (a recording is stopped first)\n"
        "  --offscreen            runs without a display; nobody is asked anything\n"
        "  -h, --help             prints this text and ends\n");
}

namespace {

// Copies source over target through the whole-file writer: the old target stays whole when the
// copy fails.
bool CopyFileSafely(const QString& source, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    return CopyFileReplacing(source, target);
}

} // namespace

void CSurveyApp::ApplyFactoryResets()
{
    const QString section = QStringLiteral("Preferences");
    auto value = [&](const char* name) { return CProfile::GetInt(section, QString::fromLatin1(name), 0); };
    if (value("ResetDockingWindows") == 1) {
        Log(LOG_WARNING, QStringLiteral("[Survey] Resetting docking windows to factory default positions and sizes."));
        CProfile::DeleteSection(QStringLiteral("Workspace"));
    }
    if (value("ResetToolbarButtons") == 1) {
        Log(LOG_WARNING, QStringLiteral("[Survey] Resetting main toolbar to factory defaults."));
        CProfile::DeleteSection(QStringLiteral("Workspace/MFCToolBar-59392"));
    }
    if (value("ResetConfiguration") == 1) {
        Log(LOG_WARNING, QStringLiteral("[Survey] Resetting main configuration file to factory defaults."));
        const QString factory = GetConfigFolder() + QStringLiteral("config.dat");
        if (QFileInfo::exists(factory))
            CopyFileSafely(factory, GetConfigFolder() + QStringLiteral("config.xml"));
    }
    if (value("ResetGeodesyData") == 1) {
        Log(LOG_WARNING, QStringLiteral("[Survey] Resetting geodesy data file to factory defaults."));
        const QString factory = GetConfigFolder() + QStringLiteral("geo.dat");
        if (QFileInfo::exists(factory))
            CopyFileSafely(factory, GetGeoDatabasePath());
    }
    for (const char* name : {"ResetToolbarButtons", "ResetDockingWindows", "ResetConfiguration", "ResetGeodesyData"})
        CProfile::WriteInt(section, QString::fromLatin1(name), 0);
    CProfile::Flush();
}

QString CSurveyApp::RunMarkerPath()
{
    return bvplatform::CommonDataFolder() + QStringLiteral("/Bathovista.running");
}

namespace {

// This program as its run marker and its project lock name it (for the messages of others).
struct CRunIdentity {
    qint64 pid = 0;
    QString host;
    qint64 started = -1;   // ms since 1970; -1 unknown
};

CRunIdentity ThisRun()
{
    static const CRunIdentity self{::getpid(), QSysInfo::machineHostName(), bvplatform::ProcessStartTime(::getpid())};
    return self;
}

QByteArray RunIdentityText(const CRunIdentity& run)
{
    return QByteArray::number(run.pid) + '\n' + run.host.toUtf8() + '\n' + QByteArray::number(run.started) + '\n';
}

// The markers and lock files this program writes are a few lines of text.
constexpr qint64 kMarkerLimit = 64 * 1024;

// The lines of a marker or lock file this program wrote: UTF-8 text without control characters;
// false for anything else (a damaged or foreign file is not read as names of files).
bool TextLines(const QByteArray& text, QStringList& lines)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(text);
    if (decoder.hasError())
        return false;
    lines = decoded.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        for (const QChar c : line)
            if (c.category() == QChar::Other_Control)
                return false;
    }
    return true;
}

CRunIdentity ParseRunIdentity(const QStringList& lines, int first)
{
    CRunIdentity run;
    bool ok = false;
    const qint64 pid = lines.value(first).trimmed().toLongLong(&ok);
    if (ok && pid > 0) {
        run.pid = pid;
        run.host = lines.value(first + 1).trimmed();
        const qint64 started = lines.value(first + 2).trimmed().toLongLong(&ok);
        run.started = ok ? started : -1;
    }
    return run;
}

// One run marker as read.
struct CRunMarker {
    QString project;
    QStringList recordings;   // the one it was recording, then those it carried untold
};

// The first line of a marker after the project, the recording and the three lines naming the run.
constexpr int kCarriedLine = 5;

// What a marker left by a run that did not end names; false, and logged, when its text is not
// what this program writes.
bool ParseRunMarker(const QString& path, const QByteArray& text, CRunMarker& marker)
{
    marker = CRunMarker();
    QStringList lines;
    const bool sound = text.size() <= kMarkerLimit && TextLines(text, lines);
    if (sound) {
        marker.project = lines.value(0).trimmed();
        for (qsizetype n = 1; n < lines.size(); n = n == 1 ? kCarriedLine : n + 1)
            if (const QString recording = lines[n].trimmed(); !recording.isEmpty() && !marker.recordings.contains(recording))
                marker.recordings << recording;
    }
    if (sound && (marker.project.isEmpty() || QDir::isAbsolutePath(marker.project)) &&
        std::all_of(marker.recordings.begin(), marker.recordings.end(),
                    [](const QString& recording) { return QDir::isAbsolutePath(recording); }))
        return true;
    marker = CRunMarker();
    Log(LOG_WARNING, QStringLiteral("[Survey] The run marker [%1] left by a run that did not end cleanly is damaged "
                                    "(%2 bytes that are not the project and recording it names); it is not read, and "
                                    "no recording of that run can be told.").arg(path).arg(text.size()));
    return false;
}

// Takes the lock of the marker at path for this run; a marker there whose lock was free was left
// by a run that did not end, and what it names comes back in left.
bvplatform::CFileLock::Result TakeRunMarker(const QString& path, bvplatform::CFileLock& lock, CRunMarker& left)
{
    left = CRunMarker();
    const auto result = lock.Take(path);
    if (result == bvplatform::CFileLock::Unavailable)
        Log(LOG_WARNING, QStringLiteral("[Survey] The run marker [%1] cannot be used: %2.").arg(path, lock.Error()));
    if (result != bvplatform::CFileLock::Taken)
        return result;
    const QByteArray text = lock.Read(kMarkerLimit + 1);
    if (!text.isEmpty())
        ParseRunMarker(path, text, left);
    return result;
}

// The holder of a sub-folder of a project: the program whose own project reaches that folder.
QString HeldSubFolderHolder(const QString& subFolder)
{
    const QString reached = QFileInfo(subFolder).canonicalFilePath();
    return QStringLiteral("another Bathovista program, which holds its folder [%1]%2")
        .arg(subFolder, reached.isEmpty() || reached == subFolder ? QString()
                                                                   : QStringLiteral(" (the folder [%1])").arg(reached));
}

QString DescribeRun(const CRunIdentity& run)
{
    if (run.pid <= 0)
        return QStringLiteral("another Bathovista program");
    const QString when = run.started >= 0
        ? QDateTime::fromMSecsSinceEpoch(run.started, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'"))
        : QStringLiteral("at an unknown time");
    return QStringLiteral("another Bathovista program (pid %1 on %2, started %3)").arg(run.pid).arg(run.host, when);
}

// The markers of the other runs beside the first one: "Bathovista.<pid>.running".
QStringList OtherRunMarkers()
{
    QStringList paths;
    const QDir folder(bvplatform::CommonDataFolder());
    for (const QString& name : folder.entryList({QStringLiteral("Bathovista.*.running")}, QDir::Files))
        paths << folder.filePath(name);
    return paths;
}

} // namespace

QString CSurveyApp::ProjectHolder(const QString& projectPath) const
{
    if (projectPath.isEmpty() || m_project.IsLockOn(projectPath) || !CProjectFolder::IsHeld(projectPath))
        return QString();
    QStringList lines;
    CRunIdentity holder;
    if (TextLines(CProjectFolder::HolderNote(projectPath), lines))
        holder = ParseRunIdentity(lines, 0);
    return DescribeRun(holder);
}

bool CSurveyApp::LockProject(const QString& projectPath, CProjectFolder& project, QString* holder)
{
    if (m_project.IsLockOn(projectPath)) {
        // This program's already: it goes with the open (the project closed before it opens
        // again lets go of nothing).
        project = std::move(m_project);
        m_project = CProjectFolder();
        project.SetProject(projectPath);
        m_projectLockFor.clear();
        return true;
    }
    // A sub-folder the open project holds already (a folder both projects' links reach) goes
    // with the open.
    switch (project.Lock(projectPath, RunIdentityText(ThisRun()), &m_project)) {
    case bvplatform::CFileLock::Taken:
        if (!project.NoteError().isEmpty())
            Log(LOG_INFO, QStringLiteral("[Survey] The project [%1] is locked against a second program, but the note "
                                         "naming this program cannot be written into its folder ([%2]: %3): a program "
                                         "kept out names the program that wrote it last, or none.")
                              .arg(projectPath, CProjectFolder::NotePath(project.Folder()), project.NoteError()));
        return true;
    case bvplatform::CFileLock::Held:
        if (holder && !project.HeldSubFolder().isEmpty()) {
            *holder = HeldSubFolderHolder(project.HeldSubFolder());
        } else if (holder) {
            // The holder writes its note just after it takes the lock: a start in the same
            // instant waits a moment for it.
            for (int n = 0; n < 25 && CProjectFolder::HolderNote(projectPath).isEmpty(); ++n)
                ::usleep(10 * 1000);
            *holder = ProjectHolder(projectPath);
            if (holder->isEmpty())
                *holder = DescribeRun(CRunIdentity());
        }
        return false;
    case bvplatform::CFileLock::Unavailable:
        break;
    }
    Log(LOG_WARNING, QStringLiteral("[Survey] The project [%1] is not locked against a second program: its folder [%2] "
                                    "cannot be locked (%3).").arg(projectPath, project.Folder(), project.Error()));
    return true;
}

void CSurveyApp::HoldProjectLock(CProjectFolder&& project)
{
    m_projectLockFor = project.ProjectFile();
    if (project.IsLocked())
        m_project = std::move(project);
    else
        m_project.SetProject(project.ProjectFile());
}

QString CSurveyApp::ClaimProjectForRecording()
{
    const QString path = GetProjectPath();
    if (path.isEmpty())
        return QString();
    if (m_project.IsLocked()) {
        // A sub-folder linked in since the project opened, to a folder another program writes.
        if (m_project.LockSubFolders() == bvplatform::CFileLock::Held)
            return HeldSubFolderHolder(m_project.HeldSubFolder());
        return QString();
    }
    switch (m_project.Lock(path, RunIdentityText(ThisRun()))) {
    case bvplatform::CFileLock::Taken:
        return QString();
    case bvplatform::CFileLock::Held: {
        if (!m_project.HeldSubFolder().isEmpty())
            return HeldSubFolderHolder(m_project.HeldSubFolder());
        const QString holder = ProjectHolder(path);
        return holder.isEmpty() ? DescribeRun(CRunIdentity()) : holder;
    }
    case bvplatform::CFileLock::Unavailable:
        break;
    }
    return QString();
}

void CSurveyApp::SetProjectPath(const QString& projectPath)
{
    const QString file = CProjectFolder::FileReached(projectPath);
    if (file == m_projectLockFor && file == m_project.ProjectFile())
        return;
    // A project named anew (saved under another name, or none): its lock follows its folder.
    m_projectLockFor = file;
    if (file.isEmpty() || m_project.IsLockOn(file)) {
        m_project.SetProject(file);
        return;
    }
    m_project.Unlock();
    CProjectFolder project;
    QString holder;
    if (!LockProject(file, project, &holder))
        Log(LOG_WARNING, QStringLiteral("[Survey] The project [%1] is also open in %2: nothing is recorded into it from "
                                        "here.").arg(file, holder));
    m_project = std::move(project);
}

bool CSurveyApp::WriteRunMarker() const
{
    if (!m_installed || !m_runMarkerLock.IsTaken())
        return false;
    const QString project = GetProjectPath().isEmpty() ? m_untoldProject : GetProjectPath();
    QByteArray text = project.toUtf8() + '\n';
    const CRawDataFile* recording = m_mainFrame && options && options->recording ? m_mainFrame->GetActiveRawDataFile() : nullptr;
    text += (recording ? recording->path.toUtf8() : QByteArray()) + '\n';
    text += RunIdentityText(ThisRun());
    for (const QString& untold : m_untoldCutShort)
        text += untold.toUtf8() + '\n';
    if (m_runMarkerLock.Write(text)) {
        m_runMarkerWriteFailure.clear();
        return true;
    }
    // Told once: a marker that can only be read stays so for the whole run.
    const QString failure = OwnRunMarkerPath() + QLatin1Char('\n') + m_runMarkerLock.Error();
    if (failure == m_runMarkerWriteFailure)
        return false;
    m_runMarkerWriteFailure = failure;
    Log(LOG_WARNING, QStringLiteral("[Survey] The run marker [%1] cannot be written: %2. It still tells that this run "
                                    "goes on; after a crash of this run, the project and recording it names are "
                                    "not this run's.").arg(OwnRunMarkerPath(), m_runMarkerLock.Error()));
    return false;
}

namespace {

// A file beside a cut-short recording that may hold its records too.
struct SOtherCopy {
    QString path;
    QString what;          // "its backup copy [path]", "[path], left by ...,"
    bool comesIn = false;  // brought into the project when it is opened next
    bool backup = false;   // a copy its stop makes once the recording is written whole
};

// The copies of the recording at rawPath that other files hold: its backup copy, and, unless its
// project was opened and settled here (inProject), what saves that did not end left of it beside
// it and in Backups, and its rescued copies.
std::vector<SOtherCopy> OtherCopiesOf(const QString& rawPath, bool inProject)
{
    std::vector<SOtherCopy> copies;
    const QString name = QFileInfo(rawPath).fileName();
    const QString backup = CRawDataFile::SiblingPathOf(rawPath, QStringLiteral("RawData"), QStringLiteral("Backups"));
    const bool hasBackups = !backup.isEmpty() && backup != rawPath;
    if (hasBackups && QFileInfo(backup).isFile()) {
        const bool rescued = QFileInfo::exists(CRawDataRescue::MarkerOf(backup));
        copies.push_back({backup,
                          QStringLiteral("its %1 copy [%2]").arg(rescued ? QStringLiteral("rescued") : QStringLiteral("backup"), backup),
                          rescued && !inProject, !rescued});
    }
    if (inProject)
        return copies;
    // Settled when its project opens (under its lock), as the rescued copies are brought in.
    const auto leftovers = [&](const QString& folder, const QString& what, bool backupCopy) {
        const QDir dir(folder);
        for (const QString& entry : dir.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            QString target;
            if (IsWholeFileLeftover(dir.filePath(entry), &target) && QFileInfo(target).fileName() == name)
                copies.push_back({dir.filePath(entry), QStringLiteral("[%1], left by %2 that did not end,").arg(dir.filePath(entry), what),
                                  true, backupCopy});
        }
    };
    leftovers(QFileInfo(rawPath).absolutePath(), QStringLiteral("a save of it"), false);
    if (hasBackups)
        leftovers(QFileInfo(backup).absolutePath(), QStringLiteral("a copy to Backups"), true);
    const QString backups = hasBackups ? QFileInfo(QFileInfo(backup).absolutePath()).absoluteFilePath() : QString();
    for (const QString& folder : CRawDataRescue::FoldersOf(QFileInfo(QFileInfo(rawPath).absolutePath()).absolutePath())) {
        const QString copy = folder + QLatin1Char('/') + name;
        if (QFileInfo(folder).absoluteFilePath() == backups || !QFileInfo(copy).isFile())
            continue;
        QFile marker(CRawDataRescue::MarkerOf(copy));
        if (marker.open(QIODevice::ReadOnly) &&
            QFileInfo(QString::fromUtf8(marker.readLine()).trimmed()).absoluteFilePath() == QFileInfo(rawPath).absoluteFilePath())
            copies.push_back({copy, QStringLiteral("its rescued copy [%1]").arg(copy), true, false});
    }
    return copies;
}

} // namespace

void CSurveyApp::ReportCutShortRecording(const QString& rawPath)
{
    if (rawPath.isEmpty())
        return;
    // The records on disk: those the reopened project read from the file, else those of the file
    // read now; none when the file was never written.
    qint64 records = -1;
    const QString wanted = QFileInfo(rawPath).absoluteFilePath();
    CRawDataFile* inProject = nullptr;
    if (rawDataFiles)
        for (CRawDataFile* f : rawDataFiles->Files())
            if (QFileInfo(f->path).absoluteFilePath() == wanted) {
                records = f->GetRecordCount();
                inProject = f;
            }
    if (records < 0 && QFileInfo(rawPath).isFile()) {
        CRawDataFile file;
        QString path = rawPath;
        records = file.Load(&path) == 0 ? file.GetRecordCount() : 0;
    }
    const QString name = QFileInfo(rawPath).fileName();
    // What was recorded is lost only where no other file holds it: a copy that holds every record
    // of the file and more holds what came after them; a backup copy that holds just those records
    // was made by its stop, once they were all written. Compared by the records they hold, as the
    // settling compares saves (a file that cannot be read holds none).
    const std::vector<SOtherCopy> copies = OtherCopiesOf(rawPath, inProject != nullptr);
    std::vector<SRecordEntry> own;
    qint64 ownRecords = 0;
    QString unread;
    if (!copies.empty() && !ReadRecordEntries(rawPath, QString(), own, ownRecords, unread)) {
        own.clear();
        ownRecords = 0;
    }
    QStringList more;
    QString stopped;
    bool comesIn = false;
    for (const SOtherCopy& copy : copies) {
        std::vector<SRecordEntry> held;
        qint64 heldRecords = 0;
        if (!ReadRecordEntries(copy.path, QString(), held, heldRecords, unread) || heldRecords == 0 ||
            EntriesLacking(own, held) > 0)
            continue;
        if (const qint64 after = EntriesLacking(held, own); after > 0) {
            more << QStringLiteral("%1 holds %2 records%3").arg(copy.what).arg(heldRecords)
                        .arg(ownRecords == 0 ? QString() : QStringLiteral(", %1 of them recorded after those").arg(after));
            comesIn = comesIn || copy.comesIn;
        } else if (copy.backup && stopped.isEmpty()) {
            stopped = copy.what;
        }
    }
    // A file of record lines none of which reads is damaged, not cut before its first record.
    const qint64 recordLines = records == 0 ? RecordLineCount(rawPath) : records;
    QString text = records < 0
        ? QStringLiteral("[Survey] Recording %1 was cut short when the previous run ended: none of its records are on "
                         "disk ([%2] was never written)").arg(name, rawPath)
        : QStringLiteral("[Survey] Recording %1 was cut short when the previous run ended: [%2] holds %3 records on "
                         "disk").arg(name, rawPath).arg(records);
    const QString comes = comesIn ? QStringLiteral("; it comes into the project when the project is opened next") : QString();
    if (!more.isEmpty() && records < 0) {
        text = QStringLiteral("[Survey] Recording %1 was cut short when the previous run ended: [%2] was never written; "
                              "what was recorded is on disk elsewhere: %3%4.")
                   .arg(name, rawPath, more.join(QStringLiteral("; ")), comes);
    } else if (!more.isEmpty()) {
        text += QStringLiteral("; what was recorded after them is on disk as well: %1%2.").arg(more.join(QStringLiteral("; ")), comes);
    } else if (!stopped.isEmpty()) {
        text += QStringLiteral(", all it recorded: its stop had written them, and %1 holds them too; nothing is lost.").arg(stopped);
    } else if (records == 0 && recordLines > 0) {
        text = QStringLiteral("[Survey] Recording %1 was cut short when the previous run ended: none of the %2 record "
                              "lines of [%3] can be read (the log names them); it stays in the project as it is, and "
                              "what was recorded after them is lost.")
                   .arg(name)
                   .arg(recordLines)
                   .arg(rawPath);
    } else if (inProject && records == 0 && recordLines == 0) {
        // Its first save was cut before any record: a recording of nothing leaves the project, as
        // it does at a stop.
        QString why;
        if (RemoveFile(rawPath, &why)) {
            rawDataFiles->Remove(inProject);
            text = QStringLiteral("[Survey] Recording %1 was cut short when the previous run ended: none of its records "
                                  "are on disk ([%2] was cut before its first record); it is removed from the project.")
                       .arg(name, rawPath);
            if (m_mainFrame)
                m_mainFrame->OnUser(UM_REFRESH_PROJECT, 0);
        } else {
            text = QStringLiteral("[Survey] Recording %1 was cut short when the previous run ended: none of its records "
                                  "are on disk ([%2] was cut before its first record); it could not be removed (%3) and "
                                  "stays in the project as a recording of no record.")
                       .arg(name, rawPath, why);
        }
    } else {
        text += records < 0 ? QStringLiteral(".") : QStringLiteral("; what was recorded after them is lost.");
    }
    // A box when someone is there, else standard error (and the log either way).
    ReportError(LOG_WARNING | 8, 0, text);
}

QString CSurveyApp::InstallDemoProject()
{
    const QString target = GetDemoProjectPath();
    if (QFileInfo::exists(target))
        return target;
    const QString source = bvplatform::FactoryFilePath(QStringLiteral("Demo"));
    const QString folder = QFileInfo(target).absolutePath();
    const QString sourceProject = source + QLatin1Char('/') + QFileInfo(target).fileName();
    QStringList copied, failed;
    int files = 0;
    // Nothing is copied from factory files that lack the project file itself.
    const bool complete = QFileInfo::exists(sourceProject);
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (complete && it.hasNext()) {
        const QString file = it.next();
        if (IsWholeFileLeftover(file))
            continue;
        const QString copy = folder + QLatin1Char('/') + QDir(source).relativeFilePath(file);
        ++files;
        QFile from(file);
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()))
            failed << QStringLiteral("[%1] (its folder cannot be created)").arg(copy);
        else if (!from.copy(copy))
            failed << QStringLiteral("[%1] (%2)").arg(copy, from.errorString());
        else
            copied << copy;
    }
    QString failure;
    if (!complete) {
        failure = QStringLiteral("[Survey] The demo project cannot be installed: [%1] is missing from the program's files.")
                      .arg(sourceProject);
    } else if (!failed.isEmpty()) {
        // A demo missing some of its files would open as if whole: the files copied now are removed,
        // so the next start installs it again.
        for (const QString& copy : copied)
            QFile::remove(copy);
        failure = QStringLiteral("[Survey] The demo project cannot be installed into [%1]: %2 of %3 files could not be "
                                 "copied: %4. The files copied were removed; the demo project is not opened.")
                      .arg(folder)
                      .arg(failed.size())
                      .arg(files)
                      .arg(failed.join(QStringLiteral(", ")));
    } else if (!CreateProjectFolders(folder)) {
        failure = QStringLiteral("[Survey] The demo project's folders cannot be created in [%1].").arg(folder);
    } else if (!QFileInfo::exists(target)) {
        failure = QStringLiteral("[Survey] The demo project cannot be installed: [%1] was not copied to [%2].")
                      .arg(sourceProject, target);
    }
    if (failure.isEmpty())
        return target;
    if (CSurveyApp* app = GetApp(); app && app->IsUnattended()) {
        // Nobody is there to read a box: the log and standard error.
        app->ReportError(LOG_ERROR | 8, 0, failure);
        return QString();
    }
    AppServices().WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), failure);
    // Told in a box once the main window is up (this runs before it exists).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [failure] {
            if (CSurveyApp* app = GetApp())
                app->ShowErrorBox(LOG_ERROR, failure);
        },
        Qt::QueuedConnection);
    return QString();
}

void CSurveyApp::ConfigureDemoDevice()
{
    std::vector<CDeviceConfig*> configured;
    config->GetDevices(configured);
    const bool none = configured.empty();
    for (CDeviceConfig* d : configured)
        delete d;
    if (none) {
        CDeviceConfig simulator;
        simulator.id = 1;
        simulator.pluginName = QStringLiteral("Bathovista Simulator Plugin");
        config->SetDevices({&simulator});
        // Written at once: a demo session that does not end cleanly still leaves its device for
        // the next start.
        config->Save();
        Log(LOG_INFO, QStringLiteral("[Survey] Demo: the Simulator is configured as device."));
    }
    const QString section = QStringLiteral("Preferences/Simulator");
    if (CProfile::GetString(section, QStringLiteral("Speed"), QStringLiteral("0.0")).toDouble() == 0.0)
        CProfile::WriteString(section, QStringLiteral("Speed"), QStringLiteral("6.0"));
}

bool CSurveyApp::InitInstance(const CStartOptions& start)
{
    // The factory configuration is installed into the Config folder on first start and becomes
    // the configuration when there is none yet.
    bvplatform::EnsureDataFile(QStringLiteral("Config/config.dat"));
    ApplyFactoryResets();
    if (!QFileInfo::exists(GetConfigFolder() + QStringLiteral("config.xml")) &&
        QFileInfo::exists(GetConfigFolder() + QStringLiteral("config.dat")))
        CopyFileSafely(GetConfigFolder() + QStringLiteral("config.dat"), GetConfigFolder() + QStringLiteral("config.xml"));
    Log(LOG_INFO, QStringLiteral("[Survey] Starting Tervaloquine Bathovista [%1]...").arg(QStringLiteral(BV_VERSION)));
    InitCollections();
    CSystemSettings system;
    config->GetSystem(system);

    QString project = start.projectPath;
    // This run takes the lock of the run marker; a marker whose lock was free was left by a run
    // that did not end. When a live program holds the first marker, this run's goes beside it.
    QString crashed;
    QStringList cutShort;   // the first marker's recordings first
    QDir().mkpath(bvplatform::CommonDataFolder());
    m_runMarker.clear();
    CRunMarker left;
    if (TakeRunMarker(RunMarkerPath(), m_runMarkerLock, left) == bvplatform::CFileLock::Taken) {
        crashed = left.project;
        cutShort = left.recordings;
    } else {
        // Named after this process; the same number of a program on another host that shares
        // the folder takes the next name.
        auto result = bvplatform::CFileLock::Held;
        for (int n = 0; n < 10 && result == bvplatform::CFileLock::Held; ++n) {
            m_runMarker = bvplatform::CommonDataFolder() +
                (n == 0 ? QStringLiteral("/Bathovista.%1.running").arg(ThisRun().pid)
                        : QStringLiteral("/Bathovista.%1-%2.running").arg(ThisRun().pid).arg(n));
            result = TakeRunMarker(m_runMarker, m_runMarkerLock, left);
        }
        if (result == bvplatform::CFileLock::Taken)
            cutShort << left.recordings;
    }
    std::vector<std::unique_ptr<bvplatform::CFileLock>> deadMarkers;
    for (const QString& path : OtherRunMarkers()) {
        auto other = std::make_unique<bvplatform::CFileLock>();
        if (path == OwnRunMarkerPath() || other->Take(path, false) != bvplatform::CFileLock::Taken)
            continue;
        CRunMarker dead;
        const QByteArray text = other->Read(kMarkerLimit + 1);
        if (!text.isEmpty() && ParseRunMarker(path, text, dead))
            cutShort << dead.recordings;
        deadMarkers.push_back(std::move(other));
    }
    cutShort.removeDuplicates();
    // Until they are told (after the project is opened and settled, which a crash may cut), this
    // run's marker names what the dead runs' markers named; theirs go once it does.
    m_untoldCutShort = cutShort;
    m_untoldProject = crashed;
    const bool carried = WriteRunMarker();
    for (const auto& dead : deadMarkers)
        dead->Release(carried);
    m_heldRefusal.clear();
    // Known before anything is told: unattended, what a box would say goes to standard error.
    m_unattended = start.unattended;
    if (start.demo) {
        ConfigureDemoDevice();
        if (project.isEmpty())
            project = InstallDemoProject();
    }
    if (project.isEmpty() && !crashed.isEmpty() && QFileInfo::exists(crashed)) {
        Log(LOG_WARNING, QStringLiteral("[Survey] The previous run did not end cleanly; reopening project: [%1].").arg(crashed));
        project = crashed;
    } else if (project.isEmpty() && !crashed.isEmpty()) {
        // Its disk unmounted, say: the start goes on as if the run had ended, and says so.
        const QString text = QStringLiteral("[Survey] The previous run did not end cleanly, but its project [%1] was not "
                                            "found: it is not reopened.").arg(crashed);
        if (m_unattended)
            ReportError(LOG_WARNING | 8, 0, text);
        else
            Log(LOG_WARNING, text);
    }

    const bool headless = QGuiApplication::platformName().startsWith(QLatin1String("offscreen"));

    m_ownedFrame = std::make_unique<CMainFrame>(this);
    bool opened = false;
    if (!project.isEmpty()) {
        opened = m_doc->OnOpenDocument(project);
    } else if (system.recentOnStartup || m_unattended) {
        // Unattended, the most recent project that still exists stands in for the "Create new
        // project" dialog, and the demo project when there is none.
        QString recent;
        QString gone;   // the most recent project, when it is not where the list says (a disk unmounted)
        for (const QString& path : RecentFiles()) {
            if (!recent.isEmpty() || path.isEmpty())
                continue;
            if (QFileInfo::exists(path) || !m_unattended)
                recent = path;
            else if (gone.isEmpty())
                gone = path;
        }
        const bool demo = recent.isEmpty();
        if (demo)
            recent = m_unattended ? InstallDemoProject() : GetDemoProjectPath();
        if (!recent.isEmpty() && QFileInfo::exists(recent))
            opened = m_doc->OnOpenDocument(recent);
        else if (!demo)
            Log(LOG_WARNING, QStringLiteral("[Survey] The most recent project [%1] was not found; a new project is "
                                            "started instead.").arg(recent));
        if (!gone.isEmpty()) {
            // Whoever started the run learns that what it records goes elsewhere than it thought.
            const QString text = opened
                ? QStringLiteral("[Survey] Unattended start: the most recent project [%1] was not found; the %2 [%3] "
                                 "is opened instead.")
                      .arg(gone, demo ? QStringLiteral("demo project") : QStringLiteral("next recent project"),
                           GetProjectPath())
                : QStringLiteral("[Survey] Unattended start: the most recent project [%1] was not found.").arg(gone);
            ReportError(LOG_WARNING | 8, 0, text);
        }
    }
    if (!opened && m_unattended) {
        ReportError(LOG_WARNING | 8, 0,
                    QStringLiteral("[Survey] Unattended start: no project could be opened; an untitled project is used."));
        m_doc->DeleteContents();
    } else if (!opened) {
        m_doc->OnNewDocument();
    }
    for (const QString& path : cutShort)
        ReportCutShortRecording(path);
    m_untoldCutShort.clear();
    m_untoldProject.clear();
    ShowConfigurationNotice();
    WriteRunMarker();
    m_ownedFrame->show();
    if (!headless)
        m_ownedFrame->showMaximized();
    // The boxes shown at start, one after the other, are answered before the devices start and
    // open their windows. Unattended, nobody answers them (what they say is in the log): the
    // devices start at once.
    QList<CDialogError*> boxes;
    for (CDialogError* box : m_ownedFrame->findChildren<CDialogError*>())
        if (box->isVisible() && !m_unattended)
            boxes << box;
    for (CDialogError* box : ErrorBoxesUnanswered())
        if (!boxes.contains(box) && !m_unattended)
            boxes << box;
    if (boxes.isEmpty()) {
        StartPlugins();
    } else {
        Log(LOG_INFO, QStringLiteral("[Survey] The devices start once the message shown at start is answered."));
        auto waiting = std::make_shared<qsizetype>(boxes.size());
        for (CDialogError* box : boxes)
            QObject::connect(box, &QDialog::finished, m_ownedFrame.get(), [this, waiting]() {
                if (--*waiting == 0)
                    StartPlugins();
            });
    }
    return true;
}

// ---- Map files

bool CSurveyApp::IsInsideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return true;   // without a project every path counts as inside it
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // "/data/Survey" must not take in "/data/Survey2/map.tif".
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

int CSurveyApp::CopyToProjectFolder(QString& path, bool& confirmed, QStringList* copied)
{
    const bool matrix = QFileInfo(path).suffix().compare(QLatin1String("mtx"), Qt::CaseInsensitive) == 0;
    const QString project = GetProjectFolder();
    if (IsInsideFolder(path, project))
        return -1;
    if (!confirmed) {
        const QString question = matrix
            ? QStringLiteral("Do you want to copy the imported matrix to the matrix folder of the project (recommended) ?")
            : QStringLiteral("Do you want to copy the imported map(s) to the map folder of the project (recommended) ?");
        if (QMessageBox::question(m_mainFrame, QStringLiteral(BV_WINDOW_TITLE), question,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
            return -1;
        confirmed = true;
    }
    const QString folder = matrix ? GetProjectMatricesFolder() : GetProjectMapsFolder();
    QString target;
    QStringList uncopied;
    if (!CMapFileCopy::CopyInto(path, folder, target, &uncopied, copied)) {
        ReportError(LOG_ERROR | 8, 0,
                    QStringLiteral("The file [%1] could not be copied into the project as [%2]; it is used where it is.")
                        .arg(path, target));
        return -1;
    }
    // The copy is used; a name other than its own and what did not come along with it are told.
    const QString name = QFileInfo(path).fileName();
    const QString copyName = QFileInfo(target).fileName();
    QStringList told;
    if (copyName != name)
        told << QStringLiteral("The file [%1] was copied into the project as [%2]: the folder already holds a file "
                               "of the name %3 or of the name of one of its side files.")
                    .arg(path, target, name);
    if (!uncopied.isEmpty())
        told << QStringLiteral("The map [%1] was copied into the project without these files of it:\n%2")
                    .arg(path, uncopied.join(QLatin1Char('\n')));
    if (!told.isEmpty())
        ReportError((uncopied.isEmpty() ? LOG_WARNING : LOG_ERROR) | 8, 0, told.join(QLatin1Char('\n')));
    path = target;
    return 0;
}

const std::vector<CSurveyApp::CMapFileFilter>& CSurveyApp::MapFileFilters()
{
    static const std::vector<CMapFileFilter> filters = {
        {0, 0, 0, "All Supported Map Files (*.*)|*.000;*.dxf;*.kap;*.shp;*.tif;*.gif;*.bmp;*.png;*.jpg;*,.jpeg;*.kml;*.dgn;|"},
        {1, 1, 10, "Arc/Info E00 Coverage File (*.e00)|*.e00|"},
        {2, 1, 22, "Arc/Info Generate File (*.lin)(*.pol)(*.lab)|*.lin;*.lab;*.pol|"},
        {3, 1, 16, "Atlas BNA Boundaries File (*.bna)|*.bna|"},
        {4, 1, 2, "AutoCad DXF Drawing File (*.dxf)|*.dxf|"},
        {5, 2, 4, "BSB Nautical Map File (*.kap)|*.kap|"},
        {6, 1, 1, "ESRI Shape File (*.shp)|*.shp|"},
        {7, 1, 23, "GeoJSON Map File (*.json)(*.geojson)|*.json;*.geojson|"},
        {8, 2, 3, "GeoTIFF / TIFF File (*.tif)|*.tif|"},
        {9, 2, 6, "Graphical Interchange Format File (*.gif)|*.gif|"},
        {10, 1, 19, "Idrisi Vector Format File (*.vct)|*.vct|"},
        {11, 2, 5, "JPEG Image File (*.jpg)(*.jpeg)|*.jpg;*.jpeg;|"},
        {12, 1, 20, "Keyhole Markup Language (*.kml)|*.kml|"},
        {13, 1, 21, "Mapinfo TAB files (*.tab)|*.tab;*.mif;*.mid|"},
        {14, 2, 8, "Microsoft Windows Bitmap File (*.bmp)|*.bmp|"},
        {15, 1, 11, "MicroStation Design File (*.dgn)|*.dgn|"},
        {16, 1, 9, "OpenStreetMap Export File (*.osm)|*.osm|"},
        {17, 2, 7, "Portable Network Graphics File (*.png)|*.png|"},
        {18, 1, 14, "S57/S63 Electronical Nautical Chart (*.000)|*.000|"},
    };
    return filters;
}

int CSurveyApp::RunDialog(const QString& className, QWidget* parent, const QString& what, const CDialogSubject& subject)
{
    const auto it = shellSlots.dialogs.find(className);
    if (it != shellSlots.dialogs.end() && it->second)
        return it->second(parent, subject);
    if (m_mainFrame && (!parent || parent == m_mainFrame)) {
        m_mainFrame->NotAvailableYet(what, className);
        return 0;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral(BV_WINDOW_TITLE),
                    QStringLiteral("%1: not available yet.").arg(what), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("NotAvailableYet"));
    box.setProperty("request", className);
    box.exec();
    return 0;
}
