// Writes the factory geodesy database geo.db from the EPSG dataset in PROJ's proj.db, converts the
// EGM96 geoid grid (.gtx) into the program's ".geo" format and stages the NTv2 shift grids and the
// country flag pictures.
//
//   GeoDbGenerator --proj-dir <folder of proj.db and the grids> --iso <iso_3166-1.json>
//                  --flags <folder of 16 pixel flags> --out <staged data folder>
//
// The output is deterministic: every table is filled in key order and nothing depends on the clock.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <sqlite3.h>

#include "DatumShift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Copies the EPSG tables of an SQLite source into a new SQLite database, one function per output
// table, with a single Generator object carrying what later steps need. Units are read first
// because the conversions look them up; ellipsoids and prime meridians come next because
// geographic systems that lack either are dropped. Datum shifts are then gathered as operations
// and chains, ranked as routes to WGS 84 and stored in the datum rows before these are written.
// Projected systems and frame transformations are checked against those rows. Errors that cannot
// be passed over end the process here, before the finished database gets its final name.
[[noreturn]] void Fail(const std::string& text)
{
    std::fprintf(stderr, "GeoDbGenerator: %s\n", text.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------------------------------------
// Thin statement wrapper.

class Stmt {
public:
    // Compiles the statement at once and ends the program on an SQL error, so a constructed object
    // holds a prepared statement. The length -1 makes SQLite read the text up to its terminating
    // zero.
    Stmt(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            Fail(std::string("cannot prepare: ") + sql + ": " + sqlite3_errmsg(db));
    }
    // SQLite refuses to close a connection that still has unfinalized statements. The statements
    // here are locals of the read and write functions, so they are gone before main closes the
    // databases. Copying is disabled because two copies would finalize the same handle.
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Returns true while a row is available and false at the end of the result. Any other code
    // ends the program, so an insert that breaks a primary key stops the run instead of losing a
    // row.
    bool Step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fail(std::string("step failed: ") + sqlite3_errmsg(m_db));
        return false;
    }
    // Executes an insert and readies it for the next row. Clearing the bindings matters because a
    // reset alone keeps them: a parameter left unbound for the next row would otherwise repeat the
    // value of the previous one, where now it becomes NULL.
    void Run()
    {
        Step();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    void Reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    // Parameter numbers start at 1, as in ?1, while the column numbers of the readers below start
    // at 0. Returning the statement lets the callers chain the bindings of one row.
    Stmt& Bind(int i, int v) { sqlite3_bind_int(m_stmt, i, v); return *this; }
    Stmt& Bind(int i, double v) { sqlite3_bind_double(m_stmt, i, v); return *this; }
    Stmt& Bind(int i, const QString& v)
    {
        const QByteArray u = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the UTF-8
        // buffer is destroyed when this method returns. A null QString arrives as empty text, not
        // as SQL NULL, so a datum without a grid file gets an empty strFile.
        sqlite3_bind_text(m_stmt, i, u.constData(), u.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindNull(int i) { sqlite3_bind_null(m_stmt, i); return *this; }

    // Ask this before reading the same column as another type: SQLite leaves the reported type
    // undefined once a value has been converted. The callers therefore test for NULL first and
    // fetch the value afterwards.
    bool IsNull(int c) const { return sqlite3_column_type(m_stmt, c) == SQLITE_NULL; }
    int Int(int c) const { return sqlite3_column_int(m_stmt, c); }
    double Double(int c) const { return sqlite3_column_double(m_stmt, c); }
    // A NULL column gives a null QString. The dataset's reference codes are often read as
    // Text(c).toInt(), which yields 0 for NULL or for text that is not a whole number; 0 then
    // fails the later lookup of a unit or system.
    QString Text(int c) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        return p ? QString::fromUtf8(p) : QString();
    }
    std::optional<double> OptDouble(int c) const
    {
        if (IsNull(c))
            return std::nullopt;
        return Double(c);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string text = err ? err : "?";
        sqlite3_free(err);
        Fail(std::string("cannot run: ") + sql + ": " + text);
    }
}

// ---------------------------------------------------------------------------------------------
// Units of the EPSG dataset.

struct Unit {
    QString name;
    QString type;
    // Empty when the dataset states no factor. Conversions that need it then return nullopt, and
    // WriteUnits leaves the unit out.
    std::optional<double> factor;   // to the SI base of its type
    // Used as the short name when WriteUnits has no entry of its own for the code.
    QString projShort;
};

// Filled by ReadUnits. Until then the conversions below succeed only for the codes they handle
// without a lookup, so ReadUnits has to run before any table with measured values is read. The
// ordered map also makes tblUnits come out in code order.
std::map<int, Unit> g_units;

constexpr double kPi = 3.14159265358979323846;

// Sexagesimal DMS (DDD.MMSSsss) to degrees.
double DmsToDegrees(double v)
{
    // The sign is taken off first and put back on the sum, because degrees, minutes and seconds of
    // a negative angle all count in the same direction.
    const double sign = v < 0 ? -1.0 : 1.0;
    // Work on text of the value so that 17.4 gives 17 degrees 40 minutes exactly.
    char buf[64];
    // Printing ten decimals rounds away the binary error before the digits are split. The nearest
    // double to 17.4 lies slightly below it, so cutting digits arithmetically could give 39
    // minutes; the text is 17.4000000000 and gives 40, hence 17.6667 degrees.
    std::snprintf(buf, sizeof buf, "%.10f", std::fabs(v));
    const char* dot = std::strchr(buf, '.');
    const double deg = std::floor(std::fabs(v));
    char frac[16] = "0000000000";
    if (dot)
        std::memcpy(frac, dot + 1, std::min<size_t>(10, std::strlen(dot + 1)));
    // The first two decimals are minutes, the next two whole seconds, and the remaining six the
    // fraction of a second. For 9.0754862 the digits are 0754862000: 7 minutes and 54 + 0.862
    // seconds, so the result is 9 + 7/60 + 54.862/3600 = 9.131906 degrees.
    const double minutes = (frac[0] - '0') * 10 + (frac[1] - '0');
    const double seconds = ((frac[2] - '0') * 10 + (frac[3] - '0')) +
                           std::atof((std::string("0.") + std::string(frac + 4, 6)).c_str());
    return sign * (deg + minutes / 60.0 + seconds / 3600.0);
}

// An angle in the given unit to degrees.
std::optional<double> AngleToDegrees(double value, int uom)
{
    // Values already in degrees pass through untouched, so they keep their exact number instead of
    // going to radians and back. The exact comparison with 90 degrees in WriteProjectedSystems
    // profits from this.
    if (uom == 9102 || uom == 9122)
        return value;
    // This code packs degrees, minutes and seconds into the digits of one number, so no
    // multiplication can convert it and it is decoded before the factor lookup.
    if (uom == 9110)
        return DmsToDegrees(value);
    // The remaining units need a factor to radians and the type "angle"; otherwise the caller gets
    // nullopt and drops the row. A grad with the factor pi/200 becomes 0.9 degrees, so 2.5969213
    // grads give 2.33722917 degrees.
    auto it = g_units.find(uom);
    if (it == g_units.end() || !it->second.factor || it->second.type != "angle")
        return std::nullopt;
    return value * *it->second.factor * 180.0 / kPi;
}

// An angle in the given unit to arc-seconds.
std::optional<double> AngleToArcSeconds(double value, int uom)
{
    // Arc-seconds pass unchanged. Other units go through degrees, so they share the checks and the
    // sexagesimal decoding of AngleToDegrees; half a degree gives 1800.
    if (uom == 9104)
        return value;
    auto d = AngleToDegrees(value, uom);
    if (!d)
        return std::nullopt;
    return *d * 3600.0;
}

// A length in the given unit to the target length unit.
std::optional<double> LengthTo(double value, int uom, int targetUom)
{
    // Equal units skip the lookup, so the number stays exact. Otherwise the value goes through
    // metres: 500000 metres expressed in US survey feet, whose factor is 1200/3937, becomes
    // 1640416.667.
    if (uom == targetUom)
        return value;
    auto a = g_units.find(uom);
    auto b = g_units.find(targetUom);
    if (a == g_units.end() || b == g_units.end() || !a->second.factor || !b->second.factor)
        return std::nullopt;
    return value * *a->second.factor / *b->second.factor;
}

// Parts per million pass unchanged. Other scale units are first brought to unity by their factor
// and then multiplied by a million: 1.5 parts per billion, with the factor 1e-9, gives 0.0015.
std::optional<double> ScaleToPpm(double value, int uom)
{
    if (uom == 9202)
        return value;
    auto it = g_units.find(uom);
    if (it == g_units.end() || !it->second.factor || it->second.type != "scale")
        return std::nullopt;
    return (value * *it->second.factor) * 1.0e6;
}

// Scale factors are unity; a factor given in parts per million is the difference from unity.
std::optional<double> ScaleToUnity(double value, int uom)
{
    if (uom == 9201)
        return value;
    auto it = g_units.find(uom);
    if (it == g_units.end() || !it->second.factor || it->second.type != "scale")
        return std::nullopt;
    return value * *it->second.factor;
}

// ---------------------------------------------------------------------------------------------
// Output schema.

const char* kSchema = R"SQL(
CREATE TABLE tblCountries ( numId INTEGER PRIMARY KEY, numParent INTEGER, strCountry TEXT, strFlag TEXT );
CREATE TABLE tblEllipsoids ( numId INTEGER PRIMARY KEY, strEllipsoid TEXT, dblAxisA REAL, dblInverseFlattening REAL );
CREATE TABLE tblPrimeMeridians ( numId INTEGER PRIMARY KEY, strMeridian TEXT, dblLongitude REAL );
CREATE TABLE tblDatums ( numId INTEGER PRIMARY KEY, strDatum TEXT, strFile TEXT, numEllipsoid INTEGER,
  numPrime INTEGER, numMethod INTEGER, dblDeltaX REAL, dblDeltaY REAL, dblDeltaZ REAL, dblRotationX REAL,
  dblRotationY REAL, dblRotationZ REAL, dblScaleFactor REAL );
CREATE TABLE tblProjections ( numId INTEGER PRIMARY KEY, strProjection TEXT, numFields INTEGER );
CREATE TABLE tblGrids ( numId INTEGER PRIMARY KEY, strGrid TEXT, numCountry INTEGER, numProjection INTEGER,
  numDatum INTEGER, numLocal INTEGER, numCorrection INTEGER, numUnitsH INTEGER, numUnitsV INTEGER,
  dblScale REAL, dblFalseEasting REAL, dblFalseNorthing REAL, dblLatitudeOrigin REAL, dblLongitudeOrigin REAL,
  dblParallelNorth REAL, dblParallelSouth REAL, dblAzimuth REAL, dblRectifiedGrid REAL );
CREATE INDEX idxGridsDatumProjection ON tblGrids ( numDatum, numProjection );
CREATE TABLE tblCorrectionGrids ( numId INTEGER PRIMARY KEY, strFileX TEXT, strFileY TEXT );
CREATE TABLE tblLocalGrids ( numId INTEGER PRIMARY KEY AUTOINCREMENT, dblOriginX REAL, dblOriginY REAL,
  dblTranslationX REAL, dblTranslationY REAL, dblAxisRotation REAL, dblScaleFactor REAL );
CREATE TABLE tblGeoidModels ( numId INTEGER PRIMARY KEY, strDescription TEXT, strFile TEXT, numCountry INTEGER );
CREATE TABLE tblFrames ( numId INTEGER PRIMARY KEY, numSrc INTEGER, numDst INTEGER, strDescription TEXT,
  dblEpoch REAL, dblConstTx REAL, dblConstTy REAL, dblConstTz REAL, dblConstRx REAL, dblConstRy REAL,
  dblConstRz REAL, dblConstK0 REAL, dblRateTx REAL, dblRateTy REAL, dblRateTz REAL, dblrateRx REAL,
  dblRateRy REAL, dblRateRz REAL, dblrateK0 REAL );
CREATE TABLE tblUnits ( numId INTEGER, numTarget INTEGER, numDimension INTEGER, numFactor1 REAL,
  numFactor2 REAL, strUnit TEXT, strUnitShort TEXT );
CREATE TABLE tblMaps ( numId INTEGER PRIMARY KEY, strFile TEXT, numMinX INTEGER, numMaxX INTEGER,
  numMinY INTEGER, numMaxY INTEGER, numProjection INTEGER, numType INTEGER, numFormat INTEGER );
CREATE TABLE tblTidalStations ( numId INTEGER PRIMARY KEY, numCountry INTEGER, numUnits INTEGER,
  strStation TEXT, dblLevel REAL, dblOffset REAL );
CREATE TABLE tblTidalConstituents ( numStation INTEGER, strConstituent TEXT, dblAmplitude REAL, dblPhase REAL );
)SQL";

// ---------------------------------------------------------------------------------------------
// Projection methods: our codes, names, parameter masks and the EPSG methods that map onto them.

enum : int {
    // One bit per parameter a projection takes. WriteProjectionMethods stores the combined number
    // in tblProjections.numFields, so changing a bit changes the meaning of the written data. FN |
    // FE | CM, for example, is 1 + 2 + 512 = 515.
    FN = 0x1, FE = 0x2, LATO = 0x4, LONO = 0x8, SP1 = 0x10, SP2 = 0x20, SCALE = 0x40, LATC = 0x80,
    LONC = 0x100, CM = 0x200, AZ = 0x400, RECT = 0x800, PSP = 0x1000, ESCALE = 0x2000
};

struct Method {
    int code;
    const char* name;
    int fields;
};

// Every target code of kEpsgMethods has a row here, and so has 190, which WriteProjectedSystems
// assigns itself; tblGrids.numProjection refers to these rows. The codes are primary keys, so a
// duplicate would stop the run. A new entry in the EPSG mapping needs its code listed here too.
const Method kMethods[] = {
    {100, "Lambert Conformal Conic (1SP)", FN | FE | LATO | CM | SCALE},
    {101, "Lambert Conformal Conic (West Orientated)", FN | FE | LATO | CM | SCALE},
    {110, "Lambert Conformal Conic (2SP)", FN | FE | LATO | CM | SP1 | SP2},
    {111, "Lambert Conformal Conic (2SP Belgium)", FN | FE | LATO | CM | SP1 | SP2},
    {112, "Lambert Conformal Conic (2SP Michigan)", FN | FE | LATO | CM | SP1 | SP2 | ESCALE},
    {120, "Lambert Azimuthal Equal Area", FN | FE | LATC | LONC},
    {130, "Albers Equal Area", FN | FE | LATO | CM | SP1 | SP2},
    {140, "Mercator (1SP)", FN | FE | CM | SCALE},
    {150, "Mercator (2SP)", FN | FE | CM | SP1},
    {155, "Popular Visualisation Pseudo Mercator", FN | FE | CM | SCALE},
    {160, "Transverse Mercator", FN | FE | LATO | CM | SCALE},
    {161, "Transverse Mercator (South Orientated)", FN | FE | LATO | CM | SCALE},
    {170, "Hotine Oblique Mercator (variant A)", FN | FE | LATC | LONC | AZ | RECT | SCALE},
    {180, "Hotine Oblique Mercator (variant B)", FN | FE | LATC | LONC | AZ | RECT | SCALE},
    {190, "Swiss Oblique Cylindrical", FN | FE | LATC | LONC | SCALE},
    {210, "Oblique Stereographic", FN | FE | LATO | CM | SCALE},
    {220, "Polar Stereographic", FN | FE | LATO | CM | SCALE},
    {230, "Cassini-Soldner", FN | FE | LATO | CM},
    {240, "Krovak", FN | FE | LATC | LONC | AZ | PSP | SCALE},
    {241, "Krovak (North Orientated)", FN | FE | LATC | LONC | AZ | PSP | SCALE},
    {250, "American Polyconic", FN | FE | LATO | CM},
    {260, "Mollweide", FN | FE | CM},
    {271, "Eckert I", FN | FE | CM},
    {272, "Eckert II", FN | FE | CM},
    {273, "Eckert III", FN | FE | CM},
    {274, "Eckert IV", FN | FE | CM},
    {275, "Eckert V", FN | FE | CM},
    {276, "Eckert VI", FN | FE | CM},
    {281, "Winkel I", FN | FE | CM | SP1},
    {282, "Winkel II", FN | FE | CM | SP1},
    {283, "Winkel Tripel", FN | FE | CM | SP1},
    {285, "Aitoff", FN | FE | CM},
    {290, "Cylindrical Equal Area", FN | FE | CM | SP1},
    {291, "Behrmann", FN | FE | CM},
    {300, "Sinusoidal", FN | FE | CM},
    {310, "Miller Cylindrical", FN | FE | CM},
    {320, "Bonne", FN | FE | CM | SP1},
    {321, "Bonne (South Orientated)", FN | FE | CM | SP1},
    {330, "Gall Stereographic", FN | FE | CM},
    {340, "Robinson", FN | FE | CM},
    {350, "Equirectangular", FN | FE | LATO | CM | SP1},
    {360, "Loximuthal", FN | FE | CM | LATC},
    {370, "Plate Carree", FN | FE | CM},
    {381, "Van der Grinten I", FN | FE | CM},
    {390, "Orthographic", FN | FE | LATC | LONC},
    {400, "Gnomonic", FN | FE | LATC | LONC},
    {410, "Hammer-Aitoff", FN | FE | CM},
    {420, "Quartic Authalic", FN | FE | CM},
    {430, "Azimuthal Equidistant", FN | FE | LATC | LONC},
    {431, "Guam Projection", FN | FE | LATC | LONC},
    {440, "Craster Parabolic", FN | FE | CM},
    {450, "Goode Homolosine", FN | FE | CM},
    {461, "Wagner I", FN | FE | CM},
    {462, "Wagner II", FN | FE | CM},
    {463, "Wagner III", FN | FE | CM | LATO},
    {464, "Wagner IV", FN | FE | CM},
    {465, "Wagner V", FN | FE | CM},
    {466, "Wagner VI", FN | FE | CM},
    {470, "Equidistant Conic", FN | FE | LATO | CM | SP1 | SP2},
    {480, "New Zealand Map Grid", FN | FE | LATO | CM},
};

// EPSG conversion method -> our projection code. Methods left out need formulas our projections
// do not have (Michigan ellipsoid scaling, modified Krovak, zoned grids, Colombia urban, ...).
const std::map<int, int> kEpsgMethods = {
    {9801, 100}, {9826, 101}, {9802, 110}, {9803, 111}, {9820, 120}, {1027, 120}, {9822, 130},
    {9804, 140}, {9805, 150}, {1024, 155}, {9807, 160}, {9808, 161}, {9812, 170}, {9815, 180},
    {9809, 210}, {9810, 220}, {9829, 220}, {9806, 230}, {9819, 240}, {1041, 241}, {9818, 250},
    {9828, 321}, {9831, 431}, {1028, 350}, {9835, 290}, {9811, 480},
    // Conic and azimuthal methods (the EPSG orthographic is ellipsoidal while ours works on a
    // sphere, so it stays out).
    {9821, 120}, {9827, 320}, {9832, 430},
};

// The enumerators are also the indexes into the array v[10] of WriteProjectedSystems, with F_SCALE
// = 9 as the last. Adding a field means enlarging that array as well.
enum Field { F_NONE, F_FE, F_FN, F_LATO, F_LONO, F_SP1, F_SP2, F_AZ, F_RECT, F_SCALE };

// EPSG parameter -> record field.
const std::map<int, Field> kEpsgParams = {
    {8801, F_LATO}, {8802, F_LONO}, {8805, F_SCALE}, {8806, F_FE}, {8807, F_FN}, {8811, F_LATO},
    {8812, F_LONO}, {8813, F_AZ}, {8814, F_RECT}, {8815, F_SCALE}, {8816, F_FE}, {8817, F_FN},
    {8818, F_SP1}, {8819, F_SCALE}, {8821, F_LATO}, {8822, F_LONO}, {8823, F_SP1}, {8824, F_SP2},
    {8826, F_FE}, {8827, F_FN}, {8832, F_LATO}, {8833, F_LONO}, {1036, F_AZ},
};

// ---------------------------------------------------------------------------------------------
// Countries.

struct Country {
    // The ISO numeric code, or 1 for the world entry, which the other countries have as their
    // parent.
    int id;
    QString name;
    // File name within the Flags folder of the output; world.png when the country has no picture
    // of its own.
    QString flag;
};

// Brings both the stored country names and the names looked up to one form: lower case, no full
// stops, and single spaces without any at the ends. " U.S.A. " becomes "usa". Keys that bypass
// this function must already be written that way.
QString NormaliseName(QString s)
{
    s = s.toLower();
    s.remove(QLatin1Char('.'));
    return s.simplified();
}

// ---------------------------------------------------------------------------------------------
// Geoid grid conversion (.gtx, big-endian, rows from the south) -> ".geo".

bool ConvertGtx(const QString& gtxPath, const QString& geoPath)
{
    QFile in(gtxPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    // The fixed header takes 40 bytes: four doubles and two 32-bit integers. The size is checked
    // here because the readers below access those offsets directly.
    if (data.size() < 40)
        return false;
    // Swaps the eight bytes as an integer and copies the bits into a double afterwards, so a
    // pattern in the wrong byte order is never loaded as a floating-point number.
    auto beDouble = [&](int off) {
        quint64 u = qFromBigEndian<quint64>(reinterpret_cast<const uchar*>(data.constData()) + off);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    };
    const double lat0 = beDouble(0), lon0 = beDouble(8), dlat = beDouble(16), dlon = beDouble(24);
    const int rows = qFromBigEndian<qint32>(reinterpret_cast<const uchar*>(data.constData()) + 32);
    const int cols = qFromBigEndian<qint32>(reinterpret_cast<const uchar*>(data.constData()) + 36);
    // The size must match the header exactly, so a truncated file or one with extra bytes is
    // refused. The product is computed in 64 bits because rows times columns times 4 may exceed an
    // int. A grid of 721 by 1440 nodes needs 40 + 4152960 = 4153000 bytes.
    if (rows <= 0 || cols <= 0 || data.size() != 40 + qint64(rows) * cols * 4)
        return false;
    // An origin given on the 0 to 360 scale moves to the western half: 200 becomes -160. Exactly
    // 180 stays as it is.
    double minLon = lon0 > 180.0 ? lon0 - 360.0 : lon0;
    // A grid that closes the circle gets its first column repeated at the east end, so that the
    // file spans the full -180..180 and needs no wrap inside one row.
    const bool global = std::fabs(cols * dlon - 360.0) < 1e-9;
    // With 1440 columns of 0.25 degrees the grid closes at 360, so 1441 columns are written.
    // Starting at -180, the east edge computed below is -180 + 1440 * 0.25 = 180.
    const int outCols = global ? cols + 1 : cols;
    const double maxLon = minLon + (outCols - 1) * dlon;
    const double maxLat = lat0 + (rows - 1) * dlat;

    QByteArray out;
    // 52 bytes of header: the four-letter mark and six doubles of eight bytes.
    out.reserve(52 + qint64(rows) * outCols * 4);
    out.append("GEOD", 4);
    // The output header puts longitude before latitude in each pair: west, south, east, north,
    // then the two spacings. The source header has latitude first, so the order must not be
    // carried over from there.
    for (double v : {minLon, lat0, maxLon, maxLat, dlon, dlat}) {
        char b[8];
        qToLittleEndian<double>(v, b);
        out.append(b, 8);
    }
    const auto* src = reinterpret_cast<const uchar*>(data.constData()) + 40;
    // Rows keep their order from south to north; only the byte order, the repeated column and the
    // no-data mark change.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < outCols; ++c) {
            // The remainder maps the additional last column back to the first: with 1440 columns,
            // c = 1440 reads column 0. For other grids c stays below cols and is unchanged.
            const int sc = c % cols;
            const quint32 u = qFromBigEndian<quint32>(src + (qint64(r) * cols + sc) * 4);
            // The index is computed in 64 bits like the size above. The range test below is
            // written as a negated "at most 1000" on purpose: comparisons with NaN are false, so a
            // NaN node also receives the program's no-data mark.
            float f;
            std::memcpy(&f, &u, 4);
            // A node without data is marked -88.8888 exactly in the ".gtx" format (some grids write
            // a magnitude beyond 1000 m instead); the program's mark is -9999. Every other value
            // is a separation and stays, the EGM96 low of -88 to -89 m south of India included.
            if (f == -88.8888f || !(std::fabs(f) <= 1000.0f))
                f = -9999.0f;
            char b[4];
            qToLittleEndian<float>(f, b);
            out.append(b, 4);
        }
    }
    QFile o(geoPath);
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write, for instance on a full disk, counts as failure, and the caller then lists no
    // geoid model.
    return o.write(out) == out.size();
}

// QFile::copy refuses to overwrite, so the old file is removed first to let a repeated run
// succeed. If the copy fails, the previous file is already gone.
bool CopyReplacing(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}


// ---------------------------------------------------------------------------------------------
// The generator: one step per output table, run in key order over the shared state below.

struct Options {
    // ParseOptions insists on projDir and outDir. The other two may stay empty: without the
    // country list only the world entry is written, and without a flag folder the countries share
    // the world picture.
    QString projDir, isoPath, flagsDir, outDir;
};

// One row of tblDatums: an EPSG geographic 2D system and its shift to WGS 84.
struct Datum {
    QString name;
    int datumCode = 0;
    int ellipsoid = 0;
    int prime = 0;
    // 0 means no shift, which also holds for WGS 84 itself; 1 is three translations, 2 seven
    // parameters, 5 an NTv2 grid and 6 an NTv2 grid applied in the inverse direction.
    // ChooseChainedShifts takes 0 as the sign that a datum still needs a shift.
    int method = 0;
    double p[7] = {0, 0, 0, 0, 0, 0, 0};   // dX dY dZ (m), rX rY rZ (arc-seconds, position vector), ppm
    // Name of the grid file in the NTv2 folder, empty unless a grid is assigned. A row with a grid
    // keeps any parameters found earlier in p.
    QString file;
};

// The two database handles are opened and closed by main; this struct does not release them. The
// maps are filled by the step that writes or reads the matching table and are looked up by the
// later ones, so the call order in main is part of their contract.
struct Generator {
    Options opt;
    QDir out;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;

    std::vector<Country> countries;
    // Keys are in the form NormaliseName produces; the values are country ids greater than 1,
    // which lets CountryOfArea use 0 for "not found".
    QHash<QString, int> countryByName;
    std::map<int, std::pair<double, double>> ellipsoids;   // code -> (a in metres, 1/f)
    std::map<int, double> meridians;                        // code -> longitude in degrees
    std::map<int, Datum> datums;                            // geographic 2D system code -> row

    // Figures for the closing summary.
    int unitRows = 0;
    int helmertDatums = 0, gridDatums = 0, nullDatums = 0;
    std::map<int, int> perMethod;
    int gridRows = 0, skippedMethod = 0, skippedOther = 0;
    int frameRows = 0;
    int geoidRows = 0;

    // The country whose name an EPSG area of use starts with; the world (1) when none does.
    int CountryOfArea(const QString& area) const
    {
        // Tries the parts from left to right and takes the first that equals a known name as a
        // whole. "Germany - onshore" gives "germany" and matches at once. An empty area matches
        // nothing, because empty names are not entered in the table, and falls to the world entry.
        const QStringList parts = area.split(QStringLiteral(" - "));
        for (const QString& part : parts) {
            const int id = countryByName.value(NormaliseName(part), 0);
            if (id)
                return id;
            // "Germany - onshore" and "France - mainland" name the country first; larger regions
            // ("Europe", "World", "Asia") name it in a later part or not at all.
        }
        return 1;
    }
};

// Kinds of quantity of tblUnits.numDimension: the program lists lengths, areas and volumes by them.
enum : int {
    kDimensionNone = 0,   // rates and other units no list offers
    kDimensionLength = 1,
    kDimensionArea = 2,
    kDimensionVolume = 3,
    kDimensionAngle = 4,
    kDimensionScale = 5,
};

// Keeps units without a factor as well, with an empty optional, so that conversions can tell them
// apart and refuse them.
void ReadUnits(Generator& g)
{
    Stmt q(g.src, "SELECT code, name, type, conv_factor, proj_short_name FROM unit_of_measure "
                  "WHERE auth_name = 'EPSG' ORDER BY code");
    while (q.Step()) {
        Unit u;
        u.name = q.Text(1);
        u.type = q.Text(2);
        u.factor = q.OptDouble(3);
        u.projShort = q.Text(4);
        g_units[q.Int(0)] = u;
    }
}

void WriteUnits(Generator& g)
{
    static const QHash<int, QString> shortNames = {
        {9001, "m"}, {9002, "ft"}, {9003, "ftUS"}, {9005, "ftCla"}, {9014, "ftm"}, {9030, "NM"},
        {9036, "km"}, {9037, "ydCla"}, {9093, "mi"}, {9096, "yd"}, {9097, "ch"}, {9098, "lk"},
        {9101, "rad"}, {9102, "deg"}, {9104, "sec"}, {9105, "grad"}, {9201, "unity"}, {9202, "ppm"},
        {1025, "mm"}, {1033, "cm"}, {1031, "mas"}, {1028, "ppb"}};
    Stmt ins(g.dst, "INSERT INTO tblUnits ( numId, numTarget, numDimension, numFactor1, numFactor2, strUnit, "
                    "strUnitShort ) VALUES ( ?1, ?2, ?3, ?4, 1.0, ?5, ?6 )");
    for (const auto& [code, u] : g_units) {
        // Units without a factor cannot be expressed as a multiple of their base unit, so they are
        // left out, as are codes outside four digits.
        if (!u.factor || code < 1000 || code > 9999)
            continue;
        // The target is the unit that numFactor1 converts into: metre, radian or unity.
        // Multiplying a value by the factor gives that unit, and the second factor is written as
        // 1.0 for these rows.
        int target = 0, dimension = 0;
        if (u.type == "length") { target = 9001; dimension = kDimensionLength; }
        else if (u.type == "angle") { target = 9101; dimension = kDimensionAngle; }
        else if (u.type == "scale") { target = 9201; dimension = kDimensionScale; }
        else continue;
        // Rates (metres per year, radians per second, ...) share the type of their quantity in
        // the dataset but are no lengths, angles or scales: they stay out of those lists.
        if (u.name.endsWith(QLatin1String(" per second")) || u.name.endsWith(QLatin1String(" per year")))
            dimension = kDimensionNone;
        // The short name comes from the table above, else from the dataset's own short name, else
        // it is the full name, so the column is left empty only if all of these are.
        QString shortName = shortNames.value(code, u.projShort);
        if (shortName.isEmpty())
            shortName = u.name;
        ins.Bind(1, code).Bind(2, target).Bind(3, dimension).Bind(4, *u.factor).Bind(5, u.name)
            .Bind(6, shortName);
        ins.Run();
        ++g.unitRows;
    }
    // Length units without an EPSG code.
    struct Extra { int id; double f; const char* name; const char* shortName; };
    // These ids are chosen here and not taken from the dataset. tblUnits has no primary key, so
    // SQLite would not report a clash with a dataset code; check for one when adding a row.
    const Extra extras[] = {
        {9901, 0.01, "centimetre", "cm"},
        {9902, 0.0254, "inch", "in"},
        {9903, 0.001, "millimetre", "mm"},
        {9904, 0.1, "decimetre", "dm"},
        {9906, 3.0 * 1200.0 / 3937.0, "US survey yard", "ydUS"},
        {9907, 20.11669506, "Indian chain", "chInd"},
    };
    for (const Extra& e : extras) {
        ins.Bind(1, e.id).Bind(2, 9001).Bind(3, kDimensionLength).Bind(4, e.f).Bind(5, QString::fromLatin1(e.name))
            .Bind(6, QString::fromLatin1(e.shortName));
        ins.Run();
        ++g.unitRows;
    }
    // Areas and volumes (the dataset has none), each kind converting into its first row, the
    // square and the cubic metre; the first row of a kind is also what the lists show first.
    constexpr double kFoot = 0.3048, kUsFoot = 1200.0 / 3937.0, kYard = 0.9144, kMile = 1609.344;
    struct Derived { int id; int dimension; int target; double f; const char* name; const char* shortName; };
    // Factors are built from the length factors so that they agree with the length units. An acre
    // is 43560 * 0.3048 * 0.3048 = 4046.856 square metres, and a US gallon is 231 * 0.0254 cubed =
    // 0.003785412 cubic metres.
    const Derived derived[] = {
        {9910, kDimensionArea, 9910, 1.0, "square metre", "m\u00B2"},
        {9911, kDimensionArea, 9910, 1e6, "square kilometre", "km\u00B2"},
        {9912, kDimensionArea, 9910, 1e4, "hectare", "ha"},
        {9913, kDimensionArea, 9910, kFoot * kFoot, "square foot", "ft\u00B2"},
        {9914, kDimensionArea, 9910, kUsFoot * kUsFoot, "square US survey foot", "ftUS\u00B2"},
        {9915, kDimensionArea, 9910, kYard * kYard, "square yard", "yd\u00B2"},
        {9916, kDimensionArea, 9910, 43560.0 * kFoot * kFoot, "acre", "ac"},
        {9917, kDimensionArea, 9910, kMile * kMile, "square mile", "mi\u00B2"},
        {9918, kDimensionArea, 9910, 1852.0 * 1852.0, "square nautical mile", "NM\u00B2"},
        {9930, kDimensionVolume, 9930, 1.0, "cubic metre", "m\u00B3"},
        {9931, kDimensionVolume, 9930, 0.001, "litre", "L"},
        {9932, kDimensionVolume, 9930, kFoot * kFoot * kFoot, "cubic foot", "ft\u00B3"},
        {9933, kDimensionVolume, 9930, kUsFoot * kUsFoot * kUsFoot, "cubic US survey foot", "ftUS\u00B3"},
        {9934, kDimensionVolume, 9930, kYard * kYard * kYard, "cubic yard", "yd\u00B3"},
        {9935, kDimensionVolume, 9930, 231.0 * 0.0254 * 0.0254 * 0.0254, "US gallon", "gal"},
        {9936, kDimensionVolume, 9930, 43560.0 * kFoot * kFoot * kFoot, "acre-foot", "ac-ft"},
    };
    for (const Derived& d : derived) {
        // The short names contain superscript characters and are read as UTF-8; the full names are
        // plain ASCII, for which Latin-1 gives the same text.
        ins.Bind(1, d.id).Bind(2, d.target).Bind(3, d.dimension).Bind(4, d.f).Bind(5, QString::fromLatin1(d.name))
            .Bind(6, QString::fromUtf8(d.shortName));
        ins.Run();
        ++g.unitRows;
    }
}

void WriteCountries(Generator& g)
{
    // Written whether or not the country list can be read, because CountryOfArea and the geoid
    // model refer to id 1.
    g.countries.push_back({1, QStringLiteral("World"), QStringLiteral("world.png")});
    QFile f(g.opt.isoPath);
    if (f.open(QIODevice::ReadOnly)) {
        // Invalid JSON or a missing "3166-1" key gives an empty array here, not an error, so the
        // table then holds the world entry alone.
        const QJsonArray list = QJsonDocument::fromJson(f.readAll()).object().value("3166-1").toArray();
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            // The numeric code is text with leading zeros, such as "004", which toInt reads as
            // decimal 4. Entries without a usable number, or with one that would collide with the
            // world entry, are skipped.
            const int id = o.value("numeric").toString().toInt();
            if (id <= 1)
                continue;
            // The common name is the one displayed; the formal name serves when the list has no
            // common one. The lookup table below takes both and the official name, so an area of
            // use can match any of them.
            QString name = o.value("common_name").toString();
            if (name.isEmpty())
                name = o.value("name").toString();
            const QString alpha2 = o.value("alpha_2").toString().toLower();
            QString flag = alpha2 + ".png";
            if (!g.opt.flagsDir.isEmpty() && QFileInfo::exists(g.opt.flagsDir + "/" + flag))
                CopyReplacing(g.opt.flagsDir + "/" + flag, g.out.filePath("Flags/" + flag));
            else
                flag = QStringLiteral("world.png");
            g.countries.push_back({id, name, flag});
            for (const char* key : {"name", "common_name", "official_name"}) {
                const QString n = o.value(key).toString();
                if (!n.isEmpty())
                    g.countryByName.insert(NormaliseName(n), id);
            }
        }
    } else {
        std::fprintf(stderr, "GeoDbGenerator: no country list at %s; only the world entry is written\n",
                     qPrintable(g.opt.isoPath));
    }
    // Short forms the EPSG areas of use write.
    const std::pair<const char*, const char*> aliases[] = {
        {"usa", "united states"}, {"uk", "united kingdom"}, {"russia", "russian federation"},
        {"south korea", "korea, republic of"}, {"republic of korea", "korea, republic of"},
        {"north korea", "korea, democratic people's republic of"}, {"iran", "iran, islamic republic of"},
        {"vietnam", "viet nam"}, {"syria", "syrian arab republic"}, {"laos", "lao people's democratic republic"},
        {"tanzania", "tanzania, united republic of"}, {"venezuela", "venezuela, bolivarian republic of"},
        {"bolivia", "bolivia, plurinational state of"}, {"moldova", "moldova, republic of"},
        {"congo drc", "congo, the democratic republic of the"}, {"brunei", "brunei darussalam"},
        {"macedonia", "north macedonia"}, {"turkey", "türkiye"}, {"micronesia", "micronesia, federated states of"},
        {"ivory coast", "côte d'ivoire"}, {"cote d'ivoire", "côte d'ivoire"}, {"czechia", "czech republic"},
        {"east timor", "timor-leste"}, {"taiwan", "taiwan, province of china"}};
    // An alias is added only when its target is a known name and the alias is not one already, so
    // names from the list take precedence. The target is normalised here but the alias is stored
    // as written, which is why the aliases above must be in lower case and without full stops.
    for (const auto& [alias, target] : aliases) {
        const QString key = NormaliseName(QString::fromUtf8(target));
        if (g.countryByName.contains(key) && !g.countryByName.contains(alias))
            g.countryByName.insert(QString::fromUtf8(alias), g.countryByName.value(key));
    }
    // The fallback picture of countries without a flag of their own.
    QImage world(16, 11, QImage::Format_ARGB32);
    world.fill(QColor(70, 130, 200));
    {
        // The inner block ends the painter's life, and with it the painting, before the image is
        // saved.
        QPainter p(&world);
        p.setPen(QColor(255, 255, 255));
        p.setBrush(QColor(60, 160, 80));
        p.drawEllipse(3, 1, 9, 8);
    }
    world.save(g.out.filePath("Flags/world.png"), "PNG");

    Stmt ins(g.dst, "INSERT INTO tblCountries ( numId, numParent, strCountry, strFlag ) VALUES ( ?1, ?2, ?3, ?4 )");
    // The order of the JSON list does not matter after this sort: rows are inserted by ascending
    // id. Two entries with the same id would violate the primary key and end the run.
    std::sort(g.countries.begin(), g.countries.end(), [](const Country& a, const Country& b) { return a.id < b.id; });
    for (const Country& c : g.countries) {
        // The world entry is the root with parent 0; the countries hang directly below it.
        ins.Bind(1, c.id).Bind(2, c.id == 1 ? 0 : 1).Bind(3, c.name).Bind(4, c.flag);
        ins.Run();
    }
}

