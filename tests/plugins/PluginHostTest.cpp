// The plug-in host against plug-ins built for the tests: scanning, the export wrappers, the
// start and stop protocol and the road of records from a plug-in thread to the host's thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTextStream>
#include <dlfcn.h>
#include <memory>
#include <vector>

#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "foundation/DeviceConfig.h"
#include "acquisition/GlobalData.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataTrace.h"
#include "PluginTestSupport.h"
#include "support/TestSupport.h"
#include "foundation/TraceLog.h"

namespace {

// Receives records the way the main window does and keeps what it saw.
class CRecordSink : public QObject {
public:
    // A copy of the fields the tests look at, taken because the record itself is deleted as soon
    // as it has been seen. depthLo stays 0.0 and text stays empty when the record is of another
    // type.
    struct Seen {
        WORD type;
        WORD flags;
        DWORD word;
        double time;
        double latency;
        double depthLo;
        std::string text;
    };

    // Stands in for the host's receiving end: a posted message carries a record pointer, and this
    // handler copies what it needs and frees the record. Other window messages are swallowed by
    // returning true, while ordinary Qt events go on to QObject.
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER && m->wParam == UM_RAW_DATA) {
            // The pointer travels as an integer in lParam. From here on the sink owns the record,
            // so each path below has to reach the delete.
            auto* record = reinterpret_cast<CRawData*>(m->lParam);
            Seen s{record->type, record->flags, record->word, record->time, record->latency, 0.0, {}};
            // The type field decides which derived class the cast may assume, so it must be tested
            // before the cast.
            if (record->type == RAWDATA_DEPTH)
                s.depthLo = static_cast<CRawDataDepth*>(record)->depthLo;
            // The null test matters because building a std::string from a null pointer is
            // undefined.
            if (record->type == RAWDATA_TRACE && static_cast<CRawDataTrace*>(record)->text)
                s.text = static_cast<CRawDataTrace*>(record)->text;
            seen.push_back(s);
            // One delete per message. The record-count tests compare the plug-in's deletion
            // counter with the number of records sent, so a leak or a second delete shows up
            // there.
            delete record;
        }
        return true;
    }

    // Filled in arrival order. Qt runs event() in the thread the sink lives in, which is also the
    // thread that reads this vector, so no lock is needed.
    std::vector<Seen> seen;
};

using bvtest::FindTrace;
using bvtest::PumpUntil;
using bvtest::TraceLines;

