// The binary-framed sounder plug-ins as the host meets them: each staged plug-in loaded by a test
// host and connected to a loopback TCP server of the test, which plays the device: it reads what
// the plug-in sends and writes frames, once a frame per write and once a byte per write, and the
// records are checked as they arrive.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LinkPeers.h"
#include "StagedPluginHost.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/BinRecord.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "framework/sounder/StreamFramers.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bvtest::CRecordSink;

// Value parameter of the FramedSounderHost suites. BytePerWrite makes a framer join a frame from
// reads that may be as short as one byte; FramePerWrite lets a whole frame, or several, arrive in
// one read.
enum class Writes { FramePerWrite, BytePerWrite };

// Writes low byte first over bytes that are already there: 1000 becomes E8 03. The vector is not
// grown, so it must already reach at + 2, or at + 4 for Put32At.
void Put16At(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32At(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutFloatAt(Bytes& b, std::size_t at, float f)
{
    // The bit pattern is copied with memcpy because reading a float through an integer pointer
    // breaks the aliasing rules. Put32At then stores it low byte first.
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32At(b, at, v);
}

// The link Start sets up. Only Tcp has a connection to accept; for Udp the test sends datagrams to
// m_udpPort, and for Pty it holds the far end of a pseudo-terminal pair.
enum class FramedLink { Tcp, Udp, Pty };

// Joins the two sides of a test: Start configures a plug-in and opens the device's end, Send and
// Receive play the device, and Collect, Record and the checks look at what reached the sink. The
// host and its plug-ins last for a whole suite, while the sink, window and sockets are made anew
// for a test.
class FramedSounderBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_manager = bvtest::StartStagedPluginHost(); }
    static void TearDownTestSuite() { bvtest::EndStagedPluginHost(s_plugins, s_manager); }
    void SetUp() override
    {
        // The sink is registered as a window before a plug-in starts, since Start hands this
        // window over as the parent that receives the records.
        m_sink = std::make_unique<CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    void TearDown() override
    {
        // The plug-in is stopped before its peer, server and window go, so that it does not run on
        // against a closed link or an unregistered window. A test that stopped the plug-in itself
        // gets a second StopPlugin here.
        if (m_plugin)
            m_plugin->StopPlugin();
        if (m_peer >= 0)
            ::close(m_peer);
        m_server.reset();
        m_pair.reset();
        UnregisterMessageWindow(m_window);
    }

    // Returns true only when the plug-in has started and reports status 1. On false the test must
    // end, as m_plugin may be null and m_peer may be -1. A test may call it twice, for another
    // link or plug-in, once it has stopped the first.
    bool Start(const char* name, const QString& parameters = QString(), int latency = 0,
               FramedLink link = FramedLink::Tcp)
    {
        m_plugin = bvtest::KeptPlugin(s_plugins, *s_manager, std::string(name), QString::fromLatin1(name));
        if (!m_plugin)
            return false;
        CDeviceConfig config;
        // The records carry this id in their word field, which ExpectDepth compares with 3.
        config.id = 3;
        config.pluginName = QString::fromLatin1(name);
        // Given in milliseconds: 250 appears as 0.25 s in the records.
        config.latency = latency;
        config.advancedOptions = parameters;
        // Connection 1 with socketType 0 is the TCP client. The branches below change socketType
        // to 1 for UDP, or connection to 0 for the serial line.
        config.connection = 1;
        config.socketType = 0;
        config.hostName = QStringLiteral("127.0.0.1");
        if (link == FramedLink::Tcp) {
            // The server must exist before StartPlugin, because its port goes into the
            // configuration and the plug-in connects to it.
            m_server = std::make_unique<bvtest::CTcpServer>();
            config.socketPortLocal = m_server->Port();
        } else if (link == FramedLink::Udp) {
            config.socketType = 1;
            config.socketPortLocal = m_udpPort = bvtest::UnusedUdpPort();
        } else {
            m_pair = std::make_unique<bvtest::CSocatPair>(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
            // Ties port number 45 to one end of the pseudo-terminal pair; the configuration names
            // the port by the same number. The pair must be running first, as its link is what
            // gets mapped.
            if (!m_pair->Start() || !bvplatform::MapSerialPort(45, m_pair->linkA))
                return false;
            // The other end takes the place of the accepted socket, so Send, Receive and TearDown
            // work on it unchanged.
            m_peer = m_pair->OpenPeerEnd();
            config.connection = 0;
            config.serialPort = 45;
            config.serialSpeed = 115200;
            config.serialTimeout = 200;
        }
        // Configuration and parent window are set before StartPlugin, which needs to know where to
        // connect and where to post.
        m_plugin->PutConfig(&config);
        m_plugin->PutParent(m_window);
        if (m_plugin->StartPlugin() != 0)
            return false;
        int status = 0;
        if (link != FramedLink::Tcp) {
            // No connection to wait for: the test waits for the link in its own way.
            m_plugin->GetStatus(&status);
            return status == 1;
        }
        // Waits up to ten seconds for the plug-in to connect. Without a peer, Send and Receive
        // would have nothing to work on, so a failed accept fails Start.
        m_peer = m_server->Accept(10000);
        if (m_peer < 0)
            return false;
        // Single bytes go out as they are written.
        const int on = 1;
        ::setsockopt(m_peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_plugin->GetStatus(&status);
        return status == 1;
    }

    // Writes the frame the way the test asks.
    void Send(const Bytes& frame)
    {
        // An ASSERT in a void helper leaves only the helper. After a failed write the test runs
        // on, and its next check of the records or the reply fails too.
        if (!m_bytePerWrite) {
            ASSERT_TRUE(bvtest::WriteAll(m_peer, QByteArray(reinterpret_cast<const char*>(frame.data()),
                                                            static_cast<qsizetype>(frame.size()))));
            return;
        }
        for (std::uint8_t b : frame)
            ASSERT_TRUE(bvtest::WriteAll(m_peer, QByteArray(1, static_cast<char>(b))));
    }

    // Reads exactly count bytes at the device's end (fewer when they do not come in time).
    Bytes Receive(std::size_t count, int timeoutMs = 3000)
    {
        Bytes got;
        // One deadline covers the whole count, so bytes that trickle in do not extend the wait.
        const std::uint64_t end = bvplatform::TickCount64() + static_cast<std::uint64_t>(timeoutMs);
        while (got.size() < count) {
            const std::uint64_t now = bvplatform::TickCount64();
            if (now >= end)
                break;
            pollfd fd{m_peer, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(end - now)) <= 0)
                break;
            std::uint8_t buffer[512];
            // The read is capped at what is still wanted, so a message that follows directly stays
            // in the socket. In the Sonarsuite dialogue 36 bytes are taken first and the 48 of the
            // client name are left for the next call.
            const ssize_t n = ::read(m_peer, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    // Records arrive through the message pump, so waiting has to pump. The result says only that
    // at least count records came; callers compare the exact size afterwards, which is how a
    // surplus record from the quiet period shows up.
    bool Collect(std::size_t count, unsigned quietMs = 400)
    {
        const bool reached = bvtest::PumpUntil([&] { return m_sink->records.size() >= count; }, 15000);
        bvtest::PumpFor(quietMs); // no record beyond the count within quietMs: none that should not come
        return reached;
    }

    // There is no range check: i must be below the number of records, so the tests assert the
    // count first.
    const CRawData* Record(std::size_t i) const { return m_sink->records[i].record.get(); }
    // Takes the low depth before the high one, in metres. Flag 1 marks a low depth, 2 a high one
    // and 3 both; a channel without a depth is expected as 0.
    void ExpectDepth(std::size_t i, WORD flags, double lo, double hi) const
    {
        SCOPED_TRACE("record " + std::to_string(i));
        // This has to be an ASSERT, because the casts below are valid only for a depth record.
        ASSERT_EQ(Record(i)->type, RAWDATA_DEPTH);
        EXPECT_EQ(Record(i)->flags, flags);
        EXPECT_EQ(Record(i)->word, 3u);
        EXPECT_NEAR(static_cast<const CRawDataDepth*>(Record(i))->depthLo, lo, 1e-9);
        EXPECT_NEAR(static_cast<const CRawDataDepth*>(Record(i))->depthHi, hi, 1e-9);
    }
    // The echo header of a block record, as the host reads it.
    CEchoHeader EchoHeaderOf(std::size_t i) const
    {
        const auto* bin = static_cast<const CRawDataBin*>(Record(i));
        // EXPECT is used because gtest's ASSERT macros need a void function, and this one returns
        // a header.
        EXPECT_EQ(bin->type, RAWDATA_BIN);
        EXPECT_EQ(bin->flags, 1);
        EXPECT_GE(bin->size, 58u);
        // The header takes 58 bytes. A shorter block gives a default header instead of a read past
        // its end, and the size check above has already failed the test.
        return bin->size >= 58 ? CEchoHeader::FromBytes(bin->data) : CEchoHeader{};
    }
    // What follows the 58-byte header, as raw bytes. The block must be at least that long, which
    // the tests check by calling EchoHeaderOf for the same record first.
    Bytes SamplesOf(std::size_t i) const
    {
        const auto* bin = static_cast<const CRawDataBin*>(Record(i));
        return Bytes(bin->data + 58, bin->data + bin->size);
    }

    static CPluginManager* s_manager;
    static std::map<std::string, CPlugin*> s_plugins;
    // Null until Start succeeds in getting a plug-in. TearDown stops it but does not delete it;
    // the suite's plug-ins end in TearDownTestSuite.
    CPlugin* m_plugin = nullptr;
    std::unique_ptr<CRecordSink> m_sink;
    HWND m_window = nullptr;
    std::unique_ptr<bvtest::CTcpServer> m_server;
    std::unique_ptr<bvtest::CSocatPair> m_pair;
    int m_udpPort = 0;
    // -1 means no open end. A test that closes the descriptor itself must put -1 back, or TearDown
    // would close the same number again.
    int m_peer = -1;
    // Stays false in the suites that use the base fixture directly, so those send whole frames.
    bool m_bytePerWrite = false;
};
CPluginManager* FramedSounderBase::s_manager = nullptr;
std::map<std::string, CPlugin*> FramedSounderBase::s_plugins;

// Each test once with a frame per write and once with a byte per write.
class FramedSounderHost : public FramedSounderBase, public ::testing::WithParamInterface<Writes> {
protected:
    void SetUp() override
    {
        FramedSounderBase::SetUp();
        m_bytePerWrite = GetParam() == Writes::BytePerWrite;
    }
};

// gtest puts the result into the test's name, so it may hold only letters, digits and underscores
// and must differ between the parameters.
std::string WritesName(const ::testing::TestParamInfo<Writes>& info)
{
    return info.param == Writes::FramePerWrite ? "FramePerWrite" : "BytePerWrite";
}

// ---------------------------------------------------------------------------------------------

// A ping whose window starts at rangeStart metres and is rangeLength metres long.
Bytes InnomarPingBytes(std::uint32_t depth1, std::uint32_t depth2, std::uint32_t n1, std::uint32_t n2,
                  const Bytes& samples, std::uint16_t rangeStart = 2, std::uint16_t rangeLength = 30)
{
    // The fields are little-endian at fixed places in a 512-byte header. Depths are in centimetres
    // with 0xFFFFFFFF for none, and the samples follow the header, those of channel 1 before those
    // of channel 2.
    Bytes h(512, 0);
    std::memcpy(h.data(), bvsounder::kInnomarMarker, bvsounder::kInnomarMarkerLength);
    // Bits per sample, as the plug-in's trace line in the monitor test shows.
    h[107] = 16;
    Put16At(h, 242, rangeStart);
    Put16At(h, 246, rangeLength);
    // Full scale of channel 1, and on the next line that of channel 2. They differ so that a
    // mix-up of the two would show in the scaled samples.
    Put32At(h, 251, 32768);
    Put32At(h, 255, 16384);
    Put32At(h, 267, depth1);
    Put32At(h, 271, depth2);
    // The counts are written as given, without regard to the length of samples, so a test can
    // announce more samples than it sends.
    Put32At(h, 359, n1);
    Put32At(h, 363, n2);
    h.insert(h.end(), samples.begin(), samples.end());
    return h;
}

using InnomarPlugin = FramedSounderHost;

TEST_P(InnomarPlugin, DepthRecordAndEchoBlocksOfEachPing)
{
    ASSERT_TRUE(Start("Innomar InnomarParametric Ethernet Plugin for Bathovista", QString(), 250));
    // Taken before the first ping goes out, so no record may carry an earlier reception time.
    const double sent = GetTimeSeconds();
    // Depth 1 = 1234 cm, depth 2 none; four and two 16-bit samples.
    Send(InnomarPingBytes(1234, 0xFFFFFFFFu, 4, 2, {0x00, 0x40, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00, 0x01}));
    // 4097 samples (8194 bytes) is more than a channel holds: the ping ends after its depth.
    Send(InnomarPingBytes(0xFFFFFFFFu, 0xFFFFFFFFu, 4097, 1, {}));
    // Comes straight after a header whose announced samples were never sent. It is read as a ping
    // only if the framer neither waits for those samples nor takes these bytes for them.
    Send(InnomarPingBytes(500, 700, 1, 1, {0x10, 0x00, 0x20, 0x00}));
    // Three records from the first ping, one from the oversized one and three from the last.
    ASSERT_TRUE(Collect(7));
    ASSERT_EQ(m_sink->records.size(), 7u);

    ExpectDepth(0, 1, 12.34, 0);
    CEchoHeader h = EchoHeaderOf(1);
    EXPECT_EQ(h.channel, '2');   // sounder channel 1 is the low frequency
    EXPECT_EQ(h.depth, 1234u);
    // The start is in centimetres and the end in whole metres: a window from 2 m with a length of
    // 30 m gives 200 and 32.
    EXPECT_EQ(h.rangeStart, 200);
    EXPECT_EQ(h.rangeEnd, 32);
    // The sounder sends samples low byte first and the block holds them high byte first. They are
    // scaled so that full scale becomes 65536, which doubles channel 1 and multiplies channel 2 by
    // four.
    EXPECT_EQ(h.sampleCount, 4);
    // 0x4000 at full scale 32768 → 32768; 65535 → 0; 1 → 2; 0x1000 → 0x2000.
    EXPECT_EQ(SamplesOf(1), (Bytes{0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 0x20, 0x00}));
    h = EchoHeaderOf(2);
    EXPECT_EQ(h.channel, '1');
    EXPECT_EQ(h.depth, 0xFFFFFFFFu);
    // Channel 2 at full scale 16384: 0x2000 → 32768, 0x0100 → 1024.
    EXPECT_EQ(SamplesOf(2), (Bytes{0x80, 0x00, 0x04, 0x00}));

    // A ping without any depth still posts its depth record, with no flag set and both values 0.
    ExpectDepth(3, 0, 0, 0);
    ExpectDepth(4, 3, 5.0, 7.0);
    EXPECT_EQ(Record(5)->type, RAWDATA_BIN);
    EXPECT_EQ(Record(6)->type, RAWDATA_BIN);
    // The records of a ping share its time, which carries the latency like every sounder's.
    for (const auto& a : m_sink->records) {
        EXPECT_DOUBLE_EQ(a.record->latency, 0.25);
        // The record time is the reception time plus the latency, so 0.25 is taken off before
        // comparing. It must then lie between sending and arrival at the sink, with 2 ms of
        // tolerance for the clocks.
        EXPECT_GE(a.record->time - 0.25, sent - 0.002);
        EXPECT_LE(a.record->time - 0.25, a.arrived + 0.002);
    }
    // Compared for exact equality: a separate time stamp for the echo blocks would differ slightly
    // from that of the depth record.
    EXPECT_EQ(Record(0)->time, Record(2)->time);
    EXPECT_EQ(Record(4)->time, Record(6)->time);
}

// An instantiation covers the whole suite wherever its tests stand, so the channel swap test below
// runs in both ways of writing too.
INSTANTIATE_TEST_SUITE_P(Tcp, InnomarPlugin, ::testing::Values(Writes::FramePerWrite, Writes::BytePerWrite), WritesName);

TEST_P(InnomarPlugin, ChannelsSwappedByTheParameters)
{
    ASSERT_TRUE(Start("Innomar InnomarParametric Ethernet Plugin for Bathovista", QStringLiteral("channelLo=2;channelHi=1;")));
    Send(InnomarPingBytes(1234, 0xFFFFFFFFu, 1, 1, {0, 0, 0, 0}));
    ASSERT_TRUE(Collect(3));
    ASSERT_EQ(m_sink->records.size(), 3u);
    // With channelHi=1 the sounder's first depth, 1234 cm, moves to the high side: flag 2, low 0,
    // high 12.34. The blocks keep the sounder's order, so their channel marks change places as
    // well.
    ExpectDepth(0, 2, 0, 12.34);
    EXPECT_EQ(EchoHeaderOf(1).channel, '1');
    EXPECT_EQ(EchoHeaderOf(2).channel, '2');
}

using InnomarWindows = FramedSounderBase;

// Window starts beyond what 16 bits of centimetres hold (655.35 m) reach the BIN file as the
// sounder sent them: the plug-in's blocks are written as the logger writes them and read back by
// the echogram's BIN reader, which places each column at its start and end.
TEST_F(InnomarWindows, StartsBeyond655MetresReachTheBinFileAsSent)
{
    ASSERT_TRUE(Start("Innomar InnomarParametric Ethernet Plugin for Bathovista"));
    // 655 and 656 lie on either side of the limit: 65500 cm still fits in 16 bits, 65600 cm does
    // not.
    const std::uint16_t starts[] = {0, 12, 655, 656, 700, 1500, 5000};
    constexpr std::uint16_t kLength = 50;
    for (std::uint16_t start : starts)
        Send(InnomarPingBytes(1234, 500, 1, 1, {0x10, 0x00, 0x20, 0x00}, start, kLength));
    // Three records a ping, one depth and two echo blocks: 21 for the seven starts.
    ASSERT_TRUE(Collect(3 * std::size(starts)));
    ASSERT_EQ(m_sink->records.size(), 3 * std::size(starts));

    // The temporary file disappears when it is closed, and the deleter closes it however the test
    // ends.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> bin(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(bin);
    for (const auto& a : m_sink->records) {
        if (a.record->type == RAWDATA_BIN) {
            ASSERT_TRUE(WriteBinRecord(bin.get(), *static_cast<const CRawDataBin*>(a.record.get())));
        }
    }
    // The same stream is now read, and C demands a repositioning call between writing and reading.
    std::rewind(bin.get());
    CBinReader reader(bin.get());
    CBinRecordHeader prefix;
    CEchoHeader header;
    std::unique_ptr<CEchoGramColumn> column;
    for (std::uint16_t start : starts) {
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE("window from " + std::to_string(start) + " m, block " + std::to_string(channel));
            // An ASSERT, since the column is dereferenced next and would be missing or stale
            // without a ping.
            ASSERT_EQ(reader.Next(prefix, header, column), CBinReader::Result::Ping);
            ConvertEchoHeader(header, 9001, *column);
            EXPECT_NEAR(header.WindowStart(), start, 0.01);
            EXPECT_NEAR(header.WindowEnd(), start + kLength, 0.01);
            EXPECT_NEAR(column->offset, start, 0.01);
            // The column's range is the far edge of the window, not its length: for a start of 700
            // m it is 750.
            EXPECT_NEAR(column->range, start + kLength, 0.01);
        }
    }
    // After two blocks for each start nothing may be left in the file.
    EXPECT_EQ(reader.Next(prefix, header, column), CBinReader::Result::End);
}

// ---------------------------------------------------------------------------------------------

Bytes ServerFrameBytes(std::int32_t type, std::int32_t dataType, const Bytes& payload)
{
    return bvsounder::BuildServerMessage(type, dataType, payload);
}

// The length is that of the bytes received, not a value read from the message.
struct ServerFrameFields {
    std::uint32_t length;
    std::int32_t type;
    std::int32_t dataType;
    Bytes payload;
};
ServerFrameFields ParseServerFrame(const Bytes& bytes)
{
    bvsounder::ServerMessage m;
    // A reply that is cut short or missing gives -1 for both types. That matches no expected
    // value, so the test fails at its comparisons and not in the parser.
    if (!bvsounder::ParseServerMessage(bytes, m))
        return {static_cast<std::uint32_t>(bytes.size()), -1, -1, {}};
    return {static_cast<std::uint32_t>(bytes.size()), m.messageType, m.dataType, Bytes(m.payload.begin(), m.payload.end())};
}

Bytes SharedPingD0()
{
    // 155 bytes of front part, two channel blocks of 3290 and 9 at the end make 6744. An empty
    // message already takes 36 bytes, so the payload is 36 shorter. The offsets below count from
    // the start of the message, not of the payload.
    const std::size_t length = 155 + 2 * 3290 + 9;
    Bytes m = ServerFrameBytes(2, 14, Bytes(length - 36, 0));
    Put16At(m, 27, 0xD0);
    Put16At(m, 29, 2);
    Put16At(m, 31, 9);
    // Seconds, and then 500 milliseconds: together the 1700000000.5 expected as record time.
    Put32At(m, 65, 1700000000u);
    Put32At(m, 69, 500);
    const float depths[2] = {8.5f, 21.75f};
    for (std::size_t i = 0; i < 2; ++i) {
        // The blocks start at 155 and 3445.
        const std::size_t at = 155 + 3290 * i;
        PutFloatAt(m, at + 68, 0.0f);
        PutFloatAt(m, at + 72, 50.0f);
        PutFloatAt(m, at + 76, depths[i]);
        // Number of samples, followed by the two samples 1000 and 3.
        Put16At(m, at + 86, 2);
        Put16At(m, at + 90, 1000);
        Put16At(m, at + 92, 3);
    }
    return m;
}

using SonarsuitePlugin = FramedSounderHost;

TEST_P(SonarsuitePlugin, DialogueWithTheServerAndItsPingRecords)
{
    ASSERT_TRUE(Start("SonarsuiteClient Sonarsuite echo sounder Plugin for Bathovista"));
    // First a connection test, then the client name.
    ServerFrameFields f = ParseServerFrame(Receive(36));
    EXPECT_EQ(f.length, 36u);
    EXPECT_EQ(f.type, 0);
    EXPECT_EQ(f.dataType, 0);
    // The 36 bytes of an empty message and 12 of payload: ten letters and two zero bytes.
    f = ParseServerFrame(Receive(48));
    EXPECT_EQ(f.length, 48u);
    EXPECT_EQ(f.type, 2);
    EXPECT_EQ(f.dataType, 1);
    EXPECT_EQ(f.payload, (Bytes{'B', 'A', 'T', 'H', 'O', 'V', 'I', 'S', 'T', 'A', 0, 0}));

    // The module down: nothing is requested.
    Send(ServerFrameBytes(2, 2, {0, 0, 0, 0}));
    // Passes when 700 ms go by without a single byte from the plug-in.
    EXPECT_TRUE(Receive(1, 700).empty());
    // Up: the module list is requested, then after it the mapping.
    Send(ServerFrameBytes(2, 2, {1, 0, 0, 0}));
    f = ParseServerFrame(Receive(36));
    EXPECT_EQ(f.type, 1);
    EXPECT_EQ(f.dataType, 3);
    // The content is filler, as is that of the mapping below: the dialogue has to move on by the
    // message type alone.
    Send(ServerFrameBytes(2, 3, Bytes(100, 'L')));
    f = ParseServerFrame(Receive(36));
    EXPECT_EQ(f.type, 1);
    EXPECT_EQ(f.dataType, 4);
    Send(ServerFrameBytes(2, 4, Bytes(60, 'M')));

    // A ping record of two channel blocks: two echo blocks and one depth record, stamped with
    // the server's ping time.
    Send(SharedPingD0());
    ASSERT_TRUE(Collect(3));
    ASSERT_EQ(m_sink->records.size(), 3u);
    CEchoHeader h = EchoHeaderOf(0);
    EXPECT_EQ(h.channel, '1');
    EXPECT_EQ(h.depth, 850u);
    EXPECT_EQ(h.rangeEnd, 50);
    EXPECT_EQ(h.sampleCount, 2);
    // The samples come out doubled and high byte first: 1000 becomes 2000, or 07 D0, and 3 becomes
    // 00 06.
    EXPECT_EQ(SamplesOf(0), (Bytes{0x07, 0xD0, 0x00, 0x06}));
    EXPECT_EQ(EchoHeaderOf(1).channel, '2');
    // The second block supplies the low depth and the first the high one. Unlike the Innomar's,
    // this depth record comes after the echo blocks.
    ExpectDepth(2, 3, 21.75, 8.5);
    for (const auto& a : m_sink->records)
        EXPECT_DOUBLE_EQ(a.record->time, 1700000000.5);

    // At stop the server gets a closing message.
    m_plugin->StopPlugin();
    f = ParseServerFrame(Receive(36));
    EXPECT_EQ(f.length, 36u);
    EXPECT_EQ(f.type, 3);
    EXPECT_EQ(f.dataType, 0);
}

INSTANTIATE_TEST_SUITE_P(Tcp, SonarsuitePlugin, ::testing::Values(Writes::FramePerWrite, Writes::BytePerWrite), WritesName);

// ---------------------------------------------------------------------------------------------

Bytes PingDistance1211(std::uint32_t mm, std::uint8_t confidence)
{
    // Distance in millimetres and one byte of confidence. With the eight bytes in front and the
    // two of checksum the frame is 15 bytes long.
    Bytes p(5);
    Put32At(p, 0, mm);
    p[4] = confidence;
    return bvsounder::BuildPingFrame(bvsounder::kPingDistanceSimple, p);
}

using PingPlugin = FramedSounderHost;

TEST_P(PingPlugin, StreamRequestsAndDistancesWithConfidence)
{
    ASSERT_TRUE(Start("Blue Robotics Ping Sonar Plugin for Bathovista"));
    // At start: continuous start (1400) of the profile message (1300).
    const Bytes start = Receive(12);
    // The last two bytes are the sum of those before them, low byte first: 0x42 + 0x52 + 2 + 0x78
    // + 0x05 + 0x14 + 0x05 is 300, or 0x012C.
    EXPECT_EQ(start, (Bytes{0x42, 0x52, 2, 0, 0x78, 0x05, 0, 0, 0x14, 0x05, 0x2C, 0x01}));

    Bytes bad = PingDistance1211(999, 50);
    // Flips one bit in the low checksum byte. If the frame were accepted, a record of 0.999 m
    // would turn up among the expected ones.
    bad[bad.size() - 2] ^= 0x10;
    Bytes profile(30, 0);
    // A profile carries its distance in the same place but its confidence as 16 bits. Its 5000 mm
    // must give 5.0 m like a distance message.
    Put32At(profile, 0, 5000);
    Put16At(profile, 4, 3);
    Send(PingDistance1211(12345, 100));
    Send(bad);
    Send(PingDistance1211(2000, 50));
    Send(PingDistance1211(4000, 0));   // no confidence: no record
    Send(bvsounder::BuildPingFrame(bvsounder::kPingProfile, profile));
    ASSERT_TRUE(Collect(3));
    ASSERT_EQ(m_sink->records.size(), 3u);
    ExpectDepth(0, 2, 0, 12.345);
    ExpectDepth(1, 2, 0, 2.0);
    ExpectDepth(2, 2, 0, 5.0);

    m_plugin->StopPlugin();
    // Message 1401 stops the profile stream. Its number is one higher than the start request's,
    // and so is the checksum, 301.
    EXPECT_EQ(Receive(12), (Bytes{0x42, 0x52, 2, 0, 0x79, 0x05, 0, 0, 0x14, 0x05, 0x2D, 0x01}));
}

INSTANTIATE_TEST_SUITE_P(Tcp, PingPlugin, ::testing::Values(Writes::FramePerWrite, Writes::BytePerWrite), WritesName);

using PingLinks = FramedSounderBase;

TEST_F(PingLinks, FramesAcrossDatagramsAndSerialReads)
{
    BV_REQUIRE_PEER("socat");
    const Bytes first = PingDistance1211(1500, 80);
    const Bytes second = PingDistance1211(2500, 80);
    const Bytes both = [&] {
        Bytes b = first;
        b.insert(b.end(), second.begin(), second.end());
        return b;
    }();
    // From is included and to is not. Both frames together are 30 bytes, with the second starting
    // at 15.
    auto piece = [&](std::size_t from, std::size_t to) {
        return QByteArray(reinterpret_cast<const char*>(both.data() + from), static_cast<qsizetype>(to - from));
    };

    // UDP: the first frame cut over two datagrams, the second one's start in the second. Whole
    // frames go first until one arrives: then the plug-in's socket is bound.
    ASSERT_TRUE(Start("Blue Robotics Ping Sonar Plugin for Bathovista", QString(), 0, FramedLink::Udp));
    const Bytes probe = PingDistance1211(100, 1);
    // A datagram to a port that is not bound yet is lost, so the probe is repeated until a record
    // proves that the socket listens. Its confidence of 1 is enough for a record.
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        bvtest::SendDatagram(m_udpPort, QByteArray(reinterpret_cast<const char*>(probe.data()), static_cast<qsizetype>(probe.size())));
        return bvtest::PumpUntil([&] { return !m_sink->records.empty(); }, 100);
    }, 10000));
    // Probes sent after the socket was bound may still come: a different one sent last marks
    // their end.
    const Bytes last = PingDistance1211(700, 1);
    ASSERT_TRUE(bvtest::SendDatagram(m_udpPort, QByteArray(reinterpret_cast<const char*>(last.data()), static_cast<qsizetype>(last.size()))));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !m_sink->Depths().empty() && std::abs(m_sink->Depths().back() - 0.7) < 1e-9; }, 10000));
    // Drops the records of the probes, so that the count below covers only the cut frames.
    m_sink->records.clear();
    ASSERT_TRUE(bvtest::SendDatagram(m_udpPort, piece(0, 9)));
    // The pause keeps the pieces apart, so the plug-in has to hold on to a part frame between
    // reads. The second piece carries the last 6 bytes of the first frame and the first 5 of the
    // next.
    bvplatform::SleepMilliseconds(100);
    ASSERT_TRUE(bvtest::SendDatagram(m_udpPort, piece(9, 20)));
    bvplatform::SleepMilliseconds(100);
    ASSERT_TRUE(bvtest::SendDatagram(m_udpPort, piece(20, both.size())));
    ASSERT_TRUE(Collect(2));
    ASSERT_EQ(m_sink->Depths(), (std::vector<double>{1.5, 2.5}));
    m_plugin->StopPlugin();
    m_sink->records.clear();

    // Serial: the start request reaches the sonar; frames come in two writes.
    ASSERT_TRUE(Start("Blue Robotics Ping Sonar Plugin for Bathovista", QString(), 0, FramedLink::Pty));
    // Also takes the request off the link, so that the Receive after the stop gets the stop
    // request and not this one.
    const Bytes request = Receive(12);
    ASSERT_EQ(request.size(), 12u);
    EXPECT_EQ(request[4] | (request[5] << 8), 1400);
    // Seven bytes end inside the eight that stand before the payload, so the first write does not
    // even hold a complete frame header.
    ASSERT_TRUE(bvtest::WriteAll(m_peer, piece(0, 7)));
    bvplatform::SleepMilliseconds(100);
    ASSERT_TRUE(bvtest::WriteAll(m_peer, piece(7, both.size())));
    ASSERT_TRUE(Collect(2));
    EXPECT_EQ(m_sink->Depths(), (std::vector<double>{1.5, 2.5}));
    m_plugin->StopPlugin();
    const Bytes stop = Receive(12);
    ASSERT_EQ(stop.size(), 12u);
    EXPECT_EQ(stop[4] | (stop[5] << 8), 1401);
}

