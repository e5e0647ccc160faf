#pragma once
// One coordinate reference system: ellipsoid, datum shift to WGS84, prime meridian, projection
// with its parameters, linear units, an optional local construction grid and the shift-grid files,
// together with the geo.db numbers of these parts. A plain value type; copies are deep.
#include <QString>
#include <cstdint>

class CCoordSys {
public:
    CCoordSys();                                   // WGS84 geographic, metres
    CCoordSys(const CCoordSys& other) = default;
    CCoordSys& operator=(const CCoordSys& other) = default;
    ~CCoordSys() = default;

    // Back to the defaults of a new record.
    void SetDefaults();
    // Every number 0, names "Undefined GCS"/"Undefined PCS", no files; used before reading a
    // reference system from an exchange text.
    void SetUndefined();
    // 1 when equal in everything a conversion depends on (names, ellipsoid and prime meridian
    // numbers excluded), else 0. Doubles compare exactly; NaN never equals.
    int IsEqual(const CCoordSys& other) const;

    // Ellipsoid and datum shift towards WGS84 (position-vector rotations).
    double axisA;               // metres
    double inverseFlattening;   // 1/f; 0 = sphere
    double deltaX;              // metres
    double deltaY;
    double deltaZ;
    double rotationX;           // arc-seconds
    double rotationY;
    double rotationZ;
    double primeMeridian;       // degrees east of Greenwich
    double scalePpm;            // parts per million

    std::int32_t datumMethod;       // 0 none, 1 Molodensky, 2 Bursa-Wolf, 3 NADCON, 4 HARN/HPGN, 5 NTv2, 6 NTv2 reversed
    std::int32_t projectionMethod;  // 0 geographic, else a projection method number
    std::int32_t verticalUnit;      // unit id (EPSG code); 0 = metre
    std::int32_t horizontalUnit;
    std::int32_t datumId;
    std::int32_t gridId;            // 0 = geographic
    std::int32_t countryId;
    std::int32_t primeMeridianId;
    std::int32_t ellipsoidId;
    std::int32_t localGridId;

    // Projection parameters (angles in degrees, lengths in the horizontal unit).
    double falseEasting;
    double falseNorthing;
    double latitudeOrigin;
    double longitudeOrigin;
    double parallelNorth;
    double parallelSouth;
    double azimuth;
    double rectifiedGridAngle;
    double scaleFactor;
    // Local construction grid (lengths in the horizontal unit, rotation in degrees).
    double localOriginX;
    double localOriginY;
    double localTranslationX;
    double localTranslationY;
    double localAxisRotation;
    double localScaleFactor;

    QString geographicName;
    QString projectedName;
    QString datumGridFile;
    QString eastingsGridFile;
    QString northingsGridFile;

private:
    void SetNumbers(bool defaults);
};
