// The staged Korvosound plug-in as the host meets it: a fake sounder at the far end of a socat
// pseudo-terminal answers its command dialogue; the test checks the exact bytes of the start-up
// sequence, then writes a text echogram block or a binary frame and checks the records; a
// sounder that falls silent in the middle of the dialogue neither hangs the start nor the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "SounderPeer.h"
#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataMotion.h"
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

class KorvosoundPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
        bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
        s_manager = new CPluginManager;
        s_plugin = s_manager->CreatePlugin(QStringLiteral("Korvosound Plugin for Bathovista"));
        s_plugin400 = s_manager->CreatePlugin(QStringLiteral("Korvosound EU/ECS/ECT 400 Plugin for Bathovista"));
    }
    static void TearDownTestSuite()
    {
        delete s_plugin;
        s_plugin = nullptr;
        delete s_plugin400;
        s_plugin400 = nullptr;
        delete s_manager;
        s_manager = nullptr;
    }
    void SetUp() override
    {
        BV_REQUIRE_PEER("socat");
        ASSERT_NE(s_plugin, nullptr);
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
        m_pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
        ASSERT_TRUE(m_pair->Start());
        ASSERT_TRUE(bvplatform::MapSerialPort(45, m_pair->linkA));
        m_peerFd = m_pair->OpenPeerEnd();
        ASSERT_GE(m_peerFd, 0);
        m_peer = std::make_unique<bvtest::SounderPeer>(m_peerFd);
    }
    void TearDown() override
    {
        if (m_started)
            m_running->StopPlugin();
        qunsetenv("BV_KORVOSOUND_REPLY_MS");
        m_peer.reset();
        if (m_peerFd >= 0)
            ::close(m_peerFd);
        m_pair.reset();
        UnregisterMessageWindow(m_window);
    }

    void Start(int protocol, const QString& parameters, CPlugin* plugin = nullptr)
    {
        m_running = plugin ? plugin : s_plugin;
        CDeviceConfig config;
        config.id = 5;
        config.pluginName = QStringLiteral("Korvosound Plugin for Bathovista");
        config.connection = 0;
        config.serialPort = 45;
        config.serialSpeed = 115200;
        config.protocol = protocol;
        config.advancedOptions = parameters;
        m_running->PutConfig(&config);
        m_running->PutParent(m_window);
        m_peer->Start();
        bvtrace::ClearTraceFile(QStringLiteral("General"));
        ASSERT_EQ(m_running->StartPlugin(), 0);
        m_started = true;
    }
    // Waits until the sounder has been told to go and the plug-in, having read the answer, says
    // its start-up is over.
    bool WaitForGo()
    {
        return bvtest::PumpUntil([&] { return m_peer->Saw("#go"); }, 20000) &&
               bvtest::PumpUntil([] {
                   return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                            QStringLiteral("Plugin is running successfully")) >= 0;
               }, 20000);
    }

    static CPluginManager* s_manager;
    static CPlugin* s_plugin;
    static CPlugin* s_plugin400;
    CPlugin* m_running = nullptr;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    std::unique_ptr<bvtest::SounderPeer> m_peer;
    int m_peerFd = -1;
    bool m_started = false;
};
CPluginManager* KorvosoundPlugin::s_manager = nullptr;
CPlugin* KorvosoundPlugin::s_plugin = nullptr;
CPlugin* KorvosoundPlugin::s_plugin400 = nullptr;

unsigned BigU16(const CRawDataBin* b, std::size_t at)
{
    return (static_cast<unsigned>(b->data[at]) << 8) | b->data[at + 1];
}

} // namespace

