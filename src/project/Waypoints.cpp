/*
 * Keeps waypoints and routes in ordered lists, copies them, finds names for new ones and draws
 * them. The ways in differ in how they treat a name that is already in the list: it is refused,
 * replaced by a free one or accepted as it is. Order matters, because a new waypoint takes its
 * style from the last one and a route is drawn from element to element. Drawing converts latitude
 * and longitude to map coordinates and then to the screen on every call.
 */
#include "project/Waypoints.h"

CWaypoint::CWaypoint(const CWaypoint* style)
{
    if (style) {
        symbol = style->symbol;
        label = style->label;
        textColor = style->textColor;
        backColor = style->backColor;
    }
}

void CWaypoints::Add(CWaypoint* waypoint)
{
    if (!waypoint || NameExists(waypoint))
        return;
    Append(waypoint);
}

// Each copy is checked against the target, so the first of several waypoints with one name wins:
// A, B, A arrives in an empty target as A, B. A copy left out was never handed over and has to be
// deleted here.
void CWaypoints::CopyInto(CWaypoints& target) const
{
    target.visible = visible;
    for (const CWaypoint* w : m_elements) {
        CWaypoint* copy = w->Clone();
        if (target.NameExists(copy))
            delete copy;
        else
            target.Append(copy);
    }
}

CWaypoints* CWaypoints::Clone() const
{
    auto* list = new CWaypoints;
    CopyInto(*list);
    return list;
}

// The name is settled before anything is created, so running out of names leaves the list as it
// was. AddFromFile does not check names and needs no check here, the name being free.
CWaypoint* CWaypoints::AddNew()
{
    const QString name = FreeGeneratedName("WPT", 3, 1, 999, [this](const QString& n) { return NameUsed(n); });
    if (name.isEmpty())
        return nullptr;
    return AddFromFile(name);
}

CWaypoint* CWaypoints::AddFromFile(const QString& name)
{
    auto* w = new CWaypoint(m_elements.empty() ? nullptr : m_elements.back());
    w->name = name;
    Append(w);
    return w;
}

void CWaypoints::MoveUp(CWaypoint* waypoint)
{
    auto it = std::find(m_elements.begin(), m_elements.end(), waypoint);
    if (m_elements.size() < 2 || it == m_elements.end() || it == m_elements.begin())
        return;
    std::iter_swap(it, it - 1);
}

void CWaypoints::MoveDown(CWaypoint* waypoint)
{
    auto it = std::find(m_elements.begin(), m_elements.end(), waypoint);
    // The test for end() has to come before it + 1 is evaluated.
    if (m_elements.size() < 2 || it == m_elements.end() || it + 1 == m_elements.end())
        return;
    std::iter_swap(it, it + 1);
}

void CWaypoints::MoveToFirst(CWaypoint* waypoint)
{
    auto it = std::find(m_elements.begin(), m_elements.end(), waypoint);
    if (m_elements.size() < 2 || it == m_elements.end())
        return;
    // Erasing takes the pointer out of the list but leaves the waypoint alive to be put back. The
    // others keep their order: moving C in A, B, C, D gives C, A, B, D.
    m_elements.erase(it);
    m_elements.insert(m_elements.begin(), waypoint);
}

void CWaypoints::MoveToLast(CWaypoint* waypoint)
{
    auto it = std::find(m_elements.begin(), m_elements.end(), waypoint);
    if (m_elements.size() < 2 || it == m_elements.end())
        return;
    m_elements.erase(it);
    m_elements.push_back(waypoint);
}

CRoute* CRoute::Clone() const
{
    auto* route = new CRoute;
    // CopyInto brings the waypoints and the visible flag; what CRoute adds is copied by hand, so a
    // new member needs its own line here.
    CopyInto(*route);
    route->active = active;
    route->name = name;
    route->description = description;
    return route;
}

// Routes are appended without a name check, so routes sharing a name are kept, unlike waypoints in
// CopyInto.
CRoutes* CRoutes::Clone() const
{
    auto* list = new CRoutes;
    list->visible = visible;
    for (const CRoute* r : m_elements)
        list->Append(r->Clone());
    return list;
}

