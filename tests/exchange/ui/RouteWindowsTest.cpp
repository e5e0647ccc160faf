// The route planner, the route display options and the waypoint editor and manager on a project in
// UTM zone 31N: the planner's rows against GeodSolve, sections chained by their nearest ends, the
// undo of reorders only, route files through the planner (a file that cannot be read changes
// nothing), the transfer's refusals; the options' enabling, defaults and Cancel; the editor's grid
// entry, style and refusals; the manager's commands, undo and visibility.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "exchange/ui/DialogRouteOptions.h"
#include "exchange/ui/DialogRoutePlanner.h"
#include "exchange/ui/DialogWaypoint.h"
#include "exchange/ui/DialogWaypoints.h"
#include "formats/FileNmea.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "foundation/UnitConverter.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "project/Sections.h"
#include "project/Waypoints.h"
#include "project/ui/ProjectDialogHooks.h"
#include "shell/ShellTestHelpers.h"
#include "support/GuiSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Runs `act` on the first modal window of the class once it is open.
template <typename T>
void WhenModalOpens(std::function<void(T*)> act)
{
    // The command that opens a modal window does not return until that window closes, so the
    // action has to be armed before the command is called. Polling works because the window's own
    // event loop keeps delivering the timer's ticks while the caller is blocked.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // With no modal window open the cast gives null and the next tick tries again. A window of
        // another class is passed over the same way, but a base class matches its descendants: an
        // action armed for QDialog also fires on a QMessageBox.
        if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping comes before the action, so an action that runs an event loop of its own is
            // not entered a second time. The timer is still emitting its signal here, hence
            // deleteLater instead of a plain delete.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Holds the project state the dialogs work on, together with the records of what they report to
// the outside: files shown, map centrings and map codes. Each test gets a fresh fixture, but the
// dialog hooks are global, so SetUp installs them and TearDown has to take them out again.
class RouteWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the converter is loaded before cfg gets it, and the database path is
        // set before the grid is looked up. 32631 is the EPSG code of WGS 84 / UTM zone 31N, whose
        // central meridian of 3 degrees east lies at easting 500000. A failed ASSERT here keeps
        // the test body from running.
        units.Load();
        cfg.SetUnitConverter(&units);
        cfg.SetDatabasePath(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        CCoordSys grid;
        ASSERT_EQ(cfg.LoadGrid(32631, grid), 0);
        cfg.SetMapCoordSys(grid);
        folder = bvtest::NewTempFolder(QStringLiteral("routewindows"));
        // These lambdas capture the fixture and are kept in a global object, so they may not
        // outlive the fixture. The two recorders only append; a test that wants to see just the
        // newest calls clears the list first.
        ProjectDialogHooks().centerOnGeo = [this](double lat, double lon) { centred.push_back({lat, lon}); };
        ProjectDialogHooks().mapView = [this](unsigned code) { mapCodes.push_back(code); };
        // The path is read when the dialog asks, not when the hook is installed, so a test sets
        // chosen just before the command. An empty string stands for a choice the user cancelled.
        ProjectDialogHooks().chooseFile = [this](QWidget*, bool, const QString&, const QString&) { return chosen; };
        // The return value tells whether there is a vessel at all. The position is filled in
        // either way, so a caller has to go by the result and not by the numbers.
        ProjectDialogHooks().vesselPosition = [this](double& lat, double& lon) {
            lat = vessel.first;
            lon = vessel.second;
            return haveVessel;
        };
        // The context carries addresses of fixture members, so what a test puts into devices,
        // sections or waypoints later on is what planners made from this context work with. The
        // dialogs are locals of the tests and are gone before the fixture's members are destroyed.
        context.cfg = &cfg;
        context.config = &config;
        context.sections = &sections;
        context.waypoints = &waypoints;
        context.devices = &devices;
        context.showTextFile = [this](const QString& path) { shown << path; };
    }
    void TearDown() override
    {
        // Runs after failed tests too. Without it a later test in the same process could call a
        // lambda whose fixture, or whose test locals, no longer exist.
        ProjectDialogHooks() = SProjectDialogHooks();
        CDialogWaypoint::AddressSearch() = nullptr;
    }

    // The list gives the new point its name, numbered by position in the tests here: WPT001,
    // WPT002 and so on. The pointer is returned so that a caller can go on to set a name or a
    // symbol.
    CWaypoint* AddPoint(CWaypoints& list, double lat, double lon)
    {
        CWaypoint* p = list.AddNew();
        p->latitude = lat;
        p->longitude = lon;
        return p;
    }
    // Names in list order, so that one comparison checks order, count and identity of the points
    // together.
    static QStringList Names(const CWaypoints& list)
    {
        QStringList names;
        for (const CWaypoint* p : list.Elements())
            names << p->name;
        return names;
    }
    // Selects whole rows one after the other, as a user does with Ctrl held, so the dialogs see a
    // selection change for each row. The current cell moves along with NoUpdate, since a plain
    // setCurrentCell would replace the selection made so far. After {1, 2} both rows are selected
    // and row 2 is current.
    static void SelectRows(QTableWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows) {
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            list->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
        }
    }
    // The WGS84 position of a grid point of the project.
    std::pair<double, double> Geo(double x, double y)
    {
        double lat = 0.0, lon = 0.0;
        cfg.MapToWGS84(y, x, lat, lon);
        return {lat, lon};
    }
    // The conversion hands back northing first, while the result here is easting first. That
    // matches the x, y order in which the tests build their sections and expected points.
    std::pair<double, double> Grid(const CWaypoint* p)
    {
        double northing = 0.0, easting = 0.0;
        cfg.WGS84ToMap(p->latitude, p->longitude, northing, easting);
        return {easting, northing};
    }

    // The address of units is given to cfg, so it is declared first: members are destroyed in
    // reverse order and the converter outlives its user.
    CUnitConverter units;
    CCfg cfg;
    CConfiguration config;
    CSections sections;
    CWaypoints waypoints;
    std::vector<CDeviceConfig*> devices;
    SRoutePlannerContext context;
    QString folder;
    QString chosen;
    QStringList shown;
    std::vector<std::pair<double, double>> centred;
    std::vector<unsigned> mapCodes;
    std::pair<double, double> vessel{51.5, 3.5};
    bool haveVessel = true;
};

} // namespace

