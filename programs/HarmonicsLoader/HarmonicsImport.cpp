/*
 * Reads station records from a tide file through libtcd and inserts them, with their harmonic
 * constituents, into SQLite tables. ImportTideFile opens the tide file, then the database, begins
 * a transaction, and passes each record through the type and unit filters before converting and
 * storing it. Local guard objects roll back and close on early returns, so the order of their
 * declarations matters. LoadCountryTable has to run beforehand, because the import looks up
 * country ids only in the table it is given.
 */
#include "HarmonicsImport.h"

#include <QFile>
#include <cmath>
#include <cstdlib>

#include "foundation/SQLite.h"

extern "C" {
#include <tcd.h>
}

namespace harmonics {
namespace {

constexpr std::int32_t kWorldCountry = 1;
constexpr double kFootMetres = 0.3048;

// Text of the tide library: 8-bit, ISO 8859-1.
QString TcdText(const char* text)
{
    // A null unit text becomes "Unknown", which matches no unit name, so the station falls to the
    // metre default.
    return text ? QString::fromLatin1(text) : QStringLiteral("Unknown");
}

// A value of the file as the statements of the tables have always written it: six decimals.
double Sixth(float value)
{
    // Widening a float shows its binary error: 0.1f becomes 0.10000000149, times 1e6 rounds to
    // 100000, and the division gives 0.1 again.
    return std::round(static_cast<double>(value) * 1e6) / 1e6;
}

// Ends a transaction on every way out of the import.
class CTransaction {
public:
    explicit CTransaction(CSQLite& db)
        : m_db(db)
    {
        m_open = m_db.ExecuteA("BEGIN") == 0;
    }
    ~CTransaction()
    {
        if (m_open)
            m_db.ExecuteA("ROLLBACK");
    }
    bool IsOpen() const { return m_open; }
    bool Commit()
    {
        // Cleared before COMMIT runs, so the destructor issues no ROLLBACK once a commit was
        // attempted, whatever its result.
        m_open = false;
        return m_db.ExecuteA("COMMIT") == 0;
    }

private:
    CSQLite& m_db;
    bool m_open = false;
};

// The tide library keeps one open database in static state; this closes it on every way out.
struct STideFileCloser {
    ~STideFileCloser() { close_tide_db(); }
};

} // namespace

CountryTable LoadCountryTable(const QString& geoDbPath)
{
    CountryTable table;
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(geoDbPath) != 0)
        return table;
    // Any result other than 1 ends the loop, so an error partway leaves the table with the rows
    // read so far.
    for (int row = db.QueryA("SELECT * FROM `tblCountries`;"); row == 1; row = db.NextRow()) {
        QString name;
        int id = 0;
        db.GetFieldString("strCountry", name);
        db.GetFieldInt("numId", id);
        table.emplace(name, id);   // the first row of a name wins
    }
    db.EndQuery();
    db.Close();
    return table;
}

std::int32_t LevelUnitCode(const QString& levelUnits)
{
    // A case-sensitive substring test: "meters" matches, "Meters" does not and gives 0, which the
    // import stores as 9001.
    if (levelUnits.contains(QLatin1String("meter")))
        return 9001;
    if (levelUnits.contains(QLatin1String("feet")))
        return 9002;
    return 0;
}

bool IsCurrentUnit(const QString& levelUnits)
{
    return levelUnits.contains(QLatin1String("knots"), Qt::CaseInsensitive);
}

QString CurrentsText(const SImportResult& result)
{
    if (result.currents == 0)
        return QString();
    QString names = result.currentNames.join(QStringLiteral(", "));
    // With 8 current stations and 5 names kept, this adds " and 3 more".
    if (result.currents > result.currentNames.size())
        names += QStringLiteral(" and %1 more").arg(result.currents - result.currentNames.size());
    // The names are filled in last, so a percent sign and digit inside a station name is not taken
    // for a placeholder by a later arg().
    return QStringLiteral("%1 station(s) imported. %2 current station(s) of the file were passed over: their levels are "
                          "speeds in knots, no water levels (%3).")
        .arg(result.stations)
        .arg(result.currents)
        .arg(names);
}

double ZoneOffsetHours(std::int32_t hhmm)
{
    // Hours and minutes are split from the magnitude and the sign is put back at the end: 545
    // gives 5 + 45/60 = 5.75.
    const std::int32_t magnitude = std::abs(hhmm);
    const double hours = magnitude / 100 + (magnitude % 100) / 60.0;
    return hhmm < 0 ? -hours : hours;
}

