// The sensors that answer only when asked: the Modbus RTU frames and the panel meter's reply
// line case by case, then the staged Plugins/FieldbusReader.so against a pymodbus slave (RTU
// framer) on a socat pseudo-terminal and on loopback TCP, and Plugins/PanelMeter.so against a
// loopback responder.
#include <gtest/gtest.h>

#include <QProcess>
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "StagedPluginHost.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataDredging.h"
#include "acquisition/RawDataMotion.h"
#include "foundation/DeviceConfig.h"
#include "framework/linesensor/PolledReplies.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

using bvlinesensor::ModbusRequest;

// Takes ints so that frames can be written as plain literals; only the low eight bits of a value
// are kept.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// A reply frame with its CRC appended.
std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> bytes)
{
    // Computed before anything is appended, because the CRC covers only the bytes in front of it.
    const std::uint16_t crc = bvlinesensor::ModbusCrc16(bytes.data(), bytes.size());
    // Modbus RTU sends the low byte of the CRC first, unlike the register values, which go high
    // byte first.
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

} // namespace

TEST(PolledReplies, ModbusCrcAndRequestFrame)
{
    const char check[] = "123456789";
    // 0x4B37 is the published check value of this CRC for the nine digits. The length is given as
    // 9 so that the terminating zero of the array is not included.
    EXPECT_EQ(bvlinesensor::ModbusCrc16(reinterpret_cast<const std::uint8_t*>(check), 9), 0x4B37);
    ModbusRequest request;
    request.slave = 0x01;
    request.start = 0x0002;
    request.count = 2;
    const auto frame = bvlinesensor::BuildModbusRequest(request);
    // Slave, function 3, start and count with their high bytes first, then the CRC 0xCB65 as 65
    // CB. The TCP tests below expect this same frame from the plug-in.
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), Bytes({0x01, 0x03, 0x00, 0x02, 0x00, 0x02, 0x65, 0xCB}));
    request.slave = 0xF7;
    request.start = 0x1234;
    request.count = 1;
    const auto high = bvlinesensor::BuildModbusRequest(request);
    // The start 0x1234 has two different bytes, so swapped halves would show. The first frame,
    // with 0 in its high byte, covers the small addresses.
    EXPECT_EQ(std::vector<std::uint8_t>(high.begin(), high.begin() + 6), Bytes({0xF7, 0x03, 0x12, 0x34, 0x00, 0x01}));
    EXPECT_EQ(bvlinesensor::ModbusCrc16(high.data(), 8), 0);   // a frame with its CRC checks to 0
}

