/*
 * Holds the map's reference system, converts positions between it and WGS84 and reads and writes
 * the geodesy database behind it. Database methods share one connection: some open it themselves
 * and close it again if it was closed before, others need it open already. SetMapCoordSys replaces
 * m_map under m_lock and raises m_mapRevision, which tells the two map conversions to set up their
 * transformers again. Unit, date and placeholder texts build on the current map system and the
 * configuration, and fall back to unchanged values when a service they need is absent.
 */
#include "geodesy/Cfg.h"
#include "geodesy/CfgHost.h"
#include "geodesy/GDALSpatialRef.h"
#include "geodesy/LocaleTable.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "platform/PlatformPaths.h"
#include "foundation/SQLite.h"
#include "foundation/SystemSettings.h"
#include "foundation/UnitConverter.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <cerrno>
#include <cmath>
#include <new>

namespace {

// User entries are numbered from these values upwards, 131072 for datums and 0x1FFFF = 131071 for
// ellipsoids and grids. kUnsaved, 32767, marks a datum or grid that is defined in a record but has
// no row in the catalogue.
constexpr std::int32_t kUserDatumFirst = 131072;
constexpr std::int32_t kUserFirst = 0x1FFFF;   // ellipsoids and grids
constexpr std::int32_t kUnsaved = 0x7FFF;
const char* const kGeoDb = "Database/geo.db";

// The log takes seconds with a fraction, the clock gives milliseconds: 1500 ms is 1.5.
double LogTime()
{
    return static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
}

double Round(double x, int decimals)
{
    return RoundToDecimals(x, decimals);
}

// Each statement below is prepared once per call with its values bound; the helpers keep the
// bodies short.
bool Prepare(CSQLite& db, const char* sql)
{
    // Of CSQLite's results, 0 means success. Step differs: 1 means a row is ready and 0 that the
    // statement has finished, which is what the inserts and updates below test for.
    return db.PrepareA(sql) == 0;
}

QDateTime ShownTime(std::int64_t time, bool utc)
{
    return utc ? QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc())
               : QDateTime::fromSecsSinceEpoch(time).toLocalTime();
}

// A date in the user's pattern, or in the locale's own format when no pattern is set.
QString FormatDate(const QLocale& locale, const QDate& date, const QString& pattern, QLocale::FormatType fallback)
{
    // The text is cut at 255 characters, whichever format made it.
    return (pattern.isEmpty() ? locale.toString(date, fallback) : locale.toString(date, QtPattern(pattern))).left(255);
}

// The locale's time format without a time-zone field.
QString LocaleTimeFormat(const QLocale& locale)
{
    // The long format may carry the zone letter t, as in "HH:mm:ss t". Removing it leaves a space
    // at the end, which trimmed takes away.
    QString f = locale.timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    return f.trimmed();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Folders and the program root

QString GetDataFolder()
{
    return bvplatform::CommonDataFolder() + QLatin1Char('/');
}

QString GetProgramRoot()
{
    QString root = bvplatform::ProgramRoot();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

namespace {

// The parameter mask of a projection method read on a private connection to the given database.
int ReadFieldMask(const QString& path, std::int32_t projection)
{
    // A result of 0 covers a missing file, a failed open and an unknown method alike. The
    // connection is separate from CCfg's shared one, so a query running there is not disturbed.
    if (path.isEmpty() || !FileExists(path))
        return 0;
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(path) != 0)
        return 0;
    int mask = 0;
    if (Prepare(db, "SELECT numFields FROM tblProjections where (numId = ?1)") && db.BindInt(1, projection) == 0 &&
        db.Step() == 1)
        db.GetFieldInt("numFields", mask);
    db.Close();
    return mask;
}

} // namespace

int GetProjectionFieldMask(std::int32_t projection)
{
    return ReadFieldMask(bvplatform::EnsureDataFile(QString::fromLatin1(kGeoDb)), projection);
}

// ---------------------------------------------------------------------------------------------
// Construction

CCfg::CCfg() : m_db(std::make_unique<CSQLite>())
{
    // Each conversion method has a transformer of its own: 0 from WGS84 to the map, 1 back, 2 from
    // a given system to WGS84, 3 from WGS84 to a given system and 4 between two given systems.
    // Because 0 and 1 are used for nothing else, they can keep their systems from one call to the
    // next.
    for (auto& t : m_transformers)
        t = std::make_unique<CProjections>();
}

CCfg::~CCfg()
{
    m_db->Unload();
}

QString CCfg::GetGeoDatabasePath() const
{
    // A path set on this object goes before the program-wide one.
    return m_databasePath.isEmpty() ? ::GetGeoDatabasePath() : m_databasePath;
}

// ---------------------------------------------------------------------------------------------
// Library and shared connection

int CCfg::LoadSqliteLibrary()
{
    // The flag makes later calls cheap and is set only after success, so a failed load is tried
    // again at the next call.
    if (m_libraryLoaded)
        return 0;
    if (m_db->Initialize() != 0) {
        ReportErrorF(9, 10041, "%s", qUtf8Printable(m_db->GetErrorText()));
        return -1;
    }
    m_libraryLoaded = true;
    return 0;
}

int CCfg::OpenDatabase()
{
    // Opening twice is harmless, but there is no count of openings: the first CloseDatabase closes
    // the connection for everybody. That is why the methods below remember whether it was open
    // when they began.
    if (m_databaseOpen)
        return 0;
    if (!m_libraryLoaded && LoadSqliteLibrary() != 0)
        return -1;
    // The factory copy is put in place on first use. A missing database is never created empty:
    // an empty file would hide the factory catalogue from then on.
    QString path = GetGeoDatabasePath();
    // Only the standard database is fetched from the factory folder. A path set by the owner must
    // already exist.
    if (m_databasePath.isEmpty())
        path = bvplatform::EnsureDataFile(QString::fromLatin1(kGeoDb));
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ReportErrorF(9, 10040, "The geodesy database [%s] could not be found.",
                     qUtf8Printable(GetGeoDatabasePath()));
        return -1;
    }
    if (m_db->Open(path) != 0) {
        ReportErrorF(9, 10040, "%s", qUtf8Printable(m_db->GetErrorText()));
        return -1;
    }
    m_databaseOpen = true;
    return 0;
}

void CCfg::CloseDatabase()
{
    if (m_databaseOpen)
        m_db->Close();
    m_databaseOpen = false;
}

// ---------------------------------------------------------------------------------------------
// Reading reference systems

void CCfg::ApplyDatumFolder(CCoordSys& r) const
{
    // Expects the bare file name just read from the catalogue and leaves the full path in the same
    // field. It must run once after each read, since a second run would put the folder in front
    // again. Methods without grid files return early and keep the field as read.
    const QString name = r.datumGridFile;
    QString folder;
    if (r.datumMethod == DatumMethod::Nadcon || r.datumMethod == DatumMethod::Harn)
        folder = QStringLiteral("Nadcon");
    else if (r.datumMethod == DatumMethod::NTv2 || r.datumMethod == DatumMethod::NTv2Reversed)
        folder = QStringLiteral("NTv2");
    else
        return;
    r.datumGridFile = (folder == QLatin1String("NTv2") ? GetNtv2Folder() : GetNadconFolder()) + name;
    // Shipped grids are copied from the factory folder on first use; only a bare file name is
    // looked up there, so a name from the catalogue never reaches outside the folder.
    if (IsValidFileName(name) && !FileExists(r.datumGridFile))
        bvplatform::EnsureDataFile(folder + QLatin1Char('/') + name);
}

