/*
 * Plane geometry of one triangle in x and y, with z as a height above it. Bounds, containment,
 * gradient and interpolation are worked out from the corners on each call and store nothing.
 * ComputeCircumcircle does store its result, and IsLess orders triangles by that stored centre, so
 * it must run before triangles are compared.
 */
#include "processing/TrTriangle.h"

#include <algorithm>
#include <cmath>

bool CTrTriangle::IsLess(const CTrTriangle& other) const
{
    if (circumcentre.x < other.circumcentre.x)
        return true;
    return circumcentre.x == other.circumcentre.x && circumcentre.y < other.circumcentre.y;
}

// The stored circumcentre, radiusSquared and state stay as they were, so the circle matches the
// new corners only after ComputeCircumcircle runs again.
void CTrTriangle::Assign(const CTrTriangle& other)
{
    for (int k = 0; k < 3; ++k)
        corners[k] = other.corners[k];
}

void CTrTriangle::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const
{
    minX = std::min({corners[0].x, corners[1].x, corners[2].x});
    minY = std::min({corners[0].y, corners[1].y, corners[2].y});
    maxX = std::max({corners[0].x, corners[1].x, corners[2].x});
    maxY = std::max({corners[0].y, corners[1].y, corners[2].y});
}

void CTrTriangle::Gradient(double& gx, double& gy) const
{
    const double x0 = corners[0].x, y0 = corners[0].y, z0 = corners[0].z;
    const double x1 = corners[1].x, y1 = corners[1].y, z1 = corners[1].z;
    const double x2 = corners[2].x, y2 = corners[2].y, z2 = corners[2].z;
    // The divisor is twice the signed area, so the corners must not lie on one line; gy divides by
    // its negative.
    gx = ((y2 - y0) * z1 + (y1 - y2) * z0 + (y0 - y1) * z2) / ((x0 - x1) * (y1 - y2) - (x1 - x2) * (y0 - y1));
    gy = ((x2 - x0) * z1 + (x1 - x2) * z0 + (x0 - x1) * z2) / ((x1 - x2) * (y0 - y1) - (x0 - x1) * (y1 - y2));
}

double CTrTriangle::Interpolate(double x, double y) const
{
    double gx = 0.0, gy = 0.0;
    Gradient(gx, gy);
    return corners[0].z + gx * (x - corners[0].x) + gy * (y - corners[0].y);
}

double CTrTriangle::ComputeCircumcircle()
{
    constexpr double kTolerance = 1e-6;
    const double x0 = corners[0].x, y0 = corners[0].y;
    const double x1 = corners[1].x, y1 = corners[1].y;
    const double x2 = corners[2].x, y2 = corners[2].y;
    const double mx12 = (x1 + x2) / 2.0, my12 = (y1 + y2) / 2.0;
    const double mx01 = (x0 + x1) / 2.0, my01 = (y0 + y1) / 2.0;
    // Slopes of the perpendicular bisectors of edges 1-2 and 0-1. A horizontal edge's bisector has
    // none, so the branches below then use the other: (0,0), (4,0), (0,2) give cx = 2, m12 = 2, cy
    // = 1, radiusSquared = 5.
    const double m12 = -(x2 - x1) / (y2 - y1);
    const double m01 = -(x1 - x0) / (y1 - y0);
    double cx = 0.0, cy = 0.0;
    if (std::fabs(y0 - y1) < kTolerance) {
        cx = mx01;
        cy = m12 * (cx - mx12) + my12;
    } else if (std::fabs(y1 - y2) < kTolerance) {
        cx = mx12;
        cy = m01 * (cx - mx01) + my01;
    } else {
        cx = (m01 * mx01 - m12 * mx12 + my12 - my01) / (m01 - m12);
        if (std::fabs(y0 - y1) > std::fabs(y1 - y2))
            cy = m01 * (cx - mx01) + my01;
        else
            cy = m12 * (cx - mx12) + my12;
    }
    circumcentre.x = cx;
    circumcentre.y = cy;
    radiusSquared = (x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy);
    return std::sqrt(radiusSquared);
}

bool CTrTriangle::Contains(double x, double y) const
{
    const double x0 = corners[0].x, y0 = corners[0].y;
    const double x1 = corners[1].x, y1 = corners[1].y;
    const double x2 = corners[2].x, y2 = corners[2].y;
    const double c0 = (y2 - y0) * (x - x0) - (x2 - x0) * (y - y0);
    const double c1 = (y0 - y1) * (x - x1) - (x0 - x1) * (y - y1);
    const double c2 = (y1 - y2) * (x - x2) - (x1 - x2) * (y - y2);
    // The sign of an inside point depends on the corners' winding, so both are accepted; zero
    // passes either way, which puts a point on a shared edge in both triangles.
    return (c0 >= 0.0 && c1 >= 0.0 && c2 >= 0.0) || (c0 <= 0.0 && c1 <= 0.0 && c2 <= 0.0);
}