TEST(PolledReplies, ModbusRepliesAreCheckedAgainstTheRequest)
{
    struct Case {
        const char* what;
        std::uint8_t slave;
        std::uint16_t count;
        std::vector<std::uint8_t> reply;
        // Empty means that the reply has to be rejected.
        std::optional<std::int32_t> value;
    };
    std::vector<std::uint8_t> flipped = WithCrc(Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86, 0xA0}));
    // Seven bytes come before the CRC, so index 7 is its low byte; the data itself stays correct
    // and only the check can fail.
    flipped[7] ^= 0x10;
    // Extra bytes behind a complete frame must not spoil it: the length comes from the header, and
    // the value is still 7.
    std::vector<std::uint8_t> trailing = WithCrc(Bytes({0x01, 0x03, 0x02, 0x00, 0x07}));
    trailing.push_back(0x55);
    // Values are signed, at the width that was asked for: FF FE in one register is -2, FF FF FF 9C
    // in two is -100, and 00 01 86 A0 is 100000. A reply that fits the CRC but not the request is
    // refused as well.
    const std::vector<Case> cases = {
        {"two registers", 0x01, 2, WithCrc(Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86, 0xA0})), 100000},
        {"one register, negative", 0x01, 1, WithCrc(Bytes({0x01, 0x03, 0x02, 0xFF, 0xFE})), -2},
        {"two registers, negative", 0x01, 2, WithCrc(Bytes({0x01, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0x9C})), -100},
        {"slave above 0x7F", 0x80, 1, WithCrc(Bytes({0x80, 0x03, 0x02, 0x00, 0x05})), 5},
        {"slave 0xF7", 0xF7, 1, WithCrc(Bytes({0xF7, 0x03, 0x02, 0x7F, 0xFF})), 32767},
        {"bytes after the frame", 0x01, 1, trailing, 7},
        {"one CRC bit flipped", 0x01, 2, flipped, std::nullopt},
        {"another slave", 0x01, 1, WithCrc(Bytes({0x02, 0x03, 0x02, 0x00, 0x05})), std::nullopt},
        {"exception reply", 0x01, 1, WithCrc(Bytes({0x01, 0x83, 0x02})), std::nullopt},
        {"other function", 0x01, 1, WithCrc(Bytes({0x01, 0x04, 0x02, 0x00, 0x05})), std::nullopt},
        {"byte count 128 or more", 0x01, 1, WithCrc(Bytes({0x01, 0x03, 0x80, 0x00, 0x05})), std::nullopt},
        {"cut short", 0x01, 2, Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86}), std::nullopt},
        {"four bytes", 0x01, 1, Bytes({0x01, 0x03, 0x02, 0x00}), std::nullopt},
        // One register where two were asked: its CRC would become the low word.
        {"fewer registers than asked", 0x01, 2, WithCrc(Bytes({0x01, 0x03, 0x02, 0x00, 0x05})), std::nullopt},
        {"three registers asked", 0x01, 3, WithCrc(Bytes({0x01, 0x03, 0x06, 0, 1, 0, 2, 0, 3})), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModbusRequest request;
        request.slave = c.slave;
        request.count = c.count;
        // Set to true beforehand so that a rejected reply has to clear it; with false the check
        // below could pass without the parser doing anything.
        request.valid = true;
        const bool accepted = bvlinesensor::ParseModbusReply(c.reply.data(), c.reply.size(), request);
        EXPECT_EQ(accepted, c.value.has_value());
        EXPECT_EQ(request.valid, c.value.has_value());
        // After a rejection the value is not checked, so callers should look at valid or the
        // result first.
        if (c.value) {
            EXPECT_EQ(request.value, *c.value);
        }
    }
}

TEST(PolledReplies, ModbusReplyLengthIsKnownFromItsHeader)
{
    const std::vector<std::uint8_t> reply = WithCrc(Bytes({0x01, 0x03, 0x04, 0x00, 0x01, 0x86, 0xA0}));
    // 0 means that the length is not known yet. A normal reply needs three bytes, because the
    // third is its byte count.
    EXPECT_EQ(bvlinesensor::ModbusReplyLength(reply.data(), 0), 0u);
    EXPECT_EQ(bvlinesensor::ModbusReplyLength(reply.data(), 2), 0u);
    // Three header bytes, four data bytes and two CRC bytes make 9.
    EXPECT_EQ(bvlinesensor::ModbusReplyLength(reply.data(), 3), 9u);
    const std::vector<std::uint8_t> exception = Bytes({0x01, 0x83});
    // The high bit in the function byte marks an exception, which has a fixed length: slave,
    // function, code and two CRC bytes. Two bytes are therefore enough to know it.
    EXPECT_EQ(bvlinesensor::ModbusReplyLength(exception.data(), 2), 5u);
}

