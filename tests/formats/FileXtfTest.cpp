// XTF sonar files: the public side-scan recording walked record by record beside the reader,
// sub-bottom imports of small files built here, and broken files that must stop the read.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <memory>

#include "RawFileTestSupport.h"
#include "SounderLogFixtures.h"
#include "acquisition/BinRecord.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"
#include "formats/FileXtf.h"
#include "formats/EchoRecordOut.h"
#include "formats/FileXtfExport.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// ---- an independent walker over the published layout: record by record, by record length

template <typename T> T XtfAt(const QByteArray& b, qsizetype at)
{
    T value;
    // Copying the bytes allows fields at offsets that are not aligned for their type, such as the
    // doubles and 32-bit lengths of a record that starts at an odd place; reading through a cast
    // pointer would not.
    std::memcpy(&value, b.constData() + at, sizeof value);
    return value;   // the machines we build for are little-endian, as XTF is
}

// Samples are held in 16 bits whatever their width in the file, so they compare directly with
// those of the reader.
struct WalkedChannel {
    std::uint16_t number;
    float slantRange;
    std::vector<std::uint16_t> samples;
};

// One ping as the walker finds it; the time is in UTC seconds with the hundredths as its fraction.
struct WalkedPing {
    double time;
    double shipX, shipY, sensorX, sensorY;
    float sensorHeading, altitude;
    std::vector<WalkedChannel> channels;
};

// Steps through well-formed files only: it follows the stored record length without guarding
// against a length of 0, and a channel number without an entry in the file header throws from
// widths.at. Records other than pings are counted in otherRecords and not decoded.
std::vector<WalkedPing> WalkXtf(const QByteArray& b, int& otherRecords)
{
    std::vector<WalkedPing> pings;
    otherRecords = 0;
    const int count = XtfAt<std::uint16_t>(b, 166) + XtfAt<std::uint16_t>(b, 168);
    std::vector<std::uint16_t> widths;
    // Entries of 128 bytes start at byte 256, so exactly six fit before the header ends at 1024.
    for (int c = 0; c < count && c < 6; ++c)
        widths.push_back(XtfAt<std::uint16_t>(b, 256 + 128 * c + 6));
    qsizetype at = 1024;
    // Fourteen bytes are the least that hold the record length, which occupies bytes 10 to 13.
    while (at + 14 <= b.size()) {
        EXPECT_EQ(XtfAt<std::uint16_t>(b, at), 0xFACE) << "at " << at;
        const std::uint32_t length = XtfAt<std::uint32_t>(b, at + 10);
        if (static_cast<std::uint8_t>(b[at + 2]) == 0) {
            WalkedPing p;
            const auto* u = reinterpret_cast<const unsigned char*>(b.constData() + at);
            // The file stores the month at byte 16 and the day at byte 17, while MakeUtcTime wants
            // the day first; hence the crossed order. Byte 21 holds hundredths of a second.
            p.time = static_cast<double>(MakeUtcTime(u[17], u[16], XtfAt<std::uint16_t>(b, at + 14), u[18], u[19], u[20])) +
                     u[21] / 100.0;
            // In both coordinate pairs Y comes before X in the file, which for geographic
            // navigation is latitude before longitude.
            p.shipY = XtfAt<double>(b, at + 128);
            p.shipX = XtfAt<double>(b, at + 136);
            p.sensorY = XtfAt<double>(b, at + 160);
            p.sensorX = XtfAt<double>(b, at + 168);
            p.altitude = XtfAt<float>(b, at + 196);
            p.sensorHeading = XtfAt<float>(b, at + 212);
            // The channels follow the 256-byte ping header, each a 64-byte header with its samples
            // straight behind it.
            qsizetype c = at + 256;
            for (int k = 0; k < XtfAt<std::uint16_t>(b, at + 4); ++k) {
                WalkedChannel ch;
                ch.number = XtfAt<std::uint16_t>(b, c);
                ch.slantRange = XtfAt<float>(b, c + 4);
                const std::uint32_t n = XtfAt<std::uint32_t>(b, c + 42);
                // The ping gives no sample width itself; it is looked up in the file header by the
                // channel number, not by the channel's place in the ping.
                const std::uint16_t w = widths.at(ch.number);
                // One-byte samples are scaled to the 16-bit range: 255 becomes 65280.
                for (std::uint32_t s = 0; s < n; ++s)
                    ch.samples.push_back(w == 2 ? XtfAt<std::uint16_t>(b, c + 64 + 2 * s)
                                                : static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[c + 64 + s]) * 256));
                c += 64 + static_cast<qsizetype>(n) * w;
                p.channels.push_back(std::move(ch));
            }
            // The channels may end short of the record, because a record can be padded, but they
            // may not run past it.
            EXPECT_LE(c, at + length);
            pings.push_back(std::move(p));
        } else {
            ++otherRecords;
        }
        // The stored length is followed rather than the end of the channels, so padding inside a
        // record is passed over.
        at += length;
    }
    // Landing exactly on the end shows that the lengths add up and that no stray bytes are left.
    EXPECT_EQ(at, b.size());
    return pings;
}

// Collects the pings through the reader's callback. Pings handed over before a failure are
// returned as well, so ok has to be checked before the result is taken as the whole file.
std::vector<CXtfPing> ReadAllPings(const QString& path, CXtfReader& reader, bool& ok)
{
    std::vector<CXtfPing> pings;
    // The callback refers to the local vector, so a reader that has been used here needs another
    // call of this function, or a new callback, before it reads again.
    reader.onPing = [&](const CXtfPing& ping) {
        pings.push_back(ping);
        return true;
    };
    std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    // The order matters: the file header must be read before the records, and the chain stops at
    // the first step that fails.
    ok = in && reader.ReadFileHeader(in) && reader.ReadRecords(in);
    if (in)
        std::fclose(in);
    return pings;
}

// ---- small files built here

