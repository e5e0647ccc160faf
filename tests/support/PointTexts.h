#pragma once
// Point texts other programs write, for the point readers: gpsbabel's unicsv of the four shared
// tracks (X_unicsv.csv: No,Latitude,Longitude,Name,Altitude,Speed,Course,...; an empty cell where
// a fix lacks a value) checked against the decimal list of the same points (X_ref.csv), and
// numbers as numpy's savetxt writes them (exponent form).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/ReadRefusals.h"
#include "support/TestSupport.h"
#include "support/TrackTexts.h"

namespace bvtest {

// One track's unicsv: the file's bytes and, per data line, the point its cells hold (latitude 2,
// longitude 3, altitude 5), checked against the reference: the same count of lines, each place
// within the rounding of the two lists of six decimals, the same altitude (else empty).
struct SUnicsvText {
    QString name;    // "gps-360"
    QString path;    // .../gps-360_unicsv.csv
    QByteArray bytes;
    std::vector<STrackPoint> rows;
};

inline std::vector<SUnicsvText> UnicsvTexts(const QString& folder)
{
    std::vector<SUnicsvText> texts;
    for (const QString& name : TrackNames()) {
        SUnicsvText text{name, folder + QLatin1Char('/') + name + QStringLiteral("_unicsv.csv"), {}, {}};
        QFile file(text.path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        text.bytes = file.readAll();
        const std::vector<STrackPoint> reference = TrackReference(folder + QLatin1Char('/') + name + QStringLiteral("_ref.csv"));
        const QList<QByteArray> lines = text.bytes.trimmed().split('\n');
        if (reference.empty() || static_cast<std::size_t>(lines.size()) != reference.size() + 1)
            return {};
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const QList<QByteArray> f = lines[static_cast<int>(i) + 1].trimmed().split(',');
            const STrackPoint& r = reference[i];
            if (f.size() < 7 || f[4].isEmpty() == r.hasHeight)
                return {};
            STrackPoint p{f[1].toDouble(), f[2].toDouble(), r.hasHeight, f[4].toDouble()};
            if (std::fabs(p.latitude - r.latitude) > 2 * kTrackReferenceRounding + 1e-12 ||
                std::fabs(p.longitude - r.longitude) > 2 * kTrackReferenceRounding + 1e-12 || p.height != r.height)
                return {};
            text.rows.push_back(p);
        }
        texts.push_back(text);
    }
    return texts;
}

// A Python with numpy: the one on the PATH, else the system's; empty when none has it.
inline QString PythonWithNumpy()
{
    for (const QString& python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        int code = -1;
        RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import numpy")}, {}, &code);
        if (code == 0)
            return python;
    }
    return {};
}

// The rows written by numpy.savetxt(path, rows) with its defaults ("%.18e", a blank between the
// values, "\n" after each row); false when numpy failed.
inline bool NumpySaveText(const QString& python, const QString& path, const std::vector<std::array<double, 3>>& rows)
{
    QByteArray input;
    for (const std::array<double, 3>& r : rows) {
        char line[128];
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", r[0], r[1], r[2]);
        input += line;
    }
    int code = -1;
    RunProgram(python,
               {QStringLiteral("-c"),
                QStringLiteral("import sys, numpy; numpy.savetxt(sys.argv[1], numpy.loadtxt(sys.stdin, ndmin=2))"), path},
               input, &code);
    return code == 0 && QFile::exists(path);
}

// The points the readers' tests give numpy to write: the fixes of the gps-360 track that have a
// height (longitude, latitude, height, from its decimal list in the shared folder), and one west
// and below the datum.
inline std::vector<std::array<double, 3>> NumpyTrackRows(const QString& shared)
{
    std::vector<std::array<double, 3>> rows;
    for (const STrackPoint& p : TrackReference(shared + QStringLiteral("/texts/gps-360_ref.csv")))
        if (p.hasHeight)
            rows.push_back({p.longitude, p.latitude, p.height});
    rows.push_back({-4.5, 52.1, -10.25});
    return rows;
}

// A track of ../shared/testdata/gpx as ogr2ogr writes its points as CSV ("X,Y,track_fid,
// track_seg_id,track_seg_point_id,ele,time,...", numbers of the attributes quoted), with a blank
// line after the column names as other writers leave one; the points (longitude, latitude,
// elevation) as the file's cells say. Empty when ogr2ogr failed.
struct SOgrCsv {
    QString path;
    std::vector<std::array<double, 3>> points;
};

inline SOgrCsv OgrTrackCsv(const QString& gpx, const QString& folder)
{
    SOgrCsv csv;
    const QString written = folder + QStringLiteral("/ogr-track_points.csv");
    QFile::remove(written);
    int code = -1;
    RunProgram(QStringLiteral("ogr2ogr"),
               {QStringLiteral("-f"), QStringLiteral("CSV"), written, gpx, QStringLiteral("track_points"),
                QStringLiteral("-lco"), QStringLiteral("GEOMETRY=AS_XY")},
               {}, &code);
    QFile in(written);
    if (code != 0 || !in.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = in.readAll().split('\n');
    if (lines.size() < 3 || !lines[0].startsWith("X,Y,") || lines[0].split(',').value(5).trimmed() != "ele")
        return {};
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].trimmed().split(',');
        if (f.size() < 6)
            continue;
        csv.points.push_back({f[0].toDouble(), f[1].toDouble(), f[5].toDouble()});
    }
    lines.insert(1, QByteArray(lines[0].endsWith('\r') ? "\r" : ""));
    csv.path = folder + QStringLiteral("/ogr-track_points-blank.csv");
    QFile out(csv.path);
    if (csv.points.empty() || !out.open(QIODevice::WriteOnly) || out.write(lines.join('\n')) < 0)
        return {};
    return csv;
}

