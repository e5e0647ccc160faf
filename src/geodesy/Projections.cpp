#include "geodesy/Projections.h"
#include "geodesy/GeodesyCodes.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include <cmath>
#include <limits>
#include <typeinfo>

namespace {

constexpr double kArcSecondToRad = 4.84813681109536e-6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double LogTime()
{
    return static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
}

bool DatumsDiffer(const CCoordSys& s, const CCoordSys& t)
{
    return s.axisA != t.axisA || s.datumId != t.datumId || s.datumMethod != t.datumMethod ||
           s.inverseFlattening != t.inverseFlattening || s.rotationX != t.rotationX ||
           s.rotationY != t.rotationY || s.rotationZ != t.rotationZ || s.deltaX != t.deltaX ||
           s.deltaY != t.deltaY || s.deltaZ != t.deltaZ || s.primeMeridian != t.primeMeridian ||
           s.scalePpm != t.scalePpm;
}

// The hub's ellipsoid for every purpose of a datum step: the same semi-major axis and a semi-minor
// axis within a millimetre of the hub's. GRS 1980 is one (its semi-minor axis lies 0.1 mm from
// WGS 84's): a point carried from it to the hub through geocentric coordinates without a shift
// moves by at most 0.1 mm, which is no position change at all.
bool OnHubEllipsoid(const CCoordSys& record, const CCoordSys& hub)
{
    if (record.axisA != hub.axisA || (record.inverseFlattening == 0.0) != (hub.inverseFlattening == 0.0))
        return false;
    if (record.inverseFlattening == hub.inverseFlattening)
        return true;
    const double b = record.axisA * (1.0 - 1.0 / record.inverseFlattening);
    const double hubB = hub.axisA * (1.0 - 1.0 / hub.inverseFlattening);
    return std::fabs(b - hubB) <= 1e-3;
}

// A shift of translations (and rotations and scale) that are all zero.
bool ZeroShift(const CCoordSys& r)
{
    return r.deltaX == 0.0 && r.deltaY == 0.0 && r.deltaZ == 0.0 && r.rotationX == 0.0 && r.rotationY == 0.0 &&
           r.rotationZ == 0.0 && r.scalePpm == 0.0;
}

double SquaredEccentricity(const CCoordSys& record)
{
    if (record.inverseFlattening == 0.0)
        return 0.0;
    const double f = 1.0 / record.inverseFlattening;
    return 2.0 * f - f * f;
}

} // namespace

