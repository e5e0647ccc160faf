#pragma once
// The coordinate system a map file declares and its extent in it, as GDAL reads the file: its own
// spatial reference (a GeoTIFF's keys, a chart's projection, a vector layer's system) or the ".prj"
// beside it, named as GDAL names it ("WGS 84 / UTM zone 31N", "WGS 84"). The name is empty when
// the file declares none, is missing or does not open; geographic when that system gives
// longitudes and latitudes (degrees), not a projection. The extent is the file's coordinates as
// they are (never reprojected): a picture's placed corners, else the union of its vector layers'
// extents; hasExtent is false when GDAL cannot tell it.
#include <QString>

struct SMapFileCoordSys {
    QString name;
    bool geographic = false;
    bool hasExtent = false;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
};

SMapFileCoordSys MapFileCoordSys(const QString& path);

// The extent a map file is catalogued with: the box given (the extent of the layer opened from
// it) is replaced by the file's own extent where GDAL tells it, so that a vector map reprojected
// into the project's system is catalogued in its own, the system the catalogue names.
void TakeMapFileExtent(const QString& path, double& minX, double& maxX, double& minY, double& maxY);
