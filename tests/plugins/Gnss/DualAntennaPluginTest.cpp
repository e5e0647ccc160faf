// The two-antenna heading: its configuration dialog driven as a user would, and the staged
// plug-in with both receivers on loopback UDP sockets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DualAntennaHeading/DialogDualAntenna.h"
#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "framework/PluginHelpers.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/GuiSupport.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

// The dialog is shown without exec(), so the test keeps control, works on its members directly and
// reads the outcome from result() and 'record'.
TEST(DualAntennaDialog, DefaultsOffsetAndConnectionSwitch)
{
    // A new device: RTK Fixed, No Smoothing, offset 0.0, host ports 0.
    CDialogDualAntennaConfig dialog;
    // The settings are loaded first because the connection type among them decides which fields
    // the next call shows. The visibility checks have to wait for show(): a child of a hidden
    // window is never visible.
    dialog.LoadSettings();
    dialog.UpdateConnectionControls();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("GPS/RTK Heading Plugin Configuration"));
    EXPECT_EQ(dialog.minQuality->currentText(), QStringLiteral("RTK Fixed"));
    EXPECT_EQ(dialog.smoothing->currentText(), QStringLiteral("No Smoothing"));
    EXPECT_EQ(dialog.offset->text(), QStringLiteral("0.0"));
    EXPECT_EQ(dialog.blocks[0].hostPort->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.blocks[1].hostPort->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.blocks[0].speed->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(dialog.blocks[0].labels[0]->text(), QStringLiteral("Serial Port:"));
    EXPECT_TRUE(dialog.blocks[0].port->isVisible());
    EXPECT_FALSE(dialog.blocks[0].host->isVisible());
    // The smoothing levels: "Level 1" is 2 pairs, then steps of 5 up to 45.
    std::vector<int> levels;
    // The item data holds the number of pairs, not the level: "No Smoothing" is 1, which is also
    // what the saved text below has as Smoothing=1.
    for (int i = 0; i < dialog.smoothing->count(); ++i)
        levels.push_back(dialog.smoothing->itemData(i).toInt());
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 10, 15, 20, 25, 30, 35, 40, 45}));
    bvtest::SaveScreen(&dialog, QStringLiteral("dualantenna_config_serial"));

    // Block B switched to TCP/IP: all settings go into the copy at once, B shows its network
    // fields, A keeps its serial ones.
    QTest::keyClicks(dialog.offset, QString());
    // Two decimals on purpose: -1.26 is stored as -1.260, and a dialog loaded from that shows
    // -1.3.
    dialog.offset->setText(QStringLiteral("-1.26"));
    dialog.blocks[1].connection->setFocus();
    QTest::keyClick(dialog.blocks[1].connection, Qt::Key_Down);
    const QString saved = dialog.record.advancedOptions;
    // The whole text is compared, so the order of the keys, their defaults and the closing
    // semicolon are all fixed here. A change to the format of the saved settings has to change
    // this line too.
    EXPECT_EQ(saved, QStringLiteral("ConnectionA=0;ConnectionB=1;SocketTypeA=1;SocketTypeB=1;PortA=1;PortB=2;"
                                    "SpeedA=115200;SpeedB=115200;FormatA=0;FormatB=0;HostA=;HostB=;HostPortA=0;"
                                    "HostPortB=0;MinQuality=5;Smoothing=1;Offset=-1.260;"))
        << saved.toStdString();
    EXPECT_TRUE(dialog.blocks[1].host->isVisible());
    EXPECT_EQ(dialog.blocks[1].labels[1]->text(), QStringLiteral("Host IP:"));
    EXPECT_TRUE(dialog.blocks[0].port->isVisible());
    bvtest::SaveScreen(&dialog, QStringLiteral("dualantenna_config_network"));

    // Typed values come back as stored: the offset shown with one decimal, text that is no
    // number as 0.
    dialog.blocks[1].hostPort->setText(QStringLiteral("5017"));
    dialog.blocks[1].host->setText(QStringLiteral("10.0.0.2"));
    dialog.latency->setText(QStringLiteral("abc"));
    dialog.smoothing->setCurrentIndex(dialog.smoothing->findText(QStringLiteral("Level 9")));
    // The fields set just above were typed after the connection switch had saved, so it is OK that
    // carries them into the record.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.record.latency, 0);
    // A second dialog filled from the record alone shows that the values survive in the stored
    // text and not just in the first dialog's widgets.
    CDialogDualAntennaConfig again;
    again.record.CopyFrom(dialog.record);
    again.LoadSettings();
    EXPECT_EQ(again.offset->text(), QStringLiteral("-1.3"));
    EXPECT_EQ(again.smoothing->currentText(), QStringLiteral("Level 9"));
    EXPECT_EQ(again.blocks[1].host->text(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(again.blocks[1].hostPort->text(), QStringLiteral("5017"));
    EXPECT_EQ(again.blocks[1].connection->currentText(), QStringLiteral("TCP/IP"));
}

namespace {

// Builds one GGA sentence, with degrees and minutes run together: latitude 52.00002 becomes 52 and
// 0.00002 * 60 = 0.0012 minutes, written 5200.00120000. N and E are fixed, so it can express
// northern and eastern positions only. Fix quality 4 is RTK fixed in GGA, and the tests below get
// headings from it with MinQuality=5, the value the dialog stores for "RTK Fixed".
QByteArray DualGga(double lat, double lon, const char* time)
{
    char text[160];
    const double a = std::fabs(lat), o = std::fabs(lon);
    // Eight decimals of a minute round to within about 8e-11 degree, well inside the 1e-9 that the
    // position checks allow. The zero-padded width of 11 keeps two digits before the point, as in
    // 00.00120000.
    std::snprintf(text, sizeof text, "$GPGGA,%s,%02d%011.8f,N,%03d%011.8f,E,4,14,0.6,3.0,M,46.0,M,1.0,0001***", time,
                  static_cast<int>(a), (a - std::floor(a)) * 60.0, static_cast<int>(o), (o - std::floor(o)) * 60.0);
    QByteArray s(text);
    // Comes before the line end is added: an NMEA checksum covers the characters between '$' and
    // '*', and CR LF follows it.
    InsertSentenceChecksum(s);
    return s + "\r\n";
}

// Gives each test its own plug-in, loaded from a root that holds nothing else, with its records
// arriving in 'sink' by way of 'window'. A test calls Start, then pumps events until the expected
// log line or record is there; it may stop the plug-in and call Start again.
class DualAntennaPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
        const QString root = bvtest::NewTempFolder(QStringLiteral("dualroot"));
        QDir().mkpath(root + QStringLiteral("/Plugins"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(BV_DUALANTENNA_SO), root + QStringLiteral("/Plugins/DualAntennaHeading.so")));
        // Has to come before the manager is made, because the manager looks for plug-ins under the
        // root in force at that time.
        bvplatform::SetProgramRootOverride(root);
        manager = std::make_unique<CPluginManager>();
        plugin.reset(manager->CreatePlugin(QStringLiteral("RTK heading plugin for Bathovista")));
        ASSERT_NE(plugin, nullptr);
        window = RegisterMessageWindow(&sink);
    }
    // Stops the plug-in, then destroys it ahead of its manager. Leaving this to the members'
    // destructors would end 'sink' first, as they run in reverse order of declaration, while the
    // plug-in could still be posting to it. The null check is needed because this also runs when
    // an assertion in SetUp has failed. A test that stopped the plug-in itself gets a second stop
    // here.
    void TearDown() override
    {
        if (plugin)
            plugin->StopPlugin();
        plugin.reset();
        manager.reset();
    }
    // Returns what StartPlugin gives, which is 0 even when a link cannot be opened, as the failure
    // test below shows. A caller must therefore wait for the log to learn how the links fared.
    int Start(const QString& parameters)
    {
        CDeviceConfig config;
        // The id and the latency come back in the heading records: 9 in the low byte of 'word',
        // and 200 ms as 0.2 s.
        config.id = 9;
        config.latency = 200;
        config.pluginName = QStringLiteral("RTK heading plugin for Bathovista");
        config.advancedOptions = parameters;
        plugin->PutConfig(&config);
        plugin->PutParent(window);
        return plugin->StartPlugin();
    }

    std::unique_ptr<CPluginManager> manager;
    std::unique_ptr<CPlugin> plugin;
    bvtest::CRecordSink sink;
    HWND window = nullptr;
};

} // namespace