// Reads a grid with its datum, ellipsoid, prime meridian, correction files and local grid into r.
// The database must be open. When the main row is missing, r is not touched and the result is
// false.
bool CCfg::ReadGridRow(std::int32_t grid, CCoordSys& r)
{
    CSQLite& db = *m_db;
    // The inner joins make a grid whose datum, ellipsoid or prime meridian is missing count as not
    // found. The left join lets a grid without correction files through.
    if (!Prepare(db, "SELECT tblGrids.*, tblCorrectionGrids.strFileX AS strFileX, tblCorrectionGrids.strFileY AS "
                     "strFileY, tblEllipsoids.*, tblDatums.*, tblPrimeMeridians.* FROM tblPrimeMeridians INNER JOIN "
                     "(tblEllipsoids INNER JOIN (tblDatums INNER JOIN tblGrids ON tblDatums.numId = "
                     "tblGrids.numDatum) ON tblEllipsoids.numId = tblDatums.numEllipsoid) ON tblPrimeMeridians.numId "
                     "= tblDatums.numPrime LEFT JOIN tblCorrectionGrids  ON tblCorrectionGrids.numId = "
                     "tblGrids.numCorrection WHERE (tblGrids.numId = ?1)") ||
        db.BindInt(1, grid) != 0 || db.Step() != 1) {
        db.EndQuery();
        return false;
    }
    // Several of the joined tables have a column numId, so the number asked for is used instead of
    // reading one back.
    r.gridId = grid;
    db.GetFieldInt("numLocal", r.localGridId);
    db.GetFieldInt("numDatum", r.datumId);
    db.GetFieldInt("numCountry", r.countryId);
    db.GetFieldInt("numEllipsoid", r.ellipsoidId);
    db.GetFieldInt("numPrime", r.primeMeridianId);
    db.GetFieldString("strGrid", r.projectedName);
    db.GetFieldString("strDatum", r.geographicName);
    db.GetFieldDouble("dblAxisA", r.axisA);
    db.GetFieldDouble("dblInverseFlattening", r.inverseFlattening);
    db.GetFieldInt("numMethod", r.datumMethod);
    db.GetFieldString("strFile", r.datumGridFile);
    db.GetFieldDouble("dblDeltaX", r.deltaX);
    db.GetFieldDouble("dblDeltaY", r.deltaY);
    db.GetFieldDouble("dblDeltaZ", r.deltaZ);
    db.GetFieldDouble("dblRotationX", r.rotationX);
    db.GetFieldDouble("dblRotationY", r.rotationY);
    db.GetFieldDouble("dblRotationZ", r.rotationZ);
    db.GetFieldDouble("dblScaleFactor", r.scalePpm);
    db.GetFieldDouble("dblLongitude", r.primeMeridian);
    db.GetFieldInt("numProjection", r.projectionMethod);
    db.GetFieldDouble("dblFalseEasting", r.falseEasting);
    db.GetFieldDouble("dblFalseNorthing", r.falseNorthing);
    db.GetFieldDouble("dblLatitudeOrigin", r.latitudeOrigin);
    db.GetFieldDouble("dblLongitudeOrigin", r.longitudeOrigin);
    db.GetFieldDouble("dblParallelNorth", r.parallelNorth);
    db.GetFieldDouble("dblParallelSouth", r.parallelSouth);
    db.GetFieldDouble("dblAzimuth", r.azimuth);
    db.GetFieldDouble("dblRectifiedGrid", r.rectifiedGridAngle);
    db.GetFieldDouble("dblScale", r.scaleFactor);
    db.GetFieldInt("numUnitsV", r.verticalUnit);
    db.GetFieldInt("numUnitsH", r.horizontalUnit);
    // Has to follow the reading of numMethod and strFile, as the method decides which folder goes
    // in front of the name.
    ApplyDatumFolder(r);
    // Cleared so that the file names of a grid loaded earlier cannot stay in the record.
    r.eastingsGridFile.clear();
    r.northingsGridFile.clear();
    db.GetFieldString("strFileX", r.eastingsGridFile);
    db.GetFieldString("strFileY", r.northingsGridFile);
    // The folder goes in front even of an empty name, so a grid without correction files holds the
    // bare folder path. Testing these fields for emptiness therefore tells nothing;
    // CheckDatumGridFiles asks NamesGridFile instead.
    r.eastingsGridFile.prepend(GetGridsFolder());
    r.northingsGridFile.prepend(GetGridsFolder());
    // The joined row is finished before the same connection prepares the query for the local grid.
    db.EndQuery();

    // 0 means that the grid has no local grid on top of it.
    if (r.localGridId != 0) {
        if (Prepare(db, "SELECT * FROM tblLocalGrids WHERE ( numId = ?1 )") && db.BindInt(1, r.localGridId) == 0 &&
            db.Step() == 1) {
            db.GetFieldInt("numId", r.localGridId);
            db.GetFieldDouble("dblOriginX", r.localOriginX);
            db.GetFieldDouble("dblOriginY", r.localOriginY);
            db.GetFieldDouble("dblTranslationX", r.localTranslationX);
            db.GetFieldDouble("dblTranslationY", r.localTranslationY);
            db.GetFieldDouble("dblAxisRotation", r.localAxisRotation);
            db.GetFieldDouble("dblScaleFactor", r.localScaleFactor);
        }
        db.EndQuery();
    }
    return true;
}

int CCfg::LoadGrid(std::int32_t grid, CCoordSys& record)
{
    // A connection that was open stays open for its owner, and one opened here is closed again
    // before the result is returned.
    const bool wasOpen = m_databaseOpen;
    if (OpenDatabase() != 0)
        return -1;
    // Fill a copy so that a failure leaves the record untouched.
    CCoordSys r = record;
    const bool found = ReadGridRow(grid, r);
    if (!wasOpen)
        CloseDatabase();
    if (!found)
        return -1;
    record = r;
    return 0;
}

// Fills the datum and ellipsoid fields of r and needs an open database. It sets the number of the
// prime meridian but not its longitude, which LoadGeographic adds. The grid fields stay as they
// are.
int CCfg::LoadDatum(std::int32_t datum, CCoordSys& r)
{
    if (!m_databaseOpen)
        return -1;
    CSQLite& db = *m_db;
    if (!Prepare(db, "SELECT tblDatums.*, tblEllipsoids.* FROM tblEllipsoids INNER JOIN tblDatums ON "
                     "tblEllipsoids.numId = tblDatums.numEllipsoid WHERE (tblDatums.numId = ?1)") ||
        db.BindInt(1, datum) != 0 || db.Step() != 1) {
        db.EndQuery();
        return -1;
    }
    r.datumId = datum;
    db.GetFieldDouble("dblAxisA", r.axisA);
    db.GetFieldDouble("dblInverseFlattening", r.inverseFlattening);
    db.GetFieldInt("numEllipsoid", r.ellipsoidId);
    db.GetFieldInt("numPrime", r.primeMeridianId);
    db.GetFieldInt("numMethod", r.datumMethod);
    db.GetFieldString("strFile", r.datumGridFile);
    db.GetFieldDouble("dblDeltaX", r.deltaX);
    db.GetFieldDouble("dblDeltaY", r.deltaY);
    db.GetFieldDouble("dblDeltaZ", r.deltaZ);
    db.GetFieldDouble("dblRotationX", r.rotationX);
    db.GetFieldDouble("dblRotationY", r.rotationY);
    db.GetFieldDouble("dblRotationZ", r.rotationZ);
    db.GetFieldDouble("dblScaleFactor", r.scalePpm);
    ApplyDatumFolder(r);
    db.EndQuery();
    return 0;
}

int CCfg::LoadGeographic(std::int32_t datum, CCoordSys& record)
{
    const bool wasOpen = m_databaseOpen;
    if (OpenDatabase() != 0)
        return -1;
    // Works on a copy, because LoadDatum may succeed and the meridian query after it still fail;
    // the caller's record then keeps its old, consistent values.
    CCoordSys r = record;
    bool found = LoadDatum(datum, r) == 0;
    if (found) {
        CSQLite& db = *m_db;
        // Uses the meridian number that LoadDatum has just put into r, so the two queries cannot
        // change places.
        found = Prepare(db, "SELECT dblLongitude FROM tblPrimeMeridians WHERE numId = ?1") &&
                db.BindInt(1, r.primeMeridianId) == 0 && db.Step() == 1;
        if (found)
            db.GetFieldDouble("dblLongitude", r.primeMeridian);
        db.EndQuery();
    }
    if (!wasOpen)
        CloseDatabase();
    if (!found)
        return -1;
    record = r;
    return 0;
}

