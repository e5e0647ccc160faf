// The survey view's drawing half driven as the program drives it: passes over a small UTM 31N
// project, the two timers, the marker message, the keyboard view commands, the status panes,
// printing to PDF (read back with pdftoppm) and the clipboard image. Pixels are worked out from the
// view's extent: 800 × 600 pixels over 2000 × 1500 map units, 2.5 units a pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "CanvasTestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "canvas/ShapePoint.h"
#include "canvas/Shapes.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "platform/WindowMessage.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/TestSupport.h"

using canvastest::IsColor;
using canvastest::SaveScreen;

namespace {

// The view's extent: 2000 × 1500 units with its lower-left corner here.
constexpr double kMinX = 499000.0, kMinY = 5799250.0, kMaxX = 501000.0, kMaxY = 5800750.0;
constexpr int kW = 800, kH = 600;
// Background COLORREF 0xE0C080: red 0x80, green 0xC0, blue 0xE0.
const QColor kBack(0x80, 0xC0, 0xE0);

// True when a pixel of the square of half-size r around (x, y) is far from the background.
bool Marked(const QImage& image, int x, int y, int r = 2)
{
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i)
            if (image.valid(i, j) && !IsColor(image, i, j, kBack, 60))
                return true;
    return false;
}

bool Orange(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 90 && qGreen(p) < 165 && qBlue(p) < 60;
}

// An application with a UTM 31N project, its lists in the project lists and the map context, and
// the survey view in a window of 800 × 600.
class SurveyViewDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CSurveyApp>();
        app->InitCollections();
        CCoordSys utm;
        utmLoaded = app->cfg->LoadGrid(32631, utm) == 0;
        app->cfg->SetMapCoordSys(utm);
        app->SetProjectPath(bvtest::NewTempFolder(QStringLiteral("Harbour")) + QStringLiteral("/Harbour.bvp"));

        CGlobalSettings g;
        app->config->GetGlobals(g);
        g.backColor = 0xE0C080;
        g.gridType1 = g.gridType2 = g.gridType3 = 0;
        g.mapScale = 0;
        g.northArrow = 0;
        app->config->SetGlobals(g);
        CSoundingsSettings s;
        app->config->GetSoundings(s);
        s.showPositions = 1;
        s.fixShapeSize = 3;
        app->config->SetSoundings(s);
        CPrinterSettings p;
        app->config->GetPrinter(p);
        p.enabled = 1;
        p.comment1 = QStringLiteral("Harbour entrance survey");
        p.plotProjection = 1;
        app->config->SetPrinter(p);

        if (app->mobiles->GetCount() == 0)
            app->mobiles->AddDefaultVessel();

        CMapContext& c = MapContext();
        c = CMapContext();
        c.config = app->config.get();
        c.cfg = app->cfg.get();
        c.units = app->units.get();
        c.options = app->options.get();
        c.mobiles = app->mobiles.get();
        c.colorSets = &colorSets;
        c.layers = &layers;
        c.chartView = &chart;
        CProjectLists& l = ProjectLists();
        l = CProjectLists();
        l.comments = &comments;
        l.waypoints = &waypoints;
        l.routes = &routes;
        l.areas = &areas;
        l.history = &history;
        l.viewPort = &chart;

        chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
        view = std::make_unique<CSurveyView>();
        view->resize(kW, kH);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::processEvents();
    }

    void TearDown() override
    {
        view.reset();
        MapContext() = CMapContext();
        ProjectLists() = CProjectLists();
        app.reset();
    }

    CGlobalData* Live() { return app->mobiles->GetActiveData(); }

    // The window as the user sees it now.
    QImage Screen() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // A boundary square, a waypoint and a sounding record in the view.
    void AddProjectObjects()
    {
        CArea* area = areas.AddNew();
        area->AddVertex(499500, 5799500);
        area->AddVertex(499800, 5799500);
        area->AddVertex(499800, 5799800);
        area->AddVertex(499500, 5799800);
        double latitude = 0, longitude = 0;
        app->cfg->MapToWGS84(5800300, 500200, latitude, longitude);
        CWaypoint* waypoint = waypoints.AddNew();
        waypoint->latitude = latitude;
        waypoint->longitude = longitude;
        CSounding* sounding = new CSounding;
        sounding->name = QStringLiteral("SNDG00001");
        auto* record = new CSoundingRecord;
        record->easting = 500600;
        record->northing = 5799700;
        record->depthHi = 12.5;
        record->depthLo = 12.5;
        sounding->AddRecord(record);
        app->soundings->Add(sounding);
    }

    std::unique_ptr<CSurveyApp> app;
    bool utmLoaded = false;
    CColorSets colorSets;
    CLayers layers;
    CChartView chart;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CUndoRedo history;
    std::unique_ptr<CSurveyView> view;
};

} // namespace

