// Start-up (factory resets, the project a start opens), the document (opening a project without
// coordinate system, saving with failures) and the two small report windows.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QProcess>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QToolBar>
#include <QMenuBar>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <memory>
#include <cwchar>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <cstring>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ShellProjectObjects.h"
#include "ShellTestHelpers.h"
#include "support/LogCapture.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/SystemSettings.h"
#include "foundation/TraceLog.h"
#include "geodesy/Cfg.h"
#include "platform/FileLock.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "project/ProjectFolder.h"
#include "shell/dialogs/DialogError.h"
#include "shell/dialogs/DialogProgress.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

using bvplatform::CProfile;
using namespace shelltest;

namespace {

void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The lines of a run marker, without their line ends.
QStringList MarkerLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(ReadFile(path)).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// When a process started as the system counts it, in ms since 1970: boot time plus its start in
// clock ticks (the 22nd field of /proc/<pid>/stat); -1 when there is no such process.
qint64 StartedAt(qint64 pid)
{
    const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    qint64 boot = -1;
    for (const QByteArray& line : ReadFile(QStringLiteral("/proc/stat")).split('\n'))
        if (line.startsWith("btime "))
            boot = line.mid(6).toLongLong();
    if (fields.size() < 20 || boot < 0)
        return -1;
    return boot * 1000 + fields[19].toLongLong() * 1000 / ::sysconf(_SC_CLK_TCK);
}

// While it lives, the thread that made it works without root's right to read and write any
// folder (effective capabilities belong to a thread), so that a folder's mode bites as it does
// for any user. Nothing for a user who is not root.
class CWithoutFolderOverride {
public:
    CWithoutFolderOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::geteuid() != 0 || ::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_reduced = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~CWithoutFolderOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (m_reduced)
            ::syscall(SYS_capset, &header, m_saved);
    }
    CWithoutFolderOverride(const CWithoutFolderOverride&) = delete;
    CWithoutFolderOverride& operator=(const CWithoutFolderOverride&) = delete;

private:
    __user_cap_data_struct m_saved[2]{};
    bool m_reduced = false;
};

QString TraceText()
{
    // An entry may wait its turn behind another thread's trace write (a plug-in's).
    bvtrace::WaitForTraceWriters(10000);
    return QString::fromLatin1(ReadFile(GetTracingFolder() + QStringLiteral("Trace_General.txt")));
}

const QByteArray kUtmProject = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project build=\"9.4.32.1118\" version=\"9.4\">\n"
                               " <projection>\n  <grid>32631</grid>\n </projection>\n</project>\n";
const QByteArray kNoProjection = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project build=\"9.4.32.1118\" version=\"9.4\">\n</project>\n";

QString NewProject(const QString& name, const QByteArray& contents = kUtmProject)
{
    const QString path = bvtest::NewTempFolder(name) + QLatin1Char('/') + name + QStringLiteral(".bvp");
    WriteFile(path, contents);
    return path;
}

void SetRecentOnStartup(bool on)
{
    CConfiguration config;
    config.Load();
    CSystemSettings system;
    config.GetSystem(system);
    system.recentOnStartup = on ? 1 : 0;
    config.SetSystem(system);
    config.Save();
}

QRect GlobalRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

std::string RectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// One start of the program on the project with the Simulator as device, the windows once they
// have settled.
struct SimulatorRun {
    std::unique_ptr<CSurveyApp> app;
    std::unique_ptr<CShellProjectObjects> objects;
    QWidget* simulator = nullptr;
    QRect screen;          // the available area of the main window's screen
    int barsBottom = -1;   // the lowest line of the menu bar and the top tool bars
};

void BeginSimulatorRun(SimulatorRun& run, const QString& project)
{
    QFile::remove(CSurveyApp::RunMarkerPath());
    CStartOptions start;
    start.projectPath = project;
    start.demo = true;
    run.app = std::make_unique<CSurveyApp>();
    run.objects = std::make_unique<CShellProjectObjects>(*run.app);
    ASSERT_TRUE(run.app->InitInstance(start));
    CMainFrame* frame = run.app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible())
            run.simulator = w;
    ASSERT_NE(run.simulator, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(run.simulator));
    run.screen = frame->screen()->availableGeometry();
    if (frame->isMaximized()) {
        EXPECT_TRUE(PumpUntil([&] { return frame->frameGeometry() == run.screen; }, 5000));
    }
    run.barsBottom = GlobalRect(frame->menuBar()).bottom();
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (bar->isVisible() && bar->parentWidget() == frame && frame->toolBarArea(bar) == Qt::TopToolBarArea)
            run.barsBottom = std::max(run.barsBottom, GlobalRect(bar).bottom());
}

void EndSimulatorRun(SimulatorRun& run)
{
    run.app->StopPlugins();
    run.app->ExitInstance();
    run.objects.reset();
    run.app.reset();
}

// A place of the Simulator's window (its own rectangle, inside its frame) stored as the window
// stores it: a placement record of 44 bytes, the show command, then the normal rectangle (left,
// top, right, bottom) at byte 28.
void StoreSimulatorPlace(const QRect& r)
{
    QByteArray record(44, '\0');
    const qint32 words[] = {44, 0, 1, 0, 0, 0, 0, r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    for (int i = 0; i < 11; ++i)
        qToLittleEndian<qint32>(words[i], record.data() + 4 * i);
    CProfile::WriteBinary(QStringLiteral("Simulator"), QStringLiteral("WindowPlacement"), record);
}

} // namespace

TEST(Start, FactoryResets)
{
    const QString config = GetConfigFolder() + QStringLiteral("config.xml");
    const QString factory = GetConfigFolder() + QStringLiteral("config.dat");
    const QString geo = GetGeoDatabasePath();
    const QString geoFactory = GetConfigFolder() + QStringLiteral("geo.dat");
    struct Case {
        const char* name;
        const char* value;
        int setting;
        bool factoryPresent;
        bool applies;
    };
    const Case cases[] = {
        {"configuration", "ResetConfiguration", 1, true, true},
        {"configuration value 2", "ResetConfiguration", 2, true, false},
        {"configuration without config.dat", "ResetConfiguration", 1, false, false},
        {"geodesy data", "ResetGeodesyData", 1, true, true},
        {"docking windows", "ResetDockingWindows", 1, true, true},
        {"docking windows value 2", "ResetDockingWindows", 2, true, false},
        {"tool bar", "ResetToolbarButtons", 1, true, true},
    };
    CSurveyApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(config, "user configuration");
        WriteFile(geo, "user geodesy");
        QFile::remove(factory);
        QFile::remove(geoFactory);
        if (c.factoryPresent) {
            WriteFile(factory, "factory configuration");
            WriteFile(geoFactory, "factory geodesy");
        }
        CProfile::WriteBinary(QStringLiteral("Workspace"), QStringLiteral("State"), "layout");
        CProfile::WriteString(QStringLiteral("Workspace/MFCToolBar-59392"), QStringLiteral("Hidden"), QStringLiteral("33538"));
        CProfile::WriteInt(QStringLiteral("Preferences"), QString::fromLatin1(c.value), c.setting);

        app.ApplyFactoryResets();

        const QString v = QString::fromLatin1(c.value);
        const bool configReset = v == QLatin1String("ResetConfiguration") && c.applies;
        const bool geoReset = v == QLatin1String("ResetGeodesyData") && c.applies;
        const bool dockReset = v == QLatin1String("ResetDockingWindows") && c.applies;
        const bool barReset = (v == QLatin1String("ResetToolbarButtons") || v == QLatin1String("ResetDockingWindows")) && c.applies;
        EXPECT_EQ(ReadFile(config), configReset ? "factory configuration" : "user configuration");
        EXPECT_EQ(ReadFile(geo), geoReset ? "factory geodesy" : "user geodesy");
        EXPECT_EQ(CProfile::HasValue(QStringLiteral("Workspace"), QStringLiteral("State")), !dockReset);
        EXPECT_EQ(CProfile::HasValue(QStringLiteral("Workspace/MFCToolBar-59392"), QStringLiteral("Hidden")), !barReset);
        for (const char* name : {"ResetDockingWindows", "ResetToolbarButtons", "ResetConfiguration", "ResetGeodesyData"})
            EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences"), QString::fromLatin1(name), -1), 0) << name;
    }
    // A copy that cannot be made leaves the old file whole (config.dat here is a folder).
    WriteFile(config, "user configuration");
    QFile::remove(factory);
    QDir().mkpath(factory);
    CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ResetConfiguration"), 1);
    app.ApplyFactoryResets();
    EXPECT_EQ(ReadFile(config), "user configuration");
    QDir(factory).removeRecursively();
    QFile::remove(config);
    QFile::remove(geo);
    CProfile::DeleteSection(QStringLiteral("Workspace"));
}

TEST(Start, TheProjectAStartOpens)
{
    const QString named = NewProject(QStringLiteral("Named"));
    const QString recent = NewProject(QStringLiteral("Recent"));
    const QString crashed = NewProject(QStringLiteral("Crashed"));
    const QString demo = GetDemoProjectPath();
    struct Case {
        const char* name;
        bool recentOnStartup;
        QString commandLine, firstRecent, marker;
        bool demoExists;
        QString opened;   // empty: a new, untitled project
    };
    const Case cases[] = {
        {"command line wins over the recent list", true, named, recent, QString(), true, named},
        {"recent project", true, QString(), recent, QString(), true, recent},
        {"empty recent entry opens the sample project", true, QString(), QString(), QString(), true, demo},
        {"no sample project: new project", true, QString(), QString(), QString(), false, QString()},
        {"recent off: new project", false, QString(), recent, QString(), true, QString()},
        {"a run that did not end reopens its project", false, QString(), QString(), crashed, true, crashed},
        {"command line wins over the run marker", false, named, QString(), crashed, true, named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRecentOnStartup(c.recentOnStartup);
        CProfile::DeleteSection(QStringLiteral("Recent File List"));
        if (!c.firstRecent.isEmpty())
            CSurveyApp::AddRecentFile(c.firstRecent);
        QDir(QFileInfo(demo).absolutePath()).removeRecursively();
        if (c.demoExists)
            WriteFile(demo, kUtmProject);
        QFile::remove(CSurveyApp::RunMarkerPath());
        if (!c.marker.isEmpty())
            WriteFile(CSurveyApp::RunMarkerPath(), c.marker.toUtf8() + '\n');

        CStartOptions start;
        start.projectPath = c.commandLine;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        if (c.opened.isEmpty()) {
            ASSERT_TRUE(PumpUntil([] { return !MessageBoxes().isEmpty(); }, 10000));
        }
        EXPECT_EQ(app.GetProjectPath(), c.opened.isEmpty() ? QString() : QFileInfo(c.opened).absoluteFilePath());
        bool askedForNewProject = false;
        for (QMessageBox* box : MessageBoxes()) {
            askedForNewProject = askedForNewProject || box->text() == QStringLiteral("Create new project: not available yet.");
            box->accept();
        }
        EXPECT_EQ(askedForNewProject, c.opened.isEmpty());
        // While the program runs, the marker names the open project (and no recording).
        EXPECT_EQ(MarkerLines(CSurveyApp::RunMarkerPath()).mid(0, 2), QStringList({app.GetProjectPath(), QString()}));
        if (!c.opened.isEmpty()) {
            EXPECT_EQ(app.cfg->GetMapCoordSys().gridId, 32631);
        }
        app.ExitInstance();
        EXPECT_FALSE(QFileInfo::exists(CSurveyApp::RunMarkerPath()));
    }
    SetRecentOnStartup(false);
}

// What the program writes to standard error while the call runs (the descriptor itself is redirected,
// as whoever started the run would see it).
static QByteArray StandardErrorOf(const std::function<void()>& run)
{
    const QString path = bvtest::NewTempFolder(QStringLiteral("stderr")) + QStringLiteral("/stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved < 0 || file < 0) {
        ADD_FAILURE() << "standard error cannot be redirected";
        run();
        return {};
    }
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return ReadFile(path);
}

// An unattended start (no display, --record, --quit-after) whose most recent project is gone (its
// disk unmounted) opens the next recent project that exists, else the demo project, and says so in
// the log and on standard error: what it records goes somewhere else than whoever started it thinks.
// So are the project of a run that did not end when it is gone, a recording that run cut short, and
// a demo project that cannot be installed, where nobody is there to read a box.
TEST(Start, AnUnattendedStartTellsWhichProjectItOpensWhenTheMostRecentIsGone)
{
    const QString gone = bvtest::NewTempFolder(QStringLiteral("unmounted")) + QStringLiteral("/Survey/Survey.bvp");
    const QString other = QFileInfo(NewProject(QStringLiteral("StillThere"))).absoluteFilePath();
    const QString raw = QFileInfo(other).absolutePath() + QStringLiteral("/RawData/RAW00011");
    const QString demo = GetDemoProjectPath();
    const QString emptyRoot = bvtest::NewTempFolder(QStringLiteral("programWithoutDemo"));
    const struct {
        const char* name;
        QStringList recent;   // the recent list, most recent first
        QString opened;
        QStringList told;     // the whole lines in the log, without their tag, in order
        QString marker;       // the run marker a run that did not end left: project, recording
        bool demoInstalled = true;
        int logOnly = 0;      // the first lines told are no failure: in the log only
    } cases[] = {
        {"the next recent project", {gone, other}, other,
         {QStringLiteral("Unattended start: the most recent project [%1] was not found; the next recent project [%2] "
                         "is opened instead.").arg(gone, other)},
         QString()},
        {"the demo project", {gone}, demo,
         {QStringLiteral("Unattended start: the most recent project [%1] was not found; the demo project [%2] is "
                         "opened instead.").arg(gone, demo)},
         QString()},
        {"the most recent is there", {other, gone}, other, {}, QString()},
        {"the project of a run that did not end is gone", {other}, other,
         {QStringLiteral("The previous run did not end cleanly, but its project [%1] was not found: it is not "
                         "reopened.").arg(gone)},
         gone + QLatin1Char('\n')},
        {"a recording cut short by a run that did not end", {}, other,
         {QStringLiteral("The previous run did not end cleanly; reopening project: [%1].").arg(other),
          QStringLiteral("Recording RAW00011 was cut short when the previous run ended: none of its records are on "
                         "disk ([%1] was never written).").arg(raw)},
         other + QLatin1Char('\n') + raw + QLatin1Char('\n'), true, 1},
        {"no demo project to install", {gone}, QString(),
         {QStringLiteral("The demo project cannot be installed: [%1/data/Demo/demo.bvp] is missing from the "
                         "program's files.").arg(emptyRoot),
          QStringLiteral("Unattended start: the most recent project [%1] was not found.").arg(gone),
          QStringLiteral("Unattended start: no project could be opened; an untitled project is used.")},
         QString(), false, 0},
    };
    // The lines of the log and of standard error that this start tells.
    const auto toldIn = [](const QString& text, const QString& prefix) {
        QStringList lines;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("Unattended start")) || line.contains(QStringLiteral("not found")) ||
                line.contains(QStringLiteral("did not end cleanly")) || line.contains(QStringLiteral("cut short")) ||
                line.contains(QStringLiteral("cannot be installed")))
                lines << line.mid(std::max<qsizetype>(0, line.indexOf(prefix))).trimmed();
        return lines.join(QLatin1Char('\n')).toStdString();
    };
    const auto expected = [](const QStringList& told, const QString& prefix) {
        QStringList lines;
        for (const QString& line : told)
            lines << prefix + line;
        return lines.join(QLatin1Char('\n')).toStdString();
    };
    SetRecentOnStartup(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProfile::DeleteSection(QStringLiteral("Recent File List"));
        for (qsizetype i = c.recent.size() - 1; i >= 0; --i)
            CSurveyApp::AddRecentFile(c.recent[i]);
        ASSERT_EQ(CSurveyApp::RecentFiles().mid(0, c.recent.size()), c.recent);
        QDir(QFileInfo(demo).absolutePath()).removeRecursively();
        if (c.demoInstalled)
            WriteFile(demo, kUtmProject);
        else
            bvplatform::SetProgramRootOverride(emptyRoot);
        QFile::remove(CSurveyApp::RunMarkerPath());
        if (!c.marker.isEmpty())
            WriteFile(CSurveyApp::RunMarkerPath(), c.marker.toUtf8());
        bvtrace::WaitForTraceWriters(10000);
        QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));

        CStartOptions start;
        start.unattended = true;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        bool started = false;
        const QByteArray errors = StandardErrorOf([&] { started = app.InitInstance(start); });
        bvplatform::SetProgramRootOverride(bvtest::StageDir());
        ASSERT_TRUE(started);
        EXPECT_EQ(app.GetProjectPath().toStdString(), c.opened.toStdString());
        EXPECT_EQ(toldIn(TraceText(), QStringLiteral("[Survey] ")), expected(c.told, QStringLiteral("[Survey] ")));
        // The program's own lines on standard error (the window system may add its warnings).
        EXPECT_EQ(toldIn(QString::fromUtf8(errors), QStringLiteral("Bathovista: ")),
                  expected(c.told.mid(c.logOnly), QStringLiteral("Bathovista: ")));
        app.ExitInstance();
    }
    CProfile::DeleteSection(QStringLiteral("Recent File List"));
    WriteFile(demo, kUtmProject);
}

