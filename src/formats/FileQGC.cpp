#include "formats/FileQGC.h"

#include <QFile>
#include <QSet>
#include <cmath>
#include <cstdio>

#include "foundation/AppServices.h"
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
        long command = 0;
        double latitude = 0.0, longitude = 0.0;
        // The line as a C string: a NUL inside ends it.
        if (std::sscanf(line.constData(), "%*d %*d %*d %ld %*f %*f %*f %*f %lf %lf", &command, &latitude,
                        &longitude) != 3) {
            told.Refuse(QStringLiteral("without index, current flag, frame, command, four parameters, latitude and "
                                       "longitude as numbers"));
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
