#include "project/ProjectFolder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/WholeFile.h"

namespace {

// The holder's note: a few lines of text.
constexpr qint64 kNoteLimit = 4096;

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

CProjectFolder::~CProjectFolder()
{
    Unlock();
}

CProjectFolder::CProjectFolder(CProjectFolder&& other) noexcept
    : m_file(std::move(other.m_file)), m_folder(std::move(other.m_folder)), m_lock(std::move(other.m_lock)),
      m_subLocks(std::move(other.m_subLocks)), m_heldSubFolder(std::move(other.m_heldSubFolder)),
      m_noteError(std::move(other.m_noteError)), m_noteDevice(other.m_noteDevice), m_noteInode(other.m_noteInode),
      m_noteText(std::move(other.m_noteText))
{
    other.m_noteDevice = other.m_noteInode = -1;
}

CProjectFolder& CProjectFolder::operator=(CProjectFolder&& other) noexcept
{
    if (this != &other) {
        Unlock();
        m_file = std::move(other.m_file);
        m_folder = std::move(other.m_folder);
        m_lock = std::move(other.m_lock);
        m_subLocks = std::move(other.m_subLocks);
        m_heldSubFolder = std::move(other.m_heldSubFolder);
        m_noteError = std::move(other.m_noteError);
        m_noteDevice = other.m_noteDevice;
        m_noteInode = other.m_noteInode;
        m_noteText = std::move(other.m_noteText);
        other.m_noteDevice = other.m_noteInode = -1;
    }
    return *this;
}

QString CProjectFolder::FileReached(const QString& projectPath)
{
    if (projectPath.isEmpty())
        return QString();
    const QFileInfo named(projectPath);
    if (!named.isSymLink())
        return projectPath;
    // The link's folder is not the project's: what is written goes where the file is.
    const QString reached = named.canonicalFilePath();
    return reached.isEmpty() ? projectPath : reached;
}

QString CProjectFolder::FolderOf(const QString& projectPath)
{
    const QString file = FileReached(projectPath);
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

QString CProjectFolder::NotePath(const QString& folder)
{
    return folder + QStringLiteral("/.bathovista-holder");
}

void CProjectFolder::SetProject(const QString& projectPath)
{
    m_file = FileReached(projectPath);
    m_folder = m_file.isEmpty() ? QString() : QFileInfo(m_file).absolutePath();
    if (m_lock.IsTaken() && (m_folder.isEmpty() || !m_lock.IsOn(m_folder)))
        Unlock();
}

CProjectFolder::Result CProjectFolder::Lock(const QString& projectPath, const QByteArray& identity)
{
    return Lock(projectPath, identity, nullptr);
}

CProjectFolder::Result CProjectFolder::Lock(const QString& projectPath, const QByteArray& identity,
                                            CProjectFolder* previous)
{
    SetProject(projectPath);
    m_heldSubFolder.clear();
    if (m_lock.IsTaken())
        return LockSubFolders(previous);
    m_noteError.clear();
    // A second lock of the same folder in this program would be refused as another program's.
    bvplatform::CFolderLock shared = ShareFrom(previous, m_folder);
    const Result result = shared.IsTaken() ? bvplatform::CFileLock::Taken : m_lock.Take(m_folder);
    if (shared.IsTaken())
        m_lock = std::move(shared);
    if (result != bvplatform::CFileLock::Taken)
        return result;
    // A sub-folder another program holds (a link from its project to the same folder) keeps
    // this program out of the whole project, as the folder itself would.
    if (LockSubFolders(previous) == bvplatform::CFileLock::Held) {
        const QString held = m_heldSubFolder;
        Unlock();
        m_heldSubFolder = held;
        return bvplatform::CFileLock::Held;
    }
    WriteNote(identity);
    return result;
}

const QStringList& CProjectFolder::WrittenSubFolders()
{
    static const QStringList names{QStringLiteral("RawData"), QStringLiteral("Backups"), QStringLiteral("SideScan"),
                                   QStringLiteral("Exports"), QStringLiteral("Maps"),    QStringLiteral("Matrices"),
                                   QStringLiteral("Reports")};
    return names;
}

CProjectFolder::Result CProjectFolder::LockSubFolders(CProjectFolder* previous)
{
    m_heldSubFolder.clear();
    if (!m_lock.IsTaken())
        return bvplatform::CFileLock::Unavailable;
    for (const QString& name : WrittenSubFolders()) {
        const QString path = SubFolder(name);
        // Only a folder that is there (through a link or not); one made later inside the held
        // folder is a new folder of this project.
        if (!QFileInfo(path).isDir() || m_lock.IsOn(path))
            continue;
        bool held = false;
        for (const bvplatform::CFolderLock& lock : m_subLocks)
            held = held || lock.IsOn(path);
        if (held)
            continue;
        if (bvplatform::CFolderLock shared = ShareFrom(previous, path); shared.IsTaken()) {
            m_subLocks.push_back(std::move(shared));
            continue;
        }
        bvplatform::CFolderLock lock;
        switch (lock.Take(path)) {
        case bvplatform::CFileLock::Taken:
            m_subLocks.push_back(std::move(lock));
            break;
        case bvplatform::CFileLock::Held:
            m_heldSubFolder = path;
            return bvplatform::CFileLock::Held;
        case bvplatform::CFileLock::Unavailable:
            // A folder that keeps no lock is as the project folder's would be: nothing to hold.
            break;
        }
    }
    // A link pointed elsewhere since: its old folder is no longer written.
    std::erase_if(m_subLocks, [this](const bvplatform::CFolderLock& lock) {
        for (const QString& name : WrittenSubFolders())
            if (lock.IsOn(SubFolder(name)))
                return false;
        return true;
    });
    return bvplatform::CFileLock::Taken;
}

bvplatform::CFolderLock CProjectFolder::ShareFrom(const CProjectFolder* previous, const QString& folder)
{
    if (!previous || folder.isEmpty())
        return {};
    if (previous->m_lock.IsOn(folder))
        return previous->m_lock.Share();
    for (const bvplatform::CFolderLock& lock : previous->m_subLocks)
        if (lock.IsOn(folder))
            return lock.Share();
    return {};
}

void CProjectFolder::Unlock()
{
    m_subLocks.clear();
    if (!m_lock.IsTaken())
        return;
    // Removed while the folder is still held: the next holder's note is never the one removed.
    RemoveNote();
    m_lock.Release();
}

QString CProjectFolder::SubFolder(const QString& name) const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + name;
}

bool CProjectFolder::IsLockOn(const QString& projectPath) const
{
    const QString folder = FolderOf(projectPath);
    return m_lock.IsTaken() && !folder.isEmpty() && m_lock.IsOn(folder);
}

bool CProjectFolder::IsHeld(const QString& projectPath)
{
    const QString folder = FolderOf(projectPath);
    return !folder.isEmpty() && bvplatform::CFolderLock::IsHeld(folder);
}

QByteArray CProjectFolder::HolderNote(const QString& projectPath)
{
    const QString folder = FolderOf(projectPath);
    QByteArray text;
    if (folder.isEmpty() || !bvplatform::CFileLock::ReadSmallFile(NotePath(folder), kNoteLimit, text))
        return QByteArray();
    return text;
}

bool CProjectFolder::WriteNote(const QByteArray& identity)
{
    // A new file of its own beside the note, renamed over it: whatever stands at the note's name
    // (a link to another file, a file of another user) is replaced, never written through.
    const QString folder = m_folder;
    int fd = -1;
    QByteArray temp;
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The whole-file writer's kind of name, which every listing of the folder passes over.
        temp = WholeFileTemporaryName(QFile::encodeName(NotePath(folder)), false);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        error = fd < 0 ? errno : 0;
        if (fd < 0)
            ReleaseWholeFileTemporary(temp);
        if (fd < 0 && error != EEXIST)
            break;
    }
    if (fd < 0) {
        m_noteError = Reason(error);
        return false;
    }
    // Readable by every user who meets the lock, whatever this user's umask.
    ::fchmod(fd, 0644);
    qint64 done = 0;
    while (done < identity.size() && error == 0) {
        const ssize_t n = ::write(fd, identity.constData() + done, static_cast<size_t>(identity.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += n;
    }
    struct stat written {};
    if (error == 0 && ::fstat(fd, &written) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), QFile::encodeName(NotePath(folder)).constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.constData());
    ReleaseWholeFileTemporary(temp);
    if (error != 0) {
        m_noteError = Reason(error);
        return false;
    }
    m_noteDevice = static_cast<qint64>(written.st_dev);
    m_noteInode = static_cast<qint64>(written.st_ino);
    m_noteText = identity;
    return true;
}

void CProjectFolder::RemoveNote()
{
    if (m_noteInode < 0)
        return;
    // The folder the lock was taken on (the project may be named anew already).
    const QByteArray note = QFile::encodeName(NotePath(m_lock.Path()));
    // Still the file this holder wrote, with its text (a file put there since may have been
    // given the same number).
    struct stat now {};
    QByteArray text;
    if (::lstat(note.constData(), &now) == 0 && static_cast<qint64>(now.st_dev) == m_noteDevice &&
        static_cast<qint64>(now.st_ino) == m_noteInode &&
        bvplatform::CFileLock::ReadSmallFile(QFile::decodeName(note), kNoteLimit, text) && text == m_noteText)
        ::unlink(note.constData());
    m_noteDevice = m_noteInode = -1;
    m_noteText.clear();
}