void PutU16(QByteArray& b, qsizetype at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
// These helpers overwrite bytes in place and do not enlarge the array, so a buffer has to be
// created at its full size before its fields are set.
void PutU32(QByteArray& b, qsizetype at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void PutF32(QByteArray& b, qsizetype at, float v) { std::memcpy(b.data() + at, &v, 4); }
void PutF64(QByteArray& b, qsizetype at, double v) { std::memcpy(b.data() + at, &v, 8); }

// A file header with the given channel types (1-byte samples for type 9 is not used: 2 bytes).
QByteArray XtfHeader(const std::vector<int>& types, std::uint16_t units = 3)
{
    QByteArray h(1024, '\0');
    // The first byte of an XTF file is its signature, 123.
    h[0] = static_cast<char>(123);
    PutU16(h, 164, units);
    // The full number of types is stored although at most six entries are written; files with more
    // channels have to add the further header block themselves.
    PutU16(h, 166, static_cast<std::uint16_t>(types.size()));
    for (std::size_t i = 0; i < types.size() && i < 6; ++i) {
        // Type 0 makes a sub-bottom channel and type 1 a side-scan one.
        h[static_cast<qsizetype>(256 + 128 * i)] = static_cast<char>(types[i]);
        // Two bytes per sample, matching the 16-bit values that XtfPing writes.
        PutU16(h, static_cast<qsizetype>(256 + 128 * i + 6), 2);
        PutU32(h, static_cast<qsizetype>(256 + 128 * i + 8), 16);
    }
    return h;
}

// Describes a ping for XtfPing. An altitude of 0 means none is given, so the import has to pick
// the bottom from the samples. Changing extraLength alters only the stored length; the caller
// appends the matching bytes.
struct PingFixture {
    int second = 0;
    double x = 4.5, y = 52.25;
    float altitude = 0.0f;
    std::vector<std::uint16_t> channelNumbers = {0};
    std::uint32_t samples = 16;     // per channel header
    std::uint32_t extraLength = 0;  // added to the record length
};

QByteArray XtfPing(const PingFixture& s)
{
    QByteArray p(256, '\0');
    PutU16(p, 0, 0xFACE);
    p[2] = 0;
    PutU16(p, 4, static_cast<std::uint16_t>(s.channelNumbers.size()));
    PutU16(p, 14, 2024);
    p[16] = 5;
    p[17] = 6;
    p[18] = 7;
    p[19] = 8;
    // With the fields around it the time is 6 May 2024, 07:08 and the given second, plus 50
    // hundredths; the tests therefore expect times ending in .5.
    p[20] = static_cast<char>(s.second);
    p[21] = 50;
    PutU32(p, 28, 1000u + static_cast<std::uint32_t>(s.second));
    PutF32(p, 32, 3000.0f);
    PutF64(p, 128, s.y);
    PutF64(p, 136, s.x);
    PutF32(p, 196, s.altitude);
    PutF32(p, 212, 90.0f);
    for (std::uint16_t number : s.channelNumbers) {
        QByteArray c(64, '\0');
        PutU16(c, 0, number);
        // A slant range of 50 m over the default 16 samples makes 3.125 m a sample.
        PutF32(c, 4, 50.0f);
        PutU32(c, 42, s.samples);
        p += c;
        // At most 64 samples are written whatever the header claims, so a test can claim a huge
        // count and still build a small record.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(s.samples, 64); ++i) {
            // Sample 10 stands far above the ramp of 100 + i, which gives the bottom pick one
            // clear answer and shows up any shift or byte swap.
            const std::uint16_t v = static_cast<std::uint16_t>(i == 10 ? 60000 : 100 + i);
            p.append(reinterpret_cast<const char*>(&v), 2);
        }
    }
    // The length is set last, when the channels have been appended and the size is known.
    PutU32(p, 10, static_cast<std::uint32_t>(p.size()) + s.extraLength);
    return p;
}

// A new folder is made at each call, so tests can use the same file name again without meeting an
// earlier file.
QString WriteXtf(const QString& name, const QByteArray& bytes)
{
    const QString path = bvtest::NewTempFolder(QStringLiteral("xtf")) + QLatin1Char('/') + name;
    EXPECT_TRUE(bvtest::WriteAll(path, bytes));
    return path;
}

// Grid positions (4.5, 52.25) at the given times.
void AddGridPositions(CRawDataFile& file, std::initializer_list<double> times)
{
    for (double t : times) {
        auto* position = new CRawDataPosition();
        position->time = t;
        position->easting = 4.5;
        position->northing = 52.25;
        // Flags 2 marks a position that holds grid coordinates alone.
        position->flags = 2;
        file.AddRecord(position);
    }
}

// The grid taken as degrees.
int AsDegrees(double northing, double easting, double& latitude, double& longitude)
{
    // Passed to the exporter in place of a real conversion. Northing comes first, so 52.25 becomes
    // the latitude and 4.5 the longitude, and the 0 reports success.
    latitude = northing;
    longitude = easting;
    return 0;
}

} // namespace

TEST(FileXtf, PublicSideScanRecordingReadsEveryPingAsTheWalkerDoes)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("xtf/scotsman-iver2.xtf"));
    BV_REQUIRE_PEER_FILE(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    int others = 0;
    // The walker shares no code with the reader for the layout, so agreement below is more than
    // the reader agreeing with itself.
    const std::vector<WalkedPing> walked = WalkXtf(bytes, others);
    ASSERT_EQ(walked.size(), 461u);

    CXtfReader reader;
    bool ok = false;
    const std::vector<CXtfPing> pings = ReadAllPings(path, reader, ok);
    ASSERT_TRUE(ok) << qPrintable(reader.Error());
    EXPECT_EQ(reader.SideScanChannels(), 2);
    EXPECT_EQ(reader.SubBottomChannels(), 0);
    EXPECT_EQ(reader.NavigationUnits(), 3);
    // The counts must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(pings.size(), walked.size());
    std::size_t positioned = 0;
    for (std::size_t i = 0; i < pings.size(); ++i) {
        SCOPED_TRACE(i);
        const CXtfPing& p = pings[i];
        const WalkedPing& w = walked[i];
        EXPECT_DOUBLE_EQ(p.time, w.time);
        // Coordinates and ranges are compared exactly: both sides take the same stored bits
        // without calculating.
        EXPECT_EQ(p.shipX, w.shipX);
        EXPECT_EQ(p.shipY, w.shipY);
        EXPECT_EQ(p.sensorX, w.sensorX);
        EXPECT_EQ(p.sensorY, w.sensorY);
        EXPECT_EQ(p.sensorHeading, w.sensorHeading);
        EXPECT_EQ(p.altitude, w.altitude);
        ASSERT_EQ(p.channels.size(), 2u);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(p.channels[c].number, w.channels[c].number);
            EXPECT_EQ(p.channels[c].slantRange, w.channels[c].slantRange);
            ASSERT_EQ(p.channels[c].samples.size(), 1024u);
            // As the walker scales one-byte samples by 256, equality also fixes how the reader
            // must widen them.
            EXPECT_EQ(p.channels[c].samples, w.channels[c].samples);
        }
        double x = 0.0, y = 0.0;
        // Position returns false for a ping without a fix, which is how the first ping drops out
        // of the count.
        if (p.Position(x, y))
            ++positioned;
    }
    EXPECT_EQ(positioned, 460u);   // the first ping has no fix yet
    // The recording is geographic and dated this century.
    EXPECT_GT(pings.front().time, 1.0e9);
    EXPECT_LE(pings.front().time, pings.back().time);
}

