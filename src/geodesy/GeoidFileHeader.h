#pragma once
// The fixed header of a ".geo" geoid grid file, shared by every reader and writer of the format:
// "GEOD" and six little-endian doubles (minLon, minLat, maxLon, maxLat, stepLon, stepLat), 52
// bytes, followed by rows x cols little-endian float32 heights, the southern row first, each row
// from west to east. The numbers of rows and columns are not stored; they follow from the bounds
// and spacings by one rule (NodesAlong).
#include <cstdint>

struct GeoidGridHeader {
    char magic[4] = {'G', 'E', 'O', 'D'};
    double minLon = 0.0;
    double minLat = 0.0;
    double maxLon = 0.0;
    double maxLat = 0.0;
    double stepLon = 0.0;
    double stepLat = 0.0;

    static constexpr int kSize = 52;

    // The header from its 52 bytes (the magic as found, not checked).
    static GeoidGridHeader Decode(const char* bytes);
    // The 52 bytes of the header.
    void Encode(char* bytes) const;
    bool HasMagic() const;
};

namespace geoidfile {

// Nodes along one axis of 'extent' degrees at 'step' degrees: the quotient |extent| / |step|,
// rounded up when its fraction is 0.9 or more, truncated, plus one. 0 when there is no such
// count (a spacing of 0, values that are not finite, or more nodes than 'limit').
std::int64_t NodesAlong(double extent, double step, std::int64_t limit = 1000000);

} // namespace geoidfile