// Writes the two axis values and the number, and only when the row is found. A closed database
// gives -1, as this method does not open it.
int CCfg::LoadEllipsoid(std::int32_t ellipsoid, CCoordSys& r)
{
    if (!m_databaseOpen)
        return -1;
    CSQLite& db = *m_db;
    if (!Prepare(db, "SELECT * FROM tblEllipsoids WHERE ( numId = ?1)") || db.BindInt(1, ellipsoid) != 0 ||
        db.Step() != 1) {
        db.EndQuery();
        return -1;
    }
    db.GetFieldDouble("dblAxisA", r.axisA);
    db.GetFieldDouble("dblInverseFlattening", r.inverseFlattening);
    r.ellipsoidId = ellipsoid;
    db.EndQuery();
    return 0;
}

// Looks for a catalogue ellipsoid with the shape given in r. The result is 0 after any completed
// search; whether there was a match shows in ellipsoidId, which is written only on a match. A zero
// axis or flattening is refused with -1.
int CCfg::FindEllipsoidId(CCoordSys& r)
{
    if (!m_databaseOpen || r.axisA == 0.0 || r.inverseFlattening == 0.0)
        return -1;
    CSQLite& db = *m_db;
    // Both sides are rounded before they are compared, so small differences from typing or storage
    // do not matter. An axis of 6378137.0004 becomes 6378137.000 at three decimals and matches a
    // stored 6378137.
    const double a = Round(r.axisA, 3), invf = Round(r.inverseFlattening, 9);
    for (int rc = db.QueryA("SELECT * FROM tblEllipsoids;"); rc == 1; rc = db.NextRow()) {
        double rowA = 0.0, rowInvf = 0.0;
        if (db.GetFieldDouble("dblAxisA", rowA) != 0 || db.GetFieldDouble("dblInverseFlattening", rowInvf) != 0)
            continue;
        if (Round(rowA, 3) == a && Round(rowInvf, 9) == invf) {
            db.GetFieldInt("numId", r.ellipsoidId);
            db.EndQuery();
            break;
        }
    }
    return 0;
}

