// The live echogram pane: which records become columns, range steps and their memory, the
// refresh rate, the wheel, the settings command and the window messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <cstring>

#include "EchoGramTestSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataBin.h"
#include "echogram/ui/ViewEchogram.h"
#include "foundation/Configuration.h"
#include "platform/Profile.h"
#include "platform/WindowMessage.h"

using echotest::SaveScreen;

namespace {

// Counts the destructor runs of CCountedBin. It is shared by the whole test program, so a test
// sets it to 0 before it hands records over.
int g_freed = 0;

// A record whose deletion can be observed. The destructor overrides a virtual one, so deleting it
// through a CRawDataBin pointer is counted as well.
class CCountedBin : public CRawDataBin {
public:
    ~CCountedBin() override { ++g_freed; }
};

// A sample block: echo header (channel, unit characters, range end, count, width) and samples.
QByteArray Block(char channel, int count, int width = 2, char depthUnit = 'M', char rangeUnit = ',',
                 quint16 rangeEnd = 25, int sampleBytes = -1)
{
    // The header is 58 bytes and its multi-byte numbers are written high byte first: a range end
    // of 2500 becomes 0x09 in byte 36 and 0xC4 in byte 37. The 1000 in bytes 18 to 21 fits the
    // depth of 10.0 that the live test expects.
    QByteArray b(58, '\0');
    b[4] = ',';
    b[5] = channel;
    b[6] = rangeUnit;
    b[7] = depthUnit;
    b[18] = 0; b[19] = 0; b[20] = char(1000 >> 8); b[21] = char(1000 & 0xFF);
    b[36] = char(rangeEnd >> 8);
    b[37] = char(rangeEnd & 0xFF);
    b[50] = char(count >> 8);
    b[51] = char(count & 0xFF);
    b[53] = char(width);
    // A negative sampleBytes appends as many bytes as the header announces. Any other value sets
    // the length by itself, so count 100, width 2 and sampleBytes 20 announce 200 bytes but
    // deliver 20.
    const int bytes = sampleBytes >= 0 ? sampleBytes : count * width;
    for (int i = 0; i < bytes; ++i)
        b.append(char(0x80));
    return b;
}

// Fills the record passed in, or a new one when r is null. The result comes from new, so the
// caller must delete it or hand it to an owner.
CRawDataBin* Record(const QByteArray& payload, CRawDataBin* r = nullptr)
{
    if (!r)
        r = new CRawDataBin;
    r->SetData(payload.constData(), static_cast<DWORD>(payload.size()));
    return r;
}

// Writes the raw 8 bytes of the double to the profile. Call it before creating the pane that is to
// start with this range; an existing pane is not told.
void StoreRange(const QString& key, double value)
{
    QByteArray bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    bvplatform::CProfile::WriteBinary(QStringLiteral("Echogram"), key, bytes);
}

} // namespace

