/*
 * Plain functions for the axes of a line graph, without shared state. FitExtent gives the extent,
 * the zoom functions change one axis of it in place, and TickValues divides an axis up. The pixel
 * functions come in forward and inverse pairs that must keep the same scale and direction.
 */
#include "echogram/GraphScale.h"

#include <cmath>
#include <cstdio>

bool CGraphExtent::IsEmpty() const
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    return std::fabs(xMin) == kLargest || std::fabs(yMin) == kLargest;
}

CGraphExtent FitExtent(std::initializer_list<const std::vector<CGraphPoint>*> series, double xMargin,
                       double yMargin)
{
    CGraphExtent e;
    bool any = false;
    for (const std::vector<CGraphPoint>* points : series) {
        if (!points)
            continue;
        for (const CGraphPoint& p : *points) {
            any = true;
            e.xMin = std::min(e.xMin, p.x);
            e.xMax = std::max(e.xMax, p.x);
            e.yMin = std::min(e.yMin, p.y);
            e.yMax = std::max(e.yMax, p.y);
        }
    }
    // The untouched extremes are returned before any margin is applied, because IsEmpty compares
    // with them exactly.
    if (!any)
        return e;
    e.xMin -= xMargin;
    e.xMax += xMargin;
    // With a margin of 0.5, values from 1.2 to 3.4 give an extent from 0 to 4.
    e.yMin = std::floor(e.yMin - yMargin);
    e.yMax = std::ceil(e.yMax + yMargin);
    return e;
}

void ZoomAxisIn(double& minimum, double& maximum, double p)
{
    // The width is taken before minimum is overwritten. Zooming 0 to 80 about 20 gives -10 to 50,
    // and ZoomAxisOut about 20 brings the width back to 80.
    const double w = std::fabs(maximum - minimum);
    minimum = p - w / 2.0 + w / 8.0;
    maximum = p - w / 2.0 + w - w / 8.0;
}

void ZoomAxisOut(double& minimum, double& maximum, double p)
{
    const double w = std::fabs(maximum - minimum);
    minimum = p - w / 2.0 - w / 6.0;
    maximum = p + w / 2.0 + w / 6.0;
}

std::vector<double> TickValues(double minimum, double maximum, double divisions)
{
    std::vector<double> ticks;
    // Written as a negation so that a value that is not a number is refused as well.
    if (!(divisions > 0.0))
        return ticks;
    const double step = std::fabs(maximum - minimum) / divisions;
    if (!(step > 0.0) || !std::isfinite(step))
        return ticks;
    // Counted rather than summed, and bounded: a fractional division count or a huge extent
    // never runs away.
    const int most = static_cast<int>(std::min(std::ceil(divisions) + 1.0, 10000.0));
    // From 0 to 10 with 4 divisions the ticks are 0, 2.5, 5, 7.5 and 10, and 12.5 ends the loop.
    for (int i = 0; i <= most; ++i) {
        const double v = minimum + step * i;
        if (v > maximum + 0.01)
            break;
        ticks.push_back(v);
    }
    return ticks;
}

QString TickLabel(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2lf", value);
    return QString::fromLatin1(buffer);
}

double DataToPixelX(double x, double xMin, double xMax, double left, double width, bool reversed)
{
    // Data units per pixel, used as a divisor, so the extent must not have zero width. For 0 to
    // 100 over 200 pixels from 50, s is 0.5 and x = 25 lands on 100, or on 200 when reversed.
    const double s = std::fabs(xMax - xMin) / width;
    return reversed ? left + (xMax - x) / s : left + (x - xMin) / s;
}

double DataToPixelY(double y, double yMin, double yMax, double top, double height, bool reversed)
{
    const double s = std::fabs(yMax - yMin) / height;
    // Pixel rows count downward, so heights are measured up from the bottom edge, top + height.
    return reversed ? top + height - (yMax - y) / s : top + height - (y - yMin) / s;
}

double PixelToDataX(double px, double xMin, double xMax, double left, double width, bool reversed)
{
    const double s = std::fabs(xMax - xMin) / width;
    // Pixels outside the axis are not clamped and give values beyond the extent.
    return reversed ? xMax - (px - left) * s : xMin + (px - left) * s;
}

double PixelToDataY(double py, double yMin, double yMax, double top, double height, bool reversed)
{
    const double s = std::fabs(yMax - yMin) / height;
    return reversed ? yMax - (top + height - py) * s : yMin + (top + height - py) * s;
}
