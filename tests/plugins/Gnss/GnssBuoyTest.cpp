// The GNSS buoy: its lines decoded case by case (time prefix on the day it belongs to, status,
// depth, attitude, "+OK" replies), the status window driven as a user would, and the staged
// plug-in on a socat pseudo-terminal sending its commands to the buoy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "GnssBuoy/BuoyDecoder.h"
#include "GnssBuoy/DialogStatus.h"
#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataTrace.h"
#include "support/NmeaReplay.h"
#include "acquisition/TimeStamping.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "support/GuiSupport.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"

namespace {

// The tests place buoy times in UTC days.
class BuoyUtc {
public:
    BuoyUtc()
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~BuoyUtc()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

constexpr double kDay15 = 1797292800.0;   // 2026-12-15 00:00:00 UTC

QString RowValue(QTreeWidget* grid, const QString& name)
{
    for (int g = 0; g < grid->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = grid->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->text(0) == name)
                return group->child(i)->text(1);
    }
    return QStringLiteral("<absent>");
}

} // namespace

TEST(BuoyDecoderTest, FixtureLines)
{
    BuoyUtc utc;
    CTimeStamping base;
    BuoyStatus status;
    const double now = kDay15 + 43000.0;
    struct Case {
        const char* line;
        const char* sentence;   // the trace record's text ("" for none)
        double time;            // record time
        bool nmea;
        int records;            // device records of the buoy's own sentences
    };
    const Case cases[] = {
        {"12:00:01.500$IMA852,12.34,M", "$IMA852,12.34,M", kDay15 + 43201.5, false, 1},
        {"$IMA852,3.5,M", "$IMA852,3.5,M", 0.0, false, 1},   // no prefix: time 0
        {"12:00:02.0$GPGGA,120002.00,5200.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,*60", "$GPGGA,120002.00,5200.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,*60",
         kDay15 + 43202.0, true, 0},
        {"12:00:03.000$SDDPT,4.5,0.0*56\r\n", "$SDDPT,4.5,0.0*56", kDay15 + 43203.0, true, 0},
        {"12:00:04.000$HMR3400,181.5,-1.5,2.25", "$HMR3400,181.5,-1.5,2.25", kDay15 + 43204.0, false, 2},
        {"12:00:05.000$PTNTHPR,85.9,N,-0.9,N,0.8,N*2C", "$PTNTHPR,85.9,N,-0.9,N,0.8,N*2C", kDay15 + 43205.0, false, 2},
        {"12:00:06.000$HMR3400,181.5,-1.5", "$HMR3400,181.5,-1.5", kDay15 + 43206.0, false, 0},   // two numbers
        {"12:00:07.000$IMA852,nan,M", "$IMA852,nan,M", kDay15 + 43207.0, false, 0},
        {"25:61:00.000$IMA852,1.0,M", "$IMA852,1.0,M", 0.0, false, 1},   // not a time of day
        {"no sentence here", "", 0.0, false, 0},
        {"12:00:08.000$ABC", "$ABC", kDay15 + 43208.0, false, 0},
        // A damaged sentence goes to no parser: the GGA with a wrong checksum is no NMEA for it.
        {"12:00:02.0$GPGGA,120002.00,5200.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,*61", "$GPGGA,120002.00,5200.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,*61",
         kDay15 + 43202.0, false, 0},
        {"12:00:04.000$HMR3400,181.5,-1.5,2.25*00", "$HMR3400,181.5,-1.5,2.25*00", kDay15 + 43204.0, false, 0},
        {"", "", 0.0, false, 0},
    };
    for (const Case& c : cases) {
        CBuoyDecoder::Result r = CBuoyDecoder::Decode(c.line, base, now, status);
        EXPECT_EQ(r.sentence, c.sentence) << c.line;
        EXPECT_DOUBLE_EQ(r.time, c.time) << c.line;
        EXPECT_EQ(r.nmea, c.nmea) << c.line;
        ASSERT_EQ(r.records.size(), static_cast<size_t>(c.records)) << c.line;
    }
    // The values of the buoy's own sentences.
    CBuoyDecoder::Result depth = CBuoyDecoder::Decode("12:00:01.500$IMA852,12.34,M", base, now, status);
    EXPECT_EQ(depth.records[0].first->type, RAWDATA_DEPTH);
    EXPECT_DOUBLE_EQ(static_cast<CRawDataDepth*>(depth.records[0].first.get())->depthHi, 12.34);
    EXPECT_EQ(depth.records[0].second, 0x2);
    CBuoyDecoder::Result hpr = CBuoyDecoder::Decode("1:2:3.4$PTNTHPR,85.9,N,-0.9,N,0.8,N", base, now, status);
    ASSERT_EQ(hpr.records.size(), 2u);
    const auto* motion = static_cast<CRawDataMotion*>(hpr.records[0].first.get());
    EXPECT_DOUBLE_EQ(motion->pitch, -0.9);
    EXPECT_DOUBLE_EQ(motion->roll, 0.8);
    EXPECT_EQ(hpr.records[0].second, 0x6);
    EXPECT_DOUBLE_EQ(static_cast<CRawDataHeading*>(hpr.records[1].first.get())->magneticHeading, 85.9);
    EXPECT_EQ(hpr.records[1].second, 0x2);
    // "%" is data: the sentence keeps it as sent.
    EXPECT_EQ(CBuoyDecoder::Decode("1:2:3.4$STATUS,1,2,12.5V,1,1 100%", base, now, status).sentence,
              "$STATUS,1,2,12.5V,1,1 100%");
}