// A run that ended while recording leaves the RAW file it was writing in the run marker; the next
// start tells which recording was cut short and how many of its records are on disk, counted in
// the reopened project or, when another project opens, in the file itself.
TEST(Start, ARecordingCutShortIsNamedWithItsRecordsOnDisk)
{
    const QString crashed = QFileInfo(NewProject(QStringLiteral("CutShort"))).absoluteFilePath();
    const QString other = NewProject(QStringLiteral("Other"));
    const QString raw = QFileInfo(crashed).absolutePath() + QStringLiteral("/RawData/RAW00003");
    QByteArray records = "NAM RAW00003\n";
    for (int i = 0; i < 3; ++i)
        records += "POS 00000003 00000005 170000000" + QByteArray::number(i)
            + ".500 0.200 600000.500 5770000.250 45.100 2.300 4.500000000 52.100000000 123456.700\n";
    const QByteArray more = "POS 00000003 00000005 1700000003.500 0.200 600000.500 5770000.250 45.100 2.300 4.500000000 "
                            "52.100000000 123456.700\n";
    const QString backup = QFileInfo(crashed).absolutePath() + QStringLiteral("/Backups/RAW00003");
    const QString rescued = bvplatform::CommonDataFolder() + QStringLiteral("/Rescued/CutShort/RAW00003");
    const struct {
        const char* name;
        QString commandLine;
        bool onDisk;
        QString recording;   // the marker's second line
        QString told;        // empty: nothing is told
        QByteArray leftover = {};   // what a save of it that did not end left beside it
        std::vector<std::pair<QString, QByteArray>> elsewhere = {};   // files in Backups or a rescue folder
    } cases[] = {
        {"reopened project", QString(), true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk; "
                        "what was recorded after them is lost.").arg(raw)},
        {"another project opens", other, true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk").arg(raw)},
        {"never written", QString(), false, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: none of its records are on disk "
                        "([%1] was never written).").arg(raw)},
        {"not recording", QString(), true, QString(), QString()},
        // Settled when its own project opens, under its lock; told meanwhile.
        {"another project opens, a save that did not end left more", other, true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk; "
                        "what was recorded after them is on disk as well: [%1.new-2736-03c5e1b7a9d0f248], left by a save of it "
                        "that did not end, holds 4 records, 1 of them recorded after those; it comes into the project "
                        "when the project is opened next.")
             .arg(raw),
         records + more},
        {"another project opens, a save of an earlier version that did not end left more", other, true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk; "
                        "what was recorded after them is on disk as well: [%1.new-2736-4fz], left by a save of it "
                        "that did not end, holds 4 records, 1 of them recorded after those; it comes into the project "
                        "when the project is opened next.")
             .arg(raw),
         {}, {{raw + QStringLiteral(".new-2736-4fz"), records + more}}},
        // A crash at the rename of the backup copy its stop makes once the recording is written
        // whole: nothing recorded is lost, settled or not.
        {"reopened project, the stop's backup copy cut at its rename", QString(), true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk, all "
                        "it recorded: its stop had written them, and its backup copy [%2] holds them too; nothing is lost.")
             .arg(raw, backup),
         {}, {{backup + QStringLiteral(".new-2736-03c5e1b7a9d0f248"), records}}},
        {"another project opens, the stop's backup copy cut at its rename", other, true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk, all "
                        "it recorded: its stop had written them, and [%2.new-2736-03c5e1b7a9d0f248], left by a copy to Backups that "
                        "did not end, holds them too; nothing is lost.")
             .arg(raw, backup),
         {}, {{backup + QStringLiteral(".new-2736-03c5e1b7a9d0f248"), records}}},
        {"another project opens, a rescued copy holds more", other, true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk; "
                        "what was recorded after them is on disk as well: its rescued copy [%2] holds 4 records, 1 of "
                        "them recorded after those; it comes into the project when the project is opened next.")
             .arg(raw, rescued),
         {}, {{rescued, records + more}, {rescued + QStringLiteral(".rescued"), raw.toUtf8() + '\n'}}},
        // A backup copy of an earlier recording of the name holds other records: it holds none of these.
        {"a backup copy of other records", QString(), true, raw,
         QStringLiteral("Recording RAW00003 was cut short when the previous run ended: [%1] holds 3 records on disk; "
                        "what was recorded after them is lost.").arg(raw),
         {}, {{backup, "NAM RAW00003\n" + more}}},
    };
    SetRecentOnStartup(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(raw);
        QFile::remove(raw + QStringLiteral(".new-2736-03c5e1b7a9d0f248"));
        QFile::remove(raw + QStringLiteral(".new-2736-4fz"));
        if (c.onDisk)
            WriteFile(raw, records);
        if (!c.leftover.isEmpty())
            WriteFile(raw + QStringLiteral(".new-2736-03c5e1b7a9d0f248"), c.leftover);
        for (const QString& folder : {QFileInfo(backup).absolutePath(), QFileInfo(rescued).absolutePath()})
            QDir(folder).removeRecursively();
        for (const auto& [path, data] : c.elsewhere)
            WriteFile(path, data);
        WriteFile(CSurveyApp::RunMarkerPath(), crashed.toUtf8() + '\n' + (c.recording.isEmpty() ? QByteArray() : c.recording.toUtf8() + '\n'));

        CStartOptions start;
        start.projectPath = c.commandLine;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                shown << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                d->accept();
            }
        if (c.told.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join('\n'));
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(c.told)) << qPrintable(shown[0]);
            EXPECT_TRUE(TraceText().contains(QStringLiteral("[Survey] ") + shown[0])) << "the log keeps its tag";
        }
        // The marker of this run names no recording while none runs.
        EXPECT_EQ(MarkerLines(CSurveyApp::RunMarkerPath()).mid(0, 2), QStringList({app.GetProjectPath(), QString()}));
        app.ExitInstance();
    }
    for (const QString& folder : {QFileInfo(backup).absolutePath(), QFileInfo(rescued).absolutePath()})
        QDir(folder).removeRecursively();
}

// A start that reopens the project of a run cut short may itself be cut (a crash while the
// project is settled): until it has told which recordings were cut short, its own marker names
// them, with the project, so that the start after it still tells them. A dead run's marker beside
// the first goes once this run's marker names what it named.
TEST(Start, ARecordingCutShortIsStillToldAfterAStartThatWasCutShortToo)
{
    const QString crashed = QFileInfo(NewProject(QStringLiteral("CutTwice"), kNoProjection)).absoluteFilePath();
    const QString rawData = QFileInfo(crashed).absolutePath() + QStringLiteral("/RawData");
    const QString beside = bvplatform::CommonDataFolder() + QStringLiteral("/Bathovista.999999.running");
    const QByteArray records = "NAM RAW00003\nPOS 00000003 00000005 1700000000.500 0.200 600000.500 5770000.250 45.100 "
                               "2.300 4.500000000 52.100000000 123456.700\n";
    const QString raw3 = rawData + QStringLiteral("/RAW00003");
    const QString raw4 = rawData + QStringLiteral("/RAW00004");
    const struct {
        const char* name;
        QByteArray marker;        // left by the run that did not end
        QByteArray besideMarker;  // left by a second run that did not end; empty: none
        QStringList cutShort;     // told, in this order
    } cases[] = {
        {"the run that was recording", crashed.toUtf8() + '\n' + raw3.toUtf8() + '\n', {}, {raw3}},
        {"a start after it, cut before it told", crashed.toUtf8() + "\n\n4242\nhost\n-1\n" + raw3.toUtf8() + '\n', {}, {raw3}},
        {"both", crashed.toUtf8() + '\n' + raw4.toUtf8() + "\n4242\nhost\n-1\n" + raw3.toUtf8() + '\n', {}, {raw4, raw3}},
        {"a dead run's marker beside it", crashed.toUtf8() + '\n' + raw3.toUtf8() + '\n',
         "/elsewhere/Other.bvp\n" + raw4.toUtf8() + '\n', {raw3, raw4}},
    };
    SetRecentOnStartup(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(crashed, kNoProjection);
        WriteFile(raw3, records);
        WriteFile(raw4, QByteArray(records).replace("RAW00003", "RAW00004"));
        WriteFile(CSurveyApp::RunMarkerPath(), c.marker);
        QFile::remove(beside);
        if (!c.besideMarker.isEmpty())
            WriteFile(beside, c.besideMarker);

        CStartOptions start;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        // The project asks for a coordinate system after it is named and before its RawData is
        // settled: the marker as a crash in the settling would leave it.
        QStringList duringOpen;
        bool besideDuringOpen = true;
        app.shellSlots.coordSysDialog = [&](QWidget*) {
            duringOpen = MarkerLines(CSurveyApp::RunMarkerPath());
            besideDuringOpen = QFileInfo::exists(beside);
            CCoordSys utm;
            utm.gridId = 32631;
            app.cfg->SetMapCoordSys(utm);
            return true;
        };
        {
            CBoxAnswerer ok(QMessageBox::Ok);
            ASSERT_TRUE(app.InitInstance(start));
        }
        EXPECT_EQ(app.GetProjectPath(), crashed);
        ASSERT_EQ(duringOpen.size(), 5 + c.cutShort.size()) << qPrintable(duringOpen.join('|'));
        EXPECT_EQ(duringOpen.mid(0, 2), QStringList({crashed, QString()}));
        EXPECT_EQ(duringOpen.mid(5), c.cutShort);
        EXPECT_FALSE(besideDuringOpen);
        QStringList shown;
        for (int n = 0; n < 10; ++n) {
            const QList<CDialogError*> open = app.ErrorBoxesUnanswered();
            if (open.isEmpty() || !open.first()->isVisible())
                break;
            shown << open.first()->findChild<QLabel*>(QStringLiteral("1383"))->text();
            open.first()->accept();
        }
        QStringList expected;
        for (const QString& path : c.cutShort)
            expected << QStringLiteral("Recording %1 was cut short when the previous run ended: [%2] holds 1 records on "
                                       "disk; what was recorded after them is lost.")
                            .arg(QFileInfo(path).fileName(), path);
        EXPECT_EQ(shown.join('\n').toStdString(), expected.join('\n').toStdString());
        // Told: the marker names the project alone.
        const QStringList after = MarkerLines(CSurveyApp::RunMarkerPath());
        EXPECT_EQ(after.size(), 5) << qPrintable(after.join('|'));
        EXPECT_EQ(after.mid(0, 2), QStringList({crashed, QString()}));
        app.ExitInstance();
    }
    QFile::remove(beside);
}

// The demo project is installed whole or not at all: a file that cannot be copied is named with
// its reason, the files copied are removed again (so the next start installs it anew), nothing
// opens, and the box comes once the main window is up.
TEST(Start, ADemoThatCannotBeInstalledWholeIsToldAndNotKept)
{
    const QString root = bvtest::NewTempFolder(QStringLiteral("program"));
    WriteFile(root + QStringLiteral("/data/Demo/demo.bvp"), kUtmProject);
    WriteFile(root + QStringLiteral("/data/Demo/RawData/RAW00001.RAW"), "NAM RAW00001\n");
    WriteFile(root + QStringLiteral("/data/Demo/Maps/chart.tif"), "a chart");
    const QString demo = GetDemoProjectPath();
    const QString folder = QFileInfo(demo).absolutePath();
    QDir(folder).removeRecursively();
    // A folder where the chart goes: that copy fails.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Maps/chart.tif")));
    const QString told = QStringLiteral("The demo project cannot be installed into [%1]: 1 of 3 files could not be copied: "
                                        "[%1/Maps/chart.tif] (Destination file exists). The files copied were "
                                        "removed; the demo project is not opened.")
                             .arg(folder);

    SetRecentOnStartup(false);
    CSurveyApp app;
    CShellProjectObjects objects(app);
    CStartOptions start;
    start.projectPath = NewProject(QStringLiteral("Open"));
    ASSERT_TRUE(app.InitInstance(start));
    bvplatform::SetProgramRootOverride(root);
    QString installed = QStringLiteral("<not called>");
    {
        bvtest::CLogCapture log;
        installed = CSurveyApp::InstallDemoProject();
        EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{QStringLiteral("[Survey] ") + told});
    }
    EXPECT_EQ(installed, QString());
    EXPECT_FALSE(QFileInfo::exists(demo));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/RawData/RAW00001.RAW")));
    QStringList shown;
    ASSERT_TRUE(PumpUntil(
        [&shown] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                    shown << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                    d->accept();
                }
            return !shown.isEmpty();
        },
        10000));
    EXPECT_EQ(shown, QStringList{told});

    // With the way clear, the next installation is whole.
    QDir(folder + QStringLiteral("/Maps/chart.tif")).removeRecursively();
    EXPECT_EQ(CSurveyApp::InstallDemoProject(), demo);
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/Maps/chart.tif")), QByteArray("a chart"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/RawData/RAW00001.RAW")), QByteArray("NAM RAW00001\n"));
    bvplatform::SetProgramRootOverride(bvtest::StageDir());
    app.ExitInstance();
    QDir(folder).removeRecursively();
}