void WriteEllipsoids(Generator& g)
{
    Stmt q(g.src, "SELECT code, name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis FROM ellipsoid "
                  "WHERE auth_name = 'EPSG' ORDER BY code");
    Stmt ins(g.dst, "INSERT INTO tblEllipsoids ( numId, strEllipsoid, dblAxisA, dblInverseFlattening ) "
                    "VALUES ( ?1, ?2, ?3, ?4 )");
    while (q.Step()) {
        const int code = q.Int(0);
        const int uom = q.Text(3).toInt();
        // Some axes are stated in units other than the metre. If the unit cannot be converted, the
        // ellipsoid is left out, and ReadDatums then drops the systems that use it.
        auto a = LengthTo(q.Double(2), uom, 9001);
        if (!a)
            continue;
        // 0 stands for a sphere and remains when the dataset gives neither an inverse flattening
        // nor a minor axis.
        double invf = 0.0;
        if (!q.IsNull(4)) {
            invf = q.Double(4);
        } else if (!q.IsNull(5)) {
            auto b = LengthTo(q.Double(5), uom, 9001);
            if (!b)
                continue;
            // Derived from the two axes: a = 6378206.4 and b = 6356583.8 give 6378206.4 / 21622.6
            // = 294.9787. Equal axes are a sphere and would divide by zero, so they yield 0.
            invf = (*a == *b) ? 0.0 : *a / (*a - *b);
        }
        // Kept in metres for EllipsoidOf; only ellipsoids that were also written to the table get
        // in here.
        g.ellipsoids[code] = {*a, invf};
        ins.Bind(1, code).Bind(2, q.Text(1)).Bind(3, *a).Bind(4, invf);
        ins.Run();
    }
}