// Texts whose columns TABs separate or align, as every point reader meets them with "Auto": TABs
// that align columns (runs of them, a leading one, an ID column followed by one or two), a TAB at
// the end of a line, TABs mixed with spaces, and a spreadsheet's TSV whose empty cells keep their
// columns (an empty ID; an empty depth or latitude is a line without it, never a value of the cell
// beside it), its first rows' depth empty too, with and without a names line. Each text has its
// columns in the order [ID,] longitude, latitude, depth[, speed], under a names line "[No<TAB>]
// Longitude<TAB>Latitude<TAB>Depth[<TAB>Speed]" where it has one; rows holds each data line's point
// as the line means it.
struct STabRow {
    double x, y, z;
    const char* missing;   // nullptr; "depth": the depth cell is empty; "latitude": the latitude cell is
};

struct STabText {
    std::string what;
    QByteArray bytes;
    int idColumns;      // columns before the longitude
    bool tabAlike;      // split at TAB by "Auto", and read alike with TAB chosen (else its TABs align
                        // columns: split at runs of TABs, every row's point, the split told)
    std::vector<STabRow> rows;
    int names = 0;      // names lines above the rows, which the readers are set to skip
    // Read at TAB, every row leaves a chosen column empty (the same runs of TABs on every line):
    // nothing is read and the closing message names blanks.
    bool leftEmpty = false;
    // Lines that are no rows and are not skipped (a preamble, units, comments, a footer, a names
    // line below a preamble): each refused as TAB refuses it; the matrix reader passes over those
    // without a digit above the first row (quietExtras of them).
    int extras = 0;
    int quietExtras = 0;
    // The fields the calculator's field page lists for the names line, where the text has one.
    std::vector<std::string> fieldNames = {};
};

// The shapes of TSVs around their rows as spreadsheets, receivers and editors write them.
enum class ETsvShape {
    Plain,               // a row a line, every cell written
    Preamble,            // key/value lines above the names line
    Units,               // a units row below the names line, one cell short
    Comments,            // comment lines holding a TAB, above the rows and among them
    Footer,              // a key/value line below the rows
    LastCellsLeftOff,    // rows leave off their empty last cells
    DepthLastLeftOff,    // the depth is the last column, left off where empty
};

inline const char* TsvShapeName(ETsvShape shape)
{
    switch (shape) {
    case ETsvShape::Plain: return "plain";
    case ETsvShape::Preamble: return "preamble";
    case ETsvShape::Units: return "units row";
    case ETsvShape::Comments: return "comments";
    case ETsvShape::Footer: return "footer";
    case ETsvShape::LastCellsLeftOff: return "last cells left off";
    case ETsvShape::DepthLastLeftOff: return "depth last, left off";
    }
    return "";
}

