#pragma once
// What a reader of a file of records (sentences, item lines, points) passed over, counted by
// reason in the order the reasons were first met, and what kept the whole file from being read.
// The readers of one kind of object fill it alike, so that their caller tells the user in one
// shape what was read and what was not.
#include <QString>
#include <vector>

struct SReadRefusals {
    struct SReason {
        QString text;   // completes "<count> <records> ...", e.g. "with a wrong checksum"
        int count = 0;
    };

    // What a record of the file is, in the plural ("NMEA waypoint sentences (WPL)").
    QString records;
    // Why the file as a whole could not be read; empty when it could.
    QString fileFault;
    std::vector<SReason> reasons;
    // Records of the file read whole that are not of the kind the reader takes (a mission item
    // that names no place), counted by reason: no fault of the file, but no object either.
    std::vector<SReason> passed;
    // How the reader took the file where the surveyor must know it to trust what was read (its
    // TABs taken as aligning its columns; blanks the choice where they may only align them),
    // told with what was read, refused or not; empty where there is nothing to tell.
    QString note;

    // One more record refused for the reason.
    void Refuse(const QString& reason);
    // One more record passed over for the reason.
    void PassOver(const QString& reason);
    // True for a position on earth; a latitude or longitude that is no number or beyond 90 or
    // 180 degrees is refused here.
    bool AcceptPosition(double latitude, double longitude);
    int Total() const;
    int PassedTotal() const;
    // "3 NMEA waypoint sentences (WPL) refused: 2 without E or W after the longitude, 1 with a
    // wrong checksum"; empty when none was refused.
    QString Summary() const;
    // Summary() and the note, joined by "; "; empty when neither has anything to tell.
    QString Told() const;
    // "2 mission item lines passed over: 2 with a command that names no place (...)"; empty when
    // none was passed over.
    QString PassedSummary() const;
    // What an import of a file kept and what it refused, for the file's note: "18 of 19 lines
    // imported; 1 refused: without a depth field" ("...; 3 refused: 2 without a depth field, 1 with
    // ..." for more than one reason); empty when none was refused. read: the records kept.
    QString ImportedInPart(int read) const;
    // Why a read gave nothing: the file's fault, else the refusals and the records passed over,
    // else that the file holds none of its records; the note after them.
    QString NothingRead() const;
};
