// The playback window driven as a user drives it: a real log replayed at 50 ms per line, the
// records arriving at a host window with the times their sentences state.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Playback/PlaybackWindow.h"
#include "PluginTestSupport.h"
#include "support/GuiSupport.h"
#include "support/RecordSink.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataPosition.h"
#include "platform/Messages.h"

namespace {

using bvtest::SaveScreen;

// The first sentences of the u-blox log: RMC, VTG, GGA, GSA ... of 2017-01-10 00:09:41 on.
QString WriteLog()
{
    const QString source = bvtest::SharedTestData(QStringLiteral("nmea/ublox-8.log"));
    QFile in(source);
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/replay.log");
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    int n = 0;
    while (!in.atEnd() && n < 40) {
        const QByteArray line = in.readLine();
        const qsizetype dollar = line.indexOf('$');
        if (line.startsWith('#') || dollar < 0)
            continue;
        out.write(line.mid(dollar));
        ++n;
    }
    return path;
}

} // namespace

TEST(PlaybackTest, ReplayAtFiftyMillisecondsKeepsTheSentenceTimes)
{
    const QString log = WriteLog();
    BV_REQUIRE_PEER_FILE(bvtest::SharedTestData(QStringLiteral("nmea/ublox-8.log")));
    ASSERT_FALSE(log.isEmpty());
    bvtest::CRecordSink sink;
    const HWND host = RegisterMessageWindow(&sink);
    CPlaybackWindow window;
    window.record.id = 5;
    window.parser->SetWindow(host);
    window.SetFileName(bvtest::NewTempFolder() + QStringLiteral("/missing.log"));
    window.show();
    EXPECT_FALSE(window.startButton->isEnabled());
    EXPECT_TRUE(window.browseButton->isEnabled());
    EXPECT_TRUE(window.viewButton->isEnabled());
    EXPECT_FALSE(window.stopButton->isEnabled());

    window.SetFileName(log);
    ASSERT_TRUE(window.startButton->isEnabled());
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    EXPECT_FALSE(window.startButton->isEnabled());
    EXPECT_TRUE(window.stopButton->isEnabled());
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(window.increaseButton, Qt::LeftButton);
    EXPECT_EQ(window.interval, 50);

    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_POSITION) >= 4; }, 20000));
    // The picture of the running replay is taken while it runs: Start and Browse off, the rest on.
    SaveScreen(&window, QStringLiteral("playback_running"));
    EXPECT_FALSE(window.startButton->isEnabled());
    EXPECT_FALSE(window.browseButton->isEnabled());
    for (QPushButton* b : {window.rewindButton, window.stopButton, window.defaultSpeedButton,
                           window.increaseButton, window.decreaseButton, window.viewButton})
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->text());
    QTest::mouseClick(window.stopButton, Qt::LeftButton);
    const qint64 stoppedAt = window.file.pos();
    SaveScreen(&window, QStringLiteral("playback_stopped"));
    EXPECT_TRUE(window.startButton->isEnabled());
    EXPECT_TRUE(window.browseButton->isEnabled());
    EXPECT_TRUE(window.viewButton->isEnabled());
    for (QPushButton* b : {window.rewindButton, window.stopButton, window.defaultSpeedButton,
                           window.increaseButton, window.decreaseButton})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->text());

    // 2017-01-10 00:09:41 UTC and the seconds after it: the sentences' times, not the clock's.
    const double first = QDateTime(QDate(2017, 1, 10), QTime(0, 9, 41), Qt::UTC).toSecsSinceEpoch();
    for (const auto& r : sink.records) {
        EXPECT_GE(r->time, first) << r->type;
        EXPECT_LT(r->time, first + 60) << r->type;
        EXPECT_EQ(r->word, 5u);
    }
    EXPECT_LE(window.traceList->count(), 20);
    EXPECT_TRUE(window.traceList->item(0)->text().startsWith('$'));

    // Start again: the replay continues where it stopped.
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return window.file.pos() > stoppedAt; }, 5000));
    const QString newest = window.traceList->item(0)->text();
    // Let it run past the end of the file: it starts over without help.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return window.file.isOpen() && window.file.pos() < stoppedAt; }, 20000));
    EXPECT_EQ(window.traceList->count(), 20);
    QTest::mouseClick(window.stopButton, Qt::LeftButton);
    (void)newest;

    // Speed limits.
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(window.decreaseButton, Qt::LeftButton);
    EXPECT_EQ(window.interval, 1000);
    QTest::mouseClick(window.defaultSpeedButton, Qt::LeftButton);
    EXPECT_EQ(window.interval, 250);
    QTest::mouseClick(window.stopButton, Qt::LeftButton);
}
