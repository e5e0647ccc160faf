/*
 * Holds the open design and carries out the operations on it: opening, saving, unit changes, DXF
 * import, and moving, turning, mirroring and scaling. Shapes are kept in one list per view code;
 * the import and the geometric edits work on the list that currentView selects, a unit change on
 * all of them. The app owns these lists and deletes them when a design is replaced or the app
 * ends. NewDesign, OpenDesign and SetCurrentView announce the change through notify. Grid settings
 * live apart from the design in a per-user INI file.
 */
#include "HullShaper/HullShaperApp.h"

#include <QSettings>
#include <cmath>

#include "canvas/Shape.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/SQLite.h"
#include "geodesy/Projections.h"
#include "map/readers/FileDxf.h"
#include "platform/PlatformPaths.h"

namespace {

// QSettings cannot be copied; returning the temporary directly relies on C++17 building it in the
// caller's variable.
QSettings GridStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"), QStringLiteral("HullShaper"));
}

// Spacings are stored as whole hundredths: 250 reads as 2.5. A missing key gives 250, and an entry
// that does not convert to an unsigned number gives 2.5 as well.
double ReadSpacing(const QSettings& s, const char* key)
{
    bool ok = false;
    const uint32_t v = s.value(QStringLiteral("Grid/") + QLatin1String(key), 250u).toUInt(&ok);
    return ok ? v / 100.0 : 2.5;
}

// Cuts to hundredths and clamps before the cast, since casting a double outside the int32_t range
// is undefined. The negated comparison also catches NaN, which ends as INT32_MIN.
int32_t StoredSpacing(double value)
{
    const double v = std::trunc(value * 100.0);
    if (!(v > -2147483648.0))
        return INT32_MIN;
    return v < 2147483647.0 ? static_cast<int32_t>(v) : INT32_MAX;
}

void SnapAxis(double& value, double spacing)
{
    // A spacing of 0 or below (or none at all) would divide by zero: the axis is left free.
    if (!(spacing > 0.0) || !std::isfinite(value))
        return;
    // fmod keeps the sign of value, so both sides of zero mirror each other. With spacing 2.5, 7
    // leaves 2 and goes up to 7.5, -7 goes to -7.5, and 6 leaves 1 and goes down to 5. An exact
    // half goes towards zero.
    const double r = std::fmod(value, spacing);
    if (std::fabs(r) > spacing / 2.0)
        value += (value < 0.0 ? -spacing : spacing) - r;
    else
        value -= r;
}

} // namespace

CHullShaperApp::CHullShaperApp() = default;

CHullShaperApp::~CHullShaperApp()
{
    for (CShapes* s : shapes)
        delete s;
}

CShapes* CHullShaperApp::FindShapes(int32_t viewCode) const
{
    if (viewCode == 0)
        return nullptr;
    for (CShapes* s : shapes)
        if (s && s->GetViewCode() == viewCode)
            return s;
    return nullptr;
}

// View code 0 stands for no view and gets no list. A new list is given its code before it is
// stored, so the next search finds it.
CShapes* CHullShaperApp::FindOrCreateShapes(int32_t viewCode)
{
    if (viewCode == 0)
        return nullptr;
    if (CShapes* s = FindShapes(viewCode))
        return s;
    auto* s = new CShapes;
    s->SetViewCode(viewCode);
    shapes.push_back(s);
    return s;
}

void CHullShaperApp::NewDesign()
{
    for (CShapes* s : shapes)
        delete s;
    shapes.clear();
    anchors.RemoveAll();
    unitCode = 9001;
    gps = CShapeVertex(10.0, 0.0, 0.0);
    txd = CShapeVertex(-10.0, 0.0, 0.0);
    piv = CShapeVertex(0.0, 10.0, 0.0);
    mot = CShapeVertex(0.0, -10.0, 0.0);
    doc.SetModifiedFlag(false);
    doc.SetPathName(QString());
    // Sent last, when the members already belong to the new design, so a receiver can read them at
    // once.
    Notify(UM_DESIGN_REDRAW);
    Notify(UM_DESIGN_TREE);
}