// GeodSolve supplies the expected values independently, in two runs per leg: one on its default
// WGS84 ellipsoid for the length, one on a sphere of radius 6371000 m for the bearing. The two
// must not be merged, because the planner's lengths are compared with the ellipsoid and its
// bearings with the sphere.
TEST_F(RouteWindows, PlannerRowsShowLegsAndBearingsAsGeodSolveHasThem)
{
    BV_REQUIRE_PEER("GeodSolve");
    CRoute route;
    // The second point on the equator: its legs count like every other.
    const double points[][2] = {{51.5, 3.0}, {0.0, 3.5}, {-0.5, 2.0}, {-0.5, 2.0001}};
    for (const auto& p : points)
        AddPoint(route, p[0], p[1]);
    CDialogRoutePlanner planner(&route, context);
    planner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&planner));
    QTableWidget* list = planner.List();
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("Easting"));
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("001"));
    // The first point has no leg leading to it, so its total (column 3), leg length (column 4) and
    // bearing (column 5) are all shown as zero rather than left empty.
    EXPECT_EQ(list->item(0, 3)->text(), QStringLiteral("0 m"));
    EXPECT_EQ(list->item(0, 4)->text(), QStringLiteral("0 m"));
    EXPECT_EQ(list->item(0, 5)->text(), QStringLiteral("0.00") + QChar(0x00B0));
    double total = 0.0;
    for (int row = 1; row < 4; ++row) {
        // The inverse problem takes latitude and longitude of the start, then of the end. Ten
        // decimals of a degree are far finer than the 1 m tolerance below, even for the last leg,
        // which is only about 11 m long.
        const QString line = QString::asprintf("%.10f %.10f %.10f %.10f", points[row - 1][0], points[row - 1][1],
                                               points[row][0], points[row][1]);
        const QList<QByteArray> ellipsoid =
            bvtest::RunProgram(QStringLiteral("GeodSolve"), {QStringLiteral("-i")}, line.toLatin1() + '\n').simplified().split(' ');
        const QList<QByteArray> sphere = bvtest::RunProgram(QStringLiteral("GeodSolve"),
                                                            {QStringLiteral("-e"), QStringLiteral("6371000"),
                                                             QStringLiteral("0"), QStringLiteral("-i")},
                                                            line.toLatin1() + '\n')
                                             .simplified()
                                             .split(' ');
        ASSERT_EQ(ellipsoid.size(), 3);
        ASSERT_EQ(sphere.size(), 3);
        // An inverse solution comes back as three fields: azimuth at the start, azimuth at the end
        // and distance. Length is therefore field 2 of the ellipsoid run and bearing field 0 of
        // the sphere run.
        const double length = ellipsoid[2].toDouble();
        double bearing = sphere[0].toDouble();
        // GeodSolve gives azimuths from -180 to 180 degrees, the planner shows 0 to 360. The leg
        // from (0, 3.5) to (-0.5, 2) runs south-west: about -108.4 becomes about 251.6.
        if (bearing < 0)
            bearing += 360.0;
        total += length;
        // Two characters are cut off for the unit " m", and one below for the degree sign, before
        // the text is read as a number. The bearing is shown with two decimals, which alone may be
        // off by 0.005; the tolerance of 0.0051 leaves a little room for the arithmetic.
        EXPECT_NEAR(list->item(row, 4)->text().chopped(2).toDouble(), length, 1.0) << row;
        EXPECT_TRUE(list->item(row, 4)->text().endsWith(QStringLiteral(" m")));
        EXPECT_NEAR(list->item(row, 3)->text().chopped(2).toDouble(), total, 1.0) << row;
        EXPECT_NEAR(list->item(row, 5)->text().chopped(1).toDouble(), bearing, 0.0051) << row;
    }
    bvtest::SaveScreen(&planner, QStringLiteral("route_planner_rows"));

    // "Show WGS84" switches the two position columns to geographic ones.
    QTest::mouseClick(planner.findChild<QPushButton*>(QStringLiteral("1182")), Qt::LeftButton);
    // Longitude takes the column that Easting had, so the east value stays to the left of the
    // north value in both modes. The cells below show the formats: two digits of degrees for
    // latitude, three for longitude.
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("Longitude"));
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral("Latitude"));
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("N 51.50000000"));
    EXPECT_EQ(list->item(2, 1)->text(), QStringLiteral("E 002.00000000"));
}

// The chain starts with the first section of the selection, in its own direction, and not with the
// end nearest to the point already in the route. From there on the last vertex appended decides:
// of all ends of the remaining sections the nearest one is next, and its section is reversed if
// that end is its last vertex.
TEST_F(RouteWindows, SectionsChainFromEachFarEndToTheNearestRemainingEnd)
{
    CRoute route;
    AddPoint(route, 51.0, 3.0);   // points already there stay first
    CDialogRoutePlanner planner(&route, context);
    // A runs east with a bend; B lies far off; C ends near A's last vertex, so it comes second and
    // reversed; D and E are equally near C's far end: D, earlier in the selection, wins.
    auto* a = new CSection(500000, 5700000, 500500, 5700000);
    a->AddVertex(501000, 5700500);
    auto* b = new CSection(520000, 5700000, 521000, 5700000);
    auto* c = new CSection(503000, 5700500, 501100, 5700500);
    auto* d = new CSection(503000, 5701500, 503000, 5702500);
    auto* e = new CSection(503000, 5699500, 503000, 5698500);
    planner.AppendSections({a, b, c, d, e});
    // From A's end at (501000, 5700500) the near end of C is 100 m away. From C's other end at
    // (503000, 5700500) both D and E start 1000 m off, and D wins the tie. From D's end E is 3000
    // m away and B some 17 km, so E comes before B although B stands second in the selection.
    const double expected[][2] = {{500000, 5700000}, {500500, 5700000}, {501000, 5700500}, {501100, 5700500},
                                  {503000, 5700500}, {503000, 5701500}, {503000, 5702500}, {503000, 5699500},
                                  {503000, 5698500}, {520000, 5700000}, {521000, 5700000}};
    // One point that was there before, three vertices of A and two of each of the other four
    // sections.
    ASSERT_EQ(route.GetCount(), 12);
    EXPECT_EQ(route.GetAt(0)->latitude, 51.0);
    // Section vertices are grid coordinates and route points are WGS84, so each vertex is
    // converted on appending and converted back here. A millimetre allows for the rounding of that
    // round trip.
    for (int i = 0; i < 11; ++i) {
        const auto [x, y] = Grid(route.GetAt(i + 1));
        EXPECT_NEAR(x, expected[i][0], 1e-3) << i;
        EXPECT_NEAR(y, expected[i][1], 1e-3) << i;
    }
    // Names go on from the points already in the route: the eleventh vertex appended is the
    // twelfth point.
    EXPECT_EQ(route.GetAt(11)->name, QStringLiteral("WPT012"));

    // A section of one vertex ends the chaining there.
    CRoute other;
    CDialogRoutePlanner second(&other, context);
    auto* single = new CSection;
    single->AddVertex(500000, 5700000);
    second.AppendSections({new CSection(510000, 5700000, 511000, 5700000), single});
    // Just the two ends of the first section arrive; the lone vertex is not added as a point
    // either.
    EXPECT_EQ(other.GetCount(), 2);
}

TEST_F(RouteWindows, ChosenWaypointsBecomeNumberedRoutePoints)
{
    // The chosen project waypoint "Buoy" is appended under the route's next point name.
    for (auto [name, lat] : {std::pair{"Buoy", 51.1}, std::pair{"Quay", 51.2}}) {
        auto* w = new CWaypoint;
        w->name = QString::fromLatin1(name);
        w->latitude = lat;
        w->longitude = 3.25;
        waypoints.AddRenamingDuplicate(w);
    }
    CRoute route;
    AddPoint(route, 51.0, 3.0);
    CDialogRoutePlanner planner(&route, context);
    // Armed before OnCommand, which does not return until the selection window is closed. Item 0
    // is "Buoy", the waypoint added first; "Quay" stays unselected and must not turn up in the
    // route.
    WhenModalOpens<QDialog>([](QDialog* select) {
        auto* list = select->findChild<QListWidget*>(QStringLiteral("waypoints"));
        list->item(0)->setSelected(true);
        select->accept();
    });
    planner.OnCommand(CDialogRoutePlanner::IDC_ADD_WAYPOINTS);
    ASSERT_EQ(route.GetCount(), 2);
    // Only the position is taken over from the chosen waypoint; the name comes from the route's
    // own numbering. The planner's first column shows just the number of it, 002.
    EXPECT_EQ(route.GetAt(1)->name, QStringLiteral("WPT002"));
    EXPECT_DOUBLE_EQ(route.GetAt(1)->latitude, 51.1);
    EXPECT_DOUBLE_EQ(route.GetAt(1)->longitude, 3.25);
    EXPECT_EQ(planner.List()->item(1, 0)->text(), QStringLiteral("002"));
}

