#pragma once
// Reference tide stations of a harmonic tide file (read with libtcd) copied into the geodesy
// database: a row of tblTidalStations per station and a row of tblTidalConstituents per
// constituent of non-zero amplitude. One import is one transaction: a failure leaves the database
// as it was.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

namespace harmonics {

// Country name (exact) to its id in tblCountries; the first row of a name wins.
using CountryTable = std::map<QString, std::int32_t>;

// The countries of the database; empty when it cannot be opened.
CountryTable LoadCountryTable(const QString& geoDbPath);

// 9001 for a level unit naming metres, 9002 for feet, 0 for anything else.
std::int32_t LevelUnitCode(const QString& levelUnits);
// Hours east of UTC of a time-zone offset written as hours * 100 + minutes (-530 is -5.5).
double ZoneOffsetHours(std::int32_t hhmm);

struct SImportResult {
    enum Status {
        Done,
        TideFileFailed,   // the tide file could not be opened
        DatabaseFailed,   // geo.db could not be opened or a statement failed; nothing was kept
    };
    Status status = Done;
    int stations = 0;
    int constituents = 0;
    // Current stations passed over (a current is no water level), with the first names of them.
    static constexpr int kCurrentNamesKept = 5;
    int currents = 0;
    QStringList currentNames;
    QString error;   // the message for the user when not Done
};

// True for the level unit of a current station ("knots", "knots^2").
bool IsCurrentUnit(const QString& levelUnits);

// Imports every reference station of the tide file but the current stations, which are counted.
// Stations whose country is not in the table go to "World" (id 1); stations whose level unit is
// neither metres nor feet (nor knots) are stored in metres.
// The datum level is stored in metres (as the tide station manager keeps it), amplitudes in the
// station's own unit and phases in degrees, as the file has them.
SImportResult ImportTideFile(const QString& tidePath, const QString& geoDbPath, const CountryTable& countries);

// What the surveyor is told of the current stations passed over by an import; empty for none.
QString CurrentsText(const SImportResult& result);

} // namespace harmonics
