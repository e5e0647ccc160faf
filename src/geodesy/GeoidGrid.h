#pragma once
// A geoid separation grid read from a ".geo" file: "GEOD", six little-endian doubles (minLon,
// minLat, maxLon, maxLat, stepLon, stepLat) and rows x cols float32 separations in metres, row 0
// the southernmost, each row from west to east. Nodes of 9999 or -9999 hold no data.
//
// Grids in the vertical shift format ".gtx" (big-endian, as PROJ reads them) are accepted too.
//
// A grid that goes once round the globe answers for any longitude: longitudes are wrapped into
// the grid's range, and the interpolation neighbourhood wraps across the seam.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class CGeoidGrid {
public:
    CGeoidGrid() = default;

    // 0 when the file was accepted, -1 otherwise (values are left as they were). A name ending
    // in ".gtx" is read in that format.
    int Load(const QString& path);

    // The separation N in metres at a position (degrees); no value outside the grid, beside a
    // node without data, or (bicubic) where the 4 x 4 neighbourhood leaves the grid. A missing
    // value is never a separation of 0: the caller decides what goes without it.
    std::optional<double> GetHeight(double longitude, double latitude) const;
    // The same as a flag: false, with 'separation' untouched, where there is no value.
    bool GetHeight(double longitude, double latitude, double& separation) const;

    // True when the position lies within the bounds (any longitude for a grid round the globe).
    bool Contains(double longitude, double latitude) const;
    bool IsLoaded() const { return !values.empty(); }
    void Clear();

    std::int32_t rows = 0;
    std::int32_t cols = 0;
    std::int32_t method = 3;   // 1 bilinear, 3 bicubic
    double minLon = 0.0, minLat = 0.0, maxLon = 0.0, maxLat = 0.0;
    double stepLon = 0.0, stepLat = 0.0;
    std::vector<float> values;

private:
    int LoadGtx(class QFile& file);
    // Columns per turn of the globe when the grid goes round it, else 0.
    int Period() const;
    // Column index i (possibly outside 0..cols-1) as a stored column, -1 when there is none.
    int Column(int i) const;
    bool Node(int i, int j, double& v) const;
};
