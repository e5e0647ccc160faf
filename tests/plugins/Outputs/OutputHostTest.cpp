// The staged output plug-ins as the host drives them: a state handed over with Forward goes out
// on a loopback UDP socket, the NMEA sentences are read by gpsdecode, the ASCII lines are
// compared to the byte, settings given while running take effect with the next line, and a
// heartbeat reaches the host.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Plugin.h"
#include "acquisition/RawData.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// A UDP socket on 127.0.0.1 that keeps every datagram sent to it.
class CDatagramSink {
public:
    CDatagramSink()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return;
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~CDatagramSink()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Takes what arrived within the wait.
    void Take(int waitMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0)
                break;
            datagrams.push_back(QByteArray(buffer, static_cast<int>(n)));
            waitMs = 0;
        }
    }
    // Takes datagrams until the condition holds on them or the limit is up.
    template <class Condition>
    bool TakeUntil(Condition done, int limitMs)
    {
        const double end = GetTimeSeconds() + limitMs / 1000.0;
        while (!done(datagrams)) {
            if (GetTimeSeconds() > end)
                return false;
            Take(50);
            QCoreApplication::processEvents();
        }
        return true;
    }
    int port = 0;
    std::vector<QByteArray> datagrams;

private:
    int m_fd = -1;
};

CDeviceConfig UdpConfig(int localPort, int remotePort, const QString& parameters = QString())
{
    CDeviceConfig config;
    config.id = 9;
    config.connection = 1;
    config.socketType = 1;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = localPort;
    config.socketPortRemote = remotePort;
    config.advancedOptions = parameters;
    return config;
}

// The host's trace is written from now on, so the plug-in writes its own entries too.
void StartHostTrace()
{
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
}

int CountStarting(const std::vector<QByteArray>& datagrams, const char* head)
{
    int n = 0;
    for (const QByteArray& d : datagrams)
        n += d.startsWith(head) ? 1 : 0;
    return n;
}

} // namespace

TEST(SentenceOutputHost, GpsdecodeAcceptsEverySentenceAndReadsThePosition)
{
    BV_REQUIRE_PEER("gpsdecode");
    StartHostTrace();
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(bvtest::StageDir() + QStringLiteral("/Plugins/SentenceOutput.so")), 0);
    QString text;
    plugin.GetName(&text);
    EXPECT_EQ(text, QStringLiteral("NMEA0183 OUT Plugin for Bathovista"));
    plugin.GetVersion(&text);
    EXPECT_EQ(text, QStringLiteral("9.4.32.1118"));
    int type = 0;
    plugin.GetType(&type);
    EXPECT_EQ(type, 0x80);

    bvtest::CRecordSink host;
    HWND window = RegisterMessageWindow(&host);
    CDatagramSink receiver;
    ASSERT_GT(receiver.port, 0);
    CDeviceConfig config = UdpConfig(bvtest::UnusedUdpPort(), receiver.port);
    plugin.PutConfig(&config);
    plugin.PutParent(window);

    CGlobalData state;
    state.depthHi = 7.5;
    state.latitude = 51.925635;
    state.longitude = -4.111888;
    state.fixQuality = 2;
    state.fresh[FRESH_POSITION] = 1;
    state.satellites = 9;
    state.hdop = 0.8;
    state.ellipsoidHeight = 48.2;
    state.trueHeading = 37.5;
    state.magneticHeading = 36.0;
    state.speed = 22.224;   // 12 kn
    ASSERT_EQ(plugin.Forward(&state), 0);
    ASSERT_EQ(plugin.StartPlugin(), 0);
    // With the communications monitor open every sentence sent is traced.
    QObject monitor;
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    // Two whole passes: the second one's GLL follows the first one's XTE.
    ASSERT_TRUE(receiver.TakeUntil([](const std::vector<QByteArray>& d) { return CountStarting(d, "$APXTE") >= 2; },
                                   10000));

    // A new state reaches the next pass.
    state.latitude = -33.5;
    ASSERT_EQ(plugin.Forward(&state), 0);
    ASSERT_TRUE(receiver.TakeUntil([](const std::vector<QByteArray>& d) {
        for (const QByteArray& one : d)
            if (one.startsWith("$GPRMC") && one.contains(",3330.000000,S,"))
                return true;
        return false;
    }, 10000));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return host.Count(RAWDATA_HEARTBEAT) >= 1; }, 5000));
    EXPECT_EQ(plugin.StopPlugin(), 0);
    UnregisterMessageWindow(monitorWindow);
    UnregisterMessageWindow(window);
    for (const auto& arrival : host.records)
        EXPECT_EQ(arrival->GetDevice(), 9);
    const QStringList trace = bvtest::TraceLines(QStringLiteral("SentenceOutput.so"));
    const int traced = bvtest::FindTrace(trace, QStringLiteral(",3330.000000,S,"));
    ASSERT_GE(traced, 0);
    EXPECT_TRUE(trace[traced].contains(QStringLiteral("|64|"))) << trace[traced].toStdString();
    EXPECT_TRUE(trace[traced].endsWith(QStringLiteral("<CR><LF>"))) << trace[traced].toStdString();
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                QStringLiteral("[SentenceOutput] Plugin is running successfully")), 0);

    // One sentence per datagram, each with its CR LF; passes of eleven in the builder's order.
    QByteArray stream;
    int sentences = 0;
    for (const QByteArray& d : receiver.datagrams) {
        EXPECT_TRUE(d.startsWith('$') && d.endsWith("\r\n") && d.count('\n') == 1) << d.constData();
        stream += d;
        sentences += d.startsWith("$APXTE") ? 0 : 1;   // gpsd has no use for XTE and skips it unread
    }
    const int first = [&] {
        for (std::size_t i = 0; i < receiver.datagrams.size(); ++i)
            if (receiver.datagrams[i].startsWith("$SDDBK"))
                return static_cast<int>(i);
        return -1;
    }();
    ASSERT_GE(first, 0);
    const char* order[] = {"$SDDBK", "$SDDBS", "$SDDBT", "$SDDPT", "$GPGLL", "$GPGGA",
                           "$HCHDM", "$GPHDT", "$GPRMC", "$GPVTG", "$APXTE"};
    for (int i = 0; i < 11 && first + i < static_cast<int>(receiver.datagrams.size()); ++i)
        EXPECT_TRUE(receiver.datagrams[first + i].startsWith(order[i])) << i;

    // gpsd's NMEA reader checks every checksum: it names each one that fails and passes on
    // (echoes at this log level) each one that holds.
    const QStringList args = {QStringLiteral("-c"), QStringLiteral("gpsdecode -j -D 4 2>&1")};
    const QByteArray decoded = bvtest::RunProgram(QStringLiteral("sh"), args, stream);
    EXPECT_FALSE(decoded.contains("bad checksum")) << decoded.constData();
    int echoed = 0;
    double lat = 0, lon = 0;
    int fixes = 0;
    for (const QByteArray& line : decoded.split('\n')) {
        echoed += line.startsWith('$') ? 1 : 0;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("class").toString() == QLatin1String("TPV") && o.contains("lat")) {
            lat = o.value("lat").toDouble();
            lon = o.value("lon").toDouble();
            ++fixes;
            if (lat > 0) {
                EXPECT_EQ(o.value("mode").toInt(), 3);
                EXPECT_NEAR(o.value("altHAE").toDouble(), 48.2, 1e-9);
            }
        }
    }
    EXPECT_EQ(echoed, sentences);
    ASSERT_GT(fixes, 0) << decoded.constData();
    EXPECT_NEAR(lat, -33.5, 1e-9);
    EXPECT_NEAR(lon, -4.111888, 1e-9);
    // A damaged checksum is named.
    QByteArray damaged = receiver.datagrams[static_cast<std::size_t>(first) + 4];
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == '0' ? '1' : '0';
    EXPECT_TRUE(bvtest::RunProgram(QStringLiteral("sh"), args, damaged).contains("bad checksum"));
}

