#pragma once
// The application-wide geodesy service: the catalogue of the geodesy database geo.db (reference
// systems, datums, ellipsoids, names, countries and flags, user-defined entries), the project's map
// reference system with the WGS84 hub and the conversions between them, unit scaling and names,
// GNSS fix quality texts, date and time texts, label placeholders and the launcher of companion
// programs.
//
// Threads: WGS84ToMap, MapToWGS84, CoordSysToWGS84 and WGS84ToCoordSys may be called from any
// thread (one lock guards their transformers and the map system). Transform and every database
// operation stay on the user-interface thread.
//
// Every statement that carries a value from outside (names, file names) binds it as a parameter.
#include "geodesy/CoordSys.h"
#include "geodesy/Projections.h"
#include "foundation/UnitConverter.h"
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

class CSQLite;
class CMapConversions;
class CUnitConverter;
class CConfiguration;
class ICfgHost;

// The data root (<common data folder>/) and the geodesy database path.
QString GetDataFolder();
QString GetProgramRoot();   // with a final "/"
// The parameter mask (tblProjections.numFields) of a projection method; 0 when absent.
int GetProjectionFieldMask(std::int32_t projection);

class CCfg {
public:
    CCfg();
    ~CCfg();
    CCfg(const CCfg&) = delete;
    CCfg& operator=(const CCfg&) = delete;

    // ---- collaborators owned by the application (may be null)
    void SetUnitConverter(CUnitConverter* units) { m_units = units; }
    const CUnitConverter* GetUnitConverter() const { return m_units; }
    void SetConfiguration(CConfiguration* configuration) { m_configuration = configuration; }
    void SetHost(ICfgHost* host) { m_host = host; }
    // The database file; the data folder's geo.db when never set (tests point it elsewhere).
    void SetDatabasePath(const QString& path) { m_databasePath = path; }
    QString GetGeoDatabasePath() const;

    // ---- library and shared connection
    int LoadSqliteLibrary();
    int OpenDatabase();
    void CloseDatabase();
    bool IsDatabaseOpen() const { return m_databaseOpen; }

    // ---- reading reference systems
    int LoadGrid(std::int32_t grid, CCoordSys& record);         // opens
    int LoadDatum(std::int32_t datum, CCoordSys& record);       // needs open
    // The geographic system of a datum: ellipsoid, shift and prime meridian (opens). -1, the
    // record untouched, when the database cannot be opened or holds no such datum.
    int LoadGeographic(std::int32_t datum, CCoordSys& record);
    int LoadEllipsoid(std::int32_t ellipsoid, CCoordSys& record);   // needs open
    int FindEllipsoidId(CCoordSys& record);                     // needs open
    int FindGridId(CCoordSys& record);                          // needs open

    // ---- names (needs open); the result is 'out'
    QString& GetEllipsoidName(std::int32_t id, QString& out);
    QString& GetDatumName(std::int32_t id, QString& out);
    QString& GetCountryName(std::int32_t id, QString& out);     // 0: "No country selected"
    QString& GetMeridianName(std::int32_t id, QString& out);    // 0: "No meridian selected"
    QString& GetGridName(std::int32_t id, QString& out);
    QString& GetCoordSysName(const CCoordSys& record, QString& out);
    QString& GetGeoidName(std::int32_t id, QString& out);
    QString& GetGeoidFile(std::int32_t id, QString& out);

    // ---- countries and flags
    // Collects the flag picture of every country in name order into 'pictures' (full paths;
    // "world.png" stands in for a missing picture) and records the country numbers in the flag
    // table. Stops at a country whose picture and the stand-in are both missing.
    void LoadCountryFlags(QStringList& pictures);
    int FindFlagIndex(std::int32_t country) const;

    // ---- writing (needs open unless said)
    int AddUserDatum(CCoordSys& record);
    int AddUserEllipsoid(CCoordSys& record);
    int AddUserGrid(CCoordSys& record);
    int UpdateUserGrid(const CCoordSys& record);
    int SaveLocalGrid(CCoordSys& record);
    int DeleteGrid(std::int32_t grid);   // opens
    bool IsDatabaseWritable();           // opens
    int CheckWritable();                 // 1 when the configuration and the database are writable

