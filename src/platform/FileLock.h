#pragma once
// Locks the kernel holds for this program: CFileLock on one file, CFolderLock on one folder.
//
// A lock the kernel holds for this program on one file: a lock of the open file description
// (two opens in one program exclude each other), asking only for read access to the file, taken
// without waiting, freed by the kernel however the program ends (a crash, a kill, a power cut of
// the process alike), and the same lock whatever path, link or mount names the file. Who holds a
// project or a run marker is decided by it alone; what the file says (process, host, time) is for
// the messages.
#include <QByteArray>
#include <QString>

namespace bvplatform {

class CFileLock {
public:
    enum Result {
        Taken,        // this program holds it
        Held,         // another program (or another lock of this one) holds it
        Unavailable,  // no lock could be made: Error() says why
    };

    CFileLock() = default;
    ~CFileLock();
    CFileLock(CFileLock&& other) noexcept;
    CFileLock& operator=(CFileLock&& other) noexcept;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Opens the file (made when create is true and it is not there) and takes its lock without
    // waiting. Only a regular file is locked: a pipe or a device never is, and opening one never
    // waits. A symbolic link at path is never followed (nothing is made or written where it
    // points): the lock is unavailable. A lock already held by this object is released first.
    Result Take(const QString& path, bool create = true);
    bool IsTaken() const { return m_fd >= 0; }
    // The file is held through a descriptor that can only read it: the lock holds, its text cannot
    // be rewritten.
    bool IsReadOnly() const { return m_fd >= 0 && !m_readOnly.isEmpty(); }
    QString Path() const { return m_path; }
    // Why the last Take found no lock to take, or the last Write failed.
    QString Error() const { return m_error; }
    // The path names the file this lock is on (the same file through any link or mount).
    bool IsOn(const QString& path) const;
    // The file's text up to limit bytes.
    QByteArray Read(qint64 limit) const;
    // Replaces the file's text in place (the lock is on the file: it is never renamed over);
    // false, with Error() saying why, when it cannot.
    bool Write(const QByteArray& text);
    // Frees the lock; remove: the file is deleted first (while it is still held, so that nobody
    // takes a lock on a file that is gone).
    void Release(bool remove = false);

    // Another open file (another program, or another lock of this one) holds the lock of the
    // regular file at path. The look shares the lock for an instant, which a take at the same
    // moment waits out: a start is never kept out by a look.
    static bool IsHeld(const QString& path);
    // Reads a regular file of at most limit bytes without waiting on it (a pipe, a device, a
    // folder give nothing). False when it cannot be read or is longer than limit.
    static bool ReadSmallFile(const QString& path, qint64 limit, QByteArray& text);

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
    QString m_readOnly;   // why the file could not be opened for writing, when it was not
};

// A lock the kernel holds for this program on a folder (flock on a descriptor of the folder
// itself): every path, link or mount that reaches the folder, and every user who may read it,
// meets the same lock. Nothing is made or written in the folder. Taken without waiting, freed
// by the kernel however the program ends.
class CFolderLock {
public:
    CFolderLock() = default;
    ~CFolderLock();
    CFolderLock(CFolderLock&& other) noexcept;
    CFolderLock& operator=(CFolderLock&& other) noexcept;
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    // Takes the lock of the folder (links to it followed) without waiting; a lock already held by
    // this object is released first. Unavailable, with Error() saying why, when the folder cannot
    // be opened for reading or its file system keeps no such lock.
    CFileLock::Result Take(const QString& folder);
    bool IsTaken() const { return m_fd >= 0; }
    QString Path() const { return m_path; }
    QString Error() const { return m_error; }
    // The path reaches the folder this lock is on.
    bool IsOn(const QString& folder) const;
    void Release();
    // A second hold of the same lock (a duplicate descriptor): the folder stays locked until both
    // are released. Not taken when this one is not, or when no descriptor is left.
    CFolderLock Share() const;
    // Another open of the folder (another program, or another lock of this one) holds its lock.
    static bool IsHeld(const QString& folder);

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};

} // namespace bvplatform
