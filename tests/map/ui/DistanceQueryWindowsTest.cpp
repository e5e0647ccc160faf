// The Distance tool's and the Info tool's windows driven as a user meets them: texts, values
// against the GeographicLib and PROJ command-line tools, Esc and the close box, the attribute grid
// and turning a shape into a project boundary. Pictures go to build/screens/.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "CanvasTestSupport.h"
#include "acquisition/GlobalOptions.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeText.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "map/ui/DialogDistance.h"
#include "map/ui/DialogQuery.h"
#include "platform/Profile.h"
#include "project/Areas.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// An application with its settings and geodesy, the notifications caught.
struct CAppFixture {
    CSurveyApp app;
    bvtest::CLogCapture notifications;   // what the windows tell the main frame
    CAppFixture()
    {
        app.InitCollections();
        SetAppServices(&notifications);
    }
    ~CAppFixture() { SetAppServices(nullptr); }
};

double Number(const QString& text)
{
    return text.section(QLatin1Char(' '), 0, 0).toDouble();
}

QStringList LabelTexts(QWidget* window)
{
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

TEST(DistanceWindow, TextsBeforeAndAfterAMeasurementOnAGeographicMap)
{
    CAppFixture f;
    f.app.cfg->ResetMapCoordSys();
    CDialogDistance window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Distance and Bearing"));
    const QStringList labels = LabelTexts(&window);
    for (const char* label : {"Northing:", "Easting:", "Latitude:", "Longitude:", "Distance:", "Bearing:",
                              "X-Offset:", "Y-Offset:"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(label))) << label;
    const int ids[] = {1084, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1220, 1221};
    for (int id : ids)
        EXPECT_EQ(window.Text(id), QStringLiteral("N/A")) << id;

    // Along the equator from 0 to 1 degree east.
    window.SetFrom(0.0, 0.0);
    window.SetTo(0.0, 1.0);
    window.Recalculate();
    window.show();
    canvastest::SaveScreen(window.grab().toImage(), QStringLiteral("distance_window_equator"));
    EXPECT_EQ(window.Text(1093), QStringLiteral("90.00"));
    EXPECT_EQ(Number(window.Text(1221)), 0.0);
    EXPECT_EQ(window.Text(1220), window.Text(1092));
    EXPECT_TRUE(window.Text(1092).startsWith(QStringLiteral("111319.49 "))) << qPrintable(window.Text(1092));
    QString latitude, longitude;
    FormatLatitude(0.0, 0, latitude);
    FormatLongitude(1.0, 0, longitude);
    EXPECT_EQ(window.Text(1090), latitude);
    EXPECT_EQ(window.Text(1091), longitude);
    // A geographic map has no grid positions.
    for (int id : {1084, 1085, 1088, 1089})
        EXPECT_EQ(window.Text(id), QStringLiteral("N/A")) << id;
}

// Without the application (no settings, no geodesy) the texts keep what they show.
TEST(DistanceWindow, WithoutSettingsTheTextsStay)
{
    ASSERT_EQ(CSurveyApp::GetApp(), nullptr);
    CDialogDistance window;
    window.SetFrom(0.0, 0.0);
    window.SetTo(0.0, 1.0);
    window.Recalculate();
    for (int id : {1084, 1086, 1092, 1093, 1220, 1221})
        EXPECT_EQ(window.Text(id), QStringLiteral("N/A")) << id;
}

// Distances and the east and north parts against GeodSolve; the bearing is the great-circle course,
// which lies within a fifth of a degree of the ellipsoid's azimuth at these distances.
TEST(DistanceWindow, PairsAgainstGeodSolve)
{
    BV_REQUIRE_PEER("GeodSolve");
    CAppFixture f;
    CCoordSys utm;
    utm.gridId = 32631;   // metres
    f.app.cfg->SetMapCoordSys(utm);
    struct Pair {
        double lat1, lon1, lat2, lon2;
    } pairs[] = {
        {0.0, 0.0, 0.0, 1.0},          {52.0, 4.0, 52.5, 5.0},     {-33.9, 18.4, -34.5, 19.2},
        {60.0, 10.0, 59.0, 10.0},      {10.0, 179.5, 11.0, -179.5}, {51.95, 4.05, 51.9501, 4.0502},
        {-70.0, -60.0, -69.0, -75.0},
    };
    CDialogDistance window;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.lat1 << " " << p.lon1 << " -> " << p.lat2 << " " << p.lon2);
        const QByteArray out = bvtest::RunProgram(
            QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("6")},
            QByteArray::number(p.lat1, 'f', 6) + ' ' + QByteArray::number(p.lon1, 'f', 6) + ' ' +
                QByteArray::number(p.lat2, 'f', 6) + ' ' + QByteArray::number(p.lon2, 'f', 6) + '\n');
        const QList<QByteArray> fields = out.simplified().split(' ');
        ASSERT_EQ(fields.size(), 3) << out.constData();
        const double azimuth = fields[0].toDouble(), s12 = fields[2].toDouble();
        const double azimuth360 = azimuth < 0 ? azimuth + 360.0 : azimuth;

        window.SetFrom(p.lat1, p.lon1);
        window.SetTo(p.lat2, p.lon2);
        window.Recalculate();
        EXPECT_NEAR(Number(window.Text(1092)), s12, 0.011);
        EXPECT_TRUE(window.Text(1092).endsWith(QStringLiteral(" m"))) << qPrintable(window.Text(1092));
        double bearing = Number(window.Text(1093));
        if (bearing - azimuth360 > 180.0)
            bearing -= 360.0;
        EXPECT_NEAR(bearing, azimuth360, 0.2);
        const double east = Number(window.Text(1220)), north = Number(window.Text(1221));
        EXPECT_NEAR(east, std::fabs(s12 * std::sin(azimuth * M_PI / 180.0)), 0.004 * s12 + 0.01);
        EXPECT_NEAR(north, std::fabs(s12 * std::cos(azimuth * M_PI / 180.0)), 0.004 * s12 + 0.01);
        EXPECT_NEAR(std::hypot(east, north), s12, 0.02);
    }
}

