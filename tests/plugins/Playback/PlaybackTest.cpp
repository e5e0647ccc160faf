// The playback window driven as a user drives it: a real log replayed at 50 ms per line, the
// records arriving at a host window with the times their sentences state.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QTimeZone>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Playback/PlaybackWindow.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "foundation/DeviceConfig.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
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

// The GGA sentences of the Humminbird log alone (2006-09-16 19:41 on): no sentence carries a date.
QString WriteGgaLog()
{
    QFile in(bvtest::SharedTestData(QStringLiteral("nmea/humminbird-M37.log")));
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/gga.log");
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (line.mid(3, 3) == "GGA")
            out.write(line);
    }
    return path;
}

} // namespace

TEST(PlaybackTest, AGgaOnlyLogReplaysOnTheDateTheUserGives)
{
    BV_REQUIRE_PEER_FILE(bvtest::SharedTestData(QStringLiteral("nmea/humminbird-M37.log")));
    const QString log = WriteGgaLog();
    bvtest::CRecordSink sink;
    CPlaybackWindow window;
    window.parser->SetWindow(RegisterMessageWindow(&sink));
    window.SetFileName(log);
    window.SetLogDate(QDate());
    window.show();
    EXPECT_FALSE(window.dateEdit->isEnabled());

    // Without a date the fixes cannot be placed in time: nothing is posted (never 1970).
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(window.increaseButton, Qt::LeftButton);
    EXPECT_FALSE(window.useDateCheck->isEnabled());
    ASSERT_TRUE(bvtest::PumpUntil([&] { return window.traceList->count() >= 8; }, 20000));
    EXPECT_EQ(sink.Count(RAWDATA_POSITION), 0);
    QTest::mouseClick(window.stopButton, Qt::LeftButton);

    // The user ticks the date and types it.
    QTest::mouseClick(window.useDateCheck, Qt::LeftButton, {}, QPoint(5, window.useDateCheck->height() / 2));
    ASSERT_TRUE(window.useDateCheck->isChecked());
    ASSERT_TRUE(window.dateEdit->isEnabled());
    window.dateEdit->setFocus();
    window.dateEdit->setSelectedSection(QDateTimeEdit::YearSection);   // as a double-click on the year does
    QTest::keyClicks(window.dateEdit, QStringLiteral("20060916"));   // each full field moves on
    ASSERT_EQ(window.dateEdit->date(), QDate(2006, 9, 16));
    SaveScreen(&window, QStringLiteral("playback_date"));
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QTest::mouseClick(window.rewindButton, Qt::LeftButton);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_POSITION) >= 4; }, 20000));
    QTest::mouseClick(window.stopButton, Qt::LeftButton);
    const double day = QDateTime(QDate(2006, 9, 16), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    for (const auto& r : sink.records) {
        if (r->type != RAWDATA_POSITION)
            continue;
        // hhmmss of the sentence on the given day
        const auto* pos = static_cast<const CRawDataPosition*>(r.record.get());
        const int hms = static_cast<int>(pos->utcTime);
        EXPECT_DOUBLE_EQ(r->time, day + hms / 10000 * 3600 + hms / 100 % 100 * 60 + hms % 100);
    }

    // The date is kept with the file name for the next window.
    CPlaybackWindow next;
    EXPECT_EQ(next.LogDate(), QDate(2006, 9, 16));
    EXPECT_TRUE(next.useDateCheck->isChecked());
}

TEST(PlaybackTest, ReplayAtFiftyMillisecondsKeepsTheSentenceTimes)
{
    const QString log = WriteLog();
    BV_REQUIRE_PEER_FILE(bvtest::SharedTestData(QStringLiteral("nmea/ublox-8.log")));
    ASSERT_FALSE(log.isEmpty());
    bvtest::CRecordSink sink;
    const HWND host = RegisterMessageWindow(&sink);
    CPlaybackWindow window;
    window.SetLogDate(QDate());   // the log's own dates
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

// The plug-in as the host loads it: the staged library from a Plugins folder, its window shown
// by StartPlugin and driven by clicks, the records reaching the host with the device number.
TEST(PlaybackPlugin, StagedLibraryReplaysThroughItsOwnWindow)
{
    BV_REQUIRE_PEER_FILE(bvtest::SharedTestData(QStringLiteral("nmea/ublox-8.log")));
    const QString log = WriteLog();
    const QString root = bvtest::NewTempFolder(QStringLiteral("playbackroot"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_PLAYBACK_SO), root + QStringLiteral("/Plugins/Playback.so")));
    bvplatform::SetProgramRootOverride(root);
    const QString section = QString::fromLatin1(kPlaybackSection);
    bvplatform::CProfile::WriteString(section, QStringLiteral("FileName"), log);
    bvplatform::CProfile::WriteString(section, QStringLiteral("Date"), QString());

    const QString name = QStringLiteral("Bathovista NMEA0183 Playback Plugin");
    CPluginManager manager;
    std::unique_ptr<CPlugin> plugin(manager.CreatePlugin(name));
    ASSERT_NE(plugin, nullptr);
    QString text;
    plugin->GetName(&text);
    EXPECT_EQ(text, name);
    int type = 0;
    plugin->GetType(&type);
    EXPECT_EQ(type, 0x80);

    bvtest::CRecordSink sink;
    CDeviceConfig config;
    config.id = 9;
    config.pluginName = name;
    plugin->PutConfig(&config);
    plugin->PutParent(RegisterMessageWindow(&sink));
    ASSERT_EQ(plugin->StartPlugin(), 0);

    const QString title = QStringLiteral("Bathovista NMEA0183 Playback plugin");
    auto findWindow = [&]() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title)
                return w;
        return nullptr;
    };
    QWidget* window = findWindow();
    ASSERT_NE(window, nullptr);
    // A tool window (of the main window, when the host is one), never kept above every window: it
    // would hide the program's boxes.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->windowType(), Qt::Tool);
    auto buttonOf = [&](const QString& label) -> QPushButton* {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == label)
                return b;
        return nullptr;
    };
    QPushButton* start = buttonOf(QStringLiteral("Start"));
    QPushButton* stop = buttonOf(QStringLiteral("Stop"));
    QPushButton* faster = buttonOf(QStringLiteral("Increase Speed"));
    ASSERT_TRUE(start && stop && faster);
    ASSERT_TRUE(start->isEnabled()) << "the file name comes from the profile";
    QTest::mouseClick(start, Qt::LeftButton);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(faster, Qt::LeftButton);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_POSITION) >= 3; }, 20000));
    QTest::mouseClick(stop, Qt::LeftButton);
    SaveScreen(window, QStringLiteral("playback_plugin"));

    const double first = QDateTime(QDate(2017, 1, 10), QTime(0, 9, 41), QTimeZone::utc()).toSecsSinceEpoch();
    for (const auto& r : sink.records) {
        EXPECT_EQ(r->word, 9u);
        EXPECT_GE(r->time, first) << r->type;
        EXPECT_LT(r->time, first + 60) << r->type;
    }
    EXPECT_EQ(plugin->StopPlugin(), 0);
    EXPECT_EQ(findWindow(), nullptr) << "the window goes with the stop";
    bvplatform::SetProgramRootOverride(QString());
}