TEST(FileXtf, SideScanPingsAreHandedOverPortReversed)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("xtf/scotsman-iver2.xtf"));
    BV_REQUIRE_PEER_FILE(path);
    CXtfReader reader;
    bool ok = false;
    // The plain pings serve as the reference for what the side-scan import hands over.
    const std::vector<CXtfPing> pings = ReadAllPings(path, reader, ok);
    ASSERT_TRUE(ok);
    std::vector<CXtfSideScanPing> taken;
    CFileXtf xtf;
    ASSERT_EQ(xtf.ImportSideScan(path, [&](CXtfSideScanPing&& ping) { taken.push_back(std::move(ping)); }), 0)
        << qPrintable(xtf.Error());
    // Pings without a position are not handed over: the first one has none.
    ASSERT_EQ(taken.size(), pings.size() - 1);
    EXPECT_EQ(xtf.PositionCount(), pings.size() - 1);
    // A step of 50 looks at ten pings spread over the recording. It starts at 1 because the first
    // ping was left out, which also puts ping i at taken[i - 1].
    for (std::size_t i = 1; i < pings.size(); i += 50) {
        const CXtfSideScanPing& s = taken[i - 1];
        // Channel codes 6 and 7 tell the port side from the starboard side.
        EXPECT_EQ(s.port.channelCode, 6);
        EXPECT_EQ(s.starboard.channelCode, 7);
        EXPECT_TRUE(s.hasStarboard);
        // The port samples are copied and turned round, so the last sample of the file is expected
        // first; the starboard samples keep their order.
        std::vector<std::uint16_t> port = pings[i].channels[0].samples;
        std::reverse(port.begin(), port.end());
        EXPECT_EQ(s.port.samples, port);
        EXPECT_EQ(s.starboard.samples, pings[i].channels[1].samples);
        // The ship's position is preferred, and the sensor's is used when the ship's X is 0.
        EXPECT_EQ(s.longitude, pings[i].shipX != 0.0 ? pings[i].shipX : pings[i].sensorX);
    }
    // Sub-bottom import of a side-scan recording is refused.
    CRawDataFile file;
    file.path = bvtest::NewTempFolder(QStringLiteral("xtfss")) + QStringLiteral("/RAW00001.RAW");
    // Both channels are side-scan, so nothing is left for a sub-bottom import and the result is
    // -1.
    EXPECT_EQ(CFileXtf().ImportSubBottom(path, &file, false), -1);
}

TEST(FileXtf, PublicRecordingWithAnUndatedPingImportsTheOthers)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("xtf/scotsman-iver2.xtf"));
    BV_REQUIRE_PEER_FILE(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    int others = 0;
    // The walk comes before the date is damaged, so the expected times are those of the untouched
    // recording.
    const std::vector<WalkedPing> walked = WalkXtf(bytes, others);
    ASSERT_EQ(walked.size(), 461u);
    // The 200th ping gets month 0.
    qsizetype at = 1024;
    // The type is tested before the counter is raised, so only pings count. The break comes before
    // the step by record length, which leaves at on the start of the 200th ping.
    for (int pings = 0; at < bytes.size(); at += XtfAt<std::uint32_t>(bytes, at + 10))
        if (bytes[at + 2] == 0 && ++pings == 200)
            break;
    // Reaching the end would mean that fewer than 200 pings were found, and the write below would
    // miss the record.
    ASSERT_LT(at, bytes.size());
    bytes[at + 16] = 0;
    // The same recording with its two channels declared sub-bottom channels.
    QByteArray subBottom = bytes;
    // The type bytes of the first two channel entries, at 256 and 384, are set to 0; the pings
    // themselves stay the same.
    subBottom[256] = 0;
    subBottom[256 + 128] = 0;
    const QString folder = bvtest::NewTempFolder(QStringLiteral("xtfundated"));

    struct Case {
        const char* name;
        QByteArray bytes;
        bool sideScan;
    };
    const Case cases[] = {{"side-scan import", bytes, true}, {"sub-bottom import", subBottom, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = folder + QStringLiteral("/%1.xtf").arg(c.sideScan ? "ss" : "sb");
        ASSERT_TRUE(bvtest::WriteAll(input, c.bytes));
        // A new capture for each case keeps the counts of 1 below from adding up over both
        // imports.
        bvtest::CLogCapture log;
        CFileXtf xtf;
        std::vector<double> times;   // of the pings taken (side-scan) or their echo records (sub-bottom)
        if (c.sideScan) {
            ASSERT_EQ(xtf.ImportSideScan(input, [&](CXtfSideScanPing&& ping) { times.push_back(ping.time); }), 0)
                << qPrintable(xtf.Error());
        } else {
            CRawDataFile file;
            // The BIN file of the echoes is found from this path, so it must be set before the
            // import.
            file.path = folder + QStringLiteral("/RAW00001.RAW");
            ASSERT_EQ(xtf.ImportSubBottom(input, &file, false), 0) << qPrintable(xtf.Error());
            QFile bin(BinPathOfRawFile(file.path));
            ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
            const auto echoes = sounderlogs::ReadEchoes(bin.readAll());
            // Each ping makes two echo records in a row, so the loop goes in pairs and takes one
            // time from each.
            for (std::size_t i = 0; i < echoes.size(); i += 2) {
                ASSERT_EQ(echoes[i + 1].time, echoes[i].time);   // high and low frequency of one ping
                times.push_back(echoes[i].time);
            }
        }
        // Every ping but the undated one; the side-scan import also leaves out the first one,
        // which has no position.
        std::vector<double> expected;
        // Index 199 is the 200th ping. Side-scan starts at 1 because of the missing position,
        // while an echo record needs no position and starts at 0.
        for (std::size_t i = c.sideScan ? 1 : 0; i < walked.size(); ++i)
            if (i != 199)
                expected.push_back(walked[i].time);
        EXPECT_EQ(times, expected);
        if (c.sideScan) {
            // 461 pings less the undated one and the one without a fix.
            EXPECT_EQ(xtf.PositionCount(), 459u);
        }
        EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("[XTF-Import] 1 ping, note or attitude records hold an invalid date")),
                  1);
        EXPECT_EQ(log.Count(LOG_SUCCESS, QStringLiteral("[XTF-Import] File has been imported successfully.")), 1);
    }
}

