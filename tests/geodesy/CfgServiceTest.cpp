// The geodesy service: map system management, locked and unlocked conversions, unit scaling and
// names, fix quality texts, time texts, label placeholders and the companion-program launcher.
#include "geodesy/Cfg.h"
#include "geodesy/CfgHost.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "platform/PlatformPaths.h"
#include "foundation/SystemSettings.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "foundation/UnitConverter.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// Stands in for the program around the service. The service keeps a pointer to it, so a field
// changed between two calls shows up in the next call without another SetHost.
struct FakeHost : ICfgHost {
    bool haveLive = true;
    CCfgLiveData live;
    QString section;
    QString rawFile;
    QStringList plugins;
    // With haveLive off the caller's structure stays untouched, and false tells the service to
    // leave the whole label as it is.
    bool GetActiveLiveData(CCfgLiveData& out) const override
    {
        if (haveLive)
            out = live;
        return haveLive;
    }
    // False stands for no active section. The label test relies on this to see the token stay in
    // the text instead of turning into an empty string.
    bool GetActiveSectionName(QString& out) const override
    {
        out = section;
        return !section.isEmpty();
    }
    bool GetRecordingFileName(QString& out) const override
    {
        out = rawFile;
        return !rawFile.isEmpty();
    }
    // The list compares with case, which the last plugin expectation in the label test depends on.
    bool IsPluginLoaded(const QString& fileName) const override { return plugins.contains(fileName); }
};

// TZ belongs to the whole process, and tzset makes the C library read it again. A test that
// changes the zone has to call this at its end, or later tests would format times in the wrong
// zone.
void SetUtc()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

} // namespace

TEST(CfgService, MapSystemFollowsTheDatabase)
{
    CCfg cfg;
    CCoordSys etrs;
    etrs.datumId = 4258;
    etrs.gridId = 0;
    cfg.SetMapCoordSys(etrs);
    EXPECT_EQ(cfg.GetMapCoordSys().datumId, 4326) << "a geographic project system becomes WGS84";

    CCoordSys utm;
    // Only the number is given, so the method 160 and the central meridian expected below must
    // come from the database. For UTM zone 31 that meridian is 31 * 6 - 183 = 3 degrees.
    utm.gridId = 32631;
    cfg.SetMapCoordSys(utm);
    EXPECT_EQ(cfg.GetMapCoordSys().projectionMethod, 160);
    EXPECT_DOUBLE_EQ(cfg.GetMapCoordSys().longitudeOrigin, 3.0);

    // A number the database lacks keeps the previous system.
    CCoordSys missing;
    missing.gridId = 5;
    cfg.SetMapCoordSys(missing);
    EXPECT_EQ(cfg.GetMapCoordSys().gridId, 32631);

    // A user-defined system keeps the caller's values.
    CCoordSys user = cfg.GetMapCoordSys();
    // The copy starts with the values of zone 31. The origin 4.25 differs from that zone's 3.0, so
    // a lookup that overwrote the caller's values would be noticed.
    user.gridId = 131500;
    user.longitudeOrigin = 4.25;
    user.projectedName = QStringLiteral("my grid");
    cfg.SetMapCoordSys(user);
    EXPECT_EQ(cfg.GetMapCoordSys().gridId, 131500);
    EXPECT_DOUBLE_EQ(cfg.GetMapCoordSys().longitudeOrigin, 4.25);

    cfg.ResetMapCoordSys();
    EXPECT_EQ(cfg.GetMapCoordSys().IsEqual(CCoordSys()), 1);
}