CRoute* CRoutes::AddNew()
{
    const QString name = FreeGeneratedName("ROUTE", 4, 1, 9999, [this](const QString& n) { return NameUsed(n); });
    if (name.isEmpty())
        return nullptr;
    auto* r = new CRoute;
    r->name = name;
    Append(r);
    return r;
}

CRoute* CRoutes::Duplicate(const CRoute* route)
{
    if (!route)
        return nullptr;
    // Finding the name before cloning means a failure leaves nothing to delete. The waypoints are
    // cloned too, so moving or renaming one in the copy does not touch the original route.
    const QString name = FreeCopyName(route->name, [this](const QString& n) { return NameUsed(n); });
    if (name.isEmpty())
        return nullptr;
    CRoute* copy = route->Clone();
    copy->name = name;
    Append(copy);
    return copy;
}

// ---- drawing ----

#include <cmath>

#include "foundation/DisplaySettings.h"
#include "geodesy/Cfg.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"
#include "project/Symbols.h"

// The result is also false, with the list unchanged, for a waypoint that is already an element and
// when no copy name is free. The waypoint is not deleted in these cases.
bool CWaypoints::AddRenamingDuplicate(CWaypoint* waypoint, QSet<QString>* names)
{
    if (!waypoint)
        return false;
    // An element of the list has its name in names, so a name missing there is free and the
    // waypoint is not in the list.
    if (names ? names->contains(waypoint->name) : NameExists(waypoint)) {
        if (Contains(waypoint))
            return false;
        const QString name = FreeCopyName(waypoint->name, [this, names](const QString& n) {
            return names ? names->contains(n) : NameUsed(n);
        });
        if (name.isEmpty())
            return false;
        waypoint->name = name;
    }
    Append(waypoint);
    // Entered after any renaming, so that a later waypoint with the same name is seen as a
    // duplicate.
    if (names)
        names->insert(waypoint->name);
    return true;
}

void CWaypoint::Draw(CViewPort* viewport, CCfg* cfg, CWaypointSymbols* symbols)
{
    CCanvas* canvas = viewport ? viewport->GetCanvas() : nullptr;
    if (!canvas || !visible || !cfg || !symbols)
        return;
    auto textBrush = canvas->CreateBrushRgb(textColor & 0xFFFFFF);
    auto backBrush = canvas->CreateBrushRgb(backColor & 0xFFFFFF);
    auto yellow = canvas->CreateBrush(1, 1, 0, 1);
    if (!textBrush || !backBrush || !yellow)
        return;
    double n = 0, e = 0;
    cfg->WGS84ToMap(latitude, longitude, n, e);
    const double x = viewport->WorldToScreenX(e, n), y = viewport->WorldToScreenY(e, n);
    screenX = static_cast<int32_t>(x);
    screenY = static_cast<int32_t>(y);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (selected)
        canvas->FillEllipse(yellow.get(), fx, fy, 16, 16);
    symbols->Load(canvas);
    symbols->Draw(fx, fy, symbol);
    if (!label)
        return;
    auto format = canvas->CreateTextFormat(QStringLiteral("Consolas"), 12);
    if (!format)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    float w = 0, h = 0;
    canvas->MeasureText(format.get(), name, w, h);
    // The label box is centred below the symbol, with a margin of 6 at the sides and 3 above and
    // below. A text of 40 by 14 at (100, 200) gets a box from 74 to 126 across and from 217 to 237
    // down.
    const float l = fx - w / 2 - 6, t = fy + 20 - 3, r = fx + w / 2 + 6, b = fy + 20 + h + 3;
    if (backColor < 0x1000000) {
        canvas->FillRectangle(backBrush.get(), l, t, r, b);
        canvas->DrawRectangle(textBrush.get(), l, t, r, b, 1);
    }
    canvas->DrawText(textBrush.get(), l, t, r, b, format.get(), name);
}

void CWaypoints::Draw(CViewPort* viewport, CCfg* cfg, CWaypointSymbols* symbols)
{
    if (!visible)
        return;
    for (CWaypoint* w : m_elements)
        w->Draw(viewport, cfg, symbols);
}

