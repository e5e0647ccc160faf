#include "platform/FileLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bvplatform {
namespace {

QString Reason(int error)
{
    // A name others can write may be turned into a link to any file: it is never followed.
    if (error == ELOOP)
        return QStringLiteral("it is a symbolic link, which is not followed");
    return QString::fromLocal8Bit(std::strerror(error));
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock of the open file description without waiting: 0, or why not (EWOULDBLOCK while
// another holds it). A look (IsHeld) holds the lock shared for an instant; a take that meets
// only looks tries again, so that a look never keeps a start out.
int LockExclusive(int fd)
{
    for (int tries = 0;; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || tries >= 1000)
            return error;
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
            return errno == EINTR ? EWOULDBLOCK : errno;
        ::flock(fd, LOCK_UN);
        ::sched_yield();
    }
}

} // namespace

CFileLock::~CFileLock()
{
    Release();
}

CFileLock::CFileLock(CFileLock&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_error(std::move(other.m_error)),
      m_readOnly(std::move(other.m_readOnly))
{
    other.m_fd = -1;
}

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_readOnly = std::move(other.m_readOnly);
        other.m_fd = -1;
    }
    return *this;
}

CFileLock::Result CFileLock::Take(const QString& path, bool create)
{
    Release();
    m_path = path;
    m_error.clear();
    const QByteArray name = QFile::encodeName(path);
    // A file deleted by its last holder between our open and our lock is no lock: open again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
        QString readOnly;
        if (fd < 0) {
            // A file this user may only read (made by another user, or kept read-only) is locked
            // all the same: the lock asks for no write access.
            const int writeError = errno;
            if (writeError == ELOOP) {
                m_error = Reason(writeError);
                return Unavailable;
            }
            fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
            if (fd < 0) {
                m_error = Reason(writeError);
                return Unavailable;
            }
            readOnly = Reason(writeError);
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            const int error = errno;
            ::close(fd);
            // Not a file to lock: why it could not be opened for writing (a folder) says more.
            m_error = S_ISREG(opened.st_mode) ? Reason(error)
                : !readOnly.isEmpty()         ? readOnly
                                              : QStringLiteral("it is not a regular file");
            return Unavailable;
        }
        if (const int error = LockExclusive(fd)) {
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Held;
            // A network file system may lock only files open for writing.
            m_error = readOnly.isEmpty() || error != EBADF
                ? Reason(error)
                : QStringLiteral("it can only be read here (%1), and its file system locks only a file open for writing")
                      .arg(readOnly);
            return Unavailable;
        }
        struct stat named {};
        if (::lstat(name.constData(), &named) == 0 && SameFile(named, opened)) {
            // Blocking from here: reads and writes of a regular file do not wait anyway.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            m_fd = fd;
            m_readOnly = readOnly;
            return Taken;
        }
        ::close(fd);
        if (!create) {
            m_error = Reason(ENOENT);
            return Unavailable;
        }
    }
    m_error = QStringLiteral("the file was replaced again and again");
    return Unavailable;
}

bool CFileLock::IsOn(const QString& path) const
{
    if (m_fd < 0)
        return false;
    struct stat own {};
    struct stat named {};
    return ::fstat(m_fd, &own) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 && SameFile(own, named);
}

QByteArray CFileLock::Read(qint64 limit) const
{
    QByteArray text;
    if (m_fd < 0 || limit <= 0)
        return text;
    text.resize(static_cast<qsizetype>(limit));
    qint64 got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(m_fd, text.data() + got, static_cast<size_t>(limit - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    text.resize(static_cast<qsizetype>(got));
    return text;
}

bool CFileLock::Write(const QByteArray& text)
{
    if (m_fd < 0)
        return false;
    if (!m_readOnly.isEmpty()) {
        m_error = QStringLiteral("it can only be read here (%1)").arg(m_readOnly);
        return false;
    }
    // The new text first, then the end cut behind it: the file never stands empty.
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(m_fd, text.constData() + done, static_cast<size_t>(text.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = n < 0 ? Reason(errno) : QStringLiteral("nothing could be written");
            return false;
        }
        done += n;
    }
    if (::ftruncate(m_fd, static_cast<off_t>(text.size())) != 0) {
        m_error = Reason(errno);
        return false;
    }
    return true;
}

void CFileLock::Release(bool remove)
{
    if (m_fd < 0)
        return;
    if (remove && IsOn(m_path))
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);   // the lock goes with the last descriptor of its open file description
    m_fd = -1;
    m_readOnly.clear();
}

bool CFileLock::IsHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A shared lock taken for an instant: refused while a holder has it, and a take meeting it
    // tries again (see LockExclusive). Closing the descriptor frees it.
    struct stat info {};
    const bool held = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool CFileLock::ReadSmallFile(const QString& path, qint64 limit, QByteArray& text)
{
    text.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit) {
        ::close(fd);
        return false;
    }
    text.resize(static_cast<qsizetype>(limit) + 1);
    qint64 got = 0;
    while (got <= limit) {
        const ssize_t n = ::read(fd, text.data() + got, static_cast<size_t>(limit + 1 - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    text.resize(static_cast<qsizetype>(got));
    return got <= limit;
}

// ---------------------------------------------------------------------------------------------

CFolderLock::~CFolderLock()
{
    Release();
}

CFolderLock::CFolderLock(CFolderLock&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_error(std::move(other.m_error))
{
    other.m_fd = -1;
}

CFolderLock& CFolderLock::operator=(CFolderLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        other.m_fd = -1;
    }
    return *this;
}

CFileLock::Result CFolderLock::Take(const QString& folder)
{
    Release();
    m_path = folder;
    m_error.clear();
    // Reading is all the lock asks for: every user who may list the folder meets the same lock,
    // whatever the first one's umask made of the files in it.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return CFileLock::Unavailable;
    }
    if (const int error = LockExclusive(fd)) {
        ::close(fd);
        if (error == EWOULDBLOCK)
            return CFileLock::Held;
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return CFileLock::Unavailable;
    }
    m_fd = fd;
    return CFileLock::Taken;
}

bool CFolderLock::IsOn(const QString& folder) const
{
    if (m_fd < 0)
        return false;
    struct stat own {};
    struct stat named {};
    return ::fstat(m_fd, &own) == 0 && ::stat(QFile::encodeName(folder).constData(), &named) == 0 && SameFile(own, named);
}

void CFolderLock::Release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

CFolderLock CFolderLock::Share() const
{
    CFolderLock shared;
    shared.m_path = m_path;
    if (m_fd < 0)
        return shared;
    shared.m_fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (shared.m_fd < 0)
        shared.m_error = QString::fromLocal8Bit(std::strerror(errno));
    return shared;
}

bool CFolderLock::IsHeld(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace bvplatform
