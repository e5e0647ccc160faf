// The five survey alarms over simulated 2-second ticks: arming, raising with its warning, pause
// and tone, clearing, reset, and the limits in the units of the live values.
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/Alarms.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "foundation/Configuration.h"
#include "support/LogCapture.h"

namespace {

struct CTones : IAlarmTone {
    void PlayTone(int frequency, int milliseconds) override
    {
        played.push_back(frequency);
        EXPECT_EQ(milliseconds, 500);
    }
    std::vector<int> played;
};

// One alarm's settings and the live states of its ticks.
struct Tick {
    double value;     // what the case puts into the live state
    bool raised;      // expected after the tick
    bool armed;
};

struct Case {
    const char* what;
    EAlarm alarm;
    const char* message;
    int tone;
    std::vector<Tick> ticks;
};

// A world with every alarm enabled, pausing and sounding, fed one value per tick.
struct World {
    CConfiguration config;
    CGlobalOptions options;
    CGlobalData live;
    CTones tones;
    bvtest::CLogCapture log;
    CAlarmFlags flags{};
    bool feet = false;

    CAlarmInputs Inputs()
    {
        CAlarmInputs in;
        in.config = &config;
        in.options = &options;
        in.live = &live;
        in.tone = &tones;
        // Boundary "Harbour": the square 0..100 by 0..100.
        in.insideBoundary = [](const QString& name, double x, double y) {
            if (name != QStringLiteral("Harbour"))
                return -1;
            return x > 0 && x < 100 && y > 0 && y < 100 ? 1 : 0;
        };
        const double unit = feet ? 0.3048 : 1.0;
        in.metresToVertical = [unit](double m) { return m / unit; };
        in.metresToHorizontal = [unit](double m) { return m / unit; };
        return in;
    }
};

void Enable(World& w, EAlarm alarm)
{
    switch (alarm) {
    case ALARM_GNSS: {
        CGpsAlarmSettings s;
        s.enabled = s.pause = s.sound = 1;
        s.minGpsQuality = 2;
        s.minGpsSats = 5;
        s.maxDop = 2.5;
        w.config.SetGpsAlarms(s);
        break;
    }
    case ALARM_BOUNDARY: {
        CBoundaryAlarmSettings s;
        s.enabled = s.pause = s.sound = 1;
        s.boundary = QStringLiteral("Harbour");
        w.config.SetBoundaryAlarms(s);
        break;
    }
    case ALARM_SOUNDER: {
        CSounderAlarmSettings s;
        s.enabled = s.pause = s.sound = 1;
        s.minDepth = 2.0;
        s.maxDepth = 10.0;
        w.config.SetSounderAlarms(s);
        break;
    }
    case ALARM_SPEED: {
        CSpeedAlarmSettings s;
        s.enabled = s.pause = s.sound = 1;
        s.maxSpeed = 12.0;
        w.config.SetSpeedAlarms(s);
        break;
    }
    case ALARM_CROSS_TRACK: {
        CCrossTrackAlarmSettings s;
        s.enabled = s.pause = s.sound = 1;
        s.maxDistance = 5.0;
        w.config.SetCrossTrackAlarms(s);
        break;
    }
    default:
        break;
    }
}

// value per alarm: GNSS fix quality with the position fresh (0: not fresh), boundary easting
// (northing 50), high-frequency depth (0: not fresh), speed, cross-track distance.
void Feed(World& w, EAlarm alarm, double value)
{
    CGlobalData& g = w.live;
    switch (alarm) {
    case ALARM_GNSS:
        g.fresh[FRESH_POSITION] = value > 0;
        g.fixQuality = static_cast<WORD>(value);
        g.satellites = 8;
        g.hdop = 1.0;
        break;
    case ALARM_BOUNDARY:
        g.easting = value;
        g.northing = 50;
        break;
    case ALARM_SOUNDER:
        g.fresh[FRESH_DEPTH_HI] = value != 0;
        g.depthHi = value;
        break;
    case ALARM_SPEED: g.speed = value; break;
    case ALARM_CROSS_TRACK: g.crossTrack = value; break;
    default: break;
    }
}

} // namespace

