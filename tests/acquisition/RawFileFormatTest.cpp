// The RAW text of a raw data file: record and header lines byte for byte, load and save round
// trips, refusals and damaged input.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>

#include "RawFileTestSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataHeartbeat.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTimeSync.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"

using bvtest::CInstalledHost;
using bvtest::Lines;
using bvtest::ReadAll;
using bvtest::WriteAll;
using bvtest::CLogCapture;

namespace {

template <class T>
T* Stamp(T* r, WORD flags, DWORD word, double time, double latency)
{
    r->flags = flags;
    r->word = word;
    r->time = time;
    r->latency = latency;
    return r;
}

struct LineCase {
    const char* name;
    std::function<CRawData*()> make;
    const char* line;   // null: the kind has no RAW line
};

std::vector<LineCase> LineCases()
{
    return {
        {"depth", [] { auto* r = Stamp(new CRawDataDepth, 3, 5, 1700000000.5, 0.2); r->depthLo = 10.25; r->depthHi = 12.5; return r; },
         "DPT 00000003 00000005 1700000000.500 0.200 10.250 12.500"},
        {"position", [] {
             auto* r = Stamp(new CRawDataPosition, 7, 0x103, 1700000000.25, 0.1);
             r->easting = 600000.5; r->northing = 5770000.25; r->ellipsoidHeight = 45.1; r->mslHeight = 2.3;
             r->longitude = 4.5; r->latitude = 52.1; r->utcTime = 123456.7; return r; },
         "POS 00000007 00000103 1700000000.250 0.100 600000.500 5770000.250 45.100 2.300 4.500000000 52.100000000 123456.700"},
        {"heading", [] { auto* r = Stamp(new CRawDataHeading, 3, 1, 1.0, 0.0); r->trueHeading = 271.5; r->magneticHeading = 270.25; return r; },
         "HDG 00000003 00000001 1.000 0.000 271.50 270.25"},
        {"speed", [] { auto* r = Stamp(new CRawDataSpeed, 0, 0xFF, 2.5, 0.05); r->speed = 9.26; return r; },
         "SPD 00000000 000000FF 2.500 0.050 9.26"},
        {"tide", [] { auto* r = Stamp(new CRawDataTide, 0, 2, 3.0, 0.0); r->tide = -0.75; return r; },
         "TID 00000000 00000002 3.000 0.000 -0.750"},
        {"motion", [] { auto* r = Stamp(new CRawDataMotion, 7, 4, 4.125, 0.0); r->heave = 0.12; r->pitch = -1.5; r->roll = 2.25; return r; },
         "MOT 00000007 00000004 4.125 0.000 0.120 -1.500 2.250"},
        {"gps", [] { auto* r = Stamp(new CRawDataGps, 0xF, 6, 5.0, 0.0); r->fixQuality = 5; r->satellites = 14; r->stationId = 117; r->correctionAge = 3; return r; },
         "GPS 0000000F 00000006 5.000 0.000 5 14 117 3"},
        {"dop", [] { auto* r = Stamp(new CRawDataDop, 7, 7, 6.0, 0.0); r->hdop = 0.8; r->vdop = 1.2; r->pdop = 1.44; return r; },
         "DOP 00000007 00000007 6.000 0.000 0.80 1.20 1.44"},
        {"trace", [] { auto* r = Stamp(new CRawDataTrace, 0, 2, 7.0, 0.0); r->SetText("$GPHDT,271.5,T*3C"); return r; },
         "TRC 00000000 00000002 7.000 0.000 $GPHDT,271.5,T*3C"},
        {"annotation", [] { auto* r = Stamp(new CRawDataAnnotation, 0, 0, 8.0, 0.0); r->label = QStringLiteral("Pier \u00e9st"); return r; },
         "ANN 00000000 00000000 8.000 0.000 Pier \xc3\xa9st"},
        {"bottom", [] { auto* r = Stamp(new CRawDataBottom, 0, 9, 9.0, 0.0); for (int i = 0; i < 8; ++i) r->values[i] = i + 0.5; return r; },
         "BTM 00000000 00000009 9.000 0.000 0.500 1.500 2.500 3.500 4.500 5.500 6.500 7.500"},
        {"sound", [] { auto* r = Stamp(new CRawDataSound, 0, 10, 10.0, 0.0); r->soundVelocity = 1487.5; return r; },
         "SVS 00000000 0000000A 10.000 0.000 1487.500"},
        {"timesync", [] {
             auto* r = Stamp(new CRawDataTimeSync, 0, 11, 11.0, 0.0);
             r->gnssTime = 1700000000.2; r->receiveTime = 1700000000.45; r->day = 14; r->month = 11; r->year = 2023; return r; },
         "SYN 00000000 0000000B 11.000 0.000 1700000000.200 1700000000.450 0.000 14 11 2023 0.0"},
        {"heartbeat", [] { return Stamp(new CRawDataHeartbeat, 0, 1, 12.0, 0.0); }, nullptr},
        {"echo block", [] { auto* r = Stamp(new CRawDataBin, 1, 1, 13.0, 0.0); r->SetData("abc", 3); return r; }, nullptr},
    };
}

class RawFileFormat : public ::testing::Test {
protected:
    void SetUp() override { folder = bvtest::NewTempFolder(); }
    QString folder;
};

} // namespace

