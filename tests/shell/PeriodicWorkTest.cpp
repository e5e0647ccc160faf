// The main window's periodic work: freshness of the live values, automatic section selection,
// the navigation values towards the active section (checked against GeographicLib's GeodSolve and
// PROJ's cs2cs) and the auto-save counter.
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <cmath>

#include "ShellProjectObjects.h"
#include "ShellTestHelpers.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Alarms.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataAis.h"
#include "acquisition/Targets.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "project/Sections.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"
#include <QAction>

using namespace shelltest;

namespace {

// The frame is declared after the app, so it is destroyed first, while the app it was built on
// still exists. live is borrowed from the app's active mobile and must not be deleted here. No
// event loop drives the timers: the tests call OnTimer by hand, so an interval of minutes takes no
// real time.
struct PeriodicShell {
    CSurveyApp app;
    std::unique_ptr<CMainFrame> frame;
    CGlobalData* live = nullptr;
    PeriodicShell()
    {
        // The collections must be set up before app.mobiles is used two lines below.
        app.InitCollections();
        frame = std::make_unique<CMainFrame>(&app);
        live = app.mobiles->GetActiveData();
    }
};

// simplified() turns tabs, line breaks and repeated blanks into single spaces, so tab-separated
// program output becomes one flat list. Empty input gives an empty list, and a word that is not a
// number counts as 0.0 rather than being skipped, which keeps the positions of the fields after
// it.
std::vector<double> Numbers(const QByteArray& line)
{
    std::vector<double> out;
    for (const QByteArray& f : line.simplified().split(' '))
        if (!f.isEmpty())
            out.push_back(std::strtod(f.constData(), nullptr));
    return out;
}

// cs2cs: UTM 31N easting, northing -> latitude, longitude; or the reverse.
std::vector<double> Cs2cs(const char* from, const char* to, double a, double b)
{
    // Starts at -1 so that a run which reports no exit code fails the check below.
    int code = -1;
    // EPSG:4326 has latitude first and EPSG:32631 easting first, so a and b must be given in the
    // order of the source system. Ten decimals keep rounding of the degrees far below the 1e-7
    // tolerance used by the navigation test.
    const QByteArray out = bvtest::RunProgram(QStringLiteral("cs2cs"),
        {QStringLiteral("-f"), QStringLiteral("%.10f"), QString::fromLatin1(from), QString::fromLatin1(to)},
        QByteArray::number(a, 'f', 10) + ' ' + QByteArray::number(b, 'f', 10) + '\n', &code);
    EXPECT_EQ(code, 0);
    return Numbers(out);
}

// GeodSolve inverse: azimuth at the first point, distance in metres.
std::pair<double, double> Inverse(double lat1, double lon1, double lat2, double lon2)
{
    int code = -1;
    // The answer holds the azimuth at the first point, the azimuth at the second point and the
    // distance, hence fields 0 and 2 below. The size check does not stop the function, but at()
    // throws on a short answer instead of reading past the end.
    const auto v = Numbers(bvtest::RunProgram(QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("6")},
        QByteArray::number(lat1, 'f', 10) + ' ' + QByteArray::number(lon1, 'f', 10) + ' ' +
        QByteArray::number(lat2, 'f', 10) + ' ' + QByteArray::number(lon2, 'f', 10) + '\n', &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(v.size(), 3u);
    return {v.at(0), v.at(2)};
}

} // namespace

// Timer 3 turns stamps into fresh flags. An age of 2 seconds gives 1 and an age of 3 gives 0. The
// depth rows run with fix 0, which shows that a depth does not need a position fix; it needs a
// value other than zero instead.
TEST(PeriodicWork, FreshnessWithinThreeWholeSeconds)
{
    PeriodicShell s;
    const std::uint64_t now = static_cast<std::uint64_t>(GetUnixTime());
    struct Case { int slot; std::int64_t age; double depth; int fix; int fresh; };
    const Case cases[] = {
        {FRESH_POSITION, 0, 0, 4, 1}, {FRESH_POSITION, 2, 0, 4, 1}, {FRESH_POSITION, 3, 0, 4, 0},
        {FRESH_POSITION, -60, 0, 4, 1},   // a stamp in the future counts as fresh
        {FRESH_POSITION, 0, 0, 0, 0},     // no fix
        {FRESH_DEPTH_LO, 1, 12.5, 0, 1}, {FRESH_DEPTH_LO, 1, 0.0, 0, 0}, {FRESH_DEPTH_HI, 0, 0.0, 0, 0},
        {FRESH_SPEED, 2, 0, 0, 1}, {FRESH_SOUND_VELOCITY, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The subtraction is done in signed numbers so that an age of -60 gives a stamp one minute
        // ahead.
        s.live->stamps[c.slot] = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) - c.age);
        s.live->fixQuality = static_cast<WORD>(c.fix);
        s.live->depthLo = s.live->depthHi = c.depth;
        s.frame->OnTimer(3);
        EXPECT_EQ(s.live->fresh[c.slot], c.fresh) << "slot " << c.slot << " age " << c.age;
    }
}

