// The geodesy service over a copy of the generated geo.db: loading systems by number, names,
// user-defined entries (with names that would break a formatted statement), finding catalogue
// numbers, the writability probe, the map system and the unlocked conversion.
#include "geodesy/Cfg.h"
#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"
#include "foundation/SQLite.h"
#include "support/TestSupport.h"
#include "foundation/UnitConverter.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

// A private copy of the generated database for one test.
QString CopyOfGeoDb()
{
    // The tests add, change and delete rows, so they work on a copy in a new temporary folder. An
    // empty result means the copy failed, and SetUp turns that into a test failure.
    const QString factory = bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"));
    const QString copy = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
    if (!QFile::copy(factory, copy))
        return {};
    // QFile::copy carries the source's permissions over, so a read-only factory file would give a
    // copy that no test could write to.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// Points a catalogue service at a database of its own. GoogleTest builds a new fixture for each
// test, so rows added by one test are not seen by the next and the numbering of user entries
// starts afresh. The service is not opened here: some calls open the file themselves, others need
// OpenDatabase first.
class CfgCatalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = CopyOfGeoDb();
        // A fatal failure in SetUp keeps the test body from running against an empty path.
        ASSERT_FALSE(path.isEmpty()) << "the generated geo.db is not staged";
        cfg.SetDatabasePath(path);
    }
    // Reads the file through a connection of its own, so it sees what is stored and not what the
    // service remembers. The statement must name its result column n; the answer stays -1 when the
    // query yields no row.
    int Count(const char* sql)
    {
        CSQLite db;
        db.Initialize();
        db.Open(path);
        int n = -1;
        if (db.QueryA(sql) == 1)
            db.GetFieldInt("n", n);
        db.Close();
        return n;
    }
    QString path;
    CCfg cfg;
};

} // namespace

TEST_F(CfgCatalogue, LoadGridFillsTheRecordFromTheJoinedTables)
{
    CCoordSys r;
    // No OpenDatabase before this: LoadGrid opens the file itself and closes it again, as the
    // IsDatabaseOpen check below confirms.
    ASSERT_EQ(cfg.LoadGrid(27700, r), 0);
    EXPECT_EQ(r.gridId, 27700);
    EXPECT_EQ(r.projectionMethod, 160);
    EXPECT_EQ(r.datumId, 4277);
    EXPECT_EQ(r.ellipsoidId, 7001);
    EXPECT_EQ(r.primeMeridianId, 8901);
    EXPECT_EQ(r.datumMethod, 2);
    EXPECT_EQ(r.projectedName, QStringLiteral("OSGB36 / British National Grid"));
    EXPECT_EQ(r.geographicName, QStringLiteral("OSGB36"));
    EXPECT_DOUBLE_EQ(r.axisA, 6377563.396);
    EXPECT_DOUBLE_EQ(r.scaleFactor, 0.9996012717);
    EXPECT_DOUBLE_EQ(r.latitudeOrigin, 49.0);
    EXPECT_DOUBLE_EQ(r.longitudeOrigin, -2.0);
    EXPECT_DOUBLE_EQ(r.falseEasting, 400000.0);
    EXPECT_DOUBLE_EQ(r.falseNorthing, -100000.0);
    EXPECT_EQ(r.horizontalUnit, 9001);
    // No correction grid: both fields hold the bare Grids folder.
    EXPECT_EQ(r.eastingsGridFile, GetGridsFolder());
    EXPECT_EQ(r.northingsGridFile, GetGridsFolder());
    EXPECT_FALSE(cfg.IsDatabaseOpen());

    // A Paris meridian and a datum shifted by a grid file named with its folder.
    CCoordSys paris;
    ASSERT_EQ(cfg.LoadGrid(27572, paris), 0);
    EXPECT_NEAR(paris.primeMeridian, 2.33722917, 1e-8);
    CCoordSys dhdn;
    ASSERT_EQ(cfg.LoadGrid(31467, dhdn), 0);
    EXPECT_EQ(dhdn.datumMethod, 5);
    // The record holds a full path, the NTv2 folder followed by the file's name.
    EXPECT_EQ(dhdn.datumGridFile, GetNtv2Folder() + QStringLiteral("BETA2007.gsb"));
    EXPECT_TRUE(QFileInfo::exists(dhdn.datumGridFile)) << "the shipped grid is copied on first use";
    // US survey feet.
    CCoordSys feet;
    ASSERT_EQ(cfg.LoadGrid(2263, feet), 0);
    EXPECT_EQ(feet.horizontalUnit, 9003);
}