TEST_F(RawFileFormat, EveryRecordKindWritesItsLineAndReadsItBack)
{
    CRawDataFile file;
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRawData> record(c.make());
        std::string out;
        const bool written = CRawDataFile::WriteRecordLine(record.get(), out);
        if (!c.line) {
            EXPECT_FALSE(written);
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_TRUE(written);
        EXPECT_EQ(out, std::string(c.line) + "\r\n");
        std::unique_ptr<CRawData> back(file.ParseLine(out.data(), out.size() - 1));   // with the CR
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->Equals(*record));
    }
}

// A received text or a label with line ends in it still gives one line: each CR and LF in it
// becomes a space, and the lines already in the block keep theirs.
TEST_F(RawFileFormat, LineEndsInsideATextOrLabelBecomeSpaces)
{
    std::string out = "TRC 00000000 00000002 6.000 0.000 before\r\n";
    const std::string before = out;
    CRawDataTrace trace;
    trace.time = 7.0;
    trace.word = 2;
    trace.SetText("A\rB\nC");
    CRawDataAnnotation note;
    note.time = 8.0;
    note.label = QStringLiteral("one\r\ntwo");
    ASSERT_TRUE(CRawDataFile::WriteRecordLine(&trace, out));
    ASSERT_TRUE(CRawDataFile::WriteRecordLine(&note, out));
    EXPECT_EQ(out, before + "TRC 00000000 00000002 7.000 0.000 A B C\r\n"
                            "ANN 00000000 00000000 8.000 0.000 one  two\r\n");
}