// A live program holds the lock of its run marker and of its project; what the marker says of
// that program (process, host, start time) decides nothing. A locked marker is no run that did
// not end: nothing is reopened or called cut short, and the project stays that program's - a
// start asked to open it, by any path, says so, opens nothing, and writes its own marker beside
// the other one. A marker whose lock is free is a run that did not end, whatever host or start
// time it names: its recording is told and its project opens.
TEST(Start, TheMarkerOfALiveProgramIsNoCrashAndItsProjectStaysItsOwn)
{
    const QString held = QFileInfo(NewProject(QStringLiteral("Held"))).absoluteFilePath();
    const QString link = QFileInfo(held).absolutePath() + QStringLiteral("-link");
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(QFileInfo(held).absolutePath(), link));
    const QString heldByLink = link + QLatin1Char('/') + QFileInfo(held).fileName();
    const QString raw = QFileInfo(held).absolutePath() + QStringLiteral("/RawData/RAW00001");
    const QString host = QSysInfo::machineHostName();
    const qint64 livePid = 4628;
    const qint64 liveStarted = 1700000000000;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString selfStarted = QString::number(StartedAt(QCoreApplication::applicationPid()));
    const QString beside = bvplatform::CommonDataFolder() + QStringLiteral("/Bathovista.%1.running").arg(self);
    const auto refusal = [&](const QString& path) {
        return QStringLiteral("The project [%1] is open in another Bathovista program (pid %2 on %3, started %4): "
                              "it is not opened here, and nothing is recorded into it from here. Close it there first.")
            .arg(path).arg(livePid).arg(host, QDateTime::fromMSecsSinceEpoch(liveStarted, Qt::UTC)
                                                   .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'")));
    };
    const QString cutShort = QStringLiteral("Recording RAW00001 was cut short when the previous run ended: none of its records "
                                            "are on disk ([%1] was never written).").arg(raw);
    const struct {
        const char* name;
        bool alive;              // the other program holds its marker's and its project's lock
        qint64 pid, started;     // what its marker says of it
        QString host;
        QString commandLine;
    } cases[] = {
        {"a live program, no project named", true, livePid, liveStarted, host, QString()},
        {"a live program, its project named", true, livePid, liveStarted, host, held},
        {"a live program, its project named through a link", true, livePid, liveStarted, host, heldByLink},
        {"a live program whose start time reads otherwise (clock stepped)", true, QCoreApplication::applicationPid(),
         StartedAt(QCoreApplication::applicationPid()) + 1000, host, QString()},
        {"a program that ended", false, livePid, liveStarted, host, QString()},
        {"a program that ended on a host since renamed", false, livePid, liveStarted, host + QStringLiteral("-before"),
         held},
        {"a program that ended, its number now this one's", false, QCoreApplication::applicationPid(),
         StartedAt(QCoreApplication::applicationPid()), host, QString()},
    };
    SetRecentOnStartup(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
        const QByteArray marker = held.toUtf8() + '\n' + raw.toUtf8() + '\n' + QByteArray::number(c.pid) + '\n' +
            c.host.toUtf8() + '\n' + QByteArray::number(c.started) + '\n';
        WriteFile(CSurveyApp::RunMarkerPath(), marker);
        // The other program: its locks on its own open files.
        bvplatform::CFileLock otherMarker;
        CProjectFolder otherProject;
        if (c.alive) {
            ASSERT_EQ(otherMarker.Take(CSurveyApp::RunMarkerPath()), bvplatform::CFileLock::Taken);
            ASSERT_EQ(otherProject.Lock(held, QByteArray::number(livePid) + '\n' + host.toUtf8() + '\n' +
                                                  QByteArray::number(liveStarted) + '\n'),
                      bvplatform::CFileLock::Taken);
            ASSERT_EQ(otherProject.NoteError(), QString());
        }

        // The reports as they come (a failed open waits until its report is answered).
        QStringList shown;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&shown]() {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                    shown << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                    d->accept();
                }
            for (QMessageBox* box : MessageBoxes()) {
                shown << box->text();
                box->accept();
            }
        });
        answer.start(20);
        CStartOptions start;
        start.projectPath = c.commandLine;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        ASSERT_TRUE(PumpUntil([&shown] { return !shown.isEmpty(); }, 10000));
        PumpUntil([] { return false; }, 200);
        answer.stop();
        const QString trace = TraceText();
        if (c.alive) {
            const QStringList told = c.commandLine.isEmpty()
                ? QStringList{QStringLiteral("Create new project: not available yet.")}
                : QStringList{refusal(c.commandLine), QStringLiteral("Create new project: not available yet.")};
            EXPECT_EQ(shown, told);
            EXPECT_EQ(app.GetProjectPath(), QString());
            EXPECT_FALSE(trace.contains(QStringLiteral("did not end cleanly"))) << qPrintable(trace);
            EXPECT_FALSE(trace.contains(QStringLiteral("cut short"))) << qPrintable(trace);
            EXPECT_EQ(trace.contains(QStringLiteral("[Survey] ") + refusal(c.commandLine)), !c.commandLine.isEmpty())
                << qPrintable(trace);
            // The other program's marker stays as it wrote it; this run's is beside it.
            EXPECT_EQ(ReadFile(CSurveyApp::RunMarkerPath()), marker);
            EXPECT_EQ(MarkerLines(beside), QStringList({QString(), QString(), self, host, selfStarted}));
            app.ExitInstance();
            EXPECT_FALSE(QFileInfo::exists(beside));
            EXPECT_EQ(ReadFile(CSurveyApp::RunMarkerPath()), marker);
        } else {
            EXPECT_EQ(shown, QStringList{cutShort});
            EXPECT_EQ(app.GetProjectPath(), held);
            // Reopened when no project is named; the one named is that project here.
            EXPECT_EQ(trace.contains(QStringLiteral("[Survey] The previous run did not end cleanly; reopening project: [%1].").arg(held)),
                      c.commandLine.isEmpty()) << qPrintable(trace);
            EXPECT_FALSE(trace.contains(QStringLiteral("is open in another"))) << qPrintable(trace);
            EXPECT_EQ(MarkerLines(CSurveyApp::RunMarkerPath()), QStringList({held, QString(), self, host, selfStarted}));
            EXPECT_FALSE(QFileInfo::exists(beside));
            // This program holds the project now: another program is kept out.
            CProjectFolder second;
            EXPECT_EQ(second.Lock(heldByLink, "second\n"), bvplatform::CFileLock::Held);
            // and keeps it when it opens the project again.
            EXPECT_TRUE(app.GetDocument()->OnOpenDocument(held));
            EXPECT_EQ(second.Lock(held, "second\n"), bvplatform::CFileLock::Held) << "reopened";
            app.ExitInstance();
            EXPECT_FALSE(QFileInfo::exists(CSurveyApp::RunMarkerPath()));
            EXPECT_EQ(second.Lock(held, "second\n"), bvplatform::CFileLock::Taken) << "freed at the end";
        }
    }
    QFile::remove(CSurveyApp::RunMarkerPath());
    QFile::remove(link);
}

// A project is its folder. Another program holds the folder of demo.bvp: a copy of the project
// file beside it, a hard link to it and a link to it from another folder are all refused, and
// the refusal names that program. With the folder free, the project opened through the link is
// the file the link reaches: its path, its folder and the recording's place are that folder's,
// and the lock is on it, not on the link's folder. A lock file an older version left beside the
// project file blocks nothing.
TEST(Start, AProjectIsItsFolderWhateverFileOrLinkNamesIt)
{
    // Named as the system names it (a link reaches the file by that path).
    const QString demo = QFileInfo(NewProject(QStringLiteral("Demo"))).canonicalFilePath();
    const QString folder = QFileInfo(demo).absolutePath();
    const QString copy = folder + QStringLiteral("/copy.bvp");
    const QString hard = folder + QStringLiteral("/hard.bvp");
    const QString elsewhere = QFileInfo(QFileInfo(NewProject(QStringLiteral("Elsewhere"))).canonicalFilePath()).absolutePath();
    const QString link = elsewhere + QStringLiteral("/link.bvp");
    QFile::remove(copy);
    QFile::remove(hard);
    QFile::remove(link);
    ASSERT_TRUE(QFile::copy(demo, copy));
    ASSERT_EQ(::link(QFile::encodeName(demo).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(QDir(elsewhere).relativeFilePath(demo)).constData(),
                        QFile::encodeName(link).constData()), 0);
    // What an older version leaves: its lock file beside the project file, readable by its owner.
    const QString oldLock = folder + QStringLiteral("/.Demo.bvp.lock");
    WriteFile(oldLock, "4628\nsomewhere\n1700000000000\n");
    ASSERT_EQ(::chmod(QFile::encodeName(oldLock).constData(), 0600), 0);
    QDir(folder + QStringLiteral("/RawData")).removeRecursively();
    QDir(elsewhere + QStringLiteral("/RawData")).removeRecursively();
    const QString host = QSysInfo::machineHostName();
    const QByteArray otherNote = "4628\n" + host.toUtf8() + "\n1700000000000\n";
    SetRecentOnStartup(false);

    const struct {
        const char* name;
        QString named;
        bool held;
    } cases[] = {
        {"a copy of the project file, held", copy, true},
        {"a hard link to it, held", hard, true},
        {"a link to it from another folder, held", link, true},
        {"the link, the folder free", link, false},
        {"the copy, the folder free", copy, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
        QFile::remove(CSurveyApp::RunMarkerPath());
        CProjectFolder other;
        if (c.held) {
            ASSERT_EQ(other.Lock(demo, otherNote), bvplatform::CFileLock::Taken);
        }
        CStartOptions start;
        start.projectPath = c.named;
        start.unattended = true;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        const QString trace = TraceText();
        const QString refusal =
            QStringLiteral("[Survey] The project [%1] is open in another Bathovista program (pid 4628 on %2, started "
                           "2023-11-14 22:13:20 UTC): it is not opened here, and nothing is recorded into it from here. "
                           "Close it there first.").arg(c.named, host);
        if (c.held) {
            EXPECT_TRUE(trace.contains(refusal)) << qPrintable(trace);
            EXPECT_EQ(app.HeldProjectRefusal(), refusal);
            EXPECT_EQ(app.GetProjectPath(), QString());
            EXPECT_FALSE(app.Project().IsLocked());
            EXPECT_EQ(ReadFile(CProjectFolder::NotePath(folder)), otherNote);
            app.ExitInstance();
            EXPECT_EQ(ReadFile(CProjectFolder::NotePath(folder)), otherNote) << "the holder's note stays";
            continue;
        }
        const QString expected = c.named == link ? demo : copy;
        EXPECT_FALSE(trace.contains(QStringLiteral("is open in"))) << qPrintable(trace);
        EXPECT_EQ(app.HeldProjectRefusal(), QString());
        EXPECT_EQ(app.GetProjectPath(), expected);
        EXPECT_EQ(app.Project().Folder(), folder);
        EXPECT_EQ(GetProjectFolder(), folder);
        EXPECT_EQ(GetProjectRawDataFolder(), folder + QStringLiteral("/RawData/"));
        CRawDataFile* recording = app.rawDataFiles->NewFile();
        ASSERT_NE(recording, nullptr);
        EXPECT_EQ(recording->path, folder + QStringLiteral("/RawData/RAW00001"));
        app.rawDataFiles->Remove(recording);
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/RawData")).isDir());
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/RawData"))) << "nothing made in the link's folder";
        // The folder is held by this program through any file in it; the link's folder is free.
        EXPECT_TRUE(app.Project().IsLocked());
        EXPECT_EQ(MarkerLines(CSurveyApp::RunMarkerPath()).value(0), expected);
        EXPECT_EQ(MarkerLines(CProjectFolder::NotePath(folder)),
                  MarkerLines(CSurveyApp::RunMarkerPath()).mid(2));
        CProjectFolder second;
        for (const QString& path : {demo, copy, hard, link})
            EXPECT_EQ(second.Lock(path, "second\n"), bvplatform::CFileLock::Held) << qPrintable(path);
        EXPECT_EQ(second.Lock(elsewhere + QStringLiteral("/Elsewhere.bvp"), "second\n"), bvplatform::CFileLock::Taken);
        second.Unlock();
        app.ExitInstance();
        EXPECT_FALSE(QFileInfo::exists(CProjectFolder::NotePath(folder))) << "the note goes with the lock";
        EXPECT_EQ(second.Lock(link, "second\n"), bvplatform::CFileLock::Taken) << "freed at the end";
        EXPECT_EQ(ReadFile(oldLock), QByteArray("4628\nsomewhere\n1700000000000\n"));
    }
    QFile::remove(link);
}

// A run marker that is no text this program writes (binary bytes, a pipe where the file should
// be) never holds up the start and is never read as the name of a recording.
TEST(Start, AMarkerThatIsNoMarkerIsNeitherWaitedOnNorReadAsARecording)
{
    const QString project = QFileInfo(NewProject(QStringLiteral("Garbage"))).absoluteFilePath();
    const QString marker = CSurveyApp::RunMarkerPath();
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString beside = bvplatform::CommonDataFolder() + QStringLiteral("/Bathovista.%1.running").arg(self);
    QByteArray binary = project.toUtf8() + '\n';
    for (int i = 0; i < 300; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256);
    const struct {
        const char* name;
        bool fifo;
        QByteArray text;
        QString logged;
        QString ownMarker;
    } cases[] = {
        {"binary bytes", false, binary,
         QStringLiteral("[Survey] The run marker [%1] left by a run that did not end cleanly is damaged (%2 bytes that are "
                        "not the project and recording it names); it is not read, and no recording of that run can be told.")
             .arg(marker).arg(binary.size()), marker},
        {"a pipe", true, QByteArray(),
         QStringLiteral("[Survey] The run marker [%1] cannot be used: it is not a regular file.").arg(marker), beside},
    };
    SetRecentOnStartup(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
        QFile::remove(marker);
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(marker).constData(), 0600), 0);
        else
            WriteFile(marker, c.text);
        CStartOptions start;
        start.projectPath = project;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                shown << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                d->accept();
            }
        const QString trace = TraceText();
        EXPECT_EQ(shown, QStringList());
        EXPECT_FALSE(trace.contains(QStringLiteral("cut short"))) << qPrintable(trace);
        EXPECT_TRUE(trace.contains(c.logged)) << qPrintable(trace);
        EXPECT_EQ(app.GetProjectPath(), project);
        EXPECT_EQ(MarkerLines(c.ownMarker).mid(0, 2), QStringList({project, QString()}));
        app.ExitInstance();
        EXPECT_FALSE(QFileInfo::exists(c.ownMarker));
    }
    QFile::remove(marker);
}