int CHullShaperApp::OpenDesign(const QString& path)
{
    // Reading goes into a separate list, so the open lists are deleted only once the result is
    // known.
    std::vector<CShapes*> read;
    CFileVessel reader;
    if (reader.Load(path, read) != 0) {
        // A file that does not parse leaves a clean new design, not a part of the file that would
        // look complete and be saved over it.
        for (CShapes* s : read)
            delete s;
        NewDesign();
        return -1;
    }
    for (CShapes* s : shapes)
        delete s;
    shapes = std::move(read);
    anchors.RemoveAll();
    gps = reader.gps;
    txd = reader.txd;
    piv = reader.piv;
    mot = reader.mot;
    // Copies, because the reader and its anchors end with this function.
    for (int i = 0; i < reader.anchors.GetCount(); ++i)
        anchors.Add(new CAnchor(*reader.anchors.GetAt(i)));
    unitCode = reader.units;
    doc.SetModifiedFlag(false);
    doc.SetPathName(path);
    Notify(UM_DESIGN_REDRAW);
    Notify(UM_DESIGN_TREE);
    return 0;
}

int CHullShaperApp::SaveDesign(const QString& path, QString* why)
{
    CFileVessel writer;
    writer.units = unitCode;
    for (int i = 0; i < anchors.GetCount(); ++i)
        writer.anchors.Add(new CAnchor(*anchors.GetAt(i)));
    writer.SetGpsPoint(&gps);
    writer.SetTransducerPoint(&txd);
    writer.SetPivotPoint(&piv);
    writer.SetMotionPoint(&mot);
    // A failed save returns before the flag and the path are touched, so the design keeps its old
    // path and modified state.
    if (writer.Save(path, shapes) != 0) {
        if (why)
            *why = writer.WriteError();
        return -1;
    }
    doc.SetModifiedFlag(false);
    doc.SetPathName(path);
    return 0;
}

void CHullShaperApp::Notify(unsigned code) const
{
    if (notify)
        notify(code);
}

void CHullShaperApp::SetCurrentView(int32_t viewCode)
{
    currentView = viewCode;
    Notify(UM_DESIGN_REDRAW);
}

int CHullShaperApp::GetGridSettings(GridSettings& g)
{
    const QSettings s = GridStore();
    g.show = s.value(QStringLiteral("Grid/Show"), 1).toInt() != 0;
    g.snap = s.value(QStringLiteral("Grid/Snap"), 1).toInt() != 0;
    g.spacingShowX = ReadSpacing(s, "SpacingShowX");
    g.spacingShowY = ReadSpacing(s, "SpacingShowY");
    g.spacingSnapX = ReadSpacing(s, "SpacingSnapX");
    g.spacingSnapY = ReadSpacing(s, "SpacingSnapY");
    return 0;
}

int CHullShaperApp::SetGridSettings(const GridSettings& g)
{
    QSettings s = GridStore();
    s.setValue(QStringLiteral("Grid/Show"), g.show ? 1 : 0);
    s.setValue(QStringLiteral("Grid/Snap"), g.snap ? 1 : 0);
    s.setValue(QStringLiteral("Grid/SpacingShowX"), StoredSpacing(g.spacingShowX));
    s.setValue(QStringLiteral("Grid/SpacingShowY"), StoredSpacing(g.spacingShowY));
    s.setValue(QStringLiteral("Grid/SpacingSnapX"), StoredSpacing(g.spacingSnapX));
    s.setValue(QStringLiteral("Grid/SpacingSnapY"), StoredSpacing(g.spacingSnapY));
    return 0;
}

void CHullShaperApp::SnapToGrid(double& x, double& y)
{
    GridSettings g;
    GetGridSettings(g);
    SnapToGrid(x, y, g);
}

void CHullShaperApp::SnapToGrid(double& x, double& y, const GridSettings& g)
{
    if (!g.snap)
        return;
    SnapAxis(x, g.spacingSnapX);
    SnapAxis(y, g.spacingSnapY);
}

bool CHullShaperApp::LoadUnits()
{
    // A filled list is reused; after a failed read it is empty, so the next call tries again,
    // while the log entry is written only once.
    if (!units.empty())
        return true;
    const QString path = bvplatform::EnsureDataFile(QStringLiteral("Database/geo.db"));
    CSQLite db;
    bool opened = !path.isEmpty() && db.Initialize() == 0 && db.Open(path) == 0;
    if (opened) {
        for (int rc = db.QueryA("SELECT * FROM tblUnits WHERE numDimension = 1 ORDER BY numId"); rc == 1; rc = db.NextRow()) {
            SDesignUnit u;
            int code = 0;
            db.GetFieldString("strUnitShort", u.shortName);
            db.GetFieldString("strUnit", u.name);
            if (db.GetFieldInt("numId", code) == 0)
                u.code = code;
            units.push_back(u);
        }
        db.Close();
    }
    if (units.empty() && !m_unitsReported) {
        m_unitsReported = true;
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[HullShaper] The list of length units could not be read from [%s].",
                  qUtf8Printable(path));
    }
    return !units.empty();
}

