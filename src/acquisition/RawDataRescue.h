#pragma once
// Where a recording goes when it cannot be written into the project's RawData folder at the end
// of recording, and how it comes back. The rescue places, in the order they are tried: the
// project's Backups folder, a "Rescued/<project>" folder in the data folder, then one in the
// temporary folder ("<temp>/Bathovista/Rescued/<project>"). A rescued recording carries a marker
// file beside it ("<file>.rescued") naming the path it belongs to: Backups also holds the
// ordinary backup copies of recordings, and a Rescued folder is shared by the projects of a name.
//
// A rescued recording is never overwritten: new recordings are numbered past every name taken in
// these places (CRawDataFiles::FreeFilePath), a backup copy never replaces it, and a rescue never
// writes over a file that is there already. When its project opens, Adopt brings it into RawData.
#include <QString>
#include <QStringList>

class CRawDataFile;
class CRawDataFiles;

class CRawDataRescue {
public:
    // The rescue places of the recording at rawPath (<project folder>/RawData/<name>) of the
    // project named projectName (the project file's name without extension; "Untitled" when
    // empty), in the order they are tried.
    static QStringList PlacesOf(const QString& rawPath, const QString& projectName);
    // The folders besides RawData whose names new recordings of the project in that folder must
    // not take: Backups and the Rescued folders of every project file in the folder (and of the
    // open project). Without a final "/".
    static QStringList FoldersOf(const QString& projectFolder);

    // Writes the file into the first rescue place that takes it and holds no file of that name
    // yet, and marks it there. The path written, empty when no place took it. Each place that was
    // tried and refused it is appended to refused as "[place]: reason".
    static QString Rescue(CRawDataFile& file, const QString& projectName, QStringList* refused = nullptr);
    // True when the path lies in the system's temporary folder (the last rescue place), which a
    // restart of the computer may clear.
    static bool InTemporaryFolder(const QString& path);
    // True when the file is a rescued recording (a marked file, or a file in a Rescued folder).
    static bool IsRescued(const QString& path);
    // The marker of a file in Backups.
    static QString MarkerOf(const QString& path);

    // Brings the rescued recordings whose markers name the project's RawData folder (project
    // file path) into it (their BIN files with them) and adds them to the files. A recording takes
    // the place of the file of its name in RawData when that file's records are its first ones,
    // line for line (what an earlier save wrote of it), and of a BIN file there that is the
    // beginning of its own, in one step; that file's entry in the files gives way to it.
    // Otherwise the file there is kept and the recording gets the next free name. Each one
    // brought in is logged. Returns a text for the surveyor per recording that could not be
    // brought in (naming where it lies and why), that was brought in beside a file of its name
    // (naming both and what each holds), or whose rescue files could not all be removed.
    // With settleLeftovers (the project's folder lock is this program's), what a writer that did
    // not end left in those folders is settled first (CRawDataLeftovers), and its texts lead.
    static QStringList Adopt(const QString& projectPath, CRawDataFiles& files, bool settleLeftovers = true);
};