TEST(CfgService, ConversionsBetweenMapAndHub)
{
    CCfg cfg;
    // Both start at 1 so that the zeros expected below prove that the call wrote its outputs,
    // although it returned success.
    double n = 1, e = 1;
    EXPECT_EQ(cfg.WGS84ToMap(52.0, 4.0, n, e), 0);
    EXPECT_EQ(n, 0.0);
    EXPECT_EQ(e, 0.0) << "a geographic map system delivers no grid position";

    CCoordSys utm;
    utm.gridId = 32631;
    cfg.SetMapCoordSys(utm);
    // On the equator and the central meridian the projection itself gives zero, so the easting is
    // just the false easting of 500000. Outputs come northing first, then easting.
    ASSERT_EQ(cfg.WGS84ToMap(0.0, 3.0, n, e), 0);
    EXPECT_NEAR(e, 500000.0, 1e-6);
    EXPECT_NEAR(n, 0.0, 1e-6);
    double lat = 0, lon = 0;
    // The inputs are northing, then easting. The result goes forward again, so the check needs no
    // reference latitude or longitude, only that both directions undo each other within 0.1 mm.
    ASSERT_EQ(cfg.MapToWGS84(5761038.212, 640333.296, lat, lon), 0);
    double n2 = 0, e2 = 0;
    cfg.WGS84ToMap(lat, lon, n2, e2);
    EXPECT_NEAR(n2, 5761038.212, 1e-4);
    EXPECT_NEAR(e2, 640333.296, 1e-4);

    // Any system to WGS84 and back.
    CCoordSys bng;
    ASSERT_EQ(cfg.LoadGrid(27700, bng), 0);
    double bn = 0, be = 0;
    ASSERT_EQ(cfg.WGS84ToCoordSys(51.5, -0.12, bn, be, bng), 0);
    double blat = 0, blon = 0;
    ASSERT_EQ(cfg.CoordSysToWGS84(bn, be, blat, blon, bng), 0);
    // A map position carries no height, so the way back through the datum shift starts at height
    // 0 on the other ellipsoid: a millimetre apart.
    EXPECT_NEAR(blat, 51.5, 1e-7);
    EXPECT_NEAR(blon, -0.12, 1e-7);

    // Conversions from several threads while the map system is replaced never see half a system.
    double zone31 = 0, zone32 = 0;
    // The two reference eastings are computed before the thread starts. Longitude 3 is the central
    // meridian of zone 31 but lies 6 degrees west of that of zone 32, so the values are far apart.
    // The same input gives the same bits, which is why the worker can compare exactly.
    CCoordSys z;
    z.gridId = 32632;
    cfg.SetMapCoordSys(z);
    cfg.WGS84ToMap(0.0, 3.0, n, zone32);
    z.gridId = 32631;
    cfg.SetMapCoordSys(z);
    cfg.WGS84ToMap(0.0, 3.0, n, zone31);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread worker([&] {
        while (!stop) {
            double tn = 0, te = 0;
            cfg.WGS84ToMap(0.0, 3.0, tn, te);
            // Either zone's easting; anything else mixes two systems.
            if (te != zone31 && te != zone32)
                ++bad;
        }
    });
    // Each pass swaps the zone under the running worker: even passes set zone 31, odd ones zone
    // 32. The system is built completely in a local variable before it is handed over.
    for (int i = 0; i < 200; ++i) {
        CCoordSys r;
        r.gridId = (i % 2) ? 32632 : 32631;
        cfg.SetMapCoordSys(r);
    }
    // The worker loops until it sees this flag, so it has to be set before join, which would
    // otherwise wait forever. The counter is read after the join, when it can no longer change.
    stop = true;
    worker.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(CfgService, TransformBetweenGivenSystems)
{
    CCfg cfg;
    CCoordSys utm, geographic;
    ASSERT_EQ(cfg.LoadGrid(32631, utm), 0);
    // Transform works in place: x and y go in as easting and northing and come out in degrees. The
    // false easting 500000 on the equator is longitude 3, latitude 0.
    double x = 500000.0, y = 0.0;
    ASSERT_EQ(cfg.Transform(x, y, utm, geographic), 0);
    EXPECT_NEAR(x, 3.0, 1e-9) << "x receives the longitude";
    EXPECT_NEAR(y, 0.0, 1e-9) << "y receives the latitude";

    // Two systems that differ only in their projected name leave nothing to convert. The call
    // answers -1, and the caller's coordinates must survive it.
    CCoordSys renamed = utm;
    renamed.projectedName = QStringLiteral("another name");
    x = 1.0;
    y = 2.0;
    EXPECT_EQ(cfg.Transform(x, y, utm, renamed), -1);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
}

TEST(CfgService, UnitsAndNames)
{
    CCfg cfg;
    CUnitConverter units;
    ASSERT_EQ(units.Load(), 0);
    // Without a unit converter the scalings pass the value through.
    EXPECT_EQ(cfg.MetresToHorizontalUnits(2.0), 2.0);
    // The text serves as both output and return value, so without a converter the caller gets back
    // what it passed in.
    QString name = QStringLiteral("unchanged");
    EXPECT_EQ(cfg.GetUnitName(9002, name), QStringLiteral("unchanged"));

    // The service uses the converter through a pointer, so the object has to outlive the calls
    // below.
    cfg.SetUnitConverter(&units);
    CCoordSys feet;
    feet.gridId = 2263;   // NAD83 / New York Long Island (ftUS)
    cfg.SetMapCoordSys(feet);
    EXPECT_EQ(cfg.GetHorizontalUnits(), 9003);
    // One US survey foot is 1200/3937 m, or 0.304800609601219 m, so this length scales to 1 and
    // back. The vertical unit of this system is the metre, so heights pass unchanged.
    EXPECT_NEAR(cfg.MetresToHorizontalUnits(0.304800609601219), 1.0, 1e-15);
    EXPECT_NEAR(cfg.HorizontalUnitsToMetres(1.0), 0.304800609601219, 1e-15);
    EXPECT_EQ(cfg.MetresToVerticalUnits(3.0), 3.0);
    EXPECT_EQ(cfg.GetUnitName(9003, name), QStringLiteral("US survey foot"));
    EXPECT_EQ(cfg.GetUnitName(0, name), QStringLiteral("metre")) << "0 names the map's vertical unit";
    EXPECT_EQ(cfg.GetUnitShortName(9002, name), QStringLiteral("ft"));

    // Codes 3 and -1 cover a gap inside the range and a value below it; both must give the
    // fallback text.
    const std::pair<int, const char*> fixes[] = {{0, "NO FIX"},    {1, "AUTO"},    {2, "DIFF"},
                                                 {3, "UNKNOWN"},   {4, "RTK FLOAT"}, {5, "RTK FIX"},
                                                 {8, "SIMULATED"}, {-1, "UNKNOWN"}};
    for (const auto& [quality, text] : fixes)
        EXPECT_EQ(CCfg::GetFixQualityName(quality), QString::fromLatin1(text)) << quality;
}

TEST(CfgService, TimeTexts)
{
    SetUtc();
    CCfg cfg;
    QString out = QStringLiteral("as before");
    // Time 0 counts as no date and gives N/A even without a configuration. FormatTime, in
    // contrast, needs the stored format and leaves the text alone when there is none.
    EXPECT_EQ(cfg.FormatDateLong(0, out, false), QStringLiteral("N/A"));
    out = QStringLiteral("as before");
    EXPECT_EQ(cfg.FormatTime(3600, out, false), QStringLiteral("as before")) << "no configuration store";

    CConfiguration configuration;
    CSystemSettings system;
    // The settings are read first so that the fields not set here keep their stored values when
    // the structure is written back.
    configuration.GetSystem(system);
    system.locale = 1033;
    system.formatTime = QStringLiteral("hh:mm:ss tt");
    system.formatDateShort = QStringLiteral("dd/MM/yyyy");
    system.formatDateLong = QStringLiteral("dddd, d MMMM yyyy");
    configuration.SetSystem(system);
    cfg.SetConfiguration(&configuration);

    // 2021-03-04 13:05:09 UTC
    const std::int64_t t = 1614863109;
    EXPECT_EQ(cfg.FormatTime(t, out, true), QStringLiteral("01:05:09 PM"));
    EXPECT_EQ(cfg.FormatDateShort(t, out, true), QStringLiteral("04/03/2021"));
    EXPECT_EQ(cfg.FormatDateLong(t, out, true), QStringLiteral("Thursday, 4 March 2021"));
    // Negative times are treated like 0.
    EXPECT_EQ(cfg.FormatDateLong(-5, out, true), QStringLiteral("N/A"));
    // The milliseconds stand before the designator.
    EXPECT_EQ(cfg.FormatTimeMs(10.25, out, true), QStringLiteral("12:00:10.250 AM"));
    // The fraction 0.0625 s is 62.5 ms and is rounded up to 063. It is a power of two, so adding
    // it to t loses nothing in a double.
    EXPECT_EQ(cfg.FormatDateTime(t + 0.0625, out, true), QStringLiteral("04/03/2021 - 01:05:09.063 PM"));

    // A 24-hour format has no designator and ends in a blank.
    system.formatTime = QStringLiteral("HH:mm:ss");
    // The service reads the format from the store at each call, so the new one applies without
    // another SetConfiguration.
    configuration.SetSystem(system);
    EXPECT_EQ(cfg.FormatTimeMs(t + 0.5, out, true), QStringLiteral("13:05:09.500 "));

    // Local time follows TZ.
    setenv("TZ", "CET-1", 1);
    // In a POSIX zone text the sign counts westward, so CET-1 lies one hour ahead of UTC and
    // 13:05:09 becomes 14:05:09. The flag true still asks for UTC.
    tzset();
    EXPECT_EQ(cfg.FormatTime(t, out, false), QStringLiteral("14:05:09"));
    EXPECT_EQ(cfg.FormatTime(t, out, true), QStringLiteral("13:05:09"));
    SetUtc();
}

TEST(CfgService, PlaceholdersAreFilledFromTheLiveData)
{
    SetUtc();
    CCfg cfg;
    CUnitConverter units;
    ASSERT_EQ(units.Load(), 0);
    cfg.SetUnitConverter(&units);
    CConfiguration configuration;
    CSystemSettings system;
    configuration.GetSystem(system);
    system.formatTime = QStringLiteral("HH:mm");
    configuration.SetSystem(system);
    cfg.SetConfiguration(&configuration);
    CCoordSys utm;
    utm.gridId = 32631;
    cfg.SetMapCoordSys(utm);

    // Without a host (no vessel) nothing changes.
    QString label = QStringLiteral("time <%TIME%>");
    cfg.ExpandPlaceholders(label);
    EXPECT_EQ(label, QStringLiteral("time <%TIME%>"));

    FakeHost host;
    // The inputs are picked to show the formatting: 640333.2964 is cut to three decimals, 16.09344
    // km/h is exactly 10 mph, and course 5 is padded to 005.0.
    host.live.easting = 640333.2964;
    host.live.northing = 5761038.2;
    host.live.latitude = 52.0;
    host.live.longitude = 5.0;
    host.live.speedKmh = 16.09344;
    host.live.course = 5.0;
    host.live.projectName = QStringLiteral("Harbour");
    host.live.surveyor = QStringLiteral("J. Doe");
    cfg.SetHost(&host);
    // A host without live data counts like no host at all: even a label with a known token stays
    // whole.
    host.haveLive = false;
    cfg.ExpandPlaceholders(label);
    EXPECT_EQ(label, QStringLiteral("time <%TIME%>"));
    host.haveLive = true;
    cfg.ExpandPlaceholders(label);
    // The test does not fix the time that is filled in, so only its HH:mm shape can be checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^time \\d\\d:\\d\\d$")).match(label).hasMatch()) << label.toStdString();

    // The easting stands here twice because every occurrence has to be replaced. The section and
    // raw file names are still empty in the host, so their tokens must remain in the result.
    QString text = QStringLiteral("<%EASTING%> / <%EASTING%> <%NORTHING%> | <%SECTION%> <%RAWFILE%> | <%MAPDATUM%> "
                                  "<%PROJECTION%> <%HUNITS%> <%VUNITS%> | <%SPEED%> <%COURSE%> | <%PROJECTNAME%> "
                                  "<%SURVEYOR%> <%LATITUDE%>");
    cfg.ExpandPlaceholders(text);
    QString latitude;
    // The expected latitude comes from the formatter itself, so this test checks only that the
    // right live value reaches the token, not how it is written.
    FormatLatitude(52.0, 0, latitude);
    EXPECT_EQ(text.toStdString(), QStringLiteral("640333.296 / 640333.296 5761038.200 | <%SECTION%> <%RAWFILE%> | WGS 84 WGS 84 / "
                                   "UTM zone 31N metre metre | 10.0 mph 005.0 \u00B0 | Harbour J. Doe "
                                   "%1").arg(latitude).toStdString());
    host.section = QStringLiteral("SECTION0003");
    host.rawFile = QStringLiteral("RAW0001.RAW");
    text = QStringLiteral("<%SECTION%>,<%RAWFILE%>");
    cfg.ExpandPlaceholders(text);
    EXPECT_EQ(text, QStringLiteral("SECTION0003,RAW0001.RAW"));

    // A text without both angle brackets is not examined: the database is not even opened.
    bvtest::CLogCapture recorder;
    // The path names a file that does not exist, so any attempt to open the database leaves a
    // report. The recorder can therefore tell a skipped text from an examined one.
    cfg.SetDatabasePath(bvtest::NewTempFolder() + QStringLiteral("/none.db"));
    text = QStringLiteral("speed <%SPEED%");
    cfg.ExpandPlaceholders(text);
    EXPECT_EQ(text, QStringLiteral("speed <%SPEED%"));
    EXPECT_TRUE(recorder.Reports().empty());
    text = QStringLiteral("speed <%SPEED%>");
    cfg.ExpandPlaceholders(text);
    EXPECT_EQ(text, QStringLiteral("speed <%SPEED%>")) << "the database did not open";
    // Exactly one report shows that the complete token did lead to an attempt to open the
    // database, unlike the text before it.
    EXPECT_EQ(recorder.Reports().size(), 1u);

    EXPECT_FALSE(cfg.IsPluginLoaded(QStringLiteral("NmeaInput.so")));
    host.plugins << QStringLiteral("NmeaInput.so");
    EXPECT_TRUE(cfg.IsPluginLoaded(QStringLiteral("NmeaInput.so")));
    EXPECT_FALSE(cfg.IsPluginLoaded(QStringLiteral("nmeainput.so")));
}

TEST(CfgService, CompanionProgramGetsItsArgumentAsOneElement)
{
    const QString root = bvtest::NewTempFolder();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Program")));
    const QString output = root + QStringLiteral("/arguments.txt");
    // The script has no extension although the call below asks for HullShaper.exe: the launcher
    // drops .exe and looks in the Program folder under the root.
    const QString script = root + QStringLiteral("/Program/HullShaper");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its argument count and then each argument, every one followed by a
        // bar, because printf repeats its format. It writes to a temporary name and renames it, so
        // the waiting loop cannot find a half-written file.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                    .arg(output)
                    .toUtf8());
        f.close();
        // Without the execute bit for the owner the script could not be started.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bvplatform::SetProgramRootOverride(root);
    bvtest::CLogCapture recorder;
    CCfg cfg;
    // Blanks, both kinds of quotes and a semicolon would be split or interpreted if the argument
    // passed through a shell. Arriving as one element, it gives the count 1 and the unchanged
    // text.
    const QString argument = QStringLiteral("/tmp/my vessel/it's \"big\"; rm -rf x.xml");
    cfg.RunExternalTool(QStringLiteral("HullShaper.exe"), argument);
    QElapsedTimer wait;
    wait.start();
    // The launcher need not wait for the program, so the test polls for the output for up to 20
    // seconds. If time runs out, opening the file below fails with a clear message.
    while (!QFile::exists(output) && wait.elapsed() < 20000)
        QThread::msleep(20);
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the companion program did not run";
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("1|") + argument + QStringLiteral("|"));
    EXPECT_TRUE(recorder.Lines().empty());

    // No such program was created under the root, so the start fails. The failure is logged as a
    // single line that names the full path, again without .exe.
    cfg.RunExternalTool(QStringLiteral("TerrainScope.exe"), QString());
    ASSERT_EQ(recorder.Lines().size(), 1u);
    EXPECT_EQ(recorder.Texts()[0], QStringLiteral("Failed to execute external tool: [") + root +
                                   QStringLiteral("/Program/TerrainScope]. Reinstalling Bathovista could fix this "
                                                  "problem."));
    // The override outlives this test, so the staged folder is set again for the tests that
    // follow.
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    EXPECT_TRUE(GetProgramRoot().endsWith(QLatin1Char('/')));
}