TEST(FileXtf, SubBottomImportMakesDepthsPositionsAndEchoRecords)
{
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(32631, map), 0);
    ASSERT_EQ(units.Load(), 0);
    // With a map system set, the import can turn the geographic positions into grid coordinates as
    // well, which the flags are checked for below.
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);

    // Three sub-bottom channels and a side-scan one; two pings at the same place, one moved.
    QByteArray bytes = XtfHeader({0, 0, 0, 1});
    PingFixture a;
    // The side-scan channel, number 3, stands between the others, so the import has to go by the
    // channel number and not by the place in the ping.
    a.channelNumbers = {0, 3, 1, 2};
    bytes += XtfPing(a);
    bytes += QByteArray("\0\0", 2);   // bytes between records are passed over
    PingFixture b = a;
    b.second = 1;
    // A given altitude takes the place of the picked bottom, so this ping's depth must be 7.5 m.
    b.altitude = 7.5f;
    bytes += XtfPing(b);
    PingFixture c = a;
    c.second = 2;
    c.x = 4.6;
    c.extraLength = 6;                 // padding inside the record
    // The record magic 0xFACE is stored as CE FA, so padding of CE bytes looks like the start of a
    // record to a search that does not go by the length.
    bytes += XtfPing(c) + QByteArray(6, '\xCE');
    const QString input = WriteXtf(QStringLiteral("sub.xtf"), bytes);

    const QString project = bvtest::NewTempFolder(QStringLiteral("xtfproj"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &cfg;
    run.formatCode = IMPORT_FORMAT_XTF;
    run.selectedFiles = {input};
    const CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
    ASSERT_EQ(outcome.imported, 1) << outcome.Message().toStdString();
    const CRawDataFile* file = files.Files()[0];
    int positions = 0, hi = 0, lo = 0, headings = 0;
    for (const CRawData* r : file->records) {
        if (r->type == RAWDATA_POSITION) {
            ++positions;
            // Both bits are needed: 1 for the geographic and 2 for the grid coordinates.
            EXPECT_EQ(r->flags & 0x3, 0x3);
        } else if (r->type == RAWDATA_DEPTH) {
            const auto* d = static_cast<const CRawDataDepth*>(r);
            hi += (d->flags & 0x2) ? 1 : 0;
            lo += (d->flags & 0x1) ? 1 : 0;
            // The second ping is recognised by its time, 07:08:01.5. A half is held exactly in a
            // double, so the plain comparison works.
            if ((d->flags & 0x2) && r->time == static_cast<double>(MakeUtcTime(6, 5, 2024, 7, 8, 1)) + 0.5) {
                EXPECT_DOUBLE_EQ(d->depthHi, 7.5);
            } else if (d->flags & 0x2) {
                // 10 / 16 * 50 m = 31.25 m.
                EXPECT_NEAR(d->depthHi, 10.0 / 16 * 50.0, 1e-9);   // strongest echo at sample 10 of 16
            }
        } else if (r->type == RAWDATA_HEADING) {
            ++headings;
        }
    }
    EXPECT_EQ(positions, 2);   // the second ping did not move
    // One high and one low depth for each of the three pings: the third sub-bottom channel and the
    // side-scan one give none.
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(headings, 3);

    QFile bin(BinPathOfRawFile(file->path));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    const QByteArray echoes = bin.readAll();
    qsizetype at = 0;
    QByteArray channels;
    // Goes on while a whole prefix and echo header are left, so neither is read past the end of
    // the data.
    while (at + 26 + 58 <= echoes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(echoes.constData() + at);
        const CBinRecordHeader prefix = CBinRecordHeader::FromBytes(p);
        const CEchoHeader echo = CEchoHeader::FromBytes(p + 26);
        channels += echo.channel;
        // The length in the prefix leaves out the 26 bytes of the prefix itself: a 58-byte header
        // and 16 samples of two bytes make 90.
        EXPECT_EQ(prefix.length, 58u + 32u);
        EXPECT_EQ(echo.sampleCount, 16);
        EXPECT_EQ(binrecord::Be16(p + 26 + 58 + 20), 60000);   // sample 10, big-endian
        at += 26 + prefix.length;
    }
    EXPECT_EQ(at, echoes.size());
    // The first sub-bottom channel of each ping becomes channel 1 and the second channel 2, in the
    // order of the pings.
    EXPECT_EQ(channels, QByteArray("121212"));
}

TEST(FileXtf, BrokenFilesStopTheReadWithAMessage)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    QByteArray zeroLength = XtfHeader({0}) + XtfPing(PingFixture());
    QByteArray unknown(14, '\0');
    PutU16(unknown, 0, 0xFACE);
    unknown[2] = 77;
    // The good ping ahead of this record shows that the read gets as far as the records before it
    // stops.
    zeroLength += unknown;   // length 0: found again and again if it were followed
    PingFixture huge;
    // At two bytes a sample this is 2^31 bytes, one more than a signed 32-bit number holds, so the
    // check of the size has to survive the multiplication too.
    huge.samples = 0x40000000u;   // a gigabyte of samples in a small record
    PingFixture badChannel;
    badChannel.channelNumbers = {7};
    QByteArray beyond = XtfPing(PingFixture());
    // The stored length is raised to 2^30 after the ping is built, with no bytes to match.
    PutU32(beyond, 10, 1u << 30);
    QByteArray signature = XtfHeader({0});
    signature[0] = 122;
    const Case cases[] = {
        {"zero-length record", zeroLength, "invalid length"},
        {"record beyond the file", XtfHeader({0}) + beyond, "invalid length"},
        {"samples beyond the record", XtfHeader({0}) + XtfPing(huge), "beyond the end of its record"},
        {"unknown channel", XtfHeader({0}) + XtfPing(badChannel), "unknown channel identifier (7)"},
        {"signature 122", signature, "header signature [123] not found"},
        {"no channels", XtfHeader({}), "no channels have been defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteXtf(QStringLiteral("broken.xtf"), c.bytes);
        CXtfReader reader;
        // Starts as true so that the false below has to come from the read.
        bool ok = true;
        ReadAllPings(path, reader, ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(reader.Error().contains(QLatin1String(c.error))) << qPrintable(reader.Error());
    }

    // More than six channels: the header's further block is skipped, channel 6 is unknown.
    QByteArray eight = XtfHeader({0, 0, 0, 0, 0, 0});
    // 7 and 1 make eight channels: six have entries in the first 1024 bytes and the other two call
    // for one further block of 1024.
    PutU16(eight, 166, 7);
    PutU16(eight, 168, 1);
    eight += QByteArray(1024, '\0');
    CXtfReader reader;
    bool ok = false;
    const QString path = WriteXtf(QStringLiteral("eight.xtf"), eight + XtfPing(PingFixture()));
    // The ping uses channel 0, which is among the six that are kept, so it is read as usual from
    // behind the further block.
    EXPECT_EQ(ReadAllPings(path, reader, ok).size(), 1u);
    EXPECT_TRUE(ok) << qPrintable(reader.Error());
    EXPECT_EQ(reader.Channels().size(), 6u);
    EXPECT_TRUE(reader.Info().join('\n').contains(QLatin1String("skipping 1024 bytes")));

    // Projected navigation needs a grid system; units 1 count as projected.
    CRawDataFile file;
    file.path = bvtest::NewTempFolder(QStringLiteral("xtfunits")) + QStringLiteral("/RAW00001.RAW");
    const QString projected = WriteXtf(QStringLiteral("units.xtf"), XtfHeader({0}, 1) + XtfPing(PingFixture()));
    CFileXtf xtf;
    // No grid system is given to the importer, so projected coordinates cannot be placed and the
    // import is refused.
    EXPECT_EQ(xtf.ImportSubBottom(projected, &file, false), -1);
    EXPECT_TRUE(xtf.Error().contains(QLatin1String("coordinate system selection is required")));
    // The 1 of the file header is reported as 0, the value for projected navigation.
    EXPECT_EQ(xtf.NavigationUnits(), 0);
}

TEST(FileXtf, RecordsWithoutADateAreSkippedAndTheRestImported)
{
    // Note (type 1), attitude (type 3) and ping (type 0) records with their date fields; a date
    // that is not one (month 0, a year before 1970 or after 2199) leaves out that record only.
    auto note = [](std::uint16_t year, int month, const char* text) {
        // The array is zero-filled, so the text copied to byte 56 ends with a zero; it must stay
        // shorter than the 200 bytes left behind it.
        QByteArray n(256, '\0');
        PutU16(n, 0, 0xFACE);
        n[2] = 1;
        PutU32(n, 10, 256);
        PutU16(n, 14, year);
        n[16] = static_cast<char>(month);
        n[17] = 6;
        n[18] = 7;
        std::memcpy(n.data() + 56, text, std::strlen(text));
        return n;
    };
    auto attitude = [](std::uint16_t year, int month, float heave) {
        QByteArray a(64, '\0');
        PutU16(a, 0, 0xFACE);
        a[2] = 3;
        PutU32(a, 10, 64);
        PutF32(a, 38, heave);
        // An attitude record has its date at byte 54, not at 14 as notes and pings do, so the date
        // check has to know the type of the record.
        PutU16(a, 54, year);
        a[56] = static_cast<char>(month);
        a[57] = 6;
        a[58] = 7;
        return a;
    };
    PingFixture first;
    PingFixture second;
    second.second = 1;
    // The second ping is moved so that it makes a position of its own; one at the same place would
    // add none.
    second.x = 4.6;
    auto undatedPing = [](std::uint16_t year, int month) {
        PingFixture moved;
        // No other ping lies at 5.0, so a position taken from an undated ping would show among the
        // longitudes.
        moved.x = 5.0;
        QByteArray p = XtfPing(moved);
        PutU16(p, 14, year);
        p[16] = static_cast<char>(month);
        return p;
    };
    // Good and undated records alternate so that each kind is met again after a bad one. Five are
    // undated: one note, the attitudes of 1900 and 2200, and two pings.
    const QByteArray bytes = XtfHeader({0}) + note(2024, 5, "start") + note(2024, 0, "no month") + attitude(1900, 5, 1.0f) +
                             XtfPing(first) + undatedPing(2024, 0) + attitude(2024, 5, 0.25f) + attitude(2200, 5, 2.0f) +
                             undatedPing(1950, 5) + XtfPing(second);
    const QString input = WriteXtf(QStringLiteral("dates.xtf"), bytes);
    CRawDataFile file;
    file.path = bvtest::NewTempFolder(QStringLiteral("xtfdates")) + QStringLiteral("/RAW00001.RAW");
    bvtest::CLogCapture log;
    CFileXtf xtf;
    ASSERT_EQ(xtf.ImportSubBottom(input, &file, false), 0) << qPrintable(xtf.Error());
    std::vector<QString> notes;
    std::vector<double> heaves;
    int depths = 0;
    std::vector<double> longitudes;
    for (const CRawData* r : file.records) {
        if (r->type == RAWDATA_ANNOTATION)
            notes.push_back(static_cast<const CRawDataAnnotation*>(r)->label);
        else if (r->type == RAWDATA_MOTION)
            heaves.push_back(static_cast<const CRawDataMotion*>(r)->heave);
        else if (r->type == RAWDATA_DEPTH)
            ++depths;
        else if (r->type == RAWDATA_POSITION)
            longitudes.push_back(static_cast<const CRawDataPosition*>(r)->longitude);
    }
    EXPECT_EQ(notes, std::vector<QString>{QStringLiteral("start")});
    // 0.25 is exact in a float as well, so it can be compared without a tolerance.
    EXPECT_EQ(heaves, std::vector<double>{0.25});
    // One sub-bottom channel and two dated pings make two depths, and the same holds for the echo
    // records below.
    EXPECT_EQ(depths, 2);
    EXPECT_EQ(longitudes, (std::vector<double>{4.5, 4.6}));   // nothing of the undated pings
    EXPECT_EQ(xtf.PositionCount(), 2u);
    QFile bin(BinPathOfRawFile(file.path));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    EXPECT_EQ(sounderlogs::ReadEchoes(bin.readAll()).size(), 2u);
    EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("[XTF-Import] 5 ping, note or attitude records hold an invalid date")),
              1);
    EXPECT_EQ(log.Count(LOG_SUCCESS, QStringLiteral("[XTF-Import] File has been imported successfully.")), 1);
    // The five records are summed up in a single warning instead of one for each.
    EXPECT_EQ(log.Count(LOG_WARNING, QStringLiteral("invalid date")), 1);
}