void WritePrimeMeridians(Generator& g)
{
    Stmt q(g.src, "SELECT code, name, longitude, uom_code FROM prime_meridian WHERE auth_name = 'EPSG' ORDER BY code");
    Stmt ins(g.dst, "INSERT INTO tblPrimeMeridians ( numId, strMeridian, dblLongitude ) VALUES ( ?1, ?2, ?3 )");
    while (q.Step()) {
        // The dataset states meridians in several angle units, packed sexagesimal ones among them,
        // so the longitude is converted before it is stored. A meridian that cannot be converted
        // is left out, together with the systems that refer to it.
        auto lon = AngleToDegrees(q.Double(2), q.Text(3).toInt());
        if (!lon)
            continue;
        g.meridians[q.Int(0)] = *lon;
        ins.Bind(1, q.Int(0)).Bind(2, q.Text(1)).Bind(3, *lon);
        ins.Run();
    }
}

// One datum row per EPSG geographic 2D system, numbered by the system's code.
void ReadDatums(Generator& g)
{
    Stmt q(g.src, "SELECT g.code, g.name, d.code, d.ellipsoid_code, d.prime_meridian_code FROM geodetic_crs g "
                  "JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code "
                  "WHERE g.auth_name = 'EPSG' AND g.type = 'geographic 2D' AND g.deprecated = 0 "
                  "AND d.auth_name = 'EPSG' ORDER BY g.code");
    while (q.Step()) {
        Datum d;
        d.name = q.Text(1);
        d.datumCode = q.Text(2).toInt();
        d.ellipsoid = q.Text(3).toInt();
        d.prime = q.Text(4).toInt();
        // This check upholds a rule later code depends on: every entry of g.datums has its
        // ellipsoid and prime meridian in the maps. EllipsoidOf and RouteSteps fetch them with
        // at(), which would throw otherwise.
        if (!g.ellipsoids.count(d.ellipsoid) || !g.meridians.count(d.prime))
            continue;
        g.datums[q.Int(0)] = d;
    }
}

