// The surface of a matrix as triangles.
#include "TerrainMesh.h"

#include <cmath>

#include "map/ColorSet.h"
#include "processing/Grid.h"

namespace {

// Turns layer 0 of a grid into vertex and index arrays and measures the value range of the grid's
// layers. BuildTerrainMesh steps over the extent one cell size at a time, fetches the four corners
// through CornerValue and appends the cell only when none of them is void. Nothing is kept between
// calls: the results go into the mesh or the arrays the caller passes.
constexpr double kVoidValue = -9999.0;

double CornerValue(const CGrid& grid, double cx, double cy)
{
    if (grid.GetLayerCount() == 0)
        return kVoidValue;
    const double s = grid.GetCellSize();
    // Adding 0.5 before truncating picks the nearest node and absorbs the drift of the repeated
    // additions in the mesh loops: with minimum 100 and cell size 2, 103.999 gives 2.4995 and so
    // column 2.
    const auto column = static_cast<uint16_t>(static_cast<int>((cx - grid.GetMinX()) / s + 0.5));
    const auto row = static_cast<uint16_t>(static_cast<int>((cy - grid.GetMinY()) / s + 0.5));
    if (column >= grid.GetColumns() || row >= grid.GetRows())
        return kVoidValue;
    const std::vector<double>& values = grid.Values(0);
    const size_t index = static_cast<size_t>(row) * grid.GetColumns() + column;
    return index < values.size() ? values[index] : kVoidValue;
}

struct SVec {
    float x, y, z;
};

// The normal is the cross product of a-b and a-c, so the corner order decides which side it points
// to. A level cell with a (0,0,0), b (1,0,0), c (0,0,-1) gives (0,1,0), upwards. A triangle
// without area keeps the zero vector instead of dividing by zero.
SVec FlatNormal(const SVec& a, const SVec& b, const SVec& c)
{
    const SVec u{a.x - b.x, a.y - b.y, a.z - b.z};
    const SVec v{a.x - c.x, a.y - c.y, a.z - c.z};
    SVec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) {
        n.x /= length;
        n.y /= length;
        n.z /= length;
    }
    return n;
}

void Push(std::vector<float>& to, const SVec& v)
{
    to.push_back(v.x);
    to.push_back(v.y);
    to.push_back(v.z);
}

void Widen(STerrainMesh& mesh, const SVec& v)
{
    const float p[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        if (p[i] < mesh.boxMin[i])
            mesh.boxMin[i] = p[i];
        if (p[i] > mesh.boxMax[i])
            mesh.boxMax[i] = p[i];
    }
}

} // namespace

void BuildTerrainMesh(const CGrid& grid, const CColorSet& colours, STerrainMesh& mesh)
{
    mesh = STerrainMesh();
    const double xmin = std::min(grid.GetMinX(), grid.GetMaxX());
    const double xmax = std::max(grid.GetMinX(), grid.GetMaxX());
    const double ymin = std::min(grid.GetMinY(), grid.GetMaxY());
    const double ymax = std::max(grid.GetMinY(), grid.GetMaxY());
    mesh.extent[0] = xmin;
    mesh.extent[1] = ymin;
    mesh.extent[2] = xmax;
    mesh.extent[3] = ymax;
    const double s = grid.GetCellSize();
    // Written this way the test also refuses NaN; a zero size would keep the loops below from
    // advancing. The mesh then has its extent but no triangles.
    if (!(s > 0.0))
        return;

    size_t used = 0;
    if (grid.GetLayerCount() > 0)
        for (double v : grid.Values(0))
            if (v != kVoidValue)
                ++used;
    mesh.positions.reserve(12 * used);
    mesh.normals.reserve(12 * used);
    mesh.colours.reserve(12 * used);
    mesh.indices.reserve(6 * used);

    uint32_t base = 0;
    for (double y = ymin; y < ymax; y += s) {
        for (double x = xmin; x < xmax; x += s) {
            const double z00 = CornerValue(grid, x, y);
            const double z10 = CornerValue(grid, x + s, y);
            const double z01 = CornerValue(grid, x, y + s);
            const double z11 = CornerValue(grid, x + s, y + s);
            if (z00 == kVoidValue || z10 == kVoidValue || z01 == kVoidValue || z11 == kVoidValue)
                continue;
            // The offset is taken in double before narrowing, because near 5,800,000 a float can
            // only step by 0.5.
            const auto x0 = static_cast<float>(x - xmin);
            const auto x1 = static_cast<float>(x - xmin + s);
            const auto y0 = static_cast<float>(ymin - y);
            const auto y1 = static_cast<float>(ymin - y - s);
            const SVec a{x0, static_cast<float>(z00), y0};
            const SVec b{x1, static_cast<float>(z10), y0};
            const SVec c{x0, static_cast<float>(z01), y1};
            const SVec d{x1, static_cast<float>(z11), y1};
            for (const SVec& v : {a, b, c, d, c, b})
                Widen(mesh, v);
            const SVec n1 = FlatNormal(a, b, c);
            const SVec n2 = FlatNormal(d, c, b);
            for (const SVec& v : {a, b, c, d})
                Push(mesh.positions, v);
            for (const SVec& n : {n1, n1, n1, n2})
                Push(mesh.normals, n);
            SVec colour{1.0f, 1.0f, 1.0f};
            for (double value : {z00, z10, z01, z11}) {
                uint32_t rgb = 0;
                // Red sits in the lowest byte; a full 255 becomes 255/256, just under 1.
                if (colours.GetColor(value, rgb))
                    colour = SVec{static_cast<float>(rgb & 0xFF) / 256.0f, static_cast<float>((rgb >> 8) & 0xFF) / 256.0f,
                                  static_cast<float>((rgb >> 16) & 0xFF) / 256.0f};
                Push(mesh.colours, colour);
            }
            // Both triangles, a-b-c and d-c-b, wind the same way. The second cell drawn has base 4
            // and adds 4, 5, 6, 7, 6, 5; skipped cells do not advance the base.
            for (uint32_t offset : {0u, 1u, 2u, 3u, 2u, 1u})
                mesh.indices.push_back(base + offset);
            base += 4;
        }
    }
}

void UpdateLayerRanges(const CGrid& grid, double minima[4], double maxima[4])
{
    const int layers = std::min<int>(grid.GetLayerCount(), 4);
    for (int i = 0; i < layers; ++i) {
        // A layer with only void values keeps its minimum above its maximum. The two comparisons
        // below stay separate because the first value has to set both ends.
        minima[i] = DBL_MAX;
        maxima[i] = -DBL_MAX;
        for (double v : grid.Values(i)) {
            if (v == kVoidValue)
                continue;
            if (v < minima[i])
                minima[i] = v;
            if (v > maxima[i])
                maxima[i] = v;
        }
    }
}
