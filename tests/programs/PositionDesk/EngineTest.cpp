// The calculator's engine and look-ups on the generated geo.db: refusals are told to the user and
// change nothing, never a conversion with stand-in WGS 84 values; names, units and grid files
// come from the catalogue's rows.
#include "PositionDesk/PositionDeskApp.h"
#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "platform/PlatformPaths.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace {

QString StagedGeoDb()
{
    return bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"));
}

// Replaces the app's message display with a list, so that a test can read refusals as plain texts
// and also prove that none was shown. The hook is set after InitInstance, so the list holds only
// what comes later.
struct PositionDeskEngine : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without the catalogue each
        // test reports this one cause instead of many wrong numbers.
        ASSERT_TRUE(QFileInfo::exists(StagedGeoDb())) << "the generated geo.db is not staged";
        ASSERT_EQ(app.InitInstance(), 0);
        app.showMessage = [this](const QString& text) { messages << text; };
    }
    CPositionDeskApp app;
    QStringList messages;
};

} // namespace

TEST_F(PositionDeskEngine, RefusalsShowTheirMessageAndLeavePointAndRecordsAlone)
{
    // A first conversion sets the records that a refused one must keep.
    double x = 3.25, y = 52.5, h = 10.0;
    ASSERT_EQ(app.Convert(x, y, h, 4326, 0, 4326, 32631, true), 0);
    // Proves that the first conversion really filled the record. Otherwise the comparisons below
    // could hold just because both sides were fresh records.
    ASSERT_EQ(app.DestinationRecord().gridId, 32631);
    const CCoordSys source = app.SourceRecord();
    const CCoordSys destination = app.DestinationRecord();

    // Each row breaks one side only: 0 means nothing selected, 987654 is a number without a row.
    // In the rows with datum 4277 and grid 987654 the datum is found before the grid fails, and
    // even then nothing of it may reach the stored records.
    const struct {
        int sourceDatum, sourceGrid, destinationDatum, destinationGrid;
        const char* message;
    } cases[] = {
        {0, 0, 4326, 0, "You have to select either a source map grid or map datum to perform translations"},
        {0, 27700, 4326, 0, "You have to select either a source map grid or map datum to perform translations"},
        {4326, 0, 0, 27700,
         "You have to select either a destination map grid or map datum to perform translations"},
        {987654, 0, 4326, 0, "The source map datum 987654 is not in the geodesy database; nothing was converted."},
        {4277, 987654, 4326, 0, "The source map grid 987654 is not in the geodesy database; nothing was converted."},
        {4326, 0, 987654, 0,
         "The destination map datum 987654 is not in the geodesy database; nothing was converted."},
        {4326, 0, 4277, 987654,
         "The destination map grid 987654 is not in the geodesy database; nothing was converted."},
    };
    for (const auto& c : cases) {
        messages.clear();
        double cx = 1.5, cy = 51.25, ch = 7.0;
        // Convert returns 0 when done, 1 for a refusal that it tells, and 2 for a point that the
        // projection cannot take, as a later test shows.
        EXPECT_EQ(app.Convert(cx, cy, ch, c.sourceDatum, c.sourceGrid, c.destinationDatum, c.destinationGrid, true),
                  1)
            << c.message;
        // Comparing the whole list demands exactly one message, so a refusal told twice fails as
        // well.
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(cx, 1.5);
        EXPECT_EQ(cy, 51.25);
        EXPECT_EQ(ch, 7.0);
        EXPECT_EQ(app.SourceRecord().IsEqual(source), 1) << c.message;
        EXPECT_EQ(app.DestinationRecord().IsEqual(destination), 1) << c.message;
    }
}

