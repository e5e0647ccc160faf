// The tide-constituent importer: a small tide file written with libtcd and the public harmonics
// file of the Debian xtide-data package imported into copies of geo.db, the rows compared with what
// libtcd reads, the main program's tide engine run on both, and the window as a user drives it.
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QComboBox>
#include <QDateEdit>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "HarmonicsImport.h"
#include "HarmonicsLoaderDlg.h"
#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "processing/TidePredictor.h"
#include "processing/ui/DialogTidePredictions.h"
#include "shell/dialogs/FileChooser.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

extern "C" {
#include <tcd.h>
}

namespace {

// The importer gets this path as a QString, but libtcd's open_tide_db takes a writable char*, so
// the tests that call libtcd directly repeat the path in a local char array. Change all of them
// together, or the two sides of a comparison read different files.
constexpr const char* kHarmonicsFile = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

QString FreshGeoDb()
{
    // Each call makes its own folder, since QFile::copy refuses to overwrite an existing file. The
    // copy also takes over the permissions of its source, which may be read-only, so the owner's
    // write permission is set afterwards; without it the import could not write.
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
    EXPECT_TRUE(QFile::copy(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Rows of a query, one text line each with the columns joined by "|".
QStringList Rows(const QString& db, const char* sql)
{
    // Each call opens and closes its own connection, so no handle of the test stays open on the
    // database while the importer writes to it.
    CSQLite connection;
    connection.Initialize();
    connection.Open(db);
    QStringList rows;
    // A result of 1 means that a row is ready, and any other value ends the loop. A statement that
    // fails therefore gives an empty list instead of a failed check, which is why callers compare
    // the whole list or use count(*), which yields a row even for an empty table.
    for (int row = connection.QueryA(sql); row == 1; row = connection.NextRow()) {
        QStringList columns;
        // Only columns with the aliases a to f are picked up, in that order, and an alias the
        // query lacks is skipped. A query with four aliases gives "a|b|c|d", while a column
        // without one of these aliases vanishes without notice.
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
            QString value;
            if (connection.GetFieldString(name, value) == 0)
                columns << value;
        }
        rows << columns.join(QLatin1Char('|'));
    }
    connection.Close();
    return rows;
}

// Runs a statement that returns no rows and reports SQLite's own text on failure. The check is an
// EXPECT, so the calling test goes on after a failure.
void Execute(const QString& db, const char* sql)
{
    CSQLite connection;
    connection.Initialize();
    connection.Open(db);
    EXPECT_EQ(connection.ExecuteA(sql), 0) << qPrintable(connection.GetErrorText());
    connection.Close();
}

// A small tide file: four constituents, three reference stations and a subordinate one.
QString WriteTideFixture()
{
    // libtcd's calls take no file handle: the library holds one open tide file for the whole
    // process. The steps must therefore stay in this order: create, read the header, add the
    // records, close. No other tide file may be opened in between.
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/fixture.tcd");
    // The names are char arrays, not string literals, because create_tide_db takes pointers to
    // writable text.
    char m2[] = "M2", s2[] = "S2", k1[] = "K1", o1[] = "O1";
    char* names[] = {m2, s2, k1, o1};
    double speeds[] = {28.9841042, 30.0, 15.0410686, 13.9430356};
    // One column per constituent is enough because the file is created for a single year, 2026. A
    // longer span needs as many columns in both tables, or libtcd reads past them.
    float equilibrium[4][1] = {{10.0f}, {20.0f}, {30.0f}, {40.0f}};
    float nodes[4][1] = {{1.0f}, {1.0f}, {1.0f}, {1.0f}};
    float* eq[] = {equilibrium[0], equilibrium[1], equilibrium[2], equilibrium[3]};
    float* nf[] = {nodes[0], nodes[1], nodes[2], nodes[3]};
    QByteArray file = QFile::encodeName(path);
    EXPECT_TRUE(create_tide_db(file.data(), 4, names, speeds, 2026, 1, eq, nf));
    DB_HEADER_PUBLIC header = get_tide_db_header();

    // Adds one station record. The record starts zeroed, so amplitudes left out of the list stay
    // 0, which is how a tide file marks a constituent the station does not have.
    auto station = [&](const char* name, const char* country, const char* units, std::int32_t zone, float datum,
                       std::vector<float> amplitudes, std::uint8_t type = REFERENCE_STATION) {
        TIDE_RECORD r{};
        r.header.record_type = type;
        r.header.latitude = 47.5;
        r.header.longitude = -52.7;
        // A reference station refers to no other record, hence -1. The subordinate one refers to
        // record 0, the first station added, so St. John's must stay first in the list below.
        r.header.reference_station = type == REFERENCE_STATION ? -1 : 0;
        char tz[] = ":America/St_Johns";
        r.header.tzfile = static_cast<NV_INT16>(find_or_add_tzfile(tz, &header));
        std::snprintf(r.header.name, sizeof r.header.name, "%s", name);
        // libtcd wants writable text, so the name is copied into a vector; the + 1 takes the
        // terminating zero along.
        std::vector<char> countryName(country, country + std::strlen(country) + 1);
        r.country = static_cast<NV_INT16>(find_or_add_country(countryName.data(), &header));
        std::vector<char> unitName(units, units + std::strlen(units) + 1);
        // Units are only looked up, unlike zone, country and datum, which are added when absent. A
        // unit name outside libtcd's own table would not give a usable index here.
        r.level_units = static_cast<NV_U_BYTE>(find_level_units(unitName.data()));
        char datumName[] = "Mean Lower Low Water";
        r.datum = static_cast<NV_INT16>(find_or_add_datum(datumName, &header));
        // The zone is hours and minutes written as one number: -330 is 3 hours 30 minutes west,
        // not 330 minutes.
        r.zone_offset = zone;
        r.datum_offset = datum;
        r.direction_units = 0;
        r.min_direction = r.max_direction = 361;
        r.flood_begins = r.ebb_begins = NULLSLACKOFFSET;
        r.min_level_multiply = r.max_level_multiply = 1.0f;
        for (std::size_t i = 0; i < amplitudes.size(); ++i) {
            r.amplitude[i] = amplitudes[i];
            // Phases follow the constituent's index: 100, 110.25, 120.5 and 130.75. O1 at index 3
            // must therefore come back with 130.75 even where K1 before it is 0 and stored
            // nowhere, which shows a phase taken from the wrong index.
            r.epoch[i] = 100.0f + static_cast<float>(i) * 10.25f;
        }
        EXPECT_TRUE(add_tide_record(&r, &header)) << name;
    };
    // The counts expected by the tests come from these rows. The water level stations have 3, 4
    // and 2 non-zero amplitudes, and two stations have speed units. Changing a row means changing
    // the totals, the rows and the message texts that the tests compare.
    station("St. John's", "Canada", "feet", -330, 2.5f, {1.5f, 0.5f, 0.0f, 0.25f});
    station("Knot Point", "Atlantis", "knots", 530, 0.0f, {0.75f, 0.0f, 0.0f, 0.0f});
    station("Newlyn", "United Kingdom", "meters", -500, 3.05f, {1.7f, 0.55f, 0.07f, 0.06f});
    station("Tidal Race", "United Kingdom", "knots^2", 0, 0.0f, {2.5f, 1.0f, 0.0f, 0.0f});
    station("Somewhere", "Atlantis", "Unknown", 100, 1.25f, {0.0f, 0.0f, 0.3f, 0.2f});
    // A subordinate station has no constituents of its own. It must show up neither among the
    // imported stations nor among the currents passed over.
    station("Newlyn Harbour", "United Kingdom", "meters", 0, 0.0f, {}, SUBORDINATE_STATION);
    // Closing completes the file and releases libtcd's single slot, so that the importer can open
    // the fixture.
    close_tide_db();
    return path;
}

TEST(HarmonicsImport, FixtureStationsUnitsCountriesAndZones)
{
    const QString db = FreshGeoDb();
    const QString tide = WriteTideFixture();
    // The country table is read from the same copy that receives the stations, so the numbers in
    // the rows below, such as 124 and 826, are those of this database.
    const harmonics::SImportResult result = harmonics::ImportTideFile(tide, db, harmonics::LoadCountryTable(db));
    ASSERT_EQ(result.status, harmonics::SImportResult::Done) << qPrintable(result.error);
    EXPECT_EQ(result.stations, 3);
    // Amplitudes of 0 give no row: St. John's has 3 constituents because its K1 is 0, Newlyn has 4
    // and Somewhere has 2.
    EXPECT_EQ(result.constituents, 3 + 4 + 2);
    // Current stations (knots) are no water levels: passed over, counted and named.
    EXPECT_EQ(result.currents, 2);
    EXPECT_EQ(result.currentNames, (QStringList{QStringLiteral("Knot Point"), QStringLiteral("Tidal Race")}));
    EXPECT_EQ(harmonics::CurrentsText(result),
              QStringLiteral("3 station(s) imported. 2 current station(s) of the file were passed over: their levels "
                             "are speeds in knots, no water levels (Knot Point, Tidal Race)."));

    // The name with a quote is stored as it is; a foot station's datum level in metres; the zone
    // offset in hours (-3:30 is -3.5); an unknown country goes to World, an unknown unit to metres.
    EXPECT_EQ(Rows(db, "SELECT numCountry AS a, numUnits AS b, strStation AS c, printf('%.3f', dblOffset) AS d, "
                       "printf('%.3f', dblLevel) AS e FROM tblTidalStations ORDER BY numId"),
              (QStringList{QStringLiteral("124|9002|St. John's|-3.500|0.762"),
                           QStringLiteral("826|9001|Newlyn|-5.000|3.050"),
                           QStringLiteral("1|9001|Somewhere|1.000|1.250")}));
    EXPECT_EQ(Rows(db, "SELECT count(*) AS a FROM tblTidalConstituents c JOIN tblTidalStations s ON s.numId = "
                       "c.numStation WHERE s.strStation IN ('Knot Point', 'Tidal Race')"),
              QStringList{QStringLiteral("0")});
    // The amplitudes stay in the station's own unit: 1.5 ft is stored as 1.500000, although the
    // same station's datum of 2.5 ft is stored as 2.5 x 0.3048 = 0.762 m. Whoever computes levels
    // has to convert the amplitudes by the unit code. The doubled quote is SQL's way to write the
    // one in the name.
    EXPECT_EQ(Rows(db, "SELECT s.strStation AS a, c.strConstituent AS b, printf('%.6f', c.dblAmplitude) AS c, "
                       "printf('%.2f', c.dblPhase) AS d FROM tblTidalConstituents c JOIN tblTidalStations s ON "
                       "s.numId = c.numStation WHERE s.strStation = 'St. John''s' ORDER BY c.rowid"),
              (QStringList{QStringLiteral("St. John's|M2|1.500000|100.00"), QStringLiteral("St. John's|S2|0.500000|110.25"),
                           QStringLiteral("St. John's|O1|0.250000|130.75")}));
}

TEST(HarmonicsImport, ZoneOffsetsAndLevelUnits)
{
    // The minutes carry the sign of the hours: -330 is -(3 + 30/60) = -3.5, and 1245 is 12 + 45/60
    // = 12.75. Dividing by 100 would give -3.3 and 12.45.
    const std::pair<std::int32_t, double> zones[] = {{-500, -5.0}, {530, 5.5}, {-330, -3.5}, {0, 0.0}, {1245, 12.75}};
    for (const auto& [hhmm, hours] : zones)
        EXPECT_DOUBLE_EQ(harmonics::ZoneOffsetHours(hhmm), hours) << hhmm;
    EXPECT_EQ(harmonics::LevelUnitCode(QStringLiteral("meters")), 9001);
    EXPECT_EQ(harmonics::LevelUnitCode(QStringLiteral("feet")), 9002);
    // Both a speed unit and an unknown unit give 0, so this code alone cannot tell a current
    // station from one whose unit is merely unknown. The importer treats them differently: the
    // first is passed over, the second is stored in metres.
    EXPECT_EQ(harmonics::LevelUnitCode(QStringLiteral("knots")), 0);
    EXPECT_EQ(harmonics::LevelUnitCode(QStringLiteral("Unknown")), 0);
}

TEST(HarmonicsImport, AFailedStatementLeavesTheDatabaseAsItWas)
{
    const QString db = FreshGeoDb();
    // The trigger is stored in the database file, so it also acts on the importer's connection.
    // St. John's comes before Newlyn in the fixture, so a station is already inserted when the
    // refusal strikes. RAISE(ABORT) undoes just the statement that failed; the earlier rows go
    // only if the importer rolls back its transaction.
    Execute(db, "CREATE TRIGGER refuse BEFORE INSERT ON tblTidalStations WHEN NEW.strStation = 'Newlyn' "
                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    const int before = Rows(db, "SELECT count(*) AS a FROM tblTidalStations").constFirst().toInt();
    const harmonics::SImportResult result =
        harmonics::ImportTideFile(WriteTideFixture(), db, harmonics::LoadCountryTable(db));
    EXPECT_EQ(result.status, harmonics::SImportResult::DatabaseFailed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("refused by the test"))) << qPrintable(result.error);
    EXPECT_EQ(Rows(db, "SELECT count(*) AS a FROM tblTidalStations").constFirst().toInt(), before);
    // The constituents are counted as well: a rollback that covered the stations alone would leave
    // rows that belong to no station.
    EXPECT_EQ(Rows(db, "SELECT count(*) AS a FROM tblTidalConstituents"), QStringList{QStringLiteral("0")});

    const QString missing = bvtest::NewTempFolder() + QStringLiteral("/none.tcd");
    // An empty country table will do here, because the import stops at opening the tide file and
    // reaches no station.
    const harmonics::SImportResult unopened = harmonics::ImportTideFile(missing, db, {});
    EXPECT_EQ(unopened.status, harmonics::SImportResult::TideFileFailed);
    EXPECT_EQ(unopened.error, QStringLiteral("Failed to open tide file: ") + missing);
}

// Levels of the main program's tide engine over two days for one station's constituents.
std::vector<double> Levels(const std::map<QString, std::pair<double, double>>& constituents, double zoneHours)
{
    // The engine's own tables are loaded first, since FindByName searches them and the amplitude
    // and phase are set in the entry it finds. A name the engine does not know is left out, and as
    // both sides of the comparison pass through here, it is left out of both.
    CTideConstituents list;
    list.LoadTables();
    for (const auto& [name, values] : constituents) {
        if (CTideConstituent* c = list.FindByName(name.toLatin1().constData())) {
            c->amplitude = values.first;
            // The file and the database hold phases in degrees, the engine wants radians: 100
            // degrees becomes 1.745.
            c->phase = values.second * M_PI / 180.0;
        }
    }
    CTidePredictor predictor;
    std::vector<double> levels;
    // A fixed start makes the levels repeatable. Two days in steps of 3 hours, with the end
    // excluded, give 16 levels.
    for (std::int64_t t = 1790000000; t < 1790000000 + 2 * 86400; t += 3 * 3600)
        levels.push_back(predictor.GetLevel(&list, t, zoneHours));
    return levels;
}

TEST(HarmonicsImport, PublicHarmonicsFileEqualsLibtcdsReading)
{
    // A missing package fails the test instead of skipping it, so an incomplete installation
    // cannot pass for a successful comparison.
    if (!QFileInfo::exists(QString::fromLatin1(kHarmonicsFile)))
        GTEST_FAIL() << "peer data " << kHarmonicsFile << " is missing (install xtide-data with scripts/install-deps.sh)";
    const QString db = FreshGeoDb();
    // The import has ended before the test opens the same file itself; libtcd holds one open file,
    // so the two readings cannot overlap.
    const harmonics::SImportResult result =
        harmonics::ImportTideFile(QString::fromLatin1(kHarmonicsFile), db, harmonics::LoadCountryTable(db));
    ASSERT_EQ(result.status, harmonics::SImportResult::Done) << qPrintable(result.error);

    // What libtcd reads: every reference station with its non-zero constituents.
    struct SStation {
        QString name;
        std::int32_t zone = 0;
        std::map<QString, std::pair<double, double>> constituents;
    };
    std::vector<SStation> expected;
    char file[] = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
    ASSERT_TRUE(open_tide_db(file));
    // The number of constituents belongs to the open file, so it is taken after open_tide_db and
    // before the close.
    const std::int32_t count = static_cast<std::int32_t>(get_tide_db_header().constituents);
    int constituentRows = 0;
    int currents = 0;
    TIDE_RECORD record;
    // Records are numbered from 0, and a negative result marks the end of the file.
    for (std::int32_t n = 0; read_tide_record(n, &record) >= 0; ++n) {
        // The record type is tested before the unit, so a subordinate station in knots is not
        // counted as a current passed over.
        if (record.header.record_type != REFERENCE_STATION)
            continue;
        if (harmonics::IsCurrentUnit(QString::fromLatin1(get_level_units(record.level_units)))) {
            ++currents;
            continue;
        }
        SStation s;
        s.name = QString::fromLatin1(record.header.name);
        s.zone = record.zone_offset;
        for (std::int32_t i = 0; i < count; ++i) {
            // An exact comparison with 0 is right here: the value is the file's mark for an absent
            // constituent, not the result of a calculation.
            if (record.amplitude[i] != 0.0f) {
                s.constituents[QString::fromLatin1(get_constituent(i))] = {record.amplitude[i], record.epoch[i]};
                ++constituentRows;
            }
        }
        expected.push_back(std::move(s));
    }
    close_tide_db();
    // This must be an ASSERT. The loop below advances by a seventh of the size, and with fewer
    // than 7 stations that step would be 0 and the loop would not end.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(result.stations, static_cast<int>(expected.size()));
    EXPECT_EQ(result.currents, currents);
    EXPECT_EQ(result.constituents, constituentRows);
    EXPECT_EQ(Rows(db, "SELECT count(*) AS a FROM tblTidalConstituents"), QStringList{QString::number(constituentRows)});

    // A few stations spread over the file: their rows, and the tide engine's levels from the rows
    // against those from libtcd's values.
    CSQLite connection;
    connection.Initialize();
    connection.Open(db);
    // The step gives 7 or 8 stations, from the first to near the last. With 101 stations it is 14,
    // which visits 0, 14 and so on up to 98.
    for (std::size_t k = 0; k < expected.size(); k += expected.size() / 7) {
        const SStation& s = expected[k];
        // The name is bound as a parameter, so quotes in it need no escaping. Should several
        // stations share a name, the one with the lowest number is taken.
        ASSERT_EQ(connection.PrepareA("SELECT numId, dblOffset FROM tblTidalStations WHERE strStation = ?1 ORDER BY numId"), 0);
        connection.BindString(1, s.name);
        ASSERT_EQ(connection.Step(), 1) << qPrintable(s.name);
        int id = 0;
        double offset = 0.0;
        // Both values are copied out before the next PrepareA, which puts another statement on the
        // same connection.
        connection.GetFieldInt("numId", id);
        connection.GetFieldDouble("dblOffset", offset);
        EXPECT_NEAR(offset, harmonics::ZoneOffsetHours(s.zone), 1e-9) << qPrintable(s.name);
        std::map<QString, std::pair<double, double>> stored;
        ASSERT_EQ(connection.PrepareA("SELECT * FROM tblTidalConstituents WHERE numStation = ?1"), 0);
        connection.BindInt(1, id);
        for (int row = connection.Step(); row == 1; row = connection.NextRow()) {
            QString name;
            double amplitude = 0.0, phase = 0.0;
            connection.GetFieldString("strConstituent", name);
            connection.GetFieldDouble("dblAmplitude", amplitude);
            connection.GetFieldDouble("dblPhase", phase);
            stored[name] = {amplitude, phase};
        }
        // Equal sizes are checked first because stored[name] below creates a missing entry with
        // zeros. A constituent under a wrong name then shows as a difference from the file's
        // value.
        ASSERT_EQ(stored.size(), s.constituents.size()) << qPrintable(s.name);
        for (const auto& [name, values] : s.constituents) {
            EXPECT_NEAR(stored[name].first, values.first, 1e-6) << qPrintable(s.name) << " " << qPrintable(name);
            EXPECT_NEAR(stored[name].second, values.second, 1e-6) << qPrintable(s.name) << " " << qPrintable(name);
        }
        // The offset for the rows comes from the database and the one for the file from its hhmm
        // number, so a wrong zone in the row would also shift the levels.
        const std::vector<double> fromRows = Levels(stored, offset);
        const std::vector<double> fromFile = Levels(s.constituents, harmonics::ZoneOffsetHours(s.zone));
        for (std::size_t i = 0; i < fromRows.size(); ++i)
            EXPECT_NEAR(fromRows[i], fromFile[i], 1e-5) << qPrintable(s.name) << " at step " << i;
    }
    connection.Close();
}

// A station of the public file, imported and saved as a day's tide file by the predictions window.
// Its heights are in feet: every level lies within the sum of its amplitudes, in metres, of its
// datum, and each equals the sum of the file's constituents turned into metres plus the datum.
TEST(HarmonicsImport, AFeetStationOfThePublicFileIsPredictedInMetres)
{
    if (!QFileInfo::exists(QString::fromLatin1(kHarmonicsFile)))
        GTEST_FAIL() << "peer data " << kHarmonicsFile << " is missing (install xtide-data with scripts/install-deps.sh)";
    const char* const name = "The Battery, New York Harbor, New York";
    // What libtcd reads of the station.
    std::map<QString, std::pair<double, double>> constituents;
    double amplitudes = 0.0, datumFeet = 0.0;
    {
        char file[] = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
        ASSERT_TRUE(open_tide_db(file));
        std::vector<char> stationName(name, name + std::strlen(name) + 1);
        const std::int32_t number = find_station(stationName.data());
        TIDE_RECORD record;
        // The short circuit keeps a negative station number from reaching read_tide_record. The
        // record is filled only when read is true, which is why the checks on it stand inside the
        // condition.
        const bool read = number >= 0 && read_tide_record(number, &record) >= 0;
        if (read) {
            EXPECT_STREQ(get_level_units(record.level_units), "feet");
            EXPECT_EQ(record.zone_offset, 0);
            datumFeet = record.datum_offset;
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(get_tide_db_header().constituents); ++i) {
                if (record.amplitude[i] != 0.0f) {
                    constituents[QString::fromLatin1(get_constituent(i))] = {record.amplitude[i], record.epoch[i]};
                    amplitudes += record.amplitude[i];
                }
            }
        }
        // The close comes before the ASSERT, which leaves the test at once when it fails and would
        // otherwise keep libtcd's file open for the tests that follow.
        close_tide_db();
        ASSERT_TRUE(read) << name;
    }
    // These three checks pin the data behind the constants used further down: 2.57 ft is the 0.783
    // m datum, and the amplitudes, about 5.07 ft in all, give the bound of 1.545 m. With another
    // edition of the file they fail first and show where to look.
    EXPECT_EQ(constituents.size(), 30u);
    EXPECT_NEAR(datumFeet, 2.57, 1e-6);
    EXPECT_NEAR(amplitudes * 0.3048, 1.545, 0.0005);

    const QString db = FreshGeoDb();
    const harmonics::SImportResult result =
        harmonics::ImportTideFile(QString::fromLatin1(kHarmonicsFile), db, harmonics::LoadCountryTable(db));
    ASSERT_EQ(result.status, harmonics::SImportResult::Done) << qPrintable(result.error);
    const QStringList station = Rows(db, "SELECT numId AS a, numCountry AS b, numUnits AS c, printf('%.3f', dblLevel) AS d "
                                         "FROM tblTidalStations WHERE strStation = 'The Battery, New York Harbor, New York'");
    ASSERT_EQ(station.size(), 1);
    // The fields are the station number, the country, the unit and the datum level. The first two
    // are needed again to preselect the station in the window.
    const QStringList fields = station[0].split(QLatin1Char('|'));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[2], QStringLiteral("9002"));
    EXPECT_EQ(fields[3], QStringLiteral("0.783")); // 2.57 ft to the millimetre

    const char* kept = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. From here on, the
    // pointer serves only to tell whether TZ was set at all.
    const std::string keptZone = kept ? kept : "";
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ with tzset. The day starts at midnight in UTC this way,
    // whatever zone the machine is set to.
    tzset();
    const QString saved = bvtest::NewTempFolder() + QStringLiteral("/battery.tid");
    std::int64_t midnight = 0;
    {
        const QString section = QString::fromLatin1(CDialogTidePredictions::kSection);
        // Country and station are written to the settings before the dialog is built, so that it
        // opens with this station selected. The check after show() makes sure of that before
        // anything is saved.
        bvplatform::CProfile::WriteInt(section, QStringLiteral("PreferredCountry"), fields[1].toInt());
        bvplatform::CProfile::WriteInt(section, QStringLiteral("PreferredStation"), fields[0].toInt());
        CCfg cfg;
        cfg.SetDatabasePath(db);
        CDialogTidePredictions dialog(&cfg);
        dialog.show();
        ASSERT_EQ(dialog.SelectedStation(), fields[0].toInt());
        dialog.findChild<QDateEdit*>(QString::number(CDialogTidePredictions::IDC_DATE))->setDate(QDate(2026, 6, 15));
        // The start of the day is read after the date was set, otherwise it would belong to the
        // day the window opened with.
        midnight = dialog.DayStart();
        // The override answers the save dialog with a path, so no modal window waits for a user.
        // It is global and holds a reference to a local variable, so it must be reset before the
        // test ends.
        FileChooserOverride() = [&](SFileRequest&) { return QStringList{saved}; };
        QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CDialogTidePredictions::IDC_SAVE)), Qt::LeftButton);
        FileChooserOverride() = nullptr;
    }
    // TZ is removed again if it was not set before, since an empty TZ is not the same as none: it
    // means UTC.
    if (kept)
        setenv("TZ", keptZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(midnight, 1781481600); // 2026-06-15 00:00 UTC

    QFile in(saved);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    // One level every 15 minutes with both midnights makes 97 lines. The split adds an empty piece
    // after the last line break, and the lines keep their carriage return.
    ASSERT_EQ(lines.size(), 98);
    EXPECT_TRUE(lines[97].isEmpty());
    // The first level by hand: 4.302 ft of tide above the datum read as metres before, that is
    // (4.302 - 0.783) x 0.3048 + 0.783 = 1.856 m.
    EXPECT_EQ(lines[0], QByteArray("1781481600.000 1.856m\r"));
    // Every level: the datum shown in feet (0.783 m is 2.569 ft) in metres, plus the file's
    // constituents in feet turned into metres.
    CTidePredictor predictor;
    CTideConstituents file;
    file.LoadTables();
    for (const auto& [constituent, values] : constituents) {
        if (CTideConstituent* c = file.FindByName(constituent.toLatin1().constData())) {
            c->amplitude = values.first;
            c->phase = values.second * M_PI / 180.0;
        }
    }
    const double datumMetres = 2.569 * 0.3048;
    // Step 96 is 96 x 900 = 86400 seconds, the midnight that ends the day.
    for (int k = 0; k <= 96; ++k) {
        const std::int64_t t = midnight + 900 * k;
        const QList<QByteArray> parts = lines[k].split(' ');
        ASSERT_EQ(parts.size(), 2) << lines[k].constData();
        EXPECT_EQ(parts[0], QByteArray::number(static_cast<qlonglong>(t)) + ".000") << k;
        ASSERT_TRUE(parts[1].endsWith("m\r")) << lines[k].constData();
        // The last two characters, the unit and the carriage return, are cut off: "1.856m\r"
        // becomes 1.856.
        const double level = parts[1].chopped(2).toDouble();
        EXPECT_LE(std::fabs(level - 0.783), 1.545) << k << ": " << lines[k].constData();
        // The file holds three decimals, so rounding alone accounts for up to 0.0005 m. The zone
        // is 0.0 because the station's offset was checked to be 0 above.
        EXPECT_NEAR(level, predictor.GetLevel(&file, t, 0.0) * 0.3048 + datumMetres, 0.0005 + 1e-6) << k;
    }
}