using FramedMonitor = FramedSounderBase;

TEST_F(FramedMonitor, FramesAreTracedWhileTheMonitorIsOpen)
{
    QObject monitor;
    // Registered before the plug-in starts and found by its title. The plug-ins trace their frames
    // while such a window exists.
    HWND monitorWindow = RegisterMessageWindow(&monitor, QStringLiteral("Communications Monitor"));
    ASSERT_TRUE(Start("Blue Robotics Ping Sonar Plugin for Bathovista"));
    ASSERT_EQ(Receive(12).size(), 12u);
    // A message without confidence posts nothing but is traced.
    Send(PingDistance1211(4000, 0));
    Send(PingDistance1211(4100, 9));
    ASSERT_TRUE(Collect(1));
    m_plugin->StopPlugin();
    m_plugin = nullptr;
    ::close(m_peer);
    // If the next Start fails before it accepts a connection, TearDown must not close the old
    // descriptor a second time.
    m_peer = -1;

    ASSERT_TRUE(Start("Innomar InnomarParametric Ethernet Plugin for Bathovista"));
    Send(InnomarPingBytes(1234, 0xFFFFFFFFu, 1, 1, {0, 0, 0, 0}));
    // The sink was not cleared: one record is left from the Ping Sonar and the ping adds three.
    ASSERT_TRUE(Collect(4));
    // Must happen before the test returns, because monitor is a local object and the window refers
    // to it.
    UnregisterMessageWindow(monitorWindow);

    QStringList lines = bvtest::TraceLines(QStringLiteral("PingSonar.so"));
    // Exactly two lines: the distance without confidence is traced like the one that gave a
    // record.
    EXPECT_EQ(bvtest::CountTrace(lines, QStringLiteral(
                  "|64|[PingSonar] Received message type [1211], payload size in bytes [5], message size in bytes [15]")),
              2);
    lines = bvtest::TraceLines(QStringLiteral("InnomarParametric.so"));
    EXPECT_GE(bvtest::FindTrace(lines, QStringLiteral("|64|[InnomarParametric] Received header = [$InnomarParametric****], "
                                                      "Depth1 = [1234], Depth2 = [4294967295], Samples1 = [1], "
                                                      "Samples2 = [1], BitsPerSample = [16]")),
              0);
}

