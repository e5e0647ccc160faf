#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileLock.h"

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
QString FigureAsNobody(const QString& path)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        QByteArray text = "cannot become nobody";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            text = LockFigure(path).toUtf8();
        const bool sent = ::write(pipeFds[1], text.constData(), static_cast<size_t>(text.size())) == text.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += " (the child failed)";
    return QString::fromUtf8(text);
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
        const QString path = folder.filePath(QStringLiteral(".demo.bvp.lock"));
        if (c.fileMode >= 0) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("pid 1\n");
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.fileMode)), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), c.folderMode), 0);
        EXPECT_EQ(FigureAsNobody(path).toStdString(), c.figure.toStdString()) << c.name;
        // Root's own locks of it: unchanged.
        CFileLock own;
        EXPECT_EQ(own.Take(path), CFileLock::Taken) << c.name;
    }
}