TEST(FileXtf, BottomPickSkipsTheFirstFortyCentimetres)
{
    CXtfPingChannel channel;
    // 50 m over 1000 samples is 0.05 m a sample, so 0.4 m is reached at sample 8 and the pick at
    // sample 400 is 400 * 0.05 = 20 m.
    channel.slantRange = 50.0f;
    channel.samples.assign(1000, 10);
    channel.samples[3] = 65000;     // before the start sample 8
    channel.samples[400] = 5000;
    channel.samples[600] = 5000;    // an equal later value does not replace the first
    EXPECT_DOUBLE_EQ(CXtfReader::PickBottomRange(channel), 20.0);
    // The 65000 at index 3 is still there after the cut; with only nine samples the result is
    // nonetheless 0, meaning no bottom.
    channel.samples.resize(9);
    EXPECT_EQ(CXtfReader::PickBottomRange(channel), 0.0);
}

TEST(FileXtf, ExportOfAnImportReadsBackIdentical)
{
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(32631, map), 0);
    ASSERT_EQ(units.Load(), 0);
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);

    // Five pings of two sub-bottom channels, each at its own place.
    QByteArray bytes = XtfHeader({0, 0});
    std::vector<PingFixture> fixtures;
    for (int i = 0; i < 5; ++i) {
        PingFixture p;
        p.second = i;
        // Both coordinates change from ping to ping, so a position given to the wrong echo would
        // be noticed.
        p.x = 4.5 + 0.001 * i;
        p.y = 52.25 + 0.0005 * i;
        p.altitude = 10.0f + i;
        p.channelNumbers = {0, 1};
        // 40 samples of two bytes are 80 bytes a channel, the figure used for the file size at the
        // end.
        p.samples = 40;
        fixtures.push_back(p);
        bytes += XtfPing(p);
    }
    const QString input = WriteXtf(QStringLiteral("round.xtf"), bytes);
    const QString project = bvtest::NewTempFolder(QStringLiteral("xtfround"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    CRawDataFiles files;
    CRawDataImport run;
    run.cfg = &cfg;
    run.formatCode = IMPORT_FORMAT_XTF;
    run.selectedFiles = {input};
    ASSERT_EQ(run.ImportFiles(&files, project).imported, 1);

    const QString output = project + QStringLiteral("/export.xtf");
    CFileXtfExport exporter;
    ASSERT_EQ(exporter.Export(output, files.Files()[0], &cfg), 0) << qPrintable(exporter.Error());
    EXPECT_EQ(exporter.ChannelCount(), 2);
    // The exporter writes a ping for each echo record, so two channels turn five source pings into
    // ten.
    EXPECT_EQ(exporter.PingsWritten(), 10);

    CXtfReader reader;
    bool ok = false;
    const std::vector<CXtfPing> back = ReadAllPings(output, reader, ok);
    ASSERT_TRUE(ok) << qPrintable(reader.Error());
    EXPECT_EQ(reader.SubBottomChannels(), 2);
    ASSERT_EQ(back.size(), 10u);
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    int others = 0;
    // The export is also read by the walker, so a mistake shared by the exporter and the reader
    // would not go unnoticed.
    const std::vector<WalkedPing> walked = WalkXtf(written, others);
    EXPECT_EQ(others, 0);
    ASSERT_EQ(walked.size(), back.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        // Two successive pings come from one source ping: 0 and 1 from fixture 0, 2 and 3 from
        // fixture 1.
        const PingFixture& fixture = fixtures[i / 2];
        const CXtfPing& p = back[i];
        EXPECT_DOUBLE_EQ(p.time, static_cast<double>(MakeUtcTime(6, 5, 2024, 7, 8, fixture.second)) + 0.5);
        // The coordinates went to the grid and back, so they are not bit for bit the same; 1e-8
        // degrees is about a millimetre on the ground.
        EXPECT_NEAR(p.shipX, fixture.x, 1e-8);
        EXPECT_NEAR(p.shipY, fixture.y, 1e-8);
        EXPECT_NEAR(p.altitude, fixture.altitude, 1e-4);
        ASSERT_EQ(p.channels.size(), 1u);
        // The high and low channel of one source ping follow each other, so the number alternates
        // between 0 and 1.
        EXPECT_EQ(p.channels[0].number, i % 2);
        EXPECT_EQ(p.channels[0].slantRange, 50.0f);
        // The samples as the source file holds them, through the BIN file and back.
        std::vector<std::uint16_t> expected;
        for (std::uint32_t s = 0; s < fixture.samples; ++s)
            expected.push_back(static_cast<std::uint16_t>(s == 10 ? 60000 : 100 + s));
        EXPECT_EQ(p.channels[0].samples, expected);
        EXPECT_EQ(walked[i].channels[0].samples, expected);
        EXPECT_EQ(walked[i].shipX, p.shipX);
    }
    // Records are padded to 64 bytes: 320 + 80 bytes become 448.
    EXPECT_EQ(written.size(), 1024 + 10 * 448);
}

TEST(FileXtf, ExportLeavesOutEchoesWithoutSamplesAndReadsBackWhole)
{
    // Three high-frequency echoes a second apart, the middle one without samples, between two
    // grid positions (taken as degrees here).
    const double t0 = static_cast<double>(MakeUtcTime(6, 5, 2024, 7, 8, 0));
    CRawDataFile file;
    // An echo is exported only if it has a grid position before and after it; these two enclose
    // all three echoes.
    AddGridPositions(file, {t0 - 1.0, t0 + 3.0});
    std::FILE* bin = std::tmpfile();
    ASSERT_NE(bin, nullptr);
    const std::vector<std::uint16_t> samples = {100, 200, 300, 60000};
    for (int i = 0; i < 3; ++i) {
        echoout::Header header;
        header.Tag("####", '1', 'M');
        header.bytes[6] = 'C';
        // The header fields are big-endian, and the 'C' set above makes this range end count in
        // centimetres.
        echoout::PutBe16(header.bytes + 36, 2500);   // 25 m
        echoout::PutBe16(header.bytes + 52, 2);
        // The sample pointer is the same for all three; only the count of 0 makes the middle echo
        // empty.
        ASSERT_TRUE(echoout::WriteEcho(bin, 1, 1, t0 + i, header, samples.data(), i == 1 ? 0 : samples.size()));
    }
    // The bytes have to be taken before the stream is closed, since a tmpfile is deleted on
    // closing.
    const QByteArray echoes = sounderlogs::StreamBytes(bin);
    std::fclose(bin);

    CFileXtfExport exporter;
    QByteArray written;
    ASSERT_EQ(exporter.Write(echoes, file, AsDegrees, QStringLiteral("empty.xtf"), written), 0) << qPrintable(exporter.Error());
    EXPECT_EQ(exporter.PingsWritten(), 2);
    CXtfReader reader;
    bool ok = false;
    const std::vector<CXtfPing> back = ReadAllPings(WriteXtf(QStringLiteral("empty.xtf"), written), reader, ok);
    ASSERT_TRUE(ok) << qPrintable(reader.Error());
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        // The times t0 and t0 + 2 show that the middle echo is dropped and not replaced, and that
        // the later one keeps its own time.
        EXPECT_DOUBLE_EQ(back[i].time, t0 + 2.0 * static_cast<double>(i));
        EXPECT_EQ(back[i].shipY, 52.25);
        ASSERT_EQ(back[i].channels.size(), 1u);
        EXPECT_EQ(back[i].channels[0].samples, samples);
        EXPECT_EQ(back[i].channels[0].slantRange, 25.0f);
    }
}