TEST_F(CfgCatalogue, MissingGridLeavesTheRecordUntouched)
{
    CCoordSys r;
    r.projectedName = QStringLiteral("keep");
    // Taken before the failing call, so that a partly filled record would show up as a difference.
    const CCoordSys before = r;
    EXPECT_EQ(cfg.LoadGrid(1, r), -1);
    EXPECT_EQ(r.IsEqual(before), 1);
    // The name is checked by itself, so the test does not lean on IsEqual comparing names.
    EXPECT_EQ(r.projectedName, QStringLiteral("keep"));
}

TEST_F(CfgCatalogue, NamesAndTheirDefaults)
{
    // Unlike LoadGrid, the name lookups do not open the database; the end of this test shows what
    // they give when it is closed.
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    QString s;
    // 0 and 0x7FFF have fixed texts for grids and for datums. A datum number that is not in the
    // catalogue gets a third text, so "none selected" and "not found" can be told apart.
    EXPECT_EQ(cfg.GetGridName(0, s), QStringLiteral("Unknown Map Grid"));
    EXPECT_EQ(cfg.GetGridName(0x7FFF, s), QStringLiteral("User Defined Map Grid"));
    EXPECT_EQ(cfg.GetGridName(32631, s), QStringLiteral("WGS 84 / UTM zone 31N"));
    EXPECT_EQ(cfg.GetDatumName(0, s), QStringLiteral("No map datum selected"));
    EXPECT_EQ(cfg.GetDatumName(0x7FFF, s), QStringLiteral("User Defined Map Datum"));
    EXPECT_EQ(cfg.GetDatumName(1, s), QStringLiteral("Unknown Map Datum"));
    EXPECT_EQ(cfg.GetDatumName(4230, s), QStringLiteral("ED50"));
    EXPECT_EQ(cfg.GetEllipsoidName(0, s), QStringLiteral("No ellipsoid selected"));
    EXPECT_EQ(cfg.GetEllipsoidName(7030, s), QStringLiteral("WGS 84"));
    EXPECT_EQ(cfg.GetEllipsoidName(1, s), QStringLiteral("Unknown Ellipsoid"));
    EXPECT_EQ(cfg.GetGeoidName(0, s), QStringLiteral("No geoid selected"));
    EXPECT_EQ(cfg.GetGeoidName(1, s), QStringLiteral("EGM96 (15 minutes)"));
    // The name is also left in s, which the next check uses to build the path.
    EXPECT_EQ(cfg.GetGeoidFile(1, s), QStringLiteral("egm96_15.geo"));
    EXPECT_TRUE(QFileInfo::exists(GetGeoidsFolder() + s)) << "the shipped model is installed on first use";
    // An unknown geoid clears the text, whereas a closed database leaves it as it was (see the end
    // of this test).
    EXPECT_EQ(cfg.GetGeoidFile(99, s), QString());

    CCoordSys r;
    // The name is built from what is set. With no grid and no datum it is "(Not Set)"; with a
    // datum alone it is the datum's name; with the user-defined grid 0x7FFF it is datum and
    // projection joined by a slash.
    r.gridId = 0;
    r.datumId = 0;
    EXPECT_EQ(cfg.GetCoordSysName(r, s), QStringLiteral("(Not Set)"));
    r.datumId = 4326;
    EXPECT_EQ(cfg.GetCoordSysName(r, s), QStringLiteral("WGS 84"));
    r.gridId = 0x7FFF;
    r.projectionMethod = 160;
    EXPECT_EQ(cfg.GetCoordSysName(r, s), QStringLiteral("WGS 84 / Transverse Mercator"));
    // Inside a joined name a missing datum reads "Unknown", not the "No map datum selected" that
    // GetDatumName gives for 0.
    r.datumId = 0;
    r.projectionMethod = 5;
    EXPECT_EQ(cfg.GetCoordSysName(r, s), QStringLiteral("Unknown / Unknown Projection"));
    // A catalogue grid brings its own stored name: the datum 0 and projection 5 still in the
    // record play no part.
    r.gridId = 27700;
    EXPECT_EQ(cfg.GetCoordSysName(r, s), QStringLiteral("OSGB36 / British National Grid"));
    cfg.CloseDatabase();

    // Without an open database the defaults come back and the geoid file stays.
    s = QStringLiteral("as before");
    EXPECT_EQ(cfg.GetGeoidFile(1, s), QStringLiteral("as before"));
    // The same number gave "ED50" while the database was open, so this text does not prove that a
    // datum is missing.
    EXPECT_EQ(cfg.GetDatumName(4230, s), QStringLiteral("Unknown Map Datum"));
}

