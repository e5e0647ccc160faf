#pragma once
// The points a matrix is made from when it comes from a vector drawing: the vertices of the
// polylines of one drawing layer (near enough to the clip polygon, when it has rings), and the
// vertices with heights of listed boundaries that carry values or are shorelines.
#include <QString>
#include <set>

#include "canvas/ShapeVertex.h"

class CAreas;
class CShapePolygon;
class CShapes;

// Inserts the vertices of the polylines whose "LAYER" attribute is the layer name; with clip rings
// only those whose distance to the polygon (0 inside any ring) is at most distanceLimit. The
// number of matching polylines (0: none, the caller reports it).
int LoadLayerVertices(const CShapes& shapes, const QString& layerName, const CShapePolygon& clip, double distanceLimit,
                      std::set<CShapeVertex>& points);

// Inserts, for every ";"-separated name of a boundary that has values or is a shoreline, its
// vertices whose height is not -9999.
void CollectShorelinePoints(const CAreas& areas, const QString& names, std::set<CShapeVertex>& points);