TEST_F(SurveyViewDraw, ProjectObjectsLandAtTheirPixels)
{
    ASSERT_TRUE(utmLoaded);
    AddProjectObjects();
    const int full = view->fullPasses;
    view->RedrawAll();
    EXPECT_EQ(view->fullPasses, full + 1);
    const QImage data = view->DataBitmap().convertToFormat(QImage::Format_RGB32);
    SaveScreen(data, QStringLiteral("surveyview_objects"));
    ASSERT_EQ(data.size(), QSize(kW, kH));
    ASSERT_TRUE(IsColor(data, 10, 300, kBack, 10)) << "background";

    // Boundary: x 200 .. 320, y 380 .. 500, red outline, background inside.
    EXPECT_TRUE(IsColor(data, 260, 500, QColor(255, 0, 0), 120)) << "bottom edge";
    EXPECT_TRUE(IsColor(data, 200, 440, QColor(255, 0, 0), 120)) << "left edge";
    EXPECT_TRUE(IsColor(data, 260, 440, kBack, 10)) << "inside";
    // Waypoint at (500200, 5800300): pixel (480, 180); sounding at (500600, 5799700): (640, 420).
    EXPECT_TRUE(Marked(data, 480, 180)) << "waypoint";
    EXPECT_FALSE(Marked(data, 480, 230, 3)) << "below the waypoint";
    EXPECT_TRUE(Marked(data, 640, 420)) << "sounding";
    EXPECT_FALSE(Marked(data, 600, 420, 3)) << "left of the sounding";

    // The window shows the data image under the live overlays.
    const QImage screen = Screen();
    SaveScreen(screen, QStringLiteral("surveyview_objects_window"));
    EXPECT_EQ(screen.pixel(260, 500), data.pixel(260, 500));
}

TEST_F(SurveyViewDraw, PassesWithoutTheirCollaboratorsDoNothing)
{
    // No layer list: the full pass keeps the previous images.
    const QImage before = view->DataBitmap();
    ASSERT_FALSE(before.isNull());
    const int full = view->fullPasses, data = view->dataPasses;
    MapContext().layers = nullptr;
    view->RedrawAll();
    EXPECT_EQ(view->fullPasses, full);
    EXPECT_EQ(view->dataPasses, data);
    EXPECT_EQ(view->DataBitmap().cacheKey(), before.cacheKey());
    MapContext().layers = &layers;

    // No vessel list: the live pass returns before drawing.
    QApplication::processEvents();
    const int live = view->livePasses;
    MapContext().mobiles = nullptr;
    view->repaint();
    EXPECT_EQ(view->livePasses, live);
    view->OnTimer(1);
    view->OnTimer(2);
    MapContext().mobiles = app->mobiles.get();
    view->repaint();
    EXPECT_EQ(view->livePasses, live + 1);

    // A window of no size has no off-screen surface: the passes keep the last images.
    const QImage layersBefore = view->LayersBitmap();
    view->resize(0, 0);
    QApplication::processEvents();
    view->RedrawAll();
    EXPECT_EQ(view->fullPasses, full);
    EXPECT_EQ(view->LayersBitmap().cacheKey(), layersBefore.cacheKey());
    EXPECT_EQ(view->DataBitmap().cacheKey(), before.cacheKey());
}

TEST_F(SurveyViewDraw, LivePassOnlyWhenVesselDataChanged)
{
    CGlobalData* live = Live();
    ASSERT_NE(live, nullptr);
    view->OnTimer(1); // first snapshot
    QApplication::processEvents();
    const int before = view->livePasses;
    view->OnTimer(1);
    QApplication::processEvents();
    EXPECT_EQ(view->livePasses, before) << "unchanged data draws nothing";

    live->easting = 500100;
    live->northing = 5800100;
    const int full = view->fullPasses, data = view->dataPasses;
    const qint64 dataImage = view->DataBitmap().cacheKey(), layersImage = view->LayersBitmap().cacheKey();
    view->OnTimer(1);
    QApplication::processEvents();
    EXPECT_EQ(view->livePasses, before + 1);
    // The vessel moved: the cached images are drawn over, not drawn again.
    EXPECT_EQ(view->fullPasses, full);
    EXPECT_EQ(view->dataPasses, data);
    EXPECT_EQ(view->DataBitmap().cacheKey(), dataImage);
    EXPECT_EQ(view->LayersBitmap().cacheKey(), layersImage);
    view->OnTimer(1);
    QApplication::processEvents();
    EXPECT_EQ(view->livePasses, before + 1) << "the snapshot was renewed";
}

