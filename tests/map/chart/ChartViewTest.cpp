// The chart furniture and the vessel picture, checked by pixels worked out from the geometry, and
// the chart's measures against PROJ's cs2cs and GeographicLib's GeodSolve.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "ChartTestSupport.h"
#include "CanvasTestSupport.h"
#include "acquisition/Mobile.h"
#include "map/ChartView.h"
#include "canvas/Shapes.h"
#include "canvas/Canvas.h"
#include "support/TestSupport.h"

using canvastest::IsColor;

namespace {

const QColor kBackground(40, 60, 90);

// An off-screen canvas of w × h with the chart view over it, inside a drawing pass.
struct CChartSurface {
    CChartSurface(int w, int h, QColor background = kBackground)
    {
        canvas.CreateCompatible(nullptr, w, h);
        canvas.BeginDraw();
        canvas.Clear(CColorF{static_cast<float>(background.redF()), static_cast<float>(background.greenF()),
                             static_cast<float>(background.blueF()), 1.0f});
        chart.SetCanvas(&canvas);
        chart.SetScreenSize(w, h);
    }
    QImage Finish(const QString& name)
    {
        canvas.EndDraw();
        const QImage image = canvas.GetImage();
        canvastest::SaveScreen(image, name);
        return image;
    }
    CCanvas canvas;
    CChartView chart;
};

bool Reddish(QRgb p)
{
    return qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 40;
}

// True when a pixel of the rectangle (inclusive) is reddish.
bool AnyReddish(const QImage& img, int x0, int y0, int x1, int y1)
{
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
            if (Reddish(img.pixel(x, y)))
                return true;
    return false;
}

// Numbers of each output line of a peer program.
std::vector<std::vector<double>> PeerNumbers(const QString& program, const QStringList& args, const QByteArray& input)
{
    std::vector<std::vector<double>> out;
    const QByteArray text = bvtest::RunProgram(program, args, input);
    for (const QByteArray& line : text.split('\n')) {
        std::vector<double> values;
        for (const QByteArray& part : line.simplified().split(' ')) {
            bool ok = false;
            const double v = part.toDouble(&ok);
            if (ok)
                values.push_back(v);
        }
        if (!values.empty())
            out.push_back(values);
    }
    return out;
}

const QStringList kUtmToGeo = {QStringLiteral("-f"), QStringLiteral("%.12f"), QStringLiteral("+proj=utm"),
                               QStringLiteral("+zone=31"), QStringLiteral("+datum=WGS84"), QStringLiteral("+to"),
                               QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84")};
const QStringList kGeoToUtm = {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("+proj=longlat"),
                               QStringLiteral("+datum=WGS84"), QStringLiteral("+to"), QStringLiteral("+proj=utm"),
                               QStringLiteral("+zone=31"), QStringLiteral("+datum=WGS84")};

CMobile* Vessel(charttest::CContext& context, double easting, double northing, double heading)
{
    CMobile* vessel = context.mobiles.GetActiveMobile();
    vessel->liveData->easting = easting;
    vessel->liveData->northing = northing;
    vessel->liveData->heading = heading;
    vessel->liveData->fresh[FRESH_POSITION] = 1;
    return vessel;
}

} // namespace

// A fixed interval of 10 draws lines on a view 100 units wide (10 intervals) but nothing on one 150
// wide; an interval below 1 steps by 1.
TEST(ChartView, ProjectedGridDrawsOnlyUpToTenIntervalsAcross)
{
    charttest::CContext context(false);
    struct Case {
        double width;
        double interval;
        int lineX;      // a screen column with a vertical grid line, or -1 for no grid at all
        int emptyX;     // a column between lines
    } cases[] = {{100, 10, 100, 110}, {4, 0.5, 100, 75}, {150, 10, -1, -1}};
    for (const Case& c : cases) {
        CGlobalSettings g;
        g.gridType1 = 1;
        g.gridColor1 = 0x0000FF;
        g.gridInterval1 = c.interval;
        context.config.SetGlobals(g);
        CChartSurface s(200, 200, QColor(255, 255, 255));
        s.chart.SetExtent(0, 0, c.width, c.width);
        s.chart.DrawGrids();
        const QImage img = s.Finish(QStringLiteral("chart_grid_%1").arg(static_cast<int>(c.width)));
        if (c.lineX < 0) {
            EXPECT_FALSE(AnyReddish(img, 0, 0, 199, 199)) << c.width;
            continue;
        }
        // Row 90 lies between horizontal lines and away from the labels along the edges.
        EXPECT_TRUE(AnyReddish(img, c.lineX - 1, 90, c.lineX, 90)) << c.width;
        EXPECT_FALSE(AnyReddish(img, c.emptyX - 2, 90, c.emptyX + 2, 90)) << c.width;
        // Horizontal lines too: world y = width / 2 lies on screen row 100.
        EXPECT_TRUE(AnyReddish(img, 110, 99, 110, 100)) << c.width;
    }
}

// A view 3700 m wide in metres gets a bar of 500 m (100 pixels at 5 m a pixel) at y = H - 30; one
// wider than 250 km gets none.
TEST(ChartView, ScaleBarRoundsAFifthOfTheWidthUpAndStopsAt50000Units)
{
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded) << "the geodesy database is needed for UTM";
    CGlobalSettings g;
    g.mapScale = 1;
    context.config.SetGlobals(g);
    QString unit;
    EXPECT_EQ(context.cfg.GetUnitShortName(context.cfg.GetHorizontalUnits(), unit), QStringLiteral("m"));