bool MetresPerLinearUnit(std::int32_t unitCode, double& metres)
{
    // Lengths of the EPSG dataset. The US survey units are exact fractions (1200/3937 m to the
    // foot), the Benoit 1895 B units fractions of 39.370113 inches to the metre.
    constexpr double kUsFoot = 1200.0 / 3937.0;
    constexpr double kBenoitB = 1.0 / 39.370113;   // metres per inch
    switch (unitCode) {
    case LinearUnit::Unset:
    case LinearUnit::Metre: metres = 1.0; return true;
    case 1025: metres = 0.001; return true;                    // millimetre
    case 1033: metres = 0.01; return true;                     // centimetre
    case 9002: metres = 0.3048; return true;                   // foot
    case 9003: metres = kUsFoot; return true;                  // US survey foot
    case 9005: metres = 0.3047972654; return true;             // Clarke's foot
    case 9014: metres = 1.8288; return true;                   // fathom
    case 9030: metres = 1852.0; return true;                   // nautical mile
    case 9031: metres = 1.0000135965; return true;             // German legal metre
    case 9033: metres = 66.0 * kUsFoot; return true;           // US survey chain
    case 9034: metres = 0.66 * kUsFoot; return true;           // US survey link
    case 9035: metres = 5280.0 * kUsFoot; return true;         // US survey mile
    case 9036: metres = 1000.0; return true;                   // kilometre
    case 9037: metres = 0.9143917962; return true;             // Clarke's yard
    case 9038: metres = 20.1166195164; return true;            // Clarke's chain
    case 9039: metres = 0.201166195164; return true;           // Clarke's link
    case 9040: metres = 0.9143984146160286; return true;       // British yard (Sears 1922)
    case 9041: metres = 0.3047994715386762; return true;       // British foot (Sears 1922)
    case 9042: metres = 20.11676512155263; return true;        // British chain (Sears 1922)
    case 9043: metres = 0.2011676512155262; return true;       // British link (Sears 1922)
    case 9050: metres = 0.9143992; return true;                // British yard (Benoit 1895 A)
    case 9051: metres = 0.9143992 / 3.0; return true;          // British foot (Benoit 1895 A)
    case 9052: metres = 20.1167824; return true;               // British chain (Benoit 1895 A)
    case 9053: metres = 0.201167824; return true;              // British link (Benoit 1895 A)
    case 9060: metres = 36.0 * kBenoitB; return true;          // British yard (Benoit 1895 B)
    case 9061: metres = 12.0 * kBenoitB; return true;          // British foot (Benoit 1895 B)
    case 9062: metres = 792.0 * kBenoitB; return true;         // British chain (Benoit 1895 B)
    case 9063: metres = 7.92 * kBenoitB; return true;          // British link (Benoit 1895 B)
    case 9070: metres = 0.9144025 / 3.0; return true;          // British foot (1865)
    case 9080: metres = 0.3047995102481469; return true;       // Indian foot
    case 9081: metres = 0.30479841; return true;               // Indian foot (1937)
    case 9082: metres = 0.3047996; return true;                // Indian foot (1962)
    case 9083: metres = 0.3047995; return true;                // Indian foot (1975)
    case 9084: metres = 0.9143985307444407; return true;       // Indian yard
    case 9085: metres = 0.91439523; return true;               // Indian yard (1937)
    case 9086: metres = 0.9143988; return true;                // Indian yard (1962)
    case 9087: metres = 0.9143985; return true;                // Indian yard (1975)
    case 9093: metres = 1609.344; return true;                 // statute mile
    case 9094: metres = 0.3047997101815088; return true;       // Gold Coast foot
    case 9095: metres = 0.3048007491; return true;             // British foot (1936)
    case 9096: metres = 0.9144; return true;                   // yard
    case 9097: metres = 20.1168; return true;                  // chain
    case 9098: metres = 0.201168; return true;                 // link
    case 9099: metres = 0.914398; return true;                 // British yard (Sears 1922 truncated)
    case 9204: metres = 330.0 * kUsFoot; return true;          // bin width 330 US survey feet
    case 9205: metres = 165.0 * kUsFoot; return true;          // bin width 165 US survey feet
    case 9206: metres = 82.5 * kUsFoot; return true;           // bin width 82.5 US survey feet
    case 9207: metres = 37.5; return true;                     // bin width 37.5 metres
    case 9208: metres = 25.0; return true;                     // bin width 25 metres
    case 9209: metres = 12.5; return true;                     // bin width 12.5 metres
    case 9210: metres = 6.25; return true;                     // bin width 6.25 metres
    case 9211: metres = 3.125; return true;                    // bin width 3.125 metres
    case 9300: metres = 0.3047993333333333; return true;       // British foot (Sears 1922 truncated)
    case 9301: metres = 20.116756; return true;                // British chain (Sears 1922 truncated)
    case 9302: metres = 0.20116756; return true;               // British link (Sears 1922 truncated)
    case 9901: metres = 0.01; return true;                     // centimetre
    case 9902: metres = 0.0254; return true;                   // inch
    case 9903: metres = 0.001; return true;                    // millimetre
    case 9904: metres = 0.1; return true;                      // decimetre
    case 9906: metres = 3.0 * kUsFoot; return true;            // US survey yard
    case 9907: metres = 20.11669506; return true;              // Indian chain
    default: metres = kNaN; return false;
    }
}