// Looks for a stored grid equal to r and puts its number into gridId; -1 leaves gridId alone. The
// query narrows the rows to the same datum and projection method, and the loop compares the
// parameters which that method uses.
int CCfg::FindGridId(CCoordSys& r)
{
    if (!m_databaseOpen)
        return -1;
    // The mask comes from the database the shared connection has open.
    const int mask = ReadFieldMask(GetGeoDatabasePath(), r.projectionMethod);
    CSQLite& db = *m_db;
    if (!Prepare(db, "SELECT * FROM tblGrids WHERE ( numDatum = ?1 ) AND ( numProjection = ?2 )") ||
        db.BindInt(1, r.datumId) != 0 || db.BindInt(2, r.projectionMethod) != 0)
        return -1;
    // The value is compared after rounding, two decimals for false easting and northing and five
    // for the rest. The lambda reads from the current row, so it is valid only inside the loop.
    auto same = [&](const char* column, double value, int decimals) {
        double v = 0.0;
        db.GetFieldDouble(column, v);
        return Round(v, decimals) == Round(value, decimals);
    };
    // The two standard parallels may be stored in either order. A record with north 49 and south
    // 44 also matches a row with north 44 and south 49.
    auto eitherParallel = [&](const char* column) {
        double v = 0.0;
        db.GetFieldDouble(column, v);
        const double x = Round(v, 5);
        return x == Round(r.parallelNorth, 5) || x == Round(r.parallelSouth, 5);
    };
    for (int rc = db.Step(); rc == 1; rc = db.NextRow()) {
        // A test runs only when the mask has one of its bits, so a leftover value in a parameter
        // the method does not use cannot prevent a match. With mask 0x43 (0x40 + 0x2 + 0x1) the
        // scale, false easting and false northing are compared and the other parameters skipped.
        if ((mask & 0x2) && !same("dblFalseEasting", r.falseEasting, 2)) continue;
        if ((mask & 0x1) && !same("dblFalseNorthing", r.falseNorthing, 2)) continue;
        if ((mask & (0x4 | 0x80)) && !same("dblLatitudeOrigin", r.latitudeOrigin, 5)) continue;
        if ((mask & (0x8 | 0x100 | 0x200)) && !same("dblLongitudeOrigin", r.longitudeOrigin, 5)) continue;
        if ((mask & 0x40) && !same("dblScale", r.scaleFactor, 5)) continue;
        if ((mask & 0x400) && !same("dblAzimuth", r.azimuth, 5)) continue;
        if ((mask & 0x800) && !same("dblRectifiedGrid", r.rectifiedGridAngle, 5)) continue;
        if ((mask & 0x10) && !eitherParallel("dblParallelNorth")) continue;
        if ((mask & 0x20) && !eitherParallel("dblParallelSouth")) continue;
        int unitsH = 0, unitsV = 0;
        db.GetFieldInt("numUnitsH", unitsH);
        db.GetFieldInt("numUnitsV", unitsV);
        // The units are compared whatever the mask says, and without rounding, since they are unit
        // numbers.
        if (unitsH != r.horizontalUnit || unitsV != r.verticalUnit)
            continue;
        // The first row that passes all tests wins, and the search stops there.
        db.GetFieldInt("numId", r.gridId);
        db.EndQuery();
        return 0;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Names

bool CCfg::QueryName(const char* sql, std::int32_t id, const char* column, QString& out)
{
    // Writes out only after the column was read. The callers rely on this: they put their "Unknown
    // ..." text into out first, and it stays for a closed database, a missing row or a failed
    // read.
    if (!m_databaseOpen)
        return false;
    CSQLite& db = *m_db;
    bool found = false;
    if (Prepare(db, sql) && db.BindInt(1, id) == 0 && db.Step() == 1) {
        QString value;
        if (db.GetFieldString(column, value) == 0) {
            out = value;
            found = true;
        }
    }
    db.EndQuery();
    return found;
}

// Returns the caller's own string, so the call can stand inside an expression. The name methods
// that follow work in the same way: a default text, the special numbers, then the catalogue.
QString& CCfg::GetEllipsoidName(std::int32_t id, QString& out)
{
    out = QStringLiteral("Unknown Ellipsoid");
    if (id == 0)
        out = QStringLiteral("No ellipsoid selected");
    else
        QueryName("SELECT strEllipsoid FROM tblEllipsoids where (numId = ?1)", id, "strEllipsoid", out);
    return out;
}

QString& CCfg::GetCountryName(std::int32_t id, QString& out)
{
    out = QStringLiteral("Unknown Country");
    if (id == 0)
        out = QStringLiteral("No country selected");
    else
        QueryName("SELECT strCountry FROM tblCountries where (numId = ?1)", id, "strCountry", out);
    return out;
}

QString& CCfg::GetMeridianName(std::int32_t id, QString& out)
{
    out = QStringLiteral("Unknown Meridian");
    if (id == 0)
        out = QStringLiteral("No meridian selected");
    else
        QueryName("SELECT strMeridian FROM tblPrimeMeridians WHERE (numId = ?1)", id, "strMeridian", out);
    return out;
}

QString& CCfg::GetDatumName(std::int32_t id, QString& out)
{
    out = QStringLiteral("Unknown Map Datum");
    // Tested before the query, as an unsaved datum has no row to find.
    if (id == kUnsaved)
        out = QStringLiteral("User Defined Map Datum");
    else if (id == 0)
        out = QStringLiteral("No map datum selected");
    else
        QueryName("SELECT * FROM tblDatums WHERE numId = ?1", id, "strDatum", out);
    return out;
}

// Has no text of its own for number 0. GetCoordSysName deals with that case before it calls this
// method.
QString& CCfg::GetGridName(std::int32_t id, QString& out)
{
    out = QStringLiteral("Unknown Map Grid");
    if (id == kUnsaved)
        out = QStringLiteral("User Defined Map Grid");
    else
        QueryName("SELECT * FROM tblGrids WHERE numId = ?1", id, "strGrid", out);
    return out;
}

QString& CCfg::GetCoordSysName(const CCoordSys& r, QString& out)
{
    out = QStringLiteral("(Unknown)");
    // Without a grid the system is named by its datum, or "(Not Set)" when that is missing too. An
    // unsaved grid has no stored name, so one is put together as datum name, " / ", projection
    // name. A stored grid goes by its catalogue name.
    if (r.gridId == 0) {
        if (r.datumId == 0)
            out = QStringLiteral("(Not Set)");
        else
            GetDatumName(r.datumId, out);
    } else if (r.gridId == kUnsaved) {
        QString projection = QStringLiteral("Unknown Projection");
        QueryName("SELECT * FROM tblProjections WHERE ( numId = ?1 )", r.projectionMethod, "strProjection",
                  projection);
        QString datum = QStringLiteral("Unknown");
        if (r.datumId != 0)
            GetDatumName(r.datumId, datum);
        out = datum + QStringLiteral(" / ") + projection;
    } else {
        GetGridName(r.gridId, out);
    }
    return out;
}

QString& CCfg::GetGeoidName(std::int32_t id, QString& out)
{
    out = QStringLiteral("Unknown Geoid");
    if (id == 0)
        out = QStringLiteral("No geoid selected");
    else
        QueryName("SELECT strDescription FROM tblGeoidModels where (numId = ?1)", id, "strDescription", out);
    return out;
}

// Gives the bare file name, not a path. With the database closed out keeps its old content, while
// an unknown model empties it.
QString& CCfg::GetGeoidFile(std::int32_t id, QString& out)
{
    if (!m_databaseOpen)
        return out;
    out.clear();
    QueryName("SELECT strFile FROM tblGeoidModels WHERE numId = ?1", id, "strFile", out);
    // A shipped model's grid is copied from the factory folder when first asked for; only a bare
    // file name is looked up there.
    if (IsValidFileName(out) && !FileExists(GetGeoidsFolder() + out))
        bvplatform::EnsureDataFile(QStringLiteral("Geoids/") + out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Countries and flags

void CCfg::LoadCountryFlags(QStringList& pictures)
{
    // Pictures and m_flags are filled side by side in order of country name, so the index that
    // FindFlagIndex returns is also the position in pictures. Both are emptied first, and a
    // database that does not open leaves them empty.
    pictures.clear();
    m_flags.fill(0);
    m_flagCount = 0;
    const bool wasOpen = m_databaseOpen;
    if (OpenDatabase() != 0)
        return;
    CSQLite& db = *m_db;
    for (int rc = db.QueryA("SELECT * FROM tblCountries ORDER BY strCountry;"); rc == 1; rc = db.NextRow()) {
        QString flag;
        int id = 0;
        db.GetFieldString("strFlag", flag);
        db.GetFieldInt("numId", id);
        const QString picture = GetFlagsFolder() + flag;
        const QString world = GetFlagsFolder() + QStringLiteral("world.png");
        QString found;
        // Only a bare file name names a picture of the Flags folder, as for the other catalogue files.
        if (IsValidFileName(flag) && !bvplatform::EnsureDataFile(QStringLiteral("Flags/") + flag).isEmpty())
            found = picture;
        else if (!bvplatform::EnsureDataFile(QStringLiteral("Flags/world.png")).isEmpty())
            found = world;
        // Without even the world picture the loading ends here. The entries added so far remain
        // and still match each other.
        if (found.isEmpty()) {
            WriteLogF(LogTime(), LOG_ERROR, "General",
                      "Failed to load country flag image file: [%s] or [%s]. The LoadFromFile function returned "
                      "error 0x%08lX.",
                      qUtf8Printable(picture), qUtf8Printable(world), static_cast<unsigned long>(errno));
            db.EndQuery();
            break;
        }
        pictures.append(found);
        // m_flags has a fixed size. Countries beyond it still get a picture, but FindFlagIndex
        // answers -1 for them.
        if (m_flagCount < static_cast<int>(m_flags.size()))
            m_flags[m_flagCount++] = id;
    }
    if (!wasOpen)
        CloseDatabase();
}

int CCfg::FindFlagIndex(std::int32_t country) const
{
    for (int i = 0; i < m_flagCount; ++i)
        if (m_flags[i] == country)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// User-defined entries

int CCfg::NextUserNumber(const char* sql, std::int32_t first)
{
    std::int32_t next = first;
    CSQLite& db = *m_db;
    // MAX over no rows still gives one row, holding NULL, so a row alone does not prove that there
    // is a number; first stands unless the column can be read. With 131080 as the highest user
    // number the query gives 131081.
    if (db.QueryA(sql) == 1) {
        int v = 0;
        if (db.GetFieldInt("numNext", v) == 0)
            next = v;
    }
    db.EndQuery();
    return next;
}

int CCfg::AddUserDatum(CCoordSys& r)
{
    // Only a record without a number is added, so a datum already in the catalogue is not entered
    // twice.
    if (!m_databaseOpen || r.datumId != 0)
        return -1;
    r.datumId = NextUserNumber("SELECT ( MAX(numId) + 1 ) as numNext FROM tblDatums where numId >= 131072;",
                               kUserDatumFirst);
    // A missing name, or one beginning with "<", is replaced. The number shown counts from the
    // start of the user range: 131075 - 131072 gives "User Defined Datum #3", and the very first
    // one is #0.
    if (r.geographicName.isEmpty() || r.geographicName.startsWith(QLatin1Char('<')))
        r.geographicName = FormatText("User Defined Datum #%ld", static_cast<long>(r.datumId - kUserDatumFirst));
    CSQLite& db = *m_db;
    if (!Prepare(db, "INSERT INTO tblDatums ( numId, strDatum, strFile, numEllipsoid, numPrime, numMethod, "
                     "dblScaleFactor, dblDeltaX, dblDeltaY, dblDeltaZ, dblRotationX, dblRotationY, dblRotationZ ) "
                     "VALUES ( ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13 )"))
        return -1;
    db.BindInt(1, r.datumId);
    db.BindString(2, r.geographicName);
    db.BindString(3, r.datumGridFile);
    db.BindInt(4, r.ellipsoidId);
    db.BindInt(5, r.primeMeridianId);
    db.BindInt(6, r.datumMethod);
    // The order must follow the column list of the statement: the scale first, then the three
    // shifts and the three rotations, bound to ?7 up to ?13.
    const double values[] = {r.scalePpm, r.deltaX, r.deltaY, r.deltaZ, r.rotationX, r.rotationY, r.rotationZ};
    for (int i = 0; i < 7; ++i)
        db.BindDouble(7 + i, Round(values[i], 6));
    const int rc = db.Step();
    db.EndQuery();
    return rc == 0 ? 0 : -1;
}

int CCfg::AddUserEllipsoid(CCoordSys& r)
{
    if (!m_databaseOpen || r.ellipsoidId != 0)
        return -1;
    r.ellipsoidId = NextUserNumber("SELECT ( MAX(numId) + 1 ) as numNext FROM tblEllipsoids where numId >= 0x1FFFF;",
                                   kUserFirst);
    // The name of the new ellipsoid is put into geographicName and shows the full number, as in
    // "User Defined Ellipsoid #131071" for the first one.
    r.geographicName = QStringLiteral("User Defined Ellipsoid #") + QString::number(r.ellipsoidId);
    CSQLite& db = *m_db;
    if (!Prepare(db, "INSERT INTO tblEllipsoids ( numId, strEllipsoid, dblAxisA, dblInverseFlattening ) VALUES ( "
                     "?1, ?2, ?3, ?4 )"))
        return -1;
    db.BindInt(1, r.ellipsoidId);
    db.BindString(2, r.geographicName);
    // The axis and the inverse flattening are stored with six decimals.
    db.BindDouble(3, Round(r.axisA, 6));
    db.BindDouble(4, Round(r.inverseFlattening, 6));
    const int rc = db.Step();
    db.EndQuery();
    return rc == 0 ? 0 : -1;
}

namespace {

// Binds the values shared by the insert and the update of a user grid: ?1 name, ?2 .. ?8 numbers,
// ?9 .. ?17 parameters; origin latitude and longitude with the given number of decimals.
void BindGridValues(CSQLite& db, const CCoordSys& r, int originDecimals)
{
    db.BindString(1, r.projectedName);
    db.BindInt(2, r.countryId);
    db.BindInt(3, r.projectionMethod);
    db.BindInt(4, r.datumId);
    db.BindInt(5, r.localGridId);
    // The correction grid number is written as 0, so a user grid is stored without correction
    // files.
    db.BindInt(6, 0);
    db.BindInt(7, r.horizontalUnit);
    db.BindInt(8, r.verticalUnit);
    db.BindDouble(9, RoundToDecimals(r.scaleFactor, 8));
    db.BindDouble(10, RoundToDecimals(r.falseEasting, 6));
    db.BindDouble(11, RoundToDecimals(r.falseNorthing, 6));
    // The caller picks the precision of the origin, 8 decimals for a new grid and 10 for an
    // update. ?18, the grid's number, is left to the caller to bind.
    db.BindDouble(12, RoundToDecimals(r.latitudeOrigin, originDecimals));
    db.BindDouble(13, RoundToDecimals(r.longitudeOrigin, originDecimals));
    db.BindDouble(14, RoundToDecimals(r.parallelNorth, 8));
    db.BindDouble(15, RoundToDecimals(r.parallelSouth, 8));
    db.BindDouble(16, RoundToDecimals(r.azimuth, 8));
    db.BindDouble(17, RoundToDecimals(r.rectifiedGridAngle, 8));
}

} // namespace

int CCfg::AddUserGrid(CCoordSys& r)
{
    if (!m_databaseOpen || r.gridId != 0)
        return -1;
    // The number is chosen before the insert and written into r, so the caller can go on using the
    // record as the stored grid.
    r.gridId = NextUserNumber("SELECT ( MAX(numId) + 1 ) as numNext FROM tblGrids where numId >= 0x1FFFF;",
                              kUserFirst);
    CSQLite& db = *m_db;
    if (!Prepare(db, "INSERT INTO tblGrids ( strGrid, numCountry, numProjection, numDatum, numLocal, numCorrection, "
                     "numUnitsH, numUnitsV, dblScale, dblFalseEasting, dblFalseNorthing, dblLatitudeOrigin, "
                     "dblLongitudeOrigin, dblParallelNorth, dblParallelSouth, dblAzimuth, dblRectifiedGrid, numId ) "
                     "VALUES ( ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18 )"))
        return -1;
    BindGridValues(db, r, 8);
    db.BindInt(18, r.gridId);
    const int rc = db.Step();
    db.EndQuery();
    return rc == 0 ? 0 : -1;
}

// Rewrites all columns of the row from r, so r has to be complete and not just hold the changed
// fields. An UPDATE that meets no row also finishes normally, hence 0 does not prove that the grid
// existed.
int CCfg::UpdateUserGrid(const CCoordSys& r)
{
    if (!m_databaseOpen || r.gridId == 0)
        return -1;
    CSQLite& db = *m_db;
    if (!Prepare(db, "UPDATE tblGrids SET strGrid = ?1, numCountry = ?2, numProjection = ?3, numDatum = ?4, "
                     "numLocal = ?5, numCorrection = ?6, numUnitsH = ?7, numUnitsV = ?8, dblScale = ?9, "
                     "dblFalseEasting = ?10, dblFalseNorthing = ?11, dblLatitudeOrigin = ?12, dblLongitudeOrigin = "
                     "?13, dblParallelNorth = ?14, dblParallelSouth = ?15, dblAzimuth = ?16, dblRectifiedGrid = ?17 "
                     "WHERE ( numId = ?18 )"))
        return -1;
    BindGridValues(db, r, 10);
    db.BindInt(18, r.gridId);
    const int rc = db.Step();
    db.EndQuery();
    return rc == 0 ? 0 : -1;
}

int CCfg::SaveLocalGrid(CCoordSys& r)
{
    if (!m_databaseOpen)
        return -1;
    CSQLite& db = *m_db;
    const double values[] = {r.localOriginX,      r.localOriginY,      r.localTranslationX,
                             r.localTranslationY, r.localAxisRotation, r.localScaleFactor};
    // A local grid that has a number is replaced as a whole row, or created under that number when
    // there is none. Without a number the insert further down lets the database choose one.
    if (r.localGridId != 0) {
        if (!Prepare(db, "REPLACE INTO tblLocalGrids ( numId, dblOriginX, dblOriginY, dblTranslationX, "
                         "dblTranslationY, dblAxisRotation, dblScaleFactor ) VALUES ( ?1, ?2, ?3, ?4, ?5, ?6, ?7 );"))
            return -1;
        db.BindInt(1, r.localGridId);
        for (int i = 0; i < 6; ++i)
            db.BindDouble(2 + i, Round(values[i], 6));
        const int rc = db.Step();
        db.EndQuery();
        return rc == 0 ? 0 : -1;
    }
    if (!Prepare(db, "INSERT INTO tblLocalGrids ( dblOriginX, dblOriginY, dblTranslationX, dblTranslationY, "
                     "dblAxisRotation, dblScaleFactor ) VALUES ( ?1, ?2, ?3, ?4, ?5, ?6 );"))
        return -1;
    for (int i = 0; i < 6; ++i)
        db.BindDouble(1 + i, Round(values[i], 6));
    const int rc = db.Step();
    db.EndQuery();
    if (rc != 0)
        return -1;
    // The number the database gave the new row is read back as the highest in the table. The
    // caller needs it in localGridId before it stores the grid that refers to it, since
    // BindGridValues writes that field.
    if (db.QueryA("SELECT MAX(numId) AS lastId FROM tblLocalGrids;") == 1)
        db.GetFieldInt("lastId", r.localGridId);
    db.EndQuery();
    return 0;
}

int CCfg::DeleteGrid(std::int32_t grid)
{
    if (grid == 0)
        return -1;
    const bool wasOpen = m_databaseOpen;
    if (OpenDatabase() != 0)
        return -1;
    CSQLite& db = *m_db;
    int result = -1;
    // Deleting a number that has no row also finishes with 0, so the result says that the
    // statement ran, not that a grid was removed. The local grid belonging to it is not deleted.
    if (Prepare(db, "DELETE FROM tblGrids WHERE numId = ?1") && db.BindInt(1, grid) == 0 && db.Step() == 0)
        result = 0;
    db.EndQuery();
    if (!wasOpen)
        CloseDatabase();
    return result;
}

bool CCfg::IsDatabaseWritable()
{
    const bool wasOpen = m_databaseOpen;
    if (OpenDatabase() != 0)
        return false;
    CSQLite& db = *m_db;
    bool writable = false;
    // Writing is tested by really doing it, with a dummy country that is deleted at once. Both
    // statements must succeed for the answer to be true.
    if (db.ExecuteA("INSERT INTO `tblCountries` ( numId, strCountry, strFlag ) VALUES ( 9999, 'tervdummy', "
                    "'tervdummy.png' );") == 0)
        writable = db.ExecuteA("DELETE FROM `tblCountries` WHERE numId = 9999;") == 0;
    if (!wasOpen)
        CloseDatabase();
    return writable;
}

int CCfg::CheckWritable()
{
    // The configuration is probed without rewriting it: a load and save at every start would
    // drop the load-only sections and could replace a good backup with a broken file.
    const QString config = GetConfigFolder() + QStringLiteral("config.xml");
    const QString folder = GetConfigFolder();
    // The folder is made first, so that a first start, when it does not exist yet, is not reported
    // as read only.
    QDir().mkpath(folder);
    // Two things are needed: an existing config.xml must accept writing, and the folder must
    // accept a new file. A missing config.xml passes the first test.
    const bool configWritable = (!FileExists(config) || IsFileWritable(config)) &&
                                IsFileWritable(folder + QStringLiteral(".writable-probe"));
    if (!configWritable) {
        AppServices().ReportError(8 | LOG_WARNING, 0,
                                  QStringLiteral("WARNING: Configuration is read only! Please run the software as an "
                                                 "Administrator."));
        return 0;
    }
    // Reached only when the configuration passed, so one call gives at most one warning. The
    // result is 1 when both can be written and 0 otherwise.
    if (!IsDatabaseWritable()) {
        AppServices().ReportError(8 | LOG_WARNING, 0,
                                  QStringLiteral("WARNING: Geodesy database is read only! Please run the software as "
                                                 "an Administrator."));
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

// The two map conversions on a transformer set up for them (the one step both CCfg and
// CMapConversions take).
int ConvertToMap(CProjections& t, const CCoordSys& map, double latitude, double longitude, double& northing,
                 double& easting)
{
    // The outputs are zeroed first, so a failed conversion gives 0, 0 with -1. A geographic map
    // has no northing and easting: it gives 0, 0 with the result 0.
    northing = easting = 0.0;
    if (map.projectionMethod == ProjectionMethod::Geographic)
        return 0;
    t.latitude = latitude;
    t.longitude = longitude;
    t.height = 0.0;
    if (t.Transform() != 0)
        return -1;
    northing = t.northing;
    easting = t.easting;
    return 0;
}

int ConvertFromMap(CProjections& t, const CCoordSys& map, double a, double b, double& latitude, double& longitude)
{
    latitude = longitude = 0.0;
    // a and b are latitude and longitude for a map with a datum, and northing and easting for one
    // with a grid. A grid system has both numbers, so both pairs are filled with the same values.
    if (map.datumId != 0) {
        t.latitude = a;
        t.longitude = b;
    }
    if (map.gridId != 0) {
        t.northing = a;
        t.easting = b;
    }
    t.height = 0.0;
    if (t.Transform() != 0)
        return -1;
    latitude = t.latitude;
    longitude = t.longitude;
    return 0;
}

} // namespace

int CCfg::WGS84ToMap(double latitude, double longitude, double& northing, double& easting)
{
    northing = easting = 0.0;
    // The lock covers the whole conversion, because the transformer holds input and result in its
    // own fields and a second thread would overwrite them.
    std::lock_guard<std::mutex> lock(m_lock);
    CProjections* t = m_transformers[0].get();
    if (!t || m_map.projectionMethod == ProjectionMethod::Geographic)
        return 0;
    // The transformer keeps its systems between calls; they are set again only after the map
    // system changed, so a position costs one pipeline run and no comparison of records.
    if (m_toMapRevision != m_mapRevision) {
        t->SetSource(m_hub);
        t->SetTarget(m_map);
        m_toMapRevision = m_mapRevision;
    }
    return ConvertToMap(*t, m_map, latitude, longitude, northing, easting);
}

int CCfg::MapToWGS84(double a, double b, double& latitude, double& longitude)
{
    std::lock_guard<std::mutex> lock(m_lock);
    CProjections* t = m_transformers[1].get();
    if (!t)
        return -1;
    // This direction remembers its own revision. If it shared one with WGS84ToMap, whichever ran
    // first after a change of map would make the other keep the old system.
    if (m_fromMapRevision != m_mapRevision) {
        t->SetSource(m_map);
        t->SetTarget(m_hub);
        m_fromMapRevision = m_mapRevision;
    }
    return ConvertFromMap(*t, m_map, a, b, latitude, longitude);
}

// Makes a separate pair of transformers for the present map system, so that the caller can convert
// without waiting for m_lock. A null result is a normal answer, and the caller then has to use the
// shared methods.
std::unique_ptr<CMapConversions> CCfg::NewMapConversions() const
{
    CCoordSys map;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A map system with grid files would have them loaded again, whole, by every copy.
        if (!m_transformers[0] || !m_transformers[1] || m_map.datumMethod > DatumMethod::BursaWolf ||
            (NamesGridFile(m_map.eastingsGridFile) && NamesGridFile(m_map.northingsGridFile)))
            return nullptr;
        // Only the copying happens under the lock. Setting up the transformers takes place outside
        // it and does not hold up conversions on other threads.
        map = m_map;
    }
    try {
        return std::make_unique<CMapConversions>(map, m_hub);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The systems are set once here and not again, so the object keeps converting for the map it was
// made with, even after SetMapCoordSys. It has no lock, and its transformers carry the state of a
// running conversion, so two threads must not use one object at the same time.
CMapConversions::CMapConversions(const CCoordSys& map, const CCoordSys& hub) : m_map(map)
{
    m_toMap.SetSource(hub);
    m_toMap.SetTarget(map);
    m_fromMap.SetSource(map);
    m_fromMap.SetTarget(hub);
}

int CMapConversions::WGS84ToMap(double latitude, double longitude, double& northing, double& easting)
{
    return ConvertToMap(m_toMap, m_map, latitude, longitude, northing, easting);
}

int CMapConversions::MapToWGS84(double a, double b, double& latitude, double& longitude)
{
    return ConvertFromMap(m_fromMap, m_map, a, b, latitude, longitude);
}

int CCfg::CoordSysToWGS84(double a, double b, double& latitude, double& longitude, const CCoordSys& source)
{
    latitude = longitude = 0.0;
    std::lock_guard<std::mutex> lock(m_lock);
    CProjections* t = m_transformers[2].get();
    if (!t)
        return 0;
    // a serves as northing and as latitude, b as easting and as longitude, so the caller passes
    // the same two arguments for a projected and for a geographic source.
    t->northing = t->latitude = a;
    t->easting = t->longitude = b;
    t->height = 0.0;
    // Unlike the map conversions, the source may differ at each call, so both systems are set
    // every time. WGS84ToCoordSys does the same for its target.
    t->SetSource(source);
    t->SetTarget(m_hub);
    if (t->Transform() != 0)
        return -1;
    latitude = t->latitude;
    longitude = t->longitude;
    return 0;
}

int CCfg::WGS84ToCoordSys(double latitude, double longitude, double& northing, double& easting,
                          const CCoordSys& target)
{
    northing = easting = 0.0;
    std::lock_guard<std::mutex> lock(m_lock);
    CProjections* t = m_transformers[3].get();
    if (!t)
        return 0;
    t->latitude = latitude;
    t->longitude = longitude;
    t->height = 0.0;
    t->SetSource(m_hub);
    t->SetTarget(target);
    if (t->Transform() != 0)
        return -1;
    northing = t->northing;
    easting = t->easting;
    return 0;
}

// x is the easting or longitude and y the northing or latitude, the reverse of the order in the
// conversions above. Both systems are taken by value.
int CCfg::Transform(double& x, double& y, CCoordSys source, CCoordSys target)
{
    CProjections* t = m_transformers[4].get();
    // Equal systems also give -1, with x and y unchanged. A caller cannot tell this from a failure
    // by the result alone, but the coordinates are still valid in the target system.
    if (!t || source.IsEqual(target))
        return -1;
    // The pair that is filled depends on the kind of the source, and the pair read after the
    // conversion on the kind of the target, so a projected source with a geographic target goes
    // from easting and northing to longitude and latitude.
    if (source.projectionMethod != ProjectionMethod::Geographic) {
        t->easting = x;
        t->northing = y;
    } else {
        t->longitude = x;
        t->latitude = y;
    }
    t->height = 0.0;
    t->SetSource(source);
    t->SetTarget(target);
    // A point that cannot be converted leaves x and y as they were.
    if (t->Transform() != 0)
        return -1;
    if (target.projectionMethod != ProjectionMethod::Geographic) {
        x = t->easting;
        y = t->northing;
    } else {
        x = t->longitude;
        y = t->latitude;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Map system

void CCfg::SetMapCoordSys(const CCoordSys& r)
{
    // A record without a grid resets the map to its defaults, even if it names a datum.
    if (r.gridId == 0) {
        ResetMapCoordSys();
        return;
    }
    const bool wasOpen = m_databaseOpen;
    if (OpenDatabase() != 0)
        return;
    CCoordSys loaded = GetMapCoordSys();
    ReadGridRow(r.gridId, loaded);
    // User grids, numbered from 131071 up, are taken from r when it differs from the stored row,
    // so a project keeps its own definition. For lower numbers the catalogue's values are used,
    // whatever else r holds.
    if (r.gridId > 131070 && !r.IsEqual(loaded))
        loaded = r;
    {
        // Conversions running on other threads see either the old or the new system, never a mix.
        std::lock_guard<std::mutex> lock(m_lock);
        m_map = loaded;
        // The transformers are not touched here. Each map conversion sees at its next call that
        // its remembered revision differs and then sets its systems again, so any code that
        // changes m_map must raise this count too.
        ++m_mapRevision;
    }
    if (!wasOpen)
        CloseDatabase();
}

void CCfg::ResetMapCoordSys()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_map.SetDefaults();
    ++m_mapRevision;
}

CCoordSys CCfg::GetMapCoordSys() const
{
    // Returns a copy made under the lock, so the caller can read it at leisure while another
    // thread changes the map.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_map;
}

bool CCfg::CheckDatumGridFiles()
{
    // Checks one snapshot of the map system and stops at the first file that is missing, so at
    // most one warning is given. Nothing is changed or loaded.
    const CCoordSys map = GetMapCoordSys();
    // Returns false so that a check can report and leave in one statement.
    auto warn = [](const QString& text) {
        AppServices().ReportError(8 | LOG_WARNING, 0, text);
        return false;
    };
    auto nadcon = [&](const char* kind) {
        if (map.datumGridFile.isEmpty())
            return warn(FormatText("WARNING: The map coordinate system defined with the current project uses %s for "
                                   "map datum transformations, but no correction grid has been selected!",
                                   kind));
        // The pair differs in the file name only; the letters of the folder path (a home folder
        // of "carlos") stay as they are.
        const QString name = StripFolder(map.datumGridFile);
        const QString folder = map.datumGridFile.left(map.datumGridFile.size() - name.size());
        // The record names one file of the pair and the other name is derived from it. "conus.las"
        // gives "conus.las" for latitude and "conus.los" for longitude, and starting from
        // "conus.los" gives the same two. Capital and small letters are replaced separately so
        // that the spelling is kept.
        QString las = name, los = name;
        las.replace(QStringLiteral("LOS"), QStringLiteral("LAS")).replace(QStringLiteral("los"), QStringLiteral("las"));
        los.replace(QStringLiteral("LAS"), QStringLiteral("LOS")).replace(QStringLiteral("las"), QStringLiteral("los"));
        las.prepend(folder);
        los.prepend(folder);
        if (!FileExists(las))
            return warn(FormatText("WARNING: The map coordinate system defined with the current project uses %s for "
                                   "map datum transformations, but the latitude correction grid file [%s] could not "
                                   "be found!",
                                   kind, qUtf8Printable(StripFolder(las))));
        if (!FileExists(los))
            return warn(FormatText("WARNING: The map coordinate system defined with the current project uses %s for "
                                   "map datum transformations, but the longitude correction grid file [%s] could not "
                                   "be found!",
                                   kind, qUtf8Printable(StripFolder(los))));
        return true;
    };
    if (map.datumMethod == DatumMethod::Nadcon && !nadcon("NADCON"))
        return false;
    if (map.datumMethod == DatumMethod::Harn && !nadcon("HARN (HPGN)"))
        return false;
    if (map.datumMethod == DatumMethod::NTv2) {
        if (map.datumGridFile.isEmpty())
            return warn(QStringLiteral("WARNING: The map coordinate system defined with the current project uses NTv2 "
                                       "for map datum transformations, but no correction grid has been selected!"));
        if (!FileExists(map.datumGridFile))
            return warn(FormatText("WARNING: The map coordinate system defined with the current project uses NTv2 for "
                                   "map datum transformations, but the correction grid file [%s] could not be found!",
                                   qUtf8Printable(StripFolder(map.datumGridFile))));
    }
    // NamesGridFile tells a real file name from the bare folder path that ReadGridRow leaves for a
    // grid without correction files.
    if (NamesGridFile(map.eastingsGridFile) && !FileExists(map.eastingsGridFile))
        return warn(FormatText("WARNING: The map coordinate system defined with the current project uses a correction "
                               "grid, but the 'Eastings' correction grid file [%s] could not be found!",
                               qUtf8Printable(StripFolder(map.eastingsGridFile))));
    if (NamesGridFile(map.northingsGridFile) && !FileExists(map.northingsGridFile))
        return warn(FormatText("WARNING: The map coordinate system defined with the current project uses a correction "
                               "grid, but the 'Northings' correction grid file [%s] could not be found!",
                               qUtf8Printable(StripFolder(map.northingsGridFile))));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Units and names

std::int32_t CCfg::GetHorizontalUnits() const
{
    // std::mutex cannot be locked twice by one thread, so code that already holds m_lock must read
    // m_map directly and not call this method or the conversions below that use it.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_map.horizontalUnit;
}

std::int32_t CCfg::GetVerticalUnits() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_map.verticalUnit;
}

double CCfg::MetresToHorizontalUnits(double value) const
{
    // Without a unit table the value comes back unchanged, that is, in metres. The other three
    // conversions do the same.
    return m_units ? m_units->Convert(LinearUnit::Metre, GetHorizontalUnits(), value) : value;
}

double CCfg::MetresToVerticalUnits(double value) const
{
    return m_units ? m_units->Convert(LinearUnit::Metre, GetVerticalUnits(), value) : value;
}

CUnitConversion CCfg::GetVerticalConversion(std::int32_t& verticalUnit, std::size_t& tableSize) const
{
    // The unit is read once and used both for the output and for the conversion, so the two agree
    // even if another thread changes the map in between. Without a unit table the size is 0 and
    // the conversion a default one.
    verticalUnit = GetVerticalUnits();
    tableSize = m_units ? m_units->GetCount() : 0;
    return m_units ? m_units->Resolve(LinearUnit::Metre, verticalUnit) : CUnitConversion();
}

double CCfg::HorizontalUnitsToMetres(double value) const
{
    return m_units ? m_units->Convert(GetHorizontalUnits(), LinearUnit::Metre, value) : value;
}

double CCfg::VerticalUnitsToMetres(double value) const
{
    return m_units ? m_units->Convert(GetVerticalUnits(), LinearUnit::Metre, value) : value;
}

QString& CCfg::GetUnitName(std::int32_t id, QString& out) const
{
    // Number 0 stands for the vertical unit of the map, also when the caller has a horizontal
    // value in mind. Without a unit table out keeps its content.
    if (m_units)
        m_units->GetUnitName(id == 0 ? GetVerticalUnits() : id, out);
    return out;
}

QString& CCfg::GetUnitShortName(std::int32_t id, QString& out) const
{
    if (m_units)
        m_units->GetUnitShortName(id == 0 ? GetVerticalUnits() : id, out);
    return out;
}

QString CCfg::GetFixQualityName(int quality)
{
    // Codes without a case of their own, such as 3, 6 and 7, give "UNKNOWN".
    switch (quality) {
    case 0: return QStringLiteral("NO FIX");
    case 1: return QStringLiteral("AUTO");
    case 2: return QStringLiteral("DIFF");
    case 4: return QStringLiteral("RTK FLOAT");
    case 5: return QStringLiteral("RTK FIX");
    case 8: return QStringLiteral("SIMULATED");
    default: return QStringLiteral("UNKNOWN");
    }
}

// ---------------------------------------------------------------------------------------------
// Time texts

bool CCfg::SystemFormats(TimeFormats& formats) const
{
    // Without a configuration the result is false, and the methods below then leave the caller's
    // text as it was.
    if (!m_configuration)
        return false;
    CSystemSettings system;
    m_configuration->GetSystem(system);
    formats.locale = LocaleOf(system.locale);
    formats.dateLong = system.formatDateLong;
    formats.dateShort = system.formatDateShort;
    formats.time = system.formatTime;
    return true;
}

QString& CCfg::FormatDateLong(std::int64_t time, QString& out, bool utc) const
{
    // A time of 0 or less counts as not set here. FormatDateShort has no such test and shows 0 as
    // a date in 1970 (or the last day of 1969, depending on the time zone).
    if (time <= 0) {
        out = QStringLiteral("N/A");
        return out;
    }
    TimeFormats f;
    if (SystemFormats(f))
        out = FormatDate(f.locale, ShownTime(time, utc).date(), f.dateLong, QLocale::LongFormat);
    return out;
}

QString& CCfg::FormatDateShort(std::int64_t time, QString& out, bool utc) const
{
    TimeFormats f;
    if (SystemFormats(f))
        out = FormatDate(f.locale, ShownTime(time, utc).date(), f.dateShort, QLocale::ShortFormat);
    return out;
}

QString& CCfg::FormatTime(std::int64_t time, QString& out, bool utc) const
{
    TimeFormats f;
    if (!SystemFormats(f))
        return out;
    // The clock time is in UTC or in local time as utc asks, and an empty pattern means the
    // locale's own format.
    const QTime clock = ShownTime(time, utc).time();
    out = f.locale.toString(clock, f.time.isEmpty() ? LocaleTimeFormat(f.locale) : QtPattern(f.time)).left(255);
    return out;
}

QString& CCfg::FormatTimeMs(double time, QString& out, bool utc) const
{
    const double whole = std::trunc(time);
    QString text = out;
    FormatTime(static_cast<std::int64_t>(whole), text, utc);
    if (!m_configuration)
        return out;
    QString designator;
    // The milliseconds belong after the seconds and before AM or PM, so the letters are taken out
    // and put back at the end. "02:15:30 PM" with .25 s splits into "02:15:30" and "PM" and
    // becomes "02:15:30.250 PM". Without letters the text ends in a space.
    for (const QChar c : text)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            designator += c;
    if (!designator.isEmpty())
        text.remove(designator);
    text = text.trimmed();
    const int ms = RoundToInt((time - whole) * 1000.0);
    out = text + QString::asprintf(".%03d ", ms) + designator;
    return out;
}

QString& CCfg::FormatDateTime(double time, QString& out, bool utc) const
{
    if (!m_configuration)
        return out;
    // Both parts come from the same time value, the date from its whole seconds. The configuration
    // is tested beforehand, so out is either replaced completely or not at all.
    QString date, clock;
    FormatDateShort(static_cast<std::int64_t>(std::trunc(time)), date, utc);
    FormatTimeMs(time, clock, utc);
    out = date + QStringLiteral(" - ") + clock;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Other services

void CCfg::RunExternalTool(const QString& program, const QString& argument)
{
    // The programs are executables of the Program folder without the ".exe" of their names.
    QString name = program;
    // StartCompanionProgram and the check of the path both use the name without ".exe", so a
    // caller may pass either form.
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    const QString path = GetProgramRoot() + QStringLiteral("Program/") + name;
    // The argument travels as one element of the argument vector: no shell, no quoting.
    const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList{argument};
    // The program is started only if its file exists. Either failure goes to the log and not to
    // the caller, as there is no result.
    if (!FileExists(path) || !StartCompanionProgram(name, arguments))
        WriteLogF(LogTime(), LOG_ERROR, "General",
                  "Failed to execute external tool: [%s]. Reinstalling Bathovista could fix this problem.",
                  qUtf8Printable(path));
}

bool CCfg::IsPluginLoaded(const QString& fileName) const
{
    // Without a host no plug-in counts as loaded.
    return m_host && m_host->IsPluginLoaded(fileName);
}

void CCfg::ExpandPlaceholders(QString& text)
{
    CCfgLiveData live;
    // Live data is needed before anything is replaced: without it the text keeps all its
    // placeholders, even those that do not depend on it.
    if (!m_host || !m_host->GetActiveLiveData(live))
        return;
    // A quick way out for ordinary text, before the database is opened.
    if (!text.contains(QLatin1Char('<')) || !text.contains(QLatin1Char('>')))
        return;
    const bool wasOpen = m_databaseOpen;
    // Opened once for all replacements, since the datum and grid names can be read only from an
    // open database.
    if (OpenDatabase() != 0)
        return;
    const CCoordSys map = GetMapCoordSys();
    // The value comes as a function and is worked out only when its placeholder occurs, which
    // saves queries and formatting for the rest. The replacements run in the order written, so
    // text put in by an earlier one is also searched by those after it.
    auto replace = [&](const char* placeholder, auto&& value) {
        const QString key = QString::fromLatin1(placeholder);
        if (text.contains(key))
            text.replace(key, value());
    };
    QString section;
    // With no active section the placeholder stays in the text. The raw file name is handled
    // alike.
    if (m_host->GetActiveSectionName(section))
        replace("<%SECTION%>", [&] { return section; });
    QString rawFile;
    if (m_host->GetRecordingFileName(rawFile))
        replace("<%RAWFILE%>", [&] { return rawFile; });
    replace("<%MAPDATUM%>", [&] { QString s; return GetDatumName(map.datumId, s); });
    replace("<%PROJECTION%>", [&] { QString s; return GetGridName(map.gridId, s); });
    replace("<%VUNITS%>", [&] { QString s; return GetUnitName(map.verticalUnit == 0 ? LinearUnit::Metre : map.verticalUnit, s); });
    // Unit 0 is turned into metres first, because GetUnitName would take 0 as the map's vertical
    // unit and show that as the horizontal one.
    replace("<%HUNITS%>", [&] { QString s; return GetUnitName(map.horizontalUnit == 0 ? LinearUnit::Metre : map.horizontalUnit, s); });
    // Taken once, so that the time and both dates belong to the same moment even around midnight.
    const std::int64_t now = static_cast<std::int64_t>(bvplatform::UtcNowMilliseconds() / 1000);
    replace("<%TIME%>", [&] { QString s; return FormatTime(now, s, false); });
    replace("<%DATE_SHORT%>", [&] { QString s; return FormatDateShort(now, s, false); });
    replace("<%DATE_LONG%>", [&] { QString s; return FormatDateLong(now, s, false); });
    replace("<%PROJECTNAME%>", [&] { return live.projectName; });
    replace("<%PROJECTDESCRIPTION%>", [&] { return live.projectDescription; });
    replace("<%PROJECTFOLDER%>", [&] { return GetProjectFolder(); });
    replace("<%SURVEYOR%>", [&] { return live.surveyor; });
    replace("<%EASTING%>", [&] { return QString::asprintf("%.3lf", live.easting); });
    replace("<%NORTHING%>", [&] { return QString::asprintf("%.3lf", live.northing); });
    replace("<%LONGITUDE%>", [&] { QString s; FormatLongitude(live.longitude, 0, s); return s; });
    replace("<%LATITUDE%>", [&] { QString s; FormatLatitude(live.latitude, 0, s); return s; });
    // The speed comes in km/h and is shown in miles per hour: 80.4672 / 1.609344 gives "50.0 mph".
    replace("<%SPEED%>", [&] { return QString::asprintf("%3.1lf mph", live.speedKmh / 1.609344); });
    // Filled with zeros to three digits before the point, so 7.5 appears as "007.5".
    replace("<%COURSE%>", [&] { return QString::asprintf("%05.1lf \u00B0", live.course); });
    if (!wasOpen)
        CloseDatabase();
}

bool CCfg::WriteProjectionFile(const QString& dataFile, const CCoordSys& record)
{
    if (dataFile.isEmpty())
        return false;
    // Written whole over an earlier one: a file that cannot be written leaves that one as it was.
    const QString prj = ChangeFileExtension(dataFile, QStringLiteral("prj"));
    CGDALSpatialRef exchange(this);
    // The record is written as WKT text, and only a result of 0 from the export counts as success.
    return exchange.ExportToFile(prj, record, CGDALSpatialRef::kWkt) == 0;
}
