#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileLock.h"
#include "support/TestSupport.h"

using namespace bvplatform;

namespace {

QString ResultName(CFileLock::Result result)
{
    return result == CFileLock::Taken ? QStringLiteral("taken") : result == CFileLock::Held ? QStringLiteral("held")
                                                                                            : QStringLiteral("unavailable");
}

// What a user who may not write the lock file sees of it: two locks of one program on it, the
// look between them, the rewrite of its text, and the lock again once the first lets go.
QString LockFigure(const QString& path)
{
    CFileLock first;
    CFileLock second;
    QString figure = ResultName(first.Take(path));
    if (!first.Error().isEmpty())
        figure += QStringLiteral(" (%1)").arg(first.Error());
    figure += QStringLiteral("; second %1").arg(ResultName(second.Take(path)));
    figure += QStringLiteral("; looked %1").arg(CFileLock::IsHeld(path) ? QStringLiteral("held") : QStringLiteral("free"));
    if (first.IsTaken())
        figure += first.Write("text") ? QStringLiteral("; written") : QStringLiteral("; not written (%1)").arg(first.Error());
    first.Release();
    figure += QStringLiteral("; then %1").arg(ResultName(second.Take(path)));
    second.Release();
    figure += QStringLiteral("; looked %1").arg(CFileLock::IsHeld(path) ? QStringLiteral("held") : QStringLiteral("free"));
    return figure;
}

// The figure as user nobody sees it, from a child process that gives up root's rights.
QString FigureAsNobody(const std::function<QString()>& figure)
{
    return QString::fromStdString(bvtest::RunUnprivileged([&] { return figure().toStdString(); }));
}

} // namespace

// A lock file another user made, or one kept read-only, in a folder this user may write still
// locks: the lock asks only for read access. Only a file that can neither be made nor opened
// leaves the lock unavailable, and the reason says so.
TEST(FileLock, ALockFileThatCanOnlyBeReadStillLocks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const QString held = QStringLiteral("taken; second held; looked held; not written (it can only be read here "
                                        "(Permission denied)); then taken; looked free");
    const struct {
        const char* name;
        mode_t folderMode;
        int fileMode;   // -1: no file
        QString figure;
    } cases[] = {
        {"read-only file, folder writable", 0777, 0444, held},
        {"another user's file, folder writable", 0777, 0644, held},
        {"another user's file, folder read-only", 0755, 0644, held},
        {"file nobody may read", 0777, 0000,
         QStringLiteral("unavailable (Permission denied); second unavailable; looked free; then unavailable; looked free")},
        {"no file, folder read-only", 0755, -1,
         QStringLiteral("unavailable (Permission denied); second unavailable; looked free; then unavailable; looked free")},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder(QStringLiteral("/tmp/bv-lock-XXXXXX"));
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("Bathovista.running"));
        if (c.fileMode >= 0) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("pid 1\n");
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.fileMode)), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), c.folderMode), 0);
        EXPECT_EQ(FigureAsNobody([&] { return LockFigure(path); }).toStdString(), c.figure.toStdString()) << c.name;
        // Root's own locks of it: unchanged.
        CFileLock own;
        EXPECT_EQ(own.Take(path), CFileLock::Taken) << c.name;
    }
}

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// A lock file or run marker whose name someone replaced by a symbolic link is never followed:
// the lock is unavailable and says why, the file the link points to stays byte-identical (or
// is not made when missing), and neither a look nor a read goes through the link.
TEST(FileLock, ALinkAtALockFileNameIsNeverFollowed)
{
    QTemporaryDir folder(QStringLiteral("/tmp/bv-lock-XXXXXX"));
    QTemporaryDir outside(QStringLiteral("/tmp/bv-outside-XXXXXX"));
    ASSERT_TRUE(folder.isValid() && outside.isValid());
    const QString target = outside.filePath(QStringLiteral("precious"));
    const QByteArray precious = "precious text\n";
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(precious);
    }
    const QString missing = outside.filePath(QStringLiteral("missing"));
    const struct {
        const char* name;
        QString pointsTo;
        bool create;
    } cases[] = {
        {"a link to a file", target, true},
        {"a link to a file, opened without making", target, false},
        {"a link to a missing file", missing, true},
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(QStringLiteral(".lock"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(c.pointsTo, path)) << c.name;
        CFileLock lock;
        EXPECT_EQ(ResultName(lock.Take(path, c.create)), QStringLiteral("unavailable")) << c.name;
        EXPECT_EQ(lock.Error(), QStringLiteral("it is a symbolic link, which is not followed")) << c.name;
        EXPECT_FALSE(lock.Write("1\nhost\n0\n")) << c.name;
        EXPECT_FALSE(CFileLock::IsHeld(path)) << c.name;
        QByteArray text = "left";
        EXPECT_FALSE(CFileLock::ReadSmallFile(path, 1024, text)) << c.name;
        EXPECT_EQ(text, QByteArray()) << c.name;
        EXPECT_EQ(Bytes(target), precious) << c.name;
        EXPECT_FALSE(QFileInfo::exists(missing)) << c.name;
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << c.name;
    }
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(),
              "precious");
}