    CChartSurface s(740, 400);
    s.chart.SetExtent(498150, 5499000, 501850, 5501000);
    s.chart.DrawScaleBar();
    EXPECT_EQ(s.chart.scaleBarHeight, 66);
    const QImage img = s.Finish(QStringLiteral("chart_scale_bar_500m"));
    const QRgb bar = img.pixel(65, 369);
    const QRgb box = img.pixel(120, 362);
    const QRgb outside = img.pixel(140, 362);
    EXPECT_LT(qRed(bar), qRed(box) - 60);          // the bar is darker than the box
    EXPECT_GT(qRed(box), qRed(outside) + 60);       // the box is lighter than the chart
    EXPECT_LT(qRed(img.pixel(114, 362)), qRed(box) - 60);   // the right tick at 15 + 100
    EXPECT_GT(qRed(img.pixel(118, 369)), qRed(bar) + 60);   // the bar ends there
    int label = 0;
    for (int y = 372; y < 390; ++y)
        for (int x = 30; x < 100; ++x)
            label += qRed(img.pixel(x, y)) < qRed(box) - 60 ? 1 : 0;
    EXPECT_GT(label, 20) << "the label is drawn under the bar";

    CChartSurface wide(740, 400);
    wide.chart.SetExtent(370000, 5400000, 630000, 5540000);
    wide.chart.DrawScaleBar();
    EXPECT_EQ(wide.chart.scaleBarHeight, 0);
    const QImage none = wide.Finish(QStringLiteral("chart_scale_bar_none"));
    EXPECT_TRUE(IsColor(none, 60, 362, kBackground, 3));
}

// Three ranges in corner 4 above the scale bar: box 150 × 80 with its top at H - 80 - 10 - 45.
TEST(ChartView, LegendSitsInItsCornerAboveTheScaleBar)
{
    charttest::CContext context(false);
    auto* set = new CColorSet;
    set->name = QStringLiteral("Depths");
    const uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int i = 0; i < 3; ++i) {
        CColorRange r{i * 5.0, i * 5.0 + 5.0, colours[i]};
        set->AddRange(&r);
    }
    context.colorSets.Add(set);
    CGlobalSettings g;
    g.mapScale = 1;
    context.config.SetGlobals(g);
    CMatrixSettings m;
    m.showColorLegend = 4;
    context.config.SetMatrix(m);

    CChartSurface s(400, 400);
    s.chart.DrawLegend();
    EXPECT_EQ(s.chart.legendHeight, 80);
    const QImage img = s.Finish(QStringLiteral("chart_legend_corner4"));
    const int top = 400 - 135;
    EXPECT_TRUE(IsColor(img, 30, top - 3, kBackground, 3));
    EXPECT_TRUE(IsColor(img, 2, top + 10, kBackground, 3));
    EXPECT_TRUE(IsColor(img, 80, top + 3, QColor(255, 255, 255), 3));
    // Swatches at (x + 3, r + 2) - (x + 46, r + 16), rows 20 apart from y + 20.
    EXPECT_TRUE(IsColor(img, 30, top + 29, QColor(255, 0, 0), 3));
    EXPECT_TRUE(IsColor(img, 30, top + 49, QColor(0, 255, 0), 3));
    EXPECT_TRUE(IsColor(img, 30, top + 69, QColor(0, 0, 255), 3));
    EXPECT_TRUE(IsColor(img, 30, top + 82, kBackground, 3));
}

