// Readers of swath and sonar logs: the public sample recordings and small fixtures built from the
// published record layouts.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <vector>

#include "RawFileTestSupport.h"
#include "SounderLogFixtures.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "formats/FileGSF.h"
#include "formats/FileHumminbird.h"
#include "formats/FileImagenex.h"
#include "formats/FileLow.h"
#include "formats/FileReson.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "formats/SideScanReaders.h"
#include "echogram/SideScanFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace sounderlogs;

namespace {

using SonarLogCapture = bvtest::CLogCapture;

// Collects the records of one type in file order, so the n-th position and the n-th depth can be
// paired by index. The cast is unchecked: the caller must pass the type code that belongs to T.
// The pointers are borrowed from the file and end with it.
template <typename T>
std::vector<const T*> SonarRecordsOf(const CRawDataFile& file, int type)
{
    std::vector<const T*> out;
    for (const CRawData* r : file.records)
        if (r->type == type)
            out.push_back(static_cast<const T*>(r));
    return out;
}

// Gives a view of the array's own bytes, without a copy. The array has to outlive the pointer and
// must not be changed while a reader uses it.
const unsigned char* Bytes(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// An unreadable sample comes back as an empty array, so the tests check for emptiness first and
// stop there instead of reporting a string of wrong counts.
QByteArray ReadSample(const QString& relative)
{
    QFile in(bvtest::SharedTestData(relative));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

// ---- GSF fixtures (big-endian)

void SonarBe32(QByteArray& b, std::uint32_t v)
{
    // The shifts run 24, 16, 8, 0, so the most significant byte goes out first: 1000 (0x3E8)
    // becomes 00 00 03 E8.
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void SonarBe16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

// Wraps a body in the 8-byte record head: size first, then type. The size counts the body alone,
// not the head, so a 12-byte body gives 12 for a record of 20 bytes.
QByteArray GsfRecord(std::uint32_t type, const QByteArray& body)
{
    QByteArray r;
    SonarBe32(r, std::uint32_t(body.size()));
    SonarBe32(r, type);
    r.append(body);
    return r;
}

QByteArray GsfHeader(const char* version)
{
    QByteArray body(version);
    // Pads the version text with zero bytes to the field's fixed 12 bytes; "GSF-v03.09" has 10
    // characters and gets two.
    body.resize(12, '\0');
    return GsfRecord(1, body);
}

// A ping at time 1000.5 s, 4.5 E 52.25 N, with a scale-factor subrecord (multiplier, offset 0) and
// a depth array of 16-bit values 1000 + beam index.
QByteArray GsfPing(int headerSize, std::uint16_t beams, std::uint16_t centre, std::uint32_t multiplier, bool scales = true)
{
    // The ping's fields fill only the first 20 bytes; the rest of the header stays zero. The
    // subrecords are appended straight after it, so headerSize decides where a reader has to look
    // for them.
    QByteArray body(headerSize, '\0');
    // The time is split into whole seconds and nanoseconds: 1000 and 500000000 make 1000.5 s.
    PutBe32(body, 0, 1000);
    PutBe32(body, 4, 500000000);
    // Longitude comes before latitude, both in ten-millionths of a degree: 45000000 is 4.5 and
    // 522500000 is 52.25.
    PutBe32(body, 8, std::uint32_t(45000000));
    PutBe32(body, 12, std::uint32_t(522500000));
    PutBe16(body, 16, beams);
    PutBe16(body, 18, centre);
    if (scales) {
        // A subrecord starts with one word that holds its id in the top byte and its length in the
        // lower 24 bits. The 16 bytes here are the four words that follow: number of factors,
        // array id, multiplier and offset.
        SonarBe32(body, (100u << 24) | 16u);
        SonarBe32(body, 1);
        // The factor is tied to an array by the id in its top byte: 1, the same id that opens the
        // depth array below.
        SonarBe32(body, 1u << 24);
        SonarBe32(body, multiplier);
        SonarBe32(body, 0);
    }
    // Two bytes per beam: 101 beams give a length of 202. The values carry their beam index, so a
    // test can tell from the depth which beam was picked.
    SonarBe32(body, (1u << 24) | std::uint32_t(beams * 2));
    for (int i = 0; i < beams; ++i)
        SonarBe16(body, std::uint16_t(1000 + i));
    return GsfRecord(2, body);
}

// Runs the reader over real recordings and compares its tallies and centre depths with known
// numbers. This guards the format as it occurs in practice, which the hand-built fixtures further
// down can't do.
TEST(SonarLogsGsf, PublicFilesGiveTheLibrarysCounts)
{
    struct Case {
        const char* file;
        std::uint32_t records, pings, attitude;
        std::vector<double> centreDepths;   // decoded by hand from the scale factors and depth arrays
    };
    const Case cases[] = {
        {"gsf/0175_20150322_232639_EX1502L2_MB.gsf", 44, 4, 34, {1504.05, 1505.74, 1504.505, 1506.54}},
        {"gsf/GSF3_08_test_file.gsf", 125, 8, 111, {4075.51, 4076.39, 4075.97, 4077.22, 4077.935, 4081.195, 4077.99, 4079.1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = ReadSample(c.file);
        ASSERT_FALSE(bytes.isEmpty());
        CRawDataFile file;
        CFileGSF reader;
        // The length is passed apart from the pointer, since the bytes are binary and hold zeros.
        const CFileGSF::Counts counts = reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file);
        EXPECT_EQ(counts.records, c.records + 1);   // the library's count leaves out the header record
        EXPECT_EQ(counts.pings, c.pings);
        EXPECT_EQ(counts.attitude, c.attitude);
        EXPECT_EQ(counts.damaged, 0u);
        EXPECT_EQ(reader.MajorVersion(), 3);
        EXPECT_EQ(reader.MinorVersion(), 6);
        // One position and one centre-beam depth per ping, the depths of the sea floor under the ship.
        const auto positions = SonarRecordsOf<CRawDataPosition>(file, RAWDATA_POSITION);
        const auto depths = SonarRecordsOf<CRawDataDepth>(file, RAWDATA_DEPTH);
        // Fatal checks: the loop below uses one index for positions, depths and the expected
        // values, so all three must have the same length.
        ASSERT_EQ(positions.size(), c.pings);
        ASSERT_EQ(depths.size(), c.pings);
        for (std::size_t i = 0; i < depths.size(); ++i) {
            // Exact equality is right here, because both records take their time from the same
            // ping.
            EXPECT_EQ(depths[i]->time, positions[i]->time);
            EXPECT_NEAR(depths[i]->depthHi, c.centreDepths[i], 1e-9);
            EXPECT_TRUE(std::fabs(positions[i]->latitude) <= 90.0 && std::fabs(positions[i]->longitude) <= 180.0);
        }
        {
            const auto motions = SonarRecordsOf<CRawDataMotion>(file, RAWDATA_MOTION);
            // The reader's own tally of motions has to agree with what ended up in the file. The
            // next check wants more motions than attitude records, since one attitude record can
            // hold several samples.
            EXPECT_EQ(motions.size(), counts.motions);
            EXPECT_GT(motions.size(), c.attitude);
        }
    }
}

// Builds the same ping behind headers of different length. A reader that takes the wrong length
// starts 14 bytes off, finds no valid subrecord there and gives no depth of 10.5. Without a header
// record the shorter, 42-byte layout is expected.
TEST(SonarLogsGsf, PingHeaderSizeFollowsTheVersionAndTheCentreBeamIsCountedFromOne)
{
    struct Case {
        const char* version;   // null: no header record
        int headerSize;
    };
    for (const Case& c : {Case{"GSF-v03.09", 56}, Case{"GSF-v02.10", 42}, Case{nullptr, 42}}) {
        SCOPED_TRACE(c.headerSize);
        QByteArray bytes = c.version ? GsfHeader(c.version) : QByteArray();
        // With 101 beams the centre beam is number 51 counted from one, so index 50, value 1050.
        // Counting from zero would give 1051 and a depth of 10.51.
        bytes += GsfPing(c.headerSize, 101, 51, 100);
        CRawDataFile file;
        CFileGSF reader;
        reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file);
        const auto depths = SonarRecordsOf<CRawDataDepth>(file, RAWDATA_DEPTH);
        ASSERT_EQ(depths.size(), 1u);
        EXPECT_DOUBLE_EQ(depths[0]->depthHi, 1050 / 100.0);   // the 51st value
        // The flag tells which depth field is filled: 2 goes with depthHi, and the Lowrance tests
        // below read depthLo for 1.
        EXPECT_EQ(depths[0]->flags, 2);
        EXPECT_DOUBLE_EQ(depths[0]->time, 1000.5);
        const auto positions = SonarRecordsOf<CRawDataPosition>(file, RAWDATA_POSITION);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_DOUBLE_EQ(positions[0]->longitude, 4.5);
        EXPECT_DOUBLE_EQ(positions[0]->latitude, 52.25);
    }
}

// Checks two rules in one file: raw depths without a multiplier are dropped rather than stored
// unscaled, and one attitude record becomes one motion per sample, each at its own time.
TEST(SonarLogsGsf, DepthsNeedAScaleFactorAndAttitudeIsSpreadByItsOffsets)
{
    // A depth array before any scale factor has no multiplier: the position stays, no depth.
    QByteArray bytes = GsfPing(42, 3, 2, 0, false);
    // Layout of the attitude body: base time in seconds and nanoseconds, the number of samples,
    // then five 16-bit words per sample.
    QByteArray attitude;
    SonarBe32(attitude, 2000);
    SonarBe32(attitude, 0);
    SonarBe16(attitude, 2);
    for (int i = 0; i < 2; ++i) {
        // The first word is the offset from the base time in milliseconds: 0 for the first sample
        // and 250 for the second, which puts it at 2000.25 s.
        SonarBe16(attitude, std::uint16_t(250 * i));
        SonarBe16(attitude, std::uint16_t(150));                // pitch 1.5
        // The angles are signed hundredths of a degree. -75 is stored as 0xFFB5; read without its
        // sign it would give 654.61 instead of -0.75.
        SonarBe16(attitude, std::uint16_t(std::int16_t(-75)));  // roll -0.75
        SonarBe16(attitude, std::uint16_t(12));                 // heave 0.12
        SonarBe16(attitude, 0);
    }
    bytes += GsfRecord(12, attitude);
    CRawDataFile file;
    CFileGSF reader;
    reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file);
    EXPECT_TRUE(SonarRecordsOf<CRawDataDepth>(file, RAWDATA_DEPTH).empty());
    const auto motions = SonarRecordsOf<CRawDataMotion>(file, RAWDATA_MOTION);
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_DOUBLE_EQ(motions[0]->time, 2000.0);
    EXPECT_DOUBLE_EQ(motions[1]->time, 2000.25);
    EXPECT_DOUBLE_EQ(motions[1]->pitch, 1.5);
    EXPECT_DOUBLE_EQ(motions[1]->roll, -0.75);
    EXPECT_DOUBLE_EQ(motions[1]->heave, 0.12);
    EXPECT_EQ(motions[1]->flags, 7);
}

// Follows the import from a file on disk to its return value and log lines, in three cases:
// nothing usable, a file with a damaged end, and a file that isn't there.
TEST(SonarLogsGsf, ImportKeepsWhatWasReadAndNamesWhatFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The QFile is closed, and so flushed, when the lambda returns. The reader that gets the
    // returned path therefore finds the whole content on disk.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile out(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };
    // A comment reaches the log printable: a control character is replaced.
    QByteArray comments = GsfRecord(6, QByteArray(12, '\0') + "first note") + GsfRecord(6, QByteArray(12, '\0') + "second note")
        + GsfRecord(6, QByteArray(12, '\0') + "third\x1b[31m note");
    // A ping followed by a record whose size runs past the end of the file: the ping stays.
    QByteArray cut = GsfPing(42, 3, 2, 100);
    // A 30-byte body makes a record of 38 bytes. Keeping 20 leaves the head, which still promises
    // 30 bytes, and 12 bytes of the body.
    cut += GsfRecord(2, QByteArray(30, '\0')).left(20);
    {
        // Each block has a log capture of its own, so that a message from one import can't satisfy
        // the expectations of another.
        SonarLogCapture log;
        CRawDataFile file;
        // Comments are logged but are no data: a file that holds nothing else counts as a failed
        // import.
        EXPECT_FALSE(CFileGSF().ImportSingleBeam(write("comments.gsf", comments), &file));
        EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("comment in the GSF file: [first note]")));
        EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("comment in the GSF file: [second note]")));
        EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("comment in the GSF file: [third%1[31m note]").arg(QChar(0xFFFD))));
        EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("only contains unsupported data")));
    }
    {
        SonarLogCapture log;
        CRawDataFile file;
        EXPECT_TRUE(CFileGSF().ImportSingleBeam(write("cut.gsf", cut), &file));
        // The two records are the position and the centre depth of the ping before the cut. Damage
        // after usable data gives a warning, not a failure.
        EXPECT_EQ(file.GetRecordCount(), 2u);
        EXPECT_TRUE(log.Contains(LOG_WARNING, QStringLiteral("1 damaged record")));
        EXPECT_TRUE(log.Contains(LOG_SUCCESS, QStringLiteral("Finished parsing the GSF file")));
    }
    {
        SonarLogCapture log;
        CRawDataFile file;
        EXPECT_FALSE(CFileGSF().ImportSingleBeam(dir.filePath(QStringLiteral("absent.gsf")), &file));
        EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("the file does not exist")));
    }
}