// The lock of a folder is one lock for every path that reaches the folder (a link to it, its
// name with a "." in it) and for every user who may read it, whatever files are in it and
// whoever made them; a user who may not read the folder is told why. The folder is left as it
// was: nothing is made in it.
TEST(FileLock, AFolderLockIsOneLockForEveryPathAndUser)
{
    QTemporaryDir root(QStringLiteral("/tmp/bv-folder-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("project"));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(folder, link));
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);

    CFolderLock first;
    ASSERT_EQ(ResultName(first.Take(folder)), QStringLiteral("taken"));
    EXPECT_TRUE(first.IsOn(link));
    EXPECT_TRUE(first.IsOn(link + QStringLiteral("/.")));
    EXPECT_FALSE(first.IsOn(root.path()));
    QStringList figure;
    for (const QString& path : {folder, link, link + QStringLiteral("/."), folder + QStringLiteral("/../project")}) {
        CFolderLock second;
        figure << QStringLiteral("%1 %2%3").arg(QDir(root.path()).relativeFilePath(path),
                                                 ResultName(second.Take(path)),
                                                 CFolderLock::IsHeld(path) ? QStringLiteral(" looked held") : QString());
    }
    CFolderLock none;
    const QString missing = ResultName(none.Take(root.filePath(QStringLiteral("gone"))));
    figure << QStringLiteral("missing %1 (%2)").arg(missing, none.Error());
    EXPECT_EQ(figure.join(QLatin1Char('\n')).toStdString(),
              "project held looked held\nlink held looked held\nlink held looked held\nproject held looked held\n"
              "missing unavailable (No such file or directory)");

    if (::geteuid() == 0) {
        // Another user: held while this program holds it, the folder open to all (the files in it
        // made under any umask); a folder that user may not read cannot be locked, and says why.
        const auto asNobody = [&] {
            CFolderLock other;
            QString text = ResultName(other.Take(link));
            if (!other.Error().isEmpty())
                text += QStringLiteral(" (%1)").arg(other.Error());
            return text;
        };
        ::chmod(QFile::encodeName(folder).constData(), 0777);
        EXPECT_EQ(FigureAsNobody(asNobody).toStdString(), "held");
        first.Release();
        EXPECT_EQ(FigureAsNobody(asNobody).toStdString(), "taken");
        ::chmod(QFile::encodeName(folder).constData(), 0711);
        EXPECT_EQ(FigureAsNobody(asNobody).toStdString(), "unavailable (Permission denied)");
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    first.Release();
    CFolderLock again;
    EXPECT_EQ(ResultName(again.Take(link)), QStringLiteral("taken"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(),
              "");
}
