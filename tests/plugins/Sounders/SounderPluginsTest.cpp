// The echosounder plug-ins as the host meets them: each staged Plugins/<name>.so loaded by a test
// host, fed hand-written telegrams through a socat pseudo-terminal and a loopback TCP server, the
// records checked as they arrive; annotations read back byte by byte at the device's end; link
// failures; a line cut by the read time-out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <map>
#include <memory>
#include <poll.h>
#include <unistd.h>

#include "LinkPeers.h"
#include "StagedPluginHost.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

const double kFoot = 0.3048;

// What a record must be. Trace: text. Depth: flags, low, high. Motion: heave (flags 1).
struct Expect {
    WORD type;
    // For a depth, bit 1 marks the low value as present and bit 2 the high one, so 3 means both.
    // Trace records must carry 0.
    WORD flags;
    // Doubles as the heave of a motion record, so that one struct serves all three kinds.
    double lo;
    double hi;
    QByteArray text;
};
// The zero flags are part of the check: ExpectRecords compares flags for traces too.
Expect T(const char* text)
{
    return {RAWDATA_TRACE, 0, 0, 0, QByteArray(text)};
}
// Give 0 for the side whose bit is not set. ExpectRecords compares both sides, so D(2, 0, 12.34)
// also demands that the low depth stays 0.
Expect D(WORD flags, double lo, double hi)
{
    return {RAWDATA_DEPTH, flags, lo, hi, {}};
}
// Heave travels in lo. ExpectRecords adds the demand that pitch and roll are exactly 0.
Expect M(double heave)
{
    return {RAWDATA_MOTION, 1, heave, 0, {}};
}

using bvtest::CRecordSink;
using Arrival = CRecordSink::Arrival;

struct Plugin {
    // The file name in the staged folder without its ".so". It is also the tag in square brackets
    // that starts the plug-in's trace lines.
    const char* deliverable;
    const char* name;   // get_Name: how the host finds it
};
// The identity and failed-start tests walk this whole table, and SounderTelegramTable demands at
// least one LiveCases row for each entry. A new sounder therefore goes here first, then into that
// table.
const Plugin kPlugins[] = {
    {"SimradDual", "Simrad EA400/EA500 Plugin for Bathovista"},
    {"SimradMid", "Simrad EA300 Plugin for Bathovista"},
    {"SimradCompact", "Simrad EA200 Plugin for Bathovista"},
    {"ChartSounder25", "STN Atlas Deso 20/22/25 Plugin"},
    {"ChartSounder17", "STN Atlas Deso 17 Plugin"},
    {"ChartSounder15", "STN Atlas Deso 11/14/15 Plugin"},
    {"OdomSounder", "Odom OdomSounder SBT/DBT Plugin for Bathovista"},
    {"OdomRecorder", "Odom OdomRecorder Plugin for Bathovista"},
    {"SyqwestSounder", "SyQwest Echosounders Plugin for Bathovista"},
    {"ResonSounder", "Reson ResonSounder Series Plugin for Bathovista"},
    {"South", "South Echosounders Plugin for Bathovista"},
    {"MarineAltimeter", "MarineAltimeter PA200/PA500 Plugin for Bathovista"},
    {"Sounder4100", "ELAC Sounder4100 Echosounder Plugin"},
    {"Sounder4300", "ELAC Hydrostar Sounder4300 Echosounder Plugin"},
    {"InnerspaceSounder", "InnerSpace 448 Plugin for Bathovista"},
};

// Matches the whole deliverable. An unknown one gives an empty name, not an error, so a misspelt
// deliverable only shows up when the plug-in is looked up.
const char* NameOf(const QString& deliverable)
{
    for (const Plugin& p : kPlugins)
        if (deliverable == QLatin1String(p.deliverable))
            return p.name;
    return "";
}

enum class LinkKind { Pty, Tcp };

