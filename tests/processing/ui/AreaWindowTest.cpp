// The Area tool's window: its texts for known polygons, its plane values against python3-shapely,
// its ellipsoidal values in geographic projects against GeographicLib's Planimeter, a project in
// US survey feet, and the window as the map's Area tool opens and Esc hides it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <memory>
#include <random>

#include "CanvasTestSupport.h"
#include "SoundingsTestSupport.h"
#include "acquisition/GlobalOptions.h"
#include "canvas/ShapePolyline.h"
#include "project/Comments.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "processing/ui/DialogArea.h"
#include "project/Areas.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/ProjectLists.h"
#include "support/GuiSupport.h"

using soundingtest::CAppFixture;

namespace {

// Vertices go in as a polyline and come back as the texts a CDialogArea shows: AreaPolyline builds
// the line, and Measure lends it to the window for one UpdateValues and returns the four results
// as AreaTexts. The two comparisons with outside programs send the outlines of RandomPolygons both
// to the program and to the static Plane or Geodesic function, so the expected numbers come from
// independent code. Where a project matters, its coordinate system and units are set before the
// window is constructed. The last test feeds mouse events to a CSurveyView instead, after filling
// the global MapContext and ProjectLists that it clears again at the end.
std::unique_ptr<CShapePolyline> AreaPolyline(const std::vector<CDialogArea::Point>& points)
{
    auto line = std::make_unique<CShapePolyline>();
    for (const auto& p : points)
        line->AddPoint(p.x, p.y, 0.0);
    return line;
}

struct AreaTexts {
    // Measure fills these by position, so their order must match its return list.
    QString length, bearing, area, perimeter;
};

AreaTexts Measure(CDialogArea& window, const std::vector<CDialogArea::Point>& points)
{
    const auto line = AreaPolyline(points);
    window.SetSource(line.get());
    window.UpdateValues();
    // The window was lent a bare pointer and the line dies when this function returns, so the
    // source is withdrawn first. The texts are read afterwards, which relies on them outliving
    // their source.
    window.SetSource(nullptr);
    return {window.Text(CDialogArea::IDC_LENGTH), window.Text(CDialogArea::IDC_BEARING),
            window.Text(CDialogArea::IDC_AREA), window.Text(CDialogArea::IDC_PERIMETER)};
}

// Star-shaped (so simple) polygons around a centre, with random radii and angles.
std::vector<std::vector<CDialogArea::Point>> RandomPolygons(int count, double cx, double cy, double scale)
{
    // The fixed seed repeats the same engine sequence on each run, so a failing index can be
    // looked into again.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<CDialogArea::Point>> polygons;
    for (int k = 0; k < count; ++k) {
        // The draw lies in [0, 1), so n runs from 3 to 14: 0.0 gives a triangle, 0.99 gives 3 + 11
        // = 14 vertices.
        const int n = 3 + static_cast<int>(unit(random) * 12);
        std::vector<double> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(unit(random) * 2.0 * M_PI);
        // Ascending angles take the vertices once round the centre, counter-clockwise; unsorted,
        // the edges would jump back and forth across the figure.
        std::sort(angles.begin(), angles.end());
        std::vector<CDialogArea::Point> polygon;
        for (double a : angles) {
            // With a scale of 250 the radius runs from 50 to just under 300. The 0.2 keeps
            // vertices from crowding together at the centre.
            const double r = scale * (0.2 + unit(random));
            polygon.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

} // namespace

TEST(AreaWindow, TextsOfKnownPolygonsInAMetreProject)
{
    CAppFixture f;
    CDialogArea window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Area Calculation"));
    // Before a first measurement the values read N/A, not zero; the unit labels are filled from
    // the start.
    for (int id : {CDialogArea::IDC_LENGTH, CDialogArea::IDC_BEARING, CDialogArea::IDC_AREA, CDialogArea::IDC_PERIMETER})
        EXPECT_EQ(window.Text(id), QStringLiteral("N/A")) << id;
    EXPECT_EQ(window.Text(CDialogArea::IDC_BEARING_UNIT), QStringLiteral("degrees"));
    EXPECT_FALSE(window.Text(CDialogArea::IDC_LENGTH_UNIT).isEmpty());

    const double e = 500000.0, n = 5800000.0;
    // Length and bearing belong to the last segment, while the perimeter includes the closing
    // edge. The triangle ends with 100 m due north, so 100.000 and 0.0, and its perimeter is 100 +
    // 100 + 141.421. Clicked the other way it ends westwards, at 270.0. Two vertices count there
    // and back: 2 x 4.243 = 8.485 after rounding. A single vertex has no segment but still gives
    // numbers.
    struct Case {
        const char* what;
        std::vector<CDialogArea::Point> points;
        const char *length, *bearing, *area, *perimeter;
    } cases[] = {
        {"one vertex", {{e, n}}, "0.000", "270.0", "0.000", "0.000"},
        {"right triangle", {{e, n}, {e + 100, n}, {e + 100, n + 100}}, "100.000", "0.0", "5000", "341.421"},
        {"the same clicked the other way", {{e + 100, n + 100}, {e + 100, n}, {e, n}}, "100.000", "270.0", "5000",
         "341.421"},
        {"segment to the south-west", {{e, n}, {e - 3, n - 3}}, "4.243", "225.0", "0.000", "8.485"},
        {"200 m² square: one decimal", {{e, n}, {e + 10, n}, {e + 10, n + 20}, {e, n + 20}}, "10.000", "270.0", "200.0",
         "60.000"},
        {"12.5 m²: two decimals", {{e, n}, {e + 5, n}, {e + 5, n + 5}}, "5.000", "0.0", "12.50", "17.071"},
    };
    // One window serves the whole table, so a text left over from the previous case would show up
    // as a failure.
    for (const Case& c : cases) {
        const AreaTexts t = Measure(window, c.points);
        EXPECT_EQ(t.length, QString::fromLatin1(c.length)) << c.what;
        EXPECT_EQ(t.bearing, QString::fromLatin1(c.bearing)) << c.what;
        EXPECT_EQ(t.area, QString::fromLatin1(c.area)) << c.what;
        EXPECT_EQ(t.perimeter, QString::fromLatin1(c.perimeter)) << c.what;
    }
    // Shown only for the picture; the measurements above worked on a hidden window.
    window.show();
    bvtest::SaveScreen(&window, QStringLiteral("area_window"));
}

TEST(AreaWindow, PlaneValuesAgreeWithShapely)
{
    BV_REQUIRE_SHAPELY();
    const auto polygons = RandomPolygons(40, 500000.0, 5800000.0, 250.0);
    QByteArray input;
    // One line per polygon, commas between vertices and a blank between coordinates, as the script
    // splits them. Six decimals round a coordinate by at most half a micrometre, which the
    // tolerances below have to absorb.
    for (const auto& polygon : polygons) {
        QStringList coords;
        for (const auto& p : polygon)
            coords << FormatText("%.6f %.6f", p.x, p.y);
        input += coords.join(QLatin1Char(',')).toLatin1() + '\n';
    }
    const char* script = "import sys\n"
                         "from shapely.geometry import Polygon\n"
                         "for line in sys.stdin:\n"
                         "    pts=[tuple(map(float,p.split())) for p in line.strip().split(',')]\n"
                         "    g=Polygon(pts)\n"
                         "    print('%.9f %.9f' % (g.area, g.length))\n";
    // Starts as a failure, so a run that leaves it unset cannot pass for a success.
    int code = -1;
    const QStringList out = QString::fromLatin1(canvastest::RunShapely(QString::fromLatin1(script), input, &code))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(code, 0);
    // The loop below indexes the output by polygon, so a missing line must stop the test here.
    ASSERT_EQ(out.size(), static_cast<qsizetype>(polygons.size()));
    for (size_t i = 0; i < polygons.size(); ++i) {
        const CDialogArea::Values v = CDialogArea::Plane(polygons[i]);
        const double area = out[static_cast<qsizetype>(i)].section(QLatin1Char(' '), 0, 0).toDouble();
        const double length = out[static_cast<qsizetype>(i)].section(QLatin1Char(' '), 1, 1).toDouble();
        // The tolerance is relative because the sizes differ widely: for 100000 m² it allows 0.1
        // m².
        EXPECT_NEAR(v.area, area, 1e-6 * area) << i;
        EXPECT_NEAR(v.perimeter, length, 1e-7 * length) << i;
        // The segment is the last one drawn.
        const auto& a = polygons[i][polygons[i].size() - 2];
        const auto& b = polygons[i].back();
        EXPECT_NEAR(v.length, std::hypot(b.x - a.x, b.y - a.y), 1e-9) << i;
        // With the east difference as first argument atan2 counts clockwise from north. Adding 360
        // and taking the remainder removes negative angles: (-3, -3) gives -135, then 225.
        const double bearing = std::fmod(std::atan2(b.x - a.x, b.y - a.y) * 180.0 / M_PI + 360.0, 360.0);
        EXPECT_NEAR(v.bearing, bearing, 1e-9) << i;
    }
}

TEST(AreaWindow, GeographicProjectsMeasureOnTheEllipsoidAsPlanimeterDoes)
{
    BV_REQUIRE_PEER("Planimeter");
    CAppFixture f;
    f.app.cfg->ResetMapCoordSys();
    // On a projected system the window would measure in the plane and the comparison would mean
    // nothing.
    ASSERT_EQ(f.app.cfg->GetMapCoordSys().projectionMethod, 0);
    CDialogArea window;
    EXPECT_EQ(window.Text(CDialogArea::IDC_LENGTH_UNIT), window.Text(CDialogArea::IDC_PERIMETER_UNIT));

    // Here x is longitude and y latitude, both in degrees, so the radii run from 0.01 to just
    // under 0.06 degrees.
    const auto polygons = RandomPolygons(12, 4.5, 52.0, 0.05);
    for (size_t i = 0; i < polygons.size(); ++i) {
        QByteArray input;
        // Planimeter expects latitude first, hence y before x. Seventeen significant digits carry
        // a double over unchanged, so both sides measure identical vertices.
        for (const auto& p : polygons[i])
            input += FormatText("%.17g %.17g\n", p.y, p.x).toLatin1();
        int code = -1;
        const QString out =
            QString::fromLatin1(bvtest::RunProgram(QStringLiteral("Planimeter"), {QStringLiteral("-p"), QStringLiteral("9")},
                                                   input, &code))
                .trimmed();
        ASSERT_EQ(code, 0);
        const QStringList parts = out.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(parts.size(), 3) << qPrintable(out);
        // The fields are vertex count, perimeter and area. The area's sign tells the direction of
        // travel, which the window does not show, so it is dropped.
        const double perimeter = parts[1].toDouble(), area = std::fabs(parts[2].toDouble());
        const CDialogArea::Values v = CDialogArea::Geodesic(polygons[i]);
        EXPECT_NEAR(v.area, area, 1e-3) << i;
        EXPECT_NEAR(v.perimeter, perimeter, 1e-6) << i;
        // The window shows the same, in metres and square metres.
        const AreaTexts t = Measure(window, polygons[i]);
        // The expected texts are made from Planimeter's numbers, not from Geodesic, so the window
        // is checked independently.
        EXPECT_EQ(t.perimeter, FormatText("%3.3lf", perimeter)) << i;
        EXPECT_EQ(t.area, CDialogArea::FormatArea(area)) << i;
    }
}

TEST(AreaWindow, AFeetProjectShowsFeetThroughMetres)
{
    CAppFixture f;
    CCoordSys feet;
    ASSERT_EQ(f.app.cfg->LoadGrid(2263, feet), 0);   // New York Long Island, US survey feet
    f.app.cfg->SetMapCoordSys(feet);
    ASSERT_EQ(f.app.cfg->GetHorizontalUnits(), 9003);
    CDialogArea window;
    QString feetName;
    f.app.cfg->GetUnitShortName(9003, feetName);
    EXPECT_EQ(window.Text(CDialogArea::IDC_LENGTH_UNIT), feetName);
    QString squareMetre;
    f.app.cfg->GetUnitShortName(9910, squareMetre);
    EXPECT_EQ(window.Text(CDialogArea::IDC_AREA_UNIT), squareMetre);
    const double e = 1000000.0, n = 200000.0;
    // Legs of 1000 feet give a perimeter of 2000 + 1414.214 and an area of 500000 square feet,
    // which is about 46452 m².
    const AreaTexts t = Measure(window, {{e, n}, {e + 1000, n}, {e + 1000, n + 1000}});
    EXPECT_EQ(t.length, QStringLiteral("1000.000"));
    EXPECT_EQ(t.perimeter, QStringLiteral("3414.214"));
    // 500000 square US survey feet, each (1200/3937 m)², in square metres; then in acres.
    EXPECT_EQ(t.area, FormatText("%3.0lf", 500000.0 * (1200.0 / 3937.0) * (1200.0 / 3937.0)));
    CUnitsSettings units;
    f.app.config->GetUnits(units);
    units.areaUnits = 9916;
    f.app.config->SetUnits(units);
    // A second window is built after SetUnits; nothing here relies on an open window noticing the
    // new unit.
    CDialogArea acres;
    QString acreName;
    f.app.cfg->GetUnitShortName(9916, acreName);
    EXPECT_EQ(acres.Text(CDialogArea::IDC_AREA_UNIT), acreName);
    const AreaTexts a = Measure(acres, {{e, n}, {e + 1000, n}, {e + 1000, n + 1000}});
    // 46451.7 m² divided by 4046.8564224 is 11.48 acres.
    EXPECT_EQ(a.area, FormatText("%3.2lf", 500000.0 * (1200.0 / 3937.0) * (1200.0 / 3937.0) / 4046.8564224));
}

TEST(AreaWindow, TheMapsAreaToolShowsTheWindowAndEscHidesIt)
{
    CAppFixture f;
    CChartView chartView;
    CLayers layers;
    CColorSets colorSets;
    CAreas areas;
    CWaypoints waypoints;
    CComments comments;
    CUndoRedo history;
    // Both globals hold bare pointers, here to locals of this test. They are emptied before
    // filling so that nothing set earlier remains.
    CMapContext& c = MapContext();
    c = CMapContext();
    c.config = f.app.config.get();
    c.cfg = f.app.cfg.get();
    c.units = f.app.units.get();
    c.options = f.app.options.get();
    c.colorSets = &colorSets;
    c.layers = &layers;
    c.chartView = &chartView;
    CProjectLists& l = ProjectLists();
    l = CProjectLists();
    l.areas = &areas;
    l.waypoints = &waypoints;
    l.comments = &comments;
    l.layers = &layers;
    l.history = &history;
    l.viewPort = &chartView;
    // As the program plugs it in.
    CSurveyView::areaWindowFactory = [](QWidget* parent) -> IMapToolWindow* { return new CDialogArea(parent); };
    {
        // The view lives in an inner scope so that it is destroyed before the globals it works
        // with are cleared.
        auto view = std::make_unique<CSurveyView>();
        view->resize(800, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // One map unit (metre) per pixel: pixel (x, y) at easting 499600 + x, northing 5800300 - y.
        chartView.SetExtent(499600.0, 5799700.0, 500400.0, 5800300.0);
        view->RedrawAll();
        f.app.options->cursorTool = TOOL_AREA;
        // sendEvent delivers at once, so the view has handled press and release when click
        // returns.
        const auto click = [&](QPoint p) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view.get(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), view->mapToGlobal(QPointF(p)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view.get(), &release);
        };
        // No button is held, so this is hovering and not a drag.
        const auto move = [&](QPoint p) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(view.get(), &e);
        };
        click(QPoint(100, 400));
        move(QPoint(300, 400));
        click(QPoint(300, 400));
        // The third corner is only hovered, not clicked: the measurement follows the cursor. The
        // corners are (499700, 5799900), (499900, 5799900) and (499900, 5800100), so the last
        // segment is 200 m north and the area 200 x 200 / 2.
        move(QPoint(300, 200));
        auto* window = dynamic_cast<CDialogArea*>(view->AreaWindow());
        ASSERT_NE(window, nullptr) << "the Area tool opens its window";
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->Text(CDialogArea::IDC_LENGTH), QStringLiteral("200.000"));
        EXPECT_EQ(window->Text(CDialogArea::IDC_BEARING), QStringLiteral("0.0"));
        EXPECT_EQ(window->Text(CDialogArea::IDC_AREA), QStringLiteral("20000"));
        EXPECT_EQ(window->Text(CDialogArea::IDC_PERIMETER), FormatText("%3.3lf", 400.0 + std::hypot(200.0, 200.0)));
        bvtest::SaveScreen(window, QStringLiteral("area_window_from_the_map"));

        // The key goes to the tool window, not to the view, and still has to switch the map's tool
        // back.
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(f.app.options->cursorTool, TOOL_DRAG_MAP);
        EXPECT_EQ(view->AreaWindow(), window) << "the view keeps the window for the next measurement";
    }
    // The lists and layers named in the globals die with this function, so their addresses must
    // not stay behind for a later test.
    CSurveyView::areaWindowFactory = nullptr;
    ProjectLists() = CProjectLists();
    MapContext() = CMapContext();
}