TEST(FileXtf, ExportWritesTheWindowStartAsDelayAndReadsItBack)
{
    // Echo records whose windows the echo header holds in centimetres ('C') or in the long-range
    // form (whole metres: the start is the range end less the span, plus the centimetres). The
    // channel's time delay is the start at 750 m a second of two-way time, its slant range the
    // end; the sub-bottom import gives both back (the end in whole metres).
    struct Case {
        sounderlogs::EchoWindow window;
        // In the long-range form {',', 75, 750, 1449, 250} the start is 1449 - 750 + 0.75 = 699.75
        // m. With 'C' the second and fourth values are start and end directly: 300 and 22800 give
        // 3 m and 228 m.
        double start, end;   // metres, hand-worked from the header fields
    };
    const Case cases[] = {
        {{'C', 300, 0, 22800, 75}, 3.0, 228.0},
        {{'C', 60000, 0, 65000, 500}, 600.0, 650.0},
        {{',', 0, 10, 710, 500}, 700.0, 710.0},
        {{',', 0, 750, 1500, 250}, 750.0, 1500.0},
        {{',', 75, 750, 1449, 250}, 699.75, 1449.0},
        {{',', 0, 100, 30100, 100}, 30000.0, 30100.0},
        // A block in feet: 250 ft to 1250 ft is 76.2 m to 381 m.
        {{',', 0, 1000, 1250, 100, 'F'}, 76.2, 381.0},
    };
    std::vector<sounderlogs::EchoWindow> windows;
    for (const Case& c : cases)
        windows.push_back(c.window);
    const double t0 = static_cast<double>(MakeUtcTime(6, 5, 2024, 7, 8, 0));
    CRawDataFile source;
    // The second position lies well after the last of the seven echoes, so none is left out for
    // want of a position.
    AddGridPositions(source, {t0 - 1.0, t0 + 10.0});
    CFileXtfExport exporter;
    QByteArray written;
    ASSERT_EQ(exporter.Write(sounderlogs::WindowEchoes(windows, t0), source, AsDegrees, QStringLiteral("w.xtf"), written),
              0)
        << qPrintable(exporter.Error());
    ASSERT_EQ(exporter.PingsWritten(), static_cast<int>(std::size(cases)));
    const QString input = WriteXtf(QStringLiteral("windows.xtf"), written);
    CXtfReader reader;
    bool ok = false;
    const std::vector<CXtfPing> pings = ReadAllPings(input, reader, ok);
    ASSERT_TRUE(ok) << qPrintable(reader.Error());
    ASSERT_EQ(pings.size(), std::size(cases));

    CRawDataFile file;
    file.path = bvtest::NewTempFolder(QStringLiteral("xtfwindows")) + QStringLiteral("/RAW00001.RAW");
    CFileXtf xtf;
    ASSERT_EQ(xtf.ImportSubBottom(input, &file, false), 0) << qPrintable(xtf.Error());
    QFile bin(BinPathOfRawFile(file.path));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    const auto echoes = sounderlogs::ReadEchoes(bin.readAll());
    ASSERT_EQ(echoes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ASSERT_EQ(pings[i].channels.size(), 1u);
        // A start of 3 m gives 3 / 750 = 0.004 s. The file holds a float, so the expected value is
        // rounded to one as well.
        EXPECT_FLOAT_EQ(pings[i].channels[0].timeDelay, static_cast<float>(c.start / 750.0));
        EXPECT_EQ(pings[i].channels[0].slantRange, static_cast<float>(c.end));
        const CEchoHeader back = CEchoHeader::FromBytes(echoes[i].header.data());
        const double sample = (c.end - c.start) / c.window.samples;
        // The start comes back from a float delay and may lose up to a centimetre. A finer sample
        // spacing would tighten the limit, but the finest here is 10 m / 500 = 0.02 m, so 0.011
        // applies throughout.
        EXPECT_NEAR(back.WindowStart(), c.start, std::min(sample, 0.011));
        // The ends in the table are whole metres, so they must return exactly.
        EXPECT_EQ(back.WindowEnd(), c.end);
        EXPECT_EQ(echoes[i].samples.size(), c.window.samples);
    }
}