TEST_F(KorvosoundPlugin, StartUpBytesThenATextBlock)
{
    Start(0, QStringLiteral("Mode=0;"));
    ASSERT_TRUE(WaitForGo());
    int type = 0;
    s_plugin->GetType(&type);
    EXPECT_EQ(type, 0x880);
    // Every command as the sounder saw it, each ended by one CR.
    const std::string expected = std::string(" \r\r#echo 0\r#txpower\r#interval\r#sound\r#range\r#txlength\r#txpower\r") +
                                 "#interval\r#gain\r#tvgsprd\r#tvgabs\r#attn\r#deadzone\r#threshold\r#offset\r" +
                                 "#output 2\r#echo 0\r#setfl\r#go\r";
    EXPECT_EQ(m_peer->Bytes(), expected);

    std::string block = "#Altitude 12.5\r\n#Range 10\r\n#Resolution 5\r\n#NSamples 2000\r\n##DataStart\r\n";
    for (int i = 0; i < 2000; ++i)
        block += std::to_string(i % 1024) + "\r\n";
    block += "##DataEnd\r\n";
    m_peer->Write(block);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 2; }, 10000));
    bvtest::PumpFor(300); // no third record within 300 ms: the block gives these two
    ASSERT_EQ(m_sink->records.size(), 2u);
    ASSERT_EQ(m_sink->records[0]->type, RAWDATA_BIN);
    const auto* bin = static_cast<const CRawDataBin*>(m_sink->records[0].record.get());
    ASSERT_EQ(bin->size, 4058u);
    EXPECT_EQ(bin->flags, 1);
    EXPECT_EQ(bin->word, 5u);
    EXPECT_EQ(BigU16(bin, 18) << 16 | BigU16(bin, 20), 1250u);
    EXPECT_EQ(BigU16(bin, 58 + 2 * 1023), 0xFFC0u);
    ASSERT_EQ(m_sink->records[1]->type, RAWDATA_DEPTH);
    EXPECT_DOUBLE_EQ(static_cast<const CRawDataDepth*>(m_sink->records[1].record.get())->depthHi, 12.5);
    EXPECT_EQ(m_sink->records[1]->flags, 2);

    // Stop: the sounder is brought to its prompt.
    const int before = static_cast<int>(m_peer->Commands().size());
    EXPECT_EQ(s_plugin->StopPlugin(), 0);
    m_started = false;
    const auto commands = m_peer->Commands();
    ASSERT_EQ(static_cast<int>(commands.size()), before + 1);
    EXPECT_EQ(commands.back(), "");
    const QStringList general = bvtest::TraceLines(QStringLiteral("General"));
    const int stopping = bvtest::FindTrace(general, QStringLiteral("[Korvosound] Stopping sounder..."));
    EXPECT_GE(stopping, 0);
    EXPECT_GT(bvtest::FindTrace(general, QStringLiteral("[Korvosound] Plugin stopped"), stopping), stopping);
}

TEST_F(KorvosoundPlugin, BinaryFrameOfCompandedSamples)
{
    m_peer->sounder.d24 = true;
    Start(4, QStringLiteral("Mode=1;"));
    ASSERT_TRUE(WaitForGo());
    std::string body(48, '\0');
    const float depth = 4.5f;
    const std::uint32_t format = 1, count = 3, frequency = 450000;
    std::memcpy(&body[12], &depth, 4);
    std::memcpy(&body[28], &format, 4);
    std::memcpy(&body[32], &count, 4);
    std::memcpy(&body[40], &frequency, 4);
    body += std::string("\xff\x00\x40", 3);
    const std::uint32_t length = static_cast<std::uint32_t>(14 + body.size());
    std::string frame = "KORVOSOUEC";
    frame.append(reinterpret_cast<const char*>(&length), 4);
    m_peer->Write("garbage" + frame + body);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 3; }, 10000));
    bvtest::PumpFor(300); // no record more within 300 ms: the frame gives one of each kind
    ASSERT_EQ(m_sink->Count(RAWDATA_BIN), 1);
    ASSERT_EQ(m_sink->Count(RAWDATA_DEPTH), 1);
    ASSERT_EQ(m_sink->Count(RAWDATA_MOTION), 1);
    const auto* bin = m_sink->Of<CRawDataBin>(RAWDATA_BIN)[0];
    ASSERT_EQ(bin->size, 58u + 6);
    EXPECT_EQ(BigU16(bin, 58), 0xFFF0u);
    EXPECT_EQ(BigU16(bin, 60), 0u);
    EXPECT_EQ(BigU16(bin, 62), 65u * 16);
    EXPECT_EQ(bin->data[5], '1');
    EXPECT_DOUBLE_EQ(m_sink->Of<CRawDataDepth>(RAWDATA_DEPTH)[0]->depthHi, 4.5);
}

TEST_F(KorvosoundPlugin, AltimeterLinesAndALineCutByThePause)
{
    m_peer->sounder.d24 = true;
    Start(8, QStringLiteral("Mode=1;"));
    ASSERT_TRUE(WaitForGo());
    // "12." then a pause longer than the 100 ms line time-out, then its end: no depth of 5 m.
    m_peer->Write("12.");
    bvplatform::SleepMilliseconds(400);
    m_peer->Write("5\r\nno number\r\n7.25\r\n");
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !m_sink->records.empty(); }, 10000));
    bvtest::PumpFor(300); // no second record within 300 ms: the cut line and the text give none
    ASSERT_EQ(m_sink->records.size(), 1u);
    EXPECT_EQ(m_sink->records[0]->flags, 2);
    EXPECT_DOUBLE_EQ(static_cast<const CRawDataDepth*>(m_sink->records[0].record.get())->depthHi, 7.25);
}