TEST(PolledReplies, PanelMeterLines)
{
    // A comma is taken as a thousands separator and a unit may touch the number. Text such as
    // 12.5.3 is refused as a whole, not read as 12.5.
    const std::vector<std::pair<const char*, std::optional<double>>> cases = {
        {"12.75", 12.75},
        {"VAL +0012.50 M", 12.5},
        {"1,234.5", 1234.5},
        {"  -0.75\t", -0.75},
        {"+.5", 0.5},
        // Digits of a label stay out of the value.
        {"INP2 -3.5", -3.5},
        {"VAL2 +0012.50 M", 12.5},
        {"12.5M", 12.5},
        {"no number here", std::nullopt},
        {"- + .", std::nullopt},
        {"12.5.3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        // Set anew for each line to a number none of them contains, so a value left over from the
        // line before cannot pass.
        double value = -999.0;
        const bool found = bvlinesensor::PanelMeterValue(line, value);
        EXPECT_EQ(found, expected.has_value());
        if (expected) {
            EXPECT_DOUBLE_EQ(value, *expected);
        }
    }
}

namespace {

const QString kFieldbusName = QStringLiteral("Modbus-RTU plugin for dredging sensors");
const QString kPanelName = QStringLiteral("PanelMeter PAX System Plugin #3 - Bubbler 2 (Optional)");

// The pymodbus slave of modbus_slave.py, started on a serial device or a TCP port.
class CModbusSlave {
public:
    // Returns true only once the script has printed "ready", so a plug-in started afterwards finds
    // the slave answering. The kind is "serial" or "tcp", and the second argument is the device
    // path or the port.
    bool Start(const QString& kind, const QString& where)
    {
        // The script's error output goes straight to that of the test, where a failed start can be
        // read.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(BV_SOURCE_DIR "/tests/plugins/LineSensors/modbus_slave.py"), kind, where});
        if (!m_process.waitForStarted(5000))
            return false;
        return bvtest::PumpUntil([&] {
            m_process.waitForReadyRead(10);
            // Collected over several rounds, because "ready" may arrive split or behind other
            // output.
            m_output += m_process.readAllStandardOutput();
            // The end of the process stops the wait early. That is no success, so the text is
            // checked once more after the loop.
            return m_output.contains("ready") || m_process.state() == QProcess::NotRunning;
        }, 20000) && m_output.contains("ready");
    }
    // The slave stops answering (its process is held), the link stays.
    void Freeze() { ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP); }
    ~CModbusSlave()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
        // The process is resumed first, since it may have been held by Freeze. It is then killed
        // and waited for, so that no child is left when the QProcess goes.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

bool HavePymodbus()
{
    // Starts as a failure code, so only a reported 0 counts as present.
    int code = -1;
    bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pymodbus.server")}, {},
                       &code);
    return code == 0;
}

// Use it directly in a test body: the fail and skip macros return from the function they stand in,
// so inside a helper the test would carry on. PeersRequired decides whether a missing package
// fails the test or skips it.
#define BV_REQUIRE_PYMODBUS()                                                                          \
    do {                                                                                               \
        if (!HavePymodbus()) {                                                                         \
            if (bvtest::PeersRequired())                                                               \
                GTEST_FAIL() << "peer python3-pymodbus is missing (install it with scripts/install-deps.sh)"; \
            GTEST_SKIP() << "peer python3-pymodbus is missing";                                       \
        }                                                                                              \
    } while (0)

// Sensor 1: two registers at 0x0002 of slave 1 into V1; sensor 2: one register at 0x0010 into
// pitch; sensor 3: a slave nobody answers for; sensor 4 not used.
const char* const kModbusChannels =
    "Dev1=01;Reg1=02;Siz1=02;Scl1=100;Msk1=1;Dev2=01;Reg2=10;Siz2=01;Scl2=100;Msk2=4;"
    "Dev3=09;Reg3=02;Siz3=02;Scl3=100;Msk3=16;Msk4=0;";

// Like the line sensor fixture it shares host and plug-ins over the suite and renews sink and
// window per test. Here the tests set up the links and fill in the settings themselves, and Start
// adds only device number and name.
class PolledSensorHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_manager = bvtest::StartStagedPluginHost(); }
    static void TearDownTestSuite() { bvtest::EndStagedPluginHost(s_plugins, s_manager); }
    void SetUp() override
    {
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    void TearDown() override
    {
        // The plug-in polls on its own, so it has to be stopped before windows and links go away.
        if (m_plugin)
            m_plugin->StopPlugin();
        if (m_monitor)
            UnregisterMessageWindow(m_monitor);
        if (m_peer >= 0)
            ::close(m_peer);
        m_pair.reset();
        UnregisterMessageWindow(m_window);
    }

    // True says only that the start was accepted. The link is opened afterwards, so a refused
    // connection shows up later as status 2.
    bool Start(const QString& name, CDeviceConfig& config)
    {
        // The reported name serves as key and as name here; the line sensor tests use the file
        // name as the key.
        m_plugin = bvtest::KeptPlugin(s_plugins, *s_manager, name, name);
        if (!m_plugin)
            return false;
        config.id = 6;
        config.pluginName = name;
        m_plugin->PutConfig(&config);
        m_plugin->PutParent(m_window);
        return m_plugin->StartPlugin() == 0;
    }
    int Status()
    {
        // -1 is none of the states the tests know: 0 stopped, 1 running, 2 failed to open.
        int status = -1;
        m_plugin->GetStatus(&status);
        return status;
    }
    // The tests that read the traces under a plug-in's own file name call this before Start; the
    // "General" entries are read without it.
    void OpenMonitor() { m_monitor = RegisterMessageWindow(&m_monitorObject, QStringLiteral("Communications Monitor")); }

    // The first record of a type after the given one.
    const CRawData* First(WORD type, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < m_sink->records.size(); ++i)
            if (m_sink->records[i]->type == type)
                return m_sink->records[i].record.get();
        // Null if there is no such record, so callers have to check before they use it. The record
        // stays owned by the sink and must not be used after the list has been cleared.
        return nullptr;
    }
    std::size_t Count(WORD type) const
    {
        std::size_t n = 0;
        // The comparison gives 0 or 1, which is added up.
        for (const auto& r : m_sink->records)
            n += r->type == type;
        return n;
    }

    // The records of the three Modbus sensors: 1000.0 in V1, -0.02 as pitch, nothing from the
    // silent slave; no latency, the device's number, stamped when read.
    void ExpectModbusRecords(double started)
    {
        // Two of each type prove that polling goes on after the first round and past the slave
        // that does not answer. A failed ASSERT leaves only this helper; the calling test
        // continues.
        ASSERT_TRUE(bvtest::PumpUntil([&] { return Count(RAWDATA_DREDGING) >= 2 && Count(RAWDATA_MOTION) >= 2; }, 20000));
        const auto* dredging = static_cast<const CRawDataDredging*>(First(RAWDATA_DREDGING));
        const auto* motion = static_cast<const CRawDataMotion*>(First(RAWDATA_MOTION));
        ASSERT_TRUE(dredging && motion);
        EXPECT_EQ(dredging->flags, 0x1);
        EXPECT_DOUBLE_EQ(dredging->channels[0], 1000.0);
        for (int i = 1; i < CRawDataDredging::CHANNELS; ++i)
            EXPECT_EQ(dredging->channels[i], 0.0) << "slot " << i;
        EXPECT_EQ(motion->flags, 2);
        // Scl2=100 divides the register, so -0.02 stands for -2. It comes out right only if the
        // single register is read as signed.
        EXPECT_DOUBLE_EQ(motion->pitch, -0.02);
        EXPECT_EQ(motion->roll, 0.0);
        EXPECT_EQ(motion->heave, 0.0);
        for (const auto& r : m_sink->records) {
            EXPECT_EQ(r->word, 6u);
            // Holds even where the test configures a latency of 300 ms.
            EXPECT_EQ(r->latency, 0.0);
            EXPECT_GE(r->time, started - 0.01);
            // The stamp lies between the start and the arrival at the sink; the 10 ms on both
            // sides allow for clock differences.
            EXPECT_LE(r->time, r.arrived + 0.01);
            // Nothing of the silent slave's V2.
            if (r->type == RAWDATA_DREDGING) {
                // The third sensor would set 0x10, its mask of 16. A request without an answer
                // must give no record, not one with 0.
                EXPECT_EQ(r->flags, 0x1);
            }
        }
    }

    static CPluginManager* s_manager;
    static std::map<QString, CPlugin*> s_plugins;
    CPlugin* m_plugin = nullptr;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
    // Only a receiver for the monitor window; nothing is read from it.
    QObject m_monitorObject;
    HWND m_monitor = nullptr;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    int m_peer = -1;
};
CPluginManager* PolledSensorHost::s_manager = nullptr;
std::map<QString, CPlugin*> PolledSensorHost::s_plugins;

} // namespace