// The arrow (64 × 128 drawn at half size) stays top left unless the left column is full.
TEST(ChartView, NorthArrowMovesRightWhenTheLeftColumnIsFull)
{
    charttest::CContext context(false);
    struct Case {
        int legendCorner;
        uint16_t legendHeight;
        bool left;
    } cases[] = {{0, 0, true}, {4, 100, false}, {1, 100, false}, {3, 100, true}};
    for (const Case& c : cases) {
        CGlobalSettings g;
        g.northArrow = 1;
        context.config.SetGlobals(g);
        CMatrixSettings m;
        m.showColorLegend = c.legendCorner;
        context.config.SetMatrix(m);
        CChartSurface s(300, 200, QColor(255, 255, 255));
        s.chart.legendHeight = c.legendHeight;
        s.chart.scaleBarHeight = 66;
        s.chart.DrawNorthArrow();
        EXPECT_EQ(s.chart.northArrowHeight, 74);
        const QImage img = s.Finish(QStringLiteral("chart_north_arrow_%1").arg(c.legendCorner));
        // Picture pixel (25, 60) is in the black half of the arrow.
        const int leftX = 10 + 25 / 2, rightX = 300 - 10 - 32 + 25 / 2;
        EXPECT_EQ(IsColor(img, leftX, 40, QColor(0, 0, 0), 60), c.left) << c.legendCorner;
        EXPECT_EQ(IsColor(img, rightX, 40, QColor(0, 0, 0), 60), !c.left) << c.legendCorner;
    }
}

// Rings every 10 m round a vessel at the screen centre (one metre a pixel): at most ten circles,
// radius 0 to 90.
TEST(ChartView, RangeRingsStopAtTenCircles)
{
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    for (int rings : {15, 0}) {
        CMobile* vessel = Vessel(context, 500000, 5500000, 0);
        vessel->settings.drawRings = rings;
        vessel->settings.ringInterval = 10.0;
        vessel->settings.colorRings = 0x0000FF;
        CChartSurface s(300, 300);
        s.chart.SetExtent(499850, 5499850, 500150, 5500150);
        s.chart.DrawRangeRings(vessel);
        const QImage img = s.Finish(QStringLiteral("chart_rings_%1").arg(rings));
        for (int k = 1; k <= 9; ++k)
            EXPECT_EQ(AnyReddish(img, 150 + 10 * k - 1, 150, 150 + 10 * k, 150), rings > 0) << rings << " ring " << k;
        EXPECT_FALSE(AnyReddish(img, 248, 150, 252, 150)) << rings;
        EXPECT_FALSE(AnyReddish(img, 154, 150, 156, 150)) << rings;
    }
}

// A 20 m line ahead of the antenna: above the centre at heading 0, to the right at heading 90 or
// with the view turned by 90 degrees.
TEST(ChartView, VesselOutlineTurnsWithHeadingAndView)
{
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    const QString file = bvtest::NewTempFolder() + QStringLiteral("/stick.xml");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<vessel>\n <units id=\"9001\" />\n"
                " <shapes view=\"01\" >\n  <polyline>\n   <vertex x=\"0.000\" y=\"0.000\" z=\"0.000\" />\n"
                "   <vertex x=\"0.000\" y=\"20.000\" z=\"0.000\" />\n  </polyline>\n </shapes>\n</vessel>\n");
    }
    struct Case {
        double heading;
        double rotation;
        int x, y;      // a point of the line, 10 pixels from the centre
        int ox, oy;    // a point it must not cover
    } cases[] = {{0, 0, 150, 140, 160, 150}, {90, 0, 160, 150, 150, 140}, {0, 90, 160, 150, 150, 140},
                 {270, 90, 150, 140, 140, 150}};
    for (const Case& c : cases) {
        CMobile* vessel = Vessel(context, 500000, 5500000, c.heading);
        vessel->settings.shapes = file;
        vessel->settings.colorShape = 0x0000FF;
        vessel->ClearOutline();
        CChartSurface s(300, 300);
        s.chart.SetExtent(499850, 5499850, 500150, 5500150);
        s.chart.SetRotation(c.rotation);
        s.chart.DrawVesselOutline(vessel);
        const QImage img =
            s.Finish(QStringLiteral("chart_outline_h%1_r%2").arg(static_cast<int>(c.heading)).arg(static_cast<int>(c.rotation)));
        EXPECT_TRUE(AnyReddish(img, c.x - 1, c.y - 1, c.x, c.y)) << c.heading << " " << c.rotation;
        EXPECT_FALSE(AnyReddish(img, c.ox - 1, c.oy - 1, c.ox, c.oy)) << c.heading << " " << c.rotation;
    }
}

