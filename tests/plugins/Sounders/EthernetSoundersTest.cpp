// The Ethernet echosounder plug-ins as the host meets them: each staged Plugins/<name>.so found
// by its name and loaded by a test host, fed hand-made datagrams over loopback UDP to the ports
// of its parameters, the records checked byte for byte as they arrive.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <cstring>
#include <memory>

#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/TimeStamping.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace ethsounders {

struct Deliverable {
    // The short name appears in the plug-in's log lines, while pluginName is the key passed to
    // CreatePlugin. Start compares type with what the loaded plug-in reports.
    const char* name;
    const char* pluginName;
    int type;
};
const Deliverable kKongsberg{"KongsbergSounder", "Kongsberg KongsbergSounder series Ethernet Plugin for Bathovista", 0x802};
const Deliverable kCee{"CeehydroImaging", "CEE HydroSystems CeehydroImaging plugin", 0x803};
const Deliverable kOdom{"OdomEthernet", "Odom MK3 Ethernet Plugin for Bathovista", 0x802};

// Shifting rather than copying memory fixes the order as least significant byte first on any host:
// 200 becomes C8 00 00 00.
QByteArray Le32(std::uint32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    return b;
}
// The bits of the float are sent unchanged. memcpy reads them without breaking the aliasing rules.
QByteArray LeFloat(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return Le32(v);
}
// Writes the low `bytes` bytes of v, most significant first: PutBe(b, 18, 1000, 4) stores 00 00 03
// E8 at 18 to 21. The array must already reach at + bytes, because nothing here makes it longer.
void PutBe(QByteArray& b, int at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}
// The counterpart of PutBe for received records. The bytes are not checked against the record's
// size, so the tests assert the size first.
std::uint32_t BeAt(const CRawDataBin* r, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | r->data[at + i];
    return v;
}

// The depth is a little-endian float at offset 12. Sizes under 16 leave it out, since replace
// would otherwise lengthen the array and spoil the size asked for.
QByteArray KongsbergDepth(char channel, float depth, int size = 28)
{
    QByteArray d(size, 0);
    d[0] = 'D';
    d[1] = channel;
    d[2] = ',';
    if (size >= 16)
        d.replace(12, 4, LeFloat(depth));
    return d;
}

// Builds a sample block of 44 + 2 * (n + m) bytes. The first n values rise by one from
// firstSample, least significant byte first. The m values after them stay zero and take up room in
// the datagram, but do not appear in the echo record.
QByteArray QBlock(char channel, float depth, float range, int n, int m, int firstSample = 0)
{
    QByteArray b(44 + 2 * (n + m), 0);
    b[0] = 'Q';
    b[1] = channel;
    b[2] = ',';
    b.replace(16, 4, LeFloat(depth));
    b.replace(24, 4, LeFloat(range));
    b.replace(28, 4, Le32(static_cast<std::uint32_t>(n)));
    b.replace(40, 4, Le32(static_cast<std::uint32_t>(m)));
    for (int i = 0; i < n; ++i) {
        const std::uint16_t s = static_cast<std::uint16_t>(firstSample + i);
        b[44 + 2 * i] = static_cast<char>(s);
        b[45 + 2 * i] = static_cast<char>(s >> 8);
    }
    return b;
}

