// The sampled window (start and end) of the echo blocks that the sounder plug-ins build, written
// to a BIN file as the logger writes records and read back by the echogram's BIN reader: fractions
// of a metre, the edge of the centimetre form at 655/656 m, long ranges, ranges beyond 16 bits of
// metres and a start past its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Korvosound/protocol/KorvosoundStream.h"
#include "acquisition/BinRecord.h"
#include "acquisition/RawDataBin.h"
#include "platform/SyncEvent.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginApp.h"
#include "framework/sounder/EchoBlock.h"
#include "framework/sounder/SounderDatagrams.h"
#include "framework/sounder/StreamFramers.h"

namespace {

struct ReadWindow {
    double start = -1.0;
    double end = -1.0;
};

// Each block as one record of a BIN file, read back by the host: the column's sample offset
// (the window start) and range (its end), in metres.
std::vector<ReadWindow> ReadBack(const std::vector<std::vector<std::uint8_t>>& blocks)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> bin(std::tmpfile(), &std::fclose);
    EXPECT_TRUE(bin);
    if (!bin)
        return {};
    for (const auto& block : blocks) {
        std::unique_ptr<CRawDataBin> record(bvsounder::NewEchoRecord(block));
        EXPECT_TRUE(record);
        if (record) {
            EXPECT_TRUE(WriteBinRecord(bin.get(), *record));
        }
    }
    std::rewind(bin.get());
    std::vector<ReadWindow> out;
    CBinReader reader(bin.get());
    CBinRecordHeader prefix;
    CEchoHeader header;
    std::unique_ptr<CEchoGramColumn> column;
    while (reader.Next(prefix, header, column) == CBinReader::Result::Ping) {
        ConvertEchoHeader(header, 9001, *column);
        out.push_back({column->offset, column->range});
    }
    return out;
}

struct WindowCase {
    const char* name;
    float start, end;                   // as the device sends them
    double readStart, readEnd;          // as the host reads them back
};

// The table: the window start is read to the centimetre, the end as sent.
const WindowCase kWindows[] = {
    {"fractions", 12.5f, 62.5f, 12.5, 62.5},
    {"655 m", 0.0f, 655.0f, 0.0, 655.0},
    {"656 m", 600.25f, 656.0f, 600.25, 656.0},
    {"deep start, 5000 m", 1000.0f, 5000.0f, 1000.0, 5000.0},
    {"70000 m: held at 65535 m", 1000.0f, 70000.0f, 1000.0, 65535.0},
    {"start past its end: the end raised to it", 200.0f, 100.0f, 200.0, 200.0},
};

// Windows from the surface: the range-only devices.
struct RangeCase {
    const char* name;
    float range;
    double readEnd;
};
const RangeCase kRanges[] = {
    {"fraction", 62.5f, 62.5}, {"655 m", 655.0f, 655.0}, {"656 m", 656.0f, 656.0},
    {"5000 m", 5000.0f, 5000.0}, {"70000 m: held at 65535 m", 70000.0f, 65535.0},
};

void ExpectWindows(const std::vector<ReadWindow>& read, const std::vector<ReadWindow>& expected)
{
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_NEAR(read[i].start, expected[i].start, 0.0051);
        EXPECT_DOUBLE_EQ(read[i].end, expected[i].end);
    }
}

} // namespace

// The control-server client: a channel block's range start and end (floats) become the window.
TEST(EchoWindows, ControlServerBlocksKeepTheWindowTheServerSent)
{
    const std::uint8_t samples[4] = {0x10, 0x00, 0x20, 0x00};
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<ReadWindow> expected;
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        bvsounder::ServerPing ping;
        ping.kind = 0xD0;
        ping.channels = 1;
        ping.blocks[0].used = true;
        ping.blocks[0].rangeStart = c.start;
        ping.blocks[0].rangeEnd = c.end;
        ping.blocks[0].depth = 25.0f;
        ping.blocks[0].count = 2;
        ping.blocks[0].samples = samples;
        blocks.push_back(bvsounder::ServerEchoBlock(ping, 0));
        ASSERT_EQ(blocks.back().size(), 58u + 4u);
        expected.push_back({c.readStart, c.readEnd});
    }
    ExpectWindows(ReadBack(blocks), expected);
}

