#pragma once
// Reads the reference system texts other software writes (WKT, as in the ".prj" file beside GIS
// data) into a CCoordSys, through the GDAL library's spatial reference object. Datums and grids
// the text names by an EPSG code come from the geodesy database; otherwise the record is made from
// the text's ellipsoid, datum shift, projection name, parameters and unit.
#include <QString>
#include <cstdint>

class CCfg;
class CCoordSys;

class CGDALSpatialRef {
public:
    // cfg: the geodesy service whose database completes the record (null: the text alone).
    explicit CGDALSpatialRef(CCfg* cfg = nullptr);
    virtual ~CGDALSpatialRef();
    CGDALSpatialRef(const CGDALSpatialRef&) = delete;
    CGDALSpatialRef& operator=(const CGDALSpatialRef&) = delete;

    // Exchange type codes.
    enum : int { TYPE_WKT = 0 };

    // Reads the file as a text of the type into the record: 0 when the text was parsed, -1 for an
    // unreadable file, a text the library refuses or a type other than WKT (the record is then
    // untouched).
    int ImportFromFile(const QString& path, CCoordSys& record, int type);
    // The same for a text in memory.
    int ImportFromText(const QByteArray& text, CCoordSys& record, int type);

    // The projection method code of a PROJECTION name: the longest table name the value
    // contains; -1 when none.
    static std::int32_t ProjectionCodeFromName(const QString& name);
    // The linear unit id of a unit name (case ignored); 9001 when unknown.
    static std::int32_t UnitIdFromName(const QString& name);

private:
    void ImportGeographic(CCoordSys& record);
    void ImportProjected(CCoordSys& record);

    CCfg* m_cfg;
    void* m_reference;   // OGRSpatialReferenceH
};