inline const std::vector<ETsvShape>& TsvShapes()
{
    static const std::vector<ETsvShape> shapes = {ETsvShape::Plain,  ETsvShape::Preamble,         ETsvShape::Units,
                                                  ETsvShape::Comments, ETsvShape::Footer, ETsvShape::LastCellsLeftOff,
                                                  ETsvShape::DepthLastLeftOff};
    return shapes;
}

// A TSV of rows of cells (each row's depth the cell at depthColumn, from 0) under an optional
// names line, in a shape, with LF or CRLF line ends. names tells whether the names line is the
// first line (the readers skip it); extras and quietExtras count the other lines that are no rows.
struct SShapedTsv {
    QByteArray bytes;
    int names = 0;
    int extras = 0;
    int quietExtras = 0;
};

inline SShapedTsv ShapeTsv(ETsvShape shape, const QByteArray& namesLine, const QList<QList<QByteArray>>& rows,
                           int depthColumn, bool crlf)
{
    SShapedTsv tsv;
    const QByteArray eol = crlf ? "\r\n" : "\n";
    const auto cut = [&](QList<QByteArray> cells) {
        if (shape == ETsvShape::DepthLastLeftOff)
            cells = cells.mid(0, depthColumn + 1);
        if (shape == ETsvShape::LastCellsLeftOff || shape == ETsvShape::DepthLastLeftOff)
            while (!cells.isEmpty() && cells.back().isEmpty())
                cells.removeLast();
        return cells.join('\t');
    };
    const auto extra = [&](const QByteArray& line) {
        tsv.bytes += line + eol;
        ++tsv.extras;
        bool digit = false;
        for (const char c : line)
            digit = digit || (c >= '0' && c <= '9');
        tsv.quietExtras += digit || tsv.bytes.count(eol) > tsv.extras + tsv.names ? 0 : 1;
    };
    if (shape == ETsvShape::Preamble) {
        extra("Survey\tHarbour 2024");
        extra("Vessel\tLaunch");
    }
    if (!namesLine.isEmpty()) {
        if (tsv.extras > 0) {
            extra(cut(namesLine.split('\t')));
        } else {
            tsv.bytes += cut(namesLine.split('\t')) + eol;
            tsv.names = 1;
        }
    }
    if (shape == ETsvShape::Units) {
        QList<QByteArray> units(depthColumn + 1, "deg");
        units.back() = "m";
        extra(units.mid(0, std::max<int>(2, static_cast<int>(rows.value(0).size()) - 1)).join('\t'));
    }
    if (shape == ETsvShape::Comments)
        extra("# datum\tWGS84");
    for (int i = 0; i < rows.size(); ++i) {
        if (shape == ETsvShape::Comments && i == rows.size() / 2)
            extra("# fix lost\t12:03:04");
        tsv.bytes += cut(rows[i]) + eol;
    }
    if (shape == ETsvShape::Footer)
        extra("Points\t" + QByteArray::number(rows.size()));
    return tsv;
}

// Where a TSV's rows lack their depth: the first two, two in the middle, the last two, or every row.
enum class EEmptyDepths { Start, Middle, End, Throughout };