TEST(FileXtf, ExportOfNoEchoSaysWhyNothingWasExported)
{
    // Three high-frequency echoes a second apart: without samples, or all before the first grid
    // position. The export fails with the reason, in its error and in the log, and writes no file.
    const double t0 = static_cast<double>(MakeUtcTime(6, 5, 2024, 7, 8, 0));
    struct Case {
        const char* name;
        std::uint16_t samples;
        double firstPosition;
        const char* reason;
    };
    const Case cases[] = {
        {"without samples", 0, t0 - 1.0, "(3 without samples)"},
        {"before the first position", 4, t0 + 5.0, "(3 without a grid position before and after them)"},
    };
    // No map system is set up: both cases have to fail for lack of an echo that can be written.
    CCfg cfg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("xtfnothing"));
        CRawDataFile file;
        file.path = folder + QStringLiteral("/RAW00001.RAW");
        // For the second case the first position is at t0 + 5, after the last echo at t0 + 2, so
        // no echo has one before it.
        AddGridPositions(file, {c.firstPosition, t0 + 10.0});
        const sounderlogs::EchoWindow window{'C', 0, 0, 2500, c.samples};
        // The echoes go where the exporter looks for them, in the BIN file that belongs to the raw
        // file's path.
        ASSERT_TRUE(bvtest::WriteAll(BinPathOfRawFile(file.path), sounderlogs::WindowEchoes({window, window, window}, t0)));
        bvtest::CLogCapture log;
        CFileXtfExport exporter;
        const QString output = folder + QStringLiteral("/out.xtf");
        EXPECT_EQ(exporter.Export(output, &file, &cfg), -1);
        EXPECT_EQ(exporter.PingsWritten(), 0);
        const QString expected = QStringLiteral("[XTF-Export] Nothing was exported: none of the 3 echo records of the "
                                                "selected channels could be written ") +
                                 QLatin1String(c.reason);
        // Only the beginning is compared, so the message may carry more text after the reason.
        EXPECT_TRUE(exporter.Error().startsWith(expected)) << qPrintable(exporter.Error());
        EXPECT_EQ(log.Count(LOG_ERROR, expected), 1);
        EXPECT_EQ(log.Count(LOG_SUCCESS, QStringLiteral("exported successfully")), 0);
        // A failed export must not leave an empty or partial file behind.
        EXPECT_FALSE(QFile::exists(output));
    }
}

