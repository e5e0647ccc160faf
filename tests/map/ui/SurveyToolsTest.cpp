// The survey view's mouse tools and editing, driven as a user drives them: mouse and wheel events
// on an 800 x 600 view inside a running application with an open project, its lists, its undo
// history and the main window's Edit menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataAis.h"
#include "acquisition/Targets.h"
#include "acquisition/ui/DialogAisTarget.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/Layer.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "canvas/ShapeVertex.h"
#include "map/ui/DialogDistance.h"
#include "map/ui/DialogQuery.h"
#include "map/ui/SurveyView.h"
#include "platform/Profile.h"
#include "processing/Grid.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"
#include "support/TestSupport.h"

namespace {

// The map shows eastings 499600 .. 500400 and northings 5799700 .. 5800300 of UTM zone 31 north:
// one map unit per pixel, pixel (x, y) at easting 499600 + x, northing 5800300 - y.
constexpr double kMinE = 499600.0, kMinN = 5799700.0;
// E and N turn a pixel of the start view into map coordinates. N flips the axis because pixel rows
// grow downwards while northings grow upwards: N(150) is 5800150 and N(450) is 5799850. After a
// zoom or pan the results still name the same world points, but those no longer lie under the same
// pixels.
double E(int px) { return kMinE + px; }
double N(int py) { return kMinN + 600.0 - py; }

// Each test gets its own application, lists, undo history and visible view. The view and the shell
// find them through the globals MapContext() and ProjectLists() and through the application's
// shell slots, which hold raw pointers and lambdas into this object. SetUp fills them before the
// view is made, and TearDown empties them before the members go.
class SurveyToolsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitCollections();
        CCoordSys utm;
        // A failed ASSERT here ends SetUp and skips the test body, but gtest still calls TearDown.
        // The view and the frame may then be empty pointers, which reset() accepts.
        ASSERT_EQ(app.cfg->LoadGrid(32631, utm), 0);
        app.cfg->SetMapCoordSys(utm);

        CMapContext& c = MapContext();
        // Assigning a new context first drops whatever an earlier test left in the global. The
        // pointers set below are borrowed: the application or this fixture keeps the objects.
        c = CMapContext();
        c.config = app.config.get();
        c.cfg = app.cfg.get();
        c.units = app.units.get();
        c.options = app.options.get();
        c.mobiles = app.mobiles.get();
        c.colorSets = &colorSets;
        c.layers = &layers;
        c.chartView = &chartView;
        // The lambda captures this fixture, so the context must not keep it past TearDown. It asks
        // the application at each call, which lets a test close and reopen the project by changing
        // the project path.
        c.isProjectOpen = [this]() { return app.IsProjectOpen(); };

        CProjectLists& l = ProjectLists();
        l = CProjectLists();
        l.comments = &comments;
        l.waypoints = &waypoints;
        l.routes = &routes;
        l.areas = &areas;
        l.layers = &layers;
        l.history = &history;
        // The project lists and the map context share one chart view, so both sides work with the
        // same extent.
        l.viewPort = &chartView;

        const QString folder = bvtest::NewTempFolder(QStringLiteral("Tools"));
        ASSERT_TRUE(CreateProjectFolders(folder));
        ASSERT_TRUE(app.OpenProject(folder + QStringLiteral("/Tools.prj")));
        frame = std::make_unique<CMainFrame>(&app);
        // Frame and application point at each other, while the fixture's unique_ptr owns the
        // frame. TearDown therefore clears the application's pointer before it destroys the frame.
        app.SetMainFrame(frame.get());
        // The view is looked up at each call instead of being captured, because this slot is set
        // before the view exists. A notification that finds no map view is dropped.
        app.shellSlots.mapView = [](unsigned code, std::intptr_t payload) {
            if (CSurveyView* v = CSurveyView::GetMapView())
                v->OnUser(code, payload);
        };
        // Refreshes are only counted. Tests compare the counter before and after a command, or
        // with zero, to see that the explorer was told of a change.
        app.shellSlots.refreshProjectExplorer = [this]() { ++explorerRefreshes; };

        // Sounding points are drawn (and so can be picked) when their positions are shown.
        CSoundingsSettings soundings;
        // The settings are read, changed in one field and written back whole, so the other
        // sounding settings keep their values.
        app.config->GetSoundings(soundings);
        soundings.showPositions = 1;
        app.config->SetSoundings(soundings);

        // Tool numbers as the tests below use them: 0 info, 1 zoom in, 2 zoom out, 3 zoom window,
        // 4 centre, 5 distance, 7 draw boundary, 8 Drag Map, 9 area, 10 cross section.
        app.options->cursorTool = 8;
        view = std::make_unique<CSurveyView>();
        view->resize(800, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The pixel arithmetic of the tests needs exactly this size. A window system that gave the
        // window another one would break the scale of one unit per pixel, so SetUp stops here
        // instead of letting later checks fail in confusing ways.
        ASSERT_EQ(view->width(), 800);
        ASSERT_EQ(view->height(), 600);
        chartView.SetExtent(kMinE, kMinN, kMinE + 800.0, kMinN + 600.0);
        view->RedrawAll();
        // Preparing the project and the view may have marked the document. Clearing the flag last
        // means that IsModified() in a test answers for the test's own actions alone.
        Document()->SetModifiedFlag(false);
    }

    void TearDown() override
    {
        // The view goes first, while the chart view, the lists and the globals it works with are
        // all still in place.
        view.reset();
        CSoundingsSettings soundings;
        app.config->GetSoundings(soundings);
        soundings.showPositions = 0;
        app.config->SetSoundings(soundings);
        app.SetMainFrame(nullptr);
        frame.reset();
        // Tests store dialog lambdas here that capture their local variables by reference. Those
        // locals are already gone when TearDown runs, so the slots are emptied before anything
        // could call them.
        app.shellSlots = CShellSlots();
        ProjectLists() = CProjectLists();
        MapContext() = CMapContext();
    }

    CSurveyDoc* Document() { return app.GetDocument(); }