TEST_F(DualAntennaPluginTest, HeadingFromTwoUdpReceivers)
{
    const int portA = bvtest::UnusedUdpPort();
    int portB = bvtest::UnusedUdpPort();
    // An unused port is not reserved, so asking twice can give the same number; the two receivers
    // need different ones.
    while (portB == portA)
        portB = bvtest::UnusedUdpPort();
    // The log is shared by the tests of one process. Searching from this line on keeps the success
    // message of an earlier start from being taken for this one's.
    const int linesBefore = static_cast<int>(bvtest::TraceLines(QStringLiteral("General")).size());
    ASSERT_EQ(Start(QStringLiteral("ConnectionA=1;ConnectionB=1;SocketTypeA=1;SocketTypeB=1;HostA=127.0.0.1;"
                                   "HostPortA=%1;HostPortB=%2;MinQuality=5;Smoothing=1;Offset=10.000")
                        .arg(portA)
                        .arg(portB)),
              0);
    // The sockets are bound once the start is logged as successful.
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] {
            // FindTrace gives the index of the line found and a negative number when there is
            // none.
            return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                     QStringLiteral("Plugin is running successfully"), linesBefore) >= 0;
        },
        5000));
    // B due north of A, two epochs, one after the other: the heading (0 + offset 10) comes with
    // the second pair.
    int epochs = 0;
    for (const char* t : {"100000.00", "100001.00"}) {
        // Both sentences of an epoch carry the same time, which makes them a pair. Waiting for A's
        // position before the next epoch keeps the two epochs from running into each other.
        ASSERT_TRUE(bvtest::SendDatagram(portA, DualGga(52.0, 4.0, t)));
        ASSERT_TRUE(bvtest::SendDatagram(portB, DualGga(52.00002, 4.0, t)));
        ++epochs;
        ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_POSITION) >= epochs; }, 10000));
    }
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_HEADING) >= 1; }, 10000))
        << sink.Count(RAWDATA_POSITION) << " positions, " << sink.Count(RAWDATA_TRACE) << " traces";
    const auto headings = sink.Of<CRawDataHeading>(RAWDATA_HEADING);
    // B lies 0.00002 degree north on the same meridian, about 2.2 m away, so the bearing is
    // exactly 0 and the offset alone gives the 10.
    EXPECT_NEAR(headings[0]->trueHeading, 10.0, 1e-6);
    EXPECT_EQ(headings[0]->flags, 0x1);
    EXPECT_EQ(headings[0]->word & 0xFF, 9u);
    EXPECT_DOUBLE_EQ(headings[0]->latency, 0.2);
    // Only A posts position, status and dilution; B's positions stay inside.
    EXPECT_EQ(sink.Count(RAWDATA_POSITION), 2);
    EXPECT_EQ(sink.Count(RAWDATA_TRACE), 2);
    for (const CRawDataPosition* p : sink.Of<CRawDataPosition>(RAWDATA_POSITION))
        EXPECT_NEAR(p->latitude, 52.0, 1e-9);
    // B stops: A's further fixes give no heading from B's old position.
    for (const char* t : {"100002.00", "100003.00", "100004.00"})
        ASSERT_TRUE(bvtest::SendDatagram(portA, DualGga(52.0, 4.0, t)));
    // Two positions from the paired epochs and three from A alone make five.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_POSITION) >= 5; }, 10000));
    bvtest::PumpFor(300); // no second heading within 300 ms: B's old position lends none
    EXPECT_EQ(sink.Count(RAWDATA_HEADING), 1);
    // A datagram from a host other than A's named one is not taken: A's own fix sent after it
    // (elsewhere) comes through as the sixth position.
    ASSERT_TRUE(bvtest::SendDatagram(portA, DualGga(52.0, 4.0, "100005.00"), "127.0.0.2"));
    ASSERT_TRUE(bvtest::SendDatagram(portA, DualGga(52.001, 4.0, "100006.00")));
    // Waits for the latitude 52.001 and not for a count of six, since a wrongly accepted datagram
    // from the other host would also make six. Once A's own later fix is in, exactly 2 + 3 + 1 = 6
    // shows that the foreign one was left out; with it there would be seven.
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        const auto positions = sink.Of<CRawDataPosition>(RAWDATA_POSITION);
        return !positions.empty() && std::fabs(positions.back()->latitude - 52.001) < 1e-9;
    }, 10000));
    EXPECT_EQ(sink.Count(RAWDATA_POSITION), 6);

    const QStringList log = bvtest::TraceLines(QStringLiteral("General"));
    EXPECT_GE(bvtest::FindTrace(log, QStringLiteral("Loading plugin setting (Correction) = 10.0 degrees.")), 0);
    EXPECT_GE(bvtest::FindTrace(log, QStringLiteral("UDP session started (A).")), 0);
    EXPECT_GE(bvtest::FindTrace(log, QStringLiteral("UDP session started (B).")), 0);
    EXPECT_GE(bvtest::FindTrace(log, QStringLiteral("Plugin is running successfully")), 0);
}

