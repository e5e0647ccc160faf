#pragma once
// One triangle of a triangulated irregular network: three corners with their heights, and its
// circumcircle once computed. The gridding asks it for bounds, containment and the height of its
// plane at a point.
#include <cstdint>

#include "canvas/ShapeVertex.h"

class CTrTriangle {
public:
    CTrTriangle(const CShapeVertex& corner0, const CShapeVertex& corner1, const CShapeVertex& corner2)
        : corners{CShapeVertex(corner0.x, corner0.y, corner0.z), CShapeVertex(corner1.x, corner1.y, corner1.z),
                  CShapeVertex(corner2.x, corner2.y, corner2.z)}
    {
    }
    CTrTriangle(const CTrTriangle& other) = default;
    CTrTriangle& operator=(const CTrTriangle& other) = default;
    virtual ~CTrTriangle() = default;

    // True when this circumcentre lies west of the other's, or on the same x further south.
    virtual bool IsLess(const CTrTriangle& other) const;
    // Copies the three corners only.
    virtual void Assign(const CTrTriangle& other);

    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const;
    // Height at (x, y) on the plane through the three corners: z0 + gx (x - x0) + gy (y - y0) with
    // the gradient below.
    double Interpolate(double x, double y) const;
    // The plane's gradient (change of height per unit of x and of y).
    void Gradient(double& gx, double& gy) const;
    // Fills the circumcentre and the squared radius; returns the radius.
    double ComputeCircumcircle();
    // True inside or on an edge.
    bool Contains(double x, double y) const;

    uint8_t state = 0;
    CShapeVertex corners[3];
    CShapeVertex circumcentre;
    double radiusSquared = 0.0;
};
