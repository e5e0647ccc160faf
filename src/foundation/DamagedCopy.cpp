#include "foundation/DamagedCopy.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of the bytes, going on after short writes; false with errno set when a write fails.
bool WriteAllBytes(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Reads up to size bytes, going on after short reads; the count read (less only at the end of the
// file), or -1 when a read fails.
ssize_t ReadFully(int fd, char* data, ssize_t size)
{
    ssize_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, data + total, static_cast<size_t>(size - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// Copies the open file 'in' into the new file 'target' (which must not exist) with the source's
// permissions and checks the copy holds the source's bytes on disk. Empty when done; else why not
// (the copy is removed). 'taken' tells that an entry of that name exists already.
QString CopyIntoNewFile(int in, const struct stat& source, const QByteArray& target, bool& taken)
{
    taken = false;
    const qint64 size = source.st_size;
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source.st_mode & 0777);
    if (out < 0) {
        taken = errno == EEXIST;
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    QString why;
    if (::lseek(in, 0, SEEK_SET) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        char block[1 << 16];
        for (;;) {
            const ssize_t got = ::read(in, block, sizeof block);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                why = QStringLiteral("the file cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            if (got == 0)
                break;
            if (!WriteAllBytes(out, block, got)) {
                why = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
        }
    }
    if (why.isEmpty() && ::fsync(out) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (::close(out) != 0 && why.isEmpty())
        why = QString::fromLocal8Bit(std::strerror(errno));
    struct stat copied {};
    if (why.isEmpty() && (::stat(target.constData(), &copied) != 0 || copied.st_size != size))
        why = QStringLiteral("the copy holds %1 of the file's %2 bytes").arg(static_cast<qint64>(copied.st_size)).arg(size);
    if (!why.isEmpty())
        ::unlink(target.constData());
    return why;
}

// True when the entry 'name' is a regular file (a link is not followed) that holds exactly the bytes
// of the open file 'in'.
bool HoldsTheSameBytes(int in, const struct stat& source, const QByteArray& name)
{
    const int other = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (other < 0)
        return false;
    struct stat info {};
    bool same = ::fstat(other, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == source.st_size &&
                ::lseek(in, 0, SEEK_SET) == 0;
    static constexpr ssize_t kBlock = 1 << 16;
    std::unique_ptr<char[]> mine(same ? new char[kBlock] : nullptr);
    std::unique_ptr<char[]> theirs(same ? new char[kBlock] : nullptr);
    while (same) {
        const ssize_t got = ReadFully(in, mine.get(), kBlock);
        same = got >= 0 && ReadFully(other, theirs.get(), kBlock) == got && std::memcmp(mine.get(), theirs.get(), static_cast<size_t>(got)) == 0;
        if (got <= 0)
            break;
    }
    ::close(other);
    return same;
}

} // namespace

QString KeepDamagedCopy(const QString& file, QString* why)
{
    QString reason;
    QString kept;
    const int in = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    struct stat source {};
    if (in < 0 || ::fstat(in, &source) != 0) {
        reason = QStringLiteral("[%1] cannot be read: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        constexpr int kMostCopies = 999;
        for (int n = 1; n <= kMostCopies && kept.isEmpty() && reason.isEmpty(); ++n) {
            const QString name = file + QStringLiteral(".damaged") + (n > 1 ? QStringLiteral(".%1").arg(n) : QString());
            bool taken = false;
            const QString failed = CopyIntoNewFile(in, source, QFile::encodeName(name), taken);
            if (failed.isEmpty() || (taken && HoldsTheSameBytes(in, source, QFile::encodeName(name))))
                kept = name;   // a copy kept before (by an earlier start) that holds these bytes serves
            else if (!taken)
                reason = QStringLiteral("[%1] could not be written: %2").arg(name, failed);
            else if (n == kMostCopies)
                reason = QStringLiteral("[%1] and the %2 names before it are taken").arg(name).arg(kMostCopies - 1);
        }
    }
    if (in >= 0)
        ::close(in);
    if (why)
        *why = reason;
    return kept;
}
