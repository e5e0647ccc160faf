#include "map/MapCoordSysName.h"

#include <QFile>
#include <QFileInfo>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "foundation/HelperFiles.h"
#include "geodesy/GdalMessages.h"
#include "project/MapFileCopy.h"

namespace {

QString NameOf(OGRSpatialReferenceH srs)
{
    const char* name = srs ? OSRGetName(srs) : nullptr;
    return name && *name ? QString::fromUtf8(name) : QString();
}

// The system of the ".prj" beside the file (for maps whose format keeps none of its own).
QString NameOfPrjFile(const QString& path)
{
    QFile prj(CMapFileCopy::FindSideFile(path, QStringLiteral("prj")));
    if (!prj.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = prj.read(1 << 16);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    QString name;
    if (srs && OSRSetFromUserInput(srs, text.constData()) == OGRERR_NONE)
        name = NameOf(srs);
    if (srs)
        OSRDestroySpatialReference(srs);
    return name;
}

} // namespace

QString MapFileCoordSysName(const QString& path)
{
    // Only what lies on disk is opened: never a path into GDAL's network file systems.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    RegisterGdal();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH dataset = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                      nullptr, nullptr, nullptr);
    QString name;
    if (dataset) {
        if (GDALGetRasterCount(dataset) > 0)
            name = NameOf(GDALGetSpatialRef(dataset));
        for (int i = 0; name.isEmpty() && i < GDALDatasetGetLayerCount(dataset); ++i)
            if (OGRLayerH layer = GDALDatasetGetLayer(dataset, i))
                name = NameOf(OGR_L_GetSpatialRef(layer));
        GDALClose(dataset);
    }
    CPLPopErrorHandler();
    return name.isEmpty() ? NameOfPrjFile(path) : name;
}