    // Mouse events as the window system delivers them.
    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        // A press names its button twice, as the cause of the event and among the buttons now
        // held. sendEvent delivers at once, so the view has handled the event when the helper
        // returns and the test can check the result on the next line.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), view->mapToGlobal(QPointF(p)), button, button,
                      Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        // After a release the button is no longer held, so the state is NoButton while the cause
        // still names the button.
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), view->mapToGlobal(QPointF(p)), button, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
    void Move(QPoint p, bool leftHeld = false)
    {
        // A move has no causing button. Only the held state tells a drag (leftHeld) from hovering.
        QMouseEvent e(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton,
                      leftHeld ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
    // A right click whose context menu is closed again without a choice; the context point stays.
    void RightClickNoChoice(QPoint p)
    {
        // The timer must be running before the press: a menu with its own event loop keeps Press
        // from returning until the popup closes, and only the timer can close it from inside that
        // loop. Tests then pass a command number to OnContextCommand, which acts at the point
        // remembered from this click.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, []() {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        closer.start(20);
        Press(p, Qt::RightButton);
        Release(p, Qt::RightButton);
    }
    void Click(QPoint p)
    {
        // Both events hit the same pixel with no move between them, which is what the tests mean
        // by a click without motion.
        Press(p);
        Release(p);
    }
    void Wheel(QPoint p, int delta)
    {
        // The delta goes in as the vertical angle, with an empty pixel delta. Qt counts 120 for
        // one notch of a common wheel, positive when the wheel turns away from the user.
        QWheelEvent e(QPointF(p), view->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &e);
    }
    // The main window's Edit menu entry (Ctrl+Z 57643, Ctrl+Y 57644) as the user chooses it.
    void EditMenu(int id)
    {
        // The enabled state of the entries is brought up to date first, since the check below
        // depends on it. A failed ASSERT leaves only this helper, so the calling test goes on and
        // its own checks fail too.
        frame->UpdateCommandUI();
        QAction* action = frame->Action(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    }

    // Waypoints are kept as latitude and longitude, so the map position is converted first. Mind
    // the order: this helper takes easting before northing, MapToWGS84 takes northing before
    // easting. After an undo, tests read the waypoint from the list again instead of relying on
    // the returned pointer.
    CWaypoint* AddWaypoint(const QString& name, double e, double n)
    {
        auto* w = new CWaypoint;
        w->name = name;
        app.cfg->MapToWGS84(n, e, w->latitude, w->longitude);
        waypoints.Add(w);
        return w;
    }
    CComment* AddComment(const QString& text, double e, double n)
    {
        auto* c = new CComment;
        c->text = text;
        app.cfg->MapToWGS84(n, e, c->latitude, c->longitude);
        comments.Add(c);
        return c;
    }
    CArea* AddBoundary()
    {
        // The rectangle is 400 by 300 units. Its vertex order matters to the tests: 0 and 1 are
        // the ends of the top edge, 2 is the lower right corner at pixel (600, 450) and 3 the
        // lower left one at (200, 450).
        CArea* area = areas.AddNew();
        area->AddVertex(E(200), N(150));
        area->AddVertex(E(600), N(150));
        area->AddVertex(E(600), N(450));
        area->AddVertex(E(200), N(450));
        return area;
    }
    // Makes a sounding with a single record. Unlike waypoints and comments the record holds map
    // coordinates, so nothing is converted.
    CSounding* AddSounding(bool active, double e, double n)
    {
        auto* s = new CSounding;
        // The number is the count before adding plus one, padded with zeros to five digits: the
        // first sounding is SNDG00001.
        s->name = QStringLiteral("SNDG%1").arg(app.soundings->GetCount() + 1, 5, 10, QLatin1Char('0'));
        auto* r = new CSoundingRecord;
        r->easting = e;
        r->northing = n;
        r->depthHi = 12.5;
        s->AddRecord(r);
        app.soundings->Add(s);
        // With active false the list's active sounding is left as it was.
        if (active)
            app.soundings->SetActive(s);
        return s;
    }

    // Members are destroyed from the bottom up, so the view and the frame go before the lists and
    // the application goes last. Keep it first: the others reach into it.
    CSurveyApp app;
    CChartView chartView;
    CLayers layers;
    CColorSets colorSets;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CUndoRedo history;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CSurveyView> view;
    int explorerRefreshes = 0;
};

// The ids of the menu in order, 0 for a separator.
std::vector<int> MenuIds(QMenu* menu)
{
    // The command number is the action's data. An entry without a number also gives 0 and would
    // look like a separator in the comparison.
    std::vector<int> ids;
    for (QAction* a : menu->actions())
        ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

QString MenuTexts(QMenu* menu)
{
    // Separators are left out and the ampersands of the shortcuts are kept, so one string
    // comparison checks wording, shortcuts and order together.
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts.join(QLatin1Char('|'));
}

} // namespace

TEST_F(SurveyToolsFixture, WheelZoomsByThreeQuartersAboutTheCursorAndBack)
{
    // This extent is 200 by 150 units on 800 by 600 pixels, a quarter unit per pixel. Pixel (200,
    // 150) is therefore x = -100 + 50 = -50 and y = 75 - 37.5 = 37.5. Three quarters of the size
    // about that point gives -125 .. 25 and -18.75 .. 93.75.
    chartView.SetExtent(-100, -75, 100, 75);
    // Wheel up at (200, 150), world point (-50, 37.5): the extent becomes 150 x 112.5 centred on it.
    Wheel(QPoint(200, 150), 120);
    EXPECT_NEAR(chartView.GetMinX(), -125.0, 1e-9);
    EXPECT_NEAR(chartView.GetMaxX(), 25.0, 1e-9);
    EXPECT_NEAR(chartView.GetMinY(), -18.75, 1e-9);
    EXPECT_NEAR(chartView.GetMaxY(), 93.75, 1e-9);
    EXPECT_GT(view->fullPasses, 0);
    // The point is now in the middle; wheel down there restores the size about it.
    EXPECT_NEAR(chartView.ScreenToWorldX(400, 300), -50.0, 1e-9);
    EXPECT_NEAR(chartView.ScreenToWorldY(400, 300), 37.5, 1e-9);
    // Zooming out divides by three quarters: 150 becomes 200 and 112.5 becomes 150. The size is
    // the first one again, but the middle stays at (-50, 37.5), so the extent is -150 .. 50 and
    // not -100 .. 100.
    Wheel(QPoint(400, 300), -120);
    EXPECT_NEAR(chartView.GetMinX(), -150.0, 1e-9);
    EXPECT_NEAR(chartView.GetMaxX(), 50.0, 1e-9);
    EXPECT_NEAR(chartView.GetMinY(), -37.5, 1e-9);
    EXPECT_NEAR(chartView.GetMaxY(), 112.5, 1e-9);
    // Up and down at the same pixel of the centre give the starting extent back.
    chartView.SetExtent(-100, -75, 100, 75);
    Wheel(QPoint(400, 300), 120);
    EXPECT_NEAR(chartView.GetWorldWidth(), 150.0, 1e-9);
    Wheel(QPoint(400, 300), -120);
    EXPECT_NEAR(chartView.GetMinX(), -100.0, 1e-9);
    EXPECT_NEAR(chartView.GetMaxY(), 75.0, 1e-9);
}

TEST_F(SurveyToolsFixture, PickBoxesAreHalfOpenAndTheHitTestOrderHolds)
{
    // Two waypoints share one place and so do two comments. The cases below expect the waypoint
    // added first but the comment added last.
    CWaypoint* first = AddWaypoint(QStringLiteral("A"), E(400), N(300));
    AddWaypoint(QStringLiteral("B"), E(400), N(300));
    CSounding* sounding = AddSounding(true, E(300), N(200));
    CComment* early = AddComment(QStringLiteral("early"), E(600), N(400));
    CComment* late = AddComment(QStringLiteral("late"), E(600), N(400));
    view->RedrawData(true);
    // The objects keep the pixel at which they were last drawn, so the redraw has to come before
    // these checks. The tolerance of one pixel allows for rounding to whole pixels after the
    // conversion through latitude and longitude.
    ASSERT_NEAR(first->screenX, 400, 1);
    ASSERT_NEAR(first->screenY, 300, 1);
    CSoundingRecord* record = sounding->GetRecord(0);
    float recordX = 0.0f, recordY = 0.0f;
    ASSERT_TRUE(sounding->GetScreenPosition(0, recordX, recordY));
    ASSERT_NEAR(recordX, 300.0, 1e-3);
    ASSERT_GT(late->right, late->left) << "the comment box was drawn";

    // The cases start from the pixels the objects really have, not from (400, 300) and (300, 200).
    // One pixel of rounding would otherwise move a box edge and turn an inside case into an
    // outside one.
    const int wx = first->screenX, wy = first->screenY;
    const int rx = static_cast<int>(recordX), ry = static_cast<int>(recordY);
    // A waypoint's box runs from 5 pixels before its point up to, but not including, 5 pixels
    // after it; a sounding point's box does the same with 3. For a waypoint at 400 the columns 395
    // to 404 hit and 405 misses.
    const struct {
        QPoint at;
        int kind;
        void* object;
    } cases[] = {
        {{wx - 5, wy}, CSurveyView::KIND_WAYPOINT, first},      // left edge inside
        {{wx + 5, wy}, CSurveyView::KIND_MAP, nullptr},         // right edge outside
        {{wx + 4, wy + 4}, CSurveyView::KIND_WAYPOINT, first},
        {{wx, wy - 5}, CSurveyView::KIND_WAYPOINT, first},      // top edge inside
        {{wx, wy + 5}, CSurveyView::KIND_MAP, nullptr},         // bottom edge outside
        {{rx - 3, ry}, CSurveyView::KIND_SOUNDING_RECORD, record},
        {{rx + 3, ry}, CSurveyView::KIND_MAP, nullptr},
        {{rx + 2, ry - 3}, CSurveyView::KIND_SOUNDING_RECORD, record},
        {{(late->left + late->right) / 2, (late->top + late->bottom) / 2}, CSurveyView::KIND_COMMENT, late},
        {{30, 30}, CSurveyView::KIND_MAP, nullptr},
    };
    (void)early;
    // The release ends whatever the press began, a grab or a map drag, so that the next case
    // starts clean.
    for (const auto& c : cases) {
        // Drag Map: a press on an object grabs it, a press elsewhere starts a map drag.
        Press(c.at);
        EXPECT_EQ(view->SelectedKind(), c.kind) << c.at.x() << "," << c.at.y();
        if (c.object) {
            EXPECT_EQ(view->SelectedObject(), c.object) << c.at.x() << "," << c.at.y();
        }
        Release(c.at);
    }
    EXPECT_FALSE(history.CanUndo()) << "clicks without motion record nothing";
    EXPECT_FALSE(Document()->IsModified());

    // Hovering selects too, but not while a boundary is being drawn.
    app.options->cursorTool = 7;
    // The loop ended with a press on the bare map, so finding the waypoint selected here would
    // mean that this hover had picked it.
    Move(QPoint(wx, wy));
    EXPECT_NE(view->SelectedObject(), first);
    app.options->cursorTool = 8;
    Move(QPoint(wx, wy));
    EXPECT_EQ(view->SelectedObject(), first);
}

TEST_F(SurveyToolsFixture, ContextMenuEntriesFollowTheHitTheKindAndTheActiveSounding)
{
    CWaypoint* waypoint = AddWaypoint(QStringLiteral("W"), E(100), N(100));
    CComment* comment = AddComment(QStringLiteral("C"), E(700), N(100));
    CArea* area = AddBoundary();
    CSounding* sounding = AddSounding(false, E(300), N(500));
    // The section runs diagonally from pixel (450, 550) to (550, 450), which puts its middle under
    // (500, 500), clear of both end points.
    auto* section = new CSection(E(500) - 50, N(500) - 50, E(500) + 50, N(500) + 50);
    section->name = QStringLiteral("S1");
    app.sections->Add(section);
    view->RedrawData(true);
    (void)waypoint, (void)comment, (void)area;

    // Wraps the entries that vary in those that are expected in each menu here: three view
    // commands in front, 35015 and 35017 behind. The two zeros after 35004 enclose the group for
    // AIS targets, which is empty here; the AIS test finds 35026 between them.
    auto tail = [](std::vector<int> groups) {
        std::vector<int> ids = {35002, 35003, 35004, 0, 0};
        ids.insert(ids.end(), groups.begin(), groups.end());
        for (int id : {0, 35015, 0, 35017})
            ids.push_back(id);
        return ids;
    };
    const int commentX = (comment->left + comment->right) / 2, commentY = (comment->top + comment->bottom) / 2;
    // Separators stay when their group is empty. With no hit and no active sounding the list ends
    // 35024, 0, 0, 35015, 0, 35017, because the sounding group between the two zeros has no
    // entries. An active sounding adds 35010 there, and a hit on a sounding point adds 35009 and
    // 35011.
    const struct {
        const char* name;
        QPoint at;
        bool active;
        std::vector<int> ids;
    } cases[] = {
        {"nothing", {30, 580}, false, tail({35006, 0, 35013, 0, 35018, 0, 35024, 0})},
        {"nothing, active sounding", {30, 580}, true, tail({35006, 0, 35013, 0, 35018, 0, 35024, 0, 35010})},
        {"waypoint", {100, 100}, false, tail({35005, 35006, 35007, 0, 35013, 0, 35018, 0, 35024, 0})},
        {"comment", {commentX, commentY}, false, tail({35006, 0, 35012, 35013, 35014, 0, 35018, 0, 35024, 0})},
        {"boundary vertex", {200, 450}, false, tail({35006, 0, 35013, 0, 35021, 35018, 35019, 0, 35024, 0})},
        {"section", {500, 500}, false,
         tail({35006, 0, 35013, 0, 35018, 0, 35025, 35024, 35022, 35023, 0, 33670, 0})},
        {"sounding point", {300, 500}, false, tail({35006, 0, 35013, 0, 35018, 0, 35024, 0, 35009, 35011})},
        {"sounding point, active", {300, 500}, true,
         tail({35006, 0, 35013, 0, 35018, 0, 35024, 0, 35009, 35010, 35011})},
    };
    for (const auto& c : cases) {
        // The active sounding is set for each case, so no case depends on the one before. The move
        // comes next, to bring the selection to the point as a user's mouse would.
        app.soundings->SetActive(c.active ? sounding : nullptr);
        Move(c.at);
        const bool hit = view->HitTest(c.at, false, false);
        // The test takes ownership of the menu that BuildContextMenu returns and deletes it after
        // each case.
        std::unique_ptr<QMenu> menu(view->BuildContextMenu(c.at, hit));
        ASSERT_TRUE(menu) << c.name;
        EXPECT_EQ(MenuIds(menu.get()), c.ids) << c.name;
    }
    app.soundings->SetActive(nullptr);
    Move(QPoint(500, 500));
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(QPoint(500, 500), view->HitTest(QPoint(500, 500), false, false)));
    // The texts stand in the order of the section case above, which ties words to numbers: 35006
    // adds a waypoint, 35013 a comment, 35018 a boundary point, 35024 a section; 35025 edits,
    // 35022 removes, 35023 activates and 33670 reverses the section.
    EXPECT_EQ(MenuTexts(menu.get()),
              QStringLiteral("Zoom &In|Zoom &Out|Ce&nter|&Add Waypoint...|&Add Comment...|&Add Boundary Point...|"
                             "&Edit Section...|&Add Section...|&Remove Section...|&Activate Section...|"
                             "&Reverse Direction|&Show in Google Maps...|&Find Map"));
}

TEST_F(SurveyToolsFixture, DraggingABoundaryVertexIsOneUndoStep)
{
    CArea* area = AddBoundary();
    view->RedrawData(true);
    CShapeVertex* vertex = area->GetVertex(2);
    // tag1 and tag2 hold the pixel at which the vertex was last drawn, so they are checked after a
    // redraw, and again below to prove that undo and redo repaint.
    ASSERT_EQ(vertex->tag1, 600);
    ASSERT_EQ(vertex->tag2, 450);

    // A click without motion records nothing and marks nothing modified.
    Click(QPoint(600, 450));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(Document()->IsModified());
    EXPECT_DOUBLE_EQ(vertex->x, E(600));

    // The press is one pixel off the vertex and still grabs it. That offset is not kept: the
    // vertex ends exactly under the release at (655, 418), which also differs from the last move,
    // so the release itself has to place it.
    Press(QPoint(601, 449));
    Move(QPoint(620, 440), true);
    Move(QPoint(650, 420), true);
    EXPECT_TRUE(view->IsDragging());
    Release(QPoint(655, 418));
    EXPECT_FALSE(view->IsDragging());
    EXPECT_DOUBLE_EQ(vertex->x, chartView.ScreenToWorldX(655, 418));
    EXPECT_DOUBLE_EQ(vertex->y, chartView.ScreenToWorldY(655, 418));
    EXPECT_EQ(vertex->tag1, 655);
    EXPECT_EQ(vertex->tag2, 418);
    EXPECT_EQ(history.GetUndoCount(), 1) << "one step for the whole drag";
    EXPECT_TRUE(Document()->IsModified());
    // The mask 0xFFFFFF in the pixel checks drops the alpha byte, which leaves red, green and blue
    // to compare.
    const QImage dragged = shelltest::Grab(view.get());
    shelltest::SaveScreen(dragged, QStringLiteral("survey_tools_vertex_dragged"));
    // The vertex mark left (600, 450) and is drawn at (655, 418).
    EXPECT_EQ(dragged.pixel(600, 450) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(dragged.pixel(655, 418) & 0xFFFFFF, 0xFFFFFFu);

    const int before = view->fullPasses;
    EditMenu(57643);
    // The vertex is read from the area again, since undo may have put another object in the place
    // of the one dragged.
    CShapeVertex* restored = area->GetVertex(2);
    EXPECT_DOUBLE_EQ(restored->x, E(600));
    EXPECT_DOUBLE_EQ(restored->y, N(450));
    EXPECT_EQ(restored->tag1, 600) << "the full redraw put the pixels back";
    EXPECT_EQ(restored->tag2, 450);
    EXPECT_GT(view->fullPasses, before);
    EXPECT_GT(explorerRefreshes, 0);
    EditMenu(57644);
    EXPECT_DOUBLE_EQ(area->GetVertex(2)->x, chartView.ScreenToWorldX(655, 418));
    EXPECT_EQ(area->GetVertex(2)->tag1, 655);
    EXPECT_EQ(area->GetVertex(2)->tag2, 418);

    // Without an open project Undo is not offered, though the history has a step.
    ASSERT_TRUE(history.CanUndo());
    // An empty path stands for a closed project. UpdateCommandUI is called after each change
    // because the enabled state is worked out there, and the path is put back so that the rest of
    // the test has its project again.
    const QString project = app.GetProjectPath();
    app.SetProjectPath(QString());
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Action(57643)->isEnabled());
    app.SetProjectPath(project);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(57643)->isEnabled());
}