    // ---- conversions
    // 0 on success. -1 when the position cannot be converted (a projection method or unit that is
    // not available, a result that is not a finite number): the locked ones then deliver 0 and 0,
    // Transform leaves x and y as they were.
    int WGS84ToMap(double latitude, double longitude, double& northing, double& easting);
    int MapToWGS84(double a, double b, double& latitude, double& longitude);
    int CoordSysToWGS84(double a, double b, double& latitude, double& longitude, const CCoordSys& source);
    int WGS84ToCoordSys(double latitude, double longitude, double& northing, double& easting,
                        const CCoordSys& target);
    int Transform(double& x, double& y, CCoordSys source, CCoordSys target);
    // Both map conversions above as they stand now, on transformers of their own: for one thread
    // at a time to convert many positions without taking the lock. Null when they cannot be made,
    // and for a map system that shifts or corrects by grid files (each copy would load them whole).
    std::unique_ptr<CMapConversions> NewMapConversions() const;

    // ---- map system
    void SetMapCoordSys(const CCoordSys& record);
    void ResetMapCoordSys();
    CCoordSys GetMapCoordSys() const;
    // Replaces the map system field by field as a project file is read; under the lock.
    template <class F> void EditMapCoordSys(F&& edit)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        edit(m_map);
        ++m_mapRevision;
    }
    bool CheckDatumGridFiles();

    // ---- units and names
    std::int32_t GetHorizontalUnits() const;
    std::int32_t GetVerticalUnits() const;
    double MetresToHorizontalUnits(double value) const;
    double MetresToVerticalUnits(double value) const;
    // The conversion MetresToVerticalUnits applies, to apply to many values; the unit it
    // converts to and the size of the unit table it was looked up in come with it, so a caller
    // that keeps it can tell when it must ask again.
    CUnitConversion GetVerticalConversion(std::int32_t& verticalUnit, std::size_t& tableSize) const;
    double HorizontalUnitsToMetres(double value) const;
    double VerticalUnitsToMetres(double value) const;
    QString& GetUnitName(std::int32_t id, QString& out) const;
    QString& GetUnitShortName(std::int32_t id, QString& out) const;
    static QString GetFixQualityName(int quality);

    // ---- time texts (UTC seconds since 1970)
    QString& FormatDateLong(std::int64_t time, QString& out, bool utc) const;
    QString& FormatDateShort(std::int64_t time, QString& out, bool utc) const;
    QString& FormatTime(std::int64_t time, QString& out, bool utc) const;
    QString& FormatDateTime(double time, QString& out, bool utc) const;
    QString& FormatTimeMs(double time, QString& out, bool utc) const;

    // Writes the record as pretty WKT beside a data file (its extension replaced by "prj"),
    // replacing an existing one. False for an empty path or when the export fails.
    bool WriteProjectionFile(const QString& dataFile, const CCoordSys& record);

    // ---- other services
    void RunExternalTool(const QString& program, const QString& argument = QString());
    bool IsPluginLoaded(const QString& fileName) const;
    void ExpandPlaceholders(QString& text);

private:
    bool ReadGridRow(std::int32_t grid, CCoordSys& record);
    void ApplyDatumFolder(CCoordSys& record) const;
    int NextUserNumber(const char* sql, std::int32_t first);
    bool QueryName(const char* sql, std::int32_t id, const char* column, QString& out);
    // The locale and the date and time patterns of the "system" settings.
    struct TimeFormats {
        QLocale locale;
        QString dateLong, dateShort, time;
    };
    bool SystemFormats(TimeFormats& formats) const;

    std::unique_ptr<CSQLite> m_db;
    bool m_libraryLoaded = false;
    bool m_databaseOpen = false;
    QString m_databasePath;
    std::array<std::int32_t, 1024> m_flags{};
    int m_flagCount = 0;

    CCoordSys m_map;
    const CCoordSys m_hub;
    std::array<std::unique_ptr<CProjections>, 5> m_transformers;
    mutable std::mutex m_lock;
    // Counts the changes of the map system; transformers 0 and 1 remember the count they were set
    // up for (all three under the lock).
    std::uint64_t m_mapRevision = 1;
    std::uint64_t m_toMapRevision = 0;
    std::uint64_t m_fromMapRevision = 0;

    CUnitConverter* m_units = nullptr;
    CConfiguration* m_configuration = nullptr;
    ICfgHost* m_host = nullptr;
};

// WGS84ToMap and MapToWGS84 of CCfg, with their results, for the map system of the moment the
// copy was made; not shared between threads.
class CMapConversions {
public:
    CMapConversions(const CCoordSys& map, const CCoordSys& hub);
    int WGS84ToMap(double latitude, double longitude, double& northing, double& easting);
    int MapToWGS84(double a, double b, double& latitude, double& longitude);

private:
    CCoordSys m_map;
    CProjections m_toMap;
    CProjections m_fromMap;
};
