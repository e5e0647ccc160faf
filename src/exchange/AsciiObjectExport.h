#pragma once
// One project object written as a delimited text file: a boundary's vertices, a matrix layer's
// non-void nodes, the waypoints, the comments or a route's points. The columns come from a field
// list; positions are given in a chosen destination system (grid coordinates and, on its datum,
// geographic ones), heights in a chosen length unit. A value an object does not have (a vertex
// without height, grid coordinates of a point exported to a geographic system, the position of
// a comment placed on the screen only) is left empty. Lines end with CR LF.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "exchange/AsciiExport.h"
#include "geodesy/CoordSys.h"

class CArea;
class CCfg;
class CComments;
class CLayer;
class CRoute;
class CUnitConverter;
class CWaypoints;
class CWholeFileDevice;
class QIODevice;

enum EAsciiExportKind {
    ASCII_EXPORT_NONE = 0,
    ASCII_EXPORT_MATRIX = 1,
    ASCII_EXPORT_WAYPOINTS = 8,
    ASCII_EXPORT_COMMENTS = 16,
    ASCII_EXPORT_BOUNDARY = 32,
    ASCII_EXPORT_ROUTE = 128,
};

enum EAsciiExportResult {
    ASCII_EXPORT_OK = 0,
    ASCII_EXPORT_CANNOT_CREATE = -1,  // the file could not be created
    ASCII_EXPORT_MISSING = -2,        // no geodesy service, unit table or grid
};

class CAsciiObjectExport {
public:
    QString fieldList = QStringLiteral("Easting,Northing,Z-Value");
    char separator = ',';
    bool header = true;
    CCoordSys destination;
    // The length unit of heights (boundaries and matrices).
    int32_t unit = 9001;
    CCfg* cfg = nullptr;
    const CUnitConverter* units = nullptr;

    int WriteBoundary(const QString& path, const CArea& area);
    int WriteMatrix(const QString& path, const CLayer& layer);
    int WriteWaypoints(const QString& path, const CWaypoints& waypoints);
    int WriteRoute(const QString& path, const CRoute& route);
    int WriteComments(const QString& path, const CComments& comments);

private:
    // The flags and the geographic target of a run.
    void Prepare();
    bool Open(CWholeFileDevice& out, const QString& path);
    void Line(QIODevice& file, const SAsciiExportRecord& record);
    // Puts the written file in place: ASCII_EXPORT_OK, or ASCII_EXPORT_CANNOT_CREATE (logged with
    // the reason) when a write or the replacement failed.
    int Finish(CWholeFileDevice& out, const QString& path);
    // Positions of a point of the project's map system.
    void ComputePositions(double x, double y, SAsciiExportRecord& record);
    // Positions of a point given in WGS84.
    void ComputeWgs84Positions(double latitude, double longitude, SAsciiExportRecord& record);
    int WritePoints(const QString& path, const CWaypoints& points);

    QStringList m_columns;
    bool m_destinationProjected = false;
    bool m_wantsGeographic = false;
    bool m_wantsGrid = false;
    CCoordSys m_geographic;
    CCoordSys m_map;
};
