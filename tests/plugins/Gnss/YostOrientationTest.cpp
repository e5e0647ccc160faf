// The orientation sensor: its command packets byte by byte, and the staged plug-in against a
// sensor emulator on a socat pseudo-terminal that answers the commands as the sensor does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LinkPeers.h"
#include "YostOrientation/ThreeSpaceProtocol.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataMotion.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "PluginTestSupport.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// The sensor's side: takes command packets (0xF7, command, data, sum of command and data),
// keeps them, and answers getTaredOrientationAsEulerAngles (1) with three big-endian floats.
class CSensorEmulator {
public:
    struct Received {
        int command;
        QByteArray data;
    };
    explicit CSensorEmulator(int fd, const float angles[3]) : m_fd(fd)
    {
        for (int i = 0; i < 3; ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &angles[i], 4);
            for (int shift = 24; shift >= 0; shift -= 8)
                m_answer.append(static_cast<char>((bits >> shift) & 0xFF));
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~CSensorEmulator()
    {
        m_stop = true;
        m_thread.join();
    }
    std::vector<Received> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }
    int BadPackets() const { return m_bad; }

private:
    static int DataLength(int command)
    {
        switch (command) {
        case 1: case 96: return 0;
        case 107: case 108: case 109: return 1;
        case 238: return 12;
        default: return -1;
        }
    }
    void Run()
    {
        QByteArray in;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            in.append(buffer, n);
            for (;;) {
                const qsizetype start = in.indexOf('\xF7');
                if (start < 0) {
                    in.clear();
                    break;
                }
                in.remove(0, start);
                if (in.size() < 2)
                    break;
                const int command = static_cast<unsigned char>(in[1]);
                const int length = DataLength(command);
                if (length < 0) {
                    ++m_bad;
                    in.remove(0, 1);
                    continue;
                }
                if (in.size() < length + 3)
                    break;
                int sum = command;
                for (int i = 0; i < length; ++i)
                    sum += static_cast<unsigned char>(in[2 + i]);
                if ((sum & 0xFF) != static_cast<unsigned char>(in[2 + length])) {
                    ++m_bad;
                    in.remove(0, 1);
                    continue;
                }
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_commands.push_back({command, in.mid(2, length)});
                }
                in.remove(0, length + 3);
                if (command == 1)
                    bvtest::WriteAll(m_fd, m_answer);
            }
        }
    }

    int m_fd;
    QByteArray m_answer;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_bad{0};
    std::mutex m_lock;
    std::vector<Received> m_commands;
};

QByteArray Rgb(float r, float g, float b)
{
    return threespace::FloatsToBytes({r, g, b});
}

} // namespace