TEST_F(RouteWindows, PlannerUndoesReordersAndRemovalsButNotClearing)
{
    CRoute route;
    for (int i = 0; i < 4; ++i)
        AddPoint(route, 51.0 + i * 0.01, 3.0);
    CDialogRoutePlanner planner(&route, context);
    planner.show();
    QAction* undo = planner.MenuAction(CDialogRoutePlanner::ID_UNDO);
    EXPECT_FALSE(undo->isEnabled());
    const QStringList original = Names(route);

    // The buttons are found by their numeric control id, which is the object name. This one
    // reverses the route, and the map is told about the change with code 1025.
    QTest::mouseClick(planner.findChild<QPushButton*>(QStringLiteral("1166")), Qt::LeftButton);
    EXPECT_EQ(Names(route), (QStringList{"WPT004", "WPT003", "WPT002", "WPT001"}));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(mapCodes.back(), 1025u);
    {
        // The answerer is confined to this block, so it answers the question asked by the click
        // here and no box of a later step. Its texts show that exactly one question was asked.
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        QTest::mouseClick(planner.findChild<QPushButton*>(QStringLiteral("1196")), Qt::LeftButton);
        EXPECT_EQ(yes.texts, QStringList{"Are you sure you want to delete ALL points in the active route?"});
    }
    EXPECT_EQ(route.GetCount(), 0);
    // Clearing is no step of its own: the undo goes back to before the reversal.
    QTest::keyClick(planner.List(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(route), original);
    // The reversal was the only step recorded, so one undo empties the history, although two
    // commands had been given. The same undo brings the four cleared points back, since the step
    // holds the route as it was before the reversal.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(planner.MenuAction(CDialogRoutePlanner::ID_REDO)->isEnabled());

    // Moves keep the moved point selected; the Delete key removes every selected point.
    SelectRows(planner.List(), {2});
    planner.OnCommand(CDialogRoutePlanner::ID_MOVE_TO_HEAD);
    EXPECT_EQ(Names(route), (QStringList{"WPT003", "WPT001", "WPT002", "WPT004"}));
    // The move down that follows is given without selecting again. It works only because the moved
    // point stays selected and current in its new row 0; from there WPT003 goes to row 1.
    EXPECT_EQ(planner.List()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(planner.List()->currentRow(), 0);
    planner.OnCommand(CDialogRoutePlanner::ID_MOVE_DOWN);
    EXPECT_EQ(Names(route), (QStringList{"WPT001", "WPT003", "WPT002", "WPT004"}));
    SelectRows(planner.List(), {0, 3});
    planner.OnCommand(CDialogRoutePlanner::ID_MOVE_UP);   // two selected: no move
    EXPECT_EQ(Names(route), (QStringList{"WPT001", "WPT003", "WPT002", "WPT004"}));
    planner.List()->setFocus();
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        QTest::keyClick(planner.List(), Qt::Key_Delete);
        EXPECT_EQ(yes.texts, QStringList{"Are you sure you want to delete the selected points from the route?"});
    }
    // Rows 0 and 3 held WPT001 and WPT004, so the middle two remain. Unlike clearing, this removal
    // is a step of its own, and the undo below brings back both points at once.
    EXPECT_EQ(Names(route), (QStringList{"WPT003", "WPT002"}));
    planner.OnCommand(CDialogRoutePlanner::ID_UNDO);
    EXPECT_EQ(route.GetCount(), 4);

    // The selection marks the points and centres the map on the last of them.
    SelectRows(planner.List(), {1, 2});
    // The record is cleared after the selection was made, and still two entries are waited for:
    // the planner centres the map later from the event loop, not while the selection is changing.
    // Clearing also drops centrings left over from the steps before.
    centred.clear();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return centred.size() == 2; }, 2000));
    EXPECT_TRUE(route.GetAt(1)->selected && route.GetAt(2)->selected && !route.GetAt(0)->selected);
    EXPECT_EQ(mapCodes.back(), 1124u);
    planner.close();
    EXPECT_FALSE(planner.isVisible());
    // The selected marks belong to the planner being open. Closing it takes them off the points,
    // so no point stays marked in a route nobody is editing.
    EXPECT_FALSE(route.GetAt(1)->selected);
}

// For each file kind one planner writes the route and a second one reads the file into another
// route, so writer and reader are checked against each other. The first line is looked at
// separately, because a round trip alone would not notice both sides using a wrong format.
TEST_F(RouteWindows, PlannerWritesAndReadsRouteFilesAndAFailedReadKeepsTheRoute)
{
    CRoute route;
    AddPoint(route, 52.5, 4.25);
    AddPoint(route, 52.6, 4.5);
    AddPoint(route, 52.7, 4.75);
    CDialogRoutePlanner planner(&route, context);
    struct Kind {
        int exportId, importId;
        const char* file;
        const char* firstLine;
    };
    // The NMEA line gives latitude as degrees and minutes run together: 52.5 degrees is 52 degrees
    // 30 minutes, hence 5230.000000 with N in a field of its own.
    const Kind kinds[] = {
        {CDialogRoutePlanner::ID_EXPORT_NMEA, CDialogRoutePlanner::ID_IMPORT_NMEA, "route.txt", "$APWPL,5230.000000,N"},
        {CDialogRoutePlanner::ID_EXPORT_QGC, CDialogRoutePlanner::ID_IMPORT_QGC, "route.waypoints", "QGC WPL 110"},
        {CDialogRoutePlanner::ID_EXPORT_GPX, CDialogRoutePlanner::ID_IMPORT_GPX, "route.gpx", "<?xml"},
    };
    for (const Kind& k : kinds) {
        chosen = folder + QLatin1Char('/') + QLatin1String(k.file);
        shown.clear();
        planner.OnCommand(k.exportId);
        // A written file is passed on to be shown, exactly once, under the path that was chosen.
        // The list was cleared just before, so entries of the previous kind cannot satisfy this.
        ASSERT_EQ(shown, QStringList{chosen}) << k.file;
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readLine().startsWith(k.firstLine)) << k.file;

        // Read into a route of one other point: it is replaced by the file's three.
        CRoute target;
        AddPoint(target, 10, 10);
        CDialogRoutePlanner reader(&target, context);
        reader.OnCommand(k.importId);
        ASSERT_EQ(target.GetCount(), 3) << k.file;
        // The last of the three points is compared, which also shows that the order was kept. The
        // tolerance of 1e-6 degrees, about 0.1 m, covers positions written with a limited number
        // of decimals.
        EXPECT_NEAR(target.GetAt(2)->latitude, 52.7, 1e-6) << k.file;
        EXPECT_NEAR(target.GetAt(2)->longitude, 4.75, 1e-6) << k.file;
        EXPECT_EQ(reader.List()->rowCount(), 3);
    }

    // A file that cannot be read leaves the route as it was.
    chosen = folder + QStringLiteral("/broken.gpx");
    QFile broken(chosen);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The first route point is complete and the XML breaks off inside the second. A reader that
    // changed the route while reading would leave one point at (1, 2) behind, so the records have
    // to be collected before the route is replaced.
    broken.write("<gpx><rte><rtept lat=\"1\" lon=\"2\"></rtept><rtept");
    broken.close();
    const QStringList before = Names(route);
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        planner.OnCommand(CDialogRoutePlanner::ID_IMPORT_GPX);
    }
    EXPECT_EQ(Names(route), before);
    chosen = folder + QStringLiteral("/missing.waypoints");
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        planner.OnCommand(CDialogRoutePlanner::ID_IMPORT_QGC);
        // One box only for a file that does not exist: the failure is not reported a second time
        // further up.
        EXPECT_EQ(ok.texts.size(), 1);
    }
    EXPECT_EQ(Names(route), before);
    // A cancelled choice writes nothing.
    chosen.clear();
    shown.clear();
    planner.OnCommand(CDialogRoutePlanner::ID_EXPORT_QGC);
    EXPECT_TRUE(shown.isEmpty());
}

// An export to a place that cannot be written says so, for each file kind, chosen from the
// planner's "Export Route" menu: a box while the planner is up and a line in the general log,
// both naming the file and the reason; no file is opened as if written.
TEST_F(RouteWindows, ExportThatCannotWriteSaysWhichFileAndWhy)
{
    // Capturing starts before the planner exists, so nothing it logs is missed. What an export
    // adds is later picked out by counting the lines before and after.
    bvtest::CLogCapture log;
    CRoute route;
    AddPoint(route, 52.5, 4.25);
    AddPoint(route, 52.6, 4.5);
    CDialogRoutePlanner planner(&route, context);
    planner.show();
    // A regular file where the folder should be: no user, root included, can write below it.
    const QString notAFolder = folder + QStringLiteral("/stick");
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("a file\n");
    plain.close();
    const struct {
        const char* item;
        const char* file;
    } kinds[] = {{"Export NMEA...", "route.txt"}, {"Export QGC...", "route.waypoints"}, {"Export GPX...", "route.gpx"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.item);
        QAction* item = nullptr;
        // The action is searched by its menu text instead of by command id, so the test also
        // covers that the menu entry exists and is wired to the right export.
        for (QAction* a : planner.findChildren<QAction*>())
            if (a->text() == QLatin1String(k.item))
                item = a;
        ASSERT_TRUE(item);
        chosen = notAFolder + QLatin1Char('/') + QLatin1String(k.file);
        shown.clear();
        QStringList boxes;
        QTimer user;
        // The trigger below blocks while the failure box is open, so this timer plays the user: it
        // notes the text and presses OK. A box that is not visible yet, or no longer, is skipped;
        // otherwise it could be noted twice.
        QObject::connect(&user, &QTimer::timeout, [&boxes, &k] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << box->text();
            if (QByteArray(k.item) == "Export NMEA...")
                bvtest::SaveScreen(box, QStringLiteral("route-export-failed"));
            box->button(QMessageBox::Ok)->click();
        });
        user.start(10);
        // The log goes on growing over all three kinds. Lines from this index onward are those
        // written by this export alone.
        const std::size_t logged = log.Lines(QStringLiteral("General")).size();
        item->trigger();
        user.stop();
        QStringList lines;
        const auto all = log.Lines(QStringLiteral("General"));
        for (std::size_t i = logged; i < all.size(); ++i)
            lines << all[i].text;
        // Both paths go into one arg call, which fills the two places in a single pass. With
        // chained calls a percent sign and digit inside a path could be taken for a place to fill.
        const QString text = QStringLiteral("The route could not be exported to [%1]: [%2] is a file, not a folder.")
                                 .arg(chosen, notAFolder);
        // Box and log share one sentence. The box adds a paragraph on the state of the route, the
        // log line puts "[Route] " in front, so a change of the wording has to be made in both.
        EXPECT_EQ(boxes, QStringList{text + QStringLiteral("\n\nThe route was not exported; it is unchanged in the "
                                                           "project.")});
        EXPECT_EQ(lines, QStringList{QStringLiteral("[Route] ") + text});
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(chosen));
        EXPECT_EQ(route.GetCount(), 2);
    }
    // The failed exports must not have replaced or emptied the file that stood in the way; its
    // content is compared byte for byte.
    QFile after(notAFolder);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("a file\n"));
}

