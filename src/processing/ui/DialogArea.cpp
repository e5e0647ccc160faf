/*
 * Shows length, bearing, area and perimeter of a polyline that is handed in from outside and not
 * owned here. The constructor builds pairs of value and unit labels, named by control id, and
 * picks the unit names. UpdateValues then reads the vertices, turns them into metres or WGS84
 * degrees, has Plane or Geodesic work out the figures and writes them into the labels it finds by
 * id. Both calculators are static and answer in metres, so unit conversion stays in UpdateValues.
 * Closing merely hides the window, which can be shown and updated again.
 */
#include "processing/ui/DialogArea.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "acquisition/GlobalOptions.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeVertex.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/UnitConverter.h"
#include "foundation/ui/WindowHelpers.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The square metre of the unit table (an area setting of 0 means it too).
constexpr int kSquareMetre = 9910;
constexpr int kMetre = 9001;

} // namespace

CDialogArea::CDialogArea(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogArea"));
    setWindowTitle(QStringLiteral("Area Calculation"));
    if (CSurveyApp* app = CSurveyApp::GetApp()) {
        if (app->cfg)
            m_horizontalUnit = app->cfg->GetHorizontalUnits();
        if (app->config) {
            CUnitsSettings units;
            app->config->GetUnits(units);
            if (units.areaUnits > 0)
                m_areaUnit = units.areaUnits;
        }
    }
    // These names stand when the configuration gives no short name. A geographic map keeps
    // "meter", because Geodesic answers in metres and UpdateValues leaves them unconverted there.
    QString lengthUnit = QStringLiteral("meter"), areaUnit = QStringLiteral("square meter");
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg) {
        QString name;
        if (app->cfg->GetMapCoordSys().projectionMethod == 0)
            m_horizontalUnit = kMetre;   // geographic maps measure on the ellipsoid, in metres
        else if (!app->cfg->GetUnitShortName(m_horizontalUnit, name).isEmpty())
            lengthUnit = name;
        name.clear();
        if (!app->cfg->GetUnitShortName(m_areaUnit, name).isEmpty())
            areaUnit = name;
    }

    auto* layout = new QVBoxLayout(this);
    // Adds a titled box of two rows. ids runs value, unit, value, unit, so row 1 of the segment
    // box takes ids[2] and ids[3], the bearing and its unit. The id stored as object name is what
    // Label searches for. The layouts give the labels their Qt parents, so m_texts only points at
    // them.
    const auto group = [&](const QString& title, const QStringList& labels, const int (&ids)[4],
                           const QStringList& units) {
        auto* box = new QGroupBox(title);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < 2; ++i) {
            grid->addWidget(new QLabel(labels[i]), i, 0);
            auto* value = new QLabel(QStringLiteral("N/A"));
            value->setObjectName(QString::number(ids[2 * i]));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(110);
            value->setFrameShape(QFrame::StyledPanel);
            grid->addWidget(value, i, 1);
            auto* unit = new QLabel(units[i]);
            unit->setObjectName(QString::number(ids[2 * i + 1]));
            grid->addWidget(unit, i, 2);
            m_texts.push_back(value);
            m_texts.push_back(unit);
        }
        layout->addWidget(box);
    };
    const int segmentIds[4] = {IDC_LENGTH, IDC_LENGTH_UNIT, IDC_BEARING, IDC_BEARING_UNIT};
    const int polygonIds[4] = {IDC_AREA, IDC_AREA_UNIT, IDC_PERIMETER, IDC_PERIMETER_UNIT};
    group(QStringLiteral("Current Segment"), {QStringLiteral("Length:"), QStringLiteral("Bearing:")}, segmentIds,
          {lengthUnit, QStringLiteral("degrees")});
    group(QStringLiteral("Polygon"), {QStringLiteral("Area:"), QStringLiteral("Perimeter:")}, polygonIds,
          {areaUnit, lengthUnit});
}

// Works on differences between corners, so large map coordinates cancel before anything is
// multiplied. One corner gives a single zero step, hence length 0 and bearing 270; two corners
// give a perimeter of twice their distance, out and back.
CDialogArea::Values CDialogArea::Plane(const std::vector<Point>& corners)
{
    Values v;
    const size_t n = corners.size();
    if (n == 0)
        return v;
    // Edge steps of the closed ring: the closing edge first, then each edge walked backwards.
    std::vector<Point> steps;
    steps.reserve(n);
    steps.push_back({corners[n - 1].x - corners[0].x, corners[n - 1].y - corners[0].y});
    for (size_t i = 0; i + 1 < n; ++i)
        steps.push_back({corners[i].x - corners[i + 1].x, corners[i].y - corners[i + 1].y});
    for (const Point& s : steps)
        v.perimeter += std::hypot(s.x, s.y);
    const Point& last = steps.back();
    v.length = std::hypot(last.x, last.y);
    // The step points backwards, from the last corner to the one before, and this turns it into a
    // bearing clockwise from north. For a segment from (0,0) to (10,0) the step is (-10,0), atan2
    // gives 180 degrees and the bearing is 90.
    v.bearing = std::fmod(270.0 - std::atan2(last.y, last.x) * 180.0 / M_PI, 360.0);
    if (v.bearing < 0.0)
        v.bearing += 360.0;
    // The running sums of the steps trace the ring (moved and turned half round).
    double twice = 0.0, x = 0.0, y = 0.0;
    // Cross products of successive sums add up to twice the signed area. For the square (0,0),
    // (10,0), (10,10), (0,10) the sums run (0,10), (-10,10), (-10,0), (0,0) and add 0, 100, 100,
    // 0, so the area is 100. Loops that turn opposite ways cancel.
    for (const Point& s : steps) {
        const double nx = x + s.x, ny = y + s.y;
        twice += x * ny - nx * y;
        x = nx;
        y = ny;
    }
    v.area = std::fabs(twice) / 2.0;
    return v;
}