// The checksum is the XOR of the characters between "$" and "*", written as two upper-case hex
// digits. A sum below 16 gets a leading zero, which keeps the field two characters wide.
QByteArray WithChecksum(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

// Each test gets its own sink, message window and plug-in, while the plug-in manager is shared by
// the suite. A test starts a plug-in, waits for its port, sends datagrams, and then pumps messages
// until the records have reached the sink.
class EthernetSounders : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This entry has to come before any plug-in runs: without the host's opening of the trace,
        // plug-in entries are dropped, and some tests search for them.
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
        // The program root is set before the manager is created, so that plug-ins are looked up in
        // the staged tree.
        bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
        s_manager = new CPluginManager;
    }
    static void TearDownTestSuite()
    {
        delete s_manager;
        s_manager = nullptr;
    }
    void SetUp() override
    {
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    // The order matters: the plug-in posts its records to the window, so it is stopped and
    // destroyed before the window is unregistered. The sink outlives both, as it goes with the
    // fixture. m_plugin is null when creation failed.
    void TearDown() override
    {
        if (m_plugin)
            m_plugin->StopPlugin();
        m_plugin.reset();
        UnregisterMessageWindow(m_window);
    }

    // Creates, configures and starts one plug-in, and returns true only if it reports status 1.
    // The latency is in milliseconds, while records carry it in seconds: 250 here is 0.25 there.
    // The id 5 comes back as the `word` of the records. On failure m_plugin may be null or may
    // hold a plug-in that did not start.
    bool Start(const Deliverable& d, const QString& parameters, int latency = 0)
    {
        m_plugin.reset(s_manager->CreatePlugin(QString::fromLatin1(d.pluginName)));
        if (!m_plugin)
            return false;
        int type = 0;
        m_plugin->GetType(&type);
        EXPECT_EQ(type, d.type);
        CDeviceConfig config;
        config.id = 5;
        config.pluginName = QString::fromLatin1(d.pluginName);
        config.latency = latency;
        config.advancedOptions = parameters;
        m_plugin->PutConfig(&config);
        // The configuration and the parent window are handed over before the start, since the
        // plug-in opens its ports and sends records according to them.
        m_plugin->PutParent(m_window);
        if (m_plugin->StartPlugin() != 0)
            return false;
        int status = 0;
        m_plugin->GetStatus(&status);
        return status == 1;
    }

    // Waits until the plug-in has bound its port: a datagram sent from then on is read.
    static bool Listening(int port) { return bvtest::PumpUntil([&] { return bvtest::UdpPortBound(port); }, 20000); }

    // Waits up to 10 seconds for at least `count` records, then keeps pumping. The result says
    // only that the count was reached, so a test that wants an exact number checks the size
    // afterwards. Records add up across calls until the test clears them.
    bool Collect(std::size_t count, unsigned quietMs = 300)
    {
        const bool reached = bvtest::PumpUntil([&] { return m_sink->records.size() >= count; }, 10000);
        bvtest::PumpFor(quietMs); // no record beyond the count within quietMs: none that should not come
        return reached;
    }

    // The sink keeps ownership, so the pointer is valid only until records.clear(). An index past
    // the end throws instead of reading beyond the vector.
    const CRawData* At(std::size_t i) const { return m_sink->records.at(i).record.get(); }
    // A wrong type is reported but does not stop the cast that follows, so after such a failure
    // the values read from the record mean nothing.
    const CRawDataDepth* DepthAt(std::size_t i) const
    {
        EXPECT_EQ(At(i)->type, RAWDATA_DEPTH);
        return static_cast<const CRawDataDepth*>(At(i));
    }
    const CRawDataBin* BinAt(std::size_t i) const
    {
        EXPECT_EQ(At(i)->type, RAWDATA_BIN);
        return static_cast<const CRawDataBin*>(At(i));
    }

    static inline CPluginManager* s_manager = nullptr;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
    std::unique_ptr<CPlugin> m_plugin;
};