TEST_F(SurveyToolsFixture, DraggedWaypointsCommentsAndSectionsLandUnderTheCursor)
{
    CWaypoint* waypoint = AddWaypoint(QStringLiteral("W"), E(100), N(100));
    CComment* comment = AddComment(QStringLiteral("C"), E(700), N(100));
    auto* section = new CSection(E(500) - 50, N(500) - 50, E(500) + 50, N(500) + 50);
    app.sections->Add(section);
    CSounding* inactive = AddSounding(false, E(300), N(500));
    view->RedrawData(true);

    // Two moves with the button held, one halfway and one at the goal, make each drag more than a
    // single jump. The step count below shows that they still make one undo step.
    auto drag = [this](QPoint from, QPoint to) {
        Press(from);
        Move((from + to) / 2, true);
        Move(to, true);
        Release(to);
    };
    drag(QPoint(waypoint->screenX, waypoint->screenY), QPoint(150, 130));
    double n = 0, e = 0;
    // The position is stored as latitude and longitude, so it is converted back and compared to a
    // millimetre. WGS84ToMap fills the northing before the easting.
    app.cfg->WGS84ToMap(waypoint->latitude, waypoint->longitude, n, e);
    EXPECT_NEAR(e, E(150), 1e-3);
    EXPECT_NEAR(n, N(130), 1e-3);

    const QPoint commentCentre((comment->left + comment->right) / 2, (comment->top + comment->bottom) / 2);
    drag(commentCentre, commentCentre + QPoint(-60, 40));
    app.cfg->WGS84ToMap(comment->latitude, comment->longitude, n, e);
    // The drag starts in the middle of the drawn text box, but the comment's position is expected
    // under the cursor at the end, whatever the distance between box middle and position was.
    EXPECT_NEAR(e, chartView.ScreenToWorldX(commentCentre.x() - 60, commentCentre.y() + 40), 1e-3);

    // The section keeps its length; its centre follows the cursor.
    drag(QPoint(500, 500), QPoint(520, 470));
    // Both ends move by the same amount. The section spans 100 units each way, so its length stays
    // 100 times the root of 2, about 141.42, and its middle goes from (500, 500) to (520, 470).
    EXPECT_NEAR(section->GetCentreX(), E(520), 1e-9);
    EXPECT_NEAR(section->GetCentreY(), N(470), 1e-9);
    EXPECT_NEAR(section->GetLength(), 100.0 * std::sqrt(2.0), 1e-9);

    // A point of a sounding that is not active does not move and leaves no undo step.
    const int steps = history.GetUndoCount();
    drag(QPoint(300, 500), QPoint(330, 520));
    EXPECT_DOUBLE_EQ(inactive->GetRecord(0)->easting, E(300));
    EXPECT_EQ(history.GetUndoCount(), steps);

    // Waypoint, comment and section gave one step each. The three undos take them back in reverse
    // order, so the waypoint is restored last.
    EXPECT_EQ(steps, 3);
    for (int i = 0; i < 3; ++i)
        EditMenu(57643);
    EXPECT_NEAR(app.sections->GetAt(0)->GetCentreX(), E(500), 1e-9);
    app.cfg->WGS84ToMap(waypoints.GetAt(0)->latitude, waypoints.GetAt(0)->longitude, n, e);
    EXPECT_NEAR(e, E(100), 1e-3);
}

