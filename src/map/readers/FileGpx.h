#pragma once
// GPX route files (GPS Exchange Format 1.1): reads the route points of a file into a route and
// writes a route as a file with one route. Waypoints ("wpt"), tracks and the route's own name are
// not read.
#include <QString>

#include "foundation/FileSax.h"

class CRoute;
class CWaypoint;
struct SReadRefusals;

class CFileGpx : public CFileSax {
public:
    CFileGpx();
    ~CFileGpx() override;

    // Appends the route points of the file to the route: 0 when the file was parsed, -1 for an
    // empty path, no route or a parse failure (points read before the failure stay). Route points
    // without a readable "lat" and "lon" or at no place on earth are refused. With refusals, the
    // refused points are counted there by reason and a file that cannot be opened or parsed is
    // told there; without, an XML error is reported to the user.
    int Load(const QString& path, CRoute* route, SReadRefusals* refusals = nullptr);
    // Writes the route: 0 when the whole file was written, -1 for an empty path, no route or a
    // file that cannot be created or written (logged with the reason; a file that was there is
    // left as it was).
    // A failure is logged with its reason, or, where why is given, handed to the caller to tell.
    int WriteRoute(const QString& path, CRoute* route, QString* why = nullptr);

private:
    int WriteFailed(const QString& path, QString* why);

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    QString m_element;
    int m_state = 0;
    CWaypoint* m_waypoint = nullptr;
    CRoute* m_route = nullptr;
    SReadRefusals* m_refusals = nullptr;
    bool m_reportErrors = true;
    QString m_path;   // the file Load reads, named in its error reports
};
