// The serial, TCP and UDP links against real peers: a socat pseudo-terminal pair and loopback
// sockets made by the test. The link classes are driven directly for their framing rules and
// through an application object for what a plug-in meets: the log entries, the stop and wake
// signals and the reopening of a link that went away.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <atomic>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "foundation/HelperText.h"
#include "LinkPeers.h"
#include "framework/MFCSerial.h"
#include "framework/PluginApp.h"
#include "PluginTestSupport.h"
#include "platform/SerialPorts.h"
#include "framework/Tcp.h"
#include "support/TestSupport.h"
#include "framework/Udp.h"

namespace {

using bvtest::CountTrace;
using bvtest::FindTrace;
using bvtest::PumpUntil;
using bvtest::TraceLines;

const QString kGeneral = QStringLiteral("General");

// A line device: worker thread 1 opens the configured link, receives lines and takes commands.
class CLinkProbe : public CPluginApp {
public:
    CLinkProbe() : CPluginApp(QStringLiteral("LinkProbe")) {}

    std::vector<QByteArray> Lines()
    {
        std::lock_guard<std::mutex> guard(m_probeLock);
        return m_lines;
    }
    std::vector<QString> Commands()
    {
        std::lock_guard<std::mutex> guard(m_probeLock);
        return m_commands;
    }
    int Wakes()
    {
        std::lock_guard<std::mutex> guard(m_probeLock);
        return m_wakes;
    }

    // Written to the device when the plug-in stops, just before its link closes.
    QByteArray stopCommand;

protected:
    void OnStart() override { StartDeviceLink(); }
    void OnStop() override
    {
        if (!stopCommand.isEmpty())
            WriteAll(stopCommand.constData(), static_cast<int>(stopCommand.size()));
        StopDeviceLink();
    }
    void Process() override
    {
        QByteArray line;
        double time = 0.0;
        const int result = ReceiveLine(line, time);
        std::lock_guard<std::mutex> guard(m_probeLock);
        if (result == 0)
            m_lines.push_back(line);
        else if (result == 2) {
            ++m_wakes;
            m_commands.push_back(TakeCommand());
        }
    }

private:
    std::mutex m_probeLock;
    std::vector<QByteArray> m_lines;
    std::vector<QString> m_commands;
    int m_wakes = 0;
};

bool HasLine(CLinkProbe& probe, const QByteArray& text)
{
    for (const QByteArray& line : probe.Lines()) {
        if (line == text)
            return true;
    }
    return false;
}

// Every byte value once, then CR LF.
QByteArray AllByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

// What the serial line keeps of them: the printable bytes 0x20..0x7F in order.
QByteArray PrintableBytes()
{
    QByteArray bytes;
    for (int i = 0x20; i < 0x80; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

QString Temp(const QString& name)
{
    static const QString folder = bvtest::NewTempFolder(QStringLiteral("links"));
    return folder + QLatin1Char('/') + name;
}

class LinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The host writes the trace before plug-ins run; without it their entries are dropped.
        WriteLogText(GetTimeSeconds(), LOG_INFO, kGeneral, QStringLiteral("[Survey] Link test host started."));
    }

    // Trace entries written from now on.
    void MarkTrace() { m_traceFrom = TraceLines(kGeneral).size(); }
    QStringList NewTrace() const { return TraceLines(kGeneral).mid(m_traceFrom); }
    bool WaitTrace(const QString& text, int count = 1, unsigned timeoutMs = 20000)
    {
        return PumpUntil([&] { return CountTrace(NewTrace(), text) >= count; }, timeoutMs);
    }

    qsizetype m_traceFrom = 0;
};

// ---------------------------------------------------------------------------------------------
// Serial

class SerialLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        BV_REQUIRE_PEER("socat");
        m_pair = std::make_unique<bvtest::CSocatPair>(Temp(QStringLiteral("devA")), Temp(QStringLiteral("devB")));
        ASSERT_TRUE(m_pair->Start());
        ASSERT_TRUE(bvplatform::MapSerialPort(kPort, m_pair->linkA));
        m_peer = m_pair->OpenPeerEnd();
        ASSERT_GE(m_peer, 0);
    }
    void TearDown() override
    {
        if (m_writer.joinable())
            m_writer.join();
        if (m_peer >= 0)
            ::close(m_peer);
        m_pair.reset();
    }
    // Writes from another thread, so large amounts do not block the reading test.
    void WriteLater(const QByteArray& bytes)
    {
        if (m_writer.joinable())
            m_writer.join();
        m_writer = std::thread([fd = m_peer, bytes] { bvtest::WriteAll(fd, bytes); });
    }

    static constexpr int kPort = 42;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    int m_peer = -1;
    std::thread m_writer;
};

