// The NMEA 0183 input plug-in: its sentence parser case by case, then the real plug-in fed
// through a socat pseudo-terminal and a loopback TCP server, records arriving at a test host.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "LinkPeers.h"
#include "platform/Messages.h"
#include "NmeaInput/NmeaSentenceParser.h"
#include "platform/PlatformPaths.h"
#include "acquisition/NMEAParser.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "PluginTestSupport.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTrace.h"
#include "platform/SerialPorts.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

struct Collected {
    CNmeaSentenceParser parser;
    std::vector<std::unique_ptr<CRawData>> records;
    Collected()
    {
        parser.sink = [this](CRawData* r) { records.emplace_back(r); };
    }
    void Parse(const char* text, double time = 1e9)
    {
        records.clear();
        parser.ParseSentence(time, text);
    }
    template <class T>
    T* Find(WORD type) const
    {
        for (const auto& r : records)
            if (r->type == type)
                return static_cast<T*>(r.get());
        return nullptr;
    }
    std::size_t ValueRecords() const
    {
        std::size_t n = 0;
        for (const auto& r : records)
            n += r->type != RAWDATA_TRACE;
        return n;
    }
};

} // namespace

TEST(NmeaSentenceParserTest, SentenceCases)
{
    Collected c;
    c.parser.source = 7;
    c.parser.latency = 0.25;
    c.Parse("$GPGGA,123519,5230.5000,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,*47", 100.0);
    // wrong checksum: nothing, not even the trace
    EXPECT_TRUE(c.records.empty());
    c.Parse("$GPGGA,123519,5230.5000,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,2.0,0133", 100.0);
    ASSERT_EQ(c.records.size(), 4u);
    EXPECT_EQ(c.records[0]->type, RAWDATA_TRACE);
    EXPECT_EQ(c.records[0]->word, 7u);
    EXPECT_DOUBLE_EQ(c.records[0]->time, 100.0);
    EXPECT_DOUBLE_EQ(c.records[0]->latency, 0.25);
    auto* pos = c.Find<CRawDataPosition>(RAWDATA_POSITION);
    EXPECT_NEAR(pos->latitude, 52.508333333, 1e-9);
    EXPECT_EQ(pos->flags, 5);
    auto* gps = c.Find<CRawDataGps>(RAWDATA_GPS);
    EXPECT_EQ(gps->fixQuality, 5);
    EXPECT_EQ(gps->flags, 0xF);
    EXPECT_EQ(gps->stationId, 133);
    c.Parse("$GPGGA,123519,5230.5000,S,01131.000,E,5,08,0.9,545.4,M,46.9,M,,");
    EXPECT_NEAR(c.Find<CRawDataPosition>(RAWDATA_POSITION)->latitude, -52.508333333, 1e-9);
    EXPECT_EQ(c.Find<CRawDataGps>(RAWDATA_GPS)->fixQuality, 4);
    EXPECT_EQ(c.Find<CRawDataGps>(RAWDATA_GPS)->flags, 3);   // empty age and station: not zero values

    // Hemispheres are capitals in GGA as in every sentence: "s" is no south, the fix is refused.
    const int refused = c.parser.refusedSentences;
    c.Parse("$GPGGA,123519,5230.5000,s,01131.000,E,5,08,0.9,545.4,M,46.9,M,,");
    EXPECT_EQ(c.ValueRecords(), 0u);
    EXPECT_EQ(c.parser.refusedSentences, refused + 1);
    EXPECT_EQ(c.parser.lastRefusal, "latitude hemisphere \"s\" is neither N nor S");

    // Line noise inside the address (a stray byte on the serial link): the sentence its checksum
    // sums is read, as every reader drops such bytes.
    for (const char* noisy : {"$GP\x8fGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
                              "$\x01GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"}) {
        SCOPED_TRACE(noisy);
        c.Parse(noisy);
        ASSERT_NE(c.Find<CRawDataPosition>(RAWDATA_POSITION), nullptr);
        EXPECT_NEAR(c.Find<CRawDataPosition>(RAWDATA_POSITION)->latitude, 48.1173, 1e-9);
    }

    // Depth below transducer: the feet when the metres have one decimal only.
    c.Parse("$SDDBT,40.4,f,12.3,M,6.7,F");
    EXPECT_NEAR(c.Find<CRawDataDepth>(RAWDATA_DEPTH)->depthHi, 12.31392, 1e-9);
    c.Parse("$SDDBT,40.4,f,12.34,M,6.7,F");
    EXPECT_DOUBLE_EQ(c.Find<CRawDataDepth>(RAWDATA_DEPTH)->depthHi, 12.34);
    c.Parse("$SDDBT,,f,,M,,F");
    EXPECT_EQ(c.ValueRecords(), 0u);

    c.Parse("$SDXDR,D,10.5,M,XDHI,D,12.0,M,XDLO,A,1.5,D,PTCH");
    auto* depth = c.Find<CRawDataDepth>(RAWDATA_DEPTH);
    EXPECT_EQ(depth->flags, 3);
    EXPECT_DOUBLE_EQ(depth->depthHi, 10.5);
    EXPECT_DOUBLE_EQ(depth->depthLo, 12.0);
    auto* motion = c.Find<CRawDataMotion>(RAWDATA_MOTION);
    EXPECT_EQ(motion->flags, 2);
    EXPECT_DOUBLE_EQ(motion->pitch, 1.5);

    // Knots of 1852 m.
    c.Parse("$GPRMC,123520,A,4807.038,N,01131.000,E,10,084.4,140324,003.1,W");
    EXPECT_DOUBLE_EQ(c.Find<CRawDataSpeed>(RAWDATA_SPEED)->speed, 18.52);

    c.Parse(("$GPGGA," + std::string(250, '1')).c_str());
    EXPECT_TRUE(c.records.empty());   // 257 characters

    // "$PASHR,POS" only under its own bit; the "$PASHR" entry excludes it.
    const char* pos2 = "$PASHR,POS,0,10,123519.00,4807.038,N,01131.000,E,545.4,,84.4,10,0,1.5,0.9,1.2,";
    c.parser.sentenceMask = 0xFFFFFFFFu & ~NMEAIN_PASHR_POS;
    c.Parse(pos2);
    EXPECT_EQ(c.ValueRecords(), 0u);
    c.parser.sentenceMask = 0xFFFFFFFFu;
    c.Parse(pos2);
    EXPECT_EQ(c.Find<CRawDataGps>(RAWDATA_GPS)->fixQuality, 1);
    EXPECT_EQ(c.Find<CRawDataDop>(RAWDATA_DOP)->flags, 7);

    // Unchecking the ground speed of VTG keeps its course.
    c.parser.sentenceMask = 0xFFFFFFFFu & ~NMEAIN_VTG_SPEED;
    c.Parse("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K");
    EXPECT_EQ(c.Find<CRawDataSpeed>(RAWDATA_SPEED), nullptr);
    EXPECT_DOUBLE_EQ(c.Find<CRawDataHeading>(RAWDATA_HEADING)->trueHeading, 54.7);
    // No sentence selected: traces only.
    c.parser.sentenceMask = 0;
    c.Parse("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K");
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records[0]->type, RAWDATA_TRACE);
}