// A project in a folder that cannot be locked (this user may write it and open its files, but
// not read the folder itself) opens as before, and the log says it is not locked against a
// second program.
TEST(Start, AProjectWhereNoLockCanBeMadeOpensAndSaysSo)
{
    const QString project = QFileInfo(NewProject(QStringLiteral("NoLock"))).absoluteFilePath();
    const QString folder = QFileInfo(project).absolutePath();
    ASSERT_TRUE(CreateProjectFolders(folder));
    QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
    QFile::remove(CSurveyApp::RunMarkerPath());
    SetRecentOnStartup(false);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0333), 0);
    {
        // As root, this thread gives up the right to read any folder while it opens the project.
        CWithoutFolderOverride asAnyone;
        CStartOptions start;
        start.projectPath = project;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        EXPECT_EQ(app.GetProjectPath(), project);
        EXPECT_FALSE(app.Project().IsLocked());
        EXPECT_EQ(app.ProjectHolder(project), QString());
        EXPECT_TRUE(TraceText().contains(QStringLiteral("[Survey] The project [%1] is not locked against a second program: "
                                                        "its folder [%2] cannot be locked (Permission denied).")
                                             .arg(project, folder))) << qPrintable(TraceText());
        app.ExitInstance();
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(QFileInfo::exists(CProjectFolder::NotePath(folder)));
}

// A configuration file found damaged at start is told in a box once the main window is up: the
// file, what was loaded in its place and where the damaged file is kept.
TEST(Start, ADamagedConfigurationIsToldInABoxOnceTheWindowIsUp)
{
    const QString project = NewProject(QStringLiteral("AfterDamage"));
    const QString main = GetConfigFolder() + QStringLiteral("config.xml");
    const QString backup = GetConfigFolder() + QStringLiteral("config.bak");
    const struct {
        const char* name;
        bool backup;
        const char* told;   // %1 the file, %2 its backup
        const char* screen;
    } cases[] = {
        {"a good backup", true,
         "The settings file %1 is damaged; the settings of its backup %2 were loaded instead. The damaged file is kept "
         "as %1.damaged.", "dialog_config_damaged_backup"},
        {"no backup", false,
         "The settings file %1 is damaged and there is no backup %2; the settings read before the damage and the "
         "defaults for the rest are in use. The damaged file is kept as %1.damaged.", "dialog_config_damaged_defaults"},
    };
    const auto removeCopies = [&] {
        for (const QString& name : QDir(GetConfigFolder()).entryList({QStringLiteral("config.xml.damaged*")}, QDir::Files))
            QFile::remove(GetConfigFolder() + name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRecentOnStartup(false);
        removeCopies();
        const QByteArray sound = ReadFile(main);
        ASSERT_TRUE(sound.contains("</configuration>"));
        if (c.backup)
            WriteFile(backup, sound);
        else
            QFile::remove(backup);
        WriteFile(main, sound.left(sound.size() / 2));
        QFile::remove(CSurveyApp::RunMarkerPath());
        const QString told = QString::fromLatin1(c.told).replace(QStringLiteral("%1"), main).replace(QStringLiteral("%2"), backup);

        CStartOptions start;
        start.projectPath = project;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                shown << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                SaveScreen(Grab(d), QString::fromLatin1(c.screen));
                d->accept();
            }
        EXPECT_EQ(shown, QStringList{told});
        EXPECT_TRUE(TraceText().contains(QStringLiteral("[Config] ") + told)) << "the log keeps it with its tag";
        EXPECT_FALSE(TraceText().contains(QStringLiteral("loading the backup")));
        EXPECT_EQ(ReadFile(main + QStringLiteral(".damaged")), sound.left(sound.size() / 2));
        EXPECT_EQ(app.GetProjectPath(), QFileInfo(project).absoluteFilePath());
        app.ExitInstance();
    }
    removeCopies();
    SetRecentOnStartup(false);
}

// A box shown at start is answered before the devices open their windows: the Simulator's window
// stays above every other window and would hide the box and its text. Once the box is answered,
// the devices start as before.
TEST(Start, ABoxShownAtStartIsAnsweredBeforeTheDevicesOpenTheirWindows)
{
    const QString project = QFileInfo(NewProject(QStringLiteral("BoxFirst"))).absoluteFilePath();
    const QString raw = QFileInfo(project).absolutePath() + QStringLiteral("/RawData/RAW00007");
    QFile::remove(raw);
    // A run that ended while recording: its recording is told in a box at start.
    WriteFile(CSurveyApp::RunMarkerPath(), project.toUtf8() + '\n' + raw.toUtf8() + '\n');
    SetRecentOnStartup(false);
    const auto simulatorWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible() ? 1 : 0;
        return n;
    };

    CStartOptions start;
    start.projectPath = project;
    start.demo = true;   // the Simulator configured as device
    CSurveyApp app;
    CShellProjectObjects objects(app);
    ASSERT_TRUE(app.InitInstance(start));
    QList<CDialogError*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible())
            boxes << d;
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->findChild<QLabel*>(QStringLiteral("1383"))->text(),
              QStringLiteral("Recording RAW00007 was cut short when the previous run ended: none of its records are on "
                             "disk ([%1] was never written).").arg(raw));
    EXPECT_TRUE(boxes[0]->isModal());
    EXPECT_EQ(simulatorWindows(), 0) << "a device window opened over the box";
    EXPECT_TRUE(TraceText().contains(QStringLiteral("[Survey] The devices start once the message shown at start is answered.")));
    boxes[0]->accept();
    EXPECT_EQ(simulatorWindows(), 1) << "the devices did not start once the box was answered";
    EXPECT_TRUE(TraceText().contains(QStringLiteral("[Survey] Plugin has been started without errors: [Bathovista Simulator Plugin].")));
    app.StopPlugins();
    app.ExitInstance();
}

// A first start, no place of the Simulator's window stored yet: the window comes up on the screen,
// inside its available area and clear of the main window's menu bar and tool bars, frame included
// (not centred over the main window, where a window as high as this one covers them). On a screen
// too low for all of it below the bars, its values scroll and every one of them can be brought into
// view; its buttons stay in view. A value typed in keeps the window's place, and the next start
// shows the window there, at the same size. Run headless, and under a window manager
// (QT_QPA_PLATFORM=xcb), which frames the windows and maximises the main window only after they
// are shown.
TEST(Start, TheSimulatorsFirstPlaceIsClearOfTheMenuBarAndToolBars)
{
    const QString project = QFileInfo(NewProject(QStringLiteral("FirstPlace"))).absoluteFilePath();
    SetRecentOnStartup(false);
    CProfile::DeleteSection(QStringLiteral("Simulator"));
    CProfile::DeleteSection(QStringLiteral("Preferences/Simulator"));
    QRect firstPlace;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "first start" : "next start");
        QFile::remove(CSurveyApp::RunMarkerPath());
        CStartOptions start;
        start.projectPath = project;
        start.demo = true;   // the Simulator configured as device
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        QWidget* simulator = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible())
                simulator = w;
        ASSERT_NE(simulator, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(simulator));
        const QRect screen = frame->screen()->availableGeometry();
        // The main window as the window manager leaves it: maximised to the screen's available area.
        if (frame->isMaximized()) {
            EXPECT_TRUE(PumpUntil([&] { return frame->frameGeometry() == screen; }, 5000));
        }

        const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
        const auto covered = [&] {
            QStringList bars;
            if (simulator->frameGeometry().intersects(global(frame->menuBar())))
                bars << QStringLiteral("the menu bar");
            for (QToolBar* bar : frame->findChildren<QToolBar*>())
                if (bar->isVisible() && frame->toolBarArea(bar) != Qt::NoToolBarArea &&
                    simulator->frameGeometry().intersects(global(bar)))
                    bars << QStringLiteral("tool bar ") + bar->objectName();
            return bars;
        };
        const auto placed = [&] {
            return screen.contains(simulator->frameGeometry()) && covered().isEmpty() &&
                   (run == 1 || simulator->frameGeometry() == firstPlace);
        };
        EXPECT_TRUE(PumpUntil(placed, 5000));
        const QRect at = simulator->frameGeometry();
        EXPECT_TRUE(screen.contains(at)) << "the Simulator's frame " << at.x() << "," << at.y() << " " << at.width()
                                         << "x" << at.height() << " is not inside the screen's available " << screen.x()
                                         << "," << screen.y() << " " << screen.width() << "x" << screen.height();
        EXPECT_TRUE(covered().isEmpty()) << "the Simulator's frame " << at.x() << "," << at.y() << " " << at.width()
                                         << "x" << at.height() << " covers "
                                         << covered().join(QStringLiteral(", ")).toStdString();
        EXPECT_GT(at.top(), global(frame->menuBar()).bottom());
        EXPECT_TRUE(frame->menuBar()->isVisible());
        if (run == 2) {
            EXPECT_EQ(at, firstPlace) << "the next start shows the Simulator at " << at.x() << "," << at.y() << " "
                                      << at.width() << "x" << at.height() << ", the first at " << firstPlace.x() << ","
                                      << firstPlace.y() << " " << firstPlace.width() << "x" << firstPlace.height();
        }
        // The screen for a person to look at: the display's pixels under a window manager, else the
        // two windows drawn at their places, with the Simulator's frame outlined.
        QImage desktop;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            desktop = frame->screen()->grabWindow(0).toImage();
        } else {
            desktop = QImage(frame->screen()->geometry().size(), QImage::Format_RGB32);
            desktop.fill(QColor(40, 60, 90));
            QPainter painter(&desktop);
            painter.drawPixmap(frame->geometry().topLeft(), frame->grab());
            painter.drawPixmap(simulator->geometry().topLeft(), simulator->grab());
            painter.setPen(Qt::red);
            painter.drawRect(at.adjusted(0, 0, -1, -1));
        }
        SaveScreen(desktop, QStringLiteral("Simulator_start%1_desktop").arg(run));

        // Every value can be scrolled into view, and the buttons are in view.
        auto* values = simulator->findChild<QScrollArea*>();
        ASSERT_NE(values, nullptr);
        for (int id : {1000, 1001, 1026, 1028, 1002, 1003, 1029, 1006, 1007, 1030, 1020, 1021, 1022, 1031, 1027, 1032}) {
            auto* control = simulator->findChild<QWidget*>(QString::number(id));
            ASSERT_NE(control, nullptr) << id;
            // Once the window's last resize is laid out.
            const auto shown = [&] {
                const QRect whole(control->mapTo(values->widget(), QPoint(0, 0)), control->size());
                values->ensureVisible(whole.center().x(), whole.center().y(), whole.width() / 2 + 1, whole.height() / 2 + 1);
                return values->viewport()->rect().contains(
                    QRect(control->mapTo(values->viewport(), QPoint(0, 0)), control->size()));
            };
            EXPECT_TRUE(PumpUntil(shown, 3000)) << id;
        }
        for (const char* id : {"1014", "1015", "1016"}) {
            auto* button = simulator->findChild<QPushButton*>(QString::fromLatin1(id));
            ASSERT_NE(button, nullptr) << id;
            EXPECT_TRUE(simulator->rect().contains(QRect(button->mapTo(simulator, QPoint(0, 0)), button->size()))) << id;
        }
        SaveScreen(simulator, QStringLiteral("Simulator_start%1").arg(run));
        if (run == 1) {
            // A heading typed in: the window's place is kept with the values.
            firstPlace = at;
            auto* heading = simulator->findChild<QLineEdit*>(QStringLiteral("1002"));
            ASSERT_NE(heading, nullptr);
            QTest::keyClicks(heading, QStringLiteral("5"));
        }
        app.StopPlugins();
        app.ExitInstance();
    }
    CProfile::DeleteSection(QStringLiteral("Simulator"));
    CProfile::DeleteSection(QStringLiteral("Preferences/Simulator"));
}