// The manager and the two plug-in instances live for the whole suite, while each test gets a new
// sink and window. Configuration, counters and recorded entries inside a library therefore carry
// over from test to test, which is why tests compare differences or drain old entries first.
class PluginHostTest : public ::testing::Test {
protected:
    // Builds a private program folder, points the program root at it and only then creates the
    // manager, so the plug-ins found are the ones copied here. A failed ASSERT leaves only this
    // function; the plug-in pointers then stay null and SetUp reports it.
    static void SetUpTestSuite()
    {
        // The host writes the trace before it loads plug-ins.
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));

        s_root = bvtest::NewTempFolder(QStringLiteral("programroot"));
        QDir().mkpath(s_root + QStringLiteral("/Plugins"));
        const QString built = QStringLiteral(BV_TEST_PLUGIN_DIR);
        for (const char* name : {"TestProbeUpper.so", "TestProbeLower.so", "NoConfig.so"})
            ASSERT_TRUE(QFile::copy(built + QLatin1Char('/') + QLatin1String(name),
                                    s_root + QStringLiteral("/Plugins/") + QLatin1String(name)));
        // Has the right suffix and folder but is plain text, so loading it fails. The scan test
        // expects a trace entry for it.
        QFile broken(s_root + QStringLiteral("/Plugins/Broken.so"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a shared object\n");
        broken.close();
        // A library outside the plug-in folder is never looked at.
        ASSERT_TRUE(QFile::copy(built + QStringLiteral("/TestProbeUpper.so"), s_root + QStringLiteral("/Outside.so")));
        bvplatform::SetProgramRootOverride(s_root);

        s_manager = new CPluginManager;
        // The two names differ only in case and come from two different libraries, so the lookup
        // has to be case-sensitive to return the right one.
        s_upper = s_manager->CreatePlugin(QStringLiteral("Probe"));
        s_lower = s_manager->CreatePlugin(QStringLiteral("probe"));
    }

    // The instances returned by CreatePlugin are deleted here by the suite, separately from the
    // manager and before it.
    static void TearDownTestSuite()
    {
        delete s_upper;
        delete s_lower;
        delete s_manager;
        s_upper = s_lower = nullptr;
        s_manager = nullptr;
    }

    // Null pointers mean that the suite's set-up broke off or that a plug-in was not found; the
    // assertion then keeps the test body from running.
    void SetUp() override
    {
        ASSERT_NE(s_upper, nullptr);
        ASSERT_NE(s_lower, nullptr);
        m_sink = std::make_unique<CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }

    // Ends worker threads that a test left running after a failed assertion, before the sink they
    // post to is destroyed with the fixture. For a plug-in already stopped the call returns -1,
    // which is ignored.
    void TearDown() override
    {
        s_upper->StopPlugin();
        s_lower->StopPlugin();
    }

    // Configures and starts the upper-case plug-in with the given parameters.
    int StartUpper(const QString& parameters, int id = 7, int latency = 250)
    {
        // The id comes back as the word field of the records, and latency is in milliseconds: 250
        // arrives as 0.25 s. The configuration and the parent window are handed over before the
        // start, so the threads have both from their first pass.
        CDeviceConfig config;
        config.id = id;
        config.latency = latency;
        config.advancedOptions = parameters;
        config.pluginName = QStringLiteral("Probe");
        s_upper->PutConfig(&config);
        s_upper->PutParent(m_window);
        return s_upper->StartPlugin();
    }

    // Looks up a test hook exported by the upper-case library and casts it to the type the caller
    // names. Nothing checks that type against the real function, and a missing symbol gives null,
    // so callers assert the result before using it.
    template <typename Fn>
    Fn Probe(const char* name)
    {
        return reinterpret_cast<Fn>(dlsym(s_upper->module, name));
    }

    // Starts from -5 so that a GetStatus that writes nothing gives a fixed odd value instead of an
    // uninitialised one.
    int Status(CPlugin* plugin)
    {
        int status = -5;
        plugin->GetStatus(&status);
        return status;
    }

    static QString s_root;
    static CPluginManager* s_manager;
    static CPlugin* s_upper;
    static CPlugin* s_lower;
    std::unique_ptr<CRecordSink> m_sink;
    HWND m_window = nullptr;
};

QString PluginHostTest::s_root;
CPluginManager* PluginHostTest::s_manager = nullptr;
CPlugin* PluginHostTest::s_upper = nullptr;
CPlugin* PluginHostTest::s_lower = nullptr;

TEST_F(PluginHostTest, ScanListsUsableLibrariesSortedByCodeUnit)
{
    const auto& plugins = s_manager->Plugins();
    // Four files lie in the folder, but the broken one and the one without get_Config are left
    // out, which leaves two.
    ASSERT_EQ(plugins.size(), 2u);
    QString first, second, file;
    plugins[0]->GetName(&first);
    plugins[1]->GetName(&second);
    // Scanned in file order (Lower before Upper), listed with the capital first.
    EXPECT_EQ(first, QStringLiteral("Probe"));
    // Code-unit order puts "P" (0x50) before "p" (0x70), the reverse of the file order.
    EXPECT_EQ(second, QStringLiteral("probe"));
    plugins[0]->GetFileName(&file);
    EXPECT_EQ(file, QStringLiteral("TestProbeUpper.so"));

    EXPECT_EQ(s_manager->FindPlugin(QStringLiteral("PROBE")), nullptr);
    EXPECT_EQ(s_manager->FindPlugin(QStringLiteral("No Config")), nullptr);
    EXPECT_EQ(s_manager->CreatePlugin(QStringLiteral("Unknown")), nullptr);

    // The broken library is traced with its path; the one without get_Config is not.
    const QStringList general = TraceLines(QStringLiteral("General"));
    const QString failed = QStringLiteral("Failed to initialize plugin [%1/Plugins/Broken.so]. Most probably a DLL file "
                                          "is missing. Reinstalling Bathovista might help.").arg(s_root);
    // FindTrace gives the index of the matching line, or -1 when there is none. The index is used
    // next to check the level field of that same line.
    const int at = FindTrace(general, failed);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(general[at].contains(QStringLiteral("|1|")));
    EXPECT_EQ(FindTrace(general, QStringLiteral("NoConfig")), -1);
    EXPECT_EQ(FindTrace(general, QStringLiteral("Outside")), -1);

    // The framework inside a plug-in is private to it: only the C functions are visible.
    EXPECT_EQ(dlsym(plugins[0]->module, "_ZN10CPluginApp6GetAppEv"), nullptr);
    EXPECT_NE(dlsym(plugins[0]->module, "StartPlugin"), nullptr);

    QString version;
    plugins[0]->GetVersion(&version);
    EXPECT_EQ(version, QStringLiteral("9.4.32.1118"));
    int type = 0;
    plugins[0]->GetType(&type);
    // The type is a bit mask, so one plug-in can offer several kinds of data at once.
    EXPECT_EQ(type, PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_NMEA);
}