TEST_F(PositionDeskEngine, WithoutTheDatabaseNothingIsConvertedAndNoEmptyDatabaseAppears)
{
    const QString missing = bvtest::NewTempFolder() + QStringLiteral("/none/geo.db");
    app.SetDatabasePath(missing);
    double x = 3.0, y = 52.0, h = 0.0;
    EXPECT_EQ(app.Convert(x, y, h, 4326, 0, 4277, 0, true), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The geodesy database [") + missing)) << qPrintable(messages[0]);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 52.0);
    // The look-ups leave the caller's text.
    QString text = QStringLiteral("before");
    EXPECT_EQ(app.GetDatumName(4277, text), QStringLiteral("before"));
    EXPECT_EQ(app.GetGridName(27700, text), QStringLiteral("before"));
    EXPECT_EQ(app.GetGridUnitName(27700, text), QStringLiteral("before"));
    EXPECT_TRUE(app.ListDatums().empty());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(PositionDeskEngine, PointsOffAProjectionAreNotConvertedAndSayNothing)
{
    // The pole has no Mercator northing.
    double x = 0.0, y = 90.0, h = 0.0;
    // The source and destination numbers are all valid here, so the failure belongs to the point
    // alone. It has its own result 2 and no message, and the latitude stays 90.
    EXPECT_EQ(app.Convert(x, y, h, 4326, 0, 4326, 3395, true), 2);
    EXPECT_EQ(y, 90.0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PositionDeskEngine, WithoutReloadTheRecordsOfTheLastReloadConvert)
{
    double x1 = -1.5, y1 = 52.5, h1 = 0.0;
    ASSERT_EQ(app.Convert(x1, y1, h1, 4326, 0, 4277, 27700, true), 0);
    // Other numbers without reload: still to the British grid, as a batch run relies on.
    double x2 = -1.5, y2 = 52.5, h2 = 0.0;
    // With reload false the numbers 4326 and 32631 are ignored and the records of the first call
    // are used. Equal input through equal records gives the same doubles, so the results are
    // compared exactly and without a tolerance.
    ASSERT_EQ(app.Convert(x2, y2, h2, 4326, 0, 4326, 32631, false), 0);
    EXPECT_EQ(x2, x1);
    EXPECT_EQ(y2, y1);
    EXPECT_EQ(app.DestinationRecord().gridId, 27700);
}

TEST_F(PositionDeskEngine, RecordsCarryTheCatalogueRows)
{
    // A datum on an NTv2 grid names its file inside the NTv2 folder and keeps its prime meridian.
    CCoordSys ntf;
    ASSERT_EQ(app.LoadDatum(4807, ntf), 0);
    EXPECT_EQ(ntf.datumGridFile, GetNtv2Folder() + QStringLiteral("ntf_r93.gsb"));
    // The meridian of Paris in degrees: 2 + 20/60 + 14.025/3600 = 2.33722917.
    EXPECT_NEAR(ntf.primeMeridian, 2.33722917, 1e-8);
    EXPECT_EQ(ntf.projectionMethod, 0);
    // A grid brings its projection, unit and datum.
    CCoordSys feet;
    ASSERT_EQ(app.LoadGrid(2263, feet), 0);
    EXPECT_EQ(feet.horizontalUnit, 9003);
    EXPECT_EQ(feet.projectionMethod, 110);
    EXPECT_EQ(feet.datumId, 4269);
    EXPECT_EQ(app.GetGridDatum(2263), 4269);
    EXPECT_EQ(app.GetGridDatum(987654), 0);
    // A number without a row leaves the record as it was.
    CCoordSys untouched;
    // 12.5 is a mark that a fresh record does not have. Both failing loads run on the same record,
    // so one look at the end covers both.
    untouched.falseEasting = 12.5;
    EXPECT_EQ(app.LoadGrid(987654, untouched), -1);
    EXPECT_EQ(app.LoadDatum(987654, untouched), -1);
    EXPECT_EQ(untouched.falseEasting, 12.5);
    EXPECT_EQ(untouched.datumId, 4326);
}

TEST_F(PositionDeskEngine, NamesAndUnitsForTheWindows)
{
    // A copy of the catalogue with a grid whose unit has no row.
    const QString copy = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
    ASSERT_TRUE(QFile::copy(StagedGeoDb(), copy));
    // QFile::copy takes over the permissions of its source, which may be read-only, and the UPDATE
    // below needs to write.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The inner block ends this connection before the app is pointed at the copy.
        CSQLite db;
        ASSERT_EQ(db.Initialize(), 0);
        ASSERT_EQ(db.Open(copy), 0);
        // Now grid 32631 exists but its unit does not, which is another case than the grid 987654
        // that has no row at all. Both must give an empty unit name.
        ASSERT_EQ(db.ExecuteA("UPDATE tblGrids SET numUnitsH = 424242 WHERE numId = 32631"), 0);
    }
    app.SetDatabasePath(copy);

    const struct {
        char kind;   // d datum name, g grid name, u grid unit
        int id;
        const char* text;
    } cases[] = {
        {'d', 0, "No datum selected"},
        {'d', 4277, "OSGB36"},
        {'d', 987654, "Unknown Datum"},
        {'g', 0, "Geographic ( Longitude / Latitude )"},
        {'g', 27700, "OSGB36 / British National Grid"},
        {'g', 987654, "Unknown Grid"},
        {'u', 27700, "metre"},
        {'u', 2263, "US survey foot"},
        {'u', 32631, ""},
        {'u', 987654, ""},
        {'u', 0, ""},
    };
    for (const auto& c : cases) {
        // Unlike the case without a database, each look-up here must replace this text, even if
        // only by an empty one.
        QString text = QStringLiteral("before");
        if (c.kind == 'd')
            app.GetDatumName(c.id, text);
        else if (c.kind == 'g')
            app.GetGridName(c.id, text);
        else
            app.GetGridUnitName(c.id, text);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.kind << " " << c.id;
    }
    const auto datums = app.ListDatums();
    // A lower bound instead of the exact count lets the generated catalogue grow without breaking
    // the test.
    EXPECT_GT(datums.size(), 500u);
    EXPECT_NE(std::find(datums.begin(), datums.end(), std::make_pair(std::int32_t{4277}, QStringLiteral("OSGB36"))),
              datums.end());
}

TEST_F(PositionDeskEngine, NamesOfTheSharedConnection)
{
    // Without an open connection the defaults; the number 0 has its own text either way.
    CCfg& cfg = app.Cfg();
    QString text;
    // The first half depends on the shared connection still being closed after InitInstance.
    ASSERT_FALSE(cfg.IsDatabaseOpen());
    EXPECT_EQ(cfg.GetCountryName(826, text), QStringLiteral("Unknown Country"));
    EXPECT_EQ(cfg.GetCountryName(0, text), QStringLiteral("No country selected"));
    EXPECT_EQ(cfg.GetMeridianName(8903, text), QStringLiteral("Unknown Meridian"));
    // The number 32767 has a fixed text that needs no row, so it is given without a connection
    // too.
    EXPECT_EQ(cfg.GetDatumName(32767, text), QStringLiteral("User Defined Map Datum"));
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    EXPECT_EQ(cfg.GetCountryName(826, text), QStringLiteral("United Kingdom"));
    EXPECT_EQ(cfg.GetCountryName(0, text), QStringLiteral("No country selected"));
    EXPECT_EQ(cfg.GetCountryName(5, text), QStringLiteral("Unknown Country"));
    EXPECT_EQ(cfg.GetMeridianName(8903, text), QStringLiteral("Paris"));
    EXPECT_EQ(cfg.GetMeridianName(0, text), QStringLiteral("No meridian selected"));
    EXPECT_EQ(cfg.GetEllipsoidName(7030, text), QStringLiteral("WGS 84"));
    EXPECT_EQ(cfg.GetDatumName(0, text), QStringLiteral("No map datum selected"));
    cfg.CloseDatabase();
}

TEST(PositionDeskFiles, CurrentStateLivesInTheUsersOwnDataFolder)
{
    const QString path = CPositionDeskApp::GetCurrentConfigPath();
    // The slash belongs to the prefix: a neighbouring folder whose name merely begins the same
    // does not pass.
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/'))) << qPrintable(path);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/current.ccc")));
}