// The buoy's own sentences: every number field is read whole, or the sentence is refused with
// its reason and changes nothing.
TEST(BuoyDecoderTest, OwnSentencesAreReadWholeOrRefused)
{
    CTimeStamping base;
    struct Case {
        const char* line;
        const char* records;   // the records made, field by field
        const char* status;    // the status after the line, from mode 1, level 2, 12.57 V, 1, 1
        const char* refusal;
    } cases[] = {
        {"$IMA852,12.34,M", "DEPTH 12.340 f=2\n", "1 2 12.57 1 1", ""},
        {"$IMA852,12.34m,M", "", "1 2 12.57 1 1", "depth \"12.34m\" is no number"},
        {"$IMA852,,M", "", "1 2 12.57 1 1", ""},
        {"$HMR3400,181.5,-1.5,2.25", "MOTION pitch=-1.50 roll=2.25 f=6\nHEADING 181.50 f=2\n", "1 2 12.57 1 1", ""},
        {"$HMR3400,181.5,-1.5x,2.25", "", "1 2 12.57 1 1", "pitch \"-1.5x\" is no number"},
        {"$PTNTHPR,85.9,N,-0.9,N,0.8,N*2C", "MOTION pitch=-0.90 roll=0.80 f=6\nHEADING 85.90 f=2\n", "1 2 12.57 1 1",
         ""},
        {"$PTNTHPR,85.9,N,-0.9,N,0.8 deg,N", "", "1 2 12.57 1 1", "roll \"0.8 deg\" is no number"},
        {"$PTNTHPR,85.9,N,-0.9*5,N,0.8,N*33", "", "1 2 12.57 1 1", "pitch \"-0.9*5\" is no number"},
        // The checksum is checked as every NMEA reader checks it: a sentence that does not sum to
        // it is refused whole, one without a checksum is read.
        {"$PTNTHPR,85.9,N,-0.9,N,0.8,N*2D", "", "1 2 12.57 1 1", "its checksum does not match"},
        {"$PTNTHPR,85.9,N,-0.9*5,N,0.8,N*2C", "", "1 2 12.57 1 1", "its checksum does not match"},
        {"$IMA852,12.34,M*00", "", "1 2 12.57 1 1", "its checksum does not match"},
        {"$STATUS,0,1,11.9V,2,0*00", "", "1 2 12.57 1 1", "its checksum does not match"},
        {"$HMR3400,-181.5,-1.5,2.25", "", "1 2 12.57 1 1", "heading \"-181.5\" is no number"},
        {"$IMA852,-12.34,M", "", "1 2 12.57 1 1", "depth \"-12.34\" is no number"},
        {"$STATUS,0,1,11.9V,2,0", "", "0 1 11.9 2 0", ""},
        {"$STATUS,0,1", "", "0 1 12.57 1 1", ""},
        {"$STATUS,0x,1,11.9V,2,0", "", "1 2 12.57 1 1", "mode \"0x\" is no whole number"},
        {"$STATUS,0,1,11.9,2,0", "", "1 2 12.57 1 1", "battery voltage \"11.9\" is no number of volts"},
        {"$STATUS,0,1,1l.9V,2,0", "", "1 2 12.57 1 1", "battery voltage \"1l.9\" is no number"},
        {"$STATUS,0,1,11.9V,2,1 100%", "", "1 2 12.57 1 1", "immersion \"1 100%\" is no whole number"},
    };
    for (const Case& c : cases) {
        BuoyStatus status;
        status.mode = 1;
        status.executionLevel = 2;
        status.batteryVoltage = 12.57;
        status.recordingMode = 1;
        status.immersion = 1;
        const CBuoyDecoder::Result r = CBuoyDecoder::Decode(c.line, base, 1e9, status);
        std::string records;
        for (const auto& [record, flags] : r.records) {
            char text[128] = "";
            if (record->type == RAWDATA_DEPTH)
                std::snprintf(text, sizeof text, "DEPTH %.3f f=%u\n",
                              static_cast<const CRawDataDepth*>(record.get())->depthHi, flags);
            else if (record->type == RAWDATA_MOTION)
                std::snprintf(text, sizeof text, "MOTION pitch=%.2f roll=%.2f f=%u\n",
                              static_cast<const CRawDataMotion*>(record.get())->pitch,
                              static_cast<const CRawDataMotion*>(record.get())->roll, flags);
            else if (record->type == RAWDATA_HEADING)
                std::snprintf(text, sizeof text, "HEADING %.2f f=%u\n",
                              static_cast<const CRawDataHeading*>(record.get())->magneticHeading, flags);
            records += text;
        }
        char state[96];
        std::snprintf(state, sizeof state, "%ld %ld %g %ld %ld", status.mode, status.executionLevel,
                      status.batteryVoltage, status.recordingMode, status.immersion);
        EXPECT_EQ(records, c.records) << c.line;
        EXPECT_EQ(std::string(state), c.status) << c.line;
        EXPECT_EQ(r.refusal, c.refusal) << c.line;
    }
}