TEST_F(EthernetSounders, KongsbergDepthsEchoBlocksAndSentences)
{
    const int port = bvtest::UnusedUdpPort();
    ASSERT_TRUE(Start(kKongsberg, QStringLiteral("port=%1;channelHi=1;channelLo=1;").arg(port), 250));
    ASSERT_TRUE(Listening(port));

    // Both channels set to 1: one datagram, a high and a low depth record of equal value.
    const double before = GetTimeSeconds();
    ASSERT_TRUE(bvtest::SendDatagram(port, KongsbergDepth('1', 12.5f)));
    ASSERT_TRUE(bvtest::SendDatagram(port, KongsbergDepth('1', 99.0f, 20)));   // too short: nothing
    ASSERT_TRUE(bvtest::SendDatagram(port, KongsbergDepth('2', 98.0f)));       // no channel of ours
    ASSERT_TRUE(Collect(2));
    ASSERT_EQ(m_sink->records.size(), 2u);
    // Flag 2 marks a record with the high depth and flag 1 one with the low depth. 12.5 is exact
    // as a float and as a double, so plain equality holds.
    EXPECT_EQ(DepthAt(0)->flags, 2);
    EXPECT_EQ(DepthAt(0)->depthHi, 12.5);
    EXPECT_EQ(DepthAt(1)->flags, 1);
    EXPECT_EQ(DepthAt(1)->depthLo, 12.5);
    EXPECT_EQ(At(0)->word, 5u);
    EXPECT_EQ(At(0)->latency, 0.25);
    // The latency is added to the arrival time, hence the lower bound of before + 0.25. Both
    // records come from one datagram and share one time.
    EXPECT_GE(At(0)->time, before + 0.25);
    EXPECT_EQ(At(0)->time, At(1)->time);
    m_sink->records.clear();

    // Two 600-byte sample blocks in one datagram: two echo records of 58 + 2N bytes.
    const QByteArray first = QBlock('1', 23.456f, 80.7f, 200, 78, 100);
    const QByteArray second = QBlock('2', 24.5f, 80.0f, 100, 178, 300);
    ASSERT_EQ(first.size(), 600);
    ASSERT_TRUE(bvtest::SendDatagram(port, first + second));
    ASSERT_TRUE(Collect(2));
    ASSERT_EQ(m_sink->records.size(), 2u);
    const CRawDataBin* a = BinAt(0);
    const CRawDataBin* b = BinAt(1);
    ASSERT_EQ(a->size, 58u + 400u);
    ASSERT_EQ(b->size, 58u + 200u);
    EXPECT_EQ(a->flags, 1);
    EXPECT_EQ(a->data[5], '1');
    EXPECT_EQ(b->data[5], '1');   // channel 2 is not the low channel here
    EXPECT_EQ(a->data[7], 'M');
    // The depth is cut to whole centimetres, not rounded: 23.456 m gives 2345, not 2346.
    EXPECT_EQ(BeAt(a, 18, 4), 2345u);
    EXPECT_EQ(a->data[6], 'C');   // the window in centimetres: the 80.7 m sent kept
    EXPECT_EQ(BeAt(a, 36, 2), 8070u);
    EXPECT_EQ(BeAt(a, 50, 2), 200u);
    EXPECT_EQ(BeAt(a, 52, 2), 2u);
    EXPECT_EQ(BeAt(b, 18, 4), 2450u);
    EXPECT_EQ(BeAt(b, 50, 2), 100u);
    // Ping numbers follow each other, least significant byte first (the byte wraps at 256).
    EXPECT_EQ(b->data[8], static_cast<unsigned char>(a->data[8] + 1));
    // Every rising level is the new top of the range.
    EXPECT_EQ(BeAt(b, 58 + 2 * 99, 2), 65535u);
    m_sink->records.clear();

    // N + M = 700 is the longest block; 701 is refused. A negative N is refused and noted.
    ASSERT_TRUE(bvtest::SendDatagram(port, QBlock('1', 5.0f, 10.0f, 650, 51)));
    QByteArray lying = QBlock('1', 5.0f, 10.0f, 10, 0);
    // 0xFFFFFFF0 is -16 as a signed 32-bit number. The block keeps its real length of 44 + 2 * 10
    // = 64 bytes, the figure the log line below must show.
    lying.replace(28, 4, Le32(0xFFFFFFF0u));
    ASSERT_TRUE(bvtest::SendDatagram(port, lying));
    // The longest valid block is sent last, so its record is the sign that the two refused
    // datagrams before it have been read as well.
    ASSERT_TRUE(bvtest::SendDatagram(port, QBlock('1', 5.0f, 10.0f, 650, 50)));
    ASSERT_TRUE(Collect(1));
    ASSERT_EQ(m_sink->records.size(), 1u);
    EXPECT_EQ(BinAt(0)->size, 58u + 1300u);
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")),
                                QStringLiteral("[KongsbergSounder] Sample datagram of 64 bytes dropped")),
              0);
    m_sink->records.clear();

    // A sentence: its trace record, then the parser's records.
    const QByteArray dpt = WithChecksum("SDDPT,14.39,0.00");
    ASSERT_EQ(dpt, QByteArray("$SDDPT,14.39,0.00*68"));
    ASSERT_TRUE(bvtest::SendDatagram(port, dpt));
    // Two is a minimum here: the parser may add records of its own, so only the first record and
    // the number of depths are fixed.
    ASSERT_TRUE(Collect(2));
    ASSERT_GE(m_sink->records.size(), 2u);
    ASSERT_EQ(At(0)->type, RAWDATA_TRACE);
    EXPECT_EQ(QByteArray(static_cast<const CRawDataTrace*>(At(0))->text), dpt);
    EXPECT_EQ(m_sink->Count(RAWDATA_DEPTH), 1);
}