TEST_F(SerialLinkTest, LinesAreFramedFilteredAndCut)
{
    CMFCSerial serial;
    serial.port = kPort;
    serial.speed = 9600;
    serial.readTimeout = 500;
    ASSERT_EQ(serial.Open(), 0);
    EXPECT_EQ(serial.DevicePath(), m_pair->linkA);

    QByteArray stream = "ABC\r\n";
    stream += "x\xB0y\x01z\r";                         // bytes below 0x20 and from 0x80 up are dropped
    stream += QByteArray(5000, 'q') + "\n";           // cut to the first 4096
    stream += AllByteValues() + "\r";                 // LF (10) and CR (13) end lines in the middle
    stream += QByteArray(100 * 1024, 'L') + "\r\nEND\r\n";   // no terminator for 100 kB
    WriteLater(stream);

    struct Expected {
        int result;
        QByteArray text;
    };
    const QByteArray control = PrintableBytes();
    const std::vector<Expected> expected = {
        {0, "ABC"},
        {-1, ""},   // the LF after the CR: an empty line
        {0, "xyz"},
        {0, QByteArray(4096, 'q')},
        // 0..9 dropped, LF (10) and CR (13) end lines with nothing collected.
        {-1, ""},
        {-1, ""},
        // 14..31 dropped, 0x20..0x7F kept, 0x80.. dropped, then the CR.
        {0, control},
        {0, QByteArray(4096, 'L')},
        {-1, ""},
        {0, "END"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        QString text = QStringLiteral("junk");
        const int result = serial.ReadLine(&text);
        EXPECT_EQ(result, expected[i].result) << "line " << i;
        EXPECT_EQ(text.toLatin1(), expected[i].text) << "line " << i;
    }
    // A silent line: -1 after the read time-out with nothing.
    QString text;
    EXPECT_EQ(serial.ReadLine(&text), -1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(serial.IsLost());
}

TEST_F(SerialLinkTest, EveryLineFormatIsSetOnThePort)
{
    struct Format {
        int code;
        tcflag_t size;
        bool parity;
        bool odd;
        bool twoStops;
        int speed;
        speed_t constant;
    };
    const Format formats[] = {
        {0, CS8, false, false, false, 4800, B4800},   {1, CS7, true, false, false, 9600, B9600},
        {2, CS8, false, false, true, 19200, B19200},  {3, CS7, true, false, true, 38400, B38400},
        {4, CS8, true, false, false, 57600, B57600},  {5, CS7, true, true, false, 115200, B115200},
    };
    for (const Format& f : formats) {
        CMFCSerial serial;
        serial.port = kPort;
        serial.SetSpeed(f.speed);
        serial.SetFormat(f.code);
        serial.SetReadTimeout(500);
        ASSERT_EQ(serial.Open(), 0) << f.code;
        // The kernel's view of the port. A pseudo-terminal always runs 8 bits without parity,
        // so data bits and parity are checked on the settings the port is given.
        termios tio{};
        ASSERT_EQ(::tcgetattr(serial.handle, &tio), 0);
        termios given = tio;
        CMFCSerial::ApplyFormat(given, f.code);
        EXPECT_EQ(given.c_cflag & CSIZE, f.size) << f.code;
        EXPECT_EQ((given.c_cflag & PARENB) != 0, f.parity) << f.code;
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, f.odd) << f.code;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, f.twoStops) << f.code;
        EXPECT_EQ(::cfgetospeed(&tio), f.constant) << f.code;
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << f.code;
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u) << f.code;
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u) << f.code;

        // Data passes in every format.
        const QByteArray line = "FMT" + QByteArray::number(f.code);
        WriteLater(line + "\r\n");
        QString text;
        EXPECT_EQ(serial.ReadLine(&text), 0) << f.code;
        EXPECT_EQ(text.toLatin1(), line);
        if (m_writer.joinable())
            m_writer.join();
        serial.Close();
    }
    // Any other code keeps what the port has.
    termios tio{};
    tio.c_cflag = CS7 | PARENB | CSTOPB;
    CMFCSerial::ApplyFormat(tio, 6);
    EXPECT_EQ(tio.c_cflag, static_cast<tcflag_t>(CS7 | PARENB | CSTOPB));
}

