#pragma once
// Map comments: short texts at a geographic position drawn in a framed box.
#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>

#include "project/ObjectList.h"

class CCfg;
class CViewPort;

class CComment {
public:
    virtual ~CComment() = default;
    // Text, font, position, colours, size, selected flag and screen rectangle; visible and reserved stay.
    virtual void CopyFrom(const CComment& other);
    CComment* Clone() const { return new CComment(*this); }
    // A comment has a position unless latitude or longitude is missing (not a number). Latitude 0
    // (the equator) and longitude 0 (the prime meridian) are real positions.
    bool HasPosition() const { return !std::isnan(latitude) && !std::isnan(longitude); }

    QString text;
    QString font;
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double longitude = std::numeric_limits<double>::quiet_NaN();
    uint32_t backColor = 0xFFFFFF;
    uint32_t textColor = 0;
    int32_t size = 10;
    bool visible = true;
    bool selected = false;
    bool reserved = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Windows that show it hold it by this across modal steps and timer ticks.
    CLifetime lifetime;
};

class CComments : public TObjectList<CComment> {
public:
    // Ignores null, a comment already in the list and a comment without a position.
    void Add(CComment* comment);
    void SetSelected(const CComment* c) { SetExclusive(c, &CComment::selected); }
    void RemoveAll()
    {
        DeleteAll();
        visible = true;
    }
    CComments* Clone() const;
    void GetBounds(CCfg* cfg, double& minX, double& minY, double& maxX, double& maxY) const;
    void Draw(CViewPort* viewport, CCfg* cfg);
    // The box of a comment with text of the given size centred on a screen point.
    static void BoxAround(double x, double y, double w, double h, double box[4]);
};
