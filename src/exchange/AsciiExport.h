#pragma once
// Lines of an ASCII object file: a comma-separated list of column names chooses the columns, each
// record line holds the values of the known columns (an unknown name writes an empty column), and
// a value the object does not have is left empty rather than written as a number.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class CGrid;

// The column names of a field list: split at "," (runs count as one), trimmed, up to the first
// name that is empty after trimming.
QStringList AsciiExportColumns(const QString& fieldList);

// The values of one record; an absent value writes an empty column.
struct SAsciiExportRecord {
    std::optional<double> easting, northing, longitude, latitude, z;
    QString name, comment;
};

// The header line (the known names; an unknown one writes nothing) and one record line, each
// ended by "\n"; the separator follows every column that has a following one. A name, a comment
// or a column name that holds the separator, a double quote or a line break is written in double
// quotes with its inner quotes doubled (with the blank as separator, a TAB quotes it too).
QByteArray AsciiExportHeader(const QStringList& columns, char separator);
QByteArray AsciiExportLine(const QStringList& columns, char separator, const SAsciiExportRecord& record);

// The record lines of layer 0 of a matrix, row by row from the lowest y up, each row west to east:
// each node's position is computed from its column and row (the last column and row included),
// void nodes give no line; z is multiplied by zFactor (the vertical unit's conversion).
QByteArray AsciiExportMatrixLines(const CGrid& grid, const QStringList& columns, char separator,
                                  const QString& name, double zFactor = 1.0);