TEST(HarmonicsLoaderWindow, BrowseStartImportsAndCloses)
{
    const QString tide = WriteTideFixture();
    // The window works on the data file of the running environment, not on a fresh copy, so the
    // stations already there are counted and the test looks for three more.
    const QString geoDb = bvplatform::EnsureDataFile(QStringLiteral("Database/geo.db"));
    ASSERT_FALSE(geoDb.isEmpty());
    const int before = Rows(geoDb, "SELECT count(*) AS a FROM tblTidalStations").constFirst().toInt();

    CHarmonicsLoaderDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Harmonic Tide File Importer"));
    // The controls are found by their resource numbers as object names: 1000 is the format, 1001
    // the file, 1002 Browse, 1 starts the import and 2 cancels.
    auto* format = dialog.findChild<QComboBox*>(QStringLiteral("1000"));
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("1001"));
    ASSERT_TRUE(format && file);
    EXPECT_EQ(format->count(), 1);
    EXPECT_EQ(format->currentText(), QStringLiteral("Tide Harmonics Files (*.tcd)"));
    EXPECT_TRUE(file->isReadOnly());
    EXPECT_EQ(file->text(), QStringLiteral("<Click 'Browse...' to select a file>"));

    QString told;
    // The first function blocks in a modal dialog while the second acts on that dialog. Browsing
    // and starting each open a further modal dialog from inside a click, so each click needs its
    // own RunDialog within the outer one.
    const int outcome = bvtest::RunDialog(
        [&] { return dialog.exec(); },
        [&](QDialog*) {
            bvtest::RunDialog(
                [&] {
                    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1002")), Qt::LeftButton);
                    return 0;
                },
                [&](QDialog* browser) {
                    auto* picker = qobject_cast<QFileDialog*>(browser);
                    ASSERT_TRUE(picker);
                    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
                    EXPECT_EQ(picker->defaultSuffix(), QStringLiteral("tcd"));
                    // Typed as a user would: selectFile leaves the name field alone once it has the focus.
                    auto* typed = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_TRUE(typed);
                    typed->setText(tide);
                    // The picker takes up the typed name while events are processed, so accepting
                    // at once could return another selection. The wait ends after 10 seconds at
                    // the latest.
                    ASSERT_TRUE(bvtest::PumpUntil([&] { return picker->selectedFiles().value(0) == tide; }, 10000));
                    browser->accept();
                });
            EXPECT_EQ(file->text(), tide);
            bvtest::SaveScreen(&dialog, QStringLiteral("harmonicsloader-chosen"));
            // The current stations passed over are told.
            bvtest::RunDialog(
                [&] {
                    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                    return 0;
                },
                [&](QDialog* box) {
                    // The text is copied before the box is accepted, as the box may be gone once
                    // the click returns.
                    told = static_cast<QMessageBox*>(box)->text();
                    box->accept();
                });
        });
    EXPECT_EQ(outcome, QDialog::Accepted);
    EXPECT_EQ(told, QStringLiteral("3 station(s) imported. 2 current station(s) of the file were passed over: their "
                                   "levels are speeds in knots, no water levels (Knot Point, Tidal Race)."));
    EXPECT_EQ(Rows(geoDb, "SELECT count(*) AS a FROM tblTidalStations").constFirst().toInt(), before + 3);
    EXPECT_EQ(Rows(geoDb, "SELECT strStation AS a FROM tblTidalStations WHERE strStation LIKE 'St. John%'"),
              QStringList{QStringLiteral("St. John's")});
    // The next start shows the file chosen this time.
    EXPECT_EQ(CHarmonicsLoaderDlg().TidePath(), tide);
}

