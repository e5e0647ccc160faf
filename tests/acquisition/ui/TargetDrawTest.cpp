// AIS markers and the alarm banner drawn on an off-screen canvas, checked by pixels worked out
// by hand; the pictures go to build/screens/.
#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "acquisition/Alarms.h"
#include "acquisition/RawDataAis.h"
#include "acquisition/Targets.h"
#include "canvas/Canvas.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {

const QColor kBackground(40, 60, 90);
const QColor kTargetYellow(255, 255, 0);
const QColor kLightGreen(144, 238, 144);

// Ten world units per degree: latitude 15, longitude 20 is the world point (200, 150).
const TargetProjection kTenPerDegree = [](double lat, double lon, double& northing, double& easting) {
    northing = lat * 10.0;
    easting = lon * 10.0;
    return true;
};

CTarget* Add(CTargets& targets, int mmsi, int aisClass, double lat, double lon, double cog, const char* name = "")
{
    CRawDataAis r;
    r.mmsi = mmsi;
    r.flags = aisClass == 0 ? AIS_REPORT_BASE_STATION : aisClass == 1 ? AIS_REPORT_POSITION_A : AIS_REPORT_POSITION_B;
    r.aisClass = aisClass;
    r.latitude = lat;
    r.longitude = lon;
    r.cog = cog;
    CTarget* t = targets.Update(r);
    t->aisClass = aisClass;
    t->name = QString::fromLatin1(name);
    return t;
}

// A black line of one pixel passes through or next to the pixel (edges are smoothed).
bool IsDark(const QImage& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(x + dx, y + dy);
            if (c.red() + c.green() + c.blue() < 120)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(TargetDrawTest, MarkersByClassCourseAndName)
{
    CSurface s(400, 300, kBackground);
    CTargets targets;
    // Screen points: world (x, y) shows at (x, 300 - y).
    CTarget* east = Add(targets, 1, 1, 20.0, 10.0, 90.0);               // (100, 100), unnamed, course 90
    CTarget* north = Add(targets, 2, 2, 20.0, 30.0, 0.0, "SALUTI");     // (300, 100), named
    CTarget* base = Add(targets, 3, 0, 8.0, 10.0, 0.0, "BASE");         // (100, 220)
    CTarget* other = Add(targets, 4, 3, 8.0, 30.0, 0.0);                // (300, 220), class 3
    CTarget* lost = Add(targets, 5, 1, 91.0, 181.0, 0.0);               // no position
    targets.Draw(&s.view, kTenPerDegree);
    const QImage image = s.Finish(QStringLiteral("ais_markers"));

    EXPECT_EQ(east->screenX, 100);
    EXPECT_EQ(east->screenY, 100);
    EXPECT_EQ(north->screenX, 300);
    EXPECT_EQ(base->screenY, 220);
    EXPECT_TRUE(other->drawn);
    EXPECT_FALSE(lost->drawn);

    // Course 90: the tip is 12 px to the right; the filled body lies along the x axis.
    EXPECT_TRUE(IsColor(image, 104, 100, kTargetYellow, 10));
    EXPECT_TRUE(IsColor(image, 96, 100, kTargetYellow, 10));
    EXPECT_TRUE(IsColor(image, 100, 108, kBackground, 10));   // inside the marker were it not turned
    EXPECT_TRUE(IsColor(image, 115, 100, kBackground, 10));
    // Course 0, named: light green, pointing up.
    EXPECT_TRUE(IsColor(image, 300, 104, kLightGreen, 10));
    EXPECT_TRUE(IsColor(image, 300, 96, kLightGreen, 10));
    EXPECT_TRUE(IsColor(image, 292, 100, kBackground, 10));
    EXPECT_TRUE(IsDark(image, 300, 112));   // the outline along the base
    // Base station: three sides of a diamond (corners 8.5 px out on the axes) and a cross, no fill.
    EXPECT_TRUE(IsDark(image, 100, 222));
    EXPECT_TRUE(IsDark(image, 102, 220));
    EXPECT_TRUE(IsDark(image, 104, 216));     // the side from the top corner to the right one
    EXPECT_TRUE(IsColor(image, 96, 216, kBackground, 10));    // the open side, top to left
    EXPECT_TRUE(IsColor(image, 103, 223, kBackground, 10));   // inside: no fill
    // Class 3: nothing.
    for (int dx = -12; dx <= 12; dx += 4)
        EXPECT_TRUE(IsColor(image, 300 + dx, 220, kBackground, 10)) << dx;
}

TEST(TargetDrawTest, MarkersTurnWithTheView)
{
    // A view turned 30 degrees clockwise and a course of 60: the marker points right. The target
    // sits at the centre of the extent, which the rotation keeps in place.
    CSurface s(400, 300, kBackground);
    s.view.SetRotation(30.0);
    CTargets targets;
    CTarget* t = Add(targets, 1, 1, 15.0, 20.0, 60.0);
    targets.Draw(&s.view, kTenPerDegree);
    const QImage image = s.Finish(QStringLiteral("ais_marker_rotated_view"));
    EXPECT_EQ(t->screenX, 200);
    EXPECT_EQ(t->screenY, 150);
    EXPECT_TRUE(IsColor(image, 204, 150, kTargetYellow, 10));
    EXPECT_TRUE(IsColor(image, 196, 150, kTargetYellow, 10));
    EXPECT_TRUE(IsColor(image, 200, 158, kBackground, 10));
}

TEST(TargetDrawTest, NothingWithoutProjectionOrDrawingSurface)
{
    CSurface s(100, 100, kBackground);
    CTargets targets;
    CTarget* t = Add(targets, 1, 1, 5.0, 5.0, 0.0);
    targets.Draw(&s.view, TargetProjection());
    EXPECT_FALSE(t->drawn);
    const QImage image = s.Finish(QStringLiteral("ais_no_projection"));
    EXPECT_TRUE(IsColor(image, 50, 50, kBackground, 1));
    CViewPort bare;
    targets.Draw(&bare, kTenPerDegree);   // no canvas: nothing, no crash
    EXPECT_FALSE(t->drawn);
}

TEST(TargetDrawTest, AlarmBannerIsARedBandWithYellowText)
{
    CSurface s(640, 200, kBackground);
    DrawAlarmBanner(&s.canvas, 640.0f);
    const QImage image = s.Finish(QStringLiteral("alarm_banner"));
    for (int x : {2, 320, 637}) {
        EXPECT_TRUE(IsColor(image, x, 2, QColor(255, 0, 0), 10)) << x;
        EXPECT_TRUE(IsColor(image, x, 84, kBackground, 10)) << x;
    }
    EXPECT_TRUE(IsColor(image, 5, 78, QColor(255, 0, 0), 10));
    // The text sits in the middle of the band: yellow pixels there, none near the ends.
    int yellowMiddle = 0, yellowEnds = 0;
    for (int y = 10; y < 70; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (!IsColor(image, x, y, kTargetYellow, 30))
                continue;
            (x > 100 && x < 540 ? yellowMiddle : yellowEnds)++;
        }
    }
    EXPECT_GT(yellowMiddle, 200);
    EXPECT_EQ(yellowEnds, 0);
}
