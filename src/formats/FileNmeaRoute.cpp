// Routes written and read as NMEA waypoint ("WPL") and route ("RTE") sentences.
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/FileNmea.h"
#include "foundation/HelperText.h"
#include "project/Waypoints.h"

namespace {

// The longest line a waypoint sentence is read from.
constexpr int kRouteLineMax = 1023;

std::string RouteSentence(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string RouteSentence(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string sentence(buffer, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    InsertSentenceChecksum(sentence);
    sentence += "\r\n";
    return sentence;
}

} // namespace

int CFileNmea::WriteRoute(const QString& path, const CWaypoints* waypoints)
{
    if (!waypoints || path.isEmpty())
        return -1;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    const auto& points = waypoints->Elements();
    for (const CWaypoint* w : points) {
        const QByteArray name = w->name.toUtf8();
        const std::string line =
            RouteSentence("$APWPL,%02.6lf,%c,%02.6lf,%c,%s***", DegreesToNmea(std::fabs(w->latitude)),
                          w->latitude > 0.0 ? 'N' : 'S', DegreesToNmea(std::fabs(w->longitude)),
                          w->longitude > 0.0 ? 'E' : 'W', name.constData());
        out.write(line.data(), static_cast<qint64>(line.size()));
    }
    const long legs = static_cast<long>(points.size()) - 1;
    for (long i = 0; i < legs; ++i) {
        const QByteArray from = points[static_cast<std::size_t>(i)]->name.toUtf8();
        const QByteArray to = points[static_cast<std::size_t>(i) + 1]->name.toUtf8();
        const std::string line =
            RouteSentence("$APRTE,%ld,%ld,c,ROUTE,%s,%s***", legs, i + 1, from.constData(), to.constData());
        out.write(line.data(), static_cast<qint64>(line.size()));
    }
    return out.commit() ? 0 : -1;
}

int CFileNmea::ReadRoute(const QString& path, CWaypoints* waypoints)
{
    if (!waypoints || path.isEmpty())
        return -1;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    return ReadRouteBytes(in.readAll(), waypoints);
}

int CFileNmea::ReadRouteBytes(const QByteArray& bytes, CWaypoints* waypoints)
{
    if (!waypoints)
        return -1;
    int read = 0;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        // A waypoint sentence of any talker: "WPL" first found at the fourth character.
        if (line.size() > kRouteLineMax || line.indexOf("WPL") != 3)
            continue;
        // The checksum is tested on the sentence without its line end.
        if (!VerifySentenceChecksum(line))
            continue;
        QByteArray body = line;
        const qsizetype star = body.indexOf('*');
        if (star >= 0)
            body.truncate(star);
        while (body.endsWith('\r'))
            body.chop(1);
        int count = 0;
        char** fields = SplitString(body.data(), ",", &count);
        if (fields && count == 6) {
            double latitude = NmeaToDegrees(std::atof(fields[1]));
            if (std::strcmp(fields[2], "S") == 0)
                latitude = -latitude;
            double longitude = NmeaToDegrees(std::atof(fields[3]));
            if (std::strcmp(fields[4], "W") == 0)
                longitude = -longitude;
            // A position that is no place on earth makes no waypoint.
            const bool onEarth = std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0;
            if (CWaypoint* w = onEarth ? waypoints->AddNew() : nullptr) {
                w->name = QString::fromUtf8(fields[5]);
                w->latitude = latitude;
                w->longitude = longitude;
                ++read;
            }
        }
        FreeSplitString(fields);
    }
    return read > 0 ? 0 : -1;
}