TEST_F(PolledSensorHost, ModbusSlaveOnAPseudoTerminal)
{
    BV_REQUIRE_PEER("socat");
    BV_REQUIRE_PYMODBUS();
    m_pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
    ASSERT_TRUE(m_pair->Start());
    ASSERT_TRUE(bvplatform::MapSerialPort(47, m_pair->linkA));
    // Declared after the pair was started, because it needs the other end of the link, linkB,
    // while the plug-in uses linkA through port 47.
    CModbusSlave slave;
    ASSERT_TRUE(slave.Start(QStringLiteral("serial"), m_pair->linkB));
    CDeviceConfig config;
    m_plugin = bvtest::KeptPlugin(s_plugins, *s_manager, kFieldbusName, kFieldbusName);
    ASSERT_TRUE(m_plugin);
    // Fills config with what the plug-in holds. The lines below change the link, timeout and
    // options but keep speed and format, so the test runs with those as they came.
    m_plugin->GetConfig(&config);   // a new device: 19200 bit/s, E-8-1
    EXPECT_EQ(config.serialSpeed, 19200);
    EXPECT_EQ(config.serialFormat, 4);
    config.connection = 0;
    config.serialPort = 47;
    // The silent slave costs this wait in each round, so a long timeout would stretch the test.
    config.serialTimeout = 500;
    config.latency = 300;   // polled values carry none
    config.advancedOptions = QString::fromLatin1(kModbusChannels);
    const double started = GetTimeSeconds();
    ASSERT_TRUE(Start(kFieldbusName, config));
    EXPECT_EQ(Status(), 1);
    ExpectModbusRecords(started);

    // The start traced each sensor's settings.
    const QStringList general = bvtest::TraceLines(QStringLiteral("General"));
    // The search starts at sensor 3 because sensor 1 has the same register, length and scale; from
    // the top of the log its entries would match instead.
    int at = bvtest::FindTrace(general, QStringLiteral("[FieldbusReader] Sensor 3 - Configuration"));
    ASSERT_GE(at, 0);
    for (const char* entry : {"Device Address: 09 (HEX)", "Start Register: 02 (HEX)", "Register Length: 02 words",
                              "Data Scale Factor: 100"}) {
        const int next = bvtest::FindTrace(general, QStringLiteral("[FieldbusReader] ") + QLatin1String(entry), at);
        EXPECT_GT(next, at) << entry;
        at = std::max(at, next);
    }
    EXPECT_GT(bvtest::FindTrace(general, QStringLiteral("[FieldbusReader] Plugin is running successfully."), at), at);
}