// What a move of the view draws: the cached images moved with it and the exposed strips drawn
// afresh must give the picture a full redraw of the same view gives. The scene reaches beyond
// the view on every side: labelled soundings in lines 25 m apart, a long active boundary with
// its vertex marks, waypoints and comments. Anti-aliased edges may differ by rounding alone
// (at most 2 of 255 on a few pixels): a position on the screen comes out of the same sums with
// other numbers, which differ in their last bits (a few hundred-thousandths of a pixel).
TEST_F(SurveyViewDraw, MovedViewEqualsAFullRedraw)
{
    ASSERT_TRUE(utmLoaded);
    CSoundingsSettings s;
    app->config->GetSoundings(s);
    s.showPositions = 1;
    s.showValues = 1;
    s.fixShapeSize = 2;
    app->config->SetSoundings(s);
    auto* sounding = new CSounding;
    sounding->name = QStringLiteral("SNDG00001");
    for (int line = 0; line < 90; ++line)
        for (int k = 0; k < 700; ++k) {
            auto* r = new CSoundingRecord;
            r->easting = 498200.0 + (line % 2 ? 699 - k : k) * 5.0;
            r->northing = 5798800.0 + line * 25.0 + (k % 7) * 0.9;
            r->depthHi = r->depthLo = 5.0 + ((line * 131 + k * 17) % 200) * 0.1;
            sounding->AddRecord(r);
        }
    app->soundings->Add(sounding);
    CArea* boundary = areas.AddNew();
    for (int i = 0; i < 2000; ++i)
        boundary->AddVertex(498300.0 + i * 1.7, 5799000.0 + 900.0 * std::fabs(std::sin(i * 0.01)) + (i % 3) * 0.4);
    boundary->active = true;
    for (int i = 0; i < 6; ++i) {
        double latitude = 0, longitude = 0;
        app->cfg->MapToWGS84(5799300.0 + i * 260.0, 498700.0 + i * 510.0, latitude, longitude);
        CWaypoint* waypoint = waypoints.AddNew();
        waypoint->latitude = latitude;
        waypoint->longitude = longitude;
        auto* comment = new CComment;
        comment->text = QStringLiteral("Pile %1").arg(i);
        app->cfg->MapToWGS84(5799100.0 + i * 300.0, 501300.0 - i * 480.0, comment->latitude, comment->longitude);
        comments.Add(comment);
    }
    // Just outside the view before a pan: a waypoint 3 pixels right of it, a comment 4 pixels
    // above it, and points of a map layer a pixel right of it and above it. Their symbols, boxes
    // and labels reach into the view once it has moved; a map point is drawn only while its
    // centre is in the view.
    auto* layer = new CLayer;
    layer->kind = LAYER_VECTOR;
    layer->path = QStringLiteral("points.shp");
    layer->shapes->Add(new CShapePoint(kMaxX + 1 * 2.5, 5800125.0, 0.0));
    layer->shapes->Add(new CShapePoint(499750.0, kMaxY + 1 * 2.5, 0.0));
    layers.Add(layer);
    double latitude = 0, longitude = 0;
    app->cfg->MapToWGS84(5800000.0, kMaxX + 3 * 2.5, latitude, longitude);
    CWaypoint* edge = waypoints.AddNew();
    edge->latitude = latitude;
    edge->longitude = longitude;
    auto* top = new CComment;
    top->text = QStringLiteral("Beacon");
    app->cfg->MapToWGS84(kMaxY + 4 * 2.5, 500000.0, top->latitude, top->longitude);
    comments.Add(top);

    struct Case {
        const char* what;
        double rotation;
        std::function<void()> move;
    };
    const QPoint press(300, 204);   // between two lines of soundings: nothing to pick there
    const Case cases[] = {
        {"pan right", 0, [&] { QTest::keyClick(view.get(), Qt::Key_Right); }},
        {"pan up", 0, [&] { QTest::keyClick(view.get(), Qt::Key_Up); }},
        {"pan left, turned 30 degrees", 30, [&] { QTest::keyClick(view.get(), Qt::Key_Left); }},
        {"centre on a point", 0, [&] { chart.CenterAtScreenPoint(611, 437); view->RedrawMoved(); }},
        {"drag up and left", 0,
         [&] {
             const int tool = app->options->cursorTool;
             app->options->cursorTool = TOOL_DRAG_MAP;
             view->OnLButtonDown(press);
             view->OnMouseMove(press + QPoint(-7, -3), true);
             view->OnMouseMove(press + QPoint(-173, -91), true);
             view->OnLButtonUp(press + QPoint(-173, -91));
             app->options->cursorTool = tool;
         }},
    };
    for (const Case& c : cases) {
        chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
        chart.SetRotation(c.rotation);
        view->RedrawAll();
        const QImage before = view->DataBitmap();
        const int strips = view->stripPasses, full = view->fullPasses;
        c.move();
        EXPECT_EQ(view->stripPasses, strips + 1) << c.what;
        EXPECT_EQ(view->fullPasses, full + 1) << c.what;
        const QImage moved = view->DataBitmap().convertToFormat(QImage::Format_RGB32);
        view->RedrawAll();
        const QImage fresh = view->DataBitmap().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(moved.size(), fresh.size());
        int differing = 0, worst = 0, marked = 0;
        QImage difference(moved.size(), QImage::Format_RGB32);
        difference.fill(Qt::white);
        for (int y = 0; y < moved.height(); ++y)
            for (int x = 0; x < moved.width(); ++x) {
                const QRgb a = moved.pixel(x, y), b = fresh.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
                differing += d > 0 ? 1 : 0;
                marked += IsColor(fresh, x, y, kBack, 10) ? 0 : 1;
                if (d > 0)
                    difference.setPixel(x, y, qRgb(255, 0, 0));
            }
        const QString name = QStringLiteral("surveyview_moved_") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(','));
        SaveScreen(moved, name);
        SaveScreen(fresh, name + QStringLiteral("_fresh"));
        SaveScreen(difference, name + QStringLiteral("_difference"));
        EXPECT_GT(marked, moved.width() * moved.height() / 10) << c.what << ": the scene covers the view";
        EXPECT_NE(before.cacheKey(), view->DataBitmap().cacheKey());
        EXPECT_LE(worst, 2) << c.what;
        EXPECT_LE(differing, moved.width() * moved.height() / 1000) << c.what;
    }
}

