#pragma once
// One rectangular block of a datum shift grid: latitude and longitude shifts per node, in the
// unit of the file they came from (the owning CDatumGrid applies the divisor).
#include <cstdint>
#include <vector>

class CDatumSubGrid {
public:
    CDatumSubGrid() = default;
    virtual ~CDatumSubGrid() = default;

    // Replaces both value arrays by arrays of n values (n = 0 does nothing).
    void Allocate(std::int32_t n);
    // Fills the next node while there is room.
    void Push(double latitudeShift, double longitudeShift);
    // True when the point lies inside the extents (edges included).
    bool Contains(double latitude, double longitude) const;
    // Bilinear values of the two arrays.
    double InterpolateLatitude(double latitude, double longitude) const;
    double InterpolateLongitude(double latitude, double longitude) const;

    // Extents and steps in degrees (metres for a metre grid); longitudes as the file counts them.
    double minLatitude = 0.0;
    double maxLatitude = 0.0;
    double minLongitude = 0.0;
    double maxLongitude = 0.0;
    double latitudeStep = 0.0;
    double longitudeStep = 0.0;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    // Index (in the owning grid) of the sub-grid this one refines; -1 for a top-level sub-grid.
    std::int32_t parent = -1;
    // Node index = column + columns * row; row 0 at the minimum latitude, column 0 at the minimum longitude.
    std::vector<double> latitudeShifts;
    std::vector<double> longitudeShifts;

private:
    double Interpolate(const std::vector<double>& values, double latitude, double longitude) const;
};
