#include "foundation/WholeFileSet.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/WholeFile.h"

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name beside path for the old file while the new set takes its place.
QByteArray AsideName(const QByteArray& path)
{
    return WholeFileTemporaryName(path, true);
}

// Gives the file at path a second name beside it (a hard link, so that the file keeps its own
// name meanwhile). Empty, with errno set, when the file system has no such links.
QByteArray LinkAside(const QByteArray& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray aside = AsideName(path);
        if (::link(path.constData(), aside.constData()) == 0)
            return aside;
        const int error = errno;
        ReleaseWholeFileTemporary(aside);
        errno = error;
        if (error != EEXIST)
            return QByteArray();
    }
    return QByteArray();
}

// Moves the file at path to a free name beside it. Empty, with errno set, on failure.
QByteArray MoveAside(const QByteArray& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray aside = AsideName(path);
        struct stat there {};
        if (::lstat(aside.constData(), &there) == 0) {
            ReleaseWholeFileTemporary(aside);
            continue;
        }
        if (::rename(path.constData(), aside.constData()) == 0)
            return aside;
        const int error = errno;
        ReleaseWholeFileTemporary(aside);
        errno = error;
        return QByteArray();
    }
    errno = EEXIST;
    return QByteArray();
}

} // namespace

struct CWholeFileSet::SMember {
    QString path;                             // as the caller named it
    std::unique_ptr<CWholeFileStream> out;
    QByteArray target;                        // the file it replaces (the end of the path's links)
    QByteArray aside;                         // the old file's second name while the set is placed
    bool linked = false;                      // aside is a hard link; else the old file was moved there
    bool placed = false;
};

CWholeFileSet::CWholeFileSet() = default;

CWholeFileSet::~CWholeFileSet()
{
    Abandon();
}

void CWholeFileSet::Fail(const QString& file, const QString& reason)
{
    if (Failed())
        return;
    m_file = file;
    m_reason = reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
}

CWholeFileSet::SMember* CWholeFileSet::Add(const QString& path)
{
    if (Failed())
        return nullptr;
    auto member = std::make_unique<SMember>();
    member->path = path;
    member->out = std::make_unique<CWholeFileStream>(path);
    if (!member->out->File()) {
        Fail(path, member->out->Error());
        return nullptr;
    }
    member->target = QFile::encodeName(member->out->Target());
    m_members.push_back(std::move(member));
    return m_members.back().get();
}

bool CWholeFileSet::Put(const QString& path, const QByteArray& data)
{
    SMember* member = Add(path);
    if (!member)
        return false;
    if (!data.isEmpty() && std::fwrite(data.constData(), 1, static_cast<std::size_t>(data.size()), member->out->File()) !=
                               static_cast<std::size_t>(data.size())) {
        Fail(path, SystemReason(errno));
        return false;
    }
    return true;
}

bool CWholeFileSet::Copy(const QString& source, const QString& path)
{
    if (Failed())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        Fail(source, in.errorString());
        return false;
    }
    SMember* member = Add(path);
    if (!member)
        return false;
    for (;;) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                Fail(source, in.errorString());
                return false;
            }
            return true;
        }
        if (std::fwrite(block.constData(), 1, static_cast<std::size_t>(block.size()), member->out->File()) !=
            static_cast<std::size_t>(block.size())) {
            Fail(path, SystemReason(errno));
            return false;
        }
    }
}

bool CWholeFileSet::Take(const QString& path, std::unique_ptr<CWholeFileStream> out)
{
    if (Failed() || !out)
        return false;
    auto member = std::make_unique<SMember>();
    member->path = path;
    member->target = QFile::encodeName(out->Target());
    member->out = std::move(out);
    m_members.push_back(std::move(member));
    return true;
}

std::FILE* CWholeFileSet::Stream(const QString& path)
{
    SMember* member = Add(path);
    return member ? member->out->File() : nullptr;
}

void CWholeFileSet::Drop(const QString& path)
{
    if (!path.isEmpty() && !m_drops.contains(path))
        m_drops << path;
}

