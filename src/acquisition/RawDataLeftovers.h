#pragma once
// What a whole-file writer that no longer runs (a crash, a power cut, a kill) left in a folder of
// recordings: its temporary files (foundation/WholeFile.h, "NAME.new-PID-X" with the new content,
// "NAME.old-PID-X" with an old file set aside, and what earlier versions left of a RAW file:
// IsWholeFileLeftover), which no listing takes as files. They are settled
// once, in place, while the project's folder lock is held by this program (so no writer of them
// runs) and before the recordings are read, so that every record is in the project once:
//
// - An empty one is removed.
// - A file missing beside it: an ".old-" copy (the file that was in place) or a ".new-" copy that
//   reads whole takes its name; a ".new-" copy cut mid-line keeps its whole lines under that name
//   (the cut line is dropped).
// Records are compared each as often as it stands in a file, in any order, and the depth start
// markers every save derives from the depth records are left out (RawDataRecordLines.h):
// - A ".new-" copy that reads whole (its last line ends, every record line reads) and holds all
//   the file's records takes the file's place: it is the newer save.
// - A copy (cut, whole or ".old-") whose records the file all holds is removed.
// - A ".new-" copy cut mid-line whose whole lines hold all the file's records and more: those
//   whole lines take the file's place (the cut line is dropped).
// - A copy whose records the file and the other recordings of the folder hold together is removed.
// - Any other copy holds records no recording holds: in RawData those records (and no other) are
//   written, with the new name inside, to a free RAW name beside the file, the surveyor is told
//   which holds what, and the copy is removed; elsewhere it is left as it is.
// Each step ends, cut by a crash at any point, where the next open would have ended it: a file
// written from a copy is on disk (its folder synced) before the copy goes, and a copy left beside
// what was written from it is found held by the folder's recordings.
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
