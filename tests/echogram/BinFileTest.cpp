// BIN files: records packed by Python's struct module from the record layout and records written
// by the binary logger load alike, and every field converts as the layout says.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/ThreadBinary.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The Python fixture written to path; false when the script failed.
bool MakeFixture(const QString& path, bool cut)
{
    QStringList args{QStringLiteral(BV_ECHO_FIXTURE_SCRIPT), path};
    if (cut)
        args << QStringLiteral("--cut");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("python3"), args, {}, &code);
    return code == 0 && QFile::exists(path);
}

// One echo header as the sounder sends it (big-endian fields; ping number little-endian).
QByteArray Header(char channel, char rangeUnit, char depthUnit, quint32 ping, quint32 timeOfDay, quint32 depth,
                  quint16 draft, quint16 rangeStart, quint16 rangeSpan, quint16 rangeEnd, quint16 count, quint16 width)
{
    QByteArray h(58, '\0');
    auto be16 = [&h](int at, quint16 v) { h[at] = char(v >> 8); h[at + 1] = char(v); };
    auto be32 = [&h](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = char(v >> (24 - 8 * i));
    };
    h.replace(0, 4, "#HM8");
    h[4] = ',';
    h[5] = channel;
    h[6] = rangeUnit;
    h[7] = depthUnit;
    for (int i = 0; i < 4; ++i)
        h[8 + i] = char(ping >> (8 * i));
    be32(14, timeOfDay);
    be32(18, depth);
    be16(22, draft);
    be16(24, rangeStart);
    be16(34, rangeSpan);
    be16(36, rangeEnd);
    be16(50, count);
    be16(52, width);
    return h;
}

QByteArray Samples16(const std::vector<quint16>& values)
{
    QByteArray out;
    for (quint16 v : values) {
        out.append(char(v >> 8));
        out.append(char(v));
    }
    return out;
}

CRawDataBin* Block(double time, const QByteArray& payload)
{
    auto* r = new CRawDataBin;
    r->flags = 1;
    r->word = 3;
    r->time = time;
    r->latency = 0.0;
    r->SetData(payload.constData(), static_cast<DWORD>(payload.size()));
    return r;
}

// The records of the Python fixture, built here as the sounder plug-ins hand them over.
std::vector<CRawDataBin*> FixtureBlocks()
{
    std::vector<quint16> rising;
    for (int i = 0; i < 500; ++i)
        rising.push_back(static_cast<quint16>(i * 100));
    return {
        Block(1700000100.0, Header('1', ',', 'M', 1, 36000000, 1234, 50, 150, 0, 30, 500, 2) + Samples16(rising)),
        Block(1700000100.5, Header('1', ',', 'F', 2, 36000500, 1234, 0, 0, 0, 82, 3, 1) + QByteArray("\x00\x7F\xFF", 3)),
        Block(1700000101.0, Header('1', 'C', 'M', 3, 36001000, 0, 0, 0, 0, 2500, 4, 2) + Samples16({1, 2, 3, 4})),
        Block(1700000101.5, Header('1', ',', 'M', 4, 36001500, 0, 0, 0, 0, 30, 3300, 2) +
                                Samples16(std::vector<quint16>(3300, 7))),
        Block(1234567.0, Header('1', ',', 'M', 5, 0, 0, 0, 150, 20, 30, 2, 2) + Samples16({9, 9})),
        Block(1700000102.0, Header('4', ',', 'M', 6, 36002000, 0, 0, 0, 0, 30, 2, 2) + Samples16({5, 5})),
        Block(1700000102.5, Header('2', ',', 'M', 7, 36002500, 500, 0, 0, 0, 40, 2, 2) + Samples16({6, 6})),
    };
}

std::vector<std::unique_ptr<CEchoGramColumn>> Load(const QString& path, const CRawDataFile* file, int channel,
                                                   int unit, int* result = nullptr)
{
    std::vector<std::unique_ptr<CEchoGramColumn>> columns;
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    EXPECT_NE(f, nullptr) << qPrintable(path);
    if (!f)
        return columns;
    const int r = ReadBinColumns(f, path, file, channel, unit,
                                 [&columns](std::unique_ptr<CEchoGramColumn> c) { columns.push_back(std::move(c)); });
    std::fclose(f);
    if (result)
        *result = r;
    return columns;
}

