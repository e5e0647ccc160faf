#pragma once
// Local construction grid: a plane similarity transform (shift, rotation, scale) between the
// projected map grid and a site's local grid, both in the record's horizontal unit.
#include "geodesy/Projection.h"

class CConstructionGrid : public CProjection {
public:
    using CProjection::Forward;
    using CProjection::Inverse;

    // Copies the six local-grid values of the record.
    void Init(const CCoordSys& record) override;
    // True when any value is non-zero.
    bool HasParameters() const;
    // Map grid -> local, in place. 0, or -1 with both coordinates 0 when no value is set, or -1
    // with both coordinates NaN when the scale is 0 (no usable grid).
    int Forward(double& easting, double& northing) const;
    // Local -> map grid, in place; same results.
    int Inverse(double& easting, double& northing) const;

    double rotation = 0.0;      // degrees; positive turns the local axes counter-clockwise
    double scale = 0.0;
    double originX = 0.0;       // map-grid position of the local origin
    double originY = 0.0;
    double translationX = 0.0;  // local coordinates of that origin
    double translationY = 0.0;
};
