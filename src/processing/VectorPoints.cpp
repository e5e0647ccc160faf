/*
 * Gathers points from drawing polylines and from named boundaries into a set owned by the caller.
 * Both functions only insert, so their results can be combined in one set, where the ordering of
 * CShapeVertex decides which points count as duplicates. Shapes, attributes, vertices or
 * boundaries that are not found are skipped silently.
 */
#include "processing/VectorPoints.h"

#include <QStringList>

#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePolygon.h"
#include "canvas/Shapes.h"
#include "project/Areas.h"

namespace {

// Distance to the nearest ring, with the first ring that holds the point ending the search at 0.
// Without a usable ring it stays 1e300, beyond any ordinary limit.
double ClipDistance(const CShapePolygon& clip, double x, double y)
{
    double best = 1e300;
    for (size_t i = 0; i < clip.GetRingCount(); ++i) {
        CShapePolygonRing* ring = clip.GetRing(i);
        if (!ring)
            continue;
        if (ring->IsPointInside(x, y))
            return 0.0;
        best = std::min(best, ring->DistanceTo(x, y));
    }
    return best;
}

} // namespace

int LoadLayerVertices(const CShapes& shapes, const QString& layerName, const CShapePolygon& clip, double distanceLimit,
                      std::set<CShapeVertex>& points)
{
    const bool clipped = clip.GetRingCount() > 0;
    int polylines = 0;
    for (std::size_t i = 0; i < shapes.GetCount(); ++i) {
        const CShape* shape = shapes.GetAt(static_cast<unsigned>(i));
        if (!shape || shape->GetType() != CShape::TypePolyline || !shape->GetAttributes())
            continue;
        const CShapeAttribute* layer = shape->GetAttributes()->Find(QStringLiteral("LAYER"));
        if (!layer || layer->value != layerName)
            continue;
        // Counted before clipping, so a result above 0 does not mean that a point was inserted.
        ++polylines;
        for (std::size_t k = 0; k < shape->GetVertexCount(); ++k) {
            const CShapeVertex* v = shape->GetVertex(static_cast<unsigned>(k));
            if (!v)
                continue;
            // With a limit of 10, a vertex 5 outside the nearest ring is kept and one 12 outside
            // is dropped.
            if (clipped && !(ClipDistance(clip, v->x, v->y) <= distanceLimit))
                continue;
            points.insert(CShapeVertex(v->x, v->y, v->z));
        }
    }
    return polylines;
}

void CollectShorelinePoints(const CAreas& areas, const QString& names, std::set<CShapeVertex>& points)
{
    for (const QString& piece : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const CArea* area = areas.FindByName(piece);
        if (!area || !(area->hasValues || area->isShoreLine))
            continue;
        for (int k = 0; k < area->GetVertexCount(); ++k) {
            const CShapeVertex* v = area->GetVertex(k);
            // The comparison is exact: only -9999.0 itself marks a missing height.
            if (v && v->z != -9999.0)
                points.insert(CShapeVertex(v->x, v->y, v->z));
        }
    }
}
