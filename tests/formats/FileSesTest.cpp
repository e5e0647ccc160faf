// Parametric profiler data files built here by their layout: the SES blocks with 320- and
// 256-byte headers, the SES3 blocks, and the files and blocks that are refused.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/LogCapture.h"
#include "RawFileTestSupport.h"
#include "acquisition/BinRecord.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "formats/FileSes.h"
#include "SounderLogFixtures.h"
#include "foundation/HelperText.h"

using namespace sounderlogs;

namespace {

// Holds the outcome of one read: the records in file, the bytes written to the BIN stream in
// echoes, and the reader itself, kept so that a test can ask for its counters and error text
// afterwards.
struct SesRun {
    CRawDataFile file;
    QByteArray echoes;
    int result = 0;
    CFileSes reader;
};

// Reads the bytes from memory and collects the echo stream. The array is taken by value because
// fmemopen needs a writable pointer that stays valid until the stream is closed. A failed ASSERT
// leaves only this function, so the calling test goes on and checks run.result itself.
void RunSes(SesRun& run, QByteArray bytes)
{
    std::FILE* in = fmemopen(bytes.data(), static_cast<std::size_t>(bytes.size()), "rb");
    std::FILE* bin = std::tmpfile();
    ASSERT_TRUE(in && bin);
    run.result = run.reader.Read(in, bin, &run.file);
    std::fflush(bin);
    // The position at which the reader stopped writing is taken as the length of the echo data, so
    // it has to be asked for before the rewind.
    const long size = std::ftell(bin);
    run.echoes.resize(size);
    // A stream opened for update needs a repositioning call between writing and reading; the
    // rewind serves as that too.
    std::rewind(bin);
    ASSERT_EQ(std::fread(run.echoes.data(), 1, static_cast<std::size_t>(size), bin), static_cast<std::size_t>(size));
    std::fclose(in);
    std::fclose(bin);
}

} // namespace

TEST(FileSes, BlocksOfOneStampAreSpreadAndSamplesAreUnsigned)
{
    QByteArray bytes = SesFileHeader(3, 320);
    // Ten blocks share one stamp and an eleventh comes five seconds later with grid coordinates.
    // With two parts to a block, 11 blocks give the 22 echo records expected below.
    for (int i = 0; i < 10; ++i)
        bytes += Ses320Block("12:00:00", "5212.3456", "00412.7654", 4, QByteArray("\x34\x12", 2));
    bytes += Ses320Block("12:00:05", "123456.78", "456789.01", 4, QByteArray("\x34\x12", 2));
    SesRun run;
    RunSes(run, bytes);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.reader.Blocks(), 11u);
    EXPECT_EQ(run.reader.EchoRecords(), 22u);
    // The arguments run day, month, year: 6 May 2024 at midnight. Taking it off leaves seconds of
    // the day, so 12:00:00 becomes 43200.
    const double day = static_cast<double>(MakeUtcTime(6, 5, 2024, 0, 0, 0));
    std::vector<double> times;
    for (const CRawData* r : run.file.records) {
        if (r->type != RAWDATA_POSITION)
            continue;
        const auto* p = static_cast<const CRawDataPosition*>(r);
        times.push_back(r->time - day);
        // Flags 1 marks a position in degrees, flags 2 one in grid coordinates; only the fields
        // that belong to the flag are looked at.
        if (p->flags == 1) {
            // The text is degrees and minutes run together: 5212.3456 is 52 + 12.3456 / 60 =
            // 52.20576. The longitude has a wider tolerance because 4.2127567 is itself rounded.
            EXPECT_NEAR(p->latitude, 52.20576, 1e-9);
            EXPECT_NEAR(p->longitude, 4.2127567, 1e-7);
        } else {
            EXPECT_EQ(p->flags, 2);
            EXPECT_DOUBLE_EQ(p->easting, 123456.78);
            EXPECT_DOUBLE_EQ(p->northing, 456789.01);
        }
    }
    ASSERT_EQ(times.size(), 11u);
    EXPECT_DOUBLE_EQ(times[0], 43200.0);
    // The tenth block lies nine steps of 0.03333 s after the stamp, about 0.3 s.
    EXPECT_NEAR(times[9], 43200.0 + 9 * 0.03333, 1e-3);   // record times hold milliseconds
    EXPECT_DOUBLE_EQ(times[10], 43205.0);   // a new stamp is taken as it stands
    // Depth: bottom index 2 of 4 samples over 20 m from 2 m.
    for (const CRawData* r : run.file.records) {
        if (r->type == RAWDATA_DEPTH && (r->flags & 1)) {
            // 2 m + 2 / 4 * 20 m = 12 m; bit 1 of the flags says that the low-frequency depth is
            // set.
            EXPECT_DOUBLE_EQ(static_cast<const CRawDataDepth*>(r)->depthLo, 12.0);
        }
    }
    const auto* p = reinterpret_cast<const unsigned char*>(run.echoes.constData());
    // A BIN record starts with a 26-byte prefix, followed by a 58-byte echo header and then the
    // samples, hence the offsets 26 and 26 + 58.
    const CEchoHeader first = CEchoHeader::FromBytes(p + 26);
    EXPECT_EQ(first.channel, '2');   // the first part is the low-frequency channel
    EXPECT_EQ(first.sampleCount, 4);
    // The bytes 34 12 are the little-endian value 0x1234; it is stored with 0x8000 added, as
    // 0x9234, and in big-endian order.
    EXPECT_EQ(binrecord::Be16(p + 26 + 58), 0x9234);
}

