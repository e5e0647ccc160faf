/*
 * Turns object data into the bytes of separated text; writing them to a file is left to the
 * caller. AsciiExportColumns splits the field list, and the header and record functions both walk
 * the resulting list, which keeps names and values in the same columns. AsciiExportMatrixLines
 * makes one record per filled grid node and sends it through AsciiExportLine. No state is kept
 * between calls.
 */
#include "exchange/AsciiExport.h"

#include "processing/Grid.h"

namespace {

// Names match exactly, including case. The table serves the header only, so a new name also needs
// its branch in AsciiExportLine.
const char* const kAsciiExportKnown[] = {"Easting", "Northing", "Longitude", "Latitude", "Comment", "Object Name",
                                         "Z-Value", "Raw Depth (Hi)", "Raw Depth (Lo)", "Elevation (Hi)",
                                         "Elevation (Lo)"};

bool AsciiExportIsKnown(const QString& column)
{
    for (const char* known : kAsciiExportKnown)
        if (column == QLatin1String(known))
            return true;
    return false;
}

// QByteArray::number writes a decimal point whatever the system locale: 12.3456 with 3 decimals
// gives "12.346".
QByteArray AsciiExportNumber(const std::optional<double>& value, int decimals)
{
    return value ? QByteArray::number(*value, 'f', decimals) : QByteArray();
}

// A text field as spreadsheets and GDAL's CSV reader take it: one that holds the separator, a
// double quote or a line break is written in double quotes with its inner quotes doubled. With the
// blank as separator a TAB quotes too, since readers split blank-separated text at any blank.
QByteArray AsciiExportText(const QString& text, char separator)
{
    QByteArray field = text.toUtf8();
    const bool quoted = field.contains(separator) || field.contains('"') || field.contains('\n') ||
                        field.contains('\r') || (separator == ' ' && field.contains('\t'));
    if (!quoted)
        return field;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too: a"b
    // becomes "a""b".
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

} // namespace

QStringList AsciiExportColumns(const QString& fieldList)
{
    QStringList columns;
    for (const QString& part : fieldList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString column = part.trimmed();
        // "A,,B" gives A and B, as the split drops the empty part, but "A, ,B" stops after A
        // because the blank part survives the split.
        if (column.isEmpty())
            break;
        columns.append(column);
    }
    return columns;
}

QByteArray AsciiExportHeader(const QStringList& columns, char separator)
{
    QByteArray line;
    for (int i = 0; i < columns.size(); ++i) {
        if (AsciiExportIsKnown(columns[i]))
            line += AsciiExportText(columns[i], separator);
        // The separator follows an unknown name as well: Easting, Foo, Comment with ";" gives
        // "Easting;;Comment".
        if (i + 1 < columns.size())
            line += separator;
    }
    return line + '\n';
}

QByteArray AsciiExportLine(const QStringList& columns, char separator, const SAsciiExportRecord& record)
{
    QByteArray line;
    for (int i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        // Stays empty for an unknown column or an absent value. All depth and elevation columns
        // take the one z of the record.
        QByteArray field;
        if (c == QLatin1String("Easting"))
            field = AsciiExportNumber(record.easting, 3);
        else if (c == QLatin1String("Northing"))
            field = AsciiExportNumber(record.northing, 3);
        else if (c == QLatin1String("Longitude"))
            field = AsciiExportNumber(record.longitude, 9);
        else if (c == QLatin1String("Latitude"))
            field = AsciiExportNumber(record.latitude, 9);
        else if (c.startsWith(QLatin1String("Z-Value")) || c.startsWith(QLatin1String("Raw Depth")) ||
                 c.startsWith(QLatin1String("Elevation")))
            field = AsciiExportNumber(record.z, 3);
        else if (c == QLatin1String("Object Name"))
            field = AsciiExportText(record.name, separator);
        else if (c == QLatin1String("Comment"))
            field = AsciiExportText(record.comment, separator);
        // Blank-separated text is split at runs of blanks: an empty field is written as "" to keep
        // its column.
        line += field.isEmpty() && separator == ' ' ? QByteArray("\"\"") : field;
        if (i + 1 < columns.size())
            line += separator;
    }
    return line + '\n';
}

QByteArray AsciiExportMatrixLines(const CGrid& grid, const QStringList& columns, char separator, const QString& name,
                                  double zFactor)
{
    QByteArray out;
    const double size = grid.GetCellSize();
    for (uint32_t r = 0; r < grid.GetRows(); ++r) {
        for (uint32_t c = 0; c < grid.GetColumns(); ++c) {
            // Nodes are numbered row by row: with 10 columns, column 3 of row 2 is node 23.
            const double value = grid.GetValueAt(c + r * grid.GetColumns(), 0);
            // Tested before the scaling, which would change the void marker.
            if (value == CGrid::kVoid)
                continue;
            SAsciiExportRecord record;
            // Multiplying from the origin keeps rounding errors from adding up along a row.
            // Longitude and latitude stay unset, so their columns come out empty.
            record.easting = grid.GetMinX() + c * size;
            record.northing = grid.GetMinY() + r * size;
            record.z = value * zFactor;
            record.name = name;
            out += AsciiExportLine(columns, separator, record);
        }
    }
    return out;
}
