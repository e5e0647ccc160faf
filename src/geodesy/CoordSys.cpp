/*
 * Fills a coordinate system record with one of two starting states and compares two records. Both
 * states take their numbers from SetNumbers, while the names and grid files are set by each
 * caller. A new numeric field therefore needs a line in SetNumbers, and one in IsEqual if a
 * conversion depends on it.
 */
#include "geodesy/CoordSys.h"
#include "geodesy/GeodesyCodes.h"

CCoordSys::CCoordSys()
    : geographicName(QStringLiteral("Unknown GCS")), projectedName(QStringLiteral("Unknown PCS"))
{
    SetNumbers(true);
}

// With true the record becomes WGS84 geographic in metres; with false even the ellipsoid axis is
// 0, so the record cannot be used for a conversion until it has been filled.
void CCoordSys::SetNumbers(bool defaults)
{
    axisA = defaults ? 6378137.0 : 0.0;
    inverseFlattening = defaults ? 298.257223563 : 0.0;
    deltaX = deltaY = deltaZ = 0.0;
    rotationX = rotationY = rotationZ = 0.0;
    primeMeridian = 0.0;
    scalePpm = 0.0;

    datumMethod = DatumMethod::None;
    projectionMethod = ProjectionMethod::Geographic;
    verticalUnit = defaults ? LinearUnit::Metre : LinearUnit::Unset;
    horizontalUnit = defaults ? LinearUnit::Metre : LinearUnit::Unset;
    // The datum, meridian and ellipsoid numbers go with the values set above, so a changed default
    // has to change in both places.
    datumId = defaults ? 4326 : 0;
    gridId = 0;
    countryId = defaults ? 1 : 0;
    primeMeridianId = defaults ? 8901 : 0;
    ellipsoidId = defaults ? 7030 : 0;
    localGridId = 0;

    falseEasting = falseNorthing = 0.0;
    latitudeOrigin = longitudeOrigin = 0.0;
    parallelNorth = parallelSouth = 0.0;
    azimuth = rectifiedGridAngle = 0.0;
    scaleFactor = 0.0;
    // The six local values are 0 in both states, which CConstructionGrid takes as no grid set. A
    // scale of 1 here would already count as a grid.
    localOriginX = localOriginY = 0.0;
    localTranslationX = localTranslationY = 0.0;
    localAxisRotation = 0.0;
    localScaleFactor = 0.0;
}

void CCoordSys::SetDefaults()
{
    SetNumbers(true);
    geographicName = QStringLiteral("Unknown GCS");
    projectedName = QStringLiteral("Unknown PCS");
    datumGridFile.clear();
    eastingsGridFile.clear();
    northingsGridFile.clear();
}

void CCoordSys::SetUndefined()
{
    SetNumbers(false);
    geographicName = QStringLiteral("Undefined GCS");
    projectedName = QStringLiteral("Undefined PCS");
    datumGridFile.clear();
    eastingsGridFile.clear();
    northingsGridFile.clear();
}

int CCoordSys::IsEqual(const CCoordSys& o) const
{
    if (!(axisA == o.axisA && inverseFlattening == o.inverseFlattening && deltaX == o.deltaX &&
          deltaY == o.deltaY && deltaZ == o.deltaZ && rotationX == o.rotationX &&
          rotationY == o.rotationY && rotationZ == o.rotationZ && primeMeridian == o.primeMeridian &&
          scalePpm == o.scalePpm))
        return 0;
    // Numbers count as well as values: two grids with identical parameters but different gridId
    // are unequal.
    if (datumMethod != o.datumMethod || projectionMethod != o.projectionMethod ||
        horizontalUnit != o.horizontalUnit || verticalUnit != o.verticalUnit || datumId != o.datumId ||
        gridId != o.gridId || countryId != o.countryId || localGridId != o.localGridId)
        return 0;
    if (!(falseEasting == o.falseEasting && falseNorthing == o.falseNorthing &&
          latitudeOrigin == o.latitudeOrigin && longitudeOrigin == o.longitudeOrigin &&
          parallelNorth == o.parallelNorth && parallelSouth == o.parallelSouth && azimuth == o.azimuth &&
          rectifiedGridAngle == o.rectifiedGridAngle && scaleFactor == o.scaleFactor &&
          localOriginX == o.localOriginX && localOriginY == o.localOriginY &&
          localTranslationX == o.localTranslationX && localTranslationY == o.localTranslationY &&
          localAxisRotation == o.localAxisRotation && localScaleFactor == o.localScaleFactor))
        return 0;
    // File names compare as plain text, case included, so two spellings of one path make the
    // records differ.
    if (datumGridFile != o.datumGridFile || eastingsGridFile != o.eastingsGridFile ||
        northingsGridFile != o.northingsGridFile)
        return 0;
    return 1;
}