TEST(AlarmsTest, ArmRaiseClearOverTicks)
{
    const Case cases[] = {
        {"GNSS: never a fix never raises", ALARM_GNSS, "GNSS", 500, {{0, false, false}, {0, false, false}}},
        {"GNSS: RTK fixed, then lost, then DGPS", ALARM_GNSS, "GNSS", 500,
         {{5, false, true}, {0, true, true}, {1, true, true}, {2, false, true}}},
        {"boundary: inside, outside twice, back", ALARM_BOUNDARY, "Boundary", 750,
         {{-5, false, false}, {50, false, true}, {150, true, true}, {-5, true, true}, {50, false, true}}},
        {"sounder: lost depth raises once armed", ALARM_SOUNDER, "Sounder", 750,
         {{0, false, false}, {5, false, true}, {0, true, true}, {12, true, true}, {1.5, true, true}, {9, false, true}}},
        {"speed", ALARM_SPEED, "Speed", 625, {{13, false, false}, {12, false, true}, {12.5, true, true}, {3, false, true}}},
        {"cross-track either side", ALARM_CROSS_TRACK, "Cross track", 625,
         {{-6, false, false}, {4, false, true}, {-5.5, true, true}, {5, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Enable(w, c.alarm);
        const QString message = QStringLiteral("[Survey] !! %1 alarm has been triggered !!").arg(QLatin1String(c.message));
        std::size_t raisedTicks = 0;
        for (const Tick& t : c.ticks) {
            SCOPED_TRACE(t.value);
            w.options.paused = 0;
            const std::size_t logged = w.log.Lines().size();
            Feed(w, c.alarm, t.value);
            EXPECT_EQ(EvaluateAlarms(w.flags, w.Inputs()), t.raised);
            EXPECT_EQ(w.flags[2 * c.alarm] != 0, t.raised);
            EXPECT_EQ(w.flags[2 * c.alarm + 1] != 0, t.armed);
            // Every tick in alarm logs, pauses and asks for the tone again.
            EXPECT_EQ(w.options.paused != 0, t.raised);
            ASSERT_EQ(w.log.Lines().size(), logged + (t.raised ? 1 : 0));
            if (t.raised) {
                ++raisedTicks;
                EXPECT_EQ(w.log.Lines().back().level, LOG_WARNING);
                EXPECT_EQ(w.log.Lines().back().category, QStringLiteral("General"));
                EXPECT_EQ(w.log.Lines().back().text, message);
            }
        }
        EXPECT_EQ(w.tones.played, std::vector<int>(raisedTicks, c.tone));
    }
}

TEST(AlarmsTest, ResetDisarmsUntilTheConditionIsGoodAgain)
{
    World w;
    Enable(w, ALARM_SPEED);
    Feed(w, ALARM_SPEED, 5);
    EvaluateAlarms(w.flags, w.Inputs());
    Feed(w, ALARM_SPEED, 20);
    ASSERT_TRUE(EvaluateAlarms(w.flags, w.Inputs()));

    EXPECT_TRUE(ResetAlarms(w.flags));
    EXPECT_EQ(w.log.Lines().back().level, LOG_SUCCESS);
    EXPECT_EQ(w.log.Lines().back().text, QStringLiteral("[Survey] One or more alarms were reset by user."));
    EXPECT_EQ(w.flags, CAlarmFlags{});
    const std::size_t logged = w.log.Lines().size();
    EXPECT_FALSE(ResetAlarms(w.flags));   // nothing raised: nothing logged
    EXPECT_FALSE(EvaluateAlarms(w.flags, w.Inputs()));   // still too fast, but not armed
    EXPECT_EQ(w.log.Lines().size(), logged);
    Feed(w, ALARM_SPEED, 5);
    EXPECT_FALSE(EvaluateAlarms(w.flags, w.Inputs()));
    Feed(w, ALARM_SPEED, 20);
    EXPECT_TRUE(EvaluateAlarms(w.flags, w.Inputs()));
}

TEST(AlarmsTest, EdgeCases)
{
    {
        // Default limits: the sounder alarm never arms (a fresh depth is never 0), the speed
        // alarm arms at a standstill and raises at any speed.
        World w;
        CSounderAlarmSettings sounder;
        sounder.enabled = 1;
        w.config.SetSounderAlarms(sounder);
        CSpeedAlarmSettings speed;
        speed.enabled = 1;
        w.config.SetSpeedAlarms(speed);
        Feed(w, ALARM_SOUNDER, 4);
        EvaluateAlarms(w.flags, w.Inputs());
        EXPECT_EQ(w.flags[2 * ALARM_SOUNDER + 1], 0);
        Feed(w, ALARM_SPEED, 0.0);
        EvaluateAlarms(w.flags, w.Inputs());
        Feed(w, ALARM_SPEED, 0.1);
        EXPECT_TRUE(EvaluateAlarms(w.flags, w.Inputs()));
        EXPECT_TRUE(w.tones.played.empty());   // no sound asked for
        EXPECT_EQ(w.options.paused, 0);
    }
    {
        // One fresh depth within limits keeps the sounder quiet when the other has stopped.
        World w;
        Enable(w, ALARM_SOUNDER);
        Feed(w, ALARM_SOUNDER, 5);
        EvaluateAlarms(w.flags, w.Inputs());
        w.live.fresh[FRESH_DEPTH_HI] = 0;
        w.live.fresh[FRESH_DEPTH_LO] = 1;
        w.live.depthLo = 6;
        EXPECT_FALSE(EvaluateAlarms(w.flags, w.Inputs()));
    }
    {
        // A boundary name no boundary has: nothing at all.
        World w;
        Enable(w, ALARM_BOUNDARY);
        CBoundaryAlarmSettings s;
        w.config.GetBoundaryAlarms(s);
        s.boundary = QStringLiteral("harbour");
        w.config.SetBoundaryAlarms(s);
        for (double e : {50.0, 150.0})
            Feed(w, ALARM_BOUNDARY, e), EvaluateAlarms(w.flags, w.Inputs());
        EXPECT_EQ(w.flags, CAlarmFlags{});
    }
    {
        // Disabling a raised alarm freezes it: it stays raised until reset.
        World w;
        Enable(w, ALARM_SPEED);
        Feed(w, ALARM_SPEED, 5);
        EvaluateAlarms(w.flags, w.Inputs());
        Feed(w, ALARM_SPEED, 20);
        EvaluateAlarms(w.flags, w.Inputs());
        w.config.SetSpeedAlarms(CSpeedAlarmSettings());
        Feed(w, ALARM_SPEED, 5);
        EXPECT_TRUE(EvaluateAlarms(w.flags, w.Inputs()));
        EXPECT_TRUE(AnyAlarmRaised(w.flags));
    }
    {
        // Without live state nothing happens; without geodesy the cross-track alarm is skipped.
        World w;
        Enable(w, ALARM_CROSS_TRACK);
        CAlarmInputs in = w.Inputs();
        in.live = nullptr;
        EXPECT_FALSE(EvaluateAlarms(w.flags, in));
        in = w.Inputs();
        in.metresToHorizontal = nullptr;
        Feed(w, ALARM_CROSS_TRACK, 1);
        EvaluateAlarms(w.flags, in);
        EXPECT_EQ(w.flags, CAlarmFlags{});
    }
}

TEST(AlarmsTest, LimitsInTheUnitsOfAFootProject)
{
    // The live depths and cross-track distance of a foot project are in feet; the limits are
    // stored in metres (2..10 m depth, 5 m off the line).
    World w;
    w.feet = true;
    Enable(w, ALARM_SOUNDER);
    Enable(w, ALARM_CROSS_TRACK);
    const struct {
        double depthFeet, offsetFeet;
        bool sounderRaised, crossTrackRaised;
    } ticks[] = {
        {20.0, 10.0, false, false},   // 6.1 m, 3.0 m
        {30.0, 15.0, false, false},   // 9.1 m, 4.6 m
        {34.0, 17.0, true, true},     // 10.4 m, 5.2 m
        {6.0, -16.0, true, false},    // 1.8 m, 4.9 m
        {7.0, 0.0, false, false},     // 2.1 m
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.depthFeet);
        Feed(w, ALARM_SOUNDER, t.depthFeet);
        Feed(w, ALARM_CROSS_TRACK, t.offsetFeet);
        EvaluateAlarms(w.flags, w.Inputs());
        EXPECT_EQ(w.flags[2 * ALARM_SOUNDER] != 0, t.sounderRaised);
        EXPECT_EQ(w.flags[2 * ALARM_CROSS_TRACK] != 0, t.crossTrackRaised);
    }
}
