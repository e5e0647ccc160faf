#pragma once
// Files that belong together and are read together (a picture and its world and projection
// files, a shapefile's .shp, .shx, .dbf and .prj) replaced as one: every member of the new set is
// written whole beside the file it replaces (as WholeFile writes one file, links followed, owner,
// group and permissions kept, a file the user may not write refused) and put on disk before any
// of them takes its name; the files of the old set that the new one lacks are removed with them.
// When anything fails, every member and every file of the old set is left byte for byte as it
// was, nothing new stays behind, and the file and the reason are given.
//
// A program that dies while a set takes its place (between the renames of Commit) leaves its
// members' files beside them, named after the member: "<member>.new-<pid>-<x>" is a new file not
// yet in place, "<member>.old-<pid>-<x>" is the old member (a second name of it, or the old file
// itself when the file system has no hard links; the files of the old set that go are moved
// to such names too). To put the old set back by hand: each ".old-" file takes its member's name
// again, and the ".new-" files are removed (a member the old set lacked has no ".old-" file and
// cannot be told apart); to keep the new set, the ".old-" files are removed.
// There is no journal: no later write looks for them.
//
//   CWholeFileSet set;
//   set.Put(picture, encoded);
//   set.Put(worldFile, text);
//   set.Drop(oldWorldFile);
//   if (!set.Commit())
//       tell(set.FailedFile(), set.Reason());
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <vector>

class CWholeFileStream;

class CWholeFileSet {
public:
    CWholeFileSet();
    // Dropped uncommitted: the new files are removed, the old set stays as it was.
    ~CWholeFileSet();
    CWholeFileSet(const CWholeFileSet&) = delete;
    CWholeFileSet& operator=(const CWholeFileSet&) = delete;

    // A member with this content. False when it could not be written (the set then fails).
    bool Put(const QString& path, const QByteArray& data);
    // A member copied whole from the file at source. False when it could not be copied.
    bool Copy(const QString& source, const QString& path);
    // A member written through a C stream until Commit; null when its new file could not be made
    // (the set then fails). A write that fails on the stream fails the set at Commit.
    std::FILE* Stream(const QString& path);
    // A member the caller has written through its own stream (open, or sealed).
    bool Take(const QString& path, std::unique_ptr<CWholeFileStream> out);
    // A file of the old set that the new one lacks: it goes when the set takes its place. A name
    // where nothing is passed over; a symbolic link there is removed itself, not what it leads to.
    void Drop(const QString& path);
    // Marks the set failed by the caller's own step (the file and the reason as it tells them):
    // Commit then changes nothing.
    void Fail(const QString& file, const QString& reason);

    // Puts the new set in the place of the old one. False when a member could not be written or
    // put in place, or a file of the old set could not be removed: the old set is then as it was.
    bool Commit();
    // Drops the new set: the old one stays.
    void Abandon();

    bool Failed() const { return !m_reason.isEmpty(); }
    // The file the first failure concerns (a member or a file of the old set) and the system's
    // reason.
    const QString& FailedFile() const { return m_file; }
    const QString& Reason() const { return m_reason; }

private:
    struct SMember;
    SMember* Add(const QString& path);

    std::vector<std::unique_ptr<SMember>> m_members;
    QStringList m_drops;
    QString m_file;
    QString m_reason;
};