// The test host: every staged plug-in, one message window, and the device's end of a link.
class SounderHost : public ::testing::Test {
protected:
    // googletest runs this once for each suite built on this fixture, derived ones included. The
    // manager and the map of plug-ins are therefore shared by the tests of a suite, while sink,
    // window and link are made anew for each test.
    static void SetUpTestSuite() { s_manager = bvtest::StartStagedPluginHost(); }
    static void TearDownTestSuite() { bvtest::EndStagedPluginHost(s_plugins, s_manager); }
    void SetUp() override
    {
        // A new sink for each test, so the count and index checks in ExpectRecords start from
        // zero.
        m_sink = std::make_unique<CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    void TearDown() override
    {
        // The plug-in stops first, while its link and the window it was given by PutParent still
        // exist. Closing the peer or unregistering the window earlier would pull them from under a
        // running plug-in.
        if (m_plugin)
            m_plugin->StopPlugin();
        if (m_peer >= 0)
            ::close(m_peer);
        m_pair.reset();
        m_server.reset();
        UnregisterMessageWindow(m_window);
    }

    static CPlugin* Load(const QString& deliverable)
    {
        // Loads but does not start. Tests that call this directly keep the pointer in a local
        // variable, so TearDown will not stop that plug-in for them.
        return bvtest::KeptPlugin(s_plugins, *s_manager, deliverable, QString::fromLatin1(NameOf(deliverable)));
    }

    // Starts the plug-in on a link whose device end the test holds (m_peer).
    bool StartOn(const QString& deliverable, LinkKind link, const QString& parameters, int latency = 0)
    {
        m_plugin = Load(deliverable);
        if (!m_plugin)
            return false;
        CDeviceConfig config;
        // Comes back as the word field of each record, where ExpectRecords looks for 3. The two
        // must change together.
        config.id = 3;
        config.pluginName = QString::fromLatin1(NameOf(deliverable));
        // Milliseconds here, seconds in the records: 250 is seen there as 0.25.
        config.latency = latency;
        config.advancedOptions = parameters;
        if (link == LinkKind::Pty) {
            m_pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
            // The plug-in knows its port only by number, so 44 is mapped to one end of the pair
            // and given again as serialPort below.
            if (!m_pair->Start() || !bvplatform::MapSerialPort(44, m_pair->linkA))
                return false;
            // The device's end is opened and the purge watch armed before StartPlugin. Armed
            // later, the watch could miss the purge, and WaitPurged would then wait for something
            // already past.
            m_peer = m_pair->OpenPeerEnd();
            if (m_peer < 0 || !m_pair->ArmPurgeWatch(m_peer))
                return false;
            config.connection = 0;
            config.serialPort = 44;
            config.serialSpeed = 9600;
        } else {
            // The server exists before the plug-in starts, because its port number has to go into
            // the configuration.
            m_server = std::make_unique<bvtest::CTcpServer>();
            config.connection = 1;
            config.socketType = 0;
            config.hostName = QStringLiteral("127.0.0.1");
            config.socketPortLocal = m_server->Port();
        }
        m_plugin->PutConfig(&config);
        m_plugin->PutParent(m_window);
        if (m_plugin->StartPlugin() != 0)
            return false;
        // The plug-in is the side that connects, so a connection can be accepted only after
        // StartPlugin.
        if (link == LinkKind::Tcp)
            m_peer = m_server->Accept(10000);
        // The serial link purges once it is open (a socket keeps what comes early).
        if (link == LinkKind::Pty && !m_pair->WaitPurged())
            return false;
        int status = 0;
        m_plugin->GetStatus(&status);
        // Both halves are needed: a failed Accept shows in m_peer, and a plug-in that returned 0
        // from StartPlugin may still not be running. Status 1 is the running state here; the
        // failed-start test waits for 2.
        return m_peer >= 0 && status == 1;
    }

    // Waits for the count of records, then a little longer for any that should not come.
    bool Collect(std::size_t count, unsigned quietMs = 400)
    {
        // Returns as soon as the count is there, so a passing test does not spend the full 10
        // seconds.
        const bool reached = bvtest::PumpUntil([&] { return m_sink->records.size() >= count; }, 10000);
        bvtest::PumpFor(quietMs); // no record beyond the count within quietMs: none that should not come
        // Tells whether the count was reached, not whether it was passed. Surplus records are
        // caught by the size check in ExpectRecords, so the two belong together.
        return reached;
    }

    void ExpectRecords(const std::vector<Expect>& expected)
    {
        // Guards the indexing below. An ASSERT leaves only this helper, so the calling test
        // carries on after a mismatch.
        ASSERT_EQ(m_sink->records.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            const CRawData* r = m_sink->records[i].record.get();
            const Expect& e = expected[i];
            // Must be fatal: the casts below rely on the type being the expected one.
            ASSERT_EQ(r->type, e.type);
            EXPECT_EQ(r->flags, e.flags);
            EXPECT_EQ(r->word, 3u);
            if (e.type == RAWDATA_TRACE) {
                EXPECT_EQ(QByteArray(static_cast<const CRawDataTrace*>(r)->text), e.text);
            } else if (e.type == RAWDATA_DEPTH) {
                // The tolerance takes up the rounding of conversions such as 123.4 ft to metres,
                // while still far finer than the last digit of any telegram.
                EXPECT_NEAR(static_cast<const CRawDataDepth*>(r)->depthLo, e.lo, 1e-9);
                EXPECT_NEAR(static_cast<const CRawDataDepth*>(r)->depthHi, e.hi, 1e-9);
            } else if (e.type == RAWDATA_MOTION) {
                const auto* m = static_cast<const CRawDataMotion*>(r);
                EXPECT_NEAR(m->heave, e.lo, 1e-9);
                EXPECT_EQ(m->pitch, 0.0);
                EXPECT_EQ(m->roll, 0.0);
            }
        }
    }

    // Reads exactly count bytes at the device's end (less when they do not come in time).
    QByteArray ReadPeer(std::size_t count, int timeoutMs = 3000)
    {
        QByteArray got;
        // One deadline for the whole read, not one for each piece, so a slow trickle of bytes
        // cannot stretch the wait.
        const std::uint64_t end = bvplatform::TickCount64() + static_cast<std::uint64_t>(timeoutMs);
        while (static_cast<std::size_t>(got.size()) < count) {
            const std::uint64_t now = bvplatform::TickCount64();
            if (now >= end)
                break;
            pollfd fd{m_peer, POLLIN, 0};
            // Waits only for what is left: with 3000 ms allowed and a first piece after 1000 ms,
            // the next poll gets 2000 ms. A time-out or error ends the read with what has come so
            // far.
            if (::poll(&fd, 1, static_cast<int>(end - now)) <= 0)
                break;
            char buffer[512];
            // Never takes more than is still wanted. Surplus bytes stay in the link, which is how
            // a later one-byte read can prove that nothing was sent twice.
            const ssize_t n = ::read(m_peer, buffer, std::min(sizeof buffer, count - static_cast<std::size_t>(got.size())));
            if (n <= 0)
                break;
            got.append(buffer, static_cast<int>(n));
        }
        return got;
    }

    static CPluginManager* s_manager;
    // Shared by the tests of a suite and handed to EndStagedPluginHost with the manager.
    static std::map<QString, CPlugin*> s_plugins;
    // Set when TearDown has a plug-in to stop; null means there is none. The fixture does not
    // delete it.
    CPlugin* m_plugin = nullptr;
    std::unique_ptr<CRecordSink> m_sink;
    HWND m_window = nullptr;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    std::unique_ptr<bvtest::CTcpServer> m_server;
    // Descriptor of the device's end, owned by the fixture and closed in TearDown; -1 means none
    // is open.
    int m_peer = -1;
};
CPluginManager* SounderHost::s_manager = nullptr;
std::map<QString, CPlugin*> SounderHost::s_plugins;

// ---------------------------------------------------------------------------------------------
// Telegrams to records

struct LiveCase {
    const char* deliverable;
    const char* parameters;
    // A write need not end where a line ends. Splitting "7.5" into "7." and "5\r\n" checks that
    // the plug-in joins the pieces again.
    std::vector<QByteArray> writes;   // written one after the other, with a short pause between
    // In order of arrival: the trace of a line comes first, then the depth or motion read from it.
    std::vector<Expect> records;
    bool ptyOnly = false;             // the TCP line path is the same for every sounder: once is enough
};

// Built on the first call and kept, so references to its rows stay valid. The row index is the
// test parameter and part of the test name, so inserting a row renumbers the tests after it.
const std::vector<LiveCase>& LiveCases()
{
    // Rows mix good lines with near misses. "1e400" is too large for a double, so it gives a trace
    // but no depth; in "DA 1e400 DB 2.0" only the DA half is lost. Letter case can choose the
    // unit: OdomSounder reads "xET" as tenths of a foot (01234 is 123.4 ft) and "xet" as
    // centimetres (12.34 m). ChartSounder15 reads fixed columns, so a "DS17" line loses the
    // leading 1 of 12.340 and 15.600 and gives 2.34 and 5.6.
    static const std::vector<LiveCase> cases = {
        {"SimradDual", "units=00;depthA=01;depthB=02;",
         {"D1,12345678,10.50\r\nD2,12345678,10.50\r\n", "D3,12345678,10.50\r\n", "D1,1234,10.5\r\n",
          "D1,12345678,1e400\r\nd1,12345678,3\r\nGARBAGE\r\n", "D2,1234", "5678,4.25\r\n"},
         {T("D1,12345678,10.50"), D(1, 10.5, 0), T("D2,12345678,10.50"), D(2, 0, 10.5), T("D3,12345678,10.50"),
          T("D1,1234,10.5"), T("D1,12345678,1e400"), T("d1,12345678,3"), T("GARBAGE"), T("D2,12345678,4.25"),
          D(2, 0, 4.25)}},
        {"SimradDual", "units=01;depthA=03;depthB=03;",
         {"D1,12345678,10\r\nD3,12345678,10\r\n"},
         {T("D1,12345678,10"), T("D3,12345678,10"), D(1, 3.048, 0)}},
        {"SimradMid", "units=00;",
         {"12.34\r\nABC\r\n", "0\r\n", "0x1A\r\ninf\r\n", "7.", "5\r\n", "load 5%\r\n"},
         {T("12.34"), D(2, 0, 12.34), T("ABC"), T("0"), D(2, 0, 0), T("0x1A"), T("inf"), T("7.5"), D(2, 0, 7.5),
          T("load 5%")}},
        {"SimradMid", "units=01;", {"10\r\n"}, {T("10"), D(2, 0, 3.048)}},
        {"SimradCompact", "",
         {"D00123\r\nD123.45\r\n", "  D00123  \r\n", "D1234\r\nX00123\r\n", "D0", "0042\r\n"},
         {T("D00123"), D(2, 0, 12.3), T("D123.45"), D(2, 0, 123.45), T("  D00123  "), D(2, 0, 12.3), T("D1234"),
          T("D00042"), D(2, 0, 4.2)}},
        {"ChartSounder25", "swap=00;",
         {"DA 12.34 DB 15.60\r\n", "DB 15.60\r\nNO TAGS\r\n", "DA 40.0f\r\n", "DA 1e400 DB 2.0\r\n", "DA 3.", "5\r\n"},
         {T("DA 12.34 DB 15.60"), D(3, 12.34, 15.6), T("DB 15.60"), D(2, 0, 15.6), T("DA 40.0f"), D(1, 12.192, 0),
          T("DA 1e400 DB 2.0"), D(2, 0, 2.0), T("DA 3.5"), D(1, 3.5, 0)}},
        {"ChartSounder25", "swap=01;", {"DA 12.34\r\n"}, {T("DA 12.34"), D(2, 0, 12.34)}},
        {"ChartSounder17", "swap=00;",
         {"DS1712.340 15.600  0.250\r\n", "ABCDE\r\n", "DS17       ", "15.600 -0.100\r\n"},
         {T("DS1712.340 15.600  0.250"), D(3, 12.34, 15.6), M(0.25), T("ABCDE"), T("DS17       15.600 -0.100"),
          D(2, 0, 15.6), M(-0.1)}},
        {"ChartSounder17", "swap=01;", {"DS1712.340 15.600  0.250\r\n"},
         {T("DS1712.340 15.600  0.250"), D(3, 15.6, 12.34), M(0.25)}},
        {"ChartSounder15", "",
         {"DS15 12.34  15.60   -0.25\r\n", "DS1712.340 15.600  0.250\r\n"},
         {T("DS15 12.34  15.60   -0.25"), D(3, 12.34, 15.6), M(-0.25), T("DS1712.340 15.600  0.250"),
          D(3, 2.34, 5.6)}},
        {"OdomSounder", "",
         {"xET B 01234 05678\r\n", "xETOB 01234 05678\r\nxETEH 01234\r\n", "xet H 0", "1234\r\n"},
         {T("xET B 01234 05678"), D(3, 567.8 * kFoot, 123.4 * kFoot), T("xETOB 01234 05678"), D(2, 0, 123.4 * kFoot),
          T("xet H 01234"), D(2, 0, 12.34)}},
        {"OdomSounder", "protocol=01;",
         {"xET  01234\r\nxet  01234\r\n", "xETE 01234\r\n", "xET  00000\r\n"},
         {T("xET  01234"), D(2, 0, 123.4 * kFoot), T("xet  01234"), D(2, 0, 12.34), T("xET  00000"), D(2, 0, 0)}},
        {"OdomRecorder", "",
         {"xxDT 01234\r\nxxdt 01234\r\n", "xxDT 00000\r\n", "xxDT 1e400\r\n", "xxDT ", "00500\r\n"},
         {T("xxDT 01234"), D(2, 0, 123.4), T("xxdt 01234"), D(2, 0, 12.34), T("xxDT 00000"), T("xxDT 1e400"),
          T("xxDT 00500"), D(2, 0, 50.0)}},
        // Sounders with several formats: one row per format. Blanks ending a SyQwest line are
        // not part of it; a "2" before the channel letter is no part of the depth.
        {"SyqwestSounder", "",
         {"xDT L 12.5  \r\n", "xDT H 12.5 FT\r\n2DT1H 0.00\r\n", "xDT H 1", "2.5\r\n"},
         {T("xDT L 12.5"), D(1, 12.5, 0), T("xDT H 12.5 FT"), D(2, 0, 12.5 * kFoot), T("2DT1H 0.00"),
          T("xDT H 12.5"), D(2, 0, 12.5)},
         true},
        {"SyqwestSounder", "protocol=01;", {"xET  01234\r\nxETE 01234\r\n"},
         {T("xET  01234"), D(2, 0, 123.4 * kFoot), T("xETE 01234")}, true},
        {"SyqwestSounder", "protocol=02;", {"xdt  01234\r\nxdt  00000\r\n"},
         {T("xdt  01234"), D(2, 0, 12.34), T("xdt  00000")}, true},
        {"SyqwestSounder", "protocol=03;", {"DA 12.3 DB 15.6\r\n"}, {T("DA 12.3 DB 15.6"), D(3, 15.6, 12.3)}},
        {"ResonSounder", "",
         {"$S2DPT,14.2,0.0*16\r\n$S2DPT,14.2,0.0*17\r\n", "$SDDPT,8.5\r\n$GPGGA,1,2,3\r\n"},
         {T("$S2DPT,14.2,0.0*16"), D(1, 14.2, 0), T("$S2DPT,14.2,0.0*17"), T("$SDDPT,8.5"), D(2, 0, 8.5),
          T("$GPGGA,1,2,3")}},
        {"ResonSounder", "protocol=02;", {"DA 12.3 DB 15.6\r\nDA 40f\r\n"},
         {T("DA 12.3 DB 15.6"), D(3, 15.6, 12.3), T("DA 40f"), D(2, 0, 40 * kFoot)}, true},
        {"South", "", {"$GPSSS,12.34\r\n$GPSSS,12.34*43\r\n$GPS\r\n"},
         {T("$GPSSS,12.34"), D(2, 0, 12.34), T("$GPSSS,12.34*43"), T("$GPS")}},
        {"South", "protocol=01;", {"D 1234\r\nDxB1234\r\nD 0000\r\n"},
         {T("D 1234"), D(2, 0, 12.34), T("DxB1234"), T("D 0000"), D(2, 0, 0)}, true},
        {"South", "protocol=02;", {"DA 40f DB 3\r\n"}, {T("DA 40f DB 3"), D(2, 0, 40 * kFoot)}, true},
        {"South", "protocol=03;", {"xET  01234\r\n"}, {T("xET  01234"), D(2, 0, 123.4 * kFoot)}, true},
        {"South", "protocol=04;", {"xDATA.DEEP,OK,7.85\r\nDATA.DEEP,OK,7.85\r\n"},
         {T("xDATA.DEEP,OK,7.85"), D(2, 0, 7.85), T("DATA.DEEP,OK,7.85")}, true},
        {"MarineAltimeter", "", {"012.5m\r\nno digits\r\n"}, {T("012.5m"), D(2, 0, 12.5), T("no digits")}, true},
        {"MarineAltimeter", "protocol=02;", {"$PADBT,41.0,f,12.5*0A\r\n$PADBT,41.0,M,12.5\r\n"},
         {T("$PADBT,41.0,f,12.5*0A"), D(2, 0, 12.5), T("$PADBT,41.0,M,12.5")}},
        {"Sounder4100", "", {"1234,1250\r\n1234\r\ndepth\r\n"},
         {T("1234,1250"), D(3, 12.5, 12.34), T("1234"), D(2, 0, 12.34), T("depth")}},
        {"Sounder4300", "", {"$PELACSDS,a,10.25,0.75,b,c,2,d\r\n$PELACSDS,a,10.25,0.75,b,c,1,d\r\n"},
         {T("$PELACSDS,a,10.25,0.75,b,c,2,d"), D(2, 0, 11.0), T("$PELACSDS,a,10.25,0.75,b,c,1,d")}},
        // Lines of 5 characters or fewer, and lines without "0" at character 5, leave no record.
        {"InnerspaceSounder", "", {"x12340\r\nx1234\r\nx12341\r\n", "x00000\r\n"},
         {T("x12340"), D(2, 0, 123.4), T("x00000"), D(2, 0, 0)}},
        {"InnerspaceSounder", "units=01;", {"x12340\r\n"}, {T("x12340"), D(2, 0, 37.61232)}, true},
    };
    // A rejected line can end in two ways, and the rows keep them apart. SimradDual still traces
    // "GARBAGE" without a depth, while OdomSounder leaves no record at all for "xETEH 01234".
    // SyqwestSounder traces "xETE 01234" under protocol=01 where OdomSounder drops it, so
    // expectations cannot be copied from one sounder to another.
    return cases;
}

// The parameter is a row index into LiveCases and the link to run that row on.
class SounderTelegrams : public SounderHost, public ::testing::WithParamInterface<std::tuple<int, LinkKind>> {};

// Every row on a pseudo-terminal, and on TCP unless it says otherwise.
std::vector<std::tuple<int, LinkKind>> TelegramLinks()
{
    // With 30 rows, 10 of them for the pseudo-terminal only, this gives 30 + 20 = 50 cases.
    std::vector<std::tuple<int, LinkKind>> out;
    for (std::size_t i = 0; i < LiveCases().size(); ++i) {
        out.emplace_back(static_cast<int>(i), LinkKind::Pty);
        if (!LiveCases()[i].ptyOnly)
            out.emplace_back(static_cast<int>(i), LinkKind::Tcp);
    }
    return out;
}

} // namespace