// Every public receiver log as a buoy sends it (each sentence behind its time of day) through
// the decoder and, for the sentences it hands on, the NMEA parser the plug-in posts with: every
// fix gpsd reports from a GGA is read at gpsd's place; the buoy hands on no RMC or GLL.
TEST(BuoyDecoderTest, EveryRealLogGivesGpsdsFixes)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_SHARED_DATA(dir);
    ASSERT_EQ(bvtest::ReplayLogs(dir).size(), 51);
    const bvtest::ReplayRun run = bvtest::ReplayEveryLog(dir, [] {
        struct State {
            CTimeStamping base;
            BuoyStatus status;
            CNMEAParser parser;
        };
        auto state = std::make_shared<State>();
        return [state](const QByteArray& s, double t) {
            bvtest::ReplayStep step;
            const CBuoyDecoder::Result r = CBuoyDecoder::Decode("12:00:00.000" + s.toStdString(), state->base, t, state->status);
            if (r.damaged)
                step.refusal = r.refusal;
            if (!r.nmea)
                return step;
            const int before = state->parser.refusedSentences;
            std::vector<CRawData*> records;
            state->parser.Parse(r.sentence.c_str(), records, r.time);
            for (CRawData* record : records) {
                if (record->type == RAWDATA_POSITION)
                    step.fixes.push_back({static_cast<CRawDataPosition*>(record)->latitude,
                                          static_cast<CRawDataPosition*>(record)->longitude});
                delete record;
            }
            if (state->parser.refusedSentences != before)
                step.refusal = state->parser.lastRefusalKind;
            return step;
        };
    }, {"GGA"});
    for (const std::string& miss : run.misses)
        ADD_FAILURE() << miss;
    std::printf("%s", run.table.c_str());
    EXPECT_EQ(run.figure, bvtest::kGgaOnlyFigure);
    // No sentence of a real receiver is damaged: none is refused.
    EXPECT_EQ(run.refusals, "");
}