// Writes the configuration through one instance and reads it through the one the scan made. Nearly
// all fields get a value of their own, so a field that is dropped or swapped on the way is
// noticed.
TEST_F(PluginHostTest, InstancesShareOnePluginObjectAndConfigKeepsHostFields)
{
    CDeviceConfig in;
    in.id = 3;
    in.connection = 1;
    in.serialPort = 4;
    in.serialSpeed = 38400;
    in.serialFormat = 2;
    in.socketType = 1;
    in.socketPortLocal = 5000;
    in.socketPortRemote = 5001;
    in.protocol = 9;
    in.latency = 120;
    in.serialTimeout = 1500;
    in.hostName = QStringLiteral("sonar.local");
    in.advancedOptions = QStringLiteral("mode=1;");
    in.pluginName = QStringLiteral("Probe");
    in.typeMask = 0x55;
    s_upper->PutConfig(&in);

    // The scan's instance reaches the same object.
    CDeviceConfig out;
    // These three are set before the call so that an overwrite would show: typeMask went in as
    // 0x55, yet 0x1234 must still be here afterwards.
    out.typeMask = 0x1234;
    out.lastDataTick = 99;
    out.plugin = s_upper;
    s_manager->FindPlugin(QStringLiteral("Probe"))->GetConfig(&out);
    EXPECT_EQ(out.id, 3);
    EXPECT_EQ(out.connection, 1);
    EXPECT_EQ(out.serialPort, 4);
    EXPECT_EQ(out.serialSpeed, 38400);
    EXPECT_EQ(out.serialFormat, 2);
    EXPECT_EQ(out.socketType, 1);
    EXPECT_EQ(out.socketPortLocal, 5000);
    EXPECT_EQ(out.socketPortRemote, 5001);
    EXPECT_EQ(out.protocol, 9);
    EXPECT_EQ(out.latency, 120);
    EXPECT_EQ(out.serialTimeout, 1500);
    EXPECT_EQ(out.hostName, QStringLiteral("sonar.local"));
    EXPECT_EQ(out.advancedOptions, QStringLiteral("mode=1;"));
    EXPECT_EQ(out.pluginName, QStringLiteral("Probe"));
    // Host-only fields are left alone.
    EXPECT_EQ(out.typeMask, 0x1234u);
    EXPECT_EQ(out.lastDataTick, 99u);
    EXPECT_EQ(out.plugin, s_upper);

    // The other library has its own object.
    CDeviceConfig other;
    s_lower->GetConfig(&other);
    // The id 3 went only to the upper-case library; seeing it here would mean that the two
    // libraries share one object.
    EXPECT_NE(other.id, 3);
}

// The lower-case library lacks these exports, and the wrapper answers in their place. A missing
// configuration dialog counts as success (0), while the other calls report -1.
TEST_F(PluginHostTest, OptionalExportsAbsentGiveFixedResults)
{
    EXPECT_EQ(s_lower->ConfigurePlugin_, nullptr);
    EXPECT_EQ(s_lower->ConfigurePlugin(), 0);
    EXPECT_EQ(s_lower->Annotate(QStringLiteral("x")), -1);
    // The fixture pointer serves merely as some non-null object.
    EXPECT_EQ(s_lower->Event(PLUGIN_EVENT_ROUTE, this), -1);
    CGlobalData state;
    EXPECT_EQ(s_lower->Forward(&state), -1);
    EXPECT_EQ(s_lower->get_Mask, nullptr);
    EXPECT_NE(s_upper->get_Mask, nullptr);
    int mask = 0;
    s_upper->get_Mask(&mask);
    EXPECT_EQ(mask, 0x4001);
}