SImportResult ImportTideFile(const QString& tidePath, const QString& geoDbPath, const CountryTable& countries)
{
    SImportResult result;
    // The library opens the file for reading and writing when it can; the import only reads, so
    // a file it cannot read is refused here first.
    QByteArray path = QFile::encodeName(tidePath);
    if (tidePath.isEmpty() || !QFile(tidePath).open(QIODevice::ReadOnly) || !open_tide_db(path.data())) {
        result.status = SImportResult::TideFileFailed;
        result.error = QStringLiteral("Failed to open tide file: %1").arg(tidePath);
        return result;
    }
    // Made only after the open succeeded, and ahead of the database objects: locals are destroyed
    // in reverse order, so a rollback comes first and the tide file closes last.
    STideFileCloser closer;
    const DB_HEADER_PUBLIC header = get_tide_db_header();
    // The amplitude and epoch arrays of a record hold MAX_CONSTITUENTS entries, so a larger count
    // in the header must not drive the loop below.
    const std::int32_t constituentCount = static_cast<std::int32_t>(std::min<NV_U_INT32>(header.constituents, MAX_CONSTITUENTS));

    CSQLite db;
    if (db.Initialize() != 0 || db.Open(geoDbPath) != 0) {
        result.status = SImportResult::DatabaseFailed;
        result.error = db.GetErrorText().isEmpty() ? QStringLiteral("Failed to open %1").arg(geoDbPath) : db.GetErrorText();
        return result;
    }
    // Declared after db because its destructor still runs a statement on that connection.
    CTransaction transaction(db);
    // Takes the error text before the transaction's destructor sends ROLLBACK over the same
    // connection, and zeroes the counts because no row is kept.
    auto fail = [&] {
        result.status = SImportResult::DatabaseFailed;
        result.error = db.GetErrorText();
        result.stations = result.constituents = result.currents = 0;
        result.currentNames.clear();
        return result;
    };
    if (!transaction.IsOpen())
        return fail();

    TIDE_RECORD record;
    for (std::int32_t number = 0; read_tide_record(number, &record) >= 0; ++number) {
        // Subordinate stations carry offsets to a reference station instead of constituents of
        // their own.
        if (record.header.record_type != REFERENCE_STATION)
            continue;
        const QString levelUnits = TcdText(get_level_units(record.level_units));
        // A current station (its levels are speeds in knots) is no water level: stored as one, its
        // knots would be predicted as metres of tide.
        if (IsCurrentUnit(levelUnits)) {
            ++result.currents;
            if (result.currentNames.size() < SImportResult::kCurrentNamesKept)
                result.currentNames << TcdText(record.header.name);
            continue;
        }
        const std::int32_t units = LevelUnitCode(levelUnits);
        const auto country = countries.find(TcdText(get_country(record.country)));
        // A datum of 3 feet becomes 0.9144 and is stored, rounded to millimetres, as 0.914.
        const double level = units == 9002 ? record.datum_offset * kFootMetres : record.datum_offset;
        if (db.PrepareA("INSERT INTO `tblTidalStations` ( numCountry, numUnits, strStation, dblOffset, dblLevel ) "
                        "VALUES ( ?1, ?2, ?3, ?4, ?5 )") != 0 ||
            db.BindInt(1, country != countries.end() ? country->second : kWorldCountry) != 0 ||
            db.BindInt(2, units != 0 ? units : 9001) != 0 || db.BindString(3, TcdText(record.header.name)) != 0 ||
            db.BindDouble(4, std::round(ZoneOffsetHours(record.zone_offset) * 1000.0) / 1000.0) != 0 ||
            db.BindDouble(5, std::round(level * 1000.0) / 1000.0) != 0 || db.Step() != 0)
            return fail();
        // Read before the constituent inserts, since each of them changes the last row id.
        const std::int64_t station = db.GetLastInsertRowId();
        ++result.stations;
        if (db.PrepareA("INSERT INTO `tblTidalConstituents` ( numStation, strConstituent, dblPhase, dblAmplitude ) "
                        "VALUES ( ?1, ?2, ?3, ?4 )") != 0)
            return fail();
        for (std::int32_t i = 0; i < constituentCount; ++i) {
            if (record.amplitude[i] == 0.0f)
                continue;
            // SQLite refuses new bindings on a statement that has been stepped, so Reset comes
            // first. Index i selects the name, phase and amplitude of the same constituent.
            if (db.Reset() != 0 || db.BindInt64(1, station) != 0 || db.BindString(2, TcdText(get_constituent(i))) != 0 ||
                db.BindDouble(3, Sixth(record.epoch[i])) != 0 || db.BindDouble(4, Sixth(record.amplitude[i])) != 0 || db.Step() != 0)
                return fail();
            ++result.constituents;
        }
    }
    if (!transaction.Commit())
        return fail();
    db.Close();
    return result;
}

} // namespace harmonics