// Without a file of its own the vessel falls back to the factory outline.
TEST(ChartView, VesselWithoutFileDrawsTheFactoryOutline)
{
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    CMobile* vessel = Vessel(context, 500000, 5500000, 0);
    vessel->settings.shapes = bvtest::NewTempFolder() + QStringLiteral("/missing.xml");
    std::unique_ptr<CShapes> shapes(vessel->CreateOutlineShapes(1));
    ASSERT_TRUE(shapes);
    EXPECT_GT(shapes->GetCount(), 0u);
    EXPECT_EQ(vessel->settings.shapes.section(QLatin1Char('/'), -1), QStringLiteral("missing.xml"));
    vessel->settings.colorShape = 0x0000FF;
    CChartSurface s(300, 300);
    s.chart.SetExtent(499850, 5499850, 500150, 5500150);
    s.chart.DrawVesselOutline(vessel);
    const QImage img = s.Finish(QStringLiteral("chart_outline_default"));
    // The factory boat's bow lies 6 m ahead: pixel row 144.
    EXPECT_TRUE(AnyReddish(img, 148, 143, 152, 146));
}

// The golden vessel file of the designer's writer is read by the vessel's outline reader and
// drawn about the antenna: the starboard side 2 m to the right from 4 m astern to 3 m ahead, the
// bow 6 m ahead; the empty polyline and the other views draw nothing.
TEST(ChartView, DesignerVesselFileIsDrawn)
{
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    CMobile* vessel = Vessel(context, 500000, 5500000, 0);
    vessel->settings.shapes = bvtest::FixturePath(QStringLiteral("project/vessel-golden.xml"));
    vessel->settings.colorShape = 0x0000FF;
    vessel->ClearOutline();
    std::unique_ptr<CShapes> top(vessel->CreateOutlineShapes(1));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetCount(), 2u);
    EXPECT_EQ(vessel->outlineUnits, 9001);
    CChartSurface s(300, 300);
    s.chart.SetExtent(499850, 5499850, 500150, 5500150);
    s.chart.DrawVesselOutline(vessel);
    const QImage img = s.Finish(QStringLiteral("chart_outline_designer_golden"));
    EXPECT_TRUE(AnyReddish(img, 151, 148, 153, 152));  // starboard side
    EXPECT_TRUE(AnyReddish(img, 147, 148, 149, 152));  // port side
    EXPECT_TRUE(AnyReddish(img, 149, 143, 151, 145));  // bow
    EXPECT_FALSE(AnyReddish(img, 155, 140, 170, 160)); // nothing beside it
    EXPECT_FALSE(AnyReddish(img, 0, 0, 299, 130));
}

TEST(ChartView, RtkWarningOnlyForLostFixWithTidesEnabled)
{
    charttest::CContext context(false);
    struct Case {
        int fix;
        bool tides;
        bool drawn;
    } cases[] = {{4, true, true}, {2, true, true}, {0, true, false}, {5, true, false}, {4, false, false}};
    for (const Case& c : cases) {
        CRtkSettings rtk;
        rtk.enableTides = c.tides ? 1 : 0;
        context.config.SetRtk(rtk);
        CMobile* vessel = Vessel(context, 0, 0, 0);
        vessel->liveData->fixQuality = static_cast<WORD>(c.fix);
        CChartSurface s(600, 200);
        s.chart.DrawRtkWarning(vessel);
        const QImage img = s.Finish(QStringLiteral("chart_rtk_%1_%2").arg(c.fix).arg(c.tides));
        EXPECT_EQ(AnyReddish(img, 0, 172, 599, 199), c.drawn) << c.fix << " " << c.tides;
        EXPECT_FALSE(AnyReddish(img, 0, 0, 599, 170)) << c.fix;
    }
}