// The range-only sounders: the Korvosound binary frame and text block, and the sample datagram
// of the UDP sounder, with their windows from the surface.
TEST(EchoWindows, RangeOnlySoundersKeepTheirRange)
{
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<ReadWindow> expected;
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.name);
        // Korvosound binary frame: range as a float at body offset 36.
        {
            bvkorvo::CKorvosoundStream s;
            s.settings.protocol = bvkorvo::kD24Bin8;
            std::string body(48, '\0');
            const float depth = 10.0f;
            const std::uint32_t format = 1, count = 2, frequency = 200000;
            std::memcpy(&body[12], &depth, 4);
            std::memcpy(&body[28], &format, 4);
            std::memcpy(&body[32], &count, 4);
            std::memcpy(&body[36], &c.range, 4);
            std::memcpy(&body[40], &frequency, 4);
            body += "ab";
            const std::uint32_t length = static_cast<std::uint32_t>(14 + body.size());
            std::string frame = "KORVOSOUEC";
            frame.append(reinterpret_cast<const char*>(&length), 4);
            frame += body;
            std::vector<bvkorvo::Output> out;
            s.Bytes(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size(), 100, out);
            std::size_t echoes = 0;
            for (const auto& o : out)
                if (o.kind == bvkorvo::Output::Echo) {
                    blocks.push_back(o.block);
                    ++echoes;
                }
            ASSERT_EQ(echoes, 1u);
        }
        // Korvosound text block: the "#Range" line, 100 samples over it.
        {
            bvkorvo::CKorvosoundStream s;
            char range[32], resolution[32];
            std::snprintf(range, sizeof range, "#Range %g", static_cast<double>(c.range));
            std::snprintf(resolution, sizeof resolution, "#Resolution %g", static_cast<double>(c.range) * 10.0);
            std::vector<bvkorvo::Output> out;
            for (const char* line : {"#Altitude 10", static_cast<const char*>(range), static_cast<const char*>(resolution),
                                     "#NSamples 1", "##DataStart", "7", "##DataEnd"})
                s.Line(line, out);
            std::size_t echoes = 0;
            for (const auto& o : out)
                if (o.kind == bvkorvo::Output::Echo) {
                    blocks.push_back(o.block);
                    ++echoes;
                }
            ASSERT_EQ(echoes, 1u);
        }
        // The UDP sounder's sample datagram block.
        {
            const std::uint8_t samples[4] = {0x10, 0x00, 0x20, 0x00};
            bvsounder::KongsbergBlock block;
            block.channel = '1';
            block.depth = 10.0f;
            block.range = c.range;
            block.length = 48;
            block.samples = samples;
            bvsounder::CKongsbergEchoScale scale;
            blocks.push_back(scale.Build(block, 2, 1));
            ASSERT_EQ(blocks.back().size(), 58u + 4u);
        }
        for (int i = 0; i < 3; ++i)
            expected.push_back({0.0, c.readEnd});
    }
    ExpectWindows(ReadBack(blocks), expected);
}

