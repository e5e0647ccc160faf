// Live state copies, change detection and freshness; global options and their profile switches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "platform/Profile.h"

// The live state gets values other than its defaults, so a member that Clone() left out would show
// up as a default in the copy. Scalars, array elements, a freshness flag and its stamp are
// sampled.
TEST(GlobalData, DefaultsAndCloneCarryEverything)
{
    CGlobalData live;
    EXPECT_EQ(live.soundVelocity, 1500.0);
    EXPECT_EQ(live.heading, 0.0);
    EXPECT_EQ(live.stamps[FRESH_POSITION], 0u);

    live.latitude = 53.5;
    live.auxValues1[6] = 1.0;
    live.auxValues3[15] = 2.0;
    live.satellites = 11;
    live.alarmActive = 1;
    live.fresh[FRESH_ROLL] = 1;
    live.stamps[FRESH_ROLL] = 1700000000;
    live.targetLongitude = 4.25;
    // Clone() returns an object the caller must delete; the unique_ptr owns it before an assertion
    // can end the test early.
    std::unique_ptr<CGlobalData> copy(live.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->latitude, 53.5);
    EXPECT_EQ(copy->auxValues1[6], 1.0);
    EXPECT_EQ(copy->auxValues3[15], 2.0);
    EXPECT_EQ(copy->satellites, 11);
    EXPECT_EQ(copy->fresh[FRESH_ROLL], 1);
    EXPECT_EQ(copy->stamps[FRESH_ROLL], 1700000000u);
    EXPECT_EQ(copy->targetLongitude, 4.25);
    // This also covers alarmActive, which is set above but not compared by itself: Differs() looks
    // at it, as the next test shows.
    EXPECT_FALSE(copy->Differs(&live));
}

TEST(GlobalData, DiffersOnlyInWhatTheMapDraws)
{
    CGlobalData a;
    EXPECT_FALSE(a.Differs(&a));
    // A null state counts as different and must not be read through.
    EXPECT_TRUE(a.Differs(nullptr));

    using Change = std::function<void(CGlobalData&)>;
    // Each entry changes one member of a default object, so a failure names the member that
    // Differs() missed. A member added to the comparison needs a line here.
    const std::pair<const char*, Change> drawn[] = {
        {"heading", [](CGlobalData& d) { d.heading = 1; }},
        {"latitude", [](CGlobalData& d) { d.latitude = 1; }},
        {"longitude", [](CGlobalData& d) { d.longitude = 1; }},
        {"easting", [](CGlobalData& d) { d.easting = 1; }},
        {"northing", [](CGlobalData& d) { d.northing = 1; }},
        {"referenceEasting", [](CGlobalData& d) { d.referenceEasting = 1; }},
        {"referenceNorthing", [](CGlobalData& d) { d.referenceNorthing = 1; }},
        {"auxValues3[4]", [](CGlobalData& d) { d.auxValues3[4] = 1; }},
        {"auxValues3[7]", [](CGlobalData& d) { d.auxValues3[7] = 1; }},
        {"fixQuality", [](CGlobalData& d) { d.fixQuality = 1; }},
        {"alarmActive", [](CGlobalData& d) { d.alarmActive = 1; }},
    };
    for (const auto& [name, change] : drawn) {
        SCOPED_TRACE(name);
        CGlobalData b;
        change(b);
        EXPECT_TRUE(a.Differs(&b));
        EXPECT_TRUE(b.Differs(&a));
    }
    // auxValues3[3] and [8] are the neighbours of the elements 4 and 7 above, so a comparison that
    // takes in one element too many on either side fails here.
    const std::pair<const char*, Change> notDrawn[] = {
        {"depthLo", [](CGlobalData& d) { d.depthLo = 1; }},
        {"speed", [](CGlobalData& d) { d.speed = 1; }},
        {"auxValues3[3]", [](CGlobalData& d) { d.auxValues3[3] = 1; }},
        {"auxValues3[8]", [](CGlobalData& d) { d.auxValues3[8] = 1; }},
        {"transducerEasting", [](CGlobalData& d) { d.transducerEasting = 1; }},
        {"stamps", [](CGlobalData& d) { d.stamps[3] = 1; }},
    };
    for (const auto& [name, change] : notDrawn) {
        SCOPED_TRACE(name);
        CGlobalData b;
        change(b);
        EXPECT_FALSE(a.Differs(&b));
    }
}