TEST(ChartView, AlarmAndLowFrequencyBandsAlongTheTop)
{
    charttest::CContext context(false);
    CGlobalSettings g;
    g.showLowFreq = 1;
    context.config.SetGlobals(g);
    CChartSurface s(600, 200);
    s.chart.DrawAlarm();
    const QImage alarm = s.Finish(QStringLiteral("chart_alarm"));
    EXPECT_TRUE(IsColor(alarm, 3, 3, QColor(255, 0, 0), 3));
    EXPECT_TRUE(IsColor(alarm, 3, 78, QColor(255, 0, 0), 3));
    EXPECT_TRUE(IsColor(alarm, 3, 82, kBackground, 3));
    int yellow = 0;
    for (int x = 200; x < 400; ++x)
        yellow += IsColor(alarm, x, 40, QColor(255, 255, 0), 30) ? 1 : 0;
    EXPECT_GT(yellow, 5);

    CChartSurface low(600, 200);
    low.chart.DrawLowFrequencyWarning();
    const QImage warning = low.Finish(QStringLiteral("chart_low_frequency"));
    EXPECT_TRUE(AnyReddish(warning, 0, 0, 599, 18));
    EXPECT_FALSE(AnyReddish(warning, 0, 22, 599, 199));
}

TEST(ChartView, AutoFollowRecentresOnlyOutsideTheMiddleBox)
{
    charttest::CContext context(false);
    context.options.movingChart = 1;
    struct Case {
        double x, y;
        bool moves;
    } cases[] = {{40, 60, false}, {60, 40, false}, {39.9, 50, true}, {50, 60.1, true}};
    for (const Case& c : cases) {
        CChartView chart;
        chart.SetExtent(0, 0, 100, 100);
        Vessel(context, c.x, c.y, 0);
        EXPECT_EQ(chart.AutoFollow(), c.moves) << c.x << " " << c.y;
        double cx = 0, cy = 0;
        chart.GetCenter(cx, cy);
        EXPECT_DOUBLE_EQ(cx, c.moves ? c.x : 50.0);
        EXPECT_DOUBLE_EQ(cy, c.moves ? c.y : 50.0);
        EXPECT_DOUBLE_EQ(chart.GetWorldWidth(), 100.0);
    }
    context.options.movingChart = 0;
    CChartView chart;
    chart.SetExtent(0, 0, 100, 100);
    EXPECT_FALSE(chart.AutoFollow());
}

TEST(ChartView, PanAndZoomStepsFollowGridNorth)
{
    CChartView chart;
    chart.SetExtent(0, 0, 100, 200);
    chart.SetRotation(30);
    chart.PanUp();
    EXPECT_NEAR(chart.GetMinY(), 10.0, 1e-9);
    EXPECT_NEAR(chart.GetMinX(), 0.0, 1e-9);
    chart.PanLeft();
    EXPECT_NEAR(chart.GetMinX(), -5.0, 1e-9);
    chart.ZoomIn();
    EXPECT_DOUBLE_EQ(chart.GetWorldWidth(), 75.0);
    EXPECT_DOUBLE_EQ(chart.GetWorldHeight(), 150.0);
    chart.ZoomOut();
    EXPECT_DOUBLE_EQ(chart.GetWorldWidth(), 100.0);
    EXPECT_DOUBLE_EQ(chart.GetWorldHeight(), 200.0);
    chart.ResetView();
    EXPECT_DOUBLE_EQ(chart.GetMinX(), -100.0);
    EXPECT_DOUBLE_EQ(chart.GetRotation(), 0.0);
}

// The width of the view along its middle, on the ellipsoid, as GeodSolve measures between the
// positions cs2cs gives for the two ends.
TEST(ChartView, ViewWidthInMetresMatchesGeodSolve)
{
    BV_REQUIRE_PEER("cs2cs");
    BV_REQUIRE_PEER("GeodSolve");
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    CChartView chart;
    chart.SetExtent(581000, 5520000, 637000, 5560000);
    const auto ends = PeerNumbers(QStringLiteral("cs2cs"), kUtmToGeo, "581000 5540000\n637000 5540000\n");
    ASSERT_EQ(ends.size(), 2u);
    const QByteArray line = QByteArray::number(ends[0][1], 'f', 12) + ' ' + QByteArray::number(ends[0][0], 'f', 12) +
                            ' ' + QByteArray::number(ends[1][1], 'f', 12) + ' ' +
                            QByteArray::number(ends[1][0], 'f', 12) + '\n';
    const auto inverse = PeerNumbers(QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"),
                                                                   QStringLiteral("6")}, line);
    ASSERT_EQ(inverse.size(), 1u);
    ASSERT_EQ(inverse[0].size(), 3u);
    EXPECT_NEAR(chart.GetViewWidthMeters(), inverse[0][2], 0.001);
    EXPECT_NEAR(chart.GetViewWidthUnits(), inverse[0][2], 0.001);
    EXPECT_NEAR(chart.GetViewWidthDegrees(), std::fabs(ends[1][0] - ends[0][0]), 1e-9);
}

