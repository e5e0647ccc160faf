#pragma once
// Routes as ground-station mission files ("QGC WPL 110"): a header line, then one TAB-separated
// mission item per waypoint (index, current flag, frame, command, four parameters, latitude,
// longitude, altitude, auto-continue). Waypoint names are not part of the format.
#include <QByteArray>
#include <QString>

class CWaypoints;
struct SReadRefusals;

class CFileQGC {
public:
    // Writes the header and one navigation item (command 16) per waypoint in list order: the
    // first is the current item, the last does not continue on its own. Lines end in CR LF.
    // 0 when written; -1 without a list or path, or when the file cannot be created or written.
    // A failure is logged with its reason, or, where why is given, handed to the caller to tell.
    static int WriteRoute(const QString& path, const CWaypoints* waypoints, QString* why = nullptr);
    // Appends a waypoint for every item line that goes to a place: a navigation command with a
    // position (waypoint, loiter, take-off, landing ...) in a frame of latitude and longitude,
    // item 0 (a ground station's home) included. It is named "WPT%03ld" with the first number
    // whose name the list does not hold (past 999 too: "WPT1000"); the first line must name "QGC"
    // and "WPL". Fields are separated by any white space and read whole. Items that name no place
    // (a speed change, a return to launch, a jump, a delay; a local or mission frame; a take-off,
    // landing or loiter at latitude and longitude 0, which stand for where the vehicle is) are passed
    // over, and item lines that cannot be read, are longer than 1023 bytes or at no place on
    // earth are refused, each counted by reason in refusals (when given, with a file that cannot
    // be opened or has no header); empty lines are passed over uncounted. The list is not emptied
    // first. 0 when at least one waypoint was read, else -1.
    static int ReadRoute(const QString& path, CWaypoints* waypoints, SReadRefusals* refusals = nullptr);
    // The same over text in memory.
    static int ReadRouteBytes(const QByteArray& bytes, CWaypoints* waypoints, SReadRefusals* refusals = nullptr);
};
