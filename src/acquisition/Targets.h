#pragma once
// AIS traffic: one CTarget per station heard, kept in CTargets in the order first heard. The
// router applies every AIS record to its target (creating it on first contact), the main frame's
// 2-second timer drops stations not heard for 300 s, the map view draws the list on each live
// pass and finds the target under the mouse.
//
// Everything here runs on the user-interface thread; no lock is taken.
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CRawDataAis;
class CViewPort;

// Longitude and latitude an AIS station sends when it has no position.
constexpr double AIS_LONGITUDE_NOT_AVAILABLE = 181.0;
constexpr double AIS_LATITUDE_NOT_AVAILABLE = 91.0;

class CTarget {
public:
    std::int32_t screenX = 0, screenY = 0;   // where Draw put it last
    std::uint32_t mmsi = 0;
    std::uint32_t lastUpdate = 0;            // UTC seconds of the last record applied
    std::int32_t shipType = 0;
    std::int32_t navStatus = 15;
    std::int32_t aisClass = -1;              // 0 base station, 1 class A, 2 class B; -1 not reported yet
    double latitude = AIS_LATITUDE_NOT_AVAILABLE;
    double longitude = AIS_LONGITUDE_NOT_AVAILABLE;
    double sog = 0.0;                        // knots
    double cog = 0.0;                        // degrees clockwise from north
    double toBow = 0.0, toStern = 0.0, toPort = 0.0, toStarboard = 0.0;
    QString callSign, name, destination;
    bool drawn = false;                      // the screen point is from the last Draw

    // True when the station has reported a usable position (not the "not available" marks).
    bool HasPosition() const;

    QString& GetNavStatusText(QString& text) const;
    QString& GetShipTypeText(QString& text) const;
};

// WGS84 latitude and longitude to map coordinates; false when it cannot be converted.
using TargetProjection = std::function<bool(double latitude, double longitude, double& northing, double& easting)>;

class CTargets {
public:
    CTargets() = default;
    virtual ~CTargets();
    CTargets(const CTargets&) = delete;
    CTargets& operator=(const CTargets&) = delete;

    int GetCount() const { return static_cast<int>(m_targets.size()); }
    CTarget* GetAt(int index) const;
    CTarget* Find(std::uint32_t mmsi) const;

    // Applies a record to the target of its MMSI, adding a target for a station not listed yet.
    // Records without MMSI or of an unknown report kind change nothing. The target applied to, or
    // null.
    CTarget* Update(const CRawDataAis& record);

    // Drops every target whose last update lies more than 300 s before now (UTC seconds).
    void PurgeStale(std::uint32_t now);

    // Draws every target on the view's canvas and stores its screen point. Nothing without a
    // canvas that is drawing; without a projection no target is drawn.
    void Draw(CViewPort* view, const TargetProjection& toMap);

    // The first target whose last drawn point lies inside the rectangle (left and top edges
    // inside, right and bottom outside), or null.
    CTarget* HitTest(const QRect& rect) const;

private:
    std::vector<CTarget*> m_targets;
};