TEST_F(SurveyToolsFixture, ZoomWindowAndItsCancellation)
{
    app.options->cursorTool = 3;
    // The first click sets a corner and leaves the tool waiting for the second one. The move that
    // follows needs no held button to stretch the rectangle.
    Click(QPoint(100, 100));
    EXPECT_TRUE(view->IsFirstClickPending());
    Move(QPoint(300, 250));
    QImage rubber = shelltest::Grab(view.get());
    shelltest::SaveScreen(rubber, QStringLiteral("survey_tools_zoom_window"));
    // The rubber rectangle: black 1-pixel edges from (100, 100) to (300, 250).
    EXPECT_EQ(rubber.pixel(200, 100) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(rubber.pixel(100, 180) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(rubber.pixel(300, 180) & 0xFFFFFF, 0x000000u);
    EXPECT_NE(rubber.pixel(200, 180) & 0xFFFFFF, 0x000000u);

    // A right click cancels and goes back to Drag Map with the extent untouched.
    Press(QPoint(300, 250), Qt::RightButton);
    EXPECT_FALSE(view->IsFirstClickPending());
    EXPECT_EQ(app.options->cursorTool, 8);
    EXPECT_DOUBLE_EQ(chartView.GetMinX(), kMinE);
    EXPECT_DOUBLE_EQ(chartView.GetMaxX(), kMinE + 800);

    app.options->cursorTool = 3;
    Click(QPoint(100, 100));
    Move(QPoint(300, 250));
    Click(QPoint(300, 250));
    EXPECT_FALSE(view->IsFirstClickPending());
    // The box is 200 x 150 units, wider than high: the new height is its width (200), the width
    // follows the window's shape (800 / 600 * 200), centred on the box's middle (E(200), N(175)).
    EXPECT_NEAR(chartView.GetMinX(), E(200) - 400.0 / 3.0, 1e-6);
    // The box's middle is easting 499800. Half of 266.667 on each side gives 499666.667 to
    // 499933.333.
    EXPECT_NEAR(chartView.GetMaxX(), E(200) + 400.0 / 3.0, 1e-6);
    EXPECT_NEAR(chartView.GetMinY(), N(175) - 100.0, 1e-6);
    EXPECT_NEAR(chartView.GetMaxY(), N(175) + 100.0, 1e-6);
}

TEST_F(SurveyToolsFixture, ZoomAndMoveToolsActAboutTheClick)
{
    // Zooming in takes three quarters of the width, 800 to 600; zooming out divides by it, 800 to
    // 1066.667; the third tool moves the view and keeps the width.
    const struct {
        int tool;
        double width;
    } cases[] = {{1, 600.0}, {2, 800.0 * 4.0 / 3.0}, {4, 800.0}};
    for (const auto& c : cases) {
        // The extent is reset for each tool, so that widths and centres do not build on the case
        // before. No object lies under the click, since a press on one would grab it instead of
        // running the tool.
        chartView.SetExtent(kMinE, kMinN, kMinE + 800.0, kMinN + 600.0);
        app.options->cursorTool = c.tool;
        Click(QPoint(200, 450));
        EXPECT_NEAR(chartView.GetWorldWidth(), c.width, 1e-6) << c.tool;
        // Each centres the view on the clicked point.
        double cx = 0, cy = 0;
        chartView.GetCenter(cx, cy);
        EXPECT_NEAR(cx, E(200), 1e-6) << c.tool;
        EXPECT_NEAR(cy, N(450), 1e-6) << c.tool;
    }
}

TEST_F(SurveyToolsFixture, DragMapPansByTheDragAndPreviewsTheLayersImage)
{
    // A coloured chart background, so that the preview's moved layers image shows against white.
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    const COLORREF oldBack = globals.backColor;
    // A COLORREF has blue in its highest byte and QImage has red there, so this colour is 0x204080
    // in the pixel checks below.
    globals.backColor = 0x804020;  // red 0x20, green 0x40, blue 0x80
    app.config->SetGlobals(globals);
    view->RedrawAll();
    // The old colour goes back as soon as the redraw has painted the layers image. The image keeps
    // the colour for the preview, and the setting does not stay changed for later tests.
    globals.backColor = oldBack;
    app.config->SetGlobals(globals);
    Press(QPoint(400, 300));
    Move(QPoint(430, 320), true);
    Move(QPoint(450, 330), true);
    EXPECT_TRUE(view->IsDragging());
    QImage preview = shelltest::Grab(view.get());
    shelltest::SaveScreen(preview, QStringLiteral("survey_tools_drag_preview"));
    // The strip uncovered on the left and top is white.
    EXPECT_EQ(preview.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(preview.pixel(40, 500) & 0xFFFFFF, 0xFFFFFFu);
    // Column 49 is still white and column 50 is coloured, likewise rows 29 and 30. These pairs fix
    // the shift of the image to the exact pixel.
    EXPECT_EQ(preview.pixel(49, 500) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(preview.pixel(400, 29) & 0xFFFFFF, 0xFFFFFFu);
    // The layers image starts 50 px right and 30 px down.
    EXPECT_EQ(preview.pixel(50, 500) & 0xFFFFFF, 0x204080u);
    EXPECT_EQ(preview.pixel(400, 30) & 0xFFFFFF, 0x204080u);
    EXPECT_EQ(preview.pixel(799, 599) & 0xFFFFFF, 0x204080u);
    Release(QPoint(450, 330));
    double cx = 0, cy = 0;
    chartView.GetCenter(cx, cy);
    // Dragged 50 px right and 30 px down: the centre moves 50 units west and 30 units north.
    EXPECT_NEAR(cx, kMinE + 400 - 50, 1e-6);
    EXPECT_NEAR(cy, kMinN + 300 + 30, 1e-6);
    EXPECT_FALSE(view->IsDragging());
}

TEST_F(SurveyToolsFixture, DrawBoundaryAddsVerticesAndCancelTakesTheBoundaryAway)
{
    // The dialog lambda returns this value: 2 counts as Cancel, 1 as OK. The first round cancels
    // and the second accepts. The lambda captures the variable by reference, so changing it
    // between rounds is enough.
    int answer = 2;
    int asked = 0;
    app.shellSlots.dialogs[QStringLiteral("CDialogBoundary")] = [&](QWidget*, const CDialogSubject& subject) {
        ++asked;
        // The subject can hold one of several pointer types, and std::get throws if it holds
        // another. Checking first turns a wrong subject into a failed expectation.
        CArea* area = std::holds_alternative<CArea*>(subject) ? std::get<CArea*>(subject) : nullptr;
        EXPECT_NE(area, nullptr);
        if (area) {
            EXPECT_FALSE(area->digitising) << "the being-drawn mark is cleared before the dialog";
        }
        return answer;
    };
    for (int round = 0; round < 2; ++round) {
        // The tool is chosen again in each round, because the right click that ended the round
        // before put it back to Drag Map.
        app.options->cursorTool = 7;
        Click(QPoint(100, 100));
        Move(QPoint(200, 100));
        Click(QPoint(200, 100));
        Move(QPoint(200, 200));
        // From the last vertex 100 units south, turning 90 degrees from the eastward edge.
        EXPECT_EQ(view->MeasureText().left(25), QStringLiteral("Distance: 100.000 Angle: ")) << view->MeasureText().toStdString();
        // The fixed part of the text, "Distance: 100.000 Angle: ", is 25 characters long, so the
        // number starts at index 25. fabs accepts the turn with either sign.
        EXPECT_NEAR(std::fabs(view->MeasureText().mid(25).toDouble()), 90.0, 1e-9) << view->MeasureText().toStdString();
        Click(QPoint(200, 200));
        ASSERT_EQ(areas.GetCount(), 1);
        CArea* area = areas.GetAt(0);
        ASSERT_EQ(area->GetVertexCount(), 3);
        EXPECT_DOUBLE_EQ(area->GetVertex(1)->x, E(200));
        EXPECT_DOUBLE_EQ(area->GetVertex(2)->y, N(200));
        if (round == 0)
            shelltest::SaveScreen(shelltest::Grab(view.get()), QStringLiteral("survey_tools_boundary_drawn"));
        // The clicks have already marked the document. Clearing the flag here shows that the
        // closing right click marks it by itself, after Cancel as well as after OK.
        Document()->SetModifiedFlag(false);
        Press(QPoint(300, 300), Qt::RightButton);
        EXPECT_EQ(asked, round + 1);
        EXPECT_EQ(app.options->cursorTool, 8);
        EXPECT_FALSE(view->IsFirstClickPending());
        if (answer == 2) {
            EXPECT_EQ(areas.GetCount(), 0) << "Cancel removes the new boundary";
            answer = 1;
        } else {
            ASSERT_EQ(areas.GetCount(), 1);
            EXPECT_FALSE(areas.GetAt(0)->digitising);
        }
        EXPECT_TRUE(Document()->IsModified());
    }
}

TEST_F(SurveyToolsFixture, AddedWaypointsAndSectionsAreTakenAwayByUndo)
{
    int answer = 2;
    // Both dialogs share one answer by reference, so the test goes from Cancel to OK by assigning
    // the variable.
    app.shellSlots.dialogs[QStringLiteral("CDialogWaypoint")] = [&](QWidget*, const CDialogSubject&) { return answer; };
    app.shellSlots.dialogs[QStringLiteral("CDialogEditSection")] = [&](QWidget*, const CDialogSubject&) { return answer; };
    AddWaypoint(QStringLiteral("OLD"), E(700), N(500));
    view->RedrawData(true);
    Move(QPoint(300, 200));

    // Cancel changes nothing.
    RightClickNoChoice(QPoint(300, 200));
    // Commands sent straight to the view act at the point of the last right click, so several can
    // follow one click. 35006 adds a waypoint and 35024 a section.
    view->OnContextCommand(35006);
    view->OnContextCommand(35024);
    EXPECT_EQ(waypoints.GetCount(), 1);
    EXPECT_EQ(app.sections->GetCount(), 0);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(Document()->IsModified());

    answer = 1;
    view->OnContextCommand(35006);
    ASSERT_EQ(waypoints.GetCount(), 2);
    EXPECT_EQ(waypoints.GetAt(1)->name, QStringLiteral("WPT001"));
    double n = 0, e = 0;
    app.cfg->WGS84ToMap(waypoints.GetAt(1)->latitude, waypoints.GetAt(1)->longitude, n, e);
    EXPECT_NEAR(e, E(300), 1e-3);
    EXPECT_NEAR(n, N(200), 1e-3);
    view->OnContextCommand(35024);
    ASSERT_EQ(app.sections->GetCount(), 1);
    CSection* s = app.sections->GetAt(0);
    EXPECT_EQ(s->name, QStringLiteral("SECTION0001"));
    // The new section is 100 units long, rises at 45 degrees and has the clicked point in its
    // middle. Each end is 50 units away, which is 50 times the cosine of 45 degrees = 35.355 along
    // each axis.
    EXPECT_NEAR(s->GetVertex(0)->x, E(300) - 35.35533905932737, 1e-9);
    EXPECT_NEAR(s->GetVertex(0)->y, N(200) - 35.35533905932737, 1e-9);
    EXPECT_NEAR(s->GetVertex(1)->x, E(300) + 35.35533905932737, 1e-9);
    EXPECT_NEAR(s->GetLength(), 100.0, 1e-9);
    EXPECT_TRUE(Document()->IsModified());
    EXPECT_EQ(history.GetUndoCount(), 2);

    // Undo goes backwards through the steps: the section was added last and goes first, then the
    // waypoint. The waypoint from before the test stays.
    EditMenu(57643);
    EXPECT_EQ(app.sections->GetCount(), 0) << "undo removes the new section";
    EditMenu(57643);
    EXPECT_EQ(waypoints.GetCount(), 1) << "undo removes the new waypoint";
    EXPECT_EQ(waypoints.GetAt(0)->name, QStringLiteral("OLD"));
}

TEST_F(SurveyToolsFixture, TheContextMenuRunsTheChosenEntryAtTheClick)
{
    app.shellSlots.dialogs[QStringLiteral("CDialogComment")] = [](QWidget*, const CDialogSubject&) { return 1; };
    QString chosen;
    QTimer chooser;
    // The timer runs inside the menu's event loop while the press is held up by it. It makes one
    // choice only: once chosen is set, later ticks do nothing. The entry is made current and
    // confirmed with Return, so the menu itself triggers it as for a keyboard user.
    QObject::connect(&chooser, &QTimer::timeout, [&chosen]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !chosen.isEmpty())
            return;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("&Add Comment...")) {
                chosen = a->text();
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        // A menu without the entry is closed all the same. The press can then return and the test
        // fails on the empty choice instead of hanging.
        menu->close();
    });
    chooser.start(20);
    Move(QPoint(250, 350));
    Press(QPoint(250, 350), Qt::RightButton);
    chooser.stop();
    EXPECT_EQ(chosen, QStringLiteral("&Add Comment..."));
    EXPECT_EQ(view->ContextPoint(), QPoint(250, 350));
    ASSERT_EQ(comments.GetCount(), 1);
    double n = 0, e = 0;
    app.cfg->WGS84ToMap(comments.GetAt(0)->latitude, comments.GetAt(0)->longitude, n, e);
    EXPECT_NEAR(e, E(250), 1e-3);
    EXPECT_NEAR(n, N(350), 1e-3);
    EXPECT_EQ(history.GetUndoCount(), 1);
    EditMenu(57643);
    EXPECT_EQ(comments.GetCount(), 0);
}

TEST_F(SurveyToolsFixture, RemoveAsksAndIsUndoneAndIgnoresSectionEndPoints)
{
    AddWaypoint(QStringLiteral("A"), E(100), N(100));
    CWaypoint* b = AddWaypoint(QStringLiteral("B"), E(300), N(100));
    auto* section = new CSection(E(500), N(400), E(600), N(400));
    app.sections->Add(section);
    view->RedrawData(true);

    {
        // An answerer works while it lives and collects the texts of the boxes it closes. Each
        // part of the test has one in its own block, so answers and counts do not mix.
        shelltest::CBoxAnswerer no(QMessageBox::No);
        Move(QPoint(b->screenX, b->screenY));
        view->OnContextCommand(35007);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_EQ(no.texts[0], QStringLiteral("Are you sure you want to delete the selected waypoint(s) from the waypoints list?"));
    }
    EXPECT_EQ(waypoints.GetCount(), 2);
    EXPECT_FALSE(history.CanUndo());
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        // The answer No left the waypoint in the list, so b may still be used here. After the Yes
        // below it is not touched again.
        Move(QPoint(b->screenX, b->screenY));
        view->OnContextCommand(35007);
        EXPECT_EQ(yes.texts.size(), 1);
    }
    ASSERT_EQ(waypoints.GetCount(), 1);
    EXPECT_EQ(waypoints.GetAt(0)->name, QStringLiteral("A"));
    EXPECT_TRUE(Document()->IsModified());
    // The removed waypoint is no longer the selection: a second Remove asks nothing.
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        // No move comes before this command, because hovering could select something else. The
        // empty list of texts proves that the view dropped the removed waypoint from its
        // selection.
        view->OnContextCommand(35007);
        EXPECT_TRUE(yes.texts.isEmpty());
    }
    EditMenu(57643);
    ASSERT_EQ(waypoints.GetCount(), 2);
    // Undo puts the waypoint back at its old index, behind A.
    EXPECT_EQ(waypoints.GetAt(1)->name, QStringLiteral("B"));

    // An end point of a section (kind 10) cannot be removed: nothing is asked, nothing changes.
    Move(QPoint(600, 400));
    EXPECT_EQ(view->SelectedKind(), CSurveyView::KIND_SECTION_END);
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        view->OnContextCommand(35022);
        EXPECT_TRUE(yes.texts.isEmpty());
    }
    EXPECT_EQ(app.sections->GetCount(), 1);
    EXPECT_EQ(section->GetVertexCount(), 2);
}