double MetresToUnits(std::int32_t unitCode, double value)
{
    double metres;
    MetresPerLinearUnit(unitCode, metres);
    return value / metres;
}

double UnitsToMetres(std::int32_t unitCode, double value)
{
    double metres;
    MetresPerLinearUnit(unitCode, metres);
    return value * metres;
}

bool NamesGridFile(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.indexOf(QLatin1Char('.'), slash + 2) > slash + 1;
}

void GeodeticToGeocentric(double latitude, double longitude, double height, const CCoordSys& record,
                          double& X, double& Y, double& Z)
{
    const double e2 = SquaredEccentricity(record);
    const double sinPhi = std::sin(latitude);
    const double cosPhi = std::cos(latitude);
    const double N = record.axisA / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    X = (N + height) * cosPhi * std::cos(longitude);
    Y = (N + height) * cosPhi * std::sin(longitude);
    Z = ((1.0 - e2) * N + height) * sinPhi;
}

void GeocentricToGeodetic(double X, double Y, double Z, const CCoordSys& record, double& latitude,
                          double& longitude, double& height)
{
    const double a = record.axisA;
    const double e2 = SquaredEccentricity(record);
    const double P = std::sqrt(X * X + Y * Y);
    const double R = std::sqrt(X * X + Y * Y + Z * Z);
    if (R == 0.0) {
        latitude = longitude = height = kNaN;
        return;
    }
    const double ST = P / R;
    const double CT = Z / R;
    double RX = 1.0 / std::sqrt(1.0 - (2.0 - e2) * e2 * ST * ST);
    double cosPhi0 = ST * (1.0 - e2) * RX;
    double sinPhi0 = CT * RX;
    double cosPhi = cosPhi0, sinPhi = sinPhi0;
    double h = 0.0;
    for (int round = 0; round < 30; ++round) {
        const double RN = a / std::sqrt(1.0 - e2 * sinPhi0 * sinPhi0);
        h = P * cosPhi0 + Z * sinPhi0 - RN * (1.0 - e2 * sinPhi0 * sinPhi0);
        const double RK = e2 * RN / (RN + h);
        RX = 1.0 / std::sqrt(1.0 - RK * (2.0 - RK) * ST * ST);
        cosPhi = ST * (1.0 - RK) * RX;
        sinPhi = CT * RX;
        const double d = sinPhi * cosPhi0 - cosPhi * sinPhi0;
        cosPhi0 = cosPhi;
        sinPhi0 = sinPhi;
        if (d * d <= 1e-24)
            break;
    }
    latitude = std::atan(sinPhi / std::fabs(cosPhi));
    longitude = std::atan2(Y, X);
    height = h;
}

void HelmertForward(double X, double Y, double Z, const CCoordSys& r, double& Xout, double& Yout,
                    double& Zout)
{
    const double rX = r.rotationX * kArcSecondToRad;
    const double rY = r.rotationY * kArcSecondToRad;
    const double rZ = r.rotationZ * kArcSecondToRad;
    const double s = 1.0 + r.scalePpm / 1000000.0;
    Xout = r.deltaX + s * (X - rZ * Y + rY * Z);
    Yout = r.deltaY + s * (rZ * X + Y - rX * Z);
    Zout = r.deltaZ + s * (-rY * X + rX * Y + Z);
}

void HelmertInverse(double X, double Y, double Z, const CCoordSys& r, double& Xout, double& Yout,
                    double& Zout)
{
    const double rX = r.rotationX * kArcSecondToRad;
    const double rY = r.rotationY * kArcSecondToRad;
    const double rZ = r.rotationZ * kArcSecondToRad;
    const double s = 1.0 + r.scalePpm / 1000000.0;
    const double u = (X - r.deltaX) / s;
    const double v = (Y - r.deltaY) / s;
    const double w = (Z - r.deltaZ) / s;
    Xout = u + rZ * v - rY * w;
    Yout = -rZ * u + v + rX * w;
    Zout = rY * u - rX * v + w;
}

