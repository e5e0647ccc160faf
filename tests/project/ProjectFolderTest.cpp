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

// Projects in different folders whose written sub-folders are links to one shared folder meet
// one lock there: while the first holds its project, the second is kept out (the held
// sub-folder named, its own folder left free, no note written); a sub-folder linked in after
// the project opened is taken before a recording; a program going from one project to another
// that shares the folder keeps it; a link to the project folder itself is the project's lock.
TEST(ProjectFolder, AWrittenSubFolderReachedFromTwoProjectsIsHeldByOne)
{
    const QString root = QFileInfo(bvtest::NewTempFolder(QStringLiteral("shared"))).canonicalFilePath();
    const QString shared = root + QStringLiteral("/shared");
    const QString second = root + QStringLiteral("/second");
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(second));
    for (const QString& name : CProjectFolder::WrittenSubFolders()) {
        SCOPED_TRACE(qPrintable(name));
        const QString a = root + QStringLiteral("/A-") + name;
        const QString b = root + QStringLiteral("/B-") + name;
        ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
        Put(a + QStringLiteral("/demo.bvp"), "<project/>\n");
        Put(b + QStringLiteral("/demo.bvp"), "<project/>\n");
        // A's other sub-folders: real ones, and one linked to A itself.
        if (name != QStringLiteral("Backups")) {
            ASSERT_TRUE(QDir().mkpath(a + QStringLiteral("/Backups")));
        }
        if (name != QStringLiteral("Maps")) {
            ASSERT_TRUE(QFile::link(a, a + QStringLiteral("/Maps")));
        }
        ASSERT_TRUE(QFile::link(shared, a + QLatin1Char('/') + name));
        ASSERT_TRUE(QFile::link(shared, b + QLatin1Char('/') + name));

        CProjectFolder first;
        ASSERT_EQ(first.Lock(a + QStringLiteral("/demo.bvp"), "first\n"), bvplatform::CFileLock::Taken);
        EXPECT_EQ(first.HeldSubFolder(), QString());
        EXPECT_TRUE(bvplatform::CFolderLock::IsHeld(shared));

        CProjectFolder other;
        EXPECT_EQ(other.Lock(b + QStringLiteral("/demo.bvp"), "other\n"), bvplatform::CFileLock::Held);
        EXPECT_EQ(other.HeldSubFolder(), b + QLatin1Char('/') + name);
        EXPECT_FALSE(other.IsLocked());
        EXPECT_FALSE(CProjectFolder::IsHeld(b + QStringLiteral("/demo.bvp")));
        QStringList inB = QDir(b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        inB.sort();
        QStringList expected{name, QStringLiteral("demo.bvp")};
        expected.sort();
        EXPECT_EQ(inB, expected);

        // Going from A to B in the program that holds A keeps the shared folder.
        CProjectFolder next;
        EXPECT_EQ(next.Lock(b + QStringLiteral("/demo.bvp"), "next\n", &first), bvplatform::CFileLock::Taken);
        EXPECT_TRUE(bvplatform::CFolderLock::IsHeld(shared));
        first.Unlock();
        EXPECT_TRUE(bvplatform::CFolderLock::IsHeld(shared));
        next.Unlock();
        EXPECT_FALSE(bvplatform::CFolderLock::IsHeld(shared));
        EXPECT_FALSE(bvplatform::CFolderLock::IsHeld(a));
    }

    // Linked in after the project opened: taken before a recording, or the recording refused.
    const QString c = root + QStringLiteral("/C");
    ASSERT_TRUE(QDir().mkpath(c));
    Put(c + QStringLiteral("/demo.bvp"), "<project/>\n");
    Put(second + QStringLiteral("/demo.bvp"), "<project/>\n");
    CProjectFolder holder;
    ASSERT_EQ(holder.Lock(second + QStringLiteral("/demo.bvp"), "holder\n"), bvplatform::CFileLock::Taken);
    CProjectFolder late;
    ASSERT_EQ(late.Lock(c + QStringLiteral("/demo.bvp"), "late\n"), bvplatform::CFileLock::Taken);
    ASSERT_TRUE(QFile::link(shared, c + QStringLiteral("/RawData")));
    EXPECT_EQ(late.LockSubFolders(), bvplatform::CFileLock::Taken);
    EXPECT_TRUE(bvplatform::CFolderLock::IsHeld(shared));
    ASSERT_TRUE(QFile::link(shared, second + QStringLiteral("/RawData")));
    EXPECT_EQ(holder.LockSubFolders(), bvplatform::CFileLock::Held);
    EXPECT_EQ(holder.HeldSubFolder(), second + QStringLiteral("/RawData"));
    EXPECT_TRUE(holder.IsLocked());
    late.Unlock();
    EXPECT_EQ(holder.LockSubFolders(), bvplatform::CFileLock::Taken);
    EXPECT_EQ(holder.HeldSubFolder(), QString());
}