TEST(BuoyDecoderTest, TimePrefixFollowsTheDayOfEachLine)
{
    BuoyUtc utc;
    // The same time base over two days: a line read just after midnight with a time from just
    // before it stays on the old day; a later one lands on the new day, not the day of loading.
    CTimeStamping base;
    BuoyStatus status;
    EXPECT_DOUBLE_EQ(CBuoyDecoder::Decode("12:00:00.000$IMA852,1,M", base, kDay15 + 43100.0, status).time, kDay15 + 43200.0);
    EXPECT_DOUBLE_EQ(CBuoyDecoder::Decode("23:59:59.900$IMA852,1,M", base, kDay15 + 86405.0, status).time, kDay15 + 86399.9);
    EXPECT_DOUBLE_EQ(CBuoyDecoder::Decode("0:0:4.100$IMA852,1,M", base, kDay15 + 86405.0, status).time, kDay15 + 86404.1);
    EXPECT_DOUBLE_EQ(CBuoyDecoder::Decode("6:0:0.0$IMA852,1,M", base, kDay15 + 3 * 86400.0 + 21000.0, status).time,
                     kDay15 + 3 * 86400.0 + 21600.0);
}

TEST(BuoyDecoderTest, StatusAndReplies)
{
    CTimeStamping base;
    BuoyStatus status;
    CBuoyDecoder::Decode("10:00:00.000$STATUS,1,2,12.57V,1,1", base, 1e9, status);
    EXPECT_EQ(status.mode, 1);
    EXPECT_EQ(status.executionLevel, 2);
    EXPECT_DOUBLE_EQ(status.batteryVoltage, 12.57);
    EXPECT_EQ(status.recordingMode, 1);
    EXPECT_EQ(status.immersion, 1);
    // Fields the line does not supply keep their values.
    CBuoyDecoder::Decode("$STATUS,0,1", base, 1e9, status);
    EXPECT_EQ(status.mode, 0);
    EXPECT_EQ(status.executionLevel, 1);
    EXPECT_DOUBLE_EQ(status.batteryVoltage, 12.57);
    EXPECT_EQ(status.immersion, 1);
    // "+OK" with the two recording files; a name that repeats inside the other stays whole.
    CBuoyDecoder::Result r = CBuoyDecoder::Decode("+OK BUOY_001.raw, BUOY_001.raw.nav", base, 1e9, status);
    EXPECT_EQ(status.file1, QStringLiteral("BUOY_001.raw"));
    EXPECT_EQ(status.file2, QStringLiteral("BUOY_001.raw.nav"));
    EXPECT_TRUE(r.sentence.empty());
}