TEST_P(SounderTelegrams, RecordsOfHandWrittenTelegrams)
{
    const LiveCase& c = LiveCases()[static_cast<std::size_t>(std::get<0>(GetParam()))];
    const LinkKind link = std::get<1>(GetParam());
    // The TCP cases use a server inside the test and run without socat.
    if (link == LinkKind::Pty)
        BV_REQUIRE_PEER("socat");
    SCOPED_TRACE(std::string(c.deliverable) + " " + c.parameters);
    ASSERT_TRUE(StartOn(QString::fromLatin1(c.deliverable), link, QString::fromLatin1(c.parameters), 250));
    // Taken before the first write, so no record can have arrived earlier; the time check at the
    // end uses it as the lower bound.
    const double sent = GetTimeSeconds();
    for (const QByteArray& chunk : c.writes) {
        ASSERT_TRUE(bvtest::WriteAll(m_peer, chunk));
        // Long enough to make the pieces arrive apart, yet well below the read time-out of 500 ms
        // on a serial line. "D2,1234" and "5678,4.25" must still join into one line with depth
        // 4.25.
        bvplatform::SleepMilliseconds(150);
    }
    // Not fatal, so that ExpectRecords still runs and shows which records did come.
    EXPECT_TRUE(Collect(c.records.size()));
    ExpectRecords(c.records);
    // The records of one line share its time.
    for (std::size_t i = 1; i < m_sink->records.size(); ++i) {
        // Comparing with the record just before is enough: each row starts with a trace, and a
        // depth or motion follows the trace or depth of its own line. For ChartSounder17 the chain
        // is trace, depth, motion.
        if (m_sink->records[i].record->type != RAWDATA_TRACE) {
            EXPECT_EQ(m_sink->records[i].record->time, m_sink->records[i - 1].record->time);
        }
    }
    // Latency 250 ms: every record carries it, and its time is its arrival time plus it.
    for (const Arrival& a : m_sink->records) {
        EXPECT_DOUBLE_EQ(a.record->latency, 0.25);
        // Taking the latency off again gives the arrival time, which must lie between the first
        // write and the moment the sink got the record, with 2 ms of slack at either end.
        EXPECT_GE(a.record->time - 0.25, sent - 0.002);
        EXPECT_LE(a.record->time - 0.25, a.arrived + 0.002);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, SounderTelegrams,
    ::testing::ValuesIn(TelegramLinks()),
    [](const ::testing::TestParamInfo<std::tuple<int, LinkKind>>& info) {
        const LiveCase& c = LiveCases()[static_cast<std::size_t>(std::get<0>(info.param))];
        // The index keeps names unique, as googletest requires, because several rows share a
        // sounder: SimradDual_0_Pty and SimradDual_1_Pty.
        return std::string(c.deliverable) + "_" + std::to_string(std::get<0>(info.param)) +
               (std::get<1>(info.param) == LinkKind::Pty ? "_Pty" : "_Tcp");
    });

TEST(SounderTelegramTable, CoversEveryPlugin)
{
    // A fixed count, so a row cannot vanish unnoticed. Change it whenever a row is added or
    // removed.
    EXPECT_EQ(LiveCases().size(), 30u);
    for (const Plugin& p : kPlugins) {
        bool found = false;
        for (const LiveCase& c : LiveCases())
            found = found || QLatin1String(c.deliverable) == QLatin1String(p.deliverable);
        EXPECT_TRUE(found) << p.deliverable;
    }
}

// ---------------------------------------------------------------------------------------------
// Identity, annotations, failures, cut lines, the monitor

TEST_F(SounderHost, EveryPluginIsAnEchosounderThatKeepsItsName)
{
    for (const Plugin& p : kPlugins) {
        SCOPED_TRACE(p.deliverable);
        // Nothing is started in this test: name, version, type and description must be available
        // from a plug-in that is only loaded.
        CPlugin* plugin = Load(QString::fromLatin1(p.deliverable));
        ASSERT_NE(plugin, nullptr);
        QString name, version;
        plugin->GetName(&name);
        plugin->GetVersion(&version);
        EXPECT_EQ(name, QString::fromLatin1(p.name));
        EXPECT_EQ(version, QStringLiteral("9.4.32.1118"));
        EXPECT_EQ(plugin->fileName, QString::fromLatin1(p.deliverable) + QStringLiteral(".so"));
        int type = 0;
        plugin->GetType(&type);
        EXPECT_EQ(type, 2);
        QString description;
        plugin->get_Desc(&description);
        EXPECT_TRUE(description.startsWith(QStringLiteral("Plugin for ")));
        // Wrapped so that the comparisons below compare text; on two plain char pointers they
        // would compare addresses.
        const QByteArray deliverable(p.deliverable);
        // The six sounders named here offer no annotations. The other nine are the rows of
        // kAnnotations, so a change to either list calls for one to the other.
        const bool annotates = deliverable != "SimradCompact" && deliverable != "OdomRecorder" && deliverable != "South" &&
                               deliverable != "MarineAltimeter" && deliverable != "Sounder4300" &&
                               deliverable != "InnerspaceSounder";
        // A null pointer is how a plug-in shows that it takes no annotations.
        EXPECT_EQ(plugin->Annotate_ != nullptr, annotates);
    }
}

namespace {
struct AnnotationCase {
    const char* deliverable;
    QByteArray bytes;   // of "Line 5, start", then 100 letters, then an empty text
};
QByteArray As(int n)
{
    return QByteArray(n, 'a');
}
// Each row shows the frame, the length limit and what happens to an empty text. SimradDual cuts
// the 100 letters to 80 and turns the comma of the text into a blank, since commas part its
// fields. SyqwestSounder cuts to 44 and sends capitals. The byte counts are written out: 18 is two
// control bytes, 13 characters of text and three more control bytes.
const AnnotationCase kAnnotations[] = {
    {"SimradDual", "CS,Line 5  start\r" "CS," + As(80) + "\r" "CS,\r"},
    {"SimradMid", "Line 5, start\r\n" + As(75) + "\r\n" "\r\n"},
    {"ChartSounder25", "TXLine 5, start\r\nEM3\r\n*\r\n" "TX" + As(50) + "\r\nEM3\r\n*\r\n" "TX\r\nEM3\r\n*\r\n"},
    {"ChartSounder17", "*Line 5, start\n" "*" + As(86) + "\n" "*\n"},
    {"ChartSounder15", "*Line 5, start\n" "*" + As(86) + "\n" "*\n"},
    {"OdomSounder", QByteArray("\x06\x01Line 5, start\x04\x06\x01", 18) + As(80) + QByteArray("\x04\x06", 2)},
    {"SyqwestSounder", QByteArray("\x06\x01LINE 5, START\x04\x06\x01", 18) + QByteArray(44, 'A') +
                           QByteArray("\x04\x06\x01\x04", 4)},
    {"ResonSounder", "TXLine 5, start\r\nEM3\r\n" "TX" + As(75) + "\r\nEM3\r\n" "TX\r\nEM3\r\n"},
    {"Sounder4100", "Z\r\nZ\r\nZ\r\n"},   // an event mark for each, whatever its text
};
// The parameter is a row index into kAnnotations and the link.
class SounderAnnotations : public SounderHost, public ::testing::WithParamInterface<std::tuple<int, LinkKind>> {};
} // namespace

TEST_P(SounderAnnotations, QueuedTextsReachTheSounderOnceInOrder)
{
    const AnnotationCase& c = kAnnotations[std::get<0>(GetParam())];
    const LinkKind link = std::get<1>(GetParam());
    if (link == LinkKind::Pty)
        BV_REQUIRE_PEER("socat");
    ASSERT_TRUE(StartOn(QString::fromLatin1(c.deliverable), link, QString()));
    // Three at once: none replaces another.
    EXPECT_EQ(m_plugin->Annotate(QStringLiteral("Line 5, start")), 0);
    // Longer than the largest limit in the table, 86, so every sounder that sends the text has to
    // cut it.
    EXPECT_EQ(m_plugin->Annotate(QString(100, QLatin1Char('a'))), 0);
    // An empty text is still sent, as a bare frame such as "CS,\r", and must not be skipped.
    EXPECT_EQ(m_plugin->Annotate(QString()), 0);
    // Asks for exactly the expected length, so a missing byte shows as a short result after the
    // time-out and an extra one is left for the next check.
    EXPECT_EQ(ReadPeer(static_cast<std::size_t>(c.bytes.size())), c.bytes);
    EXPECT_TRUE(ReadPeer(1, 400).isEmpty());   // each sent once
    // Each was logged on arrival.
    EXPECT_EQ(bvtest::CountTrace(bvtest::TraceLines(QStringLiteral("General")),
                                 QStringLiteral("[%1] Annotation or event marker sent.").arg(c.deliverable)) >= 3,
              true);
}

// The 9 is the number of rows in kAnnotations, written by hand; a new row is not run until it is
// raised. Nine rows on two links make 18 cases.
INSTANTIATE_TEST_SUITE_P(Links, SounderAnnotations,
                         ::testing::Combine(::testing::Range(0, 9), ::testing::Values(LinkKind::Pty, LinkKind::Tcp)),
                         [](const ::testing::TestParamInfo<std::tuple<int, LinkKind>>& info) {
                             return std::string(kAnnotations[std::get<0>(info.param)].deliverable) +
                                    (std::get<1>(info.param) == LinkKind::Pty ? "_Pty" : "_Tcp");
                         });

TEST_F(SounderHost, MissingPseudoTerminalAndRefusedPortFailTheStart)
{
    // Mapping a path that does not exist succeeds; the error is meant to come only when the
    // plug-in opens the port.
    ASSERT_TRUE(bvplatform::MapSerialPort(45, bvtest::NewTempFolder() + QStringLiteral("/no-such-tty")));
    for (const Plugin& p : kPlugins) {
        const QString tag = QStringLiteral("[%1] ").arg(p.deliverable);
        // SimradDual words this message differently from the rest.
        const QString failed = QByteArray(p.deliverable) == "SimradDual" ? QStringLiteral("Error opening connection to device.")
                                                                        : QStringLiteral("Failed to open or initialize connection.");
        // Used directly as config.connection: 0 is serial, 1 is a socket. The settings of both
        // links are filled in, and this number picks the one in use.
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(std::string(p.deliverable) + (kind == 0 ? " serial" : " tcp"));
            CPlugin* plugin = Load(QString::fromLatin1(p.deliverable));
            ASSERT_NE(plugin, nullptr);
            CDeviceConfig config;
            config.connection = kind;
            config.serialPort = 45;
            config.socketType = 0;
            config.hostName = QStringLiteral("127.0.0.1");
            // Nothing listens on this port, so the connection is refused.
            config.socketPortLocal = bvtest::UnusedTcpPort();
            plugin->PutConfig(&config);
            plugin->PutParent(m_window);
            // A start that cannot open its link still returns 0. The failure shows later as status
            // 2, which is why the test has to poll for it.
            ASSERT_EQ(plugin->StartPlugin(), 0);
            int status = 0;
            EXPECT_TRUE(bvtest::PumpUntil([&] {
                plugin->GetStatus(&status);
                return status == 2;
            }, 20000));
            const QStringList lines = bvtest::TraceLines(QStringLiteral("General"));
            // The trace keeps its last entries only: look at those of this start.
            const int from = std::max(0, static_cast<int>(lines.size()) - 30);
            // The serial text gives the configured port number, not the mapped path. The TCP text
            // is matched only up to its colon, leaving the detail after it open.
            const QString reason = kind == 0 ? QStringLiteral("Failed to open serial port: [COM45].")
                                             : QStringLiteral("Failed to open TCP connection: ");
            EXPECT_GE(bvtest::FindTrace(lines, tag + reason, from), 0);
            EXPECT_GE(bvtest::FindTrace(lines, tag + failed, from), 0);
            // Stopped here because the plug-in is held in a local variable that TearDown does not
            // see.
            plugin->StopPlugin();
            EXPECT_TRUE(m_sink->records.empty());
        }
    }
}