// ---------------------------------------------------------------------------------------------
// Datum shifts to WGS 84.
//
// A datum row serves every grid on the datum, so a shift is chosen among the ways to WGS 84 that
// cover at least three quarters of the largest area of use found for the datum (a fit for one oil
// field or island must not stand for a continent): the smallest stated accuracy, then the larger
// area, then the lower code. The ways are tried in tiers, a later tier only for datums the earlier
// ones left without a shift:
//   1. one Helmert or Molodensky-Badekas transformation to or from WGS 84 (a Molodensky-Badekas
//      shift is a Helmert shift whose translations take up the pivot point; a shift given from
//      WGS 84 is inverted);
//   2. a chain of steps the dataset names (concatenated operation), or one geographic offset;
//   3. two transformations through an intermediate system.
// Chains of geocentric steps compose into one shift (to a billionth of the rotations); chains with
// geographic offsets get the seven parameters that fit them best over the area of use, and the
// generator prints the largest residual. Transformations the dataset marks as superseded by one
// that can be used here are left out.

struct Operation {
    enum Kind { Helmert, MolodenskyBadekas, LongitudeRotation, GeographicOffset };
    int code = 0;
    Kind kind = Helmert;
    // EPSG codes of coordinate systems. For a Helmert operation they need not be in g.datums; for
    // longitude rotations and offsets ReadGeographicOperations requires it, because their use
    // needs the ellipsoids and meridians of both ends.
    int source = 0, target = 0;
    double accuracy = 1e9;   // metres; an unknown accuracy ranks last
    double area = 0.0;       // square degrees of the largest area of use
    datumshift::Box box;     // that area
    datumshift::Helmert helmert;     // position vector convention, about the origin
    double dLat = 0.0, dLon = 0.0;   // arc-seconds
};

struct Chain {
    int code = 0;
    int source = 0, target = 0;
    double accuracy = 1e9;
    double area = 0.0;
    datumshift::Box box;
    // Operation codes in the order of their step numbers. The direction of each step is not
    // stored; ChainSteps finds it by following the systems.
    std::vector<int> steps;
};

// One way from a datum to WGS 84.
struct Route {
    // The pointers lead into ShiftData::operations, so a route must not outlive that map. The flag
    // is true when the operation is run from its target to its source.
    std::vector<std::pair<const Operation*, bool>> steps;   // operation, run backwards
    int code = 0;             // the EPSG code of the operation or chain; 0 when composed here
    // Shown in the printed report, and the last criterion in Better when two routes agree in
    // everything else.
    QString label;
    double accuracy = 1e9;
    double area = 0.0;
    datumshift::Box box;
};

struct ShiftData {
    std::map<int, Operation> operations;
    std::map<int, Chain> chains;
    // Loaded only for pairs the dataset marks as joining the same source and target systems.
    std::map<int, std::vector<int>> replacements;   // superseded code -> replacing codes
    std::set<int> usable;                           // codes that can be used here
    // Holds pointers to the values of operations. They stay valid when the struct is moved,
    // because a moved std::map hands over its nodes, but in a copy they would still refer to the
    // original.
    std::map<int, std::vector<const Operation*>> byCrs;   // system code -> operations from or to it
};

constexpr int kWgs84 = 4326;

struct Extent {
    // Starts below zero so that the first extent found replaces it, even one whose area is 0.
    double area = -1.0;
    datumshift::Box box;
};

// The largest area of use of every EPSG object of the table, by code.
std::map<int, Extent> ReadExtents(Generator& g, const char* table)
{
    Stmt q(g.src, "SELECT u.object_code, e.south_lat, e.north_lat, e.west_lon, e.east_lon FROM usage u "
                  "JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
                  "WHERE u.object_table_name = ?1 AND u.object_auth_name = 'EPSG' ORDER BY u.object_code, e.code");
    q.Bind(1, QString::fromLatin1(table));
    std::map<int, Extent> extents;
    while (q.Step()) {
        datumshift::Box b{q.Double(1), q.Double(2), q.Double(3), q.Double(4)};
        // A box across the antimeridian has its west edge numerically greater than its east edge.
        // West 170 and east -170 give a width of -170 - 170 + 360 = 20, and the east edge then
        // becomes 190, so west <= east holds for the stored box.
        const double width = b.east >= b.west ? b.east - b.west : b.east - b.west + 360;
        if (b.east < b.west)
            b.east += 360.0;
        // Square degrees without regard to the narrowing of the meridians. The number serves to
        // compare areas of use, not to measure land.
        const double area = (b.north - b.south) * width;
        Extent& e = extents[q.Text(0).toInt()];
        // The strict comparison keeps the first of several equally large extents, which the sorted
        // query makes the same on each run.
        if (area > e.area)
            e = {area, b};
    }
    return extents;
}