TEST_F(CfgCatalogue, UserDatumsAreNumberedAndNamesAreStoredAsGiven)
{
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    CCoordSys a;
    // Zero asks for a new number, which AddUserDatum writes back into the record together with the
    // name it chose.
    a.datumId = 0;
    a.geographicName.clear();
    a.datumMethod = 2;
    a.deltaX = 1.25;
    a.rotationZ = -0.5;
    a.scalePpm = 3.0;
    ASSERT_EQ(cfg.AddUserDatum(a), 0);
    // Datum numbers run on from 131072, and the default name counts from that base: 131072 is #0
    // and 131073 is #1.
    EXPECT_EQ(a.datumId, 131072);
    EXPECT_EQ(a.geographicName, QStringLiteral("User Defined Datum #0"));

    CCoordSys b;
    b.datumId = 0;
    // This placeholder is treated like an empty name and replaced by a numbered one.
    b.geographicName = QStringLiteral("<new datum>");
    ASSERT_EQ(cfg.AddUserDatum(b), 0);
    EXPECT_EQ(b.datumId, 131073);
    EXPECT_EQ(b.geographicName, QStringLiteral("User Defined Datum #1"));

    // A name imported from a reference-system text may hold quotes and SQL.
    const QString hostile = QStringLiteral("O'Neil datum'); DROP TABLE tblDatums; --");
    CCoordSys c;
    c.datumId = 0;
    c.geographicName = hostile;
    ASSERT_EQ(cfg.AddUserDatum(c), 0);
    EXPECT_EQ(c.datumId, 131074);
    QString s;
    // The text comes back character for character, and the next lookup shows that the table is
    // still there.
    EXPECT_EQ(cfg.GetDatumName(131074, s), hostile);
    EXPECT_EQ(cfg.GetDatumName(4326, s), QStringLiteral("WGS 84"));

    // Read into a new record, so the values can only have come from the database.
    CCoordSys back;
    ASSERT_EQ(cfg.LoadDatum(131072, back), 0);
    EXPECT_EQ(back.datumId, 131072);
    EXPECT_EQ(back.datumMethod, 2);
    EXPECT_DOUBLE_EQ(back.deltaX, 1.25);
    EXPECT_DOUBLE_EQ(back.rotationZ, -0.5);
    EXPECT_DOUBLE_EQ(back.scalePpm, 3.0);

    // A number that is already set is refused without touching the table.
    CCoordSys d;
    d.datumId = 4326;
    EXPECT_EQ(cfg.AddUserDatum(d), -1);
    cfg.CloseDatabase();
    EXPECT_EQ(cfg.AddUserDatum(a), -1) << "needs an open database";
}