TEST(CfgService, GridFilesOfTheMapSystemAreChecked)
{
    bvtest::CLogCapture recorder;
    CCfg cfg;
    // The trailing slash is needed because the file names are appended directly.
    const QString folder = bvtest::NewTempFolder() + QLatin1Char('/');
    {
        QFile f(folder + QStringLiteral("conus.las"));
        // Opening for writing creates an empty file, which is enough since the check looks for the
        // file and not for its content.
        f.open(QIODevice::WriteOnly);
    }
    // Builds a map system from a datum method and its files, runs the check and returns the first
    // report, or an empty text if there was none. It also insists that the check returns true
    // exactly when nothing was reported.
    auto check = [&](int method, const QString& datumFile, const QString& eastings = QString()) {
        CCoordSys r;
        r.gridId = 131100;   // a user system the database does not hold: taken as given
        r.projectionMethod = 160;
        r.datumMethod = method;
        r.datumGridFile = datumFile;
        r.eastingsGridFile = eastings.isEmpty() ? GetGridsFolder() : eastings;
        r.northingsGridFile = GetGridsFolder();
        cfg.SetMapCoordSys(r);
        // Cleared after the system is set, so that only reports of the check itself are counted.
        recorder.Clear();
        const bool ok = cfg.CheckDatumGridFiles();
        const QStringList reports = recorder.ReportTexts();
        EXPECT_EQ(ok, reports.isEmpty());
        return reports.isEmpty() ? QString() : reports.first();
    };
    EXPECT_EQ(check(2, QString()), QString()) << "a folder alone names no correction grid";
    EXPECT_EQ(check(5, QString()), QStringLiteral("WARNING: The map coordinate system defined with the current "
                                                  "project uses NTv2 for map datum transformations, but no "
                                                  "correction grid has been selected!"));
    // The report shows the bare file name without its folder.
    EXPECT_EQ(check(5, folder + QStringLiteral("gone.gsb")),
              QStringLiteral("WARNING: The map coordinate system defined with the current project uses NTv2 for map "
                             "datum transformations, but the correction grid file [gone.gsb] could not be found!"));
    EXPECT_EQ(check(6, folder + QStringLiteral("gone.gsb")), QString()) << "the reversed method is not checked";
    // NADCON needs a pair of files. The latitude file exists, so the complaint is about the .los
    // partner, whose name is derived from the given .las name.
    EXPECT_EQ(check(3, folder + QStringLiteral("conus.las")),
              QStringLiteral("WARNING: The map coordinate system defined with the current project uses NADCON for "
                             "map datum transformations, but the longitude correction grid file [conus.los] could not "
                             "be found!"));
    // Here the longitude file is given and neither file exists; the latitude file is reported
    // first.
    EXPECT_EQ(check(4, folder + QStringLiteral("hpgn.los")),
              QStringLiteral("WARNING: The map coordinate system defined with the current project uses HARN (HPGN) "
                             "for map datum transformations, but the latitude correction grid file [hpgn.las] could "
                             "not be found!"));
    // Only the file name turns into its partner: a folder named with the same letters stays.
    const QString carlos = bvtest::NewTempFolder() + QStringLiteral("/carlos/");
    QDir().mkpath(carlos);
    for (const char* name : {"conus.las", "conus.los"}) {
        QFile f(carlos + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(check(3, carlos + QStringLiteral("conus.las")), QString());
    // Either file of the pair may be given. Replacing los in the whole path would look in a folder
    // named carlas and report a missing file.
    EXPECT_EQ(check(3, carlos + QStringLiteral("conus.los")), QString());
    // The eastings grid is checked independently of the datum method, which needs no file here.
    EXPECT_EQ(check(1, QString(), folder + QStringLiteral("east.grd")),
              QStringLiteral("WARNING: The map coordinate system defined with the current project uses a correction "
                             "grid, but the 'Eastings' correction grid file [east.grd] could not be found!"));
}
