// The sounder plug-ins whose lines give several records, as the host meets them: each staged
// Plugins/<name>.so fed hand-written lines through a socat pseudo-terminal; echo blocks, bottom
// records and the navigation records of the NMEA parser checked as they arrive; the survey boat
// and portable sounders compared on recorded NMEA logs with the NMEA input plug-in.
#include <gtest/gtest.h>

#include <QFile>
#include <map>
#include <memory>
#include <unistd.h>

#include "LinkPeers.h"
#include "StagedPluginHost.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataPosition.h"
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

namespace sounderlineplugins {

// Feet to metres. The expected depths of lines marked F are built with it, and it turns the
// half-digit rounding of a feet field into metres for the tolerance of the log comparison.
const double kFootLive = 0.3048;

// A record as it must arrive. Trace: text. Depth: flags, lo, hi. Bottom: flags and the values.
// Echo block: its size. Other types: the type alone.
struct Want {
    WORD type;
    // The value 0xFFFF is not a flag set but the mark that Any() leaves: ExpectRecords then stops
    // after the type and the device id.
    WORD flags;
    // For a depth record both values are compared even where the flags mark one as not valid, so a
    // case must state what the invalid side carries as well.
    double lo = 0;
    double hi = 0;
    QByteArray text;
    // A bottom record needs eight entries here, because ExpectRecords reads indices 0 to 7 without
    // looking at the size of this vector.
    std::vector<double> values;
    DWORD size = 0;
    // The default is the 250 that StartOn puts into the configuration, seen as 0.25 in the
    // records. The two must change together.
    double latency = 0.25;   // the NMEA parser's records carry none
};
Want Tr(const QByteArray& text)
{
    return {RAWDATA_TRACE, 0, 0, 0, text, {}, 0};
}
// Flag 1 marks the low-frequency depth as valid, flag 2 the high-frequency one and 3 both. Dp(2,
// 0, 12.34) is thus a line that gave a high-frequency depth alone.
Want Dp(WORD flags, double lo, double hi)
{
    return {RAWDATA_DEPTH, flags, lo, hi, {}, {}, 0};
}
// A depth record made by the NMEA parser.
Want DpNmea(WORD flags, double lo, double hi)
{
    Want w = Dp(flags, lo, hi);
    w.latency = 0.0;
    return w;
}
// The eight values alternate: 1, 3, 5 and 7 belong to the low frequency, 2, 4, 6 and 8 to the high
// one. In the flags the low four bits stand for the odd values and the high four for the even
// ones, so 0xF0 marks the values 2, 4, 6 and 8 as valid.
Want Bt(WORD flags, std::vector<double> values)
{
    return {RAWDATA_BOTTOM, flags, 0, 0, {}, std::move(values), 0};
}
// The contents of the block are not compared here, just its size. The size follows from the trace:
// 58 bytes of header and two bytes for each sample, so 40 samples make 138.
Want Echo(DWORD size)
{
    return {RAWDATA_BIN, 1, 0, 0, {}, {}, size};
}
// For records whose arrival and place in the sequence matter but whose values do not, such as
// those made from a GGA sentence.
Want Any(WORD type)
{
    return {type, 0xFFFF, 0, 0, {}, {}, 0};
}

// What a plug-in must report about itself. The name serves twice: it is compared with the answer
// of GetName, and Load and StartOn use it to find and configure the plug-in.
struct Identity {
    const char* deliverable;
    const char* name;
    int type;
};
// A plug-in that a test loads needs an entry here; without one it is looked up under an empty
// name.
const Identity kIdentities[] = {
    {"UnabaraDualfreq", "Unabara Hydro-2F Plugin for Bathovista", 0x2802},
    {"UnabaraLogger", "Unabara UnabaraLogger Plugin for Bathovista", 0x2002},
    {"SounderAscii", "Bathovista Generic Echosounder Plugin", 0x2},
    {"OceanscienceBoat", "OceanScience Z-Boat Plugin for Bathovista", 0x80},
    {"OhmexPortable", "Ohmex OhmexPortable Plugin for Bathovista", 0x2},
    {"OhmexCompact", "Ohmex OhmexCompact Plugin for Bathovista", 0x2},
    {"SightReceiver", "Sight SightReceiver Echosounder Plugin for Bathovista", 0x80},
    {"ValeportAltimeter", "Valeport VA500(P) altimeter plugin", 0x2},
    {"NmeaInput", "Bathovista NMEA0183 plugin #1", 0x80},
};

// Linear search by the deliverable's file name. The pointer returned refers to a string literal,
// so it stays valid for the whole run.
const char* NameOfDeliverable(const QString& deliverable)
{
    for (const Identity& p : kIdentities)
        if (deliverable == QLatin1String(p.deliverable))
            return p.name;
    return "";
}

// The test host: staged plug-ins, one message window each, and the device's end of the links.
class LineSounderHost : public ::testing::Test {
protected:
    // One manager serves all tests of a suite, and the plug-ins loaded on the way are kept in
    // s_plugins until the suite ends. googletest calls this pair once for each suite derived from
    // the fixture, so s_manager is set anew each time.
    static void SetUpTestSuite() { s_manager = bvtest::StartStagedPluginHost(); }
    static void TearDownTestSuite() { bvtest::EndStagedPluginHost(s_plugins, s_manager); }
    // A fresh sink for each test, so that records of an earlier test are not counted in the next
    // one. It has to exist before the window is registered on it.
    void SetUp() override
    {
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    // The plug-ins are stopped first, while the device's end of each link and the window they post
    // to still exist. Then the links go, and the window last.
    void TearDown() override
    {
        for (Link& l : m_links) {
            if (l.plugin)
                l.plugin->StopPlugin();
            if (l.peer >= 0)
                ::close(l.peer);
        }
        m_links.clear();
        UnregisterMessageWindow(m_window);
    }

    // Gets the plug-in by way of the map shared by the suite, so several tests, or several starts
    // within one test, can ask for the same deliverable.
    static CPlugin* Load(const QString& deliverable)
    {
        return bvtest::KeptPlugin(s_plugins, *s_manager, deliverable, QString::fromLatin1(NameOfDeliverable(deliverable)));
    }

    // One started plug-in with the far end of its connection. Either pair or server is set,
    // depending on the kind of link, and that object must live as long as the plug-in runs. The
    // peer is a plain descriptor which TearDown closes. The unique pointers make the struct
    // movable but not copyable.
    struct Link {
        CPlugin* plugin = nullptr;
        std::unique_ptr<bvtest::CSocatPair> pair;
        std::unique_ptr<bvtest::CTcpServer> server;
        int peer = -1;
    };

    // Starts the plug-in on a pseudo-terminal (or a loopback TCP server) posting to the window;
    // the device's end of the link, or -1.
    int StartOn(const QString& deliverable, const QString& parameters, HWND window, bool tcp = false, int port = 44)
    {
        // Kept local until the start has succeeded, so that a failed attempt tears down its
        // pseudo-terminal or server on return and leaves no entry in m_links.
        Link link;
        link.plugin = Load(deliverable);
        if (!link.plugin)
            return -1;
        CDeviceConfig config;
        // This id comes back in the low byte of the word field of the records, where ExpectRecords
        // looks for 3.
        config.id = 3;
        config.pluginName = QString::fromLatin1(NameOfDeliverable(deliverable));
        // In milliseconds; the records carry it in seconds, 250 becoming the 0.25 of Want.
        config.latency = 250;
        config.advancedOptions = parameters;
        if (!tcp) {
            // The order counts: the pair must run before its path can be mapped to a port number,
            // and the mapping must stand before the plug-in opens that port by its number.
            link.pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
            if (!link.pair->Start() || !bvplatform::MapSerialPort(port, link.pair->linkA))
                return -1;
            link.peer = link.pair->OpenPeerEnd();
            // The watch is armed before StartPlugin, because the purge to wait for happens while
            // the plug-in opens its port and would otherwise go by unseen.
            if (link.peer < 0 || !link.pair->ArmPurgeWatch(link.peer))
                return -1;
            config.connection = 0;
            config.serialPort = port;
            config.serialSpeed = 115200;
        } else {
            // The plug-in is the client on this road: the test server already listens, and its
            // port goes into the configuration for the plug-in to connect to.
            link.server = std::make_unique<bvtest::CTcpServer>();
            config.connection = 1;
            config.socketType = 0;
            config.hostName = QStringLiteral("127.0.0.1");
            config.socketPortLocal = link.server->Port();
        }
        // Configuration and target window are both handed over before the start, so the first
        // record already has its settings and somewhere to go.
        link.plugin->PutConfig(&config);
        link.plugin->PutParent(window);
        if (link.plugin->StartPlugin() != 0)
            return -1;
        // Both branches wait until the link really stands. On the serial road bytes written before
        // the purge would be thrown away, and the case would then lack its first lines.
        if (tcp)
            link.peer = link.server->Accept(10000);
        else if (!link.pair->WaitPurged())   // the serial link purges once it is open
            return -1;
        int status = 0;
        link.plugin->GetStatus(&status);
        // A status other than 1 makes the start count as failed, but the link is still stored, so
        // TearDown stops the plug-in and closes the descriptor.
        const int peer = status == 1 ? link.peer : -1;
        m_links.push_back(std::move(link));
        return peer;
    }

    // Waits up to 15 seconds for the wanted number of records, then keeps pumping for the quiet
    // time. The result tells just whether the number was reached; a surplus record shows up in the
    // size check of ExpectRecords.
    bool Collect(bvtest::CRecordSink& sink, std::size_t count, unsigned quietMs = 400)
    {
        const bool reached = bvtest::PumpUntil([&] { return sink.records.size() >= count; }, 15000);
        bvtest::PumpFor(quietMs); // no record beyond the count within quietMs: none that should not come
        return reached;
    }

    // Compares the arrived records one by one and in order with the expected ones.
    void ExpectRecords(const std::vector<Want>& expected)
    {
        // The list of arrived types goes into the failure message, since a wrong count alone does
        // not tell which record is missing or too many.
        std::string types;
        for (const auto& a : m_sink->records)
            types += std::to_string(a.record->type) + " ";
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(m_sink->records.size(), expected.size()) << "types: " << types;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            const CRawData* r = m_sink->records[i].record.get();
            const Want& e = expected[i];
            // Fatal as well: the static casts below rely on the type being the expected one.
            ASSERT_EQ(r->type, e.type);
            EXPECT_EQ(r->word & 0xFF, 3u);
            if (e.flags == 0xFFFF)
                continue;
            EXPECT_EQ(r->flags, e.flags);
            // Exact comparison is possible since 0.25 and 0 have exact binary forms.
            EXPECT_DOUBLE_EQ(r->latency, e.latency);
            if (e.type == RAWDATA_TRACE) {
                EXPECT_EQ(QByteArray(static_cast<const CRawDataTrace*>(r)->text), e.text);
            } else if (e.type == RAWDATA_DEPTH) {
                EXPECT_NEAR(static_cast<const CRawDataDepth*>(r)->depthLo, e.lo, 1e-9);
                // Wider than for the low depth: the altimeter case with a pressure in dBar gives
                // its expected depth to six decimals.
                EXPECT_NEAR(static_cast<const CRawDataDepth*>(r)->depthHi, e.hi, 1e-6);
            } else if (e.type == RAWDATA_BOTTOM) {
                for (std::size_t k = 0; k < 8; ++k)
                    EXPECT_EQ(static_cast<const CRawDataBottom*>(r)->values[k], e.values[k]) << "value " << k + 1;
            } else if (e.type == RAWDATA_BIN) {
                EXPECT_EQ(static_cast<const CRawDataBin*>(r)->size, e.size);
            }
        }
    }

