#pragma once
// Points of a delimited text file made into one project object: a sounding set, waypoints, a
// boundary, a matrix or the points of a route. Each line gives the first and second coordinate
// and a depth (after a number of leading fields to skip); the coordinates are read as decimal
// numbers in a chosen locale or as degrees with minutes (and seconds), taken from the file's
// coordinate system into the map's, and the depth from the file's unit into the map's vertical
// unit. A line counts when both its coordinates are numbers, zero included (the equator, the
// prime meridian and a local grid's axes are real positions).
#include <QString>
#include <cstdint>
#include <vector>

#include "canvas/ShapeVertex.h"
#include "geodesy/CoordSys.h"
#include "exchange/AsciiLineParser.h"
#include "foundation/ReadRefusals.h"

class CAreas;
class CCfg;
class CLayer;
class CLayers;
class CRoute;
class CRoutes;
class CSoundings;
class CUnitConverter;
class CWaypoints;

enum EAsciiImportKind {
    ASCII_IMPORT_SOUNDING = 1,
    ASCII_IMPORT_WAYPOINTS = 2,
    ASCII_IMPORT_BOUNDARY = 3,
    ASCII_IMPORT_MATRIX = 4,
    ASCII_IMPORT_ROUTE = 5,
};

enum EAsciiReadResult {
    ASCII_READ_OK = 0,
    ASCII_READ_GEOGRAPHIC_ORDER = -1,  // longitude/latitude fields with a projected system
    ASCII_READ_PROJECTED_ORDER = -2,   // easting/northing fields with a geographic system
    ASCII_READ_NOT_FOUND = -3,         // the file cannot be opened
    ASCII_READ_BINARY = -4,            // the file holds binary data
    ASCII_READ_LOCALE = -5,            // the numeric locale is unknown
    ASCII_READ_NO_POINTS = -6,         // no line gave a point
    ASCII_READ_SETTINGS = -7,          // a choice is missing or there is no geodesy service
};

class CAsciiDataImport {
public:
    // ---- the choices of the window
    int separator = ASCII_SEPARATOR_AUTO;
    int headerLines = 0;   // absolute values are used
    int skipFields = 0;
    int order = ASCII_ORDER_EAST_NORTH;
    int format = ASCII_FORMAT_DECIMAL;
    QString locale = QStringLiteral("en-US");
    CCoordSys input;        // the system of the file's coordinates
    int32_t depthUnit = 9001;
    // The objects made keep depths (soundings, matrices): a third field that holds no number
    // ("N/A", a name) makes the line no point rather than a depth of 0.
    bool depths = false;

    // The geodesy service (map system, transformations) and the unit table.
    CCfg* cfg = nullptr;
    const CUnitConverter* units = nullptr;

    // The points of the last reading, in the map's system and vertical unit.
    std::vector<CShapeVertex> points;
    // The separator the last reading used.
    char separatorUsed = 0;
    // The lines the last reading refused, by reason, and why the file could not be read at all.
    SReadRefusals refusals;

    // The separator character of a choice; 0 for "Auto" and unknown ones.
    static char SeparatorChar(int choice);

    // Reads the file's points; logs each failure under "[ASCII-Import]" and keeps the main
    // window's status bar informed (text, percent, ready).
    int ReadPoints(const QString& path);

    // Where the objects go.
    struct STargets {
        CSoundings* soundings = nullptr;
        QString soundingsFolder;
        CWaypoints* waypoints = nullptr;
        CAreas* areas = nullptr;
        CRoutes* routes = nullptr;
        CRoute* route = nullptr;       // the points are appended to it instead of a new route
        CLayers* layers = nullptr;
        QString matricesFolder;
    };
    // Builds the object of the kind from the points read; the file's name names it. False when
    // building failed (objects already made stay).
    bool Build(int kind, const QString& path, const STargets& targets);
    bool BuildSounding(const QString& name, const STargets& targets);
    bool BuildWaypoints(CWaypoints* list);
    bool BuildBoundary(const QString& name, CAreas* areas);
    bool BuildRoute(const STargets& targets);
    // The matrix layer (written to the Matrices folder) or null; result is the matrix build's.
    CLayer* BuildMatrix(const QString& name, const STargets& targets, int* result = nullptr);

    // Extent of the points read; false when there are none.
    bool GetExtent(double& minX, double& minY, double& maxX, double& maxY) const;
};
