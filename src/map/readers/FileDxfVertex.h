#pragma once
// One vertex of a polyline as the drawing stores it: position, bulge of the segment that starts
// here (the tangent of a quarter of the arc's angle) and the vertex flags.
#include <cstdint>

struct CFileDxfVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double bulge = 0.0;
    int32_t flags = 0;
};
