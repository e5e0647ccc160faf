#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "CanvasTestSupport.h"
#include "foundation/DisplaySettings.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "canvas/ShapeVertex.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/GreedyWalk.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Symbols.h"
#include "project/Waypoints.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// UTM zone 31 north: latitude 0, longitude 3 lies at easting 500000, northing 0. The surface is
// centred there with one metre per pixel, so that point is the screen point (100, 100).
struct CGeoSurface : CSurface {
    CGeoSurface() : CSurface(200, 200)
    {
        CCoordSys utm;
        ok = cfg.LoadGrid(32631, utm) == 0;
        cfg.SetMapCoordSys(utm);
        view.SetExtent(499900, -100, 500100, 100);
    }
    CCfg cfg;
    bool ok = false;
};

int CountColor(const QImage& img, int x0, int y0, int x1, int y1, QColor c)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += IsColor(img, x, y, c) ? 1 : 0;
    return n;
}
} // namespace

TEST(ProjectDrawing, CommentBoxMeasuredByFontMetrics)
{
    CGeoSurface s;
    ASSERT_TRUE(s.ok) << "the geodesy database is needed for UTM";
    CComments list;
    auto* c = new CComment;
    c->text = QStringLiteral("Harbour");
    c->font = QStringLiteral("DejaVu Sans");
    c->size = 14;
    c->latitude = 0.0; // on the equator: a real position
    c->longitude = 3.0;
    list.Add(c);
    ASSERT_EQ(list.GetCount(), 1);
    list.Draw(&s.view, &s.cfg);
    const QImage img = s.Finish(QStringLiteral("project_comment_box"));

    QFont font(CCanvas::MapFontFamily(c->font));
    font.setPixelSize(14);
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(c->text), h = fm.height();
    // Box (x - 10 - w/2, y - 10 - h/2) to (x + 10 + w/2, y + 10 + h/2) around (100, 100).
    EXPECT_NEAR(c->left, static_cast<int>(100 - 10 - w / 2), 1);
    EXPECT_NEAR(c->top, static_cast<int>(100 - 10 - h / 2), 1);
    EXPECT_NEAR(c->right, static_cast<int>(100 + 10 + w / 2), 1);
    EXPECT_NEAR(c->bottom, static_cast<int>(100 + 10 + h / 2), 1);
    // A 2-pixel frame in the text colour starts 2 pixels inside the box, the white fill 4 inside.
    EXPECT_TRUE(IsColor(img, c->left + 3, 100, kBlack));
    EXPECT_TRUE(IsColor(img, c->left + 6, 100, kWhite));
    EXPECT_TRUE(IsColor(img, c->left, 100, s.background));
    EXPECT_TRUE(IsColor(img, 100, c->top + 3, kBlack));
    EXPECT_GT(CountColor(img, 100 - static_cast<int>(w / 2), 95, 100 + static_cast<int>(w / 2), 105, kBlack), 10);

    // The box of the worked example: text 60 x 14 at (100, 100) gives (60, 83) to (140, 117).
    double box[4];
    CComments::BoxAround(100, 100, 60, 14, box);
    EXPECT_EQ(static_cast<int>(box[0]), 60);
    EXPECT_EQ(static_cast<int>(box[1]), 83);
    EXPECT_EQ(static_cast<int>(box[2]), 140);
    EXPECT_EQ(static_cast<int>(box[3]), 117);
}

TEST(ProjectDrawing, WaypointSymbolAndLabel)
{
    CGeoSurface s;
    CWaypointSymbols symbols;
    CWaypoint w;
    w.name = QStringLiteral("WPT001");
    w.latitude = 0.0;
    w.longitude = 3.0;
    w.Draw(&s.view, &s.cfg, &symbols);
    const QImage img = s.Finish(QStringLiteral("project_waypoint_label"));
    EXPECT_EQ(w.screenX, 100);
    EXPECT_EQ(w.screenY, 100);
    EXPECT_TRUE(IsColor(img, 100, 100, kRed)); // the default symbol's centre dot
    EXPECT_TRUE(IsColor(img, 97, 97, kWhite));   // its white disc

    QFont font(CCanvas::MapFontFamily(QStringLiteral("Consolas")));
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    const double tw = fm.horizontalAdvance(w.name), th = fm.height();
    const int left = static_cast<int>(100 - tw / 2 - 6), right = static_cast<int>(100 + tw / 2 + 6);
    const int top = 117, bottom = static_cast<int>(120 + th + 3);
    EXPECT_TRUE(IsColor(img, left + 3, (top + bottom) / 2, kWhite));         // box margin
    EXPECT_TRUE(IsColor(img, left - 2, (top + bottom) / 2, s.background));   // outside
    // The 1-pixel frame lies on the pixel border y = 117, shared by rows 116 and 117.
    EXPECT_TRUE(IsColor(img, (left + right) / 2, top - 1, kBlack, 400) && IsColor(img, (left + right) / 2, top, kBlack, 400));
    EXPECT_GT(CountColor(img, left + 6, top + 3, right - 6, bottom - 3, kBlack), 10); // the name

    // A background with a non-zero top byte draws the name without box and frame.
    CGeoSurface t;
    w.backColor = 0xFF000000;
    w.Draw(&t.view, &t.cfg, &symbols);
    const QImage bare = t.Finish(QStringLiteral("project_waypoint_label_nobox"));
    EXPECT_TRUE(IsColor(bare, left + 3, (top + bottom) / 2, t.background))
        << std::hex << bare.pixel(left + 3, (top + bottom) / 2) << " at " << std::dec << left + 3 << "," << (top + bottom) / 2;
}

