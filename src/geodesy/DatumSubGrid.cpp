#include "DatumSubGrid.h"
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
    return minLatitude <= latitude && latitude <= maxLatitude && minLongitude <= longitude &&
           longitude <= maxLongitude;
}

double CDatumSubGrid::Interpolate(const std::vector<double>& values, double latitude, double longitude) const
{
    if (count <= 0 || columns <= 0 || latitudeStep == 0.0 || longitudeStep == 0.0)
        return 0.0;
    const double cx = (longitude - minLongitude) / longitudeStep;
    const double cy = (latitude - minLatitude) / latitudeStep;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return 0.0;
    const std::int64_t col = static_cast<std::int64_t>(cx);
    const std::int64_t row = static_cast<std::int64_t>(cy);
    const double fx = cx - static_cast<double>(col);
    const double fy = cy - static_cast<double>(row);
    const std::int64_t sw = col + static_cast<std::int64_t>(columns) * row;
    const std::int64_t se = sw + 1;
    const std::int64_t nw = sw + columns;
    const std::int64_t ne = nw + 1;
    for (std::int64_t i : {sw, se, nw, ne})
        if (i < 0 || i >= count)
            return 0.0;
    const double vsw = values[static_cast<size_t>(sw)], vse = values[static_cast<size_t>(se)];
    const double vnw = values[static_cast<size_t>(nw)], vne = values[static_cast<size_t>(ne)];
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
