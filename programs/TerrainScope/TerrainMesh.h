#pragma once
// The drawable surface of a matrix: every cell of layer 0 whose four corners hold values becomes
// two triangles with their own four vertices (position, flat normal, colour of the value's range).
// Model coordinates: first axis easting - xmin, second axis the value, third axis ymin - northing,
// so north runs towards the negative third axis. Pure functions: no graphics context is needed.
#include <cfloat>
#include <cstdint>
#include <vector>

class CGrid;
class CColorSet;

struct STerrainMesh {
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<float> normals;     // x, y, z per vertex
    std::vector<float> colours;     // red, green, blue in 0..1 per vertex
    std::vector<uint32_t> indices;  // three per triangle
    float boxMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float boxMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The normalised extent of the grid: xmin, ymin, xmax, ymax.
    double extent[4] = {0.0, 0.0, 1.0, 1.0};

    uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// Builds the mesh of layer 0 coloured by the set. A value in no range takes the colour of the
// previous vertex of its cell (white for the first).
void BuildTerrainMesh(const CGrid& grid, const CColorSet& colours, STerrainMesh& mesh);

// The value range of every layer the grid holds (at most four), void values left out: slot i of
// minima and maxima is reset to DBL_MAX / -DBL_MAX and narrowed by layer i; the slots of layers
// the grid lacks keep what they held.
void UpdateLayerRanges(const CGrid& grid, double minima[4], double maxima[4]);