TEST_F(RawFileFormat, HeaderLinesInOrderWithoutPasswords)
{
    CInstalledHost installed;
    auto& host = installed.host;
    host.map = {9002, 9002, 160, 6258, 7019, 8901};
    host.unitsPerMetre = 1.0 / 0.3048;
    host.rtk.geoidModel = 12;
    host.rtk.geoidFile = QStringLiteral("egm08.gtx");
    host.rtk.antennaHeight = 2.0;
    host.calibration.enableOffsetSounder = 1;
    host.calibration.offsetSounder = 0.5;
    host.devices = {{1, 0, QStringLiteral("Simulator"), QStringLiteral("Speed=5")},
                    {7, 2, QStringLiteral("RtkCorrections"),
                     QStringLiteral("Host=caster.example;User=boat;PassWord=s3cret;Mount=RTCM3")}};

    CRawDataFile file;
    file.name = QStringLiteral(" Line 1\r\nnorth ");
    file.comment = QStringLiteral("caf\u00e9");
    file.timeZone = QStringLiteral("-60 \"W. Europe Standard Time\"");
    auto* depth = Stamp(new CRawDataDepth, 1, 1, 1700000000.5, 0.0);
    depth->depthLo = 3.0;
    file.AddRecord(depth);
    const QString target = folder + QStringLiteral("/Modified/RAW00001");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Modified")));
    ASSERT_EQ(file.Save(&target), 0);
    EXPECT_EQ(file.modified, 0);
    EXPECT_EQ(file.name, QStringLiteral("Line 1  north"));

    const QByteArray expected =
        "NAM Line 1  north\r\n"
        "CMT caf\xc3\xa9\r\n"
        "MOD 1\r\n"
        "VIS 1\r\n"
        "TZI -60 \"W. Europe Standard Time\"\r\n"
        "HUN 9002\r\n"
        "VUN 9002\r\n"
        "PRJ 160\r\n"
        "DTM 6258\r\n"
        "ELL 7019\r\n"
        "PRM 8901\r\n"
        "GEO 12 \"egm08.gtx\"\r\n"
        "ANT 6.562\r\n"
        "DFT 1.640\r\n"
        "VER 9.4\r\n"
        "BLD 9.4.32.1118\r\n"
        "DEV 1 0 \"Simulator\" \"Speed=5\"\r\n"
        "DEV 7 2 \"RtkCorrections\" \"Host=caster.example;User=boat;Mount=RTCM3\"\r\n"
        "DPT 00000004 00000000 1700000000.500 0.000 0.000 0.000\r\n"
        "DPT 00000001 00000001 1700000000.500 0.000 3.000 0.000\r\n";
    const QByteArray written = ReadAll(target);
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    EXPECT_FALSE(written.contains("s3cret"));

    // Without a geodesy configuration only the lines from HUN to BLD are left out.
    host.haveGeodesy = false;
    ASSERT_EQ(file.Save(&target), 0);
    const QList<QByteArray> lines = Lines(ReadAll(target));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[4], QByteArray("TZI -60 \"W. Europe Standard Time\""));
    EXPECT_TRUE(lines[5].startsWith("DEV 1 0 "));
    EXPECT_TRUE(lines[7].startsWith("DPT 00000004"));
}

// A recording written again - renamed on disk and reopened, saved as its edited copy, taken back
// from a rescue - keeps every header line it was recorded with, whatever coordinate system and
// devices the program runs with by then. A file without such lines takes the running ones.
TEST_F(RawFileFormat, ARecordingWrittenAgainKeepsItsOwnHeader)
{
    CInstalledHost installed;
    auto& host = installed.host;
    host.map = {9002, 9002, 160, 6258, 7019, 8901};
    host.rtk.geoidModel = 12;
    host.rtk.geoidFile = QStringLiteral("egm08.gtx");
    host.rtk.antennaHeight = 2.0;
    host.devices = {{1, 0, QStringLiteral("Simulator"), QStringLiteral("Speed=5")},
                    {7, 2, QStringLiteral("RtkCorrections"), QStringLiteral("Host=caster.example;Password=x;Mount=RTCM3")}};
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/RawData")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Modified")));
    const QString recorded = folder + QStringLiteral("/RawData/RAW00001");
    {
        CRawDataFile recording;
        recording.name = QStringLiteral("RAW00001");
        auto* depth = Stamp(new CRawDataDepth, 1, 1, 1700000000.5, 0.0);
        depth->depthLo = 3.0;
        recording.AddRecord(depth);
        ASSERT_EQ(recording.Save(&recorded), 0);
    }
    const QByteArray original = ReadAll(recorded);
    const QList<QByteArray> header = Lines(original).mid(0, 18);
    ASSERT_EQ(header.size(), 18);
    ASSERT_EQ(header[16], QByteArray("DEV 1 0 \"Simulator\" \"Speed=5\""));
    ASSERT_EQ(header[17], QByteArray("DEV 7 2 \"RtkCorrections\" \"Host=caster.example;Mount=RTCM3\""));

    // The project moves to another system and other devices.
    host.map = {9001, 9001, 31, 6326, 7030, 8901};
    host.rtk.geoidModel = 3;
    host.rtk.antennaHeight = 1.0;
    host.devices = {{2, 5, QStringLiteral("NmeaInput"), QStringLiteral("Port=3")}};

    const QString renamed = folder + QStringLiteral("/RawData/RAW00009");
    ASSERT_TRUE(QFile::rename(recorded, renamed));
    const struct {
        const char* name;
        QString target;
        QByteArray mod;
        bool cloned;   // a copy of the reopened file is written (as an edit's undo step keeps it)
    } cases[] = {
        {"renamed and reopened", renamed, "MOD 0", false},
        {"its edited copy", folder + QStringLiteral("/Modified/RAW00009"), "MOD 1", false},
        {"rescued and taken back", folder + QStringLiteral("/RawData/RAW00010"), "MOD 0", false},
        {"a copy of it in memory", folder + QStringLiteral("/Modified/RAW00011"), "MOD 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRawDataFile loaded;
        ASSERT_EQ(loaded.Load(&renamed), 0);
        std::unique_ptr<CRawDataFile> copy(c.cloned ? loaded.Clone() : nullptr);
        CRawDataFile& reopened = c.cloned ? *copy : loaded;
        ASSERT_EQ(reopened.Save(&c.target), 0);
        QByteArray expected = original;
        expected.replace("MOD 0\r\n", c.mod + "\r\n");
        EXPECT_EQ(ReadAll(c.target).toStdString(), expected.toStdString());
        // Saved a second time from memory: still the same.
        ASSERT_EQ(reopened.Save(&c.target), 0);
        EXPECT_EQ(ReadAll(c.target).toStdString(), expected.toStdString());
    }

    // A file without them (written elsewhere) takes the running system and devices; a value it
    // has but that is not a number is not its own either.
    const QString bare = folder + QStringLiteral("/RawData/RAW00020");
    ASSERT_TRUE(WriteAll(bare, "PRJ 1x\r\nELL 7019\r\nDPT 00000001 00000001 1700000000.500 0.000 3.000 0.000\r\n"));
    CRawDataFile foreign;
    ASSERT_EQ(foreign.Load(&bare), 0);
    ASSERT_EQ(foreign.Save(&bare), 0);
    const QList<QByteArray> lines = Lines(ReadAll(bare));
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines.mid(5, 6), (QList<QByteArray>{"HUN 9001", "VUN 9001", "PRJ 31", "DTM 6326", "ELL 7019", "PRM 8901"}));
    EXPECT_EQ(lines[16], QByteArray("DEV 2 5 \"NmeaInput\" \"Port=3\""));
}