// A TSV of twelve rows "Longitude, Latitude, Depth, Speed, Course" in a shape, the depth empty on
// the rows emptyAt says; some rows' course is empty, and some rows' speed and course.
inline STabText ShapedTsvText(ETsvShape shape, EEmptyDepths emptyAt, bool namesLine, bool crlf)
{
    const int n = 12;
    QList<QList<QByteArray>> cells;
    std::vector<STabRow> rows;
    for (int i = 0; i < n; ++i) {
        const bool noDepth = emptyAt == EEmptyDepths::Throughout || (emptyAt == EEmptyDepths::Start && i < 2) ||
                             (emptyAt == EEmptyDepths::Middle && (i == 5 || i == 6)) ||
                             (emptyAt == EEmptyDepths::End && i >= n - 2);
        const QByteArray x = QByteArray::number(4.2 + i / 100.0, 'f', 6);
        const QByteArray y = QByteArray::number(52.1 + i / 1000.0, 'f', 6);
        const QByteArray z = QByteArray::number(-1.5 + i * 0.75, 'f', 2);
        QByteArray speed = QByteArray::number(3.1 + i / 10.0, 'f', 1);
        QByteArray course = QByteArray::number(231.2 + i, 'f', 1);
        if (i % 4 == 3)
            course.clear();
        if (i % 6 == 4)
            speed.clear(), course.clear();
        cells.push_back({x, y, noDepth ? QByteArray() : z, speed, course});
        rows.push_back({x.toDouble(), y.toDouble(), noDepth ? 0.0 : z.toDouble(), noDepth ? "depth" : nullptr});
    }
    const SShapedTsv tsv = ShapeTsv(shape, namesLine ? "Longitude\tLatitude\tDepth\tSpeed\tCourse" : QByteArray(), cells,
                                    2, crlf);
    const char* where[] = {"at the start", "in the middle", "at the end", "throughout"};
    STabText text{std::string("TSV, ") + TsvShapeName(shape) + ", depths empty " + where[static_cast<int>(emptyAt)] +
                      (namesLine ? ", names" : "") + (crlf ? ", CRLF" : ", LF"),
                  tsv.bytes, 0, true, rows, tsv.names};
    text.extras = tsv.extras;
    text.quietExtras = tsv.quietExtras;
    // A depth column empty on every row reads at runs of TABs where cells follow it: nothing is
    // guessed, the blanks choice is told.
    text.leftEmpty = emptyAt == EEmptyDepths::Throughout && shape != ETsvShape::DepthLastLeftOff;
    if (tsv.names > 0)
        text.fieldNames = shape == ETsvShape::DepthLastLeftOff
                              ? std::vector<std::string>{"Longitude", "Latitude", "Depth"}
                              : std::vector<std::string>{"Longitude", "Latitude", "Depth", "Speed", "Course"};
    return text;
}

// Text whose columns TABs align, under a title and a names line whose first name holds a blank:
// an ID column padded with two TABs up to the ID P100, with one after it (from line 103 on).
inline STabText AlignedPastLine100()
{
    STabText text{"TAB-aligned under a title, the runs changing after line 100",
                  "Harbour survey east basin\nPoint ID\tLongitude\tLatitude\tDepth\n", 1, false, {}, 2};
    for (int i = 1; i <= 110; ++i) {
        const QByteArray id = i <= 100 ? "P" + QByteArray::number(i) + "\t\t" : "P10000" + QByteArray::number(i) + "\t";
        const QByteArray x = QByteArray::number(-71.675993 + i / 10000.0, 'f', 6);
        const QByteArray y = QByteArray::number(44.435217 + i / 10000.0, 'f', 6);
        const QByteArray z = QByteArray::number(12.0 + i / 10.0, 'f', 1);
        text.bytes += id + x + "\t" + y + "\t" + z + "\n";
        text.rows.push_back({x.toDouble(), y.toDouble(), z.toDouble(), nullptr});
    }
    text.fieldNames = {"Point ID", "Longitude", "Latitude", "Depth"};
    return text;
}

// A TSV under a names line whose first lines ahead all lack the depth (the receiver had no
// height yet): the names line names the column, so the rows without it are refused and the one
// after them read.
inline STabText TsvWithoutDepthAhead()
{
    STabText text{"names, then 120 rows without depth", "Longitude\tLatitude\tDepth\tSpeed\n", 0, true, {}, 1};
    for (int i = 0; i < 120; ++i) {
        const double x = 4.0 + i / 1000.0;
        text.bytes += QByteArray::number(x, 'f', 3) + "\t52.1\t\t3.2\n";
        text.rows.push_back({x, 52.1, 0, "depth"});
    }
    text.bytes += "4.5\t52.3\t10\t3.6\n";
    text.rows.push_back({4.5, 52.3, 10, nullptr});
    return text;
}

