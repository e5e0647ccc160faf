#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <chrono>
#include <utility>
#include <vector>
#include <thread>

#include "platform/AnsiCodec.h"
#include "platform/Clock.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "platform/SyncEvent.h"
#include "support/TestSupport.h"

using namespace bvplatform;

TEST(AnsiCodec, Windows1252RoundTrip)
{
    // Every defined byte maps to a character and back to the same byte.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = AnsiToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80).unicode(), 0x20AC);   // euro sign
    EXPECT_EQ(text.at(0x9F).unicode(), 0x0178);
    EXPECT_EQ(text.at(0xE9).unicode(), 0x00E9);
    EXPECT_EQ(UnicodeToAnsi(text), all);
    // Characters outside the code page become '?'.
    EXPECT_EQ(UnicodeToAnsi(QString::fromUtf8("a\u4E2Db")), QByteArray("a?b"));
}

TEST(Clock, UtcAndTicks)
{
    const auto a = UtcNowMilliseconds();
    const auto t1 = TickCount64();
    SleepMilliseconds(5);
    EXPECT_GE(TickCount64(), t1 + 5);
    EXPECT_GT(a, 1600000000000LL);   // after 2020
    const SYSTEMTIME st = UtcNowSystemTime();
    EXPECT_GE(st.wYear, 2020);
    EXPECT_LE(st.wMilliseconds, 999);
}

TEST(PlatformPaths, DataFolderFollowsEnvironmentAndFactoryCopy)
{
    EXPECT_EQ(CommonDataFolder(), bvtest::TempRoot() + QStringLiteral("/data"));
    // A factory file is copied into the data folder once; a later change there is kept.
    const QString root = bvtest::NewTempFolder(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/data/Config"));
    QFile f(root + QStringLiteral("/data/Config/factory.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("factory");
    f.close();
    SetProgramRootOverride(root);
    const QString copy = EnsureDataFile(QStringLiteral("Config/factory.txt"));
    EXPECT_EQ(copy, CommonDataFolder() + QStringLiteral("/Config/factory.txt"));
    QFile c(copy);
    ASSERT_TRUE(c.open(QIODevice::ReadWrite));
    EXPECT_EQ(c.readAll(), QByteArray("factory"));
    c.write("-changed");
    c.close();
    EXPECT_EQ(EnsureDataFile(QStringLiteral("Config/factory.txt")), copy);
    QFile again(copy);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("factory-changed"));
    EXPECT_TRUE(EnsureDataFile(QStringLiteral("Config/missing.txt")).isEmpty());
    SetProgramRootOverride(bvtest::StageDir());
}

TEST(Profile, ValuesOfEveryKind)
{
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("Missing"), 7), 7);
    EXPECT_TRUE(CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ResetConfiguration"), 1));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ResetConfiguration"), 0), 1);
    EXPECT_TRUE(CProfile::WriteString(QStringLiteral("Preferences\\CoordSys"), QStringLiteral("Name"), QStringLiteral("ä/b=c")));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Preferences\\CoordSys"), QStringLiteral("Name")), QStringLiteral("ä/b=c"));
    QByteArray bin("\x00\x01\xFFxyz", 6);
    EXPECT_TRUE(CProfile::WriteBinary(QStringLiteral("Window"), QStringLiteral("Placement"), bin));
    QByteArray back;
    EXPECT_TRUE(CProfile::GetBinary(QStringLiteral("Window"), QStringLiteral("Placement"), back));
    EXPECT_EQ(back, bin);
    CProfile::DeleteSection(QStringLiteral("Preferences"));
    EXPECT_FALSE(CProfile::HasValue(QStringLiteral("Preferences\\CoordSys"), QStringLiteral("Name")));
    EXPECT_FALSE(CProfile::GetBinary(QStringLiteral("Nothing"), QStringLiteral("Here"), back));
}