void CWholeFileSet::Abandon()
{
    for (auto& member : m_members) {
        member->out->Abandon();
        if (member->linked && !member->aside.isEmpty())
            ::unlink(member->aside.constData());
        ReleaseWholeFileTemporary(member->aside);
    }
    m_members.clear();
    m_drops.clear();
}

bool CWholeFileSet::Commit()
{
    if (Failed()) {
        Abandon();
        return false;
    }
    // Every member whole on disk first.
    for (auto& member : m_members) {
        if (!member->out->Seal()) {
            Fail(member->path, member->out->Error());
            Abandon();
            return false;
        }
    }
    // The files that go: each must be one the user may remove, as a file of the set he may not
    // write is not replaced either. A name a member takes is no file to drop.
    struct SDropped {
        QString path;
        QByteArray name;
        QByteArray aside;
    };
    std::vector<SDropped> drops;
    for (const QString& path : m_drops) {
        const QByteArray name = QFile::encodeName(path);
        struct stat there {};
        if (::lstat(name.constData(), &there) != 0) {
            if (errno == ENOENT)
                continue;
            Fail(path, SystemReason(errno));
            Abandon();
            return false;
        }
        bool taken = false;
        for (const auto& member : m_members)
            taken = taken || member->target == name || QFile::encodeName(member->path) == name;
        if (taken)
            continue;
        if (S_ISDIR(there.st_mode)) {
            Fail(path, QStringLiteral("a folder stands there"));
            Abandon();
            return false;
        }
        if (!S_ISLNK(there.st_mode) && ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
            Fail(path, SystemReason(errno));
            Abandon();
            return false;
        }
        drops.push_back({path, name, QByteArray()});
    }

    // The old members keep a second name until the new set is in place, so that they can take
    // their names back.
    const auto undo = [&]() {
        for (SDropped& drop : drops)
            if (!drop.aside.isEmpty()) {
                ::rename(drop.aside.constData(), drop.name.constData());
                ReleaseWholeFileTemporary(drop.aside);
            }
        for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
            SMember& member = **it;
            if (member.placed && member.aside.isEmpty())
                ::unlink(member.target.constData());
            else if ((member.placed || !member.linked) && !member.aside.isEmpty())
                ::rename(member.aside.constData(), member.target.constData());
            else if (!member.aside.isEmpty())
                ::unlink(member.aside.constData());
            ReleaseWholeFileTemporary(member.aside);
            member.aside.clear();
            member.linked = false;
            member.placed = false;
        }
    };
    for (auto& member : m_members) {
        struct stat old {};
        if (::lstat(member->target.constData(), &old) != 0 || !S_ISREG(old.st_mode))
            continue;   // nothing there, or a device written in place
        member->aside = LinkAside(member->target);
        member->linked = !member->aside.isEmpty();
    }
    for (auto& member : m_members) {
        struct stat old {};
        if (!member->linked && ::lstat(member->target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
            member->aside = MoveAside(member->target);
            if (member->aside.isEmpty()) {
                Fail(member->path, SystemReason(errno));
                undo();
                Abandon();
                return false;
            }
        }
        if (!member->out->Finish()) {
            Fail(member->path, member->out->Error());
            undo();
            Abandon();
            return false;
        }
        member->placed = true;
    }
    for (SDropped& drop : drops) {
        drop.aside = MoveAside(drop.name);
        if (drop.aside.isEmpty()) {
            Fail(drop.path, SystemReason(errno));
            undo();
            Abandon();
            return false;
        }
    }
    // In place: the old files go.
    for (SDropped& drop : drops) {
        ::unlink(drop.aside.constData());
        ReleaseWholeFileTemporary(drop.aside);
    }
    for (auto& member : m_members)
        if (!member->aside.isEmpty()) {
            ::unlink(member->aside.constData());
            ReleaseWholeFileTemporary(member->aside);
        }
    m_members.clear();
    m_drops.clear();
    return true;
}