// ---- S7K fixtures (little-endian 64-byte frames)

QByteArray S7kRecord(std::uint32_t type, const QByteArray& data, int year = 2020, int day = 32, int hours = 10, int minutes = 30,
                     float seconds = 15.5f)
{
    // The 64-byte frame is zeroed first and then filled at fixed offsets; bytes that are not set
    // stay zero.
    QByteArray r(64, '\0');
    PutLe16(r, 0, 5);
    PutLe16(r, 2, 60);
    PutLe32(r, 4, 0x0000FFFFu);
    // The frame's size covers the frame and its data, unlike the GSF size, which leaves out the
    // record head. Navigation data of 45 bytes gives 109.
    PutLe32(r, 8, std::uint32_t(64 + data.size()));
    PutLe16(r, 20, std::uint16_t(year));
    // The date is a year and a day of the year, not a month and a day: day 32 of 2020 is 1
    // February.
    PutLe16(r, 22, std::uint16_t(day));
    PutLeFloat(r, 24, seconds);
    r[28] = char(hours);
    r[29] = char(minutes);
    PutLe32(r, 32, type);
    r.append(data);
    return r;
}

// Builds the body of a 1015 record. The fields are packed without alignment, with doubles at bytes
// 1 and 9, which is why they are written by byte offset and not through a struct.
QByteArray S7kNavigation(double latDeg, double lonDeg, float height, float speed, float courseRad, float headingRad)
{
    QByteArray d(41 + 4, '\0');   // data and checksum
    d[0] = 1;
    // The record stores radians, so the degrees are divided by 180 / pi.
    PutLeDouble(d, 1, latDeg / 57.29577951308232);
    PutLeDouble(d, 9, lonDeg / 57.29577951308232);
    // The two accuracies are non-zero and differ from the values beside them. A reader that is one
    // field off then gives a wrong number, not a zero that might pass unnoticed.
    PutLeFloat(d, 17, 0.5f);    // position accuracy
    PutLeFloat(d, 21, height);
    PutLeFloat(d, 25, 0.25f);   // height accuracy
    PutLeFloat(d, 29, speed);
    PutLeFloat(d, 33, courseRad);
    PutLeFloat(d, 37, headingRad);
    return d;
}

// Checks each field of the 1015 record through a value no neighbour has. The second record covers
// southern and western positions and the height value that means none.
TEST(SonarLogsS7k, NavigationRecordsAreReadAtThePublishedOffsets)
{
    QByteArray bytes = S7kRecord(1015, S7kNavigation(52.5, 4.25, 12.5f, 2.0f, 1.0f, 1.5707964f));
    bytes += S7kRecord(1015, S7kNavigation(-33.0, -70.5, 65535.0f, 0.0f, 0.0f, 0.0f));
    CRawDataFile file;
    CFileReson reader;
    const CFileReson::Counts counts = reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file);
    EXPECT_EQ(counts.used, 2u);
    const auto positions = SonarRecordsOf<CRawDataPosition>(file, RAWDATA_POSITION);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_NEAR(positions[0]->latitude, 52.5, 1e-12);
    EXPECT_NEAR(positions[0]->longitude, 4.25, 1e-12);
    EXPECT_FLOAT_EQ(float(positions[0]->ellipsoidHeight), 12.5f);   // not the height accuracy
    // The flags show whether a height came along: 5 with one, 1 without, so the ellipsoid height
    // is marked by the 4.
    EXPECT_EQ(positions[0]->flags, 5);
    EXPECT_EQ(positions[1]->flags, 1);   // height 65535: none
    EXPECT_NEAR(positions[1]->latitude, -33.0, 1e-12);
    const auto speeds = SonarRecordsOf<CRawDataSpeed>(file, RAWDATA_SPEED);
    // Two speeds and two headings although the second record holds zeros: a speed or heading of 0
    // is a real value and is kept.
    ASSERT_EQ(speeds.size(), 2u);
    // The speed is kept in km/h: 2 m/s * 3.6 = 7.2.
    EXPECT_NEAR(speeds[0]->speed, 7.2, 1e-6);   // 2 m/s, not the course
    const auto headings = SonarRecordsOf<CRawDataHeading>(file, RAWDATA_HEADING);
    ASSERT_EQ(headings.size(), 2u);
    // The heading comes from a 32-bit float in radians, so the tolerance is wider than the one for
    // the positions, which are doubles.
    EXPECT_NEAR(headings[0]->trueHeading, 90.0, 1e-4);
    // 1 February 2020 10:30:15.5 UTC.
    EXPECT_DOUBLE_EQ(positions[0]->time, 1580553015.5);
}

// Puts the record types side by side in one stream, each at the smallest size the test expects to
// be read, mixed with records that must be refused or passed over. A mistake in one record's size
// would put the ones after it out of step.
TEST(SonarLogsS7k, RecordTypesAndTheirSmallestSizes)
{
    // The body has two coordinates and a height as doubles at bytes 8, 16 and 24, and at byte 32
    // the kind of coordinates: 0 for radians, 1 for a grid.
    QByteArray position(37, '\0');
    PutLeDouble(position, 8, 0.5);
    PutLeDouble(position, 16, -0.25);
    PutLeDouble(position, 24, 41.0);
    QByteArray gridPosition = position;
    // Differs from the first position in the kind byte alone. Its numbers would pass as radians,
    // so nothing but that byte can keep it out.
    gridPosition[32] = 1;
    QByteArray depth(8, '\0');
    PutLeFloat(depth, 4, 17.25f);
    QByteArray zeroDepth(8, '\0');
    QByteArray rph(12, '\0');
    PutLeFloat(rph, 0, 0.1f);
    PutLeFloat(rph, 4, -0.2f);
    PutLeFloat(rph, 8, 0.3f);
    QByteArray vertical(42, '\0');
    PutLeDouble(vertical, 10, 0.9);
    PutLeDouble(vertical, 18, 0.1);
    // The expected depth is the 123.5 at byte 38. The 3.0 at byte 26 is there to show up if the
    // wrong float is taken.
    PutLeFloat(vertical, 26, 3.0f);
    PutLeFloat(vertical, 38, 123.5f);
    QByteArray bytes = S7kRecord(1003, position) + S7kRecord(1003, gridPosition) + S7kRecord(1008, depth) + S7kRecord(1008, zeroDepth)
        + S7kRecord(1012, rph) + S7kRecord(7009, vertical) + S7kRecord(7000, QByteArray(100, '\0'))
        + S7kRecord(1013, QByteArray(2, '\0'))   // too short: passed over by its size
        + S7kRecord(7027, QByteArray(10, '\0')) + S7kRecord(7004, QByteArray(10, '\0')) + S7kRecord(7022, "7kCenter 1.2");
    SonarLogCapture log;
    CRawDataFile file;
    CFileReson reader;
    const CFileReson::Counts counts = reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file);
    // Every record counts, including those that are passed over or damaged. The one damaged record
    // is the 1013 with 2 bytes.
    EXPECT_EQ(counts.records, 11u);
    EXPECT_EQ(counts.damaged, 1u);
    const auto positions = SonarRecordsOf<CRawDataPosition>(file, RAWDATA_POSITION);
    // One position comes from the first 1003 record and one from the 7009 record.
    ASSERT_EQ(positions.size(), 2u);   // the grid position is not taken for radians
    EXPECT_NEAR(positions[0]->latitude, 0.5 * 57.29577951308232, 1e-12);
    EXPECT_DOUBLE_EQ(positions[0]->ellipsoidHeight, 41.0);
    EXPECT_EQ(positions[0]->flags, 5);
    const auto depths = SonarRecordsOf<CRawDataDepth>(file, RAWDATA_DEPTH);
    ASSERT_EQ(depths.size(), 2u);   // a depth of 0 adds nothing
    EXPECT_FLOAT_EQ(float(depths[0]->depthHi), 17.25f);
    EXPECT_FLOAT_EQ(float(depths[1]->depthHi), 123.5f);
    const auto motions = SonarRecordsOf<CRawDataMotion>(file, RAWDATA_MOTION);
    ASSERT_EQ(motions.size(), 1u);
    // Angles are turned from radians into degrees, 0.1 becoming 5.7296; the heave is a length and
    // stays 0.3.
    EXPECT_NEAR(motions[0]->roll, 5.7296, 1e-3);
    EXPECT_NEAR(motions[0]->heave, 0.3, 1e-6);
    // Lists unsupported types only. The grid position, the zero depth and the short 1013 record
    // are of supported types and don't appear. The set also sorts: 7027 comes before 7004 in the
    // file.
    EXPECT_EQ(reader.SkippedTypes(), (std::set<std::uint32_t>{7000, 7004, 7027}));
    EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("Skipped unsupport record types: [7000 7004 7027 ]")));
    EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("generated or processed with 7kCenter 1.2")));
}