namespace {
// The parameter is the link alone; SimradMid stands for the sounders with the usual time-outs.
class SounderCutLines : public SounderHost, public ::testing::WithParamInterface<LinkKind> {};
}

TEST_P(SounderCutLines, ALineCutByTheReadTimeOutIsDroppedWhole)
{
    const LinkKind link = GetParam();
    if (link == LinkKind::Pty)
        BV_REQUIRE_PEER("socat");
    ASSERT_TRUE(StartOn(QStringLiteral("SimradMid"), link, QString()));
    // "10.50" stalls after its "1" for longer than the read time-out (serial 500 ms, TCP 1 s):
    // the tail "0.50" must not become a depth of its own.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "1"));
    // Past the time-out of each link, 900 over 500 ms and 1600 over 1000 ms, so that the line is
    // cut.
    bvplatform::SleepMilliseconds(link == LinkKind::Pty ? 900 : 1600);
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "0.50\r\n12.25\r\n"));
    EXPECT_TRUE(Collect(2));
    // The cut line leaves no trace record either; only the complete line after it counts.
    ExpectRecords({T("12.25"), D(2, 0, 12.25)});
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                QStringLiteral("[SimradMid] Incomplete line dropped")),
              0);
}

INSTANTIATE_TEST_SUITE_P(Links, SounderCutLines, ::testing::Values(LinkKind::Pty, LinkKind::Tcp),
                         [](const ::testing::TestParamInfo<LinkKind>& info) {
                             return std::string(info.param == LinkKind::Pty ? "Pty" : "Tcp");
                         });