TEST(ProjectDrawing, RouteOfOneWaypointIsABlob)
{
    CGeoSurface s;
    CRoutes routes;
    CRoute* r = routes.AddNew();
    CWaypoint* w = r->AddNew();
    w->latitude = 0.0;
    w->longitude = 3.0;
    CRouteSettings st;
    st.displayTextLabels = 0;
    st.sizeBlob = 6; // metres: 6 pixels here
    routes.Draw(&s.view, &s.cfg, &st);
    const QImage img = s.Finish(QStringLiteral("project_route_one_waypoint"));
    const QColor orange(255, 165, 0); // 0x00A5FF
    EXPECT_TRUE(IsColor(img, 100, 100, orange));
    EXPECT_TRUE(IsColor(img, 104, 100, orange));
    EXPECT_TRUE(IsColor(img, 100, 96, orange));
    EXPECT_TRUE(IsColor(img, 108, 100, s.background));
    EXPECT_EQ(CountColor(img, 0, 0, 199, 199, orange), CountColor(img, 92, 92, 108, 108, orange)); // no leg
}

TEST(ProjectDrawing, ActiveBoundaryIsDashed)
{
    CBoundariesSettings st;
    st.displayCoordinates = 0;
    auto gapsOnBottomEdge = [&](bool active, const QString& name) {
        CSurface s(200, 200);
        CArea a;
        a.AddVertex(20, 20);
        a.AddVertex(180, 20);
        a.AddVertex(180, 180);
        a.AddVertex(20, 180);
        a.active = active;
        a.Draw(&s.view, false, &st);
        const QImage img = s.Finish(name);
        // World y 20 is screen row 180; the line is 2 pixels wide around it.
        int red = 0, gaps = 0;
        for (int x = 40; x <= 160; ++x) {
            const bool on = IsColor(img, x, 180, kRed, 120) || IsColor(img, x, 179, kRed, 120);
            red += on;
            gaps += !on;
        }
        EXPECT_GT(red, 30) << name.toStdString();
        EXPECT_TRUE(IsColor(img, 100, 100, s.background));
        return gaps;
    };
    EXPECT_EQ(gapsOnBottomEdge(false, QStringLiteral("project_boundary_solid")), 0);
    EXPECT_GT(gapsOnBottomEdge(true, QStringLiteral("project_boundary_active_dashed")), 20);
}