TEST_F(DualAntennaPluginTest, ReceiverAOnSerialPort)
{
    BV_REQUIRE_PEER("socat");
    bvtest::CSocatPair pair(bvtest::NewTempFolder() + "/dualA", bvtest::NewTempFolder() + "/dualB");
    ASSERT_TRUE(pair.Start());
    // Port number 47 now stands for one end of the pair, so PortA=47 opens it and the log calls it
    // COM47. The test plays the receiver at the other end.
    ASSERT_TRUE(bvplatform::MapSerialPort(47, pair.linkA));
    const int peer = pair.OpenPeerEnd();
    ASSERT_GE(peer, 0);
    const int portB = bvtest::UnusedUdpPort();
    const int linesBefore = static_cast<int>(bvtest::TraceLines(QStringLiteral("General")).size());
    ASSERT_EQ(Start(QStringLiteral("ConnectionA=0;PortA=47;SpeedA=115200;ConnectionB=1;SocketTypeB=1;HostPortB=%1;"
                                   "MinQuality=4;Smoothing=2")
                        .arg(portB)),
              0);
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] {
            return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                     QStringLiteral("Plugin is running successfully"), linesBefore) >= 0;
        },
        5000));
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                QStringLiteral("Successfully opened serial port (A): [COM47]."), linesBefore),
              0);
    // Opening the port purges what came before: A's fixes of earlier epochs until one is through.
    ASSERT_TRUE(bvtest::ProbeUntilThrough(
        [peer](int k) {
            char time[16];
            // The remainder keeps the seconds at two valid digits however many probes it takes.
            // The probes are timed at 09:00, apart from the 10:00 epochs that follow, and B sends
            // nothing meanwhile, so they cannot form a pair.
            std::snprintf(time, sizeof time, "0900%02d.00", k % 60);
            return bvtest::WriteAll(peer, DualGga(52.0, 4.0, time));
        },
        [&](int k) { return sink.Count(RAWDATA_POSITION) > 0 && k >= 0; }));
    // Drops the positions that the probes produced; otherwise the count in the loop below would be
    // met before its own fixes arrive.
    sink.records.clear();
    // Smoothing 2: three pairs, one after the other, B due east of A.
    int epochs = 0;
    for (const char* t : {"100000.00", "100001.00", "100002.00"}) {
        ASSERT_TRUE(bvtest::WriteAll(peer, DualGga(52.0, 4.0, t)));
        ASSERT_TRUE(bvtest::SendDatagram(portB, DualGga(52.0, 4.00003, t)));
        ++epochs;
        ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_POSITION) >= epochs; }, 10000));
    }
    // The lambda after the assertion runs only if it fails, and then lists the trace texts
    // received as a clue to what the plug-in took in.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_HEADING) >= 1; }, 10000)) << [&] {
        std::string s;
        for (const auto* t : sink.Of<CRawDataTrace>(RAWDATA_TRACE))
            s += std::string(t->text) + "\n";
        return s;
    }();
    // No offset is set, so the heading is the bearing itself. The tolerance is wider than in the
    // northward case because a great circle to a point on the same latitude does not start at
    // exactly 90 degrees: here it is about 0.00001 degree less.
    EXPECT_NEAR(sink.Of<CRawDataHeading>(RAWDATA_HEADING)[0]->trueHeading, 90.0, 1e-3);
    // Stopped here and not left to TearDown, so that the closing line can be looked for straight
    // after it returns.
    EXPECT_EQ(plugin->StopPlugin(), 0);
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), QStringLiteral("Closing serial port (A)..."),
                                linesBefore),
              0);
    ::close(peer);
}

