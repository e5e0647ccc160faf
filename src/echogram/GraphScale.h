#pragma once
// The arithmetic of the line graph, apart from its window: points and extents, fitting an extent
// to the points, one wheel step of zoom on one axis, the tick values along an axis and their
// labels, and the mapping between data values and pixels.
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

// One point of a graph series; user is the owner's word, handed back in notifications.
struct CGraphPoint {
    double x = 0.0;
    double y = 0.0;
    std::uint32_t user = 0;
};

// The data extent shown. The empty extent (the state after construction, and after fitting no
// points) has both minima at the largest double and both maxima at the lowest.
struct CGraphExtent {
    double xMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    double yMin = std::numeric_limits<double>::max();
    double yMax = std::numeric_limits<double>::lowest();

    // True while a minimum is still the largest double (nothing to draw: "NO DATA").
    bool IsEmpty() const;
};

// The extent of all points of the series, x widened by xMargin on both sides, y widened by yMargin
// and then rounded out to whole numbers (floor of the minimum, ceiling of the maximum). The empty
// extent when there are no points.
CGraphExtent FitExtent(std::initializer_list<const std::vector<CGraphPoint>*> series, double xMargin,
                       double yMargin);

// One wheel step on one axis about the pointer's value p. In: three quarters of the width, centred
// on p. Out: four thirds of the width, centred on p.
void ZoomAxisIn(double& minimum, double& maximum, double p);
void ZoomAxisOut(double& minimum, double& maximum, double p);

// The deepest zoom level the wheel reaches.
constexpr int kGraphMaxZoomLevel = 12;

// Tick values from minimum in steps of |maximum - minimum| / divisions while a value is at most
// maximum + 0.01 (so a last tick that rounding leaves a little above the maximum is kept). Empty
// for divisions of 0 or less or a step of 0.
std::vector<double> TickValues(double minimum, double maximum, double divisions);

// A tick label: the value with two decimals.
QString TickLabel(double value);

// Pixel position of a data value on an axis that starts at pixel start and spans length pixels.
// x grows to the right (to the left when reversed); y grows upward (downward when reversed).
double DataToPixelX(double x, double xMin, double xMax, double left, double width, bool reversed);
double DataToPixelY(double y, double yMin, double yMax, double top, double height, bool reversed);
// The inverse, for the pointer.
double PixelToDataX(double px, double xMin, double xMax, double left, double width, bool reversed);
double PixelToDataY(double py, double yMin, double yMax, double top, double height, bool reversed);