TEST_F(SounderHost, SimradCompactWaitsASecondForTheRestOfALine)
{
    BV_REQUIRE_PEER("socat");
    ASSERT_TRUE(StartOn(QStringLiteral("SimradCompact"), LinkKind::Pty, QString()));
    // A pause of 700 ms would cut a line of the other sounders; this one waits 1000 ms.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "D00"));
    bvplatform::SleepMilliseconds(700);
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "123\r\n"));
    // One trace and one depth: "D00" and "123" join to D00123, and five digits without a point are
    // tenths, 12.3 m.
    EXPECT_TRUE(Collect(2));
    ExpectRecords({T("D00123"), D(2, 0, 12.3)});
}

TEST_F(SounderHost, StartAndStopTextsOfTheSoundersThatWordThemTheirOwnWay)
{
    // Some of these texts differ only in the closing full stop, which the comparison below must
    // therefore respect.
    const struct {
        const char* deliverable;
        const char* running;
        const char* stopped;
    } cases[] = {
        {"South", "Plugin is running successfully", "Plugin stopped."},
        {"SyqwestSounder", "Plugin is running successfully.", "Plugin stopped"},
        {"InnerspaceSounder", "Plugin is running successfully.", "Plugin stopped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deliverable);
        // StartOn runs once for each row inside a single test, so the end of the loop has to clear
        // by hand what TearDown would.
        ASSERT_TRUE(StartOn(QString::fromLatin1(c.deliverable), LinkKind::Tcp, QString()));
        EXPECT_EQ(m_plugin->StopPlugin(), 0);
        const QStringList lines = bvtest::TraceLines(QStringLiteral("General"));
        // Looks at the last 10 lines only, so that messages from earlier starts do not count.
        const int from = std::max(0, static_cast<int>(lines.size()) - 10);
        const QString tag = QStringLiteral("|[%1] ").arg(c.deliverable);
        bool running = false;
        bool stopped = false;
        for (int i = from; i < lines.size(); ++i) {
            // endsWith makes the full stop count: "successfully." does not pass for
            // "successfully". The "|" in the tag ties the text to the start of the message column.
            running = running || lines[i].endsWith(tag + QString::fromLatin1(c.running));
            stopped = stopped || lines[i].endsWith(tag + QString::fromLatin1(c.stopped));
        }
        EXPECT_TRUE(running);
        EXPECT_TRUE(stopped);
        // Already stopped above; cleared so that TearDown does not stop it again.
        m_plugin = nullptr;
        ::close(m_peer);
        // Marks the descriptor as closed. Otherwise TearDown would close the same number again,
        // which by then may belong to another open file.
        m_peer = -1;
        m_server.reset();
    }
}

TEST_F(SounderHost, InnerspaceWaitsFiveSecondsForTheRestOfALine)
{
    BV_REQUIRE_PEER("socat");
    ASSERT_TRUE(StartOn(QStringLiteral("InnerspaceSounder"), LinkKind::Pty, QString()));
    // A pause that cuts a line of the other sounders (500 ms) or of SimradCompact (1 s).
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "x12"));
    bvplatform::SleepMilliseconds(1500);
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "340\r\n"));
    EXPECT_TRUE(Collect(2));
    // Of "x12340" the four digits 1234 are tenths, giving 123.4, and the final 0 marks the line as
    // one to be read. Had the line been cut, neither half would have given a record.
    ExpectRecords({T("x12340"), D(2, 0, 123.4)});
}

