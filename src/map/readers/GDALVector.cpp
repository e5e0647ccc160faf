/*
 * Converts the geometries of a GDAL vector dataset into point, polyline and polygon shapes
 * appended to a layer's shape list. Load walks the dataset layer by layer and feature by feature
 * and hands each geometry to ConvertGeometry, which picks a converter by type and calls itself for
 * nested collections. A failed read shows up in GDAL's last-error state, so where that state is
 * cleared and tested matters. Shapes are added as they are read: when Load returns -1 after a bad
 * record, the layer may already hold those that came before it.
 */
#include "map/readers/GDALVector.h"

#include <QFileInfo>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/GdalMessages.h"
#include "map/Layer.h"

namespace {

void AddLineString(OGRGeometryH geometry, CShapes* shapes)
{
    const int n = OGR_G_GetPointCount(geometry);
    if (n < 1)
        return;
    auto* line = new CShapePolyline;
    for (int i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0, z = 0.0;
        OGR_G_GetPoint(geometry, i, &x, &y, &z);
        line->AddPoint(x, y, z);
    }
    shapes->Add(line);
}

void AddPoint(OGRGeometryH geometry, CShapes* shapes)
{
    if (OGR_G_GetPointCount(geometry) != 1)
        return;
    double x = 0.0, y = 0.0, z = 0.0;
    OGR_G_GetPoint(geometry, 0, &x, &y, &z);
    shapes->Add(new CShapePoint(x, y, z));
}

void AddPolygon(OGRGeometryH geometry, CShapes* shapes)
{
    const int rings = OGR_G_GetGeometryCount(geometry);
    if (rings < 1)
        return;
    auto* polygon = new CShapePolygon;
    for (int r = 0; r < rings; ++r) {
        OGRGeometryH ring = OGR_G_GetGeometryRef(geometry, r);
        const int n = ring ? OGR_G_GetPointCount(ring) : 0;
        if (n < 1)
            continue;
        // Numbered by the rings already stored, not by r, so a skipped empty ring leaves no gap:
        // if ring 1 of 0 to 2 is empty, ring 2 goes in at index 1.
        const size_t index = polygon->GetRingCount();
        for (int i = 0; i < n; ++i) {
            double x = 0.0, y = 0.0, z = 0.0;
            OGR_G_GetPoint(ring, i, &x, &y, &z);
            polygon->AddVertexToRing(new CShapeVertex(x, y, z), index);
        }
    }
    shapes->Add(polygon);
}

void ConvertGeometry(OGRGeometryH geometry, CShapes* shapes, int depth)
{
    // Flattening drops the Z and M variants, so wkbPoint25D matches wkbPoint; otherwise 3D
    // geometries would fall to the default case and add nothing.
    const OGRwkbGeometryType type = OGR_GT_Flatten(OGR_G_GetGeometryType(geometry));
    auto eachPart = [&](void (*convert)(OGRGeometryH, CShapes*)) {
        const int parts = OGR_G_GetGeometryCount(geometry);
        for (int i = 0; i < parts; ++i)
            if (OGRGeometryH part = OGR_G_GetGeometryRef(geometry, i))
                convert(part, shapes);
    };
    switch (type) {
    case wkbPoint: AddPoint(geometry, shapes); break;
    case wkbLineString: AddLineString(geometry, shapes); break;
    case wkbPolygon: AddPolygon(geometry, shapes); break;
    case wkbMultiPoint: eachPart(AddPoint); break;
    case wkbMultiLineString: eachPart(AddLineString); break;
    case wkbMultiPolygon: eachPart(AddPolygon); break;
    case wkbGeometryCollection: {
        // Collections nest; a file cannot make the reader recurse without bound.
        if (depth >= 64)
            break;
        // Load starts at depth 0, so collections at depths 0 to 63 are unfolded and one at depth
        // 64 adds nothing, while its siblings are still converted.
        const int parts = OGR_G_GetGeometryCount(geometry);
        for (int i = 0; i < parts; ++i)
            if (OGRGeometryH part = OGR_G_GetGeometryRef(geometry, i))
                ConvertGeometry(part, shapes, depth + 1);
        break;
    }
    default: break;
    }
}

} // namespace

CGDALVector::CGDALVector() = default;

CGDALVector::~CGDALVector()
{
    // Load closes the dataset itself before it returns; this catches one left open by an
    // exception.
    if (m_dataset)
        GDALClose(static_cast<GDALDatasetH>(m_dataset));
}

int CGDALVector::Load(const QString& path, CLayer* layer)
{
    // These refusals are neither logged nor given a reason. A null layer has to stop here because
    // Refuse writes to it.
    if (path.isEmpty() || !layer || m_dataset)
        return -1;
    RegisterGdal();
    // What GDAL says about this file, and nothing said before it, is what the user is told.
    ClearLastGdalError();
    // Only what lies on disk opens: a path in GDAL's virtual file systems ("/vsicurl/...") would
    // have the reader fetch a project's map from the network.
    if (QFileInfo::exists(path))
        // Verbose: without it GDAL gives no reason for a file that no driver recognises.
        m_dataset = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr);
    if (!m_dataset)
        return Refuse(path, layer, LastGdalError());
    auto dataset = static_cast<GDALDatasetH>(m_dataset);
    const int count = GDALDatasetGetLayerCount(dataset);
    // A record that cannot be read (a file cut short) ends in a failure of GDAL's; the map would
    // be drawn without it, as if it were whole.
    QString readFailure;
    for (int i = 0; i < count && readFailure.isEmpty(); ++i) {
        OGRLayerH source = GDALDatasetGetLayer(dataset, i);
        if (!source)
            continue;
        OGR_L_ResetReading(source);
        // An error left over from opening or from the previous steps would otherwise be taken for
        // a failed record of this layer.
        ClearLastGdalError();
        while (OGRFeatureH feature = OGR_L_GetNextFeature(source)) {
            // The geometry belongs to the feature, so its shapes must be built before
            // OGR_F_Destroy.
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (geometry && layer->shapes)
                ConvertGeometry(geometry, layer->shapes, 0);
            OGR_F_Destroy(feature);
            if (CPLGetLastErrorType() >= CE_Failure) {
                readFailure = LastGdalError();
                break;
            }
        }
        // A null feature means either the end of the layer or a failed read; only the error state
        // tells them apart. Warnings rank below CE_Failure and pass.
        if (readFailure.isEmpty() && CPLGetLastErrorType() >= CE_Failure)
            readFailure = LastGdalError();
    }
    GDALClose(dataset);
    m_dataset = nullptr;
    if (!readFailure.isEmpty())
        return Refuse(path, layer, readFailure);
    if (count <= 0)
        return Refuse(path, layer, QStringLiteral("it holds no layer of vector data"));
    return 0;
}

int CGDALVector::Refuse(const QString& path, CLayer* layer, const QString& reason)
{
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[GDAL] Failed to open map dataset (%s).%s", qUtf8Printable(path),
              reason.isEmpty() ? "" : qUtf8Printable(QStringLiteral(" ") + reason));
    // Without a reason, loadError keeps whatever it held before.
    if (!reason.isEmpty())
        layer->loadError = QStringLiteral("It cannot be read as a map: %1").arg(reason);
    return -1;
}
