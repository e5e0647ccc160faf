#pragma once
// A window placed from a stored rectangle comes up on a screen: the screens may have changed
// since it was stored (a monitor unplugged, a smaller resolution), and a window out of reach
// cannot be moved back by the user. Header only: the plug-ins' window helpers use it too.
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <algorithm>

// The screen whose available area the rectangle overlaps most; null when it overlaps none.
inline QScreen* ScreenOverlappedMost(const QRect& rect)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

// The rectangle moved (and, when larger, shrunk) into the available area of the screen it
// overlaps most, or of the primary screen when it overlaps none. Unchanged without screens.
inline QRect KeepOnScreen(const QRect& rect)
{
    const QScreen* best = ScreenOverlappedMost(rect);
    if (!best)
        best = QGuiApplication::primaryScreen();
    if (!best)
        return rect;
    const QRect area = best->availableGeometry();
    QRect r = rect;
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}
