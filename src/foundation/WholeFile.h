#pragma once
// Files written whole. The new content goes to a temporary file in the target's folder and takes
// the target's name in one step once every byte of it is on disk, with the old file's permissions,
// owner and group (as far as the process may give them): on any failure the file that was there is
// left byte for byte as it was, and the reason is returned. A target named through symbolic links
// is the file the last of them leads to; the links stay. Appends (recordings, logs) do not go this
// way.
//
// A file the user may not write (a read-only file, another user's file) is not replaced: the
// write fails with the system's reason ("Permission denied"), as writing the file itself would.
//
// A target that is no regular file (a device such as /dev/null, a pipe) cannot be replaced by a
// rename: it is written in place.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <memory>

// The names the writers here give files while they work: "NAME.new-PID-X" for the new content
// (CWholeFileStream, and every writer built on it) and "NAME.old-PID-X" for an old file set aside
// while a set of files takes its place (CWholeFileSet). Such a file is never a file of its own: a
// listing of a folder passes it over. One left behind is what a writer that no longer runs left
// (a crash, a power cut); the program settles those where it owns the folder. X is always 16
// lowercase hexadecimal digits, so that no name a person gives a file is taken for one; the names
// earlier versions wrote (X a 32-bit number in base 36 of 6 or 7 digits) are taken too.
//
// The temporary name of that kind beside target (a path or a name): a new random one per call.
QByteArray WholeFileTemporaryName(const QByteArray& target, bool aside);
// True when the name (or the last part of a path) is such a temporary name, in exactly the form
// WholeFileTemporaryName writes; target then takes NAME (with the path's folder), and aside tells
// an ".old-" name from a ".new-" one.
bool IsWholeFileTemporary(const QString& name, QString* target = nullptr, bool* aside = nullptr);
// The one rule every listing of a folder of recordings (RawData, Backups, a rescue folder, and any
// listing that may meet one: the project archive, the import page) asks: true when the file at
// path is what a whole-file writer left of a file, not a file of its own. Any name in the form
// WholeFileTemporaryName writes is such a leftover, and so is a name IsWholeFileTemporary takes
// for an earlier version's, but of a recording ("RAWnnnnn"). A recording's name is an earlier
// version's leftover only in the exact form that version gave a save of it: ".new-" or ".old-",
// the process number (digits, no leading zero), a dash and a 32-bit number in base 36 (lowercase,
// no leading zero) of 3 to 7 digits, and its file names that same recording in its first line
// ("NAM RAWnnnnn"), as every save writes it, or holds too little to have written it yet (empty,
// or cut inside that line). Every other name (a surveyor's "RAW00001.old-2023-05",
// "RAW00002.new-before-edit" or "RAW00001.old-retired") is a file of its own, whatever its NAM
// line says. target and aside as IsWholeFileTemporary.
bool IsWholeFileLeftover(const QString& path, QString* target = nullptr, bool* aside = nullptr);
// A name made by WholeFileTemporaryName is this run's own until the writer that made it is done
// with it (the file renamed or removed, or never made) and says so here. Any thread.
void ReleaseWholeFileTemporary(const QByteArray& name);
// True when the temporary at path (a name or a path) is one a writer of this run is at work on:
// it is no leftover, whatever the process number in its name says.
bool IsLiveWholeFileTemporary(const QString& path);

// Puts the entries of the folder that holds path on disk (fsync of the folder), so that a rename
// made in it outlives a power cut before anything it replaced is removed. True where the file
// system cannot sync a folder; false with the system's reason in why when the sync fails.
bool SyncFolderOf(const QString& path, QString* why = nullptr);

// Writes data as the whole content of path. False on failure, with the reason in why.
bool WriteWholeFile(const QString& path, const QByteArray& data, QString* why = nullptr);

// The file a write of path replaces: the end of path's chain of symbolic links (path itself when
// it is no link). Empty for a loop of links.
QString WholeFileTarget(const QString& path);

// Why a whole-file write of path would be refused before anything is written: the system's reason
// when the file there (at the end of its links) is one the user may not write; empty when it may
// be replaced or is not there. For a writer that replaces files by its own steps.
QString WholeFileRefusal(const QString& path);

// Puts the complete file temp, made by the caller in WholeFileTarget(target)'s folder, in the place
// of target as the writers here do: synced, with the old file's owner, group and permissions, the
// end of target's links replaced. False with the reason in why; temp is then left to the caller.
bool ReplaceWithWholeFile(const QString& temp, const QString& target, QString* why = nullptr);

// Replaces target by a whole copy of source in the same way. False on failure (a missing source
// included), with the reason in why.
bool CopyFileReplacing(const QString& source, const QString& target, QString* why = nullptr);

// The same for a writer that writes through a C stream: a new file beside path (open "wb+", so
// it may be read back) that takes path's name with Finish. Dropped unfinished, or when Finish
// fails, it is removed and the old file stays as it was.
class CWholeFileStream {
public:
    explicit CWholeFileStream(const QString& path);
    ~CWholeFileStream();
    CWholeFileStream(const CWholeFileStream&) = delete;
    CWholeFileStream& operator=(const CWholeFileStream&) = delete;

    // The stream to write; null when the new file could not be made (the reason in Error()).
    std::FILE* File() const { return m_file; }
    // Flushes the stream, puts the file on disk and in the place of the old one. False with the
    // reason in Error() when a write or one of these steps failed.
    bool Finish();
    // The first half of Finish: the new file complete on disk and closed, the old one still in
    // place, so that several files can be made before any of them replaces its old one. Finish
    // then only puts it in place; dropped, it is removed. False with the reason as Finish.
    bool Seal();
    // Drops what was written; the old file stays.
    void Abandon();
    const QString& Error() const { return m_error; }
    // The file that takes the new content: the end of the path's links.
    const QString& Target() const { return m_path; }

private:
    QString m_path;
    QByteArray m_temp;         // the new file's name; empty when writing in place
    std::FILE* m_file = nullptr;
    bool m_sealed = false;
    QString m_error;
};

// The same for a writer that writes to a QIODevice: Device() takes the new content (through the C
// stream, so that a write that falls short, such as one past a file-size limit, is never lost
// from sight: QSaveFile commits a file whose last buffered bytes did not reach the disk).
class CWholeFileDevice {
public:
    explicit CWholeFileDevice(const QString& path);
    ~CWholeFileDevice();
    CWholeFileDevice(const CWholeFileDevice&) = delete;
    CWholeFileDevice& operator=(const CWholeFileDevice&) = delete;

    // Open for writing; null when the new file could not be made (the reason in Error()).
    QIODevice* Device() { return m_file.isOpen() ? &m_file : nullptr; }
    // Puts the written content in place of the old file; false with the reason in Error().
    bool Finish();
    const QString& Error() const { return m_stream.Error(); }

private:
    CWholeFileStream m_stream;
    QFile m_file;
};
