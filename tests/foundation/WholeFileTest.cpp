// A file written whole through a chain of symbolic links: the file at the end of the chain takes
// the new content with its owner, group and permissions; every link stays the link it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Configuration.h"
#include "foundation/WholeFile.h"
#include "foundation/WholeFileSet.h"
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

namespace {

QString EntriesText(const QString& folder)
{
    return WholeFileEntries(folder).join(QLatin1Char(' '));
}

QString ModeText(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<missing>");
    return QString::number(st.st_mode & 07777, 8);
}

// Puts a file that belongs to the user the unprivileged checks run as.
void PutHandedOver(const QString& path, const QByteArray& bytes, int mode)
{
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    ASSERT_TRUE(bvtest::HandOverToUnprivileged(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
}

} // namespace

// A file the user may not write (0444, the user not root) is not replaced by any of the writers,
// though its folder lets a new file take its name: each says so with the system's reason, and the
// file, its mode and its folder stay as they were. Root may write it and so replaces it, keeping
// its mode.
TEST(WholeFile, AReadOnlyFileIsNotReplacedByAUserWhoMayNotWriteIt)
{
    const QByteArray fresh = "new content\n";
    const QByteArray old = "content the surveyor protected\n";
    const struct {
        const char* name;
        std::function<bool(const QString& path, QString* why)> write;
    } writers[] = {
        {"WriteWholeFile", [&](const QString& path, QString* why) { return WriteWholeFile(path, fresh, why); }},
        {"CopyFileReplacing",
         [&](const QString& path, QString* why) {
             const QString source = path + QStringLiteral("-source");
             const bool made = WriteWholeFile(source, fresh);
             const bool copied = made && CopyFileReplacing(source, path, why);
             QFile::remove(source);
             return copied;
         }},
        {"ReplaceWithWholeFile",
         [&](const QString& path, QString* why) {
             const QString temp = path + QStringLiteral("-staged");
             if (!WriteWholeFile(temp, fresh))
                 return false;
             const bool replaced = ReplaceWithWholeFile(temp, path, why);
             QFile::remove(temp);
             return replaced;
         }},
        {"CWholeFileStream",
         [&](const QString& path, QString* why) {
             CWholeFileStream out(path);
             const bool done = out.File() &&
                               std::fwrite(fresh.constData(), 1, static_cast<std::size_t>(fresh.size()), out.File()) ==
                                   static_cast<std::size_t>(fresh.size()) &&
                               out.Finish();
             *why = out.Error();
             return done;
         }},
        {"CWholeFileDevice",
         [&](const QString& path, QString* why) {
             CWholeFileDevice out(path);
             const bool done = out.Device() && out.Device()->write(fresh) == fresh.size() && out.Finish();
             *why = out.Error();
             return done;
         }},
        {"CWholeFileSet",
         [&](const QString& path, QString* why) {
             CWholeFileSet set;
             set.Put(path, fresh);
             const bool done = set.Commit();
             *why = QStringLiteral("[%1] %2").arg(QFileInfo(set.FailedFile()).fileName(), set.Reason());
             return done;
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const QString folder = bvtest::NewUnprivilegedFolder(QStringLiteral("readonly"));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString file = folder + QStringLiteral("/chart.txt");
        ASSERT_NO_FATAL_FAILURE(PutHandedOver(file, old, 0444));
        const std::string outcome = bvtest::RunUnprivileged([&] {
            QString why;
            const bool written = w.write(file, &why);
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(written ? QStringLiteral("written") : QStringLiteral("refused"), why,
                     QString::fromLatin1(WholeFileBytes(file)), ModeText(file), EntriesText(folder))
                .toStdString();
        });
        const QString reason = QString::fromLatin1(w.name) == QLatin1String("CWholeFileSet")
            ? QStringLiteral("[chart.txt] Permission denied")
            : QStringLiteral("Permission denied");
        EXPECT_EQ(outcome, QStringLiteral("refused|%1|%2|444|chart.txt").arg(reason, QString::fromLatin1(old)).toStdString());

        // Root keeps the right to replace it; the file keeps its mode.
        if (::geteuid() == 0) {
            QString why;
            EXPECT_TRUE(w.write(file, &why)) << qPrintable(why);
            EXPECT_EQ(WholeFileBytes(file), fresh);
            EXPECT_EQ(ModeText(file), QStringLiteral("444"));
            EXPECT_EQ(EntriesText(folder), QStringLiteral("chart.txt"));
        }
    }
}

namespace {

struct SSetFolder {
    QString folder;
    QString Path(const QString& name) const { return folder + QLatin1Char('/') + name; }
    // Every file of the folder with its bytes, "name=bytes" in name order.
    QString Figure() const
    {
        QStringList all;
        for (const QString& entry : WholeFileEntries(folder))
            all << (QFileInfo(Path(entry)).isDir() ? entry + QLatin1Char('/')
                                                    : entry + QLatin1Char('=') + QString::fromLatin1(WholeFileBytes(Path(entry))));
        return all.join(QLatin1Char(';'));
    }
};

} // namespace

// A set of files (a picture, its world file and its projection file; an older world file of the
// other name that the new set lacks) is replaced whole or not at all: a member that does not fit
// on the disk, a member or a dropped file the user may not write, a member whose place is taken
// by a folder while the others are already in place: each leaves every file of the old set byte for
// byte and nothing beside it, and names the file and the reason. Otherwise the new set is there
// and the dropped file gone.
TEST(WholeFileSet, ASetIsReplacedWholeOrLeftAsItWas)
{
    const QByteArray picture(3000, 'p');
    const QByteArray world = "1\r\n0\r\n0\r\n-1\r\n1000\r\n2000\r\n";
    const QByteArray projection = "PROJCS[\"new\"]";
    const QString oldFigure = QStringLiteral("map.pgw=old world;map.png=old picture;map.prj=old projection;map.wld=older world");
    const auto make = [](SSetFolder& set) {
        for (const auto& [name, bytes] : std::vector<std::pair<QString, QByteArray>>{
                 {"map.png", "old picture"}, {"map.pgw", "old world"}, {"map.prj", "old projection"}, {"map.wld", "older world"}})
            PutHandedOver(set.Path(name), bytes, 0644);
    };
    const auto write = [&](const SSetFolder& set, const std::function<void()>& between = {}) {
        CWholeFileSet files;
        files.Put(set.Path(QStringLiteral("map.png")), picture);
        files.Put(set.Path(QStringLiteral("map.pgw")), world);
        files.Put(set.Path(QStringLiteral("map.prj")), projection);
        files.Drop(set.Path(QStringLiteral("map.wld")));
        files.Drop(set.Path(QStringLiteral("map.png.aux.xml")));   // not there: passed over
        if (between)
            between();
        const bool done = files.Commit();
        return QStringLiteral("%1|%2|%3")
            .arg(done ? QStringLiteral("done") : QStringLiteral("failed"), QFileInfo(files.FailedFile()).fileName(),
                 files.Reason());
    };

    // Too large for the disk: the picture is the member that fails.
    {
        SSetFolder set{bvtest::NewTempFolder(QStringLiteral("set"))};
        ASSERT_NO_FATAL_FAILURE(make(set));
        QString outcome;
        {
            bvtest::CFileSizeLimit limit(2000);
            ASSERT_TRUE(limit.IsActive());
            outcome = write(set);
        }
        EXPECT_EQ(outcome, QStringLiteral("failed|map.png|File too large"));
        EXPECT_EQ(set.Figure(), oldFigure);
    }
    // A folder takes the place of the projection file once the picture and the world file are
    // ready: the picture and the world file already put in place take their old content back.
    {
        SSetFolder set{bvtest::NewTempFolder(QStringLiteral("set"))};
        ASSERT_NO_FATAL_FAILURE(make(set));
        ASSERT_TRUE(QFile::remove(set.Path(QStringLiteral("map.prj"))));
        const QString outcome = write(set, [&] {
            ASSERT_TRUE(QDir().mkpath(set.Path(QStringLiteral("map.prj/inside"))));
        });
        EXPECT_EQ(outcome, QStringLiteral("failed|map.prj|Is a directory"));
        EXPECT_EQ(set.Figure(), QStringLiteral("map.pgw=old world;map.png=old picture;map.prj/;map.wld=older world"));
        EXPECT_EQ(WholeFileEntries(set.Path(QStringLiteral("map.prj"))), QStringList{QStringLiteral("inside")});
    }
    // A member, or a file the new set lacks, that the user may not write (as a user who is not root).
    for (const char* readOnly : {"map.pgw", "map.wld"}) {
        SCOPED_TRACE(readOnly);
        SSetFolder set{bvtest::NewUnprivilegedFolder(QStringLiteral("set"))};
        ASSERT_EQ(::chmod(QFile::encodeName(set.folder).constData(), 0777), 0);
        ASSERT_NO_FATAL_FAILURE(make(set));
        ASSERT_EQ(::chmod(QFile::encodeName(set.Path(QString::fromLatin1(readOnly))).constData(), 0444), 0);
        const std::string outcome = bvtest::RunUnprivileged([&] { return (write(set) + QLatin1Char('|') + set.Figure()).toStdString(); });
        EXPECT_EQ(outcome, QStringLiteral("failed|%1|Permission denied|%2").arg(QLatin1String(readOnly), oldFigure).toStdString());
    }
    // Written: the new set, the older world file gone, nothing else beside it.
    {
        SSetFolder set{bvtest::NewTempFolder(QStringLiteral("set"))};
        ASSERT_NO_FATAL_FAILURE(make(set));
        EXPECT_EQ(write(set), QStringLiteral("done||"));
        EXPECT_EQ(set.Figure(), QStringLiteral("map.pgw=%1;map.png=%2;map.prj=%3")
                                    .arg(QString::fromLatin1(world), QString::fromLatin1(picture), QString::fromLatin1(projection)));
    }
}

// The names the writers give their temporaries are told from every other name: the new content
// of a stream that is being written, an old file's name aside; names that only look like them
// (another program's ".new" file, a file the surveyor named so, a name cut short) are files.
TEST(WholeFile, ItsTemporaryNamesAreToldFromFiles)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("temporaries"));
    const QString target = folder + QStringLiteral("/RAW00001");
    CWholeFileStream stream(target);
    ASSERT_TRUE(stream.File());
    const QStringList writing = WholeFileEntries(folder);
    ASSERT_EQ(writing.size(), 1);
    const QByteArray aside = WholeFileTemporaryName(QFile::encodeName(target), true);

    const struct {
        QString name;
        bool temporary;
        QString target;
        bool aside;
    } cases[] = {
        {folder + QLatin1Char('/') + writing[0], true, target, false},
        {QString::fromLocal8Bit(aside), true, target, true},
        {QStringLiteral("RAW00001.new-2736-03c5e1b7a9d0f248"), true, QStringLiteral("RAW00001"), false},
        {QStringLiteral("BIN00001.old-1-0000000000000000"), true, QStringLiteral("BIN00001"), true},
        {QStringLiteral("RAW00001.rescued.new-12-ffffffffffffffff"), true, QStringLiteral("RAW00001.rescued"), false},
        {QStringLiteral("/p/Sound.ings/roads.shp.new-4194304-3a5e11264b0cf00d"), true, QStringLiteral("/p/Sound.ings/roads.shp"), false},
        {QStringLiteral("/p/RAW00001.new-4294967295-3a5e11264b0cf00d"), true, QStringLiteral("/p/RAW00001"), false},
        {QStringLiteral("RAW00001"), false, {}, false},
        {QStringLiteral("RAW00001.new"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736-"), false, {}, false},
        {QStringLiteral("RAW00001.new--03c5e1b7a9d0f248"), false, {}, false},
        {QStringLiteral("RAW00001.new-27x6-03c5e1b7a9d0f248"), false, {}, false},
        {QStringLiteral("RAW00001.new-0736-03c5e1b7a9d0f248"), false, {}, false},
        {QStringLiteral("RAW00001.new-12345678901-03c5e1b7a9d0f248"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736-03C5E1B7A9D0F248"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736-03c5e1b7a9d0f24g"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736-03c5e1b7a9d0f24"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736-03c5e1b7a9d0f2480"), false, {}, false},
        {QStringLiteral("RAW00001.bak-2736-03c5e1b7a9d0f248"), false, {}, false},
        {QStringLiteral(".new-2736-03c5e1b7a9d0f248"), false, {}, false},
        {QStringLiteral("/p/q/.old-1-0000000000000000"), false, {}, false},
        {QStringLiteral("survey.new-2736-03c5e1b7a9d0f248.txt"), false, {}, false},
        // What earlier versions left: the random part a 32-bit number in base 36, of 6 or 7
        // digits with no leading zero.
        {QStringLiteral("RAW00001.new-2736-sijk4g"), true, QStringLiteral("RAW00001"), false},
        {QStringLiteral("/p/RAW00001.old-15-1z141z3"), true, QStringLiteral("/p/RAW00001"), true},
        {QStringLiteral("RAW00001.new-2736-1z141z4"), false, {}, false},   // past 32 bits
        {QStringLiteral("RAW00001.new-2736-0ijk4g"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736-ijk4g"), false, {}, false},
        {QStringLiteral("RAW00001.new-2736-Sijk4g"), false, {}, false},
        // A surveyor's own names of shorter or other shapes: files, never a writer's leftovers.
        {QStringLiteral("RAW00001.old-2023-05"), false, {}, false},
        {QStringLiteral("RAW00001.new-2024-b"), false, {}, false},
        {QStringLiteral("/p/Sound.ings/roads.shp.new-4194304-3w5e11264sgsf"), false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString found = QStringLiteral("<unset>");
        bool old = !c.aside;
        EXPECT_EQ(IsWholeFileTemporary(c.name, &found, &old), c.temporary);
        if (c.temporary) {
            EXPECT_EQ(found, c.target);
            EXPECT_EQ(old, c.aside);
        } else {
            EXPECT_EQ(found, QStringLiteral("<unset>"));
        }
    }
    stream.Abandon();
    EXPECT_TRUE(WholeFileEntries(folder).isEmpty());
}

// In a folder of recordings a surveyor keeps copies of recordings under names of their own, made
// in a file manager: each keeps its NAM line. Only a name in the exact form a writer of this or an
// earlier version gave a save, of a file that begins as such a save does, is a leftover; the
// earlier versions' random part (a 32-bit number in base 36) had 3 to 7 digits.
TEST(WholeFile, OnlyAWritersExactFormOfANameIsALeftoverInAFolderOfRecordings)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("recordings"));
    const QByteArray one = "NAM RAW00001\r\nCMT Harbour\r\nPOS 00000003 00000005 1700000000.500\r\n";
    const QByteArray two = "NAM RAW00002\r\nCMT\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool leftover;
        const char* target;   // in the folder
        bool aside;
    } cases[] = {
        // What a save of this version left: any content.
        {"RAW00001.new-2736-03c5e1b7a9d0f248", one, true, "RAW00001", false},
        {"RAW00001.old-2736-0a1b0a1b0a1b0a1b", "anything", true, "RAW00001", true},
        {"BIN00001.new-11-ffffffffffffffff", "samples", true, "BIN00001", false},
        // What an earlier version's save left: its random part of 3 to 7 digits, its NAM line
        // first, or cut before that line was written.
        {"RAW00001.new-2736-k4g", one, true, "RAW00001", false},
        {"RAW00001.old-15-1z141z3", one, true, "RAW00001", true},
        {"RAW00001.new-2736-sijk4g", "NAM RAW00001\nCMT\n", true, "RAW00001", false},
        {"RAW00002.new-4294967295-ijk4g", two, true, "RAW00002", false},
        {"RAW00001.new-2736-ijk4g", "", true, "RAW00001", false},
        {"RAW00001.new-2736-ijk4g", "NAM RAW0", true, "RAW00001", false},
        {"RAW00001.new-2736-ijk4g", "NAM RAW00001\r", true, "RAW00001", false},
        {"BIN00001.old-2736-sijk4g", "samples", true, "BIN00001", true},
        // A surveyor's copies, their NAM lines naming the recording they were copied from.
        {"RAW00001.old-2023-05", one, false, "", false},
        {"RAW00002.new-before-edit", two, false, "", false},
        {"RAW00001.old-original", one, false, "", false},
        {"RAW00001.old-retired", one, false, "", false},
        {"RAW00001.new-2024-b", one, false, "", false},
        {"RAW00001.old-2024-1z", one, false, "", false},           // 2 digits
        {"RAW00001.old-2024-0ab", one, false, "", false},          // a leading zero
        {"RAW00001.old-0024-abc", one, false, "", false},          // a process number's leading zero
        {"RAW00001.old-2024-Abc", one, false, "", false},
        {"RAW00001.old-2024-1z141z4", one, false, "", false},      // past 32 bits
        {"RAW00001.old-2024-abcdefgh", one, false, "", false},     // 8 digits
        {"RAW00001.old-2024-abc.txt", one, false, "", false},
        {"RAW00001.old--abc", one, false, "", false},
        {"RAW00001.bak-2024-abc", one, false, "", false},
        // The form, but its file is no save of that recording.
        {"RAW00001.old-2024-abc", two, false, "", false},
        {"RAW00001.old-2024-abc", "NAM RAW000012\n", false, "", false},
        {"RAW00001.old-2024-abc", "CMT\nNAM RAW00001\n", false, "", false},
        {"RAW00001.old-2024-abcdef", "NAM RAW00001.old-2024-abcdef\n", false, "", false},
        {"RAW0001.old-2024-abc", "NAM RAW0001\n", false, "", false},
        {"BIN00001.old-2024-abc", "samples", false, "", false},
        {"RAW00001", one, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " holding " + c.bytes.toStdString());
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        QFile::remove(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        QString target = QStringLiteral("<unset>");
        bool aside = !c.aside;
        EXPECT_EQ(IsWholeFileLeftover(path, &target, &aside), c.leftover);
        EXPECT_EQ(target, c.leftover ? folder + QLatin1Char('/') + QLatin1String(c.target) : QStringLiteral("<unset>"));
        EXPECT_EQ(aside, c.leftover ? c.aside : !c.aside);
        EXPECT_EQ(WholeFileBytes(path), c.bytes) << "only looked at";
    }
}

// What a writer of this run is at work on is told from what a writer that no longer runs left,
// by the name itself and never by the process number in it (given again after a restart): a
// stream's new content while it is written, an old file set aside while a set takes its place;
// neither once it is done, whether it took its place or was dropped.
TEST(WholeFile, TheTemporariesThisRunIsAtWorkOnAreToldFromLeftovers)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("live"));
    const QString target = folder + QStringLiteral("/RAW00001");
    const QString leftover =
        target + QStringLiteral(".new-%1-00000000000c3a79").arg(static_cast<qlonglong>(::getpid()));   // this run's number
    ASSERT_TRUE(WriteWholeFile(leftover, "left\n"));   // written whole under that name by a dead writer
    EXPECT_FALSE(IsLiveWholeFileTemporary(leftover));
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "abandoned");
        QString made;
        {
            CWholeFileStream stream(target);
            ASSERT_TRUE(stream.File());
            for (const QString& name : WholeFileEntries(folder))
                if (IsWholeFileTemporary(name) && folder + QLatin1Char('/') + name != leftover)
                    made = folder + QLatin1Char('/') + name;
            ASSERT_FALSE(made.isEmpty());
            EXPECT_TRUE(IsLiveWholeFileTemporary(made));
            EXPECT_TRUE(IsLiveWholeFileTemporary(QFileInfo(made).fileName()));
            EXPECT_FALSE(IsLiveWholeFileTemporary(leftover));
            if (finish) {
                EXPECT_TRUE(stream.Finish());
            }
            EXPECT_EQ(IsLiveWholeFileTemporary(made), !finish);
        }
        EXPECT_FALSE(IsLiveWholeFileTemporary(made));
    }
    // A set puts its old member aside (a second name) while it takes its place.
    CWholeFileSet set;
    ASSERT_TRUE(set.Put(target, "new\n"));
    ASSERT_TRUE(set.Commit());
    QStringList asideLive;
    for (const QString& name : WholeFileEntries(folder))
        if (IsLiveWholeFileTemporary(name))
            asideLive << name;
    EXPECT_TRUE(asideLive.isEmpty()) << asideLive.join(' ').toStdString();
    EXPECT_EQ(WholeFileEntries(folder), (QStringList{QStringLiteral("RAW00001"), QFileInfo(leftover).fileName()}));
    EXPECT_EQ(WholeFileBytes(target), QByteArray("new\n"));
}