// name is left alone when unitCode is not in the list, so the caller's text serves as the fallback
// label.
void CHullShaperApp::GetUnitShortName(QString& name)
{
    LoadUnits();
    for (const SDesignUnit& u : units)
        if (u.code == unitCode) {
            name = u.shortName;
            return;
        }
}

QString CHullShaperApp::GetUnitName()
{
    LoadUnits();
    for (const SDesignUnit& u : units)
        if (u.code == unitCode)
            return u.name;
    return QString();
}

// Converts by way of metres and tells whether a conversion was made. A vertex at the origin is
// skipped, as zero is the same in every length unit.
bool ConvertVertexUnits(CShapeVertex& v, int32_t from, int32_t to)
{
    if (from == to || (v.x == 0.0 && v.y == 0.0 && v.z == 0.0))
        return false;
    v.x = MetresToUnits(to, UnitsToMetres(from, v.x));
    v.y = MetresToUnits(to, UnitsToMetres(from, v.y));
    v.z = MetresToUnits(to, UnitsToMetres(from, v.z));
    return true;
}

void CHullShaperApp::ChangeUnits(int32_t newCode, bool convert)
{
    const int32_t old = unitCode;
    // The code changes even without conversion; the same numbers then count in the new unit.
    unitCode = newCode;
    if (!convert || old == newCode)
        return;
    std::vector<CShapeVertex*> vertices;
    for (CShapes* s : shapes)
        for (unsigned i = 0; s && i < s->GetCount(); ++i)
            if (CShape* shape = s->GetAt(i))
                shape->CollectVertices(vertices);
    for (CShapeVertex* v : vertices)
        ConvertVertexUnits(*v, old, newCode);
    for (CShapeVertex* p : {&gps, &txd, &piv, &mot})
        ConvertVertexUnits(*p, old, newCode);
    for (int i = 0; i < anchors.GetCount(); ++i) {
        CAnchor* a = anchors.GetAt(i);
        // Only x and y of an anchor are converted, so they pass through a temporary vertex with z
        // 0.
        CShapeVertex v(a->attachmentX, a->attachmentY, 0.0);
        if (ConvertVertexUnits(v, old, newCode)) {
            a->attachmentX = v.x;
            a->attachmentY = v.y;
        }
    }
}

bool CHullShaperApp::Mirror(bool vertically)
{
    CShapes* list = FindShapes(currentView);
    if (!list)
        return false;
    // Mirroring is scaling by -1: vertically negates the y factor, otherwise the x factor is
    // negated.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (CShape* s = list->GetAt(i))
            s->Scale(vertically ? 1.0 : -1.0, vertically ? -1.0 : 1.0, 1.0);
    return true;
}

void CHullShaperApp::Rotate(double degrees)
{
    CShapes* list = FindOrCreateShapes(currentView);
    if (!list || degrees == 0.0)
        return;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (CShape* s = list->GetAt(i); s && s->GetType() == CShape::TypePolyline)
            s->Rotate(degrees);
}

bool CHullShaperApp::Scale(double factor)
{
    CShapes* list = FindShapes(currentView);
    // A factor of 0 would collapse every coordinate beyond recovery; the scale dialog yields 0 for
    // text that is no number.
    if (!list || factor == 0.0)
        return false;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (CShape* s = list->GetAt(i))
            s->Scale(factor, factor, factor);
    return true;
}

bool CHullShaperApp::Move(double dx, double dy)
{
    CShapes* list = FindShapes(currentView);
    if (!list)
        return false;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (CShape* s = list->GetAt(i))
            s->Offset(dx, dy, 0.0);
    return true;
}

int CHullShaperApp::ImportDxf(const QString& path, int* added, QString* why)
{
    // The drawing is read into a list of its own, so a file that fails adds nothing to the view.
    CShapes read;
    CFileDxf reader;
    if (reader.LoadShapes(path, &read) != 0) {
        if (why)
            *why = reader.LastError();
        return -1;
    }
    CShapes* list = FindOrCreateShapes(currentView);
    if (!list)
        return -1;
    // Counted before TakeAll, while read still holds its shapes.
    if (added)
        *added = static_cast<int>(read.GetCount());
    list->TakeAll(&read);
    return 0;
}
