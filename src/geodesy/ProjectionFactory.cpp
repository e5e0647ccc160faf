// The projection factory: method code -> projection class.
#include "geodesy/Projections.h"
#include <new>

// ===== Conformal projection classes: includes =====
#include "geodesy/ProjectionCassiniSoldner.h"
#include "geodesy/ProjectionKrovak.h"
#include "geodesy/ProjectionLambert.h"
#include "geodesy/ProjectionMercator.h"
#include "geodesy/ProjectionNewZealandMapGrid.h"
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

// ===== Cylindrical and world projection classes: includes =====
#include "geodesy/ProjectionAitoff.h"
#include "geodesy/ProjectionBehrmann.h"
#include "geodesy/ProjectionCraster.h"
#include "geodesy/ProjectionCylEqArea.h"
#include "geodesy/ProjectionEckert1.h"
#include "geodesy/ProjectionEckert2.h"
#include "geodesy/ProjectionEckert3.h"
#include "geodesy/ProjectionEckert4.h"
#include "geodesy/ProjectionEckert5.h"
#include "geodesy/ProjectionEckert6.h"
#include "geodesy/ProjectionEquirectangular.h"
#include "geodesy/ProjectionGallStereo.h"
#include "geodesy/ProjectionGoode.h"
#include "geodesy/ProjectionGrinten1.h"
#include "geodesy/ProjectionHammer.h"
#include "geodesy/ProjectionLoximuthal.h"
#include "geodesy/ProjectionMiller.h"
#include "geodesy/ProjectionMollweide.h"
#include "geodesy/ProjectionPlateCarree.h"
#include "geodesy/ProjectionQuarticAuthalic.h"
#include "geodesy/ProjectionRobinson.h"
#include "geodesy/ProjectionSinusoidal.h"
#include "geodesy/ProjectionWagner1.h"
#include "geodesy/ProjectionWagner2.h"
#include "geodesy/ProjectionWagner3.h"
#include "geodesy/ProjectionWagner4.h"
#include "geodesy/ProjectionWagner5.h"
#include "geodesy/ProjectionWinkel1.h"
#include "geodesy/ProjectionWinkel2.h"
#include "geodesy/ProjectionWinkel3.h"
// ===== end of cylindrical and world projection includes =====

namespace {

namespace PM = ProjectionMethod;

// Creates a T and hands it back as its base class, so the switch deals with one pointer type. T
// must derive from CProjection and have a default constructor. When memory runs out, this form of
// new yields null where plain new would throw std::bad_alloc.
template <class T>
CProjection* Make()
{
    return new (std::nothrow) T();
}

} // namespace

