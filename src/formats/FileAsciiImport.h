#pragma once
// Delimited text files of points (longitude or easting, latitude or northing, depth) into depth
// and position records of a raw data file. Finds the field separator itself when asked to,
// reads numbers in the numeric format of a chosen locale and accepts coordinates as decimal
// numbers or as degrees with minutes (and seconds).
#include <QLocale>
#include <QString>
#include <vector>

#include "formats/ImportProgress.h"
#include "foundation/ReadRefusals.h"
#include "formats/ImportSettings.h"

class CRawDataFile;

class CFileAsciiImport {
public:
    struct Point {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

    CFileAsciiImport() = default;

    // Reads the file and adds a depth record (high-frequency depth z + draft) and a position
    // record (longitude x, latitude y) per point, both at the start date plus the time step
    // times the point's index. True when at least one point was read.
    bool Import(const QString& path, CRawDataFile* file);
    // Opens the file, checks the settings and reads the points.
    bool Load(const QString& path);
    // Checks the settings and takes the locale, the separator and the draft from them (each
    // failure logged); false for an unknown locale or coordinate format.
    bool ApplySettings();
    // Reads the points of a text (the file's contents, decoded). Every line gives its own point:
    // a line without its x, y or depth field, or with one that does not read whole (a number of
    // the locale, or an angle text: decimal degrees with a hemisphere letter or a degree sign,
    // degrees and minutes), or at no place on earth, is refused and counted; a blank line holds
    // no record. With the separator '?' (Auto) it is the first of TAB, ";", ",", "|" and a blank
    // that splits a line into fields that read as a point in the coordinate format; the first
    // line that so gives a point fixes it for the rest of the text, a line before it that gives
    // none is refused for the reason the first of them that stands in it gives (or for want of
    // any).
    bool ReadPoints(const QString& text);

    CImportSettings settings;
    void SetProgress(CImportProgress* progress) { m_progress = progress; }

    const std::vector<Point>& Points() const { return m_points; }
    QChar Separator() const { return m_separator; }

    // The lines ReadPoints refused, by reason (also logged as a warning).
    const SReadRefusals& Refusals() const { return m_refusals; }
    // Why the last Load gave no point, as the user reads it; empty after a success.
    const QString& Error() const { return m_error; }

private:
    // A number field in the locale's format, read whole (blanks around it allowed).
    bool FieldNumber(const QString& field, double& value) const;
    // The x (longitude) or y (latitude) field in the coordinate format; why says what refused it.
    bool ReadCoordinate(const QString& field, bool isX, double& value, QString& why) const;
    // The point of a line split at the separator; false with the reason in why, or with why
    // empty for a line of nothing but separators and blanks (no record).
    bool ReadLine(const QString& line, QChar separator, Point& point, QString& why) const;

    SReadRefusals m_refusals;
    QString m_error;

    std::vector<Point> m_points;
    QChar m_separator = QLatin1Char('?');
    QLocale m_locale = QLocale::c();
    CImportProgress* m_progress = nullptr;
};
