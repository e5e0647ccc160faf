// The AIS target list: reports applied by kind, targets created on first contact, the
// "not available" position, purging after 300 s, hit-testing and the display texts.
#include <gtest/gtest.h>

#include <memory>

#include "acquisition/RawDataAis.h"
#include "acquisition/Targets.h"

namespace {

// Sets the same fields whatever the kind, so a test can tell which ones Update takes over. Callers
// often pass a temporary that dies with the statement, so the target must not refer to the report
// afterwards.
std::unique_ptr<CRawDataAis> Report(WORD kind, int mmsi, std::int32_t received)
{
    auto record = std::make_unique<CRawDataAis>();
    CRawDataAis& r = *record;
    r.flags = kind;
    r.mmsi = mmsi;
    r.received = received;
    // The class follows the numeric order of the kinds: 0 for a base station, 2 from
    // AIS_REPORT_POSITION_B upwards, 1 for the rest.
    r.aisClass = kind == AIS_REPORT_BASE_STATION ? 0 : kind >= AIS_REPORT_POSITION_B ? 2 : 1;
    r.latitude = 53.5;
    r.longitude = 8.25;
    r.sog = 10.5;
    r.cog = 271.0;
    r.navStatus = 5;
    r.shipType = 52;
    r.toBow = 20, r.toStern = 10, r.toPort = 4, r.toStarboard = 3;
    r.callSign = QStringLiteral("DABC");
    r.shipName = QStringLiteral("ELBE");
    r.destination = QStringLiteral("CUXHAVEN");
    return record;
}

} // namespace