// The fix quality of GGA and of Trimble's GGK becomes the same fix code here as in the host's
// own parser: one table for both parsers.
TEST(NmeaSentenceParserTest, FixQualityAsTheHostReadsIt)
{
    struct Case {
        long quality;
        int gga, ggk;
    } cases[] = {
        // GGA: 6 is dead reckoning (no fix), 9 a satellite-based differential fix, 4 RTK fixed and
        // 5 RTK float. GGK: 2, 6 and 8 are RTK float, 3, 7 and 9 RTK fixed, 4, 5, 10, 11 and 13
        // differential; 12 (location RTK) is no RTK fix.
        {0, 0, 0},  {1, 1, 1},  {2, 2, 4},  {3, 1, 5},  {4, 5, 2},  {5, 4, 2},  {6, 0, 4},   {7, 1, 5},
        {8, 1, 4},  {9, 2, 5},  {10, 1, 2}, {11, 1, 2}, {12, 1, 1}, {13, 1, 2}, {14, 1, 1}, {99, 1, 1},
        {4294967298, 1, 1},   // beyond int: none of the listed values (a signed quality is refused)
    };
    Collected plugin;
    CNMEAParser host;
    const auto hostFix = [&host](const std::string& sentence) {
        std::vector<CRawData*> records;
        host.Parse(sentence.c_str(), records, 1e9);
        int fix = -1;
        for (CRawData* r : records) {
            if (r->type == RAWDATA_GPS)
                fix = static_cast<CRawDataGps*>(r)->fixQuality;
            delete r;
        }
        return fix;
    };
    for (const Case& k : cases) {
        const std::string q = std::to_string(k.quality);
        const std::pair<std::string, int> sentences[] = {
            {"$GPGGA,123519,5230.5000,N,01131.000,E," + q + ",08,0.9,545.4,M,46.9,M,,", k.gga},
            {"$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E," + q + ",09,1.9,EHT150.790,M", k.ggk},
        };
        for (const auto& [sentence, fix] : sentences) {
            plugin.Parse(sentence.c_str());
            auto* gps = plugin.Find<CRawDataGps>(RAWDATA_GPS);
            ASSERT_NE(gps, nullptr) << sentence;
            EXPECT_EQ(gps->fixQuality, fix) << "plug-in: " << sentence;
            EXPECT_EQ(hostFix(sentence), fix) << "host: " << sentence;
        }
    }
}