TEST(ThreeSpaceProtocolTest, PacketsAndAnswers)
{
    struct Case {
        std::uint8_t command;
        QByteArray data;
        QByteArray packet;
    };
    const Case cases[] = {
        {1, {}, QByteArray::fromHex("f70101")},
        {96, {}, QByteArray::fromHex("f76060")},
        {107, QByteArray(1, '\0'), QByteArray::fromHex("f76b006b")},
        {108, QByteArray(1, '\1'), QByteArray::fromHex("f76c016d")},
        // LED blue: 0.0, 0.0, 1.0 (0x3F800000); sum 0xEE + 0x3F + 0x80 = 0x1AD.
        {238, Rgb(0.0f, 0.0f, 1.0f), QByteArray::fromHex("f7ee0000000000000000" "3f800000" "ad")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(threespace::BuildPacket(c.command, c.data).toHex(), c.packet.toHex()) << int(c.command);
        // And read back from a stream with noise before it.
        QByteArray stream = QByteArray("\x01\x02", 2) + c.packet;
        std::uint8_t command = 0;
        QByteArray data;
        ASSERT_EQ(threespace::TakePacket(stream, command, data), 1);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(data, c.data);
        EXPECT_TRUE(stream.isEmpty());
    }
    // A wrong sum or an unknown command drops the start byte; a cut packet waits for more.
    QByteArray wrong = QByteArray::fromHex("f70102");
    std::uint8_t command = 0;
    QByteArray data;
    EXPECT_EQ(threespace::TakePacket(wrong, command, data), -1);
    QByteArray unknown = QByteArray::fromHex("f7fe00");
    EXPECT_EQ(threespace::TakePacket(unknown, command, data), -1);
    QByteArray cut = QByteArray::fromHex("f7ee0000");
    EXPECT_EQ(threespace::TakePacket(cut, command, data), 0);

    // The Euler answer: three big-endian floats; anything else is refused.
    float angles[3] = {};
    ASSERT_TRUE(threespace::ParseEulerAnswer(QByteArray::fromHex("3dcccccd" "3f000000" "bd4ccccd"), angles));
    EXPECT_FLOAT_EQ(angles[0], 0.1f);
    EXPECT_FLOAT_EQ(angles[1], 0.5f);
    EXPECT_FLOAT_EQ(angles[2], -0.05f);
    EXPECT_FALSE(threespace::ParseEulerAnswer(QByteArray::fromHex("3dcccccd3f000000"), angles));
    EXPECT_FALSE(threespace::ParseEulerAnswer(QByteArray::fromHex("7fc00000" "3f000000" "bd4ccccd"), angles));
}

TEST(YostOrientationPlugin, EmulatedSensorOnPseudoTerminal)
{
    BV_REQUIRE_PEER("socat");
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
    const QString root = bvtest::NewTempFolder(QStringLiteral("yostroot"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_YOST_SO), root + QStringLiteral("/Plugins/YostOrientation.so")));
    bvplatform::SetProgramRootOverride(root);
    auto manager = std::make_unique<CPluginManager>();
    std::unique_ptr<CPlugin> plugin(manager->CreatePlugin(QStringLiteral("Yost Labs 3-Space Sensor plugin for Bathovista")));
    ASSERT_NE(plugin, nullptr);

    bvtest::CSocatPair pair(bvtest::NewTempFolder() + "/yostA", bvtest::NewTempFolder() + "/yostB");
    ASSERT_TRUE(pair.Start());
    ASSERT_TRUE(bvplatform::MapSerialPort(46, pair.linkA));
    const int peer = pair.OpenPeerEnd();
    ASSERT_GE(peer, 0);
    const float angles[3] = {0.1f, 0.5f, -0.05f};
    auto sensor = std::make_unique<CSensorEmulator>(peer, angles);

    bvtest::CRecordSink sink;
    HWND window = RegisterMessageWindow(&sink);
    CDeviceConfig config;
    config.id = 7;
    config.pluginName = QStringLiteral("Yost Labs 3-Space Sensor plugin for Bathovista");
    config.serialPort = 46;
    config.latency = 100;
    plugin->PutConfig(&config);
    plugin->PutParent(window);
    ASSERT_EQ(plugin->StartPlugin(), 0);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_MOTION) >= 3; }, 15000));
    EXPECT_EQ(plugin->StopPlugin(), 0);
    // The start set two colours, each reading that gave a motion one more and the stop the last.
    // The motions, all posted before the stop returned, are delivered before a marker queued now;
    // then the sensor is waited for until it has read those colours.
    bool delivered = false;
    QMetaObject::invokeMethod(&sink, [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return delivered; }, 10000));
    const int colours = 2 + sink.Count(RAWDATA_MOTION) + 1;
    const auto coloursRead = [&sensor] {
        int n = 0;
        for (const CSensorEmulator::Received& c : sensor->Commands())
            n += c.command == 238 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(bvtest::PumpUntil([&] { return coloursRead() >= colours; }, 10000))
        << coloursRead() << " of " << colours << " colours read: the one set at stop was lost";
    EXPECT_EQ(coloursRead(), colours);

    // A reading of (0.1, 0.5, -0.05) rad: pitch 5.73 degrees, roll -2.86 degrees.
    const auto motions = sink.Of<CRawDataMotion>(RAWDATA_MOTION);
    EXPECT_NEAR(motions[0]->pitch, 5.7296, 1e-3);
    EXPECT_NEAR(motions[0]->roll, -2.8648, 1e-3);
    EXPECT_DOUBLE_EQ(motions[0]->heave, 0.0);
    EXPECT_EQ(motions[0]->flags, 0x6);
    EXPECT_EQ(motions[0]->word & 0xFF, 7u);
    EXPECT_DOUBLE_EQ(motions[0]->latency, 0.1);

    // The commands in the order the sensor got them.
    const std::vector<CSensorEmulator::Received> got = sensor->Commands();
    EXPECT_EQ(sensor->BadPackets(), 0);
    ASSERT_GE(got.size(), 12u);
    const CSensorEmulator::Received start[] = {
        {1, {}},                                  // the probe that finds the sensor
        {107, QByteArray(1, '\0')}, {109, QByteArray(1, '\0')}, {108, QByteArray(1, '\1')},
        {238, Rgb(0, 0, 1)},                      // blue while taring
        {96, {}},
        {238, Rgb(0, 1, 0)},                      // green when ready
        {1, {}}, {238, Rgb(1, 0, 0)},             // readings: red and blue in turn
        {1, {}}, {238, Rgb(0, 0, 1)},
    };
    for (size_t i = 0; i < std::size(start); ++i) {
        EXPECT_EQ(got[i].command, start[i].command) << i;
        EXPECT_EQ(got[i].data.toHex(), start[i].data.toHex()) << i;
    }
    // Red at stop, after the last reading's colour.
    EXPECT_EQ(got.back().command, 238);
    EXPECT_EQ(got.back().data.toHex(), Rgb(1, 0, 0).toHex());

    // The port it was found on is reported in its settings.
    CDeviceConfig reported;
    plugin->GetConfig(&reported);
    EXPECT_EQ(reported.serialPort, 46);
    sensor.reset();
    ::close(peer);
    plugin.reset();
    manager.reset();
}