// One tick near a section end must do three things in order: tell the map view (1124), refresh the
// project explorer (1054), then set the navigation target (1104). The callbacks record the order,
// and the target latitude, still zero during the refresh, shows that the target comes last.
TEST(PeriodicWork, ReachingASectionEndActivatesIt)
{
    PeriodicShell s;
    std::vector<unsigned> order;
    // Starts true so that the test also fails when the refresh callback is not called.
    bool targetSetBefore1054 = true;
    s.app.shellSlots.mapView = [&](unsigned code, std::intptr_t) { order.push_back(code); };
    s.app.shellSlots.refreshProjectExplorer = [&]() {
        order.push_back(1054);
        targetSetBefore1054 = s.live->targetLatitude != 0.0;
    };
    CCoordSys utm;
    utm.gridId = 32631;
    s.app.cfg->SetMapCoordSys(utm);
    // A second candidate that must not be chosen: its nearer end is about 1.2 km from the vessel.
    s.app.sections->Add(new CSection(576000.0, 5752000.0, 576500.0, 5752500.0));
    auto* reached = new CSection(577000.0, 5753000.0, 577300.0, 5753400.0);
    reached->name = QStringLiteral("Line 2");
    s.app.sections->Add(reached);
    s.app.options->autoSelect = 1;
    // A current stamp and a fix make the position fresh on the tick; a stale one would not count
    // as reaching the section.
    s.live->stamps[FRESH_POSITION] = static_cast<std::uint64_t>(GetUnixTime());
    s.live->fixQuality = 4;
    s.live->easting = 577303.0;     // 3 m from the second end of "Line 2"
    s.live->northing = 5753400.0;
    // Latitude and longitude are derived from the grid position so that both describe the same
    // point. The northing is passed before the easting.
    s.app.cfg->MapToWGS84(s.live->northing, s.live->easting, s.live->latitude, s.live->longitude);

    s.frame->OnTimer(3);
    EXPECT_EQ(s.app.sections->GetActive(), reached);
    EXPECT_EQ(order, (std::vector<unsigned>{1124, 1054}));
    EXPECT_FALSE(targetSetBefore1054) << "1104 came before 1054";
    EXPECT_NE(s.live->targetLatitude, 0.0) << "1104 did not follow";
    // The far end (the first vertex) is the target.
    double lat = 0, lon = 0;
    // From the vessel this vertex is about 502 m away (303 m east, 400 m north), against 3 m for
    // the end just reached. The same conversion is used on both sides, so the results can be
    // compared as doubles.
    s.app.cfg->MapToWGS84(5753000.0, 577000.0, lat, lon);
    EXPECT_DOUBLE_EQ(s.live->targetLatitude, lat);
    EXPECT_DOUBLE_EQ(s.live->targetLongitude, lon);
    // Already active: nothing more is sent.
    order.clear();
    s.frame->OnTimer(3);
    EXPECT_TRUE(order.empty());
}

