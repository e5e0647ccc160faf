#include "formats/FileQGC.h"

#include <QFile>
#include <QList>
#include <QSet>
#include <cmath>
#include <cstdio>

#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "foundation/ReadRefusals.h"
#include "foundation/WholeFile.h"
#include "project/Waypoints.h"

namespace {

constexpr long kQgcVersion = 110;
// The longest line an item is read from.
constexpr qsizetype kQgcLineMax = 1023;
// What the records of a mission file are called when refused.
constexpr const char* kQgcRecords = "mission item lines";

// The navigation commands that go to the item's latitude and longitude: waypoint (16), loiter
// unlimited, turns and time (17, 18, 19), land (21), take-off (22), loiter to altitude (31),
// spline waypoint (82), vertical take-off and landing (84, 85) and payload place (94). Every
// other command (a speed change, a return to launch, a jump, a delay, a region of interest, a
// camera action) names no place to go, whatever its latitude and longitude fields hold.
bool CommandNamesAPlace(long command)
{
    switch (command) {
    case 16: case 17: case 18: case 19: case 21: case 22: case 31: case 82: case 84: case 85: case 94:
        return true;
    default:
        return false;
    }
}

// The commands whose latitude and longitude 0 stand for where the vehicle is when it comes to
// the item: take-off (22), land (21) and the loiters (17, 18, 19). Ground stations write such
// an item so when it has no place of its own; it is no waypoint at 0 N 0 E.
bool CommandTakesPlaceWhereTheVehicleIs(long command)
{
    return command == 17 || command == 18 || command == 19 || command == 21 || command == 22;
}

// The frames whose latitude and longitude are degrees on the earth: global (0), relative
// altitude (3), terrain altitude (10), and their integer forms (5, 6, 11), which the text file
// also holds in degrees. Local and body frames hold metres; the mission frame (2) holds none.
bool FrameHasCoordinates(long frame)
{
    switch (frame) {
    case 0: case 3: case 5: case 6: case 10: case 11:
        return true;
    default:
        return false;
    }
}

// A parameter of an item: a number, or NaN, which ground stations write for "unchanged".
bool ReadParameter(std::string_view field)
{
    double value = 0.0;
    if (ReadFieldNumber(field, value))
        return true;
    return field.size() == 3 && (field[0] == 'n' || field[0] == 'N') && (field[1] == 'a' || field[1] == 'A') &&
           (field[2] == 'n' || field[2] == 'N');
}

std::string_view FieldOf(const QByteArray& field)
{
    return std::string_view(field.constData(), static_cast<std::size_t>(field.size()));
}

} // namespace

int CFileQGC::WriteRoute(const QString& path, const CWaypoints* waypoints, QString* why)
{
    if (!waypoints || path.isEmpty())
        return -1;
    QByteArray out;
    char line[512];
    int n = std::snprintf(line, sizeof line, "QGC WPL %ld\r\n", kQgcVersion);
    out.append(line, n);
    const auto& points = waypoints->Elements();
    const long last = static_cast<long>(points.size()) - 1;
    for (long i = 0; i <= last; ++i) {
        const CWaypoint* w = points[static_cast<std::size_t>(i)];
        const int current = i == 0 ? 1 : 0;
        const int autoContinue = i == last && i != 0 ? 0 : 1;
        n = std::snprintf(line, sizeof line, "%ld\t%d\t0\t%ld\t0\t0\t0\t0\t%.8lf\t%.8lf\t0\t%d\r\n", i, current, 16L,
                          w->latitude, w->longitude, autoContinue);
        out.append(line, n);
    }
    QString reason;
    if (!WriteWholeFile(path, out, &reason)) {
        if (why) {
            *why = reason;
            return -1;
        }
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[Route] The route could not be written to [%s] (%s); a file that was there is left as it was.",
                  qUtf8Printable(path), qUtf8Printable(reason));
        return -1;
    }
    return 0;
}