// The window writer itself: every field it writes, the window read back, and what it changed
// (for the importers' warnings): a change of a centimetre or more is always told.
TEST(EchoWindows, WriterTellsWhatItChanged)
{
    struct Case {
        double start, end;
        char unit;                                 // byte 6
        std::uint16_t bytes24, bytes34, bytes36;
        double readStart, readEnd;
        unsigned changes;
        const char* text;
    } cases[] = {
        {12.5, 62.5, 'C', 1250, 0, 6250, 12.5, 62.5, binrecord::kWindowAsGiven, ""},
        {5.0, 50.0, '\0', 500, 0, 50, 5.0, 50.0, binrecord::kWindowAsGiven, ""},
        {700.25, 800.0, '\0', 25, 100, 800, 700.25, 800.0, binrecord::kWindowAsGiven, ""},
        {700.0, 700.0, '\0', 0, 1, 700, 699.0, 700.0, binrecord::kWindowStartMoved,
         "a start the block cannot hold was moved to the nearest one it can"},
        {700.3, 700.4, '\0', 0, 1, 700, 699.0, 700.0, binrecord::kWindowEndRounded | binrecord::kWindowStartMoved,
         "an end beyond 655.35 m was rounded to whole metres, a start the block cannot hold was moved to the nearest one "
         "it can"},
        {10.0, 800.6, '\0', 1000, 0, 801, 10.0, 801.0, binrecord::kWindowEndRounded,
         "an end beyond 655.35 m was rounded to whole metres"},
        {-3.0, 10.0, '\0', 0, 0, 10, 0.0, 10.0, binrecord::kWindowStartRaised, "a start above the transducer was written as 0 m"},
        {200.0, 100.0, '\0', 20000, 0, 200, 200.0, 200.0, binrecord::kWindowEndRaised,
         "an end before its start was raised to the start"},
        {1000.0, 70000.0, '\0', 0, 64535, 65535, 1000.0, 65535.0, binrecord::kWindowEndHeld,
         "an end beyond 65535 m was held at 65535 m"},
        {70000.0, 100.0, '\0', 0, 1, 65535, 65534.0, 65535.0,
         binrecord::kWindowEndRaised | binrecord::kWindowEndHeld | binrecord::kWindowStartMoved,
         "an end before its start was raised to the start, an end beyond 65535 m was held at 65535 m, a start the block "
         "cannot hold was moved to the nearest one it can"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " .. " + std::to_string(c.end));
        unsigned char header[CEchoHeader::kSize] = {};
        EXPECT_EQ(binrecord::PutWindow(header, c.start, c.end), c.changes);
        EXPECT_EQ(binrecord::WindowChangeText(c.changes).toStdString(), c.text);
        EXPECT_EQ(static_cast<char>(header[6]), c.unit);
        EXPECT_EQ(binrecord::Be16(header + 24), c.bytes24);
        EXPECT_EQ(binrecord::Be16(header + 34), c.bytes34);
        EXPECT_EQ(binrecord::Be16(header + 36), c.bytes36);
        const binrecord::EchoWindow read = binrecord::ReadWindow(header);
        EXPECT_NEAR(read.start, c.readStart, 1e-9);
        EXPECT_NEAR(read.end, c.readEnd, 1e-9);
        const CEchoHeader back = CEchoHeader::FromBytes(header);
        EXPECT_EQ(back.WindowStart(), read.start);
        EXPECT_EQ(back.WindowEnd(), read.end);
    }
}

// A plug-in whose device gives a range the window writer must round: the run tells it once, at
// its end, with the blocks it was done to, not a line per block.
TEST(EchoWindows, APluginRunTellsTheWindowsItsBlocksCouldNotHoldOnce)
{
    class CRangeProbe : public CPluginApp {
    public:
        CRangeProbe() : CPluginApp(QStringLiteral("RangeProbe")) {}
        bvplatform::CSyncEvent written{true, false};
        QStringList Warnings()
        {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_warnings;
        }
        void WriteLogText(double time, int level, const QString& category, const QString& text) override
        {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (level == LOG_WARNING)
                    m_warnings << text;
            }
            CPluginApp::WriteLogText(time, level, category, text);
        }

    protected:
        void Process() override
        {
            if (m_blocks < 3) {
                bvsounder::CEchoBlockHeader header;
                header.Tag("#PRB").Channel('1').DepthUnit('M').Window(0.0, 700.5);
                const std::vector<std::uint16_t> samples(4, 1);
                EXPECT_FALSE(bvsounder::BuildEchoBlock(header, std::span<const std::uint16_t>(samples)).empty());
                if (++m_blocks == 3)
                    written.Set();
            }
            WaitForStop(50);
        }

    private:
        int m_blocks = 0;
        std::mutex m_lock;
        QStringList m_warnings;
    };
    // The host writes the trace before plug-ins run; without it their entries are dropped.
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Window test host started."));
    CRangeProbe app;
    ASSERT_EQ(app.StartPlugin(), 0);
    ASSERT_TRUE(app.written.Wait(20000));
    EXPECT_EQ(app.Warnings(), QStringList());
    EXPECT_EQ(app.StopPlugin(), 0);
    EXPECT_EQ(app.Warnings(), QStringList{QStringLiteral("3 echo blocks of this run hold a sampled window that an echo record "
                                                         "cannot hold as read: an end beyond 655.35 m was rounded to "
                                                         "whole metres (3) (thread #1).")})
        << qPrintable(app.Warnings().join(QLatin1Char('|')));
}