TEST_F(CfgCatalogue, UserEllipsoidsAndGridsStartAtTheirRanges)
{
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    CCoordSys e;
    e.ellipsoidId = 0;
    e.axisA = 6378000.5;
    e.inverseFlattening = 297.5;
    ASSERT_EQ(cfg.AddUserEllipsoid(e), 0);
    // Ellipsoids start one lower than datums, and their default name carries the whole number
    // instead of a count from zero.
    EXPECT_EQ(e.ellipsoidId, 131071);
    EXPECT_EQ(e.geographicName, QStringLiteral("User Defined Ellipsoid #131071"));

    CCoordSys g;
    g.gridId = 0;
    g.projectedName = QStringLiteral("Harbour grid 'B'");
    g.projectionMethod = 160;
    g.datumId = 4326;
    g.countryId = 528;
    g.scaleFactor = 0.9996;
    g.falseEasting = 500000.0;
    // Twelve decimals, so that the rounding of each writer shows: 52.12345679 after the insert and
    // 52.1234567890 after the update.
    g.latitudeOrigin = 52.123456789012;
    g.longitudeOrigin = 4.5;
    ASSERT_EQ(cfg.AddUserGrid(g), 0);
    EXPECT_EQ(g.gridId, 131071);
    cfg.CloseDatabase();

    CCoordSys back;
    ASSERT_EQ(cfg.LoadGrid(131071, back), 0);
    EXPECT_EQ(back.projectedName, g.projectedName);
    EXPECT_EQ(back.countryId, 528);
    EXPECT_DOUBLE_EQ(back.latitudeOrigin, 52.12345679) << "written with eight decimals";
    EXPECT_EQ(back.eastingsGridFile, GetGridsFolder()) << "user grids carry no correction grid";

    // The update writes the origin with ten decimals.
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    g.projectedName = QStringLiteral("Harbour grid; renamed");
    // Finds its row by the number AddUserGrid put into g. The latitude in g was never rounded, so
    // the ten decimals come from the original value and not from the eight stored before.
    ASSERT_EQ(cfg.UpdateUserGrid(g), 0);
    cfg.CloseDatabase();
    ASSERT_EQ(cfg.LoadGrid(131071, back), 0);
    EXPECT_EQ(back.projectedName, QStringLiteral("Harbour grid; renamed"));
    EXPECT_DOUBLE_EQ(back.latitudeOrigin, 52.1234567890);

    // A local construction grid saved with the record is loaded with the grid.
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    // Zero asks SaveLocalGrid for a new entry. It has to come before UpdateUserGrid, because the
    // grid's row refers to the local grid by the number handed out here.
    back.localGridId = 0;
    back.localOriginX = 100.0;
    back.localAxisRotation = 12.5;
    back.localScaleFactor = 1.0001;
    ASSERT_EQ(cfg.SaveLocalGrid(back), 0);
    EXPECT_GT(back.localGridId, 0);
    ASSERT_EQ(cfg.UpdateUserGrid(back), 0);
    cfg.CloseDatabase();
    CCoordSys withLocal;
    ASSERT_EQ(cfg.LoadGrid(131071, withLocal), 0);
    EXPECT_EQ(withLocal.localGridId, back.localGridId);
    EXPECT_DOUBLE_EQ(withLocal.localOriginX, 100.0);
    EXPECT_DOUBLE_EQ(withLocal.localAxisRotation, 12.5);

    // Works with the database closed beforehand, as LoadGrid does. The load after it shows that
    // the row is gone, and number 0 is refused.
    EXPECT_EQ(cfg.DeleteGrid(131071), 0);
    EXPECT_EQ(cfg.LoadGrid(131071, back), -1);
    EXPECT_EQ(cfg.DeleteGrid(0), -1);
}

TEST_F(CfgCatalogue, FindEllipsoidIdRoundsAxisAndFlattening)
{
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    struct Case {
        double a, invf;
        std::int32_t expected;
    } cases[] = {
        {6378137.0, 298.257223563, 7030},
        {6378137.0004, 298.2572235634, 7030},   // equal at 3 and 9 decimals
        {6378137.001, 298.257223563, 0},         // a millimetre off
        {6377563.396, 299.3249646, 7001},
    };
    for (const Case& c : cases) {
        CCoordSys r;
        r.ellipsoidId = 0;
        r.axisA = c.a;
        r.inverseFlattening = c.invf;
        // Success is returned even when nothing matches; the caller must look at ellipsoidId,
        // which then stays 0. The second case rounds to 6378137.000 and 298.257223563 and is
        // found, while the third stays at 6378137.001 and is not.
        EXPECT_EQ(cfg.FindEllipsoidId(r), 0);
        EXPECT_EQ(r.ellipsoidId, c.expected) << c.a << " " << c.invf;
    }
    CCoordSys sphere;
    // A record without a flattening is an error, not a search that found nothing.
    sphere.inverseFlattening = 0.0;
    EXPECT_EQ(cfg.FindEllipsoidId(sphere), -1);
    cfg.CloseDatabase();
}

TEST_F(CfgCatalogue, FindGridIdAcceptsParallelsInEitherOrder)
{
    CCoordSys r;
    ASSERT_EQ(cfg.LoadGrid(2154, r), 0);   // RGF93 v1 / Lambert-93, two standard parallels
    ASSERT_EQ(r.projectionMethod, 110);
    // The record now names the parallels the other way round from the catalogue, and it must still
    // match.
    std::swap(r.parallelNorth, r.parallelSouth);
    // Cleared so that the number checked below has to come from the search.
    r.gridId = 0;
    r.falseEasting += 0.004;   // equal at two decimals
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    EXPECT_EQ(cfg.FindGridId(r), 0);
    EXPECT_EQ(r.gridId, 2154);
    r.gridId = 0;
    // One differing unit is enough to lose the match. Unlike FindEllipsoidId, this search reports
    // a miss with -1, and it leaves the number at 0.
    r.horizontalUnit = 9002;
    EXPECT_EQ(cfg.FindGridId(r), -1);
    EXPECT_EQ(r.gridId, 0);
    cfg.CloseDatabase();
    EXPECT_GT(GetProjectionFieldMask(110), 0);
    // A method that is not known has no fields to compare. Both calls come after CloseDatabase, so
    // the mask does not need an open database.
    EXPECT_EQ(GetProjectionFieldMask(9), 0);
}