int CFileQGC::ReadRoute(const QString& path, CWaypoints* waypoints, SReadRefusals* refusals)
{
    SReadRefusals own;
    SReadRefusals& told = refusals ? *refusals : own;
    told.records = QString::fromLatin1(kQgcRecords);
    if (!waypoints || path.isEmpty())
        return -1;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        told.fileFault = QStringLiteral("it cannot be opened (%1)").arg(in.errorString());
        return -1;
    }
    return ReadRouteBytes(in.readAll(), waypoints, &told);
}

int CFileQGC::ReadRouteBytes(const QByteArray& bytes, CWaypoints* waypoints, SReadRefusals* refusals)
{
    SReadRefusals own;
    SReadRefusals& told = refusals ? *refusals : own;
    told.records = QString::fromLatin1(kQgcRecords);
    if (!waypoints)
        return -1;
    // Items are named "WPT%03ld" with the first number whose name the list does not hold yet,
    // beyond 999 as well: every item of the file becomes a waypoint. Names are only added, so
    // the first free number never goes down.
    QSet<QString> names;
    for (const CWaypoint* w : waypoints->Elements())
        names.insert(w->name);
    long number = 0;
    const auto nextName = [&names, &number] {
        QString name;
        do
            name = QString::asprintf("WPT%03ld", ++number);
        while (names.contains(name));
        names.insert(name);
        return name;
    };
    int read = 0;
    qsizetype start = 0;
    bool header = true;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        if (header) {
            if (!line.contains("QGC") || !line.contains("WPL")) {
                told.fileFault = QStringLiteral("its first line is no mission file header (\"QGC WPL\")");
                return -1;
            }
            header = false;
            continue;
        }
        // An empty line is no item.
        if (line.trimmed().isEmpty())
            continue;
        if (line.size() > kQgcLineMax) {
            told.Refuse(QStringLiteral("longer than %1 bytes").arg(kQgcLineMax));
            continue;
        }
        // Any white space separates the fields; every field read is read whole.
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QString unreadable = QStringLiteral("without index, current flag, frame, command, four parameters, "
                                                  "latitude and longitude as numbers");
        long index = 0, current = 0, frame = 0, command = 0;
        if (fields.size() < 4 || !ReadFieldInteger(FieldOf(fields[0]), index) ||
            !ReadFieldInteger(FieldOf(fields[1]), current) || !ReadFieldInteger(FieldOf(fields[2]), frame) ||
            !ReadFieldInteger(FieldOf(fields[3]), command)) {
            told.Refuse(unreadable);
            continue;
        }
        // Items that are no place (item 0, a ground station's home, is a place like any other).
        if (!CommandNamesAPlace(command)) {
            told.PassOver(QStringLiteral("with a command that names no place (such as a speed change, a return to "
                                         "launch, a jump or a delay)"));
            continue;
        }
        if (!FrameHasCoordinates(frame)) {
            told.PassOver(QStringLiteral("in a frame without latitude and longitude"));
            continue;
        }
        double latitude = 0.0, longitude = 0.0;
        if (fields.size() < 10 || !ReadParameter(FieldOf(fields[4])) || !ReadParameter(FieldOf(fields[5])) ||
            !ReadParameter(FieldOf(fields[6])) || !ReadParameter(FieldOf(fields[7])) ||
            !ReadFieldNumber(FieldOf(fields[8]), latitude) || !ReadFieldNumber(FieldOf(fields[9]), longitude)) {
            told.Refuse(unreadable);
            continue;
        }
        if (CommandTakesPlaceWhereTheVehicleIs(command) && latitude == 0.0 && longitude == 0.0) {
            told.PassOver(QStringLiteral("that take off, land or loiter where the vehicle is (latitude and longitude "
                                         "0), which names no place"));
            continue;
        }
        // A position that is no place on earth makes no waypoint.
        if (!told.AcceptPosition(latitude, longitude))
            continue;
        CWaypoint* w = waypoints->AddFromFile(nextName());
        w->latitude = latitude;
        w->longitude = longitude;
        ++read;
    }
    return read > 0 ? 0 : -1;
}
