// The open project's folder: the file a path reaches, the folder's lock and the holder's note.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "project/ProjectFolder.h"
#include "support/TestSupport.h"

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Restores the umask on leaving.
class CUmask {
public:
    explicit CUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~CUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

// The project file a path names: a link to the file (through a chain of links, relative or
// absolute) is the file it reaches, and its folder is the project's; a path through a link to
// the folder, a file that is no link and a link to nothing stay as named.
TEST(ProjectFolder, TheProjectIsTheFileALinkReaches)
{
    const QString root = QFileInfo(bvtest::NewTempFolder(QStringLiteral("reach"))).canonicalFilePath();
    const QString demo = root + QStringLiteral("/Demo");
    const QString other = root + QStringLiteral("/L");
    ASSERT_TRUE(QDir().mkpath(demo) && QDir().mkpath(other));
    Put(demo + QStringLiteral("/demo.bvp"), "<project/>\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("../Demo/demo.bvp"), other + QStringLiteral("/link.bvp")));
    ASSERT_TRUE(QFile::link(other + QStringLiteral("/link.bvp"), other + QStringLiteral("/chain.bvp")));
    ASSERT_TRUE(QFile::link(demo, root + QStringLiteral("/folderlink")));
    ASSERT_TRUE(QFile::link(QStringLiteral("nothing.bvp"), other + QStringLiteral("/dangling.bvp")));
    const struct {
        QString named, file, folder;
    } cases[] = {
        {demo + QStringLiteral("/demo.bvp"), demo + QStringLiteral("/demo.bvp"), demo},
        {other + QStringLiteral("/link.bvp"), demo + QStringLiteral("/demo.bvp"), demo},
        {other + QStringLiteral("/chain.bvp"), demo + QStringLiteral("/demo.bvp"), demo},
        {root + QStringLiteral("/folderlink/demo.bvp"), root + QStringLiteral("/folderlink/demo.bvp"),
         root + QStringLiteral("/folderlink")},
        {other + QStringLiteral("/dangling.bvp"), other + QStringLiteral("/dangling.bvp"), other},
        {other + QStringLiteral("/new.bvp"), other + QStringLiteral("/new.bvp"), other},
        {QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        CProjectFolder project;
        project.SetProject(c.named);
        EXPECT_EQ(project.ProjectFile(), c.file) << qPrintable(c.named);
        EXPECT_EQ(project.Folder(), c.folder) << qPrintable(c.named);
        EXPECT_EQ(CProjectFolder::FolderOf(c.named), c.folder) << qPrintable(c.named);
        EXPECT_EQ(project.SubFolder(QStringLiteral("RawData")),
                  c.folder.isEmpty() ? QString() : c.folder + QStringLiteral("/RawData")) << qPrintable(c.named);
        EXPECT_FALSE(project.IsLocked());
    }
}

// The holder's note is written by a new file renamed over its name: a note someone replaced by
// a link (to a file outside, or to nothing) is replaced, never written through, and the file
// it pointed to stays byte-identical (or is not made). The note is readable by every user under
// any umask, is read without following a link, and leaves with the lock only when it is still
// this holder's.
TEST(ProjectFolder, TheHoldersNoteIsNeverWrittenThroughALink)
{
    const QString root = QFileInfo(bvtest::NewTempFolder(QStringLiteral("note"))).canonicalFilePath();
    const QString outside = root + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString precious = outside + QStringLiteral("/precious");
    const QString missing = outside + QStringLiteral("/missing");
    Put(precious, "precious text\n");
    const QByteArray identity = "4628\nhost\n1700000000000\n";
    const struct {
        const char* name;
        QString linkTo;   // empty: no note there
        bool replacedMeanwhile;
    } cases[] = {
        {"no note", QString(), false},
        {"a link to a file outside", precious, false},
        {"a link to a missing file", missing, false},
        {"a note replaced by another file while held", QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + QStringLiteral("/") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        ASSERT_TRUE(QDir().mkpath(folder));
        Put(folder + QStringLiteral("/demo.bvp"), "<project/>\n");
        const QString note = CProjectFolder::NotePath(folder);
        if (!c.linkTo.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.linkTo, note));
        }
        EXPECT_EQ(CProjectFolder::HolderNote(folder + QStringLiteral("/demo.bvp")), QByteArray());
        {
            CUmask strict(077);
            CProjectFolder project;
            ASSERT_EQ(project.Lock(folder + QStringLiteral("/demo.bvp"), identity), bvplatform::CFileLock::Taken);
            EXPECT_EQ(project.NoteError(), QString());
            const QFileInfo written(note);
            EXPECT_FALSE(written.isSymLink());
            EXPECT_TRUE(written.isFile());
            struct stat mode {};
            ASSERT_EQ(::lstat(QFile::encodeName(note).constData(), &mode), 0);
            EXPECT_EQ(mode.st_mode & 07777, 0644u);
            EXPECT_EQ(Bytes(note), identity);
            EXPECT_EQ(CProjectFolder::HolderNote(folder + QStringLiteral("/demo.bvp")), identity);
            EXPECT_TRUE(CProjectFolder::IsHeld(folder + QStringLiteral("/demo.bvp")));
            if (c.replacedMeanwhile) {
                QFile::remove(note);
                Put(note, "someone else's\n");
            }
        }
        EXPECT_FALSE(CProjectFolder::IsHeld(folder + QStringLiteral("/demo.bvp")));
        EXPECT_EQ(Bytes(note), c.replacedMeanwhile ? QByteArray("someone else's\n") : QByteArray("<missing>"));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(),
                  c.replacedMeanwhile ? ".bathovista-holder demo.bvp" : "demo.bvp");
        EXPECT_EQ(Bytes(precious), QByteArray("precious text\n"));
        EXPECT_FALSE(QFileInfo::exists(missing));
        // A link at the note's name is never read through.
        if (!c.linkTo.isEmpty()) {
            QFile::remove(note);
            ASSERT_TRUE(QFile::link(precious, note));
            CProjectFolder holder;
            ASSERT_EQ(holder.Lock(folder + QStringLiteral("/demo.bvp"), QByteArray()), bvplatform::CFileLock::Taken);
            QFile::remove(note);
            ASSERT_TRUE(QFile::link(precious, note));
            EXPECT_EQ(CProjectFolder::HolderNote(folder + QStringLiteral("/demo.bvp")), QByteArray());
            holder.Unlock();
            EXPECT_TRUE(QFileInfo(note).isSymLink()) << "a note that is not this holder's stays";
            EXPECT_EQ(Bytes(precious), QByteArray("precious text\n"));
        }
    }
}
