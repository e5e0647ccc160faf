// Fuzz target: KML and GPX files from arbitrary bytes (the first byte picks the reader). KML
// shapes hold finite coordinates and an extent that bounds them; a GPX route read is written and
// read back to the same route points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "canvas/Shape.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "map/Layer.h"
#include "map/readers/FileGpx.h"
#include "map/readers/FileKml.h"
#include "project/Waypoints.h"

namespace {

void CheckKml(const QString& path)
{
    CLayer layer;
    const int result = CFileKml().Load(path, &layer);
    std::vector<CShapeVertex*> vertices;
    for (std::size_t i = 0; i < layer.shapes->GetCount(); ++i) {
        CShape* shape = layer.shapes->GetAt(static_cast<unsigned>(i));
        BV_FUZZ_CHECK(shape != nullptr);
        vertices.clear();
        shape->CollectVertices(vertices);
        for (const CShapeVertex* v : vertices) {
            BV_FUZZ_CHECK(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
            if (result == 0 && shape->GetType() != CShape::TypePoint)
                BV_FUZZ_CHECK(layer.minX <= v->x && v->x <= layer.maxX && layer.minY <= v->y && v->y <= layer.maxY);
        }
    }
}

QByteArray Key(const CWaypoint* w)
{
    return QString::asprintf("%.8lf %.8lf ", w->latitude, w->longitude).toUtf8() + w->name.toUtf8();
}

void CheckGpx(const QString& path)
{
    CRoute route;
    if (CFileGpx().Load(path, &route) != 0)
        return;
    const QString written = bvfuzz::ScratchFolder() + QStringLiteral("/written.gpx");
    BV_FUZZ_CHECK(CFileGpx().WriteRoute(written, &route) == 0);
    CRoute back;
    BV_FUZZ_CHECK(CFileGpx().Load(written, &back) == 0);
    BV_FUZZ_CHECK(back.GetCount() == route.GetCount());
    for (int i = 0; i < route.GetCount(); ++i) {
        // The reader drops a name made only of blanks: such a name reads back empty.
        const CWaypoint* w = route.GetAt(i);
        if (!w->name.trimmed().isEmpty())
            BV_FUZZ_CHECK(Key(back.GetAt(i)) == Key(w));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    if (size < 1)
        return 0;
    const bool kml = (data[0] & 1) == 0;
    const QString path = bvfuzz::WriteScratch(kml ? "map.kml" : "route.gpx", data + 1, size - 1);
    if (kml)
        CheckKml(path);
    else
        CheckGpx(path);
    return 0;
}