// On a projected map the grid texts are the positions in the map system (northing first).
TEST(DistanceWindow, GridPositionsOnAProjectedMap)
{
    BV_REQUIRE_PEER("cs2cs");
    CAppFixture f;
    CCoordSys utm;
    utm.gridId = 32631;
    f.app.cfg->SetMapCoordSys(utm);
    ASSERT_NE(f.app.cfg->GetMapCoordSys().projectionMethod, 0);
    CDialogDistance window;
    window.SetFrom(52.0, 4.0);
    window.SetTo(51.5, 3.25);
    window.Recalculate();
    const QByteArray out =
        bvtest::RunProgram(QStringLiteral("cs2cs"),
                           {QStringLiteral("-f"), QStringLiteral("%.2f"), QStringLiteral("EPSG:4326"),
                            QStringLiteral("EPSG:32631")},
                           "52.0 4.0\n51.5 3.25\n");
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << out.constData();
    const QList<QByteArray> from = lines[0].simplified().split(' '), to = lines[1].simplified().split(' ');
    EXPECT_NEAR(window.Text(1085).toDouble(), from[0].toDouble(), 0.011);
    EXPECT_NEAR(window.Text(1084).toDouble(), from[1].toDouble(), 0.011);
    EXPECT_NEAR(window.Text(1089).toDouble(), to[0].toDouble(), 0.011);
    EXPECT_NEAR(window.Text(1088).toDouble(), to[1].toDouble(), 0.011);
    window.show();
    canvastest::SaveScreen(window.grab().toImage(), QStringLiteral("distance_window_utm"));
}

