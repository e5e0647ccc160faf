#pragma once
// Arithmetic of positions, bearings and plane figures.
//
// Geographic coordinates are latitude and longitude in decimal degrees (north and east positive),
// angles are degrees, plane coordinates are in the caller's units. Ellipsoidal work is on WGS 84.
//
// The functions that take vertices or lists of step vectors are templates: they read the x and y
// members of any vertex type (the shape vertex of the map layer, for one), held by value or by
// pointer; null pointers in a list count as zero steps.
#include <cmath>
#include <type_traits>

// Ellipsoidal distance in metres between two positions (Vincenty's inverse method, at most 100
// repetitions after the first evaluation). 0 for coincident positions. Where the iteration does not
// settle (nearly antipodal positions) the distance is Karney's geodesic solution instead. NaN only
// for arguments that are not numbers or latitudes beyond the poles.
double VincentyDistance(double lat1, double lon1, double lat2, double lon2);

// End point of the geodesic leaving (lat1, lon1) at the azimuth (degrees clockwise from north) for
// the distance in metres (Vincenty's direct method). A distance of exactly 0 returns the start point.
// lon2 is lon1 plus the computed difference, not wrapped into -180 .. 180.
// Returns 0; -1 for what it cannot serve: an argument that is not a finite number, a distance
// beyond about 650 times the earth's circumference (2.6e10 m), or an iteration that does not
// settle; lat2 and lon2 are then the start point.
int VincentyDirect(double lat1, double lon1, double azimuth, double distance, double& lat2, double& lon2);

// Initial great-circle course from the first to the second position, degrees 0 .. 360.
double GreatCircleBearing(double lat1, double lon1, double lat2, double lon2);

// East and north components in metres of the way from the first to the second position:
// the ellipsoidal distance split along the initial great-circle course.
void GeodesicOffset(double lat1, double lon1, double lat2, double lon2, double& east, double& north);

// Signed distance in metres of (lat, lon) from the great circle through (lat1, lon1) and
// (lat2, lon2) on a sphere of radius 6378137 m; positive to the right of the direction of travel.
double CrossTrackDistance(double lat1, double lon1, double lat2, double lon2, double lat, double lon);

// Cross-track distance of a position from the great circle through the first two line vertices of
// a survey section. The vertices hold easting (x) and northing (y) of the project's map system;
// geo converts them to WGS 84 with MapToWGS84(northing, easting, lat, lon), 0 on success.
// 0 without a section, without a geodesy service, with fewer than two vertices or when the
// conversion fails.
template <class Section, class Geo>
double CrossTrackDistance(Section* section, double lat, double lon, Geo* geo)
{
    if (!section || !geo)
        return 0.0;
    const auto* v1 = section->GetFirstVertex();
    const auto* v2 = v1 ? section->GetNextVertex() : nullptr;
    if (!v1 || !v2)
        return 0.0;
    double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
    if (geo->MapToWGS84(v1->y, v1->x, lat1, lon1) != 0 || geo->MapToWGS84(v2->y, v2->x, lat2, lon2) != 0)
        return 0.0;
    return CrossTrackDistance(lat1, lon1, lat2, lon2, lat, lon);
}

// Difference of two angles in degrees 0 .. 360: a value in 0 .. 180, or 360 when they are equal.
double BearingDifference(double a, double b);

// Moves (x, y) (east, north) by an offset given in the vessel frame (starboard, ahead), turned by
// the heading in degrees clockwise from north.
void ApplyHeadingOffset(double& x, double& y, double starboard, double ahead, double heading);

// Distance between two points of the plane.
double PlanarDistance(double x1, double y1, double x2, double y2);

// Distance from p to the segment a-b. 1 with the distance written: the perpendicular distance when
// the foot of the perpendicular lies on the segment, the distance to b when it lies beyond b.
// 0 with nothing written for a segment of zero length or when the foot lies before a.
int PointToSegmentDistance(double ax, double ay, double bx, double by, double px, double py, double& distance);

// Intersection of segment P1P2 with segment P3P4. 0 when the segments join end to start (P2 equals
// P3 or P1 equals P4) or the lines are parallel; otherwise the intersection of the two lines is
// written to x and y and the result is 1 when it lies on both segments.
int IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double& x, double& y);

// IntersectSegments without the point.
int SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);

// Value at time t from (t1, val1) and (t2, val2): the inverse-time-distance weighted mean, linear
// between t1 and t2 and never beyond the two values.
double InterpolateByTime(double t, double t1, double val1, double t2, double val2);

// The same for angles in degrees 0 .. 360, across north where the two angles lie on both sides of it.
double InterpolateAngle(double t, double t1, double a1, double t2, double a2);

// Spacing of the chart's latitude and longitude grid lines: the first of 30, 20, 10, 5, 2, 1 degrees,
// 30, 15, 10, 5, 2, 1 minutes and 30, 15, 10, 5, 2, 1, 0.5, 0.1 seconds (in degrees) that is not
// greater than x; 0 when x is smaller than all of them.
double SelectGridIntervalDegrees(double x);

namespace bvgeometry_detail {

template <class V>
inline const auto* VertexPtr(const V& v)
{
    if constexpr (std::is_pointer_v<V>)
        return v;
    else
        return &v;
}

} // namespace bvgeometry_detail

// PointToSegmentDistance for vertices (x and y used); 0 when one of them is a null pointer.
template <class VA, class VB, class VP>
int PointToSegmentDistance(const VA& a, const VB& b, const VP& p, double& distance)
{
    const auto* pa = bvgeometry_detail::VertexPtr(a);
    const auto* pb = bvgeometry_detail::VertexPtr(b);
    const auto* pp = bvgeometry_detail::VertexPtr(p);
    if (!pa || !pb || !pp)
        return 0;
    return PointToSegmentDistance(pa->x, pa->y, pb->x, pb->y, pp->x, pp->y, distance);
}

// Sum of the lengths of a list of step vectors; 0 for an empty list.
template <class Steps>
double SumSegmentLengths(const Steps& steps)
{
    double sum = 0.0;
    for (const auto& s : steps) {
        const auto* v = bvgeometry_detail::VertexPtr(s);
        if (v)
            sum += std::sqrt(v->x * v->x + v->y * v->y);
    }
    return sum;
}

// Area of the polygon walked from the origin by the step vectors and closed back to the origin
// (half the absolute shoelace sum); 0 for an empty list.
template <class Steps>
double PolygonAreaFromDeltas(const Steps& steps)
{
    double x = 0.0, y = 0.0, twice = 0.0;
    for (const auto& s : steps) {
        const auto* v = bvgeometry_detail::VertexPtr(s);
        if (!v)
            continue;
        const double nx = x + v->x;
        const double ny = y + v->y;
        twice += x * ny - nx * y;
        x = nx;
        y = ny;
    }
    // The closing edge back to the origin adds x * 0 - 0 * y.
    return std::fabs(twice) * 0.5;
}