// The texts of a file header and a version record reach the log as printable text: a control
// character (an escape sequence that would drive a terminal showing the log) is replaced, the
// rest kept whole.
TEST(SonarLogsS7k, HeaderTextsReachTheLogPrintable)
{
    // The tested texts lie at fixed places in the header: the recording name from byte 44 and the
    // notes from byte 188. The zeros left behind each text end it.
    QByteArray header(316, '\0');
    // These bytes must match what the reader compares with; otherwise it reports an invalid file
    // identifier, as the test of the public file shows.
    const unsigned char identifier[16] = {0x7D, 0x57, 0xDF, 0x33, 0xEC, 0x2A, 0x3E, 0xA9,
                                          0x6F, 0x4D, 0xB0, 0xCF, 0x43, 0x2F, 0x30, 0xF3};
    header.replace(0, 16, QByteArray(reinterpret_cast<const char*>(identifier), 16));
    // Holds an escape and a carriage return. Each should become one replacement character while
    // the harmless "[2J" after the escape stays.
    const QByteArray name = "Line 12\x1b[2J\rbay";
    header.replace(44, name.size(), name);
    // The 60 letters at the end show that long notes are logged in full and not cut off.
    const QByteArray notes = QByteArray("Survey north of the harbour mouth, second day\x07 ") + QByteArray(60, 'x');
    header.replace(188, notes.size(), notes);
    const QByteArray bytes = S7kRecord(7200, header) + S7kRecord(7022, "7kCenter\x1b]0;x\x07 1.2");
    SonarLogCapture log;
    CRawDataFile file;
    CFileReson reader;
    reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file);
    const QString shown = QString(QChar(0xFFFD));
    EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("recording name: [Line 12%1[2J%1bay].").arg(shown)));
    EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("notes: [Survey north of the harbour mouth, second day%1 %2].")
                                           .arg(shown, QString(60, QLatin1Char('x')))));
    EXPECT_TRUE(log.Contains(LOG_INFO, QStringLiteral("generated or processed with 7kCenter%1]0;x%1 1.2.").arg(shown)));
}

// Covers the framing of a real file, then the two ways an import of a whole file can end: with
// success, because something usable was read before the bad end, or with an error that lists what
// was found.
TEST(SonarLogsS7k, PublicFileFramingAndAFileThatEndsBadly)
{
    const QByteArray sample = ReadSample(QStringLiteral("s7k/TN136HS.309.snipped.s7k"));
    ASSERT_FALSE(sample.isEmpty());
    {
        SonarLogCapture log;
        CRawDataFile file;
        CFileReson reader;
        const CFileReson::Counts counts = reader.ImportBytes(Bytes(sample), std::size_t(sample.size()), &file);
        EXPECT_EQ(counts.records, 18u);   // the file header and 17 records
        EXPECT_FALSE(counts.invalidFrame);
        // The snipped file header is zeroed: its identifier is wrong, and the loop goes on.
        EXPECT_EQ(counts.damaged, 1u);
        EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("invalid file identifier")));
        // The remaining records are of one type this import doesn't read, so the file gives
        // correct framing but no data.
        EXPECT_EQ(reader.SkippedTypes(), (std::set<std::uint32_t>{7051}));
        EXPECT_EQ(file.GetRecordCount(), 0u);
    }
    // Positions, then a 7022 record and a cut frame: the positions make the import a success.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tail.s7k"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The last 20 bytes are fewer than a 64-byte frame, so they can't be a record.
    out.write(S7kRecord(1015, S7kNavigation(1.0, 2.0, 3.0f, 0, 0, 0)) + S7kRecord(7022, "x") + QByteArray(20, '\x01'));
    // Closed by hand because the object lives on to the end of the test; without this the reader
    // could find a file whose bytes are still in the buffer.
    out.close();
    SonarLogCapture log;
    CRawDataFile file;
    EXPECT_TRUE(CFileReson().ImportSingleBeam(path, &file));
    EXPECT_EQ(SonarRecordsOf<CRawDataPosition>(file, RAWDATA_POSITION).size(), 1u);
    // A file of only multibeam records imports nothing.
    QFile multi(dir.filePath(QStringLiteral("multi.s7k")));
    ASSERT_TRUE(multi.open(QIODevice::WriteOnly));
    multi.write(S7kRecord(7000, QByteArray(8, '\0')) + S7kRecord(7027, QByteArray(8, '\0')));
    multi.close();
    CRawDataFile none;
    CFileReson multiReader;
    EXPECT_FALSE(multiReader.ImportSingleBeam(multi.fileName(), &none));
    // The message has to name both the types the import can use and the types the file holds, with
    // their counts, so that a user sees why nothing came in.
    const QString why = QStringLiteral("Failed to process S7K file, the file holds no record this import reads (position 1003, "
                                       "depth 1008, motion 1012, heading 1013, navigation 1015, vertical depth 7009): 1 "
                                       "record(s) of type 7000, 1 record(s) of type 7027 passed over.");
    // Compared as std::string so that a failing test prints readable text.
    EXPECT_EQ(multiReader.Error().toStdString(), why.toStdString());
    // The log adds the path in brackets, while Error() leaves it out.
    EXPECT_TRUE(log.Contains(LOG_ERROR, why + QStringLiteral(" (") + multi.fileName() + QLatin1Char(')')));
}

// ---- sonar logs

// A block of the log format: header fields at the offsets of the format, then the samples.
struct LowBlock {
    // The tests use 0 for Primary, 1 for Secondary, 2 for Down Scan, 3 for a port side-scan block
    // and 5 for a block with both sides.
    std::uint16_t channel = 0;
    // Zero means that LowLog writes the true number of samples. Another value is written as it
    // stands, to build a block that claims more than it holds.
    std::uint16_t packet = 0;
    float lowerFeet = 32.8084f;   // 10 m
    // Whole seconds since 1970. The ping time is this plus elapsed, which is in milliseconds:
    // 1700000000 and 250 give 1700000000.25.
    std::int32_t clock = 0;
    std::int32_t elapsed = 0;
    float depthFeet = 16.4042f;   // 5 m
    float speedKnots = 2.0f;
    // Mercator metres on a sphere with a radius of 6356752.3142 m. An easting of 445000 with a
    // northing of 6900000 is about 4.01 E, 52.7 N.
    std::int32_t easting = 0;
    std::int32_t northing = 0;
    // In radians; 1.5707964 is read back as 90 degrees.
    float course = 0.0f;
    float altitudeFeet = 0.0f;
    // The default marks a valid fix. The test of the fix flags clears it to get a fix quality of
    // 0.
    std::uint16_t flags = 0x10;
    std::vector<unsigned char> samples;
};

// Writes the 8-byte file header of four 16-bit words, then each block as its header followed by
// its samples. The third word, at byte 4, is the nominal block size. The blocks themselves carry
// their true size, which may be smaller or larger.
QByteArray LowLog(std::uint16_t format, std::uint16_t version, const std::vector<LowBlock>& blocks)
{
    QByteArray b;
    Le16(b, format);
    Le16(b, version);
    Le16(b, 3200);
    Le16(b, 0);
    // The block header has 144 bytes in format 2 and 168 in format 3; the samples start right
    // behind it.
    const int header = format == 2 ? 144 : 168;
    for (const LowBlock& k : blocks) {
        QByteArray h(header, '\0');
        // The offsets come from the reader under test, so writer and reader agree by construction.
        // These fixtures therefore can't reveal a wrong offset; the public log does that.
        const auto at = [&](CFileLow::Field f) { return CFileLow::FieldOffset(format, f); };
        // Header and samples together: 7 samples in format 2 give 151.
        PutLe16(h, at(CFileLow::LOW_BLOCK_SIZE), std::uint16_t(header + k.samples.size()));
        PutLe16(h, at(CFileLow::LOW_CHANNEL), k.channel);
        PutLe16(h, at(CFileLow::LOW_PACKET_SIZE), k.packet ? k.packet : std::uint16_t(k.samples.size()));
        PutLeFloat(h, at(CFileLow::LOW_LOWER_LIMIT), k.lowerFeet);
        PutLe32(h, at(CFileLow::LOW_TIME), std::uint32_t(k.clock));
        PutLe32(h, at(CFileLow::LOW_TIME_OFFSET), std::uint32_t(k.elapsed));
        PutLeFloat(h, at(CFileLow::LOW_WATER_DEPTH), k.depthFeet);
        PutLeFloat(h, at(CFileLow::LOW_SPEED), k.speedKnots);
        PutLe32(h, at(CFileLow::LOW_EASTING), std::uint32_t(k.easting));
        PutLe32(h, at(CFileLow::LOW_NORTHING), std::uint32_t(k.northing));
        PutLeFloat(h, at(CFileLow::LOW_COURSE), k.course);
        PutLeFloat(h, at(CFileLow::LOW_ALTITUDE), k.altitudeFeet);
        // A negative offset means that the format has no such field. Writing there would land
        // outside the header.
        if (at(CFileLow::LOW_FLAGS) >= 0)
            PutLe16(h, at(CFileLow::LOW_FLAGS), k.flags);
        b += h;
        b.append(reinterpret_cast<const char*>(k.samples.data()), int(k.samples.size()));
    }
    return b;
}

