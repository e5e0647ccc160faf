#pragma once
// Converts a reference system record to and from the texts other software uses for reference
// systems: WKT (as in ".prj" files), PROJ.4 strings and GDAL's XML form. The texts are made and
// parsed by GDAL's spatial reference object; this wrapper maps the record's numbers onto the
// text's names (datums and ellipsoids by EPSG number and name, projection methods and units by
// fixed name tables, projection parameters by the method's parameter mask).
//
// A wrapper serves one export or one import. The geodesy service, when given, supplies the
// catalogue (names on export, datums, grids and ellipsoids by number on import); without it the
// text alone fills the record.
#include <QString>
#include <cstdint>

class CCfg;
class CCoordSys;
class OGRSpatialReference;

class CGDALSpatialRef {
public:
    // Exchange type codes.
    enum { kWkt = 0, kProj4 = 1, kXml = 3 };

    explicit CGDALSpatialRef(CCfg* cfg = nullptr);
    virtual ~CGDALSpatialRef();
    CGDALSpatialRef(const CGDALSpatialRef&) = delete;
    CGDALSpatialRef& operator=(const CGDALSpatialRef&) = delete;

    // 0 when the text was produced and the file written, -1 otherwise.
    int ExportToFile(const QString& path, const CCoordSys& record, int type);
    // 0 when the text was parsed (the record is then refilled), -1 otherwise (record untouched).
    int ImportFromFile(const QString& path, CCoordSys& record, int type);

    // The same on texts, for callers that hold the text already.
    int ExportToText(const CCoordSys& record, int type, QString& text);
    int ImportFromText(const QByteArray& text, CCoordSys& record, int type);

    // The method code whose name is the longest one contained in the projection name; -1 when none.
    static std::int32_t ProjectionCodeFromName(const QString& name);
    // The PROJECTION name written for a method code; empty for codes without one.
    static const char* ProjectionName(std::int32_t code);
    // The linear unit named in a text (any case) when it carries no EPSG code; 9001 when unknown.
    static std::int32_t UnitCodeFromName(const QString& name);

private:
    void ExportGeographic(const CCoordSys& record);
    void ExportProjection(const CCoordSys& record);
    void ExportParameters(const CCoordSys& record);
    void ExportUnits(const CCoordSys& record);
    void ImportGeographic(CCoordSys& record);
    void ImportProjected(CCoordSys& record);
    void ImportParameters(CCoordSys& record);
    void ImportUnits(CCoordSys& record);

    CCfg* m_cfg;
    OGRSpatialReference* m_srs = nullptr;
};
