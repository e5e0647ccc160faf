#pragma once
// What a whole-file writer that no longer runs (a crash, a power cut, a kill) left in a folder of
// recordings: its temporary files (foundation/WholeFile.h, "NAME.new-PID-X" with the new content,
// "NAME.old-PID-X" with an old file set aside), which no listing takes as files. They are settled
// once, in place, while the project's folder lock is held by this program (so no writer of them
// runs) and before the recordings are read, so that every record is in the project once:
//
// - An empty one is removed.
// - A file missing beside it: an ".old-" copy (the file that was in place) or a ".new-" copy that
//   reads whole takes its name; a ".new-" copy cut mid-line keeps its whole lines under that name
//   (the cut line is dropped).
// - A ".new-" copy that reads whole (its last line ends, every record line reads) and whose
//   record lines begin with the file's takes the file's place: it is the newer save.
// - A copy (cut, whole or ".old-") whose record lines are all the file's first ones is removed.
// - A ".new-" copy cut mid-line whose whole record lines begin with the file's and go on past
//   them: those whole lines take the file's place (they hold all the file does and more).
// - Any other copy holds records the file lacks: in RawData it is kept under a free RAW name,
//   beside the file, and the surveyor is told which holds what; elsewhere it is left as it is.
// Echo samples (BIN) go by their bytes: a ".new-" copy that begins with the file's bytes takes its
// place, a copy that the file begins with is removed, any other is kept under the BIN name of a
// free number. A rescue marker ("NAME.rescued") left as a ".new-" copy takes the marker's place
// when it is whole and there is none, and is removed otherwise.
//
// Every step is logged. A step that fails leaves both files as they were and is told. A temporary
// that a writer of this run is at work on (IsLiveWholeFileTemporary) is left alone.
#include <QString>
#include <QStringList>

class CRawDataLeftovers {
public:
    // Settles the leftovers in folder, a folder of the project in projectFolder (its RawData or
    // Backups). Returns a text for the surveyor per copy kept beside its file and per step that
    // failed (each also logged); the other steps are only logged.
    static QStringList Settle(const QString& folder, const QString& projectFolder);
    // In a Rescued folder outside the project folder, shared by the projects of a name and not
    // under this project's lock: only the leftover markers that name a file of rawDataFolder are
    // this project's, and only those are settled.
    static QStringList SettleMarkers(const QString& folder, const QString& rawDataFolder);
};