// Reads a real log from start to end: blocks and channels, track, depths and the echo records
// written to the second file. The numbers here rest on the recording, so they also prove the field
// offsets that the built logs take for granted.
TEST(SonarLogsLowrance, PublicLogGivesATrackWithDepthsAndEchoes)
{
    const QByteArray bytes = ReadSample(QStringLiteral("lowrance/example.sl2"));
    ASSERT_FALSE(bytes.isEmpty());
    // A temporary file without a name, which the system removes when it is closed. The echo
    // records go into it, and StreamBytes reads them back.
    std::FILE* bin = std::tmpfile();
    ASSERT_NE(bin, nullptr);
    CRawDataFile file;
    CFileLow reader;
    // Must be set before the import. This log has no usable clock, so the start date is the base
    // on which the elapsed times are added.
    reader.settings.startDate = 1600000000;
    ASSERT_EQ(reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file, bin), 0);
    EXPECT_EQ(reader.Blocks(), 1308u);
    EXPECT_EQ(reader.Channels(), (std::set<std::uint16_t>{0, 1, 2}));
    EXPECT_FALSE(reader.DownScanOnly());
    const auto positions = SonarRecordsOf<CRawDataPosition>(file, RAWDATA_POSITION);
    const auto depths = SonarRecordsOf<CRawDataDepth>(file, RAWDATA_DEPTH);
    ASSERT_EQ(positions.size(), 1308u);
    ASSERT_EQ(depths.size(), 1308u);
    // The clock field repeats the elapsed time: pings are placed from the start date.
    EXPECT_NEAR(positions.front()->time, 1600000000 + 1317.703, 1e-6);
    EXPECT_NEAR(positions.back()->time, 1600000000 + 1404.539, 1e-6);
    double west = 180, east = -180, south = 90, north = -90;
    int primary = 0, secondary = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        west = std::min(west, positions[i]->longitude);
        east = std::max(east, positions[i]->longitude);
        south = std::min(south, positions[i]->latitude);
        north = std::max(north, positions[i]->latitude);
        // The flag picks the depth field to check: 2 for depthHi, 1 for depthLo. Records with flag
        // 0 carry no depth and are passed over; here those are 1308 - 325 - 330 = 653.
        if (depths[i]->flags == 2) {
            ++primary;
            EXPECT_TRUE(depths[i]->depthHi > 0.3 && depths[i]->depthHi < 3.0) << depths[i]->depthHi;
        } else if (depths[i]->flags == 1) {
            ++secondary;
            EXPECT_TRUE(depths[i]->depthLo > 0.3 && depths[i]->depthLo < 3.0) << depths[i]->depthLo;
        }
    }
    EXPECT_EQ(primary, 325);
    EXPECT_EQ(secondary, 330);
    // A slow drift of some tens of metres near 53.235 N 39.959 E.
    EXPECT_NEAR(south, 53.2351, 0.001);
    EXPECT_NEAR(west, 39.9590, 0.001);
    // A degree of latitude is about 111000 m and, at 53 degrees north, a degree of longitude about
    // 67000 m.
    EXPECT_LT((north - south) * 111000.0, 200.0);
    EXPECT_LT((east - west) * 67000.0, 200.0);
    const auto echoes = ReadEchoes(StreamBytes(bin));
    std::fclose(bin);
    // One echo record per Primary and Secondary block: 325 + 330.
    ASSERT_EQ(echoes.size(), 655u);   // Primary and Secondary; Down Scan has no echo records here
    int channelTwo = 0;
    for (const EchoRecord& e : echoes) {
        ASSERT_EQ(e.samples.size(), 1920u);
        EXPECT_EQ(std::memcmp(e.header.data(), "#SL2,", 5), 0);
        EXPECT_EQ(e.header[6], 'C');
        // The range stands in the echo header as 16-bit centimetres: 13.3 * 30.48 = 405.4, written
        // as 405.
        EXPECT_EQ(e.HeaderBe16(36), 405);   // 13.3 ft in centimetres
        // Adds 1 for each record of the second channel; the channel is the digit at byte 5 of the
        // header.
        channelTwo += e.header[5] == '2';
    }
    EXPECT_EQ(channelTwo, 330);

    // The track drawn in local metres, coloured by depth (blue deep, red shallow), for a look.
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The longer side of the track is fitted into 340 of the 400 pixels, with one scale for both
    // directions so that the shape stays true. The rest is margin for the offsets and the 5-pixel
    // squares.
    const double scale = 340.0 / std::max((east - west) * 67000.0, (north - south) * 111000.0);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double x = (positions[i]->longitude - west) * 67000.0;
        const double y = (positions[i]->latitude - south) * 111000.0;
        // -1 stands for no depth, and such points are not drawn.
        const double d = depths[i]->flags == 2 ? depths[i]->depthHi : depths[i]->flags == 1 ? depths[i]->depthLo : -1.0;
        if (d < 0)
            continue;
        // 0.5 m or less gives shade 0, pure red, and 1.5 m or more gives 255, pure blue. A depth
        // of 1.0 m gives 127.
        const int shade = std::clamp(int((d - 0.5) / 1.0 * 255.0), 0, 255);
        // The vertical position is subtracted because pixel rows count downwards while latitude
        // grows to the north.
        painter.fillRect(QRectF(28 + x * scale, 372 - y * scale, 5, 5), QColor(255 - shade, 0, shade));
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    QDir().mkpath(bvtest::ScreensDir());
    EXPECT_TRUE(image.save(bvtest::ScreensDir() + QStringLiteral("/lowrance-example-track.png")));
}

// Builds small logs with different sets of channels and checks which blocks become echoes, and in
// which field their depth ends up. A log without Primary and Secondary uses Down Scan as its main
// channel; as soon as one of them occurs, Down Scan gives no echoes.
TEST(SonarLogsLowrance, ChannelsModesAndFormats)
{
    const std::vector<unsigned char> ramp = {10, 20, 30, 40, 50, 60};
    struct Case {
        const char* name;
        std::uint16_t format;
        std::vector<std::uint16_t> channels;
        bool downScanOnly;
        std::vector<char> echoChannels;
        std::size_t primarySamples;   // bytes of a Primary block's samples
    };
    const Case cases[] = {
        {"SL2 primary and secondary", 2, {0, 1, 2}, false, {'1', '2'}, ramp.size()},
        {"SL3 primary and secondary", 3, {0, 1, 2}, false, {'1', '2'}, ramp.size()},
        {"SL2 down scan only", 2, {2, 5}, true, {'1'}, ramp.size()},
        // A Primary frame of 3072 samples is a block of 3216 bytes, after Down Scan and side-scan
        // frames: the census goes on past it and the log is not down-scan only.
        {"SL2 large primary frame", 2, {2, 5, 0, 2, 5, 2, 5}, false, {'1'}, 3072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LowBlock> blocks;
        std::vector<std::size_t> echoSizes;
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            LowBlock k;
            k.channel = c.channels[i];
            k.clock = 1700000000;
            // Blocks lie one second apart, so the time of a depth record shows which block it came
            // from.
            k.elapsed = 1000 * int(i);
            k.easting = 445000;
            k.northing = 6900000;
            k.course = 1.5707964f;
            k.samples = ramp;
            // Fills up Primary blocks only, repeating the ramp. In the cases that ask for the
            // ramp's own size the loop doesn't run. The large case gives 144 + 3072 = 3216 bytes,
            // more than the 3200 in the file header.
            if (k.channel == 0)
                for (std::size_t s = ramp.size(); s < c.primarySamples; ++s)
                    k.samples.push_back(ramp[s % ramp.size()]);
            // The expected echoes: Down Scan when it is the main channel, otherwise Primary and
            // Secondary. Their sizes are kept in the order of the blocks.
            if (c.downScanOnly ? k.channel == 2 : k.channel < 2)
                echoSizes.push_back(k.samples.size());
            blocks.push_back(k);
        }
        const QByteArray bytes = LowLog(c.format, 0, blocks);
        std::FILE* bin = std::tmpfile();
        ASSERT_NE(bin, nullptr);
        CRawDataFile file;
        CFileLow reader;
        // The draft is added to the depth records: 5 m becomes 5.5. The depth in the echo header
        // stays at 500 cm, as measured.
        reader.settings.draft = 0.5;
        ASSERT_EQ(reader.ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file, bin), 0);
        EXPECT_EQ(reader.DownScanOnly(), c.downScanOnly);
        EXPECT_EQ(reader.Channels(), std::set<std::uint16_t>(c.channels.begin(), c.channels.end()));
        const auto echoes = ReadEchoes(StreamBytes(bin));
        std::fclose(bin);
        std::vector<char> got;
        std::vector<std::size_t> gotSizes;
        for (const EchoRecord& e : echoes) {
            // In a log with Down Scan only, its echoes are written as channel '1', the place
            // Primary has otherwise.
            got.push_back(char(e.header[5]));
            gotSizes.push_back(e.samples.size());
            EXPECT_EQ(e.HeaderBe32(18), 500u);    // 5 m
            EXPECT_EQ(e.HeaderBe16(36), 1000u);   // 10 m
            EXPECT_EQ(e.HeaderBe16(52), 2u);
            // Fatal, because the next line reads a sample by index.
            ASSERT_GE(e.samples.size(), ramp.size());
            // 8-bit samples are widened to 16 bits by a factor of 256, so 20 becomes 5120.
            EXPECT_EQ(e.samples[1], 20 * 256);
        }
        EXPECT_EQ(got, c.echoChannels);
        EXPECT_EQ(gotSizes, echoSizes);
        const auto depths = SonarRecordsOf<CRawDataDepth>(file, RAWDATA_DEPTH);
        const auto speeds = SonarRecordsOf<CRawDataSpeed>(file, RAWDATA_SPEED);
        const auto headings = SonarRecordsOf<CRawDataHeading>(file, RAWDATA_HEADING);
        const auto positions = SonarRecordsOf<CRawDataPosition>(file, RAWDATA_POSITION);
        // One depth record per sounder block (side-scan channels add none); the channel of the
        // mode gives the high-frequency depth, Secondary the low-frequency one, the others none.
        std::size_t k = 0;
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            const std::uint16_t channel = c.channels[i];
            // Side-scan blocks have no depth record, so k must stay where it is; otherwise each
            // later block would be compared with the wrong record.
            if (channel > 2)
                continue;
            SCOPED_TRACE(i);
            ASSERT_LT(k, depths.size());
            const CRawDataDepth* d = depths[k++];
            EXPECT_DOUBLE_EQ(d->time, 1700000000.0 + double(i));
            const bool high = c.downScanOnly ? channel == 2 : channel == 0;
            // The flag is 2 for the main channel, 1 for Secondary and 0 for a block whose depth is
            // not used, such as Down Scan beside Primary.
            EXPECT_EQ(d->flags, high ? 2 : channel == 1 && !c.downScanOnly ? 1 : 0);
            // With flag 0 there is no depth to look at, so 5.5 is compared with itself and the
            // check passes.
            EXPECT_NEAR(high ? d->depthHi : d->flags == 1 ? d->depthLo : 5.5, 5.5, 1e-5);
        }
        EXPECT_EQ(k, depths.size());
        EXPECT_NEAR(speeds[0]->speed, 3.704, 1e-6);   // 2 knots
        EXPECT_NEAR(headings[0]->trueHeading, 90.0, 1e-4);
        EXPECT_NEAR(positions[0]->longitude, 445000 / 6356752.3142 * 57.29577951308232, 1e-12);
        // The inverse of the spherical Mercator projection, with the same radius as for the
        // longitude. The reader must use the polar radius here and not the equatorial one.
        EXPECT_NEAR(positions[0]->latitude, (2 * std::atan(std::exp(6900000 / 6356752.3142)) - M_PI / 2) * 57.29577951308232, 1e-12);
    }
}

