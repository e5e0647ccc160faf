#include "canvas/ViewPort.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
constexpr double kDegToRad = 0.017453292519943295;
// Growth steps of a fit stop once every corner of the requested box lies within the screen; a
// corner closer than this to the border counts as on it (rounding of the conversions).
constexpr double kCornerSlackPx = 1e-6;
constexpr int kMaxGrowthSteps = 30;
}

CViewPort::CViewPort() = default;

CViewPort::~CViewPort() = default;

void CViewPort::SetDefaultView()
{
    m_minX = -100.0;
    m_minY = -100.0;
    m_maxX = 100.0;
    m_maxY = 100.0;
    m_worldWidth = 200.0;
    m_worldHeight = 200.0;
    SetRotation(0.0);
}

void CViewPort::SetExtent(double minX, double minY, double maxX, double maxY)
{
    m_minX = minX;
    m_minY = minY;
    m_maxX = maxX;
    m_maxY = maxY;
    RecomputeSize();
}

void CViewPort::SetView(double minX, double minY, double maxX, double maxY, double worldWidth, double worldHeight)
{
    m_minX = minX;
    m_minY = minY;
    m_maxX = maxX;
    m_maxY = maxY;
    m_worldWidth = worldWidth;
    m_worldHeight = worldHeight;
    SetRotation(0.0);
}

void CViewPort::SetScreenSize(int width, int height)
{
    m_screenWidth = static_cast<double>(width);
    m_screenHeight = static_cast<double>(height);
}

void CViewPort::SetRotation(double degrees)
{
    // An angle that is not a number would never leave the loops below; a huge one would take
    // forever: fmod takes whole turns off exactly.
    if (!std::isfinite(degrees))
        degrees = 0.0;
    degrees = std::fmod(degrees, 360.0);
    while (degrees < 0.0)
        degrees += 360.0;
    while (degrees >= 360.0)
        degrees -= 360.0;
    m_rotation = degrees;
    const double r = degrees * kDegToRad;
    m_cos = std::cos(r);
    m_sin = std::sin(r);
    m_cosNeg = std::cos(-r);
    m_sinNeg = std::sin(-r);
}

void CViewPort::GetCenter(double& x, double& y) const
{
    x = (m_minX + m_maxX) * 0.5;
    y = (m_minY + m_maxY) * 0.5;
}

bool CViewPort::IsValid() const
{
    return std::fabs(m_worldWidth) > 0.0 && std::fabs(m_worldHeight) > 0.0;
}

bool CViewPort::IsPointVisible(double x, double y, double margin) const
{
    const double sx = WorldToScreenX(x, y);
    const double sy = WorldToScreenY(x, y);
    return margin <= sx && sx <= m_screenWidth - margin && margin <= sy && sy <= m_screenHeight - margin;
}

void CViewPort::RecomputeSize()
{
    m_worldWidth = std::fabs(m_maxX - m_minX);
    m_worldHeight = std::fabs(m_maxY - m_minY);
}

void CViewPort::FitAspectRatio()
{
    if (m_screenWidth == 0.0 || m_screenHeight == 0.0)
        return;
    const double cy = (m_minY + m_maxY) * 0.5;
    m_worldWidth = std::fabs(m_maxX - m_minX);
    m_worldHeight = (m_screenHeight / m_screenWidth) * m_worldWidth;
    m_minY = cy - m_worldHeight / 2.0;
    m_maxY = cy + m_worldHeight / 2.0;
}

void CViewPort::CenterAtScreenPoint(double sx, double sy)
{
    const double x = ScreenToWorldX(sx, sy);
    const double y = ScreenToWorldY(sx, sy);
    const double w = m_worldWidth, h = m_worldHeight;
    m_minX = x - w / 2.0;
    m_maxX = m_minX + w;
    m_minY = y - h / 2.0;
    m_maxY = m_minY + h;
    RecomputeSize();
}

void CViewPort::ZoomInAt(double sx, double sy)
{
    CenterAtScreenPoint(sx, sy);
    const double w = m_worldWidth, h = m_worldHeight;
    m_minX += w / 8.0;
    m_maxX -= w / 8.0;
    m_minY += h / 8.0;
    m_maxY -= h / 8.0;
    RecomputeSize();
}

void CViewPort::GrowBy(double fraction)
{
    const double w = m_worldWidth, h = m_worldHeight;
    m_minX -= w * fraction;
    m_maxX += w * fraction;
    m_minY -= h * fraction;
    m_maxY += h * fraction;
    RecomputeSize();
}

void CViewPort::ZoomOutAt(double sx, double sy)
{
    CenterAtScreenPoint(sx, sy);
    GrowBy(1.0 / 6.0);
}

// Centres a view on the box that shows all of it: the width is the larger of the box's own width
// and the width that the screen's shape needs for the box's height. (Taking (H/W)·b as the width of
// a tall box would show only (H/W)² of its height.)
void CViewPort::PlaceBox(double minX, double minY, double maxX, double maxY)
{
    const double W = m_screenWidth, H = m_screenHeight;
    const double a = std::fabs(maxX - minX), b = std::fabs(maxY - minY);
    const double mx = (minX + maxX) * 0.5, my = (minY + maxY) * 0.5;
    double width, height;
    if (a > b) {
        height = a;
        width = (W / H) * a;
    } else {
        width = (H / W) * b;
        height = m_worldHeight;
    }
    // Widen just enough that the whole box shows once the height follows the screen's shape.
    width = std::max({width, a, (W / H) * b});
    height = std::max(height, b);
    m_minX = mx - width / 2.0;
    m_maxX = mx + width / 2.0;
    m_minY = my - height / 2.0;
    m_maxY = my + height / 2.0;
    RecomputeSize();
    FitAspectRatio();
}

void CViewPort::ZoomToRect(double sx1, double sy1, double sx2, double sy2)
{
    // Without a screen size there is nothing to fit the rectangle to.
    if (m_screenWidth <= 0.0 || m_screenHeight <= 0.0)
        return;
    const double x1 = ScreenToWorldX(sx1, sy1), y1 = ScreenToWorldY(sx1, sy1);
    const double x2 = ScreenToWorldX(sx2, sy2), y2 = ScreenToWorldY(sx2, sy2);
    PlaceBox(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

bool CViewPort::AllCornersOnScreen(double minX, double minY, double maxX, double maxY) const
{
    const double W = m_screenWidth, H = m_screenHeight;
    const double corners[4][2] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
    for (const auto& c : corners) {
        const double sx = WorldToScreenX(c[0], c[1]);
        const double sy = WorldToScreenY(c[0], c[1]);
        if (!(sx >= -kCornerSlackPx && sx <= W + kCornerSlackPx && sy >= -kCornerSlackPx && sy <= H + kCornerSlackPx))
            return false;
    }
    return true;
}

void CViewPort::ZoomToExtent(double minX, double minY, double maxX, double maxY)
{
    // An empty bounding box keeps its start values: nothing to show.
    if (minX == DBL_MAX || minY == DBL_MAX || maxX == -DBL_MAX || maxY == -DBL_MAX)
        return;
    if (m_screenWidth <= 0.0 || m_screenHeight <= 0.0)
        return;
    PlaceBox(minX, minY, maxX, maxY);
    // A turned view shows the box turned; grow until all four corners are on the screen.
    if (!IsValid())
        return;
    for (int step = 0; step < kMaxGrowthSteps; ++step) {
        if (AllCornersOnScreen(minX, minY, maxX, maxY))
            break;
        GrowBy(1.0 / 6.0);
    }
}
