/*
 * Stores the nodes of one shift grid block and interpolates between them. A reader sets the
 * extents, steps and dimensions, calls Allocate and then Push once per node in index order; after
 * that the interpolation methods only read. A block without usable nodes or steps yields shifts of
 * 0.0 rather than an error.
 */
#include "geodesy/DatumSubGrid.h"
#include <algorithm>
#include <cmath>

void CDatumSubGrid::Allocate(std::int32_t n)
{
    if (n <= 0)
        return;
    latitudeShifts.assign(static_cast<size_t>(n), 0.0);
    longitudeShifts.assign(static_cast<size_t>(n), 0.0);
    capacity = n;
    count = 0;
}

void CDatumSubGrid::Push(double latitudeShift, double longitudeShift)
{
    if (count >= capacity)
        return;
    latitudeShifts[static_cast<size_t>(count)] = latitudeShift;
    longitudeShifts[static_cast<size_t>(count)] = longitudeShift;
    ++count;
}

bool CDatumSubGrid::Contains(double latitude, double longitude) const
{
    // Compared exactly, without the rounding margin that Holds in DatumGrid.cpp allows; a NaN
    // coordinate gives false.
    return minLatitude <= latitude && latitude <= maxLatitude && minLongitude <= longitude &&
           longitude <= maxLongitude;
}

double CDatumSubGrid::Interpolate(const std::vector<double>& values, double latitude, double longitude) const
{
    const std::int64_t cols = columns;
    // When rows is not set, the number of complete rows follows from the filled nodes: 12 nodes in
    // 4 columns give 3.
    const std::int64_t rowCount = rows > 0 ? rows : (cols > 0 ? count / cols : 0);
    if (count <= 0 || cols <= 0 || rowCount <= 0 || latitudeStep == 0.0 || longitudeStep == 0.0)
        return 0.0;
    const double cx = (longitude - minLongitude) / longitudeStep;
    const double cy = (latitude - minLatitude) / latitudeStep;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return 0.0;
    // Cells are clamped to the grid, so a point on the last row or column is interpolated from the
    // edge nodes (weight 1) instead of reaching past them.
    // Clamped while still a double: with a tiny step the cell index can lie far beyond any integer.
    const auto col = static_cast<std::int64_t>(std::clamp(std::floor(cx), 0.0, static_cast<double>(cols - 1)));
    const auto row = static_cast<std::int64_t>(std::clamp(std::floor(cy), 0.0, static_cast<double>(rowCount - 1)));
    const std::int64_t colE = std::min(col + 1, cols - 1);
    const std::int64_t rowN = std::min(row + 1, rowCount - 1);
    // For longitude 10.75 with minimum 10 and step 0.5, cx is 1.5: column 1, weight 0.5. A point
    // outside the extents gets the edge value, not an extrapolated one.
    const double fx = std::clamp(cx - static_cast<double>(col), 0.0, 1.0);
    const double fy = std::clamp(cy - static_cast<double>(row), 0.0, 1.0);
    const std::int64_t sw = col + cols * row;
    const std::int64_t se = colE + cols * row;
    const std::int64_t nw = col + cols * rowN;
    const std::int64_t ne = colE + cols * rowN;
    for (std::int64_t i : {sw, se, nw, ne})
        if (i < 0 || i >= count)
            return 0.0;   // node not filled (short file)
    const double vsw = values[static_cast<size_t>(sw)], vse = values[static_cast<size_t>(se)];
    const double vnw = values[static_cast<size_t>(nw)], vne = values[static_cast<size_t>(ne)];
    // With corners sw 1, se 3, nw 5, ne 9 and both weights 0.5 this is 1 + 1 + 2 + 2 * 0.25 = 4.5.
    return vsw + (vse - vsw) * fx + (vnw - vsw) * fy + (vne - vse - vnw + vsw) * fx * fy;
}

double CDatumSubGrid::InterpolateLatitude(double latitude, double longitude) const
{
    return Interpolate(latitudeShifts, latitude, longitude);
}

double CDatumSubGrid::InterpolateLongitude(double latitude, double longitude) const
{
    return Interpolate(longitudeShifts, latitude, longitude);
}