TEST_F(PluginHostTest, OptionalExportsReachThePlugin)
{
    CDeviceConfig config;
    // The "cancel" parameter makes the test plug-in act as if its dialog had been cancelled, so
    // both results of the wrapper can be seen.
    config.advancedOptions = QStringLiteral("cancel=1;");
    s_upper->PutConfig(&config);
    EXPECT_EQ(s_upper->ConfigurePlugin(), -1);
    config.advancedOptions = QStringLiteral("cancel=0;");
    s_upper->PutConfig(&config);
    EXPECT_EQ(s_upper->ConfigurePlugin(), 0);

    auto lastLine = Probe<void (*)(QByteArray*, QString*, int*)>("TestLastLine");
    auto takeEvent = Probe<int (*)(void**)>("TestTakeEvent");
    ASSERT_TRUE(lastLine && takeEvent);

    QByteArray line;
    QString command;
    int forwards = 0;
    // Earlier tests may already have raised the counter, so its starting value is read first. Of
    // the two Forward calls that follow, the one with null returns -1 and is not counted, hence
    // the expected rise of exactly 1.
    lastLine(&line, &command, &forwards);
    CGlobalData state;
    EXPECT_EQ(s_upper->Forward(&state), 0);
    EXPECT_EQ(s_upper->Forward(nullptr), -1);
    int after = 0;
    lastLine(&line, &command, &after);
    EXPECT_EQ(after, forwards + 1);

    // Only code 128 with an object is kept.
    int route = 0;
    // takeEvent returns the code of the waiting event and empties the slot, or returns 0 when
    // nothing waits. That is how the two ignored events before the valid one are told apart from
    // it.
    void* taken = nullptr;
    EXPECT_EQ(s_upper->Event(5, &route), 0);
    EXPECT_EQ(takeEvent(&taken), 0);
    EXPECT_EQ(s_upper->Event(PLUGIN_EVENT_ROUTE, nullptr), 0);
    EXPECT_EQ(takeEvent(&taken), 0);
    EXPECT_EQ(s_upper->Event(PLUGIN_EVENT_ROUTE, &route), 0);
    // A second route while the first waits is refused (it stays the host's); the first is kept.
    int second = 0;
    EXPECT_EQ(s_upper->Event(PLUGIN_EVENT_ROUTE, &second), -1);
    EXPECT_EQ(takeEvent(&taken), PLUGIN_EVENT_ROUTE);
    EXPECT_EQ(taken, &route);
    // Taking the first route freed the slot, so the route refused a moment ago is now accepted.
    EXPECT_EQ(s_upper->Event(PLUGIN_EVENT_ROUTE, &second), 0);
    EXPECT_EQ(takeEvent(&taken), PLUGIN_EVENT_ROUTE);
    EXPECT_EQ(taken, &second);

    // An annotation wakes worker thread 1, which takes the command.
    ASSERT_EQ(StartUpper(QStringLiteral("lines=1;")), 0);
    EXPECT_EQ(s_upper->Annotate(QStringLiteral("MARK 12")), 0);
    // Annotate only hands the command over. The worker takes it some time later, so the test polls
    // for it.
    ASSERT_TRUE(PumpUntil([&] {
        lastLine(&line, &command, &after);
        return command == QStringLiteral("MARK 12");
    }));
    EXPECT_EQ(s_upper->StopPlugin(), 0);
}

