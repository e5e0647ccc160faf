/*
 * Holds survey sections, each a line between vertices with a profile of distance and depth points,
 * and the list that names, activates, sorts and draws them. A section owns its vertices and
 * profile points through raw pointers and deletes them itself. Centre, length and azimuth are
 * worked out from the first and last vertex on each call, so nothing has to be refreshed after an
 * edit, while hit tests, moving and drawing use the first two vertices. Screen positions are
 * turned into world coordinates by the view port before they are compared. The First/Next walks
 * share one cursor per list, so a walk starts with First and two walks over the same list cannot
 * be nested.
 */
#include "project/Sections.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "foundation/DisplaySettings.h"
#include "canvas/Canvas.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"
#include "project/TextFile.h"

namespace {
// Clearing after the deletes leaves no dangling pointers, so the list can be filled again.
void DeleteVertices(std::vector<CShapeVertex*>& list)
{
    for (CShapeVertex* v : list)
        delete v;
    list.clear();
}
} // namespace

CSection::CSection(double x1, double y1, double x2, double y2)
{
    AddVertex(x1, y1);
    AddVertex(x2, y2);
}

CSection::~CSection()
{
    DeleteVertices(m_vertices);
    DeleteVertices(m_profile);
}

void CSection::AddVertex(double x, double y)
{
    m_vertices.push_back(new CShapeVertex(x, y, 0.0));
}

// Vertex pointers handed out earlier are invalid after this.
void CSection::RemoveAllVertices()
{
    DeleteVertices(m_vertices);
    m_vertexCursor = 0;
}

// The cursor is the index of the vertex GetNextVertex returns next, hence 1 here. On an empty list
// 1 is already past the end, so the walk stops at once.
CShapeVertex* CSection::GetFirstVertex()
{
    m_vertexCursor = 1;
    return m_vertices.empty() ? nullptr : m_vertices.front();
}

CShapeVertex* CSection::GetNextVertex()
{
    return m_vertexCursor < m_vertices.size() ? m_vertices[m_vertexCursor++] : nullptr;
}

// An index outside 0 to count - 1, negative ones included, gives null.
CShapeVertex* CSection::GetVertex(int index) const
{
    return index >= 0 && index < GetVertexCount() ? m_vertices[static_cast<size_t>(index)] : nullptr;
}

void CSection::AddProfilePoint(double distance, double depth)
{
    m_profile.push_back(new CShapeVertex(distance, depth, 0.0));
}

void CSection::RemoveAllProfilePoints()
{
    DeleteVertices(m_profile);
    m_profileCursor = 0;
}

CShapeVertex* CSection::GetFirstProfilePoint()
{
    m_profileCursor = 1;
    return m_profile.empty() ? nullptr : m_profile.front();
}

CShapeVertex* CSection::GetNextProfilePoint()
{
    return m_profileCursor < m_profile.size() ? m_profile[m_profileCursor++] : nullptr;
}

// Midpoint of the first and last vertex; vertices between them do not count, and an empty section
// gives 0.
double CSection::GetCentreX() const
{
    return m_vertices.empty() ? 0.0 : (m_vertices.front()->x + m_vertices.back()->x) / 2.0;
}

double CSection::GetCentreY() const
{
    return m_vertices.empty() ? 0.0 : (m_vertices.front()->y + m_vertices.back()->y) / 2.0;
}

// Straight distance from the first to the last vertex, not the path through those between them.
double CSection::GetLength() const
{
    if (m_vertices.empty())
        return 0.0;
    return std::hypot(m_vertices.back()->x - m_vertices.front()->x, m_vertices.back()->y - m_vertices.front()->y);
}