// Writing the settings while another process holds their lock: the write waits; a lock of a
// process that still runs is taken over only once it has not changed for the stale time, and
// that is told with the process and why. A lock freed by its owner, or one of a process that has
// ended, is nothing to tell. Every write lands in the file.
TEST(Profile, ALockOfAProcessThatStillRunsTakenOverIsTold)
{
    const QString lock = CProfile::LockFilePath();
    const QString ini = lock.chopped(5);
    const QString host = QSysInfo::machineHostName();
    QProcess live;
    live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(live.waitForStarted());
    QProcess ended;
    ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 endedPid = ended.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(endedPid, 0);
    const struct {
        const char* name;
        qint64 pid;
        int unchangedMs;   // the lock's age when the write begins
        int freedAfterMs;  // -1: its owner keeps it
        bool told;
    } cases[] = {
        {"a live process whose lock has not changed for 29.5 s", live.processId(), 29500, -1, true},
        {"a live process that frees its lock", live.processId(), 0, 400, false},
        {"a process that has ended", endedPid, 0, -1, false},
    };
    QStringList notices;
    CProfile::SetNoticeHandler([&notices](const QString& text, bool) { notices << text; });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        ++n;
        QDir().mkpath(QFileInfo(lock).absolutePath());
        {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(c.pid) + "\nsleep\n" + host.toUtf8() + '\n');
            file.close();
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(-c.unchangedMs),
                                         QFileDevice::FileModificationTime));
        }
        std::thread owner;
        if (c.freedAfterMs >= 0)
            owner = std::thread([&lock, &c]() {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.freedAfterMs));
                QFile::remove(lock);
            });
        ASSERT_TRUE(CProfile::WriteString(QStringLiteral("LockTest"), QStringLiteral("Write"), QString::number(n)));
        CProfile::Flush();
        if (owner.joinable())
            owner.join();
        if (c.told) {
            ASSERT_EQ(notices.size(), 1);
            const QRegularExpression text(
                QStringLiteral("^The settings lock \\[%1\\] of process %2 \\(sleep\\) was taken over after waiting "
                               "(\\d+\\.\\d) s, and the settings were written into \\[%3\\]: that process still runs, but "
                               "its lock had not changed for (\\d+\\.\\d) s, and a lock unchanged for longer than 30 s "
                               "counts as left behind\\.$")
                    .arg(QRegularExpression::escape(lock)).arg(c.pid).arg(QRegularExpression::escape(ini)));
            const QRegularExpressionMatch match = text.match(notices[0]);
            ASSERT_TRUE(match.hasMatch()) << qPrintable(notices[0]);
            EXPECT_GE(match.captured(1).toDouble(), 0.4);
            EXPECT_LT(match.captured(1).toDouble(), 10.0);
            EXPECT_GE(match.captured(2).toDouble(), 30.0);
        } else {
            EXPECT_EQ(notices, QStringList()) << "nothing to tell";
        }
        // The write is in the file, and no lock is left behind.
        QSettings file(ini, QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("LockTest/Write")).toString(), QString::number(n));
        EXPECT_FALSE(QFileInfo::exists(lock));
    }
    CProfile::SetNoticeHandler(nullptr);
    CProfile::DeleteSection(QStringLiteral("LockTest"));
    CProfile::Flush();
    live.kill();
    live.waitForFinished();
}

// A write of the settings that fails (a file stands where their folder belongs) is told once as a
// failure, with the file and the reason. Run last of the settings' tests: the settings keep
// their first error for the rest of the process.
TEST(Profile, AWriteThatFailsIsToldWithTheFile)
{
    const QString ini = CProfile::LockFilePath().chopped(5);
    const QString folder = QFileInfo(ini).absolutePath();
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("FailTest"), QStringLiteral("Small"), QStringLiteral("kept")));
    ASSERT_TRUE(CProfile::Flush());
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    std::vector<std::pair<QString, bool>> notices;
    CProfile::SetNoticeHandler([&notices](const QString& text, bool failure) { notices.emplace_back(text, failure); });
    CProfile::WriteString(QStringLiteral("FailTest"), QStringLiteral("Later"), QStringLiteral("lost"));
    const bool flushed = CProfile::Flush();
    CProfile::WriteString(QStringLiteral("FailTest"), QStringLiteral("Later"), QStringLiteral("lost again"));
    CProfile::Flush();   // the same failure again: told once
    CProfile::SetNoticeHandler(nullptr);
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    EXPECT_FALSE(flushed);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, QStringLiteral("The program's settings could not be written to [%1]: [%2] is no folder. The "
                                               "settings changed since are in use until the program ends; the file keeps what "
                                               "it had.").arg(ini, folder));
    EXPECT_TRUE(notices[0].second);
    QSettings file(ini, QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("FailTest/Small")).toString(), QStringLiteral("kept"));
}

TEST(SyncEvent, AutoAndManualReset)
{
    CSyncEvent autoEvent(false, false);
    EXPECT_FALSE(autoEvent.Wait(10));
    std::thread t([&] { autoEvent.Set(); });
    EXPECT_TRUE(autoEvent.Wait(5000));
    t.join();
    EXPECT_FALSE(autoEvent.Wait(0));   // cleared by the wait

    CSyncEvent manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}