TEST_F(EthernetSounders, KongsbergSentenceMaskRefusesUnselectedKinds)
{
    const int port = bvtest::UnusedUdpPort();
    // With the mask at 00 the sentence still leaves its trace record, but the parser yields no
    // depth from it.
    ASSERT_TRUE(Start(kKongsberg, QStringLiteral("port=%1;sentences=00;").arg(port)));
    ASSERT_TRUE(Listening(port));
    ASSERT_TRUE(bvtest::SendDatagram(port, "$SDDPT,14.39,0.00*68"));
    ASSERT_TRUE(Collect(1));
    ASSERT_EQ(m_sink->records.size(), 1u);
    EXPECT_EQ(At(0)->type, RAWDATA_TRACE);
}

// The stamp at 14 and the depth at 18 are big-endian. The size must be at least 22 to hold them,
// and the fields not set here stay zero.
QByteArray Cee(int size, char channel, char unit, std::uint32_t depth, std::uint32_t ms)
{
    QByteArray d(size, 0);
    d.replace(0, 4, "#CEE");
    d[5] = channel;
    d[7] = unit;
    PutBe(d, 14, ms, 4);
    PutBe(d, 18, depth, 4);
    return d;
}

// The local day start nearest to now that puts the millisecond stamp within 12 hours of now.
double NearestStamp(std::uint32_t ms)
{
    const QDate today = QDate::currentDate();
    const double now = GetTimeSeconds();
    double best = 0;
    for (int offset : {-1, 0, 1}) {
        const QDate day = today.addDays(offset);
        const double t = static_cast<double>(CTimeStamping::LocalDateToUtcSeconds(day.day(), day.month(), day.year())) + ms / 1000.0;
        if (best == 0 || std::fabs(t - now) < std::fabs(best - now))
            best = t;
    }
    return best;
}

TEST_F(EthernetSounders, CeeSoundingsMotionStampsAndNavigation)
{
    const int sounder = bvtest::UnusedUdpPort();
    const int navigation = bvtest::UnusedUdpPort();
    ASSERT_TRUE(Start(kCee, QStringLiteral("portD=%1;portP=%2;").arg(sounder).arg(navigation), 100));
    ASSERT_TRUE(Listening(sounder));

    // 57 bytes: nothing. 58 bytes of channel 1 in feet: a high depth and a 58-byte echo record.
    ASSERT_TRUE(bvtest::SendDatagram(sounder, Cee(57, '1', 'M', 1000, 0)));
    // Depths in feet count tenths: 1000 is 100 ft, or 30.48 m. Depths in metres count hundredths.
    const QByteArray feet = Cee(58, '1', 'F', 1000, 3600000);
    ASSERT_TRUE(bvtest::SendDatagram(sounder, feet));
    ASSERT_TRUE(Collect(2));
    ASSERT_EQ(m_sink->records.size(), 2u);
    EXPECT_EQ(DepthAt(0)->flags, 2);
    EXPECT_NEAR(DepthAt(0)->depthHi, 30.48, 1e-12);
    ASSERT_EQ(BinAt(1)->size, 58u);
    // The echo record is the datagram byte for byte, still in feet. Only the depth record is
    // converted to metres.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(BinAt(1)->data), 58), feet);
    EXPECT_EQ(At(1)->latency, 0.1);
    m_sink->records.clear();

    // Channel 3 with motion: a motion record and the echo record, no depth.
    QByteArray moving = Cee(58 + 4, '3', 'M', 500, 0);
    PutBe(moving, 38, 4, 2);
    // The cast keeps the 16-bit two's complement form, so -25 goes out as FF E7. The three motion
    // values count hundredths: -25, 310 and 120 are read back as -0.25, 3.1 and 1.2.
    PutBe(moving, 40, static_cast<std::uint16_t>(-25), 2);
    PutBe(moving, 42, 310, 2);
    PutBe(moving, 44, 120, 2);
    PutBe(moving, 50, 2, 2);
    PutBe(moving, 52, 2, 2);
    ASSERT_TRUE(bvtest::SendDatagram(sounder, moving));
    // Samples the header claims but the datagram lacks: dropped whole.
    QByteArray lying = moving;
    // Three samples of two bytes need 6 bytes after the header, but only 4 are there.
    PutBe(lying, 50, 3, 2);
    ASSERT_TRUE(bvtest::SendDatagram(sounder, lying));
    ASSERT_TRUE(Collect(2));
    ASSERT_EQ(m_sink->records.size(), 2u);
    ASSERT_EQ(At(0)->type, RAWDATA_MOTION);
    const auto* motion = static_cast<const CRawDataMotion*>(At(0));
    EXPECT_EQ(motion->flags, 7);
    EXPECT_DOUBLE_EQ(motion->heave, -0.25);
    EXPECT_DOUBLE_EQ(motion->roll, 3.1);
    EXPECT_DOUBLE_EQ(motion->pitch, 1.2);
    EXPECT_EQ(BinAt(1)->size, 62u);
    m_sink->records.clear();

    // A navigation datagram: the sentence's trace record, then the parser's position record.
    const QByteArray gga = WithChecksum("GPGGA,010000.00,5230.0000,N,00415.0000,E,1,08,0.9,10.0,M,45.0,M,,");
    const double before = GetTimeSeconds();
    // The text in front of the sentence is removed: the trace record below holds only the sentence
    // itself.
    ASSERT_TRUE(bvtest::SendDatagram(navigation, "POS 123 " + gga));
    ASSERT_TRUE(bvtest::SendDatagram(navigation, "POS x12 " + gga));   // not a number: nothing
    ASSERT_TRUE(Collect(2));
    ASSERT_GE(m_sink->records.size(), 2u);
    ASSERT_EQ(At(0)->type, RAWDATA_TRACE);
    EXPECT_EQ(QByteArray(static_cast<const CRawDataTrace*>(At(0))->text), gga);
    EXPECT_GE(At(0)->time, before + 0.1);
    EXPECT_GE(m_sink->Count(RAWDATA_POSITION), 1);
    // The records parsed from a sentence carry the same time as its trace record, so they can be
    // matched to it.
    for (const auto& r : m_sink->records)
        EXPECT_EQ(r->time, At(0)->time);
}