TEST(ProjectDrawing, SoundingMarksThinnedAtFourPixels)
{
    CSurface s(200, 100);
    CSounding set;
    for (double x : {20.0, 23.0, 26.0, 30.0, 35.0}) {
        auto* r = new CSoundingRecord;
        r->easting = x;
        r->northing = 50; // screen row 50
        r->depthHi = 12.0;
        set.AddRecord(r);
    }
    CSoundingsSettings st;
    st.showPositions = 1;
    st.fixShape = 0;
    st.fixShapeSize = 1;
    CSoundingDrawContext ctx;
    ctx.settings = &st;
    set.Draw(&s.view, ctx);
    const QImage img = s.Finish(QStringLiteral("project_sounding_marks_thinned"));
    for (int x : {20, 26, 35})
        EXPECT_TRUE(IsColor(img, x, 50, kBlack)) << x;
    for (int x : {23, 30})
        EXPECT_TRUE(IsColor(img, x, 50, s.background)) << x;

    // Labels drop ".0" outside the four fixed resolutions.
    struct Case {
        double v;
        int res;
        const char* text;
    };
    const Case cases[] = {{12.0, 9, "12"}, {12.34, 9, "12.3"}, {45.6, 9, "46"}, {12.0, 0, "12"}, {12.345, 2, "12.35"},
                          {1.04, 9, "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(CSounding::FormatValue(c.v, c.res), QString::fromLatin1(c.text)) << c.v;
}

TEST(ProjectDrawing, SelectedSoundingMarkHasAYellowSquareBetweenTheMarksBeforeAndItsOwn)
{
    // Marks 5 pixels apart on row 50, squares of 4 pixels (18..21, 23..26, 28..31); the middle
    // record is selected: its yellow square (20..29 by 45..54) goes over the first mark and under
    // its own and the next one.
    CSurface s(100, 100);
    CSounding set;
    for (double x : {20.0, 25.0, 30.0}) {
        auto* r = new CSoundingRecord;
        r->easting = x;
        r->northing = 50;
        r->depthHi = 12.0;
        r->selected = x == 25.0;
        set.AddRecord(r);
    }
    CSoundingsSettings st;
    st.showPositions = 1;
    st.fixShape = 0;
    st.fixShapeSize = 2;
    CSoundingDrawContext ctx;
    ctx.settings = &st;
    set.Draw(&s.view, ctx);
    const QImage img = s.Finish(QStringLiteral("project_sounding_mark_selected"));
    const QColor yellow(255, 255, 0);
    struct Pixel {
        int x, y;
        QColor colour;
    };
    const Pixel pixels[] = {{18, 50, kBlack},  {19, 50, kBlack},  {20, 50, yellow}, {22, 50, yellow},
                            {23, 50, kBlack},  {26, 50, kBlack},  {27, 50, yellow}, {28, 50, kBlack},
                            {31, 50, kBlack},  {32, 50, s.background}, {20, 45, yellow}, {29, 54, yellow},
                            {30, 45, s.background}, {19, 45, s.background}};
    for (const Pixel& p : pixels)
        EXPECT_TRUE(IsColor(img, p.x, p.y, p.colour)) << p.x << "," << p.y;
}

TEST(ProjectDrawing, SectionWithAzimuthLabel)
{
    CSurface s(200, 200);
    CSection sec(100, 20, 100, 180);
    sec.name = QStringLiteral("SECTION0001");
    CSectionsSettings st;
    st.sizeUnits = 0;
    st.sizeFont = 12;
    st.sizeBlob = 5;
    st.sizeArrow = 10;
    st.lineColor = 0x0000FF; // red
    st.textColor = 0xFFFFFF; // white
    sec.Draw(&s.view, &st);
    const QImage img = s.Finish(QStringLiteral("project_section_label"));
    EXPECT_TRUE(IsColor(img, 100, 120, kRed));   // the line
    EXPECT_TRUE(IsColor(img, 103, 100, kRed));   // the blob at the midpoint
    EXPECT_TRUE(IsColor(img, 140, 100, s.background));
    // The label "SECTION0001[0.0°|180.0°]" runs along the line from P1 (100, 180) upwards.
    EXPECT_GT(CountColor(img, 85, 40, 115, 179, kWhite), 20);
}

namespace {

// The plain walk, item after item.
std::vector<uint32_t> OneGreedyWalk(std::size_t n, const std::function<bool(std::size_t, std::size_t)>& keeps)
{
    std::vector<uint32_t> kept;
    WalkChunk(0, n, keeps, kept);
    return kept;
}

} // namespace

TEST(GreedyWalk, ChunksJoinedKeepWhatOneWalkKeeps)
{
    // Points along a wandering line with gaps and stretches of items no walk keeps; walks that
    // keep a point some distance from the last kept, in chunks of every count up to 17.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> step(0.0f, 3.0f);
    std::bernoulli_distribution skipped(0.2);
    const std::size_t n = 5000;
    std::vector<float> x(n), y(n);
    std::vector<bool> eligible(n);
    for (std::size_t i = 1; i < n; ++i) {
        x[i] = x[i - 1] + step(random) * (i / 700 % 2 ? -1.0f : 1.0f);
        y[i] = y[i - 1] + step(random) * 0.3f;
        eligible[i] = !skipped(random) && !(i > 2000 && i < 2600);
    }
    struct Case {
        const char* what;
        std::function<bool(std::size_t, std::size_t)> keeps;
    };
    const Case cases[] = {
        {"box of 4", [&](std::size_t last, std::size_t i) {
             return last == kNoneKept || std::fabs(x[i] - x[last]) > 4.0f || std::fabs(y[i] - y[last]) > 4.0f;
         }},
        {"circle of 11 over eligible items", [&](std::size_t last, std::size_t i) {
             if (!eligible[i])
                 return false;
             return last == kNoneKept || !((x[i] - x[last]) * (x[i] - x[last]) + (y[i] - y[last]) * (y[i] - y[last]) < 121.0f);
         }},
        {"nothing eligible", [](std::size_t, std::size_t) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> expected = OneGreedyWalk(n, c.keeps);
        for (std::size_t chunks = 1; chunks <= 17; ++chunks) {
            std::vector<std::vector<uint32_t>> own(chunks);
            for (std::size_t k = 0; k < chunks; ++k)
                WalkChunk(n * k / chunks, n * (k + 1) / chunks, c.keeps, own[k]);
            EXPECT_EQ(JoinWalks(own, n, c.keeps), expected) << chunks << " chunks";
        }
    }
}
