// The vessel list: configuration round trip, default vessel, active vessel and change detection.
#include <gtest/gtest.h>

#include "foundation/Configuration.h"
#include "acquisition/Mobiles.h"
#include "acquisition/VesselUpdate.h"

namespace {

CMobileConfig Vessel(int id, bool master, const char* name)
{
    CMobileConfig c;
    c.id = id;
    c.master = master;
    c.name = QString::fromLatin1(name);
    return c;
}

// Owns the raw pointers in the list and deletes them at the end of the test. It must not be
// copied, since both copies would delete the same entries.
struct ConfigList {
    std::vector<CMobileConfig*> list;
    ~ConfigList()
    {
        for (auto* c : list)
            delete c;
    }
};

} // namespace

TEST(Mobiles, LoadAndSaveKeepEverySetting)
{
    ConfigList in;
    CMobileConfig a = Vessel(3, true, "Survey One");
    a.shapes = QStringLiteral("launch.xml");
    a.headingMode = 1;
    a.headingOffset = 2.5;
    a.plugins = {1, 4, 9};
    a.colorShape = 0x00FF00;
    // The list keeps ownership of this entry and deletes it, so the load below must not take the
    // pointer over.
    in.list.push_back(new CMobileConfig(a));
    in.list.push_back(new CMobileConfig(Vessel(7, false, "Tender")));

    CMobiles mobiles;
    mobiles.AddDefaultVessel();   // replaced by the load
    ASSERT_EQ(mobiles.LoadFromList(&in.list), 0);
    ASSERT_EQ(mobiles.GetCount(), 2);
    EXPECT_EQ(mobiles.GetAt(0)->settings.name, QStringLiteral("Survey One"));
    EXPECT_EQ(mobiles.GetAt(0)->settings.plugins, (std::vector<std::uint16_t>{1, 4, 9}));
    EXPECT_EQ(mobiles.GetAt(0)->outlineUnits, 9001);
    // A loaded vessel has its live state at once, but no snapshot until the first check for
    // changes has taken one.
    EXPECT_NE(mobiles.GetAt(0)->liveData, nullptr);
    EXPECT_EQ(mobiles.GetAt(0)->snapshot, nullptr);

    ConfigList out;
    // An entry already in the target list: saving has to replace the contents, so the size below
    // is 2 and not 3.
    out.list.push_back(new CMobileConfig(Vessel(99, false, "old")));
    ASSERT_EQ(mobiles.SaveToList(&out.list), 0);
    ASSERT_EQ(out.list.size(), 2u);
    EXPECT_EQ(out.list[0]->id, 3);
    EXPECT_EQ(out.list[0]->shapes, QStringLiteral("launch.xml"));
    EXPECT_EQ(out.list[0]->headingMode, 1);
    EXPECT_EQ(out.list[0]->headingOffset, 2.5);
    EXPECT_EQ(out.list[0]->plugins, (std::vector<std::uint16_t>{1, 4, 9}));
    EXPECT_EQ(out.list[0]->colorShape, 0x00FF00u);
    EXPECT_EQ(out.list[1]->name, QStringLiteral("Tender"));

    EXPECT_EQ(mobiles.LoadFromList(nullptr), -1);
    EXPECT_EQ(mobiles.SaveToList(nullptr), -1);
}

TEST(Mobiles, EmptyConfigurationGivesTheDefaultVessel)
{
    ConfigList empty;
    CMobiles mobiles;
    ASSERT_EQ(mobiles.LoadFromList(&empty.list), 0);
    ASSERT_EQ(mobiles.GetCount(), 1);
    const CMobile* v = mobiles.GetAt(0);
    EXPECT_EQ(v->settings.name, QStringLiteral("Vessel"));
    EXPECT_EQ(v->settings.id, 0);
    EXPECT_EQ(v->settings.type, 0);
    EXPECT_EQ(v->settings.master, 1);
}