// Reads side-scan pings straight from the bytes, without the raw data import. The first half of a
// combined block is the port side, stored from the outside in and therefore reversed; the second
// half is starboard as it stands.
TEST(SonarLogsLowrance, SideScanPingsSplitTheCombinedChannel)
{
    LowBlock both;
    both.channel = 5;
    both.clock = 1700000000;
    both.elapsed = 250;
    both.samples = {1, 2, 3, 4, 5, 6, 7};   // odd: the last byte is left out
    // A single-side block with the same samples. In this log it adds no ping: the two that are
    // expected both come from the combined block.
    LowBlock port = both;
    port.channel = 3;
    const QByteArray bytes = LowLog(2, 0, {port, both});
    std::vector<CSonarPing> pings;
    CFileLow reader;
    ASSERT_TRUE(reader.ReadSideScan(Bytes(bytes), std::size_t(bytes.size()), pings));
    ASSERT_EQ(pings.size(), 2u);
    EXPECT_EQ(pings[0].channel, SONAR_SIDE_PORT);
    // Seven samples make halves of three: 1, 2, 3 reversed for port and 4, 5, 6 for starboard,
    // with the 7 left over.
    EXPECT_EQ(pings[0].samples, (std::vector<std::uint16_t>{3, 2, 1}));
    EXPECT_EQ(pings[1].channel, SONAR_SIDE_STARBOARD);
    EXPECT_EQ(pings[1].samples, (std::vector<std::uint16_t>{4, 5, 6}));
    EXPECT_DOUBLE_EQ(pings[1].time, 1700000000.25);
    EXPECT_NEAR(pings[1].range, 10.0, 1e-4);
    // The 5 m is the water depth of the block; its altitude field is 0 here.
    EXPECT_NEAR(pings[1].altitude, 5.0, 1e-4);

    // A wrong format, a zero block size and a short header are refused; a packet size larger than
    // the block reads only the bytes the block holds; a block cut by the end of the file is not
    // read (its samples are not all there), and the read says so.
    QByteArray wrong = bytes;
    // Byte 0 is the format and byte 4 the block size. The third bad input, 6 bytes long, is
    // shorter than the 8-byte file header.
    PutLe16(wrong, 0, 1);
    QByteArray zeroBlock = bytes;
    PutLe16(zeroBlock, 4, 0);
    for (const QByteArray& bad : {wrong, zeroBlock, bytes.left(6)}) {
        std::vector<CSonarPing> none;
        EXPECT_FALSE(CFileLow().ReadSideScan(Bytes(bad), std::size_t(bad.size()), none));
    }
    LowBlock liar = both;
    // Claims 60000 samples where the block holds 7. The block size sets the limit, and the
    // oversized claim gives no warning.
    liar.packet = 60000;
    const QByteArray whole = LowLog(2, 0, {liar});
    std::vector<CSonarPing> some;
    ASSERT_TRUE(reader.ReadSideScan(Bytes(whole), std::size_t(whole.size()), some));
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].samples, (std::vector<std::uint16_t>{3, 2, 1}));
    EXPECT_EQ(reader.Warning(), QString());
    // Each block is 151 bytes, so dropping the last 2 leaves 149 of the second. The same reader
    // object is used again: its warning was empty after the previous read and is set by this one.
    const QByteArray cut = LowLog(2, 0, {both, liar}).chopped(2);
    std::vector<CSonarPing> fewer;
    ASSERT_TRUE(reader.ReadSideScan(Bytes(cut), std::size_t(cut.size()), fewer));
    ASSERT_EQ(fewer.size(), 2u);
    EXPECT_EQ(fewer[0].samples, (std::vector<std::uint16_t>{3, 2, 1}));
    EXPECT_EQ(fewer[1].samples, (std::vector<std::uint16_t>{4, 5, 6}));
    EXPECT_EQ(reader.Warning(), QStringLiteral("The file ends inside frame 2 (149 of its 151 bytes are there): the 1 whole "
                                               "frame(s) before it were kept, the rest of the file is missing."));
}

// Covers the return codes and the fix quality: -1 with an error in the log for a file of an
// unknown format, 0 for a readable log.
TEST(SonarLogsLowrance, ImportRefusesWhatIsNotALogAndFixesFollowTheFlags)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("one.sl2")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Format 1 with no blocks: just the 8-byte file header, so the format number alone has to
    // cause the refusal.
    out.write(LowLog(1, 0, {}));
    out.close();
    CRawDataFile file;
    file.path = dir.filePath(QStringLiteral("RAW00001.RAW"));
    {
        SonarLogCapture log;
        EXPECT_EQ(CFileLow().ImportRawData(out.fileName(), &file), -1);
        EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("not SL2,SL3 or SLG compatible")));
    }
    // Version 2 logs carry a fix flag.
    LowBlock fixed;
    fixed.samples = {1};
    LowBlock lost = fixed;
    lost.flags = 0;
    const QByteArray bytes = LowLog(2, 2, {fixed, lost});
    CRawDataFile fixes;
    // Without a file for the echoes the import still succeeds and fills the records.
    ASSERT_EQ(CFileLow().ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &fixes, nullptr), 0);
    const auto gps = SonarRecordsOf<CRawDataGps>(fixes, RAWDATA_GPS);
    ASSERT_EQ(gps.size(), 2u);
    EXPECT_EQ(gps[0]->fixQuality, 1);
    EXPECT_EQ(gps[1]->fixQuality, 0);
}

// A range beyond 655.35 m with a fraction is written in whole metres by the window writer; the
// import tells it once for the file, with the echoes it was done to.
TEST(SonarLogsLowrance, RangesRoundedByTheWindowWriterAreToldOnce)
{
    LowBlock far;
    far.samples = {1, 2};
    // 700.5 m written in feet. In centimetres it would be 70050, more than the 65535 that 16 bits
    // can hold, and the half metre is lost in whole metres.
    far.lowerFeet = 700.5f * 3.2808399f;
    const QByteArray bytes = LowLog(2, 2, {far, far, far});
    std::FILE* bin = std::tmpfile();
    ASSERT_NE(bin, nullptr);
    CRawDataFile file;
    SonarLogCapture log;
    ASSERT_EQ(CFileLow().ImportBytes(Bytes(bytes), std::size_t(bytes.size()), &file, bin), 0);
    std::fclose(bin);
    // Compares the full list of warnings, so a second line, or one line per echo, would fail. The
    // 3 counts the blocks.
    EXPECT_EQ(log.Texts(LOG_WARNING),
              QStringList{QStringLiteral("[Lowrance-Import] 3 echo records hold a sampled window that an echo record "
                                         "cannot hold as read: an end beyond 655.35 m was rounded to whole metres (3).")});
}

// ---- side-imaging recordings

// A ping record: the tagged fields, the 0x21 end of the header, then the samples.
QByteArray HumRecord(std::uint32_t ping, std::uint32_t ms, std::int32_t easting, std::int32_t northing, std::uint16_t tenthsDepth,
                     const std::vector<unsigned char>& samples, bool extraField = false)
{
    // Without the extra field the header is 67 bytes: the start mark, six tagged fields of 5 bytes
    // up to byte 33, the depth, filler, the sample count and the end tag. Tests patch bytes by
    // these offsets: the heading tag is at 24, the depth at 35 and the count at 62.
    QByteArray r;
    SonarBe32(r, 0xC0DEAB21u);
    r.append(char(0x80));
    SonarBe32(r, ping);
    r.append(char(0x81));
    SonarBe32(r, ms);
    r.append(char(0x82));
    SonarBe32(r, std::uint32_t(easting));
    r.append(char(0x83));
    SonarBe32(r, std::uint32_t(northing));
    r.append(char(0x84));
    // A tag is followed by two 16-bit words: a flag, then the value in tenths. The flag of the
    // heading field is read back as flagB and that of the speed field as flagA.
    SonarBe16(r, 0x0001);
    SonarBe16(r, 1234);   // 123.4 degrees
    r.append(char(0x85));
    SonarBe16(r, 0x0002);
    SonarBe16(r, 25);     // 2.5 m/s
    if (extraField) {
        // In this form four more bytes stand between the tag and the depth, which moves the rest
        // and makes the header 71 bytes long. A reader with fixed offsets would take these bytes
        // for the depth.
        r.append(char(0x86));
        SonarBe32(r, 0xDEADBEEF);
    } else {
        r.append(char(0x87));
    }
    // The depth is in tenths of a metre in a 32-bit word: 66 is 6.6 m.
    SonarBe32(r, tenthsDepth);
    r.append(QByteArray(22, '\x55'));
    r.append(char(0xA0));
    SonarBe32(r, std::uint32_t(samples.size()));
    r.append(char(0x21));
    r.append(reinterpret_cast<const char*>(samples.data()), int(samples.size()));
    return r;
}

// Checks the three files of a real recording against each other: the DAT file gives the start
// time, the IDX file the place of each record and the SON file the pings.
TEST(SonarLogsHumminbird, PublicRecordingHeaderAndPings)
{
    const QByteArray dat = ReadSample(QStringLiteral("humminbird/test.DAT"));
    ASSERT_EQ(dat.size(), 64);
    CFileHumminbird::Dat info;
    ASSERT_TRUE(CFileHumminbird::ParseDat(Bytes(dat), std::size_t(dat.size()), info));
    EXPECT_EQ(info.name, QStringLiteral("R01224"));
    EXPECT_EQ(info.recordCount, 10359u);
    EXPECT_EQ(info.startTime / 86400u, 16002u);   // 2013-10-24
    const QByteArray idx = ReadSample(QStringLiteral("humminbird/test/B000.IDX"));
    const QByteArray son = ReadSample(QStringLiteral("humminbird/test/B000.SON"));
    ASSERT_FALSE(idx.isEmpty());
    ASSERT_FALSE(son.isEmpty());
    const auto offsets = CFileHumminbird::ParseIdx(Bytes(idx), std::size_t(idx.size()));
    ASSERT_EQ(offsets.size(), 1726u);
    // Scanning the SON file has to find the same places as the index, since the scan takes over
    // when the index is empty.
    EXPECT_EQ(CFileHumminbird::ScanSon(Bytes(son), std::size_t(son.size())), offsets);
    std::vector<CSonarPing> pings;
    ASSERT_TRUE(CFileHumminbird::ReadSon(Bytes(son), std::size_t(son.size()), offsets, SONAR_SIDE_PORT, info.startTime, 1500.0, pings,
                                         QStringLiteral("B000.SON")));
    ASSERT_EQ(pings.size(), 1726u);
    std::size_t samples = 0;
    for (std::size_t i = 0; i < pings.size(); ++i) {
        samples += pings[i].samples.size();
        if (i > 0) {
            // Equal times are allowed; only a step back is wrong.
            EXPECT_GE(pings[i].time, pings[i - 1].time);
        }
        EXPECT_NEAR(pings[i].latitude, pings[0].latitude, 0.01);
        EXPECT_NEAR(pings[i].longitude, pings[0].longitude, 0.01);
    }
    // Every byte of the file belongs to a record: the header (67 bytes) and its samples.
    EXPECT_EQ(samples + 67 * pings.size(), std::size_t(son.size()));
    EXPECT_EQ(pings[0].pingNumber, 3u);
    EXPECT_EQ(pings[0].samples.size(), 1479u);
    // Ping times are milliseconds after the start time of the DAT file: 41 ms here.
    EXPECT_DOUBLE_EQ(pings[0].time, info.startTime + 0.041);
    EXPECT_DOUBLE_EQ(pings[0].altitude, 1.8);
    EXPECT_NEAR(pings[0].heading, 197.7, 1e-4);
    // Longitude uses a radius of 6378388 m, not the one in the Lowrance logs. The result is about
    // -111.5 degrees.
    EXPECT_NEAR(pings[0].longitude, -12414199 * 57.2957795130823 / 6378388.0, 1e-9);
    EXPECT_TRUE(pings[0].latitude > 36.0 && pings[0].latitude < 37.5) << pings[0].latitude;
}