// The echo window from the block's start and length: deep starts that pass 655.35 m in
// centimetres are held in whole metres below the end.
TEST(FileSes, EchoWindowFollowsTheRangeStartAtEveryDepth)
{
    // The starts lie on both sides of the centimetre limit: 655 m still fits 16 bits in
    // centimetres, but its end at 705 m does not. In the last case 65000 + 1000 = 66000 m is past
    // even the limit in whole metres.
    struct Case {
        std::int32_t start, length;
        double windowStart, windowEnd;
        // An empty list demands that the read gives no warning whatever, since the whole list of
        // warnings is compared.
        QStringList logged;   // the window writer's changes, told once for the file
    } cases[] = {
        {2, 20, 2.0, 22.0, {}},
        {655, 50, 655.0, 705.0, {}},
        {700, 50, 700.0, 750.0, {}},
        {3000, 200, 3000.0, 3200.0, {}},
        {65000, 1000, 65000.0, 65535.0,
         {QStringLiteral("[Import-SES] 2 echo records hold a sampled window that an echo record cannot hold as read: an "
                         "end beyond 65535 m was held at 65535 m (2).")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        QByteArray block = Ses320Block("12:00:00", "5212.3456", "00412.7654", 4, QByteArray("\x34\x12", 2));
        // The start and length are patched into a finished block as 32-bit values at bytes 125 and
        // 129, so the cases differ in nothing else.
        SesPut32(block, 125, static_cast<std::uint32_t>(c.start));
        SesPut32(block, 129, static_cast<std::uint32_t>(c.length));
        SesRun run;
        // The capture has to exist before the read, or the warnings of that read would be missed.
        bvtest::CLogCapture log;
        RunSes(run, SesFileHeader(3, 320) + block);
        ASSERT_EQ(run.result, 0);
        // One block makes two echo records with the same window, which is why the last case's
        // warning counts 2.
        ASSERT_EQ(run.reader.EchoRecords(), 2u);
        const auto* p = reinterpret_cast<const unsigned char*>(run.echoes.constData());
        const CEchoHeader header = CEchoHeader::FromBytes(p + 26);
        EXPECT_DOUBLE_EQ(header.WindowStart(), c.windowStart);
        EXPECT_DOUBLE_EQ(header.WindowEnd(), c.windowEnd);
        EXPECT_EQ(log.Texts(LOG_WARNING), c.logged);
    }
}

TEST(FileSes, Ses3ChannelsAndAbandonedBlocks)
{
    // The file header gives no block header size here; a SES3 block carries its own, the 500
    // written at byte 1 below.
    QByteArray fh = SesFileHeader(7, 0);
    fh[91] = 3;                       // 24-bit samples
    // Two samples over 10 m put them 5 m apart, which the expected depth rests on.
    SesPut32(fh, 201, 2);             // channel 0: 2 samples, 10 m
    SesPut16(fh, 205, 10);
    SesPut32(fh, 211, 2);             // channel 1
    SesPut16(fh, 215, 10);
    // Builds a block that declares dataSize bytes but holds 12: two channels of two samples at
    // three bytes each. Only a declared size of 12 therefore matches the contents.
    auto block = [](std::uint32_t dataSize) {
        QByteArray h(500, '\0');
        h[0] = 2;
        SesPut16(h, 1, 500);
        SesPut32(h, 3, dataSize);
        SesPutText(h, 10, "06.05.2024");
        SesPut32(h, 30, 3600);
        SesPutText(h, 34, "5212.3456");
        SesPutText(h, 54, "00412.7654");
        SesPut32(h, 424, 1);          // bottom at sample 1 of channel 0: 5 m
        return h + QByteArray("\x00\x80\x01\x00\x80\x01", 6) + QByteArray("\x00\x80\x01\x00\x80\x01", 6);
    };
    SesRun run;
    // The second block declares 3000 bytes and is cut after its 500-byte header, so the file ends
    // where its samples should begin. The read still succeeds.
    RunSes(run, fh + block(12) + block(3000).left(500));
    ASSERT_EQ(run.result, 0);
    // The abandoned block is counted as a block, but it gives no echo record: both echoes come
    // from the two channels of the first.
    EXPECT_EQ(run.reader.Blocks(), 2u);
    EXPECT_EQ(run.reader.EchoRecords(), 2u);
    int positions = 0;
    for (const CRawData* r : run.file.records) {
        positions += r->type == RAWDATA_POSITION ? 1 : 0;
        if (r->type == RAWDATA_DEPTH && (r->flags & 2)) {
            EXPECT_DOUBLE_EQ(static_cast<const CRawDataDepth*>(r)->depthHi, 5.0);
        }
    }
    EXPECT_EQ(positions, 1);          // the block whose sizes do not match adds none
    const auto* p = reinterpret_cast<const unsigned char*>(run.echoes.constData());
    // Here the high-frequency channel comes first, unlike the blocks with 320-byte headers, whose
    // first part is channel 2.
    EXPECT_EQ(CEchoHeader::FromBytes(p + 26).channel, '1');
    // The 24-bit little-endian sample 00 80 01 is 0x018000; its upper 16 bits, 0x0180, are kept.
    EXPECT_EQ(binrecord::Be16(p + 26 + 58), 0x0180);
}

TEST(FileSes, RefusedFiles)
{
    // The error is a part of the message that must occur in it, so the rest of the wording may
    // change.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"signature SEZ", QByteArray("SEZ\x03\x00", 5) + QByteArray(200, '\0'), "'SES' signature"},
        {"too short", QByteArray("SE"), "less then three"},
        {"block header of 300 bytes", SesFileHeader(9, 300), "invalid 'BlockHeader' size (300)"},
        {"short file header", SesFileHeader(3, 256).left(100), "no more bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SesRun run;
        RunSes(run, c.bytes);
        EXPECT_EQ(run.result, -1);
        EXPECT_TRUE(run.reader.Error().contains(QLatin1String(c.error))) << qPrintable(run.reader.Error());
    }
    // A 256-byte block whose part size is not 480 or 960 is skipped; the next one is read.
    QByteArray bytes = SesFileHeader(9, 256);
    QByteArray bad(256, '\0');
    SesPutText(bad, 11, "10:00:00");
    // The part size is a little-endian 16-bit value ahead of the samples: 10 00 is 16, while E0 01
    // in the good block is 480.
    bad += QByteArray("\x10\x00", 2) + QByteArray(16, '\0');
    QByteArray good(256, '\0');
    SesPutText(good, 20, "1.0");
    SesPutText(good, 32, "2.0");
    good += QByteArray("\xE0\x01", 2) + QByteArray(480, '\x01') + QByteArray("\xE0\x01", 2) + QByteArray(480, '\x02');
    SesRun run;
    RunSes(run, bytes + good);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.reader.EchoRecords(), 2u);
    EXPECT_EQ(run.reader.SubFormat(), 9);
    SesRun skipped;
    RunSes(skipped, bytes + bad);
    // Skipping a block is not a failure of the file: the result stays 0 and only the echo records
    // are missing.
    EXPECT_EQ(skipped.result, 0);
    EXPECT_EQ(skipped.reader.EchoRecords(), 0u);
}

// The position fields of a block are read whole: a field of blanks or text, a number with text
// after it or minutes beyond 59 leave the block without a position (never one at 0, 0) and are
// counted; blanks around a number are padding.
TEST(FileSes, PositionFieldsAreReadWholeOrLeftOut)
{
    // Two blank fields mean that no position was given, which is not counted as refused; one blank
    // beside a filled field is. In 5272.3456 the minutes are 72, so it is refused although it is a
    // whole number.
    struct Case {
        const char* a;
        const char* b;
        const char* position;   // the position record, "" for none
        unsigned refused;
    } cases[] = {
        {"5212.3456", "00412.7654", "LATLON 52.2057600 4.2127567", 0},
        {"-5212.3456", "-00412.7654", "LATLON -52.2057600 -4.2127567", 0},
        {" 5212.3456 ", "00412.7654 ", "LATLON 52.2057600 4.2127567", 0},
        {"123456.78", "456789.01", "GRID 123456.780 456789.010 f=2", 0},
        {"", "", "", 0},
        {"          ", "          ", "", 0},
        {"abc", "def", "", 1},
        {"5212.3456x", "00412.7654", "", 1},
        {"5212.3456", "", "", 1},
        {"5272.3456", "00412.7654", "", 1},
        {"123456.78", "4567 89.01", "", 1},
        {"0x1A", "456789.01", "", 1},
    };
    for (const Case& c : cases) {
        SesRun run;
        RunSes(run, SesFileHeader(3, 320) + Ses320Block("12:00:00", c.a, c.b, 4, QByteArray("\x34\x12", 2)));
        ASSERT_EQ(run.result, 0) << c.a << " " << c.b;
        // The text of every position record is joined, so a second position from the one block
        // would fail the comparison as surely as a wrong one.
        std::string positions;
        for (const CRawData* r : run.file.records) {
            if (r->type != RAWDATA_POSITION)
                continue;
            const auto* p = static_cast<const CRawDataPosition*>(r);
            char text[96];
            if (p->flags == 1)
                std::snprintf(text, sizeof text, "LATLON %.7f %.7f", p->latitude, p->longitude);
            else
                std::snprintf(text, sizeof text, "GRID %.3f %.3f f=%u", p->easting, p->northing, p->flags);
            positions += text;
        }
        EXPECT_EQ(positions, c.position) << c.a << " " << c.b;
        EXPECT_EQ(run.reader.RefusedPositions(), c.refused) << c.a << " " << c.b;
        // A block whose position is refused still counts as a block.
        EXPECT_EQ(run.reader.Blocks(), 1u) << c.a << " " << c.b;
    }
}