// Esc and the close box hide the window, keep it for the next measurement, save its place and put
// the map back into Drag Map; without the application the texts stay as they are.
TEST(DistanceWindow, EscAndCloseBoxHideAndReturnToDragMap)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close box");
        CAppFixture f;
        f.app.options->cursorTool = 5;
        QPointer<CDialogDistance> window = new CDialogDistance();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->move(123, 77);
        if (escape)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->close();
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(f.app.options->cursorTool, 8);
        QByteArray placement;
        EXPECT_TRUE(bvplatform::CProfile::GetBinary(QStringLiteral("Distance"), QStringLiteral("WindowPlacement"), placement));
        EXPECT_EQ(placement.size(), 44);
        delete window;

        // The next window opens where the last one was left.
        CDialogDistance next;
        next.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
        EXPECT_EQ(next.pos(), QPoint(123, 77));
    }
}

namespace {

CShapeAttributes* Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto* a = new CShapeAttributes();
    for (const auto& p : pairs)
        a->AddPair(QString::fromUtf8(p.first), QString::fromUtf8(p.second));
    return a;
}

QStringList Rows(QTreeWidget* grid)
{
    QStringList rows;
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = grid->topLevelItem(i);
        rows << QStringLiteral("[%1]").arg(group->text(0));
        for (int j = 0; j < group->childCount(); ++j)
            rows << group->child(j)->text(0) + QLatin1Char('=') + group->child(j)->text(1);
    }
    return rows;
}

CShapePolyline* ThreeVertexPolyline()
{
    auto* line = new CShapePolyline();
    line->AddPoint(100.0, 200.0, 0.0);
    line->AddPoint(150.5, 260.0, 1.0);
    line->AddPoint(210.0, 190.25, 2.0);
    return line;
}

} // namespace

// The grid lists the attributes that have a name and a value; the button is there for polylines
// and polygons only.
TEST(QueryWindow, AttributesAndTheConvertButtonByKind)
{
    CAppFixture f;
    CDialogQuery window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Query Object Information"));
    EXPECT_EQ(window.convertButton->text(), QStringLiteral("Convert shape to boundary"));
    EXPECT_FALSE(window.convertButton->isEnabled());
    EXPECT_EQ(window.grid->topLevelItemCount(), 0);

    struct Case {
        const char* name;
        std::function<CShape*()> make;
        bool enabled;
        QStringList rows;
    };
    const Case cases[] = {
        {"polyline",
         [] {
             CShape* s = ThreeVertexPolyline();
             s->SetAttributes(Attributes({{"Name", "Pier 4"}, {"Depth", ""}, {"", "orphan"}, {"Kind", "jetty"}}));
             return s;
         },
         true, {QStringLiteral("[Shape Attributes]"), QStringLiteral("Name=Pier 4"), QStringLiteral("Kind=jetty")}},
        {"polygon",
         [] {
             auto* s = new CShapePolygon();
             s->AddVertexToRing(new CShapeVertex(0, 0), 0);
             s->SetAttributes(Attributes({{"Layer", "Basin"}}));
             return s;
         },
         true, {QStringLiteral("[Shape Attributes]"), QStringLiteral("Layer=Basin")}},
        {"matrix cell point",
         [] {
             CShape* s = new CShapePoint(1, 2, 3);
             s->SetAttributes(Attributes({{"X", "1.000"}, {"Y", "2.000"}, {"Z", "3.000"}}));
             return s;
         },
         false,
         {QStringLiteral("[Shape Attributes]"), QStringLiteral("X=1.000"), QStringLiteral("Y=2.000"),
          QStringLiteral("Z=3.000")}},
        {"text",
         [] {
             CShape* s = new CShapeText();
             s->SetAttributes(Attributes({{"Text", "Lock"}}));
             return s;
         },
         false, {QStringLiteral("[Shape Attributes]"), QStringLiteral("Text=Lock")}},
        {"polyline without attributes", [] { return ThreeVertexPolyline(); }, true, {}},
        {"nothing", [] { return nullptr; }, false, {}},
    };
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.SetShape(c.make());
        EXPECT_EQ(window.convertButton->isEnabled(), c.enabled);
        EXPECT_EQ(Rows(window.grid), c.rows);
        if (std::string(c.name) == "polyline")
            canvastest::SaveScreen(window.grab().toImage(), QStringLiteral("query_window_polyline"));
    }
}