TEST_F(RawFileFormat, SaveLoadSaveKeepsEveryKindByteForByte)
{
    CInstalledHost installed;
    CRawDataFile file;
    file.name = QStringLiteral("RAW00001");
    file.comment = QStringLiteral("harbour entrance");
    bvtest::FillEveryKind(file);
    const QString first = folder + QStringLiteral("/RAW00001");
    const QString second = folder + QStringLiteral("/RAW00002");
    ASSERT_EQ(file.Save(&first), 0);

    CRawDataFile loaded;
    ASSERT_EQ(loaded.Load(&first), 0);
    EXPECT_EQ(loaded.modified, 0);
    ASSERT_EQ(loaded.GetRecordCount(), file.GetRecordCount());   // the two markers included
    for (std::uint32_t i = 0; i < file.GetRecordCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(loaded.records[i]->Equals(*file.records[i]));
    }
    EXPECT_TRUE(loaded.HasRecordType(RAWDATA_TIMESYNC));
    EXPECT_EQ(loaded.name, file.name);
    EXPECT_EQ(loaded.comment, file.comment);
    EXPECT_EQ(loaded.geoidText, QStringLiteral("0 \"\""));

    ASSERT_EQ(loaded.Save(&second), 0);
    const QByteArray a = ReadAll(first);
    EXPECT_EQ(a, ReadAll(second));
    // One marker of each kind, the 4000-character trace line whole.
    int markers4 = 0, markers8 = 0, longLines = 0;
    for (const QByteArray& l : Lines(a)) {
        markers4 += l.startsWith("DPT 00000004 ");
        markers8 += l.startsWith("DPT 00000008 ");
        longLines += l.startsWith("TRC ") && l.size() > 4000;
    }
    EXPECT_EQ(markers4, 1);
    EXPECT_EQ(markers8, 1);
    EXPECT_EQ(longLines, 1);
    EXPECT_TRUE(a.contains("\r\nGEO 0 \"\"\r\n"));
}

