#pragma once
// The track texts of ../shared/testdata/texts: the track points of four real tracks written by
// gpsbabel in seven shapes (decimal degrees, hemisphere letters before or after, degrees and
// minutes or seconds with blanks or with their marks), beside gpsbabel's decimal list of the same
// points (X_ref.csv). A reader of such texts is checked point by point against the list: the same
// count, each point within the rounding of the text it read (half its last written unit, plus
// half the last unit of the list's six decimals of degrees) and its height as written.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

namespace bvtest {

// One shape gpsbabel writes (its style in texts/styles/).
struct STrackShape {
    const char* suffix;      // "dmmdeg": the files X_dmmdeg.txt
    int format;              // 0 decimal degrees, 1 degrees and minutes, 2 degrees, minutes and seconds
    char separator;          // the separator between the fields
    double textRounding;     // half the last written unit of the angle, in degrees
    bool marks;              // degree and minute or second marks: the file is not ASCII
};

// Decimal degrees with six decimals; minutes with six or three; seconds with six or two.
inline const std::vector<STrackShape>& TrackShapes()
{
    static const std::vector<STrackShape> shapes = {
        {"dec", 0, '\t', 0.5e-6, false},                // 50.489667<TAB>-104.683983<TAB>572.4
        {"decdir", 0, ';', 0.5e-6, false},              // 50.489667N;104.683983W;572.4
        {"dirdec", 0, ',', 0.5e-6, false},              // N50.489667,W104.683983,572.4
        {"dmm", 1, ',', 0.5e-6 / 60.0, false},          // N50 29.380000,W104 41.039000,572.4
        {"dmmdeg", 1, ',', 0.5e-3 / 60.0, true},        // N50°29.380',W104°41.039',572.4
        {"dms", 2, ',', 0.5e-6 / 3600.0, false},        // N50 29 22.800001,W104 41 2.339999,572.4
        {"dmsdeg", 2, ';', 0.5e-2 / 3600.0, true},      // N50°29'22.80;W104°41'02.34;572.4
    };
    return shapes;
}

inline const QStringList& TrackNames()
{
    static const QStringList names = {QStringLiteral("around-visnjan-with-car"), QStringLiteral("gps-360"),
                                      QStringLiteral("humminbird-M37"), QStringLiteral("ublox-lea-5h")};
    return names;
}

// The rounding of the reference list: six decimals of degrees.
constexpr double kTrackReferenceRounding = 0.5e-6;

struct STrackPoint {
    double latitude = 0.0;
    double longitude = 0.0;
    bool hasHeight = false;
    double height = 0.0;
};

// The points of X_ref.csv (No,Latitude,Longitude,Name,Altitude,...); empty when it does not read.
inline std::vector<STrackPoint> TrackReference(const QString& path)
{
    std::vector<STrackPoint> points;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return points;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split(',');
        bool okLat = false, okLon = false;
        STrackPoint p;
        if (f.size() < 5)
            return {};
        p.latitude = f[1].toDouble(&okLat);
        p.longitude = f[2].toDouble(&okLon);
        if (!okLat || !okLon)
            return {};
        p.hasHeight = !f[4].isEmpty();
        if (p.hasHeight) {
            bool okHeight = false;
            p.height = f[4].toDouble(&okHeight);
            if (!okHeight)
                return {};
        }
        points.push_back(p);
    }
    return points;
}

// A UTF-8 text as a Windows-1252 file writes it (every character of these texts is in Latin-1).
inline QByteArray TrackTextAs1252(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8).toLatin1();
}

// One text file to read: a track in one shape and one encoding, with the reference of its track.
struct STrackText {
    QString fileName;      // X_<shape>.txt
    const char* encoding;  // "UTF-8" (the file as gpsbabel wrote it) or "Windows-1252"
    STrackShape shape;
    QByteArray bytes;
    std::vector<STrackPoint> reference;
};

// Every track in every shape of the folder, as UTF-8 and, for the shapes with marks, as a
// Windows-1252 file writes it (36 texts); empty when a file or a reference does not read, or a
// shape said to have marks has no degree sign.
inline std::vector<STrackText> TrackTexts(const QString& folder)
{
    std::vector<STrackText> texts;
    for (const QString& name : TrackNames()) {
        const std::vector<STrackPoint> reference = TrackReference(folder + QLatin1Char('/') + name + QStringLiteral("_ref.csv"));
        if (reference.empty())
            return {};
        for (const STrackShape& shape : TrackShapes()) {
            const QString fileName = name + QLatin1Char('_') + QLatin1String(shape.suffix) + QStringLiteral(".txt");
            QFile file(folder + QLatin1Char('/') + fileName);
            if (!file.open(QIODevice::ReadOnly))
                return {};
            const QByteArray utf8 = file.readAll();
            if (shape.marks != utf8.contains("\xC2\xB0"))
                return {};
            texts.push_back({fileName, "UTF-8", shape, utf8, reference});
            if (shape.marks)
                texts.push_back({fileName, "Windows-1252", shape, TrackTextAs1252(utf8), reference});
        }
    }
    return texts;
}

// Within the rounding of the shape: the distance in degrees of latitude and of longitude.
inline bool TrackPointWithin(const STrackShape& shape, const STrackPoint& want, double latitude, double longitude)
{
    const double tolerance = shape.textRounding + kTrackReferenceRounding + 1e-12;
    return std::fabs(latitude - want.latitude) <= tolerance && std::fabs(longitude - want.longitude) <= tolerance;
}

} // namespace bvtest
