// A file written whole through a chain of symbolic links: the file at the end of the chain takes
// the new content with its owner, group and permissions; every link stays the link it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Configuration.h"
#include "foundation/WholeFile.h"
#include "support/TestSupport.h"

namespace {

QByteArray WholeFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList WholeFileEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray LinkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray("<no link>") : QByteArray(buffer, static_cast<qsizetype>(n));
}

} // namespace

TEST(WholeFile, ALinkChainIsFollowedToItsFileWhichKeepsOwnerGroupAndMode)
{
    const QByteArray fresh = "new text, longer than the old one\n";
    // The settings file is written beside and put in place by the configuration itself.
    const QString plainSettings = bvtest::NewTempFolder(QStringLiteral("settings")) + QStringLiteral("/settings.xml");
    ASSERT_EQ(CConfiguration().SaveFile(plainSettings), 0);
    const QByteArray settings = WholeFileBytes(plainSettings);
    const struct {
        const char* name;
        std::function<bool(const QString& path)> write;
        const QByteArray& expected;
    } writers[] = {
        {"WriteWholeFile", [&](const QString& path) { return WriteWholeFile(path, fresh); }, fresh},
        {"CopyFileReplacing",
         [&](const QString& path) {
             const QString source = bvtest::NewTempFolder(QStringLiteral("source")) + QStringLiteral("/source.txt");
             return WriteWholeFile(source, fresh) && CopyFileReplacing(source, path);
         },
         fresh},
        {"CWholeFileStream",
         [&](const QString& path) {
             CWholeFileStream out(path);
             return out.File() && std::fwrite(fresh.constData(), 1, static_cast<std::size_t>(fresh.size()), out.File()) ==
                                      static_cast<std::size_t>(fresh.size()) &&
                    out.Finish();
         },
         fresh},
        {"CWholeFileDevice",
         [&](const QString& path) {
             CWholeFileDevice out(path);
             return out.Device() && out.Device()->write(fresh) == fresh.size() && out.Finish();
         },
         fresh},
        {"settings file", [&](const QString& path) { return CConfiguration().SaveFile(path) == 0; }, settings},
    };
    // Root may give the file to anyone: the old file belongs to another user and group first.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 8765 : ::getegid();
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // first/link1 -> ../second/link2 -> real.txt (relative to link2's folder)
        const QString folder = bvtest::NewTempFolder(QStringLiteral("links"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/first")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/second")));
        const QString real = folder + QStringLiteral("/second/real.txt");
        const QString link2 = folder + QStringLiteral("/second/link2");
        const QString link1 = folder + QStringLiteral("/first/link1");
        ASSERT_TRUE(WriteWholeFile(real, "old text\n"));
        ASSERT_EQ(::symlink("real.txt", QFile::encodeName(link2).constData()), 0);
        ASSERT_EQ(::symlink("../second/link2", QFile::encodeName(link1).constData()), 0);
        ASSERT_EQ(::chown(QFile::encodeName(real).constData(), owner, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
        const QStringList firstBefore = WholeFileEntries(folder + QStringLiteral("/first"));
        const QStringList secondBefore = WholeFileEntries(folder + QStringLiteral("/second"));

        ASSERT_TRUE(w.write(link1));

        EXPECT_EQ(LinkText(link1), QByteArray("../second/link2"));
        EXPECT_EQ(LinkText(link2), QByteArray("real.txt"));
        EXPECT_EQ(WholeFileBytes(real), w.expected);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(real).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(WholeFileEntries(folder + QStringLiteral("/first")), firstBefore);
        EXPECT_EQ(WholeFileEntries(folder + QStringLiteral("/second")), secondBefore);
    }

    // A link that leads nowhere yet gives the file it names; a loop is refused with its reason
    // and nothing is made.
    const QString folder = bvtest::NewTempFolder(QStringLiteral("dangling"));
    ASSERT_EQ(::symlink("later.txt", QFile::encodeName(folder + QStringLiteral("/link")).constData()), 0);
    ASSERT_TRUE(WriteWholeFile(folder + QStringLiteral("/link"), fresh));
    EXPECT_EQ(LinkText(folder + QStringLiteral("/link")), QByteArray("later.txt"));
    EXPECT_EQ(WholeFileBytes(folder + QStringLiteral("/later.txt")), fresh);
    ASSERT_EQ(::symlink("b", QFile::encodeName(folder + QStringLiteral("/a")).constData()), 0);
    ASSERT_EQ(::symlink("a", QFile::encodeName(folder + QStringLiteral("/b")).constData()), 0);
    QString why;
    EXPECT_FALSE(WriteWholeFile(folder + QStringLiteral("/a"), fresh, &why));
    EXPECT_EQ(why, QStringLiteral("Too many levels of symbolic links"));
    EXPECT_EQ(WholeFileEntries(folder), (QStringList{"a", "b", "later.txt", "link"}));
}