void ReadHelmertOperations(Generator& g, ShiftData& data)
{
    const std::map<int, Extent> extents = ReadExtents(g, "helmert_transformation");
    // Rows with a rate are excluded, since a datum row has no place for a change over time;
    // WriteFrames reads transformations with rates instead.
    Stmt q(g.src,
           "SELECT h.code, h.method_code, h.source_crs_code, h.target_crs_code, h.accuracy, "
           "h.tx, h.ty, h.tz, h.translation_uom_code, h.rx, h.ry, h.rz, h.rotation_uom_code, "
           "h.scale_difference, h.scale_difference_uom_code, h.px, h.py, h.pz, h.pivot_uom_code "
           "FROM helmert_transformation h WHERE h.auth_name = 'EPSG' AND h.deprecated = 0 "
           "AND h.source_crs_auth_name = 'EPSG' AND h.target_crs_auth_name = 'EPSG' "
           "AND h.method_code IN (9603, 1031, 9606, 1033, 1037, 9607, 1032, 1038, "
           "  9636, 1034, 1039, 1061, 1062, 1063) "
           "AND h.rate_tx IS NULL ORDER BY h.code");
    // The three sets sort the methods by what must be done to their parameters. One method may be
    // in two of them: 9636, 1034 and 1039 have both rotations to turn and a pivot point to remove.
    const std::set<int> translationsOnly = {9603, 1031};
    const std::set<int> coordinateFrame = {9607, 1032, 1038, 9636, 1034, 1039};
    const std::set<int> molodenskyBadekas = {9636, 1034, 1039, 1061, 1062, 1063};
    while (q.Step()) {
        const int method = q.Int(1);
        Operation op;
        op.code = q.Int(0);
        op.source = q.Text(2).toInt();
        op.target = q.Text(3).toInt();
        op.accuracy = q.IsNull(4) ? 1e9 : q.Double(4);
        // Without an extent the area stays 0 and the box empty, so the operation loses to any with
        // a known area in ChooseRoute.
        if (auto e = extents.find(op.code); e != extents.end()) {
            op.area = e->second.area;
            op.box = e->second.box;
        }
        const int tu = q.IsNull(8) ? 9001 : q.Text(8).toInt();
        bool ok = true;
        // An absent component counts as 0, but a unit that cannot be converted clears ok and
        // discards the whole operation, because a shift with one wrong component would look valid
        // later on.
        for (int i = 0; i < 3; ++i) {
            auto v = LengthTo(q.IsNull(5 + i) ? 0.0 : q.Double(5 + i), tu, 9001);
            ok = ok && v.has_value();
            op.helmert.t[i] = v.value_or(0.0);
        }
        // For methods with translations only, the rotation and scale columns are not read, and
        // their parameters keep the value 0. Reading them would fail on the absent units.
        if (!translationsOnly.count(method)) {
            const int ru = q.Text(12).toInt();
            for (int i = 0; i < 3; ++i) {
                auto v = AngleToArcSeconds(q.IsNull(9 + i) ? 0.0 : q.Double(9 + i), ru);
                ok = ok && v.has_value();
                op.helmert.r[i] = v.value_or(0.0);
            }
            auto s = ScaleToPpm(q.IsNull(13) ? 0.0 : q.Double(13), q.Text(14).toInt());
            ok = ok && s.has_value();
            op.helmert.s = s.value_or(0.0);
            // The coordinate frame convention describes the same rotation with opposite signs. The
            // signs are turned before the pivot step, since FromMolodenskyBadekas expects the
            // position vector convention.
            if (coordinateFrame.count(method))
                for (double& r : op.helmert.r)
                    r = -r;
        }
        if (molodenskyBadekas.count(method)) {
            op.kind = Operation::MolodenskyBadekas;
            datumshift::Vec3 pivot{};
            const int pu = q.IsNull(18) ? 9001 : q.Text(18).toInt();
            for (int i = 0; i < 3; ++i) {
                auto v = LengthTo(q.IsNull(15 + i) ? 0.0 : q.Double(15 + i), pu, 9001);
                ok = ok && v.has_value();
                pivot[i] = v.value_or(0.0);
            }
            // Moves the pivot into the translations, so from here on the parameters refer to the
            // origin like those of any other Helmert shift. The kind is kept for the counts and
            // the printed report.
            op.helmert = datumshift::FromMolodenskyBadekas(op.helmert, pivot);
        }
        if (ok)
            data.operations[op.code] = op;
    }
}

// Longitude rotations and geographic offsets.
void ReadGeographicOperations(Generator& g, ShiftData& data)
{
    const std::map<int, Extent> extents = ReadExtents(g, "other_transformation");
    Stmt q(g.src,
           "SELECT code, method_code, source_crs_code, target_crs_code, accuracy, "
           "param1_code, param1_value, param1_uom_code, param2_code, param2_value, param2_uom_code, "
           "param3_code, param3_value, param3_uom_code FROM other_transformation WHERE auth_name = 'EPSG' "
           "AND deprecated = 0 AND method_code IN ('9601', '9619', '9618') AND source_crs_auth_name = 'EPSG' "
           "AND target_crs_auth_name = 'EPSG' ORDER BY code");
    while (q.Step()) {
        Operation op;
        op.code = q.Int(0);
        // Both kinds are handled alike when a route is followed. Whether a step is exact or must
        // be fitted depends there on its offsets and ellipsoids, not on this label.
        op.kind = q.Int(1) == 9601 ? Operation::LongitudeRotation : Operation::GeographicOffset;
        op.source = q.Text(2).toInt();
        op.target = q.Text(3).toInt();
        op.accuracy = q.IsNull(4) ? 1e9 : q.Double(4);
        if (auto e = extents.find(op.code); e != extents.end()) {
            op.area = e->second.area;
            op.box = e->second.box;
        }
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            // Each parameter takes three columns, its code, value and unit, beginning at column 5;
            // the slots therefore start at 5, 8 and 11.
            const int base = 5 + 3 * i;
            if (q.IsNull(base))
                continue;
            const int param = q.Text(base).toInt();
            if (param != 8601 && param != 8602)
                continue;   // the height offset of 9618 does not move a position
            auto v = AngleToArcSeconds(q.Double(base + 1), q.Text(base + 2).toInt());
            ok = ok && v.has_value();
            (param == 8601 ? op.dLat : op.dLon) = v.value_or(0.0);
        }
        // Unlike a Helmert shift, an offset in degrees has to be turned into geocentric positions,
        // which needs the ellipsoid and prime meridian of both systems.
        if (ok && g.datums.count(op.source) && g.datums.count(op.target))
            data.operations[op.code] = op;
    }
}

void ReadChains(Generator& g, ShiftData& data)
{
    const std::map<int, Extent> extents = ReadExtents(g, "concatenated_operation");
    Stmt q(g.src, "SELECT c.code, c.source_crs_code, c.target_crs_code, c.accuracy, s.step_code "
                  "FROM concatenated_operation c JOIN concatenated_operation_step s "
                  "ON s.operation_auth_name = c.auth_name AND s.operation_code = c.code "
                  "WHERE c.auth_name = 'EPSG' AND c.deprecated = 0 AND c.source_crs_auth_name = 'EPSG' "
                  "AND c.target_crs_auth_name = 'EPSG' AND s.step_auth_name = 'EPSG' "
                  "ORDER BY c.code, s.step_number");
    while (q.Step()) {
        // The query returns one row per step, so the first row creates the chain and the following
        // ones rewrite the same head data and append a step. The ORDER BY on the step number is
        // what puts the steps in sequence.
        Chain& c = data.chains[q.Int(0)];
        c.code = q.Int(0);
        c.source = q.Text(1).toInt();
        c.target = q.Text(2).toInt();
        c.accuracy = q.IsNull(3) ? 1e9 : q.Double(3);
        c.steps.push_back(q.Text(4).toInt());
        if (auto e = extents.find(c.code); e != extents.end()) {
            c.area = e->second.area;
            c.box = e->second.box;
        }
    }
}