// A raw data file whose first depth record is at 1 700 000 000.0.
struct RawFile {
    RawFile(bool withDepth = true)
    {
        auto* position = new CRawDataPosition;
        position->time = 1699999990.0;
        file.AddRecord(position);
        if (withDepth) {
            auto* depth = new CRawDataDepth;
            depth->time = 1700000000.0;
            file.AddRecord(depth);
        }
    }
    CRawDataFile file;
};

} // namespace

// The logger and the Python packer write the same bytes, and both files load to the same pings.
TEST(BinFile, LoggerAndPythonFixtureWriteAndLoadAlike)
{
    BV_REQUIRE_PEER("python3");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("RAW_SURVEY"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/RawData")));
    const QString rawPath = folder + QStringLiteral("/RawData/RAW00012");
    const QString python = folder + QStringLiteral("/python.bin");
    ASSERT_TRUE(MakeFixture(python, false));

    CThreadBinary logger;
    ASSERT_EQ(logger.SetFilePath(rawPath), 0);
    logger.SetLogging(true);
    for (CRawDataBin* block : FixtureBlocks())
        logger.Queue(block);
    ASSERT_EQ(logger.Flush(), 0);
    // A folder named with "RAW" keeps its name; only the file name changes.
    const QString bin = BinPathOfRawFile(rawPath);
    EXPECT_EQ(bin, folder + QStringLiteral("/RawData/BIN00012"));
    EXPECT_EQ(logger.GetBinPath(), bin);

    const QByteArray logged = ReadFile(bin), packed = ReadFile(python);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_EQ(logged, packed);
    // The first record: 500 two-byte samples, length 1058, 1084 bytes in the file.
    const CBinRecordHeader first = CBinRecordHeader::FromBytes(reinterpret_cast<const unsigned char*>(packed.constData()));
    EXPECT_EQ(first.length, 1058u);
    EXPECT_EQ(packed.at(1084 + 26 + 7), 'F'); // the second record starts at byte 1084

    RawFile raw;
    for (const QString& path : {bin, python}) {
        SCOPED_TRACE(qPrintable(path));
        const auto columns = Load(path, &raw.file, 1, 9001);
        ASSERT_EQ(columns.size(), 4u); // 3300 samples passed over, channels 4 and 2 dropped
        const CEchoGramColumn& a = *columns[0];
        EXPECT_DOUBLE_EQ(a.time, 1700000000.0);
        EXPECT_DOUBLE_EQ(a.range, 30.0);
        EXPECT_DOUBLE_EQ(a.depth, 12.34);
        EXPECT_DOUBLE_EQ(a.draft, 0.5);
        EXPECT_DOUBLE_EQ(a.offset, 1.5);
        EXPECT_EQ(a.stretch, 0.0);
        EXPECT_EQ(a.count, 500u);
        EXPECT_EQ(a.Samples()[0], 0);
        EXPECT_EQ(a.Samples()[499], 49900);
        const CEchoGramColumn& f = *columns[1];
        EXPECT_DOUBLE_EQ(f.time, 1700000000.5);
        EXPECT_NEAR(f.depth, 37.61232, 1e-9);
        EXPECT_DOUBLE_EQ(f.range, 30.0);
        EXPECT_DOUBLE_EQ(f.stretch, 30.0 / 0.3048 / 82.0);
        ASSERT_EQ(f.count, 3u);
        EXPECT_EQ(f.Samples()[0], 0);
        EXPECT_EQ(f.Samples()[1], 32512);
        EXPECT_EQ(f.Samples()[2], 65280);
        EXPECT_DOUBLE_EQ(columns[2]->range, 25.0);
        EXPECT_DOUBLE_EQ(columns[2]->time, 1700000001.0);
        // No time of day: the prefix time, whatever the base; range span 20 of 30 adds 10.
        EXPECT_DOUBLE_EQ(columns[3]->time, 1234567.0);
        EXPECT_DOUBLE_EQ(columns[3]->offset, 11.5);

        const auto low = Load(path, &raw.file, 2, 9001);
        ASSERT_EQ(low.size(), 1u);
        EXPECT_DOUBLE_EQ(low[0]->depth, 5.0);
        EXPECT_EQ(low[0]->channel, 2);
    }
}

// Metres stored in a foot project round the range up and record the stretch; feet stored in a
// metre project likewise.
TEST(BinFile, MetresInAFootProject)
{
    CEchoHeader h;
    h.channel = '1';
    h.depthUnit = 'M';
    h.depth = 1234;
    h.draft = 50;
    h.rangeEnd = 30;
    h.rangeStart = 150;
    CEchoGramColumn c;
    ConvertEchoHeader(h, 9002, c);
    EXPECT_DOUBLE_EQ(c.range, 100.0); // 98.43 ft rounded up to a multiple of 10
    EXPECT_DOUBLE_EQ(c.stretch, 100.0 * 0.3048 / 30.0);
    EXPECT_DOUBLE_EQ(c.depth, 12.34 / 0.3048);
    EXPECT_DOUBLE_EQ(c.draft, 0.5 / 0.3048);
    EXPECT_DOUBLE_EQ(c.offset, 1.5 / 0.3048); // the window start in the project's unit too
    // Feet stored in a foot project: no conversion.
    h.depthUnit = 'F';
    ConvertEchoHeader(h, 9002, c);
    EXPECT_DOUBLE_EQ(c.range, 30.0);
    EXPECT_DOUBLE_EQ(c.depth, 123.4);
    EXPECT_DOUBLE_EQ(c.draft, 5.0);
    EXPECT_DOUBLE_EQ(c.offset, 1.5);
    EXPECT_EQ(c.stretch, 0.0);
    // Feet stored in a metre project: every length converted, the window start with them.
    ConvertEchoHeader(h, 9001, c);
    EXPECT_DOUBLE_EQ(c.range, 10.0); // 9.144 m rounded up to a multiple of 1
    EXPECT_DOUBLE_EQ(c.stretch, 10.0 / 0.3048 / 30.0);
    EXPECT_DOUBLE_EQ(c.depth, 123.4 * 0.3048);
    EXPECT_DOUBLE_EQ(c.draft, 5.0 * 0.3048);
    EXPECT_DOUBLE_EQ(c.offset, 1.5 * 0.3048);
}

// Without a depth record the first ping keeps its prefix time and the others follow it; a cut
// last record ends the reading without a ping.
TEST(BinFile, NoDepthRecordAndACutLastRecord)
{
    BV_REQUIRE_PEER("python3");
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/cut.bin");
    ASSERT_TRUE(MakeFixture(path, true));
    RawFile raw(false);
    int result = 0;
    const auto columns = Load(path, &raw.file, 1, 9001, &result);
    EXPECT_EQ(result, 4);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_DOUBLE_EQ(columns[0]->time, 1700000100.0);
    EXPECT_DOUBLE_EQ(columns[1]->time, 1700000100.5);
    EXPECT_DOUBLE_EQ(columns[2]->time, 1700000101.0);
    EXPECT_DOUBLE_EQ(columns[3]->time, 1234567.0);
}

// A record with a sample width other than 1 or 2 stops the reading with a log entry; what was
// read before stays.
TEST(BinFile, UnknownSampleWidthStopsWithALogEntry)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/width.bin");
    CThreadBinary logger;
    ASSERT_EQ(logger.SetFilePath(bvtest::NewTempFolder() + QStringLiteral("/RAW00001")), 0);
    logger.SetLogging(true);
    logger.Queue(Block(1700000100.0, Header('1', ',', 'M', 1, 36000000, 0, 0, 0, 0, 30, 2, 2) + Samples16({1, 2})));
    logger.Queue(Block(1700000101.0, Header('1', ',', 'M', 2, 36001000, 0, 0, 0, 0, 30, 2, 3) + QByteArray(6, '\1')));
    logger.Queue(Block(1700000102.0, Header('1', ',', 'M', 3, 36002000, 0, 0, 0, 0, 30, 2, 2) + Samples16({1, 2})));
    ASSERT_EQ(logger.Flush(), 0);
    bvtest::CLogCapture log;
    RawFile raw;
    int result = 0;
    const auto columns = Load(logger.GetBinPath(), &raw.file, 1, 9001, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(columns.size(), 1u);
    const std::vector<bvtest::CLogCapture::LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LOG_ERROR);
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("[EchoGram] Stopped reading binary file ["))) << qPrintable(lines[0].text);
    EXPECT_TRUE(lines[0].text.endsWith(QStringLiteral("]: a record has 3 bytes per sample."))) << qPrintable(lines[0].text);
}