TEST_F(PluginHostTest, StartAndStopProtocol)
{
    // Stopping a plug-in that is not running returns -1 and leaves its state at stopped.
    EXPECT_EQ(s_upper->StopPlugin(), -1);
    EXPECT_EQ(Status(s_upper), PLUGIN_STATE_STOPPED);

    // The plug-in's own record of its entries, not the trace file: a writer drops its entry when
    // the trace lock is not free within 50 ms, which a loaded machine can cause.
    auto take = Probe<void (*)(QStringList*)>("TestTakeGeneralEntries");
    ASSERT_NE(take, nullptr);
    QStringList general;
    take(&general);   // what earlier tests left

    ASSERT_EQ(StartUpper(QString()), 0);
    EXPECT_EQ(Status(s_upper), PLUGIN_STATE_RUNNING);
    // A second start is refused without disturbing the running threads, as the unchanged status
    // and the successful stop show.
    EXPECT_EQ(s_upper->StartPlugin(), -1);
    EXPECT_EQ(Status(s_upper), PLUGIN_STATE_RUNNING);
    EXPECT_EQ(s_upper->StopPlugin(), 0);
    EXPECT_EQ(Status(s_upper), PLUGIN_STATE_STOPPED);
    EXPECT_EQ(s_upper->StopPlugin(), -1);

    take(&general);
    const QString all = general.join(QLatin1Char('\n'));
    // Entries in this record read "level|text", without the time and plug-in name that the trace
    // file adds. The search compares whole entries, so the level must match too.
    int at = general.indexOf(QStringLiteral("4|Plugin background process has been started successfully (thread #1)."));
    ASSERT_GE(at, 0) << qPrintable(all);
    EXPECT_GE(general.indexOf(QStringLiteral("4|Plugin background process has been started successfully (thread #2).")), 0)
        << qPrintable(all);
    // StartPlugin returns once each thread runs; a thread says it started after its own start-up,
    // which a loaded machine can delay past the stop, so the stop's entries are looked for from
    // the top.
    at = general.indexOf(QStringLiteral("4|Waiting for plugin background process (thread #1) to terminate."));
    ASSERT_GE(at, 0) << qPrintable(all);
    // Each search begins where the previous one matched, which proves the order: wait for thread
    // 1, wait for thread 2, then the closing entry.
    at = general.indexOf(QStringLiteral("4|Waiting for plugin background process (thread #2) to terminate."), at);
    ASSERT_GE(at, 0) << qPrintable(all);
    EXPECT_GE(general.indexOf(QStringLiteral("32|All plugin background processes have been stopped."), at), 0)
        << qPrintable(all);

    // A stopped plug-in starts again.
    ASSERT_EQ(StartUpper(QString()), 0);
    EXPECT_EQ(s_upper->StopPlugin(), 0);
}

TEST_F(PluginHostTest, FailingLinkStartsThenReportsFailure)
{
    const int before = TraceLines(QStringLiteral("General")).size();
    // The start succeeds even though the link cannot be opened, because the connection is made
    // later on a worker thread. The failure is visible only through the status.
    ASSERT_EQ(StartUpper(QStringLiteral("link=1;")), 0);
    ASSERT_TRUE(PumpUntil([&] { return Status(s_upper) == PLUGIN_STATE_FAILED; }));
    // Thread 1 leaves its loop by itself.
    ASSERT_TRUE(PumpUntil([&] {
        return FindTrace(TraceLines(QStringLiteral("General")),
                         QStringLiteral("[TestProbe] Plugin background process (thread #1) has received the stop signal.")) >= 0;
    }));
    // Thread 1 has already left its loop, but the plug-in still counts as started, so this stop
    // succeeds and moves the status from failed to stopped.
    EXPECT_EQ(s_upper->StopPlugin(), 0);
    EXPECT_EQ(Status(s_upper), PLUGIN_STATE_STOPPED);

    const QStringList general = TraceLines(QStringLiteral("General")).mid(std::max(0, before - 5));
    const int started = FindTrace(general, QStringLiteral("|4|[TestProbe] Plugin started."));
    ASSERT_GE(started, 0);
    // Passing the index of the previous match forces the order of started, failed, stop signal and
    // stopped.
    const int failed = FindTrace(general, QStringLiteral("|1|[TestProbe] Failed to open or initialize connection"), started);
    ASSERT_GE(failed, 0);
    const int signalled = FindTrace(
        general, QStringLiteral("|4|[TestProbe] Plugin background process (thread #1) has received the stop signal."), failed);
    ASSERT_GE(signalled, 0);
    EXPECT_GE(FindTrace(general, QStringLiteral("|4|[TestProbe] Plugin stopped."), signalled), 0);
    EXPECT_EQ(FindTrace(general, QStringLiteral("Plugin is running successfully.")), -1);
}