// Degrees clockwise from the positive y axis, in [0, 360). The x difference goes first into atan2
// for that reason: from (0,0) to (10,0) gives 90, and to (-10,0) gives -90, which becomes 270.
double CSection::GetAzimuth() const
{
    if (m_vertices.empty())
        return 0.0;
    double a = std::atan2(m_vertices.back()->x - m_vertices.front()->x, m_vertices.back()->y - m_vertices.front()->y) *
               180.0 / M_PI;
    if (a < 0.0)
        a += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which is brought back to 0 here.
    if (a >= 360.0)
        a -= 360.0;
    return a;
}

void CSection::Offset(double dx, double dy)
{
    for (CShapeVertex* v : m_vertices)
        v->Offset(dx, dy, 0.0);
}

// Puts the section's centre under the screen point. Both ends get the same shift, so length and
// azimuth are kept.
void CSection::MoveTo(const CViewPort* viewport, double sx, double sy)
{
    if (!viewport || m_vertices.size() < 2)
        return;
    const double wx = viewport->ScreenToWorldX(sx, sy), wy = viewport->ScreenToWorldY(sx, sy);
    const double dx = wx - GetCentreX(), dy = wy - GetCentreY();
    m_vertices[0]->Offset(dx, dy, 0.0);
    m_vertices[1]->Offset(dx, dy, 0.0);
}

// Swaps start and end, which turns the azimuth by 180 degrees. The profile points keep their order
// and distances.
void CSection::Reverse()
{
    std::reverse(m_vertices.begin(), m_vertices.end());
}

bool CSection::HitTestCentre(const CViewPort* viewport, double sx, double sy) const
{
    if (!visible || !viewport || m_vertices.size() < 2 || viewport->GetScreenWidth() <= 0)
        return false;
    // Five pixels expressed in world units: a view 1000 units wide on 500 pixels gives 5 * 1000 /
    // 500 = 10. The width check above keeps this from dividing by zero.
    const double tol = 5.0 * viewport->GetWorldWidth() / viewport->GetScreenWidth();
    const double wx = viewport->ScreenToWorldX(sx, sy), wy = viewport->ScreenToWorldY(sx, sy);
    const double mx = (m_vertices[0]->x + m_vertices[1]->x) / 2.0, my = (m_vertices[0]->y + m_vertices[1]->y) / 2.0;
    return std::fabs(wx - mx) < tol && std::fabs(wy - my) < tol;
}

// Returns the vertex itself, still owned by the section, so that a caller can move it. When both
// ends lie within the tolerance, the first one wins.
CShapeVertex* CSection::HitTestEndPoint(const CViewPort* viewport, double sx, double sy) const
{
    if (!visible || !viewport || m_vertices.size() < 2 || viewport->GetScreenWidth() <= 0)
        return nullptr;
    const double tol = 5.0 * viewport->GetWorldWidth() / viewport->GetScreenWidth();
    const double wx = viewport->ScreenToWorldX(sx, sy), wy = viewport->ScreenToWorldY(sx, sy);
    for (int i = 0; i < 2; ++i)
        if (std::fabs(wx - m_vertices[i]->x) < tol && std::fabs(wy - m_vertices[i]->y) < tol)
            return m_vertices[i];
    return nullptr;
}

// Widens the bounds passed in, so the caller must set them to start values first; a section
// without vertices leaves them unchanged.
void CSection::ExtendBounds(double& minX, double& minY, double& maxX, double& maxY) const
{
    for (const CShapeVertex* v : m_vertices) {
        minX = std::min(minX, v->x);
        maxX = std::max(maxX, v->x);
        minY = std::min(minY, v->y);
        maxY = std::max(maxY, v->y);
    }
}

// Orders by centre x, then by centre y when the x values are equal. Two sections with the same
// centre are not less than each other either way, as std::sort requires.
bool CSection::IsLess(const CSection& other) const
{
    const double a = GetCentreX(), b = other.GetCentreX();
    if (a != b)
        return a < b;
    return GetCentreY() < other.GetCentreY();
}