TEST(ViewEchogram, LiveRecordsBecomeColumns)
{
    CConfiguration config;
    CViewEchogram pane(2, nullptr, &config, [] { return 9001; });
    pane.resize(500, 300);
    // AddLiveRecord leaves ownership with the caller, so the unique_ptr frees each record. The
    // window message further down works the other way round.
    std::unique_ptr<CRawDataBin> r(Record(Block('1', 64)));
    // A high-frequency block in the low-frequency pane adds nothing.
    EXPECT_FALSE(pane.AddLiveRecord(r.get()));
    EXPECT_TRUE(pane.Echogram()->Columns().empty());
    // A block whose samples do not all arrive is refused.
    r.reset(Record(Block('2', 100, 2, 'M', ',', 25, 20)));
    EXPECT_FALSE(pane.AddLiveRecord(r.get()));
    // 40 bytes are less than the 58-byte header, so this block ends before its sample count.
    r.reset(Record(Block('2', 64).left(40)));
    EXPECT_FALSE(pane.AddLiveRecord(r.get()));
    EXPECT_TRUE(pane.Echogram()->Columns().empty());

    // 64 samples are resampled to 256; 100 stay.
    r.reset(Record(Block('2', 64)));
    ASSERT_TRUE(pane.AddLiveRecord(r.get()));
    EXPECT_EQ(pane.Echogram()->Columns().back()->count, 256u);
    EXPECT_TRUE(pane.IsDirty());
    r.reset(Record(Block('2', 100, 1)));
    ASSERT_TRUE(pane.AddLiveRecord(r.get()));
    const CEchoGramColumn& c = *pane.Echogram()->Columns().back();
    EXPECT_EQ(c.count, 100u);
    EXPECT_EQ(c.Samples()[0], 0x8000); // one byte 0x80 in the high byte
    EXPECT_EQ(c.channel, 2);
    EXPECT_DOUBLE_EQ(c.depth, 10.0);
    // Feet in a metre project: range end 100 ft -> 40 m, stretch 40 / 0.3048 / 100; 'C' 2500 -> 25.
    r.reset(Record(Block('2', 100, 2, 'F', ',', 100)));
    ASSERT_TRUE(pane.AddLiveRecord(r.get()));
    // 100 ft are 30.48 m, but the column gets the larger range 40. The stretch relates that range,
    // 131.23 ft, to the 100 ft of the block: about 1.312.
    EXPECT_DOUBLE_EQ(pane.Echogram()->Columns().back()->range, 40.0);
    EXPECT_DOUBLE_EQ(pane.Echogram()->Columns().back()->stretch, 40.0 / 0.3048 / 100.0);
    r.reset(Record(Block('2', 100, 2, 'M', 'C', 2500)));
    ASSERT_TRUE(pane.AddLiveRecord(r.get()));
    EXPECT_DOUBLE_EQ(pane.Echogram()->Columns().back()->range, 25.0);
    // Four records have been accepted so far, yet there are 1000 columns: the history has a fixed
    // length and its newest column is at the back.
    EXPECT_EQ(pane.Echogram()->Columns().size(), 1000u);

    // Through the window message: the pane owns and frees the record, wrong channel or not.
    g_freed = 0;
    const std::size_t before = pane.Echogram()->Columns().size();
    const double last = pane.Echogram()->Columns().back()->time;
    // Posting only queues the message, so the records must not be touched from here on and nothing
    // is freed until processEvents runs.
    PostWindowMessage(&pane, WM_USER, 1074, reinterpret_cast<LPARAM>(Record(Block('2', 100), new CCountedBin)));
    PostWindowMessage(&pane, WM_USER, 1074, reinterpret_cast<LPARAM>(Record(Block('5', 100), new CCountedBin)));
    QApplication::processEvents();
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(pane.Echogram()->Columns().size(), before);
    // The column count stays at 1000 and cannot show what was added. The time of the last column
    // can: it grows by 1 for the accepted record and not for the one of channel 5.
    EXPECT_EQ(pane.Echogram()->Columns().back()->time, last + 1);

    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !pane.IsDirty(); }, 10000));   // the refresh timer redraws the dirty pane
    EXPECT_FALSE(pane.IsDirty());
    SaveScreen(pane.grab().toImage(), QStringLiteral("echogram_pane"));
}

TEST(ViewEchogram, RangeSteps)
{
    // One step up and one step down from the same start. A start between two steps goes to its
    // neighbours (2 gives 2.5 or 1), the ends hold (1 stays 1, 3200 stays 3200), and 5000, above
    // the top, gives 3200 both ways.
    struct Case {
        int unit;
        double start;
        double up, down;
    };
    const Case cases[] = {
        {9001, 25, 30, 20}, {9002, 25, 30, 15}, {9001, 2, 2.5, 1}, {9001, 1, 2.5, 1},
        {9001, 3200, 3200, 1600}, {9002, 4800, 4800, 2400}, {9001, 5000, 3200, 3200},
    };
    CConfiguration config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        StoreRange(QStringLiteral("RangeLo"), c.start);
        CViewEchogram up(2, nullptr, &config, [&c] { return c.unit; });
        EXPECT_EQ(up.Range(), c.start);
        up.IncreaseRange();
        EXPECT_EQ(up.Range(), c.up);
        EXPECT_EQ(up.Echogram()->yMax, c.up);
        EXPECT_EQ(up.Detail()->yMax, c.up);
        // IncreaseRange has already saved its new range, so the start value must be stored again.
        // Otherwise the first case would step down from 30 instead of 25.
        StoreRange(QStringLiteral("RangeLo"), c.start);
        CViewEchogram down(2, nullptr, &config, [&c] { return c.unit; });
        down.DecreaseRange();
        EXPECT_EQ(down.Range(), c.down);
    }
}

