/*
 * Writes boundaries, matrices, waypoints, routes and comments as delimited text, one record per
 * vertex, filled grid node or list element. Each export checks the services it needs, derives its
 * columns and coordinate systems in Prepare, opens the output, fills and writes the records, and
 * returns the result of Finish. Prepare has to come before Open, because the header is built from
 * the columns it sets. Positions held in the map's system go through ComputePositions, those held
 * as latitude and longitude through ComputeWgs84Positions.
 */
#include "exchange/AsciiObjectExport.h"

#include <QFile>
#include <cmath>

#include "canvas/ShapeVertex.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"
#include "map/Layer.h"
#include "processing/Grid.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Waypoints.h"

namespace {

// A boundary vertex with exactly this z has no height.
constexpr double kAsciiExportNoHeight = -9999.0;

} // namespace

void CAsciiObjectExport::Prepare()
{
    m_columns = AsciiExportColumns(fieldList);
    m_destinationProjected = destination.projectionMethod != 0;
    m_wantsGeographic = fieldList.contains(QLatin1String("Longitude")) || fieldList.contains(QLatin1String("Latitude"));
    m_wantsGrid = fieldList.contains(QLatin1String("Easting")) || fieldList.contains(QLatin1String("Northing"));
    // A copy of the destination without its projection, so that a projected destination can fill
    // longitude and latitude columns beside easting and northing.
    m_geographic = destination;
    if (m_wantsGeographic && m_destinationProjected)
        m_geographic.projectionMethod = 0;
    if (cfg)
        m_map = cfg->GetMapCoordSys();
}

// The file is written whole: a file of that name is replaced only by a complete export.
bool CAsciiObjectExport::Open(CWholeFileDevice& out, const QString& path)
{
    if (!out.Device()) {
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[ASCII-Export] The file [%1] cannot be created (%2).").arg(path, out.Error()));
        return false;
    }
    if (header) {
        QByteArray line = AsciiExportHeader(m_columns, separator);
        // The last byte gives way to CR LF, so the formatted text has to end in exactly one
        // terminator byte; with none, the last character of the header would be lost.
        line.chop(1);
        out.Device()->write(line + "\r\n");
    }
    return true;
}

// Whether the export succeeded is decided here, not at the single writes. A failure returns the
// same code as a file that could not be created; only the log tells them apart.
int CAsciiObjectExport::Finish(CWholeFileDevice& out, const QString& path)
{
    if (out.Finish())
        return ASCII_EXPORT_OK;
    WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                 QStringLiteral("[ASCII-Export] The file [%1] could not be written (%2); a file that was there is left as it "
                                "was.").arg(path, out.Error()));
    return ASCII_EXPORT_CANNOT_CREATE;
}

void CAsciiObjectExport::Line(QIODevice& file, const SAsciiExportRecord& record)
{
    QByteArray line = AsciiExportLine(m_columns, separator, record);
    line.chop(1);
    file.write(line + "\r\n");
}

// Takes x and y in the map's system. Transform changes its arguments in place, so each pair starts
// from its own copy. Pairs that no column asks for keep the record's defaults.
void CAsciiObjectExport::ComputePositions(double x, double y, SAsciiExportRecord& record)
{
    if (m_wantsGeographic) {
        double lon = x, lat = y;
        cfg->Transform(lon, lat, m_map, m_geographic);
        record.longitude = lon;
        record.latitude = lat;
    }
    if (m_wantsGrid) {
        double e = x, n = y;
        // With a geographic destination, or one equal to the map's system, easting and northing
        // are the map's own x and y.
        if (m_destinationProjected && !destination.IsEqual(m_map))
            cfg->Transform(e, n, m_map, destination);
        record.easting = e;
        record.northing = n;
    }
}

void CAsciiObjectExport::ComputeWgs84Positions(double latitude, double longitude, SAsciiExportRecord& record)
{
    // A position that is not a number leaves the record's coordinates at their defaults; the
    // caller still writes the line with its name or comment.
    if (std::isnan(latitude) || std::isnan(longitude))
        return;
    if (m_destinationProjected) {
        double n = 0.0, e = 0.0;
        // The results come back northing first. On a non-zero return the grid coordinates stay at
        // their defaults, while longitude and latitude are still filled in.
        if (cfg->WGS84ToCoordSys(latitude, longitude, n, e, destination) == 0) {
            record.easting = e;
            record.northing = n;
        }
        record.longitude = longitude;
        record.latitude = latitude;
        return;
    }
    // A geographic destination: the position on its datum; there are no grid coordinates.
    double lon = longitude, lat = latitude;
    cfg->Transform(lon, lat, CCoordSys(), destination);
    record.longitude = lon;
    record.latitude = lat;
}