QString CSection::GetLabel() const
{
    const double az = GetAzimuth();
    // The second angle is the opposite direction: for 350 degrees, 350 + 180 = 530, which fmod
    // brings to 170.
    return name + FormatText("[%.1f\xC2\xB0|%.1f\xC2\xB0]", az, std::fmod(az + 180.0, 360.0));
}

// A deep copy owned by the caller: it has its own vertices and profile points, so either section
// can be deleted first. The cursors and the lifetime start fresh.
CSection* CSection::Clone() const
{
    auto* s = new CSection;
    s->name = name;
    s->active = active;
    s->visible = visible;
    s->selected = selected;
    for (const CShapeVertex* v : m_vertices)
        s->AddVertex(v->x, v->y);
    for (const CShapeVertex* p : m_profile)
        s->AddProfilePoint(p->x, p->y);
    return s;
}

// Replaces the whole profile. Lines without two numbers are skipped and do not fail the load, so a
// readable file without points returns 0 and leaves the profile empty.
int CSection::LoadProfile(const QString& path)
{
    CTextLineReader in(path);
    if (!in.IsOpen())
        return -1;
    // The points are read into a list of their own: a file that breaks off leaves the profile as it was.
    std::vector<CShapeVertex*> points;
    // Room for the points as this system writes them, 14 bytes or more a line.
    points.reserve(static_cast<std::size_t>(in.FileSize()) / 14);
    std::string_view line;
    while (in.Next(line)) {
        // A byte-order mark before the first line and blanks before a comment hide no point.
        if (in.LineNumber() == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        const std::string_view text = TrimBlanks(line);
        if (text.empty() || text.starts_with(';'))
            continue;
        // Distance and depth are the first two fields, each a whole finite number ("nan", "inf"
        // and "-8.5abc" are no depth); further fields are not looked at.
        double v[2];
        std::size_t at = 0;
        int read = 0;
        for (; read < 2; ++read) {
            const std::size_t start = text.find_first_not_of(" \t\r\v\f", at);
            if (start == std::string_view::npos)
                break;
            // The last field may have no blank after it; the search then gives npos, which min
            // cuts to the end of the text.
            const std::size_t stop = std::min(text.find_first_of(" \t\r\v\f", start), text.size());
            if (!ReadFieldNumber(text.substr(start, stop - start), v[read]))
                break;
            at = stop;
        }
        if (read < 2) {
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                      "[Project] Channel template [%s] line %d skipped: no distance and depth.", qUtf8Printable(path),
                      in.LineNumber());
            continue;
        }
        points.push_back(new CShapeVertex(v[0], v[1], 0.0));
    }
    // The loop also ends when reading fails, so this check must come before the old profile is
    // touched; the points read so far belong to this method and are deleted here.
    if (in.Failed()) {
        DeleteVertices(points);
        return -1;
    }
    // Deletes the old points and resets the cursor. The swap then hands over the new ones and
    // leaves the local list empty, so each point has one owner.
    RemoveAllProfilePoints();
    m_profile.swap(points);
    return 0;
}

int CSection::SaveProfile(const QString& path, QString* why) const
{
    CAtomicTextFile file(path);
    file.Block().append(";DISTANCE\t\tDEPTH\r\n");
    {
        // Each line is made in place.
        CAtomicTextLines lines(file);
        for (const CShapeVertex* p : m_profile) {
            // Room for two numbers plus 5 bytes: three tabs and the line end.
            char* at = FormatFixedC(lines.Room(2 * kFixedTextMax + 5), p->x, 2);
            std::memcpy(at, "\t\t\t", 3);
            at = FormatFixedC(at + 3, p->y, 2);
            std::memcpy(at, "\r\n", 2);
            lines.Advance(at + 2);
        }
    }
    if (file.Commit())
        return 0;
    if (why)
        *why = file.Error();
    return -1;
}