TEST_F(SerialLinkTest, OpenRefusesBadNumbersBusyPortsAndMissingDevices)
{
    CMFCSerial first;
    first.port = kPort;
    ASSERT_EQ(first.Open(), 0);
    CMFCSerial second;
    second.port = kPort;
    EXPECT_EQ(second.Open(), 10201);   // already in use
    first.Close();
    EXPECT_EQ(second.Open(), 0);       // free again after the close
    second.Close();

    for (int port : {0, 257, -1}) {
        CMFCSerial serial;
        serial.port = port;
        EXPECT_EQ(serial.Open(), -1) << port;
        EXPECT_FALSE(serial.IsOpen());
    }
    ASSERT_TRUE(bvplatform::MapSerialPort(43, Temp(QStringLiteral("no-such-device"))));
    CMFCSerial missing;
    missing.port = 43;
    EXPECT_EQ(missing.Open(), 10202);
}

TEST_F(SerialLinkTest, PluginReceivesLinesServesWakesAndReopensAVanishedPort)
{
    CLinkProbe probe;
    probe.config.connection = 0;
    probe.config.serialPort = kPort;
    probe.config.serialSpeed = 9600;
    MarkTrace();
    ASSERT_EQ(probe.StartPlugin(), 0);
    ASSERT_TRUE(WaitTrace(QStringLiteral("|32|[LinkProbe] Successfully opened serial port: [COM42].")));
    EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|4|[LinkProbe] Opening serial port: [COM42] with a speed of 9600 bps...")), 0);

    ASSERT_TRUE(bvtest::WriteAll(m_peer, "$GPZDA,1*00\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return HasLine(probe, "$GPZDA,1*00"); }));

    // An annotation on a silent line is served, and its wake is reported once.
    probe.PostCommand(QStringLiteral("MARK 1"));
    ASSERT_TRUE(PumpUntil([&] { return probe.Commands().size() == 1; }));
    bvplatform::SleepMilliseconds(1200);
    EXPECT_EQ(probe.Wakes(), 1);
    EXPECT_EQ(probe.Commands().front(), QStringLiteral("MARK 1"));

    // The device goes away under the open port, and comes back.
    ::close(m_peer);
    m_peer = -1;
    m_pair->Stop();
    ASSERT_TRUE(WaitTrace(QStringLiteral("|1|[LinkProbe] Serial port [COM42] is no longer available.")));
    ASSERT_TRUE(m_pair->Start());
    m_peer = m_pair->OpenPeerEnd();
    ASSERT_GE(m_peer, 0);
    ASSERT_TRUE(WaitTrace(QStringLiteral("Successfully opened serial port: [COM42]."), 2));
    ASSERT_TRUE(bvtest::WriteAll(m_peer, "AFTER\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return HasLine(probe, "AFTER"); }));
    EXPECT_TRUE(HasLine(probe, "$GPZDA,1*00"));   // what came before is kept
    EXPECT_EQ(probe.GetState(), PLUGIN_STATE_RUNNING);

    EXPECT_EQ(probe.StopPlugin(), 0);
    EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|4|[LinkProbe] Closing serial port...")), 0);
}

TEST_F(SerialLinkTest, StopIsServedWhileADeviceStreamsWithoutLineEnds)
{
    CLinkProbe probe;
    probe.config.connection = 0;
    probe.config.serialPort = kPort;
    MarkTrace();
    ASSERT_EQ(probe.StartPlugin(), 0);
    ASSERT_TRUE(WaitTrace(QStringLiteral("Successfully opened serial port: [COM42].")));
    std::atomic<bool> streaming{true};
    // The device writes as fast as the line takes it, and gives up waiting once told to.
    ::fcntl(m_peer, F_SETFL, ::fcntl(m_peer, F_GETFL) | O_NONBLOCK);
    std::thread device([&] {
        const QByteArray block(256, 'x');
        while (streaming.load()) {
            if (::write(m_peer, block.constData(), static_cast<size_t>(block.size())) < 0)
                bvplatform::SleepMilliseconds(1);
        }
    });
    bvplatform::SleepMilliseconds(300);
    EXPECT_EQ(probe.StopPlugin(), 0);   // not held off by the endless line
    streaming = false;
    device.join();
    EXPECT_TRUE(probe.Lines().empty());
}

// A command written just before the port closes (a device's stop command, several hundred
// bytes, so that it is still queued) reaches the device whole, closed by the link itself and by a
// plug-in's stop. A port whose device reads nothing, its queues full, still closes.
TEST_F(SerialLinkTest, CloseSendsWhatWasWrittenAndAStuckPortStillCloses)
{
    const QByteArray command = "$PSTOP," + QByteArray(600, 'S') + "\r\n";
    // What arrives at the device end within the limit, up to the command's length.
    const auto received = [this, &command] {
        QByteArray got;
        const std::uint64_t end = bvplatform::TickCount64() + 10000;
        while (got.size() < command.size() && bvplatform::TickCount64() < end) {
            pollfd fd{m_peer, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            char buffer[1024];
            const ssize_t n = ::read(m_peer, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
        return got;
    };
    for (int round = 0; round < 3; ++round) {
        CMFCSerial serial;
        serial.port = kPort;
        serial.speed = 115200;
        ASSERT_EQ(serial.Open(), 0);
        ASSERT_EQ(serial.Write(command.constData(), static_cast<int>(command.size()), 1000), 0);
        serial.Close();
        EXPECT_EQ(received(), command) << "round " << round;
    }
    {
        CLinkProbe probe;
        probe.config.connection = 0;
        probe.config.serialPort = kPort;
        probe.config.serialSpeed = 115200;
        probe.stopCommand = command;
        MarkTrace();
        ASSERT_EQ(probe.StartPlugin(), 0);
        ASSERT_TRUE(WaitTrace(QStringLiteral("Successfully opened serial port: [COM42].")));
        EXPECT_EQ(probe.StopPlugin(), 0);
        EXPECT_EQ(received(), command) << "plug-in stop";
    }

    // The device reads nothing: blocks are written until the queues are full and nothing more
    // is taken within the write's time-out.
    CMFCSerial stuck;
    stuck.port = kPort;
    stuck.speed = 115200;
    ASSERT_EQ(stuck.Open(), 0);
    const QByteArray block(4096, 'F');
    int blocks = 0;
    while (blocks < 4096 && stuck.Write(block.constData(), static_cast<int>(block.size()), 100) == 0)
        ++blocks;
    ASSERT_LT(blocks, 4096) << "the queues never filled";
    stuck.Close();
    EXPECT_FALSE(stuck.IsOpen());
}

// A port whose device takes nothing and whose queue stays full holds a close a few seconds at
// most, closed by the link itself and by a plug-in, whatever its speed. The far end of a socket
// pair that never reads stands for it: its queue is reported to the same request as a serial
// port's, and the port's speed cannot be told, so the configured one counts. A close still held
// after the limit fails the case and is freed by closing the far end.
TEST_F(LinkTest, CloseOfAPortThatDoesNotDrainIsHeldOnlyAFewSeconds)
{
    constexpr int kLimitSeconds = 30;
    const struct {
        const char* how;
        int speed;
        int bytes;
        bool plugin;
    } cases[] = {
        {"link, 50 bit/s, 768 bytes", 50, 768, false},
        {"link, 4800 bit/s, 2304 bytes", 4800, 2304, false},
        {"plug-in, 300 bit/s, 4096 bytes", 300, 4096, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        int pair[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ASSERT_EQ(::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK), 0);
        const QByteArray bytes(c.bytes, 'Q');
        ASSERT_EQ(::write(pair[0], bytes.constData(), static_cast<size_t>(bytes.size())), c.bytes);
        int queued = 0;
        ASSERT_EQ(::ioctl(pair[0], TIOCOUTQ, &queued), 0);
        ASSERT_GE(queued, c.bytes) << "the queue does not report the bytes it holds";

        CLinkProbe probe;
        probe.config.connection = 0;
        probe.config.serialSpeed = c.speed;
        probe.serial->speed = c.speed;
        probe.serial->handle = pair[0];
        std::promise<void> closed;
        std::future<void> done = closed.get_future();
        const std::uint64_t begin = bvplatform::TickCount64();
        std::thread closer([&] {
            if (c.plugin)
                probe.CloseConnection();
            else
                probe.serial->Close();
            closed.set_value();
        });
        const bool inTime = done.wait_for(std::chrono::seconds(kLimitSeconds)) == std::future_status::ready;
        const double held = static_cast<double>(bvplatform::TickCount64() - begin) / 1000.0;
        ::close(pair[1]);   // frees a close still held
        closer.join();
        EXPECT_TRUE(inTime) << "the close was held " << held << " s, more than " << kLimitSeconds << " s";
        EXPECT_FALSE(probe.serial->IsOpen());
    }
}

TEST_F(LinkTest, SerialPortNumbersOutsideTheRangeAreRefusedWithTheirNumber)
{
    for (int port : {0, 257}) {
        CLinkProbe probe;
        probe.config.connection = 0;
        probe.config.serialPort = port;
        MarkTrace();
        EXPECT_EQ(probe.OpenConnection(), -1);
        const QString text = QStringLiteral("|1|[LinkProbe] Failed to open serial port: [COM%1]. The requested serial "
                                            "port does not exist on this system.").arg(port);
        EXPECT_GE(FindTrace(NewTrace(), text), 0) << port;
        EXPECT_EQ(FindTrace(NewTrace(), QStringLiteral("Opening serial port")), -1);
    }
}

TEST_F(LinkTest, WaitOnASerialLineTestsTheSignalsWithoutWaiting)
{
    CLinkProbe probe;
    probe.config.connection = 0;
    probe.startStopEvent = std::make_shared<bvplatform::CSyncEvent>(true, false);
    probe.wakeEvent = std::make_shared<bvplatform::CSyncEvent>(true, false);
    EXPECT_EQ(probe.WaitForData(), 0);
    probe.wakeEvent->Set();
    EXPECT_EQ(probe.WaitForData(), 2);
    EXPECT_EQ(probe.WaitForData(), 0);   // reported once
    probe.startStopEvent->Set();
    probe.wakeEvent->Set();
    EXPECT_EQ(probe.WaitForData(), 1);   // the stop comes first
}

// ---------------------------------------------------------------------------------------------
// TCP

TEST_F(LinkTest, TcpSettingsThatCannotWorkAreRefusedBeforeAnyAttempt)
{
    struct Case {
        QString host;
        int port;
        QString message;
    };
    const QString range = QStringLiteral("Failed to open TCP connection: An invalid TCP port number was supplied. The valid range is (1..65535).");
    const Case cases[] = {
        {QString(), 5000, QStringLiteral("Failed to open TCP connection: The destination host name or IP address must be set.")},
        {QStringLiteral("127.0.0.1"), 0, range},
        {QStringLiteral("127.0.0.1"), 65536, range},
        {QStringLiteral("127.0.0.1"), 70000, range},
    };
    for (const Case& c : cases) {
        CLinkProbe probe;
        probe.config.connection = 1;
        probe.config.socketType = 0;
        probe.config.hostName = c.host;
        probe.config.socketPortLocal = c.port;
        MarkTrace();
        EXPECT_EQ(probe.OpenConnection(), -1);
        const QStringList trace = NewTrace();
        EXPECT_GE(FindTrace(trace, QStringLiteral("|1|[LinkProbe] ") + c.message), 0) << c.port;
        EXPECT_EQ(FindTrace(trace, QStringLiteral("Opening TCP connection")), -1);
    }
}

// The refusal comes at once and says so, once: trying again at once would only repeat it.
TEST_F(LinkTest, TcpConnectionRefusedIsSaidOnce)
{
    CLinkProbe probe;
    probe.config.connection = 1;
    probe.config.socketType = 0;
    probe.config.hostName = QStringLiteral("127.0.0.1");
    probe.config.socketPortLocal = bvtest::UnusedTcpPort();
    MarkTrace();
    EXPECT_EQ(probe.OpenConnection(), -1);
    const QStringList trace = NewTrace();
    EXPECT_GE(FindTrace(trace, QStringLiteral("|4|[LinkProbe] Opening TCP connection to: [127.0.0.1] on port: [%1]...")
                                   .arg(probe.config.socketPortLocal)), 0);
    EXPECT_EQ(CountTrace(trace, QStringLiteral("|1|[LinkProbe] Failed to open TCP connection: Failed to open TCP "
                                               "connection because the host refused it: nothing listens on that port..")), 1)
        << qPrintable(trace.join(QLatin1Char('\n')));
    EXPECT_EQ(CountTrace(trace, QStringLiteral("timeout")), 0);
    EXPECT_EQ(FindTrace(trace, QStringLiteral("TCP connection established.")), -1);
}

TEST_F(LinkTest, TcpLinesAreCutAndTheServerMayGoAndComeBack)
{
    auto server = std::make_unique<bvtest::CTcpServer>();
    ASSERT_TRUE(server->Listening());
    const int port = server->Port();
    CLinkProbe probe;
    probe.config.connection = 1;
    probe.config.socketType = 0;
    probe.config.hostName = QStringLiteral("127.0.0.1");
    probe.config.socketPortLocal = port;
    MarkTrace();
    ASSERT_EQ(probe.StartPlugin(), 0);
    int client = server->Accept(10000);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(WaitTrace(QStringLiteral("|32|[LinkProbe] TCP connection established.")));

    QByteArray stream = "ABC\r\n";
    stream += QByteArray("with\0zero\r\n", 11);
    stream += AllByteValues().mid(14) + "\n";             // after the CR (13) and LF (10)
    stream += QByteArray(100 * 1024, 'T') + "\r\nEND\r\n";  // no terminator for 100 kB
    std::thread writer([client, stream] { bvtest::WriteAll(client, stream); });
    ASSERT_TRUE(PumpUntil([&] { return HasLine(probe, "END"); }));
    writer.join();

    const std::vector<QByteArray> lines = probe.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ABC");
    EXPECT_EQ(lines[1], "with");                          // a zero byte ends the text
    // Every other byte value passes on a TCP line (in the ANSI code page).
    EXPECT_EQ(lines[2], AllByteValues().mid(14));
    EXPECT_EQ(lines[3], QByteArray(2047, 'T'));           // cut to the buffer
    EXPECT_EQ(lines.back(), "END");

    // The device writes back.
    EXPECT_EQ(probe.Write("PING\r\n", 6), 0);
    char reply[16] = {};
    pollfd fd{client, POLLIN, 0};
    ASSERT_GT(::poll(&fd, 1, 5000), 0);
    EXPECT_EQ(::recv(client, reply, sizeof reply - 1, 0), 6);
    EXPECT_STREQ(reply, "PING\r\n");

    // The server goes away and comes back at the same port.
    ::close(client);
    server.reset();
    ASSERT_TRUE(WaitTrace(QStringLiteral("|1|[LinkProbe] TCP connection to: [127.0.0.1] on port: [%1] was closed by the remote side.").arg(port)));
    server = std::make_unique<bvtest::CTcpServer>(port);
    ASSERT_TRUE(server->Listening());
    client = server->Accept(20000);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(WaitTrace(QStringLiteral("TCP connection established."), 2));
    ASSERT_TRUE(bvtest::WriteAll(client, "AGAIN\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return HasLine(probe, "AGAIN"); }));
    EXPECT_EQ(probe.GetState(), PLUGIN_STATE_RUNNING);

    // A stop on the silent connection is served at once.
    EXPECT_EQ(probe.StopPlugin(), 0);
    EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|4|[LinkProbe] Closing TCP session...")), 0);
    ::close(client);
}

TEST_F(LinkTest, TcpWakeIsReportedOnceAndEndsTheWait)
{
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    CLinkProbe probe;
    probe.config.connection = 1;
    probe.config.socketType = 0;
    probe.config.hostName = QStringLiteral("localhost");
    probe.config.socketPortLocal = server.Port();
    ASSERT_EQ(probe.StartPlugin(), 0);
    const int client = server.Accept(10000);
    ASSERT_GE(client, 0);
    probe.PostCommand(QStringLiteral("ANNOTATE"));
    ASSERT_TRUE(PumpUntil([&] { return probe.Commands().size() == 1; }));
    bvplatform::SleepMilliseconds(1200);
    EXPECT_EQ(probe.Wakes(), 1);
    EXPECT_EQ(probe.StopPlugin(), 0);
    ::close(client);
}

// ---------------------------------------------------------------------------------------------
// UDP

class UdpLinkTest : public LinkTest {
protected:
    void Configure(CLinkProbe& probe, const QString& host, int local, int remote)
    {
        probe.config.connection = 1;
        probe.config.socketType = 1;
        probe.config.hostName = host;
        probe.config.socketPortLocal = local;
        probe.config.socketPortRemote = remote;
    }
};

TEST_F(UdpLinkTest, DatagramsArriveWholeAndAZeroByteEndsTheText)
{
    const int port = bvtest::UnusedUdpPort();
    CLinkProbe probe;
    Configure(probe, QString(), port, 0);
    MarkTrace();
    ASSERT_EQ(probe.StartPlugin(), 0);
    ASSERT_TRUE(WaitTrace(QStringLiteral("|32|[LinkProbe] UDP session started.")));
    EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|4|[LinkProbe] Opening UDP session on port: [%1]...").arg(port)), 0);

    QByteArray big(2048, 'U');
    big[0] = 'B';
    big[2047] = 'E';
    ASSERT_TRUE(bvtest::SendDatagram(port, big));
    ASSERT_TRUE(PumpUntil([&] { return HasLine(probe, big); }));
    ASSERT_TRUE(bvtest::SendDatagram(port, QByteArray("head\0tail", 9)));
    ASSERT_TRUE(PumpUntil([&] { return HasLine(probe, "head"); }));
    // Without a remote port nothing can be sent.
    EXPECT_EQ(probe.Write("X", 1), -1);
    EXPECT_EQ(probe.StopPlugin(), 0);
    EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|4|[LinkProbe] Closing UDP session...")), 0);
}

TEST_F(UdpLinkTest, ANamedHostIsTheOnlySenderTaken)
{
    const int port = bvtest::UnusedUdpPort();
    for (const bool named : {true, false}) {
        CLinkProbe probe;
        Configure(probe, named ? QStringLiteral("127.0.0.1") : QString(), port, 0);
        MarkTrace();
        ASSERT_EQ(probe.StartPlugin(), 0);
        ASSERT_TRUE(WaitTrace(QStringLiteral("UDP session started.")));
        ASSERT_TRUE(bvtest::SendDatagram(port, "FOREIGN", "127.0.0.2"));
        ASSERT_TRUE(bvtest::SendDatagram(port, "OWN", "127.0.0.1"));
        ASSERT_TRUE(PumpUntil([&] { return HasLine(probe, "OWN"); }));
        EXPECT_EQ(HasLine(probe, "FOREIGN"), !named) << named;
        EXPECT_EQ(probe.StopPlugin(), 0);
        if (named) {
            EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|2|[LinkProbe] UDP session dropped 1 datagrams from hosts other "
                                                           "than [127.0.0.1], the first from [127.0.0.2].")), 0);
        }
    }
}

TEST_F(UdpLinkTest, FailuresToOpenAreReported)
{
    // A port held by another socket cannot be bound.
    const int busy = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    CLinkProbe probe;
    Configure(probe, QString(), port, 0);
    MarkTrace();
    EXPECT_EQ(probe.OpenConnection(), -1);
    EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|1|[LinkProbe] Failed to open UDP session: Failed to bind local UDP port: [%1], "
                                                   "Address already in use.").arg(port)), 0);
    EXPECT_EQ(FindTrace(NewTrace(), QStringLiteral("UDP session started.")), -1);
    ::close(busy);

    for (int bad : {0, 65536}) {
        Configure(probe, QString(), bad, 0);
        MarkTrace();
        EXPECT_EQ(probe.OpenConnection(), -1);
        EXPECT_GE(FindTrace(NewTrace(), QStringLiteral("|1|[LinkProbe] Failed to open UDP connection: An invalid UDP port number "
                                                       "was supplied. The valid range is (1..65535).")), 0) << bad;
    }

    // A remote host that cannot be reached by name.
    Configure(probe, QStringLiteral("no-such-host.invalid"), bvtest::UnusedUdpPort(), 5000);
    MarkTrace();
    EXPECT_EQ(probe.OpenConnection(), -1);
    EXPECT_EQ(FindTrace(NewTrace(), QStringLiteral("UDP session started.")), -1);
}

TEST_F(UdpLinkTest, CommandsGoToTheRemotePort)
{
    const int listen = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listen, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(listen, reinterpret_cast<sockaddr*>(&address), &length), 0);

    CLinkProbe probe;
    Configure(probe, QStringLiteral("127.0.0.1"), bvtest::UnusedUdpPort(), ntohs(address.sin_port));
    ASSERT_EQ(probe.OpenConnection(), 0);
    EXPECT_EQ(probe.Write("$PCMD*00\r\n", 10), 0);
    char buffer[32] = {};
    pollfd fd{listen, POLLIN, 0};
    ASSERT_GT(::poll(&fd, 1, 5000), 0);
    EXPECT_EQ(::recv(listen, buffer, sizeof buffer - 1, 0), 10);
    EXPECT_STREQ(buffer, "$PCMD*00\r\n");
    probe.CloseConnection();
    ::close(listen);
}

// ---------------------------------------------------------------------------------------------
// Settings changed while the threads run

TEST_F(LinkTest, SettingsGivenWhileRunningWaitForTheNextStart)
{
    CLinkProbe probe;
    probe.config.connection = 7;   // no link: the thread idles
    ASSERT_EQ(probe.StartPlugin(), 0);
    CDeviceConfig changed;
    changed.CopyFrom(probe.config);
    changed.connection = 1;
    changed.hostName = QStringLiteral("sounder");
    probe.PutConfig(changed);
    EXPECT_TRUE(probe.HasPendingConfig());
    EXPECT_EQ(probe.config.connection, 7);   // the running session keeps its settings
    CDeviceConfig seen;
    probe.GetConfig(seen);
    EXPECT_EQ(seen.hostName, QStringLiteral("sounder"));   // the host sees what it gave
    EXPECT_EQ(probe.StopPlugin(), 0);
    EXPECT_FALSE(probe.HasPendingConfig());
    EXPECT_EQ(probe.config.connection, 1);
    EXPECT_EQ(probe.config.hostName, QStringLiteral("sounder"));

    // Not running: taken at once.
    changed.latency = 40;
    probe.PutConfig(changed);
    EXPECT_FALSE(probe.HasPendingConfig());
    EXPECT_EQ(probe.config.latency, 40);
}

} // namespace