// The Simulator's window comes back where the surveyor left it: a move (and a resize) is stored, also
// when the program ends at once after it. A place stored on a larger screen, or over the bars, comes
// back inside the screen's available area and below the main window's menu bar and tool bars, frame
// included, as near to it as they allow.
TEST(Start, TheSimulatorComesBackWhereItWasLeftAndInsideTheScreen)
{
    const QString project = QFileInfo(NewProject(QStringLiteral("KeptPlace"))).absoluteFilePath();
    SetRecentOnStartup(false);
    // Moved and made lower by the surveyor, then the program ends: at once, or after a moment.
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "ended at once after the move" : "ended a moment after the move");
        CProfile::DeleteSection(QStringLiteral("Simulator"));
        CProfile::DeleteSection(QStringLiteral("Preferences/Simulator"));
        QRect left;
        {
            SimulatorRun run;
            BeginSimulatorRun(run, project);
            if (HasFatalFailure())
                return;
            QWidget* w = run.simulator;
            const QRect first = w->frameGeometry();
            EXPECT_TRUE(PumpUntil([&] { return run.screen.contains(w->frameGeometry()); }, 5000));
            const QMargins frame(w->geometry().left() - w->frameGeometry().left(), w->geometry().top() - w->frameGeometry().top(),
                                 w->frameGeometry().right() - w->geometry().right(),
                                 w->frameGeometry().bottom() - w->geometry().bottom());
            const int minimum = std::max(w->minimumHeight(), w->minimumSizeHint().height());
            const int height = std::max(minimum, w->height() - 60);
            ASSERT_LT(height, w->height()) << "the window is already at its minimum height";
            // Lower by up to 60 and down by as much, and 40 to the side that has room.
            const int dx = w->frameGeometry().left() - 40 >= run.screen.left() ? -40 : 40;
            const QRect moved(w->geometry().topLeft() + QPoint(dx, w->height() - height), QSize(w->width(), height));
            ASSERT_TRUE(run.screen.contains(moved.marginsAdded(frame)));
            w->setGeometry(moved);
            EXPECT_TRUE(PumpUntil([&] { return w->geometry() == moved; }, 5000))
                << "the window is at " << RectText(w->geometry()) << ", not at " << RectText(moved);
            if (!atOnce)
                QTest::qWait(1500);
            left = w->frameGeometry();
            EXPECT_NE(left, first);
            EndSimulatorRun(run);
        }
        SimulatorRun run;
        BeginSimulatorRun(run, project);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(PumpUntil([&] { return run.simulator->frameGeometry() == left; }, 5000))
            << "the next start shows the Simulator at " << RectText(run.simulator->frameGeometry()) << ", it was left at "
            << RectText(left);
        EndSimulatorRun(run);
    }

    // Stored places the screen or the bars leave no room for.
    // Where the window comes back: at the stored left (the window's own, inside its frame), or its
    // frame at an edge of the available area, or just below the bars.
    enum Edge { KeptLeft, AtLeft, AtRight, AtTop, AtBottom };
    const struct {
        const char* name;
        QPoint at;                  // the stored place, relative to the available area's top left
        Edge horizontal, vertical;
    } cases[] = {
        {"stored on a larger screen, beyond this one's right and bottom", {2400, 1500}, AtRight, AtBottom},
        {"stored at the top of the screen, over the menu bar", {60, 0}, KeptLeft, AtTop},
        {"stored above and left of the screen", {-300, -700}, AtLeft, AtTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProfile::DeleteSection(QStringLiteral("Simulator"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        StoreSimulatorPlace(QRect(area.topLeft() + c.at, QSize(420, 2000)));
        SimulatorRun run;
        BeginSimulatorRun(run, project);
        if (HasFatalFailure())
            return;
        QWidget* w = run.simulator;
        const auto wrong = [&] {
            const QRect f = w->frameGeometry();
            QStringList faults;
            if (!run.screen.contains(f))
                faults << QStringLiteral("not inside the available area");
            if (f.top() <= run.barsBottom)
                faults << QStringLiteral("over the bars");
            if (c.horizontal == KeptLeft && w->geometry().left() != area.left() + c.at.x())
                faults << QStringLiteral("moved sideways");
            if (c.horizontal == AtLeft && f.left() != run.screen.left())
                faults << QStringLiteral("not at the left edge");
            if (c.horizontal == AtRight && f.right() != run.screen.right())
                faults << QStringLiteral("not at the right edge");
            const int roomTop = run.barsBottom + 1;
            if (c.vertical == AtTop && f.top() != roomTop)
                faults << QStringLiteral("not just below the bars");
            if (c.vertical == AtBottom && f.bottom() != run.screen.bottom())
                faults << QStringLiteral("not at the bottom");
            if (w->height() < std::max(w->minimumHeight(), w->minimumSizeHint().height()))
                faults << QStringLiteral("below its minimum height");
            return faults.join(QStringLiteral(", "));
        };
        EXPECT_TRUE(PumpUntil([&] { return wrong().isEmpty(); }, 5000))
            << "the Simulator's frame " << RectText(w->frameGeometry()) << " in the available " << RectText(run.screen)
            << " below the bars at " << run.barsBottom << ": " << wrong().toStdString();
        // The two windows drawn at their places on the screen, the Simulator's frame outlined.
        CMainFrame* frame = run.app->GetMainFrame();
        QImage desktop(frame->screen()->geometry().size(), QImage::Format_RGB32);
        desktop.fill(QColor(40, 60, 90));
        {
            QPainter painter(&desktop);
            painter.drawPixmap(frame->geometry().topLeft(), frame->grab());
            painter.drawPixmap(w->geometry().topLeft(), w->grab());
            painter.setPen(Qt::red);
            painter.drawRect(w->frameGeometry().adjusted(0, 0, -1, -1));
        }
        SaveScreen(desktop, QStringLiteral("Simulator_stored_place_%1_desktop").arg(int(&c - cases)));
        EndSimulatorRun(run);
    }
    CProfile::DeleteSection(QStringLiteral("Simulator"));
    CProfile::DeleteSection(QStringLiteral("Preferences/Simulator"));
}

// With two screens, the Simulator's window comes back on the screen its stored place lies on most:
// inside that screen's available area, frame included, moved only as far as that takes, and below
// the main window's menu bar and tool bars only on the main window's screen. Needs two screens:
// CTest runs it as shell_simulator_two_screens, the offscreen platform given two_screens.json.
TEST(Start, TheSimulatorComesBackOnTheScreenItWasLeftOn)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        // Where the screens were configured, one screen is a fault of the configuration.
        ASSERT_FALSE(qEnvironmentVariable("QT_QPA_PLATFORM").contains(QStringLiteral("configfile=")))
            << "the screens configured in " << qEnvironmentVariable("QT_QPA_PLATFORM").toStdString() << " are not there";
        GTEST_SKIP() << "one screen only: run with QT_QPA_PLATFORM=offscreen:configfile=tests/shell/two_screens.json";
    }
    const QString project = QFileInfo(NewProject(QStringLiteral("TwoScreens"))).absoluteFilePath();
    SetRecentOnStartup(false);
    CProfile::DeleteSection(QStringLiteral("Preferences/Simulator"));
    const QRect main = QGuiApplication::primaryScreen()->availableGeometry();
    QRect side;
    for (const QScreen* screen : screens)
        if (screen != QGuiApplication::primaryScreen())
            side = screen->availableGeometry();
    ASSERT_FALSE(main.intersects(side));

    // Where the window's frame comes back: at the stored place, or at an edge of the screen's
    // available area, or just below the main window's bars. The place is stored with a height of
    // 1: the window comes back at its minimum height.
    enum Edge { Kept, AtLeft, AtRight, AtBottom, BelowBars };
    const struct {
        const char* name;
        QPoint at;   // the stored top left, relative to the screen's top left
        bool onSide;
        Edge horizontal, vertical;
    } cases[] = {
        {"left on the second screen", {150, 120}, true, Kept, Kept},
        {"hanging off the second screen's right and bottom edges", {900, 740}, true, AtRight, AtBottom},
        {"hanging off the second screen's left edge onto the main screen, mostly on the second", {-100, 50}, true, AtLeft, Kept},
        {"hanging off the main screen's right edge onto the second, mostly on the main", {980, 300}, false, AtRight, Kept},
        {"on the main screen, over the main window's bars", {60, 0}, false, Kept, BelowBars},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect screen = c.onSide ? side : main;
        const QPoint stored = screen.topLeft() + c.at;
        CProfile::DeleteSection(QStringLiteral("Simulator"));
        StoreSimulatorPlace(QRect(stored, QSize(420, 1)));
        SimulatorRun run;
        BeginSimulatorRun(run, project);
        if (HasFatalFailure())
            return;
        QWidget* w = run.simulator;
        ASSERT_EQ(run.screen, main) << "the main window is not on the primary screen";
        const int height = std::max(w->minimumHeight(), w->minimumSizeHint().height());
        const auto expected = [&] {
            const QMargins frame(w->geometry().left() - w->frameGeometry().left(), w->geometry().top() - w->frameGeometry().top(),
                                 w->frameGeometry().right() - w->geometry().right(),
                                 w->frameGeometry().bottom() - w->geometry().bottom());
            const int frameWidth = w->width() + frame.left() + frame.right();
            const int frameHeight = height + frame.top() + frame.bottom();
            QRect r(stored - QPoint(frame.left(), frame.top()), QSize(frameWidth, frameHeight));
            switch (c.horizontal) {
            case AtLeft: r.moveLeft(screen.left()); break;
            case AtRight: r.moveRight(screen.right()); break;
            default: break;
            }
            switch (c.vertical) {
            case AtBottom: r.moveBottom(screen.bottom()); break;
            case BelowBars: r.moveTop(run.barsBottom + 1); break;
            default: break;
            }
            return r;
        };
        EXPECT_TRUE(PumpUntil([&] { return w->frameGeometry() == expected(); }, 5000))
            << "the Simulator's frame is at " << RectText(w->frameGeometry()) << ", not at " << RectText(expected())
            << "; the main screen's available area " << RectText(main) << ", the second's " << RectText(side)
            << ", the main window's bars end at " << run.barsBottom;
        EXPECT_EQ(RectText(w->screen()->availableGeometry()), RectText(screen)) << "the window is on another screen";
        EXPECT_TRUE(screen.contains(w->frameGeometry()));
        // Both screens drawn side by side with the two windows at their places, the Simulator's
        // frame outlined in red and each screen's available area in white.
        QRect desk;
        for (const QScreen* s : screens)
            desk |= s->geometry();
        QImage desktop(desk.size(), QImage::Format_RGB32);
        desktop.fill(QColor(40, 60, 90));
        {
            QPainter painter(&desktop);
            painter.translate(-desk.topLeft());
            CMainFrame* frame = run.app->GetMainFrame();
            painter.drawPixmap(frame->geometry().topLeft(), frame->grab());
            painter.drawPixmap(w->geometry().topLeft(), w->grab());
            painter.setPen(Qt::white);
            for (const QScreen* s : screens)
                painter.drawRect(s->availableGeometry().adjusted(0, 0, -1, -1));
            painter.setPen(Qt::red);
            painter.drawRect(w->frameGeometry().adjusted(0, 0, -1, -1));
        }
        SaveScreen(desktop, QStringLiteral("Simulator_two_screens_%1").arg(int(&c - cases)));
        EndSimulatorRun(run);
    }
    CProfile::DeleteSection(QStringLiteral("Simulator"));
    CProfile::DeleteSection(QStringLiteral("Preferences/Simulator"));
}

// Two boxes at start (a recording cut short by the last run, a damaged configuration) open one
// after the other at the same place, never one over the other; the devices start once the last
// is answered. The damaged file is kept once, however often the start meets it.
TEST(Start, BoxesAtStartComeOneAfterTheOther)
{
    const QString project = QFileInfo(NewProject(QStringLiteral("TwoBoxes"))).absoluteFilePath();
    const QString raw = QFileInfo(project).absolutePath() + QStringLiteral("/RawData/RAW00009");
    const QString main = GetConfigFolder() + QStringLiteral("config.xml");
    const QString backup = GetConfigFolder() + QStringLiteral("config.bak");
    const auto copies = [&] {
        return QDir(GetConfigFolder()).entryList({QStringLiteral("config.xml.damaged*")}, QDir::AllEntries | QDir::System);
    };
    for (const QString& name : copies())
        QFile::remove(GetConfigFolder() + name);
    SetRecentOnStartup(false);
    const QByteArray sound = ReadFile(main);
    ASSERT_TRUE(sound.contains("</configuration>"));
    const QByteArray damaged = sound.left(sound.size() / 2);
    const QString recordingText = QStringLiteral("Recording RAW00009 was cut short when the previous run ended: none of its "
                                                 "records are on disk ([%1] was never written).").arg(raw);
    const QString configText = QStringLiteral("The settings file %1 is damaged; the settings of its backup %2 were loaded "
                                              "instead. The damaged file is kept as %1.damaged.").arg(main, backup);
    const auto shown = [] {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible())
                texts << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
        return texts;
    };
    const auto answer = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                d->accept();
                return;
            }
    };
    const QString started = QStringLiteral("[Survey] Finished starting plugins.");
    // Two starts after runs that ended while recording, with the same damage each time.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        WriteFile(backup, sound);
        WriteFile(main, damaged);
        WriteFile(CSurveyApp::RunMarkerPath(), project.toUtf8() + '\n' + raw.toUtf8() + '\n');
        CStartOptions start;
        start.projectPath = project;
        // The log keeps its last 200 entries: counted from an empty log, the count cannot stand still
        // because the tests before filled it.
        bvtrace::WaitForTraceWriters(10000);
        QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
        CSurveyApp app;
        CShellProjectObjects objects(app);
        const qsizetype startsBefore = TraceText().count(started);
        ASSERT_TRUE(app.InitInstance(start));
        EXPECT_EQ(shown(), QStringList{recordingText});
        EXPECT_EQ(TraceText().count(started), startsBefore) << "the devices started under a box";
        answer();
        EXPECT_EQ(shown(), QStringList{configText});
        EXPECT_EQ(TraceText().count(started), startsBefore) << "the devices started under a box";
        answer();
        EXPECT_EQ(shown(), QStringList());
        EXPECT_EQ(TraceText().count(started), startsBefore + 1) << "the devices did not start once both were answered";
        EXPECT_EQ(copies(), QStringList{QStringLiteral("config.xml.damaged")});
        EXPECT_EQ(ReadFile(main + QStringLiteral(".damaged")), damaged);
        app.StopPlugins();
        app.ExitInstance();
    }
    for (const QString& name : copies())
        QFile::remove(GetConfigFolder() + name);
    WriteFile(main, sound);
    SetRecentOnStartup(false);
}

TEST(Document, ProjectWithoutCoordinateSystem)
{
    CSurveyApp app;
    app.InitCollections();
    CShellProjectObjects objects(app);
    CMainFrame frame(&app);
    const QString path = NewProject(QStringLiteral("NoProjection"), kNoProjection);

    // Cancel abandons the open.
    {
        CBoxAnswerer cancel(QMessageBox::Cancel);
        EXPECT_FALSE(app.GetDocument()->OnOpenDocument(path));
        ASSERT_EQ(cancel.texts.size(), 1);
        EXPECT_EQ(cancel.texts[0], QStringLiteral("The Bathovista project file you are trying to load does not contain projection "
                                                  "information. It is required to set the correct projection now."));
    }
    EXPECT_TRUE(app.GetProjectPath().isEmpty());

    // OK shows the coordinate system dialog; the question comes back until one is chosen.
    int dialogs = 0;
    app.shellSlots.coordSysDialog = [&](QWidget*) {
        if (++dialogs == 2) {
            CCoordSys utm;
            utm.gridId = 32631;
            app.cfg->SetMapCoordSys(utm);
        }
        return dialogs == 2;
    };
    {
        CBoxAnswerer ok(QMessageBox::Ok);
        EXPECT_TRUE(app.GetDocument()->OnOpenDocument(path));
        EXPECT_EQ(ok.texts.size(), 2);
    }
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(app.GetProjectPath(), path);
    EXPECT_TRUE(QFileInfo(QFileInfo(path).absolutePath() + QStringLiteral("/RawData")).isDir());
}