TEST_F(SurveyToolsFixture, EditDialogsRecordAStepOnOkAndNothingOnCancel)
{
    CWaypoint* w = AddWaypoint(QStringLiteral("W"), E(100), N(100));
    view->RedrawData(true);
    int answer = 2;
    // The lambda renames the waypoint whatever it answers, like a dialog that writes into its
    // subject directly.
    app.shellSlots.dialogs[QStringLiteral("CDialogWaypoint")] = [&](QWidget*, const CDialogSubject& chosen) {
        CWaypoint* subject = std::holds_alternative<CWaypoint*>(chosen) ? std::get<CWaypoint*>(chosen) : nullptr;
        EXPECT_EQ(subject, w);
        if (subject)
            subject->name = QStringLiteral("RENAMED");
        return answer;
    };
    Move(QPoint(w->screenX, w->screenY));
    RightClickNoChoice(QPoint(w->screenX, w->screenY));
    view->OnContextCommand(35005);
    EXPECT_FALSE(history.CanUndo()) << "Cancel records nothing";
    EXPECT_FALSE(Document()->IsModified());
    // The lambda's rename is still there after Cancel, so the test sets the old name itself before
    // trying OK.
    w->name = QStringLiteral("W");
    answer = 1;
    view->OnContextCommand(35005);
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_TRUE(Document()->IsModified());
    EditMenu(57643);
    // Undo brings back W although the dialog had already changed the object, so the step's old
    // state must be taken before the dialog runs.
    EXPECT_EQ(waypoints.GetAt(0)->name, QStringLiteral("W"));
}