TEST_F(KorvosoundPlugin, SounderFallingSilentMidDialogue)
{
    // It answers command mode, "#echo 0" and "#txpower", then nothing.
    // The answers are awaited 300 ms here instead of 2000 ms.
    m_peer->sounder.silentAfter = 4;
    qputenv("BV_KORVOSOUND_REPLY_MS", "300");
    Start(0, QStringLiteral("Mode=0;"));
    const QString noResponse = QStringLiteral("[Korvosound] Sending Command [#interval] => [no response].");
    ASSERT_TRUE(bvtest::PumpUntil(
        [&] { return bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), noResponse) >= 0; }, 5000));
    const QStringList general = bvtest::TraceLines(QStringLiteral("General"));
    EXPECT_GE(bvtest::FindTrace(general, QStringLiteral("[Korvosound] Sending Command [#txpower] => [OK].")), 0);
    int status = 0;
    s_plugin->GetStatus(&status);
    EXPECT_EQ(status, 1);

    // The stop ends the waiting dialogue and the stop command's short wait: it returns (a stop that
    // waited on the silent sounder would hang here until CTest's limit); how long it takes is
    // measured by bench_korvosound's BM_StopMidDialogue.
    EXPECT_EQ(s_plugin->StopPlugin(), 0);
    m_started = false;
    const QStringList after = bvtest::TraceLines(QStringLiteral("General"));
    const int stopping = bvtest::FindTrace(after, QStringLiteral("[Korvosound] Stopping sounder..."));
    EXPECT_GE(stopping, 0);
    EXPECT_GE(bvtest::FindTrace(after, QStringLiteral("[Korvosound] Sending Command [] => [no response]."), stopping),
              stopping);
    EXPECT_GT(bvtest::FindTrace(after, QStringLiteral("[Korvosound] Plugin stopped"), stopping), stopping);
    // Nothing of the rest of the start-up went out after the stop.
    EXPECT_FALSE(m_peer->Saw("#go"));
}

TEST_F(KorvosoundPlugin, SeriesFourHundred)
{
    ASSERT_NE(s_plugin400, nullptr);
    m_peer->sounder.series400 = true;
    // "#info" has no acknowledgement: its answer is collected until the deadline (300 ms here).
    qputenv("BV_KORVOSOUND_REPLY_MS", "300");
    Start(2, QString(), s_plugin400);
    ASSERT_TRUE(WaitForGo());
    int type = 0;
    s_plugin400->GetType(&type);
    EXPECT_EQ(type, 0x880);
    EXPECT_EQ(m_peer->Bytes(), " \r#info\r#output 2\r#go\r");
    const QStringList general = bvtest::TraceLines(QStringLiteral("General"));
    EXPECT_GE(bvtest::FindTrace(general, QStringLiteral("[Korvosound400] Getting value for field: [#range] = [20000].")), 0);

    // A block: channel "1" whatever its frequency line says, a high-frequency depth.
    m_peer->Write("#Altitude 3.25\r\n#Range 1\r\n#Resolution 500\r\n#NSamples 2\r\n#Tx_Frequency,Hz 200000\r\n"
                  "##DataStart\r\n1\r\n2\r\n##DataEnd\r\n");
    ASSERT_TRUE(bvtest::PumpUntil([&] { return m_sink->records.size() >= 2; }, 10000));
    ASSERT_EQ(m_sink->records[0]->type, RAWDATA_BIN);
    const auto* bin = static_cast<const CRawDataBin*>(m_sink->records[0].record.get());
    ASSERT_EQ(bin->size, 58u + 4);
    EXPECT_EQ(bin->data[5], '1');
    EXPECT_EQ(BigU16(bin, 60), 2u * 64);
    EXPECT_EQ(m_sink->records[1]->flags, 2);
    EXPECT_DOUBLE_EQ(static_cast<const CRawDataDepth*>(m_sink->records[1].record.get())->depthHi, 3.25);

    // Stopped, it is left pinging: nothing is sent.
    const std::string before = m_peer->Bytes();
    EXPECT_EQ(s_plugin400->StopPlugin(), 0);
    m_started = false;
    EXPECT_EQ(m_peer->Bytes(), before);
}