// Works in two stages: 1104 chooses the target end, then timer 4 computes cross-track, bearing and
// distance towards it. The expected numbers come from outside programs, so an error in the
// application's own geodesy cannot hide in the comparison.
TEST(PeriodicWork, NavigationValuesTowardsTheActiveSection)
{
    BV_REQUIRE_PEER("GeodSolve");
    BV_REQUIRE_PEER("cs2cs");
    PeriodicShell s;
    CCoordSys utm;
    utm.gridId = 32631;
    s.app.cfg->SetMapCoordSys(utm);
    const double e1 = 574000.0, n1 = 5750000.0, e2 = 579000.0, n2 = 5758000.0;
    auto* section = new CSection(e1, n1, e2, n2);
    section->name = QStringLiteral("Main line");
    s.app.sections->Add(section);
    s.app.sections->SetActive(section);

    // The vessel, east of the line, nearer to its first end.
    const double lat = 51.925635, lon = 4.111888;
    const auto grid = Cs2cs("EPSG:4326", "EPSG:32631", lat, lon);
    ASSERT_GE(grid.size(), 2u);
    s.live->latitude = lat;
    s.live->longitude = lon;
    s.live->easting = grid[0];
    s.live->northing = grid[1];
    s.frame->OnUser(1104, 0);
    const auto first = Cs2cs("EPSG:32631", "EPSG:4326", e1, n1);
    const auto second = Cs2cs("EPSG:32631", "EPSG:4326", e2, n2);
    const double d1 = std::hypot(e1 - grid[0], n1 - grid[1]), d2 = std::hypot(e2 - grid[0], n2 - grid[1]);
    // The farther end is taken as target, so this guards the choice of the second end in the
    // checks below.
    ASSERT_GT(d2, d1);
    // 1e-7 degrees is about one centimetre on the ground. The cross-track is still zero afterwards
    // because 1104 sets the target and leaves the rest to the timer.
    EXPECT_NEAR(s.live->targetLatitude, second[0], 1e-7);
    EXPECT_NEAR(s.live->targetLongitude, second[1], 1e-7);
    EXPECT_EQ(s.live->crossTrack, 0.0);

    // Cross-track on the sphere from GeodSolve's distance and azimuths at the first end.
    const auto [azLine, dLine] = Inverse(first[0], first[1], second[0], second[1]);
    const auto [azVessel, dVessel] = Inverse(first[0], first[1], lat, lon);
    const double r = 6378137.0, rad = 3.14159265358979323846 / 180.0;
    // Positive means right of the line when going from the first end to the second: the vessel's
    // azimuth from the first end is then larger than the line's.
    const double expectedCross = std::asin(std::sin(dVessel / r) * std::sin((azVessel - azLine) * rad)) * r;
    const auto [bearing, distance] = Inverse(lat, lon, second[0], second[1]);
    (void)dLine;

    struct Case { double heading; double sign; };
    const double azimuth = section->GetAzimuth();
    // The sign follows the direction of travel. Within 90 degrees of the line's azimuth the vessel
    // is to the right (+45 stays positive); beyond that it runs the line the other way and the
    // same offset lies to its left (180 and -100 turn negative).
    for (const Case& c : {Case{azimuth, 1.0}, Case{azimuth + 45.0, 1.0}, Case{azimuth + 180.0, -1.0}, Case{azimuth - 100.0, -1.0}}) {
        // Brings the heading into 0 to 360: with an azimuth near 32 degrees, minus 100 gives -68,
        // which becomes 292.
        s.live->heading = std::fmod(c.heading + 360.0, 360.0);
        // Set by hand because timer 3, which works out the flag from the stamp, does not run in
        // this test.
        s.live->fresh[FRESH_POSITION] = 1;
        s.frame->OnTimer(4);
        // Half a percent plus half a metre allows for the expected value being spherical while
        // GeodSolve's distances are ellipsoidal.
        EXPECT_NEAR(s.live->crossTrack, c.sign * expectedCross, std::abs(expectedCross) * 0.005 + 0.5) << c.heading;
        EXPECT_NEAR(s.live->targetBearing, bearing, 0.3) << c.heading;
        EXPECT_NEAR(s.live->targetDistance, distance, 0.01) << c.heading;
    }
    // Without a clear offset a wrong sign could pass within the tolerance; at 100 m the tolerance
    // is 1 m.
    EXPECT_GT(expectedCross, 100.0) << "the vessel should be well to the right of the line";

    // A stale position leaves the values alone.
    s.live->fresh[FRESH_POSITION] = 0;
    // An arbitrary value that the computation would overwrite if it ran.
    s.live->crossTrack = 42.0;
    s.frame->OnTimer(4);
    EXPECT_EQ(s.live->crossTrack, 42.0);
}

