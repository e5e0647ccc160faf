#pragma once
// Waypoints, routes and their lists.
#include <QSet>
#include <QString>
#include <cstdint>

#include "project/ObjectList.h"

class CCfg;
class CViewPort;
class CWaypointSymbols;
struct CRouteSettings;

class CWaypoint {
public:
    CWaypoint() = default;
    // The initial values, then symbol, label flag and colours of the style waypoint when given.
    explicit CWaypoint(const CWaypoint* style);
    CWaypoint* Clone() const { return new CWaypoint(*this); }
    // Symbol, selection circle and name label at the waypoint's map position.
    void Draw(CViewPort* viewport, CCfg* cfg, CWaypointSymbols* symbols);

    double latitude = 0.0;
    double longitude = 0.0;
    bool selected = false;
    bool visible = true;
    bool label = true;
    int32_t symbol = 18;
    uint32_t textColor = 0;
    uint32_t backColor = 0xFFFFFF;
    int32_t screenX = 0;
    int32_t screenY = 0;
    QString name;
    QString description;
    QString photoFile;
    // Windows that show it hold it by this across modal steps and timer ticks.
    CLifetime lifetime;
};

class CWaypoints : public TObjectList<CWaypoint> {
public:
    // Ignores null and a waypoint for which NameExists is true.
    void Add(CWaypoint* waypoint);
    bool NameExists(const CWaypoint* waypoint) const { return NameTaken(waypoint, waypoint ? waypoint->name : QString()); }
    void SetSelected(const CWaypoint* waypoint) { SetExclusive(waypoint, &CWaypoint::selected); }
    // Copies of the elements; a copy whose name is already in the new list is left out.
    CWaypoints* Clone() const;
    // A new waypoint "WPT%03ld" (1 .. 999) styled like the last one; null when every name is taken.
    CWaypoint* AddNew();
    // A waypoint read from a file: named as given, styled like the last one and appended whatever
    // names the list holds, so that a file of more than 999 waypoints, or one whose names are
    // the list's own "WPT" names, reads back whole.
    CWaypoint* AddFromFile(const QString& name);

    void MoveUp(CWaypoint* waypoint);
    void MoveDown(CWaypoint* waypoint);
    void MoveToFirst(CWaypoint* waypoint);
    void MoveToLast(CWaypoint* waypoint);
    // Adds a waypoint read from a project; a name already in the list is replaced by the first free
    // "<name> - Copy (n)" so that nothing is dropped. False for null. A reader adding many
    // waypoints passes names, the names of every element of the list, which is then looked up
    // instead of the list and kept up to date here.
    bool AddRenamingDuplicate(CWaypoint* waypoint, QSet<QString>* names = nullptr);

    void Draw(CViewPort* viewport, CCfg* cfg, CWaypointSymbols* symbols);
    void DrawRoute(CViewPort* viewport, CCfg* cfg, const CRouteSettings* settings);
    // Widens the extent by the waypoints' map positions; a zero-width side grows by 1 unit each way.
    void GetBounds(CCfg* cfg, double& minX, double& minY, double& maxX, double& maxY);

protected:
    void CopyInto(CWaypoints& target) const;
};

class CRoute : public CWaypoints {
public:
    CRoute* Clone() const;

    QString name;
    QString description;
    bool active = false;
};

class CRoutes : public TObjectList<CRoute> {
public:
    void Add(CRoute* route)
    {
        if (route)
            Append(route);
    }
    bool NameExists(const CRoute* route) const { return NameTaken(route, route ? route->name : QString()); }
    CRoutes* Clone() const;
    // An empty visible route "ROUTE%04ld" (1 .. 9999); null when every name is taken.
    CRoute* AddNew();
    // A copy named "<name> - Copy (n)"; null when all 9999 names are taken.
    CRoute* Duplicate(const CRoute* route);
    void Draw(CViewPort* viewport, CCfg* cfg, const CRouteSettings* settings);
};