TEST(NmeaSentenceParserTest, GgaKeepsEachHeightThatReads)
{
    // Each height that reads is kept: -9999 for one that does not, and the ellipsoidal height
    // needs both.
    constexpr double none = -9999.0;
    struct Case {
        const char* tail;   // fields 9 on
        int posFlags, gpsFlags;
        double msl, separation, ellipsoid;
    } cases[] = {
        {"545.4,M,46.9,M,2.0,0133", 5, 0xF, 545.4, 46.9, 592.3},
        {"221.921,M,,,,", 5, 3, 221.921, none, none},
        {",M,46.9,M,,", 5, 3, none, 46.9, none},
        {"100,f,10,F,,", 5, 3, 30.48, 3.048, 33.528},
        {",M,,M,,", 1, 3, 0.0, 0.0, 0.0},
    };
    Collected c;
    for (const Case& k : cases) {
        const std::string sentence = std::string("$GPGGA,123519,5230.5000,N,01131.000,E,1,08,0.9,") + k.tail;
        c.Parse(sentence.c_str());
        auto* pos = c.Find<CRawDataPosition>(RAWDATA_POSITION);
        auto* gps = c.Find<CRawDataGps>(RAWDATA_GPS);
        ASSERT_NE(pos, nullptr) << sentence;
        ASSERT_NE(gps, nullptr) << sentence;
        EXPECT_NE(c.Find<CRawDataDop>(RAWDATA_DOP), nullptr) << sentence;
        EXPECT_EQ(pos->flags, k.posFlags) << sentence;
        EXPECT_EQ(gps->flags, k.gpsFlags) << sentence;
        EXPECT_NEAR(pos->mslHeight, k.msl, 1e-9) << sentence;
        EXPECT_NEAR(pos->geoidSeparation, k.separation, 1e-9) << sentence;
        EXPECT_NEAR(pos->ellipsoidHeight, k.ellipsoid, 1e-9) << sentence;
    }

    // A grid fix with only its orthometric height.
    c.Parse("$GPGMP,123519,UTM,31U,500000.0,5800000.0,D,08,0.9,12.5,,2.0,0133");
    auto* grid = c.Find<CRawDataPosition>(RAWDATA_POSITION);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->flags, 6);
    EXPECT_DOUBLE_EQ(grid->mslHeight, 12.5);
    EXPECT_DOUBLE_EQ(grid->ellipsoidHeight, none);

    // The real receiver of a sounder that never sends the separation.
    const QString path = bvtest::SharedTestData(QStringLiteral("nmea/humminbird-M37.log"));
    BV_REQUIRE_PEER_FILE(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int checked = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.mid(3, 3) != "GGA")
            continue;
        c.Parse(line.constData());
        auto* pos = c.Find<CRawDataPosition>(RAWDATA_POSITION);
        ASSERT_NE(pos, nullptr) << line.constData();
        EXPECT_EQ(pos->flags, 5) << line.constData();
        EXPECT_DOUBLE_EQ(pos->mslHeight, line.split(',')[9].toDouble()) << line.constData();
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

TEST(NmeaSentenceParserTest, GgaWithoutTrailingFieldsIsRead)
{
    // A receiver that leaves the age and station fields out sends 13 or 14 fields; what is there
    // is read, what is missing is not posted.
    struct Case {
        const char* tail;   // fields 9 on
        std::size_t values;
        int gpsFlags;
    } cases[] = {
        {"545.4,M,46.9,M,2.0,0133", 3, 0xF},
        {"545.4,M,46.9,M,2.0", 3, 0xB},
        {"545.4,M,46.9,M*76", 3, 0x3},
        {"545.4,M,46.9", 0, 0},   // 12 fields: the unit of the separation is missing
    };
    Collected c;
    for (const Case& k : cases) {
        const std::string sentence = std::string("$GPGGA,123519,5230.5000,N,01131.000,E,1,08,0.9,") + k.tail;
        c.Parse(sentence.c_str());
        ASSERT_FALSE(c.records.empty()) << sentence;   // the checksum passed
        EXPECT_EQ(c.ValueRecords(), k.values) << sentence;
        if (k.values == 0)
            continue;
        auto* pos = c.Find<CRawDataPosition>(RAWDATA_POSITION);
        ASSERT_NE(pos, nullptr) << sentence;
        EXPECT_EQ(pos->flags, 5) << sentence;
        EXPECT_NEAR(pos->ellipsoidHeight, 592.3, 1e-9) << sentence;
        EXPECT_EQ(c.Find<CRawDataGps>(RAWDATA_GPS)->flags, k.gpsFlags) << sentence;
        EXPECT_EQ(c.Find<CRawDataGps>(RAWDATA_GPS)->fixQuality, 1) << sentence;
        EXPECT_DOUBLE_EQ(c.Find<CRawDataDop>(RAWDATA_DOP)->hdop, 0.9) << sentence;
    }
}

