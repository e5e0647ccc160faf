#include "geodesy/GDALSpatialRef.h"

#include <QFile>
#include <cstring>
#include <cpl_conv.h>
#include <ogr_srs_api.h>

#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"

namespace {

struct SProjectionName {
    std::int32_t code;
    const char* name;
};

// Projection names of WKT texts; import takes the longest name the value contains.
const SProjectionName kProjectionNames[] = {
    {100, "Lambert_Conformal_Conic_1SP"},
    {110, "Lambert_Conformal_Conic_2SP"},
    {111, "Lambert_Conformal_Conic_2SP_Belgium"},
    {120, "Lambert_Azimuthal_Equal_Area"},
    {130, "Albers_Conic_Equal_Area"},
    {140, "Mercator_1SP"},
    {150, "Mercator_2SP"},
    {160, "Transverse_Mercator"},
    {161, "Transverse_Mercator_South_Orientated"},
    {170, "Hotine_Oblique_Mercator"},
    {210, "Oblique_Stereographic"},
    {220, "Polar_Stereographic"},
    {230, "Cassini_Soldner"},
    {240, "Krovak"},
    {250, "Polyconic"},
    {260, "Mollweide"},
    {271, "Eckert_I"},
    {272, "Eckert_II"},
    {273, "Eckert_III"},
    {274, "Eckert_IV"},
    {275, "Eckert_V"},
    {276, "Eckert_VI"},
    {281, "Winkel_I"},
    {282, "Winkel_II"},
    {283, "Winkel_Tripel"},
    {285, "Aitoff"},
    {290, "Cylindrical_Equal_Area"},
    {300, "Sinusoidal"},
    {310, "Miller_Cylindrical"},
    {320, "Bonne"},
    {330, "Gall_Stereographic"},
    {340, "Robinson"},
    {350, "Equirectangular"},
    {360, "Loximuthal"},
    {381, "VanDerGrinten"},
    {390, "Orthographic"},
    {400, "Gnomonic"},
    {420, "Quartic_Authalic"},
    {430, "Azimuthal_Equidistant"},
    {440, "Craster_Parabolic"},
    {450, "Goode_Homolosine"},
    {461, "Wagner_I"},
    {462, "Wagner_II"},
    {463, "Wagner_III"},
    {464, "Wagner_IV"},
    {465, "Wagner_V"},
    {466, "Wagner_VI"},
    {467, "Wagner_VII"},
    // Read only.
    {130, "Albers"},
    {110, "Lambert_Conformal_Conic"},
    {210, "Stereographic"},
};

struct SUnitName {
    const char* name;
    std::int32_t id;
};

const SUnitName kUnitNames[] = {
    {"Meter", 9001},
    {"Foot_US", 9003},
    {"Centimeter", 9901},
    {"Chain", 9097},
    {"Decimeter", 9904},
    {"Foot (International)", 9002},
    {"Chain_Indian", 9907},
    {"Foot_Indian", 9080},
    {"Yard_Indian", 9084},
    {"Chain_International", 9062},
    {"Fathom_International", 9014},
    {"Foot_International", 9002},
    {"Inch_International", 9902},
    {"Link_International", 9098},
    {"Nautical_Mile_International", 9030},
    {"Statute_Mile_International", 9093},
    {"Yard_International", 9096},
    {"Kilometer", 9036},
    {"Link", 9034},
    {"Link_Clarke", 9039},
    {"Millimeter", 9903},
    {"Nautical Mile", 9030},
    {"Chain_US_Surveyor", 9033},
    {"Statute_Mile_US_Surveyor", 9035},
    {"Yard_US_Surveyor", 9906},
};

// Projection parameters in the order they are read, with their bit of the method's parameter
// mask and the field they feed (the last one read wins).
struct SParameter {
    const char* name;
    int bit;
    double CCoordSys::*field;
};

const SParameter kParameters[] = {
    {SRS_PP_CENTRAL_MERIDIAN, 0x200, &CCoordSys::longitudeOrigin},
    {SRS_PP_SCALE_FACTOR, 0x40, &CCoordSys::scaleFactor},
    {SRS_PP_STANDARD_PARALLEL_1, 0x10, &CCoordSys::parallelNorth},
    {SRS_PP_STANDARD_PARALLEL_2, 0x20, &CCoordSys::parallelSouth},
    {SRS_PP_PSEUDO_STD_PARALLEL_1, 0x1000, &CCoordSys::parallelNorth},
    {SRS_PP_LONGITUDE_OF_CENTER, 0x100, &CCoordSys::longitudeOrigin},
    {SRS_PP_LATITUDE_OF_CENTER, 0x80, &CCoordSys::latitudeOrigin},
    {SRS_PP_LONGITUDE_OF_ORIGIN, 0x8, &CCoordSys::longitudeOrigin},
    {SRS_PP_LATITUDE_OF_ORIGIN, 0x4, &CCoordSys::latitudeOrigin},
    {SRS_PP_AZIMUTH, 0x400, &CCoordSys::azimuth},
    {SRS_PP_RECTIFIED_GRID_ANGLE, 0x800, &CCoordSys::rectifiedGridAngle},
    {SRS_PP_FALSE_EASTING, 0x2, &CCoordSys::falseEasting},
    {SRS_PP_FALSE_NORTHING, 0x1, &CCoordSys::falseNorthing},
};

// The EPSG code of a node's authority; 0 when it has none or another authority.
std::int32_t EpsgCode(OGRSpatialReferenceH reference, const char* node)
{
    const char* authority = OSRGetAuthorityName(reference, node);
    const char* code = OSRGetAuthorityCode(reference, node);
    if (!authority || !code || QString::fromUtf8(authority).compare(QStringLiteral("EPSG"), Qt::CaseInsensitive) != 0)
        return 0;
    return static_cast<std::int32_t>(std::atol(code));
}

} // namespace

