#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
