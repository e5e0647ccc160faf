// Routes written and read as NMEA waypoint ("WPL") and route ("RTE") sentences.
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/NmeaFields.h"
#include "formats/FileNmea.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "foundation/NmeaPosition.h"
#include "foundation/ReadRefusals.h"
#include "foundation/Utf16.h"
#include "foundation/WholeFile.h"
#include "project/Waypoints.h"

namespace {

// The longest line a waypoint sentence is read from.
constexpr int kRouteLineMax = 1023;
// The longest sentence written, "$" to the line end.
constexpr int kSentenceMax = 82;
// A route sentence without its two names: "$APRTE,", the sentence count and number (their
// digits apart), ",", ",", "c,ROUTE,", "," between the names, "*hh" and CR LF.
constexpr int kRouteSentenceFixed = 23;
// A waypoint sentence without its name: "$APWPL,ddmm.mmmmmm,N,dddmm.mmmmmm,E," and "*hh" CR LF.
constexpr int kWaypointSentenceFixed = 41;

// The longest name that keeps every sentence of a route of legs legs within kSentenceMax: a
// route sentence holds two names (26 characters each up to 999 legs).
int RouteNameMax(long legs)
{
    int digits = 1;
    for (long n = legs; n >= 10; n /= 10)
        ++digits;
    return std::min(kSentenceMax - kWaypointSentenceFixed, (kSentenceMax - kRouteSentenceFixed - 2 * digits) / 2);
}

// A character a sentence field can hold: printable ASCII, none of those that start a sentence,
// end its fields or its data, or are reserved ("$", "!", ",", "*", "\", "^", "~").
bool FieldCharacter(char32_t c)
{
    if (c < 0x20 || c >= 0x7F)
        return false;
    return !std::strchr("$!,*\\^~", static_cast<char>(c));
}

// A waypoint name as a field of route sentences: ASCII, letters without their accents (the
// marks of their decomposed form dropped), every other character a field cannot hold "_", cut to
// max characters. changed is set when the field differs from the name.
QByteArray RouteName(const QString& name, int max, bool& changed)
{
    QByteArray field;
    field.reserve(std::min<qsizetype>(name.size(), max));
    ForEachCharacter(name, [&field, &changed](char32_t c) {
        if (FieldCharacter(c)) {
            field += static_cast<char>(c);
            return;
        }
        changed = true;
        if (!QChar::isSurrogate(c) && c > 0x7F) {
            // "é" is "e" and a combining accent; "ß" or "Ø" have no such form and become "_".
            const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
            QByteArray base;
            bool plain = !decomposed.isEmpty();
            for (QChar part : decomposed) {
                if (part.category() == QChar::Mark_NonSpacing)
                    continue;
                if (!FieldCharacter(part.unicode())) {
                    plain = false;
                    break;
                }
                base += static_cast<char>(part.unicode());
            }
            if (plain && !base.isEmpty()) {
                field += base;
                return;
            }
        }
        field += '_';
    });
    if (field.size() > max) {
        field.truncate(max);
        changed = true;
    }
    return field;
}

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

// The name of a name field: its UTF-8, a leading U+FEFF kept as the name's own character (the
// field is no text of its own whose byte order mark it could be).
QString NameFromField(const char* field)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(field));
}

} // namespace

QByteArray CFileNmea::RouteFieldName(const QString& name, long waypoints)
{
    bool changed = false;
    return RouteName(name, RouteNameMax(waypoints - 1), changed);
}

int CFileNmea::WriteRoute(const QString& path, const CWaypoints* waypoints, QString* why)
{
    if (!waypoints || path.isEmpty())
        return -1;
    QByteArray out;
    const auto& points = waypoints->Elements();
    const int nameMax = RouteNameMax(static_cast<long>(points.size()) - 1);
    std::vector<QByteArray> names;
    names.reserve(points.size());
    int changed = 0;
    for (const CWaypoint* w : points) {
        bool nameChanged = false;
        names.push_back(RouteName(w->name, nameMax, nameChanged));
        changed += nameChanged;
        // The fields in their fixed widths (ddmm.mmmmmm, dddmm.mmmmmm): a reader may take the
        // degrees by position.
        const std::string line = RouteSentence("$APWPL,%s,%c,%s,%c,%s***", NmeaDegreesMinutes(w->latitude, 2).c_str(),
                                               w->latitude > 0.0 ? 'N' : 'S', NmeaDegreesMinutes(w->longitude, 3).c_str(),
                                               w->longitude > 0.0 ? 'E' : 'W', names.back().constData());
        out.append(line.data(), static_cast<qsizetype>(line.size()));
    }
    const long legs = static_cast<long>(points.size()) - 1;
    for (long i = 0; i < legs; ++i) {
        const std::string line = RouteSentence("$APRTE,%ld,%ld,c,ROUTE,%s,%s***", legs, i + 1,
                                               names[static_cast<std::size_t>(i)].constData(),
                                               names[static_cast<std::size_t>(i) + 1].constData());
        out.append(line.data(), static_cast<qsizetype>(line.size()));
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
    if (changed > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                  "[Route] %d waypoint name(s) written to [%s] differ from the route: NMEA sentences hold names "
                  "of printable ASCII without \"$ ! , * \\ ^ ~\" (accented letters written without their accents, "
                  "other characters as \"_\") and of at most %d characters (cut), so that no sentence passes %d "
                  "characters.",
                  changed, qUtf8Printable(path), nameMax, kSentenceMax);
    return 0;
}

int CFileNmea::ReadRoute(const QString& path, CWaypoints* waypoints, SReadRefusals* refusals)
{
    SReadRefusals own;
    SReadRefusals& told = refusals ? *refusals : own;
    told.records = QStringLiteral("NMEA waypoint sentences (WPL)");
    if (!waypoints || path.isEmpty())
        return -1;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        told.fileFault = QStringLiteral("it cannot be opened (%1)").arg(in.errorString());
        return -1;
    }
    return ReadRouteBytes(in.readAll(), waypoints, &told);
}