// Stretches or shrinks the profile so that its largest distance equals the section's length;
// depths stay as they are. With a largest distance of 50 and a length of 100 the factor is 2, and
// a point at 25 moves to 50. Uses the profile cursor, so a walk in progress is lost.
void CSection::FitProfileToLength()
{
    double largest = 0.0;
    for (CShapeVertex* p = GetFirstProfilePoint(); p; p = GetNextProfilePoint())
        largest = std::max(largest, p->x);
    const double length = GetLength();
    // Also covers an empty profile, and keeps the division below from meeting zero.
    if (largest <= 0.0 || largest == length)
        return;
    const double f = length / largest;
    for (CShapeVertex* p = GetFirstProfilePoint(); p; p = GetNextProfilePoint())
        p->x *= f;
}

void CSection::Draw(CViewPort* viewport, const CSectionsSettings* st)
{
    if (!viewport || !visible || !st || !viewport->GetCanvas() || m_vertices.size() < 2)
        return;
    CCanvas* canvas = viewport->GetCanvas();
    // Blob and arrow sizes are in world units and grow with the zoom, up to 50 pixels.
    const float blob = static_cast<float>(std::min(50.0, viewport->WorldToScreenDY(st->sizeBlob)));
    const float arrow = static_cast<float>(std::min(50.0, viewport->WorldToScreenDY(st->sizeArrow)));
    auto line = canvas->CreateBrushRgb(st->lineColor);
    auto text = canvas->CreateBrushRgb(st->textColor);
    auto yellow = canvas->CreateBrush(1, 1, 0, 1);
    if (!line || !text || !yellow)
        return;
    const float x1 = static_cast<float>(viewport->WorldToScreenX(m_vertices[0]->x, m_vertices[0]->y));
    const float y1 = static_cast<float>(viewport->WorldToScreenY(m_vertices[0]->x, m_vertices[0]->y));
    const float x2 = static_cast<float>(viewport->WorldToScreenX(m_vertices[1]->x, m_vertices[1]->y));
    const float y2 = static_cast<float>(viewport->WorldToScreenY(m_vertices[1]->x, m_vertices[1]->y));
    const float width = static_cast<float>(st->lineWidth);
    // Drawn before the line and 4 wider, so that 2 show as a yellow edge on either side.
    if (selected || active)
        canvas->DrawLine(yellow.get(), x1, y1, x2, y2, width + 4.0f);
    canvas->DrawLine(line.get(), x1, y1, x2, y2, width);
    const double az = GetAzimuth();
    // The arrowhead sits on the second vertex, pointing along the section; the view's rotation is
    // added because the azimuth is measured in world coordinates.
    canvas->FillTriangle(line.get(), x2, y2, static_cast<float>(az + viewport->GetRotation()), arrow);
    if (st->displayTextLabels) {
        double size = st->sizeFont;
        // Units 1 take the font size in world units and 2 in feet, turned into metres by 0.3048;
        // any other value uses the size as it stands.
        if (st->sizeUnits == 1)
            size = viewport->WorldToScreenDY(st->sizeFont);
        else if (st->sizeUnits == 2)
            size = viewport->WorldToScreenDY(st->sizeFont * 0.3048);
        auto format = canvas->CreateTextFormat(QStringLiteral("Consolas"), static_cast<float>(size));
        if (format) {
            format->SetTextAlignment(CTextFormat::AlignCenter);
            format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
            // Turns the text to run along the section: at azimuth 90 in an unrotated view the
            // angle is 360, so the label lies level.
            canvas->SetRotation(x1, y1, static_cast<float>(az + 270.0 + viewport->GetRotation()));
            canvas->DrawTextAt(text.get(), x1, y1, format.get(), GetLabel());
            // Without this reset the blob below and whatever is drawn next would be turned as
            // well.
            canvas->SetRotation(x1, y1, 0.0f);
        }
    }
    canvas->FillEllipse(line.get(), (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, blob, blob);
}

CSection* CSections::GetActive() const
{
    for (CSection* s : m_elements)
        if (s->active)
            return s;
    return nullptr;
}

CSection* CSections::AddNew()
{
    const QString name = FreeGeneratedName("SECTION", 4, 1, 9999, [this](const QString& n) { return NameUsed(n); });
    if (name.isEmpty())
        return nullptr;
    auto* s = new CSection;
    s->name = name;
    Append(s);
    return s;
}

// The name is settled before the copy is made, so a failure has nothing to delete. The copy
// belongs to the list.
CSection* CSections::Duplicate(const CSection* section)
{
    if (!section)
        return nullptr;
    const QString name = FreeCopyName(section->name, [this](const QString& n) { return NameUsed(n); });
    if (name.isEmpty())
        return nullptr;
    CSection* copy = section->Clone();
    copy->name = name;
    Append(copy);
    return copy;
}

// Tells whether a section in the list has the same two end points, in either direction. A section
// that is itself in the list matches itself.
bool CSections::ContainsLine(const CSection* section) const
{
    if (!section || section->GetVertexCount() < 2)
        return false;
    const CShapeVertex& a = *section->GetVertex(0);
    const CShapeVertex& b = *section->GetVertex(1);
    for (const CSection* s : m_elements) {
        if (s->GetVertexCount() < 2)
            continue;
        const CShapeVertex& p = *s->GetVertex(0);
        const CShapeVertex& q = *s->GetVertex(1);
        if ((p == a && q == b) || (p == b && q == a))
            return true;
    }
    return false;
}

// Takes the first section in list order with an end within the distance, the limit included. The
// distance is in world units and hidden sections are found too, unlike in HitTestEndPoint.
CSection* CSections::FindByEndPoint(double distance, double x, double y) const
{
    for (CSection* s : m_elements)
        for (int i = 0; i < std::min(2, s->GetVertexCount()); ++i) {
            const CShapeVertex* v = s->GetVertex(i);
            if (std::hypot(v->x - x, v->y - y) <= distance)
                return s;
        }
    return nullptr;
}

// With no active section the first becomes active; at the last one it stays there and does not
// wrap round.
CSection* CSections::ActivateNext()
{
    if (m_elements.empty())
        return nullptr;
    auto it = std::find_if(m_elements.begin(), m_elements.end(), [](const CSection* s) { return s->active; });
    if (it == m_elements.end())
        SetActive(m_elements.front());
    else if (it + 1 != m_elements.end())
        SetActive(*(it + 1));
    return GetActive();
}

// The mirror of ActivateNext: with no active section it starts from the last, and it stops at the
// first.
CSection* CSections::ActivatePrevious()
{
    if (m_elements.empty())
        return nullptr;
    auto it = std::find_if(m_elements.begin(), m_elements.end(), [](const CSection* s) { return s->active; });
    if (it == m_elements.end())
        SetActive(m_elements.back());
    else if (it != m_elements.begin())
        SetActive(*(it - 1));
    return GetActive();
}

// Only the pointers change places, so pointers to sections held elsewhere stay valid, but
// positions in the list do not.
void CSections::Sort()
{
    std::sort(m_elements.begin(), m_elements.end(), [](const CSection* a, const CSection* b) { return a->IsLess(*b); });
}

// Hidden sections count too; an empty list leaves the caller's start values unchanged.
void CSections::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const
{
    for (const CSection* s : m_elements)
        s->ExtendBounds(minX, minY, maxX, maxY);
}

// The sections are copied as well, so the new list, owned by the caller, shares none with this
// one.
CSections* CSections::Clone() const
{
    auto* list = new CSections;
    list->visible = visible;
    list->mode = mode;
    for (const CSection* s : m_elements)
        list->Append(s->Clone());
    return list;
}

// Sections are drawn in list order, so later ones cover earlier ones; null settings are caught in
// the section's own Draw.
void CSections::Draw(CViewPort* viewport, const CSectionsSettings* settings)
{
    if (!visible || !viewport)
        return;
    for (CSection* s : m_elements)
        s->Draw(viewport, settings);
}
