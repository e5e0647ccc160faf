// "Target Details": its fields from a target of the list, refreshed each second, and the window
// outliving its target when the list drops it meanwhile.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "CanvasTestSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataAis.h"
#include "acquisition/Targets.h"
#include "acquisition/ui/DialogAisTarget.h"
#include "foundation/Configuration.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"

namespace {

// Builds one station in a target list from two reports and compares the details window with it:
// without a configuration, with one, after the list drops the station and after it is heard again.
// The static report brings names, type and hull offsets, the position report the moving values,
// and the target returned by the second update is handed to the window. The steps of the first
// test build on each other, since the speed set before the purge is the one expected after it. The
// second test reuses the helper and rewrites only the class.
CTarget* AddTarget(CTargets& targets, std::uint32_t received)
{
    CRawDataAis r;
    r.flags = AIS_REPORT_STATIC_VOYAGE;
    r.mmsi = 244660274;
    r.aisClass = 1;
    r.received = static_cast<std::int32_t>(received);
    r.callSign = QStringLiteral("PD2345");
    r.shipName = QStringLiteral("NOORDERLICHT");
    r.destination = QStringLiteral("HARLINGEN");
    r.shipType = 36;
    // Distances from the antenna to the four sides of the hull: length is 30 + 12 = 42 and width 3
    // + 4.5 = 7.5, the sums the window is expected to show.
    r.toBow = 30, r.toStern = 12, r.toPort = 3, r.toStarboard = 4.5;
    targets.Update(r);
    // The record keeps its MMSI, so this second update reaches the same target and adds position
    // and motion to the static data.
    r.flags = AIS_REPORT_POSITION_A;
    r.latitude = 53.175;
    r.longitude = 5.4125;
    r.sog = 6.25;
    r.cog = 271.5;
    r.navStatus = 8;
    return targets.Update(r);
}

} // namespace

TEST(AisTargetWindowTest, ShowsTheTargetAndOutlivesIt)
{
    // Set ahead of the time formatting further down, so the zone of the machine does not enter the
    // last-update text.
    qputenv("TZ", "UTC");
    CConfiguration config;
    CUnitsSettings units;
    config.GetUnits(units);
    // GetUnits fills the struct first, so writing it back changes the display format alone.
    units.displayFormat = 0;
    config.SetUnits(units);
    CCfg cfg;
    cfg.SetConfiguration(&config);
    auto targets = std::make_unique<CTargets>();
    CTarget* target = AddTarget(*targets, 1700000000u);

    // Before any refresh (no configuration yet) the texts say so.
    {
        // The target is complete here, yet with both pointers null none of its values may appear.
        CDialogAisTarget empty(targets.get(), target, nullptr, nullptr);
        EXPECT_EQ(empty.mmsiEdit->text(), QStringLiteral("Unknown"));
        EXPECT_EQ(empty.nameEdit->text(), QStringLiteral("Unknown"));
        EXPECT_EQ(empty.statusEdit->text(), QStringLiteral("Unknown"));
        EXPECT_EQ(empty.classEdit->text(), QStringLiteral("N/A"));
        EXPECT_EQ(empty.speedEdit->text(), QStringLiteral("N/A"));
    }

    CDialogAisTarget dialog(targets.get(), target, &config, &cfg);
    dialog.show();
    // Lets the pending show and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    canvastest::SaveScreen(dialog.grab().toImage(), QStringLiteral("ais_target_details"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Target Details"));
    EXPECT_EQ(dialog.mmsiEdit->text(), QStringLiteral("244660274"));
    EXPECT_EQ(dialog.classEdit->text(), QStringLiteral("A"));
    EXPECT_EQ(dialog.callSignEdit->text(), QStringLiteral("PD2345"));
    EXPECT_EQ(dialog.nameEdit->text(), QStringLiteral("NOORDERLICHT"));
    EXPECT_EQ(dialog.destinationEdit->text(), QStringLiteral("HARLINGEN"));
    EXPECT_EQ(dialog.typeEdit->text(), QStringLiteral("Sailing"));
    EXPECT_EQ(dialog.statusEdit->text(), QStringLiteral("Under way sailing"));
    EXPECT_EQ(dialog.widthEdit->text(), QStringLiteral("7.5"));
    EXPECT_EQ(dialog.lengthEdit->text(), QStringLiteral("42.0"));
    EXPECT_EQ(dialog.courseEdit->text(), QStringLiteral("271.5"));
    EXPECT_EQ(dialog.speedEdit->text(), QStringLiteral("6.2"));   // 6.25 with one decimal, as printf rounds it
    EXPECT_NEAR(dialog.latitudeEdit->GetLatitude(), 53.175, 1e-6);
    EXPECT_NEAR(dialog.longitudeEdit->GetLongitude(), 5.4125, 1e-6);
    QString time;
    // The expected text comes from the same formatter and configuration, so no time format is
    // fixed here.
    EXPECT_EQ(dialog.lastUpdateEdit->text(), cfg.FormatTime(1700000000, time, false));
    // Neither report carried a depth, so the field stays empty instead of showing a zero.
    EXPECT_TRUE(dialog.depthEdit->text().isEmpty());

    // The station reports again, then the list drops it; the window keeps the last values.
    target->sog = 7.0;
    // The timer fires only while events are pumped. The wait ends at the first match and gives up
    // after 10000 ms; an assertion, because the checks after the purge rely on 7.0 being on
    // display.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return dialog.speedEdit->text() == QStringLiteral("7.0"); }, 10000));   // its refresh timer
    EXPECT_EQ(dialog.speedEdit->text(), QStringLiteral("7.0"));
    // The station was received at 1700000000, so it is 301 seconds old at this time and is
    // removed. The target pointer must not be used from here on.
    targets->PurgeStale(1700000000u + 301u);
    ASSERT_EQ(targets->GetCount(), 0);
    dialog.Refresh();   // what its timer does next
    EXPECT_EQ(dialog.speedEdit->text(), QStringLiteral("7.0"));
    EXPECT_EQ(dialog.nameEdit->text(), QStringLiteral("NOORDERLICHT"));
    // A station of the same MMSI heard again is found again.
    AddTarget(*targets, 1700000400u)->sog = 8.5;
    // The helper sets 6.25 and the test then 8.5, so this text can come neither from the kept 7.0
    // nor from the report itself: the window must be reading the new target.
    dialog.Refresh();
    EXPECT_EQ(dialog.speedEdit->text(), QStringLiteral("8.5"));
}

TEST(AisTargetWindowTest, ClassTexts)
{
    CConfiguration config;
    CCfg cfg;
    CTargets targets;
    CTarget* t = AddTarget(targets, 1);
    // Codes 0 and 3 lie just outside the two known classes and cover the fallback on both sides.
    const std::pair<int, const char*> classes[] = {{1, "A"}, {2, "B"}, {0, "N/A"}, {3, "N/A"}};
    for (const auto& [aisClass, text] : classes) {
        // Written straight into the target, then read by a new window for each code, so the text
        // must already be filled in by the constructor.
        t->aisClass = aisClass;
        CDialogAisTarget dialog(&targets, t, &config, &cfg);
        EXPECT_EQ(dialog.classEdit->text(), QLatin1String(text)) << aisClass;
    }
}
