/*
 * Gives a new collection's projection fixed starting values: an ellipsoid with its identifiers,
 * placeholder names, and zero for the shifts and projection parameters. The lists, layers and
 * options start as their own constructors leave them.
 */
#include "project/ProjectCollection.h"

CProjectCollection::CProjectCollection()
{
    projection.axisA = 6378137.0;
    projection.inverseFlattening = 298.257223563;
    projection.horizontalUnit = 9001;
    projection.verticalUnit = 9001;
    projection.datumId = 4326;
    projection.primeMeridianId = 8901;
    projection.ellipsoidId = 7030;
    projection.countryId = 1;
    projection.gridId = 0;
    projection.geographicName = QStringLiteral("Unknown GCS");
    projection.projectedName = QStringLiteral("Unknown PCS");
    // No grid files are named, whatever the member's own constructor set.
    projection.datumGridFile.clear();
    projection.eastingsGridFile.clear();
    projection.northingsGridFile.clear();
    // Zero shifts and rotations, with the 0 ppm scale below (a factor of 1 + 0 / 1,000,000 = 1),
    // amount to no datum change.
    projection.deltaX = projection.deltaY = projection.deltaZ = 0.0;
    projection.rotationX = projection.rotationY = projection.rotationZ = 0.0;
    projection.primeMeridian = 0.0;
    projection.scalePpm = 0.0;
    projection.datumMethod = 0;
    projection.projectionMethod = 0;
    projection.localGridId = 0;
    projection.falseEasting = projection.falseNorthing = 0.0;
    projection.latitudeOrigin = projection.longitudeOrigin = 0.0;
    projection.parallelNorth = projection.parallelSouth = 0.0;
    projection.azimuth = projection.rectifiedGridAngle = 0.0;
    projection.scaleFactor = 0.0;
    projection.localOriginX = projection.localOriginY = 0.0;
    projection.localTranslationX = projection.localTranslationY = 0.0;
    projection.localAxisRotation = 0.0;
    projection.localScaleFactor = 0.0;
}