int CFileNmea::ReadRouteBytes(const QByteArray& bytes, CWaypoints* waypoints, SReadRefusals* refusals)
{
    SReadRefusals own;
    SReadRefusals& told = refusals ? *refusals : own;
    told.records = QStringLiteral("NMEA waypoint sentences (WPL)");
    if (!waypoints)
        return -1;
    int read = 0;
    qsizetype start = 0;
    // A byte order mark and blanks before the first sentence belong to no line of their own.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < bytes.size() && std::strchr(" \t\r\n", bytes.at(start)) && bytes.at(start) != '\0')
        ++start;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        // A waypoint sentence of any talker: a line in the form of a sentence, "$GPWPL,". Other
        // sentences (the route's own RTE among them) and other text are no waypoints to refuse.
        const std::size_t from =
            nmeafield::SentenceStart(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        if (from == std::string_view::npos)
            continue;
        line.remove(0, static_cast<qsizetype>(from));
        if (line.indexOf(',') != 6 || line.indexOf("WPL") != 3)
            continue;
        if (line.size() > kRouteLineMax) {
            told.Refuse(QStringLiteral("longer than %1 bytes").arg(kRouteLineMax));
            continue;
        }
        // The checksum is tested on the sentence without its line end.
        if (!VerifySentenceChecksum(line)) {
            told.Refuse(QStringLiteral("with a wrong checksum"));
            continue;
        }
        QByteArray body = line;
        const qsizetype star = body.indexOf('*');
        if (star >= 0)
            body.truncate(star);
        while (body.endsWith('\r'))
            body.chop(1);
        int count = 0;
        char** fields = SplitString(body.data(), ",", &count);
        // A sentence that ends in a comma ends in an empty field, which the split does not count:
        // a waypoint without name. (The split ends the text in place where it ends it.)
        const std::size_t length = std::strlen(body.constData());
        const bool emptyName = count == 5 && length > 0 && body.at(static_cast<qsizetype>(length) - 1) == ',';
        // A position needs both its hemispheres: a missing or unknown letter is no east or north.
        const auto is = [&fields](int field, const char* letter) { return std::strcmp(fields[field], letter) == 0; };
        if (!fields || !(count == 6 || emptyName)) {
            told.Refuse(QStringLiteral("without the five fields latitude, N or S, longitude, E or W and name"));
        } else if (!is(2, "N") && !is(2, "S")) {
            told.Refuse(QStringLiteral("without N or S after the latitude"));
        } else if (!is(4, "E") && !is(4, "W")) {
            told.Refuse(QStringLiteral("without E or W after the longitude"));
        } else if (fields[1][0] == '\0' || fields[3][0] == '\0') {
            told.Refuse(QStringLiteral("without a latitude or longitude"));
        } else if (double latitude = 0.0; !ReadNmeaDegrees(fields[1], 90.0, latitude)) {
            told.Refuse(QStringLiteral("with a latitude that is no ddmm.mmm of at most 90 degrees"));
        } else if (double longitude = 0.0; !ReadNmeaDegrees(fields[3], 180.0, longitude)) {
            told.Refuse(QStringLiteral("with a longitude that is no dddmm.mmm of at most 180 degrees"));
        } else {
            if (is(2, "S"))
                latitude = -latitude;
            if (is(4, "W"))
                longitude = -longitude;
            if (told.AcceptPosition(latitude, longitude)) {
                CWaypoint* w = waypoints->AddFromFile(emptyName ? QString() : NameFromField(fields[5]));
                w->latitude = latitude;
                w->longitude = longitude;
                ++read;
            }
        }
        FreeSplitString(fields);
    }
    return read > 0 ? 0 : -1;
}