TEST_F(DualAntennaPluginTest, ReceiverBOnTcpServer)
{
    // Listens before the plug-in starts, because with SocketTypeB=0 the plug-in is the client and
    // needs a server to connect to. SocketTypeA=1 keeps A on UDP.
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    const int portA = bvtest::UnusedUdpPort();
    const int linesBefore = static_cast<int>(bvtest::TraceLines(QStringLiteral("General")).size());
    ASSERT_EQ(Start(QStringLiteral("ConnectionA=1;SocketTypeA=1;HostPortA=%1;ConnectionB=1;SocketTypeB=0;HostB=127.0.0.1;"
                                   "HostPortB=%2;MinQuality=5")
                        .arg(portA)
                        .arg(server.Port())),
              0);
    const int client = server.Accept(10000);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] {
            return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                     QStringLiteral("Plugin is running successfully"), linesBefore) >= 0;
        },
        5000));
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), QStringLiteral("TCP connection established (B)."),
                                linesBefore),
              0);
    // B due south-west of A, two epochs one after the other.
    int epochs = 0;
    for (const char* t : {"110000.00", "110001.00"}) {
        ASSERT_TRUE(bvtest::SendDatagram(portA, DualGga(52.0, 4.0, t)));
        // B is 0.00002 degree south, about 2.2 m, and 0.00003 degree west, about 2.1 m at this
        // latitude. That is a bearing of roughly 223 degrees.
        ASSERT_TRUE(bvtest::WriteAll(client, DualGga(51.99998, 3.99997, t)));
        ++epochs;
        ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_POSITION) >= epochs; }, 10000));
    }
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_HEADING) >= 1; }, 10000));
    const double h = sink.Of<CRawDataHeading>(RAWDATA_HEADING)[0]->trueHeading;
    // Only the quadrant is checked, but this also catches an angle left in the range -180..180,
    // which would be about -137 here.
    EXPECT_GT(h, 180.0);
    EXPECT_LT(h, 270.0);
    EXPECT_EQ(plugin->StopPlugin(), 0);
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), QStringLiteral("Closing TCP session (B)..."),
                                linesBefore),
              0);
    ::close(client);
}