// Builds a recording with one fault after another and checks how much survives. A damaged record
// ends or thins out its own channel, while the import as a whole succeeds with the pings that
// could be read.
TEST(SonarLogsHumminbird, RecordingWithOneSideAndDamagedRecords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray dat(64, '\0');
    // The DAT file holds the start time in seconds at byte 20 and the 10-character name at byte
    // 32.
    PutBe32(dat, 20, 1382657324);
    dat.replace(32, 10, "R00001.SON");
    const QString datPath = dir.filePath(QStringLiteral("R00001.DAT"));
    // ASSERT_TRUE returns from the function it stands in without a value, so this lambda must
    // return nothing. A failure leaves the lambda, not the test.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    write(datPath, dat);
    // The channel files live in a folder beside the DAT file, with the same name but no extension.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("R00001")));
    std::vector<unsigned char> ramp(120);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<unsigned char>(i);
    // Port: two good records (one with the extra field), a 90-byte fragment, then a record with a
    // wrong heading tag and one after it that is never read.
    QByteArray port = HumRecord(1, 2000, 0, 0, 55, ramp) + HumRecord(2, 1000, 0, 0, 66, ramp, true);
    // The first record has 67 + 120 = 187 bytes and the second 191, so the fragment starts at 378
    // and the broken record at 468.
    const int fragment = port.size();
    port += QByteArray(90, '\x01');
    const int broken = port.size();
    QByteArray bad = HumRecord(3, 3000, 0, 0, 77, ramp);
    // Byte 24 is the tag of the heading field. The record that follows is whole but isn't read,
    // because the reader stops the channel here.
    bad[24] = 0x11;
    port += bad + HumRecord(4, 4000, 0, 0, 88, ramp);
    // Channel 2 is the port side and channel 3 starboard.
    write(CFileHumminbird::ChannelPath(datPath, 2, "SON"), port);
    QByteArray idx;
    // An index entry is 8 bytes: a word left at zero here, then the record's place in the SON
    // file. The index also points at the fragment and the broken record, so the reader has to
    // check what it finds.
    for (int at : {0, int(HumRecord(1, 2000, 0, 0, 55, ramp).size()), fragment, broken, broken + int(bad.size())}) {
        SonarBe32(idx, 0);
        SonarBe32(idx, std::uint32_t(at));
    }
    write(CFileHumminbird::ChannelPath(datPath, 2, "IDX"), idx);
    // Starboard: an empty IDX file makes the reader scan the SON file; the sample count claims more
    // than the record holds.
    QByteArray starboard = HumRecord(9, 1500, 0, 0, 10, ramp);
    // Byte 62 holds the sample count. It now claims 5000 where 120 samples follow.
    PutBe32(starboard, 35 + 27, 5000);
    write(CFileHumminbird::ChannelPath(datPath, 3, "IDX"), QByteArray());
    // The 7 zeros put the record away from the start of the file, so that the scan has to look for
    // its start mark.
    write(CFileHumminbird::ChannelPath(datPath, 3, "SON"), QByteArray(7, '\0') + starboard);

    SonarLogCapture log;
    std::vector<CSonarPing> pings;
    CFileHumminbird reader;
    ASSERT_EQ(reader.Import(datPath, 1500.0, pings), 0);
    EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("Heading field expected (0x84).")));
    // Fatal before the fixed indexes below. Two pings come from port and one from starboard; the
    // fragment, the broken record and the one after it give none.
    ASSERT_EQ(pings.size(), 3u);
    // Sorted by time: ping 2 (1.0 s), starboard ping 9 (1.5 s), ping 1 (2.0 s).
    EXPECT_EQ(pings[0].pingNumber, 2u);
    EXPECT_EQ(pings[0].channel, SONAR_SIDE_PORT);
    EXPECT_DOUBLE_EQ(pings[0].altitude, 6.6);   // taken after the extra field
    EXPECT_EQ(pings[0].samples.size(), 120u);
    EXPECT_EQ(pings[0].samples[5], 5);
    EXPECT_EQ(pings[1].pingNumber, 9u);
    EXPECT_EQ(pings[1].channel, SONAR_SIDE_STARBOARD);
    EXPECT_EQ(pings[1].samples.size(), 120u);   // only what the record holds
    EXPECT_EQ(pings[2].pingNumber, 1u);
    EXPECT_DOUBLE_EQ(pings[2].time, 1382657324 + 2.0);
    EXPECT_EQ(pings[2].longitude, 0.0);
    EXPECT_EQ(pings[2].latitude, 0.0);
    // 2.5 m/s * 3.6 = 9 km/h.
    EXPECT_NEAR(pings[2].speed, 9.0, 1e-5);
    EXPECT_NEAR(pings[2].heading, 123.4, 1e-4);
    EXPECT_EQ(pings[2].flagA, 2);
    EXPECT_EQ(pings[2].flagB, 1);
    const double v = 1500.0;
    // 120 samples of 26 microseconds at 1500 m/s, there and back, give 2.34 m; the fixed delay
    // takes off about 0.218 m, leaving some 2.12 m. The inner conversion to float repeats the
    // rounding of the expected value.
    EXPECT_FLOAT_EQ(pings[2].range, float(double(float(120 * 0.000026 * v * 0.5)) - (0.000085 * 0.25 + (0.000085 + 0.000039000039)) * v));

    // A DAT file whose name has no extension, and one too short to hold the name, are refused.
    QByteArray noDot = dat;
    // The length is given because the text ends in a zero byte that belongs to the 10 bytes; a
    // plain string would stop before it.
    noDot.replace(32, 10, QByteArray("R00001SON\0", 10));
    write(datPath, noDot);
    EXPECT_EQ(CFileHumminbird().Import(datPath, 1500.0, pings), -1);
    // 30 bytes end before the name, which starts at byte 32.
    write(datPath, dat.left(30));
    EXPECT_EQ(CFileHumminbird().Import(datPath, 1500.0, pings), -1);
    EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("Error processing DAT file")));
}

// ---- SportScan and YellowFin recordings

QByteArray Sport81S(unsigned mode, std::uint16_t countWord, int sampleBytes, std::uint16_t lengthOverride = 0)
{
    // The header has 112 bytes with date, time and position as plain text at fixed places. The
    // samples follow it.
    QByteArray r(112, '\0');
    r.replace(0, 3, "81S");
    r.replace(8, 11, "24-OCT-2013");
    r.replace(20, 8, "10:30:15");
    r.replace(47, 12, "052 30.0000N");
    r.replace(59, 12, "004 15.0000W");
    r[73] = char(54);   // 5.4 knots
    // The heading is in tenths of a degree with the high byte first, whereas the record length at
    // byte 3 has its low byte first.
    PutBe16(r, 74, 905);
    // The tests use 1 for starboard, 2 for port and 3 for both sides in one record.
    r[106] = char(mode);
    r[107] = char(30);
    // The two count bytes carry 7 bits each, low part first: 0x0620 is 0x20 + 128 * 6 = 800.
    r[110] = char(countWord & 0xFF);
    r[111] = char(countWord >> 8);
    for (int i = 0; i < sampleBytes; ++i)
        r.append(char(i & 0xFF));
    // Written last, when the samples are in place, since the length covers them too: 112 + 800 =
    // 912. An override of 0 means the true length.
    PutLe16(r, 3, lengthOverride ? lengthOverride : std::uint16_t(r.size()));
    return r;
}

QByteArray Yellow872(std::uint32_t ping, const QByteArray& nav, unsigned rangeCode, unsigned rangeByte)
{
    // A record has a fixed size of 4096 bytes, with port samples from byte 1000, starboard from
    // 2000 and the navigation sentences from 3000.
    QByteArray r(4096, '\0');
    r.replace(0, 3, "872");
    PutBe32(r, 4, ping);
    PutBe16(r, 8, 4096);
    // The tests set this to 1 for one navigation sentence and to 2 for two.
    r[14] = char(1);
    PutBe16(r, 15, 3000);
    r.replace(19, 11, "24-OCT-2013");
    r.replace(31, 8, "10:30:15");
    r.replace(40, 4, ".250");
    r[46] = char(rangeCode);
    // The top bit marks the sound velocity as valid, and the other 15 bits give it in tenths of
    // m/s: 14880 is 1488.0. Without the bit the reader falls back on 1500.
    r[51] = char(0x80 | (14880 >> 8));
    r[52] = char(14880 & 0xFF);
    // A range in metres when it isn't zero; it then goes before the range code. With 0 the code
    // decides, and code 8 is 40 m.
    r[71] = char(rangeByte);
    for (int i = 0; i < 1000; ++i) {
        r[1000 + i] = char(i % 200);
        // The offset of 7 makes the two sides differ, so a mix-up of port and starboard shows.
        r[2000 + i] = char((i + 7) % 200);
    }
    r.replace(3000, nav.size(), nav);
    return r;
}

// Dates and times in these recordings are read as local time, so the tests fix the time zone and
// put the old one back afterwards. Amsterdam is on summer time on 24 October 2013, two hours ahead
// of UTC, and a reader that took the times for UTC would be 7200 s off.
class SonarLogsImagenex : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text has to be copied before setenv, which may make the returned pointer invalid.
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz)
            m_tz = tz;
        setenv("TZ", "Europe/Amsterdam", 1);
        // Makes the C library take over the changed variable.
        tzset();
    }
    void TearDown() override
    {
        // An unset variable and an empty one are different things, hence the separate flag. The
        // setting belongs to the whole process and would otherwise leak into later tests.
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool m_hadTz = false;
    std::string m_tz;
};

