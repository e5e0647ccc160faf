/*
 * Converts coordinate system records to WKT, PROJ.4 or XML text and back through the GDAL/OGR
 * spatial reference library. The work passes through one library object, m_srs, which is cleared
 * before each conversion, so calls on one instance must not overlap. Export writes the projected
 * part before the geographic one; import reads them the other way round. EPSG codes of the datum
 * and the projected system are looked up in the catalogue first, and names, parameters and units
 * are read from the text when that does not succeed. The catalogue is opened just for the step
 * that needs it.
 */
#include "geodesy/GDALSpatialRef.h"

#include <QSaveFile>
#include <ogr_spatialref.h>
#include <cpl_conv.h>
#include <cmath>
#include <cstring>

#include "foundation/AppServices.h"
#include "foundation/FileAscii.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/Projections.h"

namespace {

// Ties a record's projection method number to its name in the text. Import searches both tables
// below, while ProjectionName looks through kMethodNames alone.
struct MethodName {
    std::int32_t code;
    const char* name;
};

// Export and import names of the projection methods.
const MethodName kMethodNames[] = {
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
};

// Names only recognised on import.
const MethodName kImportOnlyNames[] = {
    {130, "Albers"},
    {110, "Lambert_Conformal_Conic"},
    {210, "Stereographic"},
};

// The bit is tested against GetProjectionFieldMask, and ParameterField maps it to a record field.
// Each bit listed here must have a case there, because the callers dereference the result
// unchecked.
struct Parameter {
    const char* name;
    int bit;
};

// The order in which parameters are written and read; on import the last one read wins.
const Parameter kParameters[] = {
    {SRS_PP_CENTRAL_MERIDIAN, 0x200},         {SRS_PP_SCALE_FACTOR, 0x40},
    {SRS_PP_STANDARD_PARALLEL_1, 0x10},       {SRS_PP_STANDARD_PARALLEL_2, 0x20},
    {SRS_PP_PSEUDO_STD_PARALLEL_1, 0x1000},   {SRS_PP_LONGITUDE_OF_CENTER, 0x100},
    {SRS_PP_LATITUDE_OF_CENTER, 0x80},        {SRS_PP_LONGITUDE_OF_ORIGIN, 0x8},
    {SRS_PP_LATITUDE_OF_ORIGIN, 0x4},         {SRS_PP_AZIMUTH, 0x400},
    {SRS_PP_RECTIFIED_GRID_ANGLE, 0x800},     {SRS_PP_FALSE_EASTING, 0x2},
    {SRS_PP_FALSE_NORTHING, 0x1},
};

// Several bits share one field, as the library has several names for the same quantity: 0x4 and
// 0x80 both lead to latitudeOrigin. The pointer leads into r and lives no longer than it.
double* ParameterField(CCoordSys& r, int bit)
{
    switch (bit) {
    case 0x1: return &r.falseNorthing;
    case 0x2: return &r.falseEasting;
    case 0x4:
    case 0x80: return &r.latitudeOrigin;
    case 0x8:
    case 0x100:
    case 0x200: return &r.longitudeOrigin;
    case 0x10:
    case 0x1000: return &r.parallelNorth;
    case 0x20: return &r.parallelSouth;
    case 0x40:
    case 0x2000: return &r.scaleFactor;
    case 0x400: return &r.azimuth;
    case 0x800: return &r.rectifiedGridAngle;
    default: return nullptr;
    }
}

struct UnitName {
    std::int32_t id;
    const char* name;
    double metres;
};

// Linear units written on export. Chain and link are the international ones (66 and 0.66 feet).
const UnitName kExportUnits[] = {
    {9001, "Meter", 1.0},
    {9002, "Foot (International)", 0.3048},
    {9003, "Foot_US", 0.3048006096012192},
    {9014, "Fathom_International", 1.8288},
    {9030, "Nautical_Mile_International", 1852.0},
    {9033, "Chain_US_Surveyor", 20.11684023368047},
    {9036, "Kilometer", 1000.0},
    {9080, "Foot_Indian", 0.30479841},
    {9084, "Yard_Indian", 0.91439523},
    {9093, "Statute_Mile_International", 1609.344},
    {9096, "Yard_International", 0.9144},
    {9097, "Chain", 20.1168},
    {9098, "Link", 0.201168},
    {9902, "Inch_International", 0.0254},
    {9903, "Millimeter", 0.001},
    {9904, "Decimeter", 0.1},
    {9906, "Yard_US_Surveyor", 0.914401828803658},
    {9907, "Chain_Indian", 20.11669506},
};

// Linear units recognised by name on import when the text gives no EPSG code. "Chain_International"
// and "Link" are the units written as "Chain" and "Link" on export, so a written file reads back
// with the unit it was written with.
const std::pair<const char*, std::int32_t> kImportUnits[] = {
    {"Meter", 9001},
    {"Foot_US", 9003},
    {"Centimeter", 9901},
    {"Chain", 9097},
    {"Decimeter", 9904},
    {"Foot (International)", 9002},
    {"Chain_Indian", 9907},
    {"Foot_Indian", 9080},
    {"Yard_Indian", 9084},
    {"Chain_International", 9097},
    {"Fathom_International", 9014},
    {"Foot_International", 9002},
    {"Inch_International", 9902},
    {"Link_International", 9098},
    {"Nautical_Mile_International", 9030},
    {"Statute_Mile_International", 9093},
    {"Yard_International", 9096},
    {"Kilometer", 9036},
    {"Link", 9098},
    {"Link_Clarke", 9039},
    {"Millimeter", 9903},
    {"Nautical Mile", 9030},
    {"Chain_US_Surveyor", 9033},
    {"Statute_Mile_US_Surveyor", 9035},
    {"Yard_US_Surveyor", 9906},
};

// Opens the catalogue unless it is open already; Close undoes only what Open did.
class CatalogueSession {
public:
    // A null catalogue, or one that fails to open, leaves IsOpen false, and the destructor then
    // closes nothing.
    explicit CatalogueSession(CCfg* cfg) : m_cfg(cfg)
    {
        if (!cfg)
            return;
        m_wasOpen = cfg->IsDatabaseOpen();
        m_open = m_wasOpen || cfg->OpenDatabase() == 0;
    }
    ~CatalogueSession()
    {
        if (m_open && !m_wasOpen)
            m_cfg->CloseDatabase();
    }
    bool IsOpen() const { return m_open; }

private:
    CCfg* m_cfg;
    bool m_wasOpen = false;
    bool m_open = false;
};

// The result is a temporary: constData() taken from it is valid only within the statement that
// calls Narrow, unless the array is kept in a variable.
QByteArray Narrow(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace

// The catalogue is borrowed, not deleted here, so it must outlive this object. It may be null; the
// steps that need it are then skipped.
CGDALSpatialRef::CGDALSpatialRef(CCfg* cfg) : m_cfg(cfg)
{
    m_srs = static_cast<OGRSpatialReference*>(OSRNewSpatialReference(nullptr));
}

CGDALSpatialRef::~CGDALSpatialRef()
{
    if (m_srs)
        OGRSpatialReference::DestroySpatialReference(m_srs);
}

// Returns the method whose name is the longest one contained in the text, case-sensitive, or -1.
// Length decides because names nest: "Lambert_Conformal_Conic_2SP_Belgium" also contains both
// names of 110, but its own 35 characters beat their 27 and 23 and give 111.
std::int32_t CGDALSpatialRef::ProjectionCodeFromName(const QString& name)
{
    if (name.isEmpty())
        return -1;
    std::int32_t code = -1;
    qsizetype longest = 0;
    auto consider = [&](const MethodName& m) {
        const QLatin1String n(m.name);
        if (n.size() > longest && name.contains(n)) {
            longest = n.size();
            code = m.code;
        }
    };
    for (const MethodName& m : kMethodNames)
        consider(m);
    for (const MethodName& m : kImportOnlyNames)
        consider(m);
    return code;
}

// Methods 180 and 190 are written under the name of 170, so a text read back by name gives 170 for
// them. A code without a name gives an empty string, never null.
const char* CGDALSpatialRef::ProjectionName(std::int32_t code)
{
    if (code == 180 || code == 190)
        code = 170;
    if (code == 200)
        return "Laborde_Oblique_Mercator";
    for (const MethodName& m : kMethodNames)
        if (m.code == code)
            return m.name;
    return "";
}

// Metre is also the answer for an unknown name, so a caller that must tell the two apart has to
// check the name first, as ImportUnits does.
std::int32_t CGDALSpatialRef::UnitCodeFromName(const QString& name)
{
    for (const auto& [text, id] : kImportUnits)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return id;
    return 9001;
}

// ---------------------------------------------------------------------------------------------
// Export

void CGDALSpatialRef::ExportGeographic(const CCoordSys& r)
{
    // The library holds full definitions of these four, so they need no catalogue.
    switch (r.datumId) {
    case 4267: m_srs->SetWellKnownGeogCS("NAD27"); return;
    case 4269: m_srs->SetWellKnownGeogCS("NAD83"); return;
    case 4322: m_srs->SetWellKnownGeogCS("WGS72"); return;
    case 4326: m_srs->SetWellKnownGeogCS("WGS84"); return;
    default: break;
    }
    CatalogueSession session(m_cfg);
    if (!session.IsOpen())
        return;
    QString datum, ellipsoid;
    m_cfg->GetDatumName(r.datumId, datum);
    m_cfg->GetEllipsoidName(r.ellipsoidId, ellipsoid);
    const QByteArray datumName = Narrow(datum.isEmpty() ? r.geographicName : datum);
    const QByteArray ellipsoidName = Narrow(ellipsoid);
    m_srs->SetGeogCS(datumName.constData(), datumName.constData(), ellipsoidName.constData(), r.axisA,
                     r.inverseFlattening, SRS_PM_GREENWICH, 0.0, SRS_UA_DEGREE, CPLAtof(SRS_UA_DEGREE_CONV));
    // Methods 1 and 2 are the ones ImportGeographic assigns: translations alone, or with rotations
    // and scale. For other methods no shift is written.
    if (r.datumMethod == 1 || r.datumMethod == 2)
        m_srs->SetTOWGS84(r.deltaX, r.deltaY, r.deltaZ, r.rotationX, r.rotationY, r.rotationZ, r.scalePpm);
    m_srs->SetAuthority("GEOGCS", "EPSG", r.datumId);
    m_srs->SetAuthority("DATUM", "EPSG", r.datumId);
    m_srs->SetAuthority("SPHEROID", "EPSG", r.ellipsoidId);
    m_srs->SetAuthority("PRIMEM", "EPSG", r.primeMeridianId);
}

void CGDALSpatialRef::ExportUnits(const CCoordSys& r)
{
    // A unit from the table goes out with its fixed name and length, for instance 9003 as
    // "Foot_US" with 0.3048006096012192.
    for (const UnitName& u : kExportUnits) {
        if (u.id == r.horizontalUnit) {
            m_srs->SetLinearUnits(u.name, u.metres);
            m_srs->SetAuthority("PROJCS|UNIT", "EPSG", u.id);
            return;
        }
    }
    // Any other unit: its catalogue name and its length in metres, so that a reader without the
    // authority still reads the numbers in the right unit.
    const double metres = UnitsToMetres(r.horizontalUnit, 1.0);
    QString name;
    if (m_cfg)
        m_cfg->GetUnitName(r.horizontalUnit, name);
    if (name.isEmpty())
        name = QStringLiteral("Unit %1").arg(r.horizontalUnit);
    if (metres > 0.0 && metres != 1.0)
        m_srs->SetLinearUnits(Narrow(name).constData(), metres);
    m_srs->SetAuthority("PROJCS|UNIT", "EPSG", r.horizontalUnit);
}

void CGDALSpatialRef::ExportProjection(const CCoordSys& r)
{
    const char* name = ProjectionName(r.projectionMethod);
    if (*name)
        m_srs->SetProjection(name);
}

void CGDALSpatialRef::ExportParameters(const CCoordSys& r)
{
    // The record's values are in the projected system's unit and in degrees, as the text wants
    // them: they are written as they stand, so no round trip through metres rounds them.
    const int mask = GetProjectionFieldMask(r.projectionMethod);
    // ParameterField hands out a writable pointer, so it works on a copy of the constant record.
    CCoordSys values = r;
    // When a mask contains two bits of one field, the value is written under both names.
    for (const Parameter& p : kParameters)
        if (mask & p.bit)
            m_srs->SetProjParm(p.name, *ParameterField(values, p.bit));
}

int CGDALSpatialRef::ExportToText(const CCoordSys& r, int type, QString& text)
{
    if (!m_srs || (type != kWkt && type != kProj4 && type != kXml))
        return -1;
    m_srs->Clear();
    // The projected part goes first: the library gives a new projected system a WGS 84 base,
    // which the geographic part then replaces.
    if (r.projectionMethod != 0) {
        m_srs->SetProjCS(Narrow(r.projectedName).constData());
        ExportUnits(r);
        ExportProjection(r);
        ExportParameters(r);
    }
    ExportGeographic(r);
    // Method 0 marks a geographic record, which has no PROJCS node to number.
    if (r.projectionMethod != 0)
        m_srs->SetAuthority("PROJCS", "EPSG", r.gridId);
    char* out = nullptr;
    OGRErr err = OGRERR_FAILURE;
    switch (type) {
    // FALSE turns off the simplification, which would strip the authority codes from the text.
    case kWkt: err = m_srs->exportToPrettyWkt(&out, FALSE); break;
    case kProj4: err = m_srs->exportToProj4(&out); break;
    case kXml: err = m_srs->exportToXML(&out, nullptr); break;
    default: break;
    }
    // The library allocates the buffer, so it is released on both paths; CPLFree accepts null. On
    // failure the caller's text stays as it was.
    if (err != OGRERR_NONE || !out) {
        CPLFree(out);
        return -1;
    }
    text = QString::fromLocal8Bit(out);
    CPLFree(out);
    return 0;
}

// The text is built before the file is touched, so a failed export leaves the disk alone. The
// bytes are written in the local 8-bit encoding.
int CGDALSpatialRef::ExportToFile(const QString& path, const CCoordSys& record, int type)
{
    QString text;
    if (ExportToText(record, type, text) != 0)
        return -1;
    QString why;
    if (!WriteWholeFile(path, Narrow(text), &why)) {
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[Geodesy] The projection file [%1] could not be written (%2); a file that was there is "
                                    "left as it was.").arg(path, why));
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Import

void CGDALSpatialRef::ImportGeographic(CCoordSys& r)
{
    CatalogueSession session(m_cfg);
    if (!session.IsOpen())
        return;
    const char* authority = m_srs->GetAuthorityName("GEOGCS");
    const char* code = m_srs->GetAuthorityCode("GEOGCS");
    // A successful lookup ends the method: the text's own ellipsoid, shifts and names are then not
    // read.
    if (authority && code && EQUAL(authority, "EPSG") && m_cfg->LoadDatum(std::atoi(code), r) == 0)
        return;
    OGRErr err = OGRERR_NONE;
    r.axisA = m_srs->GetSemiMajor(&err);
    r.inverseFlattening = m_srs->GetInvFlattening(&err);
    // The axis and flattening must already be in the record, as the lookup is given nothing else.
    m_cfg->FindEllipsoidId(r);
    double shift[7] = {};
    if (m_srs->GetTOWGS84(shift, 7) == OGRERR_NONE) {
        r.deltaX = shift[0];
        r.deltaY = shift[1];
        r.deltaZ = shift[2];
        r.rotationX = shift[3];
        r.rotationY = shift[4];
        r.rotationZ = shift[5];
        r.scalePpm = shift[6];
        // The second test overrides the first: translations 100, 50, 20 with a scale of 1.5 set 1
        // and then 2. Seven zeros leave datumMethod as it was.
        if (shift[0] != 0.0 || shift[1] != 0.0 || shift[2] != 0.0)
            r.datumMethod = 1;
        if (shift[3] != 0.0 || shift[4] != 0.0 || shift[5] != 0.0 || shift[6] != 0.0)
            r.datumMethod = 2;
    }
    if (const char* name = m_srs->GetAttrValue("GEOGCS"))
        r.geographicName = QString::fromLocal8Bit(name);
    // The prime meridian by its number, Greenwich when the text puts it at longitude 0, so that a
    // datum read from the text can be stored.
    const char* pmAuthority = m_srs->GetAuthorityName("PRIMEM");
    const char* pmCode = m_srs->GetAuthorityCode("PRIMEM");
    if (pmAuthority && pmCode && EQUAL(pmAuthority, "EPSG"))
        r.primeMeridianId = std::atoi(pmCode);
    else if (m_srs->GetPrimeMeridian() == 0.0)
        r.primeMeridianId = 8901;
}

void CGDALSpatialRef::ImportParameters(CCoordSys& r)
{
    // An unrecognised projection (-1) gives an empty mask, so no parameter is read.
    const int mask = r.projectionMethod > 0 ? GetProjectionFieldMask(r.projectionMethod) : 0;
    for (const Parameter& p : kParameters) {
        if (!(mask & p.bit))
            continue;
        OGRErr err = OGRERR_NONE;
        const double v = m_srs->GetProjParm(p.name, 0.0, &err);
        // The error code tells an absent parameter from one that is 0.0; an absent one leaves the
        // field as it was.
        if (err == OGRERR_NONE)
            *ParameterField(r, p.bit) = v;
    }
}

void CGDALSpatialRef::ImportUnits(CCoordSys& r)
{
    const char* authority = m_srs->GetAuthorityName("PROJCS|UNIT");
    const char* code = m_srs->GetAuthorityCode("PROJCS|UNIT");
    // A code that is not a number becomes 0 here, and the unit is then found by name or length.
    if (authority && code && EQUAL(authority, "EPSG") && std::atoi(code) != 0) {
        r.horizontalUnit = std::atoi(code);
        return;
    }
    const char* name = nullptr;
    const double metres = m_srs->GetLinearUnits(&name);
    const QString text = name ? QString::fromLocal8Bit(name) : QString();
    bool known = false;
    for (const auto& entry : kImportUnits)
        known = known || text.compare(QLatin1String(entry.first), Qt::CaseInsensitive) == 0;
    if (known) {
        r.horizontalUnit = UnitCodeFromName(text);
        return;
    }
    // A name of another spelling ("US survey foot" from a PROJ.4 string or a text the library
    // rewrote): the unit of the same length, so that the parameters keep their meaning.
    r.horizontalUnit = 9001;
    // The tolerance is relative and narrow enough to keep close units apart: the international and
    // US feet, 0.3048 and 0.3048006096, differ by about 2e-6 of their length. With no match the
    // metre set above remains.
    for (const UnitName& u : kExportUnits)
        if (std::fabs(u.metres - metres) <= 1e-12 * u.metres)
            r.horizontalUnit = u.id;
}

void CGDALSpatialRef::ImportProjected(CCoordSys& r)
{
    CatalogueSession session(m_cfg);
    if (!session.IsOpen())
        return;
    const char* authority = m_srs->GetAuthorityName("PROJCS");
    const char* code = m_srs->GetAuthorityCode("PROJCS");
    if (authority && code && EQUAL(authority, "EPSG") && m_cfg->LoadGrid(std::atoi(code), r) == 0)
        return;
    // An ESRI number is kept as the grid id, but the system itself is still read from the text.
    if (authority && code && EQUAL(authority, "ESRI"))
        r.gridId = std::atoi(code);
    if (const char* name = m_srs->GetAttrValue("PROJCS"))
        r.projectedName = QString::fromLocal8Bit(name);
    const char* projection = m_srs->GetAttrValue("PROJECTION");
    // The method must be set before ImportParameters, which takes its mask from it. A text without
    // a PROJECTION entry gives -1.
    r.projectionMethod = ProjectionCodeFromName(projection ? QString::fromLatin1(projection) : QString());
    ImportParameters(r);
    ImportUnits(r);
    // A vertical unit of 0 counts as not set and follows the horizontal one, which ImportUnits
    // must have filled before.
    if (r.verticalUnit == 0)
        r.verticalUnit = r.horizontalUnit;
}

// On failure returns -1 with r untouched, because the record is reset only after the text has
// parsed and a match, if there is one, has been taken.
int CGDALSpatialRef::ImportFromText(const QByteArray& text, CCoordSys& r, int type)
{
    if (!m_srs)
        return -1;
    m_srs->Clear();
    OGRErr err = OGRERR_FAILURE;
    const QByteArray owned = text;   // the parsers want a terminated text
    switch (type) {
    case kWkt: err = m_srs->importFromWkt(owned.constData()); break;
    case kProj4: err = m_srs->importFromProj4(owned.constData()); break;
    case kXml: err = m_srs->importFromXML(owned.constData()); break;
    default: return -1;
    }
    if (err != OGRERR_NONE)
        return -1;
    // WKT written without authority codes (the ".prj" beside a shapefile) describes catalogued
    // systems by names and parameters only: the library's best match stands in for such a text
    // when it is an equivalent one.
    if (type == kWkt && !m_srs->GetAuthorityCode(m_srs->IsProjected() ? "PROJCS" : "GEOGCS")) {
        int count = 0;
        int* confidence = nullptr;
        OGRSpatialReferenceH* matches = m_srs->FindMatches(nullptr, &count, &confidence);
        // Candidates come best first, so looking at the first is enough. The score only admits it;
        // IsSame decides whether it is equivalent.
        if (matches && count > 0 && confidence && confidence[0] >= 70) {
            const OGRSpatialReference* match = OGRSpatialReference::FromHandle(matches[0]);
            if (m_srs->IsSame(match)) {
                *m_srs = *match;
                // The assignment brings the match's own axis mapping along, so longitude before
                // latitude is set on the copy.
                m_srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            }
        }
        // The match belongs to this array, which is why it was copied by value first. The array
        // and the scores are released even when no match was taken.
        if (matches)
            OSRFreeSRSArray(matches);
        CPLFree(confidence);
    }
    // Clears values left from an earlier use, since the steps below skip fields for which the text
    // has nothing.
    r.SetUndefined();
    ImportGeographic(r);
    // A geographic text has no projected part: the record stays geographic.
    if (m_srs->IsProjected())
        ImportProjected(r);
    else if (r.verticalUnit == 0)
        r.verticalUnit = r.horizontalUnit;
    return 0;
}

int CGDALSpatialRef::ImportFromFile(const QString& path, CCoordSys& record, int type)
{
    // Through the one reader of text files: the library's parsers take a byte-order mark for a
    // part of the first keyword, and know no UTF-16.
    CFileAscii::SUtf8Text text;
    // An unreadable file ends here, with the record as the caller passed it.
    if (!CFileAscii::ReadUtf8(path, text))
        return -1;
    return ImportFromText(text.text, record, type);
}