// Open Project and New Project ask first whether to save the changes of the open project; while
// that question is open a timed recording starts (as --record starts it). With the answer the
// recording runs into the open project: it stays open, the surveyor is told, the recording goes
// on and is written into it at its stop, and the other project is not touched.
TEST(Document, ARecordingThatStartsUnderTheSaveQuestionKeepsItsProject)
{
    const struct {
        bool open;
        const char* refused;
    } cases[] = {{true, "The project [%1] is not opened"}, {false, "No new project is made"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open ? "open" : "new");
        CSurveyApp app;
        app.InitCollections();
        CShellProjectObjects objects(app);
        CMainFrame frame(&app);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        const QString path = NewProject(QStringLiteral("Recorded"));
        const QString other = NewProject(QStringLiteral("Other"));
        ASSERT_TRUE(app.GetDocument()->OnOpenDocument(path));
        app.SetModified(true);
        int newProjectDialogs = 0;
        app.shellSlots.newProjectDialog = [&](QWidget*) {
            ++newProjectDialogs;
            return QString();
        };

        // The question is answered No once the recording runs and has a record; a report is read
        // and closed.
        QStringList told;
        QTimer user;
        QPointer<QMessageBox> asked;
        int ticks = 0;
        QObject::connect(&user, &QTimer::timeout, [&]() {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                    told << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                    d->accept();
                }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box != asked) {
                asked = box;
                ticks = 0;
                told << box->text();
                ASSERT_EQ(frame.OnToggleRecording(), 1);
                auto* depth = new CRawDataDepth();
                depth->depthHi = 12.5;
                depth->flags = 2;
                frame.OnRawData(depth);
            } else if (++ticks == 3) {
                box->button(QMessageBox::No)->click();
            }
        });
        user.start(20);
        EXPECT_FALSE(c.open ? app.GetDocument()->OpenDocument(other) : app.GetDocument()->NewDocument());
        ASSERT_TRUE(PumpUntil([&] { return told.size() >= 2; }, 10000));
        ASSERT_TRUE(DeliverQueued());
        user.stop();

        const QString refusal = QStringLiteral("%1: a recording is running into the open project [%2], which stays open. "
                                               "Stop recording first.")
                                    .arg(c.open ? QString::fromLatin1(c.refused).arg(other) : QString::fromLatin1(c.refused),
                                         path);
        EXPECT_EQ(told, (QStringList{QStringLiteral("Save changes to %1?").arg(path), refusal}));
        EXPECT_TRUE(TraceText().contains(QStringLiteral("[Survey] ") + refusal));
        EXPECT_EQ(newProjectDialogs, 0);
        EXPECT_EQ(app.GetProjectPath(), path);
        EXPECT_EQ(app.cfg->GetMapCoordSys().gridId, 32631);
        ASSERT_TRUE(app.options->recording);
        CRawDataFile* recording = frame.GetActiveRawDataFile();
        const auto& files = app.rawDataFiles->Files();
        ASSERT_NE(std::find(files.begin(), files.end(), recording), files.end()) << "the recording left its project";
        EXPECT_EQ(recording->GetRecordCount(), 1u);

        // Written where it belongs at its stop; the other project holds its file alone.
        ASSERT_EQ(frame.OnToggleRecording(), 0);
        const QString folder = QFileInfo(path).absolutePath();
        const QByteArray written = ReadFile(folder + QStringLiteral("/RawData/RAW00001"));
        EXPECT_TRUE(written.contains("12.5")) << written.constData();
        EXPECT_EQ(ReadFile(folder + QStringLiteral("/Backups/RAW00001")), written);
        EXPECT_EQ(QDir(QFileInfo(other).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Other.bvp")});
        EXPECT_EQ(ReadFile(other), kUtmProject);
    }
}

TEST(Document, AnUnreadableProjectIsReportedOverTheMainWindowBeforeTheNewProjectDialog)
{
    // Bytes that are no project file, named on the command line.
    const QString garbage = NewProject(QStringLiteral("Garbage"), QByteArray("\x89PNG\r\n\x1a\n\0\0 not a project", 24));
    CSurveyApp app;
    CShellProjectObjects objects(app);
    struct Seen {
        bool frameShown = false;
        bool reportOpen = false;
    };
    Seen atReport, atNewProject;
    int reports = 0, newProjectDialogs = 0;
    auto openReport = []() -> CDialogError* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible())
                return d;
        return nullptr;
    };
    // The user reads the report and presses OK.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&]() {
        CDialogError* report = openReport();
        if (!report)
            return;
        ++reports;
        atReport = {app.GetMainFrame() && app.GetMainFrame()->isVisible(), true};
        SaveScreen(Grab(report), QStringLiteral("document_unreadable_project"));
        auto* ok = report->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    user.start(20);
    // ... and cancels the new project dialog that follows.
    app.shellSlots.newProjectDialog = [&](QWidget*) {
        ++newProjectDialogs;
        atNewProject = {app.GetMainFrame() && app.GetMainFrame()->isVisible(), openReport() != nullptr};
        return QString();
    };

    CStartOptions start;
    start.projectPath = garbage;
    ASSERT_TRUE(app.InitInstance(start));
    user.stop();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(atReport.frameShown) << "the report shows over the main window";
    EXPECT_EQ(newProjectDialogs, 1);
    EXPECT_TRUE(atNewProject.frameShown);
    EXPECT_FALSE(atNewProject.reportOpen) << "the report was answered before the new project dialog opened";
    EXPECT_EQ(app.GetMainFrame()->StatusBar()->GetPaneText(0), QStringLiteral("Ready"));
    EXPECT_EQ(app.GetMainFrame()->StatusBar()->Progress(), nullptr);
    EXPECT_TRUE(app.GetProjectPath().isEmpty());
    app.ExitInstance();
}

TEST(Document, AnUnreadableProjectWithoutBackupIsReportedWithWhyNoBackupStandsIn)
{
    // A project file that cannot be read and has no backup yet: the start goes on without it, and
    // the log and the box over the main window say which file, what is wrong with it and that no
    // backup can take its place.
    const QByteArray projection = " </projection>\n";
    QByteArray malformed = kUtmProject;
    malformed.insert(malformed.indexOf(projection) + projection.size(), " <oops x=1/>\n");
    const struct {
        const char* what;
        QByteArray bytes;
        QString fault;   // what is said of the file
    } cases[] = {
        {"malformed after the projection", malformed,
         QStringLiteral("ErrorCode = 0x00000003, Line = 6, Column = 10 [")},
        {"cut short", kUtmProject.left(kUtmProject.indexOf("  <grid>")), QStringLiteral("ErrorCode = 0x00000004, ")},
    };
    SetRecentOnStartup(false);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = NewProject(QStringLiteral("NoBackup%1").arg(++n), c.bytes);
        const QString backup = QFileInfo(path).absolutePath() + QStringLiteral("/Backups/") + QFileInfo(path).fileName();
        CSurveyApp app;
        CShellProjectObjects objects(app);
        QStringList shown;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&]() {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                    shown << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                    if (n == 1)
                        SaveScreen(Grab(d), QStringLiteral("document_unreadable_project_without_backup"));
                    d->accept();
                }
        });
        user.start(20);
        app.shellSlots.newProjectDialog = [](QWidget*) { return QString(); };
        CStartOptions start;
        start.projectPath = path;
        ASSERT_TRUE(app.InitInstance(start));
        user.stop();
        EXPECT_TRUE(app.GetProjectPath().isEmpty());
        const QString told = QStringLiteral("The project file [%1] cannot be read (").arg(path) + c.fault;
        const QString why = QStringLiteral("), and its backup [%1] cannot take its place (it does not exist); nothing was loaded.")
                                .arg(backup);
        ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join('\n'));
        EXPECT_TRUE(shown[0].startsWith(told)) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[0].endsWith(why)) << qPrintable(shown[0]);
        // The log line keeps its tag and says the same.
        const QStringList lines = TraceText().split(QLatin1Char('\n')).filter(QStringLiteral("[Project] ") + told);
        ASSERT_EQ(lines.size(), 1) << qPrintable(TraceText().right(2000));
        EXPECT_TRUE(lines[0].trimmed().endsWith(why)) << qPrintable(lines[0]);
        app.ExitInstance();
    }
}

TEST(Document, AProjectFileReadInPartLeavesAnEmptyProject)
{
    CSurveyApp app;
    app.InitCollections();
    CShellProjectObjects objects(app);
    CMainFrame frame(&app);
    // A section is read before the parser meets a tag that is never closed.
    const QString path = NewProject(QStringLiteral("Broken"),
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project build=\"9.4.32.1118\" version=\"9.4\">\n"
                                    " <projection>\n  <grid>32631</grid>\n </projection>\n"
                                    " <sections mode=\"0\" visible=\"1\">\n  <section>\n   <name>S1</name>\n   <visible>1</visible>\n"
                                    "   <vertices>\n    <vertex X=\"1.0\" Y=\"2.0\"></vertex>\n    <vertex X=\"3.0\" Y=\"4.0\"></vertex>\n"
                                    "    <profile>\n    </profile>\n   </vertices>\n  </section>\n </sections>\n <unclosed>\n</project>\n");
    int reports = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                ++reports;
                d->accept();
            }
    });
    user.start(20);
    EXPECT_FALSE(app.GetDocument()->OnOpenDocument(path));
    user.stop();
    EXPECT_EQ(reports, 1) << "the parse error is reported";
    EXPECT_EQ(app.sections->GetCount(), 0);
    EXPECT_EQ(app.cfg->GetMapCoordSys().gridId, 0);
    EXPECT_TRUE(app.GetProjectPath().isEmpty());
    EXPECT_EQ(frame.StatusBar()->GetPaneText(0), QStringLiteral("Ready"));
}

TEST(Document, SaveBacksUpAndReportsWhatCouldNotBeWritten)
{
    CSurveyApp app;
    app.InitCollections();
    CShellProjectObjects objects(app);
    CMainFrame frame(&app);
    const QString path = NewProject(QStringLiteral("Saving"));
    ASSERT_TRUE(app.GetDocument()->OnOpenDocument(path));
    // The load ends with the status bar back at "Ready" and no progress bar left behind.
    EXPECT_EQ(frame.StatusBar()->GetPaneText(0), QStringLiteral("Ready"));
    EXPECT_EQ(frame.StatusBar()->Progress(), nullptr);
    WriteFile(GetConfigFolder() + QStringLiteral("config.xml"), "<configuration/>");

    // A raw data file that cannot be written (its path is a folder).
    auto* file = new CRawDataFile();
    file->path = QFileInfo(path).absolutePath() + QStringLiteral("/RawData/RAW00007");
    QDir().mkpath(file->path);
    auto* record = new CRawDataPosition();
    record->latitude = 51.9;
    record->longitude = 4.1;
    file->AddRecord(record);
    app.rawDataFiles->Add(file);
    app.SetModified(true);
    {
        CBoxAnswerer ok(QMessageBox::Ok);
        // The error dialog is a dialog of ours: answer it too.
        QTimer closer;
        bool answered = false;
        QObject::connect(&closer, &QTimer::timeout, [&]() {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                    EXPECT_TRUE(d->ShowsErrorIcon());
                    SaveScreen(Grab(d), QStringLiteral("dialog_error_save"));
                    d->accept();
                    answered = true;
                }
        });
        closer.start(20);
        EXPECT_FALSE(app.GetDocument()->OnSaveDocument(path));
        EXPECT_TRUE(PumpUntil([&] { return answered; }, 10000)) << "the failed save shows the error dialog";
    }
    EXPECT_TRUE(app.GetDocument()->IsModified()) << "a failed save must leave the document modified";
    EXPECT_TRUE(TraceText().contains(QStringLiteral("Failed to save one or more raw data files of project")));
    EXPECT_EQ(ReadFile(QFileInfo(path).absolutePath() + QStringLiteral("/Backups/config.xml")), "<configuration/>");
    EXPECT_TRUE(ReadFile(path).contains("<grid>32631</grid>"));

    // With the obstacle gone the save succeeds and clears the flag.
    QDir(file->path).removeRecursively();
    EXPECT_TRUE(app.GetDocument()->OnSaveDocument(path));
    EXPECT_FALSE(app.GetDocument()->IsModified());
    EXPECT_EQ(frame.StatusBar()->GetPaneText(0), QStringLiteral("Ready"));
    EXPECT_EQ(frame.StatusBar()->Progress(), nullptr);
    EXPECT_TRUE(QFileInfo(file->path).isFile());
}

TEST(ReportWindows, ErrorDialogFlags)
{
    struct Case { int flags; const char* caption; bool error; bool warning; };
    for (const Case& c : {Case{3, "Error!", true, false}, Case{2, "Warning!", false, true}, Case{1, "Error!", true, false},
                          Case{0, "Error", false, false}}) {
        CDialogError dialog;
        dialog.SetFlags(c.flags);
        dialog.SetExtra(QStringLiteral("Disk full"));
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(c.caption)) << c.flags;
        EXPECT_EQ(dialog.ShowsErrorIcon(), c.error) << c.flags;
        EXPECT_EQ(dialog.ShowsWarningIcon(), c.warning) << c.flags;
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1082"))->text(), QStringLiteral("N/A"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1383"))->text(), QStringLiteral("Disk full"));
        if (c.flags == 3)
            SaveScreen(Grab(&dialog), QStringLiteral("dialog_error_flags3"));
    }

    // Flags without bit 8 only log; with it the dialog shows and the message is logged as text.
    CSurveyApp app;
    app.InitCollections();
    CMainFrame frame(&app);
    int shown = 0, looks = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&]() {
        ++looks;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                ++shown;
                d->accept();
            }
    });
    closer.start(20);
    app.ReportError(2, 0, QStringLiteral("only logged %s %d"));
    // A dialog would be open on return; the closer's next look finds none.
    const int before = looks;
    ASSERT_TRUE(PumpUntil([&] { return looks > before; }, 10000));
    EXPECT_EQ(shown, 0);
    app.ReportError(9, 10002, QStringLiteral("File = a.shp, Unhandled Exception, Error = 100%"));
    ASSERT_TRUE(PumpUntil([&] { return shown > 0; }, 10000));
    EXPECT_EQ(shown, 1);
    const QString trace = TraceText();
    EXPECT_TRUE(trace.contains(QStringLiteral("|2|only logged %s %d")));
    EXPECT_TRUE(trace.contains(QStringLiteral("|9|File = a.shp, Unhandled Exception, Error = 100%")));
}

