#include "Projections.h"
#include <AppServices.h>
#include <Clock.h>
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

// Metres per unit, from the EPSG dataset.
double MetresPerUnit(std::int32_t code)
{
    switch (code) {
    case 9002: return 0.3048;                 // foot
    case 9003: return 0.3048006096012192;     // US survey foot
    case 9005: return 0.3047972654;           // Clarke's foot
    case 9031: return 1.0000135965;           // German legal metre
    case 9033: return 20.11684023368047;      // US survey chain
    case 9034: return 0.2011684023368046;     // US survey link
    case 9035: return 1609.347218694437;      // US survey mile
    case 9036: return 1000.0;                 // kilometre
    case 9037: return 0.9143917962;           // Clarke's yard
    case 9038: return 20.1166195164;          // Clarke's chain
    case 9039: return 0.201166195164;         // Clarke's link
    case 9040: return 0.9143984146160286;     // British yard (Sears 1922)
    case 9041: return 0.3047994715386762;     // British foot (Sears 1922)
    case 9042: return 20.11676512155263;      // British chain (Sears 1922)
    case 9043: return 0.2011676512155262;     // British link (Sears 1922)
    case 9062: return 20.11678249437587;      // British chain (Benoit 1895 B)
    case 9080: return 0.3047995102481469;     // Indian foot
    case 9084: return 0.9143985307444407;     // Indian yard
    case 9093: return 1609.344;               // statute mile
    case 9094: return 0.3047997101815088;     // Gold Coast foot
    case 9095: return 0.3048007491;           // British foot (1936)
    case 9097: return 20.1168;                // chain
    case 9098: return 0.201168;               // link
    case 9300: return 0.3047993333333333;     // British foot (Sears 1922 truncated)
    case 9301: return 20.116756;              // British chain (Sears 1922 truncated)
    case 9302: return 0.20116756;             // British link (Sears 1922 truncated)
    default: return 1.0;                      // the metre, and every code not listed
    }
}

bool DatumsDiffer(const CCoordSys& s, const CCoordSys& t)
{
    return s.axisA != t.axisA || s.datumId != t.datumId || s.datumMethod != t.datumMethod ||
           s.inverseFlattening != t.inverseFlattening || s.rotationX != t.rotationX ||
           s.rotationY != t.rotationY || s.rotationZ != t.rotationZ || s.deltaX != t.deltaX ||
           s.deltaY != t.deltaY || s.deltaZ != t.deltaZ || s.primeMeridian != t.primeMeridian ||
           s.scalePpm != t.scalePpm;
}

double SquaredEccentricity(const CCoordSys& record)
{
    if (record.inverseFlattening == 0.0)
        return 0.0;
    const double f = 1.0 / record.inverseFlattening;
    return 2.0 * f - f * f;
}

} // namespace

double MetresToUnits(std::int32_t unitCode, double value)
{
    return value / MetresPerUnit(unitCode);
}

double UnitsToMetres(std::int32_t unitCode, double value)
{
    return value * MetresPerUnit(unitCode);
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
    side.localGrid = HasLocalGrid(record);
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
    side.usable = record.projectionMethod == 0 || typeid(*side.projection) != typeid(CProjection);
    if (!side.usable) {
        WriteLogF(LogTime(), LOG_ERROR, "General",
                  "[Geodesy] projection method %d of the %s system is not available; its points cannot be converted",
                  static_cast<int>(record.projectionMethod), sideName);
        return;
    }

    if (record.datumMethod > 2 && side.datumGrid->Load(record.datumGridFile) != 0)
        WriteLogF(LogTime(), LOG_WARNING, "General",
                  "[Geodesy] datum grid \"%s\" of the %s system could not be loaded; points are not shifted",
                  qUtf8Printable(record.datumGridFile), sideName);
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
    if (!m_datumStep)
        return;
    const CCoordSys& src = m_source.record;
    const CCoordSys& dst = m_target.record;

    if (src.primeMeridian != 0.0)
        lambda += DegToRad(src.primeMeridian);

    double X, Y, Z;
    switch (src.datumMethod) {
    case 0:
        GeodeticToGeocentric(phi, lambda, h, src, X, Y, Z);
        GeocentricToGeodetic(X, Y, Z, m_hub, phi, lambda, h);
        break;
    case 1:
        GeodeticToGeocentric(phi, lambda, h, src, X, Y, Z);
        X += src.deltaX;
        Y += src.deltaY;
        Z += src.deltaZ;
        GeocentricToGeodetic(X, Y, Z, m_hub, phi, lambda, h);
        break;
    case 2:
        GeodeticToGeocentric(phi, lambda, h, src, X, Y, Z);
        HelmertForward(X, Y, Z, src, X, Y, Z);
        GeocentricToGeodetic(X, Y, Z, m_hub, phi, lambda, h);
        break;
    case 3:
    case 5: m_source.datumGrid->ShiftForward(lambda, phi); break;
    case 4:
    case 6: m_source.datumGrid->ShiftInverse(lambda, phi); break;
    default: break;
    }

    switch (dst.datumMethod) {
    case 0:
        GeodeticToGeocentric(phi, lambda, h, m_hub, X, Y, Z);
        GeocentricToGeodetic(X, Y, Z, dst, phi, lambda, h);
        break;
    case 1:
        GeodeticToGeocentric(phi, lambda, h, m_hub, X, Y, Z);
        X -= dst.deltaX;
        Y -= dst.deltaY;
        Z -= dst.deltaZ;
        GeocentricToGeodetic(X, Y, Z, dst, phi, lambda, h);
        break;
    case 2:
        GeodeticToGeocentric(phi, lambda, h, m_hub, X, Y, Z);
        HelmertInverse(X, Y, Z, dst, X, Y, Z);
        GeocentricToGeodetic(X, Y, Z, dst, phi, lambda, h);
        break;
    case 3:
    case 5: m_target.datumGrid->ShiftInverse(lambda, phi); break;
    case 4:
    case 6: m_target.datumGrid->ShiftForward(lambda, phi); break;
    default: break;
    }

    if (dst.primeMeridian != 0.0)
        lambda -= DegToRad(dst.primeMeridian);
}

void CProjections::Transform()
{
    const CCoordSys& src = m_source.record;
    const CCoordSys& dst = m_target.record;
    CProjection& sp = *m_source.projection;
    sp.height = height;

    double phi, lambda, h;
    if (src.projectionMethod == 0) {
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
        sp.x = UnitsToMetres(src.horizontalUnit, e);
        sp.y = UnitsToMetres(src.horizontalUnit, n);
        if (m_source.datumGrid->ShiftUnits() == CDatumGrid::UnitMetres)
            m_source.datumGrid->ShiftForward(sp.x, sp.y);
        sp.Inverse();
        phi = sp.latitude;
        lambda = sp.longitude;
        h = sp.height;
    }

    DatumStep(phi, lambda, h);

    if (dst.projectionMethod == 0) {
        latitude = RadToDeg(phi);
        longitude = RadToDeg(lambda);
        height = h;
        return;
    }
    if (!m_target.usable) {
        easting = northing = height = kNaN;
        return;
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
    easting = MetresToUnits(dst.horizontalUnit, x);
    northing = MetresToUnits(dst.horizontalUnit, y);
    if (m_target.localGrid) {
        m_localGrid.Init(dst);
        m_localGrid.Forward(easting, northing);
    }
    height = tp.height;
}