// The EPSG grid names of NTv2 grids shipped with PROJ -> (file, inverse).
std::map<QString, std::pair<QString, bool>> ShippedGrids(const Generator& g)
{
    std::map<QString, std::pair<QString, bool>> shipped;
    // The grids that are really present in the folder decide what counts as shipped; each is first
    // entered under its own file name in the forward direction.
    const QStringList files = QDir(g.opt.projDir).entryList({"*.gsb"}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        shipped[f] = {f, false};
    // The dataset may know a grid under another name than its file. Such a name is added when the
    // file exists, with a flag telling whether the file runs opposite to the named grid.
    Stmt q(g.src, "SELECT original_grid_name, old_proj_grid_name, inverse_direction FROM grid_alternatives "
                  "WHERE old_proj_grid_name IS NOT NULL ORDER BY original_grid_name");
    while (q.Step()) {
        const QString old = q.Text(1);
        if (files.contains(old))
            shipped[q.Text(0)] = {old, q.Int(2) != 0};
    }
    return shipped;
}

// Walks a chain from its source; empty when its steps do not join up or one cannot be used.
std::vector<std::pair<const Operation*, bool>> ChainSteps(const ShiftData& data, const Chain& c)
{
    std::vector<std::pair<const Operation*, bool>> steps;
    // Tracks the system reached so far. With the steps A to B and C to B in a chain from A to C,
    // the first runs forward and leaves B; the second has B as its target, so it is marked
    // backwards and leads to C.
    int at = c.source;
    for (int code : c.steps) {
        auto it = data.operations.find(code);
        // Operations hold Helmert shifts, longitude rotations and geographic offsets, so a chain
        // with a step of another kind, such as a grid, is rejected as a whole here.
        if (it == data.operations.end())
            return {};
        const Operation& op = it->second;
        if (op.source == at) {
            steps.push_back({&op, false});
            at = op.target;
        } else if (op.target == at) {
            steps.push_back({&op, true});
            at = op.source;
        } else {
            return {};
        }
    }
    // All steps may join and still end elsewhere; such a chain does not do what its head says and
    // is treated as unusable.
    if (at != c.target)
        return {};
    return steps;
}

void ReadSupersession(Generator& g, ShiftData& data)
{
    // Depends on the operations and chains having been read, because usable is built from them. It
    // decides whether a superseded transformation gives way: a replacement that cannot be used
    // here must not remove the one it replaces.
    for (const auto& [code, op] : data.operations)
        data.usable.insert(code);
    for (const auto& [code, c] : data.chains)
        if (!ChainSteps(data, c).empty())
            data.usable.insert(code);
    const auto shipped = ShippedGrids(g);
    {
        // Grids are not operations, yet a shipped one counts as usable, so a Helmert shift
        // superseded by it is not chosen.
        Stmt q(g.src, "SELECT code, grid_name FROM grid_transformation WHERE auth_name = 'EPSG' AND deprecated = 0 "
                      "AND method_code = 9615 ORDER BY code");
        while (q.Step())
            if (shipped.count(q.Text(1)))
                data.usable.insert(q.Int(0));
    }
    Stmt q(g.src, "SELECT superseded_code, replacement_code FROM supersession WHERE superseded_auth_name = 'EPSG' "
                  "AND replacement_auth_name = 'EPSG' AND same_source_target_crs = 1 AND superseded_table_name IN "
                  "('helmert_transformation', 'other_transformation', 'concatenated_operation', 'grid_transformation') "
                  "ORDER BY superseded_code, replacement_code");
    while (q.Step())
        data.replacements[q.Text(0).toInt()].push_back(q.Text(1).toInt());
}

// True when a transformation that supersedes this one, directly or through others, can be used.
bool IsReplaced(const ShiftData& data, int code)
{
    // Follows the replacements step by step. If A is replaced by an unusable B, and B by a usable
    // C, then A counts as replaced. The set of codes seen keeps a circle in the data from looping
    // endlessly.
    std::vector<int> open{code};
    std::set<int> seen{code};
    while (!open.empty()) {
        const int c = open.back();
        open.pop_back();
        auto it = data.replacements.find(c);
        if (it == data.replacements.end())
            continue;
        for (int r : it->second) {
            if (data.usable.count(r))
                return true;
            if (seen.insert(r).second)
                open.push_back(r);
        }
    }
    return false;
}

// The route turned around (from WGS 84 to the datum becomes from the datum to WGS 84).
void Reverse(Route& r)
{
    // Both the order and the directions must change. A forward then B backwards becomes B forward
    // then A backwards.
    std::reverse(r.steps.begin(), r.steps.end());
    for (auto& s : r.steps)
        s.second = !s.second;
}

QString OperationLabel(int code)
{
    return QStringLiteral("EPSG:%1").arg(code);
}

// Smaller accuracy, then larger area, then lower code (then the steps' codes) first.
bool Better(const Route& r, const Route& c)
{
    if (r.accuracy != c.accuracy)
        return r.accuracy < c.accuracy;
    if (r.area != c.area)
        return r.area > c.area;
    if (r.code != c.code)
        return r.code < c.code;
    // Routes composed of two operations all have the code 0, so they reach this line when accuracy
    // and area are equal. The label contains both operation codes and settles the choice
    // independently of the order in the list.
    return r.label < c.label;
}

// The route from a datum to WGS 84 the rule above prefers, among those given.
const Route* ChooseRoute(const std::vector<Route>& routes)
{
    // Two passes are needed because the threshold depends on the largest area. With areas of 1000,
    // 800 and 50 the limit is 750: the third is out however accurate it is, and accuracy decides
    // between the others. If all areas are 0, the limit is 0 and all take part. The result points
    // into the given vector and is null for an empty one.
    double largest = 0.0;
    for (const Route& r : routes)
        largest = std::max(largest, r.area);
    const Route* chosen = nullptr;
    for (const Route& r : routes) {
        if (r.area < 0.75 * largest)
            continue;
        if (!chosen || Better(r, *chosen))
            chosen = &r;
    }
    return chosen;
}

std::vector<Route> DirectRoutes(const ShiftData& data, int crs, bool (*take)(const Operation&))
{
    std::vector<Route> routes;
    for (const auto& [code, op] : data.operations) {
        // An operation may be defined in either direction. One given from WGS 84 is accepted too
        // and marked to be run backwards.
        const bool forward = op.source == crs && op.target == kWgs84;
        const bool backward = op.target == crs && op.source == kWgs84;
        if ((!forward && !backward) || !take(op) || IsReplaced(data, code))
            continue;
        Route r;
        r.steps = {{&op, backward}};
        r.code = code;
        r.label = OperationLabel(code);
        r.accuracy = op.accuracy;
        r.area = op.area;
        r.box = op.box;
        routes.push_back(r);
    }
    return routes;
}

std::vector<Route> ChainRoutes(const ShiftData& data, int crs)
{
    std::vector<Route> routes;
    for (const auto& [code, c] : data.chains) {
        const bool forward = c.source == crs && c.target == kWgs84;
        const bool backward = c.target == crs && c.source == kWgs84;
        if ((!forward && !backward) || IsReplaced(data, code))
            continue;
        Route r;
        r.steps = ChainSteps(data, c);
        if (r.steps.empty())
            continue;
        // ChainSteps walks from the chain's source, here WGS 84, so the list has to be turned
        // around to start at the datum.
        if (backward)
            Reverse(r);
        r.code = code;
        r.label = OperationLabel(code);
        r.accuracy = c.accuracy;
        r.area = c.area;
        r.box = c.box;
        routes.push_back(r);
    }
    return routes;
}

// Two operations through an intermediate system; the area is where both apply.
std::vector<Route> ComposedRoutes(const ShiftData& data, int crs)
{
    std::vector<Route> routes;
    auto other = [](const Operation& op, int end) { return op.source == end ? op.target : op.source; };
    // Returns a reference to a shared empty list for a system without operations, so callers can
    // loop without a check and the lookup in a const map adds no entry.
    auto at = [&](int code) -> const std::vector<const Operation*>& {
        static const std::vector<const Operation*> none;
        auto it = data.byCrs.find(code);
        return it == data.byCrs.end() ? none : it->second;
    };
    for (const Operation* p1 : at(crs)) {
        const Operation& first = *p1;
        const int c1 = first.code;
        if (IsReplaced(data, c1))
            continue;
        const int via = other(first, crs);
        // An operation leading straight to WGS 84 is a route of one step, which the earlier tiers
        // deal with; one leading back to the same system gains nothing.
        if (via == crs || via == kWgs84)
            continue;
        for (const Operation* p2 : at(via)) {
            const Operation& second = *p2;
            const int c2 = second.code;
            if (other(second, via) != kWgs84 || second.source == second.target || IsReplaced(data, c2))
                continue;
            const datumshift::Box& b1 = first.box;
            const datumshift::Box& b2 = second.box;
            // The overlap of the two boxes: the higher south and west edges with the lower north
            // and east edges. If an edge passes its opposite, the operations have no common area
            // and the pair is skipped.
            datumshift::Box box{std::max(b1.south, b2.south), std::min(b1.north, b2.north), std::max(b1.west, b2.west),
                                std::min(b1.east, b2.east)};
            if (box.south > box.north || box.west > box.east)
                continue;   // (areas across the antimeridian are not joined)
            Route r;
            // The first step runs backwards unless it starts at the datum, the second unless it
            // starts at the intermediate system.
            r.steps = {{&first, first.source != crs}, {&second, second.source != via}};
            r.label = OperationLabel(c1) + " + " + OperationLabel(c2) + QStringLiteral(" through EPSG:%1").arg(via);
            // The errors of both steps are added, so 5 and 3 metres count as 8. If one is unknown,
            // its 1e9 dominates the sum and the route ranks behind those with stated accuracies.
            r.accuracy = first.accuracy + second.accuracy;
            r.box = box;
            const double width = box.east - box.west;
            r.area = (box.north - box.south) * width;
            routes.push_back(r);
        }
    }
    return routes;
}

datumshift::Ellipsoid EllipsoidOf(const Generator& g, int crs)
{
    // Both lookups throw for an unknown key. Callers pass systems already found in g.datums, and
    // ReadDatums guarantees the ellipsoid.
    const auto& e = g.ellipsoids.at(g.datums.at(crs).ellipsoid);
    return {e.first, e.second};
}

// The route as steps between geocentric coordinates referred to Greenwich; false when a system on
// the way is unknown.
bool RouteSteps(const Generator& g, const Route& r, int crs, std::vector<datumshift::Step>& out)
{
    int at = crs;
    for (const auto& [op, backwards] : r.steps) {
        const int from = backwards ? op->target : op->source;
        const int to = backwards ? op->source : op->target;
        // Guards the joint between steps: an operation that does not start where the previous one
        // ended makes the route unusable.
        if (from != at)
            return false;
        at = to;
        datumshift::Step s;
        if (op->kind == Operation::Helmert || op->kind == Operation::MolodenskyBadekas) {
            s.affine = datumshift::ToAffine(op->helmert);
            // Inverts the affine map itself. Merely negating the seven parameters would be an
            // approximation, since rotation and scale also act on the translation.
            if (backwards)
                s.affine = datumshift::Inverse(s.affine);
            out.push_back(s);
            continue;
        }
        if (!g.datums.count(from) || !g.datums.count(to))
            return false;
        // Offsets of longitudes referred to each system's own prime meridian, turned to Greenwich.
        const double sign = backwards ? -1.0 : 1.0;
        const double pmFrom = g.meridians.at(g.datums.at(from).prime) * 3600.0;
        const double pmTo = g.meridians.at(g.datums.at(to).prime) * 3600.0;
        // A Greenwich longitude is the system's own longitude plus its prime meridian, so the
        // offset between Greenwich longitudes gains the difference of the meridians. From a
        // Paris-based system to its Greenwich partner, the offset is 8414.025 arc-seconds with
        // pmFrom = 8414.025 and pmTo = 0: the sum is 0, as the point itself does not move.
        const double dLon = sign * op->dLon + pmTo - pmFrom;
        const double dLat = sign * op->dLat;
        const datumshift::Ellipsoid eFrom = EllipsoidOf(g, from), eTo = EllipsoidOf(g, to);
        // With one ellipsoid and no change of latitude, the offset is exactly a turn about the
        // polar axis and stays affine. A change of latitude or ellipsoid is not, and marks the
        // step as geographic, so ApplyRoute has to fit parameters.
        if (dLat == 0.0 && eFrom.a == eTo.a && eFrom.invf == eTo.invf) {
            s.affine = datumshift::LongitudeRotation(dLon);
        } else {
            s.geographic = true;
            s.dLat = dLat / 3600.0;
            s.dLon = dLon / 3600.0;
            s.from = eFrom;
            s.to = eTo;
        }
        out.push_back(s);
    }
    // The route must also arrive at WGS 84. When false is returned, out may hold some steps
    // already, and the caller discards it.
    return at == kWgs84;
}

struct ShiftCounts {
    int molodensky = 0, inverted = 0, composed = 0, fitted = 0;
    // The largest residuals in metres over the composed and the fitted datums, for the closing
    // line of main.
    double worstComposed = 0.0, worstFitted = 0.0;
};

// Sets the datum's parameters from the route; false when the route cannot be followed.
bool ApplyRoute(Generator& g, int crs, const Route& r, ShiftCounts& counts)
{
    // The datum exists already, so this access adds nothing to the map. That matters because the
    // callers are iterating over g.datums at this moment.
    Datum& d = g.datums[crs];
    const Operation& first = *r.steps.front().first;
    datumshift::Helmert h;
    // A single forward Helmert or Molodensky-Badekas operation already has the wanted form. Its
    // parameters are copied as they are, which avoids the rounding of a detour through an affine
    // map.
    const bool plain = r.steps.size() == 1 && !r.steps.front().second &&
                       (first.kind == Operation::Helmert || first.kind == Operation::MolodenskyBadekas);
    double residual = 0.0;
    const char* how = nullptr;
    if (plain) {
        h = first.helmert;
        if (first.kind == Operation::MolodenskyBadekas) {
            ++counts.molodensky;
            how = "Molodensky-Badekas";
        }
    } else {
        std::vector<datumshift::Step> steps;
        if (!RouteSteps(g, r, crs, steps))
            return false;
        // The test points lie in the route's area of use on the datum's own ellipsoid, because
        // that is where positions enter the chain.
        const std::vector<datumshift::Vec3> points = datumshift::SamplePoints(r.box, EllipsoidOf(g, crs));
        // Affine steps multiply out to one map whose seven parameters can be read off directly.
        // The residual shows what the Helmert form loses against the full chain.
        if (datumshift::IsAffine(steps)) {
            h = datumshift::ToHelmert(datumshift::Compose(steps));
            residual = datumshift::Residual(steps, h, points);
            if (r.steps.size() == 1) {
                ++counts.inverted;
                how = "inverted";
            } else {
                ++counts.composed;
                counts.worstComposed = std::max(counts.worstComposed, residual);
                how = "composed";
            }
        } else {
            // A geographic offset is no affine map, so the parameters are the least-squares ones
            // for the sample points and hold for the area of use, not for the whole earth.
            h = datumshift::Fit(steps, points);
            residual = datumshift::Residual(steps, h, points);
            ++counts.fitted;
            counts.worstFitted = std::max(counts.worstFitted, residual);
            how = "fitted";
        }
    }
    const double p[7] = {h.t[0], h.t[1], h.t[2], h.r[0], h.r[1], h.r[2], h.s};
    std::copy(std::begin(p), std::end(p), d.p);
    // Without any rotation or scale the row is stored as three translations. The method is set
    // only after the route was followed, so a failed attempt leaves the datum at 0 for the next
    // candidate.
    const bool seven = p[3] != 0 || p[4] != 0 || p[5] != 0 || p[6] != 0;
    d.method = seven ? 2 : 1;
    if (plain && how)
        std::printf("datum %d %s: %s (%s, exact)\n", crs, qPrintable(d.name), qPrintable(r.label), how);
    else if (how && std::strcmp(how, "inverted") != 0)
        std::printf("datum %d %s: %s (%s), largest residual %.4f m over the area of use\n", crs,
                    qPrintable(d.name), qPrintable(r.label), how, residual);
    return true;
}

bool TakeHelmert(const Operation& op)
{
    return op.kind == Operation::Helmert || op.kind == Operation::MolodenskyBadekas;
}

bool TakeGeographic(const Operation& op)
{
    return op.kind == Operation::LongitudeRotation || op.kind == Operation::GeographicOffset;
}

ShiftData ReadShiftData(Generator& g)
{
    ShiftData data;
    // The order matters: ReadSupersession judges chains by the operations already loaded, and
    // byCrs takes addresses of operations that must not be replaced afterwards. The loop runs in
    // code order, so the lists are sorted by code as well.
    ReadHelmertOperations(g, data);
    ReadGeographicOperations(g, data);
    ReadChains(g, data);
    ReadSupersession(g, data);
    for (const auto& [code, op] : data.operations) {
        data.byCrs[op.source].push_back(&op);
        data.byCrs[op.target].push_back(&op);
    }
    return data;
}

// Tier 1: one Helmert or Molodensky-Badekas transformation.
void ChooseHelmertShifts(Generator& g, const ShiftData& data, ShiftCounts& counts)
{
    for (const auto& [crs, d] : g.datums) {
        if (crs == kWgs84)
            continue;
        const std::vector<Route> routes = DirectRoutes(data, crs, TakeHelmert);
        // The result of ApplyRoute needs no check here: a single Helmert step between the datum
        // and WGS 84 can be followed in either direction.
        if (const Route* r = ChooseRoute(routes))
            ApplyRoute(g, crs, *r, counts);
    }
}

// Tiers 2 and 3, for datums still without a shift.
void ChooseChainedShifts(Generator& g, const ShiftData& data, ShiftCounts& counts)
{
    for (const auto& [crs, d] : g.datums) {
        // The method is also set for datums that got an NTv2 grid or the parameters of their
        // Greenwich partner, so these are passed over too.
        if (crs == kWgs84 || d.method != 0)
            continue;
        // Named chains and single geographic operations form one list and compete under the same
        // rule, with no preference for either kind.
        std::vector<Route> routes = ChainRoutes(data, crs);
        for (Route& r : DirectRoutes(data, crs, TakeGeographic))
            routes.push_back(std::move(r));
        // A chain that cannot be followed gives way to the next best.
        bool done = false;
        // Each failed attempt removes one route, so the loop ends. ChooseRoute works out its area
        // limit again from those left, which may admit routes that were too small before. The
        // index is taken from the pointer before erasing makes it invalid.
        while (!routes.empty() && !done) {
            const Route* r = ChooseRoute(routes);
            done = ApplyRoute(g, crs, *r, counts);
            if (!done)
                routes.erase(routes.begin() + (r - routes.data()));
        }
        if (done)
            continue;
        routes = ComposedRoutes(data, crs);
        // Reached only when no named chain or offset worked. The loop is the same as above over
        // the composed routes.
        while (!routes.empty() && !done) {
            const Route* r = ChooseRoute(routes);
            done = ApplyRoute(g, crs, *r, counts);
            if (!done)
                routes.erase(routes.begin() + (r - routes.data()));
        }
    }
}

// NTv2 grids shipped with PROJ that EPSG names for a datum to WGS 84 (or to a system that
// coincides with WGS 84 at the grid's accuracy: ETRS89, RGF93, NZGD2000).
void ApplyShiftGrids(Generator& g)
{
    const auto shipped = ShippedGrids(g);
    // Besides WGS 84 itself, these systems are accepted as the end of a grid shift.
    const std::set<int> nearWgs84 = {4326, 4258, 4171, 4167};
    Stmt q(g.src, "SELECT code, source_crs_code, target_crs_code, grid_name FROM grid_transformation "
                "WHERE auth_name = 'EPSG' AND deprecated = 0 AND method_code = 9615 "
                "AND source_crs_auth_name = 'EPSG' AND target_crs_auth_name = 'EPSG' ORDER BY code");
    while (q.Step()) {
        auto it = shipped.find(q.Text(3));
        if (it == shipped.end())
            continue;
        const int s = q.Text(1).toInt(), t = q.Text(2).toInt();
        int crs = 0;
        // The flag combines two reversals: the shipped file may run opposite to the named grid,
        // and the grid may be defined towards the datum instead of away from it. If both apply
        // they cancel out, and the method becomes 5, forward.
        bool inverse = it->second.second;
        if (nearWgs84.count(t) && !nearWgs84.count(s))
            crs = s;
        else if (nearWgs84.count(s) && !nearWgs84.count(t)) {
            crs = t;
            inverse = !inverse;
        }
        // If both ends or neither end are near WGS 84, crs is still 0 and nothing is found. A
        // datum that has a grid keeps it, so the lowest code wins; one with Helmert parameters
        // changes to the grid method and keeps the numbers in p.
        auto d = g.datums.find(crs);
        if (d == g.datums.end() || d->second.method >= 5)
            continue;
        d->second.method = inverse ? 6 : 5;
        d->second.file = it->second.first;
    }
}

// Systems that differ from a Greenwich system only by their prime meridian (NTF (Paris),
// S-JTSK (Ferro), Monte Mario (Rome), ...) are tied to it by a longitude rotation, and the
// parameters to WGS 84 are given for the Greenwich system only. The pipeline turns longitudes
// to Greenwich before the datum step, so such a system takes its partner's parameters.
void ApplyPrimeMeridianPartners(Generator& g)
{
    Stmt q(g.src, "SELECT source_crs_code, target_crs_code FROM other_transformation WHERE auth_name = 'EPSG' "
                "AND deprecated = 0 AND method_code = '9601' AND source_crs_auth_name = 'EPSG' "
                "AND target_crs_auth_name = 'EPSG' ORDER BY code");
    while (q.Step()) {
        auto from = g.datums.find(q.Text(0).toInt());
        auto to = g.datums.find(q.Text(1).toInt());
        if (from == g.datums.end() || to == g.datums.end())
            continue;
        Datum& d = from->second;
        const Datum& partner = to->second;
        // Copies only from a Greenwich system that has a shift to one on another meridian that has
        // none. Both must use the same ellipsoid, otherwise the parameters would move the
        // positions differently.
        if (d.method != 0 || partner.method == 0 || d.prime == 8901 || partner.prime != 8901 ||
            d.ellipsoid != partner.ellipsoid)
            continue;
        // Takes over the method with the parameters and the file, so a partner served by an NTv2
        // grid passes on that grid. This is why the grids have to be assigned before.
        d.method = partner.method;
        std::copy(std::begin(partner.p), std::end(partner.p), d.p);
        d.file = partner.file;
    }
}

void WriteDatums(Generator& g)
{
    Stmt ins(g.dst, "INSERT INTO tblDatums ( numId, strDatum, strFile, numEllipsoid, numPrime, numMethod, "
                  "dblDeltaX, dblDeltaY, dblDeltaZ, dblRotationX, dblRotationY, dblRotationZ, dblScaleFactor ) "
                  "VALUES ( ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13 )");
    for (auto& [code, d] : g.datums) {
        // WGS 84 is the target of all shifts, so its row is written with method 0 and zeros, and
        // it is not counted among the datums without parameters.
        if (code == 4326) {
            d.method = 0;
            std::fill(std::begin(d.p), std::end(d.p), 0.0);
        }
        if (d.method == 0 && code != 4326)
            ++g.nullDatums;
        else if (d.method == 1 || d.method == 2)
            ++g.helmertDatums;
        else if (d.method >= 5)
            ++g.gridDatums;
        ins.Bind(1, code).Bind(2, d.name).Bind(3, d.file).Bind(4, d.ellipsoid).Bind(5, d.prime).Bind(6, d.method);
        // The seven parameters fill ?7 to ?13 in the order of Datum::p: translations, rotations,
        // scale.
        for (int i = 0; i < 7; ++i)
            ins.Bind(7 + i, d.p[i]);
        ins.Run();
    }
}

void WriteProjectionMethods(Generator& g)
{
    Stmt ins(g.dst, "INSERT INTO tblProjections ( numId, strProjection, numFields ) VALUES ( ?1, ?2, ?3 )");
    for (const Method& m : kMethods) {
        ins.Bind(1, m.code).Bind(2, QString::fromLatin1(m.name)).Bind(3, m.fields);
        ins.Run();
    }
}

// Projected systems whose method and parameters the program serves.
void WriteProjectedSystems(Generator& g)
{
    // Columns 4 to 24 hold seven parameters of three columns each, 25 the unit of the first axis
    // and 26 the name of one area of use. The loop below counts on these positions, so a column
    // inserted before them shifts its indexes.
    Stmt q(g.src,
           "SELECT p.code, p.name, p.geodetic_crs_code, c.method_code, "
           "c.param1_code, c.param1_value, c.param1_uom_code, c.param2_code, c.param2_value, c.param2_uom_code, "
           "c.param3_code, c.param3_value, c.param3_uom_code, c.param4_code, c.param4_value, c.param4_uom_code, "
           "c.param5_code, c.param5_value, c.param5_uom_code, c.param6_code, c.param6_value, c.param6_uom_code, "
           "c.param7_code, c.param7_value, c.param7_uom_code, "
           "(SELECT a.uom_code FROM axis a WHERE a.coordinate_system_auth_name = p.coordinate_system_auth_name "
           "  AND a.coordinate_system_code = p.coordinate_system_code ORDER BY a.coordinate_system_order LIMIT 1), "
           "(SELECT e.name FROM usage u JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
           "  WHERE u.object_table_name = 'projected_crs' AND u.object_auth_name = p.auth_name "
           "  AND u.object_code = p.code ORDER BY e.code LIMIT 1) "
           "FROM projected_crs p JOIN conversion_table c ON c.auth_name = p.conversion_auth_name "
           "AND c.code = p.conversion_code WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 "
           "AND p.geodetic_crs_auth_name = 'EPSG' AND c.method_auth_name = 'EPSG' ORDER BY p.code");
    Stmt ins(g.dst, "INSERT INTO tblGrids ( numId, strGrid, numCountry, numProjection, numDatum, numLocal, "
                  "numCorrection, numUnitsH, numUnitsV, dblScale, dblFalseEasting, dblFalseNorthing, "
                  "dblLatitudeOrigin, dblLongitudeOrigin, dblParallelNorth, dblParallelSouth, dblAzimuth, "
                  "dblRectifiedGrid ) VALUES ( ?1, ?2, ?3, ?4, ?5, 0, 0, ?6, 9001, ?7, ?8, ?9, ?10, ?11, ?12, "
                  "?13, ?14, ?15 )");
    while (q.Step()) {
        const int code = q.Int(0);
        const int datum = q.Text(2).toInt();
        auto m = kEpsgMethods.find(q.Text(3).toInt());
        if (m == kEpsgMethods.end()) {
            ++g.skippedMethod;
            continue;
        }
        // The unit of the first axis is the unit of the whole grid; the metre is assumed when the
        // coordinate system has no axis listed.
        const int unitH = q.IsNull(25) ? 9001 : q.Text(25).toInt();
        const auto unitIt = g_units.find(unitH);
        // The row in tblGrids points to a datum and a unit, so a system whose geographic system
        // was dropped, or whose axis is not a length, is left out and counted.
        if (!g.datums.count(datum) || unitIt == g_units.end() || unitIt->second.type != "length") {
            ++g.skippedOther;
            continue;
        }
        double v[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        bool ok = true;
        for (int i = 0; i < 7 && ok; ++i) {
            const int base = 4 + i * 3;
            if (q.IsNull(base))
                continue;
            const int param = q.Text(base).toInt();
            const double value = q.Double(base + 1);
            const int uom = q.Text(base + 2).toInt();
            auto f = kEpsgParams.find(param);
            // A parameter without a field of its own rejects the system. Ignoring it would write a
            // grid that looks complete but computes other coordinates.
            if (f == kEpsgParams.end()) {
                ok = false;
                break;
            }
            std::optional<double> r;
            // False easting and northing are converted into the unit of the grid, not into metres:
            // 500000 metres on a grid in US survey feet is stored as 1640416.667. Scales become
            // factors, and the remaining fields are angles in degrees.
            switch (f->second) {
            case F_FE:
            case F_FN: r = LengthTo(value, uom, unitH); break;
            case F_SCALE: r = ScaleToUnity(value, uom); break;
            default: r = AngleToDegrees(value, uom); break;
            }
            if (!r) {
                ok = false;
                break;
            }
            v[f->second] = *r;
        }
        if (!ok) {
            ++g.skippedOther;
            continue;
        }
        int projection = m->second;
        // Hotine variant B with its centre line due east and the grid rectified by a quarter turn
        // is the oblique conformal cylinder of the Swiss and Hungarian grids.
        if (projection == 180 && v[F_AZ] == 90.0 && v[F_RECT] == 90.0) {
            // The mask of method 190 has neither azimuth nor rectified angle, so both are cleared
            // along with the change of method.
            projection = 190;
            v[F_AZ] = v[F_RECT] = 0.0;
        }
        // Methods without a scale parameter of their own but a scale in their mask work at
        // unity (the pseudo Mercator, the polar stereographic given by its standard parallel).
        if ((q.Text(3).toInt() == 1024 || q.Text(3).toInt() == 9829) && v[F_SCALE] == 0.0)
            v[F_SCALE] = 1.0;
        // Bonne's standard parallel is its latitude of origin.
        if (projection == 320 || projection == 321)
            v[F_SP1] = v[F_LATO];
        // Latitudes and longitudes of a projection centre share the origin columns, because
        // kEpsgParams maps both to F_LATO and F_LONO. The first standard parallel goes to
        // dblParallelNorth and the second to dblParallelSouth.
        ins.Bind(1, code).Bind(2, q.Text(1)).Bind(3, g.CountryOfArea(q.Text(26))).Bind(4, projection)
            .Bind(5, datum).Bind(6, unitH).Bind(7, v[F_SCALE]).Bind(8, v[F_FE]).Bind(9, v[F_FN])
            .Bind(10, v[F_LATO]).Bind(11, v[F_LONO]).Bind(12, v[F_SP1]).Bind(13, v[F_SP2]).Bind(14, v[F_AZ])
            .Bind(15, v[F_RECT]);
        ins.Run();
        ++g.gridRows;
        // Counted after the change of method above, so the summary shows the method that was
        // written.
        ++g.perMethod[projection];
    }
}

// Time-dependent frame transformations between datums of the table.
void WriteFrames(Generator& g)
{
    // The ends of such a transformation may be other than geographic 2D systems, so the query goes
    // through their datums to the geographic 2D systems on the same datum. That can give several
    // pairs for one transformation.
    Stmt q(g.src,
           "SELECT h.code, h.name, gs.code, gt.code, h.method_code, h.epoch, h.epoch_uom_code, "
           "h.tx, h.ty, h.tz, h.translation_uom_code, h.rx, h.ry, h.rz, h.rotation_uom_code, h.scale_difference, "
           "h.scale_difference_uom_code, h.rate_tx, h.rate_ty, h.rate_tz, h.rate_translation_uom_code, "
           "h.rate_rx, h.rate_ry, h.rate_rz, h.rate_rotation_uom_code, h.rate_scale_difference, "
           "h.rate_scale_difference_uom_code "
           "FROM helmert_transformation h "
           "JOIN geodetic_crs s ON s.auth_name = h.source_crs_auth_name AND s.code = h.source_crs_code "
           "JOIN geodetic_crs t ON t.auth_name = h.target_crs_auth_name AND t.code = h.target_crs_code "
           "JOIN geodetic_crs gs ON gs.datum_auth_name = s.datum_auth_name AND gs.datum_code = s.datum_code "
           "  AND gs.type = 'geographic 2D' AND gs.deprecated = 0 AND gs.auth_name = 'EPSG' "
           "JOIN geodetic_crs gt ON gt.datum_auth_name = t.datum_auth_name AND gt.datum_code = t.datum_code "
           "  AND gt.type = 'geographic 2D' AND gt.deprecated = 0 AND gt.auth_name = 'EPSG' "
           "WHERE h.auth_name = 'EPSG' AND h.deprecated = 0 AND h.method_code IN (1053, 1056) "
           "AND h.rate_tx IS NOT NULL ORDER BY h.code, gs.code, gt.code");
    Stmt ins(g.dst, "INSERT INTO tblFrames ( numId, numSrc, numDst, strDescription, dblEpoch, dblConstTx, "
                  "dblConstTy, dblConstTz, dblConstRx, dblConstRy, dblConstRz, dblConstK0, dblRateTx, dblRateTy, "
                  "dblRateTz, dblrateRx, dblRateRy, dblRateRz, dblrateK0 ) VALUES ( ?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                  "?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19 )");
    std::set<int> done;
    while (q.Step()) {
        const int code = q.Int(0);
        // The transformation code is the primary key of tblFrames, so one pair per transformation
        // can be written: the first in code order whose two systems are both in tblDatums.
        if (done.count(code) || !g.datums.count(q.Int(2)) || !g.datums.count(q.Int(3)))
            continue;
        const bool frame = q.Int(4) == 1056;   // coordinate frame: rotations change sign
        const int tu = q.Text(10).toInt(), ru = q.Text(14).toInt(), su = q.Text(16).toInt();
        const int rtu = q.Text(20).toInt(), rru = q.Text(24).toInt(), rsu = q.Text(26).toInt();
        // Rates are per year; their units are length, angle or scale units per year, whose
        // factors the dataset gives in the base unit per second: scale them back to per year.
        auto rate = [&](int col, int uom, char kind) -> std::optional<double> {
            auto it = g_units.find(uom);
            if (it == g_units.end() || !it->second.factor)
                return std::nullopt;
            // Undoes the "per second" of the dataset. A unit of one metre per year has the factor
            // 1/31556925.445, which becomes 1 again, so a rate of 0.002 stays 0.002 metres per
            // year.
            const double perYear = *it->second.factor * 31556925.445;
            const double v = q.IsNull(col) ? 0.0 : q.Double(col);
            if (kind == 'l') return v * perYear;                                   // m/yr
            if (kind == 'a') return v * perYear * 180.0 / kPi * 3600.0;            // arc-seconds/yr
            return v * perYear * 1e6;                                              // ppm/yr
        };
        // The order equals that of the columns from ?6 on: 0 to 2 translations, 3 to 5 rotations,
        // 6 scale, then 7 to 9, 10 to 12 and 13 for their rates. The sign change and the scaling
        // below pick entries by these indexes.
        std::optional<double> vals[14];
        for (int i = 0; i < 3; ++i) {
            vals[i] = LengthTo(q.IsNull(7 + i) ? 0.0 : q.Double(7 + i), tu, 9001);
            vals[3 + i] = AngleToArcSeconds(q.IsNull(11 + i) ? 0.0 : q.Double(11 + i), ru);
            vals[7 + i] = rate(17 + i, rtu, 'l');
            vals[10 + i] = rate(21 + i, rru, 'a');
        }
        vals[6] = ScaleToPpm(q.IsNull(15) ? 0.0 : q.Double(15), su);
        vals[13] = rate(25, rsu, 's');
        // Rates make no sense without the epoch they count from, so a row without one is dropped,
        // as is a row with a unit that cannot be converted.
        bool ok = !q.IsNull(5);
        for (auto& v : vals)
            ok = ok && v.has_value();
        if (!ok)
            continue;
        // Both the rotations and their rates change sign, since the convention applies to the
        // rotation at every moment.
        if (frame)
            for (int i : {3, 4, 5, 10, 11, 12})
                *vals[i] = -*vals[i];
        // Rotations and the scale term are kept in thousandths of the units the program shows:
        // milli-arc-seconds and parts per billion (and the same per year).
        for (int i : {3, 4, 5, 6, 10, 11, 12, 13})
            *vals[i] *= 1000.0;
        done.insert(code);
        ins.Bind(1, code).Bind(2, q.Int(2)).Bind(3, q.Int(3)).Bind(4, q.Text(1)).Bind(5, q.Double(5));
        for (int i = 0; i < 14; ++i)
            ins.Bind(6 + i, *vals[i]);
        ins.Run();
        ++g.frameRows;
    }
}

// The EGM96 geoid model, and the NTv2 grids staged beside it.
void WriteGeoidsAndGrids(Generator& g)
{
    // A geoid grid that cannot be converted is reported but does not stop the run. The row is
    // inserted after a successful conversion, so the table does not list a model without its file.
    if (ConvertGtx(g.opt.projDir + "/egm96_15.gtx", g.out.filePath("Geoids/egm96_15.geo"))) {
        Stmt ins(g.dst, "INSERT INTO tblGeoidModels ( numId, strDescription, strFile, numCountry ) "
                      "VALUES ( 1, 'EGM96 (15 minutes)', 'egm96_15.geo', 1 )");
        ins.Run();
        ++g.geoidRows;
    } else {
        std::fprintf(stderr, "GeoDbGenerator: egm96_15.gtx not converted; no geoid model is listed\n");
    }
    // All grids of the folder are staged, including those no datum uses. A failed copy ends the
    // run, because tblDatums may name the file.
    const QStringList files = QDir(g.opt.projDir).entryList({"*.gsb"}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        if (!CopyReplacing(g.opt.projDir + "/" + f, g.out.filePath("NTv2/" + f)))
            Fail("cannot stage " + f.toStdString());
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    // Options come in pairs of name and value. The condition i + 1 < argc ensures that the value
    // exists, so a single word left at the end is not looked at.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--proj-dir") o.projDir = value;
        else if (key == "--iso") o.isoPath = value;
        else if (key == "--flags") o.flagsDir = value;
        else if (key == "--out") o.outDir = value;
        else Fail("unknown option " + key);
    }
    if (o.projDir.isEmpty() || o.outDir.isEmpty())
        Fail("usage: GeoDbGenerator --proj-dir DIR --iso FILE --flags DIR --out DIR");
    return o;
}

void PrintSummary(const Generator& g)
{
    std::printf("geo.db: %zu ellipsoids, %zu prime meridians, %zu datums (%d with parameters, %d with NTv2 grids, "
                "%d without parameters), %d projected systems (%d of unserved methods and %d with unusable "
                "parameters left out), %zu countries, %d units, %d frame transformations, %d geoid models\n",
                g.ellipsoids.size(), g.meridians.size(), g.datums.size(), g.helmertDatums, g.gridDatums,
                g.nullDatums, g.gridRows, g.skippedMethod, g.skippedOther, g.countries.size(), g.unitRows,
                g.frameRows, g.geoidRows);
    std::printf("projected systems per method:");
    for (const auto& [code, count] : g.perMethod)
        std::printf(" %d:%d", code, count);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    Generator g;
    g.opt = ParseOptions(argc, argv);
    g.out = QDir(g.opt.outDir);
    // Creates the folders the later steps write into; existing ones are left as they are.
    for (const char* sub : {"Database", "Geoids", "NTv2", "Flags", "Grids", "Nadcon"})
        g.out.mkpath(QString::fromLatin1(sub));

    if (sqlite3_open_v2((g.opt.projDir + "/proj.db").toUtf8().constData(), &g.src, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        Fail("cannot open proj.db in " + g.opt.projDir.toStdString());

    // The database is written beside its final name and renamed over it once complete.
    const QString dbPath = g.out.filePath("Database/geo.db");
    const QString tmpPath = dbPath + ".tmp";
    // A file left by an aborted run would be opened as it is, and creating the tables in it would
    // then fail.
    QFile::remove(tmpPath);
    if (sqlite3_open(tmpPath.toUtf8().constData(), &g.dst) != SQLITE_OK)
        Fail("cannot create " + tmpPath.toStdString());
    // Giving up the journal and the disk synchronisation makes the bulk insert faster. A crash can
    // spoil the temporary file, but such a run does not get as far as renaming it. The journal
    // mode has to be set outside a transaction, hence before BEGIN.
    Exec(g.dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    Exec(g.dst, kSchema);
    // One transaction spans all inserts; otherwise SQLite would commit each row by itself, which
    // is far slower.
    Exec(g.dst, "BEGIN");

    ReadUnits(g);
    WriteUnits(g);
    WriteCountries(g);
    WriteEllipsoids(g);
    WritePrimeMeridians(g);
    ReadDatums(g);
    const ShiftData shiftData = ReadShiftData(g);
    ShiftCounts shiftCounts;
    // The order of these four calls sets the precedence. Single Helmert shifts come first, grids
    // then replace their method, partners inherit either, and chains serve the datums that are
    // still at method 0.
    ChooseHelmertShifts(g, shiftData, shiftCounts);
    ApplyShiftGrids(g);
    ApplyPrimeMeridianPartners(g);
    ChooseChainedShifts(g, shiftData, shiftCounts);
    WriteDatums(g);
    WriteProjectionMethods(g);
    WriteProjectedSystems(g);
    WriteFrames(g);
    WriteGeoidsAndGrids(g);

    Exec(g.dst, "COMMIT");
    // Both databases are closed before the rename, since some platforms do not allow an open file
    // to be renamed.
    sqlite3_close(g.dst);
    sqlite3_close(g.src);
    // QFile::rename does not replace an existing file, so the previous database is removed first.
    // This happens after the commit, so a run that fails earlier leaves the old database in place.
    QFile::remove(dbPath);
    if (!QFile::rename(tmpPath, dbPath))
        Fail("cannot write " + dbPath.toStdString());
    PrintSummary(g);
    std::printf("datum shifts: %d from Molodensky-Badekas, %d inverted from WGS 84, %d composed from chains "
                "(largest residual %.4f m), %d fitted to chains with geographic offsets (largest residual %.3f m)\n",
                shiftCounts.molodensky, shiftCounts.inverted, shiftCounts.composed, shiftCounts.worstComposed,
                shiftCounts.fitted, shiftCounts.worstFitted);
    return 0;
}