CProjections::CProjections()
{
    for (Side* side : {&m_source, &m_target}) {
        side->projection = std::make_unique<CProjection>();
        side->datumGrid = std::make_unique<CDatumGrid>();
        side->correctionGrid = std::make_unique<CCorrectionGrid>();
    }
}

CProjections::~CProjections() = default;

bool CProjections::HasLocalGrid(const CCoordSys& r)
{
    return r.localOriginX != 0.0 || r.localOriginY != 0.0 || r.localTranslationX != 0.0 ||
           r.localTranslationY != 0.0 || r.localAxisRotation != 0.0 || r.localScaleFactor != 0.0;
}

void CProjections::SetSource(const CCoordSys& record)
{
    SetSide(m_source, record, "source");
    m_datumStep = DatumsDiffer(m_source.record, m_target.record) &&
                  m_source.record.inverseFlattening != 0.0 && m_target.record.inverseFlattening != 0.0;
}

void CProjections::SetTarget(const CCoordSys& record)
{
    SetSide(m_target, record, "target");
    m_datumStep = DatumsDiffer(m_source.record, m_target.record) &&
                  m_source.record.inverseFlattening != 0.0 && m_target.record.inverseFlattening != 0.0;
}

void CProjections::SetSide(Side& side, const CCoordSys& record, const char* sideName)
{
    if (side.record.IsEqual(record))
        return;
    side.record = record;
    side.datumMethod = record.datumMethod;
    side.localGrid = HasLocalGrid(record);
    side.onHubEllipsoid = OnHubEllipsoid(record, m_hub);
    // A shift of zero on the hub's ellipsoid (the datums realising WGS 84 or ETRS89 in a country)
    // changes no position: such a side takes no geocentric round trip.
    if ((side.datumMethod == DatumMethod::Molodensky || side.datumMethod == DatumMethod::BursaWolf) &&
        side.onHubEllipsoid && ZeroShift(record))
        side.datumMethod = DatumMethod::None;
    const bool knownUnit = MetresPerLinearUnit(record.horizontalUnit, side.metresPerUnit);
    // A new system starts with empty grids of its own.
    side.datumGrid = std::make_unique<CDatumGrid>();
    side.correctionGrid = std::make_unique<CCorrectionGrid>();
    side.hasCorrectionGrid = false;

    std::unique_ptr<CProjection> projection(CreateProjection(record));
    if (!projection) {
        // Keep the previous object so the side never holds a null projection; its points come
        // out as NaN until a usable system is set.
        side.usable = false;
        WriteLogF(LogTime(), LOG_ERROR, "General",
                  "[Geodesy] no projection could be created for the %s system", sideName);
        return;
    }
    side.projection = std::move(projection);
    side.usable = record.projectionMethod == ProjectionMethod::Geographic ||
                  typeid(*side.projection) != typeid(CProjection);
    if (!side.usable) {
        WriteLogF(LogTime(), LOG_ERROR, "General",
                  "[Geodesy] projection method %d of the %s system is not available; its points cannot be converted",
                  static_cast<int>(record.projectionMethod), sideName);
        return;
    }
    // Grid coordinates in a unit the table does not know would be wrong by an unknown factor.
    if (record.projectionMethod != ProjectionMethod::Geographic && !knownUnit) {
        side.usable = false;
        WriteLogF(LogTime(), LOG_ERROR, "General",
                  "[Geodesy] linear unit %d of the %s system is unknown; its points cannot be converted",
                  static_cast<int>(record.horizontalUnit), sideName);
        return;
    }

    if (record.datumMethod > DatumMethod::BursaWolf && side.datumGrid->Load(record.datumGridFile) != 0) {
        // Without its grid the datum still has the parameters its row holds: a shift of a few
        // metres is far better than none.
        const bool rotates = record.rotationX != 0.0 || record.rotationY != 0.0 || record.rotationZ != 0.0 ||
                             record.scalePpm != 0.0;
        const bool translates = record.deltaX != 0.0 || record.deltaY != 0.0 || record.deltaZ != 0.0;
        if (rotates || translates) {
            side.datumMethod = rotates ? DatumMethod::BursaWolf : DatumMethod::Molodensky;
            WriteLogF(LogTime(), LOG_WARNING, "General",
                      "[Geodesy] datum grid \"%s\" of the %s system could not be loaded; its datum parameters "
                      "are used instead",
                      qUtf8Printable(record.datumGridFile), sideName);
        } else {
            WriteLogF(LogTime(), LOG_WARNING, "General",
                      "[Geodesy] datum grid \"%s\" of the %s system could not be loaded; points are not shifted",
                      qUtf8Printable(record.datumGridFile), sideName);
        }
    }
    if (NamesGridFile(record.eastingsGridFile) && NamesGridFile(record.northingsGridFile)) {
        side.hasCorrectionGrid = true;
        const int e = side.correctionGrid->LoadEastings(record.eastingsGridFile);
        const int n = side.correctionGrid->LoadNorthings(record.northingsGridFile);
        if (e != 0 || n != 0)
            WriteLogF(LogTime(), LOG_WARNING, "General",
                      "[Geodesy] correction grids of the %s system could not be loaded; points are not corrected",
                      sideName);
    }
}