// The number is the lowest one not in use, whatever the order of the vessels. For 0, 2 and 3 it is
// 1, where the count would give 3, which is taken, and the highest number plus one would give 4.
TEST(Mobiles, DefaultVesselTakesTheLowestFreeNumber)
{
    struct Case {
        const char* name;
        std::vector<int> ids;
        int expect;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"after 0 and 1", {0, 1}, 2},
        {"gap", {0, 2, 3}, 1},
        {"0 taken late", {5, 0}, 1},
        {"0 to 15 taken", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
        {"16 taken too", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigList in;
        for (int id : c.ids)
            in.list.push_back(new CMobileConfig(Vessel(id, false, "v")));
        CMobiles mobiles;
        mobiles.LoadFromList(&in.list);
        // Loading an empty list has already added the default vessel with number 0. Without
        // removing it the next one would get 1, not the 0 expected for a list without vessels.
        if (c.ids.empty())
            mobiles.RemoveAll();
        EXPECT_EQ(mobiles.AddDefaultVessel()->settings.id, c.expect);
    }
}

// A vessel on its own is active even when it is no master. With two or more the first master in
// list order is active, and without a master none is.
TEST(Mobiles, ActiveVesselRules)
{
    struct Case {
        const char* name;
        std::vector<bool> masters;
        int expect;   // index, -1 none
    };
    const Case cases[] = {
        {"no vessels", {}, -1},
        {"single non-master", {false}, 0},
        {"two without master", {false, false}, -1},
        {"second is master", {false, true}, 1},
        {"first master wins", {false, true, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigList in;
        for (size_t i = 0; i < c.masters.size(); ++i)
            in.list.push_back(new CMobileConfig(Vessel(static_cast<int>(i), c.masters[i], "v")));
        CMobiles mobiles;
        mobiles.LoadFromList(&in.list);
        // An empty list cannot come from loading, which puts in the default vessel, so it is
        // emptied by hand.
        if (c.masters.empty())
            mobiles.RemoveAll();
        CMobile* expected = c.expect < 0 ? nullptr : mobiles.GetAt(c.expect);
        EXPECT_EQ(mobiles.GetActiveMobile(), expected);
        EXPECT_EQ(mobiles.GetActiveData(), expected ? expected->liveData.get() : nullptr);
    }
}

TEST(Mobiles, WalkAndChangeDetection)
{
    ConfigList in;
    in.list.push_back(new CMobileConfig(Vessel(0, true, "a")));
    in.list.push_back(new CMobileConfig(Vessel(1, false, "b")));
    CMobiles mobiles;
    mobiles.LoadFromList(&in.list);

    // GetNextMobile() takes no argument, so the position of the walk is kept in the list itself:
    // two walks over the same list would disturb each other, and GetFirstMobile() starts over.
    EXPECT_EQ(mobiles.GetFirstMobile(), mobiles.GetAt(0));
    EXPECT_EQ(mobiles.GetNextMobile(), mobiles.GetAt(1));
    EXPECT_EQ(mobiles.GetNextMobile(), nullptr);
    EXPECT_EQ(mobiles.GetFirstMobile(), mobiles.GetAt(0));

    // Before any snapshot nothing counts as changed.
    mobiles.GetAt(1)->liveData->latitude = 1.0;
    EXPECT_FALSE(mobiles.CheckDataChanged(0));
    EXPECT_FALSE(mobiles.CheckDataChanged(1));
    // The checks above took the snapshot, with the second vessel's latitude of 1.0 already in it,
    // which is why the next check finds no change.
    ASSERT_NE(mobiles.GetAt(0)->snapshot, nullptr);
    EXPECT_FALSE(mobiles.CheckDataChanged(0));
    mobiles.GetAt(1)->liveData->heading = 45.0;
    // The change is on the second vessel, so an argument of 0 does not limit the check to the
    // vessel at index 0.
    EXPECT_TRUE(mobiles.CheckDataChanged(0));
    // Going back to 0 counts as unchanged only because the check at 45 left the old snapshot in
    // place. Had it taken a new one, the step from 45 to 0 would be a change as well.
    mobiles.GetAt(1)->liveData->heading = 0.0;
    mobiles.GetAt(1)->liveData->depthHi = 12.0;   // not drawn by the map
    EXPECT_FALSE(mobiles.CheckDataChanged(0));
}

TEST(Mobiles, SettingsStoreRoundTrip)
{
    CMobiles mobiles;
    EXPECT_EQ(mobiles.LoadFromConfig(nullptr), -1);
    EXPECT_EQ(mobiles.SaveToConfig(nullptr), -1);

    CConfiguration config;
    ConfigList none;
    // Empties the stored list first, so the result does not depend on what vessels a new
    // configuration holds.
    config.SetMobiles(none.list);
    ASSERT_EQ(mobiles.LoadFromConfig(&config), 0);
    ASSERT_EQ(mobiles.GetCount(), 1);   // the default vessel
    EXPECT_EQ(mobiles.GetAt(0)->settings.name, QStringLiteral("Vessel"));

    CMobile* second = mobiles.AddDefaultVessel();
    second->settings.name = QStringLiteral("Workboat");
    second->settings.plugins = {2, 3};
    // Leaves the first vessel as the single master, which makes it the active one after the
    // reload.
    second->settings.master = 0;
    ASSERT_EQ(mobiles.SaveToConfig(&config), 0);

    ConfigList stored;
    config.GetMobiles(stored.list);
    ASSERT_EQ(stored.list.size(), 2u);
    EXPECT_EQ(stored.list[1]->id, 1);
    EXPECT_EQ(stored.list[1]->name, QStringLiteral("Workboat"));
    EXPECT_EQ(stored.list[1]->plugins, (std::vector<std::uint16_t>{2, 3}));

    // A second object, so that what it holds can only have come from the configuration.
    CMobiles reloaded;
    ASSERT_EQ(reloaded.LoadFromConfig(&config), 0);
    ASSERT_EQ(reloaded.GetCount(), 2);
    EXPECT_EQ(reloaded.GetActiveMobile(), reloaded.GetAt(0));
    EXPECT_EQ(reloaded.GetAt(1)->settings.plugins, (std::vector<std::uint16_t>{2, 3}));
}

TEST(VesselUpdateSettings, TakenFromTheSettingsStore)
{
    CConfiguration config;
    CCalibrationSettings calibration;
    calibration.offsetPitch = 1.25;
    calibration.reverseRoll = 1;
    config.SetCalibration(calibration);
    CRtkSettings rtk;
    rtk.enableTides = 1;
    rtk.geoidFile = QStringLiteral("egm08.gtx");
    config.SetRtk(rtk);
    CAdvancedSettings advanced;
    advanced.minGpsFixQuality = 4;
    config.SetAdvanced(advanced);

    // Loading copies three separate groups of the configuration; a value of each is checked, so a
    // group that was left out shows.
    CVesselUpdateSettings settings;
    settings.LoadFrom(config);
    EXPECT_EQ(settings.calibration.offsetPitch, 1.25);
    EXPECT_EQ(settings.calibration.reverseRoll, 1);
    EXPECT_EQ(settings.rtk.geoidFile, QStringLiteral("egm08.gtx"));
    EXPECT_EQ(settings.advanced.minGpsFixQuality, 4u);
}