// A report's text is shown whole: the dialog is as wide as the text needs (within the screen)
// and as tall as its lines; code and error, which the application's reports leave "N/A", are
// not shown.
TEST(ReportWindows, ErrorDialogShowsTheWholeText)
{
    const QString texts[] = {
        QStringLiteral("[Survey] Failed to save raw data file: [/home/surveyor/Documents/Bathovista/Harbour "
                       "Approach 2026/RawData/RAW00001]. Recording goes on; free the disk or folder and stop "
                       "recording again."),
        QStringLiteral("Disk full"),
    };
    int n = 0;
    for (const QString& text : texts) {
        CDialogError dialog;
        dialog.SetFlags(LOG_ERROR | 8);
        dialog.SetExtra(text);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(DeliverQueued());
        SaveScreen(Grab(&dialog), QStringLiteral("dialog_error_text%1").arg(++n));
        auto* extra = dialog.findChild<QLabel*>(QStringLiteral("1383"));
        EXPECT_EQ(extra->text(), text);
        // Every line of the wrapped text lies inside the label, and the label inside the dialog.
        EXPECT_GE(extra->height(), extra->heightForWidth(extra->width())) << n;
        EXPECT_TRUE(dialog.rect().contains(extra->geometry())) << n;
        // The text is not broken into more lines than the screen makes necessary.
        const int textWidth = extra->fontMetrics().horizontalAdvance(text);
        const int screenWidth = dialog.screen()->availableGeometry().width();
        if (textWidth < screenWidth / 2) {
            EXPECT_LE(extra->height(), 2 * extra->fontMetrics().lineSpacing()) << n;
        }
        for (const char* id : {"1082", "1078"}) {
            EXPECT_EQ(dialog.findChild<QLabel*>(QString::fromLatin1(id))->text(), QStringLiteral("N/A"));
            EXPECT_FALSE(dialog.findChild<QLabel*>(QString::fromLatin1(id))->isVisible()) << id;
        }
    }
    // A code and an error that were set are shown.
    CDialogError dialog;
    dialog.SetCode(QStringLiteral("10002"));
    dialog.SetExtra(QStringLiteral("File = a.shp"));
    dialog.show();
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("1082"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("1078"))->isVisible());
}

TEST(ReportWindows, ProgressWindowQueuesLinesForItsTimer)
{
    CDialogProgress dialog;
    dialog.SetCloseDelay(3);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Working..."));
    EXPECT_FALSE(dialog.CloseButton()->isEnabled());
    // Fifty lines from a worker thread: nothing shows before the 100 ms timer, then all at once.
    const HWND window = FindWindowW(QStringLiteral("Working..."));
    ASSERT_EQ(window, dialog.WindowHandle());
    std::thread worker([window]() {
        for (int i = 1; i <= 50; ++i) {
            wchar_t* line = wcsdup(QStringLiteral("Line %1").arg(i).toStdWString().c_str());
            if (!PostMessageW(window, WM_USER, 1046, reinterpret_cast<LPARAM>(line)))
                free(line);
        }
        PostMessageW(window, WM_USER, 1044, 40);
        PostMessageW(window, WM_USER, 1044, 250);   // ignored
    });
    worker.join();
    QCoreApplication::sendPostedEvents(&dialog, CWindowMessage::EventType());
    EXPECT_EQ(dialog.List()->count(), 0);
    dialog.OnTimer(124);
    ASSERT_EQ(dialog.List()->count(), 50);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(dialog.List()->item(i)->text(), QStringLiteral("Line %1").arg(i + 1));
    EXPECT_EQ(dialog.List()->currentRow(), 49);
    EXPECT_EQ(dialog.Bar()->value(), 40);
    // Quiet for less than the close delay: still disabled; the end mark enables it.
    dialog.OnTimer(123);
    EXPECT_FALSE(dialog.CloseButton()->isEnabled());
    SaveScreen(Grab(&dialog), QStringLiteral("dialog_progress"));
    dialog.OnUser(1047, 0);
    EXPECT_EQ(dialog.Bar()->value(), 100);
    EXPECT_TRUE(dialog.CloseButton()->isEnabled());
}

namespace {

// RAW text of the recording RAW00001 with a fix in each second [from, to).
QByteArray RawText(int from, int to, const char* name = "RAW00001")
{
    QByteArray text = QByteArray("NAM ") + name + '\n';
    for (int i = from; i < to; ++i)
        text += "POS 00000003 00000005 " + QByteArray::number(1700000000 + i) +
                ".500 0.200 600000.500 5770000.250 45.100 2.300 4.500000000 52.100000000 123456.700\n";
    return text;
}

// The same cut in the middle of its last fix, as a write that stopped there leaves it.
QByteArray CutText(int from, int to)
{
    const QByteArray text = RawText(from, to);
    return text.left(text.size() - 40);
}

// The seconds of the fixes a RAW file holds, as the project reads them.
QList<int> FixSeconds(const QString& path)
{
    CRawDataFile file;
    QString at = path;
    QList<int> seconds;
    if (file.Load(&at) != 0)
        return {-1};
    for (const CRawData* r : file.records)
        if (r->type == RAWDATA_POSITION)
            seconds << static_cast<int>(std::floor(r->time)) - 1700000000;
    return seconds;
}

// RAW text of the recording RAW00001 as a save at second 'to' writes it: a fix in each second, a
// depth of the first frequency at second 1 and one of the second at second 7, and their depth
// start markers, first of all ('markersFirst', as a save adds them) or where a load sorted them in
// by time (as a save of the reloaded recording writes them); a comment that was set after the load.
QByteArray Sounded(int to, bool markersFirst)
{
    const auto depth = [](int flags, int second) {
        return "DPT " + QByteArray::number(flags).rightJustified(8, '0') + " 00000005 " +
               QByteArray::number(1700000000 + second) + ".500 0.200 " + (flags == 1 ? "12.340 0.000" : flags == 2 ? "0.000 3.250" : "0.000 0.000") + '\n';
    };
    QByteArray text = markersFirst ? QByteArray("NAM RAW00001\n") : QByteArray("NAM RAW00001\nCMT harbour wall\n");
    if (markersFirst)
        text += (to > 7 ? depth(8, 7) : QByteArray()) + depth(4, 1);
    const QByteArray fixes = RawText(0, to);
    const QList<QByteArray> lines = fixes.mid(fixes.indexOf('\n') + 1).split('\n');
    for (int i = 0; i < to; ++i) {
        if (!markersFirst && (i == 1 || i == 7))
            text += depth(i == 1 ? 4 : 8, i);
        text += lines[i] + '\n';
        if (i == 1 || i == 7)
            text += depth(i == 1 ? 1 : 2, i);
    }
    return text;
}

// The first n lines of a text and half of the next, as a write that stopped there leaves it.
QByteArray CutLines(const QByteArray& text, int n)
{
    qsizetype end = 0;
    for (int i = 0; i < n; ++i)
        end = text.indexOf('\n', end) + 1;
    const qsizetype next = text.indexOf('\n', end);
    return text.left(end + (next - end) / 2);
}

QList<int> Seconds(int from, int to)
{
    QList<int> s;
    for (int i = from; i < to; ++i)
        s << i;
    return s;
}

} // namespace