TEST_F(EthernetSounders, CeeSounderTimeStamps)
{
    const int sounder = bvtest::UnusedUdpPort();
    // The latency of 500 ms is there to be ignored: with timeStamps=1 the record's time must equal
    // the stamp alone, and an added half second would fail the comparison.
    ASSERT_TRUE(Start(kCee, QStringLiteral("portD=%1;portP=0;timeStamps=1;channelHi=2;channelLo=2;").arg(sounder), 500));
    ASSERT_TRUE(Listening(sounder));
    ASSERT_TRUE(bvtest::SendDatagram(sounder, Cee(58, '2', 'M', 777, 3600000)));
    ASSERT_TRUE(Collect(2));
    ASSERT_EQ(m_sink->records.size(), 2u);
    // Both channels 2: the high record only. The stamp's time, no latency added.
    EXPECT_EQ(DepthAt(0)->flags, 2);
    EXPECT_NEAR(DepthAt(0)->depthHi, 7.77, 1e-12);
    EXPECT_DOUBLE_EQ(At(0)->time, NearestStamp(3600000));
    EXPECT_DOUBLE_EQ(At(1)->time, At(0)->time);
}

// Sizes under 54 get only the first bytes, so that short datagrams and sentence carriers can be
// made too. From 54 on, each byte holds its own offset (cut to 8 bits), which makes a shifted or
// lost sample byte visible.
QByteArray Odom(const char* kind, char channel, char unit, std::uint32_t depth, int size, int count = 0)
{
    QByteArray d(size, 0);
    d.replace(0, 4, kind);
    d[4] = ',';
    d[5] = channel;
    d[7] = unit;
    if (size >= 54) {
        PutBe(d, 18, depth, 4);
        PutBe(d, 46, static_cast<std::uint32_t>(count), 2);
        PutBe(d, 48, 2, 2);
        for (int i = 54; i < size; ++i)
            d[i] = static_cast<char>(i);
    }
    return d;
}