TEST_F(PluginHostTest, RecordsArriveInOrderAndAreFreedOnce)
{
    constexpr int kRecords = 10000;
    auto deleted = Probe<long (*)()>("TestDeletedCount");
    ASSERT_NE(deleted, nullptr);
    const long deletedBefore = deleted();

    // Taken before the start, so it is a lower bound for the time stamp of the first record.
    const double start = GetTimeSeconds();
    ASSERT_EQ(StartUpper(QStringLiteral("records=%1;").arg(kRecords), 7, 250), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_sink->seen.size() >= static_cast<size_t>(kRecords); }, 120000));
    EXPECT_EQ(s_upper->StopPlugin(), 0);
    // Delivers what was still queued when the threads stopped, so the exact count below would also
    // catch surplus records.
    QCoreApplication::processEvents();

    ASSERT_EQ(m_sink->seen.size(), static_cast<size_t>(kRecords));
    // The 10000 comparisons are folded into one flag, so a wrong order gives one failure instead
    // of thousands. Record i carries i as its depth.
    bool ordered = true;
    for (int i = 0; i < kRecords; ++i)
        ordered = ordered && m_sink->seen[static_cast<size_t>(i)].depthLo == i;
    EXPECT_TRUE(ordered);
    const auto& first = m_sink->seen.front();
    EXPECT_EQ(first.type, RAWDATA_DEPTH);
    EXPECT_EQ(first.flags, 0x1);
    EXPECT_EQ(first.word, 7u);
    EXPECT_DOUBLE_EQ(first.latency, 0.25);
    // The stamp includes the latency: a record made at start + 0.1 s carries start + 0.35 s. The
    // 0.001 allows a millisecond of rounding on either side.
    EXPECT_GE(first.time, start + 0.25 - 0.001);
    EXPECT_LE(first.time, GetTimeSeconds() + 0.25 + 0.001);
    EXPECT_EQ(deleted() - deletedBefore, kRecords);
}

TEST_F(PluginHostTest, PostToDestroyedWindowFreesRecords)
{
    auto deleted = Probe<long (*)()>("TestDeletedCount");
    ASSERT_NE(deleted, nullptr);
    const long deletedBefore = deleted();
    const HWND window = m_window;
    // Destroying the sink makes its window handle invalid, but m_window keeps the old value, and
    // StartUpper still gives it to the plug-in as its parent.
    m_sink.reset();
    EXPECT_FALSE(IsWindow(window));

    ASSERT_EQ(StartUpper(QStringLiteral("records=50;")), 0);
    // No receiver exists to delete the records, so all 50 deletions must come from the posting
    // side.
    ASSERT_TRUE(PumpUntil([&] { return deleted() - deletedBefore == 50; }));
    EXPECT_EQ(s_upper->StopPlugin(), 0);
}

TEST_F(PluginHostTest, ReceivedLineIsPostedAsReceived)
{
    auto feed = Probe<void (*)(const QString*)>("TestFeedLine");
    auto lastLine = Probe<void (*)(QByteArray*, QString*, int*)>("TestLastLine");
    ASSERT_TRUE(feed && lastLine);

    // While the monitor is open, the line also goes to the plug-in's raw category.
    QObject monitor;
    RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));

    ASSERT_EQ(StartUpper(QStringLiteral("lines=1;"), 9, 0), 0);
    // The percent signs would be altered if the line were ever used as a format string on its way.
    // The line end is there to be cut off: the expected texts below lack it.
    const QString text = QStringLiteral("$SDDPT,12.5,0.0*%d 100%\r\n");
    feed(&text);
    ASSERT_TRUE(PumpUntil([&] { return !m_sink->seen.empty(); }));
    EXPECT_EQ(s_upper->StopPlugin(), 0);

    const auto& record = m_sink->seen.front();
    EXPECT_EQ(record.type, RAWDATA_TRACE);
    EXPECT_EQ(record.flags, 0);
    EXPECT_EQ(record.word, 9u);
    EXPECT_EQ(record.text, "$SDDPT,12.5,0.0*%d 100%");
    QByteArray line;
    QString command;
    int forwards = 0;
    lastLine(&line, &command, &forwards);
    EXPECT_EQ(line, QByteArray("$SDDPT,12.5,0.0*%d 100%"));

    // The raw category is named after the library file, not after the plug-in.
    const QStringList raw = TraceLines(QStringLiteral("TestProbeUpper.so"));
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_TRUE(raw.last().endsWith(QStringLiteral("|64|[TestProbe] $SDDPT,12.5,0.0*%d 100%"))) << qPrintable(raw.last());
}

