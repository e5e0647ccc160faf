#pragma once
// The folder of the open project: the project file, the folder it lies in, the paths of the
// folder's sub-folders and the lock that keeps a second program out of it.
//
// A project is a folder: its recordings (RawData), backups, soundings, side-scan files and the
// project file itself are written there. The project file named through a link is the file the
// link reaches, and its folder is the project folder. The lock is the kernel's lock on that
// folder itself (platform/FileLock.h, CFolderLock), so every project file in the folder, every
// link or path to it and every user who may read it meets the same lock, and no file of the
// lock can be replaced or made unreadable by someone else. Who holds the lock names itself in a
// small note in the folder, for the messages of a program kept out; the note decides nothing.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/FileLock.h"

class CProjectFolder {
public:
    using Result = bvplatform::CFileLock::Result;

    CProjectFolder() = default;
    ~CProjectFolder();
    CProjectFolder(CProjectFolder&& other) noexcept;
    CProjectFolder& operator=(CProjectFolder&& other) noexcept;
    CProjectFolder(const CProjectFolder&) = delete;
    CProjectFolder& operator=(const CProjectFolder&) = delete;

    // The project file a path names: a symbolic link (or a chain of them) to the file is the
    // file it reaches; any other path is returned as it is. Empty for an empty path.
    static QString FileReached(const QString& projectPath);
    // The folder of that file (absolute, without a final "/"); empty for an empty path.
    static QString FolderOf(const QString& projectPath);

    // Names the project (FileReached of the path; empty: none). A lock held on another folder is
    // let go of; one on the folder of the new project is kept.
    void SetProject(const QString& projectPath);
    // SetProject, then the folder's lock taken for this program without waiting (kept when this
    // object holds it already). Taken: the note naming this program (identity) is written into
    // the folder. Held: another program holds it. Unavailable: Error() says why.
    Result Lock(const QString& projectPath, const QByteArray& identity);
    // previous: the project this program has open. A folder it holds that the new project writes
    // (its folder or a sub-folder) is held by both, so that the program going from one project to
    // another that shares a folder keeps it; previous keeps all it holds, whatever the result.
    // Held: another program holds the folder or one of its sub-folders (HeldSubFolder()).
    Result Lock(const QString& projectPath, const QByteArray& identity, CProjectFolder* previous);
    // Lets go of the lock (and of the note this object wrote); the project stays named.
    void Unlock();

    // The sub-folders the program writes into (RawData, Backups, SideScan, ...).
    static const QStringList& WrittenSubFolders();
    // While the folder is held: takes the lock of every written sub-folder that is there and not
    // yet held by this object, on the folder the name reaches (a link from several projects to one
    // shared folder is one lock). Held: another program holds one (HeldSubFolder()); the locks
    // taken are kept. Called again before a recording starts, for a sub-folder made since.
    Result LockSubFolders(CProjectFolder* previous = nullptr);
    // The sub-folder the last Lock or LockSubFolders found held by another program (as named in
    // the project folder); empty when none.
    QString HeldSubFolder() const { return m_heldSubFolder; }

    QString ProjectFile() const { return m_file; }
    QString Folder() const { return m_folder; }
    // <folder>/<name> (no final "/"); empty without a project.
    QString SubFolder(const QString& name) const;
    bool IsLocked() const { return m_lock.IsTaken(); }
    // This object's lock is on the folder of that project (any path or link to it).
    bool IsLockOn(const QString& projectPath) const;
    // Why the last Lock found no lock to take; why the note could not be written (NoteError).
    QString Error() const { return m_lock.Error(); }
    QString NoteError() const { return m_noteError; }

    // Another program (or another object of this one) holds the lock of the folder of that project.
    static bool IsHeld(const QString& projectPath);
    // The note the holder of a project's folder wrote (at most a few kilobytes); empty when there
    // is none. Read only while the folder is held: what it says is for messages alone.
    static QByteArray HolderNote(const QString& projectPath);
    // The note's path in a folder.
    static QString NotePath(const QString& folder);

private:
    bool WriteNote(const QByteArray& identity);
    void RemoveNote();

    QString m_file;
    QString m_folder;
    // A hold of previous's lock on the folder, if it has one.
    static bvplatform::CFolderLock ShareFrom(const CProjectFolder* previous, const QString& folder);
    bvplatform::CFolderLock m_lock;
    // The locks of the sub-folders, held as long as m_lock.
    std::vector<bvplatform::CFolderLock> m_subLocks;
    QString m_heldSubFolder;
    QString m_noteError;
    // The note this object wrote (device, inode and text), so that only that one is removed.
    qint64 m_noteDevice = -1;
    qint64 m_noteInode = -1;
    QByteArray m_noteText;
};