CGDALSpatialRef::CGDALSpatialRef(CCfg* cfg) : m_cfg(cfg), m_reference(OSRNewSpatialReference(nullptr))
{
    if (m_reference)
        OSRSetAxisMappingStrategy(static_cast<OGRSpatialReferenceH>(m_reference), OAMS_TRADITIONAL_GIS_ORDER);
}

CGDALSpatialRef::~CGDALSpatialRef()
{
    if (m_reference)
        OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(m_reference));
}

std::int32_t CGDALSpatialRef::ProjectionCodeFromName(const QString& name)
{
    std::int32_t code = -1;
    qsizetype longest = 0;
    for (const SProjectionName& p : kProjectionNames) {
        const QLatin1StringView candidate(p.name);
        if (candidate.size() > longest && name.contains(candidate, Qt::CaseInsensitive)) {
            longest = candidate.size();
            code = p.code;
        }
    }
    return code;
}

std::int32_t CGDALSpatialRef::UnitIdFromName(const QString& name)
{
    for (const SUnitName& u : kUnitNames)
        if (name.compare(QLatin1StringView(u.name), Qt::CaseInsensitive) == 0)
            return u.id;
    return 9001;
}

int CGDALSpatialRef::ImportFromFile(const QString& path, CCoordSys& record, int type)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return -1;
    // A reference system text is a few kilobytes; anything far larger is not one.
    const QByteArray text = file.read(1 << 20);
    return ImportFromText(text, record, type);
}

int CGDALSpatialRef::ImportFromText(const QByteArray& text, CCoordSys& record, int type)
{
    auto reference = static_cast<OGRSpatialReferenceH>(m_reference);
    if (!reference || type != TYPE_WKT)
        return -1;
    const QByteArray terminated = text + '\0';
    char* cursor = const_cast<char*>(terminated.constData());
    if (OSRImportFromWkt(reference, &cursor) != OGRERR_NONE)
        return -1;
    // Texts written without authority codes (the ".prj" of a shapefile) describe the catalogued
    // systems by their names and parameters only: the library's best match stands in for such a
    // text when it is an equivalent one.
    if (EpsgCode(reference, OSRIsProjected(reference) ? "PROJCS" : "GEOGCS") == 0) {
        int count = 0;
        int* confidence = nullptr;
        OGRSpatialReferenceH* matches = OSRFindMatches(reference, nullptr, &count, &confidence);
        if (matches && count > 0 && confidence && confidence[0] >= 70 && OSRIsSame(reference, matches[0])) {
            OGRSpatialReferenceH match = OSRClone(matches[0]);
            if (match) {
                OSRSetAxisMappingStrategy(match, OAMS_TRADITIONAL_GIS_ORDER);
                OSRDestroySpatialReference(reference);
                m_reference = reference = match;
            }
        }
        if (matches)
            OSRFreeSRSArray(matches);
        CPLFree(confidence);
    }
    record.SetUndefined();
    ImportGeographic(record);
    // A geographic text has no projected part: the record stays geographic.
    if (OSRIsProjected(reference))
        ImportProjected(record);
    if (record.verticalUnit == 0)
        record.verticalUnit = record.horizontalUnit;
    return 0;
}