TEST_F(PolledSensorHost, ModbusSlaveOverTcpThenSilent)
{
    BV_REQUIRE_PYMODBUS();
    const int port = bvtest::UnusedTcpPort();
    CModbusSlave slave;
    // The slave has to listen first, since the plug-in connects as the client.
    ASSERT_TRUE(slave.Start(QStringLiteral("tcp"), QString::number(port)));
    OpenMonitor();
    CDeviceConfig config;
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = port;
    config.advancedOptions = QString::fromLatin1(kModbusChannels);
    const double started = GetTimeSeconds();
    ASSERT_TRUE(Start(kFieldbusName, config));
    ExpectModbusRecords(started);

    // The slave falls silent: requests still go out, their replies stay empty, nothing is posted.
    slave.Freeze();
    const QString category = QStringLiteral("FieldbusReader.so");
    // Once the last reply read is empty, the records of the slave's earlier answers have been
    // posted; they are delivered before a marker queued after that.
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        const QStringList lines = bvtest::TraceLines(category);
        // Read from the end to find the newest reply line. If nothing follows the colon, no bytes
        // were received.
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->contains(QStringLiteral("[FieldbusReader] Recv Response:")))
                return line->endsWith(QStringLiteral("[FieldbusReader] Recv Response:"));
        return false;
    }, 10000));
    bool delivered = false;
    // Queued events for one receiver are delivered in the order they were posted, so once the
    // marker has run, the records posted before it are in the sink.
    QMetaObject::invokeMethod(m_sink.get(), [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return delivered; }, 10000));
    // Taken only after the marker; a record still under way would otherwise look like one from the
    // frozen slave.
    const std::size_t before = m_sink->records.size();
    // Limits the next search to lines written from now on, so that a request and its empty reply
    // both belong to the silent phase.
    const int from = bvtest::TraceLines(category).size();
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        const QStringList lines = bvtest::TraceLines(category);
        // This is the request to sensor 1, which answered before, not the one to the slave that
        // never does.
        const int sent = bvtest::FindTrace(lines, QStringLiteral("[FieldbusReader] Sent Request: 01 03 00 02 00 02 65 CB"), from);
        return sent >= 0 && bvtest::FindTrace(lines, QStringLiteral("[FieldbusReader] Recv Response:"), sent) >= 0;
    }, 10000));
    const QStringList lines = bvtest::TraceLines(category);
    const int sent = bvtest::FindTrace(lines, QStringLiteral("[FieldbusReader] Sent Request: 01 03 00 02 00 02 65 CB"), from);
    const int received = bvtest::FindTrace(lines, QStringLiteral("[FieldbusReader] Recv Response:"), sent);
    EXPECT_TRUE(lines[sent].endsWith(QStringLiteral("|64|[FieldbusReader] Sent Request: 01 03 00 02 00 02 65 CB")));
    EXPECT_TRUE(lines[received].endsWith(QStringLiteral("|64|[FieldbusReader] Recv Response:"))) << qPrintable(lines[received]);
    EXPECT_EQ(m_sink->records.size(), before);

    // Stop does not wait for a reply that never comes.
    const std::uint64_t stopAt = bvplatform::TickCount64();
    EXPECT_EQ(m_plugin->StopPlugin(), 0);
    // The limit is in milliseconds: a stop that sat out the timeouts of several sensors could
    // exceed it.
    EXPECT_LT(bvplatform::TickCount64() - stopAt, 1000u);
    EXPECT_EQ(Status(), 0);
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), QStringLiteral("[FieldbusReader] Plugin stopped.")), 0);
}