// A crash or power cut between the write of a save and its rename leaves the writer's temporary
// file beside the recording (or in its stead). The next open settles it before the recordings are
// read: every fix in the project once, none lost, each step in the log, and a box for a copy kept
// beside its file; the cut-short recording is counted in the file that holds it after that. A
// project whose folder could not be locked is left as it is, and its temporaries are no
// recordings either.
TEST(Start, WhatASaveThatDidNotEndLeftIsSettledWhenTheProjectOpens)
{
    const QByteArray echo = "echo-samples-0123456789";
    const QByteArray ownNumber = "RAW00001.new-" + QByteArray::number(static_cast<qlonglong>(::getpid())) + "-00000000000c3a79";
    struct File {
        const char* name;
        QByteArray data;
    };
    struct Expected {
        const char* name;
        QList<int> fixes;      // RAW: the seconds of its fixes
        QByteArray bytes;      // BIN: its bytes
    };
    struct Case {
        const char* name;
        std::vector<File> before;
        std::vector<Expected> after;        // RawData after the open, in name order
        QStringList project;                // the project's files: name and record count
        QStringList logged;                 // in the log, %1 the RawData folder
        QString box;                        // a box besides the cut-short one, %1 the RawData folder
        int recordsOnDisk;                  // told for the cut-short RAW00001
        bool locked = true;
        QString cutShort = {};              // told for RAW00001 instead, %1 the RawData folder
    };
    const Case cases[] = {
        {"a whole newer save beside the first auto-save",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", RawText(0, 12)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 12"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: it is the whole "
          "newer save: the 5 records of [%1/RAW00001] are among its 12; it takes its place."},
         {}, 12},
        // The process number is given again after a restart: this run's own number in the name of
        // a leftover says nothing of who left it.
        {"a whole newer save named with this run's own process number",
         {{"RAW00001", RawText(0, 5)}, {ownNumber.constData(), RawText(0, 12)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 12"},
         {QStringLiteral("[Survey] [%2/%1] was left by a save of [%2/RAW00001] that did not end: it is the whole "
                         "newer save: the 5 records of [%2/RAW00001] are among its 12; it takes its place.")
              .arg(QString::fromLatin1(ownNumber), QStringLiteral("%1"))},
         {}, 12},
        {"a copy cut mid-line beside the whole file it was rewriting",
         {{"RAW00001", RawText(0, 12)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", CutText(0, 7)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 12"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: its last line "
          "is cut; its 6 records are among the 12 of [%1/RAW00001]; it is removed."},
         {}, 12},
        {"a copy cut mid-line past the first auto-save",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", CutText(0, 12)}},
         {{"RAW00001", Seconds(0, 11), {}}},
         {"RAW00001 11"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: its last line "
          "is cut; the 5 records of [%1/RAW00001] are among its 11 whole ones, which take the place of "
          "[%1/RAW00001] (the cut line is dropped)."},
         {}, 11},
        {"a bring-back stopped at its rename: the old file set aside and the new one",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.old-2736-0a1b0a1b0a1b0a1b", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", RawText(0, 12)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 12"},
         {"[Survey] [%1/RAW00001.old-2736-0a1b0a1b0a1b0a1b] was left by a save of [%1/RAW00001] that did not end: it is the old file "
          "set aside; its 5 records are among the 5 of [%1/RAW00001]; it is removed.",
          "[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: it is the whole "
          "newer save: the 5 records of [%1/RAW00001] are among its 12; it takes its place."},
         {}, 12},
        {"the old file set aside holds records the file lacks",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.old-2736-0a1b0a1b0a1b0a1b", RawText(0, 8)}},
         {{"RAW00001", Seconds(0, 5), {}}, {"RAW00002", Seconds(5, 8), {}}},
         {"RAW00001 5", "RAW00002 3"},
         {"[Survey] [%1/RAW00001.old-2736-0a1b0a1b0a1b0a1b] was left by a save of [%1/RAW00001] that did not end: it "
          "holds records [%1/RAW00001] lacks; it is kept as [%1/RAW00002]."},
         QStringLiteral("[%1/RAW00001.old-2736-0a1b0a1b0a1b0a1b] was left by a save of [%1/RAW00001] that did not end, "
                        "and [%1/RAW00001] is kept as it was: the copy is the old file that save set aside, and it holds "
                        "records [%1/RAW00001] lacks. The 3 records of the copy that no recording of the project holds "
                        "(of its 8) are in the project as [%1/RAW00002], beside [%1/RAW00001] (5 records)."),
         5},
        {"an empty copy",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", QByteArray()}},
         {{"RAW00001", Seconds(0, 5), {}}},
         {"RAW00001 5"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: it is empty; it "
          "is removed."},
         {}, 5},
        {"the whole recording in a copy and no file (a stop cut short)",
         {{"RAW00001.new-2736-03c5e1b7a9d0f248", RawText(0, 12)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 12"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: [%1/RAW00001] "
          "is missing; it takes its place (12 records)."},
         {}, 12},
        {"a cut copy and no file",
         {{"RAW00001.new-2736-03c5e1b7a9d0f248", CutText(0, 12)}},
         {{"RAW00001", Seconds(0, 11), {}}},
         {"RAW00001 11"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: [%1/RAW00001] "
          "is missing and its last line is cut; its whole lines (11 records) are kept as [%1/RAW00001], the cut line is "
          "dropped."},
         {}, 11},
        {"a copy that is not the file's continuation",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", RawText(20, 28)}},
         {{"RAW00001", Seconds(0, 5), {}}, {"RAW00002", Seconds(20, 28), {}}},
         {"RAW00001 5", "RAW00002 8"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: it holds records "
          "[%1/RAW00001] lacks; it is kept as [%1/RAW00002]."},
         QStringLiteral("[%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end, "
                        "and [%1/RAW00001] is kept as it was: its record at line 2 is not among "
                        "[%1/RAW00001.new-2736-03c5e1b7a9d0f248]'s records. The 8 records of the copy that no recording "
                        "of the project holds (of its 8) are in the project as [%1/RAW00002], beside [%1/RAW00001] (5 "
                        "records)."),
         5},
        {"a copy cut mid-line that holds some of the file's records and others: only the others are kept",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", CutText(3, 10)}},
         {{"RAW00001", Seconds(0, 5), {}}, {"RAW00002", Seconds(5, 9), {}}},
         {"RAW00001 5", "RAW00002 4"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: it holds records "
          "[%1/RAW00001] lacks; it is kept as [%1/RAW00002]."},
         QStringLiteral("[%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end, "
                        "and [%1/RAW00001] is kept as it was: its record at line 2 is not among "
                        "[%1/RAW00001.new-2736-03c5e1b7a9d0f248]'s records. The 4 records of the copy that no recording "
                        "of the project holds (of its 6, its cut last line dropped) are in the project as "
                        "[%1/RAW00002], beside [%1/RAW00001] (5 records)."),
         5},
        // What the step above leaves when it is cut between the write of the new file and the
        // removal of the copy: the copy's records are all in the folder's recordings.
        {"the records of a copy kept beside the file, and the copy still there",
         {{"RAW00001", RawText(0, 5)}, {"RAW00002", RawText(20, 28, "RAW00002")}, {"RAW00001.new-2736-03c5e1b7a9d0f248", RawText(20, 28)}},
         {{"RAW00001", Seconds(0, 5), {}}, {"RAW00002", Seconds(20, 28), {}}},
         {"RAW00001 5", "RAW00002 8"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: its 8 records "
          "are all held by [%1/RAW00001] and the other recordings of its folder; it is removed."},
         {}, 5},
        // Cut before the rename that gives those records their name: the new file is settled
        // first (its name is missing), and then holds the copy's records.
        {"the records of a copy kept beside the file, cut before their rename",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", RawText(20, 28)},
          {"RAW00002.new-2736-5a5e11264b0cf00d", RawText(20, 28, "RAW00002")}},
         {{"RAW00001", Seconds(0, 5), {}}, {"RAW00002", Seconds(20, 28), {}}},
         {"RAW00001 5", "RAW00002 8"},
         {"[Survey] [%1/RAW00002.new-2736-5a5e11264b0cf00d] was left by a save of [%1/RAW00002] that did not end: "
          "[%1/RAW00002] is missing; it takes its place (8 records).",
          "[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: its 8 records "
          "are all held by [%1/RAW00001] and the other recordings of its folder; it is removed."},
         {}, 5},
        // What an earlier version's save left, its name's random part in base 36.
        {"a whole newer save an earlier version left",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-sijk4g", RawText(0, 12)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 12"},
         {"[Survey] [%1/RAW00001.new-2736-sijk4g] was left by a save of [%1/RAW00001] that did not end: it is the whole "
          "newer save: the 5 records of [%1/RAW00001] are among its 12; it takes its place."},
         {}, 12},
        // Earlier versions' random parts in base 36 have fewer digits now and then: the file's
        // NAM line tells which recording such a save was of.
        {"a bring-back an earlier version stopped at its rename, its random parts short",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.old-2736-k4g", RawText(0, 5)}, {"RAW00001.new-2736-ijk4g", RawText(0, 12)},
          {"RAW00002.new-15-1zk", RawText(20, 28, "RAW00002")}},
         {{"RAW00001", Seconds(0, 12), {}}, {"RAW00002", Seconds(20, 28), {}}},
         {"RAW00001 12", "RAW00002 8"},
         {"[Survey] [%1/RAW00002.new-15-1zk] was left by a save of [%1/RAW00002] that did not end: [%1/RAW00002] is "
          "missing; it takes its place (8 records).",
          "[Survey] [%1/RAW00001.old-2736-k4g] was left by a save of [%1/RAW00001] that did not end: it is the old file "
          "set aside; its 5 records are among the 5 of [%1/RAW00001]; it is removed.",
          "[Survey] [%1/RAW00001.new-2736-ijk4g] was left by a save of [%1/RAW00001] that did not end: it is the whole "
          "newer save: the 5 records of [%1/RAW00001] are among its 12; it takes its place."},
         {}, 12},
        // A save writes the depth start markers first; a load sorts them in by time. Saves of
        // one recording are told apart by the records they hold, the markers aside.
        {"a whole newer save that wrote its first marker of the second frequency",
         {{"RAW00001", Sounded(5, true)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", Sounded(12, true)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 16"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: it is the "
          "whole newer save: the 7 records of [%1/RAW00001] are among its 16; it takes its place."},
         {}, 16},
        {"that save cut mid-line",
         {{"RAW00001", Sounded(5, true)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", CutLines(Sounded(12, true), 16)}},
         {{"RAW00001", Seconds(0, 11), {}}},
         {"RAW00001 15"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: its last "
          "line is cut; the 7 records of [%1/RAW00001] are among its 15 whole ones, which take the place of "
          "[%1/RAW00001] (the cut line is dropped)."},
         {}, 15},
        {"that save cut before the file's end",
         {{"RAW00001", Sounded(5, true)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", CutLines(Sounded(12, true), 7)}},
         {{"RAW00001", Seconds(0, 5), {}}},
         {"RAW00001 7"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: its last "
          "line is cut; its 6 records are among the 7 of [%1/RAW00001]; it is removed."},
         {}, 7},
        {"a reloaded recording rewritten: its markers where the load sorted them",
         {{"RAW00001", Sounded(12, true)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", Sounded(12, false)}},
         {{"RAW00001", Seconds(0, 12), {}}},
         {"RAW00001 16"},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: it is the "
          "whole newer save: the 16 records of [%1/RAW00001] are among its 16; it takes its place."},
         {}, 16},
        // Names of the writers' shape but not their exact form are the surveyor's own files.
        {"files the surveyor named like a writer's temporaries",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.old-2023-05", RawText(100, 103, "RAW00001.old-2023-05")},
          {"RAW00001.new-2024-b", RawText(200, 204, "RAW00001.new-2024-b")}},
         {{"RAW00001", Seconds(0, 5), {}}, {"RAW00001.new-2024-b", Seconds(200, 204), {}},
          {"RAW00001.old-2023-05", Seconds(100, 103), {}}},
         {"RAW00001 5", "RAW00001.new-2024-b 4", "RAW00001.old-2023-05 3"},
         {},
         {}, 5},
        {"echo samples: a newer whole copy, and one that is not their continuation",
         {{"RAW00001", RawText(0, 5)}, {"BIN00001", echo.left(10)}, {"BIN00001.new-2736-03c5e1b7a9d0f248", echo},
          {"BIN00003.new-11-ffffffffffffffff", "other"}, {"BIN00003", "samples"}},
         {{"BIN00001", {}, echo}, {"BIN00002", {}, "other"}, {"BIN00003", {}, "samples"}, {"RAW00001", Seconds(0, 5), {}}},
         {"RAW00001 5"},
         {"[Survey] [%1/BIN00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/BIN00001] that did not end: its first 10 bytes "
          "are those of [%1/BIN00001]; it takes its place (23 bytes).",
          "[Survey] [%1/BIN00003.new-11-ffffffffffffffff] was left by a save of [%1/BIN00003] that did not end: its bytes are not "
          "those of [%1/BIN00003]; it is kept as [%1/BIN00002]."},
         QStringLiteral("[%1/BIN00003.new-11-ffffffffffffffff] was left by a save of the echo samples [%1/BIN00003] that did "
                        "not end; it holds samples that are not those of [%1/BIN00003] (5 bytes, the file 7). It is kept "
                        "as [%1/BIN00002], which no recording of the project reads; [%1/BIN00003] is kept as it was."),
         5},
        // Nothing of the recording but the beginning of its header: a recording of no record is no
        // recording, as at a stop.
        {"a first save cut inside its header",
         {{"RAW00001.new-2736-03c5e1b7a9d0f248", "NAM RAW00001\nCMT Sur"}},
         {},
         {},
         {"[Survey] [%1/RAW00001.new-2736-03c5e1b7a9d0f248] was left by a save of [%1/RAW00001] that did not end: [%1/RAW00001] "
          "is missing and its last line is cut; its whole lines (0 records) are kept as [%1/RAW00001], the cut line is "
          "dropped."},
         {}, 0, true,
         QStringLiteral("Recording RAW00001 was cut short when the previous run ended: none of its records are on disk "
                        "([%1/RAW00001] was cut before its first record); it is removed from the project.")},
        // Damaged, not cut: its record lines are there and none reads. The file stays as it is.
        {"a recording whose record lines all fail to read",
         {{"RAW00001", QByteArray(RawText(0, 3)).replace(" 17000000", " 1x000000")}},
         {{"RAW00001", {}, {}}},
         {"RAW00001 0"},
         {"[Survey] Raw data file [%1/RAW00001] line 2 cannot be read: POS 00000003 00000005 1x00000000.500",
          "[Survey] Raw data file [%1/RAW00001] line 4 cannot be read: POS 00000003 00000005 1x00000002.500"},
         {}, 0, true,
         QStringLiteral("Recording RAW00001 was cut short when the previous run ended: none of the 3 record lines of "
                        "[%1/RAW00001] can be read (the log names them); it stays in the project as it is, and what "
                        "was recorded after them is lost.")},
        {"a project whose folder could not be locked is left as it is",
         {{"RAW00001", RawText(0, 5)}, {"RAW00001.new-2736-03c5e1b7a9d0f248", RawText(0, 12)}},
         {{"RAW00001", Seconds(0, 5), {}}, {"RAW00001.new-2736-03c5e1b7a9d0f248", Seconds(0, 12), {}}},
         {"RAW00001 5"},
         {},
         {}, 5, false},
    };
    SetRecentOnStartup(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = QFileInfo(NewProject(QStringLiteral("Leftovers"))).absoluteFilePath();
        const QString folder = QFileInfo(project).absolutePath();
        const QString rawData = folder + QStringLiteral("/RawData");
        ASSERT_TRUE(CreateProjectFolders(folder));
        for (const File& f : c.before)
            WriteFile(rawData + QLatin1Char('/') + QLatin1String(f.name), f.data);
        QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
        WriteFile(CSurveyApp::RunMarkerPath(), project.toUtf8() + '\n' + rawData.toUtf8() + "/RAW00001\n");
        if (!c.locked) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0333), 0);
        }
        QStringList shown;
        QStringList files;
        {
            // As root, this thread gives up the right to read any folder while it opens the project.
            std::unique_ptr<CWithoutFolderOverride> asAnyone(c.locked ? nullptr : new CWithoutFolderOverride);
            CStartOptions start;
            CSurveyApp app;
            CShellProjectObjects objects(app);
            ASSERT_TRUE(app.InitInstance(start));
            EXPECT_EQ(app.GetProjectPath(), project);
            EXPECT_EQ(app.Project().IsLocked(), c.locked);
            // One box at a time: the next one opens when the one shown is answered.
            for (int n = 0; n < 10; ++n) {
                const QList<CDialogError*> open = app.ErrorBoxesUnanswered();
                if (open.isEmpty() || !open.first()->isVisible())
                    break;
                shown << open.first()->findChild<QLabel*>(QStringLiteral("1383"))->text();
                open.first()->accept();
            }
            for (const CRawDataFile* f : app.rawDataFiles->Files())
                files << QStringLiteral("%1 %2").arg(f->name).arg(f->GetRecordCount());
            app.ExitInstance();
        }
        if (!c.locked)
            ::chmod(QFile::encodeName(folder).constData(), 0755);

        QStringList names;
        for (const Expected& e : c.after)
            names << QLatin1String(e.name);
        EXPECT_EQ(QDir(rawData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name).join(' ').toStdString(),
                  names.join(' ').toStdString());
        for (const Expected& e : c.after) {
            const QString path = rawData + QLatin1Char('/') + QLatin1String(e.name);
            if (QLatin1String(e.name).startsWith(QLatin1String("BIN"))) {
                EXPECT_EQ(ReadFile(path), e.bytes) << e.name;
            } else {
                EXPECT_EQ(FixSeconds(path), e.fixes) << e.name;
            }
        }
        EXPECT_EQ(files.join(", ").toStdString(), c.project.join(", ").toStdString());
        QStringList expectedBoxes;
        if (!c.box.isEmpty())
            expectedBoxes << c.box.arg(rawData);
        expectedBoxes << (c.cutShort.isEmpty()
                              ? QStringLiteral("Recording RAW00001 was cut short when the previous run ended: "
                                               "[%1/RAW00001] holds %2 records on disk; what was recorded after them "
                                               "is lost.")
                                    .arg(rawData)
                                    .arg(c.recordsOnDisk)
                              : c.cutShort.arg(rawData));
        EXPECT_EQ(shown.join("\n").toStdString(), expectedBoxes.join("\n").toStdString());
        const QString trace = TraceText();
        for (const QString& line : c.logged) {
            EXPECT_TRUE(trace.contains(line.arg(rawData))) << qPrintable(line.arg(rawData)) << "\n---\n" << qPrintable(trace);
        }
        EXPECT_FALSE(trace.contains(QStringLiteral("names itself"))) << qPrintable(trace);
        if (c.logged.isEmpty()) {
            EXPECT_FALSE(trace.contains(QStringLiteral("that did not end"))) << qPrintable(trace);
        }
    }
}

// A surveyor keeps copies of recordings beside them in RawData and Backups, made in a file manager
// (each keeps its NAM line) and named to say what they are. None of them is what a save left: the
// project opens with each of them as a recording of its own, every file byte for byte as it was,
// nothing deleted, merged or put in a recording's place, and nothing told of a save that did not
// end.
TEST(Start, ASurveyorsOwnCopiesOfRecordingsAreRecordingsOfTheirOwn)
{
    struct File {
        const char* folder;
        const char* name;
        QByteArray data;
    };
    const File files[] = {
        {"RawData", "RAW00001", RawText(0, 5)},
        {"RawData", "RAW00002", RawText(20, 24, "RAW00002")},
        // The recording before two more fixes were edited out of it.
        {"RawData", "RAW00001.old-2023-05", RawText(0, 7)},
        // RAW00002 before its last four fixes were edited out.
        {"RawData", "RAW00002.new-before-edit", RawText(20, 28, "RAW00002")},
        {"RawData", "RAW00001.old-original", RawText(0, 5)},
        {"RawData", "RAW00001.old-retired", RawText(100, 103)},
        // The writers' shape, but not the exact form of their names.
        {"RawData", "RAW00001.old-2024-1z", RawText(0, 4)},
        {"RawData", "RAW00002.new-2024-0ab", RawText(20, 26, "RAW00002")},
        {"RawData", "RAW00001.new-2024-abc", RawText(300, 302, "RAW00003")},
        {"Backups", "RAW00001.old-retired", RawText(0, 5)},
        {"Backups", "RAW00002.new-before-edit", RawText(20, 28, "RAW00002")},
    };
    const QString project = QFileInfo(NewProject(QStringLiteral("Copies"))).absoluteFilePath();
    const QString folder = QFileInfo(project).absolutePath();
    ASSERT_TRUE(CreateProjectFolders(folder));
    for (const File& f : files)
        WriteFile(folder + QLatin1Char('/') + QLatin1String(f.folder) + QLatin1Char('/') + QLatin1String(f.name), f.data);
    QFile::remove(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
    QFile::remove(CSurveyApp::RunMarkerPath());
    SetRecentOnStartup(false);
    QStringList listed;
    {
        CStartOptions start;
        start.projectPath = project;
        CSurveyApp app;
        CShellProjectObjects objects(app);
        ASSERT_TRUE(app.InitInstance(start));
        EXPECT_EQ(app.GetProjectPath(), project);
        EXPECT_TRUE(app.Project().IsLocked());
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                shown << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                d->accept();
            }
        EXPECT_EQ(shown.join("\n").toStdString(), "");
        for (const CRawDataFile* f : app.rawDataFiles->Files())
            listed << QStringLiteral("%1 %2").arg(f->name).arg(f->GetRecordCount());
        app.ExitInstance();
    }
    EXPECT_EQ(listed.join(", ").toStdString(),
              "RAW00001 5, RAW00001.new-2024-abc 2, RAW00001.old-2023-05 7, RAW00001.old-2024-1z 4, "
              "RAW00001.old-original 5, RAW00001.old-retired 3, RAW00002 4, RAW00002.new-2024-0ab 6, "
              "RAW00002.new-before-edit 8");
    for (const char* where : {"RawData", "Backups"}) {
        QStringList expected;
        for (const File& f : files)
            if (QLatin1String(f.folder) == QLatin1String(where))
                expected << QLatin1String(f.name);
        expected.sort();
        const QString at = folder + QLatin1Char('/') + QLatin1String(where);
        EXPECT_EQ(QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name).join(' ').toStdString(),
                  expected.join(' ').toStdString())
            << where;
        for (const File& f : files)
            if (QLatin1String(f.folder) == QLatin1String(where)) {
                EXPECT_EQ(ReadFile(at + QLatin1Char('/') + QLatin1String(f.name)), f.data) << where << '/' << f.name;
            }
    }
    const QString trace = TraceText();
    EXPECT_FALSE(trace.contains(QStringLiteral("that did not end"))) << qPrintable(trace);
}