TEST(AsciiOutputHost, LinesToTheByteAndSettingsOfTheRunningPlugin)
{
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(bvtest::StageDir() + QStringLiteral("/Plugins/AsciiOutput.so")), 0);
    QString text;
    plugin.GetName(&text);
    EXPECT_EQ(text, QStringLiteral("ASCII output Plugin for Bathovista"));
    int type = 0;
    plugin.GetType(&type);
    EXPECT_EQ(type, 0x80);

    CDatagramSink receiver;
    ASSERT_GT(receiver.port, 0);
    CDeviceConfig config = UdpConfig(bvtest::UnusedUdpPort(), receiver.port,
                                     QStringLiteral("format=<%EASTING%><TAB><%NORTHING%><CR><LF>;interval=100;"));
    plugin.PutConfig(&config);
    CGlobalData state;
    state.easting = 512.25;
    state.northing = 318.5;
    state.depthHi = 10.0;
    ASSERT_EQ(plugin.Forward(&state), 0);
    ASSERT_EQ(plugin.StartPlugin(), 0);
    ASSERT_TRUE(receiver.TakeUntil([](const std::vector<QByteArray>& d) { return d.size() >= 2; }, 10000));
    for (const QByteArray& d : receiver.datagrams)
        EXPECT_EQ(d, QByteArray("512.250\t318.500\r\n"));

    // New settings while it runs: the next lines follow them.
    config.advancedOptions = QStringLiteral("format=<%DEPTH%> <%VUNITS%><LF>;interval=100;unitsV=9003;");
    plugin.PutConfig(&config);
    ASSERT_TRUE(receiver.TakeUntil([](const std::vector<QByteArray>& d) { return d.back() == "32.808 ft\n"; }, 10000));

    // Without a format nothing goes out.
    config.advancedOptions = QStringLiteral("interval=0;");
    plugin.PutConfig(&config);
    bvtest::PumpFor(300); // a line formatted before the new settings lands within 300 ms; none comes after
    receiver.Take(0);
    receiver.datagrams.clear();
    receiver.Take(700);
    EXPECT_TRUE(receiver.datagrams.empty()) << receiver.datagrams.front().constData();
    EXPECT_EQ(plugin.StopPlugin(), 0);
}

TEST(SentenceOutputHost, ALinkThatDoesNotOpenIsAFailureAndSendsNothing)
{
    StartHostTrace();
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(bvtest::StageDir() + QStringLiteral("/Plugins/SentenceOutput.so")), 0);
    CDatagramSink receiver;
    CDeviceConfig config = UdpConfig(0, receiver.port);   // no local port: the socket cannot open
    plugin.PutConfig(&config);
    ASSERT_EQ(plugin.StartPlugin(), 0);
    int status = 0;
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        plugin.GetStatus(&status);
        return status == 2;
    }, 5000));
    receiver.Take(700);
    EXPECT_TRUE(receiver.datagrams.empty());
    EXPECT_EQ(plugin.StopPlugin(), 0);
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                QStringLiteral("[SentenceOutput] Failed to open or initialize connection")), 0);
}