// A polyline of three vertices and a polygon become a boundary of their vertices, which stays in
// the project whether the boundary dialog is confirmed or cancelled; the map data and the project
// explorer are refreshed afterwards.
TEST(QueryWindow, ConvertShapeToBoundary)
{
    for (int answer : {2, 1}) {
        for (bool polygon : {false, true}) {
            SCOPED_TRACE(testing::Message() << (polygon ? "polygon" : "polyline") << ", dialog answers " << answer);
            CAppFixture f;
            CAreas areas;
            ProjectLists().areas = &areas;
            CArea* edited = nullptr;
            f.app.shellSlots.dialogs[QStringLiteral("CDialogBoundary")] = [&](QWidget*, const CDialogSubject& subject) {
                edited = std::get<CArea*>(subject);
                return answer;
            };
            CDialogQuery window;
            window.show();
            std::vector<std::pair<double, double>> expected;
            if (polygon) {
                auto* shape = new CShapePolygon();
                expected = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
                for (const auto& v : expected)
                    shape->AddVertexToRing(new CShapeVertex(v.first, v.second), 0);
                shape->AddVertexToRing(new CShapeVertex(5, 5), 1);   // an island is not part of the outline
                window.SetShape(shape);
            } else {
                window.SetShape(ThreeVertexPolyline());
                expected = {{100.0, 200.0}, {150.5, 260.0}, {210.0, 190.25}};
            }
            QTest::mouseClick(window.convertButton, Qt::LeftButton);

            ASSERT_EQ(areas.GetCount(), 1);
            CArea* area = areas.GetAt(0);
            EXPECT_EQ(edited, area);
            EXPECT_EQ(area->name, QStringLiteral("BOUNDARY0001"));
            EXPECT_TRUE(area->active);
            ASSERT_EQ(area->GetVertexCount(), static_cast<int>(expected.size()));
            for (int i = 0; i < area->GetVertexCount(); ++i) {
                EXPECT_EQ(area->GetVertex(i)->x, expected[i].first);
                EXPECT_EQ(area->GetVertex(i)->y, expected[i].second);
            }
            EXPECT_EQ(f.notifications.NoticeCodes(), (std::vector<unsigned>{1025, 1054}));
            ProjectLists().areas = nullptr;
        }
    }
}

// The close box and Esc only hide the window. Destroyed (a right click in Info mode) it deletes
// itself after its last event, tells the view, puts the map back into Drag Map, asks for a full
// redraw and keeps its place for the next time.
TEST(QueryWindow, CloseHidesAndDestroyDeletesItself)
{
    CAppFixture f;
    f.app.options->cursorTool = 0;
    // A map layer with a selected shape.
    CLayers layers;
    auto* layer = new CLayer();
    layer->path = QStringLiteral("/maps/harbour.dxf");
    auto* picked = new CShapePoint(5, 5, 0);
    layer->shapes->Add(picked);
    layer->shapes->Select(picked);
    layers.Add(layer);
    CLayers* previousLayers = MapContext().layers;
    MapContext().layers = &layers;
    QPointer<CDialogQuery> window = new CDialogQuery();
    CDialogQuery* told = nullptr;
    window->onDestroyed = [&](CDialogQuery* w) { told = w; };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->close();
    EXPECT_FALSE(window->isVisible());
    window->show();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(told, nullptr);
    EXPECT_EQ(f.app.options->cursorTool, 0);
    EXPECT_TRUE(f.notifications.NoticeCodes().empty());

    window->show();
    window->move(211, 99);
    window->SetShape(ThreeVertexPolyline());
    ASSERT_TRUE(picked->IsSelected());
    CDialogQuery* raw = window.data();
    window->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(told, raw);
    EXPECT_EQ(f.app.options->cursorTool, 8);
    EXPECT_EQ(f.notifications.NoticeCodes(), (std::vector<unsigned>{1124}));
    EXPECT_FALSE(picked->IsSelected());
    MapContext().layers = previousLayers;

    // The next window opens where this one was, at its own size.
    CDialogQuery next;
    const QSize size = next.sizeHint();
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_EQ(next.pos(), QPoint(211, 99));
    EXPECT_EQ(next.size(), size);
}