// Checks the field parsers one at a time. Text that can't be read gives 0, or 0.0 for the angles,
// and isn't reported in any other way, so a caller of these functions can't tell it from a true
// zero.
TEST_F(SonarLogsImagenex, FieldParsers)
{
    const std::int64_t day = MakeLocalTime(24, 10, 2013, 0, 0, 0);
    EXPECT_EQ(CFileImagenex::ParseDate("24-OCT-2013"), day);
    EXPECT_EQ(CFileImagenex::ParseDate("24-oct-2013"), day);
    // An unknown month name doesn't make the date 0: it counts as month 0, and the result is
    // whatever the time function makes of that.
    EXPECT_EQ(CFileImagenex::ParseDate("24-XYZ-2013"), MakeLocalTime(24, 0, 2013, 0, 0, 0));
    EXPECT_EQ(CFileImagenex::ParseDate("24-OCT-13"), 0);
    // Seconds since midnight: 10 * 3600 + 30 * 60 + 15.
    EXPECT_EQ(CFileImagenex::ParseTime("10:30:15"), 37815);
    EXPECT_EQ(CFileImagenex::ParseTime("10:30"), 0);
    EXPECT_DOUBLE_EQ(CFileImagenex::ParseFraction(".250"), 0.25);
    // A fraction has to be a point and three digits; two digits are refused rather than read as
    // 0.25.
    EXPECT_DOUBLE_EQ(CFileImagenex::ParseFraction(".25"), 0.0);
    EXPECT_DOUBLE_EQ(CFileImagenex::ParseFraction("0.25"), 0.0);
    EXPECT_DOUBLE_EQ(CFileImagenex::ParseFraction(".2x5"), 0.0);
    EXPECT_EQ(CFileImagenex::ParseTime("1x:30:15"), 0);
    EXPECT_EQ(CFileImagenex::ParseDate("2x-OCT-2013"), 0);
    // Degrees and decimal minutes: 52 + 30 / 60, negative for south.
    EXPECT_NEAR(CFileImagenex::ParseLatitude("052 30.0000S"), -52.5, 1e-12);
    EXPECT_NEAR(CFileImagenex::ParseLongitude("004 15.0000W"), -4.25, 1e-12);
    EXPECT_NEAR(CFileImagenex::ParseLongitude("004 15.0000E"), 4.25, 1e-12);
    EXPECT_EQ(CFileImagenex::ParseLatitude("xxx yy.zzzzN"), 0.0);
    EXPECT_EQ(CFileImagenex::ParseLatitude("052 30.0"), 0.0);
    // Each number is read whole, without a sign, minutes below 60: else the ping has no position.
    for (const char* text : {"05x 30.0000N", "052 3x.0000N", "052 75.0000N", "-52 30.0000N", "052 -0.5000N", "    30.0000N"})
        EXPECT_EQ(CFileImagenex::ParseLatitude(text), 0.0) << text;
    // A leading blank is accepted as padding as long as digits follow it; a field of blanks alone
    // is refused above.
    EXPECT_NEAR(CFileImagenex::ParseLatitude(" 52 30.0000N"), 52.5, 1e-12);
    const unsigned char count412[] = {0x9C, 0x03};
    const unsigned char count300[] = {0xAC, 0x82};   // high bits are dropped: 44 + 128 * 2
    // The bytes spell 28 + 128 * 3 = 412, and the expected count is 400, so the reader doesn't
    // hand on the raw number here.
    EXPECT_EQ(CFileImagenex::ReadSampleCount(count412), 400u);
    EXPECT_EQ(CFileImagenex::ReadSampleCount(count300), 300u);
    const unsigned char velocity[] = {0x80 | (14880 >> 8), 14880 & 0xFF};
    const unsigned char noVelocity[] = {0x3A, 0x20};
    EXPECT_DOUBLE_EQ(CFileImagenex::ReadSoundVelocity(velocity), 1488.0);
    EXPECT_DOUBLE_EQ(CFileImagenex::ReadSoundVelocity(noVelocity), 1500.0);
    const unsigned char tenths[] = {0x03, 0x89};
    // High byte first: 0x0389 is 905.
    EXPECT_DOUBLE_EQ(CFileImagenex::ReadTenths(tenths), 90.5);
}

// Reads a stream in which good records stand between junk and broken ones. The reader has to find
// the next start mark by itself; the "81" at the end of the junk looks like the beginning of one.
TEST_F(SonarLogsImagenex, SportScanRecords)
{
    // Side mode 3 with 800 samples (count bytes 0x20 0x06), a single-side record, a record whose
    // count claims more than it holds, and records with a bad length or side mode between junk.
    const QByteArray bytes = QByteArray("junk81") + Sport81S(3, 0x0620, 800) + Sport81S(2, 0x0005, 5) + Sport81S(1, 0x0064, 10)
        + Sport81S(3, 0x0004, 4, 3) + Sport81S(7, 0x0004, 4) + QByteArray("81S");
    std::vector<CSonarPing> pings;
    // The record with both sides gives two pings and each single-side record one. The record with
    // length 3, the one with side mode 7 and the bare start mark at the end give none.
    EXPECT_EQ(CFileImagenex::Read81S(Bytes(bytes), std::size_t(bytes.size()), pings), 4u);
    ASSERT_EQ(pings.size(), 4u);
    EXPECT_EQ(pings[0].channel, SONAR_SIDE_STARBOARD);
    EXPECT_EQ(pings[1].channel, SONAR_SIDE_PORT);
    ASSERT_EQ(pings[0].samples.size(), 400u);
    ASSERT_EQ(pings[1].samples.size(), 400u);
    // The bytes of the two sides alternate, so sample 3 of port is byte 6 and sample 3 of
    // starboard byte 7, each widened by 256.
    EXPECT_EQ(pings[1].samples[3], 6 * 256);   // even bytes to port
    EXPECT_EQ(pings[0].samples[3], 7 * 256);   // odd bytes to starboard
    EXPECT_DOUBLE_EQ(pings[0].time, double(MakeLocalTime(24, 10, 2013, 0, 0, 0) + 37815));
    EXPECT_NEAR(pings[0].latitude, 52.5, 1e-12);
    EXPECT_NEAR(pings[0].longitude, -4.25, 1e-12);
    // The factor from knots to km/h is 1.854 here, whereas the Lowrance test has 1.852. The
    // results are 10.0116 and 10.0008, which the tolerance tells apart.
    EXPECT_NEAR(pings[0].speed, 5.4 * 1.854, 1e-5);
    EXPECT_NEAR(pings[0].heading, 90.5, 1e-5);
    EXPECT_FLOAT_EQ(pings[0].range, 30.0f);
    EXPECT_EQ(pings[2].channel, SONAR_SIDE_PORT);
    EXPECT_EQ(pings[2].samples.size(), 5u);
    EXPECT_EQ(pings[3].channel, SONAR_SIDE_STARBOARD);
    EXPECT_EQ(pings[3].samples.size(), 10u);   // 100 claimed, 10 held

    QTemporaryDir dir;
    SonarLogCapture log;
    std::vector<CSonarPing> none;
    EXPECT_EQ(CFileImagenex::Import81S(dir.filePath(QStringLiteral("absent.81s")), none), -1);
    EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("Failed to import Imagenex SportScan file")));
}

// A ping without a usable position is kept with 0, 0, as its samples, time and channel are still
// good. One unreadable half clears the other too, so a ping doesn't land on the equator or the
// zero meridian by half a position.
TEST_F(SonarLogsImagenex, SportScanPositionsReadWholeOrNotAtAll)
{
    // Each record's latitude and longitude texts: a ping is placed only when both read, each with a
    // hemisphere letter of its own axis; half a position or a letter of the other axis is none.
    struct Case {
        const char* latitude;
        const char* longitude;
        double lat, lon;
    };
    const Case cases[] = {
        {"052 30.0000N", "004 15.0000W", 52.5, -4.25},
        {"052 30.0000s", "004 15.0000e", -52.5, 4.25},
        {"052 30.0000N", "xxx yy.zzzzW", 0.0, 0.0},    // longitude unreadable
        {"xxx yy.zzzzS", "004 15.0000E", 0.0, 0.0},    // latitude unreadable
        {"052 30.0000X", "004 15.0000E", 0.0, 0.0},    // no hemisphere
        {"052 30.0000E", "004 15.0000E", 0.0, 0.0},    // a longitude's letter on a latitude
        {"052 30.0000N", "004 15.0000S", 0.0, 0.0},    // a latitude's letter on a longitude
        {"052 30.0000N", "004 15.0000 ", 0.0, 0.0},
        {"095 00.0000N", "004 15.0000E", 0.0, 0.0},    // beyond the pole
        {"052 30.0000N", "181 00.0000E", 0.0, 0.0},
        {"090 00.0000S", "180 00.0000W", -90.0, -180.0},
    };
    QByteArray bytes;
    for (const Case& c : cases) {
        QByteArray record = Sport81S(1, 0x0002, 2);
        // The texts must be exactly 12 characters long, or the replacement would shift the fields
        // behind them and spoil the record's length.
        record.replace(47, 12, c.latitude);
        record.replace(59, 12, c.longitude);
        bytes += record;
    }
    SonarLogCapture log;
    std::vector<CSonarPing> pings;
    // All records are counted, placed or not.
    EXPECT_EQ(CFileImagenex::Read81S(Bytes(bytes), std::size_t(bytes.size()), pings), std::size(cases));
    ASSERT_EQ(pings.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].latitude) + " / " + cases[i].longitude);
        EXPECT_EQ(pings[i].latitude, cases[i].lat);
        EXPECT_EQ(pings[i].longitude, cases[i].lon);
        EXPECT_EQ(pings[i].channel, SONAR_SIDE_STARBOARD);
        EXPECT_EQ(pings[i].samples.size(), 2u);
        EXPECT_DOUBLE_EQ(pings[i].time, double(MakeLocalTime(24, 10, 2013, 0, 0, 0) + 37815));
    }
    // One warning for the whole read: of the 11 cases the first two and the last are placed, which
    // leaves 8.
    EXPECT_TRUE(log.Contains(LOG_WARNING, QStringLiteral("8 SportScan records without a readable latitude and longitude")));
    // The single angles read the same way.
    EXPECT_EQ(CFileImagenex::ParseLatitude("052 30.0000E"), 0.0);
    EXPECT_EQ(CFileImagenex::ParseLongitude("004 15.0000N"), 0.0);
    EXPECT_EQ(CFileImagenex::ParseLongitude("004 15.0000Q"), 0.0);
    EXPECT_NEAR(CFileImagenex::ParseLatitude("052 30.0000n"), 52.5, 1e-12);
}

