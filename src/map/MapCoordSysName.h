#pragma once
// The name of the coordinate system a map file declares: its own spatial reference (a GeoTIFF's
// keys, a chart's projection, a vector layer's system) or the ".prj" beside it, as GDAL names it
// ("WGS 84 / UTM zone 31N", "WGS 84"). Empty when the file declares none, is missing or does not
// open.
#include <QString>

QString MapFileCoordSysName(const QString& path);