void CProjections::DatumStep(double& phi, double& lambda, double& h) const
{
    const CCoordSys& src = m_source.record;
    const CCoordSys& dst = m_target.record;

    if (src.primeMeridian != 0.0)
        lambda += DegToRad(src.primeMeridian);

    // The position on the hub is carried as geodetic or as geocentric coordinates: when both sides
    // work geocentrically they meet there without a detour through geodetic coordinates on the hub,
    // and a side without shift on the hub's own ellipsoid needs no conversion at all.
    double X = 0.0, Y = 0.0, Z = 0.0;
    bool geocentric = false;
    switch (m_source.datumMethod) {
    case DatumMethod::None:
        if (!m_source.onHubEllipsoid) {
            GeodeticToGeocentric(phi, lambda, h, src, X, Y, Z);
            geocentric = true;
        } else {
            // The longitude in -180..180, as the geocentric road would give it.
            if (std::fabs(lambda) > M_PI)
                lambda = std::remainder(lambda, 2.0 * M_PI);
        }
        break;
    case DatumMethod::Molodensky:
        GeodeticToGeocentric(phi, lambda, h, src, X, Y, Z);
        X += src.deltaX;
        Y += src.deltaY;
        Z += src.deltaZ;
        geocentric = true;
        break;
    case DatumMethod::BursaWolf:
        GeodeticToGeocentric(phi, lambda, h, src, X, Y, Z);
        HelmertForward(X, Y, Z, src, X, Y, Z);
        geocentric = true;
        break;
    case DatumMethod::Nadcon:
    case DatumMethod::NTv2: m_source.datumGrid->ShiftForward(lambda, phi); break;
    case DatumMethod::Harn:
    case DatumMethod::NTv2Reversed: m_source.datumGrid->ShiftInverse(lambda, phi); break;
    default: break;
    }

    auto toGeocentric = [&] {
        if (!geocentric)
            GeodeticToGeocentric(phi, lambda, h, m_hub, X, Y, Z);
        geocentric = true;
    };
    auto toGeodeticOnHub = [&] {
        if (geocentric)
            GeocentricToGeodetic(X, Y, Z, m_hub, phi, lambda, h);
        geocentric = false;
    };
    switch (m_target.datumMethod) {
    case DatumMethod::None:
        if (!m_target.onHubEllipsoid) {
            toGeocentric();
            GeocentricToGeodetic(X, Y, Z, dst, phi, lambda, h);
            geocentric = false;
        } else if (!geocentric && std::fabs(lambda) > M_PI) {
            lambda = std::remainder(lambda, 2.0 * M_PI);
        }
        break;
    case DatumMethod::Molodensky:
        toGeocentric();
        X -= dst.deltaX;
        Y -= dst.deltaY;
        Z -= dst.deltaZ;
        GeocentricToGeodetic(X, Y, Z, dst, phi, lambda, h);
        geocentric = false;
        break;
    case DatumMethod::BursaWolf:
        toGeocentric();
        HelmertInverse(X, Y, Z, dst, X, Y, Z);
        GeocentricToGeodetic(X, Y, Z, dst, phi, lambda, h);
        geocentric = false;
        break;
    case DatumMethod::Nadcon:
    case DatumMethod::NTv2:
        toGeodeticOnHub();
        m_target.datumGrid->ShiftInverse(lambda, phi);
        break;
    case DatumMethod::Harn:
    case DatumMethod::NTv2Reversed:
        toGeodeticOnHub();
        m_target.datumGrid->ShiftForward(lambda, phi);
        break;
    default: break;
    }
    // The target keeps the hub's ellipsoid (or has a method code that changes nothing).
    if (geocentric)
        GeocentricToGeodetic(X, Y, Z, m_hub, phi, lambda, h);

    if (dst.primeMeridian != 0.0)
        lambda -= DegToRad(dst.primeMeridian);
}