// A program going to a project that writes a folder its open project holds (the folder itself or
// a sub-folder) keeps that folder through both; a move that is refused leaves the open project
// holding all it held; a sub-folder pointed elsewhere lets go of the folder it reached before.
TEST(ProjectFolder, GoingToAProjectThatReachesTheOpenOnesFoldersKeepsThem)
{
    const QString root = QFileInfo(bvtest::NewTempFolder(QStringLiteral("switch"))).canonicalFilePath();
    const auto project = [&root](const QString& name) {
        const QString folder = root + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        Put(folder + QStringLiteral("/demo.bvp"), "<project/>\n");
        return folder;
    };
    using bvplatform::CFileLock;
    using bvplatform::CFolderLock;

    // The new project's RawData is the open project's folder.
    {
        const QString p1 = project(QStringLiteral("A1")), p2 = project(QStringLiteral("A2"));
        ASSERT_TRUE(QFile::link(p1, p2 + QStringLiteral("/RawData")));
        CProjectFolder open, next;
        ASSERT_EQ(open.Lock(p1 + QStringLiteral("/demo.bvp"), "open\n"), CFileLock::Taken);
        EXPECT_EQ(next.Lock(p2 + QStringLiteral("/demo.bvp"), "next\n", &open), CFileLock::Taken);
        EXPECT_EQ(next.HeldSubFolder(), QString());
        open.Unlock();
        EXPECT_TRUE(CFolderLock::IsHeld(p1));
        next.Unlock();
        EXPECT_FALSE(CFolderLock::IsHeld(p1));
        EXPECT_FALSE(CFolderLock::IsHeld(p2));
    }
    // The open project's RawData is the new project's folder.
    {
        const QString p1 = project(QStringLiteral("B1")), p2 = project(QStringLiteral("B2"));
        ASSERT_TRUE(QFile::link(p2, p1 + QStringLiteral("/RawData")));
        CProjectFolder open, next;
        ASSERT_EQ(open.Lock(p1 + QStringLiteral("/demo.bvp"), "open\n"), CFileLock::Taken);
        EXPECT_EQ(next.Lock(p2 + QStringLiteral("/demo.bvp"), "next\n", &open), CFileLock::Taken);
        open.Unlock();
        EXPECT_TRUE(CFolderLock::IsHeld(p2));
        EXPECT_FALSE(CFolderLock::IsHeld(p1));
        next.Unlock();
        EXPECT_FALSE(CFolderLock::IsHeld(p2));
    }
    // Both write one RawData; the new one's Backups is held elsewhere: refused, and the open
    // project still holds the shared RawData.
    {
        const QString s = root + QStringLiteral("/S"), x = root + QStringLiteral("/X");
        ASSERT_TRUE(QDir().mkpath(s) && QDir().mkpath(x));
        const QString p1 = project(QStringLiteral("C1")), p2 = project(QStringLiteral("C2"));
        ASSERT_TRUE(QFile::link(s, p1 + QStringLiteral("/RawData")));
        ASSERT_TRUE(QFile::link(s, p2 + QStringLiteral("/RawData")));
        ASSERT_TRUE(QFile::link(x, p2 + QStringLiteral("/Backups")));
        CFolderLock elsewhere;
        ASSERT_EQ(elsewhere.Take(x), CFileLock::Taken);
        CProjectFolder open, next;
        ASSERT_EQ(open.Lock(p1 + QStringLiteral("/demo.bvp"), "open\n"), CFileLock::Taken);
        EXPECT_EQ(next.Lock(p2 + QStringLiteral("/demo.bvp"), "next\n", &open), CFileLock::Held);
        EXPECT_EQ(next.HeldSubFolder(), p2 + QStringLiteral("/Backups"));
        EXPECT_FALSE(next.IsLocked());
        EXPECT_TRUE(open.IsLocked());
        EXPECT_TRUE(CFolderLock::IsHeld(s));
        open.Unlock();
        EXPECT_FALSE(CFolderLock::IsHeld(s));
    }
    // RawData pointed from Y1 to Y2 while open.
    {
        const QString y1 = root + QStringLiteral("/Y1"), y2 = root + QStringLiteral("/Y2");
        ASSERT_TRUE(QDir().mkpath(y1) && QDir().mkpath(y2));
        const QString p = project(QStringLiteral("D"));
        ASSERT_TRUE(QFile::link(y1, p + QStringLiteral("/RawData")));
        CProjectFolder open;
        ASSERT_EQ(open.Lock(p + QStringLiteral("/demo.bvp"), "open\n"), CFileLock::Taken);
        EXPECT_TRUE(CFolderLock::IsHeld(y1));
        ASSERT_TRUE(QFile::remove(p + QStringLiteral("/RawData")));
        ASSERT_TRUE(QFile::link(y2, p + QStringLiteral("/RawData")));
        EXPECT_EQ(open.LockSubFolders(), CFileLock::Taken);
        EXPECT_FALSE(CFolderLock::IsHeld(y1));
        EXPECT_TRUE(CFolderLock::IsHeld(y2));
    }
}