namespace {

// A processing tool window as the view sees it: what it was last given, and whether it lives.
struct CToolWindowProbe {
    // The test owns the probe and the view destroys the window, so the counts have to live outside
    // the window: alive can still be read after it has gone.
    int created = 0;
    int alive = 0;
    int focused = 0;
    double line[4] = {};
    std::vector<std::pair<double, double>> polyline;
};

// Takes the place of a processing window behind the view's factories. It computes nothing and
// writes each line, polyline and focus request into the probe, where the test compares them with
// the mouse positions.
class CFakeToolWindow : public IMapToolWindow {
public:
    CFakeToolWindow(CToolWindowProbe& probe, QWidget* parent) : m_probe(probe), m_widget(parent)
    {
        // The Tool flag makes the widget a window of its own although it has a parent. As it is a
        // member and not on the heap, this object must be deleted before the parent, because a Qt
        // parent deletes the children it still has.
        m_widget.setWindowFlags(Qt::Tool);
        ++m_probe.created;
        ++m_probe.alive;
    }
    ~CFakeToolWindow() override { --m_probe.alive; }
    QWidget* Widget() override { return &m_widget; }
    void SetLine(double x1, double y1, double x2, double y2) override
    {
        m_probe.line[0] = x1, m_probe.line[1] = y1, m_probe.line[2] = x2, m_probe.line[3] = y2;
    }
    void SetPolyline(const CShapePolyline* polyline) override
    {
        // The vertices are copied, because the view may change or clear its polyline later. A null
        // polyline skips the loop and leaves the probe's list empty.
        m_probe.polyline.clear();
        for (unsigned i = 0; polyline && i < polyline->GetVertexCount(); ++i)
            m_probe.polyline.emplace_back(polyline->GetVertex(i)->x, polyline->GetVertex(i)->y);
    }
    // Only updates that ask for the focus are counted; those that just follow the cursor add
    // nothing.
    void Update(bool focus) override { m_probe.focused += focus ? 1 : 0; }

private:
    CToolWindowProbe& m_probe;
    QWidget m_widget;
};

} // namespace

TEST_F(SurveyToolsFixture, CrossSectionAndDistanceFollowTheRubberLineUntilTheRightButton)
{
    CToolWindowProbe probe;
    // The factory is a static member and outlasts the test, while the lambda refers to a local
    // probe. It is therefore set back to null at the end.
    CSurveyView::crossSectionWindowFactory = [&probe](QWidget* parent) { return new CFakeToolWindow(probe, parent); };
    for (int tool : {5, 10}) {
        app.options->cursorTool = tool;
        Click(QPoint(100, 500));
        Move(QPoint(300, 400));
        const QImage rubber = shelltest::Grab(view.get());
        if (tool == 5)
            shelltest::SaveScreen(rubber, QStringLiteral("survey_tools_distance_line"));
        // A dashed black line from (100, 500) to (300, 400): its first pixels are black, and
        // somewhere along it a gap shows the dashes.
        EXPECT_EQ(rubber.pixel(100, 500) & 0xFFFFFF, 0x000000u) << tool;
        int gaps = 0;
        // The line climbs 100 pixels over 200, so at column x it lies in row 500 - (x - 100) / 2,
        // for instance row 450 at x = 200. Of the 180 columns sampled at least one must be white,
        // for the dashes, and fewer than 150, which proves that a line is there.
        for (int x = 110; x < 290; ++x)
            gaps += (rubber.pixel(x, 500 - (x - 100) / 2) & 0xFFFFFF) == 0xFFFFFFu ? 1 : 0;
        EXPECT_GT(gaps, 0) << tool;
        EXPECT_LT(gaps, 150) << tool;
        if (tool == 10) {
            // This must hold before the line is compared: the window exists as soon as the cursor
            // moves after the first click. The comparisons can be exact, as one pixel is one whole
            // unit.
            ASSERT_EQ(probe.alive, 1);
            EXPECT_EQ(probe.line[0], E(100));
            EXPECT_EQ(probe.line[1], N(500));
            EXPECT_EQ(probe.line[2], E(300));
            EXPECT_EQ(probe.line[3], N(400));
            EXPECT_EQ(probe.focused, 0) << "following the cursor does not take the focus";
        }
        Click(QPoint(320, 380));
        EXPECT_FALSE(view->IsFirstClickPending());
        if (tool == 10) {
            EXPECT_EQ(probe.line[2], E(320));
            EXPECT_EQ(probe.focused, 1) << "the second click gives the window the focus";
            // Moving with another tool in force closes it.
            app.options->cursorTool = 8;
            // The tool number is changed directly, without telling the view, so it is the next
            // move that notices and closes the window.
            Move(QPoint(330, 380));
            EXPECT_EQ(probe.alive, 0);
            // The right button ends a measurement that has its first click, and the tool is Drag Map again.
            app.options->cursorTool = 10;
            Click(QPoint(100, 100));
            Move(QPoint(150, 150));
            EXPECT_EQ(probe.alive, 1);
            Press(QPoint(150, 150), Qt::RightButton);
            EXPECT_EQ(probe.alive, 0);
            EXPECT_EQ(app.options->cursorTool, 8);
        }
    }
    CSurveyView::crossSectionWindowFactory = nullptr;
}

TEST_F(SurveyToolsFixture, AreaToolBuildsTheMeasuringPolylineAndTheRightButtonClearsIt)
{
    CToolWindowProbe probe;
    CSurveyView::areaWindowFactory = [&probe](QWidget* parent) { return new CFakeToolWindow(probe, parent); };
    app.options->cursorTool = 9;
    Click(QPoint(100, 100));
    // The last vertex is the moving end. The first click makes vertex 0 and the end; a move only
    // shifts the end; the second click fixes it at (300, 100) and adds a new end, which gives
    // three.
    ASSERT_EQ(view->MeasuringPolyline()->GetVertexCount(), 2u) << "the first click adds the moving end too";
    Move(QPoint(300, 100));
    Click(QPoint(300, 100));
    Move(QPoint(300, 300));
    EXPECT_EQ(view->MeasuringPolyline()->GetVertexCount(), 3u);
    ASSERT_EQ(probe.polyline.size(), 3u);
    EXPECT_EQ(probe.polyline[0], std::make_pair(E(100), N(100)));
    EXPECT_EQ(probe.polyline[1], std::make_pair(E(300), N(100)));
    EXPECT_EQ(probe.polyline[2], std::make_pair(E(300), N(300))) << "the last vertex follows the cursor";
    EXPECT_EQ(probe.focused, 1);
    const QImage drawn = shelltest::Grab(view.get());
    shelltest::SaveScreen(drawn, QStringLiteral("survey_tools_area_polyline"));
    EXPECT_EQ(drawn.pixel(200, 100) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(drawn.pixel(300, 200) & 0xFFFFFF, 0x000000u);
    // The point (200, 200) lies on the straight line from the cursor at (300, 300) back to the
    // first vertex. White there means that the polyline is drawn open.
    EXPECT_EQ(drawn.pixel(200, 200) & 0xFFFFFF, 0xFFFFFFu);

    Press(QPoint(300, 300), Qt::RightButton);
    EXPECT_EQ(view->MeasuringPolyline()->GetVertexCount(), 0u);
    EXPECT_EQ(probe.alive, 0);
    EXPECT_EQ(app.options->cursorTool, 8);
    EXPECT_EQ(shelltest::Grab(view.get()).pixel(200, 100) & 0xFFFFFF, 0xFFFFFFu) << "the polyline is gone";
    CSurveyView::areaWindowFactory = nullptr;
}

TEST_F(SurveyToolsFixture, AnAisTargetIsPickedAndShowsItsDetails)
{
    CRawDataAis report;
    report.flags = AIS_REPORT_POSITION_A;
    report.mmsi = 244123456;
    report.aisClass = 1;
    app.cfg->MapToWGS84(N(250), E(450), report.latitude, report.longitude);
    ASSERT_NE(app.targets->Update(report), nullptr);
    shelltest::Grab(view.get());  // the live pass draws the target and keeps its point
    // The rectangle covers the whole window, so the search returns the single target wherever it
    // was drawn, and its screen position can then be checked.
    CTarget* target = app.targets->HitTest(QRect(0, 0, 800, 600));
    ASSERT_NE(target, nullptr);
    ASSERT_NEAR(target->screenX, 450, 1);
    ASSERT_NEAR(target->screenY, 250, 1);

    // The target's box follows the half-open rule of the waypoints: 5 pixels to the left is still
    // inside and 5 to the right, tested at the end, is outside.
    const QPoint at(target->screenX - 5, target->screenY + 4);
    Move(at);
    EXPECT_EQ(view->SelectedKind(), CSurveyView::KIND_AIS_TARGET);
    EXPECT_EQ(view->SelectedObject(), target);
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(at, view->HitTest(at, false, false)));
    const std::vector<int> ids = MenuIds(menu.get());
    // Checked first because the comparison below takes the first six elements, which would run
    // past the end of a shorter list.
    ASSERT_GE(ids.size(), 6u);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 6), (std::vector<int>{35002, 35003, 35004, 0, 35026, 0}));
    // Index 4 counts the separator too: three view commands, the separator, then the entry for the
    // target.
    EXPECT_EQ(menu->actions()[4]->text(), QStringLiteral("&Show AIS Information..."));
    // Pressing on a target selects it; nothing is grabbed and a drag records nothing.
    Press(at);
    Move(at + QPoint(20, 20), true);
    Release(at + QPoint(20, 20));
    EXPECT_FALSE(history.CanUndo());

    RightClickNoChoice(at);
    // The details window is modal: it is read and closed while it runs.
    std::uint32_t shown = 0;
    QTimer closer;
    // OnContextCommand does not return while the modal window is open, so the timer reads and
    // closes it from inside its event loop. The number is read before reject(), while the dialog
    // surely exists.
    QObject::connect(&closer, &QTimer::timeout, [&shown]() {
        if (auto* dialog = dynamic_cast<CDialogAisTarget*>(QApplication::activeModalWidget())) {
            shown = dialog->Mmsi();
            dialog->reject();
        }
    });
    closer.start(20);
    view->OnContextCommand(35026);
    closer.stop();
    EXPECT_EQ(shown, 244123456u);
    // Just outside the target's box nothing is picked.
    const QPoint outside(target->screenX + 5, target->screenY);
    EXPECT_FALSE(view->HitTest(outside, false, false));
}