TEST_F(EthernetSounders, OdomChannelsAndSentences)
{
    const int data = bvtest::UnusedUdpPort();
    const int control = bvtest::UnusedUdpPort();
    ASSERT_TRUE(Start(kOdom, QStringLiteral("portD=%1;portC=%2;").arg(data).arg(control)));
    ASSERT_TRUE(Listening(data));

    // Four samples of two bytes fill the 8 bytes after the 54-byte head. The lower-case 'f' must
    // be taken as feet too: 100 tenths are 10 ft, or 3.048 m.
    const QByteArray cv2 = Odom("#CV2", '2', 'f', 100, 54 + 8, 4);
    ASSERT_TRUE(bvtest::SendDatagram(data, Odom("#MK3", '1', 'M', 100, 53)));   // too short
    ASSERT_TRUE(bvtest::SendDatagram(data, Odom("#XYZ", '1', 'M', 100, 60)));   // another kind
    ASSERT_TRUE(bvtest::SendDatagram(data, cv2));
    ASSERT_TRUE(Collect(2));
    ASSERT_EQ(m_sink->records.size(), 2u);
    EXPECT_EQ(DepthAt(0)->flags, 1);
    EXPECT_NEAR(DepthAt(0)->depthLo, 3.048, 1e-12);
    const CRawDataBin* echo = BinAt(1);
    // The record is 4 bytes longer than the datagram, 66 against 62: four zero bytes go in at 46,
    // which moves the count from 46 to 50 and the samples from 54 to 58, their places in an echo
    // block. The bytes on either side are copied unchanged.
    ASSERT_EQ(echo->size, static_cast<DWORD>(cv2.size() + 4));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(echo->data), 46), cv2.left(46));
    EXPECT_EQ(BeAt(echo, 46, 4), 0u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(echo->data) + 50, cv2.size() - 46), cv2.mid(46));
    m_sink->records.clear();

    // A sentence of channel "N": only the parser's records (its depth and its copy of the
    // sentence); a bad checksum: nothing.
    QByteArray n = Odom("#MK3", 'N', 0, 0, 18);
    // The sentence with the wrong checksum goes first. If it were accepted, its depth would make
    // the count below two and its text would fail the comparison.
    ASSERT_TRUE(bvtest::SendDatagram(data, n + "$SDDPT,14.39,0.00*69"));
    ASSERT_TRUE(bvtest::SendDatagram(data, n + "$SDDPT,14.39,0.00*68"));
    ASSERT_TRUE(Collect(1));
    EXPECT_EQ(m_sink->Count(RAWDATA_DEPTH), 1);
    for (const auto* trace : m_sink->Of<CRawDataTrace>(RAWDATA_TRACE))
        EXPECT_EQ(QByteArray(trace->text), QByteArray("$SDDPT,14.39,0.00*68"));
    EXPECT_LE(m_sink->records.size(), 2u);
}

TEST_F(EthernetSounders, OdomBothChannelsOnThree)
{
    const int data = bvtest::UnusedUdpPort();
    // With both channels on 3, one datagram gives a high depth, a low depth and one echo record,
    // in that order. The CEE plug-in with both channels on 2 gives only the high depth.
    ASSERT_TRUE(Start(kOdom, QStringLiteral("portD=%1;portC=%2;channelHi=3;channelLo=3;").arg(data).arg(bvtest::UnusedUdpPort())));
    ASSERT_TRUE(Listening(data));
    ASSERT_TRUE(bvtest::SendDatagram(data, Odom("#CV3", '3', 'M', 1234, 54)));
    ASSERT_TRUE(Collect(3));
    ASSERT_EQ(m_sink->records.size(), 3u);
    EXPECT_EQ(DepthAt(0)->depthHi, 12.34);
    EXPECT_EQ(DepthAt(1)->depthLo, 12.34);
    // A datagram of 54 bytes has no samples, and the 4 inserted bytes bring the record to the bare
    // 58-byte header.
    EXPECT_EQ(BinAt(2)->size, 58u);
}

TEST_F(EthernetSounders, APortInUseFailsTheStart)
{
    // The control port is the data port, which the plug-in has just bound.
    const int port = bvtest::UnusedUdpPort();
    // The result is not checked, because the failure is awaited through the status below. The
    // assertion on m_plugin makes sure the plug-in was at least loaded, as Start returns false for
    // that too.
    Start(kOdom, QStringLiteral("portD=%1;portC=%1;").arg(port));
    ASSERT_NE(m_plugin, nullptr);
    // The failed state is set just before the log line is written: wait for both.
    const QString expected = QStringLiteral("[OdomEthernet] Failed to open or initialize control port [%1]").arg(port);
    // Status 2 is the failed state. Messages are pumped while waiting, for at most 5 seconds, and
    // the check after it names the log line if that is what is absent.
    EXPECT_TRUE(bvtest::PumpUntil(
        [&] {
            int status = 0;
            m_plugin->GetStatus(&status);
            return status == 2 && bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), expected) >= 0;
        },
        5000));
    EXPECT_GE(bvtest::FindTrace(bvtest::TraceLines(QStringLiteral("General")), expected), 0);
}

} // namespace ethsounders