// The sampled window of each sub-bottom ping (its delay at the sound velocity, to its slant range)
// read back from the BIN file as the echogram reads it: fractions kept, no end wrapped at 16 bits,
// an end beyond 65535 m held there, and a ping without slant range (taken as 100 m) whose delay
// reaches past it gets its end raised to its start; the warning says both.
TEST(FileXtf, SubBottomWindowsReadBackAsRecorded)
{
    // The last case has no slant range: the assumed end of 100 m lies before the start at 200 m,
    // so both become 200 m. The third needs its fraction at 600.25 m although its end is past
    // 655.35 m.
    struct Case {
        float start, slantRange;    // metres: the delay is the start at 1500 m/s
        double readStart, readEnd;
    } cases[] = {
        {12.5f, 62.5f, 12.5, 62.5},
        {0.0f, 655.0f, 0.0, 655.0},
        {600.25f, 656.0f, 600.25, 656.0},
        {1000.0f, 5000.0f, 1000.0, 5000.0},
        {1000.0f, 70000.0f, 1000.0, 65535.0},
        {200.0f, 0.0f, 200.0, 200.0},
    };
    QByteArray bytes = XtfHeader({0});
    int second = 0;
    for (const Case& c : cases) {
        PingFixture f;
        f.second = second++;
        // second has already been raised here, so the pings lie at 4.51, 4.52 and so on, each at
        // its own place.
        f.x += 0.01 * second;
        QByteArray ping = XtfPing(f);
        // The first channel header starts at byte 256; its slant range is at offset 4 and its time
        // delay at offset 12. XtfPing writes 50 m, which is replaced here.
        PutF32(ping, 256 + 4, c.slantRange);
        // The ping's 3000 covers the way down and back, so one second of delay is 1500 m of depth:
        // 12.5 m becomes 0.00833 s.
        PutF32(ping, 256 + 12, c.start / 1500.0f);   // the sound velocity 3000 is two-way
        bytes += ping;
    }
    const QString input = WriteXtf(QStringLiteral("windows.xtf"), bytes);
    CRawDataFile file;
    file.path = bvtest::NewTempFolder(QStringLiteral("xtfwin")) + QStringLiteral("/RAW00001.RAW");
    bvtest::CLogCapture log;
    CFileXtf xtf;
    ASSERT_EQ(xtf.ImportSubBottom(input, &file, false), 0) << qPrintable(xtf.Error());

    // The pointer closes the file even when an ASSERT leaves the test early. The reader works on
    // the same stream, so it is declared after it and used only while it is open.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> bin(
        std::fopen(QFile::encodeName(BinPathOfRawFile(file.path)).constData(), "rb"), &std::fclose);
    ASSERT_TRUE(bin);
    CBinReader reader(bin.get());
    CBinRecordHeader prefix;
    CEchoHeader header;
    std::unique_ptr<CEchoGramColumn> column;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " .. " + std::to_string(c.slantRange));
        // The records are read in the order of the pings, so each call has to match the case of
        // the same index.
        ASSERT_EQ(reader.Next(prefix, header, column), CBinReader::Result::Ping);
        // The column gets its offset and range from the echo header, and these are the values an
        // echogram would use.
        ConvertEchoHeader(header, 9001, *column);
        // The delay is a float of seconds: its start is read to the (truncated) centimetre.
        EXPECT_NEAR(column->offset, c.readStart, 0.011);
        // The end must be exact: 70000 m is held at 65535 m, where cutting it to 16 bits would
        // have given 4464 m.
        EXPECT_DOUBLE_EQ(column->range, c.readEnd);
    }
    // Six cases give six records and nothing after them.
    EXPECT_EQ(reader.Next(prefix, header, column), CBinReader::Result::End);
    // Both changes are told in one warning with a count for each: the ping without slant range was
    // raised, and the one of 70000 m was held.
    EXPECT_EQ(log.Count(LOG_WARNING,
                        QStringLiteral("[XTF-Import] 2 echo records hold a sampled window that an echo record cannot "
                                       "hold as read (the slant range is 100 m when a ping gives none): "
                                       "an end before its start was raised to the start (1), an end beyond 65535 m was "
                                       "held at 65535 m (1).")),
              1);
}
