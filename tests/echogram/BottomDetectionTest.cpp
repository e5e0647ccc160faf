// Bottom picking on single pings and on a raw data file with its BIN file, and the digitiser's
// edits of a raw data file: a line through points, removals, channel cycling, undo and redo.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "echogram/BottomDetection.h"
#include "echogram/DigitizerEdits.h"
#include "echogram/EchoGramColumn.h"
#include "project/UndoRedo.h"

namespace {

std::unique_ptr<CEchoGramColumn> Ping(double range, std::uint32_t n, std::vector<std::pair<std::uint32_t, std::uint16_t>> set)
{
    auto c = std::make_unique<CEchoGramColumn>();
    c->range = range;
    if (n)
        c->AllocSamples(n);
    for (auto [i, v] : set)
        c->Samples()[i] = v;
    return c;
}

CBottomDetectionSettings Window(float min, float max, float threshold)
{
    CBottomDetectionSettings s;
    s.bottomSearchMin = min;
    s.bottomSearchMax = max;
    s.bottomSearchThreshold = threshold;
    return s;
}

TEST(BottomDetection, FindBottomCases)
{
    struct Case {
        const char* what;
        double range;
        std::uint32_t n;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> samples;
        CBottomDetectionSettings settings;
        double expected; // < 0: no bottom
    };
    const Case cases[] = {
        // 1..5 m of 25 m over 500 samples searches i = 20..99 (pairs i, i + 1).
        {"rise into 20 (pair 19,20) lies before the window", 25, 500, {{20, 40000}}, Window(1, 5, 40), -1},
        {"rise into 21 is the first pair searched", 25, 500, {{21, 40000}}, Window(1, 5, 40), 21.0 / 500 * 25},
        {"rise into 100 is the last pair searched", 25, 500, {{100, 40000}}, Window(1, 5, 40), 5.0},
        {"rise into 101 lies past the window", 25, 500, {{101, 40000}}, Window(1, 5, 40), -1},
        {"900 to 39000 is a ratio of 39", 25, 500, {{29, 900}, {30, 39000}}, Window(1, 5, 40), -1},
        {"900 to 40000 is a ratio of 40", 25, 500, {{29, 900}, {30, 40000}}, Window(1, 5, 40), 30.0 / 500 * 25},
        {"threshold 0 takes the first index plus one", 25, 500, {}, Window(1, 5, 0), 21.0 / 500 * 25},
        {"maximum past the range is cut to it", 10, 100, {{100, 50000}}, Window(1, 50, 40), 10.0},
        {"minimum below 0 starts at the top", 10, 100, {{1, 50000}}, Window(-3, 5, 40), 0.1},
        {"the first rise wins", 25, 500, {{40, 40000}, {60, 60000}}, Window(1, 5, 40), 40.0 / 500 * 25},
        {"range 0 gives no bottom", 0, 500, {{30, 40000}}, Window(1, 5, 0), -1},
        {"no samples gives no bottom", 25, 0, {}, Window(1, 5, 0), -1},
        {"minimum at or past maximum gives nothing", 25, 500, {{30, 40000}}, Window(5, 5, 0), -1},
    };
    for (const Case& c : cases) {
        auto ping = Ping(c.range, c.n, c.samples);
        const double d = CBottomDetection::FindBottom(*ping, c.settings);
        if (c.expected < 0)
            EXPECT_LT(d, 0.0) << c.what;
        else
            EXPECT_NEAR(d, c.expected, 1e-9) << c.what;
    }
}

// ---- a raw data file with its BIN file

QByteArray Le(const void* p, int n) { return QByteArray(static_cast<const char*>(p), n); }

// One BIN record: prefix (little-endian), echo header and 2-byte samples (big-endian).
QByteArray BinRecord(char channel, quint32 timeOfDay, quint16 draftCm, quint16 rangeM, const std::vector<quint16>& samples)
{
    QByteArray h(58, '\0');
    auto be16 = [&h](int at, quint16 v) { h[at] = char(v >> 8); h[at + 1] = char(v); };
    h.replace(0, 4, "#HM8");
    h[4] = ',';
    h[5] = channel;
    h[6] = ',';
    h[7] = 'M';
    for (int i = 0; i < 4; ++i)
        h[14 + i] = char(timeOfDay >> (24 - 8 * i));
    be16(22, draftCm);
    be16(36, rangeM);
    be16(50, static_cast<quint16>(samples.size()));
    be16(52, 2);
    QByteArray payload = h;
    for (quint16 v : samples) {
        payload.append(char(v >> 8));
        payload.append(char(v));
    }
    const quint16 flags = 1;
    const quint32 word = 3;
    const double t1 = 0.0, t2 = 0.0;
    const quint32 length = static_cast<quint32>(payload.size());
    return Le(&flags, 2) + Le(&word, 4) + Le(&t1, 8) + Le(&t2, 8) + Le(&length, 4) + payload;
}

// 100 samples over 10 m: the bottom at sample k lies at k / 10 m below the transducer.
std::vector<quint16> Echo(int k)
{
    std::vector<quint16> s(100, 200);
    for (int i = k; i < 100; ++i)
        s[i] = 50000;
    return s;
}

CRawDataDepth* Depth(double t, WORD flags, double lo, double hi)
{
    auto* d = new CRawDataDepth;
    d->time = t;
    d->flags = flags;
    d->depthLo = lo;
    d->depthHi = hi;
    return d;
}

struct DepthRow {
    double time;
    WORD flags;
    double lo;
    double hi;
};

std::vector<DepthRow> Depths(CRawDataFile& file)
{
    std::vector<DepthRow> out;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord())
        if (r->type == RAWDATA_DEPTH) {
            auto* d = static_cast<CRawDataDepth*>(r);
            out.push_back({d->time, d->flags, d->depthLo, d->depthHi});
        }
    return out;
}

class DetectionFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file.path = dir.filePath("LINE1.RAW");
        // Old depths: both frequencies at t0, high only at t0 + 1, low only at t0 + 2.
        file.AddRecord(Depth(t0, 3, 20.0, 19.0));
        file.AddRecord(Depth(t0 + 1, 2, 0.0, 19.5));
        file.AddRecord(Depth(t0 + 2, 1, 21.0, 0.0));
    }
    void WriteBin(const QByteArray& bytes)
    {
        QFile f(dir.filePath("LINE1.BIN"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    CRawDataFile file;
    const double t0 = 1700000000.0;
};

TEST_F(DetectionFile, ReplacesTheChannelsDepthsAndKeepsTheOther)
{
    // Channel 1 pings at t0, t0 + 0.5, t0 + 1 (bottoms 4.0, none, 6.0 below a 0.5 m draft); a
    // channel 2 ping with a bottom that must not be taken.
    WriteBin(BinRecord('1', 36000000, 50, 10, Echo(40)) + BinRecord('1', 36000500, 50, 10, std::vector<quint16>(100, 300)) +
             BinRecord('2', 36000700, 50, 10, Echo(20)) + BinRecord('1', 36001000, 50, 10, Echo(60)));
    CBottomDetection detector;
    CBottomDetectionSettings s = Window(1, 9, 40);
    s.bottomSmoothing = false;
    detector.Configure(s);
    ASSERT_TRUE(detector.Run(&file));
    const auto rows = Depths(file);
    ASSERT_EQ(rows.size(), 4u);
    // t0: the record that held both keeps its low depth only; the new pick follows it.
    EXPECT_EQ(rows[0].time, t0);
    EXPECT_EQ(rows[0].flags, 1);
    EXPECT_EQ(rows[0].lo, 20.0);
    EXPECT_EQ(rows[1].time, t0);
    EXPECT_EQ(rows[1].flags, 2);
    EXPECT_NEAR(rows[1].hi, 0.5 + 4.0, 1e-9);
    // t0 + 0.5 had no rise: no record. The old high-only record at t0 + 1 is gone, the pick is there.
    EXPECT_EQ(rows[2].time, t0 + 1);
    EXPECT_EQ(rows[2].flags, 2);
    EXPECT_NEAR(rows[2].hi, 0.5 + 6.0, 1e-9);
    // The low-frequency depth is untouched.
    EXPECT_EQ(rows[3].time, t0 + 2);
    EXPECT_EQ(rows[3].flags, 1);
    EXPECT_EQ(rows[3].lo, 21.0);
}

TEST_F(DetectionFile, NothingToReadLeavesTheFileAlone)
{
    CBottomDetection detector;
    EXPECT_FALSE(detector.Run(nullptr));
    EXPECT_FALSE(detector.Run(&file)); // no BIN file
    WriteBin(BinRecord('2', 36000000, 0, 10, Echo(40)));
    EXPECT_FALSE(detector.Run(&file)); // no ping of channel 1
    EXPECT_EQ(Depths(file).size(), 3u);
}

TEST_F(DetectionFile, RangeZeroPingIsPassedOver)
{
    WriteBin(BinRecord('1', 36000000, 0, 0, Echo(40)) + BinRecord('1', 36001000, 0, 10, Echo(40)));
    CBottomDetection detector;
    CBottomDetectionSettings s;
    s.bottomSearchThreshold = 0;
    s.bottomSmoothing = false;
    detector.Configure(s);
    ASSERT_TRUE(detector.Run(&file));
    int picks = 0;
    for (const DepthRow& r : Depths(file))
        if (r.flags == 2 && r.hi == 1.1)
            ++picks;
    EXPECT_EQ(picks, 1);
}

// A delayed window: the samples span start..end below the transducer, as the block's window
// reader reads it (centimetres with 'C', whole metres, the span below the end of long windows),
// in the block's unit, converted to the project's. Each case is one ping at the time of an old
// depth of 60 (the sounder's), 80 samples with the rise into sample 40: half way down the window.
TEST(BottomDetection, DelayedWindowsPlaceTheirSamplesBelowTheirStart)
{
    struct Case {
        const char* what;
        char unit;        // byte 7: 'M' metres, 'F' feet
        double start;     // the window as written, in the block's unit
        double end;
        binrecord::WindowStartForm form;
        std::uint16_t draftSteps; // centimetres ('M') or tenths of a foot ('F')
        int projectUnit;
        float searchMax;  // in the project's unit
        double hi;        // the new depth: draft + the rise, in the project's unit
    };
    const Case cases[] = {
        // 20 m + 40 / 80 of the 80 m window = 60 m (not 40 / 80 of 100 m = 50 m).
        {"whole metres 20..100", 'M', 20.0, 100.0, binrecord::WindowStartForm::Centimetres, 50, 9001, 200, 0.5 + 60.0},
        {"centimetres 20.5..60.5", 'M', 20.5, 60.5, binrecord::WindowStartForm::Centimetres, 50, 9001, 200, 0.5 + 40.5},
        {"the span below the end, 700..780", 'M', 700.0, 780.0, binrecord::WindowStartForm::BelowEnd, 50, 9001, 1000,
         0.5 + 740.0},
        {"a window from the transducer, 0..80", 'M', 0.0, 80.0, binrecord::WindowStartForm::Centimetres, 50, 9001, 200,
         0.5 + 40.0},
        // 60 ft = 18.288 m, the draft 0.5 ft = 0.1524 m.
        {"feet 20..100 in a metre project", 'F', 20.0, 100.0, binrecord::WindowStartForm::Centimetres, 5, 9001, 200,
         0.1524 + 18.288},
        // 60 m = 196.850... ft, the draft 0.5 m.
        {"metres 20..100 in a foot project", 'M', 20.0, 100.0, binrecord::WindowStartForm::Centimetres, 50, 9002, 500,
         (0.5 + 60.0) / 0.3048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        CRawDataFile file;
        file.path = dir.filePath("RAW00001");
        const double t0 = 1700000000.0;
        file.AddRecord(Depth(t0, 2, 0.0, 60.0));
        // 80 samples, 200 above the rise, 50000 from it; the window written by the one writer.
        std::vector<quint16> samples(80, 200);
        for (int i = 40; i < 80; ++i)
            samples[i] = 50000;
        QByteArray record = BinRecord('1', 36000000, c.draftSteps, 0, samples);
        auto* header = reinterpret_cast<unsigned char*>(record.data()) + CBinRecordHeader::kSize;
        header[7] = static_cast<unsigned char>(c.unit);
        ASSERT_EQ(binrecord::PutWindow(header, c.start, c.end, c.form), unsigned(binrecord::kWindowAsGiven));
        const binrecord::EchoWindow back = binrecord::ReadWindow(header);
        ASSERT_DOUBLE_EQ(back.start, c.start);
        ASSERT_DOUBLE_EQ(back.end, c.end);
        {
            QFile bin(dir.filePath("BIN00001"));
            ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
            ASSERT_EQ(bin.write(record), record.size());
        }
        CBottomDetection detector;
        detector.SetVerticalUnit(c.projectUnit);
        CBottomDetectionSettings s = Window(1, c.searchMax, 40);
        s.bottomSmoothing = false;
        detector.Configure(s);
        ASSERT_TRUE(detector.Run(&file));
        const auto rows = Depths(file);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].time, t0);
        EXPECT_EQ(rows[0].flags, 2);
        EXPECT_EQ(rows[0].lo, 0.0);
        EXPECT_NEAR(rows[0].hi, c.hi, 1e-9);
    }
}

// ---- the digitiser's edits

TEST(DigitizerEdits, TwoPointsHalfASecondApart)
{
    CRawDataFile file;
    const double t1 = 1700000000.0;
    file.AddRecord(Depth(t1 + 0.2, 3, 30.0, 31.0)); // both: keeps its low depth
    file.AddRecord(Depth(t1 + 0.3, 2, 0.0, 32.0));  // high only: removed
    file.AddRecord(Depth(t1 + 0.7, 2, 0.0, 33.0));  // outside the line: kept
    ASSERT_TRUE(digitizer::ApplyPoints(file, 1, {{t1 + 0.5, 11.0}, {t1, 10.0}}));
    std::vector<DepthRow> line;
    std::vector<DepthRow> others;
    for (const DepthRow& r : Depths(file))
        (r.flags == 2 && r.hi < 12 ? line : others).push_back(r);
    ASSERT_EQ(line.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(line[k].time, t1 + 0.1 * k, 1e-6);
        EXPECT_NEAR(line[k].hi, 10.0 + 0.2 * k, 1e-9);
    }
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].flags, 1);
    EXPECT_EQ(others[0].lo, 30.0);
    EXPECT_EQ(others[1].hi, 33.0);
}

