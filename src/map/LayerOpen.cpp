// The coordinate system of a layer opened from a file: where it comes from (the file's own, the
// ".prj" beside it, the projection dialog), its completion from the geodesy database and the
// reprojection of vector layers into the project's map system.
#include <cmath>
#include <vector>

#include "canvas/Shape.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/GDALSpatialRef.h"
#include "geodesy/Projections.h"
#include "map/Layer.h"
#include "map/MapContext.h"
#include "project/MapFileCopy.h"

namespace {

// The no-value id of the catalogue.
constexpr std::int32_t kNoId = 32767;

// Converts one point between the transformer's systems: easting/northing for a projected side,
// longitude/latitude otherwise. False when it cannot be converted.
bool TransformPoint(CProjections& p, double& x, double& y)
{
    if (p.Source().projectionMethod != 0) {
        p.easting = x;
        p.northing = y;
    } else {
        p.longitude = x;
        p.latitude = y;
    }
    p.height = 0.0;
    if (p.Transform() != 0)
        return false;
    if (p.Target().projectionMethod != 0) {
        x = p.easting;
        y = p.northing;
    } else {
        x = p.longitude;
        y = p.latitude;
    }
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

int CLayer::ReadPrjFile()
{
    if (path.isEmpty())
        return -1;
    if (coordinateSystem.gridId != 0 || coordinateSystem.datumId != 0)
        return 0;
    // Through a const reference: the other overload changes the path it is given.
    const QString& file = path;
    CGDALSpatialRef reference(MapContext().cfg);
    // "ROADS.SHP" has its system in "ROADS.PRJ" as well as in "ROADS.prj".
    QString prj = CMapFileCopy::FindSideFile(file, QStringLiteral("prj"));
    if (prj.isEmpty())
        prj = ChangeFileExtension(file, QStringLiteral("prj"));
    return reference.ImportFromFile(prj, coordinateSystem, CGDALSpatialRef::kWkt);
}

bool CLayer::SelectCoordinateSystem(bool force)
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return false;
    if (!force && (coordinateSystem.gridId != 0 || coordinateSystem.datumId != 0))
        return true;
    const auto& dialog = MapContext().projectionDialog;
    if (!dialog)
        return false;
    CCoordSys chosen = cfg->GetMapCoordSys();
    if (!dialog(chosen))
        return false;
    coordinateSystem = chosen;
    return true;
}

void CLayer::ResolveCoordinateSystem()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return;
    const std::int32_t grid = coordinateSystem.gridId;
    const std::int32_t datum = coordinateSystem.datumId;
    if (grid != 0 && grid != kNoId) {
        cfg->LoadGrid(grid, coordinateSystem);
        return;
    }
    if (datum == 0 || datum == kNoId)
        return;
    const bool wasOpen = cfg->IsDatabaseOpen();
    if (!wasOpen && cfg->OpenDatabase() != 0)
        return;
    cfg->LoadDatum(datum, coordinateSystem);
    if (!wasOpen)
        cfg->CloseDatabase();
}

int CLayer::Reproject(const CCoordSys& from, const CCoordSys& to)
{
    if (!projections || !shapes)
        return -1;
    AppServices().NotifyMainFrameText(UM_PROGRESS_LINE,
                                      QStringLiteral("Converting map to current map projection, please wait..."));
    CProjections& p = *projections;
    p.SetSource(from);
    p.SetTarget(to);
    if (!(minX == 0.0 && minY == 0.0 && maxX == 0.0 && maxY == 0.0)) {
        TransformPoint(p, minX, minY);
        TransformPoint(p, maxX, maxY);
    }
    long failed = 0;
    std::vector<CShapeVertex*> vertices;
    for (std::size_t i = 0; i < shapes->GetCount(); ++i) {
        CShape* shape = shapes->GetAt(static_cast<unsigned>(i));
        if (!shape)
            continue;
        vertices.clear();
        shape->CollectVertices(vertices);
        for (CShapeVertex* v : vertices)
            if (v && !TransformPoint(p, v->x, v->y))
                ++failed;
    }
    if (failed > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                  "[Map] %ld point(s) of the map [%s] could not be converted to the map projection.", failed,
                  qUtf8Printable(path));
    // Two converted corners do not bound a curved or turned outline: the extent is taken again
    // from the converted shapes.
    if (shapes->GetCount() > 0) {
        minX = minY = maxX = maxY = 0.0;
        ComputeExtents();
    }
    AppServices().NotifyMainFrame(UM_PROGRESS_READY, 0);
    return 0;
}

int CLayer::FinishVector()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return -1;
    if (ReadPrjFile() != 0 && !SelectCoordinateSystem(false)) {
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                  "[Map] No coordinate system was chosen for the map [%s]; it is not opened.", qUtf8Printable(path));
        return -1;
    }
    ResolveCoordinateSystem();
    const CCoordSys map = cfg->GetMapCoordSys();
    if (!coordinateSystem.IsEqual(map))
        Reproject(coordinateSystem, map);
    if (shapes && shapes->GetCount() > 0 && !HasValidExtent())
        ComputeExtents();
    UpdateProperties();
    return 0;
}