inline std::vector<STabText> TabTexts()
{
    std::vector<STabText> texts = {
        TsvWithoutDepthAhead(),
        AlignedPastLine100(),
        {"runs of TABs between the columns",
         "4.2\t\t52.1\t\t-1.5\n4.3\t\t\t52.2\t\t7.25\n-4.5\t\t52.3\t\t\t10\n",
         0, false,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}, {-4.5, 52.3, 10, nullptr}}},
        {"a leading TAB", "\t4.2\t52.1\t-1.5\n\t\t4.3\t52.2\t7.25\n", 0, false,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}}},
        {"a trailing TAB", "4.2\t52.1\t-1.5\t\n4.3\t52.2\t7.25\t\t\n", 0, true,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}}},
        {"an ID column aligned with one or two TABs",
         "P1000000\t4.2\t52.1\t-1.5\nP1\t\t4.3\t52.2\t7.25\nP2000000\t-4.5\t52.3\t10\nP2\t\t4.4\t52.4\t-0.5\n",
         1, false,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}, {-4.5, 52.3, 10, nullptr}, {4.4, 52.4, -0.5, nullptr}}},
        {"TABs mixed with spaces", "4.2 \t 52.1 \t-1.5\n  4.3\t\t52.2  \t7.25 \n", 0, false,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}}},
        {"a TSV with an empty ID and an empty depth",
         "1\t4.2\t52.1\t-1.5\t3.2\n\t4.3\t52.2\t7.25\t3.4\n3\t-4.5\t52.3\t\t3.6\n", 1, true,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}, {-4.5, 52.3, 0, "depth"}}},
        // Its first row ends in an empty cell: the next, with as many cells, is no TAB-aligned line.
        {"a TSV whose first row ends in an empty cell",
         "4.2\t52.1\t-1.5\t\n4.3\t\t7.25\t3.4\n-4.5\t52.3\t10\t3.6\n", 0, true,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 0, 7.25, "latitude"}, {-4.5, 52.3, 10, nullptr}}},
        {"a TSV with an empty latitude", "1\t4.2\t52.1\t-1.5\t3.2\n2\t4.3\t\t7.25\t3.4\n3\t-4.5\t52.3\t10\t3.6\n", 1, true,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 0, 7.25, "latitude"}, {-4.5, 52.3, 10, nullptr}}},
        // A TSV whose first rows lack a depth: those rows are refused, however the file begins.
        {"a TSV whose first row has no depth", "4.2\t52.1\t\t3.2\n4.3\t52.2\t7.25\t3.4\n-4.5\t52.3\t10\t3.6\n", 0, true,
         {{4.2, 52.1, 0, "depth"}, {4.3, 52.2, 7.25, nullptr}, {-4.5, 52.3, 10, nullptr}}},
        {"a TSV whose first two rows have no depth",
         "4.2\t52.1\t\t3.2\n4.3\t52.2\t\t3.4\n-4.5\t52.3\t10\t3.6\n4.4\t52.4\t-0.5\t3.8\n", 0, true,
         {{4.2, 52.1, 0, "depth"}, {4.3, 52.2, 0, "depth"}, {-4.5, 52.3, 10, nullptr}, {4.4, 52.4, -0.5, nullptr}}},
        {"names, then a first row without depth",
         "Longitude\tLatitude\tDepth\tSpeed\n4.2\t52.1\t\t3.2\n4.3\t52.2\t7.25\t3.4\n-4.5\t52.3\t10\t3.6\n", 0, true,
         {{4.2, 52.1, 0, "depth"}, {4.3, 52.2, 7.25, nullptr}, {-4.5, 52.3, 10, nullptr}}, 1},
        {"names, then two rows without depth",
         "Longitude\tLatitude\tDepth\tSpeed\r\n4.2\t52.1\t\t3.2\r\n4.3\t52.2\t\t3.4\r\n-4.5\t52.3\t10\t3.6\r\n"
         "4.4\t52.4\t-0.5\t3.8\r\n",
         0, true,
         {{4.2, 52.1, 0, "depth"}, {4.3, 52.2, 0, "depth"}, {-4.5, 52.3, 10, nullptr}, {4.4, 52.4, -0.5, nullptr}}, 1},
        {"a TSV whose middle row has no depth", "4.2\t52.1\t-1.5\t3.2\n4.3\t52.2\t\t3.4\n-4.5\t52.3\t10\t3.6\n", 0, true,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 0, "depth"}, {-4.5, 52.3, 10, nullptr}}},
        // Its ID column is empty on every row; the names line names it.
        {"a TSV with an ID column empty on every row",
         "No\tLongitude\tLatitude\tDepth\n\t4.2\t52.1\t-1.5\n\t4.3\t52.2\t7.25\n\t-4.5\t52.3\t10\n", 1, true,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}, {-4.5, 52.3, 10, nullptr}}, 1},
        // The first row has two TABs after its ID: its TAB cells are not the columns of the rest.
        {"an ID column aligned with two TABs, then one",
         "1\t\t4.123456\t52.123456\t12.30\n2\t\t4.123556\t52.123556\t12.40\n10\t4.123656\t52.123656\t12.60\n"
         "11\t4.123756\t52.123756\t12.70\n",
         1, false,
         {{4.123456, 52.123456, 12.30, nullptr},
          {4.123556, 52.123556, 12.40, nullptr},
          {4.123656, 52.123656, 12.60, nullptr},
          {4.123756, 52.123756, 12.70, nullptr}}},
        // Names holding blanks above IDs padded with one or two TABs; a names line alone.
        {"TAB-aligned under names holding a blank",
         "Point ID\tLongitude\tLatitude\tDepth\nP1\t\t-71.675993\t44.435217\t12.0\nP1000000\t-71.675893\t44.435317\t12.5\n"
         "buoy 3\t\t-71.675793\t44.435417\t13.0\n",
         1, false,
         {{-71.675993, 44.435217, 12.0, nullptr}, {-71.675893, 44.435317, 12.5, nullptr}, {-71.675793, 44.435417, 13.0, nullptr}},
         1, false, 0, 0, {"Point ID", "Longitude", "Latitude", "Depth"}},
        // The same runs of TABs on every line: read at TAB, a chosen column is empty on each.
        {"two TABs between the fields on every line", "4.2\t\t52.1\t\t-1.5\n4.3\t\t52.2\t\t7.25\n-4.5\t\t52.3\t\t10\n", 0,
         false, {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}, {-4.5, 52.3, 10, nullptr}}, 0, true},
        {"one TAB before the first field on every line", "\t4.2\t52.1\t-1.5\r\n\t4.3\t52.2\t7.25\r\n", 0, false,
         {{4.2, 52.1, -1.5, nullptr}, {4.3, 52.2, 7.25, nullptr}}, 0, true},
        // No row holds a depth, nothing follows it, and the IDs hold a blank: split at blanks, the
        // ID's number would be read as the longitude. Nothing is guessed: refused, blanks named.
        {"a TSV without depths, its IDs holding a blank",
         "Point ID\tLongitude\tLatitude\tDepth\nWPT 1\t4.2\t52.1\nWPT 2\t4.3\t52.2\t\n", 1, true,
         {{4.2, 52.1, 0, "depth"}, {4.3, 52.2, 0, "depth"}}, 1, true, 0, 0, {"Point ID", "Longitude", "Latitude", "Depth"}},
    };
    for (const ETsvShape shape : TsvShapes())
        for (const EEmptyDepths emptyAt :
             {EEmptyDepths::Start, EEmptyDepths::Middle, EEmptyDepths::End, EEmptyDepths::Throughout})
            for (const bool names : {true, false})
                for (const bool crlf : {false, true})
                    texts.push_back(ShapedTsvText(shape, emptyAt, names, crlf));
    return texts;
}