TEST_F(PluginHostTest, StopGivesUpOnAHangingThreadAfterItsTimeOut)
{
    auto release = Probe<void (*)()>("TestRelease");
    ASSERT_NE(release, nullptr);
    auto hanging = Probe<int (*)()>("TestWaitHanging");
    ASSERT_NE(hanging, nullptr);
    ASSERT_EQ(StartUpper(QStringLiteral("hang=1;")), 0);
    // Waits until the thread is inside its hanging pass. Without this the stop could come first
    // and end the thread normally.
    ASSERT_EQ(hanging(), 1);
    // Returns after the time-out although the thread is still inside its pass.
    EXPECT_EQ(s_upper->StopPlugin(), -1);
    EXPECT_EQ(Status(s_upper), PLUGIN_STATE_STOPPED);
    // The same -1 has another cause here: the plug-in already counts as stopped, so there is
    // nothing left to wait for.
    EXPECT_EQ(s_upper->StopPlugin(), -1);
    // The abandoned thread ends by itself once its pass returns; the plug-in starts again.
    auto take = Probe<void (*)(QStringList*)>("TestTakeGeneralEntries");
    ASSERT_NE(take, nullptr);
    QStringList general;
    take(&general);   // what came before
    general.clear();
    release();
    // Each call hands over just the entries written since the last one, so they are gathered until
    // the end of the old thread appears. Only after that does the test start the plug-in again.
    ASSERT_TRUE(PumpUntil([&] {
        QStringList more;
        take(&more);
        general << more;
        return general.contains(QStringLiteral("4|Plugin background process (thread #1) has received the stop signal."));
    }, 10000));
    ASSERT_EQ(StartUpper(QString()), 0);
    EXPECT_EQ(s_upper->StopPlugin(), 0);
}

// Without a host writing the trace (no trace lock) a plug-in's entries are dropped.
TEST(PluginTraceWithoutHost, EntriesAreDropped)
{
    // A fresh data folder, so that a General trace file left by the suite above cannot satisfy or
    // spoil the checks below.
    const QString data = bvtest::NewTempFolder(QStringLiteral("nohostdata"));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("nohostroot"));
    const QString path = folder + QStringLiteral("/TestProbeLower.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_TEST_PLUGIN_DIR "/TestProbeLower.so"), path));
    const QByteArray previous = qgetenv("BATHOVISTA_DATA");
    // Set before the library is loaded and started, so that its threads already find the new data
    // folder.
    qputenv("BATHOVISTA_DATA", QFile::encodeName(data));

    CPlugin plugin;
    ASSERT_EQ(plugin.Load(path), 0);
    EXPECT_EQ(plugin.StartPlugin(), 0);
    EXPECT_EQ(plugin.StopPlugin(), 0);
    // Start and stop both succeeded although nothing could be logged: a missing trace drops the
    // entries but does not fail the plug-in.
    EXPECT_FALSE(QFile::exists(bvtrace::TraceFilePath(QStringLiteral("General"))));

    // Once a host writes the trace, the plug-in's entries go in as well.
    { bvtrace::CTraceLock hostStarted; }
    // The lock object above is already destroyed at this point. That a host has created it once is
    // enough for entries to be kept, and the plug-in notices without being loaded again.
    EXPECT_EQ(plugin.StartPlugin(), 0);
    EXPECT_EQ(plugin.StopPlugin(), 0);
    EXPECT_GE(FindTrace(TraceLines(QStringLiteral("General")), QStringLiteral("|32|[TestProbe] All plugin background processes have been stopped.")), 0);

    qputenv("BATHOVISTA_DATA", previous);
}

} // namespace