int CAsciiObjectExport::WriteBoundary(const QString& path, const CArea& area)
{
    if (!cfg || !units)
        return ASCII_EXPORT_MISSING;
    Prepare();
    CWholeFileDevice out(path);
    if (!Open(out, path))
        return ASCII_EXPORT_CANNOT_CREATE;
    QIODevice& file = *out.Device();
    const int32_t mapUnit = cfg->GetVerticalUnits();
    for (int i = 0; i < area.GetVertexCount(); ++i) {
        const CShapeVertex* v = area.GetVertex(i);
        SAsciiExportRecord record;
        ComputePositions(v->x, v->y, record);
        // Tested before the conversion: from metres to feet the marker would become about -32805
        // and pass for a real height.
        if (v->z != kAsciiExportNoHeight)
            record.z = units->Convert(mapUnit, unit, v->z);
        record.name = area.name;
        Line(file, record);
    }
    return Finish(out, path);
}

int CAsciiObjectExport::WriteMatrix(const QString& path, const CLayer& layer)
{
    // A layer without a grid, or with one of another class, gives null here and returns before any
    // file is opened.
    const auto* grid = dynamic_cast<const CGrid*>(layer.grid);
    if (!grid || !cfg || !units)
        return ASCII_EXPORT_MISSING;
    Prepare();
    CWholeFileDevice out(path);
    if (!Open(out, path))
        return ASCII_EXPORT_CANNOT_CREATE;
    QIODevice& file = *out.Device();
    // Resolved once, since it is applied to every filled node.
    const CUnitConversion convert = units->Resolve(cfg->GetVerticalUnits(), unit);
    const double size = grid->GetCellSize();
    const uint32_t columns = grid->GetColumns();
    // Node positions from their column and row, never from a running sum.
    for (uint32_t r = 0; r < grid->GetRows(); ++r) {
        // With a minimum of 100 and a cell size of 0.5, row 3 lies at 101.5.
        const double y = grid->GetMinY() + r * size;
        for (uint32_t c = 0; c < columns; ++c) {
            // Values are stored row by row: with 4 columns, column 1 of row 2 is index 9.
            const double value = grid->GetValueAt(c + r * columns, 0);
            if (value == CGrid::kVoid)
                continue;
            SAsciiExportRecord record;
            ComputePositions(grid->GetMinX() + c * size, y, record);
            record.z = convert.Apply(value);
            record.name = layer.name;
            Line(file, record);
        }
    }
    return Finish(out, path);
}

int CAsciiObjectExport::WritePoints(const QString& path, const CWaypoints& points)
{
    // No unit table is needed, because these records carry no depth.
    if (!cfg)
        return ASCII_EXPORT_MISSING;
    Prepare();
    CWholeFileDevice out(path);
    if (!Open(out, path))
        return ASCII_EXPORT_CANNOT_CREATE;
    QIODevice& file = *out.Device();
    for (const CWaypoint* w : points.Elements()) {
        SAsciiExportRecord record;
        ComputeWgs84Positions(w->latitude, w->longitude, record);
        record.name = w->name;
        Line(file, record);
    }
    return Finish(out, path);
}

int CAsciiObjectExport::WriteWaypoints(const QString& path, const CWaypoints& waypoints)
{
    return WritePoints(path, waypoints);
}

int CAsciiObjectExport::WriteRoute(const QString& path, const CRoute& route)
{
    return WritePoints(path, route);
}

int CAsciiObjectExport::WriteComments(const QString& path, const CComments& comments)
{
    if (!cfg)
        return ASCII_EXPORT_MISSING;
    Prepare();
    CWholeFileDevice out(path);
    if (!Open(out, path))
        return ASCII_EXPORT_CANNOT_CREATE;
    QIODevice& file = *out.Device();
    for (const CComment* c : comments.Elements()) {
        SAsciiExportRecord record;
        ComputeWgs84Positions(c->latitude, c->longitude, record);
        // The text goes into the comment field; the name stays at its default.
        record.comment = c->text;
        Line(file, record);
    }
    return Finish(out, path);
}