TEST(HarmonicsLoaderWindow, UnreadableFileIsShownAndCancelWritesNothing)
{
    const QString missing = bvtest::NewTempFolder() + QStringLiteral("/gone.tcd");
    {
        CHarmonicsLoaderDlg dialog;
        // The path from the settings is noted before the dialog changes it. A new dialog
        // afterwards reads the settings again, so it would show a path that Cancel had stored.
        const QString shownBefore = dialog.TidePath();
        bvtest::RunDialog([&] { return dialog.exec(); },
                          [&](QDialog*) {
                              dialog.SetTidePath(missing);
                              QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
                          });
        EXPECT_EQ(CHarmonicsLoaderDlg().TidePath(), shownBefore);   // Cancel kept the setting
    }
    CHarmonicsLoaderDlg dialog;
    QString message;
    bvtest::RunDialog([&] { return dialog.exec(); },
                      [&](QDialog*) {
                          dialog.SetTidePath(missing);
                          bvtest::RunDialog(
                              [&] {
                                  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                                  return 0;
                              },
                              [&](QDialog* box) {
                                  message = static_cast<QMessageBox*>(box)->text();
                                  box->accept();
                              });
                      });
    EXPECT_EQ(message, QStringLiteral("Failed to open tide file: ") + missing);
    // A failed import closes the window too, once its message has been confirmed.
    EXPECT_FALSE(dialog.isVisible());
}