TEST_F(DualAntennaPluginTest, LinkFailuresAreReportedAsFailures)
{
    // B's UDP port is taken: its bind fails and the session is not reported as started.
    const int portA = bvtest::UnusedUdpPort();
    // Port 0 lets the system pick a free port, and getsockname then tells which one. The socket
    // stays open until the plug-in has stopped and does not set SO_REUSEADDR, so a second bind to
    // its port has to fail.
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = 0;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const int portB = ntohs(address.sin_port);
    const int linesBefore = static_cast<int>(bvtest::TraceLines(QStringLiteral("General")).size());
    // The start still returns 0: a link that cannot be opened is reported in the log and not by
    // this result.
    ASSERT_EQ(Start(QStringLiteral("ConnectionA=1;ConnectionB=1;SocketTypeA=1;SocketTypeB=1;HostPortA=%1;HostPortB=%2")
                        .arg(portA)
                        .arg(portB)),
              0);
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] {
            return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                     QStringLiteral("Failed to open or initialize connection (B)."), linesBefore) >= 0;
        },
        5000));
    const QStringList log = bvtest::TraceLines(QStringLiteral("General"));
    EXPECT_GE(bvtest::FindTrace(log, QStringLiteral("Failed to open UDP session (B): Failed to bind local UDP port"), linesBefore), 0);
    // A negative index means the line is absent. This is checked after the failure has been
    // logged; before that, the absence could merely mean that B had not been tried yet.
    EXPECT_LT(bvtest::FindTrace(log, QStringLiteral("UDP session started (B)."), linesBefore), 0);
    EXPECT_EQ(plugin->StopPlugin(), 0);
    ::close(taken);

    // Port 65536 is no port.
    const int linesNow = static_cast<int>(bvtest::TraceLines(QStringLiteral("General")).size());
    // One above the highest port. Cut to 16 bits it would become 0, which a bind takes as "any
    // free port", so the number has to be refused before it is narrowed. The same plug-in object
    // is started again here, after its stop and with new settings.
    ASSERT_EQ(Start(QStringLiteral("ConnectionA=1;SocketTypeA=1;HostPortA=65536")), 0);
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] {
            return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                     QStringLiteral("An invalid UDP port number was supplied. The valid range is (1..65535)."),
                                     linesNow) >= 0;
        },
        5000));
}