TEST_F(SurveyToolsFixture, InfoSelectsTheVectorShapeUnderTheClickAndOnlyIt)
{
    auto* layer = new CLayer;
    layer->kind = LAYER_VECTOR;
    layer->path = QStringLiteral("points.shp");
    auto* near = new CShapePoint(E(400), N(300), 0.0);
    auto* far = new CShapePoint(E(700), N(100), 0.0);
    layer->shapes->Add(near);
    layer->shapes->Add(far);
    layers.Add(layer);
    app.options->cursorTool = 0;
    const int before = view->fullPasses;
    // The click is 3 pixels right of the shape and 2 below it, so the search has to allow some
    // distance.
    Click(QPoint(403, 302));
    EXPECT_TRUE(near->IsSelected());
    EXPECT_FALSE(far->IsSelected());
    EXPECT_GT(view->fullPasses, before) << "the selection is drawn at once";
    Click(QPoint(700, 100));
    EXPECT_FALSE(near->IsSelected());
    EXPECT_TRUE(far->IsSelected());
    // Nothing under the click clears the selection; a hidden layer is passed over.
    Click(QPoint(100, 550));
    EXPECT_FALSE(far->IsSelected());
    layer->visible = false;
    // The same click selected the shape at the start, so only the hidden layer can make the
    // difference here.
    Click(QPoint(403, 302));
    EXPECT_FALSE(near->IsSelected());

    // The query window shows the shape found and goes with the right button, which puts the map
    // back into Drag Map.
    layer->visible = true;
    auto* attributes = new CShapeAttributes();
    attributes->AddPair(QStringLiteral("NAME"), QStringLiteral("Buoy 7"));
    near->SetAttributes(attributes);
    Click(QPoint(403, 302));
    CDialogQuery* query = view->QueryWindow();
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->isVisible());
    ASSERT_NE(query->GetShape(), nullptr);
    EXPECT_NE(query->GetShape(), near) << "the window holds a copy";
    // The search goes through all levels of the tree, because attribute rows may sit below group
    // rows.
    const QList<QTreeWidgetItem*> rows = query->grid->findItems(QStringLiteral("NAME"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(1), QStringLiteral("Buoy 7"));
    QPointer<CDialogQuery> watch(query);
    Press(QPoint(403, 302), Qt::RightButton);
    EXPECT_EQ(view->QueryWindow(), nullptr);
    // The view forgets the window at once, but a Qt window is often deleted later from the event
    // loop. QTRY_VERIFY keeps processing events until the QPointer turns null or the time runs
    // out.
    QTRY_VERIFY(watch.isNull());
    EXPECT_EQ(app.options->cursorTool, 8);
    EXPECT_FALSE(near->IsSelected());
}

// Info on a matrix layer: the node nearest the click within the matrix's extent, shown as a point
// with its X, Y and Z; a void node or a click off the matrix shows nothing.
TEST_F(SurveyToolsFixture, InfoShowsTheMatrixNodeUnderTheClick)
{
    auto* layer = new CLayer;
    layer->kind = LAYER_MATRIX;
    layer->format = MAP_MATRIX;
    layer->path = QStringLiteral("depths.mtx");
    auto* grid = new CGrid;
    layer->grid = grid;
    ASSERT_TRUE(grid->Create(3, 2, 1));
    layer->sizeX = 3;
    layer->sizeY = 2;
    layer->minX = E(400);
    layer->minY = N(300);
    // Three columns and two rows of 10 units make an extent of 30 by 20. Node (column, row) lies
    // at minX + 10 * column, minY + 10 * row, so node (0, 0) is at pixel (400, 300).
    layer->maxX = E(430);
    layer->maxY = N(280);
    layer->scaleX = layer->scaleY = 10.0;
    grid->SetExtent(layer->minX, layer->minY, layer->maxX, layer->maxY);
    grid->SetCellSize(10.0);
    grid->SetOwner(layer);
    grid->SetValueAt(0, 12.345);
    // Values are stored row by row, so column 1 of row 1 is index 1 + 3 = 4. The nodes that get no
    // value stay void, which the click on node (2, 0) relies on.
    grid->SetValueAt(1 + 3, 7.5);
    layers.Add(layer);
    app.options->cursorTool = 0;

    // An empty text means that no window or no shape is shown. A shape whose row is missing or
    // doubled gives "?", so it cannot pass for an empty result.
    const auto shown = [this](const char* name) {
        CDialogQuery* query = view->QueryWindow();
        if (!query || !query->GetShape())
            return QString();
        const QList<QTreeWidgetItem*> rows = query->grid->findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive);
        return rows.size() == 1 ? rows[0]->text(1) : QStringLiteral("?");
    };
    // The click is 3 units east and 2 north of node (0, 0), yet X and Y are the node's own 500000
    // and 5800000 and not those of the click.
    Click(QPoint(403, 298));
    EXPECT_EQ(shown("X"), QStringLiteral("500000.000"));
    EXPECT_EQ(shown("Y"), QStringLiteral("5800000.000"));
    EXPECT_EQ(shown("Z"), QStringLiteral("12.345"));
    // 14 units east and 11 north of the first node round to column 1, row 1.
    Click(QPoint(414, 289)); // node (1, 1)
    EXPECT_EQ(shown("X"), QStringLiteral("500010.000"));
    EXPECT_EQ(shown("Z"), QStringLiteral("7.500"));
    Click(QPoint(420, 299)); // node (2, 0) is void
    EXPECT_EQ(shown("Z"), QString());
    Click(QPoint(397, 298)); // west of the extent
    EXPECT_EQ(shown("Z"), QString());
    layers.showGrids = false;
    // This click gave 12.345 above; with the grids switched off it finds nothing.
    Click(QPoint(403, 298));
    EXPECT_EQ(shown("Z"), QString());
}

TEST_F(SurveyToolsFixture, DistanceToolFillsTheDistanceWindow)
{
    app.options->cursorTool = 5;
    Click(QPoint(100, 500));
    Move(QPoint(300, 500));
    // The labels in this window are found by their object names, which are the control numbers:
    // 1085 and 1089 hold the eastings of the two ends, 1084 a northing and 1093 the bearing.
    CDialogDistance* window = view->DistanceWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // 200 pixels east at the test's scale, along one northing: the grid texts are the two ends and
    // the bearing is close to east (grid north and true north differ a little off the meridian).
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("1085"))->text(), QString::asprintf("%3.2lf", E(100)));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("1089"))->text(), QString::asprintf("%3.2lf", E(300)));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("1084"))->text(), QString::asprintf("%3.2lf", N(500)));
    EXPECT_NEAR(window->findChild<QLabel*>(QStringLiteral("1093"))->text().toDouble(), 90.0, 1.0);
    // The right button ends the measurement and closes the window.
    Press(QPoint(300, 500), Qt::RightButton);
    EXPECT_EQ(view->DistanceWindow(), nullptr);
    EXPECT_EQ(app.options->cursorTool, 8);
}

TEST_F(SurveyToolsFixture, PositionTextsFollowTheCursor)
{
    BV_REQUIRE_PEER("cs2cs");
    Move(QPoint(100, 100));
    // Pixel (100, 100) is easting 499700 and northing 5800200, each padded with zeros to nine
    // digits before the point.
    EXPECT_EQ(view->GridText(), QStringLiteral("X: 000499700.000  Y: 005800200.000"));
    // The geographic text in the configured style (decimal degrees here), against the peer.
    CUnitsSettings units;
    app.config->GetUnits(units);
    units.displayFormat = 0;
    app.config->SetUnits(units);
    // A move to another pixel builds the text again with the new setting. Row 101 is northing
    // 5800199, the value handed to the peer.
    Move(QPoint(100, 101));
    const QByteArray out = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                              {QStringLiteral("-f"), QStringLiteral("%.9f"), QStringLiteral("EPSG:32631"),
                                               QStringLiteral("EPSG:4326")},
                                              QByteArray("499700 5800199\n"));
    const QList<QByteArray> f = out.simplified().split(' ');
    // For EPSG:4326 the peer prints latitude before longitude, the same order as in the view's
    // text.
    ASSERT_GE(f.size(), 2) << out.constData();
    const QStringList parts = view->GeoText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The view's text splits into hemisphere letter, degrees, hemisphere letter, degrees, so the
    // numbers are parts 1 and 3.
    ASSERT_EQ(parts.size(), 4) << view->GeoText().toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("N"));
    EXPECT_NEAR(parts[1].toDouble(), f[0].toDouble(), 1e-7);
    EXPECT_EQ(parts[2], QStringLiteral("E"));
    EXPECT_NEAR(parts[3].toDouble(), f[1].toDouble(), 1e-7);
    // A view without extent has no position.
    chartView.SetExtent(0, 0, 0, 0);
    Move(QPoint(120, 120));
    EXPECT_EQ(view->GridText(), QStringLiteral("N/A"));
    EXPECT_EQ(view->GeoText(), QStringLiteral("N/A"));
}