// Each call of OnTimer(5) stands for one second. With an interval of 120 the save comes on call
// 121. A failing save must warn once, and the next good save must clear the warning state.
TEST(PeriodicWork, AutoSaveEveryIntervalPlusOneSecondAndOneWarningPerFailure)
{
    PeriodicShell s;
    CShellProjectObjects objects(s.app);
    CAutoSaveSettings autoSave;
    autoSave.enabled = 1;
    autoSave.interval = 120;
    s.app.config->SetAutoSave(autoSave);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("autosave"));
    const QString path = folder + QStringLiteral("/Auto.bvp");
    // The marker lacks the project tag that saved() looks for, so a file that merely exists does
    // not count as saved. A missing file also gives false.
    auto writeMarker = [&]() {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("not saved yet");
    };
    auto saved = [&]() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("<project ");
    };
    writeMarker();
    s.app.GetDocument()->SetPathName(path, false);

    for (int tick = 1; tick <= 120; ++tick)
        s.frame->OnTimer(5);
    EXPECT_FALSE(saved()) << "saved before tick 121";
    s.frame->OnTimer(5);
    EXPECT_TRUE(saved()) << "not saved at tick 121";
    EXPECT_EQ(s.frame->AutoSaveCounter(), 0);

    // The project folder goes away: one warning, however many intervals pass.
    QDir(folder).removeRecursively();
    // 363 calls cover three intervals. They run to the end with nobody answering a box, so the
    // warning must not hold up the timer.
    for (int tick = 1; tick <= 3 * 121; ++tick)
        s.frame->OnTimer(5);
    ASSERT_TRUE(PumpUntil([] {
        for (QMessageBox* box : MessageBoxes())
            if (box->objectName() == QLatin1String("AutoSaveWarning"))
                return true;
        return false;
    }, 10000));
    // Counted rather than just found, since three failed saves must still leave a single box.
    int warnings = 0;
    for (QMessageBox* box : MessageBoxes()) {
        if (box->objectName() == QLatin1String("AutoSaveWarning")) {
            ++warnings;
            EXPECT_TRUE(box->text().startsWith(QStringLiteral("Bathovista Survey could not (auto)save your current project.")));
            SaveScreen(Grab(box), QStringLiteral("autosave_warning"));
            box->button(QMessageBox::Cancel)->click();
        }
    }
    EXPECT_EQ(warnings, 1);
    // The state outlasts the box: Cancel has closed it, yet the flag stays set until a save
    // succeeds.
    EXPECT_TRUE(s.frame->AutoSaveWarningShown());

    // Back again: the next save clears the warning.
    QDir().mkpath(folder);
    // A new marker in the recreated folder, so that saved() proves a write made after the failure.
    writeMarker();
    for (int tick = 1; tick <= 121; ++tick)
        s.frame->OnTimer(5);
    EXPECT_TRUE(saved());
    EXPECT_FALSE(s.frame->AutoSaveWarningShown());
}

