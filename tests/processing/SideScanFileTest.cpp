// Side-scan data files (".bvs"): the byte layout, loading of short and odd files, and the
// smoothing of ping positions.
#include <gtest/gtest.h>

#include <QFile>
#include <cstring>

#include "echogram/SideScanFile.h"
#include "support/TestSupport.h"

namespace {

QByteArray BvsFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBvsBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

template <typename T>
T At(const QByteArray& b, int offset)
{
    T v{};
    std::memcpy(&v, b.constData() + offset, sizeof v);
    return v;
}

SSideScanNav Nav(double x, double y)
{
    SSideScanNav nav;
    nav.pingNumber = 4711;
    nav.time = 1.7e9 + 0.25;
    nav.altitude = 7.5;
    nav.x = x;
    nav.y = y;
    nav.speed = 4.5f;
    nav.heading = 93.5f;
    nav.shipHeading = 91.0f;
    nav.sourceFlagA = 0xA5;
    nav.sourceFlagB = 0x5A;
    return nav;
}

CSideScanFile* Positions(const std::vector<std::pair<double, double>>& xy)
{
    auto* file = new CSideScanFile;
    for (const auto& [x, y] : xy)
        file->AddPing(Nav(x, y), ECHO_CHANNEL_PORT, 50.0f, {1, 2});
    return file;
}

} // namespace

// The writer's bytes at the offsets of the format (little-endian, no padding), and a file written,
// loaded and written again comes out byte for byte the same, reserved bytes included.
TEST(SideScanFile, FieldsSitAtTheirOffsetsAndTheRoundTripIsByteExact)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("bvs"));
    CSideScanFile file;
    file.AddPing(Nav(4.25, 52.5), ECHO_CHANNEL_PORT, 75.0f, {0x0102, 0xFFFF, 0});
    file.AddPing(Nav(4.25, 52.5), ECHO_CHANNEL_STARBOARD, 80.0f, {7});
    const QString first = folder + QStringLiteral("/a.bvs");
    ASSERT_TRUE(file.Save(first));
    const QByteArray b = BvsFileBytes(first);
    ASSERT_EQ(b.size(), 256 + 128 + 6 + 128 + 2);
    EXPECT_EQ(b.left(4), QByteArray("BVSS"));
    EXPECT_EQ(b.mid(4, 252), QByteArray(252, '\0'));
    const int p = 256;
    EXPECT_EQ(At<std::uint32_t>(b, p + 0), 4711u);
    EXPECT_EQ(At<std::uint16_t>(b, p + 4), 6);
    EXPECT_EQ(At<std::uint16_t>(b, p + 6), 3);
    EXPECT_EQ(At<double>(b, p + 10), 1.7e9 + 0.25);
    EXPECT_EQ(At<double>(b, p + 18), 7.5);
    EXPECT_EQ(At<double>(b, p + 26), 4.25);
    EXPECT_EQ(At<double>(b, p + 34), 52.5);
    EXPECT_EQ(At<float>(b, p + 42), 4.5f);
    EXPECT_EQ(At<float>(b, p + 46), 93.5f);
    EXPECT_EQ(At<float>(b, p + 50), 91.0f);
    EXPECT_EQ(At<float>(b, p + 70), 75.0f);
    EXPECT_EQ(static_cast<unsigned char>(b[p + 79]), 0xA5);
    EXPECT_EQ(static_cast<unsigned char>(b[p + 80]), 0x5A);
    EXPECT_EQ(At<std::uint32_t>(b, p + 81), 6u);
    EXPECT_EQ(b.mid(p + 128, 6), QByteArray("\x02\x01\xFF\xFF\x00\x00", 6));
    EXPECT_EQ(At<std::uint16_t>(b, p + 134 + 4), 7);

    // Reserved bytes of the file and ping headers that another writer filled are kept.
    QByteArray odd = b;
    odd[100] = 'r';
    odd[p + 60] = 'q';
    odd[p + 100] = 'z';
    WriteBvsBytes(folder + QStringLiteral("/odd.bvs"), odd);
    CSideScanFile loaded;
    ASSERT_TRUE(loaded.Load(folder + QStringLiteral("/odd.bvs")));
    ASSERT_EQ(loaded.GetPingCount(), 2u);
    EXPECT_EQ(loaded.GetPing(0)->Sample(1), 0xFFFF);
    EXPECT_EQ(loaded.GetPing(1)->Channel(), ECHO_CHANNEL_STARBOARD);
    ASSERT_TRUE(loaded.Save(folder + QStringLiteral("/again.bvs")));
    EXPECT_EQ(BvsFileBytes(folder + QStringLiteral("/again.bvs")), odd);
    // Nothing is left under a working name.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/again.bvs.part")));

    // The streaming writer gives the same bytes as the file object.
    CSideScanWriter out;
    ASSERT_TRUE(out.Open(folder + QStringLiteral("/stream.bvs")));
    ASSERT_TRUE(out.AddPing(Nav(4.25, 52.5), ECHO_CHANNEL_PORT, 75.0f, {0x0102, 0xFFFF, 0}));
    ASSERT_TRUE(out.AddPing(Nav(4.25, 52.5), ECHO_CHANNEL_STARBOARD, 80.0f, {7}));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(BvsFileBytes(folder + QStringLiteral("/stream.bvs")), b);
}