// A route file of which no record can be read leaves the route as it was and says why, in a box
// and the log: the records refused counted by reason, or what kept the whole file from being
// read, or that it holds no records of its kind. Where good records come with refused ones, the
// good ones become the route and the box and the log count the refused by reason. Every reader
// the planner imports with tells it in the same shape.
TEST_F(RouteWindows, ImportTellsWhatWasRefusedAndWhy)
{
    bvtest::CLogCapture log;
    // Shared by the QGC and the GPX cases: latitude 91.0 in a mission line and 95 in a route point
    // are proper numbers, but beyond the range.
    const QString offEarth = QStringLiteral("at no place on earth (latitude beyond 90 or longitude beyond 180 degrees)");
    // One reason covers every mission line that cannot be taken apart: a latitude of "abc", a
    // longitude of "8.5x" and a line that ends after the latitude.
    const QString qgcItem = QStringLiteral("without index, current flag, frame, command, four parameters, latitude and "
                                           "longitude as numbers");
    // One row of the import table: the file to write, the command that reads it and what must come
    // out. Where read is 0 the position, names and tail are not looked at; an empty names list
    // means the names are not compared.
    struct Case {
        const char* what;
        int importId;
        const char* file;
        QByteArray text;
        int read;            // waypoints the route then has (0: nothing read, the route kept)
        QString why;         // after "Nothing was read from [path]: " or "N waypoint(s) read from [path]; "
        double lastLat = 0.0, lastLon = 0.0;   // the last waypoint read
        QStringList names = {};                // the route's names, where the case shows them
        const char* tail = "The refused records were left out of the route.";   // the box's last line
    };
    // Such lines are well formed, so they count as passed over, not as refused. Both counts can
    // occur for one file: they are then joined by a semicolon, and the box's last line mentions
    // both.
    const QString noPlace = QStringLiteral("with a command that names no place (such as a speed change, a return to "
                                           "launch, a jump or a delay)");
    // In "nmea, mixed" the second sentence has X for the hemisphere and the third a latitude of 91
    // degrees 30 minutes, so two of four remain. The last, 0506.000 S and 17954.000 W, is 5 + 6/60
    // and 179 + 54/60, thus -5.1 and -179.9. In "numbers.txt" a byte order mark precedes the first
    // sentence, which must still be read, and 4960.000 is refused for its 60 minutes. Sentences of
    // other kinds, such as GPRTE, are not counted at all.
    const Case cases[] = {
        {"nmea, none", CDialogRoutePlanner::ID_IMPORT_NMEA, "none.txt",
         "$GPWPL,5230.000,N,00415.000,,A\r\n"
         "$GPWPL,5231.000,N,00415.000,,B\r\n"
         "$GPWPL,5232.000,N,00415.000,E,C*00\r\n"
         "$GPRTE,1,1,c,ROUTE,A,B\r\n",
         0, QStringLiteral("3 NMEA waypoint sentences (WPL) refused: 2 without E or W after the longitude, 1 with a "
                           "wrong checksum")},
        {"nmea, mixed", CDialogRoutePlanner::ID_IMPORT_NMEA, "mixed.txt",
         "$GPWPL,5230.000,N,00415.000,E,A\r\n"
         "$GPWPL,5231.000,X,00415.000,E,B\r\n"
         "$GPWPL,9130.000,N,00415.000,E,C\r\n"
         "$GPWPL,0506.000,S,17954.000,W,D\r\n",
         2, QStringLiteral("2 NMEA waypoint sentences (WPL) refused: 1 without N or S after the latitude, 1 with a "
                           "latitude that is no ddmm.mmm of at most 90 degrees"),
         -5.1, -179.9},
        {"nmea, positions that are no numbers", CDialogRoutePlanner::ID_IMPORT_NMEA, "numbers.txt",
         "\xEF\xBB\xBF$GPWPL,5230.000,N,00415.000,E,FIRST\r\n"
         "$GPWPL,,N,,E,EMPTYPOS\r\n"
         "$GPWPL,ABC,N,XYZ,E,TEXTPOS\r\n"
         "$GPWPL,5100.000,N,xx300.000,E,BAD1*3A\r\n"
         "$GPWPL,4960.000,N,00415.000,E,SIXTY\r\n"
         "$GPWPL,-5230.000,N,00415.000,E,MINUS\r\n"
         "$GPWPL,0506.000,S,17954.000,W,LAST\r\n",
         2, QStringLiteral("5 NMEA waypoint sentences (WPL) refused: 1 without a latitude or longitude, 3 with a "
                           "latitude that is no ddmm.mmm of at most 90 degrees, 1 with a longitude that is no "
                           "dddmm.mmm of at most 180 degrees"),
         -5.1, -179.9, {QStringLiteral("FIRST"), QStringLiteral("LAST")}},
        {"nmea, no waypoint sentence", CDialogRoutePlanner::ID_IMPORT_NMEA, "gga.txt",
         "$GPGGA,120000,5230.000,N,00415.000,E,1,08,0.9,1.0,M,0.0,M,,\r\n", 0,
         QStringLiteral("it holds no NMEA waypoint sentences (WPL)")},
        {"qgc, none", CDialogRoutePlanner::ID_IMPORT_QGC, "none.waypoints",
         "QGC WPL 110\r\n0\t1\t0\t16\t0\t0\t0\t0\tabc\t8.5\t20\t1\r\n1\t0\t3\t16\t0\t0\t0\t0\t91.0\t8.5\t20\t1\r\n\r\n", 0,
         QStringLiteral("2 mission item lines refused: 1 ") + qgcItem + QStringLiteral(", 1 ") + offEarth},
        {"qgc, mixed", CDialogRoutePlanner::ID_IMPORT_QGC, "mixed.waypoints",
         "QGC WPL 110\r\n0\t1\t0\t16\t0\t0\t0\t0\t47.5\t8.5\t20\t1\r\n1\t0\t3\t16\t0\t0\t0\t0\t47.6\r\n"
         "2\t0\t3\t16\t0\t0\t0\t0\t47.7\t8.7\t20\t1\r\n",
         2, QStringLiteral("1 mission item lines refused: 1 ") + qgcItem, 47.7, 8.7},
        {"qgc, items that name no place", CDialogRoutePlanner::ID_IMPORT_QGC, "mission.waypoints",
         "QGC WPL 110\r\n0\t1\t0\t16\t0\t0\t0\t0\t47.5\t8.5\t488\t1\r\n1\t0\t3\t178\t1\t5\t-1\t0\t0\t0\t0\t1\r\n"
         "2\t0\t3\t16\t0\t0\t0\t0\t47.6\t8.6\t20\t1\r\n3\t0\t3\t20\t0\t0\t0\t0\t0\t0\t0\t1\r\n"
         "4\t0\t2\t16\t0\t0\t0\t0\t0\t0\t0\t1\r\n5\t0\t3\t16\t0\t0\t0\t0\t47.7\t8.7\t20\t0\r\n",
         3, QStringLiteral("3 mission item lines passed over: 2 ") + noPlace +
                QStringLiteral(", 1 in a frame without latitude and longitude"),
         47.7, 8.7, {QStringLiteral("WPT001"), QStringLiteral("WPT002"), QStringLiteral("WPT003")},
         "The records passed over were left out of the route."},
        {"qgc, a usual mission", CDialogRoutePlanner::ID_IMPORT_QGC, "usual.waypoints",
         "QGC WPL 110\r\n0\t1\t0\t16\t0\t0\t0\t0\t47.5\t8.5\t488\t1\r\n"
         "1\t0\t3\t22\t15\t0\t0\tnan\t0.000000\t0.000000\t20\t1\r\n"
         "2\t0\t3\t16\t0\t0\t0\tnan\t47.6\t8.6\t30\t1\r\n3\t0\t3\t16\t0\t0\t0\tnan\t47.7\t8.7\t30\t1\r\n"
         "4\t0\t3\t19\t30\t0\t0\tnan\t0.000000\t0.000000\t30\t1\r\n"
         "5\t0\t3\t21\t0\t0\t0\tnan\t0.000000\t0.000000\t0\t1\r\n"
         "6\t0\t3\t20\t0\t0\t0\t0\t0\t0\t0\t1\r\n",
         3, QStringLiteral("4 mission item lines passed over: 3 that take off, land or loiter where the vehicle is "
                           "(latitude and longitude 0), which names no place, 1 ") + noPlace,
         47.7, 8.7, {QStringLiteral("WPT001"), QStringLiteral("WPT002"), QStringLiteral("WPT003")},
         "The records passed over were left out of the route."},
        {"qgc, refused and no place", CDialogRoutePlanner::ID_IMPORT_QGC, "both.waypoints",
         "QGC WPL 110\r\n0\t1\t0\t16\t0\t0\t0\t0\t47.5\t8.5x\t488\t1\r\n1\t0\t3\t177\t1\t5\t0\t0\t0\t0\t0\t1\r\n"
         "2\t0\t3\t16\t0\t0\t0\t0\t47.6\t8.6\t20\t1\r\n",
         1, QStringLiteral("1 mission item lines refused: 1 ") + qgcItem +
                QStringLiteral("; 1 mission item lines passed over: 1 ") + noPlace,
         47.6, 8.6, {QStringLiteral("WPT001")}, "The refused records and those passed over were left out of the route."},
        {"qgc, only items that name no place", CDialogRoutePlanner::ID_IMPORT_QGC, "actions.waypoints",
         "QGC WPL 110\r\n0\t1\t3\t178\t1\t5\t-1\t0\t0\t0\t0\t1\r\n1\t0\t3\t20\t0\t0\t0\t0\t0\t0\t0\t1\r\n", 0,
         QStringLiteral("2 mission item lines passed over: 2 ") + noPlace},
        {"qgc, no header", CDialogRoutePlanner::ID_IMPORT_QGC, "plain.waypoints", "0\t1\t0\t16\t0\t0\t0\t0\t47.5\t8.5\t20\t1\r\n",
         0, QStringLiteral("its first line is no mission file header (\"QGC WPL\")")},
        {"gpx, none", CDialogRoutePlanner::ID_IMPORT_GPX, "none.gpx",
         "<gpx><rte><rtept lat=\"x\" lon=\"4\"/><rtept lon=\"4\"/><rtept lat=\"95\" lon=\"4\"/></rte></gpx>", 0,
         QStringLiteral("3 GPX route points (rtept) refused: 2 without a lat and lon that are numbers, 1 ") + offEarth},
        {"gpx, mixed", CDialogRoutePlanner::ID_IMPORT_GPX, "mixed.gpx",
         "<gpx><rte><rtept lat=\"52.5\" lon=\"4.25\"><name>A</name></rtept><rtept lat=\"\" lon=\"4\"/>"
         "<rtept lat=\"-5.1\" lon=\"-179.9\"><name>D</name></rtept></rte></gpx>",
         2, QStringLiteral("1 GPX route points (rtept) refused: 1 without a lat and lon that are numbers"), -5.1, -179.9},
        {"gpx, waypoints only", CDialogRoutePlanner::ID_IMPORT_GPX, "wpt.gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>", 0,
         QStringLiteral("it holds no GPX route points (rtept)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chosen = folder + QLatin1Char('/') + QLatin1String(c.file);
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        CRoute route;
        // Two names no reader would produce tell a kept route from one that was read. The count
        // alone would not do, since some of the files also give two points.
        AddPoint(route, 10.0, 10.0)->name = QStringLiteral("Kept1");
        AddPoint(route, 10.5, 10.5)->name = QStringLiteral("Kept2");
        CDialogRoutePlanner planner(&route, context);
        planner.show();
        // The user reads each box and presses OK.
        QStringList boxes;
        QTimer user;
        // Plays the user, as in the export test: the import command blocks until each box is
        // answered. More than one box would show up as a second entry in boxes.
        QObject::connect(&user, &QTimer::timeout, [&boxes, &c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << box->text();
            if (QByteArray(c.what) == "nmea, none")
                bvtest::SaveScreen(box, QStringLiteral("route-import-nothing-read"));
            if (QByteArray(c.what) == "qgc, refused and no place")
                bvtest::SaveScreen(box, QStringLiteral("route-import-mission-no-place"));
            box->button(QMessageBox::Ok)->click();
        });
        user.start(10);
        const std::size_t logged = log.Lines(QStringLiteral("General")).size();
        planner.OnCommand(c.importId);
        user.stop();
        QStringList lines;
        const auto all = log.Lines(QStringLiteral("General"));
        for (std::size_t i = logged; i < all.size(); ++i)
            lines << all[i].text;
        // With no record read the route, its names and the planner's rows must all be as before;
        // otherwise the points read replace the route and the two kept points are gone.
        if (c.read == 0) {
            const QString text = QStringLiteral("Nothing was read from [%1]: %2.").arg(chosen, c.why);
            EXPECT_EQ(boxes, QStringList{text + QStringLiteral("\n\nThe route was left as it was.")});
            EXPECT_EQ(lines, QStringList{QStringLiteral("[Route] ") + text});
            EXPECT_EQ(Names(route), (QStringList{QStringLiteral("Kept1"), QStringLiteral("Kept2")}));
            EXPECT_EQ(planner.List()->rowCount(), 2);
        } else {
            // The count is filled in first and takes %1. The second call then fills the lowest
            // places left, %2 and %3, with path and reason in one pass.
            const QString text = QStringLiteral("%1 waypoint(s) read from [%2]; %3.").arg(c.read).arg(chosen, c.why);
            EXPECT_EQ(boxes, QStringList{text + QStringLiteral("\n\n") + QLatin1String(c.tail)});
            EXPECT_EQ(lines, QStringList{QStringLiteral("[Route] ") + text});
            // Fatal on purpose: the last point is taken by index read - 1 below, which is valid
            // only if the count is right.
            ASSERT_EQ(route.GetCount(), c.read);
            if (!c.names.isEmpty()) {
                // Mission points are numbered by the points kept, not by the index in the file: in
                // "mission.waypoints" the item with index 5 becomes WPT003, because three items
                // before it were passed over.
                EXPECT_EQ(Names(route), c.names);
            }
            EXPECT_NEAR(route.GetAt(c.read - 1)->latitude, c.lastLat, 1e-9);
            EXPECT_NEAR(route.GetAt(c.read - 1)->longitude, c.lastLon, 1e-9);
            EXPECT_EQ(planner.List()->rowCount(), c.read);
        }
    }
}

// The planner opens modal windows and goes on with its route when they close: a selection of
// sections or waypoints, a question, a file choice. A route the project deletes meanwhile is let
// go then: nothing is added to it, cleared, removed, read into it or written from it (the memory
// checker sees any access), and the planner's list is emptied.
TEST_F(RouteWindows, RouteDeletedWhileAModalWindowIsOpenIsLeftAlone)
{
    // One waypoint and one section are put into the project so that both selection windows have an
    // entry to choose. With nothing to choose, nothing would be added and the cases would prove
    // nothing.
    auto* buoy = new CWaypoint;
    buoy->name = QStringLiteral("Buoy");
    waypoints.AddRenamingDuplicate(buoy);
    sections.Add(new CSection(500000, 5700000, 500500, 5700000));
    sections.GetAt(0)->name = QStringLiteral("S1");
    const QString readable = folder + QStringLiteral("/readable.txt");
    CRoute written;
    AddPoint(written, 52.0, 4.0);
    // The import needs a file that reads without trouble. Then the only reason for nothing being
    // read is that the route is gone.
    ASSERT_EQ(CFileNmea::WriteRoute(readable, &written), 0);
    const QString unwritten = folder + QStringLiteral("/unwritten.txt");

    // Owned by the test, which stands in for the project here. Resetting it is the deletion, and a
    // null pointer afterwards shows that the modal action really ran.
    std::unique_ptr<CRoute> route;
    // Chooses every entry of a selection window, deletes the route and accepts.
    const auto select = [&route](QDialog* dialog) {
        if (auto* all = dialog->findChild<QPushButton*>(QStringLiteral("selectAll")))
            all->click();
        if (auto* list = dialog->findChild<QListWidget*>(QStringLiteral("waypoints")))
            list->item(0)->setSelected(true);
        route.reset();
        dialog->accept();
    };
    const auto answerYes = [&route](QMessageBox* box) {
        route.reset();
        box->button(QMessageBox::Yes)->click();
    };
    struct Case {
        const char* what;
        int command;
        std::function<void()> modal;   // arranges what happens while the window is open
    };
    // The file choice is a hook and not a window, so the import and export cases replace the hook
    // and delete the route inside it. These hooks refer to locals of the test, and the last one
    // stays installed until TearDown resets them.
    const Case cases[] = {
        {"add sections", CDialogRoutePlanner::IDC_ADD_SECTIONS, [&] { WhenModalOpens<QDialog>(select); }},
        {"add waypoints", CDialogRoutePlanner::IDC_ADD_WAYPOINTS, [&] { WhenModalOpens<QDialog>(select); }},
        {"clear", CDialogRoutePlanner::ID_CLEAR_ROUTE, [&] { WhenModalOpens<QMessageBox>(answerYes); }},
        {"remove", CDialogRoutePlanner::ID_REMOVE, [&] { WhenModalOpens<QMessageBox>(answerYes); }},
        {"import", CDialogRoutePlanner::ID_IMPORT_NMEA, [&] {
             ProjectDialogHooks().chooseFile = [&](QWidget*, bool, const QString&, const QString&) {
                 route.reset();
                 return readable;
             };
         }},
        {"export", CDialogRoutePlanner::ID_EXPORT_NMEA, [&] {
             ProjectDialogHooks().chooseFile = [&](QWidget*, bool, const QString&, const QString&) {
                 route.reset();
                 return unwritten;
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new route, as the one before was deleted. The planner is made after it
        // and is the only holder of a pointer to it besides the test.
        route = std::make_unique<CRoute>();
        AddPoint(*route, 51.0, 3.0);
        AddPoint(*route, 51.1, 3.1);
        CDialogRoutePlanner planner(route.get(), context);
        // Removal asks its question only about selected points, so both rows are selected
        // beforehand.
        SelectRows(planner.List(), {0, 1});
        c.modal();
        planner.OnCommand(c.command);
        EXPECT_FALSE(route) << "the window was not opened";
        // The planner has to learn of the deletion itself: its pointer is null afterwards instead
        // of pointing at freed memory, and its list shows no rows of points that are gone.
        EXPECT_EQ(planner.GetRoute(), nullptr);
        EXPECT_EQ(planner.List()->rowCount(), 0);
        EXPECT_TRUE(shown.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(unwritten));
}

TEST_F(RouteWindows, TransferRefusesShortAndLongRoutesAndRoutesWithoutAnAutopilot)
{
    CRoute route;
    AddPoint(route, 52.0, 4.0);
    // Made while the device list is still empty, so the transfer button is off from the start.
    CDialogRoutePlanner noDevice(&route, context);
    EXPECT_FALSE(noDevice.TransferButton()->isEnabled());
    EXPECT_FALSE(noDevice.HasAutopilot());

    CDeviceConfig sounder, autopilot;
    // The first device is of another type, so the planner has to look through the whole list and
    // not only at its head.
    sounder.typeMask = 0x2;
    autopilot.typeMask = 0x4080;
    autopilot.pluginName = QStringLiteral("MAVLink AutoPilot");
    devices = {&sounder, &autopilot};
    struct Case {
        int points;
        const char* message;
    };
    // The limits are checked before the plug-in: one point and 501 points get the message about
    // the length although no plug-in is loaded either. Two and 500 are the ends of the permitted
    // range and get as far as the plug-in message.
    const Case cases[] = {
        {1, "Failed to transfer route, the route needs at least two waypoints!"},
        {2, "Failed to transfer route, you have to load an autopilot plugin first!"},
        {500, "Failed to transfer route, you have to load an autopilot plugin first!"},
        {501, "Failed to transfer route, the route exceeds the maximum of 500 waypoints!"},
    };
    for (const Case& c : cases) {
        CRoute r;
        for (int i = 0; i < c.points; ++i)
            AddPoint(r, 52.0 + i * 1e-4, 4.0);
        ASSERT_EQ(r.GetCount(), c.points);
        CDialogRoutePlanner planner(&r, context);
        // The button goes by the configured devices. An autopilot in the list is enough to enable
        // it, even with no plug-in loaded; that is found out only on the click.
        EXPECT_TRUE(planner.TransferButton()->isEnabled());
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(planner.TransferButton(), Qt::LeftButton);
        EXPECT_EQ(ok.texts, QStringList{QString::fromLatin1(c.message)}) << c.points;
        EXPECT_TRUE(planner.TransferButton()->isEnabled());
    }

    // The autopilot log: the message without a Dynautics plug-in or file; the file when both are there.
    CDialogRoutePlanner planner(&route, context);
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        planner.OnCommand(CDialogRoutePlanner::ID_SHOW_AUTOPILOT_LOG);
        EXPECT_EQ(ok.texts, QStringList{"Could not find the logfile for the selected autopilot plugin or no plugin loaded."});
    }
    // The name is changed on the device the planner already knows, without making a new planner.
    // The device is thus looked at when the command is given and not when the planner is built.
    autopilot.pluginName = QStringLiteral("Dynautics Autopilot");
    QDir().mkpath(GetTempFolder());
    const QString log = AppendBackslash(GetTempFolder()) + QStringLiteral("DynauticsAutopilot.log");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("upload\n");
    file.close();
    planner.OnCommand(CDialogRoutePlanner::ID_SHOW_AUTOPILOT_LOG);
    EXPECT_EQ(shown, QStringList{log});
    // The log lies in the program's temporary folder and not in the folder of this test, so it is
    // removed to keep it from being found by a later run.
    QFile::remove(log);
}

TEST_F(RouteWindows, RouteOptionsEnableStoreAndCancel)
{
    CRoutes routes;
    CRouteSettings stored;
    stored.lineWidth = 7;          // not in the list
    stored.textColor = 0x112233;
    stored.displayBlobAtStart = 0;
    config.SetRoute(stored);
    {
        CDialogRouteOptions dialog(&config, &routes);
        dialog.show();
        auto* width = dialog.findChild<QComboBox*>(QStringLiteral("1015"));
        // A width of 7 has no entry, so the list falls back to "1 px". Accepting stores what is
        // shown, which is why the stored width is 1 further down and not 7.
        EXPECT_EQ(width->currentText(), QStringLiteral("1 px"));
        // Without the start blob its size is off; without "Display Routes" everything is.
        EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("1017"))->isEnabled());
        EXPECT_TRUE(dialog.findChild<QComboBox*>(QStringLiteral("1175"))->isEnabled());
        bvtest::SaveScreen(&dialog, QStringLiteral("route_display_options"));
        dialog.findChild<QCheckBox*>(QStringLiteral("1719"))->click();
        for (const char* id : {"1720", "1721", "1015", "1175", "1017", "1179", "1083", "1718", "1194", "1163"})
            EXPECT_FALSE(dialog.findChild<QWidget*>(QLatin1String(id))->isEnabled()) << id;
        // No number at all in the size field. It is not refused: accept closes the dialog and the
        // size is stored as 0.
        dialog.findChild<QLineEdit*>(QStringLiteral("1179"))->setText(QStringLiteral("big"));
        dialog.accept();
    }
    // "Display Routes" is a property of the project's routes, not of the stored settings, so it is
    // looked up in routes while the rest is read back from the configuration.
    EXPECT_FALSE(routes.visible);
    CRouteSettings after;
    config.GetRoute(after);
    EXPECT_EQ(after.lineWidth, 1);
    EXPECT_EQ(after.sizeFont, 0);
    EXPECT_EQ(after.textColor, 0x112233u);
    EXPECT_EQ(after.displayBlobAtStart, 0);

    // Load Defaults stores at once; Cancel puts back what was there when the window opened.
    {
        CDialogRouteOptions dialog(&config, &routes);
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        // The settings are read back while the dialog is still open, which shows that the defaults
        // go to the configuration without waiting for OK. "Display Routes" is no part of them and
        // stays unchecked.
        dialog.OnLoadDefaults();
        CRouteSettings now;
        config.GetRoute(now);
        EXPECT_EQ(now, CRouteSettings());
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("1719"))->isChecked());
        dialog.reject();
    }
    CRouteSettings cancelled;
    config.GetRoute(cancelled);
    // Cancel returns to the settings this second dialog was opened with, those stored by the first
    // one, and not to the defaults loaded in between.
    EXPECT_EQ(cancelled, after);
}

TEST_F(RouteWindows, WaypointEditorGridEntryStyleAndRefusals)
{
    CGlobalSettings globals;
    // With the projection in use the two position fields take grid coordinates, northing first and
    // easting second. The label "Northing:" confirms the mode before anything is typed.
    globals.useProjection = 1;
    config.SetGlobals(globals);
    CWaypoint waypoint;
    waypoint.name = QStringLiteral("Old");
    waypoint.symbol = 9999;                // not in the set
    waypoint.backColor = 0xFF00FF00u;      // transparent green
    {
        CDialogWaypoint dialog(&waypoint, 0, nullptr, &cfg, &config);
        dialog.show();
        // An unknown symbol leaves the list without a selection rather than falling on some other
        // symbol.
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("1020"))->currentIndex(), -1);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1099"))->text(), QStringLiteral("Northing:"));
        // The top byte 0xFF of the background colour is the transparent state, shown by this check
        // box. Unchecking it below leaves 0x00FF00: the colour itself is untouched.
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("1164"))->isChecked());
        auto* first = dialog.findChild<CEditLatLon*>(QStringLiteral("1022"));
        auto* second = dialog.findChild<CEditLatLon*>(QStringLiteral("1023"));
        first->setText(QStringLiteral("5705123.456"));
        second->setText(QStringLiteral("512345.678"));
        dialog.findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Buoy 3"));
        dialog.findChild<QCheckBox*>(QStringLiteral("1164"))->setChecked(false);
        bvtest::SaveScreen(&dialog, QStringLiteral("waypoint_editor_grid"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The editor stores WGS84, so the position is converted back to the grid. Mixing up the two
    // fields would show at once, since northing and easting differ by some 5 million metres.
    const auto [easting, northing] = Grid(&waypoint);
    EXPECT_NEAR(northing, 5705123.456, 1e-3);
    EXPECT_NEAR(easting, 512345.678, 1e-3);
    EXPECT_EQ(waypoint.name, QStringLiteral("Buoy 3"));
    EXPECT_EQ(waypoint.backColor, 0x00FF00u);   // the transparency bits cleared
    {
        CDialogWaypoint again(&waypoint, 0, nullptr, &cfg, &config);
        // A second editor on the same waypoint shows the very digits that were typed: the three
        // decimals survive the way through WGS84 and back.
        EXPECT_EQ(again.findChild<CEditLatLon*>(QStringLiteral("1022"))->text(), QStringLiteral("5705123.456"));
        EXPECT_EQ(again.findChild<CEditLatLon*>(QStringLiteral("1023"))->text(), QStringLiteral("512345.678"));
        // The placeholder is no file; a file that is no picture is not opened.
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        again.OnShowPhoto();
        const QString script = folder + QStringLiteral("/photo.sh");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch hacked\n");
        file.close();
        again.findChild<QLineEdit*>(QStringLiteral("1179"))->setText(script);
        again.OnShowPhoto();
        // One answerer serves both calls, so the texts come in order: first the placeholder, then
        // the script, which exists but holds no picture.
        EXPECT_EQ(ok.texts, (QStringList{"You did not specify a valid filename.", "Failed to display image file"}));
    }

    // An address search, then Cancel: the old position, the name written before the search stays.
    CDialogWaypoint::AddressSearch() = [](QWidget*, double& lat, double& lon) {
        lat = -10.0;
        lon = 20.0;
        return true;
    };
    const double oldLat = waypoint.latitude;
    {
        CDialogWaypoint dialog(&waypoint, 0, nullptr, &cfg, &config);
        dialog.findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Found"));
        dialog.OnFindAddress();
        // The found position goes into the waypoint at once, before OK. Cancel can therefore not
        // simply leave the waypoint alone; it has to put back the position it had when the editor
        // opened.
        EXPECT_EQ(waypoint.latitude, -10.0);
        dialog.reject();
    }
    EXPECT_EQ(waypoint.latitude, oldLat);
    EXPECT_EQ(waypoint.name, QStringLiteral("Found"));

    // A new record whose name is taken closes with OK but is not appended; mode 1 edits style only.
    CWaypoint* taken = waypoints.AddNew();
    CWaypoint fresh;
    fresh.name = taken->name;
    {
        CDialogWaypoint dialog(&fresh, 0, &waypoints, &cfg, &config);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // OK closes the editor without complaint, so the count is the only sign that the second record
    // of that name was turned down.
    EXPECT_EQ(waypoints.GetCount(), 1);
    CDialogWaypoint style(&fresh, 1, &waypoints, &cfg, &config);
    for (const char* id : {"1024", "1022", "1023", "1376"})
        EXPECT_FALSE(style.findChild<QWidget*>(QLatin1String(id))->isEnabled()) << id;
}

// A rename closed with OK stores the position the editor was opened with, bit for bit, in every
// display style and as grid coordinates: the rounded texts are not read back while they stand.
TEST_F(RouteWindows, WaypointEditorOkWithoutAMoveKeepsThePositionBitForBit)
{
    struct Case {
        int style;
        int projection;
        double latitude, longitude;
    };
    const double seconds = 52.0 + 30.0 / 60.0 + 59.99 / 3600.0;   // 52°30'59.99"
    // Each position has more digits than its text can carry, so reading the text back would change
    // it. The first longitude is the sharpest: 4 degrees 59 minutes 59.99995 seconds, rounded to
    // three decimals of a second, turns into 5 degrees. The last row does the same check through
    // grid coordinates.
    const Case cases[] = {
        {2, 0, seconds, 4.0 + 59.0 / 60.0 + 59.99995 / 3600.0},
        {1, 0, seconds, -(3.0 + 0.123456789 / 60.0)},
        {0, 0, -51.123456789012, 3.987654321098},
        {2, 1, 51.123456789012, 3.987654321098},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " grid " << c.projection);
        CUnitsSettings unitsSettings;
        // Settings are read, changed in one field and written back, so the rest of the units and
        // global settings stay as they were.
        config.GetUnits(unitsSettings);
        unitsSettings.displayFormat = c.style;
        config.SetUnits(unitsSettings);
        CGlobalSettings globals;
        config.GetGlobals(globals);
        globals.useProjection = c.projection;
        config.SetGlobals(globals);
        CWaypoint waypoint;
        waypoint.name = QStringLiteral("Pier head");
        waypoint.latitude = c.latitude;
        waypoint.longitude = c.longitude;
        // The style fields get values of their own, so that an editor writing back something else
        // on OK is noticed. The background keeps its top byte here, because the transparency box
        // is left alone.
        waypoint.label = false;
        waypoint.textColor = 0x123456;
        waypoint.backColor = 0xFF00FF00u;
        waypoint.description = QStringLiteral("kept");
        const CWaypoint before = waypoint;
        {
            CDialogWaypoint dialog(&waypoint, 0, nullptr, &cfg, &config);
            dialog.show();
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("1024"));
            name->setFocus();
            // The old name is selected so that the typing replaces it. Real key strokes are used,
            // and the position fields are never typed into, which is the condition for the stored
            // position to stay.
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Pier head N"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(waypoint.name, QStringLiteral("Pier head N"));
        // The bits are compared because a tolerance would hide the very rounding looked for here.
        // On failure the difference in degrees is printed.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(waypoint.latitude), std::bit_cast<std::uint64_t>(before.latitude))
            << waypoint.latitude - before.latitude;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(waypoint.longitude), std::bit_cast<std::uint64_t>(before.longitude))
            << waypoint.longitude - before.longitude;
        EXPECT_EQ(waypoint.symbol, before.symbol);
        EXPECT_EQ(waypoint.label, before.label);
        EXPECT_EQ(waypoint.textColor, before.textColor);
        EXPECT_EQ(waypoint.backColor, before.backColor);
        EXPECT_EQ(waypoint.photoFile, before.photoFile);
        EXPECT_EQ(waypoint.description, before.description);
        EXPECT_EQ(waypoint.visible, before.visible);
    }
}