TEST_F(SurveyViewDraw, HeadingUpTurnsInStepsOfFiveDegrees)
{
    CGlobalData* live = Live();
    ASSERT_NE(live, nullptr);
    app->options->headingUp = 1;
    struct Case { double rotation, heading, expected; bool redraw; };
    const Case cases[] = {
        {350, 14, 350, false}, // 4 degrees apart
        {350, 15, 345, true},  // 5 degrees: up is the heading
        {345, 15, 345, false}, // equal
        {0, 0, 0, false},      // equal through north
        {5, 2, 358, true},     // 7 degrees across north
        {90, 90, 270, true},   // half a turn
    };
    for (const Case& c : cases) {
        chart.SetRotation(c.rotation);
        live->heading = c.heading;
        const int full = view->fullPasses;
        view->OnTimer(2);
        EXPECT_NEAR(chart.GetRotation(), c.expected, 1e-9) << c.rotation << " / " << c.heading;
        EXPECT_EQ(view->fullPasses, full + (c.redraw ? 1 : 0)) << c.rotation << " / " << c.heading;
    }
    app->options->headingUp = 0;
    chart.SetRotation(350);
    live->heading = 15;
    view->OnTimer(2);
    EXPECT_EQ(chart.GetRotation(), 350) << "heading-up off";
}

TEST_F(SurveyViewDraw, MovingMapRecentresOutsideTheMiddleFifth)
{
    CGlobalData* live = Live();
    ASSERT_NE(live, nullptr);
    app->options->movingChart = 1;
    live->fresh[FRESH_POSITION] = 1;
    struct Case { double fx, fy; bool moves; };
    const Case cases[] = {{0.50, 0.50, false}, {0.59, 0.41, false}, {0.61, 0.50, true}, {0.50, 0.39, true}};
    for (const Case& c : cases) {
        chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
        live->easting = kMinX + c.fx * 2000.0;
        live->northing = kMinY + c.fy * 1500.0;
        const int full = view->fullPasses;
        view->OnTimer(2);
        double cx = 0, cy = 0;
        chart.GetCenter(cx, cy);
        EXPECT_EQ(view->fullPasses, full + (c.moves ? 1 : 0)) << c.fx << ", " << c.fy;
        if (c.moves) {
            EXPECT_NEAR(cx, live->easting, 1e-6);
            EXPECT_NEAR(cy, live->northing, 1e-6);
            EXPECT_NEAR(chart.GetWorldWidth(), 2000.0, 1e-6);
        } else {
            EXPECT_NEAR(cx, 500000.0, 1e-6);
        }
    }
    // Switched off, or without a current position, the map stays.
    chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
    live->easting = kMinX + 0.9 * 2000.0;
    app->options->movingChart = 0;
    view->OnTimer(2);
    app->options->movingChart = 1;
    live->fresh[FRESH_POSITION] = 0;
    view->OnTimer(2);
    double cx = 0, cy = 0;
    chart.GetCenter(cx, cy);
    EXPECT_NEAR(cx, 500000.0, 1e-6);
}