CDialogArea::Values CDialogArea::Geodesic(const std::vector<Point>& corners)
{
    Values v;
    const size_t n = corners.size();
    if (n == 0)
        return v;
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    GeographicLib::PolygonArea polygon(wgs84);
    // AddPoint takes latitude first, while Point keeps longitude in x.
    for (const Point& p : corners)
        polygon.AddPoint(p.y, p.x);
    double area = 0.0, perimeter = 0.0;
    // With sign true, a clockwise ring comes back negative rather than as the rest of the
    // ellipsoid's surface, so fabs gives the same area whichever way the corners were clicked.
    polygon.Compute(false, true, perimeter, area);
    v.area = std::fabs(area);
    v.perimeter = n > 1 ? perimeter : 0.0;
    if (n == 1) {
        v.bearing = 270.0;
        return v;
    }
    double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
    wgs84.Inverse(corners[n - 2].y, corners[n - 2].x, corners[n - 1].y, corners[n - 1].x, s12, azi1, azi2);
    v.length = s12;
    // Inverse gives azimuths from -180 to 180, so due west, -90, becomes 270. Coincident corners
    // have no direction and take 270, as a zero step does in Plane.
    v.bearing = s12 > 0.0 ? std::fmod(azi1 + 360.0, 360.0) : 270.0;
    return v;
}

QString CDialogArea::FormatArea(double area)
{
    const char* format = area >= 1000.0 ? "%3.0lf" : area >= 100.0 ? "%3.1lf" : area >= 10.0 ? "%3.2lf" : "%3.3lf";
    return FormatText(format, area);
}

void CDialogArea::UpdateValues()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!m_source || !app || !app->units || !app->cfg)
        return;
    std::vector<const CShapeVertex*> vertices;
    for (unsigned i = 0; i < m_source->GetVertexCount(); ++i)
        if (const CShapeVertex* v = m_source->GetVertex(i))
            vertices.push_back(v);
    // Without a vertex the texts of the previous measurement stay on show.
    if (vertices.empty())
        return;
    CCfg& cfg = *app->cfg;
    const bool geographic = cfg.GetMapCoordSys().projectionMethod == 0;
    std::vector<Point> corners;
    corners.reserve(vertices.size());
    Values v;
    if (geographic) {
        for (const CShapeVertex* p : vertices) {
            double latitude = 0.0, longitude = 0.0;
            cfg.MapToWGS84(p->y, p->x, latitude, longitude);
            corners.push_back({longitude, latitude});
        }
        v = Geodesic(corners);
    } else {
        for (const CShapeVertex* p : vertices)
            corners.push_back({cfg.HorizontalUnitsToMetres(p->x), cfg.HorizontalUnitsToMetres(p->y)});
        v = Plane(corners);
        v.length = cfg.MetresToHorizontalUnits(v.length);
        v.perimeter = cfg.MetresToHorizontalUnits(v.perimeter);
    }
    // The area is in square metres in both branches, since the corners were converted before
    // measuring. m_areaUnit also chose the unit label, so number and label agree.
    const double area = app->units->Convert(kSquareMetre, m_areaUnit, v.area);
    Label(IDC_LENGTH)->setText(FormatText("%3.3lf", v.length));
    Label(IDC_BEARING)->setText(FormatText("%3.1lf", v.bearing));
    Label(IDC_AREA)->setText(FormatArea(area));
    Label(IDC_PERIMETER)->setText(FormatText("%3.3lf", v.perimeter));
}

void CDialogArea::Update(bool focus)
{
    UpdateValues();
    if (focus) {
        raise();
        activateWindow();
    }
}

QLabel* CDialogArea::Label(int id) const
{
    for (QLabel* label : m_texts)
        if (label->objectName().toInt() == id)
            return label;
    return nullptr;
}

QString CDialogArea::Text(int id) const
{
    const QLabel* label = Label(id);
    return label ? label->text() : QString();
}

void CDialogArea::Dismiss()
{
    SaveWindowPlacement(this, QStringLiteral("Distance"));
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->options)
        app->options->cursorTool = TOOL_DRAG_MAP;
    hide();
}

// Skips QDialog::reject, so Esc hides the window without sending the rejected or finished signals.
void CDialogArea::reject()
{
    Dismiss();
}

void CDialogArea::closeEvent(QCloseEvent* event)
{
    event->ignore();   // the view keeps the window for the next measurement
    Dismiss();
}
