// The projection factory: method code -> projection class.
#include "geodesy/Projections.h"
#include <new>

// ===== Conformal projection classes: includes =====
#include "geodesy/ProjectionCassiniSoldner.h"
#include "geodesy/ProjectionKrovak.h"
#include "geodesy/ProjectionLambert.h"
#include "geodesy/ProjectionMercator.h"
#include "geodesy/ProjectionObliqueMercator.h"
#include "geodesy/ProjectionObliqueStereo.h"
#include "geodesy/ProjectionPolarStereo.h"
#include "geodesy/ProjectionSwissMercator.h"
#include "geodesy/ProjectionTransverseMercator.h"
// ===== end of conformal projection includes =====

// ===== Conic and azimuthal projection classes: includes =====
#include "geodesy/ProjectionAlbers.h"
#include "geodesy/ProjectionAzimuthalEq.h"
#include "geodesy/ProjectionBonne.h"
#include "geodesy/ProjectionEquidistantConic.h"
#include "geodesy/ProjectionGnomonic.h"
#include "geodesy/ProjectionGuam.h"
#include "geodesy/ProjectionLambertAzimuthal.h"
#include "geodesy/ProjectionOrthographic.h"
#include "geodesy/ProjectionPolyconic.h"
// ===== end of conic and azimuthal projection includes =====

// ===== Conic, azimuthal, cylindrical and world projection classes: includes =====
// ===== end of conic, azimuthal, cylindrical and world projection includes =====

namespace {

namespace PM = ProjectionMethod;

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
    case PM::LambertOneParallel: case PM::LambertOneParallelWest: case PM::LambertTwoParallels:
    case PM::LambertBelgium: case PM::LambertTwoParallelsAlt: projection = Make<CProjectionLambert>(); break;
    case PM::Mercator: case PM::MercatorStandardParallel: case PM::MercatorSpherical:
        projection = Make<CProjectionMercator>(); break;
    case PM::TransverseMercator: case PM::TransverseMercatorSouth: projection = Make<CProjectionTransverseMercator>(); break;
    case PM::HotineNaturalOrigin: case PM::HotineCentre: projection = Make<CProjectionObliqueMercator>(); break;
    case PM::SwissOblique: projection = Make<CProjectionSwissMercator>(); break;
    case PM::ObliqueStereographic: projection = Make<CProjectionObliqueStereo>(); break;
    case PM::PolarStereographic: projection = Make<CProjectionPolarStereo>(); break;
    case PM::CassiniSoldner: projection = Make<CProjectionCassiniSoldner>(); break;
    case PM::Krovak: case PM::KrovakNorthEast: projection = Make<CProjectionKrovak>(); break;
    // ===== end of conformal projections =====

    // ===== Conic and azimuthal projections =====
    case PM::LambertAzimuthal: projection = Make<CProjectionLambertAzimuthal>(); break;
    case PM::Albers: projection = Make<CProjectionAlbers>(); break;
    case PM::Polyconic: projection = Make<CProjectionPolyconic>(); break;
    case PM::Bonne: case PM::BonneSouth: projection = Make<CProjectionBonne>(); break;
    case PM::Orthographic: projection = Make<CProjectionOrthographic>(); break;
    case PM::Gnomonic: projection = Make<CProjectionGnomonic>(); break;
    case PM::AzimuthalEquidistant: projection = Make<CProjectionAzimuthalEq>(); break;
    case PM::Guam: projection = Make<CProjectionGuam>(); break;
    case PM::EquidistantConic: projection = Make<CProjectionEquidistantConic>(); break;
    // ===== end of conic and azimuthal projections =====

    // ===== Cylindrical and world projections =====
    case PM::Mollweide: projection = Make<CProjection>(); break;            // CProjectionMollweide
    case PM::Eckert1: projection = Make<CProjection>(); break;            // CProjectionEckert1
    case PM::Eckert2: projection = Make<CProjection>(); break;            // CProjectionEckert2
    case PM::Eckert3: projection = Make<CProjection>(); break;            // CProjectionEckert3
    case PM::Eckert4: projection = Make<CProjection>(); break;            // CProjectionEckert4
    case PM::Eckert5: projection = Make<CProjection>(); break;            // CProjectionEckert5
    case PM::Eckert6: projection = Make<CProjection>(); break;            // CProjectionEckert6
    case PM::Winkel1: projection = Make<CProjection>(); break;            // CProjectionWinkel1
    case PM::Winkel2: projection = Make<CProjection>(); break;            // CProjectionWinkel2
    case PM::WinkelTripel: projection = Make<CProjection>(); break;            // CProjectionWinkel3
    case PM::Aitoff: projection = Make<CProjection>(); break;            // CProjectionAitoff
    case PM::CylindricalEqualArea: projection = Make<CProjection>(); break;            // CProjectionCylEqArea
    case PM::Behrmann: projection = Make<CProjection>(); break;            // CProjectionBehrmann
    case PM::Sinusoidal: projection = Make<CProjection>(); break;            // CProjectionSinusoidal
    case PM::Miller: projection = Make<CProjection>(); break;            // CProjectionMiller
    case PM::GallStereographic: projection = Make<CProjection>(); break;            // CProjectionGallStereo
    case PM::Robinson: projection = Make<CProjection>(); break;            // CProjectionRobinson
    case PM::Equirectangular: projection = Make<CProjection>(); break;            // CProjectionEquirectangular
    case PM::Loximuthal: projection = Make<CProjection>(); break;            // CProjectionLoximuthal
    case PM::PlateCarree: projection = Make<CProjection>(); break;            // CProjectionPlateCarree
    case PM::VanDerGrinten1: projection = Make<CProjection>(); break;            // CProjectionGrinten1
    case PM::Hammer: projection = Make<CProjection>(); break;            // CProjectionHammer
    case PM::QuarticAuthalic: projection = Make<CProjection>(); break;            // CProjectionQuarticAuthalic
    case PM::Craster: projection = Make<CProjection>(); break;            // CProjectionCraster
    case PM::Goode: projection = Make<CProjection>(); break;            // CProjectionGoode
    case PM::Wagner1: projection = Make<CProjection>(); break;            // CProjectionWagner1
    case PM::Wagner2: projection = Make<CProjection>(); break;            // CProjectionWagner2
    case PM::Wagner3: projection = Make<CProjection>(); break;            // CProjectionWagner3
    case PM::Wagner4: projection = Make<CProjection>(); break;            // CProjectionWagner4
    case PM::Wagner5: projection = Make<CProjection>(); break;            // CProjectionWagner5
    case PM::Wagner6: projection = Make<CProjection>(); break;            // CProjectionEckert3 with Wagner VI constants
    // ===== end of cylindrical and world projections =====

    default: projection = Make<CProjection>(); break;             // geographic: no conversion
    }
    if (projection)
        projection->Init(record);
    return projection;
}