TEST_F(SurveyViewDraw, MarkerCircleOverTheDataImage)
{
    auto* record = new CRawDataPosition;
    record->easting = 500250; // pixel (500, 200)
    record->northing = 5800250;
    const int full = view->fullPasses;
    CWindowMessage message(WM_USER, CSurveyView::UM_MAP_MARKER, reinterpret_cast<LPARAM>(record));
    QApplication::sendEvent(view.get(), &message);
    EXPECT_TRUE(view->HasMarker());
    EXPECT_EQ(view->MarkerX(), 500250);
    EXPECT_EQ(view->fullPasses, full) << "on screen: no recentring";
    QImage screen = Screen();
    SaveScreen(screen, QStringLiteral("surveyview_marker"));
    // Radius 10, pen 3: the ring covers 8.5 .. 11.5 pixels from the centre.
    for (const QPoint& p : {QPoint(510, 200), QPoint(490, 200), QPoint(500, 190), QPoint(500, 210)})
        EXPECT_TRUE(Orange(screen.pixel(p))) << p.x() << ", " << p.y();
    for (const QPoint& p : {QPoint(500, 200), QPoint(505, 200), QPoint(514, 200), QPoint(500, 186)})
        EXPECT_FALSE(Orange(screen.pixel(p))) << p.x() << ", " << p.y();

    // The next live pass paints over it.
    view->DrawLive();
    EXPECT_FALSE(view->IsMarkerShown());
    screen = Screen();
    EXPECT_FALSE(Orange(screen.pixel(510, 200)));
}

TEST_F(SurveyViewDraw, MarkerOffScreenRecentresAndZeroIsAPosition)
{
    struct Case { double x, y; bool recentres; };
    // 200 pixels of margin are 500 units: x 499500 .. 500500, y 5799750 .. 5800250 need no move.
    const Case cases[] = {
        {500400, 5800200, false}, {500600, 5800000, true}, {499000, 5800000, true}, {0, 5800000, true}, {500000, 0, true}};
    for (const Case& c : cases) {
        chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
        view->RedrawAll();
        auto* record = new CRawDataPosition;
        record->easting = c.x;
        record->northing = c.y;
        const int full = view->fullPasses;
        view->OnUser(CSurveyView::UM_MAP_MARKER, reinterpret_cast<std::intptr_t>(record));
        EXPECT_TRUE(view->HasMarker()) << c.x << ", " << c.y;
        EXPECT_EQ(view->fullPasses, full + (c.recentres ? 1 : 0)) << c.x << ", " << c.y;
        double cx = 0, cy = 0;
        chart.GetCenter(cx, cy);
        if (c.recentres) {
            EXPECT_NEAR(cx, c.x, 1e-6);
            EXPECT_NEAR(cy, c.y, 1e-6);
        }
    }
    QImage screen = Screen();
    SaveScreen(screen, QStringLiteral("surveyview_marker_recentred"));
    EXPECT_TRUE(Orange(screen.pixel(410, 300))) << "marker at the centre after the move";

    // Only a message without record clears the marker.
    view->OnUser(CSurveyView::UM_MAP_MARKER, 0);
    EXPECT_FALSE(view->HasMarker());
    screen = Screen();
    EXPECT_FALSE(Orange(screen.pixel(410, 300)));
}