TEST(NmeaSentenceParserTest, FuzzyCasesPostNothingInvalid)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("nmea/nmea-fuzzy-cases.log"));
    BV_REQUIRE_PEER_FILE(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Collected c;
    int positions = 0;
    while (!file.atEnd()) {
        c.Parse(file.readLine().constData());
        for (const auto& r : c.records) {
            if (r->type == RAWDATA_POSITION) {
                auto* p = static_cast<CRawDataPosition*>(r.get());
                EXPECT_NEAR(p->latitude, 41.575, 0.01);
                ++positions;
            }
        }
    }
    EXPECT_GT(positions, 0);
}

// ---------------------------------------------------------------------------------------------
// The real plug-in on real links

namespace {

class NmeaInputPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
        s_root = bvtest::NewTempFolder(QStringLiteral("nmearoot"));
        QDir().mkpath(s_root + QStringLiteral("/Plugins"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(BV_NMEAINPUT_SO), s_root + QStringLiteral("/Plugins/NmeaInput.so")));
        bvplatform::SetProgramRootOverride(s_root);
        s_manager = new CPluginManager;
        s_plugin = s_manager->CreatePlugin(QStringLiteral("Bathovista NMEA0183 plugin #1"));
    }
    static void TearDownTestSuite()
    {
        delete s_plugin;
        delete s_manager;
        s_plugin = nullptr;
        s_manager = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_plugin, nullptr);
        m_sink = std::make_unique<bvtest::CRecordSink>();
        m_window = RegisterMessageWindow(m_sink.get());
    }
    void TearDown() override { s_plugin->StopPlugin(); }

    int Start(CDeviceConfig& config)
    {
        config.id = 3;
        config.pluginName = QStringLiteral("Bathovista NMEA0183 plugin #1");
        s_plugin->PutConfig(&config);
        s_plugin->PutParent(m_window);
        return s_plugin->StartPlugin();
    }
    void ExpectInOrder(int lines)
    {
        ASSERT_TRUE(bvtest::PumpUntil([&] { return m_sink->Depths().size() >= static_cast<size_t>(lines); }));
        const std::vector<double> depths = m_sink->Depths();
        ASSERT_EQ(depths.size(), static_cast<size_t>(lines));
        for (int i = 0; i < lines; ++i)
            EXPECT_DOUBLE_EQ(depths[i], 1.0 + i * 0.5);
        for (const auto& r : m_sink->records)
            EXPECT_EQ(r->word, 3u);
    }
    // Opening a serial port purges what came before: depth sentences of 100 m, 101 m, ... go out
    // until one comes through, then the records of the probes are forgotten.
    bool WaitForSerialLink(int peer)
    {
        const bool through = bvtest::ProbeUntilThrough(
            [peer](int k) {
                QByteArray s = "$SDDPT," + QByteArray::number(100 + k) + ".0,0.0***";
                InsertSentenceChecksum(s);
                return bvtest::WriteAll(peer, s + "\r\n");
            },
            [this](int k) {
                const std::vector<double> depths = m_sink->Depths();
                return !depths.empty() && depths.back() == 100.0 + k;
            });
        m_sink->records.clear();
        return through;
    }
    static QByteArray Lines(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            QByteArray s = QByteArray("$SDDPT,") + QByteArray::number(1.0 + i * 0.5, 'f', 1) + ",0.0***";
            InsertSentenceChecksum(s);
            out += "junk" + s + "\r\n";   // text before the "$" is skipped
        }
        return out;
    }

    static QString s_root;
    static CPluginManager* s_manager;
    static CPlugin* s_plugin;
    std::unique_ptr<bvtest::CRecordSink> m_sink;
    HWND m_window = nullptr;
};
QString NmeaInputPluginTest::s_root;
CPluginManager* NmeaInputPluginTest::s_manager = nullptr;
CPlugin* NmeaInputPluginTest::s_plugin = nullptr;

} // namespace