TEST(DigitizerEdits, RefusedPointsChangeNothing)
{
    CRawDataFile file;
    file.AddRecord(Depth(100.0, 2, 0.0, 5.0));
    EXPECT_FALSE(digitizer::ApplyPoints(file, 1, {{100.0, 1.0}}));
    EXPECT_FALSE(digitizer::ApplyPoints(file, 1, {{100.0, 1.0}, {100.0, 2.0}}));
    EXPECT_FALSE(digitizer::ApplyPoints(file, 5, {{99.0, 1.0}, {101.0, 2.0}}));
    const auto rows = Depths(file);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].hi, 5.0);
}

TEST(DigitizerEdits, RemoveInBoxTakesOnlyTheChannelsDepthsInside)
{
    CRawDataFile file;
    file.AddRecord(Depth(10.0, 3, 8.0, 5.0));  // high inside: low stays
    file.AddRecord(Depth(11.0, 2, 0.0, 9.0));  // high outside the depth range: kept
    file.AddRecord(Depth(12.0, 2, 0.0, 6.0));  // inside: deleted
    file.AddRecord(Depth(11.5, 1, 5.5, 0.0));  // other channel: kept
    file.AddRecord(Depth(20.0, 2, 0.0, 6.0));  // outside the time range: kept
    EXPECT_EQ(digitizer::RemoveDepthsInBox(file, 1, 13.0, 9.0, 7.0, 4.0), 2);
    const auto rows = Depths(file);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].flags, 1);
    EXPECT_EQ(rows[0].lo, 8.0);
    EXPECT_EQ(rows[1].hi, 9.0);
    EXPECT_EQ(rows[2].lo, 5.5);
    EXPECT_EQ(rows[3].time, 20.0);
}