TEST_F(SounderHost, SyqwestMonitorEntriesCountTheBytesOfTheTrimmedLine)
{
    BV_REQUIRE_PEER("socat");
    QObject monitor;
    // A window with this title is what makes the plug-ins trace their raw lines;
    // RawLinesAreTracedAsReceivedWhileTheMonitorIsOpen shows both states.
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    ASSERT_TRUE(StartOn(QStringLiteral("SyqwestSounder"), LinkKind::Pty, QString()));
    // "5%" is no depth: the line is traced (its "%" printed as it came) and gives no depth.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "xDT L 5% \t \r\nxDT L 5 \r\n"));
    // Two traces but one depth, since "5%" is not a number the sounder accepts.
    EXPECT_TRUE(Collect(3));
    UnregisterMessageWindow(monitorWindow);
    ExpectRecords({T("xDT L 5%"), T("xDT L 5"), D(1, 5, 0)});
    const QStringList lines = bvtest::TraceLines(QStringLiteral("SyqwestSounder.so"));
    // "xDT L 5%" has 8 characters. As sent, the line has 13 bytes with its blanks, tab and line
    // end, so a count taken before trimming would not match.
    const int at = bvtest::FindTrace(lines, QStringLiteral("[SyqwestSounder] [Received 8 Bytes] xDT L 5%"));
    ASSERT_GE(at, 0);
    // Matching to the end of the entry proves that the trailing blanks and the tab are gone.
    EXPECT_TRUE(lines[at].endsWith(QStringLiteral("|64|[SyqwestSounder] [Received 8 Bytes] xDT L 5%")));
}