TEST(BuoyStatusWindow, RowsButtonsAndPicture)
{
    BuoyStatus status;
    std::mutex lock;
    QStringList sent;
    status.mode = 1;
    status.executionLevel = 2;
    status.batteryVoltage = 12.5;
    status.recordingMode = 1;
    status.immersion = 1;
    status.file1 = QStringLiteral("A.raw");
    status.file2 = QStringLiteral("B.raw");
    CDialogStatus window(&status, &lock, [&](const QString& c) { sent << c; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("GnssBuoy Status"));
    EXPECT_FALSE(window.grid->isEnabled());
    ASSERT_EQ(window.grid->topLevelItemCount(), 1);
    EXPECT_EQ(window.grid->topLevelItem(0)->text(0), QStringLiteral("GnssBuoy"));
    EXPECT_EQ(RowValue(window.grid, "Mode"), QStringLiteral("Real-time"));
    EXPECT_EQ(RowValue(window.grid, "Execution Level"), QStringLiteral("Synchronization achieved"));
    EXPECT_EQ(RowValue(window.grid, "Battery Voltage"), QStringLiteral("12.50V"));
    EXPECT_EQ(RowValue(window.grid, "Recording Mode"), QStringLiteral("On"));
    EXPECT_EQ(RowValue(window.grid, "File1"), QStringLiteral("A.raw"));
    EXPECT_EQ(RowValue(window.grid, "Immersive Sensor"), QStringLiteral("In the water"));
    bvtest::SaveScreen(&window, QStringLiteral("gnssbuoy_status"));

    // A mode the table does not know leaves its row out; the timer shows it within a second.
    {
        std::lock_guard<std::mutex> guard(lock);
        status.mode = 7;
    }
    EXPECT_TRUE(bvtest::PumpUntil([&] { return RowValue(window.grid, "Mode") == QStringLiteral("<absent>"); }, 3000));

    QTest::mouseClick(window.onButton, Qt::LeftButton);
    QTest::mouseClick(window.pauseButton, Qt::LeftButton);
    QTest::mouseClick(window.offButton, Qt::LeftButton);
    EXPECT_EQ(sent, QStringList({"SET RECORDING ON", "SET RECORDING PAUSED", "SET RECORDING OFF"}));
    // Recording off empties the file names at once.
    EXPECT_TRUE(status.file1.isEmpty());
    EXPECT_TRUE(status.file2.isEmpty());
    EXPECT_EQ(RowValue(window.grid, "File1"), QString());
}

namespace {

// Reads from the peer until the text arrived or the time is up.
QByteArray ReadPeerUntil(int fd, const QByteArray& wanted, int limitMs)
{
    QByteArray got;
    const double end = GetTimeSeconds() + limitMs / 1000.0;
    while (!got.contains(wanted) && GetTimeSeconds() < end) {
        pollfd p{fd, POLLIN, 0};
        QCoreApplication::processEvents();
        if (::poll(&p, 1, 50) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
    }
    return got;
}

} // namespace

TEST(GnssBuoyPlugin, StagedLibraryOnPseudoTerminal)
{
    BV_REQUIRE_PEER("socat");
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
    const QString root = bvtest::NewTempFolder(QStringLiteral("buoyroot"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_GNSSBUOY_SO), root + QStringLiteral("/Plugins/GnssBuoy.so")));
    bvplatform::SetProgramRootOverride(root);
    auto manager = std::make_unique<CPluginManager>();
    std::unique_ptr<CPlugin> plugin(manager->CreatePlugin(QStringLiteral("GnssBuoy Plugin for Bathovista")));
    ASSERT_NE(plugin, nullptr);

    bvtest::CSocatPair pair(bvtest::NewTempFolder() + "/buoyA", bvtest::NewTempFolder() + "/buoyB");
    ASSERT_TRUE(pair.Start());
    ASSERT_TRUE(bvplatform::MapSerialPort(45, pair.linkA));
    const int peer = pair.OpenPeerEnd();
    ASSERT_GE(peer, 0);
    bvtest::CRecordSink sink;
    HWND window = RegisterMessageWindow(&sink);
    CDeviceConfig config;
    config.id = 5;
    config.pluginName = QStringLiteral("GnssBuoy Plugin for Bathovista");
    config.connection = 0;
    config.serialPort = 45;
    config.serialSpeed = 115200;
    config.serialTimeout = 500;
    config.latency = 250;
    plugin->PutConfig(&config);
    plugin->PutParent(window);
    ASSERT_EQ(plugin->StartPlugin(), 0);

    // Opening the port purges what came before: probe depths until one comes through.
    ASSERT_TRUE(bvtest::ProbeUntilThrough(
        [peer](int k) { return bvtest::WriteAll(peer, "1:0:0.0$IMA852," + QByteArray::number(100 + k) + ",M\r\n"); },
        [&](int k) {
            const std::vector<double> d = sink.Depths();
            return !d.empty() && d.back() == 100.0 + k;
        }));
    sink.records.clear();
    ASSERT_TRUE(bvtest::WriteAll(peer, "12:00:01.500$IMA852,12.34,M\r\n"
                                       "+OK FILE_A.raw,FILE_B.raw\r\n"
                                       "$GPGGA,120002.00,5200.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,*60\r\n"
                                       "12:00:02.500$GPGGA,120002.00,5200.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,*60\r\n"
                                       "12:00:03.000$HMR3400,181.5,-1.5,2.25\r\n"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_HEADING) >= 1; }, 10000));
    const auto depths = sink.Of<CRawDataDepth>(RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_DOUBLE_EQ(depths[0]->depthHi, 12.34);
    EXPECT_EQ(depths[0]->flags, 0x2);
    EXPECT_EQ(depths[0]->word & 0xFF, 5u);
    EXPECT_DOUBLE_EQ(depths[0]->latency, 0.0);
    // Trace records: the depth line, the GGA (the parser adds its own when it can time the
    // sentence), the attitude.
    const auto traces = sink.Of<CRawDataTrace>(RAWDATA_TRACE);
    ASSERT_GE(traces.size(), 3u);
    EXPECT_STREQ(traces[0]->text, "$IMA852,12.34,M");
    EXPECT_DOUBLE_EQ(traces[0]->time, depths[0]->time);
    EXPECT_STREQ(traces[1]->text, "$GPGGA,120002.00,5200.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,*60");
    EXPECT_DOUBLE_EQ(traces[1]->time, 0.0);
    EXPECT_DOUBLE_EQ(traces[0]->latency, 0.25);
    EXPECT_EQ(sink.Count(RAWDATA_POSITION), 1);
    EXPECT_EQ(sink.Count(RAWDATA_MOTION), 1);

    // The status window came with the plug-in: it shows the files within a second, and its
    // "Set recording OFF" button sends the command to the buoy.
    QWidget* status = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("GnssBuoy Status") && w->isVisible())
            status = w;
    ASSERT_NE(status, nullptr);
    auto* grid = status->findChild<QTreeWidget*>(QStringLiteral("grid"));
    auto* off = status->findChild<QPushButton*>(QStringLiteral("recordingOff"));
    ASSERT_TRUE(grid && off);
    EXPECT_TRUE(bvtest::PumpUntil([&] { return RowValue(grid, "File2") == QStringLiteral("FILE_B.raw"); }, 3000));
    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_EQ(RowValue(grid, "File1"), QString());
    EXPECT_TRUE(ReadPeerUntil(peer, "SET RECORDING OFF\r\n", 5000).contains("SET RECORDING OFF\r\n"));

    // Sentences whose fields do not read make no records; the log says which field and why.
    sink.records.clear();
    ASSERT_TRUE(bvtest::WriteAll(peer, "12:00:04.000$GPGGA,120004.00,52x00.0000,N,00400.0000,E,4,12,0.8,1.0,M,45.0,M,,\r\n"
                                       "12:00:05.000$IMA852,12.34m,M\r\n"
                                       "12:00:05.500$IMA852,9.99,M*00\r\n"
                                       "12:00:06.000$HMR3400,181.5,-1.5,2.25\r\n"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_HEADING) >= 1; }, 10000));
    EXPECT_EQ(sink.Count(RAWDATA_POSITION) + sink.Count(RAWDATA_DEPTH), 0);
    // The sentence with a wrong checksum leaves no trace record either.
    for (const CRawDataTrace* trace : sink.Of<CRawDataTrace>(RAWDATA_TRACE))
        EXPECT_STRNE(trace->text, "$IMA852,9.99,M*00");
    EXPECT_TRUE(bvtest::PumpUntil(
        [] {
            const QStringList log = bvtest::TraceLines(QStringLiteral("General"));
            return bvtest::FindTrace(log, QStringLiteral("NMEA sentence refused (latitude \"52x00.0000\" is no ddmm.mmm "
                                                         "of at most 90 degrees)")) >= 0 &&
                   bvtest::FindTrace(log, QStringLiteral("Buoy sentence refused (depth \"12.34m\" is no number)")) >= 0 &&
                   bvtest::FindTrace(log, QStringLiteral("Buoy sentence refused (its checksum does not match): "
                                                         "$IMA852,9.99,M*00")) >= 0;
        },
        5000));

    EXPECT_EQ(plugin->StopPlugin(), 0);
    ::close(peer);
    plugin.reset();
    manager.reset();
}
