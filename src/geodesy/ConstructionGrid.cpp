/*
 * Converts map-grid coordinates to a site's local grid and back, in place, by shift, rotation and
 * scale. Init copies the values from a record, and both directions test them before doing any
 * arithmetic. A failed call overwrites the caller's coordinates too, so a caller that still needs
 * them must keep a copy.
 */
#include "geodesy/ConstructionGrid.h"
#include <cmath>
#include <limits>

void CConstructionGrid::Init(const CCoordSys& record)
{
    rotation = record.localAxisRotation;
    scale = record.localScaleFactor;
    originX = record.localOriginX;
    originY = record.localOriginY;
    translationX = record.localTranslationX;
    translationY = record.localTranslationY;
}

bool CConstructionGrid::HasParameters() const
{
    return rotation != 0.0 || scale != 0.0 || originX != 0.0 || originY != 0.0 || translationX != 0.0 ||
           translationY != 0.0;
}

int CConstructionGrid::Forward(double& easting, double& northing) const
{
    if (!HasParameters()) {
        easting = northing = 0.0;
        return -1;
    }
    if (scale == 0.0) {
        // A zero scale would fold every point onto the translation.
        easting = northing = std::numeric_limits<double>::quiet_NaN();
        return -1;
    }
    const double theta = DegToRad(-rotation);
    const double c = std::cos(theta), s = std::sin(theta);
    // Both differences are taken before easting is overwritten, because northing needs them too.
    // With rotation 90 and scale 1, a point 10 north of the origin comes out 10 east, before the
    // translation.
    const double dE = easting - originX;
    const double dN = northing - originY;
    easting = scale * (c * dE - s * dN) + translationX;
    northing = scale * (c * dN + s * dE) + translationY;
    return 0;
}

int CConstructionGrid::Inverse(double& easting, double& northing) const
{
    if (!HasParameters()) {
        easting = northing = 0.0;
        return -1;
    }
    if (scale == 0.0) {
        easting = northing = std::numeric_limits<double>::quiet_NaN();
        return -1;
    }
    const double theta = DegToRad(-rotation);
    const double c = std::cos(theta), s = std::sin(theta);
    // Undoes Forward in reverse order: translation, scale, transposed rotation, origin. Theta must
    // keep the sign used there.
    const double u = (easting - translationX) / scale;
    const double v = (northing - translationY) / scale;
    easting = c * u + s * v + originX;
    northing = -s * u + c * v + originY;
    return 0;
}