// The geographic grid of a UTM 31N project (two minutes at this zoom): the meridian and the
// parallel nearest the centre lie where cs2cs puts them.
TEST(ChartView, GeographicGridLinesLieWhereCs2csPutsThem)
{
    BV_REQUIRE_PEER("cs2cs");
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    CGlobalSettings g;
    g.gridType3 = 1;
    g.gridColor3 = 0x0000FF;
    context.config.SetGlobals(g);
    CChartSurface s(400, 400);
    s.chart.SetExtent(580000, 5520000, 620000, 5560000);   // 100 m a pixel
    s.chart.DrawGrids();
    const QImage img = s.Finish(QStringLiteral("chart_geographic_grid"));

    const double D = 2.0 / 60.0;
    const auto centre = PeerNumbers(QStringLiteral("cs2cs"), kUtmToGeo, "600000 5540000\n");
    ASSERT_EQ(centre.size(), 1u);
    const double meridian = std::round(centre[0][0] / D) * D;
    const double parallel = std::round(centre[0][1] / D) * D;
    const double between = (std::floor(centre[0][1] / D) + 0.5) * D;   // a latitude between parallels
    const double aside = (std::floor(centre[0][0] / D) + 0.5) * D;      // a longitude between meridians
    const QByteArray input = QByteArray::number(meridian, 'f', 12) + ' ' + QByteArray::number(between, 'f', 12) +
                             "\n" + QByteArray::number(aside, 'f', 12) + ' ' + QByteArray::number(parallel, 'f', 12) +
                             "\n";
    const auto points = PeerNumbers(QStringLiteral("cs2cs"), kGeoToUtm, input);
    ASSERT_EQ(points.size(), 2u);
    const auto screenX = [](double e) { return (e - 580000.0) / 100.0; };
    const auto screenY = [](double n) { return 400.0 - (n - 5520000.0) / 100.0; };
    const int mx = static_cast<int>(std::floor(screenX(points[0][0])));
    const int my = static_cast<int>(std::floor(screenY(points[0][1])));
    EXPECT_TRUE(AnyReddish(img, mx - 1, my, mx + 1, my)) << mx << "," << my;
    EXPECT_FALSE(AnyReddish(img, mx - 8, my, mx - 5, my)) << mx << "," << my;
    const int px = static_cast<int>(std::floor(screenX(points[1][0])));
    const int py = static_cast<int>(std::floor(screenY(points[1][1])));
    EXPECT_TRUE(AnyReddish(img, px, py - 1, px, py + 1)) << px << "," << py;
    EXPECT_FALSE(AnyReddish(img, px, py - 8, px, py - 5)) << px << "," << py;

    // Turned, the chart has no geographic grid.
    CChartSurface turned(400, 400);
    turned.chart.SetExtent(580000, 5520000, 620000, 5560000);
    turned.chart.SetRotation(10);
    turned.chart.DrawGrids();
    EXPECT_FALSE(AnyReddish(turned.Finish(QStringLiteral("chart_geographic_grid_turned")), 0, 0, 399, 399));
}

// Extents that would make a grid loop forever (huge coordinates where adding the step changes
// nothing, values that are not numbers) end.
TEST(ChartView, GridLoopsEndForAnyExtent)
{
    charttest::CContext context;
    CGlobalSettings g;
    g.gridType1 = 2;
    g.gridInterval1 = 1e20;
    g.gridType2 = 1;
    g.gridAuto2 = 1;
    g.gridType3 = 3;
    context.config.SetGlobals(g);
    const double extents[][4] = {{1e22, 1e22, 1.000000001e22, 1.000000001e22},
                                 {-1e300, -1e300, 1e300, 1e300},
                                 {NAN, 0, 1, 1}};
    for (const auto& e : extents) {
        CChartSurface s(200, 200);
        s.chart.SetExtent(e[0], e[1], e[2], e[3]);
        s.chart.DrawGrids();
        s.chart.DrawScaleBar();
        s.Finish(QStringLiteral("chart_grid_extreme"));
    }
    SUCCEED();
}