TEST(TargetsTest, ReportsCopyTheFieldsOfTheirKind)
{
    // Which fields each kind brings: position (with course and speed), status, static data.
    const struct {
        WORD kind;
        // motion covers sog and cog. callSign also stands for the ship type and the dimensions,
        // which the checks below expect from the same kinds.
        bool position, motion, status, name, callSign;
        int aisClass;
    } cases[] = {
        {AIS_REPORT_POSITION_A, true, true, true, false, false, 1},
        {AIS_REPORT_BASE_STATION, true, false, false, false, false, 0},
        {AIS_REPORT_STATIC_VOYAGE, false, false, false, true, true, 1},
        {AIS_REPORT_POSITION_B, true, true, false, false, false, 2},
        {AIS_REPORT_STATIC_A, false, false, false, true, false, 2},
        {AIS_REPORT_STATIC_B, false, false, false, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new list for each case, so a field the kind does not bring shows the target's initial
        // value, such as 15 for navStatus, and not one left by an earlier report.
        CTargets targets;
        CTarget* t = targets.Update(*Report(c.kind, 211000001, 1000));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(targets.GetCount(), 1);
        EXPECT_EQ(t->lastUpdate, 1000u);
        EXPECT_EQ(t->aisClass, c.aisClass);
        EXPECT_EQ(t->HasPosition(), c.position);
        EXPECT_EQ(t->sog, c.motion ? 10.5 : 0.0);
        EXPECT_EQ(t->cog, c.motion ? 271.0 : 0.0);
        EXPECT_EQ(t->navStatus, c.status ? 5 : 15);
        EXPECT_EQ(t->name, c.name ? QStringLiteral("ELBE") : QString());
        EXPECT_EQ(t->callSign, c.callSign ? QStringLiteral("DABC") : QString());
        EXPECT_EQ(t->destination, c.kind == AIS_REPORT_STATIC_VOYAGE ? QStringLiteral("CUXHAVEN") : QString());
        EXPECT_EQ(t->toBow + t->toStern, c.callSign ? 30.0 : 0.0);
        EXPECT_EQ(t->shipType, c.callSign ? 52 : 0);
    }
    CTargets targets;
    EXPECT_EQ(targets.Update(*Report(64, 211000001, 1000)), nullptr);   // unknown kind
    // An mmsi of 0 is refused like the unknown kind: null comes back and no target is added.
    EXPECT_EQ(targets.Update(*Report(AIS_REPORT_POSITION_A, 0, 1000)), nullptr);
    EXPECT_EQ(targets.GetCount(), 0);
}

TEST(TargetsTest, StationsJoinOnceAndKeepTheirPositionWhenItIsNotAvailable)
{
    CTargets targets;
    targets.Update(*Report(AIS_REPORT_POSITION_A, 1, 100));
    targets.Update(*Report(AIS_REPORT_POSITION_B, 2, 100));
    auto lost = Report(AIS_REPORT_POSITION_A, 1, 104);
    // 181 and 91 degrees are the AIS values for a position that is not available. The course
    // changes too, to show that the rest of the report is still applied.
    lost->longitude = 181.0;
    lost->latitude = 91.0;
    lost->cog = 90.0;
    targets.Update(*lost);
    ASSERT_EQ(targets.GetCount(), 2);
    // The pointer is used again after station 3 joins, so a target must keep its address while the
    // list grows.
    CTarget* one = targets.Find(1);
    EXPECT_EQ(one, targets.GetAt(0));
    EXPECT_EQ(one->latitude, 53.5);
    EXPECT_EQ(one->longitude, 8.25);
    EXPECT_EQ(one->cog, 90.0);
    EXPECT_EQ(one->lastUpdate, 104u);
    // A station first heard without a position has none.
    lost->mmsi = 3;
    targets.Update(*lost);
    EXPECT_FALSE(targets.Find(3)->HasPosition());
    // A class B report never changes the status.
    auto b = Report(AIS_REPORT_POSITION_B, 1, 105);
    // The 7 must not replace the 5 from the class A reports, while the class does move from 1 to
    // 2.
    b->navStatus = 7;
    targets.Update(*b);
    EXPECT_EQ(one->navStatus, 5);
    EXPECT_EQ(one->aisClass, 2);
}

TEST(TargetsTest, PurgeKeepsThreeHundredSeconds)
{
    CTargets targets;
    for (int mmsi : {1, 2, 3, 4})
        targets.Update(*Report(AIS_REPORT_POSITION_A, mmsi, 10000));
    // At 10300 stations 1 and 3 are exactly 300 s old and stay; at 10301 station 2 is 300 s old
    // and stays too. Station 4 is then 99 s ahead: an unsigned difference would wrap to a huge age
    // and drop it.
    targets.Find(2)->lastUpdate = 10001;
    targets.Find(4)->lastUpdate = 10400;   // in the future
    targets.PurgeStale(10300);
    EXPECT_EQ(targets.GetCount(), 4);
    targets.PurgeStale(10301);   // 1 and 3 are 301 s old
    ASSERT_EQ(targets.GetCount(), 2);
    EXPECT_EQ(targets.GetAt(0)->mmsi, 2u);
    EXPECT_EQ(targets.GetAt(1)->mmsi, 4u);
}

TEST(TargetsTest, HitTestFindsTheEarlierDrawnTarget)
{
    CTargets targets;
    for (int mmsi : {1, 2, 3})
        targets.Update(*Report(AIS_REPORT_POSITION_A, mmsi, 1));
    const int points[3][2] = {{100, 100}, {103, 98}, {96, 100}};
    // HitTest is given pixel positions and drawn flags by hand here; all three targets share one
    // latitude and longitude.
    for (int i = 0; i < 3; ++i) {
        CTarget* t = targets.GetAt(i);
        t->screenX = points[i][0];
        t->screenY = points[i][1];
        t->drawn = true;
    }
    // The rectangle 5 pixels to each side of the mouse: left and top inside, right and bottom not.
    auto around = [](int x, int y) { return QRect(QPoint(x - 5, y - 5), QPoint(x + 4, y + 4)); };
    // Covers x 97 to 106 and y 94 to 103, since QRect includes both corner points. Targets 1 and 2
    // lie inside, and the lower index wins.
    EXPECT_EQ(targets.HitTest(around(102, 99))->mmsi, 1u);
    EXPECT_EQ(targets.HitTest(around(108, 99))->mmsi, 2u);   // 103 is the left edge: inside
    EXPECT_EQ(targets.HitTest(around(91, 100)), nullptr);    // 96 is the right edge: outside
    EXPECT_EQ(targets.HitTest(around(92, 95)), nullptr);     // 100 is the bottom edge: outside
    EXPECT_EQ(targets.HitTest(around(101, 105))->mmsi, 1u);  // 100 is the top edge: inside
    targets.GetAt(0)->drawn = false;                          // not on the last pass
    // All three lie inside (x 96 to 105, y 95 to 104), so with target 1 skipped the next in list
    // order is found.
    EXPECT_EQ(targets.HitTest(around(101, 100))->mmsi, 2u);
}

TEST(TargetsTest, Texts)
{
    CTarget t;
    t.aisClass = 1;
    // For most groups the tens digit picks the ship type and the units digit the addition: 23 is
    // wing in ground with category C. 25 has no text, and 37 and 57 have names of their own.
    const struct {
        int code;
        const char* type;
    } types[] = {
        {0, "Not available"},
        {20, "Wing in ground (WIG), all ships of this type"},
        {23, "Wing in ground (WIG), Hazardous category C"},
        {25, "Not available"},
        {37, "Pleasure Craft"},
        {44, "High speed craft (HSC), Hazardous category D"},
        {49, "High speed craft (HSC), No additional information"},
        {57, "Spare - Local Vessel"},
        {61, "Passenger, Hazardous category A"},
        {70, "Cargo, all ships of this type"},
        {82, "Tanker, Hazardous category B"},
        {99, "Other Type, no additional information"},
        {100, "Not available"},
    };
    QString text;
    for (const auto& c : types) {
        t.shipType = c.code;
        EXPECT_EQ(t.GetShipTypeText(text), QLatin1String(c.type)) << c.code;
    }
    const struct {
        int code;
        const char* status;
    } statuses[] = {{0, "Under way using engine"}, {3, "Restricted manoeuverability"}, {8, "Under way sailing"},
                    {9, "Not defined"}, {15, "Not defined"}, {-1, "Not defined"}};
    for (const auto& c : statuses) {
        t.navStatus = c.code;
        EXPECT_EQ(t.GetNavStatusText(text), QLatin1String(c.status)) << c.code;
    }
    t.aisClass = 0;
    // shipType is still 100 and navStatus -1 from the loops: class 0 outranks both codes.
    EXPECT_EQ(t.GetNavStatusText(text), QStringLiteral("NAVAID/SART/MOB"));
    EXPECT_EQ(t.GetShipTypeText(text), QStringLiteral("NAVAID/SART/MOB"));
}