TEST(SideScanFile, LoadingShortOddAndCutFiles)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("bvsload"));
    QByteArray header(256, '\0');
    header.replace(0, 4, "BVSS");
    auto ping = [](std::uint32_t byteCount, int bytesFollowing) {
        QByteArray h(128, '\0');
        h[4] = 7;
        h[6] = static_cast<char>(byteCount / 2);
        std::memcpy(h.data() + 81, &byteCount, 4);
        return h + QByteArray(bytesFollowing, '\x11');
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool result;
        std::uint32_t pings;
    } cases[] = {
        {"header only", header, true, 0},
        {"wrong magic", QByteArray("BVSX") + header.mid(4), false, 0},
        {"shorter than the header", header.left(200), false, 0},
        {"ping without samples skipped", header + ping(0, 0) + ping(4, 4), true, 1},
        {"cut last ping dropped", header + ping(4, 4) + ping(8, 5), true, 1},
        {"cut ping header", header + ping(4, 4) + QByteArray(60, '\0'), true, 1},
        {"count far beyond the file", header + ping(0xFFFFFFF0u, 16), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QStringLiteral("/case.bvs");
        WriteBvsBytes(path, c.bytes);
        CSideScanFile file;
        EXPECT_EQ(file.Load(path), c.result);
        EXPECT_EQ(file.GetPingCount(), c.pings);
    }
    // Loading twice appends; a missing file fails; an empty file has no range and no first ping.
    WriteBvsBytes(folder + QStringLiteral("/two.bvs"), header + ping(4, 4) + ping(2, 2));
    CSideScanFile twice;
    EXPECT_EQ(twice.GetMaxRange(), 0.0f);
    EXPECT_EQ(twice.GetFirstPing(), nullptr);
    ASSERT_TRUE(twice.Load(folder + QStringLiteral("/two.bvs")));
    ASSERT_TRUE(twice.Load(folder + QStringLiteral("/two.bvs")));
    EXPECT_EQ(twice.GetPingCount(), 4u);
    EXPECT_FALSE(twice.Load(folder + QStringLiteral("/none.bvs")));
    EXPECT_FALSE(twice.Load(QString()));
}

// A moving average over n pings, padded with the first and last positions. A ping without a fix
// keeps none and takes no part in its neighbours' means (a zero would pull them toward the grid's
// origin, thousands of kilometres away).
TEST(SideScanFile, SmoothingAveragesPositionsAndSkipsGaps)
{
    struct Case {
        const char* name;
        int n;
        std::vector<std::pair<double, double>> in;
        std::vector<double> xs;
    } cases[] = {
        {"window 3", 3, {{10, 5}, {20, 5}, {30, 5}, {40, 5}}, {40.0 / 3, 20, 30, 110.0 / 3}},
        {"even window", 2, {{10, 5}, {20, 5}, {30, 5}}, {10, 20, 30}},
        {"window over 255", 257, {{10, 5}, {20, 5}, {30, 5}}, {10, 20, 30}},
        {"fewer pings than the window", 5, {{10, 5}, {20, 5}, {30, 5}}, {10, 20, 30}},
        {"leading gaps stay gaps", 3, {{0, 5}, {0, 5}, {10, 5}, {10, 5}}, {0, 0, 10, 10}},
        {"gap inside", 3, {{10, 5}, {0, 0}, {40, 5}, {40, 5}}, {10, 0, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSideScanFile> file(Positions(c.in));
        file->SmoothPositions(c.n);
        for (std::size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_NEAR(file->GetPing(static_cast<std::uint32_t>(i))->X(), c.xs[i], 1e-9) << i;
    }
}

// Without positions an import converts and smooths nothing; an empty path fails; a code without a
// reader imports nothing and succeeds.
TEST(SideScanFile, ImportRunsTheReaderOfItsFormat)
{
    CSideScanFile::RegisterReader(91, [](CSideScanFile& f, const QString&) {
        f.AddPing(Nav(0, 0), ECHO_CHANNEL_PORT, 10.0f, {1});
        return true;
    });
    CSideScanFile::RegisterReader(92, [](CSideScanFile& f, const QString&) {
        f.AddPing(Nav(1, 1), ECHO_CHANNEL_PORT, 10.0f, {1});
        return false;
    });
    CSideScanFile file;
    EXPECT_FALSE(file.Import(QString(), 91));
    EXPECT_TRUE(file.Import(QStringLiteral("x.src"), 91));
    EXPECT_EQ(file.FormatCode, 91);
    EXPECT_EQ(file.GetPing(0)->X(), 0.0);
    EXPECT_FALSE(file.Import(QStringLiteral("x.src"), 92));
    EXPECT_EQ(file.GetPingCount(), 2u);   // what a failed reader appended stays
    EXPECT_TRUE(file.Import(QStringLiteral("x.src"), 93));
    EXPECT_EQ(file.FormatCode, 93);
    CSideScanFile::RegisterReader(91, {});
    CSideScanFile::RegisterReader(92, {});
}