TEST_F(SurveyViewDraw, KeysMoveZoomAndTurnTheMap)
{
    struct Case { Qt::Key key; double rotation; double dx, dy, widthFactor, rotationAfter; };
    // Pans move the centre 5 % of the extent in world axes, whatever the rotation.
    const Case cases[] = {
        {Qt::Key_Up, 0, 0, 75, 1, 0},       {Qt::Key_Down, 0, 0, -75, 1, 0},
        {Qt::Key_Left, 0, -100, 0, 1, 0},   {Qt::Key_Right, 0, 100, 0, 1, 0},
        {Qt::Key_Up, 90, 0, 75, 1, 90},     {Qt::Key_Right, 90, 100, 0, 1, 90},
        {Qt::Key_PageUp, 0, 0, 0, 0.75, 0}, {Qt::Key_PageDown, 0, 0, 0, 4.0 / 3.0, 0},
        {Qt::Key_Home, 0, 0, 0, 1, 345},    {Qt::Key_End, 0, 0, 0, 1, 15},
        {Qt::Key_End, 350, 0, 0, 1, 5},
    };
    for (const Case& c : cases) {
        chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
        chart.SetRotation(c.rotation);
        const int full = view->fullPasses;
        QTest::keyClick(view.get(), c.key);
        double cx = 0, cy = 0;
        chart.GetCenter(cx, cy);
        const std::string what = "key " + std::to_string(int(c.key)) + " at " + std::to_string(c.rotation);
        EXPECT_NEAR(cx, 500000 + c.dx, 1e-6) << what;
        EXPECT_NEAR(cy, 5800000 + c.dy, 1e-6) << what;
        EXPECT_NEAR(chart.GetWorldWidth(), 2000 * c.widthFactor, 1e-6) << what;
        EXPECT_NEAR(chart.GetWorldHeight(), 1500 * c.widthFactor, 1e-6) << what;
        EXPECT_NEAR(chart.GetRotation(), c.rotationAfter, 1e-9) << what;
        EXPECT_EQ(view->fullPasses, full + 1) << what;
    }
    // North up.
    chart.SetRotation(200);
    EXPECT_TRUE(view->OnCommand(33157));
    EXPECT_EQ(chart.GetRotation(), 0);
    EXPECT_FALSE(view->OnCommand(12345));
}

TEST_F(SurveyViewDraw, RotationFromTheValueDialog)
{
    struct Case { const char* typed; bool ok; double expected; };
    const Case cases[] = {{"30.5", true, 30.5}, {"-90", true, 270}, {"abc", true, 0}, {"45", false, 120}};
    for (const Case& c : cases) {
        chart.SetRotation(120);
        QString unit;
        QTimer::singleShot(50, [&]() {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rotate Map"));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1077"));
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromLatin1(c.typed));
            if (c.ok)
                dialog->accept();
            else
                dialog->reject();
        });
        view->OnCommand(33152);
        EXPECT_NEAR(chart.GetRotation(), c.expected, 1e-9) << c.typed;
    }
}

TEST_F(SurveyViewDraw, FitAllTakesEveryListIntoView)
{
    ASSERT_TRUE(utmLoaded);
    AddProjectObjects();
    chart.SetExtent(0, 0, 100, 75);
    view->OnCommand(32784);
    // Every object's pixel lies on screen.
    for (const auto& [x, y] : {std::pair{499500.0, 5799500.0}, {499800.0, 5799800.0}, {500600.0, 5799700.0},
                               {500200.0, 5800300.0}}) {
        const double sx = chart.WorldToScreenX(x, y), sy = chart.WorldToScreenY(x, y);
        EXPECT_TRUE(sx >= 0 && sx <= kW && sy >= 0 && sy <= kH) << x << ", " << y << " at " << sx << ", " << sy;
    }
    // An empty project keeps the view.
    areas.RemoveAll();
    waypoints.RemoveAll();
    app->soundings->RemoveAll(false);
    chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
    view->OnCommand(32784);
    EXPECT_EQ(chart.GetMinX(), kMinX);
}

