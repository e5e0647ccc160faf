#include "foundation/WholeFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void SetWhy(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
}

// The file a chain of symbolic links ends at (the path itself when it is no link): that file is
// replaced, every link of the chain stays as it is. A link that leads nowhere yet gives the file it
// names. Empty, with errno set, for a loop or a link that cannot be read.
QByteArray LinkTarget(const QByteArray& path)
{
    QByteArray at = path;
    for (int hop = 0;; ++hop) {
        struct stat entry {};
        if (::lstat(at.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return at;
        if (hop == 40) {
            errno = ELOOP;
            return QByteArray();
        }
        QByteArray to(static_cast<qsizetype>(entry.st_size > 0 ? entry.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(at.constData(), to.data(), static_cast<std::size_t>(to.size()));
        if (length < 0)
            return QByteArray();
        if (length >= to.size()) {   // the link changed under us; read it again
            --hop;
            continue;
        }
        to.truncate(length);
        if (!to.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            if (slash >= 0)
                to = at.left(slash + 1) + to;
        }
        at = to;
    }
}

// Gives the new file behind fd the owner, group and permissions of the old file: the owner and
// group where this process may give them (root may; another user only a group it belongs to),
// then the permissions (a change of owner clears the set-id bits). Where neither is allowed the
// new file stays the writer's, as any file it makes.
void TakeOwnership(int fd, const struct stat& old)
{
    const bool owned =
        ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    static_cast<void>(owned);
    ::fchmod(fd, old.st_mode & 07777);
}

// A file the user may not write is not replaced, though its folder would let a new file take its
// name: a read-only file (0444, another user's file) is refused as the kernel would refuse
// writing it, with the kernel's reason (root may write any file and so replaces it). False with
// errno set.
bool MayReplace(const QByteArray& target)
{
    return ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0;
}

} // namespace

namespace {

// The temporary names this run has made and not done with yet, by file name (the random part
// makes each one of its own, whatever folder or link it is reached through): what a writer of
// this run is at work on is never taken for what a writer that no longer runs left, whatever
// process number that one had.
constexpr int kTemporaryRandomDigits = 16;

struct CLiveTemporaries {
    std::mutex lock;
    QSet<QByteArray> names;
};

CLiveTemporaries& LiveTemporaries()
{
    static auto* live = new CLiveTemporaries;
    return *live;
}

QByteArray FileNameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

QByteArray WholeFileTemporaryName(const QByteArray& target, bool aside)
{
    // The random part always has its full width, so that a name of this kind is never one a
    // person would give a file ("RAW00001.new-2024-b", "RAW00001.old-2023-05").
    char random[kTemporaryRandomDigits + 1];
    std::snprintf(random, sizeof random, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
    const QByteArray name = target + (aside ? ".old-" : ".new-") +
                            QByteArray::number(static_cast<qulonglong>(::getpid())) + '-' +
                            QByteArray(random, kTemporaryRandomDigits);
    CLiveTemporaries& live = LiveTemporaries();
    std::lock_guard<std::mutex> guard(live.lock);
    live.names.insert(FileNameOf(name));
    return name;
}

void ReleaseWholeFileTemporary(const QByteArray& name)
{
    if (name.isEmpty())
        return;
    CLiveTemporaries& live = LiveTemporaries();
    std::lock_guard<std::mutex> guard(live.lock);
    live.names.remove(FileNameOf(name));
}

bool IsLiveWholeFileTemporary(const QString& path)
{
    const QByteArray name = FileNameOf(QFile::encodeName(path));
    CLiveTemporaries& live = LiveTemporaries();
    std::lock_guard<std::mutex> guard(live.lock);
    return live.names.contains(name);
}

namespace {

// The parts of a name in the writers' form: NAME, a dot, "new" or "old", a dash, the process
// number (digits, no leading zero), a dash and the random part: 16 lowercase hexadecimal digits
// (current), or a 32-bit number in base 36, lowercase with no leading zero, of 'fewest' to 7
// digits (what earlier versions wrote). False for any other name.
struct STemporaryName {
    qsizetype dot = -1;      // of ".new-" / ".old-"
    bool aside = false;
    bool current = false;    // the random part as this version writes it
};

bool ParseTemporaryName(const QString& name, qsizetype fewest, STemporaryName& parts)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype second = name.lastIndexOf(QLatin1Char('-'));
    if (second <= slash + 1)
        return false;
    const QStringView random = QStringView(name).mid(second + 1);
    const auto all = [&random](auto&& digit) {
        return std::all_of(random.begin(), random.end(), [&digit](QChar c) { return digit(c.unicode()); });
    };
    const auto decimal = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const bool current = random.size() == kTemporaryRandomDigits &&
                         all([&decimal](char16_t c) { return decimal(c) || (c >= u'a' && c <= u'f'); });
    bool earlier = false;
    if (!current && random.size() >= fewest && random.size() <= 7 && random[0] != QLatin1Char('0') &&
        all([&decimal](char16_t c) { return decimal(c) || (c >= u'a' && c <= u'z'); })) {
        bool ok = false;
        const qulonglong value = random.toString().toULongLong(&ok, 36);
        earlier = ok && value <= 0xffffffffull;
    }
    if (!current && !earlier)
        return false;
    qsizetype first = second;
    while (first - 1 > slash && name[first - 1] >= QLatin1Char('0') && name[first - 1] <= QLatin1Char('9'))
        --first;
    const qsizetype digits = second - first;
    if (digits == 0 || digits > 10 || name[first] == QLatin1Char('0'))
        return false;
    --first;   // the dash before the process number
    if (first <= slash + 1 || name[first] != QLatin1Char('-'))
        return false;
    const qsizetype dot = first - 4;
    if (dot <= slash + 1 || name[dot] != QLatin1Char('.'))
        return false;
    const QStringView kind = QStringView(name).mid(dot + 1, 3);
    if (kind != QLatin1String("new") && kind != QLatin1String("old"))
        return false;
    parts.dot = dot;
    parts.aside = kind == QLatin1String("old");
    parts.current = current;
    return true;
}

// A recording's file name: "RAW" and five digits.
bool IsRecordingName(QStringView name)
{
    return name.size() == 8 && name.startsWith(QLatin1String("RAW")) &&
           std::all_of(name.begin() + 3, name.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// True when the file at path begins with the line "NAM <recording>" that every save of that
// recording writes first, or holds only a beginning of it (a save cut before it was written).
bool BeginsWithNameLine(const QString& path, QStringView recording)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = "NAM " + recording.toLatin1();
    const QByteArray head = file.read(line.size() + 2);
    if (head.size() <= line.size())
        return line.startsWith(head);
    const QByteArray end = head.mid(line.size());
    return head.startsWith(line) && (end.startsWith('\n') || end == "\r" || end.startsWith("\r\n"));
}

} // namespace

bool IsWholeFileTemporary(const QString& name, QString* target, bool* aside)
{
    // Exactly the form WholeFileTemporaryName writes. Earlier versions wrote the random part as a
    // 32-bit number in base 36: one of 6 or 7 digits, as nearly all of theirs are, is taken too,
    // so that what such a version left after a crash is settled, not read as a file. Any other
    // name is a file of its own.
    STemporaryName parts;
    if (!ParseTemporaryName(name, 6, parts))
        return false;
    if (target)
        *target = name.left(parts.dot);
    if (aside)
        *aside = parts.aside;
    return true;
}

bool IsWholeFileLeftover(const QString& path, QString* target, bool* aside)
{
    STemporaryName parts;
    if (!ParseTemporaryName(path, 3, parts))
        return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView file = QStringView(path).mid(slash + 1, parts.dot - slash - 1);
    if (IsRecordingName(file)) {
        // A copy a surveyor made of a recording keeps its NAM line: only the exact form of a
        // writer's name tells a save's leftover, and an earlier version's form is checked
        // against what such a save wrote first.
        if (!parts.current && !BeginsWithNameLine(path, file))
            return false;
    } else if (!IsWholeFileTemporary(path)) {
        return false;
    }
    if (target)
        *target = path.left(parts.dot);
    if (aside)
        *aside = parts.aside;
    return true;
}

bool SyncFolderOf(const QString& path, QString* why)
{
    const QByteArray file = QFile::encodeName(path);
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : file.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetWhy(why, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A file system that cannot sync a folder (it says EINVAL) writes its entries out by itself.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int error = errno;
    ::close(fd);
    SetWhy(why, synced ? QString() : QString::fromLocal8Bit(std::strerror(error)));
    return synced;
}

QString WholeFileTarget(const QString& path)
{
    return QFile::decodeName(LinkTarget(QFile::encodeName(path)));
}

QString WholeFileRefusal(const QString& path)
{
    const QByteArray target = LinkTarget(QFile::encodeName(path));
    if (target.isEmpty())
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat old {};
    if (::stat(target.constData(), &old) != 0 || !S_ISREG(old.st_mode) || MayReplace(target))
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool ReplaceWithWholeFile(const QString& temp, const QString& target, QString* why)
{
    const QByteArray to = LinkTarget(QFile::encodeName(target));
    if (to.isEmpty()) {
        SetWhy(why, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QByteArray from = QFile::encodeName(temp);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetWhy(why, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat old {};
    const bool replaces = ::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (replaces && !MayReplace(to)) {
        SetWhy(why, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    if (replaces)
        TakeOwnership(fd, old);
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced) {
        SetWhy(why, QString::fromLocal8Bit(std::strerror(syncError)));
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        SetWhy(why, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The new name on disk too (a power cut on a FAT stick loses a rename not yet written out);
    // the file is in place either way, and a caller that removes what it replaced syncs again.
    SyncFolderOf(QFile::decodeName(to));
    SetWhy(why, QString());
    return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& data, QString* why)
{
    CWholeFileStream out(path);
    if (!out.File()) {
        SetWhy(why, out.Error());
        return false;
    }
    if (!data.isEmpty() && std::fwrite(data.constData(), 1, static_cast<std::size_t>(data.size()), out.File()) !=
                               static_cast<std::size_t>(data.size())) {
        SetWhy(why, QString::fromLocal8Bit(std::strerror(errno)));
        out.Abandon();
        return false;
    }
    const bool done = out.Finish();
    SetWhy(why, done ? QString() : out.Error());
    return done;
}

bool CopyFileReplacing(const QString& source, const QString& target, QString* why)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        SetWhy(why, QStringLiteral("[%1] cannot be read: %2").arg(source, in.errorString()));
        return false;
    }
    CWholeFileStream out(target);
    if (!out.File()) {
        SetWhy(why, out.Error());
        return false;
    }
    for (;;) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                SetWhy(why, QStringLiteral("[%1] cannot be read: %2").arg(source, in.errorString()));
                out.Abandon();
                return false;
            }
            break;
        }
        if (std::fwrite(block.constData(), 1, static_cast<std::size_t>(block.size()), out.File()) !=
            static_cast<std::size_t>(block.size())) {
            SetWhy(why, QString::fromLocal8Bit(std::strerror(errno)));
            out.Abandon();
            return false;
        }
    }
    const bool done = out.Finish();
    SetWhy(why, done ? QString() : out.Error());
    return done;
}

CWholeFileStream::CWholeFileStream(const QString& path) : m_path(path)
{
    if (path.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return;
    }
    // Links are followed to the end: the file the last one leads to is replaced, the links stay.
    const QByteArray target = LinkTarget(QFile::encodeName(path));
    if (target.isEmpty()) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QFile::decodeName(target);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or pipe is written in place.
        m_file = std::fopen(target.constData(), "wb");
        if (!m_file)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (exists && !MayReplace(target)) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A new name in the same folder, made with the permissions a new file gets (the umask
    // applies) and given the old file's permissions when there is one.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp = WholeFileTemporaryName(target, false);
        fd = ::open(m_temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            ReleaseWholeFileTemporary(m_temp);
            errno = error;
            if (error != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_temp.clear();
        return;
    }
    if (exists)
        TakeOwnership(fd, old);
    m_file = ::fdopen(fd, "wb+");
    if (!m_file) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(m_temp.constData());
        ReleaseWholeFileTemporary(m_temp);
        m_temp.clear();
    }
}

CWholeFileStream::~CWholeFileStream()
{
    Abandon();
}

void CWholeFileStream::Abandon()
{
    m_sealed = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        ReleaseWholeFileTemporary(m_temp);
        m_temp.clear();
    }
}

bool CWholeFileStream::Seal()
{
    if (m_sealed)
        return true;
    if (!m_file) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("the file is not open");
        return false;
    }
    // A write that failed earlier left its reason in errno (the stream keeps only the fact).
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    if (!ok && m_error.isEmpty())
        m_error = errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("a write failed");
    if (ok && !m_temp.isEmpty() && ::fsync(::fileno(m_file)) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (std::fclose(m_file) != 0 && ok) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    m_file = nullptr;
    if (!ok) {
        Abandon();
        return false;
    }
    m_sealed = true;
    return true;
}

bool CWholeFileStream::Finish()
{
    if (!Seal())
        return false;
    if (!m_temp.isEmpty()) {
        if (::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            Abandon();
            return false;
        }
        ReleaseWholeFileTemporary(m_temp);
        m_temp.clear();
        // As ReplaceWithWholeFile: the new name on disk as far as the file system allows.
        SyncFolderOf(m_path);
    }
    return true;
}

CWholeFileDevice::CWholeFileDevice(const QString& path) : m_stream(path)
{
    if (m_stream.File())
        m_file.open(m_stream.File(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
}

CWholeFileDevice::~CWholeFileDevice()
{
    // Dropped unfinished: the new file goes, the old one stays.
    m_file.close();
}

bool CWholeFileDevice::Finish()
{
    // Whatever fell short on the way to the stream left its mark on the stream.
    m_file.close();
    return m_stream.Finish();
}