TEST_F(RouteWindows, WaypointManagerCommandsUndoAndVisibility)
{
    for (int i = 0; i < 3; ++i)
        AddPoint(waypoints, 51.0 + i * 0.1, 3.0)->symbol = 18;
    CDialogWaypoints dialog(&waypoints, &cfg, &config);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* list = dialog.List();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("WPT002"));
    EXPECT_EQ(list->item(1, 4)->text(), QStringLiteral("N 51.10000000"));
    // Nothing is selected yet and nothing has been changed, so both commands start out disabled.
    EXPECT_FALSE(dialog.Action(CDialogWaypoints::ID_REMOVE)->isEnabled());
    EXPECT_FALSE(dialog.Action(CDialogWaypoints::ID_UNDO)->isEnabled());

    // Editing three: only their style changes.
    SelectRows(list, {0, 1, 2});
    // The editor is opened for several waypoints at once. Label and transparency are set through
    // their check boxes, and the background 0x00FFFF becomes 0xFF00FFFF because the transparent
    // box is checked.
    WhenModalOpens<CDialogWaypoint>([](CDialogWaypoint* editor) {
        auto* symbols = editor->findChild<QComboBox*>(QStringLiteral("1020"));
        symbols->setCurrentIndex(3);
        editor->SetColors(0x0000FF, 0x00FFFF);
        editor->findChild<QCheckBox*>(QStringLiteral("1164"))->setChecked(true);
        editor->findChild<QCheckBox*>(QStringLiteral("1640"))->setChecked(false);
        editor->accept();
    });
    dialog.OnCommand(CDialogWaypoints::ID_EDIT);
    for (int i = 0; i < 3; ++i) {
        const CWaypoint* w = waypoints.GetAt(i);
        // Names and positions are still those of each single waypoint; taking them from the editor
        // would have made all three alike. The symbol is only checked to be no longer 18, the
        // value given to each at the start.
        EXPECT_EQ(w->name, QString::asprintf("WPT%03d", i + 1));
        EXPECT_DOUBLE_EQ(w->latitude, 51.0 + i * 0.1);
        EXPECT_NE(w->symbol, 18);
        EXPECT_EQ(w->textColor, 0x0000FFu);
        EXPECT_EQ(w->backColor, 0xFF00FFFFu);
        EXPECT_FALSE(w->label);
    }

    // Remove, then undo; undo stays enabled until the history is empty.
    SelectRows(list, {0, 2});
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(yes.texts, QStringList{"Are you sure you want to delete the selected waypoint(s) from the waypoints list?"});
    }
    EXPECT_EQ(Names(waypoints), QStringList{"WPT002"});
    dialog.OnCommand(CDialogWaypoints::ID_UNDO);
    // Two steps are in the history, the edit and the removal. The first undo brings the waypoints
    // back, with their new style; the second takes back the style, so the symbol is 18 again and
    // the history is empty.
    EXPECT_EQ(waypoints.GetCount(), 3);
    EXPECT_TRUE(dialog.Action(CDialogWaypoints::ID_UNDO)->isEnabled());
    dialog.OnCommand(CDialogWaypoints::ID_UNDO);
    EXPECT_EQ(waypoints.GetAt(0)->symbol, 18);
    EXPECT_FALSE(dialog.Action(CDialogWaypoints::ID_UNDO)->isEnabled());

    // The check box hides without an undo step; Toggle Visibility is one.
    list->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(waypoints.GetAt(1)->visible);
    EXPECT_FALSE(dialog.Action(CDialogWaypoints::ID_UNDO)->isEnabled());
    SelectRows(list, {1});
    dialog.OnCommand(CDialogWaypoints::ID_TOGGLE);
    // The waypoint had been hidden by its check box, so the toggle makes it visible. The row must
    // still be selected afterwards, so that the command can be given again.
    EXPECT_TRUE(waypoints.GetAt(1)->visible);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(dialog.Action(CDialogWaypoints::ID_UNDO)->isEnabled());

    // Select All twice clears the selection again.
    dialog.OnCommand(CDialogWaypoints::ID_SELECT_ALL);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    dialog.OnCommand(CDialogWaypoints::ID_SELECT_ALL);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 0);

    // Add: no vessel, nothing; with one, the editor opens on a new waypoint there.
    haveVessel = false;
    // No action is armed for this command: if an editor opened without a vessel, the test would
    // hang here instead of going on to the count.
    dialog.OnCommand(CDialogWaypoints::ID_ADD);
    EXPECT_EQ(waypoints.GetCount(), 3);
    haveVessel = true;
    WhenModalOpens<CDialogWaypoint>([](CDialogWaypoint* editor) {
        editor->findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Vessel"));
        editor->accept();
    });
    dialog.OnCommand(CDialogWaypoints::ID_ADD);
    ASSERT_EQ(waypoints.GetCount(), 4);
    EXPECT_EQ(waypoints.GetAt(3)->name, QStringLiteral("Vessel"));
    // The latitude of the fixture's vessel, so the new waypoint starts at the vessel and keeps
    // that position through the editor's OK.
    EXPECT_NEAR(waypoints.GetAt(3)->latitude, 51.5, 1e-6);
    EXPECT_EQ(list->rowCount(), 4);
    bvtest::SaveScreen(&dialog, QStringLiteral("waypoint_manager"));

    // Cancel keeps every change.
    dialog.reject();
    EXPECT_EQ(waypoints.GetCount(), 4);

    CWaypoints empty;
    CDialogWaypoints none(&empty, &cfg, &config);
    // An empty list leaves nothing to edit or select, so these commands are off without a
    // selection ever having been made.
    EXPECT_FALSE(none.Action(CDialogWaypoints::ID_EDIT)->isEnabled());
    EXPECT_FALSE(none.Action(CDialogWaypoints::ID_SELECT_ALL)->isEnabled());
}