// Builds the class that belongs to record.projectionMethod and runs its Init on the same record,
// so the object comes back ready for Forward and Inverse. The pointer is raw and none is kept
// here: the caller owns the object and has to delete it. Null means that the allocation failed; a
// code without a case still yields an object.
CProjection* CProjections::CreateProjection(const CCoordSys& record)
{
    CProjection* projection = nullptr;
    // The method code alone chooses the class. Where several codes share a class, Make is not told
    // which one it was, so the class can learn the variant only from the record that Init
    // receives. A new code without a case here falls to the default without any error.
    switch (record.projectionMethod) {
    // ===== Conformal projections (one line per class; a code whose class is not built yet
    // ===== gets the geographic base) =====
    case PM::LambertOneParallel: case PM::LambertOneParallelWest: case PM::LambertTwoParallels:
    // Five codes end in one class, so a change to CProjectionLambert affects records with one
    // parallel and with two alike.
    case PM::LambertBelgium: case PM::LambertTwoParallelsAlt: projection = Make<CProjectionLambert>(); break;
    case PM::Mercator: case PM::MercatorStandardParallel: case PM::MercatorSpherical:
        projection = Make<CProjectionMercator>(); break;
    case PM::TransverseMercator: case PM::TransverseMercatorSouth: projection = Make<CProjectionTransverseMercator>(); break;
    case PM::HotineNaturalOrigin: case PM::HotineCentre: projection = Make<CProjectionObliqueMercator>(); break;
    case PM::SwissOblique: projection = Make<CProjectionSwissMercator>(); break;
    case PM::ObliqueStereographic: projection = Make<CProjectionObliqueStereo>(); break;
    case PM::PolarStereographic: projection = Make<CProjectionPolarStereo>(); break;
    // One case is enough for sphere and ellipsoid, since the class chooses its formulas by its own
    // sphere flag.
    case PM::CassiniSoldner: projection = Make<CProjectionCassiniSoldner>(); break;
    case PM::Krovak: case PM::KrovakNorthEast: projection = Make<CProjectionKrovak>(); break;
    case PM::NewZealandMapGrid: projection = Make<CProjectionNewZealandMapGrid>(); break;
    // ===== end of conformal projections =====

    // ===== Conic and azimuthal projections =====
    case PM::LambertAzimuthal: projection = Make<CProjectionLambertAzimuthal>(); break;
    case PM::Albers: projection = Make<CProjectionAlbers>(); break;
    case PM::Polyconic: projection = Make<CProjectionPolyconic>(); break;
    // Codes 320 and 321 differ in the directions in which coordinates count, so the record must
    // reach Init with its code unchanged.
    case PM::Bonne: case PM::BonneSouth: projection = Make<CProjectionBonne>(); break;
    case PM::Orthographic: projection = Make<CProjectionOrthographic>(); break;
    // Not every point has an image here: Forward gives non-numbers from the horizon outwards, 90
    // degrees from the centre, and callers have to expect them.
    case PM::Gnomonic: projection = Make<CProjectionGnomonic>(); break;
    case PM::AzimuthalEquidistant: projection = Make<CProjectionAzimuthalEq>(); break;
    case PM::Guam: projection = Make<CProjectionGuam>(); break;
    // Takes two standard parallels from the record; equal ones are allowed and give a cone that
    // touches along that parallel.
    case PM::EquidistantConic: projection = Make<CProjectionEquidistantConic>(); break;
    // ===== end of conic and azimuthal projections =====

    // ===== Cylindrical and world projections =====
    case PM::Mollweide: projection = Make<CProjectionMollweide>(); break;
    // The six Eckert classes set themselves up with InitSphere and so compute on the sphere of
    // radius a.
    case PM::Eckert1: projection = Make<CProjectionEckert1>(); break;
    case PM::Eckert2: projection = Make<CProjectionEckert2>(); break;
    case PM::Eckert3: projection = Make<CProjectionEckert3>(); break;
    case PM::Eckert4: projection = Make<CProjectionEckert4>(); break;
    case PM::Eckert5: projection = Make<CProjectionEckert5>(); break;
    case PM::Eckert6: projection = Make<CProjectionEckert6>(); break;
    case PM::Winkel1: projection = Make<CProjectionWinkel1>(); break;
    case PM::Winkel2: projection = Make<CProjectionWinkel2>(); break;
    case PM::WinkelTripel: projection = Make<CProjectionWinkel3>(); break;
    case PM::Aitoff: projection = Make<CProjectionAitoff>(); break;
    // Uses parallel1 of the record as standard parallel, where 0 gives k0 = 1.
    case PM::CylindricalEqualArea: projection = Make<CProjectionCylEqArea>(); break;
    // Needs a class of its own because its Init sets 30 degrees itself; sent to
    // CProjectionCylEqArea, the code would follow whatever parallel the record holds.
    case PM::Behrmann: projection = Make<CProjectionBehrmann>(); break;
    case PM::Sinusoidal: projection = Make<CProjectionSinusoidal>(); break;
    case PM::Miller: projection = Make<CProjectionMiller>(); break;
    case PM::GallStereographic: projection = Make<CProjectionGallStereo>(); break;
    case PM::Robinson: projection = Make<CProjectionRobinson>(); break;
    case PM::Equirectangular: projection = Make<CProjectionEquirectangular>(); break;
    case PM::Loximuthal: projection = Make<CProjectionLoximuthal>(); break;
    case PM::PlateCarree: projection = Make<CProjectionPlateCarree>(); break;
    case PM::VanDerGrinten1: projection = Make<CProjectionGrinten1>(); break;
    case PM::Hammer: projection = Make<CProjectionHammer>(); break;
    case PM::QuarticAuthalic: projection = Make<CProjectionQuarticAuthalic>(); break;
    case PM::Craster: projection = Make<CProjectionCraster>(); break;
    // The object contains its own sinusoidal and Mollweide projections and initialises them
    // itself, so the factory is not called for the parts.
    case PM::Goode: projection = Make<CProjectionGoode>(); break;
    case PM::Wagner1: projection = Make<CProjectionWagner1>(); break;
    case PM::Wagner2: projection = Make<CProjectionWagner2>(); break;
    case PM::Wagner3: projection = Make<CProjectionWagner3>(); break;
    case PM::Wagner4: projection = Make<CProjectionWagner4>(); break;
    case PM::Wagner5: projection = Make<CProjectionWagner5>(); break;
    // Same formulas as Eckert III with other constants. CProjectionEckert3::Init compares the
    // method with Wagner6 to choose them, so both this case and that test are needed.
    case PM::Wagner6: projection = Make<CProjectionEckert3>(); break;
    // ===== end of cylindrical and world projections =====

    default: projection = Make<CProjection>(); break;             // geographic: no conversion
    }
    // Init is virtual, so the call reaches the class built above. It must come before any
    // conversion because values such as k0 or the cone constant are set there, not in the
    // constructor. After a failed allocation there is no object to call it on.
    if (projection)
        projection->Init(record);
    return projection;
}