TEST_F(SounderHost, InnerspaceShortLinesLeaveNoMonitorEntry)
{
    BV_REQUIRE_PEER("socat");
    QObject monitor;
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    ASSERT_TRUE(StartOn(QStringLiteral("InnerspaceSounder"), LinkKind::Pty, QString()));
    // Three kinds of line: "s4321" has 5 characters and is too short, "n43211" is long enough but
    // has 1 where a 0 is needed, and "x12340" is a proper depth.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "s4321\r\nn43211\r\nx12340\r\n"));
    EXPECT_TRUE(Collect(2));
    UnregisterMessageWindow(monitorWindow);
    ExpectRecords({T("x12340"), D(2, 0, 123.4)});
    // Lines of 5 characters or fewer are not the device's: not even the monitor sees them. A
    // longer line of another kind is shown there, though it leaves no record.
    const QStringList lines = bvtest::TraceLines(QStringLiteral("InnerspaceSounder.so"));
    // FindTrace gives -1 when no line matches.
    EXPECT_EQ(bvtest::FindTrace(lines, QStringLiteral("[InnerspaceSounder] s4321")), -1);
    EXPECT_GE(bvtest::FindTrace(lines, QStringLiteral("[InnerspaceSounder] n43211")), 0);
    EXPECT_GE(bvtest::FindTrace(lines, QStringLiteral("[InnerspaceSounder] x12340")), 0);
}