// The program writes geo.db: a file-size limit or a closed pipe must fail that write with its
// reason, never end the program. It ignores both signals from its start, even when started with
// their default handling.
TEST(HarmonicsLoaderProgram, IgnoresTheSignalsAWriteCanRaise)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // This runs in the child between fork and exec. An ignored signal stays ignored across exec,
    // so one inherited from the test runner would look like the program's own doing; resetting
    // both to the default rules that out.
    program.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        std::signal(SIGPIPE, SIG_DFL);
    });
    program.start(QStringLiteral(BV_STAGE_DIR "/Program/HarmonicsLoader"), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    // The signals the process ignores, from the kernel's own view of it.
    const QString status = QStringLiteral("/proc/%1/status").arg(program.processId());
    // Reads the file anew on each call. It gives 0 while the process has no readable status, which
    // the wait below takes as not yet.
    const auto ignored = [&status] {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return 0ULL;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("SigIgn:"))
                return line.mid(7).trimmed().toULongLong(nullptr, 16);
        return 0ULL;
    };
    // The kernel shows signal n as bit n - 1 of a hexadecimal mask. SIGPIPE is 13 on Linux, so it
    // is bit 12, that is 0x1000.
    const unsigned long long both = (1ULL << (SIGXFSZ - 1)) | (1ULL << (SIGPIPE - 1));
    // The window's event loop runs soon after; the wait is bounded, not slept out.
    const bool seen = bvtest::PumpUntil([&] { return (ignored() & both) == both; }, 15000);
    // The mask is read before the kill, because the status file disappears with the process.
    const unsigned long long mask = ignored();
    program.kill();
    program.waitForFinished(5000);
    EXPECT_TRUE(seen) << "SigIgn " << std::hex << mask << ": " << program.readAll().toStdString();
}

} // namespace