TEST_F(CfgCatalogue, FindGridIdTestsTheParametersTheOpenDatabaseMarks)
{
    // In this catalogue the Lambert method uses only the false easting and northing: a record
    // with other parallels and origin still finds its grid.
    {
        // Changed through a separate connection that is closed before the service opens the file,
        // so the service reads the new value.
        CSQLite db;
        db.Initialize();
        ASSERT_EQ(db.Open(path), 0);
        ASSERT_EQ(db.ExecuteA("UPDATE tblProjections SET numFields = 3 WHERE numId = 110;"), 0);
        db.Close();
    }
    CCoordSys r;
    ASSERT_EQ(cfg.LoadGrid(2154, r), 0);
    r.gridId = 0;
    // These three would each prevent a match if the search still compared them.
    r.parallelNorth += 1.0;
    r.parallelSouth -= 1.0;
    r.longitudeOrigin += 0.5;
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    EXPECT_EQ(cfg.FindGridId(r), 0);
    // Not compared with 2154: with so few values tested, another grid with the same false origin
    // may be the one found.
    EXPECT_NE(r.gridId, 0);
    r.gridId = 0;
    // A whole unit survives the rounding to two decimals, so a value that is still marked does
    // block the match.
    r.falseEasting += 1.0;
    EXPECT_EQ(cfg.FindGridId(r), -1);
    cfg.CloseDatabase();
}

TEST_F(CfgCatalogue, AFlagNameLeadingOutOfTheFlagsFolderGetsTheWorldPicture)
{
    {
        CSQLite db;
        db.Initialize();
        ASSERT_EQ(db.Open(path), 0);
        // The path climbs out of the flags folder to a file of another kind, and must not end up
        // in the picture list.
        ASSERT_EQ(db.ExecuteA("UPDATE tblCountries SET strFlag = '../Database/geo.db' WHERE numId = 276;"), 0);
        db.Close();
    }
    QStringList pictures;
    cfg.LoadCountryFlags(pictures);
    // The index belongs to the list LoadCountryFlags has just filled, so that call has to come
    // first.
    const int germany = cfg.FindFlagIndex(276);
    ASSERT_GE(germany, 0);
    EXPECT_TRUE(pictures[germany].endsWith(QStringLiteral("/Flags/world.png"))) << pictures[germany].toStdString();
    EXPECT_GE(cfg.FindFlagIndex(528), 0) << "the countries after it still get their flags";
}

// The reversed NTv2 method reads its file from the NTv2 folder, as the forward one does.
TEST_F(CfgCatalogue, ReversedNtv2DatumLooksInTheNtv2Folder)
{
    {
        // Adds a datum with method 6 and a grid that uses it, because LoadGrid reaches a datum
        // through its grid. Both rows have the number 140000, which is no clash since they are in
        // different tables.
        CSQLite db;
        db.Initialize();
        ASSERT_EQ(db.Open(path), 0);
        ASSERT_EQ(db.ExecuteA("INSERT INTO tblDatums ( numId, strDatum, strFile, numEllipsoid, numPrime, numMethod ) "
                              "VALUES ( 140000, 'reversed', 'shift.gsb', 7030, 8901, 6 );"
                              "INSERT INTO tblGrids ( numId, strGrid, numCountry, numProjection, numDatum, numLocal, "
                              "numCorrection, numUnitsH, numUnitsV ) VALUES ( 140000, 'r', 1, 160, 140000, 0, 0, 9001, "
                              "9001 );"),
                  0);
        db.Close();
    }
    CCoordSys r;
    ASSERT_EQ(cfg.LoadGrid(140000, r), 0);
    EXPECT_EQ(r.datumMethod, 6);
    // What is checked is the path that was put together, not the presence of a file there.
    EXPECT_EQ(r.datumGridFile, GetNtv2Folder() + QStringLiteral("shift.gsb"));
}

TEST_F(CfgCatalogue, WritabilityProbeLeavesNoTrace)
{
    EXPECT_TRUE(cfg.IsDatabaseWritable());
    // The probe must not leave a country numbered 9999 behind. The count uses its own connection
    // and so sees the stored rows.
    EXPECT_EQ(Count("SELECT COUNT(*) AS n FROM tblCountries WHERE numId = 9999"), 0);
    // Gives the same answer as a number: 1 here, and 0 for the read-only file in the next test.
    EXPECT_EQ(cfg.CheckWritable(), 1);
    EXPECT_FALSE(cfg.IsDatabaseOpen());
}