TEST_F(SurveyViewDraw, StatusPanes)
{
    ASSERT_TRUE(utmLoaded);
    bool changed = false;
    const QString system = view->GetPaneText(104, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(system, QStringLiteral("#32631 - ") + app->cfg->GetMapCoordSys().projectedName);
    EXPECT_TRUE(system.contains(QStringLiteral("31N"))) << system.toStdString();
    view->GetPaneText(104, &changed);
    EXPECT_FALSE(changed) << "same system";

    QString metre;
    app->cfg->GetUnitName(9001, metre);
    EXPECT_EQ(view->GetPaneText(106, &changed), QStringLiteral("H: ") + metre);
    EXPECT_TRUE(changed);
    view->GetPaneText(106, &changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(view->GetPaneText(105, &changed).startsWith(QStringLiteral("V: ")));
    EXPECT_TRUE(changed);

    // A view of no size shows "N/A".
    chart.SetScreenSize(0, 0);
    EXPECT_EQ(view->GetPaneText(102), QStringLiteral("N/A"));
    chart.SetScreenSize(kW, kH);
    EXPECT_NE(view->GetPaneText(102), QStringLiteral("N/A"));

    // In the main window's status bar.
    CMainFrame frame(app.get());
    CCoordSys other;
    ASSERT_EQ(app->cfg->LoadGrid(32632, other), 0);
    app->cfg->SetMapCoordSys(other);
    view->OnTimer(1);
    CStatusBarEx* bar = frame.StatusBar();
    EXPECT_EQ(bar->GetPaneText(1), QStringLiteral("#32632 - ") + other.projectedName);
    EXPECT_EQ(bar->GetPaneText(2), view->GetPaneText(102));
    EXPECT_TRUE(bar->IsPaneEnabled(2));
}

TEST_F(SurveyViewDraw, PrintsOneLandscapePageWithFooterKeepingTheAspect)
{
    BV_REQUIRE_PEER("pdftoppm");
    ASSERT_TRUE(utmLoaded);
    AddProjectObjects();
    view->RedrawAll();
    const QImage screenBefore = view->DataBitmap();
    const QString folder = bvtest::NewTempFolder(QStringLiteral("print"));
    const QString pdf = folder + QStringLiteral("/map.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        ASSERT_TRUE(view->OnPrint(&printer));
    }
    EXPECT_FALSE(view->IsPrinting());
    EXPECT_EQ(view->DataBitmap(), screenBefore) << "the screen shows what it showed";

    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf, folder + QStringLiteral("/page")},
                       {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QStringList pages = QDir(folder).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pages.size(), 1) << "one page";
    const QImage page = QImage(folder + QLatin1Char('/') + pages[0]).convertToFormat(QImage::Format_RGB32);
    SaveScreen(page, QStringLiteral("surveyview_print_pdf"));
    EXPECT_GT(page.width(), page.height()) << "landscape";

    // The map's background shows where the picture lies: its box has the view's shape.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsColor(page, x, y, kBack, 30)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    const double aspect = double(right - left + 1) / double(bottom - top + 1);
    EXPECT_NEAR(aspect, double(kW) / kH, 0.03);
    // A4 landscape at 40 dpi with 10 mm margins: 431 × 298 pixels of printable area; the height
    // decides (298 × 4/3 = 397 wide), centred across.
    EXPECT_NEAR(bottom - top + 1, 298, 4);
    EXPECT_NEAR((left + right) / 2.0, page.width() / 2.0, 4);

    // The footer: bottom-right quarter of the picture, framed, not the background.
    const int fx = left + (right - left) * 7 / 8, fy = bottom - 6;
    EXPECT_FALSE(IsColor(page, fx, fy, kBack, 30)) << "footer at " << fx << ", " << fy;
    EXPECT_FALSE(Marked(screenBefore.convertToFormat(QImage::Format_RGB32), kW * 7 / 8, kH - 12, 0))
        << "no footer on screen";
}

TEST_F(SurveyViewDraw, PreviewRendersThePageAndCancelledDialogPrintsNothing)
{
    // The preview renders the page as printing does: two data passes, the screen's back last.
    int passes = view->dataPasses;
    QString title;
    QTimer::singleShot(300, [&]() {
        QWidget* preview = QApplication::activeModalWidget();
        ASSERT_NE(preview, nullptr);
        title = preview->objectName();
        preview->close();
    });
    EXPECT_TRUE(view->OnCommand(57609));
    EXPECT_EQ(title, QStringLiteral("PrintPreview"));
    EXPECT_GE(view->dataPasses, passes + 2);
    EXPECT_FALSE(view->IsPrinting());

    // Ctrl+P opens the print dialog; Cancel prints nothing.
    passes = view->dataPasses;
    bool dialogShown = false;
    QTimer::singleShot(300, [&]() {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    QTest::keyClick(view.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(view->dataPasses, passes);
}

TEST_F(SurveyViewDraw, ClipboardHoldsTheDataImageWithFooterWithoutVessel)
{
    CGlobalData* live = Live();
    ASSERT_NE(live, nullptr);
    live->easting = 500000;
    live->northing = 5800000;
    live->heading = 90;
    live->fresh[FRESH_POSITION] = 1;
    view->RedrawAll();
    const QImage screen = Screen();
    SaveScreen(screen, QStringLiteral("surveyview_live_vessel"));
    const QImage data = view->DataBitmap().convertToFormat(QImage::Format_RGB32);
    // Something of the vessel is on the window and not in the data image.
    int vesselPixels = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 350; x < 450; ++x)
            vesselPixels += screen.pixel(x, y) != data.pixel(x, y);
    ASSERT_GT(vesselPixels, 10);

    QGuiApplication::clipboard()->clear();
    shelltest::CBoxAnswerer ok(QMessageBox::Ok);
    view->OnCommand(33049);
    EXPECT_EQ(ok.texts, QStringList{QStringLiteral("The selected data has been successfully copied to the clipboard.")});
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    SaveScreen(copied, QStringLiteral("surveyview_clipboard"));
    ASSERT_EQ(copied.size(), QSize(kW, kH));
    int differing = 0, footer = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (copied.pixel(x, y) != data.pixel(x, y)) {
                ++differing;
                if (x >= kW * 3 / 4 - 10 && y >= kH / 2)
                    ++footer;
            }
    EXPECT_GT(footer, 100) << "the footer in the bottom-right corner";
    EXPECT_EQ(differing, footer) << "elsewhere the data image, without the vessel";
}

TEST(SurveyViewBare, CopyBeforeTheFirstPassDoesNothingAndSaysNothing)
{
    CChartView chart;
    MapContext() = CMapContext();
    MapContext().chartView = &chart;
    {
        CSurveyView view; // never sized: no pass has run
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        view.CopyViewToClipboard();
        ASSERT_TRUE(ok.Sweep());
        EXPECT_TRUE(ok.texts.isEmpty());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        // A marker message without a view to show it frees its record (checked by the sanitizers).
        CSurveyView::DiscardMessage(CSurveyView::UM_MAP_MARKER, reinterpret_cast<std::intptr_t>(new CRawDataPosition));
    }
    MapContext() = CMapContext();
}

// The dense layers drawn on worker threads (the records read in parts, the dashes and labels
// copied in bands) give the picture one thread gives, to the bit: labelled soundings dense
// enough to be read in parts, a long dashed active boundary over them, turned and not.
TEST_F(SurveyViewDraw, ThreadedPassEqualsTheSingleThreadedOne)
{
    ASSERT_TRUE(utmLoaded);
    CSoundingsSettings s;
    app->config->GetSoundings(s);
    s.showPositions = 1;
    s.showValues = 1;
    s.fixShapeSize = 2;
    app->config->SetSoundings(s);
    auto* sounding = new CSounding;
    sounding->name = QStringLiteral("SNDG00001");
    for (int line = 0; line < 150; ++line)
        for (int k = 0; k < 1000; ++k) {
            auto* r = new CSoundingRecord;
            r->easting = 498900.0 + (line % 2 ? 999 - k : k) * 2.2;
            r->northing = 5799200.0 + line * 10.5 + (k % 7) * 0.9;
            r->depthHi = r->depthLo = 5.0 + ((line * 131 + k * 17) % 200) * 0.1;
            sounding->AddRecord(r);
        }
    app->soundings->Add(sounding);
    CArea* boundary = areas.AddNew();
    for (int i = 0; i < 20000; ++i) {
        const int run = i / 1000, k = i % 1000;
        boundary->AddVertex(498950.0 + (run % 2 ? 999 - k : k) * 2.1, 5799300.0 + run * 70.0 + 30.0 * std::sin(k * 0.02) + (k % 3) * 0.3);
    }
    boundary->active = true;
    CBoundariesSettings b;
    app->config->GetBoundaries(b);
    b.displayCoordinates = 0;   // the dashes, not the vertex marks over them
    app->config->SetBoundaries(b);
    for (const double rotation : {0.0, 30.0}) {
        SCOPED_TRACE(rotation);
        chart.SetExtent(kMinX, kMinY, kMaxX, kMaxY);
        chart.SetRotation(rotation);
        QImage pictures[2];
        int bands[2] = {0, 0};
        for (int way = 0; way < 2; ++way) {
            CCanvas::SetBandThreads(way == 0 ? 1 : 4);
            view->RedrawAll();
            bands[way] = CCanvas::LastBands();
            pictures[way] = view->DataBitmap();
        }
        CCanvas::SetBandThreads(0);
        SaveScreen(pictures[1], QStringLiteral("surveyview_threaded_%1").arg(rotation));
        EXPECT_EQ(bands[0], 1);
        EXPECT_GE(bands[1], 2);   // the dashes of the boundary, drawn last
        EXPECT_TRUE(pictures[0] == pictures[1]);
        int marked = 0;
        for (int y = 0; y < pictures[0].height(); ++y)
            for (int x = 0; x < pictures[0].width(); ++x)
                marked += IsColor(pictures[0], x, y, kBack, 10) ? 0 : 1;
        EXPECT_GT(marked, kW * kH / 4);
    }
}
