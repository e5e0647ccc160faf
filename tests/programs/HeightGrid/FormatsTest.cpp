// The converter's readers and writers on small grids: round trips through every writable format,
// hand-made files of the formats other systems write, and the failures a user is told about.
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "GeoidBinaryFormats.h"
#include "GeoidConversion.h"
#include "GeoidFileType.h"
#include "GeoidTextFormats.h"
#include "geodesy/GeoidFileHeader.h"
#include "support/TestSupport.h"

namespace {

// 4 rows x 5 columns, 0.25 degrees east-west and 0.5 north-south, west of Greenwich; one empty
// node and a real height of 0.
GeoidGridData SampleGrid()
{
    // The two spacings differ, as do the numbers of rows and columns, so a reader or writer that
    // swaps the axes cannot pass.
    GeoidGridData g;
    g.minLon = -10.0;
    g.maxLon = -9.0;
    g.minLat = 50.0;
    g.maxLat = 51.5;
    g.stepLon = 0.25;
    g.stepLat = 0.5;
    // Derives the counts from bounds and spacings, so these must be set first: (-9 + 10) / 0.25 +
    // 1 = 5 columns and (51.5 - 50) / 0.5 + 1 = 4 rows, 20 nodes. The loop below relies on the
    // count.
    EXPECT_EQ(ComputeGridDimensions(g, {}), 1);
    // The heights begin 40, 32.625, 25.25, so neighbours differ and a shifted or mirrored grid
    // shows. They are multiples of 0.125 and survive formats that write three decimals.
    for (int i = 0; i < g.count; ++i)
        g.heights.push_back(static_cast<float>(40.0 + i * 0.125 - (i % 3) * 7.5));
    // The first row is the southern one: node 7 is row 1, column 2, and node 12 is row 2, column
    // 2. The pair checks that empty and zero are kept apart.
    g.heights[7] = kGeoidEmpty;
    g.heights[12] = 0.0f;
    return g;
}

QString WriteBytes(const QByteArray& bytes, const QString& name)
{
    // Every call uses a new folder, so the same name can be used again. The file is closed when f
    // goes out of scope, before the caller gets the path and reads it.
    const QString path = bvtest::NewTempFolder() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The readers and writers report through a plain function, so the messages gather in a global.
// Each check on it needs a clear beforehand, or it also sees the messages of earlier calls.
std::vector<int> Messages;
void Collect(int m)
{
    Messages.push_back(m);
}

} // namespace

TEST(GeoidFormats, EveryWritableFormatReadsBackTheSameGrid)
{
    const QString folder = bvtest::NewTempFolder();
    for (const CGeoidFileType& type : GeoidFormatList()) {
        SCOPED_TRACE(type.name.toStdString());
        const GeoidGridData original = SampleGrid();
        // The writer works on a copy, so nothing it does to the grid can change what the result is
        // compared with.
        GeoidGridData out = original;
        const QString path = folder + QStringLiteral("/grid") + QString::number(type.id);
        Messages.clear();
        // A format without a writer must give exactly one message and leave no file behind, not
        // even an empty one.
        if (!GeoidFormatWritable(type.id)) {
            EXPECT_EQ(WriteGeoidFile(type.id, path, out, Collect), -1);
            EXPECT_EQ(Messages, std::vector<int>{kMsgNoWriter});
            EXPECT_FALSE(QFileInfo::exists(path));
            continue;
        }
        ASSERT_EQ(WriteGeoidFile(type.id, path, out, Collect), 0);
        GeoidGridData back;
        ASSERT_EQ(ReadGeoidFile(type.id, path, back, Collect), 0);
        EXPECT_TRUE(Messages.empty());
        EXPECT_NEAR(back.minLon, original.minLon, 1e-9);
        EXPECT_NEAR(back.maxLon, original.maxLon, 1e-9);
        EXPECT_NEAR(back.minLat, original.minLat, 1e-9);
        EXPECT_NEAR(back.maxLat, original.maxLat, 1e-9);
        EXPECT_NEAR(back.stepLon, original.stepLon, 1e-9);
        EXPECT_NEAR(back.stepLat, original.stepLat, 1e-9);
        // Rows, columns and size are asserted before the loop, which indexes both height lists
        // with the same number.
        ASSERT_EQ(back.rows, original.rows);
        ASSERT_EQ(back.cols, original.cols);
        ASSERT_EQ(back.heights.size(), original.heights.size());
        // The tolerance is a millimetre because text formats may round to three decimals. The
        // empty node passes through the same comparison, so each format has to bring back its mark
        // as kGeoidEmpty.
        for (std::size_t i = 0; i < original.heights.size(); ++i)
            EXPECT_NEAR(back.heights[i], original.heights[i], 1e-3) << "node " << i;
    }
}

TEST(GeoidFormats, GeoFileOfTheConverterIsAcceptedByTheSharedHeader)
{
    GeoidGridData g = SampleGrid();
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/x.geo");
    ASSERT_EQ(WriteGeoGrid(path, g, {}), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file is the header and one 4-byte float for each of the 20 nodes, with nothing after
    // them.
    ASSERT_EQ(bytes.size(), GeoidGridHeader::kSize + 4 * 20);
    const GeoidGridHeader h = GeoidGridHeader::Decode(bytes.constData());
    EXPECT_TRUE(h.HasMagic());
    EXPECT_EQ(h.stepLon, 0.25) << "longitude spacing first";
    EXPECT_EQ(h.stepLat, 0.5);

    // Trailing floats are read, then the conversion keeps exactly rows x cols of them.
    const QString longer = WriteBytes(bytes + QByteArray(8, '\0'), QStringLiteral("long.geo"));
    GeoidGridData raw;
    ASSERT_EQ(ReadGeoGrid(longer, raw, {}), 0);
    EXPECT_EQ(raw.heights.size(), 22u);
    GeoidGridData converted;
    ASSERT_EQ(ReadGeoidFile(kGeoidFormatGeo, longer, converted, {}), 0);
    EXPECT_EQ(converted.heights.size(), 20u);
    // A wrong magic does not stop the converter; a file that ends early is refused.
    QByteArray other = bytes;
    std::memcpy(other.data(), "XXXX", 4);
    GeoidGridData otherMagic;
    ASSERT_EQ(ReadGeoidFile(kGeoidFormatGeo, WriteBytes(other, QStringLiteral("other.geo")), otherMagic, {}), 0);
    // The heights are stored as binary floats, so they must be equal bit for bit in value, with no
    // tolerance.
    EXPECT_EQ(otherMagic.heights, g.heights);
    Messages.clear();
    GeoidGridData shorter;
    // Four bytes less leave 19 heights for 20 nodes. Too many values are cut off, too few are
    // refused.
    EXPECT_EQ(ReadGeoidFile(kGeoidFormatGeo, WriteBytes(bytes.left(bytes.size() - 4), QStringLiteral("short.geo")), shorter,
                            Collect),
              -1);
    EXPECT_EQ(Messages, std::vector<int>{kMsgUnexpectedEnd});
}

TEST(GeoidFormats, FilesOfOtherWriters)
{
    const QString folder = bvtest::NewTempFolder();
    // Trimble: null value -88.8888, compared at two decimals; west 190 and east 200 become -170
    // and -160; rows from the north.
    {
        // The bytes are laid out by hand, independent of the project's writers, so an error shared
        // by writer and reader cannot hide. South and north stand at 48 and 56, west and east at
        // 64 and 72, the spacings at 80 and 88 and the null value at 120.
        QByteArray h(146, '\0');
        auto put = [&](int at, double v) { qToLittleEndian<double>(v, h.data() + at); };
        put(48, 10.0), put(56, 11.0), put(64, 190.0), put(72, 200.0), put(80, 1.0), put(88, 10.0), put(120, -88.8888);
        QByteArray values;
        // -88.88881 is not equal to the null value -88.8888 but agrees with it at two decimals, so
        // it must become empty. The first pair is the northern row, which comes last in the
        // result.
        for (float v : {1.0f, -88.88881f, 3.0f, 4.0f}) {
            char b[4];
            qToLittleEndian<float>(v, b);
            values.append(b, 4);
        }
        GeoidGridData g;
        ASSERT_EQ(ReadGeoidFile(kGeoidFormatTrimble, WriteBytes(h + values, QStringLiteral("t.ggf")), g, {}), 0);
        EXPECT_EQ(g.minLon, -170.0);
        EXPECT_EQ(g.maxLon, -160.0);
        EXPECT_EQ(g.heights, (std::vector<float>{3.0f, 4.0f, 1.0f, kGeoidEmpty}));
    }
    // NRCan: 2-byte values with factor 1000, little-endian as older converters wrote them.
    {
        QByteArray h(80, '\0');
        auto put32 = [&](int at, std::int32_t v) { qToLittleEndian<std::int32_t>(v, h.data() + at); };
        auto put16 = [&](int at, std::int16_t v) { qToLittleEndian<std::int16_t>(v, h.data() + at); };
        // Positions are in arc-seconds: 36000 and 39600 are 10 and 11 degrees north, -3600 and 0
        // are 1 degree west and Greenwich. A spacing of 3600 is one degree, which gives a grid of
        // 2 x 2.
        put32(0, 36000), put32(4, 39600), put32(8, -3600), put32(12, 0), put16(16, 3600), put16(18, 3600);
        qToLittleEndian<double>(1000.0, h.data() + 24);
        put16(32, 2);
        QByteArray values;
        // The values are divided by the factor, so -30000 is -30 m. The first two belong to the
        // northern row and end up behind the southern 2.0 and 2.5.
        for (std::int16_t v : {-30000, 1500, 2000, 2500}) {
            char b[2];
            qToLittleEndian<std::int16_t>(v, b);
            values.append(b, 2);
        }
        GeoidGridData g;
        ASSERT_EQ(ReadGeoidFile(kGeoidFormatNrcan, WriteBytes(h + values, QStringLiteral("n.byn")), g, {}), 0);
        EXPECT_EQ(g.heights, (std::vector<float>{2.0f, 2.5f, -30.0f, 1.5f}));
        // A value size that is neither 2 nor 4 reads no heights: a failure, not an empty success.
        put16(32, 3);
        Messages.clear();
        GeoidGridData none;
        EXPECT_EQ(ReadGeoidFile(kGeoidFormatNrcan, WriteBytes(h + values, QStringLiteral("n3.byn")), none, Collect), -1);
        EXPECT_EQ(Messages, std::vector<int>{kMsgNoValues});
    }
    // NGS: west 235 reads as -125 and is written back as 235.
    {
        QByteArray h(44, '\0');
        // The header holds south, west and the two spacings as doubles, then the rows and columns
        // as integers. The 16 zero bytes added below are the four heights of a 2 x 2 grid.
        for (auto [at, v] : {std::pair{0, 30.0}, {8, 235.0}, {16, 1.0}, {24, 1.0}})
            qToLittleEndian<double>(v, h.data() + at);
        qToLittleEndian<std::int32_t>(2, h.data() + 32);
        qToLittleEndian<std::int32_t>(2, h.data() + 36);
        GeoidGridData g;
        ASSERT_EQ(ReadGeoidFile(kGeoidFormatNgs, WriteBytes(h + QByteArray(16, '\0'), QStringLiteral("g.bin")), g, {}), 0);
        EXPECT_EQ(g.minLon, -125.0);
        const QString again = folder + QStringLiteral("/again.bin");
        ASSERT_EQ(WriteNgsGrid(again, g, {}), 0);
        QFile f(again);
        f.open(QIODevice::ReadOnly);
        // The west edge is the second double, at byte 8. Inside the program it is -125, and the
        // writer adds the 360 degrees again.
        EXPECT_EQ(qFromLittleEndian<double>(f.readAll().constData() + 8), 235.0);
    }
    // Surfer: blanked nodes become empty; another magic is refused with a message.
    {
        GeoidGridData g = SampleGrid();
        const QString path = folder + QStringLiteral("/s.grd");
        ASSERT_EQ(WriteSurferGrid(path, g, {}), 0);
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        QByteArray bytes = f.readAll();
        // The nodes follow a header of 56 bytes, so this overwrites node 3 with the value Surfer
        // uses for blanked nodes.
        qToLittleEndian<float>(1.70141e38f, bytes.data() + 56 + 4 * 3);
        GeoidGridData blanked;
        ASSERT_EQ(ReadGeoidFile(kGeoidFormatSurfer, WriteBytes(bytes, QStringLiteral("b.grd")), blanked, {}), 0);
        EXPECT_EQ(blanked.heights[3], kGeoidEmpty);
        // DSAA opens Surfer's text grids. The rest of the file is still a valid binary grid, so
        // the refusal rests on these four bytes alone.
        std::memcpy(bytes.data(), "DSAA", 4);
        Messages.clear();
        GeoidGridData refused;
        EXPECT_EQ(ReadGeoidFile(kGeoidFormatSurfer, WriteBytes(bytes, QStringLiteral("a.grd")), refused, Collect), -1);
        EXPECT_EQ(Messages, std::vector<int>{kMsgNotThisFormat});
    }
    // VDatum: a grid whose east edge is 180 stays where it is; one given in 0 .. 360 moves west.
    for (auto [west, expected] : {std::pair{170.0, 170.0}, {190.0, -170.0}}) {
        // This format is big-endian, unlike the ones above. Three columns 5 degrees apart reach
        // from 170 to 180, which stays, or from 190 to 200, which becomes -170 to -160. The shift
        // moves both edges, so the width of 10 degrees is kept.
        QByteArray h(40, '\0');
        for (auto [at, v] : {std::pair{0, 0.0}, {8, west}, {16, 1.0}, {24, 5.0}})
            qToBigEndian<double>(v, h.data() + at);
        qToBigEndian<std::int32_t>(2, h.data() + 32);
        qToBigEndian<std::int32_t>(3, h.data() + 36);
        GeoidGridData g;
        ASSERT_EQ(ReadGeoidFile(kGeoidFormatVdatum, WriteBytes(h + QByteArray(24, '\0'), QStringLiteral("v.gtx")), g, {}), 0);
        EXPECT_EQ(g.minLon, expected) << west;
        EXPECT_EQ(g.maxLon, expected + 10.0) << west;
    }
    // VDatum nodes without data are the mark -88.8888 exactly and magnitudes beyond 1000 m; a
    // height beside the mark (the EGM96 low south of India lies at -88 to -89 m) is kept.
    {
        QByteArray h(40, '\0');
        for (auto [at, v] : {std::pair{0, 0.0}, {8, 10.0}, {16, 1.0}, {24, 1.0}})
            qToBigEndian<double>(v, h.data() + at);
        qToBigEndian<std::int32_t>(2, h.data() + 32);
        qToBigEndian<std::int32_t>(4, h.data() + 36);
        // The values sit on both sides of each limit. -88.8888 is empty but -88.8887 is a height;
        // 1000.5 is empty but -1000 is kept, as only magnitudes above 1000 count as no data. NaN
        // is empty as well.
        const float nodes[8] = {-88.8888f, -88.5f, -88.8887f, 1000.5f, std::nanf(""), -1000.0f, -2147479936.0f, 5.0f};
        QByteArray values(32, '\0');
        for (int i = 0; i < 8; ++i)
            qToBigEndian<float>(nodes[i], values.data() + 4 * i);
        GeoidGridData g;
        ASSERT_EQ(ReadGeoidFile(kGeoidFormatVdatum, WriteBytes(h + values, QStringLiteral("marks.gtx")), g, {}), 0);
        EXPECT_EQ(g.heights, (std::vector<float>{kGeoidEmpty, -88.5f, -88.8887f, kGeoidEmpty, kGeoidEmpty, -1000.0f,
                                                 kGeoidEmpty, 5.0f}));
    }
}

TEST(GeoidFormats, TextFilesOfOtherWriters)
{
    // Each case gives the file's text and the grid it must become. In the Sideris case 1.5 minutes
    // are 0.025 degrees, so three columns from 20 end at 20.05. In the AusGeoid case S10 45 is
    // -10.75 and E120 15 is 120.25. Carlson counts intervals: 1.6 rounds to 2, which makes 3
    // columns, and 1.2 rounds to 1, which makes 2 rows.
    struct Case {
        const char* what;
        int format;
        const char* text;
        // The bounds are in degrees after any shift by 360. For the grid given as 0 to 360 both
        // edges move together to -360 and 0, and the columns keep their order.
        double minLon, minLat, maxLon, maxLat;
        std::vector<float> heights;   // southern row first
    } cases[] = {
        {"ASCII grid 190 .. 200 lies at -170 .. -160", kGeoidFormatAscii, "10 11 190 200 1 10\n1 2\n3 4\n", -170, 10, -160, 11,
         {3, 4, 1, 2}},
        {"ASCII grid 0 .. 360 keeps its meridians", kGeoidFormatAscii, "0 90 0 360 90 180\n1 2 3\n4 5 6\n", -360, 0, 0, 90,
         {4, 5, 6, 1, 2, 3}},
        {"Carlson interval counts 1.6 and 1.2 round", kGeoidFormatCarlson, "0\n0\n1\n2\n1.6\n1.2\n1\n2\nN\n4\n5\n0\n", 0, 0, 2,
         1, {1, 2, kGeoidEmpty, 4, 5, 0}},
        {"XYZ north first with a header of words", kGeoidFormatXyz,
         "lon lat height\n-5 15 3\n-4.75 15 4\n-5 14.75 1\n-4.75 14.75 2\n", -5, 14.75, -4.75, 15, {1, 2, 3, 4}},
        {"XYZ south first", kGeoidFormatXyz, "-5 14.75 1\n-4.75 14.75 2\n-5 15 3\n-4.75 15 4\n", -5, 14.75, -4.75, 15,
         {1, 2, 3, 4}},
        {"YXZ", kGeoidFormatYxz, "15 -5 3\n15 -4.75 4\n14.75 -5 1\n14.75 -4.75 2\n", -5, 14.75, -4.75, 15, {1, 2, 3, 4}},
        {"AusGeoid in degrees, minutes and seconds", kGeoidFormatAusGeoid,
         "AUSGEOID header\nGEO -1.234 S10 30 0.0 E120 15 0.0 x\nGEO 2.5 S10 30 0.0 E120 30 0.0\n"
         "GEO 3.5 S10 45 0.0 E120 15 0.0\nGEO 4.5 S10 45 0.0 E120 30 0.0\n",
         120.25, -10.75, 120.5, -10.5, {3.5f, 4.5f, -1.234f, 2.5f}},
        {"Sideris spacings in minutes", kGeoidFormatSideris, "2 3 10.025 20 1.5 1.5\n1 2 3\n4 5 6\n", 20, 10, 20.05, 10.025,
         {4, 5, 6, 1, 2, 3}},
        {"French grid flag 1, north first", kGeoidFormatFrench, "0 1 10 11 1 1 2 1\n0 11 5 0\n1 11 6 0\n0 10 7 0\n1 10 8 0\n", 0,
         10, 1, 11, {7, 8, 5, 6}},
        {"French grid flag 0, south first", kGeoidFormatFrench, "0 1 10 11 1 1 1 0\n7 0\n8 0\n5 0\n6 0\n", 0, 10, 1, 11,
         {7, 8, 5, 6}},
    };
    // The description is attached to each check, since all cases share these lines and a failure
    // would not tell otherwise which one it was.
    for (const Case& c : cases) {
        GeoidGridData g;
        Messages.clear();
        ASSERT_EQ(ReadGeoidFile(c.format, WriteBytes(c.text, QStringLiteral("t.txt")), g, Collect), 0) << c.what;
        EXPECT_TRUE(Messages.empty()) << c.what;
        EXPECT_NEAR(g.minLon, c.minLon, 1e-9) << c.what;
        EXPECT_NEAR(g.minLat, c.minLat, 1e-9) << c.what;
        EXPECT_NEAR(g.maxLon, c.maxLon, 1e-9) << c.what;
        EXPECT_NEAR(g.maxLat, c.maxLat, 1e-9) << c.what;
        // The heights are compared exactly, so row order, column order and empty nodes are checked
        // in one step.
        EXPECT_EQ(g.heights, c.heights) << c.what;
    }
}

TEST(GeoidFormats, ReadsThatGiveNothingAreFailures)
{
    // Each bad file must end with -1 and exactly one message, the one that names its cause. A grid
    // from 10 to 11 and 0 to 1 in steps of 1 needs 4 heights, so three end it too early; a single
    // XYZ point has no second one to take a spacing from.
    struct Case {
        const char* what;
        int format;
        // A QByteArray keeps its length, so contents made of zero bytes reach the file whole; as a
        // C string, the 100-byte header would be empty.
        QByteArray bytes;
        int message;
    } cases[] = {
        {"French grid with flag 2", kGeoidFormatFrench, "0 1 10 11 1 1 1 2\n7 0\n8 0\n", kMsgNoValues},
        {"French header that does not read", kGeoidFormatFrench, "west east\n", kMsgNotThisFormat},
        {"ASCII grid without its header", kGeoidFormatAscii, "1 2 3\n", kMsgNotThisFormat},
        {"ASCII grid with its header only", kGeoidFormatAscii, "10 11 0 1 1 1\n", kMsgNoValues},
        {"Sideris header that does not read", kGeoidFormatSideris, "rows cols\n", kMsgNotThisFormat},
        {"XYZ of a single point", kGeoidFormatXyz, "1 2 3\n", kMsgBadBounds},
        {"Trimble header cut short", kGeoidFormatTrimble, QByteArray(100, '\0'), kMsgUnexpectedEnd},
        {"empty .geo file", kGeoidFormatGeo, QByteArray(), kMsgUnexpectedEnd},
        {"ASCII grid one height short", kGeoidFormatAscii, "10 11 0 1 1 1\n1 2 3\n", kMsgUnexpectedEnd},
        {"XYZ with a node missing", kGeoidFormatXyz, "0 1 1\n1 1 2\n0 0 3\n", kMsgUnexpectedEnd},
        {"ASCII grid with a height that is no number", kGeoidFormatAscii, "10 11 0 1 1 1\n1 2 x 4\n", kMsgNotANumber},
        {"XYZ with a height that is no number", kGeoidFormatXyz, "0 1 1\n1 1 2\n0 0 3\n1 0 four\n", kMsgNotANumber},
        {"Carlson header with a bound that is no number", kGeoidFormatCarlson, "0\nsouth\n1\n2\n1\n1\n1\n2\n3\n4\n",
         kMsgNotANumber},
        {"unknown format id 10", 10, "1 2 3", kMsgNotThisFormat},
    };
    for (const Case& c : cases) {
        GeoidGridData g;
        Messages.clear();
        EXPECT_EQ(ReadGeoidFile(c.format, WriteBytes(c.bytes, QStringLiteral("f")), g, Collect), -1) << c.what;
        EXPECT_EQ(Messages, std::vector<int>{c.message}) << c.what;
    }
    // What the box says for a value that is no number (it was "unexpected end of file").
    EXPECT_EQ(GeoidMessageText(kMsgNotANumber),
              QStringLiteral("The input file holds a value that is no number where a number belongs; nothing was written."));
    // A file that does not exist has its own message, distinct from an empty one, which opens but
    // ends too early.
    Messages.clear();
    GeoidGridData g;
    EXPECT_EQ(ReadGeoidFile(kGeoidFormatGeo, bvtest::NewTempFolder() + QStringLiteral("/none.geo"), g, Collect), -1);
    EXPECT_EQ(Messages, std::vector<int>{kMsgOpenInput});
}

// A height or header number is read whole and finite: a number with text after it, NaN or an
// infinity is no height. In a grid such a token stores nothing (or, in a Carlson grid, an empty
// node), so the grid ends short and is refused, told as a value that is no number, instead of
// holding a wrong or NaN height; a line of a point list with one is passed over, so its node is
// missing.
TEST(GeoidFormats, NumbersAreReadWholeAndFinite)
{
    // Some cases would give a complete grid if the reader were lenient. E120 29 60 works out as
    // 120 + 29/60 + 60/3600 = 120.5, exactly the node that is needed, so only the range check on
    // the seconds refuses it. Likewise "3x" would pass as 3 in a reader that stops at the first
    // letter.
    struct Case {
        const char* what;
        int format;
        const char* text;
        std::vector<float> heights;   // southern row first, when read
        int message;                  // else the failure told
    } cases[] = {
        {"ASCII grid, a height with text after it", kGeoidFormatAscii, "10 11 0 1 1 1\n1 2 3x 4\n", {}, kMsgNotANumber},
        {"ASCII grid, a NaN height", kGeoidFormatAscii, "10 11 0 1 1 1\n1 2 nan 4\n", {}, kMsgNotANumber},
        {"ASCII grid, a header number with text after it", kGeoidFormatAscii, "10 11 0 1 1 1deg\n1 2 3 4\n", {},
         kMsgNotThisFormat},
        {"Carlson grid, NaN and infinity are empty nodes", kGeoidFormatCarlson, "0\n0\n1\n2\n1\n1\n1\nNaN\ninf\n4\n",
         {1, kGeoidEmpty, kGeoidEmpty, 4}, 0},
        {"Carlson grid, a header number with text after it", kGeoidFormatCarlson, "0\n0\n1\n2\n1\n1x\n1\n2\n3\n4\n", {},
         kMsgNotANumber},
        {"Sideris, a height with text after it", kGeoidFormatSideris, "2 2 10.025 20 1.5 1.5\n1 2\n3 4m\n", {},
         kMsgNotANumber},
        {"XYZ, a height with text after it", kGeoidFormatXyz, "0 1 1\n1 1 2\n0 0 3\n1 0 4x\n", {}, kMsgNotANumber},
        {"XYZ, a NaN height", kGeoidFormatXyz, "0 1 1\n1 1 2\n0 0 3\n1 0 nan\n", {}, kMsgNotANumber},
        {"XYZ, a words header and whole numbers", kGeoidFormatXyz, "x y z\n0 1 1\n1 1 2\n0 0 3\n1 0 4\n", {3, 4, 1, 2}, 0},
        {"French grid flag 0, a NaN height", kGeoidFormatFrench, "0 1 10 11 1 1 1 0\n7 0\n8 0\n5 0\nnan 0\n", {},
         kMsgNotANumber},
        {"French grid flag 1, a height with text after it", kGeoidFormatFrench,
         "0 1 10 11 1 1 1 1\n0 10 7 0\n1 10 8 0\n0 11 5 0\n1 11 6m 0\n", {}, kMsgNotANumber},
        // AusGeoid: a node line whose height or place does not read leaves a hole: the grid is
        // refused; other lines are no nodes and are passed over.
        {"AusGeoid, a NaN height", kGeoidFormatAusGeoid,
         "AUSGEOID\nGEO -1.234 S10 30 0.0 E120 15 0.0\nGEO nan S10 30 0.0 E120 30 0.0\n"
         "GEO 3.5 S10 45 0.0 E120 15 0.0\nGEO 4.5 S10 45 0.0 E120 30 0.0\n",
         {}, kMsgNotANumber},
        {"AusGeoid, an infinite height", kGeoidFormatAusGeoid,
         "AUSGEOID\nGEO -1.234 S10 30 0.0 E120 15 0.0\nGEO 2.5 S10 30 0.0 E120 30 0.0\n"
         "GEO inf S10 45 0.0 E120 15 0.0\nGEO 4.5 S10 45 0.0 E120 30 0.0\n",
         {}, kMsgNotANumber},
        {"AusGeoid, a height with text after it", kGeoidFormatAusGeoid,
         "AUSGEOID\nGEO -1.234 S10 30 0.0 E120 15 0.0\nGEO 2.5m S10 30 0.0 E120 30 0.0\n"
         "GEO 3.5 S10 45 0.0 E120 15 0.0\nGEO 4.5 S10 45 0.0 E120 30 0.0\n",
         {}, kMsgNotANumber},
        {"AusGeoid, minutes of 75", kGeoidFormatAusGeoid,
         "AUSGEOID\nGEO -1.234 S10 30 0.0 E120 15 0.0\nGEO 2.5 S10 30 0.0 E120 30 0.0\n"
         "GEO 3.5 S10 45 0.0 E120 15 0.0\nGEO 4.5 S10 45 0.0 E119 75 0.0\n",
         {}, kMsgNotANumber},
        {"AusGeoid, seconds of 60", kGeoidFormatAusGeoid,
         "AUSGEOID\nGEO -1.234 S10 30 0.0 E120 15 0.0\nGEO 2.5 S10 30 0.0 E120 29 60\n"
         "GEO 3.5 S10 45 0.0 E120 15 0.0\nGEO 4.5 S10 45 0.0 E120 30 0.0\n",
         {}, kMsgNotANumber},
        {"AusGeoid, letters apart from their degrees and lines of words", kGeoidFormatAusGeoid,
         "AUSGEOID\nlat lon\nGEO -1.234 S 10 30 0.0 E 120 15 0.0 -0.9 3.0\nGEO 2.5 S10 30 0.0 E120 30 0.0\n\n"
         "GEO 3.5 S10 45 0.0 E120 15 0.0\nGEO 4.5 S10 45 0.0 E120 30 0.0\n",
         {3.5f, 4.5f, -1.234f, 2.5f}, 0},
    };
    for (const Case& c : cases) {
        GeoidGridData g;
        Messages.clear();
        const int result = ReadGeoidFile(c.format, WriteBytes(c.text, QStringLiteral("n.txt")), g, Collect);
        // Message 0 marks the cases that must succeed. For the others the heights are not
        // compared, as a refused grid has no defined content.
        if (c.message == 0) {
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_TRUE(Messages.empty()) << c.what;
            EXPECT_EQ(g.heights, c.heights) << c.what;
        } else {
            EXPECT_EQ(result, -1) << c.what;
            EXPECT_EQ(Messages, std::vector<int>{c.message}) << c.what;
        }
    }
}

TEST(GeoidFormats, WritersKeepRealHeightsAndWholeSeconds)
{
    const QString folder = bvtest::NewTempFolder();
    // Carlson: "N" stands for an empty node only; a height of 0 is written as a number.
    GeoidGridData g = SampleGrid();
    const QString carlson = folder + QStringLiteral("/c.gsf");
    ASSERT_EQ(WriteCarlsonGrid(carlson, g, {}), 0);
    QFile f(carlson);
    f.open(QIODevice::ReadOnly);
    // Lines end with a carriage return and a line feed. Splitting at the line feed leaves the
    // carriage return, which the expected texts therefore include.
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], QByteArray("50.000000000000\r"));
    EXPECT_EQ(lines[4], QByteArray("4\r"));
    EXPECT_EQ(lines[6 + 7], QByteArray("N\r"));
    EXPECT_EQ(lines[6 + 12], QByteArray("0.000\r"));
    // NRCan: a one-minute spacing is 60 arc-seconds; a spacing of no whole second is refused.
    GeoidGridData minute;
    // Two degrees at one minute make 121 nodes each way, 14641 in all. 1/60 has no exact binary
    // form, so both the node count and the 60 arc-seconds below depend on rounding instead of
    // cutting off.
    minute.minLon = 5.0, minute.maxLon = 7.0, minute.minLat = 51.0, minute.maxLat = 53.0;
    minute.stepLon = minute.stepLat = 1.0 / 60.0;
    ASSERT_EQ(ComputeGridDimensions(minute, {}), 1);
    minute.heights.assign(static_cast<std::size_t>(minute.count), 1.5f);
    const QString byn = folder + QStringLiteral("/m.byn");
    ASSERT_EQ(WriteNrcanGrid(byn, minute, {}), 0);
    QFile b(byn);
    b.open(QIODevice::ReadOnly);
    const QByteArray header = b.read(80);
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(header.constData() + 16), 60);
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(header.constData() + 18), 60);
    // The west edge is stored in arc-seconds too: 5 x 3600 = 18000.
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(header.constData() + 8), 18000);
    GeoidGridData fine = SampleGrid();
    // 0.0001 degrees are 0.36 arc-seconds, which the format's whole numbers cannot hold. Rounding
    // would store 0, so the writer has to refuse.
    fine.stepLon = 0.0001;
    Messages.clear();
    EXPECT_EQ(WriteGeoidFile(kGeoidFormatNrcan, folder + QStringLiteral("/f.byn"), fine, Collect), -1);
    EXPECT_EQ(Messages, std::vector<int>{kMsgSpacingNotStorable});
    // A destination that cannot be created.
    Messages.clear();
    GeoidGridData any = SampleGrid();
    // The folder in this path does not exist and the writer does not create it, so opening the
    // output fails and is told as a write error.
    EXPECT_EQ(WriteGeoidFile(kGeoidFormatXyz, folder + QStringLiteral("/no/such/x.txt"), any, Collect), -1);
    EXPECT_EQ(Messages, std::vector<int>{kMsgWriteOutput});
}