TEST_F(NmeaInputPluginTest, SerialPseudoTerminal)
{
    BV_REQUIRE_PEER("socat");
    bvtest::CSocatPair pair(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
    ASSERT_TRUE(pair.Start());
    ASSERT_TRUE(bvplatform::MapSerialPort(44, pair.linkA));
    const int peer = pair.OpenPeerEnd();
    ASSERT_GE(peer, 0);
    CDeviceConfig config;
    config.connection = 0;
    config.serialPort = 44;
    config.serialSpeed = 9600;
    ASSERT_EQ(Start(config), 0);
    ASSERT_TRUE(WaitForSerialLink(peer));
    ASSERT_TRUE(bvtest::WriteAll(peer, Lines(20)));
    ExpectInOrder(20);
    s_plugin->StopPlugin();
    ::close(peer);
}

TEST_F(NmeaInputPluginTest, LoopbackTcpServer)
{
    bvtest::CTcpServer server;
    ASSERT_TRUE(server.Listening());
    CDeviceConfig config;
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = server.Port();
    ASSERT_EQ(Start(config), 0);
    const int client = server.Accept(10000);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(bvtest::WriteAll(client, Lines(20)));
    ExpectInOrder(20);
    s_plugin->StopPlugin();
    ::close(client);
}

// One datagram per epoch holding a position and a heading sentence, each ending in CR LF: every
// sentence is read. A datagram of one sentence without a line end is read as before.
TEST_F(NmeaInputPluginTest, UdpDatagramsOfSeveralSentences)
{
    CDeviceConfig config;
    config.connection = 1;
    config.socketType = 1;
    config.socketPortLocal = bvtest::UnusedUdpPort();
    ASSERT_EQ(Start(config), 0);
    // Datagrams sent before the port is bound are lost: probe until one comes through.
    ASSERT_TRUE(bvtest::ProbeUntilThrough(
        [&](int k) {
            QByteArray s = "$SDDPT," + QByteArray::number(100 + k) + ".0,0.0***";
            InsertSentenceChecksum(s);
            return bvtest::SendDatagram(config.socketPortLocal, s);
        },
        [&](int k) {
            const std::vector<double> depths = m_sink->Depths();
            return !depths.empty() && depths.back() == 100.0 + k;
        }));
    // The last probe's depth is here: earlier probes came before it or were lost.
    m_sink->records.clear();

    constexpr int kEpochs = 12;
    for (int i = 0; i < kEpochs; ++i) {
        QByteArray gga = "$GPGGA,1235" + QByteArray::number(10 + i) + ",5230." + QByteArray::number(1000 + i) +
                         ",N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,***";
        QByteArray hdt = "$HEHDT," + QByteArray::number(10.5 + i, 'f', 1) + ",T***";
        InsertSentenceChecksum(gga);
        InsertSentenceChecksum(hdt);
        ASSERT_TRUE(bvtest::SendDatagram(config.socketPortLocal, gga + "\r\n" + hdt + "\r\n"));
    }
    QByteArray last = "$SDDPT,7.5,0.0***";
    InsertSentenceChecksum(last);
    ASSERT_TRUE(bvtest::SendDatagram(config.socketPortLocal, last));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !m_sink->Depths().empty(); }, 10000))
        << m_sink->Count(RAWDATA_POSITION) << " positions";

    std::vector<double> latitudes;
    std::vector<double> headings;
    for (const auto& r : m_sink->records) {
        if (r->type == RAWDATA_POSITION)
            latitudes.push_back(static_cast<const CRawDataPosition*>(r.record.get())->latitude);
        if (r->type == RAWDATA_HEADING)
            headings.push_back(static_cast<const CRawDataHeading*>(r.record.get())->trueHeading);
    }
    ASSERT_EQ(latitudes.size(), static_cast<size_t>(kEpochs));
    ASSERT_EQ(headings.size(), static_cast<size_t>(kEpochs));
    for (int i = 0; i < kEpochs; ++i) {
        EXPECT_NEAR(latitudes[i], 52.0 + (30.1 + i * 0.0001) / 60.0, 1e-9) << i;
        EXPECT_DOUBLE_EQ(headings[i], 10.5 + i) << i;
    }
    EXPECT_EQ(m_sink->Depths(), std::vector<double>{7.5});
    s_plugin->StopPlugin();
}