TEST(BinFile, BinPathOfRawFile)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/p/A/RawData/RAW00012", "/p/A/RawData/BIN00012"},
        {"/p/A/Modified/RAW00003", "/p/A/RawData/BIN00003"},
        {"/p/RAW_SURVEY/RawData/RAW00001", "/p/RAW_SURVEY/RawData/BIN00001"},
        {"/p/RAW_SURVEY/Modified/RAW00001", "/p/RAW_SURVEY/RawData/BIN00001"},
    };
    for (const auto& [raw, bin] : cases)
        EXPECT_EQ(BinPathOfRawFile(QString::fromLatin1(raw)), QString::fromLatin1(bin)) << raw;
}

// A file of several megabytes: the reader reads it in blocks, so records, skipped oversized
// records and the cut last record fall across block edges; every ping still comes out whole and
// in order.
TEST(BinFile, LargeFileAcrossReadBlocks)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/large.bin");
    QByteArray data;
    auto prefix = [](double time, quint32 length) {
        QByteArray p(26, '\0');
        p[0] = 1;
        p[2] = 3;
        std::memcpy(p.data() + 6, &time, 8);
        std::memcpy(p.data() + 14, &time, 8);
        std::memcpy(p.data() + 22, &length, 4);
        return p;
    };
    std::vector<int> expectedPings;
    for (int ping = 0; ping < 700; ++ping) {
        const bool oversized = ping % 37 == 5;
        const quint16 count = oversized ? 3300 : static_cast<quint16>(2990 + ping % 11);
        std::vector<quint16> samples(count);
        for (quint16 i = 0; i < count; ++i)
            samples[i] = static_cast<quint16>(ping * 7 + i);
        const QByteArray body = Header('1', ',', 'M', static_cast<quint32>(ping), 0, 100, 0, 0, 0, 30, count, 2)
            + Samples16(samples);
        data += prefix(1700000000.0 + ping, static_cast<quint32>(body.size())) + body;
        if (!oversized)
            expectedPings.push_back(ping);
    }
    data += prefix(1700001000.0, 6000) + Header('1', ',', 'M', 999, 0, 100, 0, 0, 0, 30, 3000, 2) + QByteArray(100, '\0');
    ASSERT_GT(data.size(), 3 << 20);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(data), data.size());
    }
    RawFile raw(false);
    int result = 0;
    const auto columns = Load(path, &raw.file, 1, 9001, &result);
    ASSERT_EQ(columns.size(), expectedPings.size());
    EXPECT_EQ(result, static_cast<int>(expectedPings.size()));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int ping = expectedPings[k];
        SCOPED_TRACE(ping);
        ASSERT_EQ(columns[k]->count, static_cast<std::uint32_t>(2990 + ping % 11));
        EXPECT_DOUBLE_EQ(columns[k]->time, 1700000000.0 + ping);
        const std::uint16_t* s = columns[k]->Samples();
        bool same = true;
        for (std::uint32_t i = 0; i < columns[k]->count; ++i)
            same = same && s[i] == static_cast<std::uint16_t>(ping * 7 + i);
        EXPECT_TRUE(same);
    }
}
