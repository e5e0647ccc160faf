/*
 * Runs a plug-in whose worker step is chosen by integer device parameters, and exports probes that
 * let a test feed it and see what it did. The parameters are read in the start hook, and each
 * Process call then does one small step according to them. The probes act on the one static
 * instance, theApp. Fed lines, received results and the forward count are shared under testLock,
 * the log entries under a lock of their own, and the counters are atomic.
 */
#include "TestPluginApp.h"

#include <atomic>

#include "foundation/AppServices.h"
#include "acquisition/GlobalData.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "acquisition/RawDataDepth.h"

#ifndef TEST_PLUGIN_NAME
#define TEST_PLUGIN_NAME "Probe"
#endif

namespace {

// Both counters only grow and a restart does not reset them, so a caller should compare two
// readings.
std::atomic<long> g_deleted{0};
std::atomic<long> g_starts{0};

// A depth record that counts its deletions, wherever they happen.
class CCountedDepth : public CRawDataDepth {
public:
    // The destructor is virtual, so the count also rises when a record is deleted through a base
    // pointer. It is atomic because the deletion may happen on another thread.
    ~CCountedDepth() override { g_deleted.fetch_add(1); }
};

CTestPluginApp theApp;

} // namespace

CTestPluginApp::CTestPluginApp()
    : CPluginApp(QStringLiteral("TestProbe"))
{
}

QString CTestPluginApp::GetPluginName() const
{
    return QStringLiteral(TEST_PLUGIN_NAME);
}

int CTestPluginApp::GetPluginType() const
{
    return PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_NMEA;
}

int CTestPluginApp::GetPluginMask() const
{
    return 0x4001;
}

void CTestPluginApp::OnStart()
{
    g_starts.fetch_add(1);
    // Every option falls back to 0 when its key is absent. Reading them all again and clearing
    // m_posted makes a restarted plug-in number its records from 0 again.
    m_linked = GetParameterInt(config.advancedOptions, QStringLiteral("link"), 0) != 0;
    m_toPost = GetParameterInt(config.advancedOptions, QStringLiteral("records"), 0);
    m_lines = GetParameterInt(config.advancedOptions, QStringLiteral("lines"), 0) != 0;
    m_hang = GetParameterInt(config.advancedOptions, QStringLiteral("hang"), 0) != 0;
    m_posted = 0;
    if (m_linked)
        StartDeviceLink();
}

void CTestPluginApp::Process()
{
    // The checks have a fixed priority: hang, then records, then lines. With records=3 and
    // lines=1, three calls post depths 0, 1 and 2, and the fourth starts receiving.
    if (m_hang) {
        // Set before the wait, so TestWaitHanging learns that the worker has got this far. The
        // wait itself has no time limit.
        hanging.Set();
        release.Wait();
        return;
    }
    if (m_posted < m_toPost) {
        auto* record = new CCountedDepth;
        record->depthLo = static_cast<double>(m_posted++);
        PostRecord(record, RecordTime(), 0x1);
        return;
    }
    if (m_lines) {
        QByteArray line;
        double time = 0.0;
        const int result = ReceiveLine(line, time);
        if (result == 0) {
            std::lock_guard<std::mutex> guard(testLock);
            lastLine = line;
        } else if (result == 2) {
            // The command is taken before testLock, which then covers only the copy.
            const QString command = TakeCommand();
            std::lock_guard<std::mutex> guard(testLock);
            lastCommand = command;
        }
        return;
    }
    CPluginApp::Process();
}

void CTestPluginApp::OnStop()
{
    if (m_linked)
        StopDeviceLink();
}

void CTestPluginApp::OnForward(const CGlobalData&)
{
    std::lock_guard<std::mutex> guard(testLock);
    ++forwardCount;
}

int CTestPluginApp::WaitForData()
{
    {
        // The lock ends with this block, so FeedLine can add a line during the wait below. Such a
        // line is found by the next call.
        std::lock_guard<std::mutex> guard(testLock);
        if (!feed.empty())
            return 0;
    }
    if (WaitForStop(20))
        return 1;
    if (wakeEvent && wakeEvent->IsSet()) {
        // Reset by hand, so one wake-up is answered with 2 once.
        wakeEvent->Reset();
        return 2;
    }
    return -1;
}

int CTestPluginApp::ReadLine(QString& line)
{
    std::lock_guard<std::mutex> guard(testLock);
    if (feed.empty())
        return -1;
    line = feed.front();
    feed.pop_front();
    return 0;
}

void CTestPluginApp::FeedLine(const QString& line)
{
    std::lock_guard<std::mutex> guard(testLock);
    feed.push_back(line);
}

void CTestPluginApp::WriteLogText(double time, int level, const QString& category, const QString& text)
{
    // The guard ends with this block, so the base class writes its trace without the lock being
    // held.
    if (category == QLatin1String("General")) {
        std::lock_guard<std::mutex> guard(m_entriesLock);
        m_generalEntries << QString::number(level) + QLatin1Char('|') + text;
    }
    CPluginApp::WriteLogText(time, level, category, text);
}

QStringList CTestPluginApp::TakeGeneralEntries()
{
    std::lock_guard<std::mutex> guard(m_entriesLock);
    QStringList taken;
    // Swapping with an empty list clears the member in the same locked step, so no entry is handed
    // out twice or lost between calls.
    taken.swap(m_generalEntries);
    return taken;
}

// Probes the tests use to look inside the plug-in.
BV_PLUGIN_EXPORT long TestDeletedCount()
{
    return g_deleted.load();
}

// How often the start hook ran.
BV_PLUGIN_EXPORT long TestStartCount()
{
    return g_starts.load();
}

// The "General" entries the plug-in wrote since the last call, oldest first.
BV_PLUGIN_EXPORT void TestTakeGeneralEntries(QStringList* entries)
{
    *entries = theApp.TakeGeneralEntries();
}

BV_PLUGIN_EXPORT void TestFeedLine(const QString* line)
{
    theApp.FeedLine(*line);
}

BV_PLUGIN_EXPORT void TestLastLine(QByteArray* line, QString* command, int* forwards)
{
    // One lock over the three copies gives the caller values that belong to the same moment.
    std::lock_guard<std::mutex> guard(theApp.testLock);
    *line = theApp.lastLine;
    *command = theApp.lastCommand;
    *forwards = theApp.forwardCount;
}

BV_PLUGIN_EXPORT int TestWaitHanging()
{
    return theApp.hanging.Wait(20000) ? 1 : 0;
}

BV_PLUGIN_EXPORT void TestRelease()
{
    theApp.release.Set();
}

BV_PLUGIN_EXPORT int TestTakeEvent(void** object)
{
    int code = 0;
    *object = nullptr;
    return theApp.TakeEvent(code, *object) ? code : 0;
}

#ifdef TEST_PLUGIN_FULL
// These exports exist only when TEST_PLUGIN_FULL is defined, so one source can build a plug-in
// with or without them.
BV_PLUGIN_EXPORT_ANNOTATE()
BV_PLUGIN_EXPORT_EVENT()
BV_PLUGIN_EXPORT_FORWARD()
BV_PLUGIN_EXPORT_GET_MASK()

// Stands in for a settings dialog: "accepted" unless the parameters say "cancel=1".
BV_PLUGIN_EXPORT int ConfigurePlugin()
{
    return GetParameterInt(theApp.config.advancedOptions, QStringLiteral("cancel"), 0) ? -1 : 0;
}
#endif