// A reply that comes in pieces is read on until it has the length its header announces.
TEST_F(PolledSensorHost, ModbusReplyInPiecesIsReassembled)
{
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    CDeviceConfig config;
    config.connection = 1;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = server.Port();
    config.advancedOptions = QStringLiteral("Dev1=01;Reg1=02;Siz1=02;Scl1=100;Msk1=1;");
    ASSERT_TRUE(Start(kFieldbusName, config));
    m_peer = server.Accept(10000);
    ASSERT_GE(m_peer, 0);
    // Written by the responder thread and read only after the join, so it needs no lock.
    QByteArray request;
    // A thread of its own, because the main thread has to pump messages for the record to arrive.
    std::thread responder([&] {
        char buffer[8];
        std::size_t got = 0;
        // A request is eight bytes long but a TCP read may return fewer, so reading goes on until
        // it is complete.
        while (got < sizeof buffer) {
            const ssize_t n = ::read(m_peer, buffer + got, sizeof buffer - got);
            if (n <= 0)
                return;
            got += static_cast<std::size_t>(n);
        }
        request = QByteArray(buffer, 8);
        // The nine bytes are cut at awkward places: the first piece ends before the byte count,
        // the second brings the count 04, which announces 3 + 4 + 2 bytes, and the third brings
        // the rest.
        for (const QByteArray& piece : {QByteArray::fromHex("0103"), QByteArray::fromHex("040001"), QByteArray::fromHex("86a0c9eb")}) {
            bvtest::WriteAll(m_peer, piece);
            // Without the pause the pieces could be merged into one read, and nothing would have
            // to be reassembled.
            bvplatform::SleepMilliseconds(150);
        }
    });
    // Kept in a variable and asserted after the join: leaving the test with the thread unjoined
    // would end the whole program.
    const bool arrived = bvtest::PumpUntil([&] { return !m_sink->records.empty(); }, 10000);
    responder.join();
    EXPECT_EQ(request.toHex(), QByteArray("01030002000265cb"));
    ASSERT_TRUE(arrived);
    const auto* r = static_cast<const CRawDataDredging*>(m_sink->records[0].record.get());
    ASSERT_EQ(r->type, RAWDATA_DREDGING);
    EXPECT_EQ(r->flags, 0x1);
    // 00 01 86 A0 is 100000, and the scale of 100 makes it 1000.
    EXPECT_DOUBLE_EQ(r->channels[0], 1000.0);
}