int CProjections::Transform()
{
    const CCoordSys& src = m_source.record;
    const CCoordSys& dst = m_target.record;
    CProjection& sp = *m_source.projection;
    sp.height = height;

    double phi, lambda, h;
    if (src.projectionMethod == ProjectionMethod::Geographic) {
        phi = DegToRad(latitude);
        lambda = DegToRad(longitude);
        h = height;
    } else if (!m_source.usable) {
        phi = lambda = h = kNaN;
    } else {
        double e = easting, n = northing;
        if (m_source.localGrid) {
            m_localGrid.Init(src);
            m_localGrid.Inverse(e, n);
        }
        double dE, dN;
        if (m_source.hasCorrectionGrid && m_source.correctionGrid->Lookup(e, n, dE, dN)) {
            e -= dE;
            n -= dN;
        }
        sp.x = e * m_source.metresPerUnit;
        sp.y = n * m_source.metresPerUnit;
        if (m_source.datumGrid->ShiftUnits() == CDatumGrid::UnitMetres)
            m_source.datumGrid->ShiftForward(sp.x, sp.y);
        sp.Inverse();
        phi = sp.latitude;
        lambda = sp.longitude;
        h = sp.height;
    }

    if (m_datumStep)
        DatumStep(phi, lambda, h);

    if (dst.projectionMethod == ProjectionMethod::Geographic) {
        latitude = RadToDeg(phi);
        longitude = RadToDeg(lambda);
        height = h;
        return std::isfinite(latitude) && std::isfinite(longitude) && std::isfinite(height) ? 0 : -1;
    }
    if (!m_target.usable) {
        easting = northing = height = kNaN;
        return -1;
    }
    CProjection& tp = *m_target.projection;
    tp.latitude = phi;
    tp.longitude = lambda;
    tp.height = h;
    tp.Forward();
    double x = tp.x, y = tp.y;
    if (m_target.datumGrid->ShiftUnits() == CDatumGrid::UnitMetres)
        m_target.datumGrid->ShiftInverse(x, y);
    double dE, dN;
    if (m_target.hasCorrectionGrid && m_target.correctionGrid->Lookup(x, y, dE, dN)) {
        x += dE;
        y += dN;
    }
    // Most grids count in metres: no division then.
    if (m_target.metresPerUnit != 1.0) {
        x /= m_target.metresPerUnit;
        y /= m_target.metresPerUnit;
    }
    easting = x;
    northing = y;
    if (m_target.localGrid) {
        m_localGrid.Init(dst);
        m_localGrid.Forward(easting, northing);
    }
    height = tp.height;
    return std::isfinite(easting) && std::isfinite(northing) && std::isfinite(height) ? 0 : -1;
}