namespace {

// Stands in for the sound output and keeps the frequencies in order; the second argument is
// dropped.
struct CToneRecorder : IAlarmTone {
    void PlayTone(int frequency, int) override { played.push_back(frequency); }
    std::vector<int> played;
};

} // namespace

// The alarm goes through arming (a good position), sounding (positions stop) and reset. After the
// reset the old stamp is still stale, and the alarm must stay quiet all the same.
TEST(PeriodicWork, AlarmsOnTheTwoSecondTick)
{
    PeriodicShell s;
    CToneRecorder tones;
    s.app.alarmTone = &tones;
    CGpsAlarmSettings gps;
    gps.enabled = gps.pause = gps.sound = 1;
    s.app.config->SetGpsAlarms(gps);
    const auto now = static_cast<std::uint64_t>(GetUnixTime());
    s.live->fixQuality = 1;
    s.live->stamps[FRESH_POSITION] = now;
    // This tick sees a fresh position, which arms the alarm without raising it.
    s.frame->OnTimer(3);
    EXPECT_EQ(s.live->alarmActive, 0);
    s.frame->UpdateCommandUI();
    EXPECT_FALSE(s.frame->Action(33139)->isEnabled());

    s.live->stamps[FRESH_POSITION] = now - 10;   // positions stopped
    s.frame->OnTimer(3);
    // The second tick shows that the tone repeats while the alarm lasts: two ticks, two tones of
    // 500.
    s.frame->OnTimer(3);
    EXPECT_EQ(s.live->alarmActive, 1);
    EXPECT_EQ(s.app.options->paused, 1);
    EXPECT_EQ(tones.played, (std::vector<int>{500, 500}));
    s.frame->UpdateCommandUI();
    EXPECT_TRUE(s.frame->Action(33139)->isEnabled());

    s.frame->Action(33139)->trigger();   // "Reset Alarm(s)"
    EXPECT_EQ(s.frame->AlarmFlags(), CAlarmFlags{});
    s.frame->OnTimer(3);
    EXPECT_EQ(s.live->alarmActive, 0);   // not armed again until positions come back
    EXPECT_EQ(tones.played.size(), 2u);
    // tones is destroyed before s, so the app must let go of the pointer first.
    s.app.alarmTone = nullptr;
}

// Reports enter through OnRawData and timer 3 removes stations not heard for too long. A report
// 301 seconds old goes, one received now stays.
TEST(PeriodicWork, AisStationsJoinAndLeaveTheTargetList)
{
    PeriodicShell s;
    const auto now = static_cast<std::int32_t>(GetUnixTime());
    for (int i = 0; i < 2; ++i) {
        auto* r = new CRawDataAis;
        r->flags = AIS_REPORT_POSITION_A;
        r->aisClass = 1;
        r->mmsi = 244660274 + i;
        r->latitude = 52.8;
        r->longitude = 5.7;
        r->received = i == 0 ? now - 301 : now;
        s.frame->OnRawData(r);
    }
    auto* unknownKind = new CRawDataAis;
    unknownKind->mmsi = 1;
    // This report must not add a station: the count below remains the two from the loop.
    unknownKind->flags = 64;
    s.frame->OnRawData(unknownKind);
    ASSERT_EQ(s.app.targets->GetCount(), 2);
    s.frame->OnTimer(3);
    ASSERT_EQ(s.app.targets->GetCount(), 1);
    EXPECT_EQ(s.app.targets->GetAt(0)->mmsi, 244660275u);

    // Without the target list the tick does nothing at all.
    s.app.targets.reset();
    // A current stamp would set the flag to 1 on a normal tick, so a flag still at 0 shows that
    // the tick stopped before the freshness step.
    s.live->stamps[FRESH_SPEED] = static_cast<std::uint64_t>(now);
    s.frame->OnTimer(3);
    EXPECT_EQ(s.live->fresh[FRESH_SPEED], 0);
}
