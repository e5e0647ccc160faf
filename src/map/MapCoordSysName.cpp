/*
 * Opens a map file with GDAL and reports which coordinate system it declares and what box it
 * covers. MapFileCoordSys asks the raster's reference first, then the vector layers in turn, then
 * the side file, and stops at the first one with a name. The box is measured last into the same
 * struct, because each result of Describe replaces that struct whole. A file GDAL cannot open may
 * still get a name, but no extent.
 */
#include "map/MapCoordSysName.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "foundation/HelperFiles.h"
#include "geodesy/GdalMessages.h"
#include "project/MapFileCopy.h"

namespace {

// A null or nameless reference gives the default struct; its empty name is what sends the caller
// on to the next source.
SMapFileCoordSys Describe(OGRSpatialReferenceH srs)
{
    SMapFileCoordSys out;
    const char* name = srs ? OSRGetName(srs) : nullptr;
    if (name && *name) {
        out.name = QString::fromUtf8(name);
        out.geographic = OSRIsGeographic(srs) != 0;
    }
    return out;
}

// The system of the ".prj" beside the file (for maps whose format keeps none of its own).
SMapFileCoordSys PrjFileCoordSys(const QString& path)
{
    QFile prj(CMapFileCopy::FindSideFile(path, QStringLiteral("prj")));
    if (!prj.open(QIODevice::ReadOnly))
        return {};
    // At most 65536 bytes are read; QByteArray ends them with a null, as the C call below needs.
    const QByteArray text = prj.read(1 << 16);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    SMapFileCoordSys out;
    if (srs && OSRSetFromUserInput(srs, text.constData()) == OGRERR_NONE)
        out = Describe(srs);
    if (srs)
        OSRDestroySpatialReference(srs);
    return out;
}

void Include(SMapFileCoordSys& out, double x0, double x1, double y0, double y1)
{
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return;
    // The first finite box seeds the limits; growing from the zeros of a new struct would pull the
    // origin into the extent.
    if (!out.hasExtent) {
        out.minX = out.maxX = x0;
        out.minY = out.maxY = y0;
        out.hasExtent = true;
    }
    out.minX = std::min({out.minX, x0, x1});
    out.maxX = std::max({out.maxX, x0, x1});
    out.minY = std::min({out.minY, y0, y1});
    out.maxY = std::max({out.maxY, y0, y1});
}

// The extent of the dataset in its own coordinates: the corners of a placed picture (turned ones
// included), else the union of the extents of its vector layers.
void ReadExtent(GDALDatasetH dataset, SMapFileCoordSys& out)
{
    double t[6];
    if (GDALGetRasterCount(dataset) > 0 && GDALGetGeoTransform(dataset, t) == CE_None) {
        const double w = GDALGetRasterXSize(dataset), h = GDALGetRasterYSize(dataset);
        // A north-up picture of 100 by 50 pixels of size 10, placed at (500000, 6000000), gives x
        // 500000 to 501000 and y 5999500 to 6000000.
        for (const double px : {0.0, w})
            for (const double py : {0.0, h}) {
                const double x = t[0] + px * t[1] + py * t[2];
                const double y = t[3] + px * t[4] + py * t[5];
                Include(out, x, x, y, y);
            }
        return;
    }
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGREnvelope e;
        if (OGRLayerH layer = GDALDatasetGetLayer(dataset, i); layer && OGR_L_GetExtent(layer, &e, TRUE) == OGRERR_NONE)
            Include(out, e.MinX, e.MaxX, e.MinY, e.MaxY);
    }
}

} // namespace

SMapFileCoordSys MapFileCoordSys(const QString& path)
{
    // Only what lies on disk is opened: never a path into GDAL's network file systems.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    RegisterGdal();
    // No return may come between this push and the pop below, or GDAL's errors would stay muted
    // afterwards.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH dataset = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                      nullptr, nullptr, nullptr);
    SMapFileCoordSys found;
    if (dataset) {
        if (GDALGetRasterCount(dataset) > 0)
            found = Describe(GDALGetSpatialRef(dataset));
        for (int i = 0; found.name.isEmpty() && i < GDALDatasetGetLayerCount(dataset); ++i)
            if (OGRLayerH layer = GDALDatasetGetLayer(dataset, i))
                found = Describe(OGR_L_GetSpatialRef(layer));
        if (found.name.isEmpty())
            found = PrjFileCoordSys(path);
        // Must follow the last assignment to found, which would wipe the box, and precede the
        // close, which ends the layer handles.
        ReadExtent(dataset, found);
        GDALClose(dataset);
    } else {
        found = PrjFileCoordSys(path);
    }
    CPLPopErrorHandler();
    return found;
}

void TakeMapFileExtent(const QString& path, double& minX, double& maxX, double& minY, double& maxY)
{
    const SMapFileCoordSys own = MapFileCoordSys(path);
    if (!own.hasExtent)
        return;
    minX = own.minX;
    maxX = own.maxX;
    minY = own.minY;
    maxY = own.maxY;
}