// The count of lines refused for a reason.
inline int RefusedFor(const SReadRefusals& refusals, const QString& reason)
{
    for (const SReadRefusals::SReason& r : refusals.reasons)
        if (r.text == reason)
            return r.count;
    return 0;
}

// The rows of a text that give a point, in missing the field its refused lines lack (empty when
// none is refused) and in refused how many they are.
inline std::vector<STabRow> TabPoints(const STabText& text, QString& missing, int* refused = nullptr)
{
    std::vector<STabRow> points;
    missing.clear();
    int count = 0;
    for (const STabRow& r : text.rows) {
        if (r.missing) {
            missing = QLatin1String(r.missing);
            ++count;
        } else {
            points.push_back(r);
        }
    }
    if (refused)
        *refused = count;
    return points;
}

// The split "Auto" takes for a text of TabTexts: TAB, or runs of TABs (fieldseparator::kTabRuns).
inline char TabSplit(const STabText& text)
{
    return text.tabAlike || text.leftEmpty ? '\t' : '\v';
}

} // namespace bvtest

// Stops the current test when no Python with numpy is there, as BV_REQUIRE_PEER does; 'python'
// receives it.
#define BV_REQUIRE_NUMPY(python)                                                                       \
    do {                                                                                               \
        python = bvtest::PythonWithNumpy();                                                            \
        if (python.isEmpty()) {                                                                        \
            if (bvtest::PeersRequired())                                                               \
                GTEST_FAIL() << "no python3 with numpy (install it with scripts/install-deps.sh)";    \
            GTEST_SKIP() << "no python3 with numpy";                                                   \
        }                                                                                              \
    } while (0)