// Loads the libraries directly, without the suite's host or a link, so it checks only what a
// plug-in tells about itself once loaded.
TEST(FramedSounderPlugins, NamesTypesAndNoAnnotations)
{
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    struct Case {
        const char* file;
        const char* name;
        const char* description;
        int type;
    } cases[] = {
        {"InnomarParametric", "Innomar InnomarParametric Ethernet Plugin for Bathovista",
         "Plugin for Innomar InnomarParametric sounders and sub bottom profilers", 0x802},
        {"SonarsuiteClient", "SonarsuiteClient Sonarsuite echo sounder Plugin for Bathovista",
         "Plugin for SonarsuiteClient echo sounders via SonarSuite", 0x2},
        {"PingSonar", "Blue Robotics Ping Sonar Plugin for Bathovista", "Plugin for Blue Robotics Ping Sonar", 0x802},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh object for each library, so nothing can carry over from the one loaded before.
        CPlugin plugin;
        // Load returns 0 on success. A failure ends the test and skips the remaining cases, since
        // the calls below need a loaded library.
        ASSERT_EQ(plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/") + c.file + QStringLiteral(".so")), 0);
        QString name, description, version;
        int type = 0;
        plugin.GetName(&name);
        plugin.get_Desc(&description);
        plugin.GetVersion(&version);
        plugin.GetType(&type);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_EQ(description, QString::fromLatin1(c.description));
        EXPECT_EQ(version, QStringLiteral("9.4.32.1118"));
        EXPECT_EQ(type, c.type);
        // A null pointer tells the host that the plug-in offers no annotation function.
        EXPECT_EQ(plugin.Annotate_, nullptr);
    }
}

} // namespace