TEST(GlobalData, FreshnessRules)
{
    // A fixed time instead of the clock keeps the ages exact: now - 2 is 1700000008 and still
    // fresh for a depth, now - 3 is 1700000007 and stale.
    const std::uint64_t now = 1700000010;
    struct Case {
        const char* name;
        int slot;
        std::uint64_t stamp;
        // Sets the live value that the slot's rule looks at besides the stamp, such as a depth
        // other than 0 or a fix quality; "none" leaves the defaults.
        std::function<void(CGlobalData&)> set;
        int expect;
    };
    auto none = [](CGlobalData&) {};
    // The stamps are unsigned, so the one in the future is a trap: now - (now + 30) wraps to a
    // huge age instead of -30, and a plain subtraction would call that depth stale where 1 is
    // expected. A stamp of 0 means never received.
    const Case cases[] = {
        {"depth 2 s old", FRESH_DEPTH_LO, now - 2, [](CGlobalData& d) { d.depthLo = 12.0; }, 1},
        {"depth 3 s old", FRESH_DEPTH_LO, now - 3, [](CGlobalData& d) { d.depthLo = 12.0; }, 0},
        {"depth 0 never fresh", FRESH_DEPTH_HI, now, none, 0},
        {"depth stamped in the future", FRESH_DEPTH_HI, now + 30, [](CGlobalData& d) { d.depthHi = 5.0; }, 1},
        {"speed 0 is fresh", FRESH_SPEED, now, none, 1},
        {"heading never received", FRESH_HEADING, 0, none, 0},
        {"position without fix", FRESH_POSITION, now, none, 0},
        {"position with fix", FRESH_POSITION, now - 1, [](CGlobalData& d) { d.fixQuality = 1; }, 1},
        {"heave", FRESH_HEAVE, now - 1, none, 1},
        {"roll stale", FRESH_ROLL, now - 10, none, 0},
        {"sound velocity", FRESH_SOUND_VELOCITY, now, none, 1},
        {"slot 0 never", FRESH_NONE, now, none, 0},
        {"aux never", FRESH_AUX, now, none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGlobalData d;
        c.set(d);
        d.stamps[c.slot] = c.stamp;
        // The flag starts as the opposite of the expected result, so UpdateFreshness() has to
        // write both outcomes: a slot expected to be 0 starts at 1 and must be cleared.
        d.fresh[c.slot] = 1 - c.expect;
        d.UpdateFreshness(now);
        EXPECT_EQ(d.fresh[c.slot], c.expect);
    }
}

TEST(GlobalOptions, DefaultsCopyAndReset)
{
    CGlobalOptions o;
    EXPECT_EQ(o.cursorTool, 8);
    EXPECT_EQ(o.reservedInt1, 65535);
    EXPECT_EQ(o.colorPalette, 12);
    EXPECT_EQ(o.elevation, 1);
    EXPECT_EQ(o.recording, 0);

    o.recording = 1;
    o.paused = 1;
    o.colorPalette = 3;
    o.underDredge = 0.5;
    o.reservedDoubles[2] = 7.0;
    o.designMatrix = QStringLiteral("design.grd");
    o.reservedStrings[1] = QStringLiteral("x");
    o.projectName = QStringLiteral("Harbour");
    o.surveyor = QStringLiteral("J. Doe");
    o.headingUp = 1;
    o.elevation = 0;
    o.autoSelect = 1;
    o.selectedBoundaries = QStringLiteral("HARBOUR;");

    CGlobalOptions copy;
    copy.CopyFrom(o);
    EXPECT_EQ(copy.recording, 1);
    EXPECT_EQ(copy.colorPalette, 3);
    EXPECT_EQ(copy.underDredge, 0.5);
    EXPECT_EQ(copy.reservedDoubles[2], 7.0);
    EXPECT_EQ(copy.designMatrix, o.designMatrix);
    EXPECT_EQ(copy.reservedStrings[1], QStringLiteral("x"));
    EXPECT_EQ(copy.surveyor, o.surveyor);
    EXPECT_EQ(copy.elevation, 0);
    EXPECT_EQ(copy.selectedBoundaries, QStringLiteral("HARBOUR;"));

    // Reset() takes the survey state and the names back to their defaults but leaves the switches
    // alone. Elevation shows this best: its default is 1, and it must still be 0 afterwards.
    o.Reset();
    EXPECT_EQ(o.recording, 0);
    EXPECT_EQ(o.paused, 0);
    EXPECT_EQ(o.colorPalette, 12);
    EXPECT_EQ(o.underDredge, 0.0);
    EXPECT_TRUE(o.designMatrix.isEmpty());
    EXPECT_TRUE(o.projectName.isEmpty());
    EXPECT_EQ(o.headingUp, 1);    // the profile switches keep their values
    EXPECT_EQ(o.elevation, 0);
    EXPECT_EQ(o.autoSelect, 1);
    EXPECT_EQ(o.selectedBoundaries, QStringLiteral("HARBOUR;")); // kept until the program ends

    // The lock can be taken again by the thread that holds it, and another thread gets it only
    // once every Lock() has had its Unlock(). (The pauses only give a wrong lock the chance to show;
    // a right one passes whatever the timing.)
    o.Lock();
    // With a lock that is not recursive this second call would block the test on itself.
    o.Lock();
    o.recording = 1;
    // Atomic because this thread reads it while the other one may be writing it, outside the lock.
    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        o.Lock();
        otherHasIt = true;
        o.recording = 2;
        o.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the other thread does not get the lock within 50 ms
    EXPECT_FALSE(otherHasIt.load());
    o.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // nor after one of the two Unlock()s
    EXPECT_FALSE(otherHasIt.load()) << "one Unlock() released a lock taken twice";
    // Still read under the lock, as one of the two Lock() calls is open; the other thread cannot
    // be writing at the same time.
    EXPECT_EQ(o.recording, 1);
    o.Unlock();
    // The join has to come before recording is read without the lock, and before the thread object
    // is destroyed, which would end the program if it were still joinable.
    other.join();
    EXPECT_TRUE(otherHasIt.load());
    EXPECT_EQ(o.recording, 2);
}

TEST(GlobalOptions, SwitchesPersistInTheProfile)
{
    using bvplatform::CProfile;
    // The profile outlives a test run, so values left by an earlier run have to go before the
    // defaults can be tested.
    CProfile::DeleteSection(QStringLiteral("GlobalOptions"));
    CGlobalOptions fresh;
    fresh.elevation = 0;
    fresh.headingUp = 1;
    fresh.Load();   // defaults when nothing is stored
    EXPECT_EQ(fresh.elevation, 1);
    EXPECT_EQ(fresh.headingUp, 0);

    CGlobalOptions o;
    o.elevation = 0;
    o.reversed = 1;
    o.headingUp = 7;   // any non-zero value is set, written as 1
    o.movingChart = 1;
    o.autoSelect = 0;
    o.Save();
    // The fallback of -1 tells a key that was not written from one stored as 0.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("GlobalOptions"), QStringLiteral("HeadingUp"), -1), 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("GlobalOptions"), QStringLiteral("Elevation"), -1), 0);

    // Replaces the 0 that Save() has just stored for this switch. Load() must reduce any non-zero
    // number to 1, as Save() does, so 5 comes back as 1.
    CProfile::WriteInt(QStringLiteral("GlobalOptions"), QStringLiteral("AutoSelect"), 5);
    CGlobalOptions back;
    back.Load();
    EXPECT_EQ(back.elevation, 0);
    EXPECT_EQ(back.reversed, 1);
    EXPECT_EQ(back.headingUp, 1);
    EXPECT_EQ(back.movingChart, 1);
    EXPECT_EQ(back.autoSelect, 1);
}