TEST_F(RawFileFormat, NumbersKeepTheirPointUnderADecimalCommaLocale)
{
    CInstalledHost installed;
    CRawDataFile file;
    auto* depth = Stamp(new CRawDataDepth, 3, 5, 1700000000.5, 0.2);
    depth->depthLo = 10.25;
    depth->depthHi = 12.5;
    file.AddRecord(depth);
    const QString target = folder + QStringLiteral("/RAW00001");
    {
        bvtest::CDecimalCommaLocale comma;
        BV_REQUIRE_DECIMAL_COMMA(comma);
        ASSERT_EQ(file.Save(&target), 0);
        CRawDataFile loaded;
        ASSERT_EQ(loaded.Load(&target), 0);
        ASSERT_EQ(loaded.GetRecordCount(), 3u);
        EXPECT_EQ(static_cast<CRawDataDepth*>(loaded.records[2])->depthLo, 10.25);
    }
    EXPECT_TRUE(ReadAll(target).contains("\r\nDPT 00000003 00000005 1700000000.500 0.200 10.250 12.500\r\n"));
}

TEST_F(RawFileFormat, SaveRefusesWithoutRecordsOrSettingsAndReportsFailure)
{
    CLogCapture log;
    const QString target = folder + QStringLiteral("/RAW00001");
    CRawDataFile empty;
    {
        CInstalledHost installed;
        EXPECT_EQ(empty.Save(&target), -1);
    }
    CRawDataFile file;
    file.AddRecord(Stamp(new CRawDataSpeed, 0, 0, 1.0, 0.0));
    EXPECT_EQ(file.Save(&target), -1);   // no settings store
    EXPECT_FALSE(QFileInfo::exists(target));
    {
        CInstalledHost installed;
        installed.host.haveSettings = false;
        EXPECT_EQ(file.Save(&target), -1);
        installed.host.haveSettings = true;
        // A plain file stands where the folder belongs, so the folder cannot be made.
        QFile blocker(folder + QStringLiteral("/no such folder"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString missing = folder + QStringLiteral("/no such folder/RAW00001");
        EXPECT_EQ(file.Save(&missing), -1);
        EXPECT_EQ(file.modified, 1);
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(log.Contains(QStringLiteral("Cannot create raw data file")));
}

TEST_F(RawFileFormat, AFailedWriteKeepsThePreviousFile)
{
    CInstalledHost installed;
    CLogCapture log;
    const QString target = folder + QStringLiteral("/RAW00001");
    ASSERT_TRUE(WriteAll(target, "NAM old\r\nSPD 00000000 00000000 1.000 0.000 2.00\r\n"));

    CRawDataFile file;
    for (int i = 0; i < 50000; ++i)
        file.AddRecord(Stamp(new CRawDataSpeed, 0, 0, 1.0 + i, 0.0));
    // A file size limit makes the write fail part-way, as a full disk would.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = file.Save(&target);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(file.modified, 1);
    EXPECT_EQ(ReadAll(target), QByteArray("NAM old\r\nSPD 00000000 00000000 1.000 0.000 2.00\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "no temporary file is left";
    EXPECT_TRUE(log.Contains(QStringLiteral("RAW00001")));
    // The system's reason for the write that broke off part-way, not "Unknown error".
    EXPECT_TRUE(log.Contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << qPrintable(log.Texts().join(QLatin1Char('\n')));
    EXPECT_FALSE(log.Contains(QStringLiteral("Unknown error")));
}

TEST_F(RawFileFormat, ReaderRulesForShortAndOddLines)
{
    CRawDataFile file;
    // Eight position fields: no longitude, latitude or time; bit 0x1 is cleared and 0x4 set.
    std::unique_ptr<CRawData> pos(file.ParseLine(std::string("POS 00000003 00000001 5.000 0.000 100.0 200.0 40.0 2.0")));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->flags, 0x6);
    EXPECT_EQ(static_cast<CRawDataPosition*>(pos.get())->northing, 200.0);
    // Longitude and latitude that the line writes as 0 are no position either, so a save and a
    // load give the same flags.
    for (const char* line : {"POS 00000007 00000001 5.000 0.000 1.0 2.0 3.0 4.0 0.00000000007 -0.0000000001 1.0",
                             "POS 00000007 00000001 5.000 0.000 1.0 2.0 3.0 4.0 0.000000000 0.000000000 1.0"}) {
        std::unique_ptr<CRawData> zero(file.ParseLine(std::string(line)));
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(zero->flags, 0x6) << line;
    }
    std::unique_ptr<CRawData> near(file.ParseLine(std::string("POS 00000007 00000001 5.000 0.000 1.0 2.0 3.0 4.0 0.0000000006 0 1.0")));
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->flags, 0x7);   // written as 0.000000001
    // A trace without text, a depth with a missing value, an unknown tag: nothing.
    EXPECT_EQ(file.ParseLine(std::string("TRC 00000000 00000001 5.000 0.000")), nullptr);
    EXPECT_EQ(file.ParseLine(std::string("TRC 00000000 00000001 5.000 0.000   \r")), nullptr);
    EXPECT_EQ(file.ParseLine(std::string("DPT 00000001 00000001 5.000 0.000 3.0")), nullptr);
    EXPECT_EQ(file.ParseLine(std::string("XYZ 00000001 00000001 5.000 0.000 3.0 4.0")), nullptr);
    // An annotation may have an empty label; a GPS line may leave out the correction age.
    std::unique_ptr<CRawData> ann(file.ParseLine(std::string("ANN 00000000 00000000 5.000 0.000\r")));
    ASSERT_NE(ann, nullptr);
    EXPECT_TRUE(static_cast<CRawDataAnnotation*>(ann.get())->label.isEmpty());
    std::unique_ptr<CRawData> gps(file.ParseLine(std::string("GPS 00000007 00000001 5.000 0.000 4 12 31")));
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(static_cast<CRawDataGps*>(gps.get())->stationId, 31);
    // Header lines change the file and give no record.
    EXPECT_EQ(file.ParseLine(std::string("VIS 7\r")), nullptr);
    EXPECT_EQ(file.ParseLine(std::string("NAM  Survey A \r")), nullptr);
    EXPECT_EQ(file.ParseLine(std::string("GEO 0 \"\"\r")), nullptr);
    EXPECT_EQ(file.ParseLine(std::string("DFT 1.250")), nullptr);
    file.visible = 0;
    EXPECT_EQ(file.ParseLine(std::string("VIS 7\r")), nullptr);
    EXPECT_EQ(file.visible, 1);
    EXPECT_EQ(file.name, QStringLiteral("Survey A"));
    EXPECT_EQ(file.geoidModel, 0);
    EXPECT_EQ(file.geoidText, QStringLiteral("0 \"\""));
    EXPECT_EQ(file.draft, 1.25);
}

// A device line may hold NUL bytes (a receiver powering up sends some). A trace text is a C
// string, so each NUL becomes '?': the text stays whole and a load and save keeps every record.
TEST_F(RawFileFormat, TraceTextWithNulBytesKeepsItsRecordAndText)
{
    CInstalledHost installed;
    const QString path = folder + QStringLiteral("/RAW00001");
    using namespace std::string_literals;
    ASSERT_TRUE(WriteAll(path, QByteArray::fromStdString("TRC 00000000 00000001 5.000 0.000 \0$GPHDT,1.0,T\r\n"
                                                         "TRC 00000000 00000001 6.000 0.000 ab\0cd\0\0\r\n"
                                                         "TRC 00000000 00000001 7.000 0.000 \0\r\n"s)));
    const char* const expected[] = {"?$GPHDT,1.0,T", "ab?cd??", "?"};
    CRawDataFile loaded;
    ASSERT_EQ(loaded.Load(&path), 0);
    ASSERT_EQ(loaded.GetRecordCount(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(static_cast<CRawDataTrace*>(loaded.records[i])->text, expected[i]) << i;

    const QString saved = folder + QStringLiteral("/RAW00002");
    ASSERT_EQ(loaded.Save(&saved), 0);
    CRawDataFile again;
    ASSERT_EQ(again.Load(&saved), 0);
    ASSERT_EQ(again.GetRecordCount(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(again.records[i]->Equals(*loaded.records[i])) << i;

    // The same from a device: the record keeps every byte after the NUL.
    CRawDataTrace trace;
    ASSERT_TRUE(trace.SetText("\0\0A*", 4));
    EXPECT_STREQ(trace.text, "??A*");
}

// A time that is not a finite number (a damaged file) gives no record: such a record could not be
// placed in time and made the order of the others differ from one load to the next.
TEST_F(RawFileFormat, RecordsWithoutAFiniteTimeAreNotRead)
{
    CInstalledHost installed;
    CLogCapture log;
    const char* const lines[] = {
        "SPD 00000000 00000001 nan 0.000 3.50",
        "SPD 00000000 00000001 -nan 0.000 3.50",
        "SPD 00000000 00000001 inf 0.000 3.50",
        "TRC 00000000 00000001 -INFINITY 0.000 $GPHDT,1.0,T",
    };
    CRawDataFile parsed;
    for (const char* line : lines)
        EXPECT_EQ(parsed.ParseLine(std::string(line)), nullptr) << line;

    const QString path = folder + QStringLiteral("/RAW00001");
    ASSERT_TRUE(WriteAll(path, "SPD 00000000 00000001 9.000 0.000 1.00\r\n"
                               "SPD 00000000 00000001 nan 0.000 2.00\r\n"
                               "SPD 00000000 00000001 2.000 0.000 3.00\r\n"));
    CRawDataFile file;
    ASSERT_EQ(file.Load(&path), 0);
    ASSERT_EQ(file.GetRecordCount(), 2u);
    EXPECT_DOUBLE_EQ(file.records[0]->time, 2.0);
    EXPECT_DOUBLE_EQ(file.records[1]->time, 9.0);
    EXPECT_TRUE(log.Contains(QStringLiteral("line 2 cannot be read")));
}

TEST_F(RawFileFormat, DamagedFilesLoadWhatIsReadableAndLogTheRest)
{
    CInstalledHost installed;
    CLogCapture log;

    // A file cut in the middle of a line: the whole lines before the cut are read.
    CRawDataFile source;
    bvtest::FillEveryKind(source);
    const QString saved = folder + QStringLiteral("/RAW00001");
    ASSERT_EQ(source.Save(&saved), 0);
    QByteArray bytes = ReadAll(saved);
    const qsizetype cut = bytes.indexOf("\r\nBTM ") + 20;
    const QString truncated = folder + QStringLiteral("/RAW00002");
    ASSERT_TRUE(WriteAll(truncated, bytes.left(cut)));
    CRawDataFile a;
    EXPECT_EQ(a.Load(&truncated), 0);
    EXPECT_EQ(a.GetRecordCount(), source.GetRecordCount() - 3);   // BTM, SVS and SYN are lost
    EXPECT_FALSE(a.HasRecordType(RAWDATA_BOTTOM));
    EXPECT_TRUE(a.HasRecordType(RAWDATA_ANNOTATION));
    EXPECT_TRUE(log.Contains(QStringLiteral("incomplete")));

    // Garbage fields, LF-only line ends and a line of two megabytes: the good lines survive.
    const QString garbage = folder + QStringLiteral("/RAW00003");
    ASSERT_TRUE(WriteAll(garbage, "NAM mixed\n"
                                  "DPT zz 00000001 5.000 0.000 1.0 2.0\r\n"
                                  "DPT 00000003 00000001 6.000 0.000 1.0 2.0\n"
                                  "POS 00000002 00000001 abc\r\n"
                                  + QByteArray(2 * 1024 * 1024, 'Q') + "\r\n"
                                  "SPD 00000000 00000001 7.000 0.000 3.50\r\n"));
    CRawDataFile b;
    EXPECT_EQ(b.Load(&garbage), 0);
    ASSERT_EQ(b.GetRecordCount(), 2u);
    EXPECT_EQ(b.records[0]->type, RAWDATA_DEPTH);
    EXPECT_EQ(b.records[1]->type, RAWDATA_SPEED);
    EXPECT_EQ(b.name, QStringLiteral("mixed"));
    EXPECT_TRUE(log.Contains(QStringLiteral("line 2 cannot be read")));
    EXPECT_TRUE(log.Contains(QStringLiteral("line 5 is too long")));

    // A binary file with a RAW name: nothing to read, nothing breaks.
    QByteArray binary;
    for (int i = 0; i < 300000; ++i)
        binary.append(static_cast<char>((i * 7919 + (i >> 3)) & 0xFF));
    const QString bin = folder + QStringLiteral("/RAW00004");
    ASSERT_TRUE(WriteAll(bin, binary));
    CRawDataFile c;
    EXPECT_EQ(c.Load(&bin), 0);
    EXPECT_EQ(c.GetRecordCount(), 0u);
    EXPECT_TRUE(log.Contains(QStringLiteral("RAW00004")));

    // Missing and empty files are refused and leave the file empty and modified.
    CRawDataFile d;
    d.AddRecord(Stamp(new CRawDataSpeed, 0, 0, 1.0, 0.0));
    const QString missing = folder + QStringLiteral("/RAW09999");
    EXPECT_EQ(d.Load(&missing), -1);
    EXPECT_EQ(d.GetRecordCount(), 0u);
    EXPECT_EQ(d.modified, 1);
    const QString empty = folder + QStringLiteral("/RAW00005");
    ASSERT_TRUE(WriteAll(empty, QByteArray()));
    EXPECT_EQ(d.Load(&empty), -1);
    EXPECT_EQ(d.path, empty);
}

TEST_F(RawFileFormat, DeviceAndUnknownLinesAreNotRecordsAndLoadSortsByTime)
{
    const QString path = folder + QStringLiteral("/RAW00001");
    ASSERT_TRUE(WriteAll(path, "MOD 0\r\nPRJ 160\r\nDEV 1 0 \"Simulator\" \"\"\r\n"
                               "SPD 00000000 00000001 9.000 0.000 3.50\r\n"
                               "SPD 00000000 00000002 7.000 0.000 1.50\r\n"
                               "SPD 00000000 00000003 7.000 0.000 2.50\r\n"));
    CLogCapture log;
    CRawDataFile file;
    ASSERT_EQ(file.Load(&path), 0);
    ASSERT_EQ(file.GetRecordCount(), 3u);
    EXPECT_EQ(file.records[0]->word, 2u);
    EXPECT_EQ(file.records[1]->word, 3u);
    EXPECT_EQ(file.records[2]->word, 1u);
    EXPECT_TRUE(log.Lines().empty()) << qPrintable(log.Texts().join('\n'));
}

// Lines in forms this system does not write (exponents, "0x" prefixes, signs, tabs, long digit
// strings, inf and nan) read as the C library's strtod and strtoul read them.
TEST_F(RawFileFormat, FieldsInOtherFormsReadAsTheCLibraryReadsThem)
{
    const char* const lines[] = {
        "DPT 0x3 0X1F 1.7e9 5E-2 +12.5 -0.0",
        "DPT\t00000003\t00000001\t5.000\t0.000\t3.0\t4.0",
        "DPT 3 1 12345678901234567890.5 0 0.1234567890123456789012345 2",
        "DPT -1 1 5 0 1 2",
        "DPT 00000000000000001 fffffffff 5 0 1 2",
        "DPT 1 1 1e-400 inf -nan 1e400",   // a time that is not finite is refused: RecordsWithoutAFiniteTimeAreNotRead
        "DPT 1 1 5. .5 -.25 +0",
        "DPT 1 1 9007199254740993 4503599627370497.5 1 2",
        // Lines as this system writes them up to a field in another form.
        "DPT 00000003 00000001 5.000 0.050 3.0 4.0e1",
        "DPT 00000003 00000001  5.000 0.050 3.0 4.0",
        "DPT 00000003 000000010 5.000 0.050 3.0 4.0",
        "DPT 0000000a 0000FFFF 5.000 0.050 3.0 4.0",
        "DPT 00000003 00000001 5.000 0.050 3.0 12345678901234567.5",
    };
    CRawDataFile file;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::unique_ptr<CRawData> r(file.ParseLine(std::string(line)));
        ASSERT_NE(r, nullptr);
        const auto* d = static_cast<const CRawDataDepth*>(r.get());
        // The same fields read one by one with the C library.
        char* p = const_cast<char*>(line) + 4;
        const WORD flags = static_cast<WORD>(std::strtoul(p, &p, 16));
        const DWORD word = static_cast<DWORD>(std::strtoul(p, &p, 16));
        double v[4];
        for (double& x : v)
            x = std::strtod(p, &p);
        EXPECT_EQ(d->flags, flags);
        EXPECT_EQ(d->word, word);
        const double got[4] = {d->time, d->latency, d->depthLo, d->depthHi};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::memcmp(&got[i], &v[i], sizeof(double)), 0) << "field " << i << ": " << got[i] << " " << v[i];
    }
}
