// Archiving a project folder: a complete archive replaces the old one; anything less leaves the
// old archive and no half-written file beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "project/ProjectArchive.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

bool PutFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(ProjectArchiveWrite, ReplacesTheOldArchiveOnlyWhenComplete)
{
    BV_REQUIRE_PEER("bsdtar");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("archive-me"));
    ASSERT_TRUE(PutFile(folder + QStringLiteral("/Harbour.bvp"), "<project>\n</project>\n"));
    ASSERT_TRUE(PutFile(folder + QStringLiteral("/RawData/RAW00001.RAW"), QByteArray(4321, 'r')));
    const QString target = bvtest::NewTempFolder(QStringLiteral("archives")) + QStringLiteral("/Harbour.zip");
    ASSERT_TRUE(PutFile(target, "the old archive"));

    ASSERT_EQ(CProjectArchive::Write(folder, target), 0);
    int code = -1;
    const QString listing = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), target}, {}, &code));
    ASSERT_EQ(code, 0) << listing.toStdString();
    QStringList files;
    for (const QString& name : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!name.endsWith(QLatin1Char('/')))
            files << name;
    EXPECT_EQ(files, QStringList({QStringLiteral("Harbour.bvp"), QStringLiteral("RawData/RAW00001.RAW")}));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));

    // The temporaries of a save at work or of one that did not end are no files of the project:
    // the archive is the same without them.
    ASSERT_TRUE(PutFile(folder + QStringLiteral("/RawData/RAW00001.RAW.new-2736-03c5e1b7a9d0f248"), QByteArray(100, 'n')));
    ASSERT_TRUE(PutFile(folder + QStringLiteral("/Harbour.bvp.old-2736-0a1b0a1b0a1b0a1b"), "<project>\n"));
    ASSERT_EQ(CProjectArchive::Write(folder, target), 0);
    files.clear();
    for (const QString& name : QString::fromUtf8(bvtest::RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), target}, {}, &code))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!name.endsWith(QLatin1Char('/')))
            files << name;
    EXPECT_EQ(files, QStringList({QStringLiteral("Harbour.bvp"), QStringLiteral("RawData/RAW00001.RAW")}));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/RawData/RAW00001.RAW.new-2736-03c5e1b7a9d0f248")));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Harbour.bvp.old-2736-0a1b0a1b0a1b0a1b")));

    // A file that cannot be read (a dangling link), and a target folder that is missing: the old
    // archive stays as it was, and the log and the caller are told the archive chosen, the reason
    // and what is left there.
    const QByteArray complete = FileBytes(target);
    const QString link = folder + QStringLiteral("/RawData/link.txt");
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone.txt"), link));
    const QString missing = QFileInfo(target).path() + QStringLiteral("/missing/Harbour.zip");
    const struct {
        QString target;
        QString told;
    } cases[] = {
        {target, QStringLiteral("The project cannot be archived to [%1]: [%2] cannot be read: No such file or directory. "
                                "The archive there before is left as it was.")
                     .arg(target, link)},
        {missing, QStringLiteral("The project cannot be archived to [%1]: the archive cannot be written: Cannot create "
                                 "%1.part for output: No such file or directory. No archive was written.")
                      .arg(missing)},
    };
    for (const auto& c : cases) {
        bvtest::CLogCapture log;
        QString failure;
        EXPECT_EQ(CProjectArchive::Write(folder, c.target, &failure), -1);
        EXPECT_EQ(failure.toStdString(), c.told.toStdString());
        EXPECT_EQ(log.Texts(LOG_ERROR).join(QLatin1Char('\n')).toStdString(), ("[Archive-Project] " + c.told).toStdString());
        if (c.target == target)
            QFile::remove(link);
    }
    EXPECT_EQ(FileBytes(target), complete);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
}

// A project's archive carries every recording of RawData and Backups, a surveyor's own copies of
// recordings among them whatever they are named like, and nothing a save left that did not end:
// this version's temporaries and an earlier version's, whose files begin with the NAM line of the
// recording they were a save of.
TEST(ProjectArchiveWrite, CarriesTheSurveyorsCopiesOfRecordingsAndNoSavesLeftovers)
{
    BV_REQUIRE_PEER("bsdtar");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("archive-copies"));
    const QByteArray one = "NAM RAW00001\r\nCMT\r\nPOS 00000003 00000005 1700000000.500\r\n";
    const QByteArray two = "NAM RAW00002\r\nCMT\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool archived;
    } files[] = {
        {"Harbour.bvp", "<project>\n</project>\n", true},
        {"RawData/RAW00001", one, true},
        {"RawData/RAW00002", two, true},
        {"RawData/RAW00001.old-2023-05", one, true},
        {"RawData/RAW00002.new-before-edit", two, true},
        {"RawData/RAW00001.old-original", one, true},
        {"RawData/RAW00001.old-retired", one, true},
        {"RawData/RAW00001.old-2024-abc", two, true},           // a save of another recording's name
        {"Backups/RAW00001.old-retired", one, true},
        {"RawData/RAW00001.new-2736-03c5e1b7a9d0f248", one, false},
        {"RawData/RAW00001.new-2736-k4g", one, false},
        {"RawData/RAW00002.old-15-1z141z3", two, false},
        {"Backups/RAW00001.new-2736-sijk4g", one, false},
        {"Backups/RAW00002.new-2736-ijk4g", "", false},
    };
    QStringList expected;
    for (const auto& f : files) {
        ASSERT_TRUE(PutFile(folder + QLatin1Char('/') + QLatin1String(f.name), f.bytes));
        if (f.archived)
            expected << QLatin1String(f.name);
    }
    const QString target = bvtest::NewTempFolder(QStringLiteral("archives-copies")) + QStringLiteral("/Harbour.zip");
    ASSERT_EQ(CProjectArchive::Write(folder, target), 0);
    int code = -1;
    const QString listing = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), target}, {}, &code));
    ASSERT_EQ(code, 0) << listing.toStdString();
    QStringList archived;
    for (const QString& name : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!name.endsWith(QLatin1Char('/')))
            archived << name;
    archived.sort();
    expected.sort();
    EXPECT_EQ(archived.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    // Each archived with its bytes, and left as it was.
    for (const auto& f : files) {
        EXPECT_EQ(FileBytes(folder + QLatin1Char('/') + QLatin1String(f.name)), f.bytes) << f.name;
        if (!f.archived)
            continue;
        const QByteArray inside = bvtest::RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), target, QLatin1String(f.name)}, {}, &code);
        EXPECT_EQ(code, 0) << f.name;
        EXPECT_EQ(inside, f.bytes) << f.name;
    }
}