TEST(DigitizerEdits, RemoveAllThenUndoAndRedo)
{
    CRawDataFile file;
    for (int i = 0; i < 5; ++i)
        file.AddRecord(Depth(100.0 + i, i == 2 ? 3 : 1, 10.0 + i, 7.0));
    digitizer::CRawDataFileSnapshot live(&file);
    CUndoRedo history;
    std::unique_ptr<IUndoSnapshot> before(live.CloneSnapshot());
    EXPECT_EQ(digitizer::RemoveDepths(file, 2, 0.0, 1e23), 5);
    history.RecordRawDataFile(CUndoRedo::NewStepId(), before.get(), &live);
    before.reset();
    ASSERT_EQ(Depths(file).size(), 1u);
    ASSERT_TRUE(history.Undo());
    auto rows = Depths(file);
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].lo, 10.0 + i);
    EXPECT_EQ(rows[2].flags, 3);
    ASSERT_TRUE(history.Redo());
    rows = Depths(file);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].flags, 2);
}

TEST(DigitizerEdits, ChannelCycling)
{
    struct Case {
        std::set<int> channels;
        int current;
        int next;
    };
    const Case cases[] = {
        {{1, 2, 5}, 0, 1}, {{1, 2, 5}, 1, 2}, {{1, 2, 5}, 2, 5}, {{1, 2, 5}, 5, 1},
        {{2}, 0, 2},       {{2}, 2, 2},       {{}, 0, 1},         {{1, 5}, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digitizer::NextChannel(c.channels, c.current), c.next) << c.current;
}

TEST(DigitizerEdits, ScanChannelsStopsAtTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("A.BIN");
    QByteArray bytes;
    for (int i = 0; i < 3; ++i)
        bytes += BinRecord('1', 36000000 + i, 0, 10, {1, 2}) + BinRecord('2', 36000000 + i, 0, 10, {1, 2});
    bytes += BinRecord('5', 36000009, 0, 10, {1, 2});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(digitizer::ScanChannels(path), (std::set<int>{1, 2, 5}));
    EXPECT_EQ(digitizer::ScanChannels(path, 6), (std::set<int>{1, 2}));
    EXPECT_TRUE(digitizer::ScanChannels(dir.filePath("none.BIN")).empty());
}

} // namespace