    static CPluginManager* s_manager;
    static std::map<QString, CPlugin*> s_plugins;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
    // Owns the links of the running test. A test may hold several, as the log comparison does with
    // its two plug-ins.
    std::vector<Link> m_links;
};
CPluginManager* LineSounderHost::s_manager = nullptr;
std::map<QString, CPlugin*> LineSounderHost::s_plugins;

// The checksum is the exclusive or of the characters after the "$", written as two upper-case hex
// digits. In "$HEHDT,272.0,T" the paired characters cancel, leaving E, D, 7, the point and 0,
// which give 0x28 and so "*28". The padding matters for sums below 0x10: 5 must become "05".
QByteArray WithChecksum(const QByteArray& body)
{
    unsigned sum = 0;
    for (qsizetype i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    return body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// One configuration of a plug-in, the bytes sent to it and the complete list of records that must
// come back, in order of arrival. A line that is received but not understood still appears there
// by its trace.
struct LineCase {
    const char* deliverable;
    const char* parameters;
    QByteArray input;   // written at once
    std::vector<Want> records;
};

// The position of a case in this table is its test parameter. The instantiations below name
// positions 0 to 13, and 0, 1 and 11 for TCP, so an added or moved case has to be followed there.
const std::vector<LineCase>& LineCases()
{
    // Forty digits are the fewest that give an echo block; the second line of the first case has
    // 39 characters and gets none. The spaces put around this line on sending must be gone from
    // its trace.
    static const QByteArray upc = "UPC,F,b,2.0,1,2,3,4,5.0,6,7,8,9,trace:" + QByteArray(40, '8');
    // The 12.40 before XDHI is the high-frequency depth and the 48.10 before XDLO the low one. The
    // right checksum is 51, so the copy sent with its last digit changed to 0 is wrong and must
    // leave no record, not even a trace.
    static const QByteArray xdr = WithChecksum("$SDXDR,D,12.40,M,XDHI,D,48.10,M,XDLO");
    static const QByteArray gga = WithChecksum("$GPGGA,120000.00,5230.0000,N,01320.0000,E,1,08,1.0,10.0,M,40.0,M,,");
    // Some results traced. UPC in feet with letter b: 2.0 ft is the valid high depth 0.6096 m,
    // while the low depth of 5.0 ft is carried without its flag. SounderAscii: six characters from
    // offset 4 of "D1  001234 more" are 001234, times 0.010 is 12.34; "D1  0012" is too short for
    // that column. Boat protocol 05: "xet" counts centimetres, "xET" tenths of feet, so 01234 is
    // 12.34 m or 123.4 ft, which is 37.61232 m. Portable quality 5A is hexadecimal, 90: the line
    // with 87 gives no depth, the one with 95 does. Compact DPT: 10.2 - 0.3 = 9.9.
    static const std::vector<LineCase> cases = {
        {"UnabaraDualfreq", "",
         "  " + upc + " \r\nUPC,M,c,1,0,0,0,0,2,0,0,0,0,:" + QByteArray(39, 'f') + "\r\nDB12.5\r\nUPC,M,b\r\n",
         {Tr(upc), Echo(138), Dp(2, 5.0 * kFootLive, 0.6096), Bt(0xF0, {6, 1, 7, 2, 8, 3, 9, 4}),
          Tr("UPC,M,c,1,0,0,0,0,2,0,0,0,0,:" + QByteArray(39, 'f')), Dp(0, 2, 1), Bt(0, {0, 0, 0, 0, 0, 0, 0, 0}),
          Tr("DB12.5"), Dp(1, 12.5, 0), Tr("UPC,M,b")}},
        {"UnabaraLogger", "",
         "UA 1,12.34,0,0,M,5,7\r\nUB,12.5,0,0,M,5,7\r\nUB 1,,2.5,0,0,F,5,7\r\n",
         {Tr("UA 1,12.34,0,0,M,5,7"), Dp(2, 0, 12.34), Bt(0x30, {0, 7, 0, 5, 0, 0, 0, 0}), Tr("UB,12.5,0,0,M,5,7"),
          Tr("UB 1,,2.5,0,0,F,5,7"), Dp(1, 2.5 * kFootLive, 0), Bt(0x03, {7, 0, 5, 0, 0, 0, 0, 0})}},
        {"SounderAscii", "enableLo=1;offsetLo=4;lengthLo=6;scaleLo=0.010;enableHi=1;headerHi=H;lengthHi=3;offsetHi=1;",
         "D1  001234 more\r\n%1  001234\r\nH12 0012\r\nD1  0012\r\n",
         {Tr("D1  001234 more"), Dp(1, 12.34, 0), Tr("%1  001234"), Dp(1, 12.34, 0), Tr("H12 0012"), Dp(2, 0, 12),
          Tr("D1  0012")}},
        {"OceanscienceBoat", "",
         "$SDDBT,7.7,f,2.3,M,1.3,F*05\r\n$INDPT,2.3,0.0\r\n" + gga + "\r\n",
         {Tr("$SDDBT,7.7,f,2.3,M,1.3,F*05"), DpNmea(2, 0, 2.3), Tr("$INDPT,2.3,0.0"), Tr(gga), Any(RAWDATA_POSITION), Any(RAWDATA_GPS),
          Any(RAWDATA_DOP)}},
        {"OceanscienceBoat", "protocol=05;", "xet  01234\r\nxET  01234\r\nxetE 01234\r\n",
         {Tr("xet  01234"), Dp(2, 0, 12.34), Tr("xET  01234"), Dp(2, 0, 37.61232), Tr("xetE 01234")}},
        {"OhmexPortable", "", "1 4.25 0 87\r\n1 4.25\r\n",
         {Tr("1 4.25 0 87"), Dp(2, 0, 4.25), Tr("1 4.25")}},
        {"OhmexPortable", "protocol=08;quality=5A;", "1 4.25 0 87\r\n1 4.25 0 95\r\n",
         {Tr("1 4.25 0 87"), Tr("1 4.25 0 95"), Dp(2, 0, 4.25)}},
        {"OhmexPortable", "protocol=01;", "3.5 7.25\r\n", {Tr("3.5 7.25"), Dp(2, 0, 3.5), Dp(1, 7.25, 0)}},
        {"OhmexPortable", "protocol=09;", "1 3.0 4.0 0 0 2\r\n1 3.0 4.0 0 0 0\r\n",
         {Tr("1 3.0 4.0 0 0 2"), Dp(1, 4.0, 0), Tr("1 3.0 4.0 0 0 0")}},
        {"OhmexCompact", "", "M 2.75\r\n2.75\r\n", {Tr("M 2.75"), Dp(2, 0, 2.75), Tr("2.75")}},
        {"OhmexCompact", "protocol=02;", WithChecksum("$SDDPT,10.2,-0.3") + "\r\n",
         {Tr(WithChecksum("$SDDPT,10.2,-0.3")), Dp(2, 0, 9.9)}},
        {"SightReceiver", "",
         "noise" + xdr + "\r\n" + xdr.left(xdr.size() - 1) + "0\r\n$SDXDR,D,1.5,M\r\n" + gga + "\r\n",
         {Tr(xdr), Dp(3, 48.10, 12.40), Tr("$SDXDR,D,1.5,M"), Tr(gga), Any(RAWDATA_POSITION), Any(RAWDATA_GPS),
          Any(RAWDATA_DOP)}},
        {"ValeportAltimeter", "", "$PRVAT,2.5,M,10.0,M\r\n$PRVAT,2.5,M,10.0,Feet\r\n$PRVAT,2.5,10.0\r\n",
         {Tr("$PRVAT,2.5,M,10.0,M"), Dp(2, 0, 12.5), Tr("$PRVAT,2.5,M,10.0,Feet"), Dp(2, 0, 2.5 + 3.048),
          Tr("$PRVAT,2.5,10.0")}},
        {"ValeportAltimeter", "density=1025.000;latitude=30.000;",
         WithChecksum("$PRVAT,0.50,M,10000.0,dBar") + "\r\n",
         {Tr(WithChecksum("$PRVAT,0.50,M,10000.0,dBar")), Dp(2, 0, 0.5 + 9712.653072)}},
    };
    return cases;
}

class LineSounderCases : public LineSounderHost, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// Sends all lines of a case in one write, so the plug-in also has to split the stream into lines
// itself.
TEST_P(LineSounderCases, RecordsOfHandWrittenLines)
{
    const bool tcp = std::get<1>(GetParam());
    // The TCP road needs no socat, so those instances run on hosts without it.
    if (!tcp)
        BV_REQUIRE_PEER("socat");
    const LineCase& c = LineCases()[static_cast<std::size_t>(std::get<0>(GetParam()))];
    SCOPED_TRACE(std::string(c.deliverable) + " " + c.parameters);
    const int peer = StartOn(QString::fromLatin1(c.deliverable), QString::fromLatin1(c.parameters), m_window, tcp);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(bvtest::WriteAll(peer, c.input));
    // Not fatal on purpose: when records are missing, ExpectRecords still runs and lists the types
    // that did arrive.
    EXPECT_TRUE(Collect(*m_sink, c.records.size()));
    ExpectRecords(c.records);
}

// The index is part of the name because a deliverable occurs in several cases and googletest needs
// unique names: the portable sounder gives OhmexPortable_5 to OhmexPortable_8.
std::string LineCaseName(const ::testing::TestParamInfo<std::tuple<int, bool>>& info)
{
    const int index = std::get<0>(info.param);
    return std::string(LineCases()[static_cast<std::size_t>(index)].deliverable) + "_" + std::to_string(index);
}

// Every case on a pseudo-terminal; the cases with echo blocks, bottom records and navigation
// also over TCP (the socket road is the one run under memcheck).
INSTANTIATE_TEST_SUITE_P(Pty, LineSounderCases, ::testing::Combine(::testing::Range(0, 14), ::testing::Values(false)),
                         LineCaseName);
// Positions in LineCases: 0 and 1 are the two Unabara plug-ins, 11 is SightReceiver with its GGA
// sentence.
INSTANTIATE_TEST_SUITE_P(Tcp, LineSounderCases, ::testing::Combine(::testing::Values(0, 1, 11), ::testing::Values(true)),
                         LineCaseName);

// Loads the plug-ins without starting them, so neither a link nor socat is needed.
TEST_F(LineSounderHost, EveryPluginKeepsItsNameAndCapabilities)
{
    for (const Identity& p : kIdentities) {
        SCOPED_TRACE(p.deliverable);
        CPlugin* plugin = Load(QString::fromLatin1(p.deliverable));
        ASSERT_NE(plugin, nullptr);
        QString name, version;
        plugin->GetName(&name);
        plugin->GetVersion(&version);
        EXPECT_EQ(name, QString::fromLatin1(p.name));
        EXPECT_EQ(version, QStringLiteral("9.4.32.1118"));
        int type = 0;
        plugin->GetType(&type);
        EXPECT_EQ(type, p.type);
        // NmeaInput is left out of this check; for the others the Annotate_ member must be null.
        if (QByteArray(p.deliverable) != "NmeaInput") {
            EXPECT_EQ(plugin->Annotate_, nullptr);
        }
    }
}

// Starts the plug-in once with empty parameters and once with given ones, and looks for the two
// lines it traces. The values appear with two decimals, so 1025.500 is shown as 1025.50 and
// -12.250 as -12.25.
TEST_F(LineSounderHost, AltimeterReportsItsPressureSettingsAtStart)
{
    BV_REQUIRE_PEER("socat");
    const QString tag = QStringLiteral("[ValeportAltimeter] ");
    for (const char* parameters : {"", "density=1025.500;latitude=-12.250;"}) {
        ASSERT_GE(StartOn(QStringLiteral("ValeportAltimeter"), QString::fromLatin1(parameters), m_window), 0);
        const bool defaults = *parameters == '\0';
        const QString density = tag + (defaults ? QStringLiteral("Pressure calculations density  = [1000.00] kg/m3.")
                                                : QStringLiteral("Pressure calculations density  = [1025.50] kg/m3."));
        const QString latitude = tag + (defaults ? QStringLiteral("Pressure calculations latitude = [45.00] degrees.")
                                                 : QStringLiteral("Pressure calculations latitude = [-12.25] degrees."));
        // Declared outside the lambda so that the checks after the wait look at the last lines
        // fetched, even when the wait ran out.
        QStringList lines;
        bvtest::PumpUntil([&] {
            lines = bvtest::TraceLines(QStringLiteral("General"));
            return bvtest::FindTrace(lines, density) >= 0 && bvtest::FindTrace(lines, latitude) >= 0;
        }, 10000);
        EXPECT_GE(bvtest::FindTrace(lines, density), 0);
        EXPECT_GE(bvtest::FindTrace(lines, latitude), 0);
        // The next round starts the same plug-in with other parameters, so this run has to end
        // first. TearDown stops it once more through m_links.
        m_links.back().plugin->StopPlugin();
    }
}

// The count is that of the trimmed line: " DB 5%d " with its line end is ten bytes, but "DB 5%d"
// is six. The %d and %s in the lines must come out unchanged, which shows that received text is
// not taken as a format string.
TEST_F(LineSounderHost, MonitorShowsTheReceivedByteCountOfTheTrimmedLine)
{
    BV_REQUIRE_PEER("socat");
    QObject monitor;
    // Registered under the monitor's window title before the plug-ins start, so that the window is
    // there when their first line comes in.
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    struct Entry {
        const char* deliverable;
        QByteArray line;
        QString traced;
    };
    // The two plug-ins word the message differently: the logger puts a colon after the bracket,
    // the dual-frequency one does not.
    const Entry entries[] = {
        {"UnabaraDualfreq", " DB 5%d \r\n", QStringLiteral("[UnabaraDualfreq] [Received 6 Bytes] DB 5%d")},
        {"UnabaraLogger", "UB 1,%s,2\r\n", QStringLiteral("[UnabaraLogger] [Received 9 Bytes]: UB 1,%s,2")},
    };
    for (const Entry& e : entries) {
        const int peer = StartOn(QString::fromLatin1(e.deliverable), QString(), m_window);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(bvtest::WriteAll(peer, e.line));
        EXPECT_TRUE(bvtest::PumpUntil([&] {
            return bvtest::FindTrace(bvtest::TraceLines(QString::fromLatin1(e.deliverable) + QStringLiteral(".so")), e.traced) >= 0;
        }, 10000)) << e.deliverable;
    }
    UnregisterMessageWindow(monitorWindow);
}

// ---------------------------------------------------------------------------------------------
// Recorded NMEA logs: the sounders' navigation and depth records against the NMEA input plug-in

struct Fix {
    // Decides what a and b hold: the low and high depth of a depth record, or the latitude and
    // longitude of a position.
    WORD type;
    WORD flags;
    double a;
    double b;
};

// Reduces a sink to its depths and positions in order of arrival. Traces and other records are
// dropped, so the two plug-ins can be compared even where they differ in what else they post.
std::vector<Fix> FixesOf(const bvtest::CRecordSink& sink)
{
    std::vector<Fix> out;
    for (const auto& arrival : sink.records) {
        const CRawData* r = arrival.record.get();
        if (r->type == RAWDATA_DEPTH) {
            const auto* d = static_cast<const CRawDataDepth*>(r);
            out.push_back({r->type, r->flags, d->depthLo, d->depthHi});
        } else if (r->type == RAWDATA_POSITION) {
            const auto* p = static_cast<const CRawDataPosition*>(r);
            out.push_back({r->type, r->flags, p->latitude, p->longitude});
        }
    }
    return out;
}

// A recorded log, the plug-in under test with its parameters, and the number of records that both
// sides must produce from it.
struct LogCase {
    const char* file;
    const char* deliverable;
    const char* parameters;
    // It has to admit the sentences which the sounder's own protocol setting uses, or the two
    // sides would not see the same depths.
    const char* nmeaSentences;   // the NMEA input plug-in's sentence mask
    std::size_t depths;          // depth records expected
    std::size_t positions;
};

class LineSounderLogs : public LineSounderHost, public ::testing::WithParamInterface<int> {};

const LogCase kLogs[] = {
    {"sounder.log", "OceanscienceBoat", "protocol=03;", "sentences=4000;", 122, 0},
    {"sounder.log", "OhmexCompact", "protocol=07;", "sentences=4000;", 122, 0},
    {"humminbird-M37.log", "OceanscienceBoat", "protocol=04;", "sentences=8049;", 33, 8},
};

// Feeds the same log to the sounder plug-in and to the NMEA input, each with its own sink, and
// compares the two lists of fixes. The fixed counts keep the test from passing when both sides
// lose the same records.
TEST_P(LineSounderLogs, SameDepthsAndPositionsAsTheNmeaInput)
{
    const LogCase& c = kLogs[GetParam()];
    SCOPED_TRACE(std::string(c.deliverable) + " on " + c.file);
    QFile file(QStringLiteral(BV_SHARED_TESTDATA_DIR "/nmea/") + QString::fromLatin1(c.file));
    BV_REQUIRE_PEER_FILE(file.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines starting with "#" and blank lines are left out, and the rest get a uniform CR LF
    // whatever line end the file has.
    QByteArray lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            lines += line.trimmed() + "\r\n";
    }
    // Local to this test, unlike m_sink. The reference plug-in must therefore be stopped before
    // the function ends.
    bvtest::CRecordSink reference;
    HWND referenceWindow = RegisterMessageWindow(&reference);
    const int ours = StartOn(QString::fromLatin1(c.deliverable), QString::fromLatin1(c.parameters), m_window, true);
    const int theirs = StartOn(QStringLiteral("NmeaInput"), QString::fromLatin1(c.nmeaSentences), referenceWindow, true);
    // Checked after both starts; either way the links that did start are in m_links for TearDown.
    ASSERT_GE(ours, 0);
    ASSERT_GE(theirs, 0);
    ASSERT_TRUE(bvtest::WriteAll(ours, lines));
    ASSERT_TRUE(bvtest::WriteAll(theirs, lines));
    const std::size_t want = c.depths + c.positions;
    // Counts fixes and not records, because the traces in between would reach the number much too
    // early.
    EXPECT_TRUE(bvtest::PumpUntil([&] { return FixesOf(*m_sink).size() >= want && FixesOf(reference).size() >= want; }, 20000));
    bvtest::PumpFor(400); // no fix beyond the expected ones within 400 ms on either side
    const std::vector<Fix> a = FixesOf(*m_sink);
    const std::vector<Fix> b = FixesOf(reference);
    // Stopped here and not left to TearDown, since the reference window and its sink are gone by
    // then.
    for (auto& l : m_links)
        l.plugin->StopPlugin();
    UnregisterMessageWindow(referenceWindow);
    std::size_t depths = 0;
    for (const Fix& f : a)
        depths += f.type == RAWDATA_DEPTH ? 1 : 0;
    EXPECT_EQ(depths, c.depths);
    // FixesOf lets through two types, so what is not a depth is a position.
    EXPECT_EQ(a.size() - depths, c.positions);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].flags, b[i].flags);
        // Positions agree exactly. A DBT sentence carries the depth in feet, metres and fathoms,
        // each rounded: the NMEA input reads the feet, the sounders' parser the metres, so
        // their depths agree to the rounding of the two fields (0.05 m and 0.05 ft).
        const double tolerance = a[i].type == RAWDATA_DEPTH ? 0.05 + 0.05 * kFootLive : 1e-9;
        // For depths the tolerance comes to 0.05 + 0.05 * 0.3048 = 0.06524 m.
        EXPECT_NEAR(a[i].a, b[i].a, tolerance);
        EXPECT_NEAR(a[i].b, b[i].b, tolerance);
    }
}

// The range must match the number of entries in kLogs; a log added there is not run until the
// upper bound grows with it.
INSTANTIATE_TEST_SUITE_P(Logs, LineSounderLogs, ::testing::Range(0, 3));

} // namespace sounderlineplugins