void CGDALSpatialRef::ImportGeographic(CCoordSys& record)
{
    auto reference = static_cast<OGRSpatialReferenceH>(m_reference);
    const std::int32_t epsg = EpsgCode(reference, "GEOGCS");
    if (m_cfg) {
        const bool wasOpen = m_cfg->IsDatabaseOpen();
        if (wasOpen || m_cfg->OpenDatabase() == 0) {
            const bool loaded = epsg != 0 && m_cfg->LoadDatum(epsg, record) == 0;
            if (!loaded) {
                OGRErr error = OGRERR_NONE;
                record.axisA = OSRGetSemiMajor(reference, &error);
                record.inverseFlattening = OSRGetInvFlattening(reference, &error);
                m_cfg->FindEllipsoidId(record);
            }
            if (!wasOpen)
                m_cfg->CloseDatabase();
            if (loaded)
                return;
        }
    }
    if (record.axisA == 0.0) {
        OGRErr error = OGRERR_NONE;
        record.axisA = OSRGetSemiMajor(reference, &error);
        record.inverseFlattening = OSRGetInvFlattening(reference, &error);
    }
    double shift[7] = {0, 0, 0, 0, 0, 0, 0};
    if (OSRGetTOWGS84(reference, shift, 7) == OGRERR_NONE) {
        record.deltaX = shift[0];
        record.deltaY = shift[1];
        record.deltaZ = shift[2];
        record.rotationX = shift[3];
        record.rotationY = shift[4];
        record.rotationZ = shift[5];
        record.scalePpm = shift[6];
        if (shift[0] != 0.0 || shift[1] != 0.0 || shift[2] != 0.0)
            record.datumMethod = 1;
        if (shift[3] != 0.0 || shift[4] != 0.0 || shift[5] != 0.0 || shift[6] != 0.0)
            record.datumMethod = 2;
    }
    if (const char* name = OSRGetAttrValue(reference, "GEOGCS", 0))
        record.geographicName = QString::fromUtf8(name);
}

void CGDALSpatialRef::ImportProjected(CCoordSys& record)
{
    auto reference = static_cast<OGRSpatialReferenceH>(m_reference);
    const std::int32_t epsg = EpsgCode(reference, "PROJCS");
    if (m_cfg && epsg != 0 && m_cfg->LoadGrid(epsg, record) == 0)
        return;
    const char* authority = OSRGetAuthorityName(reference, "PROJCS");
    const char* code = OSRGetAuthorityCode(reference, "PROJCS");
    if (authority && code && std::strcmp(authority, "ESRI") == 0)
        record.gridId = static_cast<std::int32_t>(std::atol(code));
    if (const char* name = OSRGetAttrValue(reference, "PROJCS", 0))
        record.projectedName = QString::fromUtf8(name);
    const char* projection = OSRGetAttrValue(reference, "PROJECTION", 0);
    record.projectionMethod = projection ? ProjectionCodeFromName(QString::fromUtf8(projection)) : -1;
    const int mask = record.projectionMethod > 0 ? GetProjectionFieldMask(record.projectionMethod) : 0;
    for (const SParameter& p : kParameters) {
        if (!(mask & p.bit))
            continue;
        OGRErr error = OGRERR_NONE;
        const double value = OSRGetProjParm(reference, p.name, 0.0, &error);
        if (error == OGRERR_NONE)
            record.*p.field = value;
    }
    char* unitName = nullptr;
    OSRGetLinearUnits(reference, &unitName);
    const std::int32_t unitEpsg = EpsgCode(reference, "PROJCS|UNIT");
    record.horizontalUnit = unitEpsg != 0 ? unitEpsg : UnitIdFromName(unitName ? QString::fromUtf8(unitName) : QString());
}