// While the manager's question is open, something else removes one of the waypoints chosen (the
// list is changed by more than the manager's own commands). Yes removes the chosen waypoint that
// is still there, and nothing is done to the one already gone.
TEST_F(RouteWindows, WaypointManagerRemovesOnlyTheChosenWaypointsThatOutliveItsQuestion)
{
    for (int i = 0; i < 3; ++i)
        AddPoint(waypoints, 51.0 + i * 0.1, 3.0);
    CDialogWaypoints dialog(&waypoints, &cfg, &config);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Rows 0 and 2 are chosen, so WPT002 is the one that must survive in every case.
    SelectRows(dialog.List(), {0, 2});
    QStringList asked;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked << box->text();
        // Removed straight from the list and before Yes is pressed, so the manager's choice goes
        // stale while it waits. After the answer it has to compare what was chosen with what the
        // list still holds.
        waypoints.Remove(waypoints.GetAt(2));
        box->button(QMessageBox::Yes)->click();
    });
    driver.start(20);
    dialog.OnCommand(CDialogWaypoints::ID_REMOVE);
    driver.stop();
    EXPECT_EQ(asked, QStringList{"Are you sure you want to delete the selected waypoint(s) from the waypoints list?"});
    // WPT003 went while the question was open and WPT001 by the answer. Had the manager removed by
    // row number instead, the shorter list could have cost it WPT002.
    EXPECT_EQ(Names(waypoints), QStringList{"WPT002"});
    ASSERT_EQ(dialog.List()->rowCount(), 1);
    EXPECT_EQ(dialog.List()->item(0, 0)->text(), QStringLiteral("WPT002"));
    // The latitude belongs to the second point added, 51.0 + 0.1, so the record left is the right
    // one and not just one that carries its name.
    EXPECT_DOUBLE_EQ(waypoints.GetAt(0)->latitude, 51.1);
}