TEST_F(SurveyToolsFixture, ContextCommandsActAtTheRightClickAsOneStepEach)
{
    int answer = 1;
    app.shellSlots.dialogs[QStringLiteral("CDialogSounding")] = [&answer](QWidget*, const CDialogSubject& subject) {
        CSoundingRecord* record = std::holds_alternative<CSoundingRecord*>(subject) ? std::get<CSoundingRecord*>(subject) : nullptr;
        EXPECT_NE(record, nullptr);
        return answer;
    };
    // The commands below work on the active sounding and the active boundary, so both are made
    // active before anything is clicked.
    CSounding* sounding = AddSounding(true, E(700), N(500));
    CArea* area = AddBoundary();
    areas.SetActive(area);
    auto* section = new CSection(E(500), N(550), E(600), N(550));
    app.sections->Add(section);
    view->RedrawData(true);

    // Zoom in, zoom out and centre about the clicked point.
    const struct {
        int id;
        double width;
    } zooms[] = {{35002, 600.0}, {35003, 3200.0 / 3.0}, {35004, 800.0}};
    for (const auto& z : zooms) {
        chartView.SetExtent(kMinE, kMinN, kMinE + 800.0, kMinN + 600.0);
        // The right click comes after the extent is reset, so that pixel (300, 200) stands for
        // E(300), N(200) when the command uses it.
        RightClickNoChoice(QPoint(300, 200));
        view->OnContextCommand(z.id);
        double cx = 0, cy = 0;
        chartView.GetCenter(cx, cy);
        EXPECT_NEAR(chartView.GetWorldWidth(), z.width, 1e-6) << z.id;
        EXPECT_NEAR(cx, E(300), 1e-6) << z.id;
        EXPECT_NEAR(cy, N(200), 1e-6) << z.id;
    }
    // Later clicks count on the start extent again, and the redraw gives the objects their
    // matching pixels back.
    chartView.SetExtent(kMinE, kMinN, kMinE + 800.0, kMinN + 600.0);
    view->RedrawAll();

    // A sounding point at the click: Cancel adds nothing, OK appends it as one step.
    RightClickNoChoice(QPoint(650, 520));
    answer = 2;
    view->OnContextCommand(35010);
    EXPECT_EQ(sounding->GetRecordCount(), 1);
    EXPECT_FALSE(history.CanUndo());
    answer = 1;
    // No new right click is needed: Cancel left the remembered point in place, and the new record
    // lands on it.
    view->OnContextCommand(35010);
    ASSERT_EQ(sounding->GetRecordCount(), 2);
    EXPECT_DOUBLE_EQ(sounding->GetRecord(1)->easting, E(650));
    EXPECT_DOUBLE_EQ(sounding->GetRecord(1)->northing, N(520));

    // A boundary point on the nearest edge of the active boundary (the top edge at y = 150).
    RightClickNoChoice(QPoint(400, 155));
    // The click is 5 pixels below the top edge and the nearest point on that edge has easting
    // E(400). The new vertex goes between vertices 0 and 1, so it becomes number 1.
    view->OnContextCommand(35018);
    ASSERT_EQ(area->GetVertexCount(), 5);
    int inserted = -1;
    for (int i = 0; i < area->GetVertexCount(); ++i)
        if (area->GetVertex(i)->x == E(400))
            inserted = i;
    EXPECT_EQ(inserted, 1) << "between the two vertices of the top edge";
    // 200 map units and more from every edge nothing is inserted and nothing recorded.
    const int steps = history.GetUndoCount();
    // The nearest point of the boundary is its corner at pixel (600, 450), 190 units across and
    // 140 up, which is about 236 units away.
    RightClickNoChoice(QPoint(790, 590));
    view->OnContextCommand(35018);
    EXPECT_EQ(area->GetVertexCount(), 5);
    EXPECT_EQ(history.GetUndoCount(), steps);

    // Reverse and activate the section under the click.
    const double firstX = section->GetVertex(0)->x;
    RightClickNoChoice(QPoint(550, 550));
    ASSERT_EQ(view->SelectedKind(), CSurveyView::KIND_SECTION);
    view->OnContextCommand(33670);
    // Reversing swaps the ends: the easting that vertex 0 had is now found at vertex 1.
    EXPECT_DOUBLE_EQ(app.sections->GetAt(0)->GetVertex(1)->x, firstX);
    const int refreshes = explorerRefreshes;
    view->OnContextCommand(35023);
    EXPECT_TRUE(app.sections->GetAt(0)->active);
    EXPECT_GT(explorerRefreshes, refreshes);

    // Activating the section refreshed the explorer but added no step. The undos below therefore
    // meet the reversal first, then the boundary point and last the sounding point.
    EXPECT_EQ(history.GetUndoCount(), 3) << "sounding point, boundary point, reversal";
    EditMenu(57643);
    EXPECT_DOUBLE_EQ(app.sections->GetAt(0)->GetVertex(0)->x, firstX);
    EditMenu(57643);
    EXPECT_EQ(areas.GetAt(0)->GetVertexCount(), 4);
    EditMenu(57643);
    EXPECT_EQ(app.soundings->GetAt(0)->GetRecordCount(), 1);
}

TEST_F(SurveyToolsFixture, PressingOnAnObjectGrabsItInsteadOfRunningTheTool)
{
    CWaypoint* w = AddWaypoint(QStringLiteral("W"), E(400), N(300));
    view->RedrawData(true);
    // On the bare map this tool would bring the width to 600 with one click, so a width that stays
    // at 800 proves that the waypoint took the press.
    app.options->cursorTool = 1;
    Press(QPoint(w->screenX, w->screenY));
    EXPECT_EQ(view->SelectedKind(), CSurveyView::KIND_WAYPOINT);
    EXPECT_NEAR(chartView.GetWorldWidth(), 800.0, 1e-9) << "no zoom";
    Release(QPoint(w->screenX, w->screenY));
    EXPECT_NEAR(chartView.GetWorldWidth(), 800.0, 1e-9);
    EXPECT_FALSE(history.CanUndo());
}

// Takes the addresses that the desktop services would hand to the web browser.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    // A class with Q_OBJECT inside a .cpp file needs the moc output included at the end of that
    // file, or its meta-object code is missing at link time.
    QList<QUrl> urls;
public slots:
    // The handler is registered below by the name "open" as text, so renaming this slot would
    // break the call at run time and not at compile time.
    void open(const QUrl& url) { urls << url; }
};

TEST_F(SurveyToolsFixture, WebMapOpensTheHostFromTheSettingWithThePointAndTheSpan)
{
    BV_REQUIRE_PEER("cs2cs");
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences"), QStringLiteral("WebMapHost"),
                                      QStringLiteral("https://webmap.example/"));
    CUrlCatcher catcher;
    // While the handler is set, https addresses go to the catcher and no browser opens. It is
    // unset right after the command, because the catcher is a local object that must not be called
    // once it is gone.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    Move(QPoint(250, 350));
    RightClickNoChoice(QPoint(250, 350));
    view->OnContextCommand(35015);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences"), QStringLiteral("WebMapHost"), QString());

    // The peer's WGS 84 positions of the point and the two corners of the extent.
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("cs2cs"), {QStringLiteral("-f"), QStringLiteral("%.9f"), QStringLiteral("EPSG:32631"),
                                  QStringLiteral("EPSG:4326")},
        QByteArray::number(E(250), 'f', 3) + ' ' + QByteArray::number(N(350), 'f', 3) + "\n" +
            QByteArray::number(kMinE, 'f', 3) + ' ' + QByteArray::number(kMinN, 'f', 3) + "\n" +
            QByteArray::number(kMinE + 800, 'f', 3) + ' ' + QByteArray::number(kMinN + 600, 'f', 3) + "\n");
    const QList<QByteArray> lines = out.trimmed().split('\n');
    // The peer answers with one line for each input line: the clicked point, then the lower left
    // and the upper right corner of the extent.
    ASSERT_EQ(lines.size(), 3) << out.constData();
    double lat[3], lon[3];
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        ASSERT_GE(f.size(), 2);
        lat[i] = f[0].toDouble();
        lon[i] = f[1].toDouble();
    }
    // The host setting ends in a slash, yet the expected address has a single one before "maps".
    // The position has five decimals, and the span, the difference between the two corners in
    // latitude and longitude, has three.
    const QString expected = QStringLiteral("https://webmap.example") +
                             QString::asprintf("/maps?ll=%3.5lf,%3.5lf&spn=%3.3lf,%3.3lf", lat[0], lon[0],
                                               std::fabs(lat[1] - lat[2]), std::fabs(lon[1] - lon[2]));
    ASSERT_EQ(catcher.urls.size(), 1);
    // The expected text goes through QUrl as well, so both sides are written with the same
    // encoding before they are compared.
    EXPECT_EQ(catcher.urls[0].toString(), QUrl(expected).toString());
}

#include "SurveyToolsTest.moc"
