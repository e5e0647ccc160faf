#pragma once
// The method and unit codes of reference system records (CCoordSys::projectionMethod,
// datumMethod, horizontalUnit), as geo.db and project files store them.
#include <cstdint>

namespace ProjectionMethod {
enum : std::int32_t {
    Geographic = 0,
    LambertOneParallel = 100,
    LambertOneParallelWest = 101,       // easting counted westwards
    LambertTwoParallels = 110,
    LambertBelgium = 111,               // two parallels, turned by 29.2985"
    LambertTwoParallelsAlt = 112,       // computed as LambertTwoParallels
    LambertAzimuthal = 120,
    Albers = 130,
    Mercator = 140,                     // scale from the scale factor
    MercatorStandardParallel = 150,     // scale from the standard parallel
    MercatorSpherical = 155,
    TransverseMercator = 160,
    TransverseMercatorSouth = 161,      // westing and southing
    HotineNaturalOrigin = 170,
    HotineCentre = 180,
    SwissOblique = 190,
    ObliqueStereographic = 210,
    PolarStereographic = 220,
    CassiniSoldner = 230,
    Krovak = 240,                       // southing and westing
    KrovakNorthEast = 241,
    Polyconic = 250,
    Mollweide = 260,
    Eckert1 = 271,
    Eckert2 = 272,
    Eckert3 = 273,
    Eckert4 = 274,
    Eckert5 = 275,
    Eckert6 = 276,
    Winkel1 = 281,
    Winkel2 = 282,
    WinkelTripel = 283,
    Aitoff = 285,
    CylindricalEqualArea = 290,
    Behrmann = 291,
    Sinusoidal = 300,
    Miller = 310,
    Bonne = 320,
    BonneSouth = 321,
    GallStereographic = 330,
    Robinson = 340,
    Equirectangular = 350,
    Loximuthal = 360,
    PlateCarree = 370,
    VanDerGrinten1 = 381,
    Orthographic = 390,
    Gnomonic = 400,
    Hammer = 410,
    QuarticAuthalic = 420,
    AzimuthalEquidistant = 430,
    Guam = 431,                         // azimuthal equidistant, always ellipsoidal
    Craster = 440,
    Goode = 450,
    Wagner1 = 461,
    Wagner2 = 462,
    Wagner3 = 463,
    Wagner4 = 464,
    Wagner5 = 465,
    Wagner6 = 466,
    EquidistantConic = 470,
    NewZealandMapGrid = 480,
};
} // namespace ProjectionMethod

namespace DatumMethod {
enum : std::int32_t {
    None = 0,                 // same datum as WGS84 (geocentric conversion only)
    Molodensky = 1,           // three geocentric translations
    BursaWolf = 2,            // seven-parameter Helmert, position-vector rotations
    Nadcon = 3,               // NADCON latitude/longitude grid pair
    Harn = 4,                 // HARN/HPGN grid pair (applied in the reverse direction)
    NTv2 = 5,
    NTv2Reversed = 6,
};
} // namespace DatumMethod

namespace LinearUnit {
enum : std::int32_t {
    Unset = 0,                // taken as the metre
    Metre = 9001,
    Foot = 9002,
    UsSurveyFoot = 9003,
};
} // namespace LinearUnit