TEST_F(PolledSensorHost, FailedOpenLeavesTheReaderFailed)
{
    CDeviceConfig config;
    config.connection = 1;
    config.hostName = QStringLiteral("127.0.0.1");
    // Nobody listens on this port, so the connection fails although the start itself succeeds.
    config.socketPortLocal = bvtest::UnusedTcpPort();
    config.advancedOptions = QString::fromLatin1(kModbusChannels);
    ASSERT_TRUE(Start(kFieldbusName, config));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return Status() == 2; }, 20000));
    const QStringList general = bvtest::TraceLines(QStringLiteral("General"));
    const int failed = bvtest::FindTrace(general, QStringLiteral("[FieldbusReader] Failed to open or initialize connection."));
    ASSERT_GE(failed, 0);
    EXPECT_TRUE(general[failed].contains(QStringLiteral("|1|")));
    // Stopping must work from the failed state too, and TearDown calls it once more.
    EXPECT_EQ(m_plugin->StopPlugin(), 0);
    EXPECT_TRUE(m_sink->records.empty());
}

TEST_F(PolledSensorHost, PanelMeterAgainstALoopbackResponder)
{
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    CDeviceConfig config;
    config.connection = 1;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = server.Port();
    config.latency = 200;
    OpenMonitor();
    ASSERT_TRUE(Start(kPanelName, config));
    m_peer = server.Accept(10000);
    ASSERT_GE(m_peer, 0);

    // Each reply waits for its request. The first comes in two pieces, the second of them only
    // after the plug-in gave up on it and asked again; then one without a number.
    struct Reply {
        std::vector<QByteArray> pieces;
        // Pause before each further piece; without effect for a reply in one piece.
        unsigned gapMs;
    };
    // The first two pieces join to VAL +0012.75 M. Read alone, the first would give 1 and the
    // second 2.75, so a wrong record would reveal missing joining.
    const std::vector<Reply> replies = {{{"VAL +001", "2.75 M\r\n"}, 1500}, {{"ERR\r\n"}, 0}, {{"1,234.5\r\n"}, 0}};
    // Set by the main thread and read by the responder, hence atomic; the byte array needs no such
    // care because it is read only after the join.
    std::atomic<bool> done{false};
    QByteArray requests;
    std::thread responder([&] {
        std::size_t next = 0;
        while (!done) {
            pollfd fd{m_peer, POLLIN, 0};
            // Waits at most 50 ms, so that the thread notices done even when no request comes.
            if (::poll(&fd, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(m_peer, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                requests.append(buffer, n);
            }
            // A request has five bytes, so reply number n goes out once 5 times n bytes have been
            // read: 5 for the first, 10 for the second, 15 for the third.
            if (next < replies.size() && requests.size() >= static_cast<qsizetype>(5 * (next + 1))) {
                for (std::size_t p = 0; p < replies[next].pieces.size(); ++p) {
                    if (p > 0)
                        bvplatform::SleepMilliseconds(replies[next].gapMs);
                    bvtest::WriteAll(m_peer, replies[next].pieces[p]);
                }
                ++next;
            }
        }
    });
    const bool arrived = bvtest::PumpUntil([&] { return m_sink->records.size() >= 2; }, 20000);
    bvtest::PumpFor(300); // no third record within 300 ms: the reply without a number gives none
    // The thread has to be ended before the first ASSERT, which could otherwise leave the test
    // while it is still running.
    done = true;
    responder.join();
    ASSERT_TRUE(arrived);
    ASSERT_EQ(m_sink->records.size(), 2u);
    const double expected[2] = {12.75, 1234.5};
    for (int i = 0; i < 2; ++i) {
        const auto* r = static_cast<const CRawDataDredging*>(m_sink->records[static_cast<std::size_t>(i)].record.get());
        ASSERT_EQ(r->type, RAWDATA_DREDGING);
        EXPECT_EQ(r->flags, 0x80);
        EXPECT_EQ(r->word, 6u);
        EXPECT_EQ(r->latency, 0.0);
        // The meter fills one channel only: slot 9, with the bit 0x80 in the flags.
        for (int slot = 0; slot < CRawDataDredging::CHANNELS; ++slot)
            EXPECT_EQ(r->channels[slot], slot == 9 ? expected[i] : 0.0) << "slot " << slot;
    }
    // Only the request went out, again and again.
    ASSERT_GE(requests.size(), 15);
    // The division drops a remainder, so a half request at the end would fail the comparison as
    // well, as would any other bytes in between.
    EXPECT_EQ(requests, QByteArray("N0TA*").repeated(requests.size() / 5));
    const QStringList lines = bvtest::TraceLines(QStringLiteral("PanelMeter.so"));
    // The reply that came in two pieces is traced as one line.
    EXPECT_GE(bvtest::FindTrace(lines, QStringLiteral("|64|[PanelMeter3] VAL +0012.75 M")), 0);
}

TEST(PolledSensorPlugins, IdentityAndMask)
{
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    struct Identity {
        const char* deliverable;
        QString name;
        int type;
        int mask;
    };
    // The mask uses the flag bits of dredging records: the panel meter has just the 0x80 its
    // records carry, and 0x4377 contains the 0x1 and 0x10 that the sensor settings above use.
    for (const Identity& p : {Identity{"FieldbusReader", kFieldbusName, 0x8004, 0x4377},
                              Identity{"PanelMeter", kPanelName, 0x8000, 0x80}}) {
        SCOPED_TRACE(p.deliverable);
        // Loaded straight from its path, without a manager, so the test depends on the file alone.
        CPlugin plugin;
        const QString path = QStringLiteral(BV_STAGE_DIR "/Plugins/") + QLatin1String(p.deliverable) + QStringLiteral(".so");
        ASSERT_EQ(plugin.Load(path), 0);
        QString name;
        plugin.GetName(&name);
        EXPECT_EQ(name, p.name);
        int type = 0;
        plugin.GetType(&type);
        EXPECT_EQ(type, p.type);
        // RTLD_NOLOAD gives a handle only if the library is already loaded, so the mask is asked
        // of the very library that plugin uses. The handle counts as a reference and has to be
        // closed again.
        void* library = ::dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        // The symbol is looked up by its plain exported name, and the signature is taken on trust
        // by the cast: it has to match the plug-in's function.
        auto getMask = reinterpret_cast<void (*)(int*)>(::dlsym(library, "get_Mask"));
        ASSERT_NE(getMask, nullptr);
        int mask = 0;
        getMask(&mask);
        EXPECT_EQ(mask, p.mask);
        ::dlclose(library);
    }
}