void CWaypoints::DrawRoute(CViewPort* viewport, CCfg* cfg, const CRouteSettings* st)
{
    CCanvas* canvas = viewport ? viewport->GetCanvas() : nullptr;
    if (!visible || !canvas || !cfg || !st)
        return;
    auto line = canvas->CreateBrushRgb(st->lineColor);
    auto text = canvas->CreateBrushRgb(st->textColor);
    auto yellow = canvas->CreateBrush(1, 1, 0, 1);
    if (!line || !text || !yellow)
        return;
    const float blob = static_cast<float>(std::min(20.0, viewport->WorldToScreenDY(st->sizeBlob)));
    const float arrow = static_cast<float>(std::min(40.0, viewport->WorldToScreenDY(st->sizeArrow)));
    double fontSize = st->sizeFont;
    // Units 1 scales the size from map to screen; units 2 first multiplies it by 0.3048, so 10
    // counts as 3.048. Other values leave it unscaled.
    if (st->sizeUnits == 1)
        fontSize = viewport->WorldToScreenDY(st->sizeFont);
    else if (st->sizeUnits == 2)
        fontSize = viewport->WorldToScreenDY(st->sizeFont * 0.3048);
    auto format = canvas->CreateTextFormat(QStringLiteral("Consolas"), static_cast<float>(fontSize));
    if (format) {
        format->SetTextAlignment(CTextFormat::AlignCenter);
        format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    }
    const double rotation = viewport->GetRotation();
    double prevE = 0, prevN = 0;
    float prevX = 0, prevY = 0;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const CWaypoint* w = m_elements[i];
        double n = 0, e = 0, bearing = 0;
        cfg->WGS84ToMap(w->latitude, w->longitude, n, e);
        if (i == 0) {
            if (m_elements.size() > 1) {
                double n1 = 0, e1 = 0;
                cfg->WGS84ToMap(m_elements[1]->latitude, m_elements[1]->longitude, n1, e1);
                // Degrees clockwise from north. The first waypoint has no predecessor and looks
                // ahead to the second: if that lies due east, atan2 gives -90 and adding 180 makes
                // 90. A lone waypoint keeps 0.
                bearing = std::atan2(e - e1, n - n1) * 180.0 / M_PI + 180.0;
            }
        } else {
            // Here the angle looks back at the previous waypoint. The 180 added for the arrow
            // turns it into the direction of travel: going east gives -90, then 90.
            bearing = std::atan2(prevE - e, prevN - n) * 180.0 / M_PI;
        }
        const float x = static_cast<float>(viewport->WorldToScreenX(e, n));
        const float y = static_cast<float>(viewport->WorldToScreenY(e, n));
        if (w->selected)
            canvas->FillEllipse(yellow.get(), x, y, 16, 16);
        if (i > 0) {
            canvas->DrawLine(line.get(), prevX, prevY, x, y, static_cast<float>(st->lineWidth));
            canvas->FillTriangle(line.get(), x, y, static_cast<float>(bearing + rotation + 180.0), arrow);
        }
        const float r = (i == 0 && st->displayBlobAtStart == 1) ? blob : 4.0f;
        canvas->FillEllipse(line.get(), x, y, r, r);
        if (format && st->displayTextLabels == 1) {
            QString labelText = w->name;
            labelText.remove(QStringLiteral("WPT"));
            canvas->SetRotation(x, y, static_cast<float>(bearing + 270.0 + rotation));
            canvas->DrawTextAt(text.get(), x, y, format.get(), labelText);
            canvas->SetRotation(x, y, 0.0f);
        }
        prevE = e;
        prevN = n;
        prevX = x;
        prevY = y;
    }
}

void CWaypoints::GetBounds(CCfg* cfg, double& minX, double& minY, double& maxX, double& maxY)
{
    MapBoundsOfPositions(m_elements, cfg, minX, minY, maxX, maxY);
}

void CRoutes::Draw(CViewPort* viewport, CCfg* cfg, const CRouteSettings* settings)
{
    if (!visible)
        return;
    for (CRoute* r : m_elements)
        r->DrawRoute(viewport, cfg, settings);
}
