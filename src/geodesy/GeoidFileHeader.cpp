/*
 * Converts the header field by field, so neither struct padding nor the machine's byte order
 * reaches the file. Decode and Encode list the six doubles in the same order and must stay
 * matched.
 */
#include "geodesy/GeoidFileHeader.h"
#include <QtEndian>
#include <cmath>
#include <cstring>

GeoidGridHeader GeoidGridHeader::Decode(const char* bytes)
{
    GeoidGridHeader h;
    std::memcpy(h.magic, bytes, 4);
    double* fields[] = {&h.minLon, &h.minLat, &h.maxLon, &h.maxLat, &h.stepLon, &h.stepLat};
    for (int i = 0; i < 6; ++i)
        *fields[i] = qFromLittleEndian<double>(bytes + 4 + 8 * i);
    return h;
}

void GeoidGridHeader::Encode(char* bytes) const
{
    std::memcpy(bytes, magic, 4);
    const double fields[] = {minLon, minLat, maxLon, maxLat, stepLon, stepLat};
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<double>(fields[i], bytes + 4 + 8 * i);
}

bool GeoidGridHeader::HasMagic() const
{
    return std::memcmp(magic, "GEOD", 4) == 0;
}

std::int64_t geoidfile::NodesAlong(double extent, double step, std::int64_t limit)
{
    const double q = std::fabs(extent) / std::fabs(step);
    // Tested before the cast below, since a zero step gives infinity or NaN here.
    if (!std::isfinite(q) || q >= static_cast<double>(limit))
        return 0;
    const double whole = std::floor(q);
    // A quotient of 2.95 becomes 3 steps, so 4 nodes; 2.5 becomes 2 steps, so 3 nodes.
    const double n = q - whole >= 0.9 ? whole + 1.0 : whole;
    return static_cast<std::int64_t>(n) + 1;
}
