// The projection factory: method code -> projection class.
#include "Projections.h"
#include <new>

// ===== Conformal projection classes: includes =====
#include "ProjectionCassiniSoldner.h"
#include "ProjectionKrovak.h"
#include "ProjectionLambert.h"
#include "ProjectionMercator.h"
#include "ProjectionObliqueMercator.h"
#include "ProjectionObliqueStereo.h"
#include "ProjectionPolarStereo.h"
#include "ProjectionSwissMercator.h"
#include "ProjectionTransverseMercator.h"
// ===== end of conformal projection includes =====

// ===== Conic, azimuthal, cylindrical and world projection classes: includes =====
// ===== end of conic, azimuthal, cylindrical and world projection includes =====

namespace {

template <class T>
CProjection* Make()
{
    return new (std::nothrow) T();
}

} // namespace

CProjection* CProjections::CreateProjection(const CCoordSys& record)
{
    CProjection* projection = nullptr;
    switch (record.projectionMethod) {
    // ===== Conformal projections (one line per class; a code whose class is not built yet
    // ===== gets the geographic base) =====
    case 100: case 101: case 110: case 111: case 112: projection = Make<CProjectionLambert>(); break;
    case 140: case 150: case 155: projection = Make<CProjectionMercator>(); break;
    case 160: case 161: projection = Make<CProjectionTransverseMercator>(); break;
    case 170: case 180: projection = Make<CProjectionObliqueMercator>(); break;
    case 190: projection = Make<CProjectionSwissMercator>(); break;
    case 210: projection = Make<CProjectionObliqueStereo>(); break;
    case 220: projection = Make<CProjectionPolarStereo>(); break;
    case 230: projection = Make<CProjectionCassiniSoldner>(); break;
    case 240: case 241: projection = Make<CProjectionKrovak>(); break;
    // ===== end of conformal projections =====

    // ===== Conic and azimuthal projections =====
    case 120: projection = Make<CProjection>(); break;            // CProjectionLambertAzimuthal
    case 130: projection = Make<CProjection>(); break;            // CProjectionAlbers
    case 250: projection = Make<CProjection>(); break;            // CProjectionPolyconic
    case 320: case 321: projection = Make<CProjection>(); break;  // CProjectionBonne
    case 390: projection = Make<CProjection>(); break;            // CProjectionOrthographic
    case 400: projection = Make<CProjection>(); break;            // CProjectionGnomonic
    case 430: projection = Make<CProjection>(); break;            // CProjectionAzimuthalEq
    case 431: projection = Make<CProjection>(); break;            // CProjectionGuam
    case 470: projection = Make<CProjection>(); break;            // CProjectionEquidistantConic
    // ===== end of conic and azimuthal projections =====

    // ===== Cylindrical and world projections =====
    case 260: projection = Make<CProjection>(); break;            // CProjectionMollweide
    case 271: projection = Make<CProjection>(); break;            // CProjectionEckert1
    case 272: projection = Make<CProjection>(); break;            // CProjectionEckert2
    case 273: projection = Make<CProjection>(); break;            // CProjectionEckert3
    case 274: projection = Make<CProjection>(); break;            // CProjectionEckert4
    case 275: projection = Make<CProjection>(); break;            // CProjectionEckert5
    case 276: projection = Make<CProjection>(); break;            // CProjectionEckert6
    case 281: projection = Make<CProjection>(); break;            // CProjectionWinkel1
    case 282: projection = Make<CProjection>(); break;            // CProjectionWinkel2
    case 283: projection = Make<CProjection>(); break;            // CProjectionWinkel3
    case 285: projection = Make<CProjection>(); break;            // CProjectionAitoff
    case 290: projection = Make<CProjection>(); break;            // CProjectionCylEqArea
    case 291: projection = Make<CProjection>(); break;            // CProjectionBehrmann
    case 300: projection = Make<CProjection>(); break;            // CProjectionSinusoidal
    case 310: projection = Make<CProjection>(); break;            // CProjectionMiller
    case 330: projection = Make<CProjection>(); break;            // CProjectionGallStereo
    case 340: projection = Make<CProjection>(); break;            // CProjectionRobinson
    case 350: projection = Make<CProjection>(); break;            // CProjectionEquirectangular
    case 360: projection = Make<CProjection>(); break;            // CProjectionLoximuthal
    case 370: projection = Make<CProjection>(); break;            // CProjectionPlateCarree
    case 381: projection = Make<CProjection>(); break;            // CProjectionGrinten1
    case 410: projection = Make<CProjection>(); break;            // CProjectionHammer
    case 420: projection = Make<CProjection>(); break;            // CProjectionQuarticAuthalic
    case 440: projection = Make<CProjection>(); break;            // CProjectionCraster
    case 450: projection = Make<CProjection>(); break;            // CProjectionGoode
    case 461: projection = Make<CProjection>(); break;            // CProjectionWagner1
    case 462: projection = Make<CProjection>(); break;            // CProjectionWagner2
    case 463: projection = Make<CProjection>(); break;            // CProjectionWagner3
    case 464: projection = Make<CProjection>(); break;            // CProjectionWagner4
    case 465: projection = Make<CProjection>(); break;            // CProjectionWagner5
    case 466: projection = Make<CProjection>(); break;            // CProjectionEckert3 with Wagner VI constants
    // ===== end of cylindrical and world projections =====

    default: projection = Make<CProjection>(); break;             // geographic: no conversion
    }
    if (projection)
        projection->Init(record);
    return projection;
}