// Each record gives a port and a starboard ping, placed by the NMEA sentences it carries. What a
// record doesn't say itself, such as the heading, is taken over from the records before it.
TEST_F(SonarLogsImagenex, YellowFinRecords)
{
    const QByteArray gga = "$GPGGA,093015.25,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,*";
    // Adds the NMEA checksum: the exclusive or of the characters between "$" and "*", as two
    // capital hex digits. The loop leaves out the first and the last character for that reason,
    // and the padding covers sums below 16.
    const auto sentence = [](QByteArray body) {
        std::uint8_t sum = 0;
        for (int i = 1; i < body.size() - 1; ++i)
            sum ^= std::uint8_t(body[i]);
        return body + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
    };
    const QByteArray hdt = sentence("$GPHDT,45.5,T*");
    QByteArray nav(200, '\0');
    nav.replace(0, sentence(gga).size(), sentence(gga));
    // The second sentence starts 100 bytes after the first; the zeros between them are filler.
    nav.replace(100, hdt.size(), hdt);
    QByteArray first = Yellow872(7, nav, 8, 0);
    first[14] = char(2);
    QByteArray noHeading = Yellow872(8, QByteArray(sentence(gga)), 12, 35);
    QByteArray badNav = Yellow872(9, QByteArray(sentence(gga)), 8, 0);
    // The upper half of the byte is the kind, the lower half the number of sentences: 0x31 is kind
    // 3 with one sentence.
    badNav[14] = char(0x31);   // kind 3
    const QByteArray bytes = first + noHeading + badNav + Yellow872(10, sentence(gga), 8, 0);
    std::vector<CSonarPing> pings;
    // Two pings each from records 7 and 8. The record with kind 3 ends the read, so the good
    // record 10 behind it gives none.
    EXPECT_EQ(CFileImagenex::Read872(Bytes(bytes), std::size_t(bytes.size()), pings), 4u);
    ASSERT_EQ(pings.size(), 4u);
    EXPECT_EQ(pings[0].channel, SONAR_SIDE_PORT);
    EXPECT_EQ(pings[1].channel, SONAR_SIDE_STARBOARD);
    EXPECT_EQ(pings[0].pingNumber, 7u);
    // The date and time are the record's own, in local time, with the fraction added; the time in
    // the GGA sentence isn't used.
    EXPECT_DOUBLE_EQ(pings[0].time, double(MakeLocalTime(24, 10, 2013, 0, 0, 0) + 37815) + 0.25);
    EXPECT_NEAR(pings[0].latitude, 52.5, 1e-9);
    EXPECT_NEAR(pings[0].longitude, 4.25, 1e-9);
    EXPECT_NEAR(pings[0].heading, 45.5, 1e-5);
    EXPECT_FLOAT_EQ(pings[0].range, 40.0f);
    EXPECT_FLOAT_EQ(pings[0].soundVelocity, 1488.0f);
    ASSERT_EQ(pings[0].samples.size(), 1000u);
    // Port is stored from the outside in, so its last byte becomes sample 0: 999 % 200 = 199,
    // widened by 256.
    EXPECT_EQ(pings[0].samples[0], (999 % 200) * 256);   // port: inner sample first
    EXPECT_EQ(pings[1].samples[0], 7 * 256);
    // The second record has no heading of its own and keeps the last one; its range byte wins.
    EXPECT_NEAR(pings[2].heading, 45.5, 1e-5);
    EXPECT_FLOAT_EQ(pings[2].range, 35.0f);
}

// ---- into the side-scan file

TEST_F(SonarLogsImagenex, SideScanImportOfEachFormat)
{
    // Done before the first import, which looks for its reader by format code.
    RegisterSideScanReaders();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        // Makes the folder first, since one of the names below has a folder in it.
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    };
    LowBlock both;
    both.channel = 5;
    both.easting = 445000;
    both.northing = 6900000;
    both.samples = {1, 2, 3, 4};
    QByteArray dat(64, '\0');
    PutBe32(dat, 20, 1382657324);
    dat.replace(32, 10, "R00002.SON");
    const QString datPath = write(QStringLiteral("R00002.DAT"), dat);
    std::vector<unsigned char> ramp(120, 9);
    // The recording has just a starboard SON file: no port file and no index. One ping must still
    // come out.
    write(QStringLiteral("R00002/B003.SON"), HumRecord(1, 10, 0, 0, 20, ramp));
    const QByteArray gga = "$GPGGA,093015.25,5230.000,N,00415.000,E,1,08,1.0,1.0,M,45.0,M,,*";
    std::uint8_t sum = 0;
    for (int i = 1; i < gga.size() - 1; ++i)
        sum ^= std::uint8_t(gga[i]);
    struct Case {
        int code;
        QString path;
        std::uint32_t pings;
        std::uint16_t firstChannel;
        std::uint16_t firstSamples;
    };
    const Case cases[] = {
        {16, write(QStringLiteral("log.sl2"), LowLog(2, 0, {both})), 2, ECHO_CHANNEL_PORT, 2},
        {9, datPath, 1, ECHO_CHANNEL_STARBOARD, 120},
        {17, write(QStringLiteral("scan.81s"), Sport81S(3, 0x0004, 4)), 2, ECHO_CHANNEL_STARBOARD, 2},
        {18, write(QStringLiteral("scan.872"), Yellow872(1, gga + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0'), 8, 0)), 2,
         ECHO_CHANNEL_PORT, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CSideScanFile file;
        ASSERT_TRUE(file.Import(c.path, c.code));
        ASSERT_EQ(file.GetPingCount(), c.pings);
        // The count was checked before this, so there is a first ping to look at.
        const CSideScanPing* first = file.GetPing(0);
        EXPECT_EQ(first->Channel(), c.firstChannel);
        EXPECT_EQ(first->SampleCount(), c.firstSamples);
        EXPECT_GT(first->Range(), 0.0f);
    }
    // Files that are not recordings of the format fail the import.
    const QString junk = write(QStringLiteral("junk.bin"), QByteArray(5000, '\x07'));
    // The junk has 5000 bytes, more than the 4096 of a YellowFin record, so it's the content and
    // not the size that has to be refused.
    for (const int code : {9, 16, 17, 18}) {
        CSideScanFile file;
        EXPECT_FALSE(file.Import(junk, code)) << code;
    }
}

// ---- through the raw data import

TEST(SonarLogsDriver, RawDataImportOfEachFormat)
{
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(3857, map), 0);
    ASSERT_EQ(units.Load(), 0);
    // The map's coordinate system must be in the settings before the import runs, since the
    // positions get their grid coordinates from it.
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);
    const QString project = bvtest::NewTempFolder(QStringLiteral("sonarlogs"));
    // The folder for the imported files is made beforehand.
    QDir().mkpath(project + QStringLiteral("/RawData"));
    const QString s7k = project + QStringLiteral("/nav.s7k");
    ASSERT_TRUE(bvtest::WriteAll(s7k, S7kRecord(1015, S7kNavigation(52.5, 4.25, 1.0f, 1.0f, 0, 0))));
    const struct {
        int code;
        QString path;
        std::size_t positions;
        std::size_t echoes;
    } cases[] = {
        {IMPORT_FORMAT_GSF, bvtest::SharedTestData(QStringLiteral("gsf/0175_20150322_232639_EX1502L2_MB.gsf")), 4, 0},
        {IMPORT_FORMAT_RESON, s7k, 1, 0},
        {IMPORT_FORMAT_LOWRANCE, bvtest::SharedTestData(QStringLiteral("lowrance/example.sl2")), 1308, 655},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Fatal: without a reader for the code the rest of the case would say nothing useful.
        ASSERT_TRUE(CRawDataImport::HasReader(c.code));
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &cfg;
        run.formatCode = c.code;
        run.selectedFiles = {c.path};
        CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        // Must hold before the first file of the list is taken.
        ASSERT_EQ(outcome.imported, 1);
        CRawDataFile* file = files.Files()[0];
        const auto positions = SonarRecordsOf<CRawDataPosition>(*file, RAWDATA_POSITION);
        ASSERT_EQ(positions.size(), c.positions);
        for (const CRawDataPosition* p : positions)
            EXPECT_TRUE(p->flags & 2);   // grid coordinates added
        QFile bin(CRawDataFile::BinPathOf(file->path));
        // A missing echo file reads as empty and so as 0 echoes, which is what the GSF and S7K
        // cases expect.
        const QByteArray bytes = bin.open(QIODevice::ReadOnly) ? bin.readAll() : QByteArray();
        EXPECT_EQ(ReadEchoes(bytes).size(), c.echoes);
        // Removes the written files, so that the next format starts without them.
        file->DeleteFiles();
    }
}

// A recording cut by the end of the file (an interrupted copy): the records before the cut are
// imported, and the closing message of the import tells what was passed over, with the file's name,
// as the log does; the whole file is a plain success.
TEST(SonarLogsDriver, RecordsCutByTheEndOfTheFileToldInTheClosingMessage)
{
    bvtest::CInstalledHost host;
    CCfg cfg;
    CUnitConverter units;
    CCoordSys map;
    ASSERT_EQ(cfg.LoadGrid(3857, map), 0);
    ASSERT_EQ(units.Load(), 0);
    cfg.SetMapCoordSys(map);
    cfg.SetUnitConverter(&units);
    const QString project = bvtest::NewTempFolder(QStringLiteral("sonarcut"));
    QDir().mkpath(project + QStringLiteral("/RawData"));
    const QByteArray gsf = ReadSample(QStringLiteral("gsf/0175_20150322_232639_EX1502L2_MB.gsf"));
    // The cut below relies on this byte position, so a changed sample should fail here and not
    // further on with a puzzling count.
    ASSERT_EQ(gsf.size(), 62312);   // its fourth and last ping starts at byte 33936
    const QByteArray nav = S7kRecord(1015, S7kNavigation(52.5, 4.25, 1.0f, 1.0f, 0, 0));
    const QString told = QStringLiteral("1 damaged record(s) were passed over; the records read before them were kept.");
    // An empty note stands for a file without damage. The GSF cut falls 1000 bytes into the fourth
    // ping and leaves three. The second S7K record is cut after 40 bytes, inside its 64-byte
    // frame, and leaves one.
    const struct {
        int code;
        const char* name;
        QByteArray bytes;
        std::size_t positions;
        QString note;
    } cases[] = {
        {IMPORT_FORMAT_GSF, "whole.gsf", gsf, 4, QString()},
        {IMPORT_FORMAT_GSF, "cut.gsf", gsf.left(33936 + 1000), 3, told},
        {IMPORT_FORMAT_RESON, "whole.s7k", nav + nav, 2, QString()},
        {IMPORT_FORMAT_RESON, "cut.s7k", nav + nav.left(40), 1, told},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = project + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(bvtest::WriteAll(path, c.bytes));
        SonarLogCapture log;
        CRawDataFiles files;
        CRawDataImport run;
        run.cfg = &cfg;
        run.formatCode = c.code;
        run.selectedFiles = {path};
        CRawDataImport::Outcome outcome = run.ImportFiles(&files, project);
        // A file with a cut end still counts as imported and not as failed; the damage shows in
        // the message alone.
        ASSERT_EQ(outcome.imported, 1);
        EXPECT_EQ(outcome.failed, 0);
        ASSERT_EQ(SonarRecordsOf<CRawDataPosition>(*files.Files()[0], RAWDATA_POSITION).size(), c.positions);
        if (c.note.isEmpty()) {
            EXPECT_EQ(outcome.Message().toStdString(), "File(s) successfully imported as raw data file(s).");
            EXPECT_FALSE(log.Contains(LOG_WARNING, QStringLiteral("damaged record")));
        } else {
            // The message names the file without its folder, while the log line below gives the
            // full path.
            EXPECT_EQ(outcome.Message().toStdString(),
                      QStringLiteral("1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n%1 (imported): %2")
                          .arg(QLatin1String(c.name), c.note)
                          .toStdString());
            EXPECT_TRUE(log.Contains(LOG_WARNING, c.note + QStringLiteral(" (") + path + QLatin1Char(')')));
        }
        files.Files()[0]->DeleteFiles();
    }
}

} // namespace