TEST_F(SounderHost, RawLinesAreTracedAsReceivedWhileTheMonitorIsOpen)
{
    BV_REQUIRE_PEER("socat");
    const QString category = QStringLiteral("SimradMid.so");
    ASSERT_TRUE(StartOn(QStringLiteral("SimradMid"), LinkKind::Pty, QString()));
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "1.5 closed\r\n"));
    // Waiting for both records proves that the line has been handled, so the missing trace entry
    // below cannot merely be late.
    ASSERT_TRUE(Collect(2));
    EXPECT_EQ(bvtest::FindTrace(bvtest::TraceLines(category), QStringLiteral("1.5 closed")), -1);

    QObject monitor;
    // Opened while the plug-in is already running: the next line must be traced without a new
    // start.
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    // The percent signs would come out changed if the line were ever used as a format string; it
    // must reach both record and trace as it was sent.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "2.5 %d%%s\r\n"));
    // The sink still holds the first two records, so the count to wait for is 4, not 2.
    EXPECT_TRUE(Collect(4));
    UnregisterMessageWindow(monitorWindow);
    ExpectRecords({T("1.5 closed"), D(2, 0, 1.5), T("2.5 %d%%s"), D(2, 0, 2.5)});
    const QStringList lines = bvtest::TraceLines(category);
    const int at = bvtest::FindTrace(lines, QStringLiteral("[SimradMid] 2.5 %d%%s"));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(lines[at].endsWith(QStringLiteral("|64|[SimradMid] 2.5 %d%%s")));
}

TEST_F(SounderHost, DatagramsMayCarrySeveralLines)
{
    // Stored in the fixture so that TearDown stops it. StartOn is not used, as there is no device
    // end to open or accept.
    m_plugin = Load(QStringLiteral("SimradMid"));
    ASSERT_NE(m_plugin, nullptr);
    CDeviceConfig config;
    config.id = 3;
    config.connection = 1;
    // Type 1 receives datagrams; the TCP tests use type 0.
    config.socketType = 1;
    config.socketPortLocal = bvtest::UnusedUdpPort();
    m_plugin->PutConfig(&config);
    m_plugin->PutParent(m_window);
    ASSERT_EQ(m_plugin->StartPlugin(), 0);
    // Datagrams that come before the plug-in has bound its port are lost: depths of 100 m,
    // 101 m, ... go out until one comes through, then their records are forgotten.
    ASSERT_TRUE(bvtest::ProbeUntilThrough(
        [&](int k) { return bvtest::SendDatagram(config.socketPortLocal, QByteArray::number(100 + k) + "\r\n"); },
        [&](int k) {
            const std::vector<double> depths = m_sink->Depths();
            // Waits for the depth of the latest probe, not just any. The depth is the last record
            // of its line, so nothing of that probe is still to come when the records are cleared.
            return !depths.empty() && depths.back() == 100.0 + k;
        }));
    m_sink->records.clear();
    ASSERT_TRUE(bvtest::SendDatagram(config.socketPortLocal, "12.5\r\n13.5\r\n"));
    // No line end here: the end of the datagram must close the line. The depth 14.5 would be
    // missing if the plug-in waited for more.
    ASSERT_TRUE(bvtest::SendDatagram(config.socketPortLocal, "14.5"));
    // Three lines, each with a trace and a depth, make 6 records.
    EXPECT_TRUE(Collect(6));
    ExpectRecords({T("12.5"), D(2, 0, 12.5), T("13.5"), D(2, 0, 13.5), T("14.5"), D(2, 0, 14.5)});
}