TEST_F(CfgCatalogue, ReadOnlyDatabaseFailsTheProbe)
{
    // Permissions do not stop root: when the tests run as root the probe runs as an unprivileged
    // user, with the database and the data folder where that user can reach them. The probe first
    // meets the file writable, so a refusal afterwards comes from its permissions alone.
    const QString folder = bvtest::NewUnprivilegedFolder(QStringLiteral("readonly-geodb"));
    const QString db = folder + QStringLiteral("/geo.db");
    const QString data = folder + QStringLiteral("/data");
    ASSERT_TRUE(QFile::copy(path, db));
    ASSERT_TRUE(bvtest::HandOverToUnprivileged(db));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(bvtest::HandOverToUnprivileged(data));
    // The findings are gathered in one text, which is what comes back from the unprivileged run,
    // and are compared outside it.
    const std::string outcome = bvtest::RunUnprivileged([&] {
        // The data folder is taken from this variable. It is set for the probe and put back
        // afterwards, so later code finds the earlier value.
        const QByteArray previousData = qgetenv("BATHOVISTA_DATA");
        qputenv("BATHOVISTA_DATA", QFile::encodeName(data));
        // A new service on the handed-over copy; the fixture's own one points to a different file.
        CCfg probe;
        probe.SetDatabasePath(db);
        std::string result = std::string("before ") + (probe.IsDatabaseWritable() ? "writable" : "read-only");
        QFile::setPermissions(db, QFileDevice::ReadOwner);
        result += std::string(", after ") + (probe.IsDatabaseWritable() ? "writable" : "read-only");
        result += ", check " + std::to_string(probe.CheckWritable());
        // A writable config folder next to the refused database shows that the refusal concerns
        // the file and not the whole data folder.
        result += std::string(", config folder ") +
                  (IsFileWritable(GetConfigFolder() + QStringLiteral("probe.xml")) ? "writable" : "read-only");
        qputenv("BATHOVISTA_DATA", previousData);
        return result;
    });
    EXPECT_EQ(outcome, "before writable, after read-only, check 0, config folder writable");
}

TEST(CfgDatabase, FactoryCopyIsMadeOnFirstUseAndAMissingFileIsNeverCreated)
{
    // The default location: the factory copy lands in the data folder and opens read-write.
    CCfg cfg;
    // No path is set, so this goes to the default location; the fixture is left out for that
    // reason.
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    cfg.CloseDatabase();
    EXPECT_TRUE(QFileInfo::exists(GetGeoDatabasePath()));
    EXPECT_TRUE(cfg.IsDatabaseWritable());

    CCfg missing;
    const QString nowhere = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
    missing.SetDatabasePath(nowhere);
    // SQLite creates a missing file by default when it opens one. Here the open must fail and
    // leave the folder empty, or a wrong path would turn into an empty catalogue.
    EXPECT_EQ(missing.OpenDatabase(), -1);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    CCoordSys r;
    // LoadGrid opens the file itself, and its failure to do so looks the same to the caller as a
    // grid that is not there.
    EXPECT_EQ(missing.LoadGrid(32631, r), -1);
}

TEST(CfgCountries, FlagsFollowTheCountriesInNameOrder)
{
    CCfg cfg;
    QStringList pictures;
    // Fills the pictures and the order that FindFlagIndex answers from: it takes a country's
    // number and gives the position in this list.
    cfg.LoadCountryFlags(pictures);
    ASSERT_GT(pictures.size(), 200);
    const int germany = cfg.FindFlagIndex(276);
    ASSERT_GE(germany, 0);
    EXPECT_TRUE(pictures[germany].endsWith(QStringLiteral("/Flags/de.png")));
    EXPECT_TRUE(QFileInfo::exists(pictures[germany]));
    // Country 1 has the world picture as its regular flag, the same file that replaces an unusable
    // flag name.
    const int world = cfg.FindFlagIndex(1);
    ASSERT_GE(world, 0);
    EXPECT_TRUE(pictures[world].endsWith(QStringLiteral("/Flags/world.png")));
    EXPECT_LT(cfg.FindFlagIndex(276), cfg.FindFlagIndex(528)) << "Germany before the Netherlands";
    // A number without a country gives -1, so a caller must check the index before using it on the
    // list.
    EXPECT_EQ(cfg.FindFlagIndex(9999), -1);
}