TEST(ViewEchogram, RangeIsKeptPerChannelAcrossRestarts)
{
    CConfiguration config;
    // Removes ranges saved by other tests, so the first two panes show the defaults, 25 for
    // channel 1 and 5 for channel 5.
    bvplatform::CProfile::DeleteSection(QStringLiteral("Echogram"));
    {
        CViewEchogram high(1, nullptr, &config, [] { return 9001; });
        CViewEchogram sub(5, nullptr, &config, [] { return 9001; });
        EXPECT_EQ(high.Range(), 25.0);
        EXPECT_EQ(sub.Range(), 5.0);
        high.IncreaseRange();
        sub.DecreaseRange();
    }
    // The first panes are gone by now, so these two can only know the changed ranges from the
    // profile.
    CViewEchogram high(1, nullptr, &config, [] { return 9001; });
    CViewEchogram sub(5, nullptr, &config, [] { return 9001; });
    EXPECT_EQ(high.Range(), 30.0);
    EXPECT_EQ(sub.Range(), 2.5);
    EXPECT_EQ(high.Echogram()->yMax, 30.0);
    // A stored value of another length is ignored.
    bvplatform::CProfile::WriteBinary(QStringLiteral("Echogram"), QStringLiteral("RangeLo"), QByteArray(4, '\1'));
    CViewEchogram low(2, nullptr, &config, [] { return 9001; });
    EXPECT_EQ(low.Range(), 25.0);
}

TEST(ViewEchogram, RefreshIntervalWheelAndSettings)
{
    CConfiguration config;
    CEchoGramSettings s;
    // Values from 50 to 1000 are used as they are. Others are replaced by 1000 and not moved to
    // the nearest limit: 20 gives 1000, not 50.
    const std::pair<int, int> intervals[] = {{20, 1000}, {5000, 1000}, {50, 50}, {1000, 1000}, {100, 100}, {-1, 1000}};
    for (const auto& [stored, used] : intervals) {
        config.GetEchoGram(s);
        s.refreshInterval = stored;
        config.SetEchoGram(s);
        CViewEchogram pane(1, nullptr, &config, [] { return 9001; });
        EXPECT_EQ(pane.RefreshInterval(), used) << stored;
    }

    config.GetEchoGram(s);
    s.refreshInterval = 100;
    config.SetEchoGram(s);
    // Channel 1 keeps its range under this key. Setting it makes the wheel steps independent of
    // what an earlier test saved.
    StoreRange(QStringLiteral("RangeHi"), 25.0);
    CViewEchogram pane(1, nullptr, &config, [] { return 9001; });
    pane.resize(400, 300);
    // Ctrl + wheel toward the user lowers the range; without Ctrl nothing changes.
    QWheelEvent toward(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &toward);
    EXPECT_EQ(pane.Range(), 20.0);
    QWheelEvent plain(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &plain);
    EXPECT_EQ(pane.Range(), 20.0);
    QWheelEvent away(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &away);
    // The way back does not end at 25: that start value lies between the steps 20 and 30, so one
    // step up from 20 gives 30.
    EXPECT_EQ(pane.Range(), 30.0);

    // The toolbar: Range +, Range -, a separator, Colors.
    QStringList texts;
    for (QAction* a : pane.ToolBar()->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text() + QLatin1Char('/') + a->toolTip());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Range +/Increase Depth Range"),
                                  QStringLiteral("Range -/Decrease Depth Range"), QStringLiteral("|"),
                                  QStringLiteral("Colors/Modify echogram colors")}));

    // Cancel in the settings leaves timer and palette alone; OK applies both.
    ASSERT_EQ(pane.Echogram()->Palette().Stops().size(), 3u);
    config.SetHeatmapColors({RGB(0, 0, 0), RGB(255, 255, 255)});
    config.GetEchoGram(s);
    s.refreshInterval = 500;
    config.SetEchoGram(s);
    pane.settingsDialog = [](QWidget*) { return 2; };
    pane.ToolBar()->actions().last()->trigger();
    EXPECT_EQ(pane.Echogram()->Palette().Stops().size(), 3u);
    EXPECT_EQ(pane.RefreshInterval(), 100);
    pane.settingsDialog = [](QWidget*) { return 1; };
    pane.ToolBar()->actions().last()->trigger();
    EXPECT_EQ(pane.Echogram()->Palette().Stops().size(), 2u);
    EXPECT_EQ(pane.RefreshInterval(), 500);

    // Code 1118 reloads the palette and restarts the timer.
    config.SetHeatmapColors({});
    s.refreshInterval = 200;
    config.SetEchoGram(s);
    // sendEvent delivers at once and does not take ownership, so the message can live on the stack
    // and the results can be checked straight away.
    CWindowMessage refresh(WM_USER, 1118, 0);
    QApplication::sendEvent(&pane, &refresh);
    EXPECT_EQ(pane.Echogram()->Palette().Stops().size(), 3u);
    EXPECT_EQ(pane.RefreshInterval(), 200);
}
